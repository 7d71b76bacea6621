// A real core's sound played for a minute through SDL's dummy device, paced
// two ways: as the play loop paces a game (a 1 ms tick and the program's own
// frame schedule) and by the steady clock at the core's own frame rate. After
// the first second the device must never find the queue short and the
// latency cap must never drop queued sound. One run per pacing: the figure is
// a minute of play, repeats would only repeat it.
//
// The dummy device drains by sleeping a buffer's length after each pull, so
// on a busy machine it plays a little slower than real time: the output's
// speed steering has to make up for that, as it does for a real card's clock.

#include "host/audiolatency.h"
#include "host/libretrohost.h"
#include "host/sdlaudio.h"
#include "play/framepacing.h"
#include "support/romgenerator.h"

#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPlayTime = std::chrono::seconds(60);
constexpr auto kSettleTime = std::chrono::seconds(1);

// Both callbacks run under the stream's lock. A clear happens at a push that
// finds more than the limit queued and leaves only that push's own batch; the
// device drains a buffer per pull with a buffer's sleep in between, so in one
// frame's time the level can never fall by half the limit on its own.
struct QueueWatch
{
    int limitBytes = 0;
    bool counting = false;
    int lastLevel = 0;
    int peakBytes = 0;
    int lowestBytes = std::numeric_limits<int>::max();
    int clears = 0;
    int underruns = 0;
    long long drainedBytes = 0;

    static void SDLCALL onPut(void* self, SDL_AudioStream* stream, int, int)
    {
        auto* watch = static_cast<QueueWatch*>(self);
        const int level = SDL_GetAudioStreamQueued(stream);
        if (watch->counting) {
            if (watch->lastLevel > watch->limitBytes && level < watch->lastLevel - watch->limitBytes / 2)
                ++watch->clears;
            watch->peakBytes = std::max(watch->peakBytes, level);
        }
        watch->lastLevel = level;
    }

    // More asked for than is queued: the device plays silence.
    static void SDLCALL onGet(void* self, SDL_AudioStream* stream, int additional, int total)
    {
        auto* watch = static_cast<QueueWatch*>(self);
        if (!watch->counting)
            return;
        watch->lowestBytes = std::min(watch->lowestBytes, SDL_GetAudioStreamQueued(stream));
        if (additional > 0)
            ++watch->underruns;
        watch->drainedBytes += total;
    }
};

enum class Pacing { PlayLoop, CoreClock };

bool play(const QString& core, const QString& rom, const QString& dir, Pacing pacing, const char* name)
{
    vesmira::LibretroHost host;
    vesmira::SdlAudio audio;
    host.setDirectories(dir.toStdString(), dir.toStdString());
    host.setAudio(&audio);
    if (!host.loadCore(core.toStdString()) || !host.loadGame(rom.toStdString())) {
        std::fprintf(stderr, "nestopia: %s\n", host.lastError().c_str());
        return false;
    }
    const int rate = static_cast<int>(host.sampleRate());
    if (!audio.open(rate)) {
        std::fprintf(stderr, "audio: %s\n", SDL_GetError());
        return false;
    }
    QueueWatch watch;
    watch.limitBytes = static_cast<int>(vesmira::audio::queueLimitBytes(rate, 0));
    SDL_SetAudioStreamPutCallback(audio.stream(), &QueueWatch::onPut, &watch);
    SDL_SetAudioStreamGetCallback(audio.stream(), &QueueWatch::onGet, &watch);

    const auto period = std::chrono::nanoseconds(vesmira::pacing::framePeriodNs(host.fps()));
    const auto start = Clock::now();
    vesmira::pacing::FrameSchedule schedule;
    schedule.start(period.count(), vesmira::pacing::steadyNowNs());
    auto due = start;
    int frames = 0;
    Clock::time_point countFrom;
    for (auto now = start; now - start < kPlayTime; now = Clock::now()) {
        if (!watch.counting && now - start >= kSettleTime) {
            SDL_LockAudioStream(audio.stream());
            watch.counting = true;
            SDL_UnlockAudioStream(audio.stream());
            countFrom = now;
            frames = 0;
        }
        int run = 0;
        if (pacing == Pacing::PlayLoop) {
            run = vesmira::pacing::planTick(schedule, vesmira::pacing::steadyNowNs(), false, false).frames;
            if (run == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } else if (now < due) {
            std::this_thread::sleep_until(due);
        } else {
            run = 1;
            // Keeps the core's rate but never runs a burst after a stall.
            due = std::max(due + period, now);
        }
        for (int i = 0; i < run; ++i) {
            if (!host.runFrame()) {
                std::fprintf(stderr, "nestopia faulted\n");
                return false;
            }
            ++frames;
        }
    }
    SDL_SetAudioStreamGetCallback(audio.stream(), nullptr, nullptr);
    SDL_SetAudioStreamPutCallback(audio.stream(), nullptr, nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - countFrom).count();
    const double bytesPerSecond = rate * double(vesmira::audio::kBytesPerFrame);
    const double fps = host.fps();
    audio.close();
    host.unload();

    std::printf("audio_clears_%s: %d clears (target: 0)\n", name, watch.clears);
    // Right after a push the level may stand above the cap by that one batch.
    std::printf("audio_peak_queue_%s: %.1f ms (target: cap of %.1f ms plus one batch)\n", name,
                watch.peakBytes / bytesPerSecond * 1e3, watch.limitBytes / bytesPerSecond * 1e3);
    std::printf("audio_underruns_%s: %d underruns (target: 0; lowest queue before a pull %.1f ms)\n", name,
                watch.underruns, watch.lowestBytes / bytesPerSecond * 1e3);
    std::printf("audio_frame_rate_%s: %.2f fps (target: %.2f fps)\n", name, frames / seconds, fps);
    std::printf("audio_device_drain_%s: %.3f s per s (target: 1.000 s per s)\n", name,
                watch.drainedBytes / bytesPerSecond / seconds);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString core = QStringLiteral(VESMIRA_TEST_CORES_DIR "/nestopia_libretro.so");
    QTemporaryDir dir;
    const QString rom = dir.filePath("bench.nes");
    if (!vesmira::test::writeRom(rom, vesmira::test::makeNesRom(false))) {
        std::fprintf(stderr, "cannot write the ROM\n");
        return 1;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    if (!SDL_InitSubSystem(SDL_INIT_AUDIO)) {
        std::fprintf(stderr, "SDL audio: %s\n", SDL_GetError());
        return 1;
    }
    const bool ok = play(core, rom, dir.path(), Pacing::PlayLoop, "playloop") &&
                    play(core, rom, dir.path(), Pacing::CoreClock, "coreclock");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return ok ? 0 : 1;
}
