#include "library/gamelistmodel.h"

#include "core/coreregistry.h"
#include "foundation/format.h"
#include "library/bios.h"
#include "library/gamelibrary.h"

#include <QUrl>

#include <algorithm>
#include <utility>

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
    const GameRecord& game = m_list.at(m_visible.at(index.row()));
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
    setGameList(GameList(std::move(games)));
}

void GameListModel::setGameList(GameList games, bool stillKeeping)
{
    // The games shown until now, to compare the new rows with.
    const GameList shown = std::exchange(m_list, std::move(games));
    const bool wasBuilt = m_built;
    const QList<Patch> kept = stillKeeping ? m_keptPatches : std::exchange(m_keptPatches, {});
    m_keepingPatches = stillKeeping;
    for (const Patch& patch : kept)
        replay(patch);
    QList<int> rows = rowsFor(m_filter);
    if (!wasBuilt || rows.size() != m_visible.size())
        return rebuildWith(std::move(rows));

    // As many rows as before, mostly a rescan that found the same games: the
    // views keep their items (and their scroll position), and only the rows
    // that now show something else change.
    const QList<int> before = std::exchange(m_visible, std::move(rows));
    rememberRows();
    m_builtWith = m_filter;
    m_patchedSinceBuild = false;
    const auto changed = [&](qsizetype row) {
        return !showsTheSame(shown.at(before.at(row)), m_list.at(m_visible.at(row)));
    };
    // One signal for each run of changed rows.
    for (qsizetype first = 0; first < m_visible.size(); ++first) {
        if (!changed(first))
            continue;
        qsizetype last = first;
        while (last + 1 < m_visible.size() && changed(last + 1))
            ++last;
        emit dataChanged(index(int(first)), index(int(last)));
        first = last;
    }
}

void GameListModel::refreshFrom(const GameLibrary& library)
{
    setGames(library.allGames(GameLibrary::Order::Stored));
}

void GameListModel::keepPatchesForNextList(bool keep)
{
    m_keepingPatches = keep;
    if (!keep)
        m_keptPatches.clear();
}

void GameListModel::setFilter(const QString& systemFilter, const QString& searchText, bool favoritesOnly,
                              bool recentOnly, const QString& sortKey)
{
    m_filter = {systemFilter, searchText, favoritesOnly, recentOnly, sortKey};
    if (canNarrow(m_filter))
        narrow();
    else
        rebuild();
}

// The rows shown are already the right ones, in the right order, for every
// game that contains the earlier search text; a longer text containing it
// can only drop some of them. Compared as the titles are: "E" then a
// combining accent makes "É", which does not contain "e".
bool GameListModel::canNarrow(const Filter& next) const
{
    return m_built && !m_patchedSinceBuild && next.system == m_builtWith.system &&
           next.favoritesOnly == m_builtWith.favoritesOnly && next.recentOnly == m_builtWith.recentOnly &&
           next.sortKey == m_builtWith.sortKey &&
           GameList::searchForm(next.search).contains(GameList::searchForm(m_builtWith.search));
}

void GameListModel::narrow()
{
    const QList<bool> found = m_list.titlesContaining(m_filter.search, &m_visible);
    QList<int> rows = m_visible;
    rows.removeIf([&](int i) { return !found.at(i); });
    m_builtWith = m_filter;
    const qsizetype before = m_visible.size();
    const qsizetype after = rows.size();
    if (after == before)
        return;
    // The rows left keep their order, so instead of a reset, which makes a
    // view build every item again at each key, the view keeps its items: the
    // rows past the new end go, and the rows from the first game dropped on
    // show other games now.
    qsizetype firstChanged = 0;
    while (firstChanged < after && rows.at(firstChanged) == m_visible.at(firstChanged))
        ++firstChanged;
    beginRemoveRows(QModelIndex(), int(after), int(before - 1));
    m_visible = std::move(rows);
    rememberRows();
    endRemoveRows();
    if (firstChanged < after)
        emit dataChanged(index(int(firstChanged)), index(int(after - 1)));
    emit countChanged();
}

void GameListModel::rebuild()
{
    rebuildWith(rowsFor(m_filter));
}

void GameListModel::rebuildWith(QList<int> rows)
{
    beginResetModel();
    m_visible = std::move(rows);
    rememberRows();
    m_builtWith = m_filter;
    m_built = true;
    m_patchedSinceBuild = false;
    endResetModel();
    emit countChanged();
}

