/*
 * Tests the reading of the text databases and the search for a ROM in them, from raw text to the
 * record found. splitGameBlocks() cuts a file into game blocks, the field readers take values out
 * of a block, and parseDat() files each record in an index by title key and by checksum.
 * matchEntry() then looks a ROM up in that index, first by checksum, then by title and file name.
 * Further tests cover the checksum of a file, the building of server addresses and the names of
 * the system databases. The tests share nothing but a temporary directory and can run in any
 * order.
 */
#include "core/coreregistry.h"
#include "core/systemdatabases.h"
#include "library/romtitle.h"
#include "plugins/metadata/datmatch.h"
#include "plugins/metadata/datparser.h"
#include "plugins/metadata/metadataserver.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

using namespace vesmira;

namespace {

// Parses one file quietly: the parse message is checked where it matters.
DatIndex indexOf(const QList<QPair<QString, QByteArray>>& files)
{
    DatIndex index;
    for (const auto& [kind, text] : files) {
        // One registration covers one message, so it is repeated for each file. Qt Test fails the
        // test when a registered message does not come.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Metadata DAT "));
        parseDat(index, text, kind);
    }
    return index;
}

// The record a title finds, read through matching as the fetcher reads it.
DatInfo recordOf(const DatIndex& index, const QString& title)
{
    // The file name "-" has an empty title key and no block here carries this checksum, so the
    // title alone decides. Passing a checksum also means that none has to be computed from a file
    // that does not exist.
    return matchEntry(index, "/r/-.x", title, "FFFFFFFF");
}

} // namespace

class TestMetadataDat : public QObject
{
    Q_OBJECT
private slots:
    void splitsGameBlocks_data();
    void splitsGameBlocks();
    void readsFields_data();
    void readsFields();
    void normalizesTitleKeys_data();
    void normalizesTitleKeys();
    void filesRecordsByTitleAndCrc();
    void mergesKindsAndCountsEntries();
    void parsesLargeAndBrokenFilesInOnePass();
    void matchesRom_data();
    void matchesRom();
    void matchesOnlyTheGameItself_data();
    void matchesOnlyTheGameItself();
    void computesFileCrc_data();
    void computesFileCrc();
    void stopsCrcOnRequest();
    void mapsSystemsAndServerAddresses_data();
    void mapsSystemsAndServerAddresses();
    void everyCoreSystemHasADatabase();
    void matchesTheSameWhateverTheFileOrder();

private:
    // Holds the files for the checksum tests; the ROM paths used for matching in it are never
    // created.
    QTemporaryDir m_dir;
};

// A body is the text between the outer parentheses, blanks included. firstSkippedAt is the
// character offset of the first broken block, or -1 when none was skipped.
void TestMetadataDat::splitsGameBlocks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("blocks");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("firstSkippedAt");
    QTest::newRow("empty") << "" << QStringList{} << 0 << -1;
    QTest::newRow("no game word") << R"d(clrmamepro ( name "x" ))d" << QStringList{} << 0 << -1;
    QTest::newRow("one block") << R"d(game ( name "A" ))d" << QStringList{R"d( name "A" )d"} << 0 << -1;
    QTest::newRow("word inside another word")
        << R"d(endgame ( name "A" ) xgame ( x ))d" << QStringList{} << 0 << -1;
    // Letter case does not matter, nor does a blank between the word and its parenthesis. A line
    // break separates words as well as a blank does.
    QTest::newRow("any letter case after a blank")
        << "x GAME ( a 1 )\nGame(b 2)" << QStringList{" a 1 ", "b 2"} << 0 << -1;
    // "Game" inside the quoted header name is followed by no parenthesis of its own. The block
    // after it must still be delivered, and only once.
    QTest::newRow("header naming Game takes the next block")
        << "clrmamepro ( name \"Some Game DAT\" )\ngame ( name \"A\" )" << QStringList{R"d( name "A" )d"} << 0
        << -1;
    // Parentheses inside quotes do not count, and those of the nested groups are balanced, so the
    // last one closes the block. The nested groups stay in the body as plain text.
    QTest::newRow("parenthesis in quotes and nested roms")
        << R"d(game ( name "A (USA)" rom ( name "a.nes" crc 0000000A ) rom ( crc 0000000B ) ))d"
        << QStringList{R"d( name "A (USA)" rom ( name "a.nes" crc 0000000A ) rom ( crc 0000000B ) )d"} << 0
        << -1;
    // The open quote swallows the closing parenthesis, so the first block has no end. The second
    // one is still read, and the skipped block is reported at offset 0.
    QTest::newRow("quote left open: only that block goes")
        << "game (\n\tname \"A )\n)\ngame (\n\tname \"B\"\n)\n"
        << QStringList{"\n\tname \"B\"\n"} << 1 << 0;
    // The first block takes 17 characters and its line break one more, so the broken block starts
    // at offset 18. The third block is found although it is indented.
    QTest::newRow("parenthesis too many: the split resumes at the next block")
        << "game ( name \"A\" )\ngame (\n\tname \"B\" (\n)\n  game ( name \"C\" )\n"
        << QStringList{R"d( name "A" )d", R"d( name "C" )d"} << 1 << 18;
    QTest::newRow("unfinished last block dropped")
        << "game ( name \"A\" )\ngame ( name \"B\"" << QStringList{R"d( name "A" )d"} << 1 << 18;
}

