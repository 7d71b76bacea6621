/*
 * Runs an EmulationController through launching, playing, ending and failing, and checks what can
 * be seen from outside: return values, signals and their order, the hint text, stored settings and
 * files on disk. Most games are small scripts played by a test core copied under a real core's
 * library name, so that launch looks for it in the usual way; two tests use real cores and are
 * skipped where these are not installed. Play advances in the event loop, so a test that needs
 * frames or window events has to wait there, while stop() has done its work when it returns. Files
 * stay in the shared folders from one test to the next, so tests that check for them need ROM
 * names of their own.
 */
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "host/playmenu.h"
#include "play/emulationcontroller.h"
#include "play/overlaytexts.h"
#include "playtestsupport.h"
#include "support/romgenerator.h"
#include "support/rowinchild.h"
#include "support/writefaults.h"

#include <QSettings>
#include <QSignalSpy>

#include <SDL3/SDL.h>

using namespace vesmira;
using namespace vesmira::test;

namespace {

// Compared as a whole with the text of the error signal, so the two wordings have to change
// together.
const char* const kFrameCrash = "The emulator core crashed while running this ROM. The game was ended.";

// Records the controller's signals in the order they come.
struct SignalLog
{
    // One entry for each signal; an error carries its text after "error: ", so order and wording
    // are checked in a single comparison.
    QStringList entries;
    // Only signals sent after this point are logged: made before launch() the log includes the
    // launch's own signals, made after it only what follows. The lambdas keep `this`, so the log
    // must stay where it was made for as long as a game may still send signals.
    explicit SignalLog(EmulationController& emu)
    {
        QObject::connect(&emu, &EmulationController::runningChanged, [this] { entries << "running"; });
        QObject::connect(&emu, &EmulationController::playStateChanged, [this] { entries << "playState"; });
        QObject::connect(&emu, &EmulationController::stopped, [this] { entries << "stopped"; });
        QObject::connect(&emu, &EmulationController::errorOccurred,
                         [this](const QString& message) { entries << "error: " + message; });
    }
};

// Where the test core (launched as the first NES core) keeps a ROM's states.
QString stateFolderOf(const QString& romPath)
{
    // Only the last suffix is cut off, so "first.nes" gives a game folder for "first". The system
    // and the core folder are fixed, so this fits only ".nes" games that ran on the library named
    // fceumm_libretro.
    return paths::gameStatesDir("nes", QFileInfo(romPath).completeBaseName()) + "/fceumm_libretro";
}

// A file that cannot be opened reads like an empty one, so a caller has to check first that the
// file exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for its namesake. QVERIFY and QCOMPARE leave the function when they fail, so clean-up
// that later tests depend on has to come before them.
class EmulationControllerTest : public QObject
{
    Q_OBJECT

    // The test core under the library name of the first NES core, so that a
    // ".nes" script launches it the way a real core is launched.
    QString testCores;
    // Exists but stays empty, so looking for any core library there fails.
    QString noCores;

private slots:
    // Runs once, before the other slots. QFile::copy does not overwrite, so the check at the end
    // fails if the library is already in the folder.
    void initTestCase()
    {
        paths::ensureUserDirectories();
        testCores = testRoot() + "/testcores";
        noCores = testRoot() + "/nocores";
        QDir().mkpath(testCores);
        QDir().mkpath(noCores);
        QVERIFY(QFile::copy(testCorePath(), testCores + "/" + paths::coreLibraryFileName("fceumm_libretro")));
    }

    // Runs before every test function and every data row. A controller made in a test therefore
    // starts from the defaults, not from the volume or fullscreen choice of the test before.
    void init() { QSettings(appidentity::organization(), appidentity::application()).clear(); }

