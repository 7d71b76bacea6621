/*
 * Answers lookups over the core table, either by scanning all() in row order or through an
 * extension index built from it on first use. The index holds pointers to the elements of the list
 * behind all(), so that list must not change once the index exists. Library paths combine a row's
 * file base with the folders that paths supplies.
 */
#include "core/coreregistry.h"

#include "foundation/paths.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace vesmira {

namespace {

// The field is a pointer to a QString member, so one scan serves both ids and systems. Where rows
// tie, the earlier wins: "NES" as a system gives the fceumm row, not nestopia.
template <typename Field> const CoreDescriptor* firstMatchIgnoringCase(const QString& key, Field field)
{
    for (const CoreDescriptor& core : CoreRegistry::all()) {
        if (QString::compare(core.*field, key, Qt::CaseInsensitive) == 0)
            return &core;
    }
    return nullptr;
}

// Unlike the lookup above, this compares letter case exactly. For fileBase, the rows genesis, sms,
// gg, sg1000 and segacd collapse into genesis, the first of them.
template <typename Field> QList<CoreDescriptor> firstOfEach(Field field)
{
    QList<CoreDescriptor> result;
    QSet<QString> seen;
    for (const CoreDescriptor& core : CoreRegistry::all()) {
        if (!seen.contains(core.*field)) {
            seen.insert(core.*field);
            result.append(core);
        }
    }
    return result;
}

// Every extension of the table, with leading dot and in lower case, to the
// rows that play it; built once, on first use. Rows sharing one library
// file (one core serving several systems) would load the same library
// twice, so only the first of them is listed.
const QHash<QString, QList<const CoreDescriptor*>>& coresByExtension()
{
    static const QHash<QString, QList<const CoreDescriptor*>> table = [] {
        QHash<QString, QList<const CoreDescriptor*>> byExtension;
        QHash<QString, QSet<QString>> fileBases;
        // Iterating by reference matters: the address of a copy would dangle after the loop step.
        for (const CoreDescriptor& core : CoreRegistry::all()) {
            for (const QString& extension : core.extensions) {
                // The seen set is kept per extension, so one library can still be listed under
                // both .md and .cue.
                QSet<QString>& seen = fileBases[extension];
                if (!seen.contains(core.fileBase)) {
                    seen.insert(core.fileBase);
                    byExtension[extension].append(&core);
                }
            }
        }
        return byExtension;
    }();
    return table;
}

} // namespace

const CoreDescriptor* CoreRegistry::byId(const QString& id)
{
    return firstMatchIgnoringCase(id, &CoreDescriptor::id);
}

const CoreDescriptor* CoreRegistry::bySystem(const QString& system)
{
    return firstMatchIgnoringCase(system, &CoreDescriptor::system);
}

QList<const CoreDescriptor*> CoreRegistry::allByExtension(const QString& extension)
{
    // The index keys are lower case with a dot, so "SFC" becomes "sfc", then ".sfc". An empty
    // argument becomes ".", which no row lists, and gives an empty list.
    QString wanted = extension.toLower();
    if (!wanted.startsWith(QLatin1Char('.')))
        wanted.prepend(QLatin1Char('.'));
    return coresByExtension().value(wanted);
}

const CoreDescriptor* CoreRegistry::byExtension(const QString& extension)
{
    // Row order picks the default: .iso gives ppsspp, whose row stands before dolphin.
    const QList<const CoreDescriptor*> cores = allByExtension(extension);
    return cores.isEmpty() ? nullptr : cores.first();
}

QList<CoreDescriptor> CoreRegistry::uniqueBySystem()
{
    return firstOfEach(&CoreDescriptor::system);
}

QList<CoreDescriptor> CoreRegistry::uniqueByFileBase()
{
    return firstOfEach(&CoreDescriptor::fileBase);
}

QString CoreRegistry::coreFileName(const CoreDescriptor& core)
{
    return paths::coreLibraryFileName(core.fileBase);
}

QString CoreRegistry::resolveCorePath(const QString& coresDir, const CoreDescriptor& core)
{
    const QString fileName = coreFileName(core);
    const QStringList dirs = paths::coreSearchDirs(coresDir);
    // Folder order is precedence: a library in an earlier folder hides one of the same name in a
    // later folder.
    for (const QString& dir : dirs) {
        const QFileInfo candidate(dir + QLatin1Char('/') + fileName);
        if (candidate.exists())
            return candidate.absoluteFilePath();
    }
    // The search list always holds at least the bundled and the user folder.
    return dirs.value(0) + QLatin1Char('/') + fileName;
}

QStringList CoreRegistry::romNameFilters()
{
    QStringList patterns;
    for (const CoreDescriptor& core : all()) {
        for (const QString& extension : core.extensions) {
            const QString pattern = QLatin1Char('*') + extension;
            // Rows share extensions, as both nes rows do with .nes; each pattern is listed once,
            // at its first place.
            if (!patterns.contains(pattern))
                patterns.append(pattern);
        }
    }
    return {QStringLiteral("Emulator ROMs (%1)").arg(patterns.join(QLatin1Char(' '))),
            QStringLiteral("All files (*)")};
}

} // namespace vesmira
