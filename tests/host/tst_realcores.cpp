/*
 * Drives real libretro cores through LibretroHost with generated ROMs and checks pictures, sound,
 * battery saves and save states. Each test looks up its core first and skips when it is not
 * installed, then loads the core, loads a game and runs frames. Beside the host, the tests fetch
 * entry points from the same loaded library, to put their own callbacks in place or to read the
 * core's memory and state directly. That gives a second view to compare with what the host reports
 * or writes to disk. The ROMs, saves and states live in one temporary directory shared by the
 * tests.
 */
#include "foundation/paths.h"
#include "host/libretrohost.h"
#include "support/romgenerator.h"
#include "support/testcorefixture.h"
#include "support/testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using vesmira::LibretroHost;
using vesmira::paths::toFs;
using vesmira::test::loadedCoreSymbol;
using vesmira::test::realCorePath;

namespace {

// What the core sent during the frames, seen beside the host.
struct Delivered
{
    // Static because libretro callbacks are plain function pointers without a user argument. The
    // totals therefore outlive a test row and have to be reset before each measurement.
    static inline int frames = 0;
    static inline int pictures = 0;
    static inline unsigned width = 0, height = 0;
    static inline size_t pitch = 0;
    static inline quint64 audioFrames = 0;

    static void reset() { frames = pictures = 0, width = height = 0, pitch = 0, audioFrames = 0; }
    // A libretro core may pass null to say that the previous picture is repeated. Such a call
    // counts as a frame but not as a picture, and the last known size and pitch stay.
    static void video(const void* data, unsigned w, unsigned h, size_t p)
    {
        ++frames;
        if (!data)
            return;
        ++pictures;
        width = w, height = h, pitch = p;
    }
    static void sample(int16_t, int16_t) { ++audioFrames; }
    // The count is in stereo frames, not single values, so it adds up with the one-frame calls to
    // sample(). The return value tells the core that everything was consumed.
    static size_t batch(const int16_t*, size_t count)
    {
        audioFrames += count;
        return count;
    }
};

// Any kind other than "nes" and "gb" yields a GBA ROM, so a misspelt kind in a data row is not
// caught here.
QByteArray romFor(const QString& kind, bool battery)
{
    if (kind == "nes")
        return vesmira::test::makeNesRom(battery);
    if (kind == "gb")
        return vesmira::test::makeGameBoyRom(battery);
    return vesmira::test::makeGbaRom(battery);
}

size_t bytesPerPixel(unsigned format)
{
    return format == RETRO_PIXEL_FORMAT_XRGB8888 ? 4 : 2;
}

} // namespace

class RealCoresTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Returns an empty path when the core is missing. The caller has to do the QSKIP itself,
    // because that macro only returns from the function it stands in.
    QString corePath(const QString& core)
    {
        const QString path = realCorePath(core);
        if (path.isEmpty())
            qWarning("%s core missing", qPrintable(core));
        return path;
    }

    QString writeRom(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + "/roms/" + name;
        vesmira::test::writeRom(path, bytes);
        return path;
    }

    template <typename Function> static Function coreSymbol(const QString& core, const char* name)
    {
        return loadedCoreSymbol<Function>(core, name);
    }

