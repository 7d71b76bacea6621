# Game library hot paths: folder scan and rescan, list model load and filter,
# ROM import against cp -r. Data is generated in a temporary folder.
foreach(bench bench_library_scan bench_library_model bench_library_import)
    add_executable(${bench} ${CMAKE_CURRENT_LIST_DIR}/${bench}.cpp ${CMAKE_CURRENT_LIST_DIR}/librarybench.h)
    target_include_directories(${bench} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${bench} PRIVATE VesmiraLibrary VesmiraCore VesmiraFoundation Qt6::Core Qt6::Sql)
endforeach()
