/*
 * Runs GameLibrary against real SQLite files in temporary folders. A test opens a file under a
 * named connection, writes through the library and reads back through it or, where the stored form
 * matters, through raw SQL. The connection name carries meaning: the one called vesmira outlives
 * close(), while vesmira-scan is dropped. The last test puts a second library and a FolderScanner
 * on a worker thread against the same file.
 */
#include "library/folderscanner.h"
#include "library/gamelibrary.h"
#include "libraryfixtures.h"
#include "tests/support/testenvironment.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace vesmira;
using vesmira::test::game;

// m_dir lasts as long as the test object, so files made in it are still there for later tests. A
// new test needs a file name of its own, or it starts with another test's games.
class TestGameLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString dbPath(const QString& name = "library.sqlite") const { return m_dir.filePath(name); }

    // Looks at the table through a connection of its own, so the answer comes from the file and
    // not from anything GameLibrary holds.
    static QStringList columnsOf(const QString& file)
    {
        QStringList columns;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            db.setDatabaseName(file);
            db.open();
            QSqlQuery q(db);
            q.exec("PRAGMA table_info(games)");
            while (q.next())
                columns << q.value(1).toString();
        }
        // The block above has ended the lives of db and q by now; Qt warns about a connection
        // still in use if either exists at this point.
        QSqlDatabase::removeDatabase("inspect");
        return columns;
    }

