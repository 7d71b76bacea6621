/*
 * Checks how the metadata coordinator turns a list of games into database writes and refreshed
 * views. A worker looks the games up in cached or downloaded files, the coordinator collects the
 * results and emits flushRequested, and the slot connected to it calls applyPending() with the
 * library, the list model and the selected game. Each test makes its own coordinator, whereas the
 * library file, the model and the selection are shared and emptied between tests. The cache is
 * refilled before each test, so only a test that clears it touches the local server.
 */
#include "foundation/paths.h"
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "library/selectedgame.h"
#include "metadatafixture.h"
#include "plugins/metadata/metadatacoordinator.h"
#include "support/testenvironment.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace vesmira;
using test::datGame;

namespace {

// Must be the name the program looks up for "snes", since the cache files and the served paths are
// built from it.
const QString snesDatabase = "Nintendo - Super Nintendo Entertainment System";

// Year, genre, developer and publisher stay empty, so such a record counts as incomplete and is
// looked up.
GameRecord game(const QString& path, const QString& title, const QString& crc = {})
{
    GameRecord record;
    record.path = path;
    record.title = title;
    record.system = "snes";
    record.crc = crc;
    return record;
}

// A distinct checksum for each number, in the form the database files use: 7 gives C0DE07, padded
// to "00C0DE07".
QString crcOf(int i)
{
    return QStringLiteral("%1").arg(i + 0xC0DE00, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TestMetadataCoordinator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void countsARunAndDropsRequestsMeanwhile();
    void writesOneBatchPerWindow();
    void reloadsOnlyTheSelectedPathExactly();
    void finishWritesAtOnceAndTheTimerFindsNothing();
    void stopsWhileADownloadHangs();
    void stopsALongCrcAtShutdown();

private:
    QVariant roleOf(const QString& path, int role) const;
    qint64 dataVersion() const;
    QList<GameRecord> addGames(int count);

    test::MetadataServer m_server;
    QTemporaryDir m_dir;
    GameLibrary m_library;
    GameListModel m_model;
    SelectedGame m_selected;
};

void TestMetadataCoordinator::initTestCase()
{
    // The coordinator reads its server from the settings: never the real one.
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    // The coordinator's worker writes to the program's library file.
    QVERIFY(QDir().mkpath(QFileInfo(paths::libraryDbPath()).path()));
    // Opened under a connection name of its own, because Qt keeps database connections by name and
    // the worker and the observer use the same file.
    QVERIFY(m_library.open(paths::libraryDbPath(), "metadata-test"));
    // A separate connection that makes no changes itself; dataVersion() fetches it again by this
    // name.
    QSqlDatabase observer = QSqlDatabase::addDatabase("QSQLITE", "metadata-observer");
    observer.setDatabaseName(paths::libraryDbPath());
    QVERIFY(observer.open());
}

// Writes fifty genre entries, "Real Title 0" to "Real Title 49", each with the checksum crcOf()
// gives the game of the same number. The other kinds are empty files: present in the cache, so not
// downloaded, yet without an entry.
void TestMetadataCoordinator::init()
{
    // Every kind cached and fresh: runs need no network unless a test says so.
    QByteArray genres;
    for (int i = 0; i < 50; ++i)
        genres +=
            datGame(QString("Real Title %1 (USA)").arg(i), "genre", QString("Genre %1").arg(i), crcOf(i));
    test::clearMetadataCache();
    for (const QString& kind : test::allKinds)
        QVERIFY(test::writeCacheFile(kind, snesDatabase, kind == "genre" ? genres : QByteArray()));
}

// The library file outlives a test, so its games are removed one by one; the next test would
// otherwise send them along through allGames().
void TestMetadataCoordinator::cleanup()
{
    for (const GameRecord& record : m_library.allGames())
        m_library.removeGame(record.path);
    m_selected.clear();
}

// Searches the visible rows for the exact path and returns an invalid value when the game is not
// among them.
QVariant TestMetadataCoordinator::roleOf(const QString& path, int role) const
{
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QModelIndex index = m_model.index(row);
        if (m_model.data(index, GameListModel::PathRole).toString() == path)
            return m_model.data(index, role);
    }
    return {};
}

// Adds games whose titles ("Game 7") differ from the database titles ("Real Title 7"), so only the
// checksum can connect the two. The ROM files do not exist; the checksum therefore has to be
// stored in the library, which setMetadata() does through its last field.
QList<GameRecord> TestMetadataCoordinator::addGames(int count)
{
    QList<GameRecord> games;
    for (int i = 0; i < count; ++i) {
        games << game(m_dir.filePath(QString("roms/Game %1.sfc").arg(i)), QString("Game %1").arg(i),
                      crcOf(i));
        m_library.upsertGame(games.last());
        m_library.setMetadata({games.last().path, {}, {}, {}, {}, {}, {}, {}, {}, crcOf(i)});
    }
    m_model.setGames(m_library.allGames());
    // Shows every game, sorted by title, so that roleOf() can find each of them.
    m_model.setFilter("all", {}, false, false, "title");
    return games;
}

void TestMetadataCoordinator::countsARunAndDropsRequestsMeanwhile()
{
    MetadataCoordinator coordinator;
    QSignalSpy progress(&coordinator, &MetadataCoordinator::progressChanged);
    QSignalSpy finished(&coordinator, &MetadataCoordinator::finished);

    // Complete records are not sent; franchise, players and rating do not count.
    GameRecord complete = game(m_dir.filePath("done.sfc"), "Done");
    complete.year = "1990";
    complete.genre = "Action";
    complete.developer = "Dev";
    complete.publisher = "Pub";
    // Year, genre, developer and publisher are what makes a record complete. With all four there
    // is nothing to look up, and no run is announced.
    coordinator.fetchMissingMetadata({complete});
    QVERIFY(!coordinator.fetchingMetadata());
    QCOMPARE(progress.count(), 0);

    // A request made as soon as the run is announced is dropped.
    bool askedMeanwhile = false;
    // Asks again from inside the first announcement, the earliest moment at which a run is known
    // to be on. The flag keeps the later announcements from asking once more.
    connect(&coordinator, &MetadataCoordinator::progressChanged, this, [&] {
        if (!askedMeanwhile && coordinator.fetchingMetadata()) {
            askedMeanwhile = true;
            QCOMPARE(coordinator.metadataTotal(), 2);
            coordinator.fetchMissingMetadata({game(m_dir.filePath("c.sfc"), "C")});
        }
    });
    // The worker chooses the games and announces the run; the first
    // request, answered before it, announced nothing.
    const QList<GameRecord> run{complete, game(m_dir.filePath("a.sfc"), "A"),
                                game(m_dir.filePath("b.sfc"), "B")};
    // Three games go in and two are counted, because the complete one is left out. A and B match
    // no cached title and still count as done, so done reaches total without a single find.
    coordinator.fetchMissingMetadata(run);
    QVERIFY(finished.wait(10000));
    QVERIFY(askedMeanwhile);
    QVERIFY(!coordinator.fetchingMetadata());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(coordinator.metadataDone(), 2);
    QCOMPARE(coordinator.metadataTotal(), 2);

    // The same request after the end starts the next run.
    coordinator.fetchMissingMetadata({game(m_dir.filePath("c.sfc"), "C")});
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 2);
    QCOMPARE(coordinator.metadataTotal(), 1);
}

