# Tests of the core-driving part of the host: the fault guard, loading and
# frame calls, the environment table, battery saves and states (with
# Vesmira's own test cores), and the real Debian cores playing generated ROMs.
include(${CMAKE_CURRENT_LIST_DIR}/../support/testcore/testcore.cmake)

foreach(test tst_coreguard tst_libretrohost tst_libretroenvironment tst_libretrosaves tst_realcores)
    vesmira_test(${test} SOURCES ${test}.cpp LIBS VesmiraHost ${CMAKE_DL_LIBS}
        ENV SDL_VIDEO_DRIVER=dummy)
    target_compile_definitions(${test} PRIVATE VESMIRA_TESTCORE_DIR="${VESMIRA_TESTCORE_DIR}")
    add_dependencies(${test} vesmira_testcores)
endforeach()
# A start after a crash needs a file in memory, which a test refuses.
target_link_libraries(tst_libretrohost PRIVATE VesmiraRefusedCalls)