// Compares the bodies character by character, so a change in how blanks are trimmed shows up here.
void TestMetadataDat::splitsGameBlocks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, blocks);
    QFETCH(int, skipped);
    QFETCH(int, firstSkippedAt);
    const DatBlocks split = splitGameBlocks(text);
    QCOMPARE(split.bodies, blocks);
    QCOMPARE(split.skipped, skipped);
    QCOMPARE(split.firstSkippedAt, qsizetype(firstSkippedAt));
}

// Two readers are compared on the same body: datQuotedField() accepts only a value in quotes,
// datField() a bare word as well. The columns differ just where the value is bare.
void TestMetadataDat::readsFields_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("quoted");
    QTest::addColumn<QString>("value");
    QTest::newRow("quoted") << R"d(name "A" genre "Action")d"
                            << "genre"
                            << "Action"
                            << "Action";
    QTest::newRow("bare") << R"d(name "A" users 2 ))d"
                          << "users"
                          << ""
                          << "2";
    // The bare value ends at the parenthesis even without a blank before it.
    QTest::newRow("bare before a parenthesis") << "users 4)"
                                               << "users"
                                               << ""
                                               << "4";
    QTest::newRow("key in any case") << R"d(GENRE "Puzzle")d"
                                     << "genre"
                                     << "Puzzle"
                                     << "Puzzle";
    QTest::newRow("whole word only") << R"d(subgenre "X" genre "Y")d"
                                     << "genre"
                                     << "Y"
                                     << "Y";
    QTest::newRow("year is not releaseyear") << "releaseyear 1990"
                                             << "year"
                                             << ""
                                             << "";
    // The reader must not go on to the next quoted text: "D" belongs to another key.
    QTest::newRow("empty quoted value is no value") << R"d(genre "" developer "D")d"
                                                    << "genre"
                                                    << ""
                                                    << "";
    // Groups are not told apart, so the first "name" wins even inside a rom group. The order of
    // the fields in a block therefore matters.
    QTest::newRow("first match, nested group included") << R"d(rom ( name "a.nes" ) name "B")d"
                                                        << "name"
                                                        << "a.nes"
                                                        << "a.nes";
    QTest::newRow("missing") << R"d(name "A")d"
                             << "esrb_rating"
                             << ""
                             << "";
}

void TestMetadataDat::readsFields()
{
    QFETCH(QString, body);
    QFETCH(QString, key);
    QFETCH(QString, quoted);
    QFETCH(QString, value);
    QCOMPARE(datQuotedField(body, key), quoted);
    QCOMPARE(datField(body, key), value);
}

// A key keeps only the Latin letters, in lower case, and the digits outside brackets. Spellings
// that differ in blanks, tags or punctuation thus end up under one key.
void TestMetadataDat::normalizesTitleKeys_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("tags and punctuation") << "Star Runner (USA) [!]"
                                          << "starrunner";
    QTest::newRow("underscores and digits") << "Moon_Quest_2 - The Return"
                                            << "moonquest2thereturn";
    QTest::newRow("nested tags") << "Game ((Rev 1)) {x}"
                                 << "game";
    // The accented letter disappears and is not replaced by a plain "e", so "Pokemon Blue" would
    // have a different key.
    QTest::newRow("accents dropped") << QString::fromUtf8("Pokémon Blue") << "pokmonblue";
    // An empty key stands for "no title to search by"; filed in the index, it would make all such
    // titles look like the same game.
    QTest::newRow("non-Latin only") << QString::fromUtf8("ドラゴン (Japan)") << "";
}

