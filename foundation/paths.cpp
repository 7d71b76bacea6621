#include "foundation/paths.h"
#include "foundation/appidentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QUrl>

namespace vesmira {

namespace paths {

QString coreLibraryFileName(const QString& fileBase)
{
    return fileBase + QLatin1String(coreLibrarySuffix);
}

QString userDataDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString saveDir()
{
    return userDataDir() + "/saves";
}

QString systemDir()
{
    return userDataDir() + "/system";
}

QString statesDir()
{
    return userDataDir() + "/states";
}

QString gameStatesDir(const QString& systemId, const QString& romStem)
{
    // "." and ".." would name the system's folder or the one above it
    // ("...md" has the base name ".."), where every such game of every
    // system would meet: their dots are written percent-encoded instead.
    // Every other base name is the folder's name as it is.
    const bool onlyDots = (romStem == QLatin1String(".") || romStem == QLatin1String(".."));
    const QString folder =
        onlyDots ? QString(romStem).replace(QLatin1Char('.'), QLatin1String("%2E")) : romStem;
    return statesDir() + "/" + systemId + "/" + folder;
}

QString screenshotsDir()
{
    return userDataDir() + "/screenshots";
}

QString coversDir()
{
    return userDataDir() + "/covers";
}

QString romsDir()
{
    return userDataDir() + "/roms";
}

QString userCoresDir()
{
    return userDataDir() + "/cores";
}

QString metadataCacheDir()
{
    return userDataDir() + "/metadata";
}

QString libraryDbPath()
{
    return userDataDir() + "/library.sqlite";
}

QString logFilePath()
{
    return userDataDir() + "/vesmira.log";
}

QString bundledCoresDir()
{
    return QCoreApplication::applicationDirPath() + "/cores";
}

QString defaultCoresDir()
{
    return bundledCoresDir();
}

QString appName()
{
    return appidentity::application();
}

void ensureUserDirectories()
{
    const QString root = userDataDir();
    QDir().mkpath(root);
    for (const char* sub : {"/saves", "/system", "/states", "/screenshots", "/covers", "/roms", "/cores",
                            "/metadata", "/updates"})
        QDir().mkpath(root + sub);
}

namespace {

void addSearchDirOnce(QStringList& dirs, const QString& dir)
{
    if (dir.isEmpty())
        return;
    const QString cleaned = QDir::cleanPath(dir);
    // Exact: folders that differ only by letter case are two folders here.
    if (!dirs.contains(cleaned))
        dirs.append(cleaned);
}

} // namespace

QStringList coreSearchDirs(const QString& extra)
{
    QStringList dirs;
    addSearchDirOnce(dirs, extra);
    addSearchDirOnce(dirs, bundledCoresDir());
    addSearchDirOnce(dirs, userCoresDir());
    return dirs;
}

// Native paths here are UTF-8 byte strings with "/" as the only separator, so
// the conversions are plain UTF-8 coding. A backslash is an ordinary file-name
// character on this system and stays as it is. The standard library's UTF-16
// conversions would throw on text a file name cannot hold; nothing may throw
// across our boundaries.
std::filesystem::path toFs(const QString& text)
{
    return std::filesystem::path(text.toStdString());
}

QString fromFs(const std::filesystem::path& path)
{
    return QString::fromStdString(path.native());
}

std::string toUtf8(const std::filesystem::path& path)
{
    return path.native();
}

} // namespace paths

QString localPath(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (url.isLocalFile())
        return url.toLocalFile();
    return text;
}

} // namespace vesmira
