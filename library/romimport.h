#pragma once

#include "foundation/atomicfile.h"
#include "library/library_export.h"
#include "library/undecodablenames.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace vesmira {

struct FileCopyResult;

// Copies games into the library folder, libraryRoot/<system>/, for one
// import. A cue sheet brings the files its FILE lines name and the files
// sharing its base name; a playlist brings its entries (and theirs). A file
// of the target's name is never replaced: it stands for the copy, unless it
// is empty (no game is: it is a copy a power cut left before its data reached
// the disk, or the name a kill left reserved on a file system without links).
// Each copy takes its name only when whole; finish() puts every copy of the
// import on the disk at once (a few copies each with a sync of its own, many
// with one sync of the file system; then one of each folder). A folder's
// small games are copied a few at a time on several threads: the file
// system's work per file, not the bytes, is what a folder of them costs.
class VESMIRA_LIBRARY_EXPORT RomImporter
{
public:
    explicit RomImporter(const QString& libraryRoot);

    // Checked before every file of a folder; null removes it. Copies already
    // under way when it is set are finished and counted.
    void setStopFlag(std::atomic<bool>* stop) { m_stop = stop; }
    // Called after each imported game with the count of the current
    // importPath() (1, 2, ...), on the thread that called it.
    void setProgress(std::function<void(int)> progress) { m_progress = std::move(progress); }

    // One game file. Returns the game's path inside the library: the fresh
    // copy, a file of that name already there, or the source itself when it
    // already lies inside the library folder. Empty when nothing was imported
    // (missing source, no core plays it, the copy failed).
    QString importFile(const QString& sourcePath);
    // One file, or every file of a folder tree. Returns the number of games
    // imported; a folder walk ends early when stopped.
    int importPath(const QString& sourcePath);
    // Puts every copy made on the disk; false, as a write failure, when the
    // file system reports that it could not. Also done on destruction.
    bool finish();

    // What the user should hear about: files a sheet names that are missing
    // or lie outside its folder, sources that could not be read or found,
    // names that are not valid UTF-8, a file given by name that no core
    // plays or that is no regular file, a folder given that brings no game.
    // Whole sentences.
    QStringList problems() const;

    // A copy could not be written into the library (a full disk, a folder
    // that refuses writes). Every import after it is refused at once.
    bool writeFailed() const { return !m_writeError.isEmpty(); }
    bool diskFull() const { return m_diskFull; }
    QString writeError() const { return m_writeError; }
    // The sentence that tells the user of the write failure, once `copied`
    // games were imported.
    QString writeFailureText(int copied) const;

private:
    struct PendingCopy
    {
        QString source;
        QString target;
        bool replace = false; // of an empty file the target's name holds
    };
    enum class Target {
        Free,
        Empty, // a copy cut short, to be replaced
        Taken, // stands for the copy
    };

    bool stopped() const { return (m_stop && m_stop->load()) || writeFailed(); }
    void noteMissingSource(const QString& sourcePath);
    // One game of a folder being imported: copied at once, or queued with
    // others when it is a single small file.
    void importFromFolder(const QString& cleanSource);
    // Copies the queued games, counting each one imported.
    void copyQueued();
    bool recordCopy(const QString& target, const FileCopyResult& copy);
    void gameImported();
    // importFile() for a clean absolute path known to be a regular file.
    QString importRegularFile(const QString& cleanSource);
    Target targetState(const QString& target);
    bool copyOne(const QString& source, const QString& target);
    void copyNamedFiles(const QString& sheet, const QString& sourceFolder, const QString& targetFolder,
                        const QString& systemFolder, int depth);
    void copyBaseNameCompanions(const QString& cue, const QString& targetFolder);

    QString m_root;
    AtomicWriteBatch m_batch;
    std::atomic<bool>* m_stop = nullptr;
    std::function<void(int)> m_progress;
    QStringList m_problems;
    UndecodableNames m_undecodable;
    QHash<QString, QSet<QString>> m_targetNames; // per target folder
    QList<PendingCopy> m_queue;
    QSet<QString> m_queuedTargets;
    qint64 m_queuedBytes = 0;
    int m_pathCount = 0; // games imported by the current importPath()
    QString m_writeError;
    bool m_diskFull = false;
};

// One game file through a RomImporter of its own; problems go to *problems
// when given.
VESMIRA_LIBRARY_EXPORT QString copyRomIntoLibrary(const QString& sourcePath, const QString& libraryRoot,
                                                  QStringList* problems = nullptr);

// One file or a folder tree through a RomImporter of its own.
VESMIRA_LIBRARY_EXPORT int importRomsFromPath(const QString& sourcePath, const QString& libraryRoot,
                                              std::atomic<bool>* stop,
                                              const std::function<void(int)>& progress,
                                              QStringList* problems = nullptr);

} // namespace vesmira
