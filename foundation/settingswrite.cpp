#include "foundation/settingswrite.h"
#include "foundation/appidentity.h"
#include "foundation/settingsfile.h"

#include <QDir>
#include <QMap>
#include <QSettings>

#include <cerrno>
#include <optional>

namespace vesmira {

namespace {

bool lastWriteFailed = false;

// Changes not yet on disk, by key; no value stands for a removal of the key
// and every key below it.
QMap<QString, std::optional<QVariant>> unsaved;

bool isAtOrBelow(const QString& key, const QString& group)
{
    return key.startsWith(group) && (key.size() == group.size() || key.at(group.size()) == QLatin1Char('/'));
}

void keepUnsaved(const QList<QPair<QString, QVariant>>& values, const QStringList& removedKeys)
{
    for (const QString& group : removedKeys) {
        unsaved.removeIf([&](const auto& change) { return isAtOrBelow(change.key(), group); });
        unsaved.insert(group, std::nullopt);
    }
    for (const auto& [key, value] : values)
        unsaved.insert(key, value);
}

// Removals first: a value set after a removal is never below it any more.
void applyUnsaved(settingsfile::Content& content)
{
    for (auto change = unsaved.cbegin(); change != unsaved.cend(); ++change) {
        if (!change->has_value())
            content.removeIf([&](const auto& entry) { return isAtOrBelow(entry.key(), change.key()); });
    }
    for (auto change = unsaved.cbegin(); change != unsaved.cend(); ++change) {
        if (change->has_value())
            content.insert(change.key(), **change);
    }
}

// Names the cause where there is one to name, instead of guessing at it.
QString failureText(const QString& file, const QString& error, int systemError)
{
    if (systemError == ENOSPC || systemError == EDQUOT)
        return QStringLiteral(
                   "Your settings could not be saved to %1: the disk is full. Free some space; until "
                   "then, changes last only until the program ends.")
            .arg(file);
    // The reason sits inside the sentence, in brackets: its own full stop goes.
    QString reason = error;
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return QStringLiteral(
               "Your settings could not be saved to %1 (%2). Until this is mended, changes last only "
               "until the program ends.")
        .arg(file, reason);
}

} // namespace

SettingsWriteFailures& SettingsWriteFailures::instance()
{
    static SettingsWriteFailures failures;
    return failures;
}

bool writeSettings(const QList<QPair<QString, QVariant>>& values, const QStringList& removedKeys)
{
    keepUnsaved(values, removedKeys);
    QSettings store(appidentity::organization(), appidentity::application());
    // The file holds the user's own values; system-wide defaults stay where
    // they are.
    store.setFallbacksEnabled(false);
    settingsfile::Content content;
    for (const QString& key : store.allKeys()) {
        // A line "=1" edited in by hand gives a blank key, which QSettings
        // can neither read nor write: it goes, and the rest is saved.
        if (!key.isEmpty())
            content.insert(key, store.value(key));
    }
    applyUnsaved(content);
    QString error;
    int systemError = 0;
    const bool ok = settingsfile::write(store, content, &error, &systemError);
    if (ok) {
        unsaved.clear();
    } else {
        const QString file = QDir::toNativeSeparators(store.fileName());
        qWarning("Settings could not be written to %s: %s", qPrintable(file), qPrintable(error));
        if (!lastWriteFailed)
            emit SettingsWriteFailures::instance().failed(failureText(file, error, systemError));
    }
    lastWriteFailed = !ok;
    return ok;
}

QVariant settingValue(const QSettings& store, const QString& key, const QVariant& fallback)
{
    if (unsaved.isEmpty())
        return store.value(key, fallback);
    // A change kept below a removal came after it (keepUnsaved() drops the
    // earlier ones), so the key's own change wins.
    const auto own = unsaved.constFind(key);
    if (own != unsaved.cend())
        return own->value_or(fallback);
    for (auto change = unsaved.cbegin(); change != unsaved.cend(); ++change) {
        if (!change->has_value() && isAtOrBelow(key, change.key()))
            return fallback;
    }
    return store.value(key, fallback);
}

} // namespace vesmira
