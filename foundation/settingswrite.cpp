#include "foundation/settingswrite.h"
#include "foundation/appidentity.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace vesmira {

namespace {
bool lastWriteFailed = false;
} // namespace

SettingsWriteFailures& SettingsWriteFailures::instance()
{
    static SettingsWriteFailures failures;
    return failures;
}

bool writeSettings(const QList<QPair<QString, QVariant>>& values)
{
    QSettings store(appidentity::organization(), appidentity::application());
    for (const auto& [key, value] : values)
        store.setValue(key, value);
    // sync() writes the file now, through a temporary file renamed into
    // place, and tells in status() whether that worked.
    store.sync();
    const bool ok = store.status() == QSettings::NoError;
    if (!ok) {
        const QString file = QDir::toNativeSeparators(store.fileName());
        qWarning("Settings could not be written to %s", qPrintable(file));
        if (!lastWriteFailed) {
            emit SettingsWriteFailures::instance().failed(
                QStringLiteral("Your settings could not be saved to %1. Check that its folder can be written "
                               "and the disk has room; until then, changes last only until the program ends.")
                    .arg(file));
        }
    }
    lastWriteFailed = !ok;
    return ok;
}

} // namespace vesmira
