#include "library/filecopy.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <unistd.h>
#endif

namespace vesmira {

namespace {

// In-kernel copy: as fast as cp, without the data crossing into this process.
// Returns -1 when the kernel cannot do it for these files before any byte moved.
qint64 copyInKernel([[maybe_unused]] QFile& in, [[maybe_unused]] QFile& out)
{
#if defined(Q_OS_LINUX)
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n == 0)
            return total;
        if (errno == EINTR)
            continue;
        return total == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                   ? -1
                   : -2;
    }
#else
    return -1;
#endif
}

qint64 copyThroughBuffer(QFile& in, QFile& out)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return -2;
        if (n == 0)
            return total;
        if (out.write(buffer.constData(), n) != n)
            return -2;
        total += n;
    }
}

} // namespace

bool copyFileAtomically(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // Hidden, so a scan running meanwhile does not take it for a game.
    QTemporaryFile out(QFileInfo(target).absolutePath() + "/.vesmira-copy-XXXXXX");
    if (!out.open())
        return false;
    qint64 copied = copyInKernel(in, out);
    if (copied == -1)
        copied = copyThroughBuffer(in, out);
    if (copied != in.size() || !out.flush())
        return false;
    out.setPermissions(in.permissions());
    // QFile::rename refuses to replace an existing file.
    if (!out.rename(target))
        return false;
    out.setAutoRemove(false);
    return true;
}

} // namespace vesmira
