#include "host/bindingstore.h"

namespace vesmira::bindings {

QString settingsKey(const QString& device, const QString& systemId, int id)
{
    const QString& group = id >= kFirstHotkeyId ? kSpecialGroup : systemId;
    return QStringLiteral("controls/%1/%2/%3").arg(device, group, QString::number(id));
}

std::optional<StoredBinding> parseStoredBinding(const QString& value)
{
    const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    return StoredBinding{value.left(colon), value.mid(colon + 1).toInt(nullptr, 10)};
}

} // namespace vesmira::bindings
