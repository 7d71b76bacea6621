// The update checker against a real HTTPS server on 127.0.0.1: the check and
// its outcomes, the daily automatic check, the time-out, and the download
// with its digest check and unpacking.

#include "app/settingskeys.h"
#include "app/updatechecker.h"
#include "tests/support/testenvironment.h"
#include "tst_updatechecker_fixture.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace vesmira;
using namespace vesmira::test;
// Lets the nested enum be a test data column. The macro specialises a Qt template, so it has to
// stand outside every namespace.
Q_DECLARE_METATYPE(HttpsTestServer::Response::Framing)

namespace {

// None stands for silence: the check ended and gave no outcome signal, as automatic checks do when
// there is nothing new to tell.
enum class Outcome { None, Available, UpToDate, Failed };

// Which of the three outcome signals a checker gave, and the message.
struct OutcomeSpy
{
    // Has to be built before the check begins, since a QSignalSpy records only what is emitted
    // after it connects.
    explicit OutcomeSpy(UpdateChecker& checker)
        : available(&checker, &UpdateChecker::updateAvailable), upToDate(&checker, &UpdateChecker::upToDate),
          failed(&checker, &UpdateChecker::checkFailed)
    {}
    int total() const { return available.count() + upToDate.count() + failed.count(); }
    // Gives the newest failure text, or an empty string without a failure, so rows that expect no
    // message can compare with "".
    QString message() const { return failed.isEmpty() ? QString() : failed.last().first().toString(); }

    QSignalSpy available;
    QSignalSpy upToDate;
    QSignalSpy failed;
};

// Everything in the updates folder, hidden entries included.
QStringList updateFiles()
{
    // A folder that does not exist lists as empty, so comparing with an empty list holds whether
    // the folder was never made or was cleared. Sorting keeps the expected order fixed, such as
    // "pending" before "u.zip".
    QStringList files =
        QDir(updatesDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    files.sort();
    return files;
}

} // namespace

class TestUpdateChecker : public QObject
{
    Q_OBJECT

    UpdateServer m_feed;

private slots:
    // One server serves the whole run. When it cannot start, this failure keeps Qt Test from
    // running the other functions.
    void initTestCase() { QVERIFY2(m_feed.start(), qPrintable(m_feed.server.errorString())); }

    // Runs before every test function and every data row. Clearing the requests makes the counts
    // belong to one row, and the feed address is set again because several tests point it
    // elsewhere.
    void init()
    {
        forgetUpdateState();
        m_feed.server.clearRequests();
        m_feed.publish({{"version", "0.2.0"}});
        qputenv("VESMIRA_UPDATE_FEED", m_feed.server.url("/latest.json").toString().toUtf8());
    }

