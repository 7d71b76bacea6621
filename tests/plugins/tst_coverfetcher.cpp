/*
 * Runs a CoverFetcher against a local thumbnail server and checks the files it writes, the
 * requests the server saw, and the signals in their order. A typical test fills the server with
 * listings and images, builds the fetcher on the server's root, attaches a Recorder, asks for
 * games and then lets the event loop turn until the run reports its end. Image bodies differ from
 * one source to the next, so the saved file tells which picture was taken. Responses have to be in
 * place before the request, because the fetcher keeps what it learned from a listing for later
 * runs.
 */
#include "foundation/paths.h"
#include "plugins/covers/coverfetcher.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"
#include "tst_coverfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using namespace vesmira;
using namespace vesmira::test;

namespace {

// Every signal of one fetcher, recorded in one list, so that order shows.
struct Recorder
{
    // The spies give counts and arguments for each signal; the shared log adds the order between
    // different signals. The lambdas hold this, so a Recorder must stay where it was built for as
    // long as the fetcher can still emit. Attach it before the first request: some signals are
    // emitted before fetchMissing() returns.
    explicit Recorder(CoverFetcher* fetcher)
        : saved(fetcher, &CoverFetcher::coverSaved), failed(fetcher, &CoverFetcher::fetchFailed),
          started(fetcher, &CoverFetcher::queueStarted), finished(fetcher, &CoverFetcher::queueFinished),
          progress(fetcher, &CoverFetcher::progress)
    {
        // Only the ROM path goes into the log. The signal's second argument, the path of the
        // written file, is read from the saved spy where a test needs it.
        QObject::connect(fetcher, &CoverFetcher::coverSaved,
                         [this](const QString& rom) { log << "saved " + rom; });
        QObject::connect(
            fetcher, &CoverFetcher::fetchFailed,
            [this](const QString& rom, const QString& reason) { log << "failed " + rom + ": " + reason; });
        QObject::connect(fetcher, &CoverFetcher::queueStarted,
                         [this](int n) { log << QString("started %1").arg(n); });
        QObject::connect(fetcher, &CoverFetcher::queueFinished, [this] { log << "finished"; });
        // Every emission is logged, repeated values included, so an expected log has to list
        // "progress 1/1" twice when the fetcher reports it twice.
        QObject::connect(fetcher, &CoverFetcher::progress, [this](int done, int total) {
            log << QString("progress %1/%2").arg(done).arg(total);
        });
    }
    QSignalSpy saved, failed, started, finished, progress;
    QStringList log;
};

// The path combines the program's own system id, not the server's folder name, with the ROM's file
// name without its extension. For example "/roms/gb/Pocket Hero.gbc" of system "gb" gives
// "gb/Pocket Hero.png" below the covers folder.
QString coverFile(const QString& system, const QString& baseName)
{
    return paths::coversDir() + "/" + system + "/" + baseName + ".png";
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data", and calls
// init() and cleanup() around every such row. Each row therefore starts with a new server, an
// empty request list and no covers folder, and no listing remembered by an earlier fetcher carries
// over.
class TestCoverFetcher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savesTheBoxArtOverAnOlderFile();
    void triesKindsThenFolders_data();
    void triesKindsThenFolders();
    void listingsAreKeptForTheProgramRun();
    void atMostFourRequestsRunAtOnce();
    void stalledServerTimesOut_data();
    void stalledServerTimesOut();
    void unwritableCoversFolderStopsTheRun();
    void repeatedRequestsJoinTheRunOnce();
    void quietFetchReportsOnlyItsOutcome_data();
    void quietFetchReportsOnlyItsOutcome();
    void runWithNoAcceptedGameEndsAtOnce();
    void looksInTheRomsOwnVariantFirst_data();
    void looksInTheRomsOwnVariantFirst();
    void boundsWhatAReplyMayHold_data();
    void boundsWhatAReplyMayHold();
    void followsNoRedirectToAnotherHost();
    void unreachableServerEndsTheRunUntilAskedAgain();
    void askingAgainDuringARunKeepsItsReason();
    void unusableListingSaysWhy_data();
    void unusableListingSaysWhy();

private:
    // Builds the fetcher on the root of the server held at that moment, so a test that replaces
    // m_thumbs must do so first. The time-out is a parameter so that a test of a stalled server
    // need not wait for the default one.
    void makeFetcher(int timeoutMs = CoverFetcher::defaultRequestTimeoutMs);

    // Declared before the fetcher, so that destruction in reverse order ends the fetcher while its
    // server still exists.
    std::unique_ptr<ThumbnailServer> m_thumbs;
    std::unique_ptr<CoverFetcher> m_fetcher;
};

void TestCoverFetcher::init()
{
    m_thumbs = std::make_unique<ThumbnailServer>();
    QString error;
    // A failed check in init() makes Qt Test skip the test function, so no test goes on without a
    // listening server.
    QVERIFY2(m_thumbs->start(&error), qPrintable(error));
    // Covers saved by an earlier test would otherwise satisfy a check that a file exists, or spoil
    // one that it does not.
    QDir(paths::coversDir()).removeRecursively();
}

void TestCoverFetcher::cleanup()
{
    // The fetcher goes first, so that no request of its own outlives the server it talks to. A
    // test may have reset or replaced either pointer; resetting an empty one does nothing.
    m_fetcher.reset();
    m_thumbs.reset();
}

// The fetcher works on whatever thread it lives on; here that is the test's.
void TestCoverFetcher::makeFetcher(int timeoutMs)
{
    // Replies are handled in the test's own event loop. Nothing arrives until a QTRY macro turns
    // that loop, which lets a test make several calls in a row and check the state between them.
    m_fetcher = std::make_unique<CoverFetcher>(m_thumbs->root(), timeoutMs);
    m_fetcher->initialize();
}

void TestCoverFetcher::savesTheBoxArtOverAnOlderFile()
{
    // Both images carry the same game title, and the Japanese one is listed first. Only the region
    // in the ROM's file name can lead to the USA image.
    m_thumbs->addFolder(snesFolder, boxarts,
                        {{"Some Game (Japan).png", pngBytes("jp")}, {"Some Game (USA).png", pngBytes("us")}});
    const QString rom = "/roms/snes/Some Game (USA).sfc";
    const QString cover = coverFile("snes", "Some Game (USA)");
    QVERIFY(QDir().mkpath(QFileInfo(cover).path()));
    // An existing cover does not keep fetchMissing() from fetching: the caller decides which games
    // lack one. The old content differs from the image, so the comparison further down fails if
    // the file was left alone.
    QFile old(cover);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older cover") > 0);
    old.close();

    makeFetcher();
    Recorder record(m_fetcher.get());
    // The three lists run in parallel: index i of each gives the ROM path, the title and the
    // system of one game.
    m_fetcher->fetchMissing({rom}, {"Some Game"}, {"snes"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);

    // The exact log pins the order: the announcement, the opening count, the saved file, and only
    // then the count that includes it. The closing progress repeats 1/1 before the run ends.
    QCOMPARE(record.log, (QStringList{"started 1", "progress 0/1", "saved " + rom, "progress 1/1",
                                      "progress 1/1", "finished"}));
    QCOMPARE(record.saved.at(0).at(1).toString(), cover);
    QCOMPARE(readFile(cover), pngBytes("us"));
    // Written by rename: nothing else is left in the folder.
    QCOMPARE(QDir(QFileInfo(cover).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Some Game (USA).png"});
    // One listing and one image, and nothing more: once a usable picture is found, no further kind
    // or folder is asked.
    QCOMPARE(m_thumbs->requestedPaths(),
             (QStringList{listingPath(snesFolder, boxarts),
                          imagePath(snesFolder, boxarts, "Some Game (USA).png")}));
    for (const HttpsTestServer::Request& request : m_thumbs->server.requests())
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Vesmira/0.1.2"));
}

// Each row gives the exact requests expected, in order. The ROM ends in ".gbc", so the Game Boy
// Color folder comes first with its three kinds, and the Game Boy folder follows with the same
// three.
void TestCoverFetcher::triesKindsThenFolders_data()
{
    QTest::addColumn<QString>("found");     // "<folder>/<kind>" holding the usable image; empty: none
    QTest::addColumn<QByteArray>("boxArt"); // the first folder's box art body (a listing names it)
    QTest::addColumn<QStringList>("requests");

    const QString gameImage = "Pocket Hero (USA).png";
    const QStringList allListings{listingPath(gbcFolder, boxarts), listingPath(gbcFolder, titles),
                                  listingPath(gbcFolder, snaps),   listingPath(gbFolder, boxarts),
                                  listingPath(gbFolder, titles),   listingPath(gbFolder, snaps)};
    // An empty boxArt adds no separate box-art image. The usable picture named by found is then
    // the only one on the server that fits the game.
    QTest::newRow("box art") << gbcFolder + "/" + boxarts << QByteArray()
                             << QStringList{allListings.at(0), imagePath(gbcFolder, boxarts, gameImage)};
    QTest::newRow("title screen") << gbcFolder + "/" + titles << QByteArray()
                                  << QStringList{allListings.at(0), allListings.at(1),
                                                 imagePath(gbcFolder, titles, gameImage)};
    // The listing names the image, so it is requested before its content can be judged. The 77
    // bytes received are no picture, and the search goes on with the next kind instead of saving
    // them.
    QTest::newRow("box art is an HTML page")
        << gbcFolder + "/" + titles << QByteArray("<html>" + QByteArray(64, ' ') + "</html>")
        << QStringList{allListings.at(0), imagePath(gbcFolder, boxarts, gameImage), allListings.at(1),
                       imagePath(gbcFolder, titles, gameImage)};
    // The body is the 8 signature bytes followed by 24 times 'x', 32 bytes in all. A correct
    // signature is thus not enough for a reply to be saved as a cover.
    QTest::newRow("box art is 28 bytes after the signature")
        << gbcFolder + "/" + titles << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(24, 'x')
        << QStringList{allListings.at(0), imagePath(gbcFolder, boxarts, gameImage), allListings.at(1),
                       imagePath(gbcFolder, titles, gameImage)};
    // The last place in the search order: six listings, five of them missing, and then one image,
    // which makes seven requests.
    QTest::newRow("snapshot of the second folder")
        << gbFolder + "/" + snaps << QByteArray()
        << allListings + QStringList{imagePath(gbFolder, snaps, gameImage)};
    // With no image named anywhere, the six listings are the only requests; the fetcher does not
    // guess at image addresses.
    QTest::newRow("nothing anywhere") << QString() << QByteArray() << allListings;
}

void TestCoverFetcher::triesKindsThenFolders()
{
    QFETCH(QString, found);
    QFETCH(QByteArray, boxArt);
    QFETCH(QStringList, requests);
    const QString gameImage = "Pocket Hero (USA).png";
    // This puts the unusable picture into the first folder's box art. Rows that set it have their
    // good picture under another kind, so the two calls to addFolder() do not meet.
    if (!boxArt.isEmpty())
        m_thumbs->addFolder(gbcFolder, boxarts, {{gameImage, boxArt}});
    if (!found.isEmpty()) {
        // Folder names contain no slash, so the text before the first one is the folder and the
        // rest is the kind.
        const QString folder = found.section('/', 0, 0);
        const QString kind = found.section('/', 1);
        // The image is made from the text of found, so its content is unique to that folder and
        // kind. The second entry gives the listing a name that must not be taken for the game.
        m_thumbs->addFolder(folder, kind,
                            {{gameImage, pngBytes(found.toUtf8())}, {"Other (USA).png", pngBytes("o")}});
    }
    // Every other listing answers 404.

    makeFetcher();
    Recorder record(m_fetcher.get());
    const QString rom = "/roms/gb/Pocket Hero.gbc";
    m_fetcher->fetchMissing({rom}, {"Pocket Hero"}, {"gb"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);

    // Comparing the whole list checks the order of the search and also that it stopped at the
    // first usable picture.
    QCOMPARE(m_thumbs->requestedPaths(), requests);
    if (found.isEmpty()) {
        QCOMPARE(record.saved.size(), 0);
        QCOMPARE(texts(record.failed), QStringList{rom});
        QCOMPARE(record.failed.at(0).at(1).toString(), QStringLiteral("No box art found"));
        QVERIFY(!QFile::exists(coverFile("gb", "Pocket Hero")));
    } else {
        QCOMPARE(record.failed.size(), 0);
        QCOMPARE(readFile(coverFile("gb", "Pocket Hero")), pngBytes(found.toUtf8()));
    }
    // A game that was given up counts as done just as a saved one does; otherwise a progress
    // display would never reach its total.
    QCOMPARE(record.progress.last(), (QList<QVariant>{1, 1}));
}

void TestCoverFetcher::listingsAreKeptForTheProgramRun()
{
    // The box-art listing fails, the title listing holds both games.
    m_thumbs->addFolder(snesFolder, titles,
                        {{"Alpha (USA).png", pngBytes("a")}, {"Beta (USA).png", pngBytes("b")}});
    makeFetcher();
    Recorder record(m_fetcher.get());
    m_fetcher->fetchMissing({"/r/Alpha.sfc"}, {"Alpha"}, {"snes"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    // The three are the box-art listing, which is not there, the title listing, and Alpha's image.
    QCOMPARE(m_thumbs->requestedPaths().size(), 3);

    // A later run asks for neither listing again and counts from 0.
    m_thumbs->server.clearRequests();
    // Beta is a different game in the same folder, so a repeated listing request could not be
    // mistaken for a repeat of Alpha. The missing box-art listing is remembered as well as the
    // usable one: only the image is requested.
    m_fetcher->fetchMissing({"/r/Beta.sfc"}, {"Beta"}, {"snes"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 2, 10000);
    QCOMPARE(m_thumbs->requestedPaths(), QStringList{imagePath(snesFolder, titles, "Beta (USA).png")});
    // The total is 1 and not 2: the game of the finished run is no longer counted.
    QCOMPARE(record.started.last().at(0).toInt(), 1);
    QCOMPARE(record.progress.last(), (QList<QVariant>{1, 1}));
}

// Five games of one system share a listing, and every image is answered late. When the image
// requests reach the server then shows how many the fetcher keeps open at a time.
void TestCoverFetcher::atMostFourRequestsRunAtOnce()
{
    constexpr int imageDelayMs = 1500;
    QList<QPair<QString, QByteArray>> images;
    QStringList roms, names;
    for (int i = 1; i <= 5; ++i) {
        images.append({QString("Game %1 (USA).png").arg(i), pngBytes(QByteArray::number(i))});
        roms << QString("/r/Game %1.sfc").arg(i);
        names << QString("Game %1").arg(i);
    }
    m_thumbs->addFolder(snesFolder, boxarts, images, imageDelayMs);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> imageArrivals;
    // The times are taken as requests arrive at the server, not as covers are saved, since only
    // the arrivals tell when the fetcher sent them.
    connect(&m_thumbs->server, &HttpsTestServer::requestReceived, this, [&](const QString& path) {
        if (path.endsWith(".png"))
            imageArrivals << clock.elapsed();
    });

    makeFetcher();
    Recorder record(m_fetcher.get());
    m_fetcher->fetchMissing(roms, names, QStringList(5, "snes"));
    // The images need two rounds of 1500 ms, about 3 seconds in all, so the wait is longer than in
    // the other runs.
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 20000);

    // Five games wait for the same listing, and it is still requested once.
    QCOMPARE(m_thumbs->requestedPaths().count(listingPath(snesFolder, boxarts)), 1);
    QCOMPARE(record.saved.size(), 5);
    QCOMPARE(imageArrivals.size(), 5);
    // Four start together; the fifth only once one of them was answered.
    QVERIFY2(imageArrivals.at(3) - imageArrivals.at(0) < imageDelayMs,
             qPrintable(QString::number(imageArrivals.at(3))));
    // With four slots the fifth request has to wait for an answer, about 1500 ms after the first
    // request. The check accepts 1400 ms to allow for inexact timers; with a fifth slot the gap
    // would be near 0.
    QVERIFY(imageArrivals.at(4) - imageArrivals.at(0) >= imageDelayMs - 100);
}

void TestCoverFetcher::stalledServerTimesOut_data()
{
    QTest::addColumn<bool>("listingHangs");
    // Used only when the listing answers. 0 stands for an image that stops after its first 12
    // bytes.
    QTest::addColumn<int>("dripMs"); // the image comes a byte at a time
    QTest::newRow("listing never answers") << true << 0;
    QTest::newRow("image stalls part-way") << false << 0;
    QTest::newRow("image drips") << false << 50;
}

void TestCoverFetcher::stalledServerTimesOut()
{
    QFETCH(bool, listingHangs);
    QFETCH(int, dripMs);
    HttpsTestServer::Response stalled;
    if (listingHangs) {
        stalled.hang = true;
        m_thumbs->server.setResponse(listingPath(snesFolder, boxarts), stalled);
    } else {
        // The listing must name the image for it to be requested at all. The empty body is a
        // placeholder, replaced by the stalled response set for the same path below, so that call
        // has to come second.
        m_thumbs->addFolder(snesFolder, boxarts, {{"Slow (USA).png", {}}});
        // At 50 ms a byte the 2000 extra bytes alone take 100 seconds, while no pause comes near
        // the 500 ms limit. A limit that started anew with every byte would never end this
        // request, so the row passes only if the request as a whole is bounded.
        stalled.body = pngBytes("slow") + QByteArray(2000, 's');
        if (dripMs > 0)
            stalled.dripMs = dripMs;
        else
            stalled.hangAfterBytes = 12;
        m_thumbs->server.setResponse(imagePath(snesFolder, boxarts, "Slow (USA).png"), stalled);
    }
    // The same server has a working title screen: a time-out gives up one request, not the game or
    // the run.
    m_thumbs->addFolder(snesFolder, titles, {{"Slow (USA).png", pngBytes("title")}});

    makeFetcher(500);
    Recorder record(m_fetcher.get());
    QSignalSpy tooSlow(m_fetcher.get(), &CoverFetcher::serverTooSlow);
    m_fetcher->fetchMissing({"/r/Slow.sfc"}, {"Slow"}, {"snes"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    QCOMPARE(record.saved.size(), 1);
    QCOMPARE(readFile(coverFile("snes", "Slow")), pngBytes("title"));
    // The signal is expected once, for the single request that ran out of time; the quick ones
    // that follow add nothing.
    QCOMPARE(tooSlow.size(), 1);
}

// A full disk is imitated by a limit on file size. Both games have to fail, since the fault lies
// with the folder and not with one picture.
void TestCoverFetcher::unwritableCoversFolderStopsTheRun()
{
    // Titles wait on the server too: a cover that cannot be written is no
    // reason to look for another picture of the game.
    const QList<QPair<QString, QByteArray>> images{{"Full A (USA).png", pngBytes("a")},
                                                   {"Full B (USA).png", pngBytes("b")}};
    m_thumbs->addFolder(snesFolder, boxarts, images);
    m_thumbs->addFolder(snesFolder, titles, images);
    makeFetcher();
    Recorder record(m_fetcher.get());
    QSignalSpy stopped(m_fetcher.get(), &CoverFetcher::stopped);
    {
        // The files are written while the event loop turns, so the wait has to stay inside this
        // block together with the limit.
        test::FileSizeLimit diskFull(16);
        m_fetcher->fetchMissing({"/r/Full A.sfc", "/r/Full B.sfc"}, {"Full A", "Full B"}, {"snes", "snes"});
        QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    }
    QCOMPARE(record.saved.size(), 0);
    QCOMPARE(record.failed.size(), 2);
    // A title listing among the requests would mean that the failed write was taken for an
    // unusable picture.
    QVERIFY2(!m_thumbs->requestedPaths().contains(listingPath(snesFolder, titles)),
             qPrintable(m_thumbs->requestedPaths().join(", ")));
    // No cover appears under the final name, not even a shortened one, which a later look at the
    // folder would take for complete.
    QVERIFY(!QFile::exists(coverFile("snes", "Full A")));
    // Two games fail, but the list holds one text: the folder is reported once for the run and not
    // for each game.
    QCOMPARE(
        texts(stopped),
        QStringList{"The covers folder " + paths::coversDir() +
                    " cannot be written. Make room on its disk or check its permissions, then try again."});
}

// Server delays hold Alpha in two states long enough to ask for it again in each: 300 ms waiting
// for the listing, then 500 ms downloading its image.
void TestCoverFetcher::repeatedRequestsJoinTheRunOnce()
{
    HttpsTestServer::Response slowListing;
    slowListing.body = listingPage({"Alpha (USA).png", "Beta (USA).png"});
    slowListing.delayMs = 300;
    m_thumbs->server.setResponse(listingPath(snesFolder, boxarts), slowListing);
    HttpsTestServer::Response slowImage;
    slowImage.body = pngBytes("a");
    slowImage.delayMs = 500;
    m_thumbs->server.setResponse(imagePath(snesFolder, boxarts, "Alpha (USA).png"), slowImage);
    // Beta's image is answered at once, so the slow one is Alpha's alone.
    m_thumbs->server.setResponse(imagePath(snesFolder, boxarts, "Beta (USA).png"), 200, pngBytes("b"));

    makeFetcher();
    Recorder record(m_fetcher.get());
    m_fetcher->fetchMissing({"/r/Alpha.sfc"}, {"Alpha"}, {"snes"});
    // While Alpha waits for the listing, a second request for it is taken
    // but not counted again; a new game joins the announced run at once.
    m_fetcher->fetchGame("/r/Alpha.sfc", "Alpha", "snes");
    // Checked without turning the event loop, so it shows what fetchGame() did before it returned:
    // the total is still 1.
    QCOMPARE(record.progress.last(), (QList<QVariant>{0, 1}));
    // A single request made during a run counts towards that run, unlike one made while no run is
    // under way. The total goes from 1 to 2 although queueStarted had announced 1.
    m_fetcher->fetchGame("/r/Beta.sfc", "Beta", "snes");
    QCOMPARE(record.progress.last(), (QList<QVariant>{0, 2}));
    // While Alpha's image downloads, a request for it is ignored.
    QSignalSpy received(&m_thumbs->server, &HttpsTestServer::requestReceived);
    // The request has reached the server, but its answer is still 500 ms away, so the next call
    // meets the download half done. The spy misses no request by being made this late, as the
    // event loop has not turned since the calls above.
    QTRY_VERIFY_WITH_TIMEOUT(texts(received).contains(imagePath(snesFolder, boxarts, "Alpha (USA).png")),
                             10000);
    // No event is handled between this count and the comparison, so Beta finishing cannot change
    // it; only the call itself could.
    const int progressBefore = record.progress.size();
    m_fetcher->fetchGame("/r/Alpha.sfc", "Alpha", "snes");
    QCOMPARE(record.progress.size(), progressBefore);

    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    // Joining games does not announce the run again; the larger total in progress is the only sign
    // of them.
    QCOMPARE(record.started.size(), 1);
    QCOMPARE(record.saved.size(), 2);
    QCOMPARE(record.progress.last(), (QList<QVariant>{2, 2}));
    QCOMPARE(m_thumbs->requestedPaths().count(imagePath(snesFolder, boxarts, "Alpha (USA).png")), 1);
    QCOMPARE(m_thumbs->requestedPaths().count(listingPath(snesFolder, boxarts)), 1);
}

void TestCoverFetcher::quietFetchReportsOnlyItsOutcome_data()
{
    QTest::addColumn<bool>("available");
    QTest::newRow("found") << true;
    QTest::newRow("not found") << false;
}

// A single game asked for outside a run leaves one line in the log, saved or failed, with no
// start, progress or end around it.
void TestCoverFetcher::quietFetchReportsOnlyItsOutcome()
{
    QFETCH(bool, available);
    if (available)
        m_thumbs->addFolder(snesFolder, boxarts, {{"Quiet (USA).png", pngBytes("q")}});
    makeFetcher();
    Recorder record(m_fetcher.get());
    m_fetcher->fetchGame("/r/Quiet.sfc", "Quiet", "snes");
    // There is no queueFinished to wait for here, so the outcome itself ends the wait.
    QTRY_COMPARE_WITH_TIMEOUT(record.log.size(), 1, 10000);
    QCOMPARE(record.log.at(0),
             available ? QString("saved /r/Quiet.sfc") : "failed /r/Quiet.sfc: No box art found");

    // The quiet fetch left the counters at 0: a run now counts from there.
    m_fetcher->fetchMissing({"/r/Other.sfc"}, {"Other"}, {"snes"});
    // Checked straight after the call: the run is announced before fetchMissing() returns. A quiet
    // fetch still counted would make the total 2.
    QCOMPARE(record.started.size(), 1);
    QCOMPARE(record.started.at(0).at(0).toInt(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
}

void TestCoverFetcher::runWithNoAcceptedGameEndsAtOnce()
{
    makeFetcher();
    Recorder record(m_fetcher.get());
    // Each entry is refused for its own reason: the first has no path or title, the second names
    // an unknown system, and the third has neither title nor system because those lists are
    // shorter. The lists may thus differ in length without being read past their end.
    m_fetcher->fetchMissing({"", "/r/x.bin", "/r/y.sfc"}, {"", "X"}, {"snes", "nosuch"});
    // The end is reported even though no start was, and before the call returns, so a caller
    // waiting for queueFinished is not left hanging.
    QCOMPARE(record.log, QStringList{"finished"});

    // Without an allowed server every game is given up without a request.
    m_fetcher = std::make_unique<CoverFetcher>(QUrl());
    // The new fetcher needs a recorder of its own. It has not been initialized and nothing waits
    // below: with an empty address the game is given up within the call.
    Recorder refused(m_fetcher.get());
    m_fetcher->fetchMissing({"/r/z.sfc"}, {"Z"}, {"snes"});
    QCOMPARE(refused.log, (QStringList{"started 1", "progress 0/1", "failed /r/z.sfc: No box art found",
                                       "progress 1/1", "progress 1/1", "finished"}));
    QVERIFY(m_thumbs->server.requests().isEmpty());
}

// The program has one system, "gb", for both handhelds, while the server keeps a folder for each.
// The file extension decides which is asked first, whatever its case.
void TestCoverFetcher::looksInTheRomsOwnVariantFirst_data()
{
    QTest::addColumn<QString>("romPath");
    QTest::addColumn<QString>("folder");
    QTest::newRow(".gb: Game Boy") << "/roms/gb/Dual Hero.gb" << gbFolder;
    QTest::newRow(".gbc: Game Boy Color") << "/roms/gb/Dual Hero.gbc" << gbcFolder;
    QTest::newRow("capital extension") << "/roms/gb/Dual Hero.GB" << gbFolder;
}

void TestCoverFetcher::looksInTheRomsOwnVariantFirst()
{
    // Both databases hold a game of this name; each has its own box art.
    QFETCH(QString, romPath);
    QFETCH(QString, folder);
    // The bodies differ by folder, so the saved file shows whose box art was used, even though the
    // image names are equal.
    m_thumbs->addFolder(gbFolder, boxarts, {{"Dual Hero (USA).png", pngBytes("gb")}});
    m_thumbs->addFolder(gbcFolder, boxarts, {{"Dual Hero (USA).png", pngBytes("gbc")}});
    makeFetcher();
    Recorder record(m_fetcher.get());
    m_fetcher->fetchMissing({romPath}, {"Dual Hero"}, {"gb"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    // Two requests in all: the other variant's folder is not asked when the first one has the
    // picture.
    QCOMPARE(m_thumbs->requestedPaths(),
             (QStringList{listingPath(folder, boxarts), imagePath(folder, boxarts, "Dual Hero (USA).png")}));
    QCOMPARE(readFile(record.saved.at(0).at(1).toString()), pngBytes(folder == gbFolder ? "gb" : "gbc"));
}

void TestCoverFetcher::boundsWhatAReplyMayHold_data()
{
    using Framing = HttpsTestServer::Response::Framing;
    QTest::addColumn<bool>("listing"); // the box-art listing is too large, else the box art
    QTest::addColumn<HttpsTestServer::Response>("response");

    const QString name = "Endless (USA).png";
    const auto whole = [](const QByteArray& body) { return HttpsTestServer::Response{200, body}; };
    // The filler alone is as long as the limit, so the start of a real image in front of it pushes
    // the total past. That start makes the size the only ground for refusing it.
    QTest::newRow("box art larger than any image")
        << false << whole(pngBytes("huge") + QByteArray(CoverFetcher::maxImageBytes, 'x'));
    // The page begins with a proper listing that names the game's image. A fetcher that used the
    // part it had already read would go on to the box art, and the test would find that file
    // instead of the title screen.
    QTest::newRow("box-art listing larger than any listing")
        << true << whole(listingPage({name}) + QByteArray(CoverFetcher::maxListingBytes, ' '));
    // Far more than the bound, sent only as fast as the fetcher takes it:
    // a server without end, as far as the fetcher can tell.
    const qint64 endless = 512LL * 1024 * 1024;
    // A body can end at a length given in advance, at a last chunk, or when the connection closes.
    // Only the first tells the size beforehand; in the other two the fetcher has to count what it
    // receives.
    for (const auto& [framing, how] : {std::pair{Framing::Length, "announced"},
                                       {Framing::Chunked, "chunked"},
                                       {Framing::UntilClose, "ended by closing"}}) {
        HttpsTestServer::Response image = whole(pngBytes("huge") + QByteArray(64 * 1024, 'x'));
        image.framing = framing;
        image.streamBytes = endless;
        QTest::newRow(qPrintable(QString("box art without end, %1").arg(how))) << false << image;
        HttpsTestServer::Response listing = whole(listingPage({name}) + QByteArray(64 * 1024, ' '));
        listing.framing = framing;
        listing.streamBytes = endless;
        QTest::newRow(qPrintable(QString("listing without end, %1").arg(how))) << true << listing;
    }
}

// Replaces either the box-art listing or the box art itself with the oversized reply. Every row
// must end with the title screen saved.
void TestCoverFetcher::boundsWhatAReplyMayHold()
{
    // What goes past the bound fails that kind, whatever marks the body's
    // end; the title screen follows, and the server was not too slow.
    QFETCH(bool, listing);
    QFETCH(HttpsTestServer::Response, response);
    // Over plain http the server writes as fast as the network takes it.
    m_thumbs = std::make_unique<ThumbnailServer>(HttpsTestServer::Scheme::Http);
    QString error;
    QVERIFY2(m_thumbs->start(&error), qPrintable(error));
    const QString name = "Endless (USA).png";
    // The box art is sound here, and one of the two paths is overridden afterwards; in the other
    // order addFolder() would put the good response back.
    m_thumbs->addFolder(snesFolder, boxarts, {{name, pngBytes("box")}});
    const QString path = listing ? listingPath(snesFolder, boxarts) : imagePath(snesFolder, boxarts, name);
    m_thumbs->server.setResponse(path, response);
    m_thumbs->addFolder(snesFolder, titles, {{name, pngBytes("title")}});
    makeFetcher();
    Recorder record(m_fetcher.get());
    QSignalSpy tooSlow(m_fetcher.get(), &CoverFetcher::serverTooSlow);
    m_fetcher->fetchMissing({"/r/Endless.sfc"}, {"Endless"}, {"snes"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 20000);
    QCOMPARE(record.saved.size(), 1);
    QCOMPARE(readFile(coverFile("snes", "Endless")), pngBytes("title"));
    // A reply that is too long is a different failure from one that is too slow, and must not be
    // reported as such.
    QCOMPARE(tooSlow.size(), 0);
    // Past the bound nothing more is taken, and a length past it is refused
    // before the body: the reply held no more than the bound.
    const qint64 bound = response.framing == HttpsTestServer::Response::Framing::Length ? 0
                         : listing ? CoverFetcher::maxListingBytes
                                   : CoverFetcher::maxImageBytes;
    // The server counts what it has written, which includes bytes still on their way that the
    // fetcher never took. The allowance covers those. With the length announced the bound is 0, so
    // nothing beyond the allowance may have been sent.
    QVERIFY2(m_thumbs->server.streamedBytes(path) <= bound + test::bytesInTransit(),
             qPrintable(QString::number(m_thumbs->server.streamedBytes(path))));
}

void TestCoverFetcher::followsNoRedirectToAnotherHost()
{
    // A thumbnail server on this machine over plain http sends the listing
    // elsewhere, also over plain http: that host is never contacted.
    QHostAddress elsewhere;
    // Takes the first IPv4 address that is not loopback. The other host has to differ from the
    // loopback one the fetcher is given, yet be reachable from the test.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            elsewhere = address;
            break;
        }
    }
    if (elsewhere.isNull())
        QSKIP("This machine has no address outside the loopback network");
    // This host accepts connections and answers nothing: a single connection already means that
    // the redirect was followed.
    QTcpServer other;
    QVERIFY(other.listen(elsewhere, 0));
    int contacts = 0;
    connect(&other, &QTcpServer::newConnection, this, [&] { ++contacts; });

    HttpsTestServer local(HttpsTestServer::Scheme::Http);
    QVERIFY2(local.start(), qPrintable(local.errorString()));
    const QString base = QStringLiteral("http://%1:%2").arg(elsewhere.toString()).arg(other.serverPort());
    // Every kind is redirected, so that the fetcher has no usable listing to fall back on and each
    // redirect is put to the test.
    for (const QString& kind : {boxarts, titles, snaps})
        local.setRedirect(listingPath(snesFolder, kind), QUrl(base + listingPath(snesFolder, kind)));
    // Built by hand, since makeFetcher() would use the root of m_thumbs and not this server.
    m_fetcher = std::make_unique<CoverFetcher>(local.url(QString()));
    m_fetcher->initialize();
    Recorder record(m_fetcher.get());
    m_fetcher->fetchMissing({"/r/Away.sfc"}, {"Away"}, {"snes"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    // One request for each kind: a refused redirect fails that kind, and the search goes on to the
    // next.
    QCOMPARE(local.requests().size(), 3);
    QCOMPARE(record.saved.size(), 0);
    QCOMPARE(texts(record.failed), QStringList{"/r/Away.sfc"});
    QVERIFY(!QFile::exists(coverFile("snes", "Away")));
    QCOMPARE(contacts, 0);
}

void TestCoverFetcher::unreachableServerEndsTheRunUntilAskedAgain()
{
    // The server's port turns connections away: the first refusal ends the
    // whole run, and says nothing about the folders it asked for.
    const quint16 port = m_thumbs->server.port();
    const QUrl root = m_thumbs->root();
    m_thumbs.reset();
    m_fetcher = std::make_unique<CoverFetcher>(root);
    m_fetcher->initialize();
    Recorder record(m_fetcher.get());
    QStringList roms, names;
    // Six games are more than the four requests that run at once, so some are still queued when
    // the connection is refused. They have to be given up as well.
    for (int i = 0; i < 6; ++i) {
        roms << QString("/r/Back %1.sfc").arg(i);
        names << QString("Back %1").arg(i);
    }
    // Has to stand before the request. Qt Test also fails the test if the message never comes, so
    // this checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Cover downloads stopped: 127.0.0.1 cannot be reached"));
    m_fetcher->fetchMissing(roms, names, QStringList(6, "snes"));
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    QCOMPARE(record.failed.size(), 6);
    QCOMPARE(record.progress.last(), (QList<QVariant>{6, 6}));

    // Back again where it was: the user's next request finds it.
    m_thumbs = std::make_unique<ThumbnailServer>();
    // Starts the inner server directly because it takes a port: the fetcher keeps the address it
    // was built with, and a server on a new port would stay unreachable for it.
    QVERIFY2(m_thumbs->server.start(port), qPrintable(m_thumbs->server.errorString()));
    m_thumbs->addFolder(snesFolder, boxarts, {{"Back 0 (USA).png", pngBytes("back")}});
    // The game was given up a moment ago, and its listing was never answered. Finding the image
    // now shows that neither was remembered as missing, and that the request lifted the stop.
    m_fetcher->fetchGame(roms.at(0), names.at(0), "snes");
    QTRY_COMPARE_WITH_TIMEOUT(record.saved.size(), 1, 10000);
    QCOMPARE(readFile(coverFile("snes", "Back 0")), pngBytes("back"));
}

void TestCoverFetcher::askingAgainDuringARunKeepsItsReason()
{
    // An import or a cover click while a run waits on a server that went
    // missing asks again for the next run; this one still ends as
    // unreachable. What is still under way ends with it instead of waiting
    // for its time-out, as requests queued behind a failed host lookup do
    // in Qt: here the SNES listing is held and never answered, and its
    // time-out is far off.
    HttpsTestServer plain(HttpsTestServer::Scheme::Http);
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    // Started and stopped again only to obtain a port on which nothing listens. The address has to
    // be taken before the server is destroyed.
    auto gone = std::make_unique<HttpsTestServer>(HttpsTestServer::Scheme::Http);
    QVERIFY2(gone->start(), qPrintable(gone->errorString()));
    const QUrl nowhere = gone->url("/nowhere/");
    gone.reset();
    const QString nesFolder = "Nintendo - Nintendo Entertainment System";
    // The redirect stays on the same host, so it is followed, unlike one that leads to another
    // host. The connection is then refused, which makes the server count as unreachable while the
    // plain one still holds the other listing.
    plain.setRedirect(listingPath(nesFolder, boxarts), nowhere);
    HttpsTestServer::Response held{503, "busy"};
    held.held = true;
    plain.setResponse(listingPath(snesFolder, boxarts), held);
    // The time-out is 600000 ms, ten minutes, and the wait below lasts 10 seconds. A run that ends
    // in time can only have dropped the held request, not waited for it.
    m_fetcher = std::make_unique<CoverFetcher>(plain.url(QString()), 600000);
    m_fetcher->initialize();
    Recorder record(m_fetcher.get());
    QSignalSpy stopped(m_fetcher.get(), &CoverFetcher::stopped);
    QSignalSpy tooSlow(m_fetcher.get(), &CoverFetcher::serverTooSlow);
    // Asked as the NES game is given up with the server, while the SNES one
    // still waits on its listing.
    bool asked = false;
    connect(m_fetcher.get(), &CoverFetcher::fetchFailed, this, [this, &asked](const QString& rom) {
        // Failures of other games leave before the flag is touched. For the NES game std::exchange
        // returns the old value and sets the flag in one step, so the first failure asks again and
        // a later one does not, which keeps the handler from calling itself without end.
        if (rom != "/r/Far.nes" || std::exchange(asked, true))
            return;
        // Both calls are made from inside the fetcher's own signal, while it is still giving up
        // the run's games. One brings a new game, the other repeats a game still in the run.
        m_fetcher->fetchMissing({"/r/Other.sfc"}, {"Other"}, {"snes"});
        m_fetcher->fetchGame("/r/Near.sfc", "Near", "snes");
    });
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Cover downloads stopped: 127.0.0.1 cannot be reached"));
    m_fetcher->fetchMissing({"/r/Far.nes", "/r/Near.sfc"}, {"Far", "Near"}, {"nes", "snes"});
    QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), 1, 10000);
    // One text, and that of an unreachable server: asking again in the middle must neither clear
    // the reason nor cause a second report.
    QCOMPARE(texts(stopped),
             QStringList{"The server cannot be reached; it is asked again on the next scan or "
                         "from a game's cover button."});
    QCOMPARE(tooSlow.size(), 0);
    QCOMPARE(record.saved.size(), 0);

    // They asked: the next request goes to the server again.
    plain.setResponse(listingPath(nesFolder, boxarts), 200, listingPage({"Far (USA).png"}));
    // The NES listing and image are served directly from here on, in place of the redirect. The
    // same fetcher, still holding the outcome of the stopped run, has to find them.
    plain.setResponse(imagePath(nesFolder, boxarts, "Far (USA).png"), 200, pngBytes("far"));
    m_fetcher->fetchGame("/r/Far.nes", "Far", "nes");
    QTRY_COMPARE_WITH_TIMEOUT(record.saved.size(), 1, 10000);
    QCOMPARE(readFile(coverFile("nes", "Far")), pngBytes("far"));
}

// The first three rows have a listing that exists but cannot be used, and the game's failure says
// why. In the last two the server plainly has nothing, so the usual short reason remains.
void TestCoverFetcher::unusableListingSaysWhy_data()
{
    QTest::addColumn<HttpsTestServer::Response>("listing"); // the box-art listing
    QTest::addColumn<QString>("why");                       // empty: nothing there, and no more to say

    QTest::newRow("larger than any listing")
        << HttpsTestServer::Response{200, listingPage({"Lost (USA).png"}) +
                                              QByteArray(CoverFetcher::maxListingBytes, ' ')}
        << "it was larger than any listing";
    QTest::newRow("a server error") << HttpsTestServer::Response{500, "down"}
                                    << "the server answered with error 500";
    // The status is 200 and the header promises gzip, but the body is plain text. The reply
    // arrives without any error of the server and fails only when it is unpacked.
    HttpsTestServer::Response garbled{200, "these bytes are no gzip stream at all"};
    garbled.headers = {{"Content-Encoding", "gzip"}};
    QTest::newRow("does not unpack") << garbled << "it could not be unpacked";
    QTest::newRow("not there") << HttpsTestServer::Response{404, "not here"} << QString();
    QTest::newRow("no image named") << HttpsTestServer::Response{200, listingPage({})} << QString();
}

void TestCoverFetcher::unusableListingSaysWhy()
{
    // The title screens and snapshots are not there either: the game is
    // given up, and the listing that could not be used is why.
    QFETCH(HttpsTestServer::Response, listing);
    QFETCH(QString, why);
    // Only the box-art listing is set; the other kinds are missing. A missing listing found later
    // must not replace the reason kept from this one.
    m_thumbs->server.setResponse(listingPath(snesFolder, boxarts), listing);
    makeFetcher();
    Recorder record(m_fetcher.get());
    QSignalSpy unusable(m_fetcher.get(), &CoverFetcher::listingUnusable);
    const QString reason = why.isEmpty() ? QString("No box art found")
                                         : "The server's box-art listing for \u201c" + snesFolder +
                                               "\u201d could not be used: " + why + ".";
    // The second run repeats the same game. The spies are not cleared, so counts add up: with a
    // reason, the list must hold one text after the first run and two after the second. Without
    // one, mid(run) cuts all the copies away and leaves an empty list.
    for (int run = 1; run <= 2; ++run) {
        m_fetcher->fetchMissing({"/r/Lost.sfc"}, {"Lost"}, {"snes"});
        QTRY_COMPARE_WITH_TIMEOUT(record.finished.size(), run, 10000);
        QCOMPARE(record.failed.last().at(1).toString(), reason);
        // The run says so too, once; the next run, which asks for the
        // listing no more, again.
        QCOMPARE(texts(unusable), QStringList(run, reason).mid(why.isEmpty() ? run : 0));
    }
    // One request over both runs: the reason given in the second run comes from what was
    // remembered, not from a new answer.
    QCOMPARE(m_thumbs->requestedPaths().count(listingPath(snesFolder, boxarts)), 1);
}

// The moc output is included after this because a class with Q_OBJECT is declared in this source
// file and not in a header; without it the class has no meta-object code and does not link.
VESMIRA_TEST_MAIN(TestCoverFetcher)
#include "tst_coverfetcher.moc"
