#pragma once

#include "library/coverfinder.h"
#include "library/folderwalk.h"
#include "library/gamelibrary.h"
#include "library/library_export.h"
#include "library/undecodablenames.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace vesmira {

// Finds the game files of a folder tree (every extension the core table
// knows), gives each its system, core, clean title and local cover, and
// stores it in a GameLibrary. Runs on the thread of that library; only the
// stop flag may be set from elsewhere.
class VESMIRA_LIBRARY_EXPORT FolderScanner
{
public:
    explicit FolderScanner(GameLibrary& library);

    // Called after each stored game with the count of the current scanFolder (1, 2, ...).
    void setProgress(std::function<void(int)> progress);
    // Checked before every file; null removes it.
    void setStopFlag(std::atomic<bool>* stop);

    // Scans one folder; returns the number of games stored from it.
    int scanFolder(const QString& folder, bool recursive);
    // Scans every stored folder, then drops games whose file is gone (unless stopped).
    int scanAll(bool recursive);
    // Drops the games whose file is gone, as GameLibrary::removeMissingFiles
    // does, without testing the files this scanner's walks met: only the
    // other stored games are looked for on disk. Games inside a folder the
    // walks could not read stay: an unplugged drive or an unmounted share
    // loses no game, favourite or play history.
    void removeVanished();
    // Whether anything was written or removed: a game of the library reads
    // differently now.
    bool changedAnything() const { return m_changed; }

    // A write the database refused (a full disk, a damaged file) stops the
    // scan for good: every scanFolder() after it returns 0 at once. The
    // counts returned are then the games really stored.
    bool failed() const { return m_failure != GameLibrary::Failure::None; }
    GameLibrary::Failure failure() const { return m_failure; }
    QString errorString() const { return m_error; }
    // Sentences for the user about what the scans passed over: folders that
    // could not be read (their games are kept), names that cannot be stored.
    // Empty when there is nothing to say.
    QStringList problems() const;

    // A local cover image for a game file: base.png/.jpg/.jpeg/.webp beside it
    // or in "covers/" beside it, else the downloaded cover of its system.
    // Empty when none exists.
    QString findCover(const QString& romPath) const;

private:
    bool stopped() const;
    void noteFailure();
    // Whether upsertGame() would leave the stored row of the game as it is;
    // a file whose game is stored as the scan would store it is not written
    // again.
    static bool unchanged(const QHash<QString, GameLibrary::StoredGame>& stored, const GameRecord& game);

    GameLibrary* m_library;
    std::function<void(int)> m_progress;
    std::atomic<bool>* m_stop = nullptr;
    GameLibrary::Failure m_failure = GameLibrary::Failure::None;
    QString m_error;
    QList<UnreadFolder> m_unread;
    UndecodableNames m_undecodable;
    // Every file the walks met, games or not.
    QSet<QString> m_seen;
    CoverFinder m_covers;
    bool m_changed = false;
};

} // namespace vesmira
