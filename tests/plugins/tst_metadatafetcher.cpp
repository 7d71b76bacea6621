#include "metadatafixture.h"
#include "plugins/metadata/datmatch.h"
#include "plugins/metadata/metadatafetcher.h"
#include "support/testenvironment.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vesmira;
using test::datGame;
using test::datPath;
using test::MetadataServer;

namespace {

const QString gbDatabase = "Nintendo - Game Boy Color";

struct Run
{
    QStringList paths, titles, systems, crcs;
    void add(const QString& path, const QString& title, const QString& system, const QString& crc = {})
    {
        paths << path;
        titles << title;
        systems << system;
        crcs << crc;
    }
    void startOn(MetadataFetcher& fetcher) const { fetcher.fetchMissing(paths, titles, systems, crcs); }
};

// Every signal of one fetcher, in order, as "name:args".
struct Recorder
{
    QStringList events;
    QList<GameMetadata> saved;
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
    bool finished() const { return events.contains("finished"); }
    GameMetadata savedFor(const QString& fileName) const
    {
        for (const GameMetadata& m : saved)
            if (QFileInfo(m.path).fileName() == fileName)
                return m;
        return {};
    }
};

} // namespace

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
    void usesADownloadItCannotCache();
    void ignoresCallsWhileRunningOrEmpty();
    void reportsCrcOnlyForASystemWithoutDatabase();

private:
    std::unique_ptr<MetadataFetcher> makeFetcher(const QString& base = {});
    QString writeRom(const QString& name, const QByteArray& bytes);

    MetadataServer server;
    QTemporaryDir roms;
};

void TestMetadataFetcher::initTestCase()
{
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
}

void TestMetadataFetcher::init()
{
    test::clearMetadataCache();
    server.server.clearRequests();
}

std::unique_ptr<MetadataFetcher> TestMetadataFetcher::makeFetcher(const QString& base)
{
    auto fetcher = std::make_unique<MetadataFetcher>(base.isEmpty() ? server.base() : base);
    fetcher->setTransferTimeout(2000);
    fetcher->initialize();
    return fetcher;
}

QString TestMetadataFetcher::writeRom(const QString& name, const QByteArray& bytes)
{
    const QString path = roms.filePath(name);
    return test::writeFile(path, bytes) ? path : QString();
}

