/*
 * Tells from a system id whether firmware is needed, whether an accepted file lies in the system
 * folder, and what to tell the user when none does. The questions all start with find() on one
 * static table, and a system without a row passes as having what it needs. Existence is the whole
 * test; file contents are not read.
 */
#include "library/bios.h"

#include "foundation/paths.h"

#include <QFileInfo>

namespace vesmira::bios {

const QList<Spec>& specs()
{
    // Built once, on the first call, and const from then on, so the pointers find() hands out into
    // it stay valid.
    static const QList<Spec> table = {
        {"psx",
         "Sony PlayStation",
         {"scph5500.bin", "scph5501.bin", "scph5502.bin", "scph1001.bin"},
         "Region BIOS matching the disc"},
        {"segacd",
         "Sega CD / Mega CD",
         {"bios_CD_U.bin", "bios_CD_E.bin", "bios_CD_J.bin"},
         "Genesis Plus GX BIOS names"},
        {"saturn", "Sega Saturn", {"sega_101.bin", "mpr-17933.bin", "saturn_bios.bin"}, "Beetle Saturn"},
        {"pcecd",
         "TurboGrafx-CD",
         {"syscard3.pce", "syscard2.pce", "syscard1.pce"},
         "Prefer Super System Card 3.0"},
        {"nds", "Nintendo DS", {"bios7.bin", "bios9.bin", "firmware.bin"}, "DeSmuME firmware files"},
        {"odyssey2", QStringLiteral("Odyssey\u00B2"), {"o2rom.bin"}, "O2EM"},
        {"coleco", "ColecoVision", {"coleco.rom"}, "Gearcoleco"},
        {"intellivision", "Intellivision", {"exec.bin", "grom.bin"}, "FreeIntv"},
        {"atari5200", "Atari 5200", {"5200.rom", "ATARIXL.ROM"}, "Atari800"},
        {"pcfx", "PC-FX", {"pcfx.rom"}, "Beetle PC-FX"},
    };
    return table;
}

const Spec* find(const QString& systemId)
{
    for (const Spec& spec : specs()) {
        if (spec.system.compare(systemId, Qt::CaseInsensitive) == 0)
            return &spec;
    }
    return nullptr;
}

bool required(const QString& systemId)
{
    return find(systemId) != nullptr;
}

namespace {

// Cores open the exact file name, so the test is an exact existence check of
// each name directly in the system folder.
bool anyFilePresent(const Spec& spec)
{
    const QString folder = paths::systemDir();
    for (const QString& file : spec.files) {
        if (QFileInfo::exists(folder + "/" + file))
            return true;
    }
    return false;
}

} // namespace

bool present(const QString& systemId)
{
    const Spec* spec = find(systemId);
    return !spec || anyFilePresent(*spec);
}

bool missing(const QString& systemId)
{
    return !present(systemId);
}

QString warning(const QString& systemId)
{
    const Spec* spec = find(systemId);
    if (!spec || anyFilePresent(*spec))
        return {};
    // Both values go in through one arg() call, so a "%2" inside the name would not be taken for a
    // placeholder. For "coleco" the brackets hold "coleco.rom"; for "nds" they hold three names
    // joined by commas.
    return QStringLiteral("%1 needs a BIOS file in the system folder (%2).")
        .arg(spec->name, spec->files.join(", "));
}

} // namespace vesmira::bios
