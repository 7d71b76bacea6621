# A minute of a real core's sound at real-time pace through the dummy device.
add_executable(bench_audio
    ${CMAKE_CURRENT_LIST_DIR}/bench_audio.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/romgenerator.cpp)
target_include_directories(bench_audio PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_audio PRIVATE VESMIRA_TEST_CORES_DIR="${VESMIRA_TEST_CORES}")
target_link_libraries(bench_audio PRIVATE VesmiraPlay VesmiraHost Qt6::Core SDL3::SDL3)