private slots:
    // Builds a table with eight columns and one game by hand, then lets GameLibrary open the file.
    // The newer columns have to be added without losing the game.
    void migratesOldDatabaseInOrderOnce()
    {
        const QString file = dbPath("old.sqlite");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(
                "CREATE TABLE games (id INTEGER PRIMARY KEY,path TEXT UNIQUE NOT NULL,title TEXT,"
                "system TEXT,core_id TEXT,cover_path TEXT,last_played TEXT,favorite INTEGER DEFAULT 0)"));
            QVERIFY(q.exec("INSERT INTO games(path,title,system,core_id,favorite) "
                           "VALUES('/r/a.sfc','Alpha','snes','snes9x',1)"));
        }
        QSqlDatabase::removeDatabase("old");

        // The eight old columns, then the eight added ones. The comparison includes the order, and
        // SQLite puts an added column at the end of the table.
        const QStringList expected{"id",          "path",     "title",  "system", "core_id",   "cover_path",
                                   "last_played", "favorite", "year",   "genre",  "developer", "publisher",
                                   "franchise",   "players",  "rating", "crc"};
        // Round 1 opens a table that is already up to date. Adding an existing column is an error
        // in SQLite, so the open has to notice which columns are there.
        for (int round = 0; round < 2; ++round) {
            GameLibrary library;
            QVERIFY(library.open(file, "vesmira-scan"));
            const GameRecord alpha = library.gameByPath("/r/a.sfc");
            QCOMPARE(alpha.title, QString("Alpha"));
            QVERIFY(alpha.favorite);
            QCOMPARE(alpha.year, QString(""));
            QCOMPARE(alpha.crc, QString(""));
            library.close();
            QCOMPARE(columnsOf(file), expected);
        }
    }

    void upsertRules_data()
    {
        QTest::addColumn<bool>("metadataTitle");
        QTest::addColumn<GameRecord>("update");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("genre");

        GameRecord empty = game("/r/g.sfc", "", "nes", "fceumm");
        QTest::newRow("empty fields keep cover, year, genre; empty title empties") << false << empty << ""
                                                                                   << "/c/old.png"
                                                                                   << "1991"
                                                                                   << "Action";
        GameRecord full = empty;
        full.title = "Scanned";
        full.coverPath = "/c/new.png";
        full.year = "1994";
        full.genre = "RPG";
        QTest::newRow("non-empty fields replace") << false << full << "Scanned"
                                                  << "/c/new.png"
                                                  << "1994"
                                                  << "RPG";
        // Same update as the row before. The metadata title set earlier is the one difference, and
        // it keeps "Scanned" out while cover, year and genre are still replaced.
        QTest::newRow("title from metadata survives a rescan") << true << full << "Meta Title"
                                                               << "/c/new.png"
                                                               << "1994"
                                                               << "RPG";
    }

    // Stores a game, marks it as favourite and played, gives it metadata, then upserts the same
    // path again. The path identifies the game, so the second upsert must update the row and leave
    // alone what the update does not carry.
    void upsertRules()
    {
        QFETCH(bool, metadataTitle);
        QFETCH(GameRecord, update);
        GameLibrary library;
        QVERIFY(library.open(dbPath(QTest::currentDataTag() + QString(".sqlite")), "vesmira-scan"));
        GameRecord stored = game("/r/g.sfc", "Old");
        stored.coverPath = "/c/old.png";
        stored.year = "1991";
        stored.genre = "Action";
        QVERIFY(library.upsertGame(stored));
        QVERIFY(library.setFavorite("/r/g.sfc", true));
        QVERIFY(library.markPlayed("/r/g.sfc"));
        GameMetadata meta;
        meta.path = "/r/g.sfc";
        meta.developer = "Dev";
        // Title and crc are given for the last data row alone. In the others the upsert's title
        // wins, even an empty one, while the developer has to stay in all three.
        if (metadataTitle) {
            meta.title = "Meta Title";
            meta.crc = "DEADBEEF";
        }
        QVERIFY(library.setMetadata(meta));

        QVERIFY(library.upsertGame(update)); // a rescan's record: no favourite, time or metadata
        const GameRecord after = library.gameByPath("/r/g.sfc");
        QTEST(after.title, "title");
        QTEST(after.coverPath, "cover");
        QTEST(after.year, "year");
        QTEST(after.genre, "genre");
        QCOMPARE(after.system, QString("nes"));
        QCOMPARE(after.coreId, QString("fceumm"));
        QVERIFY(after.favorite);
        QVERIFY(after.lastPlayed.isValid());
        QCOMPARE(after.developer, QString("Dev"));
        library.close();
    }

    void writesAndLookups()
    {
        GameLibrary library;
        QVERIFY(library.open(dbPath("writes.sqlite"), "vesmira-scan"));
        QVERIFY(library.upsertGame(game("/r/b.sfc", "Beta")));
        QVERIFY(library.upsertGame(game("/r/a.sfc", "alpha")));
        QVERIFY(library.upsertGame(game("/r/c.sfc", "Charlie")));

        // Inserted as Beta, alpha, Charlie. The expected order ignores case: by character code, B
        // (66) would come before a (97).
        QStringList titles;
        for (const GameRecord& g : library.allGames())
            titles << g.title;
        QCOMPARE(titles, QStringList({"alpha", "Beta", "Charlie"}));

        // A lookup that finds nothing returns a record with id 0 and an empty path, which is how a
        // caller can tell a miss.
        const GameRecord none = library.gameByPath("/r/none.sfc");
        QCOMPARE(none.id, 0);
        QVERIFY(none.path.isEmpty());
        // Writes for a path that is not stored succeed and change nothing.
        QVERIFY(library.markPlayed("/r/none.sfc"));
        QVERIFY(library.setFavorite("/r/none.sfc", true));
        QVERIFY(library.setCoverPath("/r/none.sfc", "/x.png"));
        QVERIFY(library.setMetadata(vesmira::test::metadata("/r/none.sfc", "T")));
        QVERIFY(library.removeGame("/r/none.sfc"));
        QCOMPARE(library.allGames().size(), 3);

        // Metadata with only a path changes nothing; an empty cover path clears.
        QVERIFY(library.setCoverPath("/r/a.sfc", "/c/a.png"));
        QVERIFY(library.setMetadata(vesmira::test::metadata("/r/a.sfc")));
        QCOMPARE(library.gameByPath("/r/a.sfc").title, QString("alpha"));
        QCOMPARE(library.gameByPath("/r/a.sfc").coverPath, QString("/c/a.png"));
        QVERIFY(library.setCoverPath("/r/a.sfc", QString()));
        QVERIFY(library.gameByPath("/r/a.sfc").coverPath.isEmpty());

        // Last played is UTC text to the second, ending in Z.
        QVERIFY(library.markPlayed("/r/b.sfc"));
        QSqlQuery q(QSqlDatabase::database("vesmira-scan"));
        QVERIFY(q.exec("SELECT last_played FROM games WHERE path = '/r/b.sfc'") && q.next());
        QVERIFY(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)")
                    .match(q.value(0).toString())
                    .hasMatch());
        // Ends the SELECT, which would otherwise stay active on a connection the library goes on
        // using.
        q.finish();
        const QDateTime played = library.gameByPath("/r/b.sfc").lastPlayed;
        // The Z has to be parsed as UTC; taken as local time, the value would be off by the zone's
        // offset.
        QCOMPARE(played.timeSpec(), Qt::UTC);
        QVERIFY(qAbs(played.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        QVERIFY(library.removeGame("/r/c.sfc"));
        QCOMPARE(library.allGames().size(), 2);

        // Folders are stored absolute, once.
        QVERIFY(library.addFolder("relative/roms"));
        QVERIFY(library.addFolder("relative/roms"));
        QCOMPARE(library.folders(), QStringList(QDir::current().absoluteFilePath("relative/roms")));
        QVERIFY(library.removeFolder(QDir::current().absoluteFilePath("relative/roms")));
        QVERIFY(library.folders().isEmpty());
        library.close();
    }

    // After close() the connection named vesmira is shut but still registered with Qt, so its name
    // can be looked up again; vesmira-scan is gone from the register.
    void closeKeepsOnlyTheMainConnection()
    {
        GameLibrary main;
        QVERIFY(main.open(dbPath("conn.sqlite"), "vesmira"));
        main.close();
        QVERIFY(QSqlDatabase::contains("vesmira"));
        // The false stops database() from opening the connection, which it does by default and
        // which would defeat the check.
        QVERIFY(!QSqlDatabase::database("vesmira", false).isOpen());

        GameLibrary scan;
        QVERIFY(scan.open(dbPath("conn.sqlite"), "vesmira-scan"));
        scan.close();
        QVERIFY(!QSqlDatabase::contains("vesmira-scan"));
    }

    // SQLite creates a missing file but not missing folders, so this open fails. The object must
    // still take calls: reads come back empty and writes return false.
    void failedOpenReportsFalse()
    {
        GameLibrary library;
        QVERIFY(!library.open(m_dir.filePath("missing/folder/x.sqlite"), "vesmira-scan"));
        QVERIFY(library.allGames().isEmpty());
        QVERIFY(!library.upsertGame(game("/r/a.sfc", "A")));
        library.close();
    }

    // A file cut short, overwritten in the middle or not a database at all
    // fails the structure check; it can be set aside with its journal files
    // and a new file started in its place.
    void damagedFileIsFoundAndSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("intact") << "";
        QTest::newRow("cut in half") << "cut";
        QTest::newRow("overwritten in the middle") << "middle";
        QTest::newRow("not a database") << "header";
    }
    // Seeds a healthy file, damages its bytes as the data row says and expects checkIntegrity() to
    // tell the difference. The intact row ends there; the others go on to setAside() and a new
    // library under the old name.
    void damagedFileIsFoundAndSetAside()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString file = dir.filePath("library.sqlite");
        {
            GameLibrary library;
            QVERIFY(library.open(file, "seed"));
            // One transaction saves a commit for each of the 3000 games, which together make a
            // file with a middle well past its header.
            library.beginTransaction();
            for (int i = 0; i < 3000; ++i)
                library.upsertGame(game(QString("/r/Game %1.sfc").arg(i), QString("Game %1").arg(i)));
            library.commitTransaction();
            library.close();
        }
        QFile bytes(file);
        QVERIFY(bytes.open(QIODevice::ReadWrite));
        const qint64 size = bytes.size();
        // The middle case rounds half the size down to a multiple of 4096 and fills that block:
        // for 300000 bytes, 150000 becomes 147456. The header case writes from offset 0 over the
        // 100 bytes of SQLite's file header. Both stay inside the file, so the cut alone changes
        // its size.
        if (damage == "cut")
            bytes.resize(size / 2);
        else if (damage == "middle")
            bytes.seek((size / 2) & ~qint64(4095)), bytes.write(QByteArray(4096, '\xA5'));
        else if (damage == "header")
            bytes.write(QByteArray(100, 'x'));
        bytes.close();
        GameLibrary library;
        // Whatever open() returns for a given kind of damage, checkIntegrity() has to give the
        // right answer afterwards.
        library.open(file, "vesmira-check");
        const bool intact = library.checkIntegrity();
        library.close();
        QCOMPARE(intact, damage.isEmpty());
        if (intact)
            return;
        // Read after close(), so closing must keep the failure and its text.
        QCOMPARE(library.lastFailure(), GameLibrary::Failure::Damaged);
        QVERIFY(!library.lastError().isEmpty());

        vesmira::test::writeFile(file + "-wal", "journal"); // as a crash leaves it
        QString error;
        const QString aside = GameLibrary::setAside(file, &error);
        QVERIFY2(!aside.isEmpty(), qPrintable(error));
        QVERIFY(QFileInfo(aside).fileName().startsWith("library-damaged-"));
        QVERIFY(aside.endsWith(".sqlite"));
        QCOMPARE(QFileInfo(aside).size(), damage == "cut" ? size / 2 : size);
        QVERIFY(QFileInfo::exists(aside + "-wal"));
        QVERIFY(!QFileInfo::exists(file));
        // A journal left under the old name could be taken by SQLite for the new database's own.
        QVERIFY(!QFileInfo::exists(file + "-wal"));
        QVERIFY(library.open(file, "vesmira-check"));
        QVERIFY(library.checkIntegrity());
        QVERIFY(library.upsertGame(game("/r/new.sfc", "New")));
        QCOMPARE(library.allGames().size(), 1);
        library.close();
    }

    // The GUI connection writes while the scan thread stores a large batch:
    // the busy time-out makes each writer wait instead of failing.
    void concurrentWritersDoNotFail()
    {
        const QString file = dbPath("shared.sqlite");
        const QString roms = m_dir.filePath("shared-roms");
        for (int i = 0; i < 1500; ++i)
            vesmira::test::writeFile(QString("%1/d%2/Game %3.sfc").arg(roms).arg(i % 7).arg(i));

        GameLibrary gui;
        // Qt wants a connection used in the thread that created it, hence one name here and
        // another in the worker.
        QVERIFY(gui.open(file, "vesmira"));
        QVERIFY(gui.upsertGame(game("/gui/fav.sfc", "Fav")));

        // Stays -1 if the worker cannot open the library, so the comparison with 1500 fails.
        std::atomic<int> scanned{-1};
        QThread* worker = QThread::create([&] {
            GameLibrary library;
            if (library.open(file, "vesmira-scan")) {
                FolderScanner scanner(library);
                scanned = scanner.scanFolder(roms, true);
            }
            library.close();
        });
        worker->start();
        int writes = 0;
        // Goes on until the scan is over and at least 20 rounds are done, so a quick scan still
        // leaves writes to check. The favourite is set on even rounds and cleared on odd ones.
        while (!worker->isFinished() || writes < 20) {
            QVERIFY2(gui.setFavorite("/gui/fav.sfc", writes % 2 == 0), "GUI write failed");
            QVERIFY2(gui.markPlayed("/gui/fav.sfc"), "GUI write failed");
            ++writes;
        }
        worker->wait();
        delete worker;
        QCOMPARE(scanned.load(), 1500);
        // The 1500 scanned games and the one under /gui, which lies outside the scanned folder and
        // must survive the scan.
        QCOMPARE(gui.allGames().size(), 1501);
        gui.close();
    }
};

VESMIRA_TEST_MAIN(TestGameLibrary)
#include "tst_gamelibrary.moc"
