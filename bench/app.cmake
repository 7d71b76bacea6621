# Building the library controller over a large database: open, settings,
# cover look-up, list model fill and system list.
add_executable(bench_librarycontroller ${CMAKE_CURRENT_LIST_DIR}/bench_librarycontroller.cpp)
target_link_libraries(bench_librarycontroller PRIVATE VesmiraApp VesmiraLibrary VesmiraFoundation Qt6::Sql)