void TestMetadataCoordinator::writesOneBatchPerWindow()
{
    const QList<GameRecord> games = addGames(50);
    // Loaded before the spy on changed is attached, so the spy counts only what the batch causes.
    m_selected.load(games.at(7));
    MetadataCoordinator coordinator;
    // The coordinator only asks for the write; it is this slot that hands it the library, the
    // model and the selection to write to.
    connect(&coordinator, &MetadataCoordinator::flushRequested, this,
            [&] { coordinator.applyPending(&m_library, &m_model, &m_selected); });
    QSignalSpy applied(&coordinator, &MetadataCoordinator::applied);
    QSignalSpy changed(&m_selected, &SelectedGame::changed);

    coordinator.fetchMissingMetadata(m_library.allGames());
    QVERIFY(applied.wait(10000));
    QVERIFY(!applied.wait(500)); // fifty results, one batch
    QCOMPARE(changed.count(), 1);

    const QString seventh = games.at(7).path;
    // Database, list and selection must agree after the one batch. The title becomes "Real Title
    // 7", without the "(USA)" of the entry.
    QCOMPARE(m_library.gameByPath(seventh).title, QString("Real Title 7"));
    QCOMPARE(m_library.gameByPath(seventh).genre, QString("Genre 7"));
    QCOMPARE(m_library.gameByPath(games.at(49).path).genre, QString("Genre 49"));
    QCOMPARE(roleOf(seventh, GameListModel::TitleRole).toString(), QString("Real Title 7"));
    QCOMPARE(roleOf(seventh, GameListModel::GenreRole).toString(), QString("Genre 7"));
    QCOMPARE(m_selected.title(), QString("Real Title 7"));
    QCOMPARE(m_selected.genre(), QString("Genre 7"));

    // Still lacking year, developer and publisher, every game is looked up
    // again, and finds what it holds: no row is written, nothing is shown.
    const qint64 version = dataVersion();
    QSignalSpy finished(&coordinator, &MetadataCoordinator::finished);
    coordinator.fetchMissingMetadata(m_library.allGames());
    QVERIFY(finished.wait(10000));
    QVERIFY(!applied.wait(500));
    QCOMPARE(applied.count(), 1);
    QCOMPARE(dataVersion(), version);
}

