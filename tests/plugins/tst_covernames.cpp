/*
 * Checks how a cover image is picked for a game and where it is asked for. The main path runs from
 * a server's folder page through parseThumbnailListing, which groups image names under a
 * lower-case base title, to chooseThumbnailName, which matches a game's title or ROM name against
 * those groups and ranks what fits by score. Smaller tables pin the parts on their own: the title
 * reduction, the score sums, the server folders for a system, and the URLs. Each function ending
 * in _data fills the rows that Qt Test feeds one by one to the slot of the same name, so its
 * column names and types must match the QFETCH lines there.
 */
#include "core/coreregistry.h"
#include "core/systemdatabases.h"
#include "plugins/covers/thumbnailnames.h"
#include "plugins/covers/thumbnailserver.h"
#include "support/testenvironment.h"

using namespace vesmira;

// The class has no fields and no setup slots, so no test here depends on what another one left
// behind.
class TestCoverNames : public QObject
{
    Q_OBJECT
private slots:
    void baseTitle_data();
    void baseTitle();
    void listingParse();
    void score_data();
    void score();
    void choose_data();
    void choose();
    void choosesTheSameWhateverThePageOrder();
    void serverTable_data();
    void serverTable();
    void serverLayout();
    void serverSetting_data();
    void serverSetting();
};

// Each row pairs a name with what remains once the image extension and the trailing tags are gone.
// Tags are cut from the end, and the first one that is not a known kind stops the cut and shields
// everything before it.
void TestCoverNames::baseTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("region") << "Star Runner (USA).png"
                            << "Star Runner";
    QTest::newRow("region and revision") << "Star Runner (Europe) (Rev 1).png"
                                         << "Star Runner";
    QTest::newRow("region pair") << "Star Runner (USA, Europe).PNG"
                                 << "Star Runner";
    QTest::newRow("version, any case") << "Star Runner (v1.1)"
                                       << "Star Runner";
    // Underscores count as spaces, and round and square tags may be mixed: [b1], (Japan) and [!]
    // go in turn, leaving the bare title.
    QTest::newRow("underscores, bracket tags") << "Star_Runner [!] (Japan) [b1].png"
                                               << "Star Runner";
    // Only (USA) is cut. A year is not a tag to cut, so it stays part of the title.
    QTest::newRow("year tag stops the cut") << "Star Runner (1994) (USA).png"
                                            << "Star Runner (1994)";
    QTest::newRow("language tag stays") << "Star Runner (En,Fr,De)"
                                        << "Star Runner (En,Fr,De)";
    // (USA) alone would be cut, but the language tag behind it is met first and ends the cut. Such
    // names keep a longer base title, which the tagged rows in choose_data have to cope with.
    QTest::newRow("region before another tag stays") << "Star Runner (USA) (En,Fr)"
                                                     << "Star Runner (USA) (En,Fr)";
    // Pins the limit on the cut: Demo, Proto, Beta, World, Japan and Europe are six tags, and the
    // seventh from the end, (USA), stays although it is of a kind that is cut elsewhere.
    QTest::newRow("six of seven tags cut")
        << "Star Runner (USA) (Europe) (Japan) (World) (Beta) (Proto) (Demo)"
        << "Star Runner (USA)";
    // A name that is nothing but a tag reduces to an empty title. The listing and the choice both
    // have to treat that as no key at all.
    QTest::newRow("only a tag") << "(USA)"
                                << "";
}

void TestCoverNames::baseTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(thumbnailBaseTitle(name), base);
}

