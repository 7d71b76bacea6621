#include "stuckworkerplugin.h"

#include "app/librarycontroller.h"
#include "foundation/threadstop.h"

#include <QThread>

#include <unistd.h>

namespace vesmira::test {

QString StuckWorkerPlugin::name() const
{
    return QStringLiteral("stuck worker");
}

void StuckWorkerPlugin::attach(LibraryController* library, EmulationController*)
{
    if (library)
        new StuckWorker(library);
}

StuckWorker::StuckWorker(QObject* parent) : QObject(parent)
{
    if (::pipe(m_pipe) != 0)
        return;
    const int readEnd = m_pipe[0];
    m_thread = QThread::create([readEnd] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(readEnd, &byte, 1);
    });
    m_thread->setParent(this);
    m_thread->start();
}

StuckWorker::~StuckWorker()
{
    // Both ends stay open: the thread stays blocked for as long as the process lives.
    stopThread(m_thread, 200, "The stuck test worker");
}

} // namespace vesmira::test