    // Storing the value already held gives no signal; a real change gives one and is in the
    // settings by the time setEnabled() returns.
    void enabledFollowsTheStoredSwitch()
    {
        storeUpdateSetting(settingskeys::checkForUpdates(), false);
        UpdateChecker checker;
        QVERIFY(!checker.enabled());
        QCOMPARE(checker.currentVersion(), QString("0.1.2"));
        QSignalSpy changed(&checker, &UpdateChecker::enabledChanged);
        checker.setEnabled(false);
        QCOMPARE(changed.count(), 0);
        checker.setEnabled(true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(storedUpdateSetting(settingskeys::checkForUpdates()), QVariant(true));
    }

    // A manual check reports its outcome, while an automatic one signals only a newer version that
    // was not dismissed. The last column is the state available(), which may be true although no
    // signal came.
    void checkOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonObject>("feed");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("dismissed");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("available");

        // The prefix and suffix have to fall away: "V0.2.0-rc1" must come out as 0.2.0, which is
        // above 0.1.2 and equals the dismissed "0.2.0" in two rows.
        const QJsonObject newer{{"version", "V0.2.0-rc1"}};
        const QString failed =
            "Could not check for updates. The update server answered with error 500. Try again later.";
        QTest::newRow("manual, newer") << 200 << newer << true << "" << Outcome::Available << "" << true;
        QTest::newRow("manual, newer, dismissed")
            << 200 << newer << true << "0.2.0" << Outcome::Available << "" << true;
        // A dismissal holds for one version: 0.1.9 was dismissed, so 0.2.0 is still announced.
        QTest::newRow("auto, newer") << 200 << newer << false << "0.1.9" << Outcome::Available << "" << true;
        QTest::newRow("auto, dismissed version")
            << 200 << newer << false << "0.2.0" << Outcome::None << "" << true;
        QTest::newRow("manual, same version")
            << 200 << QJsonObject{{"version", "0.1.2"}} << true << "" << Outcome::UpToDate << "" << false;
        QTest::newRow("auto, same version")
            << 200 << QJsonObject{{"version", "0.1.2"}} << false << "" << Outcome::None << "" << false;
        // A version without numbers counts as not newer rather than as an error, whereas a feed
        // with no version at all is one.
        QTest::newRow("manual, version not a number")
            << 200 << QJsonObject{{"version", "nightly"}} << true << "" << Outcome::UpToDate << "" << false;
        QTest::newRow("manual, no version")
            << 200 << QJsonObject{{"notes", "x"}} << true << "" << Outcome::Failed
            << "Update feed is missing a version." << false;
        QTest::newRow("auto, no version")
            << 200 << QJsonObject{{"notes", "x"}} << false << "" << Outcome::None << "" << false;
        // The body still names a newer version, so available() being false shows that the body of
        // an error answer is not used.
        QTest::newRow("manual, server error")
            << 500 << newer << true << "" << Outcome::Failed << failed << false;
        QTest::newRow("auto, server error") << 500 << newer << false << "" << Outcome::None << "" << false;
    }
    void checkOutcome()
    {
        QFETCH(int, status);
        QFETCH(QJsonObject, feed);
        QFETCH(bool, manual);
        QFETCH(QString, dismissed);
        QFETCH(Outcome, outcome);
        QFETCH(QString, message);
        QFETCH(bool, available);

        m_feed.server.setResponse("/latest.json", status, QJsonDocument(feed).toJson());
        storeUpdateSetting(settingskeys::updateDismissedVersion(), dismissed);
        UpdateChecker checker;
        OutcomeSpy spy(checker);
        QSignalSpy checking(&checker, &UpdateChecker::checkingChanged);
        // The second of slack lets the check time pass even if it is stored in whole seconds.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);

        // Either call returns before the answer arrives, so checking() is already true on the next
        // line and the event loop has to run to end it.
        manual ? checker.checkNow() : checker.autoCheck();
        QVERIFY(checker.checking());
        QTRY_VERIFY_WITH_TIMEOUT(!checker.checking(), 10000);

        QCOMPARE(checking.count(), 2);
        QCOMPARE(spy.total(), outcome == Outcome::None ? 0 : 1);
        QCOMPARE(spy.available.count(), outcome == Outcome::Available ? 1 : 0);
        QCOMPARE(spy.upToDate.count(), outcome == Outcome::UpToDate ? 1 : 0);
        QCOMPARE(spy.message(), message);
        QCOMPARE(checker.available(), available);
        // The automatic row without a version comes through here too: the absent value reads as an
        // empty string, so latestVersion() has to be empty.
        if (status == 200 && outcome != Outcome::Failed)
            QCOMPARE(checker.latestVersion(), feed.value("version").toString() == "V0.2.0-rc1"
                                                  ? QString("0.2.0")
                                                  : feed.value("version").toString());
        // Every finished request counts as the day's check, whatever came of it.
        const QDateTime last = storedUpdateSetting(settingskeys::updateLastCheck()).toDateTime();
        QVERIFY(last >= before && last <= QDateTime::currentDateTimeUtc());
    }

    void unresponsiveFeedTimesOut()
    {
        m_feed.server.setResponse("/latest.json", {200, "{}", {}, 0, true});
        UpdateChecker checker;
        checker.setFeedTimeout(300);
        OutcomeSpy spy(checker);
        checker.checkNow();
        QVERIFY(spy.failed.wait(5000));
        QCOMPARE(spy.message(),
                 QString("Could not check for updates. The update server did not answer in time. Try again "
                         "later."));
        QVERIFY(!checker.checking());
        QVERIFY(!checker.available());
    }

