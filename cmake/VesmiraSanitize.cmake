# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the
# project (libraries, plug-ins, the program, the tests and the test cores), and
# the libFuzzer instrumentation for the fuzz targets. Works with gcc and clang.
#
# VESMIRA_SANITIZE_ENV_FILE names a CTest script that sets the runtime options
# for every test; tests/CMakeLists.txt includes it when the option is on.

if(NOT VESMIRA_SANITIZE AND NOT VESMIRA_BUILD_FUZZ)
    return()
endif()

if(VESMIRA_BUILD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VESMIRA_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
endif()

set(VESMIRA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer)
if(VESMIRA_BUILD_FUZZ)
    # Coverage feedback from every library the targets reach, not only from
    # the targets themselves; only the targets link libFuzzer's main.
    list(APPEND VESMIRA_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${VESMIRA_SANITIZER_FLAGS})
add_link_options(-fsanitize=address,undefined)

if(NOT VESMIRA_BUILD_TESTS)
    return()
endif()

# Options the sanitizer runtimes read in every test (ctest passes its own
# environment on to each test and to what the test starts).
#
# - The fault guard of the libretro host and the program's crash reporter take
#   SIGSEGV, SIGBUS, SIGFPE and SIGILL themselves, and tests provoke these
#   faults on purpose: the runtime leaves the signals to them.
# - An allocation that cannot be made returns null, as it does unsanitized,
#   so that code refusing a size beyond memory can be tested.
# - The preload below comes before the runtime in the library list.
# Anything the sanitizers do find ends the test with a failure.
set(VESMIRA_SANITIZER_DIR ${PROJECT_SOURCE_DIR}/cmake/sanitizers)
set(VESMIRA_ASAN_OPTIONS
    "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:allocator_may_return_null=1:detect_leaks=1:verify_asan_link_order=0")
set(VESMIRA_UBSAN_OPTIONS
    "print_stacktrace=1:halt_on_error=1:suppressions=${VESMIRA_SANITIZER_DIR}/ubsan.supp")
set(VESMIRA_LSAN_OPTIONS "suppressions=${VESMIRA_SANITIZER_DIR}/lsan.supp:print_suppressions=0")

# Libraries from outside the project stay loaded to the end of each test, so
# that the leak check can name them (see keeploaded.c). Built without the
# sanitizers: it is loaded before their runtime.
add_library(VesmiraKeepLoaded SHARED ${VESMIRA_SANITIZER_DIR}/keeploaded.c)
set_target_properties(VesmiraKeepLoaded PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/sanitizers)
target_link_libraries(VesmiraKeepLoaded PRIVATE ${CMAKE_DL_LIBS})

set(VESMIRA_SANITIZE_ENV_FILE ${CMAKE_BINARY_DIR}/sanitizer-environment.cmake)
file(GENERATE OUTPUT ${VESMIRA_SANITIZE_ENV_FILE} CONTENT
    "set(ENV{LD_PRELOAD} \"$<TARGET_FILE:VesmiraKeepLoaded>\")
set(ENV{ASAN_OPTIONS} \"${VESMIRA_ASAN_OPTIONS}\")
set(ENV{UBSAN_OPTIONS} \"${VESMIRA_UBSAN_OPTIONS}\")
set(ENV{LSAN_OPTIONS} \"${VESMIRA_LSAN_OPTIONS}\")
")
