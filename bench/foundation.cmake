# extractZip against the unzip tool on the same archive.
add_executable(bench_extractzip
    ${CMAKE_CURRENT_LIST_DIR}/bench_extractzip.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/zipwriter.cpp)
target_include_directories(bench_extractzip PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(bench_extractzip PRIVATE VesmiraFoundation Qt6::Core ZLIB::ZLIB)
