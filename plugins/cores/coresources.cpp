#include "plugins/cores/coresources.h"

#include "app/settingskeys.h"
#include "core/coreregistry.h"

#include <QHostAddress>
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

namespace {

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QString baseUrl(const QString& hostSetting)
{
    const QString value = hostSetting.trimmed();
    if (value.isEmpty())
        return {};
    const QUrl url(value.contains(QLatin1String("://")) ? value : QStringLiteral("https://") + value,
                   QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return {};
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return {};
    const QString scheme = url.scheme().toLower();
    // Downloaded code runs in the program: only an authenticated server may
    // deliver it, or a server on this machine.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(url.host())))
        return {};
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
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
    const QSettings settings(settingskeys::org(), settingskeys::app());
    return baseUrls({settings.value(primaryHostKey(), defaultPrimaryHost()).toString(),
                     settings.value(fallbackHostKey(), defaultFallbackHost()).toString()});
}

QString archiveUrl(const QString& base, const QString& fileName)
{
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
    return !fileName.isEmpty() && coreFileNames().contains(fileName);
}

} // namespace vesmira::coresources
