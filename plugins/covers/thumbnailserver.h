#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The thumbnail server's layout: the three kinds of image, their folders and
// where the server is; a system's own folder names are core/systemdatabases.h.
// Pure functions, except thumbnailServerFromSettings(), which reads the
// settings store.
namespace vesmira {

// 0 box art, 1 title screen, 2 in-game snapshot; any other index box art.
QString thumbnailKindFolder(int kindIndex);

// "<folder>|<kind folder>": one listing on the server.
QString thumbnailDirKey(const QString& folder, const QString& kindFolder);

// server + "/<folder>/<kind folder>/" (the listing) when fileName is empty,
// else server + "/<folder>/<kind folder>/<file name>"; names are set
// decoded, so the URL encodes blanks and the like itself.
QUrl thumbnailUrl(const QUrl& server, const QString& folder, const QString& kindFolder,
                  const QString& fileName);

// Settings key of the server ("host", "host:port", or "scheme://host[:port]").
QString thumbnailServerKey();
QString defaultThumbnailServer();

// The server's root URL for a setting value; empty (invalid) when refused:
// anything but https, except plain http to a loopback address, and any user
// info, path, query or fragment of its own.
QUrl thumbnailServerUrl(const QString& setting);

// thumbnailServerUrl() of the stored setting, or of the default.
QUrl thumbnailServerFromSettings();

} // namespace vesmira