    // A manual check that fails says why, rather than blaming the address;
    // a feed is a few KiB, and an answer of more is refused without being
    // taken in, whatever marks its end.
    void failedCheckSaysWhy_data()
    {
        using Framing = HttpsTestServer::Response::Framing;
        QTest::addColumn<QString>("feed"); // "unreachable", "redirected" or "streamed"
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<QString>("message");
        const QString failed = "Could not check for updates. ";
        QTest::newRow("no server") << "unreachable" << Framing::Length
                                   << failed + "The update server cannot be reached. Check your internet "
                                               "connection.";
        QTest::newRow("sent off the machine")
            << "redirected" << Framing::Length
            << failed + "The update feed was sent on to an address that is not allowed.";
        const QString tooLarge = failed + "The update server sent far more than an update feed holds.";
        QTest::newRow("announces 3 GiB") << "streamed" << Framing::Length << tooLarge;
        QTest::newRow("without end, chunked") << "streamed" << Framing::Chunked << tooLarge;
        QTest::newRow("without end, ended by closing") << "streamed" << Framing::UntilClose << tooLarge;
    }
    void failedCheckSaysWhy()
    {
        QFETCH(QString, feed);
        QFETCH(HttpsTestServer::Response::Framing, framing);
        QFETCH(QString, message);
        // Over plain http the server writes as fast as the network takes it.
        auto plain = std::make_unique<HttpsTestServer>(HttpsTestServer::Scheme::Http);
        QVERIFY2(plain->start(), qPrintable(plain->errorString()));
        HttpsTestServer::Response streamed{200, QByteArray(64 * 1024, ' ')};
        streamed.framing = framing;
        // 3 GiB is 3221225472 bytes, beyond a 32-bit int, so the shift has to be done in qint64.
        streamed.streamBytes = qint64(3) << 30;
        plain->setResponse("/latest.json", streamed);
        QUrl elsewhere = plain->url("/elsewhere.json");
        elsewhere.setHost("0.0.0.0"); // reaches this server, yet is no loopback address
        plain->setRedirect("/moved.json", elsewhere);
        // Taken while the server still runs, because the "unreachable" row destroys it below and
        // needs its former port.
        const QUrl address = plain->url(feed == "redirected" ? "/moved.json" : "/latest.json");
        qputenv("VESMIRA_UPDATE_FEED", address.toString().toUtf8());
        if (feed == "unreachable")
            plain.reset(); // nothing listens there any more
        // Has to be set up before the check starts. It also works as a check, since Qt Test fails
        // the row if the warning never comes.
        if (feed == "redirected")
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused a redirect"));

        UpdateChecker checker;
        OutcomeSpy spy(checker);
        checker.checkNow();
        QVERIFY(spy.failed.wait(15000));
        QCOMPARE(spy.message(), message);
        QVERIFY(!checker.available());
        if (feed == "streamed") {
            // An announced length is enough to refuse the answer, so none of the body is allowed
            // for. Bodies that are chunked or ended by closing show their size only by growing and
            // may reach 1 << 20, 1048576 bytes. The server counts what it has written, not what
            // was taken in, hence the extra bytesInTransit().
            const qint64 allowed = framing == HttpsTestServer::Response::Framing::Length ? 0 : 1 << 20;
            QVERIFY2(plain->streamedBytes("/latest.json") <= allowed + bytesInTransit(),
                     qPrintable(QString::number(plain->streamedBytes("/latest.json"))));
        }
    }

    void unusableFeedAddressSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("no host") << QByteArray("https:///latest.json");
        QTest::newRow("plain http off the machine") << QByteArray("http://updates.example.org/latest.json");
    }
    // Both addresses are rejected before any request goes out. The automatic check stays silent
    // about it and the manual one reports it.
    void unusableFeedAddressSendsNothing()
    {
        QFETCH(QByteArray, address);
        qputenv("VESMIRA_UPDATE_FEED", address);
        UpdateChecker checker;
        OutcomeSpy spy(checker);
        QSignalSpy result(&checker, &UpdateChecker::resultChanged);
        checker.autoCheck();
        QCOMPARE(spy.total(), 0);
        checker.checkNow();
        QCOMPARE(spy.message(), QString("Update feed URL is invalid."));
        QVERIFY(!checker.checking());
        QCOMPARE(result.count(), 0);
        // No time is stored, so a bad address does not use up the day's automatic check.
        QVERIFY(!storedUpdateSetting(settingskeys::updateLastCheck()).isValid());
        QVERIFY(m_feed.server.requests().isEmpty());
    }

