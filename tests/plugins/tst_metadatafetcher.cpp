/*
 * Runs a MetadataFetcher against a local test server and checks the signals it emits, the requests
 * the server saw, and the copies left in the metadata cache. A typical test registers one answer
 * per kind and database, builds a fetcher, attaches a Recorder, fills a Run with games and starts
 * it, then spins the event loop until "finished" is recorded. The tests share one HTTPS server,
 * one ROM folder and the cache, so init() empties the cache and the request log before each of
 * them. Warnings a run should log have to be announced with ignoreMessage before it starts, and
 * QtTest fails the test if an announced one never comes.
 */
#include "metadatafixture.h"
#include "plugins/metadata/datmatch.h"
#include "plugins/metadata/metadatafetcher.h"
#include "support/testenvironment.h"
#include "support/zipwriter.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace vesmira;
using test::datGame;
using test::datPath;
using test::HttpsTestServer;
using test::MetadataServer;

namespace {

// The name that the "snes" system id leads to. Server answers and cache files are both registered
// under it, so a different spelling in either place would leave the fetcher without them.
const QString snesDatabase = "Nintendo - Super Nintendo Entertainment System";

// The arguments of one fetchMissing call as four parallel lists, where index i describes the same
// game in each. add() appends to all four, which keeps them equally long.
struct Run
{
    QStringList paths, titles, systems, crcs;
    // An empty crc means that no checksum is stored; the fetcher then takes it from the file at
    // path, if there is one.
    void add(const QString& path, const QString& title, const QString& system, const QString& crc = {})
    {
        paths << path;
        titles << title;
        systems << system;
        crcs << crc;
    }
    // Leaves the lists untouched, so the same Run can be started again to see how a second request
    // for the same games behaves.
    void startOn(MetadataFetcher& fetcher) const { fetcher.fetchMissing(paths, titles, systems, crcs); }
};

// Every signal of one fetcher, in order, as "name:args".
struct Recorder
{
    QStringList events;
    // Grows over all the runs of one fetcher. Tests that start several runs clear events in
    // between but not this list.
    QList<GameMetadata> saved;
    // The lambdas capture this, so a Recorder has to stay at one address for as long as the
    // fetcher can emit.
    explicit Recorder(MetadataFetcher& fetcher)
    {
        QObject::connect(&fetcher, &MetadataFetcher::queueStarted,
                         [this](int n) { events << QString("started:%1").arg(n); });
        QObject::connect(&fetcher, &MetadataFetcher::progress,
                         [this](int d, int t) { events << QString("progress:%1/%2").arg(d).arg(t); });
        QObject::connect(&fetcher, &MetadataFetcher::queueFinished, [this] { events << "finished"; });
        QObject::connect(&fetcher, &MetadataFetcher::metadataSaved, [this](const GameMetadata& m) {
            events << "saved:" + QFileInfo(m.path).fileName();
            saved << m;
        });
    }
    // Looks at the whole log, so events has to be cleared before a second run; otherwise the old
    // "finished" would satisfy the wait at once.
    bool finished() const { return events.contains("finished"); }
    // Compares file names without their folder and returns the first hit, which after two runs for
    // one file is the older record. Without a hit the result is a default GameMetadata, so an
    // expected empty genre also holds when nothing was saved at all.
    GameMetadata savedFor(const QString& fileName) const
    {
        for (const GameMetadata& m : saved)
            if (QFileInfo(m.path).fileName() == fileName)
                return m;
        return {};
    }
};

} // namespace

// QtTest calls the private slots in the order they are declared, with init() before each test and
// before each data row. A slot ending in _data supplies the rows for the test of the same name.
class TestMetadataFetcher : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void downloadsCachesMatchesAndKeepsTheIndex();
    void usesTheCacheForFourteenDays_data();
    void usesTheCacheForFourteenDays();
    void processesASystemAfterItsLastReply();
    void retriesASystemThatGotNothing();
    void refusesAnOversizedBody();
    void boundsABodyWhateverMarksItsEnd_data();
    void boundsABodyWhateverMarksItsEnd();
    void endsADownloadThatDrips();
    void usesADownloadItCannotCache();
    void ignoresCallsWhileRunningOrEmpty();
    void reportsCrcOnlyForASystemWithoutDatabase();
    void looksUpTheRomsOwnVariantFirst();
    void skipsABrokenEntryAndKeepsTheFileUncached();
    void unreachableServerEndsTheRunUntilAskedAgain();
    void askingAgainDuringARunKeepsItsReason();
    void runThatUsedNoFileSaysWhy_data();
    void runThatUsedNoFileSaysWhy();
    void readsNoFifoForTheCrc();

private:
    // An empty base selects the shared HTTPS server. The caller owns the fetcher and sets a
    // shorter time-out or a smaller size bound on it before starting a run.
    std::unique_ptr<MetadataFetcher> makeFetcher(const QString& base = {});
    // Returns the full path, or an empty string if the file could not be written.
    QString writeRom(const QString& name, const QByteArray& bytes);

    // Started once in initTestCase(), because a start per test would cost time and gain nothing.
    // Request counts are only meaningful because init() resets the log.
    MetadataServer m_server;
    // Many tests pass paths in this folder that are never created. That is valid input: such a
    // game can be matched by title but yields no checksum of its own.
    QTemporaryDir m_roms;
};

