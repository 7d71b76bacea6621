# Tests of the play window: software presentation, overlay and Game menu
# under SDL's dummy video driver, the OpenGL path under the offscreen driver
# (EGL on Mesa), with Vesmira's OpenGL test cores.
include(${CMAKE_CURRENT_LIST_DIR}/../support/testcore_gl/testcore_gl.cmake)

foreach(test tst_playhud tst_playmenu tst_sdlvideo)
    vesmira_test(${test} SOURCES ${test}.cpp videotestsupport.h LIBS VesmiraHost ENV SDL_VIDEO_DRIVER=dummy)
endforeach()

vesmira_test(tst_sdlvideo_gl SOURCES tst_sdlvideo_gl.cpp videotestsupport.h LIBS VesmiraHost
    ENV SDL_VIDEO_DRIVER=offscreen)
target_compile_definitions(tst_sdlvideo_gl PRIVATE VESMIRA_TESTCORE_DIR="${VESMIRA_TESTCORE_DIR}")
add_dependencies(tst_sdlvideo_gl vesmira_testcores_gl)

# The play window's title on an X server under the C locale.
find_package(X11 REQUIRED)
vesmira_test(tst_playwindowtitle SOURCES tst_playwindowtitle.cpp videotestsupport.h LIBS VesmiraHost X11::X11
    ENV LC_ALL=C)
if(VESMIRA_SANITIZE)
    # SDL's leak of a title it cannot convert is suppressed by its own frame,
    # which only a full unwind of each allocation reaches (see lsan.supp).
    set_property(TEST tst_playwindowtitle APPEND PROPERTY ENVIRONMENT_MODIFICATION
        "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
endif()
