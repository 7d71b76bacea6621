# Tests of the update checker. Included from this folder's CMakeLists.txt.
vesmira_test(tst_updatechecker_feed SOURCES tst_updatechecker_feed.cpp LIBS VesmiraApp)
vesmira_test(tst_updatechecker SOURCES tst_updatechecker.cpp tst_updatechecker_fixture.h urlrecorder.h
    LIBS VesmiraApp)
# Runs the generated install script with /bin/sh against temporary folders.
vesmira_test(tst_updatechecker_install SOURCES tst_updatechecker_install.cpp tst_updatechecker_fixture.h
    urlrecorder.h LIBS VesmiraApp)