void TestMetadataFetcher::initTestCase()
{
    QString error;
    // A failure here makes QtTest skip the remaining tests, which could not get an answer without
    // the server.
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

void TestMetadataFetcher::init()
{
    // A copy left by the previous test would count as fresh and answer in place of the server,
    // which would upset both the request counts and the expected values.
    test::clearMetadataCache();
    m_server.server.clearRequests();
}

std::unique_ptr<MetadataFetcher> TestMetadataFetcher::makeFetcher(const QString& base)
{
    // The class's own transfer time-out: under a loaded machine a TLS
    // handshake alone can take longer than a short one, and only the test
    // of the time-out itself needs it short.
    auto fetcher = std::make_unique<MetadataFetcher>(base.isEmpty() ? m_server.base() : base);
    fetcher->initialize();
    return fetcher;
}

QString TestMetadataFetcher::writeRom(const QString& name, const QByteArray& bytes)
{
    const QString path = m_roms.filePath(name);
    return test::writeFile(path, bytes) ? path : QString();
}

void TestMetadataFetcher::downloadsCachesMatchesAndKeepsTheIndex()
{
    const QString byCrc = writeRom("sr.sfc", "star runner rom bytes");
    // The title "sr" resembles no entry, so only this checksum can lead sr.sfc to "Star Runner
    // (USA)". The saved title then comes from the database with its region removed.
    const QString crc = fileCrc32(byCrc);
    QByteArray genre = datGame("Star Runner (USA)", "genre", "Shooter", crc) +
                       datGame("Moon Quest (Europe)", "genre", "Platform");
    // Registered first so that the two calls below can replace single kinds. An empty body with
    // status 200 still counts as a good download, which is why an esrb cache file is expected
    // further down.
    m_server.serveAllKinds(snesDatabase, {200, {}});
    m_server.server.setResponse(datPath("genre", snesDatabase), 200, genre);
    // The developer comes from another file than the genre, and its entry name has no region. Both
    // have to end up in the one record for Moon Quest.
    m_server.server.setResponse(datPath("developer", snesDatabase), 200,
                                datGame("Moon Quest", "developer", "Lunar"));

    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    run.add(byCrc, "sr", "snes");
    run.add(m_roms.filePath("Moon Quest (E).sfc"), "Moon Quest", "snes", "0000ABCD"); // stored CRC, no file
    // Has neither a file to take a checksum from nor a title that matches, so it counts towards
    // progress but must not produce a metadataSaved.
    run.add(m_roms.filePath("missing.sfc"), "Nothing Like It", "snes");
    run.startOn(*fetcher);
    // The start is reported inside the call, while replies need the event loop. Nothing else can
    // have been recorded yet.
    QCOMPARE(record.events, QStringList{"started:3"});
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);

    // Every kind asked for once, by our client, blanks encoded on the way.
    QCOMPARE(m_server.requestCount(), 7);
    for (const auto& request : m_server.server.requests())
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Vesmira/0.1.2"));
    // The cache has to hold the body byte for byte, as it was received.
    QCOMPARE(test::readAll(metadata::datCachePath("genre", snesDatabase)), genre);
    QVERIFY(QFileInfo::exists(metadata::datCachePath("esrb", snesDatabase)));

    // Progress goes out a few times a second, and always at the end.
    QCOMPARE(record.events.mid(record.events.size() - 2), QStringList({"progress:3/3", "finished"}));
    // Three games allow three progress signals at most; fewer are fine because they are limited by
    // time.
    QVERIFY(record.events.filter(QRegularExpression("^progress:")).size() <= 3);
    QCOMPARE(record.saved.size(), 2); // the unreadable, unmatched ROM gives nothing
    const GameMetadata star = record.savedFor("sr.sfc");
    QCOMPARE(star.title, QString("Star Runner"));
    QCOMPARE(star.genre, QString("Shooter"));
    QCOMPARE(star.crc, crc);
    const GameMetadata moon = record.savedFor("Moon Quest (E).sfc");
    QCOMPARE(moon.genre, QString("Platform"));
    QCOMPARE(moon.developer, QString("Lunar"));
    QCOMPARE(moon.crc, QString("0000ABCD"));

    // The index outlives the run: the next one reads nothing, asks nothing
    // and ends within the call.
    test::clearMetadataCache();
    // With the disk cache emptied above and the log reset here, a match can only come from the
    // index in memory, and any request would show up in the count.
    m_server.server.clearRequests();
    record.events.clear();
    Run again;
    again.add(m_roms.filePath("Moon Quest.sfc"), "Moon Quest", "snes");
    again.startOn(*fetcher);
    // Checked without waiting, which proves that the run completed before fetchMissing returned.
    // The order matters too: a game is saved before it is counted as done.
    QCOMPARE(record.events, QStringList({"started:1", "saved:Moon Quest.sfc", "progress:1/1", "finished"}));
    QCOMPARE(m_server.requestCount(), 0);
}

