#include "foundation/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesmira {

int openRegularFileDescriptor(const QString& path, struct stat* info, QString* error)
{
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = QStringLiteral("Could not read %1: %2").arg(path, reason);
        return -1;
    };
    // Non-blocking, so opening a FIFO returns at once; on a regular file the
    // flag changes nothing (reads of regular files never wait that way).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("it is not a regular file"));
    }
    if (info)
        *info = status;
    return fd;
}

bool openRegularFile(QFile& file, const QString& path, QString* error)
{
    const int fd = openRegularFileDescriptor(path, nullptr, error);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("Could not read %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace vesmira
