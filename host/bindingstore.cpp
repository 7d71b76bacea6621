/*
 * Builds and splits the text forms under which bindings are stored, and keeps one lazily made
 * QSettings object that is synced again once its timer runs out.
 */
#include "host/bindingstore.h"
#include "foundation/appidentity.h"

#include <QSettings>

namespace vesmira::bindings {

QString settingsKey(const QString& device, const QString& systemId, int id)
{
    // From kFirstHotkeyId on, systemId is ignored: id 100 on the keyboard gives
    // "controls/keyboard/special/100" for whichever system is passed.
    const QString& group = id >= kFirstHotkeyId ? kSpecialGroup : systemId;
    return QStringLiteral("controls/%1/%2/%3").arg(device, group, QString::number(id));
}

std::optional<StoredBinding> parseStoredBinding(const QString& value)
{
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    // The kind is not checked here, so callers must handle unknown ones.
    return StoredBinding{value.left(colon), value.mid(colon + 1).toInt(nullptr, 10)};
}

SettingsStore::SettingsStore() = default;
// Defined here because unique_ptr needs the complete QSettings type to delete it.
SettingsStore::~SettingsStore() = default;

QSettings& SettingsStore::get()
{
    if (!m_settings) {
        // Built on first use: the object may exist before the application.
        m_settings = std::make_unique<QSettings>(appidentity::organization(), appidentity::application());
        m_sinceSync.start();
    } else if (m_sinceSync.hasExpired(kResyncMs)) {
        m_settings->sync();
        m_sinceSync.start();
    }
    return *m_settings;
}

} // namespace vesmira::bindings