void TestMetadataDat::normalizesTitleKeys()
{
    QFETCH(QString, title);
    QFETCH(QString, key);
    QCOMPARE(normalizeTitleKey(title), key);
}

void TestMetadataDat::filesRecordsByTitleAndCrc()
{
    // The first block gives a bare value under "year" and its checksum in small letters, the
    // second a quoted one under "releaseyear". Both spellings are read, and checksums are looked
    // up in capitals. The third has a checksum of seven digits, which is not filed.
    const DatIndex index = indexOf({{"releaseyear", R"d(
clrmamepro ( name "Nintendo - Game Boy" )
game ( name "Star Runner (USA)" year 1991 rom ( name "Star Runner (USA).gb" crc abcd1234 ) )
game ( name "Star Runner (Europe)" releaseyear "1992" rom ( crc 1111AAAA ) )
game ( name "Short Crc" releaseyear 1993 rom ( crc 1234567 ) )
game ( name "No Value" rom ( crc 22222222 ) )
game ( name "ドラゴン" releaseyear 1994 rom ( crc 33333333 ) )
)d"}});
    // Of two blocks with one title the shorter name's value is kept, in
    // whichever order they come; each CRC keeps its own.
    QCOMPARE(recordOf(index, "Star Runner").year, QString("1991"));
    QCOMPARE(recordOf(index, "Star Runner").title, QString("Star Runner"));
    // Both checksums belong to one title key, yet each finds its own year. The title lookup above
    // takes 1991, because "Star Runner (USA)" with 17 characters is shorter than "Star Runner
    // (Europe)" with 20.
    QCOMPARE(index.byCrc.value("ABCD1234").year, QString("1991"));
    QCOMPARE(index.byCrc.value("1111AAAA").year, QString("1992"));
    QCOMPARE(recordOf(index, "Short Crc").year, QString("1993"));
    // A title alone is still a record (the library takes the DAT's title).
    QCOMPARE(index.byCrc.value("22222222").title, QString("No Value"));
    // A name without Latin letters is found by CRC only.
    QVERIFY(!index.byTitle.contains(""));
    QCOMPARE(index.byCrc.value("33333333").year, QString("1994"));
    // ABCD1234, 1111AAAA, 22222222 and 33333333. The header and the seven-digit checksum add
    // nothing.
    QCOMPARE(index.byCrc.size(), 4);
}

void TestMetadataDat::mergesKindsAndCountsEntries()
{
    DatIndex index;
    // Five files go into one index, and "genre" comes twice. "Moon Quest (USA)", "Moon Quest (Rev
    // 1)" and "Moon Quest" share the key "moonquest", so their values meet in one record. The esrb
    // entry has a comment in place of a name, which then serves as the title.
    const QList<QPair<QString, QByteArray>> files{
        {"genre", "game ( name \"Moon Quest (USA)\" genre \"Action\" crc 0000AAAA )\n"
                  "game ( name \"Empty\" genre \"\" )\ngame ( genre \"Orphan\" )"},
        {"developer", "game ( name \"Moon Quest (Rev 1)\" developer \"Lunar\" crc 0000AAAA )"},
        {"maxusers", "game ( name \"Moon Quest\" users 2 )"},
        {"esrb", "game ( comment \"Moon Quest\" esrb_rating \"E - Everyone\" )"},
        {"genre", "game ( name \"Moon Quest\" genre \"Platform\" )"},
    };
    // The count covers the blocks read, not the records filed: the first file has three, one with
    // an empty genre and one without a name.
    const QStringList messages{"Metadata DAT genre parsed 3 entries",
                               "Metadata DAT developer parsed 1 entries",
                               "Metadata DAT maxusers parsed 1 entries", "Metadata DAT esrb parsed 1 entries",
                               "Metadata DAT genre parsed 1 entries"};
    for (qsizetype i = 0; i < files.size(); ++i) {
        QTest::ignoreMessage(QtInfoMsg, qPrintable(messages.at(i)));
        parseDat(index, files.at(i).second, files.at(i).first);
    }
    const DatInfo game = recordOf(index, "Moon Quest");
    QCOMPARE(game.title, QString("Moon Quest"));
    // The later file wins here because its name is the shorter one: "Moon Quest" against "Moon
    // Quest (USA)".
    QCOMPARE(game.genre, QString("Platform"));
    QCOMPARE(game.developer, QString("Lunar"));
    QCOMPARE(game.players, QString("2"));
    QCOMPARE(game.rating, QString("E - Everyone"));
    // The block with "Platform" has no checksum, so the record filed under this one keeps
    // "Action". The developer reaches it because the second file repeats the checksum.
    QCOMPARE(index.byCrc.value("0000AAAA").genre, QString("Action"));
    QCOMPARE(index.byCrc.value("0000AAAA").developer, QString("Lunar"));
    // A block with a value but no name is counted, filed nowhere.
    QCOMPARE(index.byTitle.size(), 2);
    QCOMPARE(recordOf(index, "Empty").genre, QString());
}

void TestMetadataDat::parsesLargeAndBrokenFilesInOnePass()
{
    // Sizes of the largest real files; a pass that rescans the text per
    // block would not finish within the test's time.
    constexpr int games = 40000;
    QByteArray big = "clrmamepro ( name \"System\" version 1 )\n";
    // Each game gets its own title and its number as a checksum in hexadecimal, so both parts of
    // the index must end up with exactly as many records as there are games.
    for (int i = 0; i < games; ++i)
        big += QStringLiteral("game (\n\tname \"Game %1 (USA)\"\n\tgenre \"Action\"\n\trom ( crc %2 )\n)\n")
                   .arg(i)
                   .arg(i, 8, 16, QLatin1Char('0'))
                   .toUtf8();
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QString("Metadata DAT genre parsed %1 entries").arg(games)));
    DatIndex index;
    parseDat(index, big, "genre");
    QCOMPARE(index.byTitle.size(), games);
    QCOMPARE(index.byCrc.size(), games);
    // The last game: 39999 is 9C3F in hexadecimal. It is found only if the parse reached the end
    // of the text.
    QCOMPARE(index.byCrc.value("00009C3F").title, QString("Game 39999"));

    // A broken block early in a large text costs that block only, and the
    // walk past it is still one pass.
    const QByteArray broken = "game ( name \"A ) " + QByteArray(4 * 1024 * 1024, '(') + "\n" + big;
    QTest::ignoreMessage(QtInfoMsg, qPrintable(QString("Metadata DAT genre parsed %1 entries").arg(games)));
    QTest::ignoreMessage(QtWarningMsg,
                         "Metadata DAT genre.dat skipped 1 broken game entries, the first at line 1");
    DatIndex rest;
    // The caller learns of the damage through clean(), while the good entries are still in the
    // index.
    QVERIFY(!parseDat(rest, broken, "genre", "genre.dat").clean());
    QCOMPARE(rest.byTitle.size(), games);
    QTest::ignoreMessage(QtInfoMsg, "Metadata DAT genre parsed 0 entries");
    DatIndex none;
    // Text without a single block yields no entry and still counts as clean: clean() speaks of
    // broken blocks, not of missing ones.
    QVERIFY(parseDat(none, "no blocks here " + QByteArray(1024 * 1024, 'g'), "genre").clean());
    QVERIFY(none.byTitle.isEmpty() && none.byCrc.isEmpty());
}

