#include "library/folderscanner.h"

#include "core/coreregistry.h"
#include "library/coverfinder.h"
#include "library/gamelibrary.h"
#include "library/romtitle.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <utility>

namespace vesmira {

namespace {

// Upserts per commit: a commit per file would make a large scan 10-50 times
// slower, while a stopped scan still keeps everything stored before it.
constexpr int batchSize = 500;

// Every extension of the core table, lower case without the dot.
const QSet<QString>& knownSuffixes()
{
    static const QSet<QString> suffixes = [] {
        QSet<QString> set;
        for (const CoreDescriptor& core : CoreRegistry::all()) {
            for (const QString& extension : core.extensions)
                set.insert(extension.mid(1));
        }
        return set;
    }();
    return suffixes;
}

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

int FolderScanner::scanFolder(const QString& folder, bool recursive)
{
    const QFileInfo folderInfo(folder);
    if (!folderInfo.isDir())
        return 0;
    // The file name matches the table's extensions in any letter case
    // (GAME.SFC is a game), like a case-blind name filter would.
    const QSet<QString>& suffixes = knownSuffixes();
    QDirIterator it(QDir::cleanPath(folderInfo.absoluteFilePath()), QDir::Files,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    Batch batch(*m_library);
    CoverFinder covers;
    int count = 0;
    while (!stopped() && it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || !suffixes.contains(name.mid(dot + 1).toLower()))
            continue;
        // A link may lead to a FIFO or a device; only regular files are games.
        if (it.fileInfo().isSymLink() && !it.fileInfo().isFile())
            continue;
        const CoreDescriptor* core = CoreRegistry::coreForRom(path);
        if (!core)
            continue;
        const QString base = name.left(dot);
        GameRecord game;
        game.path = path;
        game.title = cleanRomTitle(base);
        game.system = core->system;
        game.coreId = core->id;
        game.coverPath = covers.coverFor(it.fileInfo().absolutePath(), base, core);
        if (!batch.write(game)) {
            noteFailure();
            break;
        }
        ++count;
        if (m_progress)
            m_progress(count);
    }
    if (!batch.commit())
        noteFailure();
    return failed() ? batch.stored() : count;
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
        m_library->removeMissingFiles();
    return total;
}

QString FolderScanner::findCover(const QString& romPath) const
{
    const QFileInfo rom(romPath);
    return findCoverOnDisk(rom.absolutePath(), rom.completeBaseName(), CoreRegistry::coreForRom(romPath));
}

} // namespace vesmira
