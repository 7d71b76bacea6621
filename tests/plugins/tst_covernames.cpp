#include "plugins/covers/thumbnailnames.h"
#include "plugins/covers/thumbnailserver.h"
#include "support/testenvironment.h"

using namespace vesmira;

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
    void serverTable();
    void serverSetting_data();
    void serverSetting();
};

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
    QTest::newRow("underscores, bracket tags") << "Star_Runner [!] (Japan) [b1].png"
                                               << "Star Runner";
    QTest::newRow("year tag stops the cut") << "Star Runner (1994) (USA).png"
                                            << "Star Runner (1994)";
    QTest::newRow("language tag stays") << "Star Runner (En,Fr,De)"
                                        << "Star Runner (En,Fr,De)";
    QTest::newRow("region before another tag stays") << "Star Runner (USA) (En,Fr)"
                                                     << "Star Runner (USA) (En,Fr)";
    QTest::newRow("six of seven tags cut")
        << "Star Runner (USA) (Europe) (Japan) (World) (Beta) (Proto) (Demo)"
        << "Star Runner (USA)";
    QTest::newRow("only a tag") << "(USA)"
                                << "";
}

void TestCoverNames::baseTitle()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(thumbnailBaseTitle(name), base);
}

void TestCoverNames::listingParse()
{
    const QByteArray page = "<a href=\"../\">../</a>"
                            "<a href=\"sub/Star%20Runner%20(USA).PNG\">x</a>"
                            "<a href='Star%20Runner%20(Japan).png'>y</a>"
                            "<a href=\".hidden.png\">h</a>"
                            "<a href=\"..%2F..%2Fescape.png\">up</a>"
                            "<a href=\"nested%2Fname.png\">slash</a>"
                            "<a href=\"back%5Cslash.png\">backslash</a>"
                            "<a href=\"%28USA%29.png\">no key</a>"
                            "<a href=\"notes.txt\">t</a>"
                            "<a href=\"Caf%C3%A9%20Racer%20(Europe).png\">z</a>";
    const ThumbnailListing listing = parseThumbnailListing(page);
    const ThumbnailListing expected{
        {QStringLiteral("star runner"), {"Star Runner (USA).PNG", "Star Runner (Japan).png"}},
        {QStringLiteral("café racer"), {"Café Racer (Europe).png"}},
    };
    QCOMPARE(listing, expected);
    QVERIFY(parseThumbnailListing("<a href=\"readme.txt\">r</a><a href=\"x.png.bak\">b</a>").isEmpty());
}

void TestCoverNames::score_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("score");
    QTest::newRow("plain") << "Star Runner (Japan).png" << 0;
    QTest::newRow("usa") << "Star Runner (USA).png" << 25;
    QTest::newRow("usa and europe") << "Star Runner (USA, Europe).png" << 37;
    QTest::newRow("world") << "Star Runner (World).png" << 18;
    QTest::newRow("bad dump") << "Star Runner (USA) [b].png" << -55;
    QTest::newRow("several bad marks count once") << "Star Runner [h][P].png" << -80;
    QTest::newRow("year") << "Star Runner (1994) (USA).png" << 10;
}

void TestCoverNames::score()
{
    QFETCH(QString, name);
    QFETCH(int, score);
    QCOMPARE(scoreThumbnailName(name), score);
}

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
    QTest::newRow("title with revision") << "Star Runner (Rev 2)"
                                         << "/r/a.sfc"
                                         << "Star Runner (USA).png";
    QTest::newRow("empty title: ROM name") << ""
                                           << "/r/Star Runner (Europe).sfc"
                                           << "Star Runner (USA).png";
    QTest::newRow("best of equals: first") << "Twin Bee"
                                           << "/r/a.sfc"
                                           << "Twin Bee (USA).png";
    QTest::newRow("bad dump loses") << "Bad Dump"
                                    << "/r/a.sfc"
                                    << "Bad Dump (Japan).png";
    QTest::newRow("shortest longer key") << "Cave Diver"
                                         << "/r/a.sfc"
                                         << "Cave Diver DX (USA).png";
    QTest::newRow("colon spelled as the server does") << "Part: Two"
                                                      << "/r/a.sfc"
                                                      << "Part_ Two (USA).png";
    QTest::newRow("no fit") << "Unknown Game"
                            << "/r/a.sfc"
                            << "";
    QTest::newRow("title only a tag") << "(USA)"
                                      << "/r/a.sfc"
                                      << "";
    QTest::newRow("ROM name only a tag") << ""
                                         << "/r/(USA).sfc"
                                         << "";
}

void TestCoverNames::choose()
{
    QFETCH(QString, title);
    QFETCH(QString, romPath);
    QFETCH(QString, chosen);
    QByteArray page;
    for (const char* name : {"Star Runner (Europe) (Rev 1).png", "Star Runner (USA).png",
                             "Star Runner (Japan).png", "Twin Bee (USA).png", "Twin Bee (USA) (Rev 1).png",
                             "Bad Dump (USA) [b].png", "Bad Dump (Japan).png", "Cave Diver Deluxe (USA).png",
                             "Cave Diver DX (USA).png", "Part_ Two (USA).png"})
        page += QByteArray("<a href=\"") + QUrl::toPercentEncoding(name) + "\">n</a>\n";
    QCOMPARE(chooseThumbnailName(title, romPath, parseThumbnailListing(page)), chosen);
}

void TestCoverNames::serverTable()
{
    QCOMPARE(systemDatabaseNames("gb"), (QStringList{"Nintendo - Game Boy Color", "Nintendo - Game Boy"}));
    QCOMPARE(systemDatabaseNames("snes"), QStringList{"Nintendo - Super Nintendo Entertainment System"});
    QVERIFY(systemDatabaseNames("SNES").isEmpty());
    QVERIFY(systemDatabaseNames("").isEmpty());
    QCOMPARE(thumbnailKindFolder(1), QStringLiteral("Named_Titles"));
    QCOMPARE(thumbnailKindFolder(7), QStringLiteral("Named_Boxarts"));
    // Names are set decoded and sent encoded.
    const QUrl server("https://thumbs.example");
    QCOMPARE(thumbnailUrl(server, "Sega - 32X", "Named_Snaps", "").toString(QUrl::FullyEncoded),
             QStringLiteral("https://thumbs.example/Sega%20-%2032X/Named_Snaps/"));
    QCOMPARE(thumbnailUrl(server, "Sega - 32X", "Named_Snaps", "A #1? 100%.png").toString(QUrl::FullyEncoded),
             QStringLiteral("https://thumbs.example/Sega%20-%2032X/Named_Snaps/A%20%231%3F%20100%25.png"));
}

void TestCoverNames::serverSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("url");
    QTest::newRow("host") << "thumbs.example"
                          << "https://thumbs.example";
    QTest::newRow("https with port") << "https://thumbs.example:8443/"
                                     << "https://thumbs.example:8443";
    QTest::newRow("http to loopback") << "http://127.0.0.1:8080"
                                      << "http://127.0.0.1:8080";
    QTest::newRow("http elsewhere") << "http://thumbs.example"
                                    << "";
    QTest::newRow("other scheme") << "ftp://thumbs.example"
                                  << "";
    QTest::newRow("user info") << "https://me@thumbs.example"
                               << "";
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
