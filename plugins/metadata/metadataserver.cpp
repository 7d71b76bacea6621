/*
 * Turns the stored server setting into the address of a metadata file and names the place of its
 * local copy. The host passes through serverBase(), and the result, which may be empty, is the
 * base that datUrl() takes. The same kind and database then name the cached file.
 */
#include "plugins/metadata/metadataserver.h"
#include "foundation/appidentity.h"

#include "foundation/http.h"
#include "foundation/paths.h"

#include <QSettings>

namespace vesmira::metadata {

QString serverHostKey()
{
    return QStringLiteral("metadataServerHost");
}

QString defaultServerHost()
{
    return QStringLiteral("raw.githubusercontent.com");
}

QString serverBase(const QString& hostSetting)
{
    // The files name the titles that replace the library's own: only an
    // authenticated server, or one on this machine, may deliver them.
    const QUrl root = http::serverRoot(hostSetting);
    return root.isValid() ? root.toString() : QString();
}

QString baseFromSettings()
{
    const QSettings settings(appidentity::organization(), appidentity::application());
    return serverBase(settings.value(serverHostKey(), defaultServerHost()).toString());
}

QUrl datUrl(const QString& base, const QString& database, const QString& kind)
{
    if (base.isEmpty())
        return {};
    QUrl url(base);
    // DecodedMode takes the path literally: a percent sign in a name is data, and blanks are
    // encoded by QUrl itself.
    url.setPath(QStringLiteral("/libretro/libretro-database/master/metadat/%1/%2.dat").arg(kind, database),
                QUrl::DecodedMode);
    return url;
}

QString datCachePath(const QString& kind, const QString& database)
{
    return paths::metadataCacheDir() + QLatin1Char('/') + kind + QLatin1Char('/') + database +
           QStringLiteral(".dat");
}

} // namespace vesmira::metadata
