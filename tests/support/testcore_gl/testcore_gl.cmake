# OpenGL variants of the test core: a core 3.3 request drawing with its
# origin at the bottom left (as OpenGL does), the same at the top left, and a
# compatibility 2.1 request.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../testcore/testcore.cmake)

set(VESMIRA_TESTCORE_GL_SOURCE ${CMAKE_CURRENT_LIST_DIR}/testcore_gl.cpp)
vesmira_test_core(vesmira_testcore_gl SOURCES ${VESMIRA_TESTCORE_GL_SOURCE})
vesmira_test_core(vesmira_testcore_gl_topleft SOURCES ${VESMIRA_TESTCORE_GL_SOURCE} DEFINES TESTCORE_GL_TOP_LEFT)
vesmira_test_core(vesmira_testcore_gl21 SOURCES ${VESMIRA_TESTCORE_GL_SOURCE} DEFINES TESTCORE_GL_COMPAT)
add_custom_target(vesmira_testcores_gl DEPENDS vesmira_testcore_gl vesmira_testcore_gl_topleft
    vesmira_testcore_gl21)
