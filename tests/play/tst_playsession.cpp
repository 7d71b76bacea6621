#include "foundation/paths.h"
#include "host/inputbindings.h"
#include "host/pausepanel.h"
#include "host/playhud.h"
#include "host/playmenu.h"
#include "play/overlaytexts.h"
#include "playtestsupport.h"
#include "support/romgenerator.h"
#include "support/rowinchild.h"
#include "support/virtualgamepad.h"
#include "support/writefaults.h"

#include <SDL3/SDL.h>

#include <QDateTime>
#include <QRandomGenerator>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include <sys/resource.h>

using namespace vesmira;
using namespace vesmira::test;

namespace {

const char* const kFrameCrash = "The emulator core crashed while running this ROM. The game was ended.";
const char* const kResetCrash = "The emulator core crashed while resetting. The game was ended.";
const char* const kSaveCrash = "The emulator core crashed while saving the state. The game was ended.";
const char* const kLoadCrash = "The emulator core crashed while loading the state. The game was ended.";

int scancodeOf(const QString& name)
{
    static const QHash<QString, int> codes = {
        {"P", 19},    {"F1", 58},    {"F5", 62},      {"F6", 63},     {"F7", 64},  {"F8", 65},
        {"M", 16},    {"Minus", 45}, {"KPMinus", 86}, {"Equals", 46}, {"Esc", 41}, {"Up", 82},
        {"Down", 81}, {"Left", 80},  {"Right", 79},   {"Return", 40}, {"Tab", 43},
    };
    return codes.value(name, -1);
}

// The size of the one play window.
QSize playWindowSize()
{
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    int width = 0, height = 0;
    if (windows && count > 0)
        SDL_GetWindowSize(windows[0], &width, &height);
    SDL_free(windows);
    return {width, height};
}

// A point of the play window on the given pause-panel item of the main page
// (the panel is laid out below the menu strip).
QPoint pauseItemPoint(int item)
{
    const QSize window = playWindowSize();
    PlayHud paused;
    paused.paused = true;
    const int area = window.height() - PlayMenu::BarHeight;
    for (int y = 0; y < area; ++y) {
        if (hud::hitTest(paused, window.width(), area, window.width() / 2, y) == item)
            return {window.width() / 2, y + PlayMenu::BarHeight + 4};
    }
    return {-1, -1};
}

// clicks: for a press, 2 for the second of a double click, 3 for the third
// of a triple click.
bool pushPointer(Uint32 type, QPoint at, Uint8 clicks = 1, Uint8 button = SDL_BUTTON_LEFT)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_EVENT_MOUSE_MOTION) {
        event.motion.x = float(at.x());
        event.motion.y = float(at.y());
    } else {
        event.button.button = button;
        event.button.down = true;
        event.button.clicks = clicks;
        event.button.x = float(at.x());
        event.button.y = float(at.y());
    }
    return SDL_PushEvent(&event);
}

// The one play window; null without exactly one.
SDL_Window* playWindow()
{
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    SDL_Window* window = windows && count == 1 ? windows[0] : nullptr;
    SDL_free(windows);
    return window;
}

// Every slot file of a folder and its bytes.
QMap<QString, QByteArray> slotFiles(const std::filesystem::path& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(paths::fromFs(folder));
    for (const QString& name : dir.entryList({"slot*"}, QDir::Files)) {
        QFile file(dir.filePath(name));
        files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return files;
}

int slotFileCount(const std::filesystem::path& folder)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        count += entry.path().filename().string().starts_with("slot");
    return count;
}

} // namespace

class PlaySessionTest : public QObject
{
    Q_OBJECT

    int romCounter = 0;

    // Starts a game of the test core with a fresh ROM name, so that every
    // test has its own state folder.
    bool start(PlaySession& session, const QByteArray& script, QString* romPath = nullptr)
    {
        const QString rom = writeGameScript(QStringLiteral("game%1.nes").arg(++romCounter), script);
        if (romPath)
            *romPath = rom;
        return session.begin(fsPath(testCorePath("vesmira_testcore")), fsPath(rom),
                             fsPath(paths::systemDir()), fsPath(paths::saveDir()), "nes");
    }

    // A still game in a play window of the given size, its ten slots saved,
    // each of another moment of the game; then the game goes on, so that its
    // state is none of theirs.
    void startWithTenSlots(PlaySession& session, ManualInput& input, QSize size)
    {
        QVERIFY(start(session, "still=1\n"));
        SDL_Window* window = playWindow();
        QVERIFY(window);
        SDL_SetWindowSize(window, size.width(), size.height());
        SDL_SyncWindow(window);
        QCOMPARE(playWindowSize(), size);
        for (int slot = 1; slot <= 10; ++slot) {
            QVERIFY(input.tick(session, {}, 20));
            QVERIFY(session.saveSlot(slot));
        }
        QVERIFY(input.tick(session, {}, 20));
        QCOMPARE(slotFiles(session.stateFolder()).size(), 10);
    }

private slots:
    void initTestCase() { paths::ensureUserDirectories(); }

    // Frames run when due on the injected clock; a tick after a stall longer
    // than the catch-up bound runs one frame, fast-forward four per tick, and
    // a paused game none.
    void pacing_data()
    {
        QTest::addColumn<QByteArray>("fps");
        QTest::addColumn<int>("framesInOneSecond");
        QTest::newRow("no rate reported: 60") << QByteArray("0") << 61;
        QTest::newRow("50") << QByteArray("50") << 51;
        QTest::newRow("60.0988") << QByteArray("60.0988") << 61;
    }
    void pacing()
    {
        QFETCH(QByteArray, fps);
        QFETCH(int, framesInOneSecond);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY2(start(session, "still=1\nfps=" + fps + "\n"), session.lastError().c_str());
        for (int ms = 0; ms < 1000; ++ms)
            QVERIFY(input.tick(session));
        QCOMPARE(int(session.framesRun()), framesInOneSecond);

        std::uint64_t before = session.framesRun();
        QVERIFY(input.tick(session, {}, 250));
        QCOMPARE(session.framesRun(), before + 1);

        before = session.framesRun();
        for (int i = 0; i < 5; ++i)
            QVERIFY(input.tick(session, {scancodeOf("Tab")}));
        QCOMPARE(session.framesRun(), before + 20);

        QVERIFY(input.tick(session, {scancodeOf("P")}));
        QVERIFY(session.paused());
        before = session.framesRun();
        // Every paused tick presents, and presenting waits for the display.
        for (int i = 0; i < 40; ++i)
            QVERIFY(input.tick(session, {scancodeOf("Tab")}));
        QCOMPARE(session.framesRun(), before);

        QVERIFY(input.tick(session, {scancodeOf("P")}));
        QVERIFY(!session.paused());
        // Resuming runs the next frame within a period, never a burst.
        for (int i = 0; i < 20; ++i)
            QVERIFY(input.tick(session));
        QVERIFY(session.framesRun() >= before + 1);
        QVERIFY(session.framesRun() <= before + 2);
    }

