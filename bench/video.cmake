# Presenting one frame in the play window, software and OpenGL paths.
add_executable(bench_video ${CMAKE_CURRENT_LIST_DIR}/bench_video.cpp)
target_link_libraries(bench_video PRIVATE VesmiraHost SDL3::SDL3)
