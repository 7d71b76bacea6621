#pragma once

#include "foundation/foundation_export.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vesmira {

// Writes values into the program's one settings store (organisation and
// application "Vesmira") and makes sure they reached its file. A write that
// did not is logged and, when the write before it had succeeded, announced
// through SettingsWriteFailures, so the user hears of it once per run of
// failures rather than at every step of a slider. False when it failed; the
// values still hold in memory for this run. GUI thread.
VESMIRA_FOUNDATION_EXPORT bool writeSettings(const QList<QPair<QString, QVariant>>& values);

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
