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

# Options the sanitizer runtimes read in every test (ctest passes its own
# environment on to each test).
#
# The fault guard of the libretro host and the program's crash reporter take
# SIGSEGV, SIGBUS, SIGFPE and SIGILL themselves, and tests provoke these
# faults on purpose: the runtime must leave the signals to them. Anything the
# sanitizers do find ends the test with a failure.
set(VESMIRA_SANITIZER_DIR ${PROJECT_SOURCE_DIR}/cmake/sanitizers)
set(VESMIRA_ASAN_OPTIONS
    "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:detect_leaks=1:detect_stack_use_after_return=0:abort_on_error=0:strict_string_checks=0")
set(VESMIRA_UBSAN_OPTIONS
    "print_stacktrace=1:halt_on_error=1:suppressions=${VESMIRA_SANITIZER_DIR}/ubsan.supp")
set(VESMIRA_LSAN_OPTIONS "suppressions=${VESMIRA_SANITIZER_DIR}/lsan.supp:print_suppressions=0")

set(VESMIRA_SANITIZE_ENV_FILE ${CMAKE_BINARY_DIR}/sanitizer-environment.cmake)
file(WRITE ${VESMIRA_SANITIZE_ENV_FILE}
    "set(ENV{ASAN_OPTIONS} \"${VESMIRA_ASAN_OPTIONS}\")\n"
    "set(ENV{UBSAN_OPTIONS} \"${VESMIRA_UBSAN_OPTIONS}\")\n"
    "set(ENV{LSAN_OPTIONS} \"${VESMIRA_LSAN_OPTIONS}\")\n")