private slots:
    void playsGeneratedRom_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<unsigned>("format");
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("rate");
        QTest::newRow("nestopia") << "nestopia"
                                  << "nes" << 1u << 60.0 << 48000.0;
        QTest::newRow("gambatte") << "gambatte"
                                  << "gb" << 2u << 59.7275 << 32768.0;
        QTest::newRow("mgba") << "mgba"
                              << "gba" << 2u << 59.7275 << 32768.0;
    }

    // 120 frames of pictures in the core's own pixel format and sound at its
    // own rate.
    void playsGeneratedRom()
    {
        QFETCH(QString, core);
        QFETCH(QString, kind);
        QFETCH(unsigned, format);
        QFETCH(double, fps);
        QFETCH(double, rate);
        const QString library = corePath(core);
        if (library.isEmpty())
            QSKIP("core not installed");

        LibretroHost host;
        host.setDirectories(toFs(dir.path() + "/system"), toFs(dir.path() + "/saves"));
        QVERIFY2(host.loadCore(toFs(library)), host.lastError().c_str());
        // Watch what the core delivers; the host's own outputs are not attached.
        coreSymbol<retro_set_video_refresh_fn>(library, "retro_set_video_refresh")(Delivered::video);
        // A core may send sound one frame at a time or in batches, so both callbacks are replaced
        // and feed the same total.
        coreSymbol<retro_set_audio_sample_fn>(library, "retro_set_audio_sample")(Delivered::sample);
        coreSymbol<retro_set_audio_sample_batch_fn>(library,
                                                    "retro_set_audio_sample_batch")(Delivered::batch);
        QVERIFY2(host.loadGame(toFs(writeRom("game." + kind, romFor(kind, false)))),
                 host.lastError().c_str());

        QCOMPARE(host.pixelFormat(), format);
        QVERIFY2(qAbs(host.fps() - fps) < 0.01, QByteArray::number(host.fps()));
        QVERIFY2(qAbs(host.sampleRate() - rate) < 1.0, QByteArray::number(host.sampleRate()));

        // Reset after loading, so that nothing delivered by an earlier row or while the game was
        // loading is counted.
        Delivered::reset();
        for (int i = 0; i < 120; ++i)
            QVERIFY(host.runFrame());
        QCOMPARE(Delivered::frames, 120);
        // Some of the 120 frames may be repeats without picture data, so only the frame count is
        // exact.
        QVERIFY(Delivered::pictures > 0);
        // 160x144 is the Game Boy's screen, the smallest of the three systems.
        QVERIFY(Delivered::width >= 160 && Delivered::height >= 144);
        // Pitch is in bytes and may include padding, hence a lower bound: 160 pixels of 2 bytes
        // need at least 320.
        QVERIFY(Delivered::pitch >= Delivered::width * bytesPerPixel(format));
        // At 48000 Hz and 60 fps this gives 48000 / 60 * 120 = 96000 frames, and the total must be
        // less than 4800 away from it.
        const double expectedAudio = host.sampleRate() / host.fps() * 120;
        QVERIFY2(qAbs(double(Delivered::audioFrames) - expectedAudio) < expectedAudio * 0.05,
                 QByteArray::number(Delivered::audioFrames));
        host.unload();
    }

    void batterySave_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<QString>("kind");
        QTest::newRow("nestopia") << "nestopia"
                                  << "nes";
        QTest::newRow("gambatte") << "gambatte"
                                  << "gb";
    }

    // The .srm holds the core's save RAM after unload and is in the core's
    // memory again after the next load.
    void batterySave()
    {
        QFETCH(QString, core);
        QFETCH(QString, kind);
        const QString library = corePath(core);
        if (library.isEmpty())
            QSKIP("core not installed");
        // One folder per core, since both rows name their ROM "Battery Game" and would otherwise
        // share one .srm file.
        const QString saves = dir.path() + "/saves-" + core;
        const QString rom = writeRom("Battery Game." + kind, romFor(kind, true));
        QByteArray marker("Vesmira battery marker");

        LibretroHost host;
        host.setDirectories(toFs(dir.path() + "/system"), toFs(saves));
        QVERIFY(host.loadCore(toFs(library)));
        QVERIFY2(host.loadGame(toFs(rom)), host.lastError().c_str());
        auto memoryData = coreSymbol<retro_get_memory_data_fn>(library, "retro_get_memory_data");
        auto memorySize = coreSymbol<retro_get_memory_size_fn>(library, "retro_get_memory_size");
        const size_t size = memorySize(RETRO_MEMORY_SAVE_RAM);
        QVERIFY(size >= size_t(marker.size()));
        for (int i = 0; i < 10; ++i)
            host.runFrame();
        // Written after the ten frames and directly before the unload, so no game code runs in
        // between that could overwrite the marker.
        std::memcpy(memoryData(RETRO_MEMORY_SAVE_RAM), marker.constData(), marker.size());
        host.unload();

        QFile srm(saves + "/Battery Game.srm");
        QVERIFY(srm.open(QIODevice::ReadOnly));
        const QByteArray stored = srm.readAll();
        // The file must be as long as the whole save RAM, not just the marker.
        QCOMPARE(size_t(stored.size()), size);
        QVERIFY(stored.startsWith(marker));

        QVERIFY(host.loadCore(toFs(library)));
        QVERIFY(host.loadGame(toFs(rom)));
        // Fetched again because the library was unloaded in between and may now sit at another
        // address.
        memoryData = coreSymbol<retro_get_memory_data_fn>(library, "retro_get_memory_data");
        QCOMPARE(QByteArray(static_cast<const char*>(memoryData(RETRO_MEMORY_SAVE_RAM)), marker.size()),
                 marker);
    }

    // Saves at frame 60, plays 60 more frames so the core moves on, then loads the state and
    // serializes again without running a frame. Any byte that was not restored shows up in the
    // comparison.
    void nestopiaStateRoundTrip()
    {
        const QString library = corePath("nestopia");
        if (library.isEmpty())
            QSKIP("core not installed");
        LibretroHost host;
        host.setDirectories(toFs(dir.path() + "/system"), toFs(dir.path() + "/saves"));
        QVERIFY(host.loadCore(toFs(library)));
        QVERIFY2(host.loadGame(toFs(writeRom("state.nes", romFor("nes", false)))), host.lastError().c_str());
        for (int i = 0; i < 60; ++i)
            host.runFrame();
        const QString path = dir.path() + "/states/nestopia.state";
        QVERIFY2(host.saveState(toFs(path)), host.lastError().c_str());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        auto stateSize = coreSymbol<retro_serialize_size_fn>(library, "retro_serialize_size");
        // Equal sizes mean the file has no room for a header beside the core's data, which allows
        // the direct comparison with retro_serialize output below.
        QCOMPARE(size_t(saved.size()), stateSize());

        for (int i = 0; i < 60; ++i)
            host.runFrame();
        QVERIFY2(host.loadState(toFs(path)), host.lastError().c_str());
        QByteArray restored(saved.size(), '\0');
        QVERIFY(coreSymbol<retro_serialize_fn>(library, "retro_serialize")(restored.data(), restored.size()));
        QCOMPARE(restored, saved);
    }
};

VESMIRA_TEST_MAIN(RealCoresTest)
#include "tst_realcores.moc"
