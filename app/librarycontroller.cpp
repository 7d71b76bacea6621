#include "app/librarycontroller.h"

#include "app/systemlist.h"
#include "foundation/paths.h"
#include "foundation/settingswrite.h"
#include "foundation/threadstop.h"
#include "library/libraryscanworker.h"
#include "play/emulationcontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace vesmira {

namespace {
// Long enough for a scan to reach its next file. A scan still running then
// is blocked in the system; it is left behind so the program can still end.
constexpr int scanStopWaitMs = 8000;
} // namespace

LibraryController::LibraryController(EmulationController* emu, QObject* parent) : QObject(parent), m_emu(emu)
{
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
    // One read of every game serves the whole start: the first-run check, the
    // cover look-up and the list. Large libraries pay for each read.
    QList<GameRecord> all = m_gameLibrary.allGames();
    readSettings(!all.isEmpty());
    if (m_emu) {
        connect(m_emu, &EmulationController::errorOccurred, this, &LibraryController::setStatus);
        connect(m_emu, &EmulationController::stopped, this, [this] {
            if (m_status.startsWith(QLatin1String("Playing")))
                setStatus(QStringLiteral("Ready"));
        });
    }
    m_gameLibrary.addFolder(paths::romsDir());
    lookUpMissingCovers(all);
    fillList(std::move(all));
    m_constructed = true;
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
    const QString connection = QStringLiteral("vesmira");
    if (m_gameLibrary.open(dbPath, connection) && m_gameLibrary.checkIntegrity())
        return;
    const QString reason = m_gameLibrary.lastError();
    const QString shownPath = QDir::toNativeSeparators(dbPath);
    if (m_gameLibrary.lastFailure() != GameLibrary::Failure::Damaged) {
        qWarning("The game library %s could not be opened: %s", qPrintable(dbPath), qPrintable(reason));
        m_jobProblems << QStringLiteral("The game library %1 could not be opened (%2). Check that its folder "
                                        "can be written.")
                             .arg(shownPath, reason);
        return;
    }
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
        m_gameLibrary.open(dbPath, connection);
        return;
    }
    qWarning("The game library %s was damaged (%s); it was kept as %s and a new one started",
             qPrintable(dbPath), qPrintable(reason), qPrintable(aside));
    m_gameLibrary.open(dbPath, connection);
    // Told when the first job ends: at start the splash screen covers the window.
    m_jobProblems << QStringLiteral(
                         "The game library file was damaged and could not be read. It was kept as %1, "
                         "and a new, empty library was started: add your game folders again.")
                         .arg(QDir::toNativeSeparators(aside));
}

void LibraryController::lookUpMissingCovers(QList<GameRecord>& games)
{
    bool batchOpen = false;
    for (GameRecord& game : games) {
        if (!game.coverPath.isEmpty() && QFileInfo::exists(game.coverPath))
            continue;
        const QString cover = m_scanner.findCover(game.path);
        if (cover.isEmpty())
            continue;
        // Many found covers (a folder of images copied beside the ROMs) are
        // one commit, not one per game.
        if (!batchOpen)
            batchOpen = m_gameLibrary.beginTransaction();
        if (m_gameLibrary.setCoverPath(game.path, cover))
            game.coverPath = cover;
    }
    if (batchOpen)
        m_gameLibrary.commitTransaction();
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

void LibraryController::rebuildSystemList(const QList<GameRecord>& games)
{
    const SystemList list = buildSystemList(games);
    m_systemList = list.rows;
    if (m_favoritesCount != list.favorites) {
        m_favoritesCount = list.favorites;
        emit favoritesCountChanged();
    }
    emit systemListChanged();
}

QString LibraryController::currentSystemName() const
{
    return systemLabel(m_systemList, m_currentSystem);
}

void LibraryController::refreshList()
{
    fillList(m_gameLibrary.allGames());
}

void LibraryController::fillList(QList<GameRecord> games)
{
    // The model and the system list are built from the same read.
    m_games.setGames(games);
    applyFilter();
    rebuildSystemList(games);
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
