/*
 * Stages a core download in a hidden, locked folder within the cores folder and moves the finished
 * library out of it. One object serves one install: open(), then write() for each part, then
 * install(), with errorString() explaining the step that returned false. The destructor cleans up
 * after success and failure alike. removeLeftovers() finds the folders of dead installs by name
 * and tests their locks.
 */
#include "plugins/cores/corestaging.h"

#include "foundation/atomicfile.h"
#include "foundation/paths.h"
#include "foundation/zip.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vesmira {

namespace {

// Ten characters, the first number in folderNameLength; change both together.
const QString folderPrefix = QStringLiteral(".download-");
// QTemporaryDir fills in six characters.
constexpr int folderNameLength = 10 + 6;
const QString lockName = QStringLiteral(".lock");

// Returns -1 with errno set on failure. O_CLOEXEC matters for the lock: a program started
// meanwhile would otherwise inherit the descriptor and keep the lock held after this process
// closed its own.
int openLock(const QString& folder, int extraFlags)
{
    return ::open(QFile::encodeName(folder + QLatin1Char('/') + lockName).constData(),
                  O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | extraFlags, 0600);
}

} // namespace

// QTemporaryDir creates the folder right here, not in open(), which only checks the result. The
// cores folder must exist by then.
CoreStaging::CoreStaging(const QString& coresDir, const QString& fileName)
    : m_coresDir(coresDir), m_fileName(fileName),
      m_folder(coresDir + QLatin1Char('/') + folderPrefix + "XXXXXX")
{}

CoreStaging::~CoreStaging()
{
    // The archive is let go while the lock is still held. The folder itself goes after this body,
    // when m_folder is destroyed.
    m_archive.reset();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool CoreStaging::open()
{
    if (!m_folder.isValid()) {
        m_error =
            QStringLiteral("Could not create a folder in %1: %2").arg(m_coresDir, m_folder.errorString());
        return false;
    }
    // O_EXCL insists on a new lock file, and LOCK_NB makes a taken lock an error instead of a
    // wait.
    m_lockFd = openLock(m_folder.path(), O_CREAT | O_EXCL);
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        m_error = QStringLiteral("Could not lock %1: %2")
                      .arg(m_folder.path(), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_archive = std::make_unique<AtomicFile>(m_folder.filePath(m_fileName + QStringLiteral(".zip")));
    if (!m_archive->open()) {
        m_error = m_archive->errorString();
        return false;
    }
    return true;
}

bool CoreStaging::write(const QByteArray& data)
{
    if (!m_archive || !m_archive->write(data)) {
        m_error = m_archive ? m_archive->errorString() : QStringLiteral("The archive is not open.");
        return false;
    }
    m_size += data.size();
    return true;
}

bool CoreStaging::install(qint64 unpackLimit)
{
    // Committed first because extractZip() reads the archive by its path.
    if (!m_archive || !m_archive->commit()) {
        m_error = m_archive ? m_archive->errorString() : QStringLiteral("The archive is not open.");
        return false;
    }
    const QString unpacked = m_folder.filePath(QStringLiteral("unpacked"));
    QString why;
    if (!extractZip(m_archive->path(), unpacked, unpackLimit, &why)) {
        m_error = QStringLiteral("Could not unpack %1.").arg(m_archive->path());
        if (!why.isEmpty())
            m_error += QLatin1Char(' ') + why;
        return false;
    }
    const QFileInfo core(unpacked + QLatin1Char('/') + m_fileName);
    // isFile() follows links, so a link to a file would pass without the second test. Only the top
    // level counts: an entry "sub/a.so" does not satisfy "a.so".
    if (!core.isFile() || core.isSymLink()) {
        m_error = QStringLiteral("The archive holds no %1.").arg(m_fileName);
        return false;
    }
    std::error_code error;
    // Replaces an existing core of that name in one step. The error_code overload reports failure
    // without throwing.
    std::filesystem::rename(paths::toFs(core.absoluteFilePath()),
                            paths::toFs(m_coresDir + QLatin1Char('/') + m_fileName), error);
    if (error) {
        m_error = QString::fromStdString(error.message());
        return false;
    }
    return true;
}

void CoreStaging::removeLeftovers(const QString& coresDir)
{
    // Hidden is needed because the names start with a dot.
    const QFileInfoList candidates = QDir(coresDir).entryInfoList(
        {folderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& folder : candidates) {
        // Guards folders that merely share the prefix: ".download-old" has 13 characters, not 16,
        // and stays.
        if (folder.fileName().size() != folderNameLength)
            continue;
        // A lock that cannot be taken belongs to an install still running;
        // no lock at all means the install died before it took one.
        const int fd = openLock(folder.absoluteFilePath(), 0);
        // flock() locks belong to the open file, not the process, so this also detects an install
        // running in this same program.
        const bool inUse = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0)
            ::close(fd);
        if (inUse)
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            qInfo().noquote() << "Removed an unfinished core download:" << folder.absoluteFilePath();
        else
            qWarning().noquote() << "Could not remove an unfinished core download:"
                                 << folder.absoluteFilePath();
    }
}

} // namespace vesmira