    void launchErrors_data()
    {
        QTest::addColumn<QString>("romName");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("coreId");
        QTest::addColumn<bool>("withCores");
        QTest::addColumn<QString>("message");
        // How often the signal is expected: 0 when the launch is refused before a core is tried, 1
        // when it got as far as trying one.
        QTest::addColumn<int>("runningChanged");
        const QString place = "\nPlace it in the cores folder and try again.";
        QTest::newRow("ROM missing") << "" << QByteArray() << "" << true << "ROM not found: %1" << 0;
        // The slash at the end tells launchErrors() to make a folder of that name instead of
        // writing a script.
        QTest::newRow("folder named like a ROM")
            << "Some Game.nes/" << QByteArray() << "" << true << "Not a ROM file: %1" << 0;
        QTest::newRow("no core for the extension")
            << "game.xyz" << QByteArray() << "" << true << "No core registered for game.xyz" << 0;
        // With no preference fceumm is tried first and nestopia last, and the message names the
        // last one. The next row prefers nestopia, which turns the order round, so there fceumm is
        // the one named.
        QTest::newRow("every library missing: the last one tried")
            << "game.nes" << QByteArray() << "" << false << "Core not found: nestopia_libretro.so" + place
            << 1;
        QTest::newRow("preferred core first, then the others")
            << "game.nes" << QByteArray() << "nestopia" << false
            << "Core not found: fceumm_libretro.so" + place << 1;
        // testCores holds only the fceumm library. It refuses the script and nestopia is missing,
        // yet the refusal is reported, since it tells more than the missing file does.
        QTest::newRow("a present core that fails to start beats a missing one")
            << "rejected.nes" << QByteArray("reject=1\n") << "" << true << "Core rejected ROM: %1" << 1;
    }
    void launchErrors()
    {
        QFETCH(QString, romName);
        QFETCH(QByteArray, script);
        QFETCH(QString, coreId);
        QFETCH(bool, withCores);
        QFETCH(QString, message);
        // Stays in use for an empty romName: nothing is written under this name, so the launch
        // finds no file.
        QString rom = testRoot() + "/roms/absent.nes";
        if (romName.endsWith('/')) {
            // chopped(1) drops the marking slash: "Some Game.nes/" becomes the folder "Some
            // Game.nes", which has a valid extension but is not a file.
            rom = testRoot() + "/roms/" + romName.chopped(1);
            QVERIFY(QDir().mkpath(rom));
        } else if (!romName.isEmpty()) {
            rom = writeGameScript(romName, script);
        }
        EmulationController emu;
        emu.setCoresDir(withCores ? testCores : noCores);
        // The spies have to exist before launch(), which sends its signals before it returns.
        QSignalSpy running(&emu, &EmulationController::runningChanged);
        QSignalSpy stopped(&emu, &EmulationController::stopped);
        QSignalSpy errors(&emu, &EmulationController::errorOccurred);
        QVERIFY(!emu.launch(rom, coreId));
        QCOMPARE(errors.count(), 1);
        // Only some messages hold the full path; the one about the extension names just the file.
        // arg() warns when there is no %1 to fill, hence the test for it.
        QCOMPARE(errors.at(0).at(0).toString(), message.contains("%1") ? message.arg(rom) : message);
        // QTEST compares with the column of that name and wants the same type on both sides, hence
        // the cast to int.
        QTEST(int(running.count()), "runningChanged");
        QCOMPARE(stopped.count(), 0);
        QVERIFY(!emu.running());
    }

    // Errors found before a core is tried leave the running game alone; a
    // launch that gets further ends it first (with its automatic state) and,
    // when the new game cannot start, reports without `stopped`.
    void launchWhilePlaying()
    {
        EmulationController emu;
        emu.setCoresDir(testCores);
        const QString first = writeGameScript("first.nes", "");
        QVERIFY(emu.launch(first));
        // Watches everything from here to the end of the test, so the final count of 0 covers the
        // refused launches, the change of game and the failed start alike.
        QSignalSpy stopped(&emu, &EmulationController::stopped);
        QVERIFY(!emu.launch(testRoot() + "/roms/absent.nes"));
        QVERIFY(!emu.launch(writeGameScript("other.xyz", "")));
        QVERIFY(QDir().mkpath(testRoot() + "/roms/folder.nes"));
        QVERIFY(!emu.launch(testRoot() + "/roms/folder.nes"));
        QVERIFY(emu.running());
        // An automatic state is written when a game ends, so its absence shows that the first game
        // was not stopped and started again in between.
        QVERIFY(!QFile::exists(stateFolderOf(first) + "/auto.state"));

        const QString second = writeGameScript("second.nes", "");
        QVERIFY(emu.launch(second));
        QVERIFY(emu.running());
        QVERIFY(QFile::exists(stateFolderOf(first) + "/auto.state"));

        // Made after the three refused launches, whose errors would otherwise be counted too; the
        // one error expected is that of broken.nes.
        QSignalSpy errors(&emu, &EmulationController::errorOccurred);
        QVERIFY(!emu.launch(writeGameScript("broken.nes", "reject=1\n")));
        QVERIFY(!emu.running());
        QVERIFY(QFile::exists(stateFolderOf(second) + "/auto.state"));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(stopped.count(), 0);
    }

