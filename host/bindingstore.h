#pragma once

#include "host/host_export.h"

#include <QString>

#include <optional>

namespace vesmira::bindings {

// Device names as they appear in the settings keys.
inline const QString kKeyboard = QStringLiteral("keyboard");
inline const QString kGamepad = QStringLiteral("gamepad");
// The group that holds the hotkeys, shared by every system.
inline const QString kSpecialGroup = QStringLiteral("special");
// Binding ids from here on are hotkeys.
inline constexpr int kFirstHotkeyId = 100;

// One stored value "kind:code", for example "key:29", "pad:0" or "none:0".
struct StoredBinding
{
    QString kind;
    int code = 0;
};

// "controls/<device>/<system or special>/<id>".
VESMIRA_HOST_EXPORT QString settingsKey(const QString& device, const QString& systemId, int id);

// Splits at the last colon; no colon, or a colon in front, means nothing is
// stored. A code that is not a decimal number reads as 0.
VESMIRA_HOST_EXPORT std::optional<StoredBinding> parseStoredBinding(const QString& value);

} // namespace vesmira::bindings
