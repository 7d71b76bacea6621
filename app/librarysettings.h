#pragma once

#include "app/app_export.h"

#include <QString>
#include <QVariant>

namespace vesmira {

// The library view's seven settings as the controller keeps them.
struct LibrarySettings
{
    QString coresDir;
    QString viewMode = QStringLiteral("grid");
    QString theme = QStringLiteral("light");
    double coverSize = 0.5;
    QString sortMode = QStringLiteral("title");
    QString accentColor = QStringLiteral("#00b050");
    bool setupComplete = false;

    // Reads the store, normalising every value (see the functions below). The
    // view mode always starts as "grid"; the cores folder is taken as stored.
    static LibrarySettings load();
    // Writes all seven keys; false when they did not reach the disk (the
    // failure is announced, see writeSettings).
    bool save() const;
};

// How stored or requested values are normalised. Comparisons are exact.
namespace librarysettings {

VESMIRA_APP_EXPORT QString viewModeFrom(const QString& value);
VESMIRA_APP_EXPORT QString themeFrom(const QString& value);
VESMIRA_APP_EXPORT QString sortModeFrom(const QString& value);
// Blanks around the text are removed; anything but "#" and six characters
// gives "#00b050". Hex digits are not checked.
VESMIRA_APP_EXPORT QString accentColorFrom(const QString& value);
// Clamped to 0..1; not a number gives 0.
VESMIRA_APP_EXPORT double clampCoverSize(double value);
// A stored cover size: a number (also as its decimal text) clamped to 0..1;
// the texts "small" 0, "large" 1, any other text 0.5.
VESMIRA_APP_EXPORT double coverSizeFrom(const QVariant& stored);
// The first core library of the table found directly in the folder decides
// whether the folder is a cores folder at all.
VESMIRA_APP_EXPORT bool holdsKnownCore(const QString& folder);

} // namespace librarysettings

} // namespace vesmira
