# The binding lookups of one input poll of a running game.
add_executable(bench_inputbindings ${CMAKE_CURRENT_LIST_DIR}/bench_inputbindings.cpp)
target_link_libraries(bench_inputbindings PRIVATE VesmiraHost Qt6::Core SDL3::SDL3)
