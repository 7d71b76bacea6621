#include "foundation/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace vesmira {

namespace {

// File names are limited to 255 bytes; the temporary name adds a dot and a
// seven-character suffix, so a long target name is shortened for it.
constexpr int maxNameBytes = 255;
constexpr int tempSuffixBytes = 8;

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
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

// Renames, or with keepExisting refuses to replace an existing target. File
// systems without the no-replace rename get a hard link instead, which also
// fails on an existing name.
bool moveIntoPlace(const QByteArray& from, const QByteArray& to, bool keepExisting)
{
    if (!keepExisting)
        return ::rename(from.constData(), to.constData()) == 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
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
    m_folderFd = -1;
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0 ? m_path.left(slash) : QStringLiteral("/");
    const QString fileName = m_path.mid(slash + 1);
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
    // Kept files need no look at the target now: the rename refuses to
    // replace one that is there by then.
    struct stat existing
    {
    };
    const bool exists = !m_keepExisting && ::stat(encoded(m_path).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        m_errno = EISDIR;
        m_error = QStringLiteral("Could not write %1: a folder has that name.").arg(m_path);
        return false;
    }
    // A file that must not replace another needs no name until it is whole:
    // an unnamed file in the folder is linked under the target's name at
    // commit (which fails on an existing name), one change to the folder
    // instead of a create and a rename.
    if (m_keepExisting) {
        const int folderFd = m_batch ? m_batch->folderDescriptor(folder) : -1;
        m_folderFd = folderFd;
        const int fd = folderFd >= 0
                           ? ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, m_mode)
                           : ::open(encoded(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, m_mode);
        if (fd >= 0) {
            m_fd = fd;
            m_unnamed = true;
            return true;
        }
        // File systems without unnamed files take the named temporary one.
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temp = folder + '/' + tempNameFor(fileName);
        // The kernel applies the umask to a new file's mode.
        const int fd = ::open(encoded(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              exists ? 0600 : m_mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_errno = errno;
            m_error = QStringLiteral("Could not write in %1: %2").arg(folder, errnoText(errno));
            return false;
        }
        m_fd = fd;
        m_tempPath = temp;
        // A replaced file keeps its rights, as it would when written in place.
        if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
            return fail(QStringLiteral("Could not set the rights of %1").arg(m_path), errno);
        return true;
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
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("Could not write %1").arg(m_path), errno);
        }
        if (written == 0)
            return fail(QStringLiteral("Could not write %1").arg(m_path), ENOSPC);
        data += written;
        size -= written;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Could not write %1: the file is not open.").arg(m_path);
        return false;
    }
    if (!m_batch && ::fsync(m_fd) != 0)
        return fail(QStringLiteral("Could not write %1").arg(m_path), errno);

    if (m_unnamed)
        return commitUnnamed();
    const int fd = m_fd;
    m_fd = -1;
    // A failing close can report a write the kernel could not finish.
    if (::close(fd) != 0) {
        m_fd = -1;
        const int err = errno;
        ::unlink(encoded(m_tempPath).constData());
        m_tempPath.clear();
        m_errno = err;
        m_error = QStringLiteral("Could not write %1: %2").arg(m_path, errnoText(err));
        return false;
    }
    if (!moveIntoPlace(encoded(m_tempPath), encoded(m_path), m_keepExisting)) {
        const int err = errno;
        ::unlink(encoded(m_tempPath).constData());
        m_tempPath.clear();
        m_errno = err;
        m_error = QStringLiteral("Could not replace %1: %2").arg(m_path, errnoText(err));
        return false;
    }
    m_tempPath.clear();
    return committed();
}

bool AtomicFile::commitUnnamed()
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    const int linked =
        ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, encoded(m_path).constData(), AT_SYMLINK_FOLLOW);
    const int linkError = errno;
    const int fd = std::exchange(m_fd, -1);
    m_unnamed = false;
    // A failing close can report a write the kernel could not finish; the
    // name is then taken back.
    if (::close(fd) != 0 && linked == 0) {
        const int err = errno;
        ::unlink(encoded(m_path).constData());
        m_errno = err;
        m_error = QStringLiteral("Could not write %1: %2").arg(m_path, errnoText(err));
        return false;
    }
    if (linked != 0) {
        m_errno = linkError;
        m_error = QStringLiteral("Could not write %1: %2").arg(m_path, errnoText(linkError));
        return false;
    }
    return committed();
}

bool AtomicFile::committed()
{
    const QString folder = m_path.left(std::max<qsizetype>(m_path.lastIndexOf(QLatin1Char('/')), 1));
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

int AtomicWriteBatch::folderDescriptor(const QString& folder)
{
    const std::lock_guard lock(m_mutex);
    auto it = m_folderFds.constFind(folder);
    if (it == m_folderFds.constEnd())
        it =
            m_folderFds.insert(folder, ::open(encoded(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return *it;
}

void AtomicWriteBatch::closeFolders()
{
    for (const int fd : std::as_const(m_folderFds)) {
        if (fd >= 0)
            ::close(fd);
    }
    m_folderFds.clear();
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
        if (m_durability == Durability::Everything && ::fstat(fd, &info) == 0 &&
            !syncedDevices.contains(info.st_dev)) {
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