    // A crash in a frame: the timer's tick ends the session, `stopped` comes
    // before the error, no state is written, and the next game plays.
    void crashInFrame()
    {
        VESMIRA_ROW_IN_CHILD();
        EmulationController emu;
        emu.setCoresDir(testCores);
        // The fault is set for frame 5 and not for the start, so launch() succeeds and the crash
        // comes later, while the event loop runs.
        const QString crashing = writeGameScript("crashing.nes", "fault=run\nfault_frame=5\n");
        QVERIFY(emu.launch(crashing));
        // Made after the launch, so the first "running" in the list is the end of the game, not
        // its start.
        SignalLog log(emu);
        QSignalSpy stopped(&emu, &EmulationController::stopped);
        // wait() returns only once the handler that sent `stopped` has finished. An error sent
        // after it in the same tick is therefore already in the log when the comparison runs.
        QVERIFY(stopped.wait(10000));
        QCOMPARE(log.entries,
                 QStringList({"running", "playState", "stopped", QString("error: ") + kFrameCrash}));
        QVERIFY(!emu.running());
        QCOMPARE(emu.hudHint(), QString());
        QVERIFY(!QFile::exists(stateFolderOf(crashing) + "/auto.state"));

        const QString next = writeGameScript("after-crash.nes", "");
        QVERIFY(emu.launch(next));
        QVERIFY(emu.running());
        // Drops the entries of the crash and of the second launch, which leaves just those of an
        // ordinary stop.
        log.entries.clear();
        emu.stop();
        QCOMPARE(log.entries, QStringList({"running", "playState", "stopped"}));
        QVERIFY(QFile::exists(stateFolderOf(next) + "/auto.state"));
    }

