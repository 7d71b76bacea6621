#include "library/filecopy.h"

#include "foundation/atomicfile.h"
#include "foundation/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vesmira {

namespace {

// No byte moved because the kernel cannot copy between these two files.
constexpr qint64 kernelCannot = -1;

qint64 copyInKernel(int in, int out, int* err)
{
    qint64 total = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n == 0)
            return total;
        if (errno == EINTR)
            continue;
        if (total == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return kernelCannot;
        *err = errno;
        return -2;
    }
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace

FileCopyResult copyFileAtomically(const QString& source, const QString& target, AtomicWriteBatch* batch)
{
    FileCopyResult result;
    const auto failed = [&](FileCopyResult::Outcome outcome, const QString& error, int err) {
        result.outcome = outcome;
        result.error = error;
        result.systemError = err;
        return result;
    };
    QFile in;
    QString readError;
    if (!openRegularFile(in, source, &readError))
        return failed(FileCopyResult::SourceFailed, readError, 0);
    struct stat info
    {
    };
    if (::fstat(in.handle(), &info) != 0)
        return failed(FileCopyResult::SourceFailed,
                      QStringLiteral("Could not read %1: %2").arg(source, errnoText(errno)), 0);

    AtomicFile out(target);
    out.setBatch(batch);
    out.setKeepExisting(true);
    const auto targetFailed = [&] {
        return out.systemError() == EEXIST
                   ? failed(FileCopyResult::TargetExists, out.errorString(), EEXIST)
                   : failed(FileCopyResult::TargetFailed, out.errorString(), out.systemError());
    };
    if (!out.open())
        return targetFailed();
    // The umask does not apply: the copy has the rights the file had. A
    // failure leaves the default rights, which is no reason to lose the copy.
    (void)::fchmod(out.handle(), info.st_mode & 07777);

    int err = 0;
    qint64 copied = copyInKernel(in.handle(), out.handle(), &err);
    if (copied == kernelCannot) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        copied = 0;
        for (;;) {
            const qint64 n = in.read(buffer.data(), buffer.size());
            if (n < 0)
                return failed(FileCopyResult::SourceFailed,
                              QStringLiteral("Could not read %1: %2").arg(source, in.errorString()), 0);
            if (n == 0)
                break;
            if (!out.write(buffer.constData(), n))
                return targetFailed();
            copied += n;
        }
    } else if (copied < 0) {
        // The kernel does not say which side failed; a read error shows in
        // the source's own error state only through read(), so it is taken
        // as the target's (the side that fills up).
        return failed(FileCopyResult::TargetFailed,
                      QStringLiteral("Could not write %1: %2").arg(target, errnoText(err)), err);
    }
    if (copied != info.st_size)
        return failed(FileCopyResult::SourceFailed,
                      QStringLiteral("Could not read %1: it changed while it was copied").arg(source), 0);
    if (!out.commit())
        return targetFailed();
    return result;
}

} // namespace vesmira
