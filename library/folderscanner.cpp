#include "library/folderscanner.h"

#include "core/coreregistry.h"
#include "library/coverfinder.h"
#include "library/folderwalk.h"
#include "library/gamelibrary.h"
#include "library/romtitle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>

namespace vesmira {

namespace {

// Upserts per commit: a commit per file would make a large scan 10-50 times
// slower, while a stopped scan still keeps everything stored before it.
constexpr int batchSize = 500;

// Groups the scan's upserts into transactions of batchSize. A write that
// fails drops the open transaction (SQLite may already have), so the games
// counted as stored are exactly those of the commits that succeeded. When the
// write lock cannot be had, the statements commit one by one.
class Batch
{
public:
    explicit Batch(GameLibrary& library) : m_library(library) {}
    ~Batch() { commit(); }
    bool write(const GameRecord& game)
    {
        if (!m_open)
            m_open = m_library.beginTransaction();
        if (!m_library.upsertGame(game)) {
            drop();
            return false;
        }
        ++m_pending;
        return m_pending < batchSize || commit();
    }
    bool commit()
    {
        if (m_open && !m_library.commitTransaction()) {
            drop();
            return false;
        }
        m_open = false;
        m_stored += std::exchange(m_pending, 0);
        return true;
    }
    int stored() const { return m_stored; }

private:
    void drop()
    {
        if (m_open)
            m_library.rollbackTransaction();
        m_open = false;
        m_pending = 0;
    }

    GameLibrary& m_library;
    bool m_open = false;
    int m_pending = 0;
    int m_stored = 0;
};

} // namespace

FolderScanner::FolderScanner(GameLibrary& library) : m_library(&library) {}

void FolderScanner::setProgress(std::function<void(int)> progress)
{
    m_progress = std::move(progress);
}

void FolderScanner::setStopFlag(std::atomic<bool>* stop)
{
    m_stop = stop;
}

bool FolderScanner::stopped() const
{
    return failed() || (m_stop && m_stop->load());
}

void FolderScanner::noteFailure()
{
    m_failure = m_library->lastFailure();
    if (m_failure == GameLibrary::Failure::None)
        m_failure = GameLibrary::Failure::Other;
    m_error = m_library->lastError();
}

// A walk meets each file once (links to folders are not followed), so the
// stored values are read once per scanFolder() and need no updating.
bool FolderScanner::unchanged(const QHash<QString, GameLibrary::StoredGame>& games, const GameRecord& game)
{
    const auto it = games.constFind(game.path);
    if (it == games.constEnd())
        return false;
    const GameLibrary::StoredGame& row = *it;
    return row.system == game.system && row.coreId == game.coreId &&
           (row.namedByMetadata || row.title == game.title) &&
           (game.coverPath.isEmpty() || row.coverPath == game.coverPath);
}

int FolderScanner::scanFolder(const QString& folder, bool recursive)
{
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QHash<QString, GameLibrary::StoredGame> stored = m_library->storedGames(root);
    Batch batch(*m_library);
    int count = 0;
    int alreadyStored = 0;
    m_unread += walkFolders(
        root, recursive, [this] { return stopped(); },
        [&](const FolderListing& listing) {
            m_undecodable.count(listing, recursive);
            // The walk has read the folder: covers beside its games need no
            // listing of their own.
            m_covers.addListing(listing.path, listing.names);
            const QString folderPrefix = childPath(listing.path, {});
            for (const QByteArray& fileName : listing.files) {
                if (stopped())
                    return;
                // The name matches the table's extensions in any letter case
                // (GAME.SFC is a game); other files are not even decoded.
                if (!hasGameExtension(fileName))
                    continue;
                const QString name = QFile::decodeName(fileName);
                const QString path = folderPrefix + name;
                m_seen.insert(path);
                const CoreDescriptor* core = CoreRegistry::coreForRom(path);
                if (!core)
                    continue;
                const QString base = name.left(name.lastIndexOf(QLatin1Char('.')));
                GameRecord game;
                game.path = path;
                game.title = cleanRomTitle(base);
                game.system = core->system;
                game.coreId = core->id;
                game.coverPath = m_covers.coverFor(listing.path, base, core);
                // Most files of a rescan are stored as they are: not written again.
                if (unchanged(stored, game)) {
                    ++alreadyStored;
                } else if (batch.write(game)) {
                    m_changed = true;
                } else {
                    noteFailure();
                    return;
                }
                ++count;
                if (m_progress)
                    m_progress(count);
            }
        });
    if (!batch.commit())
        noteFailure();
    return failed() ? alreadyStored + batch.stored() : count;
}

int FolderScanner::scanAll(bool recursive)
{
    int total = 0;
    for (const QString& folder : m_library->folders()) {
        if (stopped())
            break;
        total += scanFolder(folder, recursive);
    }
    if (!stopped())
        removeVanished();
    return total;
}

void FolderScanner::removeVanished()
{
    const auto inUnreadFolder = [this](const QString& path) {
        return std::any_of(m_unread.cbegin(), m_unread.cend(), [&](const UnreadFolder& folder) {
            return path.startsWith(folder.path + QLatin1Char('/'));
        });
    };
    QStringList vanished;
    for (const QString& path : m_library->allPaths()) {
        if (!m_seen.contains(path) && !inUnreadFolder(path) && !QFileInfo::exists(path))
            vanished << path;
    }
    if (!vanished.isEmpty() && m_library->removeGames(vanished))
        m_changed = true;
}

QStringList FolderScanner::problems() const
{
    QStringList problems;
    for (const UnreadFolder& folder : m_unread) {
        problems << QStringLiteral("The folder %1 could not be read (%2); its games stay in the library. "
                                   "Reconnect its drive or make it readable, then scan again.")
                        .arg(QDir::toNativeSeparators(folder.path), folder.reason);
    }
    if (!m_undecodable.isEmpty())
        problems << m_undecodable.text(QStringLiteral("Skipped"), QStringLiteral("scan again"));
    return problems;
}

QString FolderScanner::findCover(const QString& romPath) const
{
    const QFileInfo rom(romPath);
    return findCoverOnDisk(rom.absolutePath(), rom.completeBaseName(), CoreRegistry::coreForRom(romPath));
}

} // namespace vesmira
