#pragma once

#include "library/gamelist.h"
#include "library/library_export.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>

namespace vesmira {

// Runs the long library jobs on the scan thread: rescanning folders, and
// importing (copying ROMs into the library folder, then scanning it). Has no
// parent, lives on its thread and takes work only as queued calls by name
// ("scan", "importSources"); answers only with signals. Each job opens its
// own database connection on this thread.
class VESMIRA_LIBRARY_EXPORT LibraryScanWorker : public QObject
{
    Q_OBJECT
public:
    explicit LibraryScanWorker(QObject* parent = nullptr);

signals:
    // Games found so far in the folder being scanned, in steps of at least 40.
    void progress(int found);
    // Games imported so far, in steps of at least 8, and once with the total.
    void copyProgress(int copied);
    void finished(int found);
    void importFinished(int copied, int found);
    // Every game of the library as the job left it, read once at its end on
    // this thread and made ready for the list model; emitted before the
    // job's finishing signal.
    void gamesRead(const vesmira::GameList& games);
    // Sentences for the user about what a job could not do (a file a cue
    // sheet names is missing, a copy failed); emitted before the job's
    // finishing signal, only when there is something to say.
    void problemsFound(const QStringList& messages);
    // The job stopped because a write failed (a full disk, a damaged
    // database, a folder that refuses writes); the message says so and what
    // was done. Emitted before the job's finishing signal.
    void failed(const QString& message);
    // Every game of the library, read by readAllGames() (none when the
    // database did not open). Not emitted for a damaged file.
    void allGamesRead(const vesmira::GameList& games);
    // readAllGames() found the file failing its integrity check: damaged (no
    // games are read then) or not checkable at all (they are still read).
    // Emitted once its connection is closed, so the file can be set aside.
    void integrityFailed(const QString& reason, bool damaged);
    // The covers a look-up found on disk and stored (path, cover path).
    void coversFound(const QList<QPair<QString, QString>>& covers);
    // importGame() ended: the game's path in the library, empty when nothing
    // was imported, and sentences for the user about what went wrong.
    void gameImported(const QString& path, const QStringList& problems);

public slots:
    // Checks the file's integrity, then reads every game once and makes it
    // ready for the list model: at start both would otherwise hold up the
    // window's first frame on a large library.
    void readAllGames(const QString& dbPath);
    void scan(const QString& dbPath, const QStringList& folders);
    void importSources(const QString& dbPath, const QString& libraryRoot, const QStringList& sources);
    // One game opened from outside the library: copies it in and stores it,
    // as a scan of its folder in the library stores it. Its syncs wait for
    // the disk here, not on the window's thread.
    void importGame(const QString& dbPath, const QString& libraryRoot, const QString& source);
    // For every game whose cover path is empty or names no file, looks for a
    // cover image on disk (as FolderScanner::findCover does, listing each
    // folder once) and stores what it finds in one transaction.
    void lookUpCovers(const QString& dbPath);
    // Asks a running job to stop before its next file. Call it directly from
    // any thread: a queued call would only run after the job has ended.
    void cancel();

private:
    std::atomic<bool> m_cancel{false};
};

} // namespace vesmira
