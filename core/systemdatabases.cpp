/*
 * Maps a system id to the database names used for it, through one static table that both overloads
 * read. A system has either one name without extensions or several variants, each with its own
 * extensions. The first overload returns the names in table order, and the second moves those
 * matching the ROM's extension to the front. Neither opens the ROM file; only its path text
 * counts.
 */
#include "core/systemdatabases.h"

#include <QFileInfo>
#include <QHash>
#include <QList>

namespace vesmira {

namespace {

// One name of a system, with the file extensions that select it.
struct Database
{
    QString name;
    // Extensions of the files that belong to this variant of the system;
    // empty for a system with one database.
    QStringList extensions;
};

using DatabaseTable = QHash<QString, QList<Database>>;

// Built on first use (thread-safe static) and only read afterwards.
const DatabaseTable& databaseTable()
{
    // Keys must equal the system ids of the core table exactly. Within gb, ngp and wswan the
    // colour variant stands first, so it leads whenever no extension decides. Extensions are lower
    // case with the dot, the form the ROM's suffix is brought into before comparing.
    static const DatabaseTable table{
        {QStringLiteral("gba"), {{QStringLiteral("Nintendo - Game Boy Advance"), {}}}},
        {QStringLiteral("gb"),
         {{QStringLiteral("Nintendo - Game Boy Color"), {QStringLiteral(".gbc")}},
          {QStringLiteral("Nintendo - Game Boy"), {QStringLiteral(".gb")}}}},
        {QStringLiteral("nes"), {{QStringLiteral("Nintendo - Nintendo Entertainment System"), {}}}},
        {QStringLiteral("snes"), {{QStringLiteral("Nintendo - Super Nintendo Entertainment System"), {}}}},
        {QStringLiteral("genesis"), {{QStringLiteral("Sega - Mega Drive - Genesis"), {}}}},
        {QStringLiteral("sms"), {{QStringLiteral("Sega - Master System - Mark III"), {}}}},
        {QStringLiteral("gg"), {{QStringLiteral("Sega - Game Gear"), {}}}},
        {QStringLiteral("sg1000"), {{QStringLiteral("Sega - SG-1000"), {}}}},
        {QStringLiteral("sega32x"), {{QStringLiteral("Sega - 32X"), {}}}},
        {QStringLiteral("atari2600"), {{QStringLiteral("Atari - 2600"), {}}}},
        {QStringLiteral("atari7800"), {{QStringLiteral("Atari - 7800"), {}}}},
        {QStringLiteral("lynx"), {{QStringLiteral("Atari - Lynx"), {}}}},
        {QStringLiteral("ngp"),
         {{QStringLiteral("SNK - Neo Geo Pocket Color"), {QStringLiteral(".ngc"), QStringLiteral(".npc")}},
          {QStringLiteral("SNK - Neo Geo Pocket"), {QStringLiteral(".ngp")}}}},
        {QStringLiteral("pce"), {{QStringLiteral("NEC - PC Engine - TurboGrafx 16"), {}}}},
        {QStringLiteral("vb"), {{QStringLiteral("Nintendo - Virtual Boy"), {}}}},
        {QStringLiteral("wswan"),
         {{QStringLiteral("Bandai - WonderSwan Color"), {QStringLiteral(".wsc")}},
          {QStringLiteral("Bandai - WonderSwan"), {QStringLiteral(".ws")}}}},
        {QStringLiteral("odyssey2"), {{QStringLiteral("Magnavox - Odyssey2"), {}}}},
        {QStringLiteral("vectrex"), {{QStringLiteral("GCE - Vectrex"), {}}}},
        {QStringLiteral("coleco"), {{QStringLiteral("Coleco - ColecoVision"), {}}}},
        {QStringLiteral("intellivision"), {{QStringLiteral("Mattel - Intellivision"), {}}}},
        {QStringLiteral("atari5200"), {{QStringLiteral("Atari - 5200"), {}}}},
        {QStringLiteral("segacd"), {{QStringLiteral("Sega - Mega-CD - Sega CD"), {}}}},
        {QStringLiteral("pcecd"), {{QStringLiteral("NEC - PC Engine CD - TurboGrafx-CD"), {}}}},
        {QStringLiteral("psx"), {{QStringLiteral("Sony - PlayStation"), {}}}},
        {QStringLiteral("saturn"), {{QStringLiteral("Sega - Saturn"), {}}}},
        {QStringLiteral("pcfx"), {{QStringLiteral("NEC - PC-FX"), {}}}},
        {QStringLiteral("n64"), {{QStringLiteral("Nintendo - Nintendo 64"), {}}}},
        {QStringLiteral("nds"), {{QStringLiteral("Nintendo - Nintendo DS"), {}}}},
        {QStringLiteral("psp"), {{QStringLiteral("Sony - PlayStation Portable"), {}}}},
        {QStringLiteral("gc"), {{QStringLiteral("Nintendo - GameCube"), {}}}},
    };
    return table;
}

} // namespace

QStringList systemDatabaseNames(const QString& systemId)
{
    QStringList names;
    // value() gives an empty list for an unknown id and does not add an entry, so the shared table
    // stays unchanged.
    for (const Database& database : databaseTable().value(systemId))
        names << database.name;
    return names;
}

QStringList systemDatabaseNames(const QString& systemId, const QString& romPath)
{
    const QList<Database> databases = databaseTable().value(systemId);
    // Takes only the part after the last dot: "game.v1.GBC" gives "GBC", which becomes ".gbc"
    // below. A name without a suffix leaves the extension empty instead of a lone dot.
    const QString suffix = QFileInfo(romPath).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
    QStringList own, others;
    // The conditional picks which of the two lists receives the name. A database without
    // extensions always goes to others, so single-name systems are unaffected by the ROM.
    for (const Database& database : databases)
        (!extension.isEmpty() && database.extensions.contains(extension) ? own : others) << database.name;
    // No name is dropped, so the other variant remains as a second try. For gb, a .gb ROM gives
    // Game Boy, then Game Boy Color; a .zip ROM gives Game Boy Color first, as in the table.
    return own + others;
}

} // namespace vesmira
