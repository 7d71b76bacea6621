#include "library/gamelistmodel.h"

#include "core/coreregistry.h"
#include "foundation/format.h"
#include "library/bios.h"
#include "library/gamelibrary.h"

#include <QCollator>
#include <QUrl>

#include <algorithm>

namespace vesmira {

namespace {

const QString neutralAccent = QStringLiteral("#64748b");

bool isPseudoSystem(const QString& system)
{
    return system == QLatin1String("all") || system == QLatin1String("favorites") ||
           system == QLatin1String("recent");
}

QString coverUrl(const QString& coverPath)
{
    return coverPath.isEmpty() ? QString() : QUrl::fromLocalFile(coverPath).toString();
}

} // namespace

GameListModel::GameListModel(QObject* parent) : QAbstractListModel(parent) {}

int GameListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

int GameListModel::count() const
{
    return rowCount();
}

QHash<int, QByteArray> GameListModel::roleNames() const
{
    return {
        {PathRole, "path"},
        {TitleRole, "title"},
        {SystemRole, "system"},
        {SystemNameRole, "systemName"},
        {CoreIdRole, "coreId"},
        {CoverPathRole, "coverPath"},
        {LastPlayedRole, "lastPlayed"},
        {FavoriteRole, "favorite"},
        {AccentRole, "accent"},
        {BiosMissingRole, "biosMissing"},
        {LastPlayedTextRole, "lastPlayedText"},
        {YearRole, "year"},
        {GenreRole, "genre"},
    };
}

QVariant GameListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() < 0 || index.row() >= m_visible.size())
        return {};
    const GameRecord& game = m_all.at(m_visible.at(index.row()));
    switch (role) {
    case PathRole:
        return game.path;
    case TitleRole:
        return game.title;
    case SystemRole:
        return game.system;
    case SystemNameRole: {
        const CoreDescriptor* core = CoreRegistry::byId(game.coreId);
        return core ? core->systemName : game.system;
    }
    case CoreIdRole:
        return game.coreId;
    case CoverPathRole:
        return coverUrl(game.coverPath);
    case LastPlayedRole:
        return game.lastPlayed;
    case FavoriteRole:
        return game.favorite;
    case AccentRole: {
        const CoreDescriptor* core = CoreRegistry::byId(game.coreId);
        return core ? core->accent : neutralAccent;
    }
    case BiosMissingRole:
        return bios::missing(game.system);
    case LastPlayedTextRole:
        return game.lastPlayed.isValid() ? format::shortDate(game.lastPlayed) : QStringLiteral("Never");
    case YearRole:
        return game.year;
    case GenreRole:
        return game.genre;
    default:
        return {};
    }
}

void GameListModel::setGames(QList<GameRecord> games)
{
    m_all = std::move(games);
    m_indexByPath.clear();
    m_indexByPath.reserve(m_all.size());
    m_titleKeys.clear();
    m_titleKeys.reserve(m_all.size());
    for (const GameRecord& game : std::as_const(m_all))
        m_titleKeys.push_back(QCollator::defaultSortKey(game.title));
    // The first game with a path wins, as a linear search would find it.
    for (qsizetype i = m_all.size() - 1; i >= 0; --i)
        m_indexByPath[m_all.at(i).path] = i;
    rebuild();
}

void GameListModel::refreshFrom(const GameLibrary& library)
{
    setGames(library.allGames());
}

void GameListModel::setFilter(const QString& systemFilter, const QString& searchText, bool favoritesOnly,
                              bool recentOnly, const QString& sortKey)
{
    m_systemFilter = systemFilter;
    m_searchText = searchText;
    m_favoritesOnly = favoritesOnly;
    m_recentOnly = recentOnly;
    m_sortKey = sortKey;
    rebuild();
}

bool GameListModel::matches(const GameRecord& game) const
{
    if (m_favoritesOnly && !game.favorite)
        return false;
    if (m_recentOnly && !game.lastPlayed.isValid())
        return false;
    if (!isPseudoSystem(m_systemFilter) && game.system.compare(m_systemFilter, Qt::CaseInsensitive) != 0)
        return false;
    return m_searchText.isEmpty() || game.title.contains(m_searchText, Qt::CaseInsensitive);
}

