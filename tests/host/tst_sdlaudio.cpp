#include "host/audiolatency.h"
#include "host/sdlaudio.h"
#include "support/testenvironment.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

#include <limits>
#include <vector>

using vesmira::SdlAudio;

namespace {

// Keeps what is pushed in the stream: the dummy device would otherwise drain it
// in real time while the test counts bytes.
bool openHeld(SdlAudio& audio, int rate)
{
    return audio.open(rate) && SDL_PauseAudioStreamDevice(audio.stream());
}

int queued(const SdlAudio& audio)
{
    return SDL_GetAudioStreamQueued(audio.stream());
}

std::vector<int16_t> silence(size_t frames)
{
    return std::vector<int16_t>(frames * 2, 0);
}

} // namespace

class TestSdlAudio : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The dummy device takes the format the cores of these tests send.
        SDL_SetHint(SDL_HINT_AUDIO_FORMAT, "S16LE");
        SDL_SetHint(SDL_HINT_AUDIO_CHANNELS, "2");
        SDL_SetHint(SDL_HINT_AUDIO_FREQUENCY, "44100");
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_AUDIO), SDL_GetError());
    }
    void cleanupTestCase() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

    void openUsesCoreRate_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("opened");
        QTest::newRow("zero falls back") << 0 << 48000;
        QTest::newRow("negative falls back") << -5 << 48000;
        QTest::newRow("gba rate") << 32768 << 32768;
        QTest::newRow("cd rate") << 44100 << 44100;
    }
    void openUsesCoreRate()
    {
        QFETCH(int, requested);
        QFETCH(int, opened);
        SdlAudio audio;
        QVERIFY(audio.open(requested));
        SDL_AudioSpec source{};
        QVERIFY(SDL_GetAudioStreamFormat(audio.stream(), &source, nullptr));
        QCOMPARE(source.freq, opened);
        QCOMPARE(source.format, SDL_AUDIO_S16LE);
        QCOMPARE(source.channels, 2);
        QVERIFY(SDL_GetAudioStreamDevice(audio.stream()) != 0);
    }

    void gainIsClamped_data()
    {
        QTest::addColumn<float>("requested");
        QTest::addColumn<float>("stored");
        QTest::newRow("in range") << 0.7f << 0.7f;
        QTest::newRow("too loud") << 2.0f << 1.5f;
        QTest::newRow("negative") << -1.0f << 0.0f;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
    }
    void gainIsClamped()
    {
        QFETCH(float, requested);
        QFETCH(float, stored);
        SdlAudio audio;
        audio.setGain(requested);
        QCOMPARE(audio.gain(), stored);
    }

    void gainScalesSamples_data()
    {
        QTest::addColumn<float>("gain");
        QTest::addColumn<QList<int>>("input");
        QTest::addColumn<QList<int>>("output");
        QTest::newRow("unity band passes through")
            << 1.0005f << QList<int>{12345, -32768, 32767, 1} << QList<int>{12345, -32768, 32767, 1};
        QTest::newRow("half truncates toward zero")
            << 0.5f << QList<int>{3, -3, 101, -101} << QList<int>{1, -1, 50, -50};
        QTest::newRow("loud clips") << 1.5f << QList<int>{30000, -30000, 2, -2}
                                    << QList<int>{32767, -32768, 3, -3};
        QTest::newRow("zero is silence")
            << 0.0f << QList<int>{30000, -30000, 7, -7} << QList<int>{0, 0, 0, 0};
    }
    void gainScalesSamples()
    {
        QFETCH(float, gain);
        QFETCH(QList<int>, input);
        QFETCH(QList<int>, output);

        SdlAudio audio;
        QVERIFY(openHeld(audio, 44100));
        // The device plays the core's own format (set up in initTestCase), so
        // what the stream hands out is exactly what was queued.
        SDL_AudioSpec source{}, played{};
        QVERIFY(SDL_GetAudioStreamFormat(audio.stream(), &source, &played));
        QCOMPARE(played.format, source.format);
        QCOMPARE(played.channels, source.channels);
        QCOMPARE(played.freq, source.freq);

        audio.setGain(gain);
        std::vector<int16_t> frames(input.begin(), input.end());
        audio.push(frames.data(), frames.size() / 2);
        QVERIFY(SDL_FlushAudioStream(audio.stream()));

        std::vector<int16_t> out(output.size());
        QCOMPARE(SDL_GetAudioStreamData(audio.stream(), out.data(), int(out.size() * 2)),
                 int(out.size() * 2));
        QCOMPARE(QList<int>(out.begin(), out.end()), output);
    }

    // The queue is dropped once more than about eight video frames of sound
    // wait, whether the core sends whole frames or single samples.
    void latencyCap_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("batchFrames");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<int>("expectedBytes");
        // 735 frames is one 60 Hz video frame at 44100 Hz; eight of them are
        // 23520 bytes, which is still allowed to wait.
        QTest::newRow("batches up to the limit") << 44100 << 735 << 9 << 9 * 2940;
        QTest::newRow("batch over the limit clears") << 44100 << 735 << 10 << 2940;
        QTest::newRow("single samples build a queue") << 44100 << 1 << 5000 << 20000;
        QTest::newRow("single samples over the limit") << 44100 << 1 << 5882 << 4;
        QTest::newRow("big bursts keep room for eight") << 48000 << 4800 << 9 << 9 * 19200;
        QTest::newRow("fallback rate") << 0 << 800 << 10 << 3200;
    }
    void latencyCap()
    {
        QFETCH(int, rate);
        QFETCH(int, batchFrames);
        QFETCH(int, pushes);
        QFETCH(int, expectedBytes);
        SdlAudio audio;
        QVERIFY(openHeld(audio, rate));
        const auto batch = silence(size_t(batchFrames));
        for (int i = 0; i < pushes; ++i) {
            if (batchFrames == 1)
                audio.pushSample(1, -1);
            else
                audio.push(batch.data(), batch.size() / 2);
        }
        QCOMPARE(queued(audio), expectedBytes);
    }

    void mutedOrSkippingDropsWithoutClearing_data()
    {
        QTest::addColumn<bool>("muted");
        QTest::addColumn<bool>("skip");
        QTest::newRow("muted") << true << false;
        QTest::newRow("fast-forward") << false << true;
    }
    void mutedOrSkippingDropsWithoutClearing()
    {
        QFETCH(bool, muted);
        QFETCH(bool, skip);
        SdlAudio audio;
        QVERIFY(openHeld(audio, 44100));
        const auto batch = silence(735);
        for (int i = 0; i < 9; ++i)
            audio.push(batch.data(), 735);
        const int before = queued(audio);
        QVERIFY(before > 23520); // a further push would clear if it reached the stream

        audio.setMuted(muted);
        audio.setSkip(skip);
        audio.push(batch.data(), 735);
        audio.pushSample(5, 5);
        QCOMPARE(queued(audio), before);

        audio.setMuted(false);
        audio.setSkip(false);
        audio.push(batch.data(), 735);
        QCOMPARE(queued(audio), 2940);
    }

    // A sound card whose clock runs apart from the clock the frames are paced
    // by, played for ten simulated minutes: after the first second the device
    // never finds the queue short and the latency cap never drops it. A stall
    // of the game leaves the device short while it lasts, not afterwards.
    void queueHoldsWhenDeviceClockDiffers_data()
    {
        QTest::addColumn<double>("drift");
        QTest::addColumn<int>("stallMs");
        QTest::newRow("same clock") << 0.0 << 0;
        QTest::newRow("device 0.1% fast") << 0.001 << 0;
        QTest::newRow("device 0.1% slow") << -0.001 << 0;
        QTest::newRow("device 0.3% fast") << 0.003 << 0;
        QTest::newRow("device 0.3% slow") << -0.003 << 0;
        QTest::newRow("a stall of 300 ms") << 0.0 << 300;
        QTest::newRow("a stall of 300 ms, device 0.3% fast") << 0.003 << 300;
    }
    void queueHoldsWhenDeviceClockDiffers()
    {
        QFETCH(double, drift);
        QFETCH(int, stallMs);
        constexpr int kRate = 44100;
        constexpr int kBatch = 735; // one 60 Hz frame
        constexpr int kPull = 1024; // what a device takes at a time
        SdlAudio audio;
        QVERIFY(audio.open(kRate));
        // The test plays the device: the stream leaves the dummy device and is
        // drained on a simulated clock.
        SDL_UnbindAudioStream(audio.stream());

        const auto batch = silence(kBatch);
        std::vector<int16_t> played(kPull * 2);
        const double frameNs = 1e9 / 60.0;
        const double pullNs = 1e9 * kPull / kRate / (1.0 + drift);
        const double stallFrom = 60e9, stallTo = stallFrom + stallMs * 1e6;
        const auto limit = vesmira::audio::queueLimitBytes(kRate, kBatch);
        double pushAt = 0.0, pullAt = 0.0;
        int underruns = 0, clears = 0;
        while (pushAt < 600e9) {
            if (pushAt <= pullAt) {
                // A stalled game pushes nothing; afterwards it goes on from now.
                if (pushAt >= stallFrom && pushAt < stallTo) {
                    pushAt = stallTo;
                    continue;
                }
                clears += queued(audio) > limit;
                audio.push(batch.data(), kBatch);
                pushAt += frameNs;
                continue;
            }
            const int got = SDL_GetAudioStreamData(audio.stream(), played.data(), kPull * 4);
            const bool stalled = pullAt >= stallFrom && pullAt < stallTo + frameNs;
            underruns += pullAt >= 1e9 && !stalled && got < kPull * 4;
            pullAt += pullNs;
        }
        QCOMPARE(underruns, 0);
        QCOMPARE(clears, 0);
    }

    void closedStreamIgnoresPushesAndKeepsSettings()
    {
        SdlAudio audio;
        const auto batch = silence(100);
        audio.push(batch.data(), 100); // never opened
        QVERIFY(!audio.stream());

        QVERIFY(openHeld(audio, 32768));
        audio.push(nullptr, 100);
        audio.push(batch.data(), 0);
        QCOMPARE(queued(audio), 0);

        audio.setGain(0.25f);
        audio.setMuted(true);
        audio.close();
        QVERIFY(!audio.stream());
        audio.push(batch.data(), 100);
        audio.pushSample(1, 1);

        QVERIFY(audio.open(48000));
        QCOMPARE(audio.gain(), 0.25f);
        QVERIFY(audio.muted());
    }
};

VESMIRA_TEST_MAIN(TestSdlAudio)
#include "tst_sdlaudio.moc"