// An empty "matched" means that no record may be returned. The searched titles are judged against
// the small database in matchesRom().
void TestMetadataDat::matchesRom_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("crc");
    QTest::addColumn<QString>("matched");
    // File name and title both say Star Runner, but the checksum belongs to the other game and
    // takes precedence.
    QTest::newRow("CRC wins over the title") << "Star Runner (USA).gb"
                                             << "Star Runner"
                                             << "DEADBEEF"
                                             << "Other Game";
    // Both spellings give the key "starrunner".
    QTest::newRow("title key") << "x.gb"
                               << "star-runner"
                               << ""
                               << "Star Runner";
    // The title has no match, so the file name is tried, after its region tag is dropped.
    QTest::newRow("file key when the title misses") << "Star Runner (Europe).gb"
                                                    << "Unknown Title"
                                                    << ""
                                                    << "Star Runner";
    // A title that goes on past the game's own, or stops short of it, with
    // more than version marks is another game.
    QTest::newRow("start of a longer title") << "sr.gb"
                                             << "Other Ga"
                                             << ""
                                             << "";
    // The database has the first two films. Neither may stand in for the third, although each name
    // is the beginning of the searched one.
    QTest::newRow("sequel number") << "Ghostbusters III (USA).gb"
                                   << "Ghostbusters III"
                                   << ""
                                   << "";
    QTest::newRow("letter after the number") << "Super Mario Bros. 2j (Japan).gb"
                                             << "Super Mario Bros. 2j"
                                             << ""
                                             << "";
    QTest::newRow("subtitle") << "Back to the Future IV.gb"
                              << "Back to the Future IV"
                              << ""
                              << "";
    // The database holds "Moon Quest Gold" and "Moon Quest USA Edition". The extra words are no
    // version marks, so neither is the plain game.
    QTest::newRow("words the DAT title adds") << "Moon Quest (USA).gb"
                                              << "Moon Quest"
                                              << ""
                                              << "";
    // The mark is on the side of the ROM here: the database has only "Pac-Man", and "v1.1" is
    // ignored.
    QTest::newRow("version mark outside brackets") << "pm.gb"
                                                   << "Pac-Man v1.1"
                                                   << ""
                                                   << "Pac-Man";
    // The database lists Rev B before Rev A. The answer is Rev A, so it follows the order of the
    // keys and not that of the file.
    QTest::newRow("version marks on the DAT side: first in key order") << "tb.gb"
                                                                       << "Twin Bee"
                                                                       << ""
                                                                       << "Twin Bee Rev A";
    QTest::newRow("a word that starts with Rev is no version mark") << "tb.gb"
                                                                    << "Twin Bee Revo"
                                                                    << ""
                                                                    << "";
    QTest::newRow("three-letter key is no near title") << "x.gb"
                                                       << "Ys v2"
                                                       << ""
                                                       << "";
    // The database contains this very name, but its key is empty on both sides, and two empty keys
    // must not count as equal.
    QTest::newRow("non-Latin title matches nothing")
        << QString::fromUtf8("ドラゴン.gb") << QString::fromUtf8("ドラゴン") << ""
        << "";
    QTest::newRow("unknown CRC, nothing else") << "zzz.gb"
                                               << ""
                                               << "12345678"
                                               << "";
}

