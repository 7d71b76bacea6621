#include "app/librarycontroller.h"

#include "app/systemlist.h"
#include "foundation/memoryrelease.h"
#include "foundation/paths.h"
#include "foundation/settingswrite.h"
#include "foundation/threadstop.h"
#include "library/libraryscanworker.h"
#include "play/emulationcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace vesmira {

namespace {
// Long enough for a scan to reach its next file. A scan still running then
// is blocked in the system; it is left behind so the program can still end.
constexpr int scanStopWaitMs = 8000;
// Ten status texts a second are more than can be read.
constexpr int scanProgressIntervalMs = 100;
} // namespace

LibraryController::LibraryController(EmulationController* emu, QObject* parent) : QObject(parent), m_emu(emu)
{
    m_repeatedClicks.watch(QCoreApplication::instance());
    connect(&m_repeatedClicks, &RepeatedClicks::restOfClaimedClickChanged, this,
            &LibraryController::restOfClaimedClickChanged);
    m_scanProgressPause.setSingleShot(true);
    m_scanProgressPause.setInterval(scanProgressIntervalMs);
    connect(&m_scanProgressPause, &QTimer::timeout, this, &LibraryController::showScanProgress);
    // Until the window shows, what goes wrong is kept for the end of the
    // first job; the splash screen covers the window until then.
    connect(&SettingsWriteFailures::instance(), &SettingsWriteFailures::failed, this,
            [this](const QString& message) {
                if (m_constructed)
                    emit errorOccurred(message);
                else
                    m_jobProblems << message;
            });
    paths::ensureUserDirectories();
    openGameLibrary();
    readSettings(m_gameLibrary.hasGames());
    if (m_emu) {
        connect(m_emu, &EmulationController::errorOccurred, this, &LibraryController::setStatus);
        connect(m_emu, &EmulationController::stopped, this, [this] {
            m_repeatedClicks.gameEnded();
            if (m_status.startsWith(QLatin1String("Playing")))
                setStatus(QStringLiteral("Ready"));
            // The session wrote its states until now; the details count them.
            refreshSelectedGame();
        });
    }
    m_gameLibrary.addFolder(paths::romsDir());
    m_constructed = true;
    // The window shows first: checking a large library's file, then reading
    // it and readying it for the list, take longer than the window itself,
    // so both are done on the scan thread and the games fill the list when
    // they arrive (the splash screen covers the window until then). A change
    // made meanwhile may come after the read, so it is made again on the
    // list. Jobs asked for meanwhile wait for the check: a damaged file is
    // set aside before anything else touches it.
    m_games.keepPatchesForNextList();
    ensureScanWorker();
    QMetaObject::invokeMethod(m_scanWorker, "readAllGames", Qt::QueuedConnection,
                              Q_ARG(QString, paths::libraryDbPath()));
}

LibraryController::~LibraryController()
{
    if (m_scanWorker) {
        // A job still waiting in the queue would clear the cancel flag when it
        // starts and then run to its end; drop it instead.
        QCoreApplication::removePostedEvents(m_scanWorker, QEvent::MetaCall);
        m_scanWorker->cancel();
    }
    stopThread(m_scanThread, scanStopWaitMs, "Library scan");
}

void LibraryController::openGameLibrary()
{
    const QString dbPath = paths::libraryDbPath();
    if (m_gameLibrary.open(dbPath, GameLibrary::mainConnectionName()))
        return;
    if (m_gameLibrary.lastFailure() == GameLibrary::Failure::Damaged)
        setAsideDamagedLibrary(m_gameLibrary.lastError());
    else
        tellUnopenedLibrary(m_gameLibrary.lastError());
}

void LibraryController::tellUnopenedLibrary(const QString& reason)
{
    const QString dbPath = paths::libraryDbPath();
    qWarning("The game library %s could not be opened: %s", qPrintable(dbPath), qPrintable(reason));
    m_jobProblems << QStringLiteral("The game library %1 could not be opened (%2). Check that its folder "
                                    "can be written.")
                         .arg(QDir::toNativeSeparators(dbPath), reason);
}

void LibraryController::setAsideDamagedLibrary(const QString& reason)
{
    const QString dbPath = paths::libraryDbPath();
    const QString shownPath = QDir::toNativeSeparators(dbPath);
    m_gameLibrary.close();
    QString error;
    const QString aside = GameLibrary::setAside(dbPath, &error);
    if (aside.isEmpty()) {
        qWarning("The game library %s is damaged (%s) and could not be set aside: %s", qPrintable(dbPath),
                 qPrintable(reason), qPrintable(error));
        m_jobProblems << QStringLiteral(
                             "The game library file %1 is damaged and could not be set aside (%2). "
                             "Move it away and start the program again.")
                             .arg(shownPath, error);
        m_gameLibrary.open(dbPath, GameLibrary::mainConnectionName());
        return;
    }
    qWarning("The game library %s was damaged (%s); it was kept as %s and a new one started",
             qPrintable(dbPath), qPrintable(reason), qPrintable(aside));
    m_gameLibrary.open(dbPath, GameLibrary::mainConnectionName());
    // Told when the first job ends: at start the splash screen covers the window.
    m_jobProblems << QStringLiteral(
                         "The game library file was damaged and could not be read. It was kept as %1, "
                         "and a new, empty library was started: add your game folders again.")
                         .arg(QDir::toNativeSeparators(aside));
}

