#include "foundation/paths.h"
#include "host/libretrohost.h"
#include "host/sdlaudio.h"
#include "host/sdlinput.h"
#include "host/sdlvideo.h"
#include "support/refusedcalls/refusedcalls.h"
#include "support/rowinchild.h"
#include "support/testcorefixture.h"
#include "support/testenvironment.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

#include <clocale>
#include <sys/stat.h>

using vesmira::LibretroHost;
using vesmira::paths::toFs;
using vesmira::test::loadedCoreSymbol;
using vesmira::test::testCorePath;
using vesmira::test::writeTestScript;

class LibretroHostTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString script(const QByteArray& text, const QString& name = QStringLiteral("game.vtc"))
    {
        return writeTestScript(dir.path(), name, text);
    }

    static quint64 coreFrame(const QString& core = testCorePath())
    {
        auto frame = loadedCoreSymbol<uint64_t (*)()>(core, "testcore_frame");
        return frame ? frame() : ~0ull;
    }

private slots:
    // The loader's reasons are compared as they read untranslated.
    void initTestCase() { setlocale(LC_MESSAGES, "C"); }

    void loadCoreFailures_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QByteArray>("startupFault"); // asked of the test core through the environment
        // The loader's own reason, without the path it repeats.
        const QString missing = dir.path() + "/absent_libretro.so";
        QTest::newRow("no such file") << missing
                                      << "Could not load core: " + missing +
                                             " (cannot open shared object file: No such file or directory)"
                                      << QByteArray();
        const QString text = script("not a library", "text_libretro.so");
        QTest::newRow("not a library")
            << text << "Could not load core: " + text + " (file too short)" << QByteArray();
        // The library a core needs is what the user has to install.
        const QString needy = testCorePath("vesmira_testcore_missingdep");
        QTest::newRow("a library it needs is missing")
            << needy
            << "Could not load core: " + needy +
                   " (libvesmira_testcore_dependency.so: cannot open shared object file: No such file or "
                   "directory)"
            << QByteArray();
        QTest::newRow("required export missing") << testCorePath("vesmira_testcore_nomemorysize")
                                                 << "Missing symbol: retro_get_memory_size" << QByteArray();
        QTest::newRow("API version 2")
            << testCorePath("vesmira_testcore_api2") << "Unsupported libretro API version" << QByteArray();
        // Refused with a reason, never thrown at the caller.
        QTest::newRow("empty path") << QString() << "Could not load core:  (no core file was given)"
                                    << QByteArray();
        QTest::newRow("a folder") << dir.path()
                                  << "Could not load core: " + dir.path() +
                                         " (cannot read file data: Is a directory)"
                                  << QByteArray();
        QTest::newRow("crashes as it starts")
            << testCorePath() << "The emulator core crashed while starting." << QByteArray("init");
    }

    // A core that cannot start is not loaded, no callback reaches the host
    // any more, and the same host plays with another core next.
    void loadCoreFailures()
    {
        QFETCH(QString, core);
        QFETCH(QString, error);
        QFETCH(QByteArray, startupFault);
        if (!startupFault.isEmpty())
            VESMIRA_ROW_IN_CHILD();
        LibretroHost host;
        qputenv("VESMIRA_TESTCORE_FAULT", startupFault);
        if (!startupFault.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core raised"));
        const bool loaded = host.loadCore(toFs(core));
        qunsetenv("VESMIRA_TESTCORE_FAULT");
        QVERIFY(!loaded);
        QCOMPARE(QString::fromStdString(host.lastError()), error);
        QVERIFY(!host.coreLoaded());
        QVERIFY(!host.faulted());
        QCOMPARE(LibretroHost::active, nullptr);
        // A refused library is closed again; a crashed one stays, as code of
        // it may still be referenced.
        QCOMPARE(loadedCoreSymbol<void (*)()>(core, "retro_init") != nullptr, !startupFault.isEmpty());

        QVERIFY(host.loadCore(toFs(testCorePath())));
        QVERIFY(host.loadGame(toFs(script("fps=60\n", "next.vtc"))));
        QVERIFY(host.runFrame());
        QCOMPARE(coreFrame(), 1u);
    }

    void loadGameFailures_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QString>("error");
        const QString absent = dir.path() + "/absent.vtc";
        QTest::newRow("no core") << QString() << absent << "No core loaded";
        QTest::newRow("unreadable ROM") << testCorePath() << absent << "Could not read ROM: " + absent;
        // A core that opens the file itself gets only the path and refuses.
        QTest::newRow("full-path core, no file")
            << testCorePath("vesmira_testcore_fullpath") << absent << "Core rejected ROM: " + absent;
        const QString rejected = script("reject=1\n", "rejected.vtc");
        QTest::newRow("core refuses") << testCorePath() << rejected << "Core rejected ROM: " + rejected;

        // What sits where a ROM should be is looked at before it is opened
        // for reading: a folder named like a ROM is no file, and a FIFO would
        // block the open until someone writes to it.
        const QString folder = dir.path() + "/Some Game.vtc";
        QDir().mkpath(folder);
        const QString fifo = dir.path() + "/Piped Game.vtc";
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        for (const char* core : {"vesmira_testcore", "vesmira_testcore_fullpath"}) {
            QTest::addRow("folder named like a ROM, %s", core)
                << testCorePath(core) << folder << "Not a ROM file: " + folder;
            QTest::addRow("FIFO named like a ROM, %s", core)
                << testCorePath(core) << fifo << "Not a ROM file: " + fifo;
        }
        // A sparse file: as large as it claims, without the disk space.
        const QString huge = dir.path() + "/Huge Game.vtc";
        QFile hugeFile(huge);
        QVERIFY(hugeFile.open(QIODevice::WriteOnly) && hugeFile.resize(qint64(3) << 30));
        hugeFile.close();
        QTest::newRow("larger than a core loads from memory")
            << testCorePath() << huge
            << "ROM too large to load: " + huge + " (3072 MB; a core takes at most 1024 MB from memory)";
    }

    void loadGameFailures()
    {
        QFETCH(QString, core);
        QFETCH(QString, rom);
        QFETCH(QString, error);
        LibretroHost host;
        if (!core.isEmpty())
            QVERIFY(host.loadCore(toFs(core)));
        QVERIFY(!host.loadGame(toFs(rom)));
        QCOMPARE(QString::fromStdString(host.lastError()), error);
        QVERIFY(!host.gameLoaded());
        // The core stays loaded for another try.
        QCOMPARE(host.coreLoaded(), !core.isEmpty());
    }

    void lifeCycle()
    {
        LibretroHost host;
        QVERIFY(host.runFrame()); // nothing loaded: nothing happens
        QVERIFY(host.reset());
        QVERIFY(host.loadCore(toFs(testCorePath())));
        QCOMPARE(LibretroHost::active, &host);
        QVERIFY(host.loadGame(toFs(script("fps=50\n"))));
        for (int i = 0; i < 3; ++i)
            QVERIFY(host.runFrame());
        QCOMPARE(coreFrame(), 3u);
        QVERIFY(host.reset());
        QCOMPARE(coreFrame(), 0u);

        // Loading a core again unloads the running one first.
        QVERIFY(host.loadCore(toFs(testCorePath())));
        QVERIFY(!host.gameLoaded());
        QVERIFY(host.coreLoaded());
        host.unload();
        host.unload();
        QVERIFY(!host.coreLoaded());
        QCOMPARE(LibretroHost::active, nullptr);
        QVERIFY(!loadedCoreSymbol<void (*)()>(testCorePath(), "retro_init"));
    }

    // A core's report of 0 (or 1.0 or less) keeps what the host knew before;
    // so does a zero width or height.
    void timingAndGeometry()
    {
        LibretroHost host;
        QCOMPARE(host.fps(), 60.0);
        QCOMPARE(host.sampleRate(), 32768.0);
        QCOMPARE(host.baseWidth(), 240u);
        QCOMPARE(host.baseHeight(), 160u);
        QVERIFY(host.loadCore(toFs(testCorePath())));
        QVERIFY(host.loadGame(toFs(script("fps=50\nrate=22050\nwidth=320\nheight=200\n"))));
        QCOMPARE(host.fps(), 50.0);
        QCOMPARE(host.sampleRate(), 22050.0);
        QVERIFY(host.loadCore(toFs(testCorePath())));
        QVERIFY(host.loadGame(toFs(script("fps=0\nrate=1\nwidth=0\nheight=224\n"))));
        QCOMPARE(host.fps(), 50.0);
        QCOMPARE(host.sampleRate(), 22050.0);
        QCOMPARE(host.baseWidth(), 320u);
        QCOMPARE(host.baseHeight(), 224u);
    }

    void callbacksReachAttachedOutputs_data()
    {
        QTest::addColumn<QByteArray>("audio");
        QTest::newRow("sample batches") << QByteArray("batch");
        QTest::newRow("single samples") << QByteArray("single");
    }

    // Pictures (with their pixel format and row pitch) and sound reach the
    // play window and the audio stream; a repeated frame keeps the picture.
    void callbacksReachAttachedOutputs()
    {
        QFETCH(QByteArray, audio);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QVERIFY(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_AUDIO));
        vesmira::SdlVideo video;
        vesmira::SdlAudio sound;
        vesmira::SdlInput input;
        LibretroHost host;
        host.setVideo(&video);
        host.setAudio(&sound);
        host.setInput(&input);
        QVERIFY(host.loadCore(toFs(testCorePath())));
        QVERIFY(host.loadGame(toFs(script("format=1\nrate=44100\ndupe=1\naudio=" + audio + "\n"))));
        QVERIFY2(video.create("test", int(host.baseWidth()), int(host.baseHeight())), SDL_GetError());
        QVERIFY(sound.open(int(host.sampleRate())));
        SDL_PauseAudioStreamDevice(sound.stream());
        for (int i = 0; i < 4; ++i)
            QVERIFY(host.runFrame());
        // 4 frames of 735 stereo 16-bit samples.
        QCOMPARE(SDL_GetAudioStreamQueued(sound.stream()), 4 * 735 * 4);

        const QString shot = dir.path() + "/shot-" + QTest::currentDataTag() + ".bmp";
        QVERIFY(video.captureScreenshot(shot.toStdString()));
        const QImage picture(shot);
        QCOMPARE(picture.size(), QSize(256, 240));
        // Frame 4 was a repeat: the picture is still frame 3's.
        for (QPoint at : {QPoint(0, 0), QPoint(100, 37), QPoint(255, 239)}) {
            const QRgb expected = 0xFF000000u | (((at.x() + 3) & 0xFF) << 16) | ((at.y() & 0xFF) << 8) | 0x40;
            QCOMPARE(picture.pixel(at), expected);
        }
        host.unload();
        sound.close();
        video.destroy();
    }

    void shutdownRequest()
    {
        LibretroHost host;
        QVERIFY(host.loadCore(toFs(testCorePath())));
        QVERIFY(host.loadGame(toFs(script("shutdown=3\n"))));
        host.runFrame();
        host.runFrame();
        QVERIFY(!host.shutdownRequested());
        host.runFrame();
        QVERIFY(host.shutdownRequested());
        host.unload();
        QVERIFY(!host.shutdownRequested());
    }

    void faultInGuardedCall_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<QByteArray>("kind");
        for (const char* point : {"load", "av_info", "run", "reset", "serialize", "unserialize"})
            for (const char* kind : {"segv", "throw", "abort"})
                QTest::addRow("%s, %s", point, kind) << QByteArray(point) << QByteArray(kind);
        QTest::newRow("run, fpe") << QByteArray("run") << QByteArray("fpe");
    }

    // The process survives, the call answers false, the crashed core is never
    // called again (its battery save is the host's copy from after the last
    // call that completed, never read after the fault), and a fresh host plays.
    void faultInGuardedCall()
    {
        VESMIRA_ROW_IN_CHILD();
        QFETCH(QByteArray, point);
        QFETCH(QByteArray, kind);
        QTemporaryDir saves;
        const QString rom = script("sram=64\nfault=" + point + "\nfault_kind=" + kind + "\nfault_frame=2\n");
        const QString state = dir.path() + "/state.bin";

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core (raised|threw)"));
        {
            LibretroHost host;
            host.setDirectories(toFs(dir.path()), toFs(saves.path()));
            QVERIFY(host.loadCore(toFs(testCorePath())));
            bool survived = false;
            if (point == "load" || point == "av_info") {
                survived = host.loadGame(toFs(rom));
                QCOMPARE(QString::fromStdString(host.lastError()), "Core rejected ROM: " + rom);
            } else {
                QVERIFY(host.loadGame(toFs(rom)));
                if (point == "run")
                    survived = host.runFrame() && host.runFrame();
                else if (point == "reset")
                    survived = host.reset();
                else if (point == "serialize")
                    survived = host.saveState(toFs(state));
                else
                    survived = host.saveState(toFs(state)) && host.loadState(toFs(state));
            }
            QVERIFY(!survived);
            QVERIFY(host.faulted());
            QVERIFY(!host.gameLoaded());
            const quint64 framesBefore = coreFrame();
            QVERIFY(!host.runFrame());
            QVERIFY(!host.reset());
            QVERIFY(!host.saveState(toFs(dir.path() + "/other.bin")));
            QCOMPARE(coreFrame(), framesBefore);
            host.unload();
            QVERIFY(!host.faulted());
            QCOMPARE(LibretroHost::active, nullptr);
        }
        if (point == "load" || point == "av_info") {
            QVERIFY(QDir(saves.path()).isEmpty());
        } else {
            QFile srm(saves.path() + "/game.srm");
            QVERIFY(srm.open(QIODevice::ReadOnly));
            QByteArray battery(64, '\0');
            battery[0] = char(point == "run"); // frames played: the first ran, the second faulted
            QCOMPARE(srm.readAll(), battery);
        }

        LibretroHost next;
        QVERIFY(next.loadCore(toFs(testCorePath())));
        QVERIFY(next.loadGame(toFs(script("fps=60\n", "next.vtc"))));
        QVERIFY(next.runFrame());
        QVERIFY(next.runFrame());
        QCOMPARE(coreFrame(), 2u);
    }

    // A copy of a core whose code faulted is never called again: the loader
    // would hand it out once more for the same file, with a lock it still
    // holds or a static it was making, and the next start would wait on that
    // for ever. Each start after a crash gets a fresh copy of the library,
    // also after the fresh copy crashed too; the copies leave no file behind
    // and a copy that is closed no open descriptor. A fresh copy the loader
    // keeps in memory after its close serves the starts that follow, as the
    // library itself would: every start does not add one. When no fresh copy
    // can be made, the start fails with words that say to restart the
    // program. Each row runs in a child of its own, bounded, since the old
    // way froze.
    void crashedCopyIsNeverCalledAgain_data()
    {
        QTest::addColumn<QByteArray>("startupKind"); // a fault in retro_init, asked through the environment
        QTest::addColumn<QByteArray>("script");      // else a fault in this game's frame
        QTest::addColumn<bool>("freshCopyRefused");
        QTest::addColumn<QString>("core");
        const QString core = testCorePath();
        QTest::newRow("start-up, holding its own lock")
            << QByteArray("locked") << QByteArray() << false << core;
        QTest::newRow("start-up, in a static's initialiser")
            << QByteArray("static_init") << QByteArray() << false << core;
        QTest::newRow("frame, holding its own lock")
            << QByteArray() << QByteArray("fault=run\nfault_kind=locked\nfault_frame=2\n") << false << core;
        QTest::newRow("no fresh copy can be made") << QByteArray("locked") << QByteArray() << true << core;
        QTest::newRow("a core the loader keeps in memory once opened")
            << QByteArray("locked") << QByteArray() << false << testCorePath("vesmira_testcore_nodelete");
    }
    void crashedCopyIsNeverCalledAgain()
    {
        VESMIRA_ROW_IN_CHILD();
        QFETCH(QByteArray, startupKind);
        QFETCH(QByteArray, script);
        QFETCH(bool, freshCopyRefused);
        QFETCH(QString, core);
        const bool keptInMemory = core != testCorePath();
        const auto openDescriptors = [] { return QDir("/proc/self/fd").count(); };
        // Where a copy of the library could have been put: beside it, or in
        // the user's runtime folder.
        const auto entries = [&core] {
            return QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot) +
                   QDir(QFileInfo(core).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        };
        const qsizetype descriptorsBefore = openDescriptors();
        const QStringList entriesBefore = entries();

        for (int crash = 0; crash < (freshCopyRefused ? 1 : 2); ++crash) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Core raised"));
            LibretroHost host;
            if (!startupKind.isEmpty()) {
                qputenv("VESMIRA_TESTCORE_FAULT", "init");
                qputenv("VESMIRA_TESTCORE_FAULT_KIND", startupKind);
                QVERIFY(!host.loadCore(toFs(core)));
                qunsetenv("VESMIRA_TESTCORE_FAULT");
                qunsetenv("VESMIRA_TESTCORE_FAULT_KIND");
                QCOMPARE(host.lastError(), std::string("The emulator core crashed while starting."));
            } else {
                QVERIFY2(host.loadCore(toFs(core)), host.lastError().c_str());
                QVERIFY(host.loadGame(toFs(this->script(script))));
                QVERIFY(host.runFrame());
                QVERIFY(!host.runFrame());
            }
        }

        if (freshCopyRefused) {
            vesmira::test::RefusedCalls refused({{VesmiraMemoryFile, ENOSYS}});
            LibretroHost host;
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^dlopen failed"));
            QVERIFY(!host.loadCore(toFs(core)));
            QCOMPARE(
                QString::fromStdString(host.lastError()),
                "The emulator core crashed earlier in this session, and no fresh copy of it could be made "
                "(Function not implemented). Quit and start Vesmira again to play games with this core.");
            QVERIFY(!host.coreLoaded());
        }
        for (int game = 0; game < 3; ++game) {
            LibretroHost host;
            QVERIFY2(host.loadCore(toFs(core)), host.lastError().c_str());
            QVERIFY(host.loadGame(toFs(this->script("fps=60\n", "after.vtc"))));
            QVERIFY(host.runFrame());
            QVERIFY(host.runFrame());
            QCOMPARE(coreFrame(core), 2u);
            host.unload();
        }
        // Only the copies that stay in memory keep the descriptor their name
        // refers to: the crashed fresh copy, and the one kept after its close.
        QCOMPARE(openDescriptors(), descriptorsBefore + (freshCopyRefused ? 0 : 1) + (keptInMemory ? 1 : 0));
        QCOMPARE(entries(), entriesBefore);
    }
};

VESMIRA_TEST_MAIN(LibretroHostTest)
#include "tst_libretrohost.moc"
