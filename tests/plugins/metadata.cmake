# The metadata plug-in: its DAT logic, fetcher and coordinator (linked in as
# objects), and the plug-in module itself as the program loads it.
vesmira_test(tst_metadatadat SOURCES tst_metadatadat.cpp LIBS VesmiraMetadataFetch VesmiraCore)
vesmira_test(tst_metadatafetcher SOURCES tst_metadatafetcher.cpp metadatafixture.h
    LIBS VesmiraMetadataFetch Qt6::Network)
vesmira_test(tst_metadatacoordinator SOURCES tst_metadatacoordinator.cpp metadatafixture.h
    LIBS VesmiraMetadataFetch Qt6::Network)
# The module as the program loads it: no metadata objects linked in here.
vesmira_test(tst_metadataplugin SOURCES tst_metadataplugin.cpp metadatafixture.h
    LIBS VesmiraApp VesmiraPlay Qt6::Network ENV SDL_VIDEO_DRIVER=dummy)
target_sources(tst_metadataplugin PRIVATE ${PROJECT_SOURCE_DIR}/plugins/metadata/metadataserver.cpp)
target_compile_definitions(tst_metadataplugin PRIVATE
    VESMIRA_METADATA_PLUGIN="$<TARGET_FILE:VesmiraPluginMetadata>")
add_dependencies(tst_metadataplugin VesmiraPluginMetadata)