// Feeds one page with links that must be kept and links that must be dropped, then compares the
// whole result, so a link wrongly let through fails the test just as a lost one does.
void TestCoverNames::listingParse()
{
    // A plain folder in front of the name is stripped, as with sub/, but a slash or backslash that
    // appears only after decoding drops the link. Names starting with a dot, names without the
    // .png extension and names that reduce to an empty key are dropped too. The extension matches
    // in either letter case, and both quote styles are read.
    const QByteArray page = "<a href=\"../\">../</a>"
                            "<a href=\"sub/Star%20Runner%20(USA).PNG\">x</a>"
                            "<a href='Star%20Runner%20(Japan).png'>y</a>"
                            "<a href=\".hidden.png\">h</a>"
                            "<a href=\"..%2F..%2Fescape.png\">up</a>"
                            "<a href=\"nested%2Fname.png\">slash</a>"
                            "<a href=\"back%5Cslash.png\">backslash</a>"
                            "<a href=\"%28USA%29.png\">no key</a>"
                            "<a href=\"notes.txt\">t</a>"
                            "<a href=\"Caf%C3%A9%20Racer%20(Europe).png\">z</a>"
                            // Apostrophes as servers write them: raw inside double
                            // quotes, encoded, or as an entity.
                            "<a href=\"Bram%20Stoker's%20Dracula%20(USA).png\">d</a>"
                            "<a href=\"King's Quest (USA).png\">k</a>"
                            "<a href='Rock%27n%20Roll%20(Japan).png'>r</a>"
                            "<a href=\"Hogan&#39;s Alley (World).png\">h</a>";
    const ThumbnailListing listing = parseThumbnailListing(page);
    // Keys are lower case while the names keep their spelling, since the name is what is later
    // requested from the server. The two Star Runner names share a key and stand in page order,
    // which the list comparison checks.
    const QMap<QString, QStringList> expected{
        {QStringLiteral("star runner"), {"Star Runner (USA).PNG", "Star Runner (Japan).png"}},
        {QStringLiteral("café racer"), {"Café Racer (Europe).png"}},
        {QStringLiteral("bram stoker's dracula"), {"Bram Stoker's Dracula (USA).png"}},
        {QStringLiteral("king's quest"), {"King's Quest (USA).png"}},
        {QStringLiteral("rock'n roll"), {"Rock'n Roll (Japan).png"}},
        {QStringLiteral("hogan's alley"), {"Hogan's Alley (World).png"}},
    };
    QCOMPARE(listing.byKey, expected);
    // The extension has to end the name: x.png.bak contains .png but is no image, so this page
    // yields an empty listing.
    QVERIFY(parseThumbnailListing("<a href=\"readme.txt\">r</a><a href=\"x.png.bak\">b</a>").isEmpty());
}

// The score is a sum over the tags. The rows fit USA 25, Europe 12, World 18 and Japan 0, with 15
// off for a year, 80 off for bad dump marks and 200 off for a pre-release.
void TestCoverNames::score_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("score");
    QTest::newRow("plain") << "Star Runner (Japan).png" << 0;
    QTest::newRow("usa") << "Star Runner (USA).png" << 25;
    // Regions inside one tag add up: 25 + 12 = 37.
    QTest::newRow("usa and europe") << "Star Runner (USA, Europe).png" << 37;
    QTest::newRow("world") << "Star Runner (World).png" << 18;
    // 25 for USA less 80 for the bad dump mark gives -55, below a clean name from a region that
    // scores 0.
    QTest::newRow("bad dump") << "Star Runner (USA) [b].png" << -55;
    // Two marks still cost 80, not 160.
    QTest::newRow("several bad marks count once") << "Star Runner [h][P].png" << -80;
    // 25 for USA less 15 for the year gives 10.
    QTest::newRow("year") << "Star Runner (1994) (USA).png" << 10;
    // Below every release name, whatever its regions.
    QTest::newRow("beta") << "Captain Silver (USA) (Beta).png" << -175;
    // The number after Proto does not hide the tag: 37 - 200 = -163. Even with the best regions in
    // this table it stays below the bad dump rows at -55 and -80.
    QTest::newRow("numbered prototype") << "Star Runner (USA, Europe) (Proto 2).png" << -163;
    QTest::newRow("demo") << "Star Runner (World) (Demo).png" << -182;
    QTest::newRow("sample") << "Star Runner (Japan) (Sample).png" << -200;
}