    // A core that crashes outside a frame (starting, telling its system or
    // its timing, writing the automatic state or closing the game) costs
    // only that game, with a message; the battery save, written before, is
    // kept; and the next game plays.
    void crashOutsideAFrameEndsOnlyTheGame_data()
    {
        // These calls reach a libretro core before it is given a game, so a script could not ask
        // for the fault in time.
        QTest::addColumn<QByteArray>("startupFault"); // asked of the core through the environment
        QTest::addColumn<QByteArray>("startupKind");
        QTest::addColumn<QByteArray>("script"); // a script with save RAM starts and is stopped
        QTest::addColumn<QString>("message");   // %1: the ROM
        const QString starting = "The emulator core crashed while starting.";
        const QString rejected = "Core rejected ROM: %1";
        const QString closing = "The emulator core crashed while closing the game.";
        QTest::newRow("API version") << QByteArray("api_version") << QByteArray("segv") << QByteArray()
                                     << starting;
        QTest::newRow("set environment")
            << QByteArray("set_environment") << QByteArray("segv") << QByteArray() << starting;
        QTest::newRow("init") << QByteArray("init") << QByteArray("segv") << QByteArray() << starting;
        QTest::newRow("init, abort") << QByteArray("init") << QByteArray("abort") << QByteArray() << starting;
        // Here the core has already started, so the failure counts as a refused ROM and not as a
        // crash while starting.
        QTest::newRow("system info") << QByteArray("system_info") << QByteArray("throw") << QByteArray()
                                     << rejected;
        QTest::newRow("AV info") << QByteArray() << QByteArray() << QByteArray("fault=av_info\n") << rejected;
        QTest::newRow("controller port")
            << QByteArray() << QByteArray() << QByteArray("fault=controller_port\n") << rejected;
        // fault_frame=0 brings the memory fault forward to the loading of the game. The row
        // "battery save's memory" has the same fault without that line, and there the game starts
        // and the crash comes at its end.
        QTest::newRow("save RAM read as the game loads")
            << QByteArray() << QByteArray() << QByteArray("sram=64\nfault=memory\nfault_frame=0\n")
            << rejected;
        // The save RAM gives the game a battery save, which must be on disk afterwards even though
        // the state could not be made.
        QTest::newRow("automatic state")
            << QByteArray() << QByteArray() << QByteArray("sram=64\nfault=serialize\n")
            << "The emulator core crashed while saving the state. The game was ended.";
        QTest::newRow("automatic state's size")
            << QByteArray() << QByteArray() << QByteArray("sram=64\nfault=serialize_size\n")
            << "The emulator core crashed while saving the state. The game was ended.";
        QTest::newRow("battery save's memory")
            << QByteArray() << QByteArray() << QByteArray("sram=64\nfault=memory\n") << closing;
        QTest::newRow("unload") << QByteArray() << QByteArray() << QByteArray("sram=64\nfault=unload\n")
                                << closing;
        QTest::newRow("deinit, abort") << QByteArray() << QByteArray()
                                       << QByteArray("sram=64\nfault=deinit\nfault_kind=abort\n") << closing;
    }
    void crashOutsideAFrameEndsOnlyTheGame()
    {
        VESMIRA_ROW_IN_CHILD();
        QFETCH(QByteArray, startupFault);
        QFETCH(QByteArray, startupKind);
        QFETCH(QByteArray, script);
        QFETCH(QString, message);
        // Gives every row run in one process its own ROM name, so that a battery save left by an
        // earlier row cannot pass for this one's.
        static int game = 0;
        const QString rom = writeGameScript(QStringLiteral("crashing%1.nes").arg(++game), script);
        // Has to be set before launch(), as the faults come while the core starts. Rows without a
        // startup fault set both variables to empty text.
        qputenv("VESMIRA_TESTCORE_FAULT", startupFault);
        qputenv("VESMIRA_TESTCORE_FAULT_KIND", startupKind);
        EmulationController emu;
        emu.setCoresDir(testCores);
        // Made before the launch, unlike in crashInFrame(), so a game that starts adds a "running"
        // and a "playState" of its own at the front.
        SignalLog log(emu);
        // A game that starts is played and stopped: its crash comes as it ends.
        const bool closing = !message.endsWith("while starting.") && !message.startsWith("Core rejected");
        // The launch has to fail just on the rows whose message speaks of starting or of a
        // rejected ROM; on the others the game must start, or its end could not be tested.
        QCOMPARE(emu.launch(rom), closing);
        if (closing) {
            // Played a little first: the battery save is then due.
            auto frame = loadedCoreSymbol<uint64_t (*)()>(
                testCores + "/" + paths::coreLibraryFileName("fceumm_libretro"), "testcore_frame");
            QVERIFY(frame);
            // The wait runs the event loop, and with it the game. Stopping straight after launch()
            // would end the game before its first frame.
            QTRY_VERIFY_WITH_TIMEOUT(frame() > 0, 10000);
            emu.stop();
        }
        // Cleared before the second launch below, whose core would otherwise crash in the same
        // way.
        qunsetenv("VESMIRA_TESTCORE_FAULT");
        qunsetenv("VESMIRA_TESTCORE_FAULT_KIND");
        const QString error = "error: " + (message.contains("%1") ? message.arg(rom) : message);
        // The two orders differ: a launch that fails reports the error first and then "running",
        // while a game that had started reports its error last, after "stopped".
        QCOMPARE(log.entries,
                 closing ? QStringList({"running", "playState", "running", "playState", "stopped", error})
                         : QStringList({error, "running"}));
        QVERIFY(!emu.running());
        // Also a core that crashes handing out its save RAM: the host's copy
        // from after its last frame is written.
        QCOMPARE(QFile::exists(paths::saveDir() + "/nes/" + QFileInfo(rom).completeBaseName() + ".srm"),
                 closing);

        // Played on the same controller and the same library, to show that the crash left both
        // usable.
        const QString next = writeGameScript(QStringLiteral("after-crash%1.nes").arg(game), "");
        QVERIFY(emu.launch(next));
        QVERIFY(emu.running());
        emu.stop();
    }

