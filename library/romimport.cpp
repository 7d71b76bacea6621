#include "library/romimport.h"

#include "core/coreregistry.h"
#include "library/filecopy.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace vesmira {

namespace {

// Inside the root folder itself, not merely sharing its first characters
// ("roms-old/x" is not inside "roms"). Exact comparison: this file system
// tells names apart by letter case.
bool liesInside(const QString& cleanPath, const QString& cleanRoot)
{
    if (cleanPath == cleanRoot)
        return true;
    const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
    return cleanPath.startsWith(prefix);
}

// A cue sheet's track files share its base name (Game.cue: Game.bin,
// GAME.SUB); its text is not read. The name match ignores case because cue
// sheets are written by tools that disagree on it.
void copyCueCompanions(const QFileInfo& cue, const QString& targetFolder)
{
    const QString base = cue.completeBaseName();
    const QString cuePath = cue.absoluteFilePath();
    QDirIterator it(cue.absolutePath(), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo companion = it.fileInfo();
        if (companion.absoluteFilePath() == cuePath)
            continue;
        if (companion.completeBaseName().compare(base, Qt::CaseInsensitive) != 0)
            continue;
        const QString target = targetFolder + "/" + companion.fileName();
        if (!QFileInfo::exists(target))
            copyFileAtomically(path, target);
    }
}

} // namespace

QString copyRomIntoLibrary(const QString& sourcePath, const QString& libraryRoot)
{
    const QFileInfo source(sourcePath);
    if (!source.isFile())
        return {};
    const CoreDescriptor* core = CoreRegistry::coreForRom(source.absoluteFilePath());
    if (!core)
        return {};

    const QString root = QDir::cleanPath(libraryRoot);
    const QString cleanSource = QDir::cleanPath(source.absoluteFilePath());
    if (liesInside(cleanSource, root))
        return cleanSource;

    const QString targetFolder = root + "/" + core->system;
    QDir().mkpath(targetFolder);
    const QString target = targetFolder + "/" + source.fileName();
    // A file of that name stands for the copy; it is never replaced.
    if (!QFileInfo::exists(target) && !copyFileAtomically(cleanSource, target))
        return {};
    if (source.suffix().compare(QLatin1String("cue"), Qt::CaseInsensitive) == 0)
        copyCueCompanions(source, targetFolder);
    return target;
}

int importRomsFromPath(const QString& sourcePath, const QString& libraryRoot, std::atomic<bool>* stop,
                       const std::function<void(int)>& progress)
{
    const QFileInfo source(sourcePath);
    if (!source.exists())
        return 0;
    if (source.isFile()) {
        if (copyRomIntoLibrary(source.absoluteFilePath(), libraryRoot).isEmpty())
            return 0;
        if (progress)
            progress(1);
        return 1;
    }
    QDirIterator it(source.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (!(stop && stop->load()) && it.hasNext()) {
        if (copyRomIntoLibrary(it.next(), libraryRoot).isEmpty())
            continue;
        ++count;
        if (progress)
            progress(count);
    }
    return count;
}

} // namespace vesmira
