#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

class QSettings;

// How writeSettings() puts the settings store's file on disk: never through
// QSettings' own write over the file, which reports success for a file it
// could only write in part and then stands in place of the whole old file.
namespace vesmira::settingsfile {

using Content = QMap<QString, QVariant>;

// Makes content the file of store: QSettings writes the new file beside the
// old one, under a hidden name, and it is read back; only a whole copy (its
// last line ended, every key QSettings wrote there) takes the old file's
// place, through the atomic writer, so any failure leaves the old file whole.
// A key QSettings cannot write back (a blank one a hand-edited file may hold)
// is left out, and the rest saved. Then store, and every other store of this
// process on that file, reads it again. False, with the reason in *error and
// the system's error number behind it, when there is one, in *systemError.
bool write(QSettings& store, const Content& content, QString* error, int* systemError);

} // namespace vesmira::settingsfile
