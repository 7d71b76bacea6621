// Ten minutes of play on displays whose refresh is slower or faster than the
// game's frame rate, on an injected clock: the play session's own tick, the
// test core, a present that returns at the display's next refresh, and a
// sound device that takes the session's sound stream in pulls of its own
// size at its own rate. For each pairing: the game's long-run rate against
// the core's, the pictures presented per second against the lower of the two
// rates, and the sound queue after the first second: never short when the
// device pulls, never dropped by the latency cap, its level in between.
//
// The timer fires a millisecond after the previous tick returned, up to
// 0.9 ms late; every frame costs a millisecond of the core's time.

#include "foundation/paths.h"
#include "host/audiolatency.h"
#include "play/playsession.h"

#include "playbench.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSettleNs = 1'000 * kMs;
constexpr std::int64_t kFrameCostNs = kMs;
constexpr int kSampleRate = 48000;

struct Pairing
{
    const char* name;
    double fps;
    double refreshHz;
    double deviceDrift; // how much faster the sound card's clock runs
};

// What the device sees of the sound stream. All of it runs on the bench's
// one thread: SDL's put callback, under the stream's lock, and the pulls.
struct SoundWatch
{
    int limit = 0;
    bool counting = false;
    int level = 0;
    int lowest = std::numeric_limits<int>::max();
    int highest = 0;
    int clears = 0;
    int shortPulls = 0;

    static void SDLCALL onPut(void* self, SDL_AudioStream* stream, int additional, int)
    {
        auto* watch = static_cast<SoundWatch*>(self);
        const int now = SDL_GetAudioStreamQueued(stream);
        // Far less than was there plus what came: the cap dropped the queue.
        // (The resampler may take a few bytes at a put, so small drops are not counted.)
        if (watch->counting && now < watch->level + additional - watch->limit / 2)
            ++watch->clears;
        watch->level = now;
        if (watch->counting)
            watch->highest = std::max(watch->highest, now);
    }
};

