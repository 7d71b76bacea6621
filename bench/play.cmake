# A minute of play at 60.0988 fps through the session's 1 ms tick: achieved
# rate, frame-interval spread and the session's own CPU time.
include(${PROJECT_SOURCE_DIR}/tests/support/testcore/testcore.cmake)
if(NOT VESMIRA_TESTCORE_DIR)
    set(VESMIRA_TESTCORE_DIR ${CMAKE_BINARY_DIR}/testcores)
endif()
add_executable(bench_playsession ${CMAKE_CURRENT_LIST_DIR}/bench_playsession.cpp)
target_link_libraries(bench_playsession PRIVATE VesmiraPlay VesmiraHost Qt6::Core SDL3::SDL3)
target_compile_definitions(bench_playsession PRIVATE VESMIRA_TESTCORE_DIR="${VESMIRA_TESTCORE_DIR}")
add_dependencies(bench_playsession vesmira_testcore)
