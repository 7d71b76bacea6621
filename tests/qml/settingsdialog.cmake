# Qt Quick tests of the settings dialog and its pages (settingsdialog/tst_*.qml)
# against the real application objects, with the real launch plug-in loaded
# and downloading from a build server on 127.0.0.1.
add_executable(tst_settingsdialog tst_settingsdialog.cpp)
target_link_libraries(tst_settingsdialog PRIVATE VesmiraQml VesmiraBranding VesmiraTestSupport VesmiraApp
    VesmiraPlay VesmiraHost Qt6::QuickTest Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network)
target_compile_definitions(tst_settingsdialog PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/settingsdialog"
    VESMIRA_CORES_PLUGIN="$<TARGET_FILE:VesmiraPluginCores>")
add_dependencies(tst_settingsdialog VesmiraPluginCores)
add_test(NAME tst_settingsdialog COMMAND tst_settingsdialog)
set_tests_properties(tst_settingsdialog PROPERTIES
    TIMEOUT 120
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_AUDIO_DRIVER=dummy")
