#include "app/filereveal.h"
#include "app/ilaunchservice.h"
#include "app/imetadataservice.h"
#include "app/librarycontroller.h"

#include <QFileInfo>

namespace vesmira {

void LibraryController::selectGame(const QString& path)
{
    if (path == m_selectedPath)
        return;
    m_selectedPath = path;
    refreshSelectedGame();
    const GameRecord game = m_gameLibrary.gameByPath(path);
    const bool lacksDetails =
        game.year.isEmpty() || game.genre.isEmpty() || game.developer.isEmpty() || game.publisher.isEmpty();
    // The service picks the games that lack fields itself and ignores the
    // request while a run is active.
    if (!game.path.isEmpty() && lacksDetails && m_metadata)
        m_metadata->fetchMissingMetadata(m_games.allGames());
}

void LibraryController::clearSelection()
{
    if (m_selectedPath.isEmpty())
        return;
    m_selectedPath.clear();
    refreshSelectedGame();
}

void LibraryController::toggleFavorite(const QString& path)
{
    const GameRecord game = m_gameLibrary.gameByPath(path);
    if (game.path.isEmpty())
        return;
    const bool favorite = !game.favorite;
    m_gameLibrary.setFavorite(path, favorite);
    m_games.setFavorite(path, favorite);
    m_favoritesCount = std::max(0, m_favoritesCount + (favorite ? 1 : -1));
    emit favoritesCountChanged();
    refreshSelectedGame();
}

void LibraryController::removeGame(const QString& path)
{
    m_gameLibrary.removeGame(path);
    if (path == m_selectedPath) {
        m_selectedPath.clear();
        refreshSelectedGame();
    }
    refreshList();
    setStatus(QStringLiteral("Removed %1 from library").arg(QFileInfo(path).completeBaseName()));
}

void LibraryController::revealGame(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        emit errorOccurred(QStringLiteral("File not found: %1").arg(path));
        return;
    }
    revealInFileManager(path);
}

void LibraryController::markGamePlayed(const QString& path)
{
    m_gameLibrary.markPlayed(path);
    refreshList();
    refreshSelectedGame();
}

bool LibraryController::launchGame(const QString& path, const QString& coreId, bool ignoreBios)
{
    if (!m_launch)
        return false;
    // Every later press of a double or triple click on a Play would end the
    // game it started and start it again, writing its automatic state in
    // between.
    if (!m_repeatedClicks.claim())
        return false;
    return m_launch->launchGame(path, coreId, ignoreBios, m_gameLibrary.gameByPath(path));
}

} // namespace vesmira