    // The play window presents with VSync. On a 60 Hz display that holds
    // every present until its next refresh, a game made for 60.0988 fps still
    // runs at its own rate for a simulated minute, and the window shows a new
    // picture at every refresh.
    void displayRefreshDoesNotSetTheRate()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY2(start(session, "still=1\nfps=60.0988\nwidth=64\nheight=64\n"), session.lastError().c_str());
        // The refresh is kept on the injected clock, not by SDL's own wait.
        SDL_Window** windows = SDL_GetWindows(nullptr);
        QVERIFY(windows && windows[0]);
        SDL_SetRenderVSync(SDL_GetRenderer(windows[0]), 0);
        SDL_free(windows);
        const double refreshNs = 1e9 / 60.0;
        int presents = 0;
        session.setPresentWait([&] {
            ++presents;
            input.nowNs = std::int64_t(std::floor(double(input.nowNs) / refreshNs + 1.0) * refreshNs);
        });
        const std::int64_t startNs = input.nowNs;
        while (input.nowNs - startNs < 60'000'000'000)
            QVERIFY(input.tick(session));
        const double seconds = double(input.nowNs - startNs) / 1e9;
        const double frameRate = double(session.framesRun()) / seconds;
        QVERIFY2(std::abs(frameRate - 60.0988) / 60.0988 < 0.0005,
                 qPrintable(QString::number(frameRate, 'f', 4)));
        QVERIFY2(std::abs(presents / seconds - 60.0) < 0.1, qPrintable(QString::number(presents / seconds)));
    }

