#pragma once

#include "host/host_export.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace vesmira::bindings {

// Device names as they appear in the settings keys.
inline const QString kKeyboard = QStringLiteral("keyboard");
inline const QString kGamepad = QStringLiteral("gamepad");
// The group that holds the hotkeys, shared by every system.
inline const QString kSpecialGroup = QStringLiteral("special");
// Binding ids from here on are hotkeys.
inline constexpr int kFirstHotkeyId = 100;
// Kinds of a stored value: a key, a gamepad button, or explicitly unbound.
inline const QString kKeyKind = QStringLiteral("key");
inline const QString kPadKind = QStringLiteral("pad");
inline const QString kNoneKind = QStringLiteral("none");
// Every binding key begins with this.
inline const QString kBindingPrefix = QStringLiteral("controls/");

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

// The application's settings store as the bindings see it: one QSettings
// object kept for the owner's life instead of one built per read. Building one
// re-reads the file's status and costs about a hundred times a lookup, and the
// play side asks up to thirty-two times per input poll. Every QSettings object
// of this process shares the loaded store, so a value written anywhere in the
// process (the binding editor included) is seen by the very next read; a change
// made to the file by another process is picked up within kResyncMs.
class VESMIRA_HOST_EXPORT SettingsStore
{
public:
    static constexpr qint64 kResyncMs = 500;

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The store, re-read from disk first when it was last looked at on disk
    // more than kResyncMs ago. Changes go through writeSettings().
    QSettings& get();

private:
    std::unique_ptr<QSettings> m_settings;
    QElapsedTimer m_sinceSync;
};

} // namespace vesmira::bindings