// Pins the edge of the cache lifetime: a copy aged 14 days is still used, one aged 15 days is
// downloaded again.
void TestMetadataFetcher::usesTheCacheForFourteenDays_data()
{
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("downloads");
    QTest::newRow("today") << 0 << false;
    QTest::newRow("14 days") << 14 << false;
    QTest::newRow("15 days") << 15 << true;
}

void TestMetadataFetcher::usesTheCacheForFourteenDays()
{
    QFETCH(int, ageDays);
    QFETCH(bool, downloads);
    // The age is given to the file as its modification time, so the test needs no waiting and no
    // fake clock.
    const QDateTime modified = QDateTime::currentDateTime().addDays(-ageDays);
    for (const QString& kind : test::allKinds)
        QVERIFY(test::writeCacheFile(kind, snesDatabase, datGame("Old Title", "genre", "Cached"), modified));
    // Same game and field as in the cached copy but another value, so the saved genre shows which
    // of the two was used.
    const QByteArray fresh = datGame("Old Title", "genre", "Downloaded");
    m_server.serveAllKinds(snesDatabase, {200, fresh});

    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    run.add(m_roms.filePath("x.sfc"), "Old Title", "snes");
    run.startOn(*fetcher);
    // A run served from the cache ends within the call, while one that downloads cannot have ended
    // before the event loop has run.
    QCOMPARE(record.finished(), !downloads);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // All kinds were given the same age, so either all seven are asked for or none is.
    QCOMPARE(m_server.requestCount(), downloads ? 7 : 0);
    QCOMPARE(record.savedFor("x.sfc").genre, QString(downloads ? "Downloaded" : "Cached"));
    // A download also replaces the stale copy, while a fresh one stays as it was.
    QCOMPARE(test::readAll(metadata::datCachePath("genre", snesDatabase)),
             downloads ? fresh : datGame("Old Title", "genre", "Cached"));
}

void TestMetadataFetcher::processesASystemAfterItsLastReply()
{
    // Three kinds cached, four downloads: one good, one 404, one slow, one
    // that never answers and runs into the transfer time-out. The time-out
    // leaves the slow reply seconds to spare, handshake included, however
    // loaded the machine.
    for (const QString kind : {"releaseyear", "franchise", "esrb"})
        QVERIFY(test::writeCacheFile(kind, snesDatabase, datGame("Moon Quest", "releaseyear", "1990")));
    // Each kind fills a different field, so the final record shows which sources were merged.
    const QByteArray developer = datGame("Moon Quest", "developer", "Lunar");
    m_server.server.setResponse(datPath("genre", snesDatabase), 404, "not here");
    // The 100 holds this reply back, so it arrives while other kinds are already settled. Matching
    // the game before then would lose the developer.
    m_server.server.setResponse(datPath("developer", snesDatabase), {200, developer, {}, 100});
    m_server.server.setResponse(datPath("publisher", snesDatabase), {200, {}, {}, 0, true});
    m_server.server.setResponse(datPath("maxusers", snesDatabase), 200, datGame("Moon Quest", "users", "2"));

    auto fetcher = makeFetcher();
    // Lies between the 100 of the slow reply and the 10000 of the wait below, so the developer
    // arrives in time and the publisher request still gets to fail within the test.
    fetcher->setTransferTimeout(3000);
    Recorder record(*fetcher);
    Run run;
    run.add(m_roms.filePath("mq.sfc"), "Moon Quest", "snes");
    // The pattern includes the escaped path of the file, so the warning has to say which download
    // failed and not just that one did.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Metadata download failed genre .*" +
                                            QRegularExpression::escape(datPath("genre", snesDatabase))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed publisher "));
    run.startOn(*fetcher);
    QCOMPARE(record.events, QStringList{"started:1"});
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);

    // Seven kinds less the three fresh copies leaves four requests; failed ones are not repeated
    // within the run.
    QCOMPARE(m_server.requestCount(), 4);
    // One metadataSaved for the game, not one per reply: matching waits until the last of the four
    // downloads has succeeded or failed.
    QCOMPARE(record.events, QStringList({"started:1", "saved:mq.sfc", "progress:1/1", "finished"}));
    const GameMetadata meta = record.savedFor("mq.sfc");
    // The year comes from a cached copy, developer and players from downloads. The failed genre
    // stays empty without spoiling the others.
    QCOMPARE(meta.year, QString("1990"));
    QCOMPARE(meta.developer, QString("Lunar"));
    QCOMPARE(meta.players, QString("2"));
    QCOMPARE(meta.genre, QString());
    // Failed kinds leave no cache copy behind; good ones are kept.
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("genre", snesDatabase)));
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("publisher", snesDatabase)));
    QCOMPARE(test::readAll(metadata::datCachePath("developer", snesDatabase)), developer);
}

