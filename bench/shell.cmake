# Start-up and responsiveness of the real program with large libraries, on a
# virtual X screen: first frame, GUI-thread stalls, memory, typing.
find_package(X11 REQUIRED)
add_executable(bench_shell ${CMAKE_CURRENT_LIST_DIR}/bench_shell.cpp ${CMAKE_CURRENT_LIST_DIR}/shellprobe.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/shellprobe.h ${CMAKE_CURRENT_LIST_DIR}/librarybench.h)
target_include_directories(bench_shell PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_shell PRIVATE VESMIRA_BIN_DIR="${VESMIRA_BIN_DIR}")
target_link_libraries(bench_shell PRIVATE VesmiraLibrary VesmiraCore VesmiraFoundation Qt6::Core Qt6::Sql
                                          X11::X11 X11::Xtst)
add_dependencies(bench_shell Vesmira VesmiraPluginCores VesmiraPluginCovers VesmiraPluginMetadata)
