#include "app/icoverservice.h"
#include "app/ilaunchservice.h"
#include "app/librarycontroller.h"
#include "core/coreregistry.h"
#include "foundation/paths.h"
#include "library/folderscanner.h"
#include "library/libraryscanworker.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <sys/resource.h>
#include <utility>

namespace vesmira {
namespace {

// Why a path opened as a game cannot be played; empty when it can be tried.
QString openRomRefusal(const QString& local)
{
    const QFileInfo info(local);
    // The import says why a name cannot be found, also one whose bytes are
    // not UTF-8 and so arrived as another name.
    if (!info.exists())
        return {};
    if (info.isDir())
        return QStringLiteral("%1 is a folder, not a game file. To add its games, import the folder from the "
                              "File menu.")
            .arg(info.fileName());
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file, so it cannot be opened as a game.")
            .arg(info.fileName());
    if (!CoreRegistry::coreForRom(local))
        return QStringLiteral("No core plays %1.").arg(info.fileName());
    return {};
}

} // namespace

void LibraryController::setScanning(bool scanning)
{
    m_scanning = scanning;
    emit scanningChanged();
}

void LibraryController::ensureScanWorker()
{
    if (m_scanWorker)
        return;
    m_scanThread = new QThread(this);
    m_scanWorker = new LibraryScanWorker;
    m_scanWorker->moveToThread(m_scanThread);
    connect(m_scanThread, &QThread::finished, m_scanWorker, &QObject::deleteLater);
    connect(m_scanWorker, &LibraryScanWorker::progress, this, &LibraryController::onScanProgress,
            Qt::QueuedConnection);
    connect(m_scanWorker, &LibraryScanWorker::finished, this, &LibraryController::onScanFinished,
            Qt::QueuedConnection);
    connect(m_scanWorker, &LibraryScanWorker::copyProgress, this, &LibraryController::onImportCopyProgress,
            Qt::QueuedConnection);
    connect(m_scanWorker, &LibraryScanWorker::importFinished, this, &LibraryController::onImportFinished,
            Qt::QueuedConnection);
    connect(
        m_scanWorker, &LibraryScanWorker::problemsFound, this,
        [this](const QStringList& problems) { m_jobProblems << problems; }, Qt::QueuedConnection);
    connect(
        m_scanWorker, &LibraryScanWorker::gamesRead, this,
        [this](const GameList& games) { m_jobList = games; }, Qt::QueuedConnection);
    connect(m_scanWorker, &LibraryScanWorker::coversFound, this, &LibraryController::onCoversFound,
            Qt::QueuedConnection);
    connect(m_scanWorker, &LibraryScanWorker::gameImported, this, &LibraryController::onGameImported,
            Qt::QueuedConnection);
    connect(m_scanWorker, &LibraryScanWorker::allGamesRead, this, &LibraryController::onAllGamesRead,
            Qt::QueuedConnection);
    connect(m_scanWorker, &LibraryScanWorker::integrityFailed, this, &LibraryController::onIntegrityFailed,
            Qt::QueuedConnection);
    connect(
        m_scanWorker, &LibraryScanWorker::failed, this,
        [this](const QString& failure) { m_jobFailures << failure; }, Qt::QueuedConnection);
    // The window's frames must not wait for this thread's work (the start's
    // integrity check and read, scans, imports): it and the threads it starts
    // run at a lower priority. The nice value set here applies to the calling
    // thread alone; when it cannot be lowered, nothing else changes.
    connect(
        m_scanThread, &QThread::started, m_scanThread, [] { (void)::setpriority(PRIO_PROCESS, 0, 10); },
        Qt::DirectConnection);
    m_scanThread->start(QThread::InheritPriority);
}

void LibraryController::rescan()
{
    if (m_scanning)
        return;
    ensureScanWorker();
    setScanning(true);
    m_games.keepPatchesForNextList();
    setStatus(QStringLiteral("Scanning library\u2026"));
    afterStartRead([this] {
        QMetaObject::invokeMethod(m_scanWorker, "scan", Qt::QueuedConnection,
                                  Q_ARG(QString, paths::libraryDbPath()),
                                  Q_ARG(QStringList, m_gameLibrary.folders()));
    });
}

void LibraryController::importRoms(const QString& path)
{
    const QString local = localPath(path);
    if (!local.isEmpty())
        startImport({local});
}

void LibraryController::importUrls(const QVariantList& urls)
{
    QStringList sources;
    for (const QVariant& entry : urls) {
        // A URL goes by its text form; plain text as it is, since a round
        // trip through QUrl would turn a "%" in a file name into "%25".
        const QString text = entry.typeId() == QMetaType::QUrl && entry.toUrl().isValid()
                                 ? entry.toUrl().toString()
                                 : entry.toString();
        const QString local = localPath(text);
        if (!local.isEmpty())
            sources.append(local);
    }
    startImport(sources);
}

void LibraryController::startImport(const QStringList& sources)
{
    if (sources.isEmpty())
        return;
    if (m_scanning) {
        setStatus(QStringLiteral("Library is already busy"));
        return;
    }
    ensureScanWorker();
    setScanning(true);
    m_games.keepPatchesForNextList();
    setStatus(QStringLiteral("Copying ROMs\u2026"));
    afterStartRead([this, sources] {
        QMetaObject::invokeMethod(m_scanWorker, "importSources", Qt::QueuedConnection,
                                  Q_ARG(QString, paths::libraryDbPath()), Q_ARG(QString, paths::romsDir()),
                                  Q_ARG(QStringList, sources));
    });
}

void LibraryController::onScanProgress(int found)
{
    m_scanProgressFound = found;
    if (!m_scanProgressPause.isActive())
        showScanProgress();
}

void LibraryController::showScanProgress()
{
    if (m_scanProgressFound < 0)
        return;
    setStatus(
        QStringLiteral("Scanning library\u2026 %1 file(s)").arg(std::exchange(m_scanProgressFound, -1)));
    m_scanProgressPause.start();
}

void LibraryController::onScanFinished(int found)
{
    takeJobList();
    refreshSelectedGame();
    endJob(QStringLiteral("Library scan complete \u2014 %1 file(s)").arg(found));
    fetchMissingCovers();
    setScanning(false);
    releaseOnScanThread(GameList());
}

void LibraryController::onImportCopyProgress(int copied)
{
    setStatus(QStringLiteral("Copying ROMs\u2026 %1 file(s)").arg(copied));
}

void LibraryController::onImportFinished(int copied, int found)
{
    m_gameLibrary.addFolder(paths::romsDir());
    takeJobList();
    refreshSelectedGame();
    emit foldersChanged();
    endJob(QStringLiteral("Copied %1 file(s) into the ROM library \u2014 %2 game(s)").arg(copied).arg(found));
    fetchMissingCovers();
    setScanning(false);
    releaseOnScanThread(GameList());
}

void LibraryController::endJob(const QString& doneText)
{
    // A count still waiting to be shown is older than the job's end.
    m_scanProgressPause.stop();
    m_scanProgressFound = -1;
    // A job that stopped on a failure must not read as done: its failure
    // takes the status line, and the user hears it with the job's problems.
    const QStringList failures = std::exchange(m_jobFailures, {});
    setStatus(failures.isEmpty() ? doneText : failures.first());
    reportProblems(failures + std::exchange(m_jobProblems, {}));
}

void LibraryController::reportProblems(const QStringList& problems)
{
    if (problems.isEmpty())
        return;
    // A toast has room for a few sentences; the rest are counted.
    constexpr int shown = 3;
    QString message = problems.mid(0, shown).join(QLatin1Char(' '));
    if (problems.size() > shown)
        message += QStringLiteral(" (%1 more problem(s) like these.)").arg(problems.size() - shown);
    qWarning("%s", qPrintable(problems.join(QLatin1Char('\n'))));
    emit errorOccurred(message);
}

QStringList LibraryController::folders() const
{
    return m_gameLibrary.folders();
}

void LibraryController::addFolder(const QString& path)
{
    const QString local = localPath(path);
    if (local.isEmpty())
        return;
    m_gameLibrary.addFolder(local);
    FolderScanner scanner(m_gameLibrary);
    const int found = scanner.scanFolder(local, true);
    reportProblems(scanner.problems());
    refreshList();
    emit foldersChanged();
    setStatus(QStringLiteral("Imported %1 game(s) from %2").arg(found).arg(QDir(local).dirName()));
    fetchMissingCovers();
}

void LibraryController::removeFolder(const QString& path)
{
    m_gameLibrary.removeFolder(path);
    emit foldersChanged();
}

bool LibraryController::openRom(const QString& path)
{
    const QString local = localPath(path);
    if (local.isEmpty())
        return false;
    // Opened from the desktop or the command line, a refusal would otherwise
    // leave no trace at all; the status line is no place for it, since the
    // first scan of the run and the downloads after it write there too.
    const QString refusal = openRomRefusal(local);
    if (!refusal.isEmpty()) {
        emit errorOccurred(refusal);
        return true;
    }
    importFile(local);
    return true;
}

void LibraryController::importFile(const QString& source)
{
    // The copy waits for the disk, and a database file found damaged at
    // start is set aside before anything writes to it: both on the scan
    // thread, after the start's check, so the window shows meanwhile. The
    // player waits for the game, nobody for the first scan the splash screen
    // asks for, which may take minutes: the game goes first.
    ensureScanWorker();
    afterStartRead(
        [this, source] {
            QMetaObject::invokeMethod(m_scanWorker, "importGame", Qt::QueuedConnection,
                                      Q_ARG(QString, paths::libraryDbPath()),
                                      Q_ARG(QString, paths::romsDir()), Q_ARG(QString, source));
        },
        true);
}

void LibraryController::onGameImported(const QString& copied, const QStringList& problems)
{
    reportProblems(problems);
    if (copied.isEmpty())
        return;
    refreshList();
    const GameRecord game = m_gameLibrary.gameByPath(copied);
    if (game.coverPath.isEmpty() && m_covers)
        m_covers->fetchCover(game);
    if (m_launch)
        m_launch->launchGame(copied, game.coreId, false, game);
}

} // namespace vesmira
