# The cover plug-in: name matching, the fetcher against a local thumbnail
# server, the coordinator on a real game database, and the module as the
# program loads it.
vesmira_test(tst_covernames SOURCES tst_covernames.cpp LIBS VesmiraCoversFetch)
vesmira_test(tst_coverfetcher SOURCES tst_coverfetcher.cpp tst_coverfixture.h
    LIBS VesmiraCoversFetch Qt6::Network)
vesmira_test(tst_covercoordinator SOURCES tst_covercoordinator.cpp tst_coverfixture.h
    LIBS VesmiraCoversFetch Qt6::Network)
# The module as the program loads it: no cover objects linked in here.
vesmira_test(tst_coversplugin SOURCES tst_coversplugin.cpp tst_coverfixture.h
    LIBS VesmiraApp VesmiraPlay Qt6::Network)
target_compile_definitions(tst_coversplugin PRIVATE VESMIRA_COVERS_PLUGIN="$<TARGET_FILE:VesmiraPluginCovers>")
add_dependencies(tst_coversplugin VesmiraPluginCovers)
