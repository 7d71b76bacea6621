#pragma once

#include <QString>

// Names of the settings store and of the application controller's keys.
// Every part of the program opens QSettings(org(), app()) for each read or
// write; nothing keeps a shared settings object.
namespace vesmira::settingskeys {

inline QString org() { return QStringLiteral("Vesmira"); }
inline QString app() { return QStringLiteral("Vesmira"); }

inline QString coresDir() { return QStringLiteral("coresDir"); }
inline QString viewMode() { return QStringLiteral("viewMode"); }
inline QString theme() { return QStringLiteral("theme"); }
inline QString coverSize() { return QStringLiteral("coverSize"); }
inline QString sortMode() { return QStringLiteral("sortMode"); }
inline QString accentColor() { return QStringLiteral("accentColor"); }
inline QString setupComplete() { return QStringLiteral("setupComplete"); }
inline QString checkForUpdates() { return QStringLiteral("checkForUpdates"); }
inline QString updateLastCheck() { return QStringLiteral("updateLastCheck"); }
inline QString updateDismissedVersion() { return QStringLiteral("updateDismissedVersion"); }

} // namespace vesmira::settingskeys