void TestMetadataFetcher::downloadsCachesMatchesAndKeepsTheIndex()
{
    const QString byCrc = writeRom("sr.gbc", "star runner rom bytes");
    const QString crc = fileCrc32(byCrc);
    QByteArray genre = datGame("Star Runner (USA)", "genre", "Shooter", crc) +
                       datGame("Moon Quest (Europe)", "genre", "Platform");
    server.serveAllKinds(gbDatabase, {200, {}});
    server.server.setResponse(datPath("genre", gbDatabase), 200, genre);
    server.server.setResponse(datPath("developer", gbDatabase), 200,
                              datGame("Moon Quest", "developer", "Lunar"));

    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    run.add(byCrc, "sr", "gb");
    run.add(roms.filePath("Moon Quest (E).gbc"), "Moon Quest", "gb", "0000ABCD"); // stored CRC, no file
    run.add(roms.filePath("missing.gbc"), "Nothing Like It", "gb");
    run.startOn(*fetcher);
    QCOMPARE(record.events, QStringList{"started:3"});
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);

    // Every kind asked for once, by our client, blanks encoded on the way.
    QCOMPARE(server.requestCount(), 7);
    for (const auto& request : server.server.requests())
        QCOMPARE(request.headers.value("user-agent"), QByteArray("Vesmira/0.1.2"));
    QCOMPARE(test::readAll(metadata::datCachePath("genre", gbDatabase)), genre);
    QVERIFY(QFileInfo::exists(metadata::datCachePath("esrb", gbDatabase)));

    QCOMPARE(record.events.mid(record.events.size() - 2), QStringList({"progress:3/3", "finished"}));
    QCOMPARE(record.events.filter(QRegularExpression("^progress:")).size(), 3);
    QCOMPARE(record.saved.size(), 2); // the unreadable, unmatched ROM gives nothing
    const GameMetadata star = record.savedFor("sr.gbc");
    QCOMPARE(star.title, QString("Star Runner"));
    QCOMPARE(star.genre, QString("Shooter"));
    QCOMPARE(star.crc, crc);
    const GameMetadata moon = record.savedFor("Moon Quest (E).gbc");
    QCOMPARE(moon.genre, QString("Platform"));
    QCOMPARE(moon.developer, QString("Lunar"));
    QCOMPARE(moon.crc, QString("0000ABCD"));

    // The index outlives the run: the next one reads nothing, asks nothing
    // and ends within the call.
    test::clearMetadataCache();
    server.server.clearRequests();
    record.events.clear();
    Run again;
    again.add(roms.filePath("Moon Quest.gbc"), "Moon Quest", "gb");
    again.startOn(*fetcher);
    QCOMPARE(record.events, QStringList({"started:1", "saved:Moon Quest.gbc", "progress:1/1", "finished"}));
    QCOMPARE(server.requestCount(), 0);
}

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
    const QDateTime modified = QDateTime::currentDateTime().addDays(-ageDays);
    for (const QString& kind : test::allKinds)
        QVERIFY(test::writeCacheFile(kind, gbDatabase, datGame("Old Title", "genre", "Cached"), modified));
    const QByteArray fresh = datGame("Old Title", "genre", "Downloaded");
    server.serveAllKinds(gbDatabase, {200, fresh});

    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    run.add(roms.filePath("x.gbc"), "Old Title", "gb");
    run.startOn(*fetcher);
    QCOMPARE(record.finished(), !downloads);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(server.requestCount(), downloads ? 7 : 0);
    QCOMPARE(record.savedFor("x.gbc").genre, QString(downloads ? "Downloaded" : "Cached"));
    QCOMPARE(test::readAll(metadata::datCachePath("genre", gbDatabase)),
             downloads ? fresh : datGame("Old Title", "genre", "Cached"));
}

void TestMetadataFetcher::processesASystemAfterItsLastReply()
{
    // Three kinds cached, four downloads: one good, one 404, one slow, one
    // that never answers and runs into the transfer time-out.
    for (const QString& kind : {"releaseyear", "franchise", "esrb"})
        QVERIFY(test::writeCacheFile(kind, gbDatabase, datGame("Moon Quest", "releaseyear", "1990")));
    const QByteArray developer = datGame("Moon Quest", "developer", "Lunar");
    server.server.setResponse(datPath("genre", gbDatabase), 404, "not here");
    server.server.setResponse(datPath("developer", gbDatabase), {200, developer, {}, 300});
    server.server.setResponse(datPath("publisher", gbDatabase), {200, {}, {}, 0, true});
    server.server.setResponse(datPath("maxusers", gbDatabase), 200, datGame("Moon Quest", "users", "2"));

    auto fetcher = makeFetcher();
    fetcher->setTransferTimeout(500);
    Recorder record(*fetcher);
    Run run;
    run.add(roms.filePath("mq.gbc"), "Moon Quest", "gb");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Metadata download failed genre gb .*" +
                                            QRegularExpression::escape(datPath("genre", gbDatabase))));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed publisher gb "));
    run.startOn(*fetcher);
    QCOMPARE(record.events, QStringList{"started:1"});
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);

    QCOMPARE(server.requestCount(), 4);
    QCOMPARE(record.events, QStringList({"started:1", "saved:mq.gbc", "progress:1/1", "finished"}));
    const GameMetadata meta = record.savedFor("mq.gbc");
    QCOMPARE(meta.year, QString("1990"));
    QCOMPARE(meta.developer, QString("Lunar"));
    QCOMPARE(meta.players, QString("2"));
    QCOMPARE(meta.genre, QString());
    // Failed kinds leave no cache copy behind; good ones are kept.
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("genre", gbDatabase)));
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("publisher", gbDatabase)));
    QCOMPARE(test::readAll(metadata::datCachePath("developer", gbDatabase)), developer);
}