void TestCoverNames::score()
{
    QFETCH(QString, name);
    QFETCH(int, score);
    QCOMPARE(scoreThumbnailName(name), score);
}

// Every row is matched against the one list of names in choose(). An empty chosen value means that
// no image fits, which is an ordinary result and not an error.
void TestCoverNames::choose_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("romPath");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("bare title") << "Star Runner"
                                << "/r/a.sfc"
                                << "Star Runner (USA).png";
    QTest::newRow("title with region") << "Star Runner (USA)"
                                       << "/r/a.sfc"
                                       << "Star Runner (USA).png";
    // No listed name has Rev 2. The title reduces to Star Runner, and USA with 25 beats Europe
    // with 12 and Japan with 0.
    QTest::newRow("title with revision") << "Star Runner (Rev 2)"
                                         << "/r/a.sfc"
                                         << "Star Runner (USA).png";
    // The ROM name stands in for the missing title. Europe is listed only with a revision tag, so
    // there is no exact match, and the best score under the reduced title wins.
    QTest::newRow("empty title: ROM name") << ""
                                           << "/r/Star Runner (Europe).sfc"
                                           << "Star Runner (USA).png";
    // Both Twin Bee names score the same, so the one without the revision tag wins by being
    // shorter.
    QTest::newRow("best of equals: shortest") << "Twin Bee"
                                              << "/r/a.sfc"
                                              << "Twin Bee (USA).png";
    // The ROM file's own name comes before any other.
    QTest::newRow("ROM named as a listed release") << "Captain Silver"
                                                   << "/r/Captain Silver (USA).sms"
                                                   << "Captain Silver (USA).png";
    // The exact ROM name wins with a score of 0 although the USA image would score 25.
    QTest::newRow("ROM named as a listed variant scoring lower") << "Star Runner"
                                                                 << "/r/Star Runner (Japan).sfc"
                                                                 << "Star Runner (Japan).png";
    // The exact match even outranks the pre-release penalty: the beta scores -175 against 25 for
    // the plain USA image.
    QTest::newRow("ROM named as a listed pre-release") << "Captain Silver"
                                                       << "/r/Captain Silver (USA) (Beta).sms"
                                                       << "Captain Silver (USA) (Beta).png";
    // (U) [!] matches no listed name exactly, so the score decides: 25 for USA, 12 for Japan and
    // Europe, -175 for the beta.
    QTest::newRow("release art before pre-release art") << "Captain Silver"
                                                        << "/r/Captain Silver (U) [!].sms"
                                                        << "Captain Silver (USA).png";
    // The release's name keeps a language tag that the trailing cut stops
    // at, so only the beta reduces fully to the title.
    QTest::newRow("release art under a tagged name before pre-release art")
        << "Lemmings"
        << "/r/Lemmings (E) [!].sms"
        << "Lemmings (Europe, Brazil) (En).png";
    // A negative score only ranks a name, it does not rule it out. The prototype scores -200 and
    // is still taken as the only fit.
    QTest::newRow("pre-release art when there is nothing else") << "Moon Quest"
                                                                << "/r/a.sfc"
                                                                << "Moon Quest (Japan) (Proto).png";
    // The colon has to be turned into the server's underscore before the exact comparison. Without
    // that the score would decide, and USA with 25 would beat Europe with 12.
    QTest::newRow("ROM named with the server's spelling") << "Part: Two"
                                                          << "/r/Part: Two (Europe).sfc"
                                                          << "Part_ Two (Europe).png";
    // The USA image falls to 25 - 80 = -55, so the Japanese one wins with 0.
    QTest::newRow("bad dump loses") << "Bad Dump"
                                    << "/r/a.sfc"
                                    << "Bad Dump (Japan).png";
    // A longer name is another game unless what it adds is only tags.
    QTest::newRow("longer names are other games") << "Cave Diver"
                                                  << "/r/a.sfc"
                                                  << "";
    // The numbers 2 and 3 are not tags, so those names are other games. What the third name adds
    // is only tags, so it fits although its base title is not the plain title.
    QTest::newRow("sequel beside the game's own tagged name")
        << "Sonic The Hedgehog"
        << "/r/a.md"
        << "Sonic The Hedgehog (USA, Europe, Brazil) (En).png";
    // The list holds only Strider II, and no image is better than the sequel's.
    QTest::newRow("only the sequel") << "Strider"
                                     << "/r/a.md"
                                     << "";
    // Both names end in a language tag that stops the cut, so neither reduces to Mortal Kombat by
    // the base title alone, and the remaining tags must be set aside to compare them. Mortal
    // Kombat 3 (USA) would score 25 against 18, but it is another game.
    QTest::newRow("tags that differ from the listing's") << ""
                                                         << "/r/Mortal Kombat (Europe) (En,Fr).md"
                                                         << "Mortal Kombat (World) (En,Ja).png";
    // USA and Europe make 37 against 0 for Japan. The sequel does not take part.
    QTest::newRow("best score among the tagged variants") << "California Games"
                                                          << "/r/a.md"
                                                          << "California Games (USA, Europe) (En).png";
    QTest::newRow("apostrophe in the name") << "Bram Stoker's Dracula"
                                            << "/r/a.md"
                                            << "Bram Stoker's Dracula (USA) (En).png";
    // Both Part_ Two images fit once the colon is matched to the underscore, and USA with 25 beats
    // Europe with 12.
    QTest::newRow("colon spelled as the server does") << "Part: Two"
                                                      << "/r/a.sfc"
                                                      << "Part_ Two (USA).png";
    QTest::newRow("no fit") << "Unknown Game"
                            << "/r/a.sfc"
                            << "";
    // The title leaves no key, and a.sfc names no listed game either. An empty key must not match
    // everything.
    QTest::newRow("title only a tag") << "(USA)"
                                      << "/r/a.sfc"
                                      << "";
    QTest::newRow("ROM name only a tag") << ""
                                         << "/r/(USA).sfc"
                                         << "";
}

