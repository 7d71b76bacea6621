/*
 * Runs a library scan worker in its own thread and checks what it reports and what it leaves in
 * the database and on disk. A test queues a job by name on the worker; the worker's signals pass
 * through a relay on the test's thread, where signal spies record them, and the test waits for the
 * job's closing signal before it reads results. Thread, worker, relay and database file are new
 * for each test function and data row, but one temporary folder serves them all, so a test must
 * pick folder names that do not clash.
 */
#include "library/gamelibrary.h"
#include "library/libraryscanworker.h"
#include "libraryfixtures.h"
#include "tests/support/fifotrap.h"
#include "tests/support/refusedcalls/refusedcalls.h"
#include "tests/support/testenvironment.h"
#include "tests/support/writefaults.h"

#include <QTemporaryDir>

#include <QThread>
#include <cerrno>
#include <cstring>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace vesmira;
using vesmira::test::writeFile;

// Receives the worker's signals on the test's thread, queued, as the
// controller does.
class Relay : public QObject
{
    Q_OBJECT
signals:
    void progress(int found);
    void copyProgress(int copied);
    void finished(int found);
    // Two numbers, in this order: files copied, then games found by the library scan that follows
    // the copying. A spy row of {5, 5} means both parts ran; {5, 0} means the copies were made but
    // the scan was skipped or failed.
    void importFinished(int copied, int found);
    void problemsFound(const QStringList& messages);
    void failed(const QString& message);
};

// init() and cleanup() run around each data row too, so a connection a test adds to m_worker dies
// with that row's worker and cannot leak into the next one.
class TestLibraryScanWorker : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Made in init() and deleted in cleanup(), after it has stopped.
    QThread* m_thread = nullptr;
    // Lives in m_thread and is not deleted by hand: the thread's finished signal triggers its
    // deleteLater().
    LibraryScanWorker* m_worker = nullptr;
    // Stays in the test's thread, which is what makes the worker's signals cross over as queued
    // events.
    Relay* m_relay = nullptr;

    // One path for all tests. cleanup() removes the file, so a test starts without a library
    // unless it makes one itself.
    QString db() const { return m_dir.filePath("library.sqlite"); }

    // Picks the first argument of each recorded signal, in order of arrival. For importFinished
    // that is the number copied; the number found has to be read from the spy itself.
    static QList<int> firstArgs(const QSignalSpy& spy)
    {
        QList<int> values;
        for (const QList<QVariant>& args : spy)
            values << args.at(0).toInt();
        return values;
    }

    // Spreads the files over sub0, sub1 and sub2, so a scan has to go into sub-folders to find
    // them: with a count of 100 they get 34, 33 and 33. The first path returned is sub0/Game 0,
    // which several tests delete or mark. The extension may carry a suffix for the name as well,
    // such as "-1.gb".
    static QStringList makeGames(const QString& folder, int count, const QString& extension = ".gba")
    {
        QStringList files;
        for (int i = 0; i < count; ++i)
            files << writeFile(QString("%1/sub%2/Game %3%4").arg(folder).arg(i % 3).arg(i).arg(extension));
        return files;
    }

    // Counts stored games, not files, through a library object of its own. Call it once the job
    // has ended, so that the figure is final.
    int gamesIn(const QString& folder)
    {
        GameLibrary library;
        library.open(db(), "inspect");
        int n = 0;
        // The slash keeps folder "a" from also counting games below "away". The comparison adds 1
        // or 0.
        for (const GameRecord& g : library.allGames())
            n += g.path.startsWith(folder + "/");
        library.close();
        return n;
    }

