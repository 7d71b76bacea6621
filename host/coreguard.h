#pragma once

#include "host/host_export.h"

namespace vesmira::coreguard {

// How a guarded call ended.
enum class Outcome {
    Completed, // the function returned normally
    Fault,     // a fault signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) was raised inside it
    Exception  // a C++ exception left it
};

// Calls fn(arg) on the calling thread and survives a fault or an exception
// raised inside that call: the call is abandoned and the outcome says why.
// Only faults raised on this thread while the call runs are taken; any other
// fault goes on to the handler that was installed before the guard (the
// crash reporter's, or the default action). The signal handlers are installed
// on first use; each thread that calls gets an alternate signal stack, so a
// stack overflow in the core is caught too.
//
// After Fault the code that was interrupted never resumes: locks it held stay
// held and its memory may be corrupt, so the caller must not call into that
// code again. A fault that leaves the C library's allocator locked (a failed
// heap check aborts there) would hang the whole program: it is not survived,
// but goes on as any fault outside the guard does. Nothing of the caller's own may be live between this call
// and fn other than plain data (the stack is unwound without destructors).
VESMIRA_HOST_EXPORT Outcome call(void (*fn)(void*), void* arg);

// The signal number of the last fault caught on this thread, 0 when none.
VESMIRA_HOST_EXPORT int lastSignal();

// Convenience for a callable without arguments or result.
template <typename Callable> Outcome run(Callable&& callable)
{
    auto invoke = [&callable] { callable(); };
    return call([](void* p) { (*static_cast<decltype(invoke)*>(p))(); }, &invoke);
}

} // namespace vesmira::coreguard