// All rows share this listing, so a name added for one row can change the outcome of another with
// the same title.
void TestCoverNames::choose()
{
    QFETCH(QString, title);
    QFETCH(QString, romPath);
    QFETCH(QString, chosen);
    // The page is built with parentheses and apostrophes left raw in the links, so the parser has
    // to read an apostrophe inside a double-quoted href.
    QByteArray page;
    for (const char* name : {"Star Runner (Europe) (Rev 1).png",
                             "Star Runner (USA).png",
                             "Star Runner (Japan).png",
                             "Twin Bee (USA).png",
                             "Twin Bee (USA) (Rev 1).png",
                             "Bad Dump (USA) [b].png",
                             "Bad Dump (Japan).png",
                             "Cave Diver Deluxe (USA).png",
                             "Cave Diver DX (USA).png",
                             "Part_ Two (USA).png",
                             "Part_ Two (Europe).png",
                             "Captain Silver (Japan, Europe).png",
                             "Captain Silver (USA) (Beta).png",
                             "Captain Silver (USA).png",
                             "Moon Quest (Japan) (Proto).png",
                             "Lemmings (Europe) (Beta).png",
                             "Lemmings (Europe, Brazil) (En).png",
                             "Sonic The Hedgehog 2 (World).png",
                             "Sonic The Hedgehog (USA, Europe, Brazil) (En).png",
                             "Sonic The Hedgehog 3 (USA).png",
                             "Strider II (Europe).png",
                             "Mortal Kombat 3 (USA).png",
                             "Mortal Kombat (World) (En,Ja).png",
                             "California Games II (Europe) (En).png",
                             "California Games (Japan) (En).png",
                             "California Games (USA, Europe) (En).png",
                             "Bram Stoker's Dracula (USA) (En).png"})
        page += QByteArray("<a href=\"") + QUrl::toPercentEncoding(name, "()'") + "\">n</a>\n";
    QCOMPARE(chooseThumbnailName(title, romPath, parseThumbnailListing(page)), chosen);
}

