// What the play loop costs the GUI thread with a real core: nestopia playing a
// generated ROM through PlaySession, driven as the emulation controller drives
// it (a precise 1 ms Qt timer calling tick), against a bare front end that
// drives the same core the same way: the same timer, the program's frame
// schedule, a streaming texture presented with VSync, the sound queued into
// an SDL stream, the events pumped on every tick, and nothing else. The two
// run in turns, each for a few seconds, and the medians are compared.
//
// Run it under a virtual screen (xvfb-run) for the figures of a real window;
// without a display SDL falls back to its offscreen driver.

#include "foundation/paths.h"
#include "host/inputbindings.h"
#include "play/framepacing.h"
#include "play/playsession.h"
#include "support/romgenerator.h"

#include "barefrontend.h"
#include "playbench.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

std::int64_t threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

struct Share
{
    double cpuPercent = 0.0;
    double fps = 0.0;
};

// Runs `tick` from a precise 1 ms timer for `seconds` and measures the GUI
// thread's CPU time against the wall clock.
Share measure(int seconds, const std::function<void()>& tick, const std::function<std::uint64_t()>& frames)
{
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, tick);
    const std::uint64_t framesBefore = frames();
    const std::int64_t cpuStart = threadCpuNs();
    const std::int64_t wallStart = vesmira::pacing::steadyNowNs();
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    timer.start();
    QCoreApplication::exec();
    timer.stop();
    const double wall = double(vesmira::pacing::steadyNowNs() - wallStart);
    return {100.0 * double(threadCpuNs() - cpuStart) / wall, double(frames() - framesBefore) * 1e9 / wall};
}

Share playBare(int seconds, const std::string& core, const QByteArray& rom, const std::string& folder)
{
    const double fps = bench::bare::start(core, rom, folder);
    if (fps <= 0.0) {
        std::fprintf(stderr, "bare front end: %s\n", SDL_GetError());
        bench::bare::stop();
        return {};
    }
    vesmira::pacing::FrameSchedule schedule;
    schedule.start(vesmira::pacing::framePeriodNs(fps), vesmira::pacing::steadyNowNs());
    const Share share = measure(
        seconds,
        [&] {
            bench::bare::pumpEvents();
            const vesmira::pacing::TickPlan plan =
                vesmira::pacing::planTick(schedule, vesmira::pacing::steadyNowNs(), false, false);
            for (int i = 0; i < plan.frames; ++i)
                bench::bare::runFrame();
            if (plan.present)
                bench::bare::present();
        },
        &bench::bare::framesRun);
    bench::bare::stop();
    return share;
}

Share playSession(int seconds, const std::string& core, const std::string& rom, const std::string& folder)
{
    vesmira::PlaySession session;
    session.setAutoSave(false);
    if (!session.begin(core, rom, folder, folder, "nes")) {
        std::fprintf(stderr, "play session: %s\n", session.lastError().c_str());
        return {};
    }
    const Share share = measure(
        seconds, [&] { session.tick(); }, [&] { return session.framesRun(); });
    session.end();
    return share;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PlayBenchHome home(true);
    QCoreApplication app(argc, argv);
    vesmira::paths::ensureUserDirectories();
    const int seconds = bench::playSeconds(8);
    constexpr int kRounds = 3;

    const std::string core = VESMIRA_TEST_CORES_DIR "/nestopia_libretro.so";
    const QString romPath = home.filePath("bench.nes");
    const QByteArray rom = vesmira::test::makeNesRom(false);
    if (!vesmira::test::writeRom(romPath, rom)) {
        std::fprintf(stderr, "cannot write the ROM\n");
        return 1;
    }
    const std::string folder = home.path().toStdString();

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // As in the program: the binding store exists, so ticks ask it for hotkeys.
    vesmira::InputBindings bindings;
    std::vector<double> sessionCpu, bareCpu, sessionFps, bareFps;
    // Diagnosis (a profiler on one side): VESMIRA_BENCH_ONLY=session or bare.
    const QByteArray only = qgetenv("VESMIRA_BENCH_ONLY");
    for (int round = 0; round < kRounds; ++round) {
        const Share session =
            only == "bare" ? Share{1, 1} : playSession(seconds, core, romPath.toStdString(), folder);
        // The session initialised SDL; the bare loop uses the same drivers.
        if (only == "bare" && !SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_EVENTS))
            return 1;
        const Share loop = only == "session" ? Share{1, 1} : playBare(seconds, core, rom, folder);
        if (session.fps <= 0.0 || loop.fps <= 0.0)
            return 1;
        sessionCpu.push_back(session.cpuPercent);
        bareCpu.push_back(loop.cpuPercent);
        sessionFps.push_back(session.fps);
        bareFps.push_back(loop.fps);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const double ratio = median(bareCpu) > 0.0 ? median(sessionCpu) / median(bareCpu) : 0.0;
    std::printf("playloop_gui_cpu_session: %.2f %% of one core (target: within 1.5x of the bare loop; "
                "%.2f fps; video driver %s)\n",
                median(sessionCpu), median(sessionFps), driver ? driver : "none");
    std::printf("playloop_gui_cpu_bare: %.2f %% of one core (target: reference; %.2f fps)\n", median(bareCpu),
                median(bareFps));
    std::printf("playloop_gui_cpu_ratio: %.2f x (target: <= 1.5 x)\n", ratio);
    return 0;
}
