// Rescans and imports on the real scan thread, the synchronous folder scan
// and the import of one ROM from the command line, against a real database
// and generated ROM files; the services are recording doubles.

#include "app/librarycontroller.h"
#include "appfixtures.h"
#include "recordingservices.h"
#include "tests/support/refusedcalls/refusedcalls.h"
#include "tests/support/testenvironment.h"
#include "tests/support/writefaults.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include <sys/stat.h>

using namespace vesmira;
using namespace vesmira::test;

namespace {

QStringList makeRoms(const QString& folder, int count, const QString& extension = ".gba")
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << makeFile(QStringLiteral("%1/set%2/Game %3%4").arg(folder).arg(i % 4).arg(i).arg(extension));
    return files;
}

// Every status text the controller shows, in order.
QStringList* recordStatuses(LibraryController& controller)
{
    auto* statuses = new QStringList;
    QObject::connect(&controller, &LibraryController::statusChanged, &controller,
                     [statuses, &controller] { *statuses << controller.status(); });
    return statuses;
}

// What the user opens or drops: a "file", a "fifo", an "empty folder", a
// "folder of a game" or a "folder of notes" no core plays.
bool makeSource(const QString& source, const QString& kind)
{
    if (kind == "fifo")
        return mkfifo(QFile::encodeName(source).constData(), 0600) == 0;
    if (kind == "empty folder")
        return QDir().mkpath(source);
    if (kind == "folder of a game")
        return !makeFile(source + "/inside.gba").isEmpty();
    if (kind == "folder of notes")
        return !makeFile(source + "/readme.txt").isEmpty();
    return !makeFile(source).isEmpty();
}

// Notes at each launch whether a scan job was still under way.
class LaunchWatchingScans : public RecordingLaunch
{
public:
    explicit LaunchWatchingScans(const LibraryController& controller) : m_controller(controller) {}
    QList<bool> scanningAtLaunch;

    bool launchGame(const QString& path, const QString& coreId, bool ignoreBios,
                    const GameRecord& game) override
    {
        scanningAtLaunch << m_controller.scanning();
        return RecordingLaunch::launchGame(path, coreId, ignoreBios, game);
    }

private:
    const LibraryController& m_controller;
};

bool waitUntilIdle(LibraryController& controller)
{
    return QTest::qWaitFor([&] { return !controller.scanning(); }, 20000);
}

} // namespace

class TestLibraryScans : public QObject
{
    Q_OBJECT

    QTemporaryDir m_outside;

private slots:
    void init()
    {
        resetUserState();
        QDir(m_outside.path()).removeRecursively();
        QDir().mkpath(m_outside.path());
    }

