#include "library/filecopy.h"

#include "foundation/atomicfile.h"
#include "foundation/regularfile.h"
#include "library/errnotext.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vesmira {

namespace {

// No byte moved because the kernel cannot copy between these two files.
constexpr qint64 kernelCannot = -1;

// In-kernel copy of `size` bytes: no data crosses into this process, and a
// small file takes one call. Returns the bytes copied; kernelCannot, or -2
// with *err set.
qint64 copyInKernel(int in, int out, qint64 size, int* err)
{
    qint64 total = 0;
    while (total < size) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(size - total), 0);
        if (n > 0) {
            total += n;
            continue;
        }
        if (n == 0)
            return total; // the file got shorter meanwhile
        if (errno == EINTR)
            continue;
        if (total == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return kernelCannot;
        *err = errno;
        return -2;
    }
    return total;
}

// The process's file-creation mask, read once: it only changes through
// umask(), which this program does not call.
mode_t processUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
            }
        }
        return mode_t(022);
    }();
    return mask;
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

FileCopyResult copyFileAtomically(const QString& source, const QString& target, AtomicWriteBatch* batch,
                                  bool replace)
{
    FileCopyResult result;
    const auto failed = [&](FileCopyResult::Outcome outcome, const QString& error, int err) {
        result.outcome = outcome;
        result.error = error;
        result.systemError = err;
        return result;
    };
    struct stat info
    {
    };
    QString readError;
    const Descriptor in(openRegularFileDescriptor(source, &info, &readError));
    if (in.get() < 0)
        return failed(FileCopyResult::SourceFailed, readError, 0);

    AtomicFile out(target);
    out.setBatch(batch);
    out.setKeepExisting(!replace);
    const mode_t mode = info.st_mode & 07777;
    out.setNewFileMode(mode);
    const auto targetFailed = [&] {
        return out.systemError() == EEXIST
                   ? failed(FileCopyResult::TargetExists, out.errorString(), EEXIST)
                   : failed(FileCopyResult::TargetFailed, out.errorString(), out.systemError());
    };
    if (!out.open())
        return targetFailed();
    // The copy has the rights the file had: set again where the umask took
    // some away at creation, and where it replaces an empty file, whose
    // rights a replacement would keep. A failure leaves the default rights,
    // which is no reason to lose the copy.
    if (replace || (mode & ~processUmask()) != mode)
        (void)::fchmod(out.handle(), mode);

    int err = 0;
    qint64 copied = copyInKernel(in.get(), out.handle(), info.st_size, &err);
    if (copied == kernelCannot) {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        copied = 0;
        for (;;) {
            const ssize_t n = ::read(in.get(), buffer.data(), size_t(buffer.size()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed(FileCopyResult::SourceFailed,
                              QStringLiteral("Could not read %1: %2").arg(source, errnoText(errno)), 0);
            if (n == 0)
                break;
            if (!out.write(buffer.constData(), n))
                return targetFailed();
            copied += n;
        }
    } else if (copied < 0) {
        // The kernel does not say which side failed; it is taken as the
        // target's, the side that fills up.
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
