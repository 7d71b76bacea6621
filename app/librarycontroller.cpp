#include "app/librarycontroller.h"

#include "app/systemlist.h"
#include "foundation/paths.h"
#include "library/libraryscanworker.h"
#include "play/emulationcontroller.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace vesmira {

namespace {
// Long enough for a scan to reach its next file; past it the wait goes on,
// since destroying a running thread would abort the process.
constexpr int scanStopWaitMs = 8000;
} // namespace

LibraryController::LibraryController(EmulationController* emu, QObject* parent) : QObject(parent), m_emu(emu)
{
    paths::ensureUserDirectories();
    m_gameLibrary.open(paths::libraryDbPath(), QStringLiteral("vesmira"));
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
}

LibraryController::~LibraryController()
{
    if (m_scanWorker) {
        // A job still waiting in the queue would clear the cancel flag when it
        // starts and then run to its end; drop it instead.
        QCoreApplication::removePostedEvents(m_scanWorker, QEvent::MetaCall);
        m_scanWorker->cancel();
    }
    if (m_scanThread) {
        m_scanThread->quit();
        if (!m_scanThread->wait(scanStopWaitMs)) {
            qWarning("Library scan still running after %d ms; waiting for it to stop", scanStopWaitMs);
            m_scanThread->wait();
        }
    }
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
