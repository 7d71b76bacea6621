#pragma once

#include "app/app_export.h"
#include "library/gamelist.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace vesmira {

// The side bar's rows: "all", "recent" and "favorites", then every system of
// the core table in table order, each a map of "id", "label", "shortName",
// "accent" and "count" (0 included).
struct SystemList
{
    QVariantList rows;
    int favorites = 0;
};

VESMIRA_APP_EXPORT SystemList buildSystemList(const GameList& games);

// The label of the first row whose id is `id`; "Library" when none.
VESMIRA_APP_EXPORT QString systemLabel(const QVariantList& rows, const QString& id);

} // namespace vesmira