QList<int> GameListModel::rowsFor(const Filter& f)
{
    QList<int> rows;
    // The filter per system, decided once for each distinct system.
    QList<bool> systemPasses;
    systemPasses.reserve(m_list.systems().size());
    for (const QString& system : m_list.systems())
        systemPasses.append(isPseudoSystem(f.system) || system.compare(f.system, Qt::CaseInsensitive) == 0);

    // In title order from the start: only the played games of the recent
    // order still need sorting, by time.
    const QList<bool> found = m_list.titlesContaining(f.search);
    for (int i : m_list.titleOrder()) {
        if ((f.favoritesOnly && !m_list.at(i).favorite) ||
            (f.recentOnly && m_list.playedAt(i) == GameList::neverPlayed) ||
            !systemPasses.at(m_list.systemOf(i)) || !found.at(i))
            continue;
        rows.append(i);
    }
    const bool recentOrder =
        f.sortKey == QLatin1String("recent") || f.recentOnly || f.system == QLatin1String("recent");
    if (recentOrder) {
        const auto played = std::stable_partition(
            rows.begin(), rows.end(), [this](int i) { return m_list.playedAt(i) != GameList::neverPlayed; });
        std::stable_sort(rows.begin(), played,
                         [this](int a, int b) { return m_list.playedAt(a) > m_list.playedAt(b); });
    } else if (f.sortKey == QLatin1String("favorites")) {
        std::stable_partition(rows.begin(), rows.end(), [this](int i) { return m_list.at(i).favorite; });
    }
    return rows;
}

// Whether a row showing `a` would show anything else with `b`: every field a
// role reads (the system's name, accent and BIOS state follow the system and
// the core).
bool GameListModel::showsTheSame(const GameRecord& a, const GameRecord& b)
{
    return a.path == b.path && a.title == b.title && a.system == b.system && a.coreId == b.coreId &&
           a.coverPath == b.coverPath && a.lastPlayed == b.lastPlayed && a.favorite == b.favorite &&
           a.year == b.year && a.genre == b.genre;
}

void GameListModel::rememberRows()
{
    m_rowOfIndex.fill(-1, m_list.size());
    for (int row = 0; row < m_visible.size(); ++row)
        m_rowOfIndex[m_visible.at(row)] = row;
}

void GameListModel::emitRowChanged(qsizetype index, const QList<int>& roles)
{
    const QModelIndex changed = this->index(m_rowOfIndex.at(index), 0);
    emit dataChanged(changed, changed, roles);
}

void GameListModel::keep(const Patch& patch)
{
    if (m_keepingPatches)
        m_keptPatches.append(patch);
}

// A patch made again on a newly arrived list: the data only, no signal (the
// list's arrival resets the model anyway).
void GameListModel::replay(const Patch& patch)
{
    const qsizetype i = m_list.indexOf(patch.fields.path);
    if (i < 0)
        return;
    switch (patch.kind) {
    case Patch::Favorite:
        m_list.setFavorite(i, patch.favorite);
        break;
    case Patch::Cover:
        m_list.setCoverPath(i, patch.fields.title);
        break;
    case Patch::Metadata:
        m_list.applyMetadata(i, patch.fields);
        break;
    }
}

void GameListModel::setFavorite(const QString& path, bool favorite)
{
    Patch patch{Patch::Favorite, {}, favorite};
    patch.fields.path = path;
    keep(patch);
    const qsizetype i = m_list.indexOf(path);
    if (i < 0)
        return;
    m_list.setFavorite(i, favorite);
    m_patchedSinceBuild = true;
    const int row = m_rowOfIndex.at(i);
    if (row < 0)
        return;
    if (!m_builtWith.favoritesOnly || favorite) {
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

int GameListModel::patchCover(const QString& path, const QString& coverPath)
{
    Patch patch{Patch::Cover, {}, false};
    patch.fields.path = path;
    patch.fields.title = coverPath;
    keep(patch);
    const qsizetype i = m_list.indexOf(path);
    if (i < 0)
        return -1;
    m_list.setCoverPath(i, coverPath);
    return m_rowOfIndex.at(i);
}

void GameListModel::updateCover(const QString& path, const QString& coverPath)
{
    const int row = patchCover(path, coverPath);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, 0), {CoverPathRole});
}

void GameListModel::updateCovers(const QList<QPair<QString, QString>>& covers)
{
    int first = -1;
    int last = -1;
    for (const auto& [path, coverPath] : covers) {
        const int row = patchCover(path, coverPath);
        if (row < 0)
            continue;
        first = first < 0 ? row : std::min(first, row);
        last = std::max(last, row);
    }
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, 0), {CoverPathRole});
}

void GameListModel::updateMetadata(const GameMetadata& metadata)
{
    keep(Patch{Patch::Metadata, metadata, false});
    const qsizetype i = m_list.indexOf(metadata.path);
    if (i < 0)
        return;
    if (!metadata.title.isEmpty())
        m_patchedSinceBuild = true;
    m_list.applyMetadata(i, metadata);
    if (m_rowOfIndex.at(i) >= 0)
        emitRowChanged(i, {TitleRole, YearRole, GenreRole});
}

QVariantMap GameListModel::gameAt(int row) const
{
    if (row < 0 || row >= m_visible.size())
        return {};
    const GameRecord& game = m_list.at(m_visible.at(row));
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
