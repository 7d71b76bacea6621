/*
 * Gathers what can be shown about cores, library versions and folders, and opens those folders.
 * The cores folder comes from the caller with each call. When it is empty, folder texts and folder
 * opening use the bundled folder, while the search for core files receives the empty value
 * unchanged.
 */
#include "app/installationfacts.h"

#include "core/coreregistry.h"
#include "foundation/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <SDL3/SDL_version.h>

namespace vesmira::installation {

namespace {

QString coresDirOrBundled(const QString& coresDir)
{
    return coresDir.isEmpty() ? paths::bundledCoresDir() : coresDir;
}

bool coreReady(const CoreDescriptor& core, const QString& coresDir)
{
    // A resolved path alone does not count as ready; the file must exist at this moment.
    return QFileInfo::exists(CoreRegistry::resolveCorePath(coresDir, core));
}

QString statusOf(const CoreDescriptor& core, const QString& coresDir)
{
    const QString file = CoreRegistry::coreFileName(core);
    return coreReady(core, coresDir)
               ? QStringLiteral("Ready \u2014 %1").arg(file)
               : QStringLiteral("Missing \u2014 put %1 next to the app in cores/").arg(file);
}

} // namespace

QString coreStatus(const QString& coreId, const QString& coresDir)
{
    const CoreDescriptor* core = CoreRegistry::byId(coreId);
    // byId() can give null, so the pointer is tested before statusOf() takes a reference to it.
    return core ? statusOf(*core, coresDir) : QStringLiteral("Unknown core");
}

QVariantList coreSummaries(const QString& coresDir)
{
    QVariantList list;
    for (const CoreDescriptor& core : CoreRegistry::uniqueByFileBase()) {
        // "status" goes through coreStatus(), which finds the core again by id and checks the disk
        // separately from "ready".
        list.append(QVariantMap{{QStringLiteral("id"), core.id},
                                {QStringLiteral("label"), core.name},
                                {QStringLiteral("system"), core.systemName},
                                {QStringLiteral("fileName"), CoreRegistry::coreFileName(core)},
                                {QStringLiteral("ready"), coreReady(core, coresDir)},
                                {QStringLiteral("status"), coreStatus(core.id, coresDir)}});
    }
    return list;
}

QString sdlVersionText(int version)
{
    // SDL packs its version as major * 1000000 + minor * 1000 + patch: 3002010 gives 3, then 3002
    // % 1000 = 2, then 10, so "3.2.10".
    return QStringLiteral("%1.%2.%3").arg(version / 1000000).arg((version / 1000) % 1000).arg(version % 1000);
}

QVariantMap aboutInfo(const QString& coresDir)
{
    // qVersion() and SDL_GetVersion() report the libraries loaded at run time, which may differ
    // from the headers built against.
    return {{QStringLiteral("appVersion"), QCoreApplication::applicationVersion()},
            {QStringLiteral("qtVersion"), QString::fromLatin1(qVersion())},
            {QStringLiteral("sdlVersion"), sdlVersionText(SDL_GetVersion())},
            {QStringLiteral("coresDir"), coresDirOrBundled(coresDir)},
            {QStringLiteral("userDataDir"), paths::userDataDir()},
            {QStringLiteral("romsDir"), paths::romsDir()}};
}

QString userFolder(const QString& kind, const QString& coresDir)
{
    // Holds functions rather than paths: the table is built once, yet a path is asked for at each
    // call and only for the matching kind.
    static const QList<std::pair<QString, QString (*)()>> fixed = {
        {"system", paths::systemDir}, {"saves", paths::saveDir},
        {"states", paths::statesDir}, {"screenshots", paths::screenshotsDir},
        {"covers", paths::coversDir}, {"roms", paths::romsDir},
        {"log", paths::logFilePath},
    };
    // Kept out of the table because it depends on coresDir, and the table's functions take no
    // argument.
    if (kind == QLatin1String("cores"))
        return coresDirOrBundled(coresDir);
    for (const auto& [name, folder] : fixed) {
        if (kind == name)
            return folder();
    }
    return paths::userDataDir();
}

void openUserFolder(const QString& kind, const QString& coresDir)
{
    const bool isLog = kind == QLatin1String("log");
    const QString target = userFolder(kind, coresDir);
    // "log" names a file, so its parent is what gets created; mkpath() on the target itself would
    // put a directory in the log file's place.
    const QString folder = isLog ? QFileInfo(target).absolutePath() : target;
    QDir().mkpath(folder);
    const QString opened = isLog && QFileInfo::exists(target) ? target : folder;
    QDesktopServices::openUrl(QUrl::fromLocalFile(opened));
}

} // namespace vesmira::installation
