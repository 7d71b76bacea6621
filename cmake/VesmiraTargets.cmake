# vesmira_library(<name> EXPORT_DEFINE <define> SOURCES ... )
# A shared library beside the program: it finds its siblings through $ORIGIN.
function(vesmira_library name)
    cmake_parse_arguments(L "" "EXPORT_DEFINE" "SOURCES" ${ARGN})
    add_library(${name} SHARED ${L_SOURCES})
    target_compile_definitions(${name} PRIVATE ${L_EXPORT_DEFINE})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
        BUILD_RPATH "$ORIGIN"
        INSTALL_RPATH "$ORIGIN")
endfunction()

# vesmira_plugin(<name> SOURCES ...)
# A feature plug-in in bin/plugins/: its libraries lie one folder up.
function(vesmira_plugin name)
    cmake_parse_arguments(P "" "" "SOURCES" ${ARGN})
    add_library(${name} MODULE ${P_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${name} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${VESMIRA_BIN_DIR}/plugins
        BUILD_RPATH "$ORIGIN/.."
        INSTALL_RPATH "$ORIGIN/..")
endfunction()
