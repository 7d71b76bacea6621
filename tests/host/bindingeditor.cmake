# The binding editor: key capture through the application's event filter,
# gamepad capture from SDL virtual gamepads (no hardware), the edit
# session, and the labels and lists QML shows.
vesmira_test(tst_bindingeditor SOURCES tst_bindingeditor.cpp
    LIBS VesmiraHost VesmiraCore SDL3::SDL3 ENV SDL_VIDEO_DRIVER=dummy)
