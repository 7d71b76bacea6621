#include "host/coreguard.h"
#include "support/testenvironment.h"

#include <QtTest>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using vesmira::coreguard::Outcome;
namespace coreguard = vesmira::coreguard;

namespace {

void segfault()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

void divideByZero()
{
    // Both operands volatile: a constant dividend lets the compiler replace
    // the division with a comparison.
    volatile int zero = 0, dividend = 100;
    volatile int quotient = dividend / zero;
    (void)quotient;
}

void illegalInstruction()
{
    __builtin_trap();
}

void throwError()
{
    throw std::runtime_error("core failed");
}

void throwInt()
{
    throw 42;
}

void nothing() {}

// What an assert, a failed heap check and an exception through a noexcept
// function all end in.
void abortNow()
{
    std::abort();
}

void terminateNow()
{
    std::terminate();
}

// A block freed twice, of a size the allocator keeps in its shared bins: its
// check fails, and aborts, while the allocator holds its lock.
void freeTwice()
{
    static char* volatile blocks[2];
    blocks[0] = static_cast<char*>(std::malloc(4096));
    blocks[1] = static_cast<char*>(std::malloc(4096)); // keeps the first from the heap's top
    std::free(blocks[0]);
    std::free(blocks[0]);
}

// Recurses until the stack runs out: only an alternate signal stack lets
// the handler run at all.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
int overflowStack(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    return overflowStack(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

void stackOverflow()
{
    overflowStack(0);
}

volatile sig_atomic_t earlierHandlerCalls = 0;
void earlierHandler(int)
{
    earlierHandlerCalls = earlierHandlerCalls + 1;
}

// An earlier SIGABRT handler that ends the process with 40 and the step
// the test had reached.
volatile sig_atomic_t abortPhase = 0;
void abortHandledAt(int)
{
    _exit(40 + abortPhase);
}

// Runs `body` in a child process and returns its wait status.
template <typename Body> int inChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The test framework's own crash handler is not what is tested here.
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            signal(sig, SIG_DFL);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

} // namespace

class CoreGuardTest : public QObject
{
    Q_OBJECT

private slots:
    // These three come first: each child must install the guard itself, after
    // its own earlier handler.
    // Outside a guarded call a fault belongs to whoever handled it before the
    // guard came (the crash reporter), or ends the process as usual.
    void faultOutsideTheGuardGoesToTheEarlierHandler()
    {
        const int status = inChild([] {
            signal(SIGSEGV, earlierHandler);
            coreguard::run(nothing);
            raise(SIGSEGV);
            _exit(earlierHandlerCalls == 1 ? 7 : 8);
        });
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 7);
    }

    void faultOutsideTheGuardKillsWithoutEarlierHandler()
    {
        const int status = inChild([] {
            coreguard::run(segfault);
            segfault();
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGSEGV);
    }

    // A failed heap check aborts inside the C library's allocator while it
    // holds its lock, which no later allocation of the program could take:
    // the program ends as it would without the guard, through the earlier
    // handler (the crash reporter), rather than hang, library window and
    // all, at its next allocation. An abort with the lock free is survived.
    void faultThatLeavesTheHeapLockedEndsTheProgram()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's allocator reports a double free itself");
#endif
        const int status = inChild([] {
            alarm(60); // a hang ends here, and fails the test
            signal(SIGABRT, abortHandledAt);
            // The allocator takes its locks only once the program has threads.
            std::thread([] { pause(); }).detach();
            abortPhase = 1;
            if (coreguard::run(abortNow) != Outcome::Fault)
                _exit(1);
            abortPhase = 2;
            coreguard::run(freeTwice);
            static char* volatile next;
            next = static_cast<char*>(std::malloc(4096));
            std::free(next);
            _exit(2);
        });
        QVERIFY2(!(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM), "hung at the next allocation");
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 40 + 2); // the earlier handler, at the heap check
    }

    void outcomes_data()
    {
        QTest::addColumn<void*>("function");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("signal");
        QTest::newRow("returns") << (void*)&nothing << int(Outcome::Completed) << 0;
        QTest::newRow("null write") << (void*)&segfault << int(Outcome::Fault) << SIGSEGV;
        QTest::newRow("division by zero") << (void*)&divideByZero << int(Outcome::Fault) << SIGFPE;
        QTest::newRow("trap") << (void*)&illegalInstruction << int(Outcome::Fault) << SIGILL;
        QTest::newRow("stack overflow") << (void*)&stackOverflow << int(Outcome::Fault) << SIGSEGV;
        QTest::newRow("abort") << (void*)&abortNow << int(Outcome::Fault) << SIGABRT;
        QTest::newRow("terminate") << (void*)&terminateNow << int(Outcome::Fault) << SIGABRT;
        QTest::newRow("std exception") << (void*)&throwError << int(Outcome::Exception) << 0;
        QTest::newRow("other throw") << (void*)&throwInt << int(Outcome::Exception) << 0;
    }

    // Each kind of failure twice in a row: the guard is re-armed after a
    // caught fault, and the thread stays usable.
    void outcomes()
    {
        QFETCH(void*, function);
        QFETCH(int, outcome);
        QFETCH(int, signal);
        auto fn = reinterpret_cast<void (*)()>(function);
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(int(coreguard::run(fn)), outcome);
            if (signal != 0)
                QCOMPARE(coreguard::lastSignal(), signal);
        }
    }

    void worksOnOtherThreads()
    {
        Outcome outcome = Outcome::Completed;
        std::unique_ptr<QThread> thread(QThread::create([&] { outcome = coreguard::run(segfault); }));
        thread->start();
        QVERIFY(thread->wait(10000));
        QCOMPARE(int(outcome), int(Outcome::Fault));
    }

    void nestedCallsLeaveFaultsToTheOuterGuard()
    {
        Outcome inner = Outcome::Completed;
        const Outcome outer = coreguard::run([&] {
            inner = coreguard::run(throwError);
            segfault();
        });
        QCOMPARE(int(inner), int(Outcome::Exception));
        QCOMPARE(int(outer), int(Outcome::Fault));
    }
};

VESMIRA_TEST_MAIN(CoreGuardTest)
#include "tst_coreguard.moc"
