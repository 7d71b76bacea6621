#include "foundation/paths.h"
#include "play/emulationcontroller.h"
#include "playtestsupport.h"
#include "support/romgenerator.h"

#include <QSettings>
#include <QSignalSpy>

#include <SDL3/SDL.h>

using namespace vesmira;
using namespace vesmira::test;

namespace {

const char* const kFrameCrash = "The emulator core crashed while running this ROM.";

// Records the controller's signals in the order they come.
struct SignalLog
{
    QStringList entries;
    explicit SignalLog(EmulationController& emu)
    {
        QObject::connect(&emu, &EmulationController::runningChanged, [this] { entries << "running"; });
        QObject::connect(&emu, &EmulationController::playStateChanged, [this] { entries << "playState"; });
        QObject::connect(&emu, &EmulationController::stopped, [this] { entries << "stopped"; });
        QObject::connect(&emu, &EmulationController::errorOccurred,
                         [this](const QString& message) { entries << "error: " + message; });
    }
};

QString stateFolderOf(const QString& romPath)
{
    return paths::statesDir() + "/" + QFileInfo(romPath).completeBaseName();
}

} // namespace

class EmulationControllerTest : public QObject
{
    Q_OBJECT

    // The test core under the library name of the first NES core, so that a
    // ".nes" script launches it the way a real core is launched.
    QString testCores;
    QString noCores;

private slots:
    void initTestCase()
    {
        paths::ensureUserDirectories();
        testCores = testRoot() + "/testcores";
        noCores = testRoot() + "/nocores";
        QDir().mkpath(testCores);
        QDir().mkpath(noCores);
        QVERIFY(QFile::copy(testCorePath(), testCores + "/" + paths::coreLibraryFileName("fceumm_libretro")));
    }

    void init() { QSettings(QStringLiteral("Vesmira"), QStringLiteral("Vesmira")).clear(); }

    void launchErrors_data()
    {
        QTest::addColumn<QString>("romName");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("coreId");
        QTest::addColumn<bool>("withCores");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("runningChanged");
        const QString place = "\nPlace it in the cores folder and try again.";
        QTest::newRow("ROM missing") << "" << QByteArray() << "" << true << "ROM not found: %1" << 0;
        QTest::newRow("no core for the extension")
            << "game.xyz" << QByteArray() << "" << true << "No core registered for game.xyz" << 0;
        QTest::newRow("every library missing: the last one tried")
            << "game.nes" << QByteArray() << "" << false << "Core not found: nestopia_libretro.so" + place
            << 1;
        QTest::newRow("preferred core first, then the others")
            << "game.nes" << QByteArray() << "nestopia" << false
            << "Core not found: fceumm_libretro.so" + place << 1;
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
        const QString rom =
            romName.isEmpty() ? testRoot() + "/roms/absent.nes" : writeGameScript(romName, script);
        EmulationController emu;
        emu.setCoresDir(withCores ? testCores : noCores);
        QSignalSpy running(&emu, &EmulationController::runningChanged);
        QSignalSpy stopped(&emu, &EmulationController::stopped);
        QSignalSpy errors(&emu, &EmulationController::errorOccurred);
        QVERIFY(!emu.launch(rom, coreId));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message.contains("%1") ? message.arg(rom) : message);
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
        QSignalSpy stopped(&emu, &EmulationController::stopped);
        QVERIFY(!emu.launch(testRoot() + "/roms/absent.nes"));
        QVERIFY(!emu.launch(writeGameScript("other.xyz", "")));
        QVERIFY(emu.running());
        QVERIFY(!QFile::exists(stateFolderOf(first) + "/auto.state"));

        const QString second = writeGameScript("second.nes", "");
        QVERIFY(emu.launch(second));
        QVERIFY(emu.running());
        QVERIFY(QFile::exists(stateFolderOf(first) + "/auto.state"));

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
        EmulationController emu;
        emu.setCoresDir(testCores);
        const QString crashing = writeGameScript("crashing.nes", "fault=run\nfault_frame=5\n");
        QVERIFY(emu.launch(crashing));
        SignalLog log(emu);
        QSignalSpy stopped(&emu, &EmulationController::stopped);
        QVERIFY(stopped.wait(10000));
        QCOMPARE(log.entries,
                 QStringList({"running", "playState", "stopped", QString("error: ") + kFrameCrash}));
        QVERIFY(!emu.running());
        QCOMPARE(emu.hudHint(), QString());
        QVERIFY(!QFile::exists(stateFolderOf(crashing) + "/auto.state"));

        const QString next = writeGameScript("after-crash.nes", "");
        QVERIFY(emu.launch(next));
        QVERIFY(emu.running());
        log.entries.clear();
        emu.stop();
        QCOMPARE(log.entries, QStringList({"running", "playState", "stopped"}));
        QVERIFY(QFile::exists(stateFolderOf(next) + "/auto.state"));
    }

    // The three switches write all five keys, and only when they change;
    // the volume writes on every call and keeps the stored value unclamped.
    void settingsWrittenOnChange()
    {
        QSettings settings(QStringLiteral("Vesmira"), QStringLiteral("Vesmira"));
        EmulationController emu;
        QSignalSpy autoSave(&emu, &EmulationController::autoSaveStateChanged);
        settings.setValue("volume", "untouched");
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
        QCOMPARE(settings.value("volume").toFloat(), 1.0f);
        QCOMPARE(settings.value("autoSaveState").toBool(), false);

        QSignalSpy playState(&emu, &EmulationController::playStateChanged);
        settings.setValue("alwaysOnTop", "untouched");
        emu.setVolume(2.0f);
        emu.setVolume(2.0f);
        QCOMPARE(playState.count(), 2);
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
        QCOMPARE(emu.hudHint(), QString("Fullscreen"));
        QCOMPARE(emu.volume(), 0.5f);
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
        QCOMPARE(log.entries, QStringList());
        emu.toggleMute();
        QVERIFY(emu.muted());
        QCOMPARE(emu.hudHint(), QString("Muted"));
        emu.stop();
        QCOMPARE(log.entries, QStringList({"playState", "running", "playState", "stopped"}));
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

        QSignalSpy stopped(&emu, &EmulationController::stopped);
        SDL_Event close{};
        close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
        QVERIFY(SDL_PushEvent(&close));
        QVERIFY(stopped.wait(10000));
        QVERIFY(!emu.running());
        QCOMPARE(errors.count(), 0);
        QVERIFY(QFile::exists(stateFolderOf(rom) + "/auto.state"));
    }
};

VESMIRA_TEST_MAIN(EmulationControllerTest)
#include "tst_emulationcontroller.moc"