    void autoCheckRunsOncePerDay_data()
    {
        // The last check is given as seconds before the row runs, not a time taken while
        // the table is built: the rows before it can take seconds on a loaded machine.
        QTest::addColumn<bool>("enabled");
        // The type selects the meaning: an invalid QVariant stores nothing, an int is an offset in
        // seconds from now, and a string is stored as it stands to give an unreadable time.
        QTest::addColumn<QVariant>("lastCheck");
        QTest::addColumn<bool>("checks");
        QTest::newRow("never checked") << true << QVariant() << true;
        QTest::newRow("unreadable time") << true << QVariant("yesterday") << true;
        // The offset is -86340 seconds. The 60 seconds to spare keep the row from becoming a full
        // day old while it runs.
        QTest::newRow("a minute short of a day") << true << QVariant(-86400 + 60) << false;
        QTest::newRow("a day ago") << true << QVariant(-86400) << true;
        QTest::newRow("in the future") << true << QVariant(3600) << false;
        QTest::newRow("switched off") << false << QVariant() << false;
    }
    void autoCheckRunsOncePerDay()
    {
        QFETCH(bool, enabled);
        QFETCH(QVariant, lastCheck);
        QFETCH(bool, checks);
        storeUpdateSetting(settingskeys::checkForUpdates(), enabled);
        if (lastCheck.typeId() == QMetaType::Int)
            lastCheck = QDateTime::currentDateTimeUtc().addSecs(lastCheck.toInt());
        if (lastCheck.isValid())
            storeUpdateSetting(settingskeys::updateLastCheck(), lastCheck);
        UpdateChecker checker;
        checker.autoCheck();
        QCOMPARE(checker.checking(), checks);
        QTRY_VERIFY_WITH_TIMEOUT(!checker.checking(), 10000);
        QCOMPARE(m_feed.requestsFor("/latest.json"), checks ? 1 : 0);

        // Whatever happened, the next automatic check waits a day; a manual one does not.
        checker.autoCheck();
        // In the "switched off" row it is still the switch that prevents this check; elsewhere it
        // is the stored time.
        QVERIFY(!checker.checking());
        checker.checkNow();
        // Reached in the "switched off" row too, so a manual check ignores the switch as well as
        // the day.
        QVERIFY(checker.checking());
    }

    void aRunningCheckIsNotRestarted()
    {
        m_feed.server.setResponse("/latest.json", {200, "{\"version\":\"0.2.0\"}", {}, 300});
        UpdateChecker checker;
        OutcomeSpy spy(checker);
        checker.checkNow();
        // The event loop has not run since the first call, so that check is surely still open when
        // the second and third calls come.
        checker.checkNow();
        checker.autoCheck();
        QVERIFY(spy.available.wait(5000));
        QCOMPARE(m_feed.requestsFor("/latest.json"), 1);
        QCOMPARE(spy.total(), 1);
    }

    void downloadIsVerifiedAndUnpacked()
    {
        const QByteArray zip = programZip();
        m_feed.server.setResponse("/dl/Vesmira-0.2.0.zip", 200, zip);
        const QString url = m_feed.server.url("/dl/Vesmira-0.2.0.zip").toString();
        // The feed disagrees with itself: the entry under files for x86_64 has to win over the
        // top-level url. The digest is given in capitals and the notes have spaces around them, so
        // comparing without regard to case and trimming are covered too.
        m_feed.publish(
            {{"version", "0.2.0"},
             {"notes", " Faster. "},
             {"url", "https://example.org/wrong.zip"},
             {"files",
              QJsonObject{{"x86_64", QJsonObject{{"url", url}, {"sha256", sha256Hex(zip).toUpper()}}}}}});
        // Leftovers of an earlier attempt go first.
        QDir().mkpath(updatesDir());
        QFile stale(updatesDir() + "/Vesmira-0.2.0.zip.part");
        QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("stale") == 5);
        stale.close();
        // Leaves stale data under both names, the partial and the finished one. The later
        // comparison with zip would fail if the finished one survived.
        QVERIFY(QFile::copy(stale.fileName(), updatesDir() + "/Vesmira-0.2.0.zip"));

