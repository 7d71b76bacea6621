#include "foundation/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace vesmira {

namespace {

// File names are limited to 255 bytes; the temporary name adds a dot and a
// seven-character suffix, so a long target name is shortened for it.
constexpr int maxNameBytes = 255;
constexpr int tempSuffixBytes = 8;
// The system's own bound on a chain of symbolic links (ELOOP).
constexpr int maxLinkDepth = 40;
// Folder handles a batch keeps at once: an archive may hold more folders
// than the process may open descriptors.
constexpr qsizetype maxFolderHandles = 16;
constexpr int unnamedFlags = O_TMPFILE | O_RDWR | O_CLOEXEC;

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash > 0 ? path.left(slash) : QStringLiteral("/");
}

// Where a write to path lands. A plain write follows symbolic links, so a
// save the user moved elsewhere and linked back goes where the link points,
// and the link stays.
QString followLinks(const QString& path)
{
    QString current = path;
    char target[PATH_MAX];
    for (int depth = 0; depth < maxLinkDepth; ++depth) {
        const ssize_t size = ::readlink(encoded(current).constData(), target, sizeof target);
        if (size <= 0 || size == ssize_t(sizeof target))
            break;
        const QString next = QFile::decodeName(QByteArray(target, size));
        // Kept uncleaned: ".." after a linked folder means what the system
        // makes of it, not what the text says.
        current = next.startsWith(QLatin1Char('/')) ? next : folderOf(current) + QLatin1Char('/') + next;
    }
    return current;
}

// Some file systems cannot sync a folder; that is no failure of ours.
bool syncFolder(const QString& folder, QString* error)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("Could not open %1: %2").arg(folder, errnoText(errno));
        return false;
    }
    bool ok = true;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        ok = false;
        if (error)
            *error = QStringLiteral("Could not sync %1: %2").arg(folder, errnoText(errno));
    }
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const char* data, qint64 size, int* err)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *err = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// What file systems without hard links, unnamed files or the no-replace
// rename answer (FAT and exFAT, some network and FUSE file systems).
bool unsupported(int err)
{
    return err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EINVAL;
}

// The last resort where a file can be neither linked nor renamed without
// replacing another: the final name is created exclusively, so an existing
// file is still never replaced, and the data is copied into it. A failure
// removes the new file again.
bool copyIntoNewFile(int from, const QByteArray& to, bool sync, int* err)
{
    struct stat info
    {
    };
    if (::fstat(from, &info) != 0) {
        *err = errno;
        return false;
    }
    const mode_t mode = info.st_mode & 07777;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        *err = errno;
        return false;
    }
    // These file systems keep rights per mount, if at all: a refusal here
    // costs nothing.
    (void)::fchmod(out, mode);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = errno;
            ok = false;
        }
        if (n <= 0 || !(ok = writeAll(out, buffer.constData(), n, err)))
            break;
        offset += n;
    }
    if (ok && sync && ::fsync(out) != 0) {
        *err = errno;
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        *err = errno;
        ok = false;
    }
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

// Gives an unnamed file the name `to`, which nothing may hold yet.
bool giveName(int fd, const QByteArray& to, bool sync, int* err)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    *err = errno;
    return unsupported(*err) && copyIntoNewFile(fd, to, sync, err);
}

// Renames, or with keepExisting refuses to replace an existing target. File
// systems without the no-replace rename get a hard link instead, which also
// fails on an existing name, and those without either a copy.
bool moveIntoPlace(const QByteArray& from, const QByteArray& to, bool keepExisting, bool sync, int* err)
{
    if (!keepExisting) {
        if (::rename(from.constData(), to.constData()) == 0)
            return true;
        *err = errno;
        return false;
    }
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    *err = errno;
    if (!unsupported(*err))
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    *err = errno;
    if (!unsupported(*err))
        return false;
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return false;
    }
    const bool copied = copyIntoNewFile(fd, to, sync, err);
    ::close(fd);
    if (copied)
        ::unlink(from.constData());
    return copied;
}

