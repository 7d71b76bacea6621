#pragma once

#include "foundation/foundation_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <mutex>

namespace vesmira {

class AtomicWriteBatch;

// The one way to write a file the user must not lose: the bytes go to an
// unnamed file in the target's folder, which is synced and takes the target's
// name only when every byte is on disk, so a program killed while writing
// leaves nothing behind (file systems without unnamed files get a hidden
// temporary file instead, which the next run's first write into that folder
// removes). No part of the data ever stands under the target's name. A
// failure at any step leaves the previous file untouched, removes what was
// written and keeps the reason in errorString().
// Writes go straight to the descriptor, so a full disk or a file-size limit is seen
// at the write that hits it, never swallowed by a buffer flushed later. A
// target that is a symbolic link is written where the link points.
class VESMIRA_FOUNDATION_EXPORT AtomicFile
{
public:
    explicit AtomicFile(const QString& path);
    ~AtomicFile(); // cancels an uncommitted write
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Leaves the file and folder syncs to the batch, which does them once for
    // all its files (see AtomicWriteBatch). Call before open().
    void setBatch(AtomicWriteBatch* batch) { m_batch = batch; }
    // Permission bits of a new file (an existing file keeps its own); by
    // default 0666 less the process's umask. Call before open().
    void setNewFileMode(unsigned mode) { m_mode = mode; }
    // Never replaces a file (nor a link) that already has the target's name:
    // commit() fails instead, with EEXIST as systemError(). Call before
    // open().
    void setKeepExisting(bool keep) { m_keepExisting = keep; }

    // Creates the target's folder when missing and the temporary file.
    bool open();
    // For a writer that makes the file itself (QSettings does): takes the
    // whole file it wrote, and synced, at writtenPath in place of open() and
    // write(); commit() gives it the target's name and the target's rights.
    // writtenPath must lie in the folder the target resolves to (see
    // landingPath()), under a name reserved through temporaryfiles, and
    // stays its writer's to remove when the commit fails.
    bool adopt(const QString& writtenPath);
    // Where the write lands: the path with symbolic links followed (unless
    // existing files are kept, whose links are never followed).
    QString landingPath() const;
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Syncs the temporary file (unless batched), renames it over the target
    // and syncs the folder (unless batched). False leaves the old file.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    bool isOpen() const { return m_fd >= 0; }
    // The temporary file's descriptor, for writers that copy in the kernel.
    int handle() const { return m_fd; }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }
    // The system's error number behind the last failure (ENOSPC for a full
    // disk, say); 0 when there was none or it had no such number.
    int systemError() const { return m_errno; }

private:
    bool fail(const QString& what, int err);
    bool commitUnnamed();
    bool commitNamed();
    bool committed();

    QString m_path;
    QString m_target;      // m_path with symbolic links followed, when they are
    QByteArray m_tempPath; // a named temporary or adopted file
    QString m_error;
    AtomicWriteBatch* m_batch = nullptr;
    unsigned m_mode = 0666;
    int m_fd = -1;
    int m_errno = 0;
    bool m_keepExisting = false;
    bool m_unnamed = false;  // an O_TMPFILE file, linked at commit
    bool m_ownsTemp = false; // m_tempPath is ours to remove and release
    bool m_adopted = false;  // m_tempPath was written and synced by another writer
};

// Many files written in one go (an archive, a copied folder of ROMs): each
// file is still named only when whole, but the costly syncs are done once at
// finish(), one for each file system written to and one for each folder
// touched, instead of once per file. A batch of a few files syncs each of
// them instead, so it never waits for other programs' data. Files of one
// batch may be written from several threads at once; finish() is called when
// they are all done.
class VESMIRA_FOUNDATION_EXPORT AtomicWriteBatch
{
public:
    AtomicWriteBatch() = default;
    ~AtomicWriteBatch(); // finishes when finish() was not called
    AtomicWriteBatch(const AtomicWriteBatch&) = delete;
    AtomicWriteBatch& operator=(const AtomicWriteBatch&) = delete;

    // Syncs everything written through the batch; false with the reason when
    // the file system reports a failure.
    bool finish();
    QString errorString() const { return m_error; }

private:
    friend class AtomicFile;
    void committed(const QString& folder, const QByteArray& file);
    bool isReady(const QString& folder)
    {
        const std::lock_guard lock(m_mutex);
        return m_readyFolders.contains(folder);
    }
    void setReady(const QString& folder)
    {
        const std::lock_guard lock(m_mutex);
        m_readyFolders.insert(folder);
    }
    // An unnamed file in folder, or -1 with errno set. The batch keeps open
    // handles on the folders it wrote into last, so a file's creation looks
    // up no whole path.
    int openUnnamed(const QString& folder, unsigned mode);
    void closeFolders();

    QSet<QString> m_folders;   // named into, to be synced
    QList<QByteArray> m_files; // the first files named, synced alone while they are few
    qsizetype m_fileCount = 0;
    QSet<QString> m_readyFolders;        // known to exist
    QHash<QString, int> m_folderHandles; // -1 for a folder that cannot be opened
    QString m_error;
    std::mutex m_mutex; // guards the folder records above: files may be written from several threads
};

// Writes bytes as the whole new content of path through AtomicFile. False,
// with the reason in *error when given, leaves the old file as it was.
VESMIRA_FOUNDATION_EXPORT bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                                                   QString* error = nullptr);

} // namespace vesmira
