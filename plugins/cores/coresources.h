#pragma once

#include <QString>
#include <QStringList>

// Where core archives come from and which names may be asked for. Pure
// functions, except sourcesFromSettings(), which reads the settings store and
// therefore belongs on the GUI thread.
namespace vesmira::coresources {

// Settings keys of the two build-server hosts ("host" or "host:port"; a full
// "scheme://host[:port]" is also read, for a local server).
QString primaryHostKey();
QString fallbackHostKey();
QString defaultPrimaryHost();
QString defaultFallbackHost();

// The same layout on both servers.
QString archiveFolder();

// "https://<host>/nightly/linux/x86_64/latest" for one host setting; empty
// when the value is refused: anything but https, except plain http to a
// loopback address, and any user info, path, query or fragment of its own.
QString baseUrl(const QString& hostSetting);

// baseUrl() of each setting in order, refused ones left out.
QStringList baseUrls(const QStringList& hostSettings);

// The primary's and the fallback's base URLs from the settings store.
QStringList sourcesFromSettings();

// base + "/" + the library file name + ".zip".
QString archiveUrl(const QString& base, const QString& fileName);

// One library file name per distinct core library of the core table, in
// table order.
QStringList coreFileNames();

// True only for a name that coreFileNames() holds; nothing else may become a
// download or a file in the cores folder.
bool isCoreFileName(const QString& fileName);

} // namespace vesmira::coresources
