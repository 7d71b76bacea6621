#include "foundation/atomicfile.h"
#include "foundation/temporaryfiles.h"

#include <QDir>
#include <QFileInfo>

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

// The system's own bound on a chain of symbolic links (ELOOP).
constexpr int maxLinkDepth = 40;
// Folder handles a batch keeps at once: an archive may hold more folders
// than the process may open descriptors.
constexpr qsizetype maxFolderHandles = 16;
// Up to this many files, a batch syncs each file on its own: a sync of the
// whole file system would also wait for everything other programs have
// written there and not yet put on the disk, gigabytes at times.
constexpr qsizetype maxFilesSyncedAlone = 16;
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

// Copies every byte of `from` into `to`, syncing them when asked.
bool copyData(int from, int to, bool sync, int* err)
{
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(from, buffer.data(), size_t(buffer.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = errno;
            return false;
        }
        if (n == 0)
            break;
        if (!writeAll(to, buffer.constData(), n, err))
            return false;
        offset += n;
    }
    if (sync && ::fsync(to) != 0) {
        *err = errno;
        return false;
    }
    return true;
}

// Gives the whole unnamed file fd a reserved hidden name beside target: a
// link where the file system has them, else a copy. Empty when it could
// not; the name is to be released.
QByteArray nameUnnamedFile(int fd, const QString& target, bool sync, int* err)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temp = temporaryfiles::reserveBeside(target);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temp.constData(), AT_SYMLINK_FOLLOW) == 0)
            return temp;
        *err = errno;
        temporaryfiles::release(temp);
        if (*err == EEXIST)
            continue;
        if (!unsupported(*err))
            return {};
        struct stat info
        {
        };
        if (::fstat(fd, &info) != 0) {
            *err = errno;
            return {};
        }
        QByteArray copy;
        const int out = temporaryfiles::createBeside(target, info.st_mode & 07777, &copy);
        if (out < 0) {
            *err = errno;
            return {};
        }
        // These file systems keep rights per mount, if at all: a refusal
        // here costs nothing.
        (void)::fchmod(out, info.st_mode & 07777);
        bool ok = copyData(fd, out, sync, err);
        if (::close(out) != 0 && ok) {
            *err = errno;
            ok = false;
        }
        if (ok)
            return copy;
        ::unlink(copy.constData());
        temporaryfiles::release(copy);
        return {};
    }
    return {};
}

// Renames, or with keepExisting refuses to replace an existing target. File
// systems without the no-replace rename get a hard link instead, which also
// fails on an existing name. Those without either get the target's name made
// first, empty and exclusively, so an existing file is still never
// replaced, and the whole file renamed over it: a kill in between leaves that
// empty file, which an import takes for the cut copy it is and replaces, but
// never a part of the data under the final name. It has the whole file's
// rights, which a write that replaces it keeps.
bool moveIntoPlace(const QByteArray& from, const QByteArray& to, bool keepExisting, int* err)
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
    struct stat whole
    {
    };
    if (::stat(from.constData(), &whole) != 0) {
        *err = errno;
        return false;
    }
    const mode_t mode = whole.st_mode & 07777;
    const int placeholder = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (placeholder < 0) {
        *err = errno;
        return false;
    }
    // Past the umask, as the whole file may be; these file systems keep
    // rights per mount, if at all, so a refusal costs nothing.
    (void)::fchmod(placeholder, mode);
    ::close(placeholder);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    *err = errno;
    ::unlink(to.constData());
    return false;
}

} // namespace

AtomicFile::AtomicFile(const QString& path)
    : m_path(QDir::isAbsolutePath(path) ? path : QFileInfo(path).absoluteFilePath())
{}

AtomicFile::~AtomicFile()
{
    cancel();
}

QString AtomicFile::landingPath() const
{
    return m_keepExisting ? m_path : followLinks(m_path);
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
    m_target = landingPath();
    const QString folder = folderOf(m_target);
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
    // What runs killed before this one left in the folder goes before this
    // run adds its own.
    temporaryfiles::sweepOnce(folder);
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
    QByteArray temp;
    m_fd = temporaryfiles::createBeside(m_target, mode, &temp);
    if (m_fd < 0) {
        m_errno = errno;
        m_error = QStringLiteral("Could not write in %1: %2").arg(folder, errnoText(m_errno));
        return false;
    }
    m_tempPath = temp;
    m_ownsTemp = true;
    return keepRights();
}