// A system whose downloads all failed must not be remembered as loaded, or the same fetcher would
// never find its games later.
void TestMetadataFetcher::retriesASystemThatGotNothing()
{
    m_server.serveAllKinds(snesDatabase, {500, "down"});
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    // This file has to exist, since the first run has nothing but its checksum to save.
    const QString rom = writeRom("a.sfc", "abc");
    run.add(rom, "A Game", "snes");
    for (int i = 0; i < 7; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // Nothing matched, yet the CRC is worth keeping.
    QCOMPARE(record.saved.size(), 1);
    // The CRC-32 of the three bytes "abc", in upper-case hex.
    QCOMPARE(record.saved.first().crc, QString("352441C2"));
    QCOMPARE(record.saved.first().title, QString());

    record.events.clear();
    m_server.serveAllKinds(snesDatabase, {200, datGame("A Game", "genre", "Puzzle")});
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // Seven failed requests from the first run plus seven from the second. The log is not reset in
    // between.
    QCOMPARE(m_server.requestCount(), 14);
    // The first entry is still the record of the failed run, which holds only the checksum, so the
    // newest one is read.
    QCOMPARE(record.saved.last().genre, QString("Puzzle"));
}

void TestMetadataFetcher::endsADownloadThatDrips()
{
    // A byte now and then keeps the connection alive, not the download.
    m_server.serveAllKinds(snesDatabase, {200, {}});
    // At one byte every 50 ms, more than 4000 bytes would take over 200 seconds, far beyond the
    // wait below.
    HttpsTestServer::Response drip{200, datGame("Drip", "genre", QString(4000, QLatin1Char('g')))};
    drip.dripMs = 50;
    m_server.server.setResponse(datPath("genre", snesDatabase), drip);
    auto fetcher = makeFetcher();
    // Ten times the gap between two bytes, so a time-out that restarted with every byte would
    // never fire. Only a limit on the download as a whole can end this one.
    fetcher->setTransferTimeout(500);
    Recorder record(*fetcher);
    QSignalSpy tooSlow(fetcher.get(), &MetadataFetcher::serverTooSlow);
    Run run;
    run.add(m_roms.filePath("drip.sfc"), "Drip", "snes");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed genre "));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // One slow file is enough for the signal, even though the other kinds were answered normally.
    QCOMPARE(tooSlow.size(), 1);
}

void TestMetadataFetcher::refusesAnOversizedBody()
{
    m_server.serveAllKinds(snesDatabase, {200, datGame("Big", "developer", "Small")});
    m_server.server.setResponse(datPath("genre", snesDatabase), 200,
                                datGame("Big", "genre", QString(4000, QLatin1Char('x'))));
    auto fetcher = makeFetcher();
    // Lies between the small developer bodies, which have to pass, and the genre body with its
    // value of 4000 characters, which has to be refused.
    fetcher->setMaxDatBytes(1000);
    Recorder record(*fetcher);
    Run run;
    run.add(m_roms.filePath("big.sfc"), "Big", "snes");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed genre "));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("genre", snesDatabase)));
    // The refusal costs only the genre; the game is still saved with what the other kinds hold.
    QCOMPARE(record.savedFor("big.sfc").developer, QString("Small"));
    QCOMPARE(record.savedFor("big.sfc").genre, QString());

    // An oversized cache copy is not read either: it is fetched again.
    QVERIFY(test::writeCacheFile("genre", "Nintendo - Nintendo 64", QByteArray(2000, ' ')));
    m_server.server.clearRequests();
    record.events.clear();
    Run n64;
    n64.add(m_roms.filePath("n.z64"), "N", "n64");
    // No answer is registered for this system, so each of its kinds ends in a warning.
    for (int i = 0; i < 7; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    n64.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // Seven and not six: the cached genre copy of 2000 bytes is over the bound of 1000 and counts
    // as absent.
    QCOMPARE(m_server.requestCount(), 7);
}

void TestMetadataFetcher::boundsABodyWhateverMarksItsEnd_data()
{
    using Framing = HttpsTestServer::Response::Framing;
    // The whole response travels as the test data, so the test itself does not need to know how a
    // row frames its body.
    QTest::addColumn<HttpsTestServer::Response>("genre");
    const QByteArray oversized = datGame("Big", "genre", QString(4000, QLatin1Char('x')));
    // Length contributes one row, and the other two framings two each, which makes five.
    for (const auto& [framing, how] : {std::pair{Framing::Length, "announced"},
                                       {Framing::Chunked, "chunked"},
                                       {Framing::UntilClose, "ended by closing"}}) {
        HttpsTestServer::Response whole{200, oversized};
        whole.framing = framing;
        if (framing != Framing::Length) // refusesAnOversizedBody sends that one
            QTest::newRow(qPrintable(QString("sent whole, %1").arg(how))) << whole;
        // Far more than the bound, only as fast as the fetcher takes it.
        HttpsTestServer::Response endless = whole;
        // Half a gibibyte against a bound of 1000 bytes. A fetcher that read on and checked the
        // size only at the end would show it clearly in streamedBytes().
        endless.streamBytes = 512LL * 1024 * 1024;
        QTest::newRow(qPrintable(QString("without end, %1").arg(how))) << endless;
    }
}

void TestMetadataFetcher::boundsABodyWhateverMarksItsEnd()
{
    QFETCH(HttpsTestServer::Response, genre);
    // Over plain http the server writes as fast as the network takes it.
    HttpsTestServer plain(HttpsTestServer::Scheme::Http);
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    // The small answers come first, then setResponse puts the row's genre in place of one of them.
    // The six that remain show that the run goes on past the refused file.
    for (const QString& kind : test::allKinds)
        plain.setResponse(datPath(kind, snesDatabase), 200, datGame("Big", "developer", "Small"));
    const QString path = datPath("genre", snesDatabase);
    plain.setResponse(path, genre);
    auto fetcher = makeFetcher(metadata::serverBase(plain.url(QString()).toString()));
    fetcher->setMaxDatBytes(1000);
    Recorder record(*fetcher);
    QSignalSpy tooSlow(fetcher.get(), &MetadataFetcher::serverTooSlow);
    Run run;
    run.add(m_roms.filePath("big.sfc"), "Big", "snes");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed genre "));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 20000);
    QCOMPARE(record.savedFor("big.sfc").developer, QString("Small"));
    QCOMPARE(record.savedFor("big.sfc").genre, QString());
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("genre", snesDatabase)));
    // Being too large must not be reported as being too slow, even where the body would never have
    // ended.
    QCOMPARE(tooSlow.size(), 0);
    // Past the bound nothing more is taken, and a length past it is refused
    // before the body: the reply held no more than the bound.
    const qint64 bound = genre.framing == HttpsTestServer::Response::Framing::Length ? 0 : 1000;
    // The server counts what it has written, and part of that may still lie in socket buffers
    // without the fetcher having read it. bytesInTransit() allows for that share.
    QVERIFY2(plain.streamedBytes(path) <= bound + test::bytesInTransit(),
             qPrintable(QString::number(plain.streamedBytes(path))));
}

