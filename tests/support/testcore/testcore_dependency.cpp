// A library the "missing dependency" test core links against. It is built
// into a folder no loader searches, so loading that core fails on it, as a
// real core does whose distribution lacks one of its libraries.

extern "C" __attribute__((visibility("default"))) int testcoreDependencyAnswer()
{
    return 42;
}
