#include "plugins/covers/thumbnailserver.h"

#include "app/settingskeys.h"
#include "foundation/http.h"

#include <QHash>
#include <QSettings>

namespace vesmira {

namespace {

using FolderTable = QHash<QString, QStringList>;

// Built on first use (thread-safe static) and only read afterwards.
const FolderTable& folderTable()
{
    static const FolderTable table{
        {QStringLiteral("gba"), {QStringLiteral("Nintendo - Game Boy Advance")}},
        {QStringLiteral("gb"),
         {QStringLiteral("Nintendo - Game Boy Color"), QStringLiteral("Nintendo - Game Boy")}},
        {QStringLiteral("nes"), {QStringLiteral("Nintendo - Nintendo Entertainment System")}},
        {QStringLiteral("snes"), {QStringLiteral("Nintendo - Super Nintendo Entertainment System")}},
        {QStringLiteral("genesis"), {QStringLiteral("Sega - Mega Drive - Genesis")}},
        {QStringLiteral("sms"), {QStringLiteral("Sega - Master System - Mark III")}},
        {QStringLiteral("gg"), {QStringLiteral("Sega - Game Gear")}},
        {QStringLiteral("sg1000"), {QStringLiteral("Sega - SG-1000")}},
        {QStringLiteral("sega32x"), {QStringLiteral("Sega - 32X")}},
        {QStringLiteral("atari2600"), {QStringLiteral("Atari - 2600")}},
        {QStringLiteral("atari7800"), {QStringLiteral("Atari - 7800")}},
        {QStringLiteral("lynx"), {QStringLiteral("Atari - Lynx")}},
        {QStringLiteral("ngp"),
         {QStringLiteral("SNK - Neo Geo Pocket Color"), QStringLiteral("SNK - Neo Geo Pocket")}},
        {QStringLiteral("pce"), {QStringLiteral("NEC - PC Engine - TurboGrafx 16")}},
        {QStringLiteral("vb"), {QStringLiteral("Nintendo - Virtual Boy")}},
        {QStringLiteral("wswan"),
         {QStringLiteral("Bandai - WonderSwan Color"), QStringLiteral("Bandai - WonderSwan")}},
        {QStringLiteral("odyssey2"), {QStringLiteral("Magnavox - Odyssey2")}},
        {QStringLiteral("vectrex"), {QStringLiteral("GCE - Vectrex")}},
        {QStringLiteral("coleco"), {QStringLiteral("Coleco - ColecoVision")}},
        {QStringLiteral("intellivision"), {QStringLiteral("Mattel - Intellivision")}},
        {QStringLiteral("atari5200"), {QStringLiteral("Atari - 5200")}},
        {QStringLiteral("segacd"), {QStringLiteral("Sega - Mega-CD - Sega CD")}},
        {QStringLiteral("pcecd"), {QStringLiteral("NEC - PC Engine CD - TurboGrafx-CD")}},
        {QStringLiteral("psx"), {QStringLiteral("Sony - PlayStation")}},
        {QStringLiteral("saturn"), {QStringLiteral("Sega - Saturn")}},
        {QStringLiteral("pcfx"), {QStringLiteral("NEC - PC-FX")}},
        {QStringLiteral("n64"), {QStringLiteral("Nintendo - Nintendo 64")}},
        {QStringLiteral("nds"), {QStringLiteral("Nintendo - Nintendo DS")}},
        {QStringLiteral("psp"), {QStringLiteral("Sony - PlayStation Portable")}},
        {QStringLiteral("gc"), {QStringLiteral("Nintendo - GameCube")}},
    };
    return table;
}

} // namespace

QStringList systemDatabaseNames(const QString& systemId)
{
    return folderTable().value(systemId);
}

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
    const QSettings settings(settingskeys::org(), settingskeys::app());
    return thumbnailServerUrl(settings.value(thumbnailServerKey(), defaultThumbnailServer()).toString());
}

} // namespace vesmira