void TestMetadataDat::matchesRom()
{
    QFETCH(QString, fileName);
    QFETCH(QString, title);
    QFETCH(QString, crc);
    QFETCH(QString, matched);
    // One database serves every row, so an entry added for one of them can change what another one
    // finds.
    const DatIndex index = indexOf({{"genre", QString(R"d(
game ( name "Star Runner (USA)" genre "Shooter" )
game ( name "Other Game (USA)" genre "Puzzle" rom ( crc deadbeef ) )
game ( name "Ys" genre "RPG" )
game ( name "Moon Quest Gold" genre "A" )
game ( name "Moon Quest USA Edition" genre "B" )
game ( name "Ghostbusters (USA)" genre "Action" )
game ( name "Ghostbusters II (USA)" genre "Action" )
game ( name "Super Mario Bros. 2 (USA)" genre "Platform" )
game ( name "Back to the Future (USA)" genre "Action" )
game ( name "Pac-Man (USA)" genre "Maze" )
game ( name "Twin Bee Rev B (Japan)" genre "Shooter" )
game ( name "Twin Bee Rev A (Japan)" genre "Shooter" )
game ( name "ドラゴン" genre "RPG" )
)d")
                                                  .toUtf8()}});
    // The ROM file does not exist: with no CRC given, matching goes by title.
    QCOMPARE(matchEntry(index, m_dir.filePath(fileName), title, crc).title, matched);
}

