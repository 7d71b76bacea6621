/*
 * Holds the core rows and the short system names as compile-time literals and turns each into Qt
 * containers on first use. all() converts the rows into the one list that every registry lookup
 * reads, and shortName() keeps a separate hash of its own. Row order carries meaning, while the
 * order of the short names does not. System ids tie the two tables together and are also the keys
 * of the database name table, where they are matched exactly.
 */
#include "core/coreregistry.h"

#include <QHash>

namespace vesmira {

namespace {

// Plain character pointers let the whole table be constexpr, which QString members would not. All
// fields have the same type, so two swapped values in a row still compile.
struct Row
{
    // The disc marker table in romcorechoice.cpp names rows by this id. If a row is renamed here
    // alone, its markers no longer find it and the ROM falls back to the first row for its
    // extension.
    const char* id;
    const char* name;
    const char* system;
    const char* systemName;
    // Written in lower case with the leading dot, because lookups lower-case their argument and
    // compare exactly; an entry such as ".SFC" would never be found.
    const char* extensions; // space separated
    const char* fileBase;
    const char* accent;
};

// The order matters: the first row listing an extension or a system is its default.
constexpr Row kRows[] = {
    {"mgba", "mGBA", "gba", "Game Boy Advance", ".gba", "mgba_libretro", "#5b8def"},
    {"gambatte", "Gambatte", "gb", "Game Boy / Game Boy Color", ".gb .gbc", "gambatte_libretro", "#86efac"},
    {"fceumm", "FCEUmm", "nes", "Nintendo Entertainment System", ".nes .unf .unif .fds", "fceumm_libretro",
     "#34d399"},
    {"nestopia", "Nestopia", "nes", "Nintendo Entertainment System", ".nes .unf .unif .fds",
     "nestopia_libretro", "#34d399"},
    {"snes9x", "Snes9x", "snes", "Super Nintendo", ".sfc .smc .snes", "snes9x_libretro", "#c084fc"},
    {"bsnes", "bsnes", "snes", "Super Nintendo", ".sfc .smc .snes", "bsnes_libretro", "#c084fc"},
    {"genesis", "Genesis Plus GX", "genesis", "Sega Genesis / Mega Drive", ".md .gen .smd",
     "genesis_plus_gx_libretro", "#38bdf8"},
    {"sms", "Genesis Plus GX", "sms", "Sega Master System", ".sms", "genesis_plus_gx_libretro", "#38bdf8"},
    {"gg", "Genesis Plus GX", "gg", "Sega Game Gear", ".gg", "genesis_plus_gx_libretro", "#38bdf8"},
    {"sg1000", "Genesis Plus GX", "sg1000", "SG-1000", ".sg", "genesis_plus_gx_libretro", "#38bdf8"},
    {"picodrive", "PicoDrive", "sega32x", "Sega 32X", ".32x", "picodrive_libretro", "#0ea5e9"},
    {"stella", "Stella", "atari2600", "Atari 2600", ".a26", "stella_libretro", "#f97316"},
    {"prosystem", "ProSystem", "atari7800", "Atari 7800", ".a78", "prosystem_libretro", "#fb923c"},
    {"beetle-lynx", "Beetle Lynx", "lynx", "Atari Lynx", ".lnx .lyx", "mednafen_lynx_libretro", "#facc15"},
    {"beetle-ngp", "Beetle NeoPop", "ngp", "Neo Geo Pocket", ".ngp .ngc .npc", "mednafen_ngp_libretro",
     "#eab308"},
    {"beetle-pce", "Beetle PCE Fast", "pce", "TurboGrafx-16 / PC Engine", ".pce .sgx",
     "mednafen_pce_fast_libretro", "#ef4444"},
    {"beetle-vb", "Beetle VB", "vb", "Virtual Boy", ".vb .vboy", "mednafen_vb_libretro", "#f43f5e"},
    {"beetle-wswan", "Beetle WonderSwan", "wswan", "WonderSwan", ".ws .wsc", "mednafen_wswan_libretro",
     "#a3e635"},
    {"o2em", "O2EM", "odyssey2", "Odyssey\u00b2 / Videopac", ".o2", "o2em_libretro", "#818cf8"},
    {"vecx", "vecx", "vectrex", "Vectrex", ".vec .gam", "vecx_libretro", "#22d3ee"},
    {"gearcoleco", "Gearcoleco", "coleco", "ColecoVision", ".col .cv", "gearcoleco_libretro", "#fb7185"},
    {"freeintv", "FreeIntv", "intellivision", "Intellivision", ".int .itv", "freeintv_libretro", "#c084fc"},
    {"atari800", "Atari800", "atari5200", "Atari 5200", ".a52", "atari800_libretro", "#fdba74"},
    {"segacd", "Genesis Plus GX", "segacd", "Sega CD / Mega CD", ".cue .chd .m3u", "genesis_plus_gx_libretro",
     "#38bdf8"},
    {"pcecd", "Beetle PCE Fast", "pcecd", "TurboGrafx-CD / PC Engine CD", ".cue .chd .m3u",
     "mednafen_pce_fast_libretro", "#ef4444"},
    {"psx", "Beetle PSX", "psx", "Sony PlayStation", ".pbp .cue .chd .m3u .exe", "mednafen_psx_libretro",
     "#94a3b8"},
    {"saturn", "Beetle Saturn", "saturn", "Sega Saturn", ".cue .chd .m3u", "mednafen_saturn_libretro",
     "#7dd3fc"},
    {"pcfx", "Beetle PC-FX", "pcfx", "PC-FX", ".cue .chd", "mednafen_pcfx_libretro", "#c4b5fd"},
    {"mupen64plus", "Mupen64Plus", "n64", "Nintendo 64", ".n64 .v64 .z64", "mupen64plus_next_libretro",
     "#4ade80"},
    {"desmume", "DeSmuME", "nds", "Nintendo DS", ".nds", "desmume_libretro", "#60a5fa"},
    {"ppsspp", "PPSSPP", "psp", "Sony PSP", ".cso .pbp .iso", "ppsspp_libretro", "#a78bfa"},
    {"dolphin", "Dolphin", "gc", "Nintendo GameCube", ".gcm .gcz .rvz .wbfs .iso", "dolphin_libretro",
     "#38bdf8"},
};

// Pairs of system id and badge text. The entries matter most where the three-letter fallback would
// be ambiguous: sega32x and segacd would both read "SEG", and the three Atari consoles with
// numbers would all read "ATA".
constexpr const char* kShortNames[][2] = {
    {"gba", "GBA"},
    {"gb", "GB"},
    {"nes", "NES"},
    {"snes", "SNES"},
    {"genesis", "GEN"},
    {"sms", "SMS"},
    {"gg", "GG"},
    {"sg1000", "SG"},
    {"sega32x", "32X"},
    {"atari2600", "2600"},
    {"lynx", "LYNX"},
    {"ngp", "NGP"},
    {"pce", "PCE"},
    {"vb", "VB"},
    {"wswan", "WS"},
    {"odyssey2", "O2"},
    {"vectrex", "VEC"},
    {"coleco", "COL"},
    {"intellivision", "INTV"},
    {"atari7800", "7800"},
    {"segacd", "SCD"},
    {"pcecd", "TCD"},
    {"psx", "PS1"},
    {"saturn", "SAT"},
    {"pcfx", "FX"},
    {"n64", "N64"},
    {"nds", "NDS"},
    {"psp", "PSP"},
    {"gc", "GCN"},
    {"atari5200", "5200"},
};

// Converts the literals row by row and keeps their order, on which every "first row" rule depends.
QList<CoreDescriptor> buildTable()
{
    QList<CoreDescriptor> table;
    table.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        // The values are positional and must follow the member order of CoreDescriptor. UTF-8
        // decoding is needed for the superscript two in the odyssey2 system name. Splitting ".gb
        // .gbc" gives two entries; empty parts are skipped because an empty extension would become
        // the pattern "*" in romNameFilters() and match every file.
        table.append(CoreDescriptor{
            QString::fromUtf8(row.id),
            QString::fromUtf8(row.name),
            QString::fromUtf8(row.system),
            QString::fromUtf8(row.systemName),
            QString::fromUtf8(row.extensions).split(QLatin1Char(' '), Qt::SkipEmptyParts),
            QString::fromUtf8(row.fileBase),
            QString::fromUtf8(row.accent),
        });
    }
    return table;
}

} // namespace

// Returns a reference to the single list, so the row addresses that the lookups hand out stay the
// same from call to call.
const QList<CoreDescriptor>& CoreRegistry::all()
{
    // Built once on first use; C++ guarantees a thread-safe initialisation.
    static const QList<CoreDescriptor> table = buildTable();
    return table;
}

QString CoreRegistry::shortName(const QString& systemId)
{
    // Built once from the pairs; later calls only read it, so they need no lock.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const auto& entry : kShortNames)
            map.insert(QString::fromUtf8(entry[0]), QString::fromUtf8(entry[1]));
        return map;
    }();
    const auto it = names.constFind(systemId);
    if (it != names.constEnd())
        return *it;
    // Ids shorter than three characters are used whole, and an empty id gives an empty badge.
    // Since the lookup respects case, "PSX" misses the "psx" entry and comes out as "PSX" instead
    // of "PS1".
    return systemId.left(3).toUpper();
}

} // namespace vesmira