QString tempNameFor(const QString& fileName)
{
    QByteArray base = encoded(fileName);
    if (base.size() > maxNameBytes - tempSuffixBytes - 1)
        base.truncate(maxNameBytes - tempSuffixBytes - 1);
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(tempSuffixBytes, '.');
    for (int i = 1; i < tempSuffixBytes; ++i)
        suffix[i] = alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
    // A shortened name may have cut a multi-byte character; the bytes are
    // used as they are, which the file system accepts.
    return QFile::decodeName('.' + base + suffix);
}

// A fresh temporary name beside target under which an unnamed file is
// linked; empty when none could be given.
QByteArray linkUnderTempName(int fd, const QString& target, bool sync, int* err)
{
    const QString folder = folderOf(target);
    const QString fileName = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp = encoded(folder + QLatin1Char('/') + tempNameFor(fileName));
        if (giveName(fd, temp, sync, err))
            return temp;
        if (*err != EEXIST)
            return {};
    }
    return {};
}

} // namespace

AtomicFile::AtomicFile(const QString& path)
    : m_path(QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath())
{}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::fail(const QString& what, int err)
{
    m_errno = err;
    m_error = QStringLiteral("%1: %2").arg(what, errnoText(err));
    cancel();
    return false;
}

bool AtomicFile::open()
{
    cancel();
    m_error.clear();
    m_errno = 0;
    // A link of the name a kept file would take is a file the user has.
    m_target = m_keepExisting ? m_path : followLinks(m_path);
    const QString folder = folderOf(m_target);
    const QString fileName = m_target.mid(m_target.lastIndexOf(QLatin1Char('/')) + 1);
    // A batch remembers the folders it has made sure of: one test for all
    // of its files in a folder.
    if (!(m_batch && m_batch->isReady(folder))) {
        if (!QDir().mkpath(folder)) {
            // A file where a folder should be reads as EEXIST, which would
            // look like a target that is already there.
            m_errno = errno == EEXIST ? ENOTDIR : errno;
            m_error = QStringLiteral("Could not create the folder %1.").arg(folder);
            return false;
        }
        if (m_batch)
            m_batch->setReady(folder);
    }
    // Kept files need no look at the target now: naming them at commit
    // refuses to replace one that is there by then.
    struct stat existing
    {
    };
    const bool exists = !m_keepExisting && ::stat(encoded(m_target).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        m_errno = EISDIR;
        m_error = QStringLiteral("Could not write %1: a folder has that name.").arg(m_target);
        return false;
    }
    // The kernel applies the umask to a new file's mode; a replaced file
    // keeps its rights, as it would when written in place.
    const unsigned mode = exists ? 0600 : m_mode;
    const auto keepRights = [&] {
        return !exists || ::fchmod(m_fd, existing.st_mode & 07777) == 0 ||
               fail(QStringLiteral("Could not set the rights of %1").arg(m_target), errno);
    };
    // An unnamed file in the folder gets its name only at commit, when it is
    // whole: a program killed while writing leaves nothing behind.
    const int unnamed = m_batch ? m_batch->openUnnamed(folder, mode)
                                : ::open(encoded(folder).constData(), unnamedFlags, mode);
    if (unnamed >= 0) {
        m_fd = unnamed;
        m_unnamed = true;
        return keepRights();
    }
    // File systems without unnamed files take a named temporary one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temp = folder + QLatin1Char('/') + tempNameFor(fileName);
        const int fd = ::open(encoded(temp).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_errno = errno;
            m_error = QStringLiteral("Could not write in %1: %2").arg(folder, errnoText(errno));
            return false;
        }
        m_fd = fd;
        m_tempPath = temp;
        return keepRights();
    }
    m_error = QStringLiteral("Could not write in %1: no free temporary name.").arg(folder);
    return false;
}

bool AtomicFile::write(const char* data, qint64 size)
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Could not write %1: the file is not open.").arg(m_path);
        return false;
    }
    int err = 0;
    return writeAll(m_fd, data, size, &err) || fail(QStringLiteral("Could not write %1").arg(m_target), err);
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Could not write %1: the file is not open.").arg(m_path);
        return false;
    }
    if (!m_batch && ::fsync(m_fd) != 0)
        return fail(QStringLiteral("Could not write %1").arg(m_target), errno);
    if (!(m_unnamed ? commitUnnamed() : commitNamed()))
        return false;
    return committed();
}