private slots:
    void init()
    {
        m_thread = new QThread;
        m_worker = new LibraryScanWorker;
        m_relay = new Relay;
        // Works because the worker has no parent; an object with a parent cannot change threads.
        m_worker->moveToThread(m_thread);
        // Qt still handles deferred deletions in a thread that has left its event loop, so the
        // worker is destroyed in its own thread before wait() returns in cleanup().
        connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        connect(m_worker, &LibraryScanWorker::progress, m_relay, &Relay::progress);
        connect(m_worker, &LibraryScanWorker::copyProgress, m_relay, &Relay::copyProgress);
        connect(m_worker, &LibraryScanWorker::finished, m_relay, &Relay::finished);
        connect(m_worker, &LibraryScanWorker::importFinished, m_relay, &Relay::importFinished);
        connect(m_worker, &LibraryScanWorker::problemsFound, m_relay, &Relay::problemsFound);
        connect(m_worker, &LibraryScanWorker::failed, m_relay, &Relay::failed);
        m_thread->start();
    }

    void cleanup()
    {
        // quit() takes effect once the running job has returned to the event loop, so the wait
        // covers the rest of that job. The order matters: a QThread must not be deleted while it
        // runs, and the database file goes last, when no job can have it open.
        m_thread->quit();
        QVERIFY(m_thread->wait(10000));
        delete m_thread;
        delete m_relay;
        QFile::remove(db());
    }

    void scanReportsThrottledProgress()
    {
        const QString a = m_dir.filePath("a"), b = m_dir.filePath("b");
        makeGames(a, 100);
        makeGames(b, 30, ".nes");
        // The spies watch the relay, so they are filled on this thread and need no lock. They must
        // exist before the job is queued, or early signals would be missed.
        QSignalSpy progress(m_relay, &Relay::progress);
        QSignalSpy finished(m_relay, &Relay::finished);
        // The queued call is matched by name and argument types at run time and runs in the
        // worker's thread. Signals reach the relay in the order they were sent, so progress sent
        // before finished has been recorded when the wait ends.
        QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, db()),
                                  Q_ARG(QStringList, QStringList({a, b})));
        QVERIFY(finished.wait(20000));
        // With 100 games in the first folder, 40 and 80 are reported. The 30 of the second bring
        // no report, although the total passes 120 on the way to 130.
        QCOMPARE(firstArgs(progress), QList<int>({40, 80}));
        QCOMPARE(firstArgs(finished), QList<int>({130}));
        QCOMPARE(gamesIn(a) + gamesIn(b), 130);
        // The job must have taken down its named database connection by the time finished arrives.
        QVERIFY(!QSqlDatabase::contains("vesmira-scan"));
    }

    // A scan with no folders finds nothing, yet it still checks the games already stored: the one
    // whose file was deleted goes, the two whose files exist stay. An empty folder list therefore
    // does not empty the library.
    void emptyScanDropsVanishedGames()
    {
        const QStringList files = makeGames(m_dir.filePath("gone"), 3);
        {
            // The block ends this spy, so the one below records the second scan alone.
            QSignalSpy finished(m_relay, &Relay::finished);
            QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, db()),
                                      Q_ARG(QStringList, QStringList(m_dir.filePath("gone"))));
            QVERIFY(finished.wait(20000));
        }
        QFile::remove(files.first());
        QSignalSpy finished(m_relay, &Relay::finished);
        QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, db()),
                                  Q_ARG(QStringList, QStringList()));
        QVERIFY(finished.wait(20000));
        QCOMPARE(firstArgs(finished), QList<int>({0}));
        QCOMPARE(gamesIn(m_dir.filePath("gone")), 2);
    }

    // cancel() is called straight from another thread while the job runs (here
    // from the job's own progress report, so the moment is exact).
    void cancelStopsMidScanAndKeepsTheRest()
    {
        const QString a = m_dir.filePath("c1"), b = m_dir.filePath("c2");
        const QStringList first = makeGames(a, 100);
        makeGames(b, 10);
        {
            // Stores a game whose file does not exist. A scan that runs to its end would drop it,
            // so its survival shows that a cancelled scan skips that clean-up.
            GameLibrary library;
            QVERIFY(library.open(db(), "setup"));
            QVERIFY(library.upsertGame(vesmira::test::game(m_dir.filePath("vanished.sfc"), "Vanished")));
            library.close();
        }
        // The direct connection runs the lambda inside the worker's emit, in the worker's thread.
        // A queued one would arrive after the scan had gone on by some unknown number of games.
        connect(
            m_worker, &LibraryScanWorker::progress, m_worker,
            [this](int n) {
                if (n >= 40)
                    m_worker->cancel();
            },
            Qt::DirectConnection);
        QSignalSpy finished(m_relay, &Relay::finished);
        QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, db()),
                                  Q_ARG(QStringList, QStringList({a, b})));
        QVERIFY(finished.wait(20000));
        // The flag is set within the report for game 40, so exactly 40 games are stored, all from
        // the first folder, and the second folder is not begun.
        QCOMPARE(firstArgs(finished), QList<int>({40}));
        QCOMPARE(gamesIn(a), 40);
        QCOMPARE(gamesIn(b), 0);
        GameLibrary library;
        QVERIFY(library.open(db(), "inspect"));
        // A lookup that finds nothing gives a record with an empty path.
        QVERIFY(!library.gameByPath(m_dir.filePath("vanished.sfc")).path.isEmpty());
        library.close();
    }

    void importReportsCopyProgress_data()
    {
        // Reports come at every eighth copy and once at the end. The count runs on across sources:
        // two sources of 6 report 8, reached in the second one, and then 12. With 5 files only the
        // closing report is left.
        QTest::addColumn<QList<int>>("sourceSizes");
        QTest::addColumn<QList<int>>("copyProgress");
        QTest::newRow("20 files") << QList<int>{20} << QList<int>{8, 16, 20};
        QTest::newRow("5 files") << QList<int>{5} << QList<int>{5};
        QTest::newRow("6 and 6") << QList<int>{6, 6} << QList<int>{8, 12};
    }
    void importReportsCopyProgress()
    {
        QFETCH(QList<int>, sourceSizes);
        // The row's name becomes its folder, which keeps the rows apart in the shared temporary
        // folder.
        const QString tag = QTest::currentDataTag();
        QStringList sources;
        for (int i = 0; i < sourceSizes.size(); ++i) {
            sources << m_dir.filePath(QString("%1/src%2").arg(tag).arg(i));
            // The suffix gives each source names of its own, "Game 0-0.gb" and "Game 0-1.gb". All
            // copies land in one gb folder, where a second file of the same name would not be
            // copied and the totals would be wrong.
            makeGames(sources.last(), sourceSizes.at(i), QString("-%1.gb").arg(i));
        }
        const QString root = m_dir.filePath(tag + "/roms");
        QSignalSpy copy(m_relay, &Relay::copyProgress);
        QSignalSpy done(m_relay, &Relay::importFinished);
        QMetaObject::invokeMethod(m_worker, "importSources", Qt::QueuedConnection, Q_ARG(QString, db()),
                                  Q_ARG(QString, root), Q_ARG(QStringList, sources));
        QVERIFY(done.wait(20000));
        QTEST(firstArgs(copy), "copyProgress");
        int total = 0;
        for (int n : sourceSizes)
            total += n;
        // The same total twice: all files were copied, and the scan of the ROM folder afterwards
        // found all of them.
        QCOMPARE(done.first(), QList<QVariant>({total, total}));
        QCOMPARE(gamesIn(root + "/gb"), total);
        QVERIFY(!QSqlDatabase::contains("vesmira-import"));
    }

    // A cancelled import keeps what it copied and skips the library scan.
    void cancelledImportReportsCopiesOnly()
    {
        const QString source = m_dir.filePath("many");
        makeGames(source, 30, ".nes");
        // Called directly in the thread that emits, so the cancel falls in the report of the
        // eighth copy. Copies may be running side by side then, which is why the final number is
        // checked as a range below.
        connect(
            m_worker, &LibraryScanWorker::copyProgress, m_worker,
            [this](int n) {
                if (n >= 8)
                    m_worker->cancel();
            },
            Qt::DirectConnection);
        QSignalSpy copy(m_relay, &Relay::copyProgress);
        QSignalSpy done(m_relay, &Relay::importFinished);
        QMetaObject::invokeMethod(m_worker, "importSources", Qt::QueuedConnection, Q_ARG(QString, db()),
                                  Q_ARG(QString, m_dir.filePath("many-roms")), Q_ARG(QStringList, {source}));
        QVERIFY(done.wait(20000));
        // Copies under way when the cancel comes are finished and counted.
        const int copied = QDir(m_dir.filePath("many-roms/nes")).entryList(QDir::Files).size();
        QVERIFY2(copied >= 8 && copied < 30, qPrintable(QString::number(copied)));
        // The closing report gives the true number of files on disk, even when copies under way
        // raised it above 8.
        QCOMPARE(firstArgs(copy), QList<int>({8, copied}));
        QCOMPARE(done.first(), QList<QVariant>({copied, 0}));
    }

    // A write the disk refuses stops the scan at once; it reports the games
    // really stored and says why it stopped.
    void scanStopsWhenTheDiskIsFull()
    {
        const QString folder = m_dir.filePath("full");
        // Enough games that their rows cannot fit below the limit set further down, so the refusal
        // comes in the middle of the scan.
        makeGames(folder, 3000);
        {
            // Creates the database before the limit applies. The refusal then meets the storing of
            // games, not the making of the library.
            GameLibrary library;
            QVERIFY(library.open(db(), "setup"));
            library.close();
        }
        QSignalSpy failed(m_relay, &Relay::failed);
        QSignalSpy finished(m_relay, &Relay::finished);
        {
            // Holds for this block only, 262144 bytes per file; it is lifted before gamesIn()
            // opens the database.
            vesmira::test::FileSizeLimit limit(256 * 1024);
            QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, db()),
                                      Q_ARG(QStringList, QStringList(folder)));
            QVERIFY(finished.wait(20000));
        }
        // How many games fit depends on the database's page layout, so the number is read back.
        // The database, the finished signal and the message must all agree on it.
        const int stored = gamesIn(folder);
        QVERIFY2(stored > 0 && stored < 3000, qPrintable(QString::number(stored)));
        QCOMPARE(firstArgs(finished), QList<int>({stored}));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(
            failed.first().first().toString(),
            QString("The disk is full: the library scan stopped after storing %1 game(s). Free some space, "
                    "then scan again.")
                .arg(stored));
    }

    // A copy the disk refuses stops the import before the next source, and
    // the library scan after it still runs.
    void importStopsWhenTheDiskIsFull()
    {
        // The order of the three sources is the point: with a limit of 1 MiB the first fits, the
        // second at 2 MiB does not, and the third would fit but must not be tried any more.
        const QString small = writeFile(m_dir.filePath("in/Small.nes"), QByteArray(1024, 's'));
        const QString big = writeFile(m_dir.filePath("in/Big.nes"), QByteArray(2 * 1024 * 1024, 'b'));
        const QString after = writeFile(m_dir.filePath("in/After.nes"), QByteArray(1024, 'a'));
        const QString root = m_dir.filePath("full-roms");
        QSignalSpy failed(m_relay, &Relay::failed);
        QSignalSpy done(m_relay, &Relay::importFinished);
        {
            vesmira::test::FileSizeLimit limit(1024 * 1024);
            QMetaObject::invokeMethod(m_worker, "importSources", Qt::QueuedConnection, Q_ARG(QString, db()),
                                      Q_ARG(QString, root),
                                      Q_ARG(QStringList, QStringList({small, big, after})));
            QVERIFY(done.wait(20000));
        }
        QCOMPARE(done.first(), QList<QVariant>({1, 1}));
        // Hidden files are listed too, so a half-written temporary copy of Big.nes would show up
        // here, as After.nes would.
        QCOMPARE(QDir(root + "/nes").entryList(QDir::Files | QDir::Hidden), QStringList("Small.nes"));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(
            failed.first().first().toString(),
            QString("The disk is full: the import stopped after copying 1 file(s). Free some space, then "
                    "import again."));
    }

    // An import is done only once its copies are on the disk; a disk that
    // cannot say so is told, not taken for done.
    void importThatCannotBeSyncedIsTold()
    {
        // Enough games to be synced with their file system at once.
        for (int i = 0; i < 20; ++i)
            writeFile(m_dir.filePath(QString("synced/Synced %1.nes").arg(i)), QByteArray(4096, 's'));
        // The copies themselves succeed; it is the request to bring them to the disk that fails
        // with EIO, and that alone must produce one message with the system's reason in it.
        QSignalSpy failed(m_relay, &Relay::failed);
        QSignalSpy done(m_relay, &Relay::importFinished);
        {
            vesmira::test::RefusedCalls refused{{VesmiraFileSystemSync, EIO}};
            QMetaObject::invokeMethod(m_worker, "importSources", Qt::QueuedConnection, Q_ARG(QString, db()),
                                      Q_ARG(QString, m_dir.filePath("synced-roms")),
                                      Q_ARG(QStringList, QStringList({m_dir.filePath("synced")})));
            QVERIFY(done.wait(20000));
        }
        QCOMPARE(failed.count(), 1);
        const QString told = failed.first().first().toString();
        QVERIFY2(told.startsWith("Could not write into the ROM library (") && told.contains(strerror(EIO)),
                 qPrintable(told));
    }

    // A FIFO behind a game's name holds up no job: it is no game, is not
    // copied, and a cue sheet naming it is read without waiting.
    void fifosAreSkippedWithoutWaiting()
    {
        const QString folder = m_dir.filePath("odd");
        makeGames(folder, 2);
        writeFile(folder + "/Disc.cue", "FILE \"Disc.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
        // Opening a FIFO for reading blocks until someone opens it for writing, so a job that
        // opens one of these would hang.
        vesmira::test::FifoTrap trap;
        // The names cover the ways a job meets a file: as a sheet, a playlist or a game of its
        // own, as a track named by Disc.cue, and as a companion that shares its base name.
        for (const char* name : {"Trap.cue", "Trap.m3u", "Trap.gba", "Disc.bin", "Disc.sub"})
            QVERIFY(trap.add(folder + "/" + name));
        const QString root = m_dir.filePath("odd-roms");
        QSignalSpy finished(m_relay, &Relay::finished);
        QSignalSpy imported(m_relay, &Relay::importFinished);
        // Both jobs are queued at once and run one after the other in the worker's thread, so
        // waiting for the import covers the scan as well.
        QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, db()),
                                  Q_ARG(QStringList, QStringList(folder)));
        QMetaObject::invokeMethod(m_worker, "importSources", Qt::QueuedConnection, Q_ARG(QString, db()),
                                  Q_ARG(QString, root), Q_ARG(QStringList, {folder}));
        // On a hang the trap is released again at each try until the jobs get through. Otherwise
        // cleanup() would wait for a blocked thread and the failure would spread to later tests.
        if (!QTest::qWaitFor([&] { return imported.count() == 1; }, 10000)) {
            QTRY_VERIFY_WITH_TIMEOUT((trap.release(), imported.count() == 1), 20000);
            QFAIL("a job waited for a FIFO to be written");
        }
        // Two .gba games and Disc.cue. The sheet counts although its track is a FIFO.
        QCOMPARE(firstArgs(finished), QList<int>({3}));
        QCOMPARE(imported.first(), QList<QVariant>({3, 3}));
        QCOMPARE(gamesIn(folder), 3);
        QVERIFY(QFileInfo::exists(root + "/psx/Disc.cue"));
        QVERIFY(!QFileInfo::exists(root + "/psx/Disc.bin"));
        QVERIFY(!QFileInfo::exists(root + "/psx/Disc.sub"));
    }

    // A scanned folder that cannot be read (an unplugged drive, a removed or
    // unreadable folder) keeps its games with their favourites and play
    // history, and the scan says so; a game missing from a folder that was
    // read is still dropped.
    void unreadableFolderKeepsItsGames_data()
    {
        // "how" steers the preparation in the test and "error" is the errno whose text the message
        // must carry. Both unreadable rows begin with the same word, which the test relies on.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("error");
        QTest::newRow("removed") << "removed" << ENOENT;
        QTest::newRow("a file now") << "file" << ENOTDIR;
        QTest::newRow("unreadable") << "unreadable" << EACCES;
        QTest::newRow("unreadable sub-folder") << "unreadable sub-folder" << EACCES;
    }
    void unreadableFolderKeepsItsGames()
    {
        QFETCH(QString, how);
        QFETCH(int, error);
        const QString away = m_dir.filePath("away"), here = m_dir.filePath("here");
        // Rows share these paths, and the row before may have left a plain file at "away", so it
        // is removed both as a file and as a folder.
        QFile::remove(away);
        QDir(away).removeRecursively();
        QDir(here).removeRecursively();
        const QStringList awayGames = makeGames(away, 3);
        const QStringList hereGames = makeGames(here, 3);
        const auto scan = [&] {
            QSignalSpy finished(m_relay, &Relay::finished);
            QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, db()),
                                      Q_ARG(QStringList, QStringList({away, here})));
            return finished.wait(20000);
        };
        QVERIFY(scan());
        {
            GameLibrary library;
            QVERIFY(library.open(db(), "setup"));
            QVERIFY(library.setFavorite(awayGames.first(), true));
            QVERIFY(library.markPlayed(awayGames.first()));
            library.close();
        }
        // The counter-example: this folder stays readable, so its missing game must go while those
        // of the other folder stay.
        QVERIFY(QFile::remove(hereGames.first()));
        QString unread = away;
        if (how == "removed" || how == "file")
            QVERIFY(QDir(away).removeRecursively());
        if (how == "file")
            writeFile(away, "a file where the folder was");
        // Here the message has to name the sub-folder, sub0, not the scanned folder above it.
        if (how == "unreadable sub-folder")
            unread = QFileInfo(awayGames.first()).absolutePath();
        if (how.startsWith("unreadable"))
            QVERIFY(QFile::setPermissions(unread, {}));
        // Root reads any folder: the scan thread gives up that right here.
        std::unique_ptr<vesmira::test::ObeyFilePermissions> obey;
        // Runs in the worker's thread because the right is given up per thread. The blocking call
        // guarantees that it is done before the scan is queued and keeps the captured reference
        // valid.
        QMetaObject::invokeMethod(
            m_worker, [&] { obey = std::make_unique<vesmira::test::ObeyFilePermissions>(); },
            Qt::BlockingQueuedConnection);
        QSignalSpy problems(m_relay, &Relay::problemsFound);
        // The result is checked only after the clean-up. Returning early would destroy the guard
        // in the wrong thread and leave a folder without rights for the next row.
        const bool scanned = scan();
        QMetaObject::invokeMethod(
            m_worker, [&] { obey.reset(); }, Qt::BlockingQueuedConnection);
        QFile::setPermissions(unread, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(scanned);

        // All three stay, even in the rows where their files were deleted along with the folder.
        QCOMPARE(gamesIn(away), 3);
        QCOMPARE(gamesIn(here), 2);
        GameLibrary library;
        QVERIFY(library.open(db(), "inspect"));
        const GameRecord kept = library.gameByPath(awayGames.first());
        library.close();
        QVERIFY(kept.favorite);
        QVERIFY(kept.lastPlayed.isValid());
        QCOMPARE(problems.count(), 1);
        QCOMPARE(
            problems.first().first().toStringList(),
            QStringList(QStringLiteral("The folder %1 could not be read (%2); its games stay in the "
                                       "library. Reconnect its drive or make it readable, then scan again.")
                            .arg(unread, QString::fromLocal8Bit(std::strerror(error)))));
    }

    // Without a database a scan finds 0 games, but an import still copies its 2 files and reports
    // 0 found. Each job sends a failure message of its own, hence two.
    void unopenableDatabase()
    {
        const QString bad = m_dir.filePath("no/such/folder/library.sqlite");
        const QString source = m_dir.filePath("one");
        makeGames(source, 2, ".nes");
        QSignalSpy finished(m_relay, &Relay::finished);
        QSignalSpy imported(m_relay, &Relay::importFinished);
        QSignalSpy failed(m_relay, &Relay::failed);
        QMetaObject::invokeMethod(m_worker, "scan", Qt::QueuedConnection, Q_ARG(QString, bad),
                                  Q_ARG(QStringList, QStringList(source)));
        QMetaObject::invokeMethod(m_worker, "importSources", Qt::QueuedConnection, Q_ARG(QString, bad),
                                  Q_ARG(QString, m_dir.filePath("one-roms")), Q_ARG(QStringList, {source}));
        QVERIFY(imported.wait(20000));
        QCOMPARE(firstArgs(finished), QList<int>({0}));
        QCOMPARE(imported.first(), QList<QVariant>({2, 0}));
        QCOMPARE(failed.count(), 2);
        for (const QList<QVariant>& told : failed)
            QVERIFY(told.first().toString().startsWith("The game library " + bad + " could not be opened ("));
    }
};

VESMIRA_TEST_MAIN(TestLibraryScanWorker)
#include "tst_libraryscanworker.moc"