bool AtomicFile::adopt(const QString& writtenPath)
{
    cancel();
    m_error.clear();
    m_errno = 0;
    m_target = landingPath();
    if (folderOf(writtenPath) != folderOf(m_target)) {
        m_errno = EXDEV;
        m_error = QStringLiteral("Could not write %1: %2 lies in another folder.").arg(m_target, writtenPath);
        return false;
    }
    // Opened for the rights and the close that can report a failed write.
    m_fd = ::open(encoded(writtenPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0) {
        m_errno = errno;
        m_error = QStringLiteral("Could not read %1: %2").arg(writtenPath, errnoText(m_errno));
        return false;
    }
    m_tempPath = encoded(writtenPath);
    m_adopted = true;
    struct stat existing
    {
    };
    if (m_keepExisting || ::stat(encoded(m_target).constData(), &existing) != 0)
        return true;
    return ::fchmod(m_fd, existing.st_mode & 07777) == 0 ||
           fail(QStringLiteral("Could not set the rights of %1").arg(m_target), errno);
}

bool AtomicFile::write(const char* data, qint64 size)
{
    if (m_fd < 0 || m_adopted) {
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
    // An adopted file was synced by its writer.
    if (!m_batch && !m_adopted && ::fsync(m_fd) != 0)
        return fail(QStringLiteral("Could not write %1").arg(m_target), errno);
    if (!(m_unnamed ? commitUnnamed() : commitNamed()))
        return false;
    return committed();
}

bool AtomicFile::commitUnnamed()
{
    const int fd = std::exchange(m_fd, -1);
    m_unnamed = false;
    const QByteArray target = encoded(m_target);
    int err = 0;
    // A kept file's unnamed data takes the final name in one link, which
    // fails on a name that is taken. A link cannot replace a file, though:
    // a replacement is named under a hidden temporary name first and
    // renamed over the old file, as are kept files where links are refused.
    const bool linked =
        m_keepExisting && ::linkat(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(fd)).constData(),
                                   AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0;
    if (!linked && m_keepExisting)
        err = errno;
    const bool named = linked || !m_keepExisting || unsupported(err);
    const QByteArray temp = !linked && named ? nameUnnamedFile(fd, m_target, !m_batch, &err) : QByteArray();
    bool ok = linked || !temp.isEmpty();
    // A failing close can report a write the kernel could not finish; the
    // name is then taken back.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ::unlink((linked ? target : temp).constData());
        ok = false;
    }
    if (ok && !linked && !moveIntoPlace(temp, target, m_keepExisting, &err)) {
        ::unlink(temp.constData());
        ok = false;
    }
    if (!temp.isEmpty())
        temporaryfiles::release(temp);
    if (!ok) {
        m_errno = err;
        m_error = QStringLiteral("Could not write %1: %2").arg(m_target, errnoText(err));
    }
    return ok;
}

bool AtomicFile::commitNamed()
{
    const QByteArray temp = std::exchange(m_tempPath, QByteArray());
    const bool owned = std::exchange(m_ownsTemp, false);
    m_adopted = false;
    int err = 0;
    // A failing close can report a write the kernel could not finish.
    bool ok = ::close(std::exchange(m_fd, -1)) == 0;
    if (!ok)
        err = errno;
    if (ok && !moveIntoPlace(temp, encoded(m_target), m_keepExisting, &err))
        ok = false;
    if (!ok && owned)
        ::unlink(temp.constData());
    if (owned)
        temporaryfiles::release(temp);
    if (!ok) {
        m_errno = err;
        m_error = QStringLiteral("Could not replace %1: %2").arg(m_target, errnoText(err));
    }
    return ok;
}

bool AtomicFile::committed()
{
    const QString folder = folderOf(m_target);
    if (m_batch) {
        m_batch->committed(folder, encoded(m_target));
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
    m_adopted = false;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    // An adopted file stays its writer's to remove.
    if (m_ownsTemp) {
        ::unlink(m_tempPath.constData());
        temporaryfiles::release(m_tempPath);
    }
    m_ownsTemp = false;
    m_tempPath.clear();
}

AtomicWriteBatch::~AtomicWriteBatch()
{
    finish();
}

void AtomicWriteBatch::committed(const QString& folder, const QByteArray& file)
{
    const std::lock_guard lock(m_mutex);
    m_folders.insert(folder);
    if (++m_fileCount <= maxFilesSyncedAlone)
        m_files.append(file);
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
    const auto failed = [&](const QString& what, const QByteArray& path) {
        const int err = errno;
        ok = false;
        m_error = QStringLiteral("Could not %1 %2: %3").arg(what, QFile::decodeName(path), errnoText(err));
    };
    // A few files are synced one by one; many at once, with one sync of each
    // file system written to.
    const bool fileByFile = m_fileCount <= maxFilesSyncedAlone;
    for (const QByteArray& file : std::as_const(m_files)) {
        if (!fileByFile)
            break;
        const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // A file removed since needs no sync.
        if (fd < 0 && errno != ENOENT)
            failed(QStringLiteral("open"), file);
        if (fd >= 0 && ::fsync(fd) != 0)
            failed(QStringLiteral("sync"), file);
        if (fd >= 0)
            ::close(fd);
    }
    QSet<dev_t> syncedDevices;
    for (const QString& folder : std::as_const(m_folders)) {
        const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            failed(QStringLiteral("open"), encoded(folder));
            continue;
        }
        struct stat info
        {
        };
        // One sync of each file system writes out every file of the batch at
        // once; then each folder's entries are synced.
        if (!fileByFile && ::fstat(fd, &info) == 0 && !syncedDevices.contains(info.st_dev)) {
            syncedDevices.insert(info.st_dev);
            if (::syncfs(fd) != 0)
                failed(QStringLiteral("sync"), encoded(folder));
        }
        if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
            failed(QStringLiteral("sync"), encoded(folder));
        ::close(fd);
    }
    m_folders.clear();
    m_files.clear();
    m_fileCount = 0;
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