bool GameListModel::before(qsizetype ia, qsizetype ib) const
{
    const GameRecord& a = m_all.at(ia);
    const GameRecord& b = m_all.at(ib);
    const bool recentOrder =
        m_sortKey == QLatin1String("recent") || m_recentOnly || m_systemFilter == QLatin1String("recent");
    if (recentOrder) {
        const bool aPlayed = a.lastPlayed.isValid();
        const bool bPlayed = b.lastPlayed.isValid();
        if (aPlayed != bPlayed)
            return aPlayed;
        if (aPlayed && a.lastPlayed != b.lastPlayed)
            return a.lastPlayed > b.lastPlayed;
    } else if (m_sortKey == QLatin1String("favorites") && a.favorite != b.favorite) {
        return a.favorite;
    }
    return m_titleKeys[ia].compare(m_titleKeys[ib]) < 0;
}

void GameListModel::rebuild()
{
    beginResetModel();
    m_visible.clear();
    m_rowOfIndex.fill(-1, m_all.size());
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        if (matches(m_all.at(i)))
            m_visible.append(i);
    }
    std::sort(m_visible.begin(), m_visible.end(), [this](qsizetype a, qsizetype b) { return before(a, b); });
    for (qsizetype row = 0; row < m_visible.size(); ++row)
        m_rowOfIndex[m_visible.at(row)] = int(row);
    endResetModel();
    emit countChanged();
}

qsizetype GameListModel::indexOf(const QString& path) const
{
    return m_indexByPath.value(path, -1);
}

void GameListModel::emitRowChanged(qsizetype allIndex, const QList<int>& roles)
{
    const int row = m_rowOfIndex.at(allIndex);
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, roles);
}

void GameListModel::setFavorite(const QString& path, bool favorite)
{
    const qsizetype i = indexOf(path);
    if (i < 0)
        return;
    m_all[i].favorite = favorite;
    const int row = m_rowOfIndex.at(i);
    if (row < 0)
        return;
    if (!m_favoritesOnly || favorite) {
        emitRowChanged(i, {FavoriteRole});
        return;
    }
    // Unfavoured while only favourites show: the row goes; the rest keep
    // their order until the next rebuild.
    beginRemoveRows(QModelIndex(), row, row);
    m_visible.removeAt(row);
    m_rowOfIndex[i] = -1;
    for (qsizetype r = row; r < m_visible.size(); ++r)
        m_rowOfIndex[m_visible.at(r)] = int(r);
    endRemoveRows();
    emit countChanged();
}

void GameListModel::updateCover(const QString& path, const QString& coverPath)
{
    const qsizetype i = indexOf(path);
    if (i < 0)
        return;
    m_all[i].coverPath = coverPath;
    if (m_rowOfIndex.at(i) >= 0)
        emitRowChanged(i, {CoverPathRole});
}

void GameListModel::updateMetadata(const GameMetadata& metadata)
{
    const qsizetype i = indexOf(metadata.path);
    if (i < 0)
        return;
    GameRecord& game = m_all[i];
    const auto take = [](QString& field, const QString& value) {
        if (!value.isEmpty())
            field = value;
    };
    if (!metadata.title.isEmpty())
        m_titleKeys[i] = QCollator::defaultSortKey(metadata.title);
    take(game.title, metadata.title);
    take(game.year, metadata.year);
    take(game.genre, metadata.genre);
    take(game.developer, metadata.developer);
    take(game.publisher, metadata.publisher);
    take(game.franchise, metadata.franchise);
    take(game.players, metadata.players);
    take(game.rating, metadata.rating);
    take(game.crc, metadata.crc);
    if (m_rowOfIndex.at(i) >= 0)
        emitRowChanged(i, {TitleRole, YearRole, GenreRole});
}

QVariantMap GameListModel::gameAt(int row) const
{
    if (row < 0 || row >= m_visible.size())
        return {};
    const GameRecord& game = m_all.at(m_visible.at(row));
    return {
        {QStringLiteral("path"), game.path},
        {QStringLiteral("title"), game.title},
        {QStringLiteral("system"), game.system},
        {QStringLiteral("coreId"), game.coreId},
        {QStringLiteral("coverPath"), game.coverPath},
        {QStringLiteral("favorite"), game.favorite},
        {QStringLiteral("lastPlayed"), game.lastPlayed},
        {QStringLiteral("biosMissing"), bios::missing(game.system)},
    };
}

} // namespace vesmira