void TestMetadataDat::matchesOnlyTheGameItself_data()
{
    // Database names with their release years; the ROM's title is the
    // library's clean-up of its file name, and its CRC is in no database.
    QTest::addColumn<QStringList>("database");
    QTest::addColumn<QString>("romFile");
    QTest::addColumn<QString>("matched");
    QTest::addColumn<QString>("year");
    // Both keys are "finalfantasyiii": in the first name the comma and the blank drop out between
    // "i" and "ii". Only the separate words tell the games apart. The text after the bar is the
    // release year.
    const QString ff12 = "Final Fantasy I, II (Japan)|1994", ff3 = "Final Fantasy III (Japan)|1990";
    const QString dw12 = "Dragon Warrior I & II (USA) (SGB Enhanced)|2000",
                  dw3 = "Dragon Warrior III (USA)|2001";
    // One title key, two games: "i ii" and "iii".
    QTest::newRow("translation of the third of two that share a key")
        << QStringList{ff12, ff3} << "Final Fantasy III (J) [T+Eng1.1_Demiforce].nes"
        << "Final Fantasy III"
        << "1990";
    // The entries are in the opposite order to the row above, so taking simply the first or the
    // last of a key would fail one of the two rows.
    QTest::newRow("the first two of two that share a key")
        << QStringList{ff3, ff12} << "Final Fantasy I, II (Japan) [b1].nes"
        << "Final Fantasy I, II"
        << "1994";
    QTest::newRow("Game Boy Color pair") << QStringList{dw3, dw12} << "Dragon Warrior III (USA) [T+Fre].gbc"
                                         << "Dragon Warrior III"
                                         << "2001";
    // Equal keys are not enough: with only the wrong game present, no match is better than its
    // title and year.
    QTest::newRow("only the other game of the key in the database")
        << QStringList{ff12} << "Final Fantasy III (J) [T+Eng1.1_Demiforce].nes"
        << ""
        << "";
    QTest::newRow("only the other game, the other way round")
        << QStringList{dw3} << "Dragon Warrior I & II (USA) (SGB Enhanced) [h1].gbc"
        << ""
        << "";
    // "I&II" and "I & II" split into the same words, so the missing blanks do not prevent a match.
    QTest::newRow("the same words written otherwise")
        << QStringList{dw12} << "Dragon Warrior I&II (U) [C][!].gbc"
        << "Dragon Warrior I & II"
        << "2000";
    // V2, V3 without a dot are words of the title.
    QTest::newRow("V3 is not a version of the game")
        << QStringList{"Micro Machines (Europe)|1994"} << "Micro Machines V3 (Europe) [b1].gbc"
        << ""
        << "";
    QTest::newRow("V2 is not a version of the game")
        << QStringList{"Custom Robo (Japan)|1999"} << "Custom Robo V2 (J) [!].z64"
        << ""
        << "";
    // The rule holds in both directions: a "V2" on the database side is not dropped either.
    QTest::newRow("nor is the game a version of V2")
        << QStringList{"Custom Robo V2 (Japan)|2000"} << "Custom Robo (J) [!].z64"
        << ""
        << "";
    QTest::newRow("V2 beside the game")
        << QStringList{"Custom Robo (Japan)|1999", "Custom Robo V2 (Japan)|2000"}
        << "Custom Robo V2 (J) [!].z64"
        << "Custom Robo V2"
        << "2000";
}

void TestMetadataDat::matchesOnlyTheGameItself()
{
    QFETCH(QStringList, database);
    QFETCH(QString, romFile);
    QFETCH(QString, matched);
    QFETCH(QString, year);
    // Turns each "name|year" into a block as it stands in a database file.
    QByteArray text;
    for (const QString& entry : std::as_const(database))
        text += "game (\n\tname \"" + entry.section('|', 0, 0).toUtf8() + "\"\n\treleaseyear \"" +
                entry.section('|', 1).toUtf8() + "\"\n)\n";
    const DatIndex index = indexOf({{"releaseyear", text}});
    const QString path = "/roms/" + romFile;
    // completeBaseName() cuts off only the last suffix. baseName() would end at the first dot and
    // turn "[T+Eng1.1_Demiforce].nes" into a name with an unclosed bracket.
    const DatInfo info =
        matchEntry(index, path, cleanRomTitle(QFileInfo(path).completeBaseName()), "FFFFFFFF");
    QCOMPARE(info.title, matched);
    // The year shows which entry was used, and an empty one that nothing was taken from a rejected
    // game.
    QCOMPARE(info.year, year);
}

void TestMetadataDat::computesFileCrc_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("crc");
    // A file without content has a checksum of zeros. An empty string is kept for a file that
    // could not be read.
    QTest::newRow("empty file") << QByteArray() << "00000000";
    // The usual check value of CRC-32 for the digits 1 to 9.
    QTest::newRow("check value") << QByteArray("123456789") << "CBF43926";
    QTest::newRow("leading zero kept") << QByteArray("a") << "E8B7BE43";
    // 196625 bytes: three times 65536 and a short rest of 17. The term i / 300 matters because i *
    // 7 alone repeats every 256 bytes, which would make all pieces of 65536 bytes equal and hide
    // pieces read twice or in the wrong order.
    QByteArray large(3 * 65536 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 + i / 300);
    // zlib computes the expected value over the whole buffer in one call, so the result does not
    // depend on how the file is read.
    const uLong whole =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(large.constData()), uInt(large.size()));
    QTest::newRow("across read pieces")
        << large << QString("%1").arg(whole, 8, 16, QLatin1Char('0')).toUpper();
}