    void rescanReportsAndRefreshesOnce()
    {
        const QString folder = m_outside.filePath("collection");
        makeRoms(folder, 50);
        LibraryController controller(nullptr);
        RecordingCovers covers;
        RecordingMetadata metadata;
        controller.attachCovers(&covers);
        controller.attachMetadata(&metadata);
        controller.gameLibrary().addFolder(folder);
        std::unique_ptr<QStringList> statuses(recordStatuses(controller));
        QSignalSpy scanning(&controller, &LibraryController::scanningChanged);
        // When the job is over, its results are in and its last text is set.
        QString statusAtEnd;
        int gamesAtEnd = -1;
        connect(&controller, &LibraryController::scanningChanged, this, [&] {
            if (!controller.scanning()) {
                statusAtEnd = controller.status();
                gamesAtEnd = controller.games()->count();
            }
        });

        controller.rescan();
        QVERIFY(controller.scanning());
        controller.rescan(); // dropped without a word
        QCOMPARE(*statuses, QStringList{"Scanning library\u2026"});
        QVERIFY(waitUntilIdle(controller));

        QCOMPARE(scanning.count(), 2);
        QCOMPARE(statuses->first(), QString("Scanning library\u2026"));
        QCOMPARE(statuses->last(), QString("Library scan complete \u2014 50 file(s)"));
        const QRegularExpression progress("^Scanning library\u2026 \\d+ file\\(s\\)$");
        for (const QString& text : statuses->mid(1, statuses->size() - 2))
            QVERIFY2(progress.match(text).hasMatch(), qPrintable(text));
        QCOMPARE(statusAtEnd, statuses->last());
        QCOMPARE(gamesAtEnd, 50);
        QCOMPARE(rowWithId(controller.systemList(), "gba").value("count").toInt(), 50);
        QCOMPARE(covers.calls, QStringList{"fetchMissingCovers 50"});
        QCOMPARE(metadata.calls, QStringList{"fetchMissingMetadata 50"});

        // A game gone and another come: as many games in each system, so
        // the views keep their items and the system list stays as it is.
        QVERIFY(QFile::remove(folder + "/set0/Game 0.gba"));
        makeFile(folder + "/set0/Game 50.gba");
        QSignalSpy systems(&controller, &LibraryController::systemListChanged);
        QSignalSpy reset(controller.games(), &QAbstractItemModel::modelReset);
        controller.rescan();
        QVERIFY(waitUntilIdle(controller));
        QCOMPARE(controller.findChildren<QThread*>().size(), 1);
        QCOMPARE(controller.games()->count(), 50);
        QVERIFY(modelRow(controller, folder + "/set0/Game 50.gba").value("title").isValid());
        QVERIFY(modelRow(controller, folder + "/set0/Game 0.gba").isEmpty());
        QCOMPARE(reset.count(), 0);
        QCOMPARE(systems.count(), 0);
    }

