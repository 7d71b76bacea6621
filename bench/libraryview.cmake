# The library view under load: 10,000 games (2,000 with covers) scrolled from
# top to bottom in the grid; frame times and resident memory. Needs a display
# (run it under xvfb-run for the software renderer's figures).
add_executable(bench_libraryview ${CMAKE_CURRENT_LIST_DIR}/bench_libraryview.cpp)
target_include_directories(bench_libraryview PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_libraryview PRIVATE VesmiraQml VesmiraApp VesmiraBranding VesmiraLibrary VesmiraPlay
    VesmiraCore VesmiraFoundation Qt6::Quick Qt6::Qml Qt6::QuickControls2 Qt6::Sql Qt6::Gui)