void TestMetadataFetcher::retriesASystemThatGotNothing()
{
    server.serveAllKinds(gbDatabase, {500, "down"});
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    const QString rom = writeRom("a.gbc", "abc");
    run.add(rom, "A Game", "gb");
    for (int i = 0; i < 7; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    // Nothing matched, yet the CRC is worth keeping.
    QCOMPARE(record.saved.size(), 1);
    QCOMPARE(record.saved.first().crc, QString("352441C2"));
    QCOMPARE(record.saved.first().title, QString());

    record.events.clear();
    server.serveAllKinds(gbDatabase, {200, datGame("A Game", "genre", "Puzzle")});
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(server.requestCount(), 14);
    QCOMPARE(record.saved.last().genre, QString("Puzzle"));
}

void TestMetadataFetcher::refusesAnOversizedBody()
{
    server.serveAllKinds(gbDatabase, {200, datGame("Big", "developer", "Small")});
    server.server.setResponse(datPath("genre", gbDatabase), 200,
                              datGame("Big", "genre", QString(4000, QLatin1Char('x'))));
    auto fetcher = makeFetcher();
    fetcher->setMaxDatBytes(1000);
    Recorder record(*fetcher);
    Run run;
    run.add(roms.filePath("big.gbc"), "Big", "gb");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed genre gb "));
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QVERIFY(!QFileInfo::exists(metadata::datCachePath("genre", gbDatabase)));
    QCOMPARE(record.savedFor("big.gbc").developer, QString("Small"));
    QCOMPARE(record.savedFor("big.gbc").genre, QString());

    // An oversized cache copy is not read either: it is fetched again.
    QVERIFY(test::writeCacheFile("genre", "Nintendo - Nintendo 64", QByteArray(2000, ' ')));
    server.server.clearRequests();
    record.events.clear();
    Run n64;
    n64.add(roms.filePath("n.z64"), "N", "n64");
    for (int i = 0; i < 7; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    n64.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(server.requestCount(), 7);
}

void TestMetadataFetcher::usesADownloadItCannotCache()
{
    // A folder where the genre copy belongs: it can be neither read nor replaced.
    const QString blocked = metadata::datCachePath("genre", gbDatabase);
    QVERIFY(QDir().mkpath(blocked));
    server.serveAllKinds(gbDatabase, {200, datGame("Kept", "genre", "Fresh")});
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    Run run;
    run.add(roms.filePath("kept.gbc"), "Kept", "gb");
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(record.savedFor("kept.gbc").genre, QString("Fresh"));
    QVERIFY(QFileInfo(blocked).isDir());
    QCOMPARE(QDir(QFileInfo(blocked).path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestMetadataFetcher::ignoresCallsWhileRunningOrEmpty()
{
    server.serveAllKinds(gbDatabase, {200, datGame("A", "genre", "B"), {}, 200});
    auto fetcher = makeFetcher();
    Recorder record(*fetcher);
    fetcher->fetchMissing({}, {}, {}, {});
    QVERIFY(record.events.isEmpty());
    Run run;
    run.add(roms.filePath("a.gbc"), "A", "gb");
    run.startOn(*fetcher);
    run.startOn(*fetcher);
    QTRY_VERIFY_WITH_TIMEOUT(record.finished(), 10000);
    QCOMPARE(record.events.count("started:1"), 1);
    QCOMPARE(server.requestCount(), 7);
}

void TestMetadataFetcher::reportsCrcOnlyForASystemWithoutDatabase()
{
    // No server at all: a system without database files asks none.
    auto fetcher = std::make_unique<MetadataFetcher>(QString());
    Recorder record(*fetcher);
    Run run;
    run.add(writeRom("tape.bin", "123456789"), "Tape", "unknown");
    run.add(roms.filePath("gone.bin"), "Gone", "unknown");
    run.startOn(*fetcher);
    QCOMPARE(record.events,
             QStringList({"started:2", "saved:tape.bin", "progress:1/2", "progress:2/2", "finished"}));
    QCOMPARE(record.saved.first().crc, QString("CBF43926"));
    QCOMPARE(server.requestCount(), 0);
}

VESMIRA_TEST_MAIN(TestMetadataFetcher)
#include "tst_metadatafetcher.moc"
