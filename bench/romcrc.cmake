# CRC32 of ROM files as the metadata service takes them, beside zlib's crc32.
add_executable(bench_romcrc ${CMAKE_CURRENT_LIST_DIR}/bench_romcrc.cpp ${CMAKE_CURRENT_LIST_DIR}/librarybench.h)
target_include_directories(bench_romcrc PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_romcrc PRIVATE VesmiraMetadataFetch Qt6::Core ZLIB::ZLIB)
