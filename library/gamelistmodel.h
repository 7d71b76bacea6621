#pragma once

#include "library/gamerecord.h"
#include "library/library_export.h"

#include <QAbstractListModel>
#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <vector>

namespace vesmira {

class GameLibrary;

// Every game of the library in memory, and as rows the ones that pass the
// current filter, in the current order. GUI thread only. Patches (favourite,
// cover, metadata) change one game in place without refiltering or resorting;
// a new filter or game list rebuilds the rows.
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
    void refreshFrom(const GameLibrary& library);
    // systemFilter "all", "favorites" and "recent" mean every system; any other
    // text (also "") admits only that system. sortKey: "title", "recent" or
    // "favorites".
    void setFilter(const QString& systemFilter, const QString& searchText, bool favoritesOnly,
                   bool recentOnly, const QString& sortKey);

    void setFavorite(const QString& path, bool favorite);
    void updateCover(const QString& path, const QString& coverPath);
    void updateMetadata(const GameMetadata& metadata);

    // path, title, system, coreId, coverPath (stored path), favorite,
    // lastPlayed and biosMissing of a visible row; empty for any other row.
    Q_INVOKABLE QVariantMap gameAt(int row) const;

signals:
    void countChanged();

private:
    bool matches(const GameRecord& game) const;
    // Whether the game at m_all index a comes before the one at b.
    bool before(qsizetype a, qsizetype b) const;
    void rebuild();
    // Index into m_all of the first game with this path, or -1.
    qsizetype indexOf(const QString& path) const;
    void emitRowChanged(qsizetype allIndex, const QList<int>& roles);

    QList<GameRecord> m_all;
    // Rows: indices into m_all, so a patch changes the one record that both
    // the full list and the row show.
    QList<qsizetype> m_visible;
    // Lookups by path are O(1): a batch of cover or metadata results costs
    // O(batch), not O(batch x games).
    QHash<QString, qsizetype> m_indexByPath;
    QList<int> m_rowOfIndex; // per m_all entry: its row, or -1
    // Per m_all entry: the title's collation key, ordering exactly as
    // QString::localeAwareCompare does, made once per game instead of
    // comparing afresh in every step of every sort.
    std::vector<QCollatorSortKey> m_titleKeys;

    QString m_systemFilter;
    QString m_searchText;
    bool m_favoritesOnly = false;
    bool m_recentOnly = false;
    QString m_sortKey = QStringLiteral("title");
};

} // namespace vesmira
