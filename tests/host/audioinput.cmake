# Sound output, core input and the controller binding store. SDL runs headless:
# the dummy audio and video drivers and virtual gamepads.
vesmira_test(tst_sdlaudio SOURCES tst_sdlaudio.cpp LIBS VesmiraHost SDL3::SDL3)
vesmira_test(tst_sdlinput SOURCES tst_sdlinput.cpp LIBS VesmiraHost SDL3::SDL3
    ENV SDL_VIDEO_DRIVER=dummy)
vesmira_test(tst_inputbindings SOURCES tst_inputbindings.cpp LIBS VesmiraHost SDL3::SDL3)