    // The games read at start arrive from the scan thread after the window
    // shows. What the user changed before they arrive, and a list read since
    // on the GUI thread, must survive that older read, and a scan under way
    // must not bring the older state back either.
    void changesBeforeTheStartReadSurviveIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("scanFirst");
        QTest::addColumn<int>("games");
        QTest::newRow("favourite") << "favourite" << false << 2;
        QTest::newRow("favourite while a scan runs") << "favourite" << true << 3;
        QTest::newRow("folder added") << "folder" << false << 5;
    }
    void changesBeforeTheStartReadSurviveIt()
    {
        QFETCH(QString, change);
        QFETCH(bool, scanFirst);
        QFETCH(int, games);
        const QString dragon = makeFile(paths::romsDir() + "/gba/Dragon.gba");
        const QString knight = makeFile(paths::romsDir() + "/gba/Knight.gba");
        seedDatabase({gameRecord(dragon, "gba", "mgba"), gameRecord(knight, "gba", "mgba")});
        const QString folder = m_outside.filePath("more");
        makeRoms(folder, 3);

        if (scanFirst)
            makeFile(paths::romsDir() + "/gba/Found.gba"); // the scan brings a list of its own

        LibraryController controller(nullptr);
        if (scanFirst)
            controller.rescan();
        // The start's read, and the scan's own read at its end, are done
        // before the change is made.
        runScanThreadQueue(controller);
        if (change == "favourite")
            controller.toggleFavorite(dragon);
        else
            controller.addFolder(folder);
        QCoreApplication::sendPostedEvents(&controller, QEvent::MetaCall);
        QVERIFY(waitUntilIdle(controller));

        QCOMPARE(controller.games()->count(), games);
        const bool favourite = change == "favourite";
        QCOMPARE(controller.favoritesCount(), favourite ? 1 : 0);
        const qsizetype dragonIndex = controller.gameModel().gameList().indexOf(dragon);
        QVERIFY(dragonIndex >= 0);
        QCOMPARE(controller.gameModel().allGames().at(dragonIndex).favorite, favourite);
        QCOMPARE(rowWithId(controller.systemList(), "gba").value("count").toInt(), games);
    }

    // A scan that cannot write says so, with the games it really stored,
    // instead of reporting every file as done.
    void scanOnAFullDiskSaysSo()
    {
        const QString folder = m_outside.filePath("many");
        makeRoms(folder, 3000);
        LibraryController controller(nullptr);
        controller.gameLibrary().addFolder(folder);
        QSignalSpy errors(&controller, &LibraryController::errorOccurred);
        {
            FileSizeLimit limit(256 * 1024);
            controller.rescan();
            QVERIFY(waitUntilIdle(controller));
        }
        const int stored = controller.games()->count();
        QVERIFY2(stored < 3000, qPrintable(QString::number(stored)));
        const QString told =
            QString("The disk is full: the library scan stopped after storing %1 game(s). Free "
                    "some space, then scan again.")
                .arg(stored);
        QCOMPARE(controller.status(), told);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), told);
    }

    // The scan reads the games on its own thread at its end; what the user
    // and the services change after that read, before the list arrives, is
    // not lost to the older list.
    void changesDuringAScanSurviveItsList()
    {
        const QString folder = m_outside.filePath("set");
        const QStringList roms = makeRoms(folder, 30);
        LibraryController controller(nullptr);
        controller.addFolder(folder);
        controller.rescan();
        // Runs on the scan thread after the job: the job's signals wait, unseen,
        // in this thread's queue.
        QObject onScanThread;
        onScanThread.moveToThread(controller.findChild<QThread*>());
        QVERIFY(QMetaObject::invokeMethod(
            &onScanThread, [] {}, Qt::BlockingQueuedConnection));
        QVERIFY(controller.scanning());

        controller.toggleFavorite(roms.at(0));
        GameMetadata details;
        details.path = roms.at(1);
        details.title = "Renamed";
        details.year = "1994";
        controller.gameLibrary().setMetadata(details);
        controller.gameModel().updateMetadata(details);
        controller.gameLibrary().setCoverPath(roms.at(2), "/covers/x.png");
        controller.gameModel().updateCover(roms.at(2), "/covers/x.png");
        QVERIFY(waitUntilIdle(controller));
        onScanThread.moveToThread(thread());

        const auto shown = [&](const QString& path) {
            const QList<GameRecord>& all = controller.gameModel().allGames();
            const auto it =
                std::find_if(all.begin(), all.end(), [&](const GameRecord& g) { return g.path == path; });
            return it == all.end() ? GameRecord() : *it;
        };
        QVERIFY(shown(roms.at(0)).favorite);
        QCOMPARE(shown(roms.at(1)).title, QString("Renamed"));
        QCOMPARE(shown(roms.at(1)).year, QString("1994"));
        QCOMPARE(shown(roms.at(2)).coverPath, QString("/covers/x.png"));
        QCOMPARE(controller.favoritesCount(), 1);
        controller.setSearch("Renamed");
        QCOMPARE(controller.games()->count(), 1);
    }

    void importCopiesThenScansAndRefusesASecondJob()
    {
        makeRoms(m_outside.filePath("first"), 10);
        makeRoms(m_outside.filePath("second"), 3, ".nes");
        LibraryController controller(nullptr);
        std::unique_ptr<QStringList> statuses(recordStatuses(controller));
        QSignalSpy folders(&controller, &LibraryController::foldersChanged);

        controller.importRoms(QUrl::fromLocalFile(m_outside.filePath("first")).toString());
        QVERIFY(controller.scanning());
        controller.importRoms(m_outside.filePath("second"));
        controller.rescan();
        QCOMPARE(*statuses, (QStringList{"Copying ROMs\u2026", "Library is already busy"}));
        QVERIFY(waitUntilIdle(controller));

        QCOMPARE(statuses->last(), QString("Copied 10 file(s) into the ROM library \u2014 10 game(s)"));
        QVERIFY(statuses->contains("Copying ROMs\u2026 10 file(s)"));
        QCOMPARE(folders.count(), 1);
        QVERIFY(controller.folders().contains(paths::romsDir()));
        QCOMPARE(controller.games()->count(), 10);
        QCOMPARE(QDir(paths::romsDir() + "/gba").entryList(QDir::Files).size(), 10);
        QVERIFY(!QDir(paths::romsDir() + "/nes").exists());
    }

    void importTellsWhatACueSheetLacks_data()
    {
        QTest::addColumn<bool>("openRom");
        QTest::newRow("import job") << false;
        QTest::newRow("opened from the command line") << true;
    }

    void importTellsWhatACueSheetLacks()
    {
        QFETCH(bool, openRom);
        const QString cue = makeFile(m_outside.filePath("disc/Game (USA).cue"),
                                     "FILE \"Game (USA) (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                                     "FILE \"Game (USA) (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n");
        makeFile(m_outside.filePath("disc/Game (USA) (Track 1).bin"));
        LibraryController controller(nullptr);
        QSignalSpy errors(&controller, &LibraryController::errorOccurred);
        if (openRom) {
            QVERIFY(controller.openRom(cue));
            QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
        } else {
            controller.importRoms(m_outside.filePath("disc"));
            QVERIFY(waitUntilIdle(controller));
            QCOMPARE(controller.status(), QString("Copied 1 file(s) into the ROM library \u2014 1 game(s)"));
        }
        QVERIFY(QFileInfo::exists(paths::romsDir() + "/psx/Game (USA) (Track 1).bin"));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(
            errors.first().first().toString(),
            QString("Game (USA).cue names \u201cGame (USA) (Track 2).bin\u201d, which is not in its folder; "
                    "the game may not start."));
    }

    void importUrlsTakesUrlsAndPlainPaths()
    {
        const QString viaUrl = makeFile(m_outside.filePath("Url Game.gba"));
        const QString plain = makeFile(m_outside.filePath("100% Plain.gba"));
        LibraryController controller(nullptr);
        QSignalSpy status(&controller, &LibraryController::statusChanged);

        controller.importUrls({});
        controller.importUrls({QString(), QVariant(), QUrl()});
        QCOMPARE(status.count(), 0);
        QVERIFY(!controller.scanning());

        controller.importUrls({QUrl::fromLocalFile(viaUrl), plain});
        QVERIFY(waitUntilIdle(controller));
        QCOMPARE(controller.status(), QString("Copied 2 file(s) into the ROM library \u2014 2 game(s)"));
        QVERIFY(QFileInfo::exists(paths::romsDir() + "/gba/Url Game.gba"));
        QVERIFY(QFileInfo::exists(paths::romsDir() + "/gba/100% Plain.gba"));
    }

    // A dropped file or folder that brings no game is told in the toast, as
    // the same file named on the command line is: the import's own status
    // line is soon taken by the downloads that follow it. A game dropped
    // beside it is imported all the same.
    void dropThatImportsNothingSaysWhy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("withGame");
        QTest::addColumn<QString>("message");
        QTest::newRow("a file no core plays") << "notes.xyz"
                                              << "file" << false << "No core plays notes.xyz.";
        QTest::newRow("a FIFO named like a game")
            << "Piped Game.gba"
            << "fifo" << false << "Piped Game.gba is not a regular file, so it was not imported.";
        QTest::newRow("an empty folder")
            << "Empty"
            << "empty folder" << false
            << "Empty holds no game that a core plays, so nothing was imported from it.";
        QTest::newRow("a folder of files no core plays")
            << "Notes"
            << "folder of notes" << false
            << "Notes holds no game that a core plays, so nothing was imported from it.";
        QTest::newRow("beside a game") << "notes.xyz"
                                       << "file" << true << "No core plays notes.xyz.";
    }
    void dropThatImportsNothingSaysWhy()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, withGame);
        QFETCH(QString, message);
        const QString source = m_outside.filePath(name);
        QVERIFY(makeSource(source, kind));
        QVariantList urls{QUrl::fromLocalFile(source)};
        if (withGame)
            urls << QUrl::fromLocalFile(makeFile(m_outside.filePath("Dropped Game.gba")));
        LibraryController controller(nullptr);
        QSignalSpy errors(&controller, &LibraryController::errorOccurred);

        controller.importUrls(urls);
        QVERIFY(waitUntilIdle(controller));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        const int games = withGame ? 1 : 0;
        QCOMPARE(controller.status(),
                 QString("Copied %1 file(s) into the ROM library \u2014 %1 game(s)").arg(games));
        QCOMPARE(controller.games()->count(), games);
    }

    void destroyingDuringALongScanStopsIt_data()
    {
        QTest::addColumn<bool>("waitForProgress");
        QTest::newRow("at once") << false;
        QTest::newRow("while reporting") << true;
    }

    void destroyingDuringALongScanStopsIt()
    {
        QFETCH(bool, waitForProgress);
        const int total = 20000;
        const QString folder = m_outside.filePath("huge");
        makeRoms(folder, total);
        auto controller = std::make_unique<LibraryController>(nullptr);
        controller->gameLibrary().addFolder(folder);
        controller->rescan();
        if (waitForProgress)
            QTRY_VERIFY_WITH_TIMEOUT(controller->status().contains("file(s)"), 20000);
        QPointer<QThread> thread = controller->findChild<QThread*>();
        QVERIFY(thread);
        controller.reset();
        QVERIFY(thread.isNull());
        forgetConnection();

        // The scan stopped early, keeping what it had stored, and left the
        // database usable.
        LibraryController reopened(nullptr);
        waitForStartRead(reopened);
        QVERIFY(reopened.games()->count() < total);
        if (waitForProgress)
            QVERIFY(reopened.games()->count() > 0);
    }

    void addFolderScansOnTheSpot()
    {
        const QString folder = m_outside.filePath("My Games");
        makeRoms(folder, 3, ".sfc");
        LibraryController controller(nullptr);
        RecordingCovers covers;
        controller.attachCovers(&covers);
        QSignalSpy folders(&controller, &LibraryController::foldersChanged);
        QSignalSpy scanning(&controller, &LibraryController::scanningChanged);

        controller.addFolder("");
        QCOMPARE(folders.count(), 0);
        controller.addFolder(QUrl::fromLocalFile(folder).toString());
        QCOMPARE(controller.status(), QString("Imported 3 game(s) from My Games"));
        QCOMPARE(folders.count(), 1);
        QVERIFY(controller.folders().contains(folder));
        QCOMPARE(controller.games()->count(), 3);
        QCOMPARE(rowWithId(controller.systemList(), "snes").value("count").toInt(), 3);
        QCOMPARE(covers.calls, QStringList{"fetchMissingCovers 3"});
        QCOMPARE(scanning.count(), 0);

        controller.removeFolder(folder);
        QCOMPARE(folders.count(), 2);
        QVERIFY(!controller.folders().contains(folder));
        QCOMPARE(controller.games()->count(), 3);
    }

    // What the user opened and no core can play is refused with a message
    // that reaches the toast, also under the first scan of the run, whose
    // own texts take the status line; nothing is copied or launched.
    void openRomRefusesWhatItCannotPlay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no core plays it") << "notes.xyz"
                                          << "file"
                                          << "No core plays notes.xyz.";
        QTest::newRow("an archive") << "Collection.zip"
                                    << "file"
                                    << "No core plays Collection.zip.";
        QTest::newRow("a folder named like a game")
            << "Some Game.gba"
            << "folder of a game"
            << "Some Game.gba is a folder, not a game file. To add its games, import the folder from the "
               "File menu.";
        QTest::newRow("a FIFO named like a game")
            << "Piped Game.gba"
            << "fifo"
            << "Piped Game.gba is not a regular file, so it cannot be opened as a game.";
    }

    void openRomRefusesWhatItCannotPlay()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QString source = m_outside.filePath(name);
        QVERIFY(makeSource(source, kind));
        LibraryController controller(nullptr);
        RecordingLaunch launch;
        controller.attachLaunch(&launch);
        launch.calls.clear();
        controller.rescan();
        QSignalSpy status(&controller, &LibraryController::statusChanged);
        QSignalSpy errors(&controller, &LibraryController::errorOccurred);

        QVERIFY(controller.openRom(QUrl::fromLocalFile(source).toString()));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), message);
        QCOMPARE(status.count(), 0);
        QVERIFY(waitUntilIdle(controller));
        QVERIFY(QDir(paths::romsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(controller.games()->count(), 0);
        QVERIFY(launch.calls.isEmpty());
        QCOMPARE(errors.count(), 1);
    }

    // A ROM named on the command line that cannot be opened by the name the
    // program reads (gone, or named in bytes that are not UTF-8, which read
    // back as another name) is told, not silently dropped.
    void openRomThatCannotBeFound_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("because");
        QTest::newRow("gone") << QByteArray() << " could not be found, so it was not imported.";
        QTest::newRow("not UTF-8") << QByteArray("Caf\xe9 (Europe).gba")
                                   << " could not be found: its name is not valid UTF-8, which the program "
                                      "cannot open. Rename it, then import it again.";
    }
    void openRomThatCannotBeFound()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, because);
        QByteArray argument = QFile::encodeName(m_outside.filePath("Gone.gba"));
        if (!name.isEmpty()) {
            argument = QFile::encodeName(m_outside.path()) + "/" + name;
            const int fd = ::open(argument.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        LibraryController controller(nullptr);
        RecordingLaunch launch;
        controller.attachLaunch(&launch);
        launch.calls.clear();
        QSignalSpy errors(&controller, &LibraryController::errorOccurred);
        // As the program's start reads its argument.
        const QString path = QString::fromLocal8Bit(argument);
        QVERIFY(controller.openRom(path));
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 20000);
        QCOMPARE(errors.first().first().toString(), QString("\u201c%1\u201d").arg(path) + because);
        QVERIFY(QDir(paths::romsDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QCOMPARE(controller.games()->count(), 0);
        QVERIFY(launch.calls.isEmpty());
    }

    // Opened from the desktop or the command line as the program starts, a
    // game is copied, stored and launched; the window's thread waits for no
    // disk meanwhile (a sync there can take seconds behind other programs'
    // writes).
    void openRomImportsAndLaunches()
    {
        const QString fileName = "Metroid Fusion.gba";
        const QString source = makeFile(m_outside.filePath(fileName));
        LibraryController controller(nullptr);
        RecordingLaunch launch;
        RecordingCovers covers;
        controller.attachLaunch(&launch);
        controller.attachCovers(&covers);
        launch.calls.clear();
        QSignalSpy status(&controller, &LibraryController::statusChanged);
        const long syncs = vesmira_main_thread_syncs();

        QVERIFY(!controller.openRom(""));
        QVERIFY(controller.openRom(QUrl::fromLocalFile(source).toString()));
        QTRY_VERIFY_WITH_TIMEOUT(!launch.calls.isEmpty(), 20000);
        QCOMPARE(vesmira_main_thread_syncs(), syncs);
        QVERIFY(!controller.scanning());
        QCOMPARE(status.count(), 0);
        const QString copied = paths::romsDir() + "/gba/" + fileName;
        QVERIFY(QFileInfo::exists(copied));
        QCOMPARE(controller.games()->count(), 1);
        QCOMPARE(rowWithId(controller.systemList(), "gba").value("count").toInt(), 1);
        QCOMPARE(covers.calls, QStringList{"fetchCover " + copied});
        QCOMPARE(launch.calls, QStringList{"launchGame " + copied + " mgba false"});
        QCOMPARE(launch.launchedRecords.first().path, copied);
    }

    // At start the splash screen asks for the first scan of every folder,
    // then the command line's game is opened: its player does not wait for
    // that scan (nor for the look-up of covers before it), whatever the
    // library's size.
    void gameOpenedAtStartGoesBeforeTheFirstScan()
    {
        const QString folder = m_outside.filePath("collection");
        makeRoms(folder, 20);
        const QString source = makeFile(m_outside.filePath("Opened.gba"));
        LibraryController controller(nullptr);
        controller.gameLibrary().addFolder(folder);
        LaunchWatchingScans launch(controller);
        controller.attachLaunch(&launch);

        controller.rescan();
        QVERIFY(controller.openRom(source));
        QTRY_VERIFY_WITH_TIMEOUT(!launch.scanningAtLaunch.isEmpty(), 20000);
        QCOMPARE(launch.scanningAtLaunch, QList<bool>{true});
        QVERIFY(waitUntilIdle(controller));
        QCOMPARE(controller.games()->count(), 21);
    }
};

VESMIRA_TEST_MAIN(TestLibraryScans)
#include "tst_libraryscans.moc"
