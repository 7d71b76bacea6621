#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

class QSettings;

// How writeSettings() puts the settings store's file on disk: never through
// QSettings' own write, which reports success for a file it could only write
// in part (it writes the last part when it closes the file, and does not
// check that this worked), and then stands in place of the whole old file.
namespace vesmira::settingsfile {

using Content = QMap<QString, QVariant>;

// The text of a settings file holding content, as QSettings writes it: a
// temporary copy written by QSettings, trusted only once it is read back
// whole (its last line ended, every key there). False, with the reason in
// *error.
bool serialise(const Content& content, QByteArray* text, QString* error);

// Replaces the file of store with text through the atomic writer, so any
// failure leaves the old file whole; then store, and every other store of
// this process on that file, reads it again. False, with the reason in
// *error.
bool replace(QSettings& store, const QByteArray& text, QString* error);

} // namespace vesmira::settingsfile
