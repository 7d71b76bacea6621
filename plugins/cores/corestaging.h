#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vesmira {

class AtomicFile;

// One core install's private folder inside the cores folder. The archive is
// written into it as it arrives and unpacked there; only the entry named for
// the core moves out, by a rename on the same file system. So other entries
// never replace other cores, a broken archive leaves nothing under the core's
// name, and a library a running game has mapped keeps its old file. A lock
// held while the folder lives tells removeLeftovers() it is still in use.
class CoreStaging
{
public:
    CoreStaging(const QString& coresDir, const QString& fileName);
    ~CoreStaging(); // removes the folder and all in it
    CoreStaging(const CoreStaging&) = delete;
    CoreStaging& operator=(const CoreStaging&) = delete;

    // Creates the folder, takes its lock and opens the archive for writing.
    bool open();
    // Appends the next part of the archive.
    bool write(const QByteArray& data);
    qint64 size() const { return m_size; }
    // Completes the archive, unpacks it (refused when its files add up to
    // more than unpackLimit) and moves the core into the cores folder; true
    // when the core is in place.
    bool install(qint64 unpackLimit);
    QString errorString() const { return m_error; }

    // Removes the staging folders in coresDir that no install holds, left by
    // one that a crash or a kill cut off.
    static void removeLeftovers(const QString& coresDir);

private:
    QString m_coresDir;
    QString m_fileName;
    QTemporaryDir m_folder;
    std::unique_ptr<AtomicFile> m_archive;
    int m_lockFd = -1;
    qint64 m_size = 0;
    QString m_error;
};

} // namespace vesmira