void TestMetadataFetcher::usesADownloadItCannotCache()
{
    // A folder where the genre copy belongs: it can be neither read nor replaced.
    const QString blocked = metadata::datCachePath("genre", snesDatabase);
    // Creates a directory at the very path where the cache file should go, which makes both
    // opening and replacing it fail.
    QVERIFY(QDir().mkpath(blocked));
    m_server.serveAllKinds(snesDatabase, {200, datGame("Kept", "genre", "Fresh")});
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    run.add(m_roms.filePath("kept.sfc"), "Kept", "snes");
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // The entries have to come from the received bytes, not from reading the cache copy back.
    QCOMPARE(record.savedFor("kept.sfc").genre, QString("Fresh"));
    QVERIFY(QFileInfo(blocked).isDir());
    // Hidden files are listed as well, so a temporary file left behind by the failed write would
    // be found here.
    QCOMPARE(QDir(QFileInfo(blocked).path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestMetadataFetcher::ignoresCallsWhileRunningOrEmpty()
{
    // The 200 delays every answer, so the first run is still busy when the second call comes.
    m_server.serveAllKinds(snesDatabase, {200, datGame("A", "genre", "B"), {}, 200});
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    // An empty request emits nothing at all, not even queueFinished, so a caller must not wait for
    // an end.
    fetcher->fetchMissing({}, {}, {}, {});
    QVERIFY(record.events.isEmpty());
    Run run;
    run.add(m_roms.filePath("a.sfc"), "A", "snes");
    run.startOn(*fetcher);
    // This call is dropped and not queued: one "started:1" and seven requests are all that may be
    // seen afterwards.
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(record.events.count("started:1"), 1);
    QCOMPARE(m_server.requestCount(), 7);
}

void TestMetadataFetcher::reportsCrcOnlyForASystemWithoutDatabase()
{
    // No server at all: a system without database files asks none.
    auto fetcher = std::make_unique<MetadataFetcher>(QString());
    Recorder record(*fetcher);
    Run run;
    // The only one of the two games with a file behind it. It is saved for its checksum alone.
    run.add(writeRom("tape.bin", "123456789"), "Tape", "unknown");
    run.add(m_roms.filePath("gone.bin"), "Gone", "unknown");
    run.startOn(*fetcher);
    // The whole run takes place inside the call, as there is nothing to download. The missing file
    // still counts as done, but nothing is saved for it.
    QCOMPARE(record.events,
             QStringList({"started:2", "saved:tape.bin", "progress:1/2", "progress:2/2", "finished"}));
    // The standard check value of CRC-32 for the digits 1 to 9.
    QCOMPARE(record.saved.first().crc, QString("CBF43926"));
    QCOMPARE(m_server.requestCount(), 0);
}

void TestMetadataFetcher::looksUpTheRomsOwnVariantFirst()
{
    // One system id, two databases that each hold their own near namesakes
    // and one game both released.
    const QString gb = "Nintendo - Game Boy";
    const QString gbc = "Nintendo - Game Boy Color";
    // Empty answers for the other kinds keep the run free of warnings, so only genre decides the
    // results.
    m_server.serveAllKinds(gb, {200, {}});
    m_server.serveAllKinds(gbc, {200, {}});
    m_server.server.setResponse(datPath("genre", gb), 200,
                                datGame("Mortal Kombat (USA, Europe)", "genre", "GB Fighting") +
                                    datGame("R-Type (USA, Europe)", "genre", "GB Shooter") +
                                    datGame("Wario Land II (USA, Europe)", "genre", "GB Platform"));
    // "Wario Land II" is in both databases and tells by its genre which was used; "Mortal Kombat
    // 4" and "Paperboy" are only in this one.
    m_server.server.setResponse(
        datPath("genre", gbc), 200,
        datGame("Mortal Kombat 4 (USA, Europe)", "genre", "GBC Fighting") +
            datGame("R-Type DX (USA, Europe)", "genre", "GBC Shooter") +
            datGame("Wario Land II (USA, Europe) (SGB Enhanced)", "genre", "GBC Platform") +
            datGame("Paperboy (USA)", "genre", "GBC Action"));
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    // Every game is passed with the system id "gb", so the file extension is the only sign of the
    // variant it belongs to.
    const QStringList files{"Mortal Kombat (USA, Europe).gb", "R-Type DX (USA, Europe).gbc",
                            "Wario Land II (USA, Europe).gb", "Wario Land II (USA, Europe).gbc",
                            "Paperboy 2 (USA, Europe).gb",    "Mortal Kombat 4 (USA, Europe).gb"};
    // The title is the part before " (", so "Mortal Kombat (USA, Europe).gb" gives "Mortal
    // Kombat". No entry above is given a checksum, which leaves the names to decide.
    for (const QString& file : files)
        run.add(m_roms.filePath(file), QFileInfo(file).completeBaseName().section(" (", 0, 0), "gb",
                "00000000");
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // Two databases with seven kinds each, although only one system id was passed.
    QCOMPARE(m_server.requestCount(), 14);
    QCOMPARE(record.savedFor(files.at(0)).genre, QString("GB Fighting"));
    QCOMPARE(record.savedFor(files.at(0)).title, QString("Mortal Kombat"));
    QCOMPARE(record.savedFor(files.at(1)).genre, QString("GBC Shooter"));
    // This file and the next have the same title and differ only in .gb and .gbc, yet each has to
    // get the genre of its own database.
    QCOMPARE(record.savedFor(files.at(2)).genre, QString("GB Platform"));
    QCOMPARE(record.savedFor(files.at(3)).genre, QString("GBC Platform"));
    // A sequel is another game, and the other variant's database still
    // holds what the own one lacks.
    QCOMPARE(record.savedFor(files.at(4)).genre, QString());
    QCOMPARE(record.savedFor(files.at(4)).title, QString());
    // The .gb database holds only "Mortal Kombat", which must not be taken for part 4. The exact
    // title in the other database wins over a near one in the own.
    QCOMPARE(record.savedFor(files.at(5)).genre, QString("GBC Fighting"));
}

void TestMetadataFetcher::skipsABrokenEntryAndKeepsTheFileUncached()
{
    // The middle entry has a parenthesis and a quote too many; the ones
    // around it stay readable, and the file is not kept for two weeks.
    const QByteArray genre = "clrmamepro (\n\tname \"Nintendo - Game Boy Color\"\n)\n\n" +
                             datGame("Alpha (USA)", "genre", "First") +
                             "game (\n\tname \"Broken \"Beta (USA)\"\n\tgenre \"Second\" (\n)\n\n" +
                             datGame("Gamma (USA)", "genre", "Third");
    m_server.serveAllKinds(snesDatabase, {200, {}});
    m_server.server.setResponse(datPath("genre", snesDatabase), 200, genre);
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    // Splits at the quote that is too many: the broken entry is asked for by its full name, so a
    // lenient reading of it would be noticed.
    for (const QString name : {"Alpha", "Broken Beta", "Gamma"})
        run.add(m_roms.filePath(name + ".sfc"), name, "snes", "00000000");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Metadata DAT \\S+.*genre.* skipped 1 broken game entries, "
                                            "the first at line 9$"));
    // Goes with the warning about the skipped entry: the same file is used for this run but not
    // written to the cache.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata DAT genre .* not cached"));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(record.savedFor("Alpha.sfc").genre, QString("First"));
    // The word "Second" can be read in the broken entry but must not be used, since the entry as a
    // whole is dropped.
    QCOMPARE(record.savedFor("Broken Beta.sfc").genre, QString());
    QCOMPARE(record.savedFor("Gamma.sfc").genre, QString("Third"));
    // Without a copy, another fetcher downloads the file anew instead of relying on the damaged
    // one. The other kinds are cached as usual.
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("genre", snesDatabase)));
    QVERIFY(QFileInfo::exists(metadata::datCachePath("developer", snesDatabase)));
}

