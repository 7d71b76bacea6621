#pragma once

#include "foundation/foundation_export.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSettings;

namespace vesmira {

// Writes values into the program's one settings store (organisation and
// application "Vesmira"), removing removedKeys (each with the keys below it)
// first, and makes sure the whole file reached the disk: the old file stays
// as it was unless the new one is whole. A write that did not succeed is
// logged and, when the write before it had succeeded, announced through
// SettingsWriteFailures, so the user hears of it once per run of failures
// rather than at every step of a slider. False when it failed; the changes
// then hold in memory for this run (see settingValue()) and go with the next
// write. GUI thread.
VESMIRA_FOUNDATION_EXPORT bool writeSettings(const QList<QPair<QString, QVariant>>& values,
                                             const QStringList& removedKeys = {});

// The value of key in store, or fallback, as this run knows it: a change
// whose write failed counts until the program ends. GUI thread.
VESMIRA_FOUNDATION_EXPORT QVariant settingValue(const QSettings& store, const QString& key,
                                                const QVariant& fallback = {});

// Where failed settings writes are announced, whichever part of the program
// made them; the object that talks to the user listens here.
class VESMIRA_FOUNDATION_EXPORT SettingsWriteFailures : public QObject
{
    Q_OBJECT
public:
    static SettingsWriteFailures& instance();

signals:
    // A whole sentence for the user.
    void failed(const QString& message);

private:
    SettingsWriteFailures() = default;
};

} // namespace vesmira
