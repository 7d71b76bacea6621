# Vesmira's own libretro test cores, built only for the tests as MODULE
# libraries in one folder; tests find them through VESMIRA_TESTCORE_DIR.
# The two folders are set in every directory that includes this file; the
# targets and the function only once.
set(VESMIRA_TESTCORE_DIR ${CMAKE_BINARY_DIR}/testcores)
set(VESMIRA_TESTCORE_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})
include_guard(GLOBAL)

# vesmira_test_core(<name> SOURCES ... [DEFINES ...] [LIBS ...])
# <name>.so in VESMIRA_TESTCORE_DIR; testcore_common.cpp is added to SOURCES.
function(vesmira_test_core name)
    cmake_parse_arguments(C "" "" "SOURCES;DEFINES;LIBS" ${ARGN})
    add_library(${name} MODULE ${C_SOURCES} ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore_common.cpp)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${VESMIRA_TESTCORE_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE ${C_DEFINES})
    target_link_libraries(${name} PRIVATE ${C_LIBS})
    # Named like the cores the program loads, without the "lib" prefix.
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${VESMIRA_TESTCORE_DIR})
endfunction()

# Variants of the software test core: each leaves out or changes one thing a
# host must cope with.
vesmira_test_core(vesmira_testcore SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp)
vesmira_test_core(vesmira_testcore_nostates SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp
    DEFINES TESTCORE_NO_STATES)
vesmira_test_core(vesmira_testcore_noserializesize SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp
    DEFINES TESTCORE_NO_SERIALIZE_SIZE)
vesmira_test_core(vesmira_testcore_nomemorysize SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp
    DEFINES TESTCORE_NO_MEMORY_SIZE)
vesmira_test_core(vesmira_testcore_api2 SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp
    DEFINES TESTCORE_API_VERSION=2)
vesmira_test_core(vesmira_testcore_fullpath SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp
    DEFINES TESTCORE_NEED_FULLPATH)
# A core the loader keeps in memory once it is opened, as it keeps every
# library that asks for that (or that holds symbols unique across the
# process, as C++ cores built by GCC may): closing it unloads nothing.
vesmira_test_core(vesmira_testcore_nodelete SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp)
target_link_options(vesmira_testcore_nodelete PRIVATE -Wl,-z,nodelete)
# A core whose library needs another that the loader cannot find: the
# dependency lies in a folder of its own and the core carries no search path.
add_library(vesmira_testcore_dependency SHARED ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore_dependency.cpp)
set_target_properties(vesmira_testcore_dependency PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${VESMIRA_TESTCORE_DIR}/unreachable)
vesmira_test_core(vesmira_testcore_missingdep SOURCES ${VESMIRA_TESTCORE_SOURCE_DIR}/testcore.cpp
    DEFINES TESTCORE_NEEDS_DEPENDENCY LIBS vesmira_testcore_dependency)
set_target_properties(vesmira_testcore_missingdep PROPERTIES SKIP_BUILD_RPATH TRUE)
add_custom_target(vesmira_testcores DEPENDS
    vesmira_testcore vesmira_testcore_nostates vesmira_testcore_noserializesize
    vesmira_testcore_nomemorysize vesmira_testcore_api2 vesmira_testcore_fullpath
    vesmira_testcore_missingdep vesmira_testcore_nodelete)
