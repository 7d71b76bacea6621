#include "main/quitsignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

namespace vesmira {

namespace {

// The handler only writes a byte into this pipe; the GUI thread reads it
// through a socket notifier, where quitting is safe.
int wakePipe[2] = {-1, -1};

// How long the watchdog's last log line may take.
constexpr unsigned kQuitLogSeconds = 2;

// The first quit signal, and the watchdog's wake-up call.
std::atomic<int> firstQuitSignal{0};
sem_t quitArrived;

void onQuitSignal(int sig)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &byte, 1);
    int none = 0;
    if (firstQuitSignal.compare_exchange_strong(none, sig))
        sem_post(&quitArrived);
    errno = savedErrno;
}

// Cores run on the GUI thread, and one that never returns from a call keeps
// it from ever reading the pipe. A quit signal therefore ends the program
// within a bound whatever that thread does: the ordered shutdown gets the
// bound's time, then the signal's default action ends the process. Every
// library write is an SQLite transaction, which a process that ends between
// two statements leaves whole.
void watchQuit()
{
    while (sem_wait(&quitArrived) != 0 && errno == EINTR) {
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kQuitBoundSeconds;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    const int sig = firstQuitSignal.load();
    // The line below takes the logger's lock and allocates; should the stuck
    // thread hold either (a core looping inside a corrupt heap), the alarm's
    // default action ends the program all the same.
    alarm(kQuitLogSeconds);
    qWarning().noquote() << QStringLiteral(
                                "The program did not end within %1 s of the quit signal %2 (a game's "
                                "core may be stuck); ending it now.")
                                .arg(kQuitBoundSeconds)
                                .arg(sig);
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

} // namespace

bool installQuitSignalHandlers()
{
    if (wakePipe[0] >= 0)
        return true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || sem_init(&quitArrived, 0, 0) != 0)
        return false;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        sem_destroy(&quitArrived);
        return false;
    }

    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char buffer[64];
        while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });

    // The watchdog takes no signals itself: they go to the threads that
    // handle them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread(watchQuit).detach();
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    struct sigaction action
    {
    };
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

} // namespace vesmira