void TestCoverNames::choosesTheSameWhateverThePageOrder()
{
    // Variants of equal score, under one key and under several: the
    // shortest name wins, then the first in character order, wherever each
    // stands on the page.
    const QStringList names{"Alex Kidd in Miracle World (USA, Europe) (Rev 1).png",
                            "Alex Kidd in Miracle World (USA, Europe).png",
                            "Alex Kidd in Miracle World (USA, Europe) (Beta).png",
                            "Twin Bee (Korea) (En).png",
                            "Twin Bee (Japan) (En).png",
                            "Twin Bee (Japan) (En) (Rev 1).png",
                            "Twin Bee 2 (USA).png"};
    // Reversing the names puts each winner on the other side of its rivals, so a choice that
    // merely kept the first or last of equals would fail in one of the two passes.
    QStringList reversed = names;
    std::reverse(reversed.begin(), reversed.end());
    for (const QStringList& order : {names, reversed}) {
        QByteArray page;
        for (const QString& name : order)
            page += "<a href=\"" + QUrl::toPercentEncoding(name, "()") + "\">n</a>\n";
        const ThumbnailListing listing = parseThumbnailListing(page);
        // The Japan and Korea names are equally long, so character order decides, J before K.
        // Their language tags put them under different keys, so the tie must be broken across
        // keys. The revision is longer, and Twin Bee 2 is another game despite its USA region.
        QCOMPARE(chooseThumbnailName("Twin Bee", "/r/a.sfc", listing), QString("Twin Bee (Japan) (En).png"));
        // All three names share one key. The beta drops to 37 - 200 = -163, and of the other two
        // the name without the revision is shorter.
        QCOMPARE(chooseThumbnailName("Alex Kidd in Miracle World", "/r/a.sms", listing),
                 QString("Alex Kidd in Miracle World (USA, Europe).png"));
    }
}

// A system may have several server folders. The ROM's extension moves its own folder to the front,
// and the other one stays in the list as the second place to look.
void TestCoverNames::serverTable_data()
{
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("romPath");
    QTest::addColumn<QStringList>("folders");
    const QString gb = "Nintendo - Game Boy", gbc = "Nintendo - Game Boy Color";
    const QString ngp = "SNK - Neo Geo Pocket", ngpc = "SNK - Neo Geo Pocket Color";
    const QString ws = "Bandai - WonderSwan", wsc = "Bandai - WonderSwan Color";
    // With no ROM path the table's own order holds, here with the Color folder first.
    QTest::newRow("table order") << "gb"
                                 << "" << QStringList{gbc, gb};
    QTest::newRow(".gb") << "gb"
                         << "/r/Tetris (World).gb" << QStringList{gb, gbc};
    // The extension is matched in either letter case.
    QTest::newRow(".GB") << "gb"
                         << "/r/TETRIS.GB" << QStringList{gb, gbc};
    QTest::newRow(".gbc") << "gb"
                          << "/r/Tetris DX (World).gbc" << QStringList{gbc, gb};
    // An archive's extension says nothing about the folder, so the table order stays.
    QTest::newRow("other extension") << "gb"
                                     << "/r/tetris.zip" << QStringList{gbc, gb};
    QTest::newRow(".ngp") << "ngp"
                          << "/r/a.ngp" << QStringList{ngp, ngpc};
    QTest::newRow(".ngc") << "ngp"
                          << "/r/a.ngc" << QStringList{ngpc, ngp};
    QTest::newRow(".ws") << "wswan"
                         << "/r/a.ws" << QStringList{ws, wsc};
    QTest::newRow(".wsc") << "wswan"
                          << "/r/a.wsc" << QStringList{wsc, ws};
    QTest::newRow("one database") << "snes"
                                  << "/r/a.sfc"
                                  << QStringList{"Nintendo - Super Nintendo Entertainment System"};
    // Ids are compared exactly, and an unknown or empty one gives an empty list, not a default
    // folder.
    QTest::newRow("letter case of the id counts") << "SNES"
                                                  << "/r/a.sfc" << QStringList{};
    QTest::newRow("no id") << ""
                           << "/r/a.sfc" << QStringList{};
}

