#pragma once

#include "library/gamelist.h"
#include "library/gamerecord.h"
#include "library/library_export.h"

#include <QAbstractListModel>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>

namespace vesmira {

class GameLibrary;

// Every game of the library in memory, and as rows the ones that pass the
// current filter, in the current order. GUI thread only. Patches (favourite,
// cover, metadata) change one game in place without refiltering or resorting;
// a new filter or game list rebuilds the rows. A rebuild costs one pass over
// the games in their precomputed title order and no sort beyond the played
// games of the recent order, and resets the model; a search that narrows the
// last one only filters the rows already shown and removes rows instead, and a
// new game list with as many rows changes only the rows that differ.
class VESMIRA_LIBRARY_EXPORT GameListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles {
        PathRole = Qt::UserRole + 1,
        TitleRole,
        SystemRole,
        SystemNameRole,
        CoreIdRole,
        CoverPathRole,
        LastPlayedRole,
        FavoriteRole,
        AccentRole,
        BiosMissingRole,
        LastPlayedTextRole,
        YearRole,
        GenreRole,
    };
    Q_ENUM(Roles)

    explicit GameListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const;

    void setGames(QList<GameRecord> games);
    // A list built elsewhere (see GameList); patches kept for it are made
    // again on it first. With stillKeeping they also stay kept for a list
    // still to come, which may have been read before they were made.
    void setGameList(GameList games, bool stillKeeping = false);
    void refreshFrom(const GameLibrary& library);
    // systemFilter "all", "favorites" and "recent" mean every system; any other
    // text (also "") admits only that system. sortKey: "title", "recent" or
    // "favorites".
    void setFilter(const QString& systemFilter, const QString& searchText, bool favoritesOnly,
                   bool recentOnly, const QString& sortKey);

    void setFavorite(const QString& path, bool favorite);
    void updateCover(const QString& path, const QString& coverPath);
    // Covers for many games at once (path, cover path): one change signal
    // for the rows they touch.
    void updateCovers(const QList<QPair<QString, QString>>& covers);
    void updateMetadata(const GameMetadata& metadata);

    // While a new list is read elsewhere (a scan's end reads it on the scan
    // thread), the patches made meanwhile are kept and made again on that
    // list when it arrives, so none is lost to a list read before it. False
    // when no list is coming after all: the kept patches are dropped (the
    // model already holds them).
    void keepPatchesForNextList(bool keep = true);

    // Every game as the model holds it, patches included.
    const QList<GameRecord>& allGames() const { return m_list.records(); }
    const GameList& gameList() const { return m_list; }

    // path, title, system, coreId, coverPath (stored path), favorite,
    // lastPlayed and biosMissing of a visible row; empty for any other row.
    Q_INVOKABLE QVariantMap gameAt(int row) const;

signals:
    void countChanged();

private:
    struct Filter
    {
        QString system;
        QString search;
        bool favoritesOnly = false;
        bool recentOnly = false;
        QString sortKey = QStringLiteral("title");
    };
    // A patch kept for the next list.
    struct Patch
    {
        enum Kind { Favorite, Cover, Metadata } kind;
        GameMetadata fields; // path; the cover path in title for Cover
        bool favorite = false;
    };

    bool canNarrow(const Filter& next) const;
    // The rows a filter shows of the current games, in its order (sorts the
    // titles first when they changed).
    QList<int> rowsFor(const Filter& f);
    static bool showsTheSame(const GameRecord& a, const GameRecord& b);
    void rebuild();
    void rebuildWith(QList<int> rows);
    void narrow();
    void rememberRows();
    void replay(const Patch& patch);
    void keep(const Patch& patch);
    void emitRowChanged(qsizetype index, const QList<int>& roles);
    // Sets a game's cover; its row, or -1 when it shows in none.
    int patchCover(const QString& path, const QString& coverPath);

    GameList m_list;
    // Rows: indices into m_list, so a patch changes the one record that both
    // the full list and the row show.
    QList<int> m_visible;
    QList<int> m_rowOfIndex; // per game of m_list: its row, or -1

    Filter m_filter;
    // The filter the rows were built with, and whether a patch since then
    // changed a title, a favourite flag or a last-played time.
    Filter m_builtWith;
    bool m_built = false;
    bool m_patchedSinceBuild = false;

    bool m_keepingPatches = false;
    QList<Patch> m_keptPatches;
};

} // namespace vesmira
