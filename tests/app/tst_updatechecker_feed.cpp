// The update feed's pure rules: versions, the feed document, the choice of
// payload per architecture, file names and which addresses may be fetched.

#include "app/updatechecker.h"
#include "app/updatefeed.h"
#include "tests/support/testenvironment.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vesmira;

// Checks the update rules as plain input-to-output tables, by calling functions directly on
// strings, bytes and URLs. Qt Test runs each slot whose name ends in _data first, then calls the
// slot of the same name once per row, with QFETCH and QTEST reading that row's columns by name. A
// column must therefore keep the same name and type in both slots. The rows stand alone, except
// that the feed address check passes its input through a process-wide environment variable.
class TestUpdateFeed : public QObject
{
    Q_OBJECT

private slots:
    // The expected order is trim, drop one leading v of either case, then cut at the first dash. "
    // V2.4.1-beta " becomes "V2.4.1-beta", then "2.4.1-beta", then "2.4.1".
    void normalizeVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("prefix, suffix and blanks") << " V2.4.1-beta "
                                                   << "2.4.1";
        QTest::newRow("lower-case prefix") << "v1.3"
                                           << "1.3";
        // Cutting at the last dash would leave "1.2.3-rc1", so this row tells the two apart.
        QTest::newRow("only the first dash counts") << "1.2.3-rc1-build7"
                                                    << "1.2.3";
        QTest::newRow("only one prefix goes") << "vv1.0"
                                              << "v1.0";
        QTest::newRow("plain") << "0.1.2"
                               << "0.1.2";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalizeVersion()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(UpdateChecker::normalizeVersion(text), expected);
    }

    void isNewer_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // An extra component counts even when it is zero, so 1.2.0 ranks above 1.2 instead of
        // equal to it.
        QTest::newRow("longer equal prefix") << "1.2.0"
                                             << "1.2" << true;
        QTest::newRow("same") << "1.2"
                              << "1.2" << false;
        // As text "1.10" sorts before "1.9"; as numbers the second component gives 10 > 9.
        QTest::newRow("numeric, not textual") << "1.10"
                                              << "1.9" << true;
        QTest::newRow("older") << "0.1.1"
                               << "0.1.2" << false;
        QTest::newRow("normalised first") << " v0.2.0-rc1"
                                          << "0.1.2" << true;
        // Unreadable versions are handled unevenly. As the candidate one is never newer, so no
        // update is offered; as the current version, in the next row, it loses even to 0.0.1.
        QTest::newRow("unparsable candidate") << "beta"
                                              << "0.1.2" << false;
        QTest::newRow("anything beats unparsable current") << "0.0.1"
                                                           << "dev" << true;
        QTest::newRow("trailing text ignored") << "1.3abc"
                                               << "1.2.9" << true;
    }
    void isNewer()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(UpdateChecker::isNewer(candidate, current), newer);
    }

    void parseFeed_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("arch");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sha256");

        const QByteArray top =
            "\"url\":\" https://h/top.zip \",\"sha256\":\" ABCDEF \",\"html_url\":\"https://h/page\"";
        QTest::newRow("tag_name when version empty")
            << QByteArray("{\"version\":\"\",\"tag_name\":\"V1.3\"," + top + "}") << "x86_64"
            << "1.3"
            << "https://h/top.zip"
            << "abcdef";
        // The top-level payload is present here too, which proves that the matching entry in files
        // wins over it.
        QTest::newRow("exact architecture")
            << QByteArray("{\"version\":\"V1.2.3-rc1\",\"files\":{\"x86_64\":{\"url\":\"https://h/"
                          "a.zip\",\"sha256\":\"AA\"}}," +
                          top + "}")
            << "x86_64"
            << "1.2.3"
            << "https://h/a.zip"
            << "aa";
        QTest::newRow("x64 for x86_64") << QByteArray("{\"version\":\"2\",\"files\":{\"x64\":{\"url\":"
                                                      "\"https://h/x64.zip\",\"sha256\":\"11\"}}," +
                                                      top + "}")
                                        << "x86_64"
                                        << "2"
                                        << "https://h/x64.zip"
                                        << "11";
        // An empty entry is passed over and the search goes on to the x64 alias. The digest stays
        // empty because that entry has none; borrowing "abcdef" from the top level would pair it
        // with a different file.
        QTest::newRow("empty exact entry falls to x64")
            << QByteArray(
                   "{\"version\":\"2\",\"files\":{\"x86_64\":{},\"x64\":{\"url\":\"https://h/x64.zip\"}}," +
                   top + "}")
            << "x86_64"
            << "2"
            << "https://h/x64.zip"
            << "";
        QTest::newRow("aarch64 for arm64") << QByteArray("{\"version\":\"2\",\"files\":{\"aarch64\":{\"url\":"
                                                         "\"https://h/arm.zip\",\"sha256\":\"22\"}}}")
                                           << "arm64"
                                           << "2"
                                           << "https://h/arm.zip"
                                           << "22";
        // An entry for a foreign architecture must not be picked, so the url and digest both come
        // from the top level.
        QTest::newRow("other architecture only: top level")
            << QByteArray("{\"version\":\"2\",\"files\":{\"aarch64\":{\"url\":\"https://h/arm.zip\"}}," +
                          top + "}")
            << "x86_64"
            << "2"
            << "https://h/top.zip"
            << "abcdef";
        // Unlike the empty entry above, one with just a digest still counts as the match. Its
        // digest 33 is kept and the address becomes the release page, since joining 33 to top.zip
        // would mix two payloads.
        QTest::newRow("entry without url: release page, not top url")
            << QByteArray("{\"version\":\"2\",\"files\":{\"x86_64\":{\"sha256\":\"33\"}}," + top + "}")
            << "x86_64"
            << "2"
            << "https://h/page"
            << "33";
        QTest::newRow("release page only")
            << QByteArray("{\"version\":\"2\",\"html_url\":\" https://h/page \"}") << "x86_64"
            << "2"
            << "https://h/page"
            << "";
        // The version is a number, so it reads as empty and tag_name supplies "4". The array in
        // url and the string in files likewise yield nothing.
        QTest::newRow("members of the wrong type read as empty")
            << QByteArray("{\"version\":3,\"tag_name\":\"4\",\"url\":[\"x\"],\"files\":\"x\"}") << "x86_64"
            << "4"
            << ""
            << "";
        // Valid JSON that is not an object gives the same blank release as the unparsable body in
        // the next row.
        QTest::newRow("not an object") << QByteArray("[1,2]") << "x86_64"
                                       << ""
                                       << ""
                                       << "";
        QTest::newRow("not json") << QByteArray("<html>") << "x86_64"
                                  << ""
                                  << ""
                                  << "";
    }
    void parseFeed()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, arch);
        const updatefeed::Release release = updatefeed::parseFeed(body, arch);
        // QTEST compares with the named column and leaves the slot on a mismatch, so a wrong
        // version hides the results for the url and digest.
        QTEST(release.version, "version");
        QTEST(release.payloadUrl, "url");
        QTEST(release.sha256, "sha256");
    }

    void notesAreTrimmedAndCappedAt600_data()
    {
        QTest::addColumn<QJsonObject>("feed");
        QTest::addColumn<QString>("notes");
        // The limit includes the dots: 601 characters are cut to 597 plus "...", which is 600
        // again, while exactly 600 pass untouched.
        const QString exact(600, QLatin1Char('a'));
        QTest::newRow("600 stay whole") << QJsonObject{{"notes", exact}} << exact;
        QTest::newRow("601 are cut") << QJsonObject{{"notes", exact + "b"}}
                                     << QString(597, QLatin1Char('a')) + "...";
        // Notes made of blanks count as missing once trimmed, and body takes their place, trimmed
        // as well.
        QTest::newRow("body when notes blank")
            << QJsonObject{{"notes", "  "}, {"body", " text \n"}} << "text";
    }
    void notesAreTrimmedAndCappedAt600()
    {
        QFETCH(QJsonObject, feed);
        QTEST(updatefeed::parseFeed(QJsonDocument(feed).toJson(), "x86_64").notes, "notes");
    }

    void downloadFileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::newRow("last segment") << "https://h/r/Vesmira-1.0.zip?x=1"
                                      << "Vesmira-1.0.zip";
        QTest::newRow("percent-decoded") << "https://h/r/Vesmira%201.0.zip"
                                         << "Vesmira 1.0.zip";
        // Decoding has to come before the last segment is taken: "a%2Fb.zip" turns into "a/b.zip",
        // which leaves "b.zip". Done the other way round, the name would still contain a
        // separator. The next row asks the same of a backslash.
        QTest::newRow("encoded slash") << "https://h/r/a%2Fb.zip"
                                       << "b.zip";
        QTest::newRow("encoded backslash") << "https://h/r/a%5Cb.zip"
                                           << "b.zip";
        QTest::newRow("trailing slash") << "https://h/r/"
                                        << "Vesmira-update.bin";
        // "%2E%2E" decodes to "..", which means the parent folder, so the fixed fallback name is
        // used, as it is for an empty last segment.
        QTest::newRow("dot-dot never names a folder") << "https://h/r/%2E%2E"
                                                      << "Vesmira-update.bin";
    }
    void downloadFileName()
    {
        QFETCH(QString, url);
        QTEST(updatefeed::downloadFileName(QUrl(url, QUrl::TolerantMode)), "name");
    }

    void allowedDownloadUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("allowed");
        // With a remote feed, a download needs https and the feed's own host; the four rows after
        // the first each break one of these conditions.
        const QString remote = "https://updates.example.org/feed.json";
        QTest::newRow("https on the feed host") << "https://updates.example.org/v.zip" << remote << true;
        QTest::newRow("https elsewhere") << "https://other.example.org/v.zip" << remote << false;
        QTest::newRow("http on the feed host") << "http://updates.example.org/v.zip" << remote << false;
        QTest::newRow("no host") << "https:///v.zip" << remote << false;
        QTest::newRow("not a url") << "" << remote << false;
        // A feed on the local machine loosens both rules: https may go to another host, and plain
        // http is accepted on loopback. The ports differ below, 8443 against 9000, so they need
        // not match.
        const QString local = "https://127.0.0.1:8443/feed.json";
        QTest::newRow("local feed, https anywhere") << "https://other.example.org/v.zip" << local << true;
        QTest::newRow("local feed, http on loopback") << "http://127.0.0.1:9000/v.zip" << local << true;
        QTest::newRow("localhost feed, http on localhost") << "http://localhost/v.zip"
                                                           << "http://localhost/feed.json" << true;
        QTest::newRow("local feed, http off the machine")
            << "http://other.example.org/v.zip" << local << false;
        QTest::newRow("local feed, other scheme") << "ftp://127.0.0.1/v.zip" << local << false;
    }
    void allowedDownloadUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, feed);
        QTEST(UpdateChecker::allowedDownloadUrl(QUrl(url, QUrl::TolerantMode), QUrl(feed)), "allowed");
    }

    void feedAddress_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<bool>("usable");
        // The %1 must come back exactly as given, which shows that an address from the environment
        // is not treated as a template.
        QTest::newRow("https") << QByteArray("https://updates.example.org/%1/latest.json") << true;
        QTest::newRow("http on loopback") << QByteArray("http://127.0.0.1:8080/latest.json") << true;
        QTest::newRow("plain http off the machine")
            << QByteArray("http://updates.example.org/latest.json") << false;
        QTest::newRow("no host") << QByteArray("https:///latest.json") << false;
        // The empty value selects the built-in address, which is expected to be unusable here
        // although its path is complete.
        QTest::newRow("built-in without a configured host") << QByteArray() << false;
    }
    void feedAddress()
    {
        QFETCH(QByteArray, environment);
        QFETCH(bool, usable);
        // Set before feedUrl() is called, because the variable is the input under test. Each row
        // writes its own value, so none depends on the row before.
        qputenv("VESMIRA_UPDATE_FEED", environment);
        const QString address = UpdateChecker::feedUrl();
        if (!environment.isEmpty())
            QCOMPARE(address, QString::fromUtf8(environment)); // taken unchanged, no placeholder filled in
        else
            QVERIFY(address.endsWith("/updates/vesmira/linux/latest.json"));
        // Usability is judged on the address feedUrl() returned, not on the row's text, so the
        // built-in address is covered too.
        QCOMPARE(updatefeed::usableFeedUrl(QUrl(address, QUrl::TolerantMode)), usable);
        qunsetenv("VESMIRA_UPDATE_FEED");
    }
};

// The moc include after this line is needed because the Q_OBJECT class is defined in a source
// file; it supplies the meta-object through which Qt Test finds the private slots.
VESMIRA_TEST_MAIN(TestUpdateFeed)
#include "tst_updatechecker_feed.moc"
