#include "library/coverfinder.h"

#include "core/coredescriptor.h"
#include "foundation/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace vesmira {

namespace {

// The search order; `exists(folder, name)` answers for folder + name, where
// folder ends with "/".
template <typename Exists>
QString coverIn(const QString& romFolder, const QString& base, const CoreDescriptor* core, Exists exists)
{
    const QString beside = romFolder + QLatin1Char('/');
    const QString covers = romFolder + QLatin1String("/covers/");
    for (const char* extension : {".png", ".jpg", ".jpeg", ".webp"}) {
        const QString name = base + QLatin1String(extension);
        if (exists(beside, name))
            return beside + name;
        if (exists(covers, name))
            return covers + name;
    }
    if (core) {
        const QString downloaded = paths::coversDir() + QLatin1Char('/') + core->system + QLatin1Char('/');
        const QString name = base + QLatin1String(".png");
        if (exists(downloaded, name))
            return downloaded + name;
    }
    return {};
}

} // namespace

QString CoverFinder::coverFor(const QString& romFolder, const QString& baseName, const CoreDescriptor* core)
{
    return coverIn(romFolder, baseName, core,
                   [this](const QString& folder, const QString& name) { return listed(folder, name); });
}

bool CoverFinder::exists(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 && listed(path.left(slash + 1), path.mid(slash + 1));
}

bool CoverFinder::listed(const QString& folder, const QString& name)
{
    auto it = m_names.constFind(folder);
    if (it == m_names.constEnd()) {
        QSet<QString> names;
        QDirIterator list(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        while (list.hasNext()) {
            list.next();
            names.insert(list.fileName());
        }
        it = m_names.insert(folder, names);
    }
    return it->contains(name);
}

QString findCoverOnDisk(const QString& romFolder, const QString& baseName, const CoreDescriptor* core)
{
    return coverIn(romFolder, baseName, core, [](const QString& folder, const QString& name) {
        return QFileInfo::exists(folder + name);
    });
}

} // namespace vesmira
