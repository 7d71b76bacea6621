#include "host/coreguard.h"

#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace vesmira::coreguard {

namespace {

// SIGABRT too: an assert, a failed heap check or std::terminate in a core
// end in abort(), which raises it on the calling thread. glibc's abort()
// holds none of its locks while the signal is delivered, so leaving its
// frame from the handler is as safe as leaving a faulting instruction.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kAltStackSize = 64 * 1024;

struct sigaction previousActions[kSignalCount];
std::once_flag installOnce;

// Read inside the signal handler: initial-exec TLS is a plain offset from the
// thread pointer, no lazy allocation that could run inside the handler.
#define VESMIRA_SIGNAL_TLS thread_local __attribute__((tls_model("initial-exec")))
VESMIRA_SIGNAL_TLS sigjmp_buf* armedJump = nullptr;
VESMIRA_SIGNAL_TLS int caughtSignal = 0;

// The thread's own alternate stack, made the first time the thread arms the
// guard and released when the thread ends. A thread that already has one
// (set up by the crash reporter, say) keeps it.
struct AltStack
{
    void* memory = nullptr;

    void ensure()
    {
        if (memory)
            return;
        stack_t current{};
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
            return;
        memory = std::malloc(kAltStackSize);
        if (!memory)
            return;
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = kAltStackSize;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(memory);
            memory = nullptr;
        }
    }

    ~AltStack()
    {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        std::free(memory);
    }
};
thread_local AltStack altStack;

void forwardToPrevious(int sig, siginfo_t* info, void* context)
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] != sig)
            continue;
        const struct sigaction& previous = previousActions[i];
        if (previous.sa_flags & SA_SIGINFO) {
            if (previous.sa_sigaction) {
                previous.sa_sigaction(sig, info, context);
                return;
            }
        } else if (previous.sa_handler == SIG_IGN) {
            return;
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler) {
            previous.sa_handler(sig);
            return;
        }
        break;
    }
    // Default action: put it back and let the signal end the process as it
    // would have without us. A hardware fault repeats when the handler
    // returns; a sent signal is pending until then.
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    raise(sig);
}

void onFault(int sig, siginfo_t* info, void* context)
{
    if (sigjmp_buf* jump = armedJump) {
        armedJump = nullptr;
        caughtSignal = sig;
        siglongjmp(*jump, 1);
    }
    forwardToPrevious(sig, info, context);
}

// A fault inside the C library's allocator (its heap checks abort there, and
// a core that wrote past its buffers may crash there) leaves the allocator's
// lock held, and the thread's next allocation would wait for it forever: the
// whole program would hang. After each fault a thread of the guard's own,
// made while all was well, takes and gives back the lock of every arena;
// when it cannot within the bound, the program cannot go on.
constexpr int kHeapProbeSeconds = 5;
std::atomic<pid_t> probeProcess{0}; // the process whose probe thread runs
std::mutex probeSetUp;
std::mutex probeAsking;
sem_t probeAsked;
sem_t probeAnswered;

void* probeHeap(void*)
{
    for (;;) {
        while (sem_wait(&probeAsked) != 0) {
        }
        const struct mallinfo2 taken = mallinfo2(); // locks each arena in turn, allocates nothing
        (void)taken;
        sem_post(&probeAnswered);
    }
    return nullptr;
}

// Made per process: a child made by fork has no thread of its parent.
void ensureHeapProbe()
{
    const pid_t self = getpid();
    if (probeProcess.load(std::memory_order_acquire) == self)
        return;
    const std::lock_guard lock(probeSetUp);
    if (probeProcess.load(std::memory_order_relaxed) == self)
        return;
    if (sem_init(&probeAsked, 0, 0) != 0 || sem_init(&probeAnswered, 0, 0) != 0)
        return;
    // The probe takes no signals: they go to the threads that handle them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, probeHeap, nullptr) == 0) {
        pthread_detach(thread);
        probeProcess.store(self, std::memory_order_release);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

bool heapUsable()
{
    if (probeProcess.load(std::memory_order_acquire) != getpid())
        return true; // no probe to ask: the call goes on as it always did
    const std::lock_guard lock(probeAsking);
    sem_post(&probeAsked);
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kHeapProbeSeconds;
    int result = 0;
    while ((result = sem_clockwait(&probeAnswered, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

// The fault takes the course it would have taken without the guard: the
// earlier handler (the crash reporter), else the default action.
[[noreturn]] void endAsUnguarded(int sig)
{
    raise(sig);
    // An earlier handler that returned has had its say; the program still
    // cannot go on.
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

void installHandlers()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &action, &previousActions[i]);
}

} // namespace

// Not inlined: sigsetjmp returns twice, and the caller's frame must not be
// merged with it.
__attribute__((noinline)) Outcome call(void (*fn)(void*), void* arg)
{
    std::call_once(installOnce, installHandlers);
    altStack.ensure();
    ensureHeapProbe();

    if (armedJump) {
        // Already inside a guarded call on this thread: the outer guard
        // answers for faults; exceptions still stop here.
        try {
            fn(arg);
        } catch (...) {
            return Outcome::Exception;
        }
        return Outcome::Completed;
    }

    sigjmp_buf jump;
    if (sigsetjmp(jump, 1) != 0) {
        armedJump = nullptr;
        if (!heapUsable())
            endAsUnguarded(caughtSignal);
        return Outcome::Fault;
    }
    armedJump = &jump;
    try {
        fn(arg);
    } catch (...) {
        armedJump = nullptr;
        return Outcome::Exception;
    }
    armedJump = nullptr;
    return Outcome::Completed;
}

int lastSignal()
{
    return caughtSignal;
}

} // namespace vesmira::coreguard
