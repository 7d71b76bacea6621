#pragma once

#include "app/app_export.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// Read-only facts about this installation that the library view and the
// about dialog show. Each is computed at the call.
namespace vesmira::installation {

// "Ready — <file>" when the core's library is found through the search
// folders of coresDir (empty: the default ones), "Missing — put <file> next
// to the app in cores/" when not, "Unknown core" for an id no core has.
VESMIRA_APP_EXPORT QString coreStatus(const QString& coreId, const QString& coresDir);

// One map per distinct core library file, in table order: "id", "label",
// "system", "fileName", "ready" and "status".
VESMIRA_APP_EXPORT QVariantList coreSummaries(const QString& coresDir);

// "appVersion", "qtVersion", "sdlVersion", "coresDir" (the bundled cores
// folder when coresDir is empty), "userDataDir" and "romsDir".
VESMIRA_APP_EXPORT QVariantMap aboutInfo(const QString& coresDir);

// "major.minor.patch" of SDL's single version number.
VESMIRA_APP_EXPORT QString sdlVersionText(int version);

// The per-user folder of a kind ("system", "saves", "states", "screenshots",
// "covers", "roms", "cores", "log" for the log file itself); exact, case
// sensitive; any other kind gives the per-user data folder.
VESMIRA_APP_EXPORT QString userFolder(const QString& kind, const QString& coresDir);

// Creates the folder of a kind when missing and opens it with the desktop's
// file manager; "log" opens the log file itself once it exists.
VESMIRA_APP_EXPORT void openUserFolder(const QString& kind, const QString& coresDir);

} // namespace vesmira::installation
