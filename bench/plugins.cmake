# Cover and metadata plug-ins: how well real dump names find their own box
# art and record (bench/data/dumpnames), and how little the GUI thread does
# while metadata results for a large library come in.
add_executable(bench_plugins_matching ${CMAKE_CURRENT_LIST_DIR}/bench_plugins_matching.cpp)
target_include_directories(bench_plugins_matching PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_plugins_matching PRIVATE
    VESMIRA_DUMP_NAMES="${CMAKE_CURRENT_LIST_DIR}/data/dumpnames")
target_link_libraries(bench_plugins_matching PRIVATE VesmiraMetadataFetch VesmiraCoversFetch VesmiraLibrary
    VesmiraCore Qt6::Core)

add_executable(bench_plugins_metadata_gui ${CMAKE_CURRENT_LIST_DIR}/bench_plugins_metadata_gui.cpp)
target_include_directories(bench_plugins_metadata_gui PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_plugins_metadata_gui PRIVATE VesmiraMetadataFetch VesmiraLibrary VesmiraFoundation
    Qt6::Core Qt6::Sql)