    // Progress that cannot be written at the end of a game is reported in
    // words that say what to do, whichever way the game ends; a core
    // without states or save RAM has nothing to report.
    void unsavedProgressIsReported_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("lockedFolder"); // made read-only; %1 is the ROM's stem
        QTest::addColumn<bool>("byWindow");
        QTest::addColumn<QString>("message");
        const QString battery = "Could not write the battery save of %1 (Could not write in " +
                                paths::saveDir() +
                                "/nes: Permission denied). The game's progress since "
                                "its last save is lost: free some disk space or make that "
                                "folder writable before you play again.";
        // %1 stands here twice, for the game and for its folder, and arg() fills both with the
        // same stem: for a ROM named unsaved3.nes both read "unsaved3".
        const QString automatic = "Could not write the automatic save state of %1 (Could not write in " +
                                  paths::gameStatesDir("nes", "%1") +
                                  "/fceumm_libretro: Permission denied). Free some disk space or make that "
                                  "folder writable, then save again the next time you play.";
        QTest::newRow("battery save, stopped")
            << QByteArray("sram=64\n") << paths::saveDir() + "/nes" << false << battery;
        QTest::newRow("battery save, window closed")
            << QByteArray("sram=64\n") << paths::saveDir() + "/nes" << true << battery;
        // Only this game's state folder is locked, so the battery folder cannot be the cause of
        // the error.
        QTest::newRow("automatic state")
            << QByteArray("") << paths::gameStatesDir("nes", "%1") + "/fceumm_libretro" << false << automatic;
        // The folder is locked here too; the empty message means that no error may appear, because
        // nothing is to be written there.
        QTest::newRow("nothing to write")
            << QByteArray("sram=0\n") << paths::saveDir() + "/nes" << false << "";
    }
    void unsavedProgressIsReported()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, lockedFolder);
        QFETCH(bool, byWindow);
        QFETCH(QString, message);
        static int game = 0;
        const QString rom = writeGameScript(QStringLiteral("unsaved%1.nes").arg(++game), script);
        const QString stem = QFileInfo(rom).completeBaseName();
        const QString locked = lockedFolder.arg(stem);
        // The folder is made in advance, since only an existing one can be locked.
        QVERIFY(QDir().mkpath(locked));
        // Without the write permission the folder can still be entered and listed, but no new file
        // can be made in it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        EmulationController emu;
        emu.setCoresDir(testCores);
        QVERIFY(emu.launch(rom));
        SignalLog log(emu);
        {
            test::ObeyFilePermissions obey;
            // Qt Test fails a test in which an announced message does not come, so the warning is
            // announced only on the rows that expect an error.
            if (!message.isEmpty())
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("write failed"));
            // Closing the window goes through an SDL event that the running game has to pick up,
            // so this way needs the event loop; stop() below does not.
            if (byWindow) {
                QSignalSpy stopped(&emu, &EmulationController::stopped);
                SDL_Event close{};
                close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
                QVERIFY(SDL_PushEvent(&close));
                QVERIFY(stopped.wait(10000));
            } else {
                emu.stop();
            }
        }
        // Comes before the comparison, which leaves the function on failure. The battery folder is
        // shared, so leaving it locked would make later rows and tests fail as well.
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QStringList expected{"running", "playState", "stopped"};
        if (!message.isEmpty())
            expected << "error: " + message.arg(stem);
        QCOMPARE(log.entries, expected);
    }

    // The three switches write all five keys, and only when they change;
    // the volume writes on every call and keeps the stored value unclamped.
    void settingsWrittenOnChange()
    {
        QSettings settings(appidentity::organization(), appidentity::application());
        EmulationController emu;
        QSignalSpy autoSave(&emu, &EmulationController::autoSaveStateChanged);
        // A text the controller would not write itself, used as a marker: any write of the five
        // keys replaces it. The controller was made before this line and so still holds the
        // default volume.
        settings.setValue("volume", "untouched");
        // Already on by default after init() has cleared the settings, so this is no change: no
        // signal is sent and the marker stays.
        emu.setAutoSaveState(true);
        QCOMPARE(autoSave.count(), 0);
        settings.sync();
        QCOMPARE(settings.value("volume").toString(), QString("untouched"));

        emu.setAutoSaveState(false);
        QCOMPARE(autoSave.count(), 1);
        settings.sync();
        for (const char* key :
             {"autoSaveState", "startFullscreen", "alwaysOnTop", "unlimitedSaveSlots", "volume"})
            QVERIFY2(settings.contains(key), key);
        // The marker has given way to the controller's own volume, although only a switch was
        // changed.
        QCOMPARE(settings.value("volume").toFloat(), 1.0f);
        QCOMPARE(settings.value("autoSaveState").toBool(), false);

        QSignalSpy playState(&emu, &EmulationController::playStateChanged);
        // The marker would read as true, because toBool() takes any text but "", "0" and "false"
        // as true. Reading false further down thus proves that setting the volume wrote this key
        // as well.
        settings.setValue("alwaysOnTop", "untouched");
        emu.setVolume(2.0f);
        // The same value again still sends a signal, unlike the switches, hence the count of 2.
        emu.setVolume(2.0f);
        QCOMPARE(playState.count(), 2);
        // The getter limits the volume to 1.5, while the stored value checked below stays at the
        // 2.0 that was asked for.
        QCOMPARE(emu.volume(), 1.5f);
        settings.sync();
        QCOMPARE(settings.value("volume").toFloat(), 2.0f);
        QCOMPARE(settings.value("alwaysOnTop").toBool(), false);

        QSignalSpy unlimited(&emu, &EmulationController::unlimitedSaveSlotsChanged);
        QSignalSpy fullscreen(&emu, &EmulationController::startFullscreenChanged);
        emu.setUnlimitedSaveSlots(true);
        emu.setStartFullscreen(true);
        emu.setStartFullscreen(true);
        QCOMPARE(unlimited.count(), 1);
        QCOMPARE(fullscreen.count(), 1);

        // A second controller has only the stored settings to go by. It reads a volume of 2.0 and
        // limits it to 1.5 as the first one did.
        EmulationController reread;
        QCOMPARE(reread.autoSaveState(), false);
        QCOMPARE(reread.unlimitedSaveSlots(), true);
        QCOMPARE(reread.startFullscreen(), true);
        QCOMPARE(reread.volume(), 1.5f);
    }

    // The play settings reach the next game: start in fullscreen, unlimited
    // slots and the volume.
    void settingsApplyToLaunch()
    {
        EmulationController emu;
        emu.setCoresDir(testCores);
        emu.setStartFullscreen(true);
        emu.setVolume(0.5f);
        QVERIFY(emu.launch(writeGameScript("fullscreen.nes", "")));
        // The hint shows that the session really went fullscreen; it stands in place of the key
        // hint that launchShowsTheStartHint() expects in a windowed game.
        QCOMPARE(emu.hudHint(), QString("Fullscreen"));
        QCOMPARE(emu.volume(), 0.5f);
        emu.stop();
    }

    // The stored volume reaches the new game without a volume hint of its
    // own: the game starts with its key hint.
    void launchShowsTheStartHint()
    {
        EmulationController emu;
        emu.setCoresDir(testCores);
        emu.setVolume(0.5f);
        QVERIFY(emu.launch(writeGameScript("volume.nes", "")));
        QCOMPARE(emu.hudHint(), QString::fromStdString(overlay::startHint()));
        QCOMPARE(emu.volume(), 0.5f);
        emu.stop();
    }

    // Always on Top chosen in the play window's menu is kept for the next
    // games and the next start.
    void alwaysOnTopFromThePlayWindowIsSaved()
    {
        EmulationController emu;
        emu.setCoresDir(testCores);
        QVERIFY(emu.launch(writeGameScript("ontop.nes", "")));
        int count = 0;
        SDL_Window** windows = SDL_GetWindows(&count);
        // Exactly one window has to be open, so that the first in the list is surely the play
        // window whose size is needed.
        QVERIFY(windows && count == 1);
        int width = 0, height = 0;
        SDL_GetWindowSize(windows[0], &width, &height);
        // Frees only the list, which belongs to the caller; the window itself remains in use by
        // the game.
        SDL_free(windows);

        // Where the drawn menu puts the title and the item.
        PlayMenu layout;
        // This second menu is never shown. It is built from the same game menu only to work out
        // positions, so its layout has to agree with that of the menu in the play window.
        layout.setModelSource([] { return menu::gameMenu(PlayHud{}, false); });
        layout.rebuild();
        int index = 0;
        // Relies on the item being in the first submenu, as the search has no other end.
        while (layout.model().submenu[size_t(index)].id != menu::AlwaysOnTop)
            ++index;
        const MenuRect title = layout.titleRect();
        const MenuRect item = layout.itemRect(0, index, width, height);
        // The order matters: the click on the title opens the menu, and only then can the second
        // click hit the item.
        for (const MenuRect& rect : {title, item}) {
            SDL_Event click{};
            click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
            click.button.button = SDL_BUTTON_LEFT;
            click.button.down = true;
            // Aims at the middle of the rectangle: one that starts at 10 and is 40 wide is clicked
            // at 30.
            click.button.x = float(rect.x + rect.width / 2);
            click.button.y = float(rect.y + rect.height / 2);
            QVERIFY(SDL_PushEvent(&click));
        }
        QSettings settings(appidentity::organization(), appidentity::application());
        // Each attempt reads the settings afresh, and the waiting between attempts lets the game
        // handle the clicks. The inner parentheses keep the comma from splitting the macro's
        // arguments.
        QTRY_VERIFY_WITH_TIMEOUT((settings.sync(), settings.value("alwaysOnTop").toBool()), 10000);
        emu.stop();
    }

    void actionsWithoutGame()
    {
        EmulationController emu;
        SignalLog log(emu);
        emu.pause();
        emu.reset();
        emu.quickSave();
        emu.quickLoad();
        emu.screenshot();
        emu.toggleFullscreen();
        // With no game running, none of the six calls above may send a signal, not even an error.
        QCOMPARE(log.entries, QStringList());
        // Muting belongs to the controller and not to a game, so it works here and gives the log
        // its first "playState".
        emu.toggleMute();
        QVERIFY(emu.muted());
        QCOMPARE(emu.hudHint(), QString("Muted"));
        // Stopping without a game still sends the full set of signals, ending with "stopped".
        emu.stop();
        QCOMPARE(log.entries, QStringList({"playState", "running", "playState", "stopped"}));
    }

    // Two ROMs of one base name on two systems, played by the real nestopia
    // and gambatte cores: neither is offered the other's states, neither
    // touches the other's automatic state or battery save.
    void sameBaseNameOnTwoSystems()
    {
        const QString nestopia = realCorePath("nestopia");
        const QString gambatte = realCorePath("gambatte");
        if (nestopia.isEmpty() || gambatte.isEmpty())
            QSKIP("the nestopia and gambatte test cores are not installed");
        const QString cores = testRoot() + "/twosystems";
        QDir().mkpath(cores);
        QFile::link(nestopia, cores + "/" + paths::coreLibraryFileName("nestopia_libretro"));
        QFile::link(gambatte, cores + "/" + paths::coreLibraryFileName("gambatte_libretro"));
        const QString nesRom = testRoot() + "/roms/nes/Same.nes";
        const QString gbRom = testRoot() + "/roms/gb/Same.gb";
        QVERIFY(writeRom(nesRom, makeNesRom(true)));
        QVERIFY(writeRom(gbRom, makeGameBoyRom(true)));
        // The same base name on both sides: only the system and the core in the path keep the two
        // games' files apart.
        const QString nesStates = paths::gameStatesDir("nes", "Same") + "/nestopia_libretro";
        const QString gbStates = paths::gameStatesDir("gb", "Same") + "/gambatte_libretro";
        const QString nesSave = paths::saveDir() + "/nes/Same.srm";
        const QString gbSave = paths::saveDir() + "/gb/Same.srm";

        EmulationController emu;
        emu.setCoresDir(cores);
        QSignalSpy errors(&emu, &EmulationController::errorOccurred);
        QVERIFY(emu.launch(nesRom, "nestopia"));
        emu.quickSave();
        QVERIFY2(emu.hudHint().startsWith("Saved slot 1"), qPrintable(emu.hudHint()));
        emu.stop();
        // Gathered after stop(), because the automatic state and the battery save are written as
        // the game ends.
        const QStringList nesFiles{nesStates + "/slot1.state", nesStates + "/auto.state", nesSave};
        QList<QByteArray> nesBytes;
        for (const QString& file : nesFiles) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
            nesBytes << contents(file);
        }

        QVERIFY(emu.launch(gbRom, "gambatte"));
        // Slot 1 of the NES game already exists at this point, so a lookup by base name alone
        // would find it.
        emu.quickLoad();
        QCOMPARE(emu.hudHint(), QString("No save states"));
        emu.quickSave();
        QVERIFY2(emu.hudHint().startsWith("Saved slot 1"), qPrintable(emu.hudHint()));
        emu.stop();
        for (const QString& file : {gbStates + "/slot1.state", gbStates + "/auto.state", gbSave})
            QVERIFY2(QFile::exists(file), qPrintable(file));
        // Compares the bytes, since a file overwritten by the other game would still exist.
        for (int i = 0; i < nesFiles.size(); ++i)
            QVERIFY2(contents(nesFiles[i]) == nesBytes[i], qPrintable(nesFiles[i]));

        // Each game finds its own slot again.
        QVERIFY(emu.launch(nesRom, "nestopia"));
        emu.quickLoad();
        QCOMPARE(emu.hudHint(), QString("Loaded slot 1"));
        emu.stop();
        QCOMPARE(errors.count(), 0);
    }

    // Two cores of one system keep their own states of a game: a state one
    // core wrote is never offered to the other.
    void statesStayWithTheirCore()
    {
        const QString cores = testRoot() + "/twonescores";
        QDir().mkpath(cores);
        // Both names hold the same test core, so the library name is all that tells the two apart.
        for (const char* base : {"fceumm_libretro", "nestopia_libretro"})
            QVERIFY(QFile::copy(testCorePath(), cores + "/" + paths::coreLibraryFileName(base)));
        const QString rom = writeGameScript("Shared.nes", "");
        EmulationController emu;
        emu.setCoresDir(cores);
        QVERIFY(emu.launch(rom, "fceumm"));
        emu.quickSave();
        emu.stop();
        QVERIFY(emu.launch(rom, "nestopia"));
        // By now fceumm has both a slot and an automatic state for this very ROM, and neither may
        // show up here.
        emu.quickLoad();
        QCOMPARE(emu.hudHint(), QString("No save states"));
        emu.stop();
        // Back on the first core the slot is there again, so the empty list above was due to the
        // core and not to a lost file.
        QVERIFY(emu.launch(rom, "fceumm"));
        emu.quickLoad();
        QCOMPARE(emu.hudHint(), QString("Loaded slot 1"));
        emu.stop();
    }

    // A generated NES ROM plays on the real nestopia core through launch;
    // states save and load, and closing the window ends the game cleanly.
    void playsNesRomOnNestopia()
    {
        const QString core = realCorePath("nestopia");
        if (core.isEmpty())
            QSKIP("the nestopia test core is not installed");
        const QString cores = testRoot() + "/realcores";
        QDir().mkpath(cores);
        QFile::link(core, cores + "/" + paths::coreLibraryFileName("nestopia_libretro"));
        const QString rom = testRoot() + "/roms/Smoke Test.nes";
        QVERIFY(writeRom(rom, makeNesRom(false)));

        EmulationController emu;
        emu.setCoresDir(cores);
        QSignalSpy errors(&emu, &EmulationController::errorOccurred);
        QVERIFY(emu.launch(rom, "nestopia"));
        QVERIFY(emu.running());
        emu.quickSave();
        QVERIFY2(emu.hudHint().startsWith("Saved slot 1"), qPrintable(emu.hudHint()));
        emu.quickLoad();
        QCOMPARE(emu.hudHint(), QString("Loaded slot 1"));

        // Made only now, so that the wait below is ended by the closing of the window and nothing
        // earlier.
        QSignalSpy stopped(&emu, &EmulationController::stopped);
        SDL_Event close{};
        close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
        QVERIFY(SDL_PushEvent(&close));
        QVERIFY(stopped.wait(10000));
        QVERIFY(!emu.running());
        QCOMPARE(errors.count(), 0);
        // Closing the window has to leave an automatic state just as stop() does.
        QVERIFY(QFile::exists(paths::gameStatesDir("nes", "Smoke Test") + "/nestopia_libretro/auto.state"));
    }
};

// The class is declared in a .cpp with Q_OBJECT, so the code moc generates for it has to be
// included below, after the full declaration.
VESMIRA_TEST_MAIN(EmulationControllerTest)
#include "tst_emulationcontroller.moc"
