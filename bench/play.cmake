include(${PROJECT_SOURCE_DIR}/tests/support/testcore/testcore.cmake)
if(NOT VESMIRA_TESTCORE_DIR)
    set(VESMIRA_TESTCORE_DIR ${CMAKE_BINARY_DIR}/testcores)
endif()
# vesmira_play_bench(<name> [NESTOPIA] SOURCES ...): a play benchmark on the
# test core or, with NESTOPIA, on the real core with a generated ROM and the
# bare front end beside it.
function(vesmira_play_bench name)
    cmake_parse_arguments(B "NESTOPIA" "" "SOURCES" ${ARGN})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE VesmiraPlay VesmiraHost VesmiraFoundation Qt6::Core SDL3::SDL3)
    if(B_NESTOPIA)
        target_sources(${name} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/barefrontend.cpp
            ${PROJECT_SOURCE_DIR}/tests/support/romgenerator.cpp)
        target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
        target_compile_definitions(${name} PRIVATE VESMIRA_TEST_CORES_DIR="${VESMIRA_TEST_CORES}")
        target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
    else()
        target_compile_definitions(${name} PRIVATE VESMIRA_TESTCORE_DIR="${VESMIRA_TESTCORE_DIR}")
        add_dependencies(${name} vesmira_testcore)
    endif()
endfunction()

# A minute of play at 60.0988 fps through the session's 1 ms tick: achieved
# rate, presented rate and interval spread, and the session's own CPU time.
vesmira_play_bench(bench_playsession SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_playsession.cpp)
# What the play loop costs the GUI thread with nestopia, beside a bare front
# end driving the same core the same way.
vesmira_play_bench(bench_playloop NESTOPIA SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_playloop.cpp)
# Ten minutes of play on displays slower and faster than the game, on an
# injected clock: the game's rate, pictures shown, and the sound queue.
vesmira_play_bench(bench_displaypacing SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_displaypacing.cpp)
# Resident memory over twenty launches and quits of a game on nestopia.
vesmira_play_bench(bench_launchmemory NESTOPIA SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_launchmemory.cpp)
