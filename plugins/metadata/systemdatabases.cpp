/*
 * Maps a system id to its folder names on the servers. databaseName() takes the head of the list
 * that systemDatabaseNames() returns, so the order inside a table entry decides which metadata
 * file a system gets.
 */
#include "plugins/metadata/systemdatabases.h"

#include <QHash>

namespace vesmira::metadata {

// The table is built on the first call and kept. Where a system has two names, swapping them
// changes databaseName(): "gb" gives "Nintendo - Game Boy Color" because that name stands first.
QStringList systemDatabaseNames(const QString& systemId)
{
    // The cover plug-in keeps the same table; the two never link to each other.
    static const QHash<QString, QStringList> table{
        {"gba", {"Nintendo - Game Boy Advance"}},
        {"gb", {"Nintendo - Game Boy Color", "Nintendo - Game Boy"}},
        {"nes", {"Nintendo - Nintendo Entertainment System"}},
        {"snes", {"Nintendo - Super Nintendo Entertainment System"}},
        {"genesis", {"Sega - Mega Drive - Genesis"}},
        {"sms", {"Sega - Master System - Mark III"}},
        {"gg", {"Sega - Game Gear"}},
        {"sg1000", {"Sega - SG-1000"}},
        {"sega32x", {"Sega - 32X"}},
        {"atari2600", {"Atari - 2600"}},
        {"atari7800", {"Atari - 7800"}},
        {"lynx", {"Atari - Lynx"}},
        {"ngp", {"SNK - Neo Geo Pocket Color", "SNK - Neo Geo Pocket"}},
        {"pce", {"NEC - PC Engine - TurboGrafx 16"}},
        {"vb", {"Nintendo - Virtual Boy"}},
        {"wswan", {"Bandai - WonderSwan Color", "Bandai - WonderSwan"}},
        {"odyssey2", {"Magnavox - Odyssey2"}},
        {"vectrex", {"GCE - Vectrex"}},
        {"coleco", {"Coleco - ColecoVision"}},
        {"intellivision", {"Mattel - Intellivision"}},
        {"atari5200", {"Atari - 5200"}},
        {"segacd", {"Sega - Mega-CD - Sega CD"}},
        {"pcecd", {"NEC - PC Engine CD - TurboGrafx-CD"}},
        {"psx", {"Sony - PlayStation"}},
        {"saturn", {"Sega - Saturn"}},
        {"pcfx", {"NEC - PC-FX"}},
        {"n64", {"Nintendo - Nintendo 64"}},
        {"nds", {"Nintendo - Nintendo DS"}},
        {"psp", {"Sony - PlayStation Portable"}},
        {"gc", {"Nintendo - GameCube"}},
    };
    // value() on a missing key gives an empty list and adds nothing to the table; "GB" misses
    // because the hash compares case.
    return table.value(systemId);
}

QString databaseName(const QString& systemId)
{
    const QStringList names = systemDatabaseNames(systemId);
    return names.isEmpty() ? QString() : names.first();
}

} // namespace vesmira::metadata