void TestMetadataDat::computesFileCrc()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, crc);
    const QString path = m_dir.filePath("crc.bin");
    QFile file(path);
    // All rows use the same path, so the file is emptied first; a longer earlier content would
    // otherwise remain behind the new one.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
    // Closing writes the buffered bytes out before the function opens the file by its path.
    file.close();
    QCOMPARE(fileCrc32(path), crc);
    QCOMPARE(fileCrc32(m_dir.filePath("missing.bin")), QString());
}

// A raised flag gives an empty string, the same answer as for an unreadable file, so a caller
// cannot mistake a partial result for a checksum. With the flag lowered, the same file gives its
// eight digits.
void TestMetadataDat::stopsCrcOnRequest()
{
    const QString path = m_dir.filePath("stop.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1024, 'x'));
    file.close();
    std::atomic_bool stop{true};
    QCOMPARE(fileCrc32(path, &stop), QString());
    stop = false;
    QCOMPARE(fileCrc32(path, &stop).size(), 8);
}

// An empty "base" means that the setting is refused. A bare host gets https, plain http is
// accepted for the loopback address only, and a final slash is dropped. User names, paths and
// other schemes are refused, not stripped.
void TestMetadataDat::mapsSystemsAndServerAddresses_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("base");
    QTest::newRow("default host") << metadata::defaultServerHost() << "https://raw.githubusercontent.com";
    QTest::newRow("host and port") << "example.org:8443"
                                   << "https://example.org:8443";
    QTest::newRow("http to loopback") << "http://127.0.0.1:8080/"
                                      << "http://127.0.0.1:8080";
    QTest::newRow("http elsewhere") << "http://example.org"
                                    << "";
    QTest::newRow("other scheme") << "ftp://example.org"
                                  << "";
    QTest::newRow("user info") << "https://user:pw@example.org"
                               << "";
    QTest::newRow("own path") << "https://example.org/mirror"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestMetadataDat::mapsSystemsAndServerAddresses()
{
    QFETCH(QString, setting);
    QFETCH(QString, base);
    QCOMPARE(metadata::serverBase(setting), base);
    // Blanks in a system name must be encoded in the address, while the cache path further down
    // keeps them as they are.
    QCOMPARE(
        metadata::datUrl("https://h.example", "Nintendo - Game Boy", "genre").toString(QUrl::FullyEncoded),
        QString("https://h.example/libretro/libretro-database/master/metadat/genre/"
                "Nintendo%20-%20Game%20Boy.dat"));
    // The empty base that a refused setting gives leads to an invalid address, so no request can
    // be built from it.
    QVERIFY(!metadata::datUrl("", "Nintendo - Game Boy", "genre").isValid());
    QVERIFY(metadata::datCachePath("genre", "Nintendo - Game Boy")
                .endsWith("/metadata/genre/Nintendo - Game Boy.dat"));
}

void TestMetadataDat::everyCoreSystemHasADatabase()
{
    const QList<CoreDescriptor> systems = CoreRegistry::uniqueBySystem();
    // A fixed count: adding a system to the registry or removing one needs a change here, and the
    // loop below then checks that it has a database.
    QCOMPARE(systems.size(), 30);
    for (const CoreDescriptor& core : systems)
        QVERIFY2(!systemDatabaseNames(core.system).isEmpty(), qPrintable(core.system));
}

void TestMetadataDat::matchesTheSameWhateverTheFileOrder()
{
    // Entries that share a title or a CRC, each kind's value naming its
    // entry, and near titles that tie: the files with their entries in two
    // orders, read in two orders, give the same records.
    const QList<QByteArrayList> genre{
        {"Captain Silver (Japan, Europe)", ""},
        {"Captain Silver (USA)", ""},
        {"Sonic the Hedgehog (USA, Europe) (Rev 1)", "1D1D1D1D"},
        {"Sonic The Hedgehog (USA, Europe)", "1D1D1D1D"},
        {"Pac-Man v1.1 (USA)", ""},
        {"Pac-Man v1.0 (Japan)", ""},
        {"Zaxxon Rev B", ""},
        {"Zaxxon Rev A", ""},
        {"Dig Dug (USA)", ""},
        {"Dig Dug II (USA)", ""},
    };
    const QList<QByteArrayList> developer{
        {"Captain Silver (USA)", ""},
        {"Captain Silver (Japan, Europe)", ""},
        {"Sonic the Hedgehog (USA, Europe)", "1D1D1D1D"},
    };
    // Writes the entries as database text, using the name of each as its value, so a value read
    // back later tells which entry it came from. The list is taken by value, so reversing it
    // leaves the original alone for the next call.
    const auto file = [](QList<QByteArrayList> entries, const QByteArray& key, bool reversed) {
        if (reversed)
            std::reverse(entries.begin(), entries.end());
        QByteArray text;
        for (const QByteArrayList& entry : std::as_const(entries)) {
            text += "game ( name \"" + entry.at(0) + "\" " + key + " \"" + entry.at(0) + "\"";
            if (!entry.at(1).isEmpty())
                text += " rom ( crc " + entry.at(1) + " )";
            text += " )\n";
        }
        return text;
    };
    const DatIndex forward =
        indexOf({{"genre", file(genre, "genre", false)}, {"developer", file(developer, "developer", false)}});
    // Reverses both the entries within the files and the order of the files.
    const DatIndex backward =
        indexOf({{"developer", file(developer, "developer", true)}, {"genre", file(genre, "genre", true)}});
    const QList<QPair<QString, QString>> roms{{"Captain Silver", "FFFFFFFF"}, {"Sonic", "1D1D1D1D"},
                                              {"Pac-Man", "FFFFFFFF"},        {"Pac-Man v2", "FFFFFFFF"},
                                              {"Zaxxon", "FFFFFFFF"},         {"Dig Dug III", "FFFFFFFF"}};
    // Covers lookups by shared title, by shared checksum and by version mark, and one that finds
    // nothing. Here the two indexes are only compared with each other; the expected values follow
    // below.
    for (const auto& [title, crc] : roms) {
        const DatInfo a = matchEntry(forward, "/r/x.nes", title, crc);
        const DatInfo b = matchEntry(backward, "/r/x.nes", title, crc);
        QCOMPARE(b.title, a.title);
        QCOMPARE(b.genre, a.genre);
        QCOMPARE(b.developer, a.developer);
    }
    // Of several entries, the value of the shortest name; of several
    // titles, the shortest, then the first in character order.
    const DatInfo captain = matchEntry(forward, "/r/x.sms", "Captain Silver", "FFFFFFFF");
    // 20 characters against the 30 of "Captain Silver (Japan, Europe)", which comes first in the
    // genre file and second in the developer file.
    QCOMPARE(captain.genre, QString("Captain Silver (USA)"));
    QCOMPARE(captain.developer, QString("Captain Silver (USA)"));
    const DatInfo sonic = matchEntry(forward, "/r/x.md", "Sonic", "1D1D1D1D");
    // Without their tags the two titles are equally long, so character order decides, and a
    // capital "T" sorts before a small one.
    QCOMPARE(sonic.title, QString("Sonic The Hedgehog"));
    QCOMPARE(sonic.genre, QString("Sonic The Hedgehog (USA, Europe)"));
    // Each field is chosen on its own: the developer comes from the only entry that has one,
    // though it spells the name differently from the title.
    QCOMPARE(sonic.developer, QString("Sonic the Hedgehog (USA, Europe)"));
    // Both names with a version mark fit and their titles are equally long, so "v1.0" wins over
    // "v1.1", which comes first in the file.
    QCOMPARE(matchEntry(forward, "/r/x.nes", "Pac-Man", "FFFFFFFF").genre, QString("Pac-Man v1.0 (Japan)"));
    QCOMPARE(matchEntry(forward, "/r/x.nes", "Zaxxon", "FFFFFFFF").genre, QString("Zaxxon Rev A"));
    // "Dig Dug" and "Dig Dug II" are both in the database, and neither is the third game.
    QCOMPARE(matchEntry(forward, "/r/x.nes", "Dig Dug III", "FFFFFFFF").genre, QString());
}

VESMIRA_TEST_MAIN(TestMetadataDat)
#include "tst_metadatadat.moc"