        UpdateChecker checker;
        OutcomeSpy spy(checker);
        QSignalSpy downloading(&checker, &UpdateChecker::downloadingChanged);
        QVERIFY(checkAndDownload(checker));
        QCOMPARE(checker.notes(), QString("Faster."));
        // The feed has no html_url, so the download address serves as the page.
        QCOMPARE(checker.pageUrl(), url);
        QCOMPARE(spy.failed.count(), 0);
        QCOMPARE(downloading.count(), 2);
        QCOMPARE(checker.downloadProgress(), 1.0);

        QFile downloaded(updatesDir() + "/Vesmira-0.2.0.zip");
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        QCOMPARE(downloaded.readAll(), zip);
        QVERIFY(!QFile::exists(updatesDir() + "/Vesmira-0.2.0.zip.part"));
        // The path below pending comes from the folder inside the zip. The execute permission is
        // checked as well, for without it the unpacked program could not be started.
        const QFileInfo program(updatesDir() + "/pending/Vesmira-2/Vesmira");
        QVERIFY(program.isFile());
        QVERIFY(program.isExecutable());
        QVERIFY(QFile::exists(updatesDir() + "/pending/Vesmira-2/lib/new.txt"));

        const HttpsTestServer::Request request = m_feed.server.requests().last();
        QCOMPARE(request.path, QString("/dl/Vesmira-0.2.0.zip"));
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Vesmira/0.1.2"));

