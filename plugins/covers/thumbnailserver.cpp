/*
 * Builds listing and image URLs from a server root, a system folder and a kind folder; the root
 * comes from the stored setting or the default host, either way through http::serverRoot().
 */
#include "plugins/covers/thumbnailserver.h"
#include "foundation/appidentity.h"

#include "foundation/http.h"

#include <QSettings>

namespace vesmira {

QString thumbnailKindFolder(int kindIndex)
{
    switch (kindIndex) {
    case 1:
        return QStringLiteral("Named_Titles");
    case 2:
        return QStringLiteral("Named_Snaps");
    default:
        return QStringLiteral("Named_Boxarts");
    }
}

QString thumbnailDirKey(const QString& folder, const QString& kindFolder)
{
    return folder + QLatin1Char('|') + kindFolder;
}

QUrl thumbnailUrl(const QUrl& server, const QString& folder, const QString& kindFolder,
                  const QString& fileName)
{
    QUrl url = server;
    // One arg() call fills all three places, so a "%1" inside a name is not replaced in turn.
    // DecodedMode keeps "#", "?" and "%" in a name as part of the path.
    url.setPath(QStringLiteral("/%1/%2/%3").arg(folder, kindFolder, fileName), QUrl::DecodedMode);
    return url;
}

QString thumbnailServerKey()
{
    return QStringLiteral("thumbnailServer");
}

QString defaultThumbnailServer()
{
    return QStringLiteral("thumbnails.libretro.com");
}

QUrl thumbnailServerUrl(const QString& setting)
{
    // Pictures from a server nobody authenticated could be anyone's; only a
    // server on this machine may speak plain http.
    return http::serverRoot(setting);
}

QUrl thumbnailServerFromSettings()
{
    const QSettings settings(appidentity::organization(), appidentity::application());
    // The default replaces only an absent key; a stored empty text is passed on as it is.
    return thumbnailServerUrl(settings.value(thumbnailServerKey(), defaultThumbnailServer()).toString());
}

} // namespace vesmira