    // A fault or a throw in the core's frame ends the session with the crash
    // text; nothing more is taken from that core, and the next game plays.
    void crashInFrame_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("segmentation fault") << QByteArray("segv");
        QTest::newRow("division by zero") << QByteArray("fpe");
        QTest::newRow("exception") << QByteArray("throw");
        QTest::newRow("abort, as an assert ends") << QByteArray("abort");
    }
    void crashInFrame()
    {
        VESMIRA_ROW_IN_CHILD();
        QFETCH(QByteArray, kind);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QString rom;
        QVERIFY(start(session, "sram=64\nfault=run\nfault_frame=3\nfault_kind=" + kind + "\n", &rom));
        const std::filesystem::path folder = session.stateFolder();
        int ticks = 0;
        while (input.tick(session, {}, 20))
            QVERIFY(++ticks < 10);
        QCOMPARE(session.lastError(), std::string(kFrameCrash));
        QVERIFY(!session.running());
        QVERIFY(!std::filesystem::exists(folder / "auto.state"));

        QVERIFY2(start(session, "sram=64\n", &rom), session.lastError().c_str());
        QVERIFY(session.lastError().empty());
        QVERIFY(input.tick(session, {}, 16));
        QVERIFY(input.tick(session, {}, 16));
        QCOMPARE(int(session.framesRun()), 2);
        const std::filesystem::path secondFolder = session.stateFolder();
        session.end();
        QVERIFY(std::filesystem::exists(secondFolder / "auto.state"));
        QVERIFY(QFile::exists(paths::saveDir() + "/nes/" + QFileInfo(rom).completeBaseName() + ".srm"));
    }

    // Saving and loading states go through the same guard: a fault there
    // ends the session at the next tick, without an automatic state, and
    // says what the core was doing.
    void crashInStateCall_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("saves"); // the fault comes as the saved state is loaded
        QTest::addColumn<QString>("error");
        const QString loading = kLoadCrash;
        QTest::newRow("save") << QByteArray("fault=serialize\n") << false << QString(kSaveCrash);
        QTest::newRow("load") << QByteArray("fault=unserialize\n") << true << loading;
        // The save asks once; the load first for the state it keeps, then
        // for the size it expects.
        QTest::newRow("load, the size it expects")
            << QByteArray("fault=serialize_size\nfault_frame=3\n") << true << loading;
    }
    void crashInStateCall()
    {
        VESMIRA_ROW_IN_CHILD();
        QFETCH(QByteArray, script);
        QFETCH(bool, saves);
        QFETCH(QString, error);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, script));
        QVERIFY(input.tick(session));
        const std::filesystem::path folder = session.stateFolder();
        const bool saved = session.saveSlot(1);
        QCOMPARE(saved, saves);
        if (saved)
            QVERIFY(!session.loadSlot(1));
        QCOMPARE(QString::fromStdString(session.lastError()), error);
        QVERIFY(!input.tick(session));
        QVERIFY(!session.running());
        QVERIFY(!std::filesystem::exists(folder / "auto.state"));
    }

    // After a fault in a frame, a reset, a quick save or a quick load (the
    // padded second try of a cut state too, and a core that reads past the
    // state it is given) the game ends with words that say so, and its
    // battery save holds the battery RAM as it stood after the last call
    // into the core that completed: the test core counts the frames played
    // in it. No automatic state comes from the crashed core.
    void faultKeepsTheBatterySave_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("frame") << QByteArray("fault=run\nfault_frame=6\n") << "" << QString(kFrameCrash);
        QTest::newRow("reset") << QByteArray("fault=reset\n") << "reset" << QString(kResetCrash);
        QTest::newRow("quick save") << QByteArray("fault=serialize\n") << "save" << QString(kSaveCrash);
        QTest::newRow("quick load") << QByteArray("fault=unserialize\n") << "load" << QString(kLoadCrash);
        QTest::newRow("padded try of a state cut short")
            << QByteArray("fault=unserialize_retry\n") << "load cut" << QString(kLoadCrash);
        // Read past its end, a state meets an unreadable page, not the
        // program's memory taken in as state.
        QTest::newRow("state read past its end")
            << QByteArray("overread=16\n") << "load" << QString(kLoadCrash);
    }
    void faultKeepsTheBatterySave()
    {
        VESMIRA_ROW_IN_CHILD();
        QFETCH(QByteArray, script);
        QFETCH(QString, action);
        QFETCH(QString, error);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QString rom;
        QVERIFY(start(session, "sram=64\nstate=64\n" + script, &rom));
        const std::filesystem::path folder = session.stateFolder();
        int ticks = 0;
        while (session.framesRun() < 5 && input.tick(session, {}, 10))
            QVERIFY(++ticks < 100);
        if (action.startsWith("load")) {
            QVERIFY(session.saveSlot(1));
            if (action == "load cut") {
                QFile file(paths::fromFs(folder / "slot1.state"));
                QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2));
            }
        }
        if (action == "reset")
            session.reset();
        else if (action == "save")
            QVERIFY(!session.quickSave());
        else if (action.startsWith("load"))
            QVERIFY(!session.quickLoad());
        while (input.tick(session, {}, 10))
            QVERIFY(++ticks < 100);
        QCOMPARE(int(session.framesRun()), 5);
        QFile srm(paths::saveDir() + "/nes/" + QFileInfo(rom).completeBaseName() + ".srm");
        QVERIFY(srm.open(QIODevice::ReadOnly));
        const QByteArray saved = srm.readAll();
        QCOMPARE(saved.size(), 64);
        quint64 played = 0;
        std::memcpy(&played, saved.constData(), sizeof played);
        QCOMPARE(played, 5u);
        QVERIFY(!std::filesystem::exists(folder / "auto.state"));
        QCOMPARE(QString::fromStdString(session.lastError()), error);
    }

    // The real gambatte refuses a state cut to half its size and crashes on
    // the host's zero-padded second try. The game ends, and its battery save
    // holds the cartridge RAM exactly as it stood after the last frame (the
    // ROM counts in it all the time); the same core then plays again.
    void gambatteCrashOnAPaddedStateKeepsTheBatterySave()
    {
        const QString gambatte = realCorePath("gambatte");
        if (gambatte.isEmpty())
            QSKIP("the gambatte test core is not installed");
        VESMIRA_ROW_IN_CHILD();
        // DI; enable the cartridge RAM; HL = $A000; loop: INC (HL); JR loop.
        QByteArray program = makeGameBoyRom(true);
        const unsigned char counting[] = {0xF3, 0x3E, 0x0A, 0xEA, 0x00, 0x00,
                                          0x21, 0x00, 0xA0, 0x34, 0x18, 0xFD};
        std::memcpy(program.data() + 0x150, counting, sizeof counting);
        const QString rom = testRoot() + "/roms/gb/Counting.gb";
        QVERIFY(writeRom(rom, program));
        const QString srm = paths::saveDir() + "/gb/Counting.srm";

        PlaySession session;
        ManualInput input;
        input.attach(session);
        const auto begin = [&] {
            return session.begin(fsPath(gambatte), fsPath(rom), fsPath(paths::systemDir()),
                                 fsPath(paths::saveDir()), "gb");
        };
        QVERIFY2(begin(), session.lastError().c_str());
        while (session.framesRun() < 30)
            QVERIFY(input.tick(session, {}, 10));
        const auto memory = loadedCoreSymbol<void* (*)(unsigned)>(gambatte, "retro_get_memory_data");
        const auto memorySize = loadedCoreSymbol<size_t (*)(unsigned)>(gambatte, "retro_get_memory_size");
        QVERIFY(memory && memorySize && memorySize(0) > 0);
        const auto cartridgeRam = [&] {
            return QByteArray(static_cast<const char*>(memory(0)), qsizetype(memorySize(0)));
        };
        const QByteArray atTheSave = cartridgeRam();
        QVERIFY(session.quickSave());
        QFile state(paths::fromFs(session.stateFolder() / "slot1.state"));
        QVERIFY(state.open(QIODevice::ReadWrite) && state.resize(state.size() / 2));
        state.close();
        while (session.framesRun() < 40)
            QVERIFY(input.tick(session, {}, 10));
        const QByteArray lastFrame = cartridgeRam();
        QVERIFY(lastFrame != atTheSave); // the game made progress since its state was saved

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core raised"));
        QVERIFY(!session.quickLoad());
        QVERIFY(!input.tick(session, {}, 10));
        QFile saved(srm);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), lastFrame);
        QVERIFY(!std::filesystem::exists(session.stateFolder() / "auto.state"));
        QCOMPARE(QString::fromStdString(session.lastError()), QString(kLoadCrash));

        QVERIFY2(begin(), session.lastError().c_str());
        while (session.framesRun() < 2)
            QVERIFY(input.tick(session, {}, 10));
        session.end();
        QVERIFY(session.lastError().empty());
    }

    // A picture or sound buffer the core hands over that cannot be read as
    // given (a pitch past its end, memory already freed, a size far beyond
    // it) is read by the host itself before SDL or the graphics driver sees
    // it, and before any memory is taken for the size it claims: the fault
    // ends only that game, with the crash text; no lock of SDL's is left held (here the
    // sound stream's, which SDL's audio thread takes too), and the window
    // and the sound close and open again for the next game. Read by SDL or
    // the driver, it faulted while they held their locks, and closing the
    // game waited on them for ever: so each row runs in a child, bounded.
    // The buffer comes in the frame run right after a quick load, so the
    // session is still open to look at before the next tick ends it.
    void badBufferEndsOnlyTheGame_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QByteArray>("videoDriver"); // offscreen: SDL draws through OpenGL
        QTest::newRow("picture with a wrong pitch") << QByteArray("bad_buffer=video_pitch\n") << QByteArray();
        QTest::newRow("picture freed") << QByteArray("bad_buffer=video_freed\n") << QByteArray();
        QTest::newRow("16-bit picture freed")
            << QByteArray("format=2\nbad_buffer=video_freed\n") << QByteArray();
        QTest::newRow("picture with a wrong pitch, OpenGL")
            << QByteArray("bad_buffer=video_pitch\n") << QByteArray("offscreen");
        QTest::newRow("picture freed, OpenGL")
            << QByteArray("bad_buffer=video_freed\n") << QByteArray("offscreen");
        QTest::newRow("sound freed") << QByteArray("bad_buffer=audio_freed\n") << QByteArray();
        // A gigabyte claimed each: a texture and a copy of that size took
        // seconds to clear, and more than the machine has froze it for good.
        QTest::newRow("picture far larger than its buffer")
            << QByteArray("bad_buffer=video_huge\n") << QByteArray();
        QTest::newRow("sound batch far longer than its buffer")
            << QByteArray("bad_buffer=audio_huge\n") << QByteArray();
    }
    void badBufferEndsOnlyTheGame()
    {
        VESMIRA_ROW_IN_CHILD();
        QFETCH(QByteArray, script);
        QFETCH(QByteArray, videoDriver);
        if (!videoDriver.isEmpty())
            qputenv("SDL_VIDEO_DRIVER", videoDriver);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY2(start(session, "fault_frame=3\n" + script), session.lastError().c_str());
        if (!videoDriver.isEmpty()) {
            SDL_Window** windows = SDL_GetWindows(nullptr);
            const QString renderer = SDL_GetRendererName(SDL_GetRenderer(windows[0]));
            SDL_free(windows);
            QCOMPARE(renderer, "opengl");
        }
        while (session.framesRun() < 2)
            QVERIFY(input.tick(session, {}, 10));
        QVERIFY(session.saveSlot(1));
        const auto peakMegabytes = [] {
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            return usage.ru_maxrss / 1024;
        };
        const long peakBefore = peakMegabytes();
        QVERIFY(!session.loadSlot(1)); // the frame after it, the core's third, hands over the buffer
        QCOMPARE(session.lastError(), std::string(kFrameCrash));
        const long grown = peakMegabytes() - peakBefore;
        QVERIFY2(grown < 256, qPrintable(QString("%1 MB taken for the buffer").arg(grown)));

        SDL_AudioStream* stream = session.soundOutput().stream();
        QVERIFY(stream);
        auto taken = std::make_shared<std::atomic<bool>>(false);
        std::thread([stream, taken] {
            SDL_LockAudioStream(stream);
            SDL_UnlockAudioStream(stream);
            *taken = true;
        }).detach(); // never joined: on the old code it waits for ever
        QTRY_VERIFY_WITH_TIMEOUT(*taken, 10000);

        QVERIFY(!input.tick(session, {}, 16));
        QVERIFY(!session.running());
        QVERIFY2(start(session, ""), session.lastError().c_str());
        for (int ticks = 0; session.framesRun() < 2; ++ticks)
            QVERIFY(ticks < 100 && input.tick(session, {}, 10));
        session.end();
        QVERIFY(session.lastError().empty());
    }

    // A fault in reset leaves its own text; the core is not called again, so
    // the session ends at the next tick with that text.
    void reset_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("error");
        QTest::newRow("works") << QByteArray("") << "Reset"
                               << "";
        QTest::newRow("faults") << QByteArray("fault=reset\n") << "" << kResetCrash;
    }
    void reset()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, error);
        if (!error.isEmpty())
            VESMIRA_ROW_IN_CHILD();
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, script));
        QVERIFY(input.tick(session));
        session.reset();
        QVERIFY(session.running());
        QCOMPARE(QString::fromStdString(session.lastError()), error);
        if (error.isEmpty()) {
            QTEST(QString::fromStdString(session.hudHint()), "hint");
            QVERIFY(input.tick(session, {}, 20));
            return;
        }
        QVERIFY(!input.tick(session, {}, 20));
        QCOMPARE(QString::fromStdString(session.lastError()), error);
    }

    void endsOnShutdownRequest()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, "shutdown=2\n"));
        const std::filesystem::path folder = session.stateFolder();
        int ticks = 0;
        while (input.tick(session, {}, 20))
            QVERIFY(++ticks < 10);
        QVERIFY(session.lastError().empty());
        QVERIFY(std::filesystem::exists(folder / "auto.state"));
        session.end(); // a second end releases nothing twice
        QVERIFY(!session.tick());
    }

    void beginFailures()
    {
        PlaySession session;
        const QString rom = writeGameScript("failing.nes", "");
        QVERIFY(!session.begin(fsPath(testRoot() + "/no-such-core.so"), fsPath(rom), {}, {}, "nes"));
        QVERIFY(QString::fromStdString(session.lastError()).startsWith("Could not load core: "));
        QVERIFY(!session.running());

        QVERIFY(!start(session, "reject=1\n"));
        QVERIFY(QString::fromStdString(session.lastError()).startsWith("Core rejected ROM: "));
        QVERIFY(!session.running());

        QVERIFY(start(session, ""));
        QVERIFY(!start(session, ""));
        QCOMPARE(session.lastError(), std::string("A game is already running. Close the play window first."));
        QVERIFY(session.running());
    }

    // A core that opens its own files in the folders it is given, without
    // looking, finds them all there as the game loads: the system and save
    // folders and the game's state folder. A folder that cannot be made
    // stops the start before the core is loaded.
    void foldersExistBeforeTheCoreLoads_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("fresh folders") << false;
        QTest::newRow("save folder blocked by a file") << true;
    }
    void foldersExistBeforeTheCoreLoads()
    {
        QFETCH(bool, blocked);
        const QString base = testRoot() + (blocked ? "/blocked-data" : "/fresh-data");
        const QString systemDir = base + "/system";
        const QString saveDir = base + "/saves";
        if (blocked)
            writeTestScript(saveDir, "nds", "a file where the folder should be");
        const QString stem = QStringLiteral("Fresh Folders %1").arg(++romCounter);
        const QString states = paths::gameStatesDir("nds", stem) + "/vesmira_testcore";
        const QString rom =
            writeGameScript(stem + ".nds", "dirs=check\nfault_kind=segv\ndir=" + states.toUtf8());

        PlaySession session;
        ManualInput input;
        input.attach(session);
        const bool started = session.begin(fsPath(testCorePath("vesmira_testcore")), fsPath(rom),
                                           fsPath(systemDir), fsPath(saveDir), "nds");
        if (blocked) {
            QVERIFY(!started);
            QVERIFY(!session.running());
            QVERIFY2(QString::fromStdString(session.lastError())
                         .startsWith("Could not create the folder " + saveDir + "/nds ("),
                     session.lastError().c_str());
            return;
        }
        QVERIFY2(started, session.lastError().c_str());
        for (const QString& folder : {systemDir, saveDir + "/nds", states})
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        QVERIFY(input.tick(session));
        QVERIFY(session.saveSlot(1));
        session.end();
        QVERIFY(QFile::exists(states + "/slot1.state"));
        QVERIFY(QFile::exists(states + "/auto.state"));
    }

    // Keys per tick ("+" joins keys held together, "," separates ticks) and
    // the state they leave. No binding store exists here: the fixed keys act.
    void hotkeys_data()
    {
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("slotFiles");
        QTest::addColumn<QString>("hint");
        QTest::newRow("pause held acts once") << "P,P,P" << true << true << 0 << 1 << 0 << "Paused";
        QTest::newRow("pause, release, pause") << "P,,P" << true << false << 0 << 1 << 0 << "Playing";
        QTest::newRow("quick save held saves once")
            << "F5,F5,F5" << true << false << 0 << 1 << 1 << "Saved slot 1";
        QTest::newRow("quick save twice") << "F5,,F5" << true << false << 0 << 2 << 2 << "Saved slot 2";
        QTest::newRow("quick load without saves") << "F8" << true << false << 0 << 1 << 0 << "No save states";
        QTest::newRow("quick save then load") << "F5,F8" << true << false << 0 << 1 << 1 << "Loaded slot 1";
        QTest::newRow("mute") << "M" << true << false << 0 << 1 << 0 << "Muted";
        QTest::newRow("volume down by both keys")
            << "Minus,,KPMinus" << true << false << 0 << 1 << 0 << "Volume 79%";
        QTest::newRow("volume up") << "Equals" << true << false << 0 << 1 << 0 << "Volume 110%";
        QTest::newRow("next slot twice") << "F7,,F7" << true << false << 0 << 3 << 0 << "Slot 3 \u00b7 Empty";
        QTest::newRow("previous slot from 1 wraps") << "F6" << true << false << 0 << 10 << 0 << "Slot 10";
        QTest::newRow("Escape while playing ends the game") << "Esc" << false << false << 0 << 1 << 0 << "";
        QTest::newRow("Escape on the main page resumes")
            << "P,Esc" << true << false << 0 << 1 << 0 << "Playing";
        QTest::newRow("Escape held acts once")
            << "P,Esc,Esc,Esc" << true << false << 0 << 1 << 0 << "Playing";
        QTest::newRow("Escape on a slot page: main page")
            << "P,Down,Return,Esc" << true << true << 0 << 1 << 0 << "Paused";
        QTest::newRow("saving from the save page stays there")
            << "P,Down,Return,,Return" << true << true << 1 << 1 << 1 << "Saved slot 1";
        QTest::newRow("loading from the load page resumes")
            << "P,Down,Return,,Return,,Esc,Down,,Down,Return,,Return" << true << false << 0 << 1 << 1
            << "Playing";
        QTest::newRow("loading an empty slot resumes and says so")
            << "P,Down,,Down,Return,,Return" << true << false << 0 << 1 << 0 << "Save state not found.";
        QTest::newRow("Quit to Library") << "P,Up,Return" << false << false << 0 << 1 << 0 << "";
    }
    void hotkeys()
    {
        QFETCH(QString, ticks);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, ""));
        const std::filesystem::path folder = session.stateFolder();
        bool running = true;
        for (const QString& tick : ticks.split(',')) {
            input.hold({});
            for (const QString& key : tick.split('+', Qt::SkipEmptyParts))
                input.keys[scancodeOf(key)] = true;
            input.nowNs += 1'000'000;
            running = session.tick();
            if (!running)
                break;
        }
        QTEST(running, "running");
        QTEST(session.running(), "running");
        QTEST(session.paused(), "paused");
        QTEST(session.playHud().pausePage, "page");
        QTEST(session.currentSlot(), "slot");
        QTEST(slotFileCount(folder), "slotFiles");
        QFETCH(QString, hint);
        QVERIFY2(QString::fromStdString(session.hudHint()).startsWith(hint), session.hudHint().c_str());
        if (!running)
            QVERIFY(std::filesystem::exists(folder / "auto.state"));
    }

    // With the binding store present only bound keys act as hotkeys (the
    // keypad's volume keys are fixed keys only); slot keys stay fixed.
    void hotkeysWithBindingStore_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("framesPerTick");
        QTest::newRow("bound minus") << "Minus"
                                     << "Volume 90%" << 0;
        QTest::newRow("keypad minus is not bound") << "KPMinus"
                                                   << "F5 save" << 0;
        QTest::newRow("slot key") << "F7"
                                  << "Slot 2" << 0;
        QTest::newRow("fast-forward while held") << "Tab"
                                                 << "F5 save" << 4;
    }
    void hotkeysWithBindingStore()
    {
        QFETCH(QString, key);
        QFETCH(int, framesPerTick);
        InputBindings bindings;
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, "still=1\n"));
        QVERIFY(input.tick(session));
        QVERIFY(input.tick(session, {scancodeOf(key)}));
        const std::uint64_t before = session.framesRun();
        QVERIFY(input.tick(session, {scancodeOf(key)}));
        QVERIFY(input.tick(session, {scancodeOf(key)}));
        QFETCH(QString, hint);
        QVERIFY2(QString::fromStdString(session.hudHint()).startsWith(hint), session.hudHint().c_str());
        QCOMPARE(int(session.framesRun() - before), 2 * framesPerTick);
        QCOMPARE(session.playHud().pauseKey, std::string("P"));
        QCOMPARE(session.playHud().fullscreenKey, std::string("F11"));
    }

    // The pad's hotkeys act only while the play window has the focus, also
    // once the controls dialog has had SDL keep the pad's state current in
    // the background.
    void padHotkeysNeedThePlayWindowFocused()
    {
        InputBindings bindings;
        bindings.prepare();
        VirtualGamepad pad; // attached first: a session opens the pad there is
        QVERIFY(pad.isValid());
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, "still=1\n"));
        SDL_Window* window = SDL_GetKeyboardFocus();
        QVERIFY(window);
        const auto tickWith = [&](const QList<int>& held) {
            pad.hold(held);
            return input.tick(session);
        };

        SDL_HideWindow(window);
        QVERIFY(tickWith({}));
        QVERIFY(!SDL_GetKeyboardFocus());
        QVERIFY(tickWith({SDL_GAMEPAD_BUTTON_GUIDE}));
        QVERIFY(!session.paused());
        SDL_ShowWindow(window);
        QVERIFY(tickWith({}));
        QVERIFY(tickWith({SDL_GAMEPAD_BUTTON_GUIDE}));
        QVERIFY(session.paused());
    }

    // Slot choice on real files: fill, then overwrite the oldest; unlimited
    // mode appends; quick load takes the newest; a stray huge number in a
    // file name changes nothing.
    void slotsOnDisk()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, ""));
        QVERIFY(input.tick(session));
        const std::filesystem::path folder = session.stateFolder();
        const auto slotFile = [&](int n) { return folder / ("slot" + std::to_string(n) + ".state"); };
        const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        for (int n = 1; n <= 10; ++n) {
            QVERIFY(session.quickSave());
            QCOMPARE(session.currentSlot(), n);
            // Slot 6 oldest, slot 3 newest.
            const int minutes = n == 6 ? 0 : n == 3 ? 50 : 10 + n;
            std::filesystem::last_write_time(slotFile(n), base + std::chrono::minutes(minutes));
        }
        QVERIFY(session.quickSave());
        QCOMPARE(session.currentSlot(), 6);
        std::filesystem::last_write_time(slotFile(6), base);

        QVERIFY(session.quickLoad());
        QCOMPARE(session.currentSlot(), 3);
        QCOMPARE(session.hudHint(), std::string("Loaded slot 3"));
        QVERIFY(session.playHud().slotLabels.size() >= 10);
        QVERIFY(session.playHud().slotLabels[0] != "Empty");

        QFile stray(QString::fromStdString((folder / "slot2000000000.state").string()));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();
        session.setUnlimitedSlots(true);
        QVERIFY(session.quickSave());
        QCOMPARE(session.currentSlot(), 11);
        QVERIFY(input.tick(session, {}, 1200));
        QCOMPARE(session.playHud().slotCount, 11);
        QVERIFY(session.quickLoad());
        QCOMPARE(session.currentSlot(), 11);

        QVERIFY(!session.loadSlot(12));
        QCOMPARE(session.hudHint(), std::string("Save state not found."));
        session.saveSlot(500);
        QCOMPARE(session.currentSlot(), 400);

        session.setAutoSave(false);
        session.end();
        QVERIFY(!std::filesystem::exists(folder / "auto.state"));
    }

    // A load from the pause panel that fails leaves the game as it was
    // before the attempt (also when the core took in part of the file
    // before refusing it), and the player reads why; the panel closes and
    // the game goes on.
    void failedLoadKeepsTheGame_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("hint");
        QTest::newRow("a file the core refuses") << 4 << "Core refused to load this save state.";
        QTest::newRow("an empty slot") << 3 << "Save state not found.";
    }
    void failedLoadKeepsTheGame()
    {
        QFETCH(int, slot);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, "partial_load=1\nstate=64\n"));
        for (int i = 0; i < 5; ++i)
            QVERIFY(input.tick(session, {}, 20));
        QVERIFY(session.saveSlot(1));
        // Random bytes of a real state's size over slot 4.
        QFile junk(paths::fromFs(session.stateFolder() / "slot4.state"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        QByteArray bytes(64, '\0');
        for (char& byte : bytes)
            byte = char(QRandomGenerator::global()->bounded(256));
        bytes[6] = 0x55; // never a frame count this game reaches
        QVERIFY(junk.write(bytes) == bytes.size());
        junk.close();

        auto frame = loadedCoreSymbol<uint64_t (*)()>(testCorePath("vesmira_testcore"), "testcore_frame");
        QVERIFY(frame);
        const uint64_t before = frame();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save state (rejected|missing)"));
        // Pause, "Load State", down to the slot, Return.
        QVERIFY(input.tick(session, {scancodeOf("P")}));
        for (const char* key : {"Down", "Down", "Return"}) {
            QVERIFY(input.tick(session, {scancodeOf(key)}));
            QVERIFY(input.tick(session));
        }
        for (int i = 1; i < slot; ++i) {
            QVERIFY(input.tick(session, {scancodeOf("Down")}));
            QVERIFY(input.tick(session));
        }
        QCOMPARE(session.playHud().pausePage, 2);
        QVERIFY(input.tick(session, {scancodeOf("Return")}));
        QVERIFY(!session.paused());
        QCOMPARE(session.currentSlot(), slot);
        QCOMPARE(frame(), before);
        QTEST(QString::fromStdString(session.hudHint()), "hint");
        QTEST(QString::fromStdString(session.playHud().message), "hint");
        // The game goes on from where it was.
        const std::uint64_t runBefore = session.framesRun();
        QVERIFY(input.tick(session, {}, 20));
        QVERIFY(session.framesRun() > runBefore);
        QCOMPARE(frame(), before + (session.framesRun() - runBefore));
        QVERIFY(session.running());
    }

    // A screenshot is written whole or not at all, and never over an
    // earlier one: a shot in the same second as another gets a name of its
    // own, and a disk that fills up leaves no cut file behind.
    void screenshotsAreWholeAndKept()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QString rom;
        QVERIFY(start(session, "width=256\nheight=240\n", &rom));
        QVERIFY(input.tick(session));
        const QDir shots(paths::screenshotsDir());
        const QString stem = QFileInfo(rom).completeBaseName();
        const auto listed = [&] { return shots.entryList({stem + "_*"}, QDir::Files); };

        // Earlier shots under the names of this second and the next two.
        const QDateTime now = QDateTime::currentDateTime();
        QStringList earlier;
        for (int s = 0; s < 3; ++s) {
            const QString name =
                QString::fromStdString(overlay::screenshotFileName(stem.toStdString(), now.addSecs(s)));
            QFile file(shots.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("an earlier shot");
            earlier << name;
        }
        QVERIFY(session.screenshot());
        QVERIFY(session.screenshot());
        const QStringList after = listed();
        QCOMPARE(after.size(), 5);
        for (const QString& name : after) {
            if (earlier.contains(name)) {
                QFile file(shots.filePath(name));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QCOMPARE(file.readAll(), QByteArray("an earlier shot"));
                continue;
            }
            SDL_Surface* picture = SDL_LoadBMP(shots.filePath(name).toUtf8().constData());
            QVERIFY2(picture, qPrintable(name));
            QCOMPARE(QSize(picture->w, picture->h), QSize(256, 240));
            SDL_DestroySurface(picture);
        }

        {
            test::FileSizeLimit fullDisk(98304);
            QVERIFY(!session.screenshot());
        }
        QCOMPARE(session.hudHint(), std::string("Screenshot failed"));
        QCOMPARE(listed(), after);
    }

    // A slot that cannot be written says so in the overlay, with what to
    // do; the slot's earlier file stays as it was.
    void slotWriteFailureIsShown()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, ""));
        QVERIFY(input.tick(session));
        QVERIFY(session.saveSlot(1));
        const std::filesystem::path folder = session.stateFolder();
        const QString folderText = paths::fromFs(folder);
        const auto slotBytes = [&] {
            QFile file(paths::fromFs(folder / "slot1.state"));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = slotBytes();
        QVERIFY(!before.isEmpty());
        QVERIFY(QFile::setPermissions(folderText, QFile::ReadOwner | QFile::ExeOwner));
        {
            test::ObeyFilePermissions obey;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save state write failed"));
            QVERIFY(input.tick(session, {}, 20));
            QVERIFY(!session.saveSlot(1));
        }
        QFile::setPermissions(folderText, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(session.hudHint(),
                 std::string("Save state not written. Free disk space or check the states folder."));
        QCOMPARE(slotBytes(), before);
        QVERIFY(session.running());
    }

    // While the pointer rests on the pause panel the arrow keys move the
    // selection; hovering takes it only when the pointer moves.
    void pausePanelHoverFollowsPointerMoves()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, "still=1\n"));
        QVERIFY(input.tick(session));
        const QPoint saveState = pauseItemPoint(1);
        const QPoint quit = pauseItemPoint(3);
        QVERIFY(saveState.y() > 0 && quit.y() > 0);

        // Paused with the pointer already resting on a row: Resume stays selected.
        QVERIFY(pushPointer(SDL_EVENT_MOUSE_MOTION, saveState));
        QVERIFY(input.tick(session));
        QVERIFY(input.tick(session, {scancodeOf("P")}));
        QVERIFY(input.tick(session));
        QCOMPARE(session.playHud().pauseSelection, 0);

        QVERIFY(input.tick(session, {scancodeOf("Down")}));
        QVERIFY(input.tick(session, {scancodeOf("Down")}));
        QVERIFY(input.tick(session));
        QVERIFY(input.tick(session, {scancodeOf("Down")}));
        for (int i = 0; i < 20; ++i)
            QVERIFY(input.tick(session));
        QCOMPARE(session.playHud().pauseSelection, 2);

        QVERIFY(pushPointer(SDL_EVENT_MOUSE_MOTION, quit));
        QVERIFY(input.tick(session));
        QCOMPARE(session.playHud().pauseSelection, 3);
        QVERIFY(input.tick(session, {scancodeOf("Up")}));
        QVERIFY(input.tick(session));
        QCOMPARE(session.playHud().pauseSelection, 2);
        QVERIFY(session.paused());
    }

    // A click on the play window while the game runs is dropped: it does not
    // act on the pause panel once the game is paused.
    void clickWhilePlayingIsDropped()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, "still=1\n"));
        QVERIFY(input.tick(session));
        const QPoint quit = pauseItemPoint(3);
        QVERIFY(quit.y() > 0);
        QVERIFY(pushPointer(SDL_EVENT_MOUSE_BUTTON_DOWN, quit));
        QVERIFY(input.tick(session));
        QVERIFY(input.tick(session, {scancodeOf("P")}));
        for (int i = 0; i < 5; ++i)
            QVERIFY(input.tick(session));
        QVERIFY(session.running());
        QVERIFY(session.paused());

        // The same click made while paused quits.
        QVERIFY(pushPointer(SDL_EVENT_MOUSE_BUTTON_DOWN, quit));
        QVERIFY(!input.tick(session));
        QVERIFY(!session.running());
    }

    // A double or triple click on a row of the pause panel acts as its
    // first press alone: "Save State" and "Load State" open their page, and
    // the later presses act on nothing there, whatever slot cell came to lie
    // under the pointer (the panel scales with the window, so the rows lie
    // over cells at every size). No slot file changes, and the game's state
    // is never replaced by a slot's.
    void pausePanelRowsByMultipleClicks_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("least window, 160 x 164") << QSize(160, 164);
        QTest::newRow("two screens, 256 x 384") << QSize(256, 384);
        QTest::newRow("480 x 432") << QSize(480, 432);
        QTest::newRow("512 x 448") << QSize(512, 448);
        QTest::newRow("768 x 672") << QSize(768, 672);
    }
    void pausePanelRowsByMultipleClicks()
    {
        QFETCH(QSize, size);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        startWithTenSlots(session, input, size);
        if (QTest::currentTestFailed())
            return;
        const std::filesystem::path folder = session.stateFolder();
        const QMap<QString, QByteArray> saved = slotFiles(folder);
        auto frame = loadedCoreSymbol<uint64_t (*)()>(testCorePath("vesmira_testcore"), "testcore_frame");
        QVERIFY(frame);

        PlayHud paused;
        paused.paused = true;
        const int area = size.height() - PlayMenu::BarHeight;
        const hud::PanelLayout layout = hud::pausePanelLayout(paused, size.width(), area);
        const auto rowPoint = [&](int row, bool rightHalf) {
            const hud::PanelEntry& entry = layout.entries[size_t(row)];
            const int x = layout.panel.x + entry.box.x + entry.box.width * (rightHalf ? 3 : 1) / 4;
            return QPoint(x, PlayMenu::BarHeight + layout.panel.y + entry.box.y + entry.box.height / 2);
        };

        struct Row
        {
            int row;
            bool staysPaused;
            int page;
        };
        // "Save State", "Load State", "Resume"; "Quit to Library" last.
        for (const Row& row : {Row{1, true, 1}, Row{2, true, 2}, Row{0, false, 0}}) {
            for (const Uint8 clicks : {2, 3}) {
                for (const bool rightHalf : {false, true}) {
                    const QByteArray what = QByteArray::number(row.row) +
                                            (rightHalf ? " right, " : " left, ") +
                                            QByteArray::number(clicks) + " clicks";
                    if (!session.paused()) {
                        QVERIFY(input.tick(session, {scancodeOf("P")}));
                        QVERIFY(input.tick(session));
                    }
                    QVERIFY(session.paused());
                    QCOMPARE(session.playHud().pausePage, 0);
                    const QPoint at = rowPoint(row.row, rightHalf);
                    QVERIFY(pushPointer(SDL_EVENT_MOUSE_MOTION, at));
                    QVERIFY(input.tick(session));
                    const std::uint64_t runBefore = session.framesRun();
                    const std::uint64_t frameBefore = frame();
                    for (Uint8 press = 1; press <= clicks; ++press) {
                        QVERIFY(pushPointer(SDL_EVENT_MOUSE_BUTTON_DOWN, at, press));
                        QVERIFY(input.tick(session, {}, 5));
                    }
                    QVERIFY2(session.paused() == row.staysPaused, what.constData());
                    QVERIFY2(session.playHud().pausePage == row.page, what.constData());
                    QVERIFY2(slotFiles(folder) == saved, what.constData());
                    QVERIFY2(frame() == frameBefore + (session.framesRun() - runBefore), what.constData());
                    if (session.paused() && session.playHud().pausePage != 0) {
                        QVERIFY(input.tick(session, {scancodeOf("Esc")}));
                        QVERIFY(input.tick(session));
                    }
                }
            }
        }

        QVERIFY(input.tick(session, {scancodeOf("P")}));
        QVERIFY(input.tick(session));
        QVERIFY(session.paused());
        const QPoint quit = rowPoint(3, false);
        QVERIFY(pushPointer(SDL_EVENT_MOUSE_BUTTON_DOWN, quit));
        QVERIFY(!input.tick(session, {}, 5));
        QVERIFY(pushPointer(SDL_EVENT_MOUSE_BUTTON_DOWN, quit, 2));
        QVERIFY(!input.tick(session, {}, 5));
        QVERIFY(!session.running());
        QCOMPARE(slotFiles(folder), saved);
    }

    // The rest of a click stays the rest of it whatever comes between its
    // presses: a press of another button (which the window system counts
    // apart), a change of the window's size that moves the slot cells under
    // the pointer (after a first press that saved and left the save page
    // open), or nothing at all, when the presses arrive together in one tick:
    // the click acts as its first press alone, and no other slot is written.
    void restOfAClickWhateverComesBetween_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("a right press") << "right";
        QTest::newRow("a middle press") << "middle";
        QTest::newRow("a resize, on the save page") << "resize";
        QTest::newRow("nothing: one tick for both presses") << "none";
    }
    void restOfAClickWhateverComesBetween()
    {
        QFETCH(QString, between);
        PlaySession session;
        ManualInput input;
        input.attach(session);
        const QSize small(256, 384), big(768, 672);
        startWithTenSlots(session, input, small);
        if (QTest::currentTestFailed())
            return;
        const std::filesystem::path folder = session.stateFolder();
        QMap<QString, QByteArray> saved = slotFiles(folder);
        QVERIFY(input.tick(session, {scancodeOf("P")}));
        QVERIFY(input.tick(session));
        QVERIFY(session.paused());

        PlayHud hud;
        hud.paused = true;
        const auto hit = [&](QSize size, int page, QPoint at) {
            hud.pausePage = page;
            return hud::hitTest(hud, size.width(), size.height() - PlayMenu::BarHeight, at.x(),
                                at.y() - PlayMenu::BarHeight);
        };
        const auto press = [&](QPoint at, Uint8 clicks, Uint8 button = SDL_BUTTON_LEFT) {
            QVERIFY(pushPointer(SDL_EVENT_MOUSE_BUTTON_DOWN, at, clicks, button));
        };
        const auto tick = [&] { QVERIFY(input.tick(session, {}, 5)); };

        if (between == "resize") {
            // A point on one slot cell at the small size and on another at
            // the big one.
            QPoint at(-1, -1);
            for (int y = 0; y < small.height() && at.x() < 0; y += 2) {
                for (int x = 0; x < small.width() && at.x() < 0; x += 2) {
                    const int here = hit(small, 1, {x, y}), there = hit(big, 1, {x, y});
                    if (here >= 10 && here < 20 && there >= 10 && there < 20 && there != here)
                        at = {x, y};
                }
            }
            QVERIFY(at.x() >= 0);
            const QString first = QStringLiteral("slot%1.state").arg(hit(small, 1, at) - 9);
            QVERIFY(saved.contains(first));
            press(pauseItemPoint(1), 1);
            tick();
            QCOMPARE(session.playHud().pausePage, 1);
            QVERIFY(pushPointer(SDL_EVENT_MOUSE_MOTION, at));
            tick();
            press(at, 1);
            tick();
            QCOMPARE(session.playHud().pausePage, 1);
            QVERIFY(slotFiles(folder)[first] != saved[first]);
            saved[first] = slotFiles(folder)[first];
            SDL_SetWindowSize(playWindow(), big.width(), big.height());
            SDL_SyncWindow(playWindow());
            tick();
            QCOMPARE(playWindowSize(), big);
            press(at, 2);
            tick();
        } else {
            // "Save State", over the right column of slot cells; in one
            // tick, at its foot, with the second press on "Load State" a
            // few pixels lower.
            const QPoint load = pauseItemPoint(2) + QPoint(small.width() / 4, 0);
            const QPoint at =
                between == "none" ? load - QPoint(0, 10) : pauseItemPoint(1) + QPoint(small.width() / 4, 0);
            QCOMPARE(hit(small, 0, at), 1);
            QVERIFY(hit(small, 1, at) >= 10);
            press(at, 1);
            if (between == "none") {
                QCOMPARE(hit(small, 0, load), 2);
                press(load, 2);
                tick();
            } else {
                tick();
                QCOMPARE(session.playHud().pausePage, 1);
                press(at, 1, between == "right" ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE);
                tick();
                press(at, 2);
                tick();
            }
        }
        QVERIFY(session.paused());
        QCOMPARE(session.playHud().pausePage, 1);
        QCOMPARE(slotFiles(folder), saved);
    }

    // With the play window's menu open a tick only presents: no frame runs
    // and no hotkey acts; Escape closes the menu and the game goes on.
    void menuOpenHoldsTheGame()
    {
        PlaySession session;
        ManualInput input;
        input.attach(session);
        QVERIFY(start(session, ""));
        QVERIFY(input.tick(session));
        const std::uint64_t frames = session.framesRun();

        const MenuRect title = PlayMenu().titleRect();
        SDL_Event click{};
        click.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
        click.button.button = SDL_BUTTON_LEFT;
        click.button.down = true;
        click.button.x = float(title.x + 2);
        click.button.y = float(title.y + 2);
        QVERIFY(SDL_PushEvent(&click));
        for (int i = 0; i < 50; ++i)
            QVERIFY(input.tick(session, {scancodeOf("F5")}, 5));
        QCOMPARE(session.framesRun(), frames);
        QCOMPARE(slotFileCount(session.stateFolder()), 0);

        SDL_Event escape{};
        escape.type = SDL_EVENT_KEY_DOWN;
        escape.key.scancode = SDL_SCANCODE_ESCAPE;
        escape.key.down = true;
        QVERIFY(SDL_PushEvent(&escape));
        QVERIFY(input.tick(session, {}, 20));
        QVERIFY(session.running());
        QVERIFY(input.tick(session, {}, 20));
        QVERIFY(session.framesRun() > frames);
    }
};

VESMIRA_TEST_MAIN(PlaySessionTest)
#include "tst_playsession.moc"
