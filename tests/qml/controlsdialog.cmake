# Qt Quick tests of the controls dialog, the drawn controller pads and their
# hit areas (controlsdialog/tst_*.qml) against the real binding store and
# controllers. Under a virtual X server (the test script's xvfb-run) the pads
# render in a real window; the screenshots are kept in the build folder.
add_executable(tst_controlsdialog tst_controlsdialog.cpp)
target_link_libraries(tst_controlsdialog PRIVATE VesmiraQml VesmiraBranding VesmiraTestSupport VesmiraApp
    VesmiraPlay VesmiraHost VesmiraLibrary VesmiraCore VesmiraFoundation
    Qt6::QuickTest Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Test)
target_compile_definitions(tst_controlsdialog PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/controlsdialog"
    CONTROLSDIALOG_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/controlsdialog-screenshots")
add_test(NAME tst_controlsdialog COMMAND tst_controlsdialog)
set_tests_properties(tst_controlsdialog PROPERTIES
    TIMEOUT 180
    ENVIRONMENT "SDL_AUDIO_DRIVER=dummy")
