# Host overhead per frame: runFrame and the callbacks, with a test core that
# does no work of its own.
include(${PROJECT_SOURCE_DIR}/tests/support/testcore/testcore.cmake)
add_executable(bench_hostoverhead ${CMAKE_CURRENT_LIST_DIR}/bench_hostoverhead.cpp)
target_link_libraries(bench_hostoverhead PRIVATE VesmiraHost Qt6::Core SDL3::SDL3)
target_compile_definitions(bench_hostoverhead PRIVATE VESMIRA_TESTCORE_DIR="${VESMIRA_TESTCORE_DIR}")
add_dependencies(bench_hostoverhead vesmira_testcore)