bool AtomicFile::commitUnnamed()
{
    const int fd = std::exchange(m_fd, -1);
    m_unnamed = false;
    const bool sync = !m_batch;
    int err = 0;
    // A link cannot replace a file: a replacement is linked under a
    // temporary name and renamed over the old file. Only between those two
    // calls is there a name a kill would leave behind.
    const QByteArray name = m_keepExisting ? encoded(m_target) : linkUnderTempName(fd, m_target, sync, &err);
    bool ok = !name.isEmpty() && (!m_keepExisting || giveName(fd, name, sync, &err));
    // A failing close can report a write the kernel could not finish; the
    // name is then taken back.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ::unlink(name.constData());
        ok = false;
    }
    if (ok && !m_keepExisting && ::rename(name.constData(), encoded(m_target).constData()) != 0) {
        err = errno;
        ::unlink(name.constData());
        ok = false;
    }
    if (!ok) {
        m_errno = err;
        m_error = QStringLiteral("Could not write %1: %2").arg(m_target, errnoText(err));
    }
    return ok;
}

bool AtomicFile::commitNamed()
{
    const QByteArray temp = encoded(std::exchange(m_tempPath, QString()));
    int err = 0;
    // A failing close can report a write the kernel could not finish.
    if (::close(std::exchange(m_fd, -1)) != 0) {
        err = errno;
        ::unlink(temp.constData());
        m_errno = err;
        m_error = QStringLiteral("Could not write %1: %2").arg(m_target, errnoText(err));
        return false;
    }
    if (!moveIntoPlace(temp, encoded(m_target), m_keepExisting, !m_batch, &err)) {
        ::unlink(temp.constData());
        m_errno = err;
        m_error = QStringLiteral("Could not replace %1: %2").arg(m_target, errnoText(err));
        return false;
    }
    return true;
}

bool AtomicFile::committed()
{
    const QString folder = folderOf(m_target);
    if (m_batch) {
        m_batch->committed(folder);
        return true;
    }
    // The new name is durable only once the folder is synced; the new
    // content is already in place, so a failure here is reported but not
    // undone.
    return syncFolder(folder, &m_error);
}

void AtomicFile::cancel()
{
    // An unnamed file goes with its descriptor.
    m_unnamed = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(encoded(m_tempPath).constData());
        m_tempPath.clear();
    }
}

AtomicWriteBatch::~AtomicWriteBatch()
{
    finish();
}

int AtomicWriteBatch::openUnnamed(const QString& folder, unsigned mode)
{
    const std::lock_guard lock(m_mutex);
    auto it = m_folderHandles.constFind(folder);
    if (it == m_folderHandles.constEnd()) {
        if (m_folderHandles.size() >= maxFolderHandles)
            closeFolders();
        it = m_folderHandles.insert(folder,
                                    ::open(encoded(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    // Made while the lock is held: another thread may close the folder's
    // handle as soon as it is released.
    return *it >= 0 ? ::openat(*it, ".", unnamedFlags, mode)
                    : ::open(encoded(folder).constData(), unnamedFlags, mode);
}

void AtomicWriteBatch::closeFolders()
{
    for (const int fd : std::as_const(m_folderHandles)) {
        if (fd >= 0)
            ::close(fd);
    }
    m_folderHandles.clear();
}

bool AtomicWriteBatch::finish()
{
    closeFolders();
    if (m_folders.isEmpty())
        return m_error.isEmpty();
    bool ok = true;
    QSet<dev_t> syncedDevices;
    for (const QString& folder : std::as_const(m_folders)) {
        const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            ok = false;
            m_error = QStringLiteral("Could not open %1: %2").arg(folder, errnoText(errno));
            continue;
        }
        struct stat info
        {
        };
        // One sync of each file system writes out every file of the batch at
        // once; then each folder's entries are synced.
        if (::fstat(fd, &info) == 0 && !syncedDevices.contains(info.st_dev)) {
            syncedDevices.insert(info.st_dev);
            if (::syncfs(fd) != 0) {
                ok = false;
                m_error = QStringLiteral("Could not sync %1: %2").arg(folder, errnoText(errno));
            }
        }
        if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
            ok = false;
            m_error = QStringLiteral("Could not sync %1: %2").arg(folder, errnoText(errno));
        }
        ::close(fd);
    }
    m_folders.clear();
    return ok;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFile file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace vesmira
