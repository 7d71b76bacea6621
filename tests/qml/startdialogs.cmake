# Qt Quick tests of the start-up dialogs (startdialogs/tst_*.qml): splash
# screen, setup wizard, about and update dialogs, against the real
# application objects, a generated ROM library and an HTTPS update feed.
add_executable(tst_startdialogs ${CMAKE_CURRENT_SOURCE_DIR}/tst_startdialogs.cpp)
target_link_libraries(tst_startdialogs PRIVATE VesmiraQml VesmiraBranding VesmiraTestSupport VesmiraApp VesmiraPlay
    VesmiraHost VesmiraLibrary VesmiraFoundation
    Qt6::QuickTest Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Test)
target_compile_definitions(tst_startdialogs PRIVATE
    QUICK_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/startdialogs"
    STARTDIALOGS_ARTEFACT_DIR="${CMAKE_CURRENT_BINARY_DIR}/startdialogs-screenshots")
add_test(NAME tst_startdialogs COMMAND tst_startdialogs)
set_tests_properties(tst_startdialogs PROPERTIES
    TIMEOUT 180
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;SDL_VIDEO_DRIVER=dummy;SDL_AUDIO_DRIVER=dummy")
