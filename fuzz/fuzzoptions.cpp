// Runtime options every fuzz target starts with, whatever the environment
// says: undefined behaviour must end the run like a crash, or libFuzzer would
// carry on past it and never keep the input that caused it.
extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
