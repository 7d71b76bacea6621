/*
 * Stops worker threads within a time limit and counts, process-wide, those that outlast it.
 */
#include "foundation/threadstop.h"

#include <QDebug>
#include <QThread>

#include <atomic>

namespace vesmira {

namespace {
std::atomic<int> leftBehind{0};
}

bool stopThread(QThread* thread, int waitMs, const char* what)
{
    if (!thread)
        return true;
    // Interruption reaches a run() that polls for it; quit() only ends an event loop.
    thread->requestInterruption();
    thread->quit();
    if (thread->wait(waitMs))
        return true;
    qWarning("%s still running after %d ms; leaving it to end with the program", what, waitMs);
    thread->setParent(nullptr);
    ++leftBehind;
    return false;
}

int threadsLeftBehind()
{
    return leftBehind.load();
}

} // namespace vesmira
