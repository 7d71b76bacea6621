# Sound output, core input and the controller binding store. SDL runs headless:
# the dummy audio driver and virtual gamepads.
vesmira_test(tst_sdlaudio SOURCES tst_sdlaudio.cpp LIBS VesmiraHost SDL3::SDL3)
vesmira_test(tst_sdlinput SOURCES tst_sdlinput.cpp virtualgamepad.h LIBS VesmiraHost SDL3::SDL3)
vesmira_test(tst_inputbindings SOURCES tst_inputbindings.cpp virtualgamepad.h LIBS VesmiraHost SDL3::SDL3)
