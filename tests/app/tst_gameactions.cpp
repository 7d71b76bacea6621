// Acting on one game: selection (and the metadata request it may make),
// favourites, removal, showing the file, marking it played and launching.

#include "app/librarycontroller.h"
#include "appfixtures.h"
#include "foundation/paths.h"
#include "play/emulationcontroller.h"
#include "recordingservices.h"
#include "tests/support/testenvironment.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWindow>

using namespace vesmira;
using namespace vesmira::test;

// Works on three seeded games, two for "snes" and one for "gba"; the counts in the tests follow
// from them. The files are really on disk, in a folder that lives as long as the test object,
// while the database is rebuilt for each test.
class TestGameActions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_files;
    QString m_known;    // details all filled
    QString m_lacking;  // no details
    QString m_favorite; // a favourite

private slots:
    // Runs before each test function and each data row. The controllers are locals of the tests,
    // so none is alive here, as resetUserState() requires.
    void init()
    {
        resetUserState();
        // The second dot matters: the title is the complete base name, "Known (USA).v1", and
        // cutting at the first dot would lose ".v1".
        m_known = makeFile(m_files.filePath("Known (USA).v1.sfc"));
        m_lacking = makeFile(m_files.filePath("Lacking.sfc"));
        m_favorite = makeFile(m_files.filePath("Loved.gba"));
        GameRecord known = gameRecord(m_known, "snes", "snes9x");
        // seedDatabase() writes the details only when the year is set, so a record with a genre
        // but no year would arrive without either.
        known.year = "1994";
        known.genre = "Action";
        known.developer = "Dev";
        known.publisher = "Pub";
        GameRecord loved = gameRecord(m_favorite, "gba", "mgba");
        loved.favorite = true;
        seedDatabase({known, gameRecord(m_lacking, "snes", "snes9x"), loved});
    }

    void selectionAsksForMissingDetailsOnly()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        RecordingMetadata metadata;
        // Attaching makes no call of its own here; the exact list compared below would show it.
        controller.attachMetadata(&metadata);
        QSignalSpy changed(&controller, &LibraryController::selectedGameChanged);

        controller.selectGame(m_lacking);
        QCOMPARE(controller.selectedPath(), m_lacking);
        QCOMPARE(controller.selectedGame()->path(), m_lacking);
        QCOMPARE(changed.count(), 1);
        // The 3 is the length of the list handed over: as many games as were seeded, not just the
        // selected one.
        QCOMPARE(metadata.calls, QStringList{"fetchMissingMetadata 3"});

        // Selecting the same game again neither signals nor repeats the request.
        controller.selectGame(m_lacking);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(metadata.calls.size(), 1);

        controller.selectGame(m_known);
        QCOMPARE(controller.selectedGame()->year(), QString("1994"));
        // An unknown path empties the selected game and counts as a change, but asks for no
        // details.
        controller.selectGame("/not/in/library.sfc");
        QCOMPARE(controller.selectedGame()->path(), QString());
        QCOMPARE(metadata.calls.size(), 1);
        QCOMPARE(changed.count(), 3);

        // The first clear still signals although the game object is empty already; the second
        // finds nothing to clear. That makes 4 changes, not 5.
        controller.clearSelection();
        controller.clearSelection();
        QCOMPARE(controller.selectedPath(), QString());
        QCOMPARE(changed.count(), 4);
    }

    void favouritesMoveTheCountWithoutRebuildingTheList()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        controller.selectGame(m_lacking);
        QCOMPARE(controller.favoritesCount(), 1);
        QSignalSpy count(&controller, &LibraryController::favoritesCountChanged);
        QSignalSpy systems(&controller, &LibraryController::systemListChanged);
        QSignalSpy selected(&controller, &LibraryController::selectedGameChanged);

        // The new state has to reach the database, the list row and the selected game, and is
        // checked in each of them.
        controller.toggleFavorite(m_lacking);
        QCOMPARE(controller.favoritesCount(), 2);
        QVERIFY(controller.gameLibrary().gameByPath(m_lacking).favorite);
        QVERIFY(modelRow(controller, m_lacking).value("favorite").toBool());
        QVERIFY(controller.selectedGame()->favorite());
        QCOMPARE(selected.count(), 1);

        // An unknown path changes nothing: the count signal stays at the one from the toggle
        // before.
        controller.toggleFavorite("/not/in/library.sfc");
        QCOMPARE(count.count(), 1);

        controller.toggleFavorite(m_lacking);
        controller.toggleFavorite(m_favorite);
        QCOMPARE(controller.favoritesCount(), 0);
        // Set behind the controller's back: un-favouriting it cannot go below 0.
        controller.gameLibrary().setFavorite(m_known, true);
        // The controller still counts 0 here while the database holds a favourite, so the toggle
        // clears the flag and a plain decrement would give -1.
        controller.toggleFavorite(m_known);
        QCOMPARE(controller.favoritesCount(), 0);
        QVERIFY(!controller.gameLibrary().gameByPath(m_known).favorite);
        // Across all these toggles the list of systems was never announced as changed.
        QCOMPARE(systems.count(), 0);
    }

    void removingTheSelectedGameKeepsItsFile()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        controller.selectGame(m_known);
        QSignalSpy selected(&controller, &LibraryController::selectedGameChanged);
        QSignalSpy systems(&controller, &LibraryController::systemListChanged);

        controller.removeGame(m_known);
        // The message carries the title, not the file name, so the ".sfc" is absent.
        QCOMPARE(controller.status(), QString("Removed Known (USA).v1 from library"));
        QCOMPARE(controller.selectedPath(), QString());
        QCOMPARE(controller.selectedGame()->path(), QString());
        QCOMPARE(selected.count(), 1);
        QCOMPARE(controller.games()->count(), 2);
        // Two "snes" games were seeded, so one remains; the whole list goes from 3 to 2.
        QCOMPARE(rowWithId(controller.systemList(), "snes").value("count").toInt(), 1);
        QCOMPARE(systems.count(), 1);
        QVERIFY(QFileInfo::exists(m_known));
    }

    void revealShowsTheFolderOrReportsAMissingFile()
    {
        UrlRecorder desktop;
        // Qt calls the named slot of this object instead of the desktop. The handler has to be
        // unset before the recorder goes out of scope, or Qt would keep a pointer to a dead
        // object.
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        QSignalSpy errors(&controller, &LibraryController::errorOccurred);
        QSignalSpy status(&controller, &LibraryController::statusChanged);

        controller.revealGame("/gone/Missing Game.sfc");
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), QString("File not found: /gone/Missing Game.sfc"));
        // A missing file is reported through the error signal alone; the status line stays as it
        // was.
        QCOMPARE(status.count(), 0);

        // No file manager service on the test's bus: the containing folder opens.
        controller.revealGame(m_known);
        // The folder may open only after events have run, hence the waiting comparison. A size of
        // exactly 1 also shows that the missing file before it opened nothing.
        QTRY_COMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first(), QUrl::fromLocalFile(m_files.path()));
        QCOMPARE(errors.count(), 1);
        QDesktopServices::unsetUrlHandler("file");
    }

    void markingPlayedRefreshesEverything()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        controller.selectGame(m_lacking);
        // Created after the selection, so it counts just the refresh caused by marking the game.
        QSignalSpy selected(&controller, &LibraryController::selectedGameChanged);
        controller.markGamePlayed(m_lacking);
        // None of the seeded games has been played, so this one is the whole of "recent", both in
        // the count and in the list shown below.
        QCOMPARE(rowWithId(controller.systemList(), "recent").value("count").toInt(), 1);
        QVERIFY(controller.gameLibrary().gameByPath(m_lacking).lastPlayed.isValid());
        QVERIFY(!controller.selectedGame()->lastPlayedText().isEmpty());
        QCOMPARE(selected.count(), 1);
        controller.setCurrentSystem("recent");
        QCOMPARE(controller.games()->count(), 1);
    }

    // A session's states are written while it runs; when it ends, the
    // selected game's details count them without being selected again.
    void endOfPlayRefreshesTheSelectedGame()
    {
        EmulationController emu;
        LibraryController controller(&emu);
        waitForStartRead(controller);
        controller.selectGame(m_known);
        QCOMPARE(controller.selectedGame()->saveCount(), 0);
        // The path is made of the system, the title and the core; the title is again the complete
        // base name with its ".v1".
        const QString states =
            paths::gameStatesDir("snes", QFileInfo(m_known).completeBaseName()) + "/snes9x/slot1.state";
        // Written while the game is already selected, so the count of 0 read before is out of date
        // until something refreshes it.
        makeFile(states);
        QSignalSpy selected(&controller, &LibraryController::selectedGameChanged);
        // No session has to run: the signal alone drives the refresh.
        emit emu.stopped();
        QCOMPARE(controller.selectedGame()->saveCount(), 1);
        QVERIFY(!controller.selectedGame()->lastSaveText().isEmpty());
        QCOMPARE(selected.count(), 1);
    }

    void launchPassesTheRecord()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        // Without a launch service nothing can start, and the caller is told so by false.
        QVERIFY(!controller.launchGame(m_known, "snes9x"));

        RecordingLaunch launch;
        controller.attachLaunch(&launch);
        // Attaching may already have made calls; the list is emptied so that the comparison below
        // sees the launches alone.
        launch.calls.clear();
        // The core asked for is passed on as it is, although the record of this game names
        // "snes9x".
        QVERIFY(controller.launchGame(m_known, "bsnes", true));
        // A file outside the library can be launched too: the path goes through with an empty core
        // id and, as checked at the end, an empty record.
        QVERIFY(controller.launchGame("/elsewhere/x.gba", ""));
        launch.launchResult = false;
        // The answer of the service reaches the caller, while the call itself is still recorded.
        QVERIFY(!controller.launchGame(m_known, ""));
        QCOMPARE(launch.calls,
                 (QStringList{"launchGame " + m_known + " bsnes true", "launchGame /elsewhere/x.gba  false",
                              "launchGame " + m_known + "  false"}));
        QCOMPARE(launch.launchedRecords[0].year, QString("1994"));
        QCOMPARE(launch.launchedRecords[1].path, QString());
    }

    // A game starts once per click: the later presses of the click that
    // started it (by the window system's time stamps, however late they are
    // handled) start nothing; a click of its own does, and so does a start
    // asked for by a key or by no input at all. A game ended by a click on
    // the play window leaves the rest of that click to the library window:
    // the click that starts there right after the end starts nothing.
    // Steps: "p<ms>" a left press at that time (":<x>" at another x), "r<ms>"
    // a right press, "d<ms>" Qt's double click of the press before, "k" a
    // key, "w" the window kept busy longer than a double click lasts, "e" the
    // game ends, then "S" a start that starts and "-" one that does not.
    void oneStartPerClick_data()
    {
        QTest::addColumn<QString>("steps");
        const QString later = QString::number(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1);
        QTest::newRow("double and triple click") << "p1000 S p1100 - p1200 -";
        QTest::newRow("Qt's double click") << "p1000 S p1100 d1100 -";
        // The second press is stamped 150 ms after the first but handled after a real wait longer
        // than a double click. Judged by the time of handling it would wrongly pass as a new
        // click.
        QTest::newRow("a slow start: the next press was queued meanwhile") << "p1000 S w p1150 -";
        QTest::newRow("a click of its own, later") << "p1000 S p" + later + " S";
        // Only 100 ms later, but at x 60 instead of the default 10: the distance makes it a new
        // click.
        QTest::newRow("a click of its own, elsewhere") << "p1000 S p1100:60 S";
        // The left press comes just 100 ms after the first one; the right press between them is
        // what ends the earlier click.
        QTest::newRow("another button between") << "p1000 S r1050 p1100 S";
        QTest::newRow("a key between") << "p1000 S k S";
        QTest::newRow("no input") << "S S";
        // The press at 1000 is the first one this controller sees, and it still may not start a
        // game because one has just ended; the double click after it belongs to the same click.
        QTest::newRow("right after a game ended") << "e p1000 - p1100 d1100 -";
        QTest::newRow("right after a game ended, then a click of its own") << "e p1000 - p" + later + " S";
        // The end of a game carries no time stamp in these steps, so the time after it has to pass
        // for real.
        QTest::newRow("long after a game ended") << "e w p1000 S";
        // The key press ends the waiting after the game, so the click after it starts at once.
        QTest::newRow("a key after a game ended") << "e k p1000 S";
    }
    void oneStartPerClick()
    {
        QFETCH(QString, steps);
        EmulationController emu;
        LibraryController controller(&emu);
        waitForStartRead(controller);
        RecordingLaunch launch;
        controller.attachLaunch(&launch);
        // Receives the input events; it does not need to be shown for that.
        QWindow window;
        // Plays the steps in order on one controller, since the outcome of a start depends on the
        // input and the starts before it.
        for (const QString& step : steps.split(' ')) {
            if (step == "S" || step == "-") {
                // Comparing sizes before and after leaves out the calls made while attaching and
                // by earlier steps. "S" needs a new call, "-" needs none.
                const qsizetype before = launch.calls.size();
                controller.launchGame(m_known, "snes9x");
                QVERIFY2((launch.calls.size() > before) == (step == "S"), qPrintable(step));
                continue;
            }
            if (step == "w") {
                // Blocks the thread without running events, as a slow start would; the extra 100
                // ms keep the wait clear of the limit.
                QThread::msleep(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 100);
                continue;
            }
            if (step == "e") {
                emit emu.stopped();
                continue;
            }
            if (step == "k") {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
                // sendEvent() delivers at once instead of queueing, so the event has been handled
                // before the next step is read.
                QCoreApplication::sendEvent(&window, &key);
                continue;
            }
            // "p1100:60" gives the parts "1100" and "60", a press at (60, 10); without a colon the
            // second part is missing and x becomes 10.
            const QStringList timeAndX = step.mid(1).split(':');
            const QPointF at(timeAndX.value(1, "10").toDouble(), 10);
            // "d" differs from "p" by the event type alone; both use the left button.
            const QEvent::Type type = step[0] == 'd' ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress;
            const Qt::MouseButton button = step[0] == 'r' ? Qt::RightButton : Qt::LeftButton;
            QMouseEvent press(type, at, at, at, button, button, Qt::NoModifier);
            // The constructor takes no time stamp, so without this the presses would all carry the
            // same time and the steps could not tell a quick click from a late one.
            press.setTimestamp(timeAndX[0].toULongLong());
            QCoreApplication::sendEvent(&window, &press);
        }
    }
};

VESMIRA_TEST_MAIN(TestGameActions)
#include "tst_gameactions.moc"