bool play(const Pairing& pairing, const std::string& core, const QString& folder, std::int64_t durationNs)
{
    const QString romPath = folder + "/" + pairing.name + ".vtc";
    QFile rom(romPath);
    if (!rom.open(QIODevice::WriteOnly))
        return false;
    rom.write(QStringLiteral("fps=%1\nrate=%2\nstill=1\nformat=1\nwidth=64\nheight=64\n")
                  .arg(pairing.fps, 0, 'g', 10)
                  .arg(kSampleRate)
                  .toUtf8());
    rom.close();

    std::int64_t now = 1'000'000'000;
    vesmira::PlaySession session;
    session.setAutoSave(false);
    session.setClock([&now] { return now; });
    if (!session.begin(core, romPath.toStdString(), {}, {}, "nes")) {
        std::fprintf(stderr, "could not start the test core: %s\n", session.lastError().c_str());
        return false;
    }
    // The display's refresh and the sound card run on the injected clock, not
    // on SDL's own: no VSync wait, and the stream leaves the dummy device.
    bench::presentWithoutVSync();
    SDL_AudioStream* stream = session.soundOutput().stream();
    if (!stream) {
        std::fprintf(stderr, "no sound stream: %s\n", SDL_GetError());
        return false;
    }
    SDL_UnbindAudioStream(stream);
    SDL_AudioSpec played{};
    int pullFrames = 0;
    SDL_GetAudioStreamFormat(stream, nullptr, &played);
    SDL_GetAudioDeviceFormat(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr, &pullFrames);
    if (pullFrames <= 0)
        pullFrames = 1024;
    const int pullBytes = pullFrames * SDL_AUDIO_FRAMESIZE(played);
    const double pullNs = 1e9 * pullFrames / played.freq / (1.0 + pairing.deviceDrift);
    std::vector<std::uint8_t> pulled(static_cast<std::size_t>(pullBytes));
    SoundWatch watch;
    watch.limit = int(vesmira::audio::queueLimitBytes(kSampleRate, 0));
    SDL_SetAudioStreamPutCallback(stream, &SoundWatch::onPut, &watch);

    const double refreshNs = 1e9 / pairing.refreshHz;
    std::uint64_t framesAtPresent = 0;
    std::int64_t presents = 0;
    session.setPresentWait([&] {
        now += std::int64_t(session.framesRun() - framesAtPresent) * kFrameCostNs;
        framesAtPresent = session.framesRun();
        now = std::int64_t(std::floor(double(now) / refreshNs + 1.0) * refreshNs);
        if (watch.counting)
            ++presents;
    });

    const std::int64_t startNs = now;
    double pullAt = double(now);
    std::uint64_t framesAtSettle = 0;
    std::int64_t settledAt = 0;
    std::uint32_t seed = 12345;
    while (now - startNs < durationNs) {
        for (; pullAt <= double(now); pullAt += pullNs) {
            const int got = SDL_GetAudioStreamData(stream, pulled.data(), pullBytes);
            watch.level = SDL_GetAudioStreamQueued(stream);
            if (watch.counting) {
                watch.shortPulls += got < pullBytes;
                watch.lowest = std::min(watch.lowest, watch.level);
            }
        }
        if (!watch.counting && now - startNs >= kSettleNs) {
            watch.counting = true;
            framesAtSettle = session.framesRun();
            settledAt = now;
        }
        if (!session.tick()) {
            std::fprintf(stderr, "the session ended: %s\n", session.lastError().c_str());
            return false;
        }
        seed = seed * 1664525u + 1013904223u;
        now += kMs + std::int64_t(seed >> 8) % (9 * kMs / 10);
    }
    const double seconds = double(now - settledAt) / 1e9;
    const double rate = double(session.framesRun() - framesAtSettle) / seconds;
    const double shown = double(presents) / seconds;
    SDL_SetAudioStreamPutCallback(stream, nullptr, nullptr);
    session.end();

    const double msPerByte = 1e3 / (kSampleRate * double(vesmira::audio::kBytesPerFrame));
    const double capMs = double(vesmira::audio::queueLimitBytes(kSampleRate, 0)) * msPerByte;
    const double shownTarget = std::min(pairing.fps, pairing.refreshHz);
    std::printf("display_rate_%s: %.4f fps (target: %.4f within 0.05%%; off by %+.4f%%)\n", pairing.name,
                rate, pairing.fps, 100.0 * (rate - pairing.fps) / pairing.fps);
    std::printf("display_presented_%s: %.3f per s (target: %.3f, the lower of core and display; off by "
                "%+.4f%%)\n",
                pairing.name, shown, shownTarget, 100.0 * (shown - shownTarget) / shownTarget);
    std::printf("display_sound_short_%s: %d pulls (target: 0 after the first second)\n", pairing.name,
                watch.shortPulls);
    std::printf("display_sound_clears_%s: %d clears (target: 0; queue %.1f to %.1f ms after the first "
                "second, target: above 0 and below the cap of %.1f ms plus one batch)\n",
                pairing.name, watch.clears, watch.lowest * msPerByte, watch.highest * msPerByte, capMs);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PlayBenchHome home;
    QCoreApplication app(argc, argv);
    vesmira::paths::ensureUserDirectories();
    const int seconds = bench::playSeconds(600);
    const std::string core = VESMIRA_TESTCORE_DIR "/vesmira_testcore.so";

    const Pairing pairings[] = {
        {"60.0988fps_59.94hz", 60.0988, 59.94, 0.0},
        {"60.0988fps_60.00hz", 60.0988, 60.00, 0.0},
        {"60.0988fps_60.10hz", 60.0988, 60.10, 0.0},
        {"59.7275fps_59.94hz", 59.7275, 59.94, 0.0},
        {"59.7275fps_60.00hz", 59.7275, 60.00, 0.0},
        {"59.7275fps_60.10hz", 59.7275, 60.10, 0.0},
        {"50fps_60hz", 50.0, 60.0, 0.0},
        // A sound card whose clock runs 0.2% apart from the system's.
        {"60.0988fps_60.00hz_card_fast", 60.0988, 60.00, 0.002},
        {"60.0988fps_60.00hz_card_slow", 60.0988, 60.00, -0.002},
    };
    for (const Pairing& pairing : pairings) {
        if (!play(pairing, core, home.path(), std::int64_t(seconds) * 1'000'000'000))
            return 1;
    }
    return 0;
}