void TestMetadataCoordinator::reloadsOnlyTheSelectedPathExactly()
{
    // A path differing in letter case is another game.
    const QList<GameRecord> games = addGames(5);
    // A copy of game 3 with its path in lower case, for instance "game 3.sfc" beside "Game 3.sfc".
    // The batch updates game 3 itself, and a comparison that ignored letter case would reload this
    // selection and replace its title.
    GameRecord other = games.at(3);
    other.path = other.path.toLower();
    other.title = "Unchanged";
    m_selected.load(other);
    MetadataCoordinator coordinator;
    connect(&coordinator, &MetadataCoordinator::flushRequested, this,
            [&] { coordinator.applyPending(&m_library, &m_model, &m_selected); });
    QSignalSpy applied(&coordinator, &MetadataCoordinator::applied);
    QSignalSpy changed(&m_selected, &SelectedGame::changed);
    coordinator.fetchMissingMetadata(m_library.allGames());
    QVERIFY(applied.wait(10000));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_selected.title(), QString("Unchanged"));
}

qint64 TestMetadataCoordinator::dataVersion() const
{
    // Seen from a connection of its own, this moves with every commit that
    // any other connection makes.
    QSqlQuery query(QSqlDatabase::database("metadata-observer"));
    // Gives -1 when the value cannot be read.
    return query.exec("PRAGMA data_version") && query.next() ? query.value(0).toLongLong() : -1;
}

void TestMetadataCoordinator::finishWritesAtOnceAndTheTimerFindsNothing()
{
    const QList<GameRecord> games = addGames(3);
    MetadataCoordinator coordinator;
    // Both signals lead to the same write, and no game is selected, which applyPending() is told
    // with a null pointer.
    const auto apply = [&] { coordinator.applyPending(&m_library, &m_model, nullptr); };
    connect(&coordinator, &MetadataCoordinator::flushRequested, this, apply);
    connect(&coordinator, &MetadataCoordinator::finished, this, apply);
    QSignalSpy applied(&coordinator, &MetadataCoordinator::applied);
    QSignalSpy flush(&coordinator, &MetadataCoordinator::flushRequested);
    QSignalSpy finished(&coordinator, &MetadataCoordinator::finished);

    coordinator.fetchMissingMetadata(games);
    // The slot was connected before the spy, so the write has already happened when this wait
    // returns. The count can be compared at once.
    QVERIFY(finished.wait(10000));
    QCOMPARE(applied.count(), 1);
    QCOMPARE(m_library.gameByPath(games.at(2).path).genre, QString("Genre 2"));
    // The request from the timer may have come before the end of the run or may still be due, so
    // both cases are accepted. Its applyPending() finds nothing left, and applied stays at 1.
    QVERIFY(flush.count() == 1 || flush.wait(10000));
    QCOMPARE(applied.count(), 1);
}

void TestMetadataCoordinator::stopsWhileADownloadHangs()
{
    // With the files written by init() no request would be made, and there would be no download to
    // interrupt.
    test::clearMetadataCache();
    m_server.serveAllKinds(snesDatabase, {200, {}, {}, 0, true});
    auto coordinator = std::make_unique<MetadataCoordinator>();
    QSignalSpy finished(coordinator.get(), &MetadataCoordinator::finished);
    coordinator->fetchMissingMetadata({game(m_dir.filePath("hang.sfc"), "Hang")});
    // Makes sure that the worker is inside the download before the coordinator is destroyed.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.requestCount() >= 1, 10000);
    // Shutdown neither waits for the server nor leaves the thread running.
    coordinator.reset();
    // A run cut off by the shutdown does not report that it finished.
    QCOMPARE(finished.count(), 0);
}

void TestMetadataCoordinator::stopsALongCrcAtShutdown()
{
    // A sparse disc image whose CRC alone would take far longer than the
    // shutdown wait; a system without database files goes straight to it.
    QFile image(m_dir.filePath("huge.iso"));
    QVERIFY(image.open(QIODevice::WriteOnly));
    // The cast makes the shift a 64-bit one: 128 times 2^30 is 137438953472 bytes, far beyond an
    // int. Growing the file leaves a hole, so almost nothing is written to the disk.
    if (!image.resize(qint64(128) << 30))
        QSKIP("This file system cannot hold a sparse 128 GiB file");
    image.close();
    GameRecord disc = game(image.fileName(), "Huge");
    disc.system = "unknown";
    // Set before the coordinator exists, so that the warning about a slow shutdown fails the test
    // whenever it is printed.
    QTest::failOnWarning(QRegularExpression("Waiting for the metadata worker"));
    auto coordinator = std::make_unique<MetadataCoordinator>();
    QSignalSpy progress(coordinator.get(), &MetadataCoordinator::progressChanged);
    coordinator->fetchMissingMetadata({disc});
    QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 2, 10000); // the worker has begun the run
    coordinator.reset();
    QVERIFY(QFile::remove(m_dir.filePath("huge.iso")));
}

VESMIRA_TEST_MAIN(TestMetadataCoordinator)
#include "tst_metadatacoordinator.moc"
