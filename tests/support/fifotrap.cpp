/*
 * Builds FIFOs behind links and frees the readers stuck on them by briefly opening the writing end
 * without blocking.
 */
#include "fifotrap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesmira::test {

FifoTrap::~FifoTrap()
{
    release();
    for (const QString& link : std::as_const(m_links))
        QFile::remove(link);
    for (const QString& fifo : std::as_const(m_fifos))
        QFile::remove(fifo);
}

bool FifoTrap::add(const QString& linkPath)
{
    const QFileInfo link(linkPath);
    QDir().mkpath(link.absolutePath());
    // The number counts the FIFOs made so far, in whatever folder: .fifo-0, then .fifo-1.
    const QString fifo = link.absolutePath() + "/.fifo-" + QString::number(m_fifos.size());
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
        return false;
    // Noted before the link is tried, so the destructor removes the FIFO even when linking fails.
    m_fifos << fifo;
    if (!QFile::link(fifo, linkPath))
        return false;
    m_links << linkPath;
    return true;
}

bool FifoTrap::release()
{
    bool released = false;
    for (const QString& fifo : std::as_const(m_fifos)) {
        // Without a reader waiting this fails with ENXIO and changes nothing.
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            // The open succeeds only with a reader present.
            released = true;
        }
    }
    return released;
}

} // namespace vesmira::test