void TestCoverNames::serverTable()
{
    QFETCH(QString, system);
    QFETCH(QString, romPath);
    QFETCH(QStringList, folders);
    QCOMPARE(systemDatabaseNames(system, romPath), folders);
    // Leaving out the ROM path must mean the same as passing an empty one.
    QCOMPARE(systemDatabaseNames(system), systemDatabaseNames(system, QString()));
    // Ties the table to the core registry: a system added there without a server folder fails
    // here, and the message names the system. The loop runs again for each data row.
    for (const CoreDescriptor& core : CoreRegistry::uniqueBySystem())
        QVERIFY2(!systemDatabaseNames(core.system).isEmpty(), qPrintable(core.system));
}

// Pins the path layout of the server: folder, then image kind, then name.
void TestCoverNames::serverLayout()
{
    QCOMPARE(thumbnailKindFolder(1), QStringLiteral("Named_Titles"));
    // A number outside the known kinds falls back to box art.
    QCOMPARE(thumbnailKindFolder(7), QStringLiteral("Named_Boxarts"));
    // Names are set decoded and sent encoded.
    const QUrl server("https://thumbs.example");
    // An empty name gives the address of the listing itself, with the closing slash kept.
    QCOMPARE(thumbnailUrl(server, "Sega - 32X", "Named_Snaps", "").toString(QUrl::FullyEncoded),
             QStringLiteral("https://thumbs.example/Sega%20-%2032X/Named_Snaps/"));
    // A raw # or ? would end the path and start a fragment or query, and a raw % would read as an
    // escape, so they must go out as %23, %3F and %25.
    QCOMPARE(thumbnailUrl(server, "Sega - 32X", "Named_Snaps", "A #1? 100%.png").toString(QUrl::FullyEncoded),
             QStringLiteral("https://thumbs.example/Sega%20-%2032X/Named_Snaps/A%20%231%3F%20100%25.png"));
}

// A usable setting is reduced to scheme, host and port. One that is refused gives an empty URL,
// which compares equal to the empty string in the url column.
void TestCoverNames::serverSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("url");
    // A bare host gets https.
    QTest::newRow("host") << "thumbs.example"
                          << "https://thumbs.example";
    // The port is kept and the closing slash dropped, since thumbnailUrl adds the path itself.
    QTest::newRow("https with port") << "https://thumbs.example:8443/"
                                     << "https://thumbs.example:8443";
    // Plain http is taken for a loopback address only; the next row has the same scheme with
    // another host and is refused.
    QTest::newRow("http to loopback") << "http://127.0.0.1:8080"
                                      << "http://127.0.0.1:8080";
    QTest::newRow("http elsewhere") << "http://thumbs.example"
                                    << "";
    QTest::newRow("other scheme") << "ftp://thumbs.example"
                                  << "";
    QTest::newRow("user info") << "https://me@thumbs.example"
                               << "";
    // A path other than the bare slash is refused outright, not cut off.
    QTest::newRow("path") << "https://thumbs.example/other"
                          << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestCoverNames::serverSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, url);
    QCOMPARE(thumbnailServerUrl(setting).toString(), url);
}

VESMIRA_TEST_MAIN(TestCoverNames)
#include "tst_covernames.moc"
