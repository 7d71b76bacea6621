#include "foundation/temporaryfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace vesmira::temporaryfiles {

namespace {

// File names are limited to 255 bytes; a long target name is shortened to
// leave room for the leading dot and the suffix.
constexpr int maxNameBytes = 255;
constexpr char marker[] = ".vesmira-";
constexpr qsizetype markerBytes = sizeof marker - 1;
constexpr qsizetype randomBytes = 8;
// QSaveFile and QLockFile add a dot and six characters to the name they are
// given, or ".lock".
constexpr qsizetype qtRandomBytes = 6;

bool isAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool allAlphanumeric(const QByteArray& bytes, qsizetype from, qsizetype count)
{
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isAlphanumeric(bytes.at(i)))
            return false;
    }
    return true;
}

// The reserved name a leftover was made for: itself, or the name Qt added to.
// Empty for a name that is not one of ours.
QByteArray reservedNameOf(const QByteArray& name)
{
    if (!name.startsWith('.'))
        return {};
    const qsizetype at = name.lastIndexOf(marker);
    const qsizetype end = at + markerBytes + randomBytes;
    if (at < 2 || name.size() < end || !allAlphanumeric(name, at + markerBytes, randomBytes))
        return {};
    const QByteArray added = name.mid(end);
    const bool ours = added.isEmpty() || added == ".lock" ||
                      (added.size() == 1 + qtRandomBytes && added.startsWith('.') &&
                       allAlphanumeric(added, 1, qtRandomBytes));
    return ours ? name.left(end) : QByteArray();
}

struct Registry
{
    std::mutex mutex;
    QSet<QByteArray> reserved; // file names: each is random enough for every folder
    QSet<QString> swept;
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

QByteArray fileNameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

} // namespace

QByteArray reserveBeside(const QString& target)
{
    const QByteArray encoded = QFile::encodeName(target);
    const qsizetype slash = encoded.lastIndexOf('/');
    QByteArray base = encoded.mid(slash + 1);
    const qsizetype room = maxNameBytes - 1 - markerBytes - randomBytes;
    // A shortened name may cut a multi-byte character; the file system takes
    // the bytes as they are.
    if (base.size() > room)
        base.truncate(room);
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    Registry& names = registry();
    for (;;) {
        QByteArray name = '.' + base + marker;
        for (qsizetype i = 0; i < randomBytes; ++i)
            name += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
        const std::lock_guard lock(names.mutex);
        if (names.reserved.contains(name))
            continue;
        names.reserved.insert(name);
        return encoded.left(slash + 1) + name;
    }
}

void release(const QByteArray& path)
{
    Registry& names = registry();
    const std::lock_guard lock(names.mutex);
    names.reserved.remove(fileNameOf(path));
}

int createBeside(const QString& target, unsigned mode, QByteArray* path)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = reserveBeside(target);
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *path = name;
            return fd;
        }
        const int err = errno;
        release(name);
        if (err != EEXIST) {
            errno = err;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

void sweepOnce(const QString& folder)
{
    Registry& names = registry();
    {
        const std::lock_guard lock(names.mutex);
        if (names.swept.contains(folder))
            return;
        names.swept.insert(folder);
    }
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        const QByteArray reservedName = reservedNameOf(name);
        if (reservedName.isEmpty())
            continue;
        // Checked and removed under the lock: a name reserved meanwhile is
        // one a write is about to use.
        const std::lock_guard lock(names.mutex);
        struct stat info
        {
        };
        if (!names.reserved.contains(reservedName) &&
            ::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(dirFd, name.constData(), 0);
    }
    ::closedir(dir);
}

ReservedFile::ReservedFile(const QString& target)
{
    const int fd = createBeside(target, 0666, &m_path);
    if (fd < 0) {
        m_errno = errno;
        m_path.clear();
        return;
    }
    ::close(fd);
}

ReservedFile::~ReservedFile()
{
    if (m_path.isEmpty())
        return;
    ::unlink(m_path.constData());
    release(m_path);
}

QString ReservedFile::path() const
{
    return QFile::decodeName(m_path);
}

} // namespace vesmira::temporaryfiles
