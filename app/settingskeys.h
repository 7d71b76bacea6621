#pragma once

#include <QString>

// The application controller's settings keys. Every part of the program
// opens the store (foundation/appidentity.h) for each read or write; nothing
// keeps a shared settings object.
namespace vesmira::settingskeys {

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
