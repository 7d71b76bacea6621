#pragma once

#include <QString>
#include <QUrl>

// Where the metadata database files come from and where their copies are
// kept. Pure functions, except baseFromSettings(), which reads the settings
// store and so belongs on the GUI thread.
namespace vesmira::metadata {

// Settings key of the database server ("host" or "host:port"; a full
// "scheme://host[:port]" is also read, for a local server) and its default.
QString serverHostKey();
QString defaultServerHost();

// "https://host[:port]" for a host setting; empty when refused: anything but
// https, except plain http to a loopback address, and any user info, path,
// query or fragment of its own.
QString serverBase(const QString& hostSetting);
QString baseFromSettings();

// base + "/libretro/libretro-database/master/metadat/<kind>/<database>.dat";
// blanks of the database name travel percent-encoded. Invalid for an empty base.
QUrl datUrl(const QString& base, const QString& database, const QString& kind);

// <metadata folder>/<kind>/<database>.dat
QString datCachePath(const QString& kind, const QString& database);

} // namespace vesmira::metadata
