/*
 * Turns the two build-server host settings into archive addresses and decides which library names
 * may be downloaded. A host setting passes through baseUrl(), which yields an empty string when
 * refused, and baseUrls() drops those, so callers get zero to two usable addresses, primary first.
 * Nothing is cached: settings and core table are read anew on each call.
 */
#include "plugins/cores/coresources.h"
#include "foundation/appidentity.h"

#include "core/coreregistry.h"
#include "foundation/http.h"

#include <QSettings>
#include <QUrl>

namespace vesmira::coresources {

QString primaryHostKey()
{
    return QStringLiteral("coreServerHost");
}

QString fallbackHostKey()
{
    return QStringLiteral("coreFallbackHost");
}

QString defaultPrimaryHost()
{
    return QStringLiteral("buildbot.libretro.com");
}

QString defaultFallbackHost()
{
    return QStringLiteral("cores.vesmira.app");
}

QString archiveFolder()
{
    return QStringLiteral("/nightly/linux/x86_64/latest");
}

QString baseUrl(const QString& hostSetting)
{
    // Downloaded code runs in the program: only an authenticated server may
    // deliver it, or a server on this machine.
    QUrl base = http::serverRoot(hostSetting);
    if (!base.isValid())
        return {};
    // Set only after the validity check, so a refused setting cannot turn into a bare path that
    // looks like an address.
    base.setPath(archiveFolder());
    return base.toString();
}

QStringList baseUrls(const QStringList& hostSettings)
{
    QStringList urls;
    for (const QString& setting : hostSettings) {
        const QString url = baseUrl(setting);
        if (!url.isEmpty())
            urls << url;
    }
    return urls;
}

QStringList sourcesFromSettings()
{
    const QSettings settings(appidentity::organization(), appidentity::application());
    // The default applies only while the key is absent; a stored value, even an empty one, is used
    // as it stands.
    return baseUrls({settings.value(primaryHostKey(), defaultPrimaryHost()).toString(),
                     settings.value(fallbackHostKey(), defaultFallbackHost()).toString()});
}

QString archiveUrl(const QString& base, const QString& fileName)
{
    // The name is appended unescaped: base ".../latest" and file "a.so" give
    // ".../latest/a.so.zip".
    return base + QLatin1Char('/') + fileName + QStringLiteral(".zip");
}

QStringList coreFileNames()
{
    QStringList names;
    for (const CoreDescriptor& core : CoreRegistry::uniqueByFileBase())
        names << CoreRegistry::coreFileName(core);
    return names;
}

bool isCoreFileName(const QString& fileName)
{
    // Exact, case-sensitive match on the whole name.
    return !fileName.isEmpty() && coreFileNames().contains(fileName);
}

} // namespace vesmira::coresources