void TestMetadataFetcher::unreachableServerEndsTheRunUntilAskedAgain()
{
    // Nothing listens where the server should be: the run ends without
    // waiting for time-outs and without reading the ROMs.
    auto gone = std::make_unique<HttpsTestServer>();
    QVERIFY2(gone->start(), qPrintable(gone->errorString()));
    // The port and address have to be read while the server is up. Shutting it down afterwards
    // leaves an address where connections are refused.
    const quint16 port = gone->port();
    const QString base = gone->url(QString()).toString();
    gone.reset();
    auto fetcher = makeFetcher(base);
    // Six times the wait below, so a run that ended only through its time-out would fail the test.
    fetcher->setTransferTimeout(60000);
    Recorder record(*fetcher);
    Run run;
    run.add(writeRom("far.sfc", "far away"), "Far Away", "snes");
    // One warning for the whole run instead of one for each kind.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Metadata downloads stopped: the server cannot be reached"));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // far.sfc exists and would give a checksum, so an empty list shows that it was not read. A
    // server that answers with errors is different: there the checksum is still saved.
    QCOMPARE(record.saved.size(), 0);
    QCOMPARE(record.events.mid(record.events.size() - 2), QStringList({"progress:1/1", "finished"}));

    // The server is back, but a run nobody asked for does not try it ...
    HttpsTestServer back;
    // Takes the same port again, so the address the fetcher already holds now leads to a working
    // server.
    QVERIFY2(back.start(port), qPrintable(back.errorString()));
    back.setResponse(datPath("genre", snesDatabase), 200, datGame("Far Away", "genre", "Adventure"));
    record.events.clear();
    run.startOn(*fetcher);
    // Compared straight after the call: the fetcher remembers the failure and finishes at once,
    // counting the game without saving anything.
    QCOMPARE(record.events, QStringList({"started:1", "progress:1/1", "finished"}));
    QCOMPARE(back.requests().size(), 0);

    // ... until the user asks again.
    QVERIFY(QMetaObject::invokeMethod(fetcher.get(), "retryServer", Qt::DirectConnection));
    // Only genre is registered on the new server, so six of the seven kinds fail. Their failure no
    // longer stops the run, because the server did answer.
    for (int i = 0; i < 6; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    record.events.clear();
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(back.requests().size(), 7);
    QCOMPARE(record.savedFor("far.sfc").genre, QString("Adventure"));
}

void TestMetadataFetcher::askingAgainDuringARunKeepsItsReason()
{
    // A scan while a run waits on a server that went missing asks again for
    // the next run; this one still ends as unreachable. The downloads still
    // under way end with it instead of waiting for their time-out, as those
    // queued behind a failed host lookup do in Qt: here the server holds
    // the SNES files and never answers, and the time-out is far off.
    HttpsTestServer plain(HttpsTestServer::Scheme::Http);
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    auto gone = std::make_unique<HttpsTestServer>(HttpsTestServer::Scheme::Http);
    QVERIFY2(gone->start(), qPrintable(gone->errorString()));
    // Taken before the server is destroyed, so the redirect points to a port where nothing answers
    // any more.
    const QUrl nowhere = gone->url("/nowhere.dat");
    gone.reset();
    const QString nesDatabase = "Nintendo - Nintendo Entertainment System";
    HttpsTestServer::Response held{503, "busy"};
    // Keeps the reply from ever being sent, so the 503 and its body never reach the fetcher.
    held.held = true;
    for (const QString& kind : test::allKinds) {
        // The NES files fail at the redirect target while the SNES requests stay open. This puts a
        // failed system and a waiting one into the same run.
        plain.setRedirect(datPath(kind, nesDatabase), nowhere);
        plain.setResponse(datPath(kind, snesDatabase), held);
    }
    auto fetcher = makeFetcher(metadata::serverBase(plain.url(QString()).toString()));
    // Ten minutes, so the SNES downloads can only end within the wait below if the run itself
    // cancels them.
    fetcher->setTransferTimeout(600000);
    Recorder record(*fetcher);
    QSignalSpy unreachable(fetcher.get(), &MetadataFetcher::stoppedUnreachable);
    QSignalSpy tooSlow(fetcher.get(), &MetadataFetcher::serverTooSlow);
    // The scan comes as the NES game is done with, while SNES still waits.
    connect(fetcher.get(), &MetadataFetcher::progress, this, [&fetcher](int done) {
        // Calls retryServer in the middle of the run. That must not wipe out the reason the run is
        // about to report.
        if (done == 1)
            QVERIFY(QMetaObject::invokeMethod(fetcher.get(), "retryServer", Qt::DirectConnection));
    });
    Run run;
    run.add(m_roms.filePath("Far (USA).nes"), "Far", "nes");
    run.add(m_roms.filePath("Near (USA).sfc"), "Near", "snes");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Metadata downloads stopped: the server cannot be reached"));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // Proves that the slot above was triggered before the end; without this event the test would
    // pass without having asked again.
    QVERIFY(record.events.contains("progress:1/2"));
    // Reported once for the run, and the cancelled SNES downloads must not add a report of
    // slowness.
    QCOMPARE(unreachable.size(), 1);
    QCOMPARE(tooSlow.size(), 0);

    // The next run asks the server again.
    for (const QString& kind : test::allKinds)
        plain.setResponse(datPath(kind, nesDatabase), 200, datGame("Far", kind, "Found"));
    record.events.clear();
    // Holds only the NES game, because the SNES files are still held back by the server and would
    // keep the run from ending.
    Run next;
    next.add(m_roms.filePath("Far (USA).nes"), "Far", "nes");
    next.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(record.savedFor("Far (USA).nes").genre, QString("Found"));
}

void TestMetadataFetcher::runThatUsedNoFileSaysWhy_data()
{
    QTest::addColumn<HttpsTestServer::Response>("answer"); // to every file of the system
    QTest::addColumn<bool>("genreServed");                 // the genre file answers well all the same
    QTest::addColumn<bool>("genreCached");                 // a fresh copy of the genre file is at hand
    QTest::addColumn<QString>("reason");                   // empty: the run used a file
    QTest::addColumn<bool>("addressed");                   // the server's address in the settings is usable

    // The base answer for several rows. The two genre flags then decide whether one usable file
    // stands beside the failures.
    const HttpsTestServer::Response missing{404, "not here"};
    QTest::newRow("every file missing") << missing << false << false
                                        << "The server answered with error 404. It is asked again on the "
                                           "next scan."
                                        << true;
    QTest::newRow("every file a server error")
        << HttpsTestServer::Response{500, "down"} << false << false
        << "The server answered with error 500. It is asked again on the next scan." << true;
    QTest::newRow("every file too large")
        << HttpsTestServer::Response{200, datGame("Big", "genre", QString(4000, QLatin1Char('x')))} << false
        << false << "The server sent more than any metadata file holds. It is asked again on the next scan."
        << true;
    // Qt unpacks a reply by its Content-Encoding header, so this body arrives with status 200 and
    // fails only while being decompressed.
    HttpsTestServer::Response garbled{200, "these bytes are no gzip stream at all"};
    garbled.headers = {{"Content-Encoding", "gzip"}};
    QTest::newRow("every file fails to decompress")
        << garbled << false << false
        << "The server's files could not be unpacked. It is asked again on the next scan." << true;
    // Nothing is asked on the next scan either, until the address is mended.
    QTest::newRow("no usable server address")
        << missing << false << false
        << "The metadata server in the settings is not an https address; correct it and start Vesmira "
           "again."
        << false;
    // What could be used was: the run finished, whatever else failed.
    QTest::newRow("one file downloaded") << missing << true << false << QString() << true;
    // A fresh cache copy counts as a used file just like a download, so no reason is expected here
    // although every request fails.
    QTest::newRow("one file from the cache") << missing << false << true << QString() << true;
}

void TestMetadataFetcher::runThatUsedNoFileSaysWhy()
{
    QFETCH(HttpsTestServer::Response, answer);
    QFETCH(bool, genreServed);
    QFETCH(bool, genreCached);
    QFETCH(QString, reason);
    QFETCH(bool, addressed);
    m_server.serveAllKinds(snesDatabase, answer);
    const QByteArray genre = datGame("Used", "genre", "Puzzle");
    // Has to follow serveAllKinds, which would otherwise overwrite the good genre answer.
    if (genreServed)
        m_server.server.setResponse(datPath("genre", snesDatabase), 200, genre);
    if (genreCached)
        QVERIFY(test::writeCacheFile("genre", snesDatabase, genre));
    // An empty base puts the fetcher in the state it has without a usable server address.
    auto fetcher = addressed ? makeFetcher() : std::make_unique<MetadataFetcher>(QString());
    // Needed for the fetcher built directly. In the other rows makeFetcher() has already called
    // it, so initialize() has to bear a second call.
    fetcher->initialize();
    fetcher->setMaxDatBytes(1000);
    Recorder record(*fetcher);
    QSignalSpy failed(fetcher.get(), &MetadataFetcher::runFailed);
    Run run;
    run.add(m_roms.filePath("used.sfc"), "Used", "snes");
    // Six warnings if genre is served or cached, otherwise seven. The row without a usable address
    // logs seven as well, one for each kind it could not ask for.
    for (int i = genreServed || genreCached ? 1 : 0; i < 7; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // A run with any usable file must not emit runFailed at all; otherwise it comes once, with the
    // text for the user as its first argument.
    QCOMPARE(failed.size(), reason.isEmpty() ? 0 : 1);
    if (!reason.isEmpty())
        QCOMPARE(failed.first().first().toString(), reason);
    QCOMPARE(record.savedFor("used.sfc").genre, QString(reason.isEmpty() ? "Puzzle" : ""));
}

void TestMetadataFetcher::readsNoFifoForTheCrc()
{
    // A ROM name that leads to a FIFO nobody writes: opening it for reading
    // would wait for ever.
    const QString fifo = m_roms.filePath("pipe");
    // encodeName turns the path into the byte form the system call expects, and 0600 lets the
    // test's own user open the pipe.
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString rom = m_roms.filePath("Piped (USA).gbc");
    // The game path is a link and not the pipe itself, so the file type has to be checked on the
    // target.
    QVERIFY(QFile::link(fifo, rom));
    // Returning at all is half of the check, since a blocking open would hang the test here. The
    // empty result stands for no checksum.
    QCOMPARE(fileCrc32(rom), QString());

    auto fetcher = std::make_unique<MetadataFetcher>(QString());
    Recorder record(*fetcher);
    Run run;
    run.add(rom, "Piped", "unknown");
    run.startOn(*fetcher);
    // Without a checksum and without a database there is nothing to save, so the game is only
    // counted.
    QCOMPARE(record.events, QStringList({"started:1", "progress:1/1", "finished"}));
}

// The generated moc code is included after this because the class with Q_OBJECT is declared in a
// source file and not in a header.
VESMIRA_TEST_MAIN(TestMetadataFetcher)
#include "tst_metadatafetcher.moc"
