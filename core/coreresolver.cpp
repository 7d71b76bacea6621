/*
 * Turns a ROM path and an optional preferred core into an ordered list of cores to try, then
 * checks that list against the library files on disk. Both steps rely on CoreRegistry and keep no
 * state.
 */
#include "core/coreresolver.h"

#include "core/coreregistry.h"

#include <QFileInfo>
#include <QSet>

namespace vesmira {

QList<const CoreDescriptor*> CoreResolver::candidates(const QString& romPath, const QString& preferredCoreId)
{
    QList<const CoreDescriptor*> result;
    QSet<QString> listed;
    const auto add = [&](const CoreDescriptor* core) {
        // Accepts null, since byId() and coreForRom() return it when nothing matches.
        if (core && !listed.contains(core->id)) {
            listed.insert(core->id);
            result.append(core);
        }
    };

    if (!preferredCoreId.isEmpty())
        add(CoreRegistry::byId(preferredCoreId));
    add(CoreRegistry::coreForRom(romPath));
    // Brings in the alternatives: game.nes with nestopia preferred gives nestopia, then fceumm.
    for (const CoreDescriptor* core : CoreRegistry::allByExtension(QFileInfo(romPath).suffix()))
        add(core);
    return result;
}

QString CoreResolver::missingFile(const QString& romPath, const QString& preferredCoreId,
                                  const QString& coresDir)
{
    const QList<const CoreDescriptor*> cores = candidates(romPath, preferredCoreId);
    if (cores.isEmpty())
        return {};
    for (const CoreDescriptor* core : cores) {
        // resolveCorePath() returns a path even when no file exists, so existence is tested here.
        if (QFileInfo::exists(CoreRegistry::resolveCorePath(coresDir, *core)))
            return {};
    }
    return CoreRegistry::coreFileName(*cores.first());
}

} // namespace vesmira
