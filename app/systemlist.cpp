/*
 * Turns the game list into side bar rows with one pass over the games and one over the core table,
 * and looks a row's label up again by its id. The counts are a snapshot, so a changed game list
 * needs a new build.
 */
#include "app/systemlist.h"

#include "core/coreregistry.h"

#include <QHash>
#include <QVariantMap>

namespace vesmira {

namespace {

QVariantMap row(const QString& id, const QString& label, const QString& shortName, const QString& accent,
                int count)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("label"), label},
            {QStringLiteral("shortName"), shortName},
            {QStringLiteral("accent"), accent},
            {QStringLiteral("count"), count}};
}

} // namespace

SystemList buildSystemList(const GameList& games)
{
    // Counted by the list's own system numbers: no text is hashed per game.
    QList<int> perSystemIndex(games.systems().size(), 0);
    int recent = 0;
    SystemList list;
    for (qsizetype i = 0; i < games.size(); ++i) {
        // The number must be a valid index into games.systems(); games numbered 0, 1, 0 give the
        // counts 2 and 1.
        ++perSystemIndex[games.systemOf(i)];
        const GameRecord& game = games.at(i);
        if (game.favorite)
            ++list.favorites;
        if (game.lastPlayed.isValid())
            ++recent;
    }
    QHash<QString, int> perSystem;
    // Adding, not assigning, keeps the total right should a name occur twice.
    for (qsizetype s = 0; s < perSystemIndex.size(); ++s)
        perSystem[games.systems().at(s)] += perSystemIndex.at(s);
    list.rows.append(row("all", "All Games", "ALL", "#00b050", int(games.size())));
    list.rows.append(row("recent", "Last Played", "REC", "#64d2ff", recent));
    list.rows.append(row("favorites", "Favorites", QStringLiteral("\u2665"), "#ffd60a", list.favorites));
    // Games of a system outside this table count in "All Games" but get no system row, so the
    // system counts can sum to less.
    for (const CoreDescriptor& core : CoreRegistry::uniqueBySystem()) {
        list.rows.append(row(core.system, core.systemName, CoreRegistry::shortName(core.system), core.accent,
                             perSystem.value(core.system)));
    }
    return list;
}

QString systemLabel(const QVariantList& rows, const QString& id)
{
    // The fixed rows come first, so they win over a system with the same id.
    for (const QVariant& entry : rows) {
        const QVariantMap map = entry.toMap();
        if (map.value(QStringLiteral("id")).toString() == id)
            return map.value(QStringLiteral("label")).toString();
    }
    return QStringLiteral("Library");
}

} // namespace vesmira