        // A new check forgets the prepared payload.
        checker.checkNow();
        // Tested before the event loop runs: the old payload is dropped when the check starts, not
        // when its answer arrives.
        QVERIFY(!checker.readyToInstall());
        QCOMPARE(checker.downloadProgress(), 0.0);
    }

    void failedDownloadIsNeverPrepared_data()
    {
        // Only emptiness counts here: the payload is offered at /u.zip in every row, and an empty
        // value replaces that answer with 404.
        QTest::addColumn<QString>("served"); // the path the server answers, empty for none
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("digest"); // null: the feed gives none
        QTest::addColumn<QString>("url");    // empty: the served path on the test server
        QTest::addColumn<QString>("message");
        // What may remain tells how far the attempt got. Nothing stays when the download or its
        // digest fails; a payload that matched its digest stays as u.zip even if it cannot be
        // unpacked.
        QTest::addColumn<QStringList>("leftFiles");

        const QByteArray zip = programZip();
        const QString checksum = "Update file failed the checksum check.";
        QTest::newRow("no digest") << "/u.zip" << zip << QString() << "" << checksum << QStringList();
        QTest::newRow("other digest")
            << "/u.zip" << zip << sha256Hex("other") << "" << checksum << QStringList();
        QTest::newRow("missing on the server") << "" << zip << sha256Hex(zip) << ""
                                               << "Could not download the update." << QStringList();
        ZipWriter noProgram;
        noProgram.addStored("Vesmira-2/readme.txt", "no program");
        QTest::newRow("zip without the program")
            << "/u.zip" << noProgram.bytes() << sha256Hex(noProgram.bytes()) << ""
            << "Could not prepare the update. Download the installer from the website instead."
            << QStringList{"pending", "u.zip"};
        QTest::newRow("not a zip")
            << "/u.zip" << QByteArray("PK broken") << sha256Hex("PK broken") << ""
            << "Could not prepare the update. Download the installer from the website instead."
            << QStringList{"u.zip"};
        QTest::newRow("plain http off the machine")
            << "/u.zip" << zip << sha256Hex(zip) << "http://example.org/u.zip"
            << "Update download URL is not allowed." << QStringList();
        // A few KiB that unpack to more than any release holds: nothing of it stays.
        ZipWriter bomb;
        bomb.addDeflated("Vesmira-2/Vesmira", "#!/bin/sh\n");
        // Each file of 30 KiB fits the 64 KiB bound by itself. Two make 60 KiB and the third
        // brings the sum to 90 KiB, so only a limit on the running total catches it.
        for (int i = 0; i < 3; ++i)
            bomb.addDeflated(QStringLiteral("Vesmira-2/zeros%1.bin").arg(i).toUtf8(),
                             QByteArray(30 * 1024, '\0'));
        QTest::newRow("zip that unpacks beyond the bound")
            << "/u.zip" << bomb.bytes() << sha256Hex(bomb.bytes()) << ""
            << "Could not prepare the update. Download the installer from the website instead."
            << QStringList{"u.zip"};
    }
    void failedDownloadIsNeverPrepared()
    {
        QFETCH(QString, served);
        QFETCH(QByteArray, payload);
        QFETCH(QString, digest);
        QFETCH(QString, url);
        QFETCH(QString, message);
        QFETCH(QStringList, leftFiles);

        m_feed.offer("/u.zip", payload, digest);
        if (served.isEmpty())
            m_feed.server.setResponse("/u.zip", 404, "gone");
        // The feed naming the disallowed address replaces the one offer() published, while /u.zip
        // stays served.
        if (!url.isEmpty()) {
            QJsonObject feed{{"version", "0.2.0"}, {"url", url}, {"sha256", digest}};
            m_feed.publish(feed);
        }
        UpdateChecker checker;
        checker.setUnpackLimit(64 * 1024);
        OutcomeSpy spy(checker);
        QVERIFY(!checkAndDownload(checker));
        QCOMPARE(spy.failed.count(), 1);
        QCOMPARE(spy.message(), message);
        QVERIFY(!checker.readyToInstall());
        QCOMPARE(checker.downloadProgress(), 0.0);
        // One request means that a failed download is not tried again by itself. A row with its
        // own url names another host, so this server sees none.
        QCOMPARE(m_feed.requestsFor("/u.zip"), url.isEmpty() ? 1 : 0);
        QCOMPARE(updateFiles(), leftFiles);
        if (leftFiles.contains("pending"))
            QVERIFY(QDir(updatesDir() + "/pending").entryList(QDir::Files).isEmpty());
    }

    void downloadFileThatCannotBeCreated()
    {
        m_feed.offer("/u.zip", "x", sha256Hex("x"));
        QDir().mkpath(paths::userDataDir());
        // The parent folder is made first because QFile creates no folders. With a plain file
        // under the folder's name, nothing can be created inside it.
        QFile blocker(updatesDir()); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UpdateChecker checker;
        OutcomeSpy spy(checker);
        QVERIFY(!checkAndDownload(checker));
        QCOMPARE(spy.message(), QString("Could not create the update download file."));
        // The file is opened before the download is requested, so a failure here costs no traffic.
        QCOMPARE(m_feed.requestsFor("/u.zip"), 0);
        QFile::remove(updatesDir());
    }

    void cancelledDownloadLeavesNothing()
    {
        // Random bytes, so that deflating keeps the payload far larger than what is sent.
        QByteArray noise(200000, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run. 200000 bytes take 50000 values of 4
        // bytes.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        const QByteArray zip = programZip(noise);
        m_feed.offer("/big.zip", zip, sha256Hex(zip));
        // The server stalls after 100000 bytes, about half of the payload, so the download is
        // certain to be still running at the cancel.
        m_feed.server.setResponse("/big.zip", {200, zip, {}, 0, false, 100000});
        UpdateChecker checker;
        OutcomeSpy spy(checker);
        checker.checkNow();
        QTRY_VERIFY_WITH_TIMEOUT(!checker.checking(), 10000);
        checker.downloadUpdate();
        QVERIFY(checker.downloading());
        // The payload goes to disk as it arrives, into a file in the updates
        // folder that has no name until it is whole.
        const auto received = [] {
            // On Linux an unnamed file still appears under /proc/self/fd, as a link whose target
            // is the folder followed by "/#" and the inode number.
            const QString unnamed = updatesDir() + "/#";
            // System is needed because these links point to no existing name and would otherwise
            // be left out.
            for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::Files | QDir::System)) {
                if (fd.symLinkTarget().startsWith(unnamed))
                    return fd.size();
            }
            return qint64(0);
        };
        QTRY_VERIFY_WITH_TIMEOUT(received() > 0, 10000);
        QCOMPARE(updateFiles(), QStringList());
        QVERIFY(checker.downloadProgress() < 1);

        // No check may start while the payload comes in.
        m_feed.server.clearRequests();
        checker.checkNow();
        checker.autoCheck();
        QVERIFY(!checker.checking());

        checker.cancelDownload();
        QVERIFY(!checker.downloading());
        QCOMPARE(spy.total(), 1); // only the check's updateAvailable
        QCOMPARE(updateFiles(), QStringList());
        QVERIFY(!checker.readyToInstall());
        QVERIFY(m_feed.server.requests().isEmpty());
    }

    // The payload is written as it arrives, up to a limit no release comes
    // near: a server announcing more is refused at once, one sending more is
    // cut off, and nothing of either is kept.
    void payloadOverTheLimitIsDropped_data()
    {
        using Framing = HttpsTestServer::Response::Framing;
        QTest::addColumn<qint64>("stallAfter"); // -1: the whole body is sent
        QTest::addColumn<Framing>("framing");
        // Just 1000 of the 262144 bytes are sent, far below the limit, so the refusal can rest
        // only on the announced length.
        QTest::newRow("announced, then stalls") << qint64(1000) << Framing::Length;
        QTest::newRow("sent whole") << qint64(-1) << Framing::Length;
        // Without a length only the growing body shows the size.
        QTest::newRow("sent whole, chunked") << qint64(-1) << Framing::Chunked;
        QTest::newRow("sent whole, ended by closing") << qint64(-1) << Framing::UntilClose;
    }
    void payloadOverTheLimitIsDropped()
    {
        QFETCH(qint64, stallAfter);
        QFETCH(HttpsTestServer::Response::Framing, framing);
        // Four times the limit of 64 KiB set below. The digest is right, so size alone makes the
        // download fail.
        const QByteArray big(256 * 1024, 'z');
        m_feed.offer("/big.zip", big, sha256Hex(big));
        HttpsTestServer::Response response{200, big, {}, 0, false, stallAfter};
        response.framing = framing;
        m_feed.server.setResponse("/big.zip", response);
        UpdateChecker checker;
        checker.setPayloadLimit(64 * 1024);
        OutcomeSpy spy(checker);
        QVERIFY(!checkAndDownload(checker));
        QCOMPARE(spy.message(), QString("Could not download the update."));
        QCOMPARE(updateFiles(), QStringList());
    }

    // A connection closed before the announced length is a broken download,
    // not a payload that fails its digest.
    void cutShortDownloadSaysSo()
    {
        QByteArray noise(3000000, Qt::Uninitialized);
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        const QByteArray zip = programZip(noise);
        m_feed.offer("/u.zip", zip, sha256Hex(zip));
        HttpsTestServer::Response cut{200, zip};
        // The server announces the whole length but closes halfway. The digest would not match
        // either, yet the message has to name the broken connection.
        cut.closeAfterBytes = zip.size() / 2;
        m_feed.server.setResponse("/u.zip", cut);
        UpdateChecker checker;
        OutcomeSpy spy(checker);
        QVERIFY(!checkAndDownload(checker));
        QCOMPARE(spy.failed.count(), 1);
        QCOMPARE(spy.message(),
                 QString("The update download was cut short. Check your connection and try again."));
        QCOMPARE(updateFiles(), QStringList());
    }

    // Plain http is allowed to this machine only, and a redirect does not
    // change that: a payload that moves to another host over http is not
    // fetched from there.
    void redirectOffTheMachineIsNotFollowed()
    {
        HttpsTestServer plain(HttpsTestServer::Scheme::Http);
        QVERIFY2(plain.start(), qPrintable(plain.errorString()));
        const QByteArray zip = programZip();
        QUrl elsewhere = plain.url("/elsewhere.zip");
        elsewhere.setHost("0.0.0.0"); // reaches this server, yet is no loopback address
        plain.setRedirect("/u.zip", elsewhere);
        // Answered with the right payload, so following the redirect would succeed and the test
        // would notice.
        plain.setResponse("/elsewhere.zip", 200, zip);
        plain.setResponse("/latest.json", 200,
                          QJsonDocument(QJsonObject{{"version", "0.2.0"},
                                                    {"url", plain.url("/u.zip").toString()},
                                                    {"sha256", sha256Hex(zip)}})
                              .toJson());
        qputenv("VESMIRA_UPDATE_FEED", plain.url("/latest.json").toString().toUtf8());

        UpdateChecker checker;
        OutcomeSpy spy(checker);
        QVERIFY(!checkAndDownload(checker));
        QCOMPARE(spy.message(), QString("Could not download the update."));
        for (const HttpsTestServer::Request& request : plain.requests())
            QVERIFY(request.path != "/elsewhere.zip");
        QCOMPARE(updateFiles(), QStringList());
    }

    void installIsRefusedDuringPlay()
    {
        const QByteArray zip = programZip();
        m_feed.offer("/u.zip", zip, sha256Hex(zip));
        UpdateChecker checker;
        QVERIFY(checkAndDownload(checker));
        OutcomeSpy spy(checker);
        checker.installAndRestart(true);
        QCOMPARE(spy.message(), QString("Quit the game before installing the update."));
        // The refusal keeps the payload, writes no apply.sh and does not mark the version as
        // dismissed, so the install can be tried again after the game.
        QVERIFY(checker.readyToInstall());
        QVERIFY(!QFile::exists(updatesDir() + "/apply.sh"));
        QVERIFY(!storedUpdateSetting(settingskeys::updateDismissedVersion()).isValid());
    }

    void payloadThatCannotBeInstalledIsOpened()
    {
        // Named by a path that ends in "/", neither a zip nor installable here.
        m_feed.offer("/release/", "binary", sha256Hex("binary"));
        UrlRecorder desktop;
        // Takes over file addresses, so the test records the opening and starts no program.
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        UpdateChecker checker;
        QVERIFY(checkAndDownload(checker));
        OutcomeSpy spy(checker);
        checker.installAndRestart();
        // Done before the comparisons, because a failing one returns from the function at once and
        // would skip it.
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(spy.message(),
                 QString("Could not replace the running app. The downloaded file was opened instead."));
        // A path ending in "/" has no file name to use, so the stored file gets the fixed name
        // Vesmira-update.bin.
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(updatesDir() + "/Vesmira-update.bin")});
        QVERIFY(checker.readyToInstall());
    }

    // The release page comes from the feed: only a web page is opened, never
    // a file, a share or another program's handler.
    void openPageOpensOnlyWebPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("opened");
        // The spaces around the address are trimmed before it is judged and opened.
        QTest::newRow("https") << " https://example.org/releases/0.3 " << true;
        QTest::newRow("http on this machine") << "http://127.0.0.1:8080/releases/0.3" << true;
        QTest::newRow("http elsewhere") << "http://example.org/releases/0.3" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("network share") << "smb://server/share/setup.exe" << false;
        QTest::newRow("custom handler") << "vesmira-helper:run" << false;
    }
    void openPageOpensOnlyWebPages()
    {
        QFETCH(QString, page);
        QFETCH(bool, opened);
        // This feed has other keys than the rest: tag_name, whose "v" falls away, and html_url. It
        // gives no download address, yet its page can still be opened.
        m_feed.publish({{"tag_name", "v0.3"}, {"html_url", page}});
        UrlRecorder desktop;
        const QStringList schemes{"https", "http", "file", "smb", "vesmira-helper"};
        // Every scheme in the table is caught, so a wrongly opened address is recorded instead of
        // reaching the desktop.
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &desktop, "open");
        UpdateChecker checker;
        checker.openPage(); // nothing known yet
        checker.checkNow();
        QTRY_VERIFY_WITH_TIMEOUT(!checker.checking(), 10000);
        if (!opened)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not opening the release page"));
        checker.openPage();
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(desktop.opened, opened ? QList<QUrl>{QUrl(page.trimmed())} : QList<QUrl>());
        // Holds in the refused rows too: asking for the page dismisses the version, whether or not
        // the page is opened.
        QCOMPARE(storedUpdateSetting(settingskeys::updateDismissedVersion()).toString(), QString("0.3"));
    }
};

VESMIRA_TEST_MAIN(TestUpdateChecker)
#include "tst_updatechecker.moc"