void LibraryController::onIntegrityFailed(const QString& reason, bool damaged)
{
    if (!damaged) {
        // The games are still read and come next.
        tellUnopenedLibrary(reason);
        return;
    }
    setAsideDamagedLibrary(reason);
    m_gameLibrary.addFolder(paths::romsDir());
    emit foldersChanged();
    // A list read meanwhile on this thread (a ROM opened from the command
    // line) came from the damaged file.
    fillList(GameList());
    finishStartRead();
}

void LibraryController::finishStartRead()
{
    if (m_startReadDone)
        return;
    m_startReadDone = true;
    for (const auto& job : std::exchange(m_waitedForAfterStartRead, {}))
        job();
    // Covers lying on disk for games without one are looked up before a
    // scan.
    lookUpCoversOnDisk();
    for (const auto& job : std::exchange(m_afterStartRead, {}))
        job();
}

void LibraryController::afterStartRead(std::function<void()> job, bool waitedFor)
{
    if (m_startReadDone)
        job();
    else
        (waitedFor ? m_waitedForAfterStartRead : m_afterStartRead).append(std::move(job));
}

void LibraryController::lookUpCoversOnDisk()
{
    // On the scan thread, queued ahead of any job asked for later; it marks
    // nothing as busy, so the first scan is not refused meanwhile.
    ensureScanWorker();
    QMetaObject::invokeMethod(m_scanWorker, "lookUpCovers", Qt::QueuedConnection,
                              Q_ARG(QString, paths::libraryDbPath()));
}

void LibraryController::onCoversFound(const QList<QPair<QString, QString>>& covers)
{
    m_games.updateCovers(covers);
    const bool selectedChanged = std::any_of(
        covers.cbegin(), covers.cend(), [this](const auto& cover) { return cover.first == m_selectedPath; });
    if (selectedChanged)
        refreshSelectedGame();
}

void LibraryController::onAllGamesRead(const GameList& games)
{
    // A list read since on this thread (a folder added, a ROM opened from
    // the command line) is newer.
    if (!m_listFilled)
        fillList(games);
    finishStartRead();
}

void LibraryController::releaseOnScanThread(GameList games)
{
    if (!m_scanWorker)
        return;
    // Freeing every record of a large list, and handing the memory that a
    // job or a list left behind back to the system, both take time that
    // grows with the library.
    QMetaObject::invokeMethod(
        m_scanWorker,
        [games = std::move(games)]() mutable {
            games = GameList();
            releaseFreedMemory();
        },
        Qt::QueuedConnection);
}

void LibraryController::setStatus(const QString& text)
{
    m_status = text;
    emit statusChanged();
}

void LibraryController::applyFilter()
{
    m_games.setFilter(m_currentSystem, m_search, m_currentSystem == QLatin1String("favorites"),
                      m_currentSystem == QLatin1String("recent"), m_sortMode);
}

void LibraryController::rebuildSystemList()
{
    const SystemList list = buildSystemList(m_games.gameList());
    if (m_favoritesCount != list.favorites) {
        m_favoritesCount = list.favorites;
        emit favoritesCountChanged();
    }
    // The side bar builds every row again for a new list: a rescan that
    // leaves every count as it was gives it none.
    if (list.rows == m_systemList)
        return;
    m_systemList = list.rows;
    emit systemListChanged();
    emit currentSystemNameChanged();
}

QString LibraryController::currentSystemName() const
{
    return systemLabel(m_systemList, m_currentSystem);
}

void LibraryController::refreshList()
{
    fillList(GameList(m_gameLibrary.allGames(GameLibrary::Order::Stored)));
}

void LibraryController::fillList(GameList games, bool fromJob)
{
    // The model, the system list and the services' lists all come from the
    // same read. While a job runs, its own list is still to come and may
    // have been read before the changes made until now: they stay kept.
    GameList previous = m_games.gameList();
    m_games.setGameList(std::move(games), m_scanning && !fromJob);
    applyFilter();
    rebuildSystemList();
    m_listFilled = true;
    releaseOnScanThread(std::move(previous));
}

void LibraryController::takeJobList()
{
    if (m_jobList)
        fillList(*std::exchange(m_jobList, std::nullopt), true);
    else
        m_games.keepPatchesForNextList(false);
}

void LibraryController::refreshSelectedGame()
{
    if (m_selectedPath.isEmpty())
        m_selectedGame.clear();
    else
        m_selectedGame.load(m_gameLibrary.gameByPath(m_selectedPath));
    emit selectedGameChanged();
}

} // namespace vesmira
