# Start-up of the real program with a large library: first frame and memory.
add_executable(bench_shell ${CMAKE_CURRENT_LIST_DIR}/bench_shell.cpp ${CMAKE_CURRENT_LIST_DIR}/librarybench.h)
target_include_directories(bench_shell PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_shell PRIVATE VESMIRA_BIN_DIR="${VESMIRA_BIN_DIR}")
target_link_libraries(bench_shell PRIVATE VesmiraLibrary VesmiraCore VesmiraFoundation Qt6::Core Qt6::Sql)
add_dependencies(bench_shell Vesmira VesmiraPluginCores VesmiraPluginCovers VesmiraPluginMetadata)
