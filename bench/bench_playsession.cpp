// A minute of play with the test core at 60.0988 fps, driven like the
// emulation controller drives it: a precise 1 ms Qt timer calling
// PlaySession::tick on the GUI thread. Measures the achieved frame rate (the
// frames the core ran), the rate and the spread of the intervals of the
// pictures presented (a tick that catches up runs several frames and
// presents once; with VSync the display's refresh sets that rate when it is
// lower than the game's), and the CPU time of the session's own
// per-tick work. That work (events, hotkeys, overlay model, pacing) is the
// same on every tick; ticks that run no frame do nothing else, so their mean
// CPU time times the tick rate is the session's share, without the core, the
// host's frame handling or presenting.

#include "foundation/paths.h"
#include "host/inputbindings.h"
#include "play/framepacing.h"
#include "play/playsession.h"

#include "playbench.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr double kFps = 60.0988;

std::int64_t threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PlayBenchHome home;
    QCoreApplication app(argc, argv);
    const int seconds = bench::playSeconds(60);
    vesmira::paths::ensureUserDirectories();

    const QString romPath = home.filePath("pace.nes");
    QFile rom(romPath);
    if (!rom.open(QIODevice::WriteOnly))
        return 1;
    rom.write("fps=60.0988\nrate=48000\nstill=1\nformat=1\nwidth=256\nheight=240\n");
    rom.close();
    const std::string core = VESMIRA_TESTCORE_DIR "/vesmira_testcore.so";

    // As in the program: the binding store exists, so every tick asks it
    // for the hotkeys.
    vesmira::InputBindings bindings;
    vesmira::PlaySession session;
    session.setAutoSave(false);
    if (!session.begin(core, romPath.toStdString(), {}, {}, "nes")) {
        std::fprintf(stderr, "could not start the test core: %s\n", session.lastError().c_str());
        return 1;
    }

    // Diagnosis only: how the session paces when presenting does not wait
    // for the display.
    if (qEnvironmentVariableIntValue("VESMIRA_BENCH_NO_VSYNC") == 1)
        bench::presentWithoutVSync();

    std::vector<std::int64_t> frameTimes;
    frameTimes.reserve(std::size_t(seconds * 70));
    std::uint64_t firstFrames = 0;
    std::uint64_t lastFrames = session.framesRun();
    std::int64_t ticks = 0;
    std::int64_t idleTicks = 0;
    std::int64_t idleCpu = 0;
    std::int64_t idleLoopCpu = 0;
    std::int64_t cpuMark = threadCpuNs();
    const std::int64_t cpuStart = cpuMark;
    const std::int64_t wallStart = vesmira::pacing::steadyNowNs();

    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const std::int64_t cpuBefore = threadCpuNs();
        session.tick();
        ++ticks;
        const std::int64_t cpuNow = threadCpuNs();
        if (session.framesRun() != lastFrames) {
            if (frameTimes.empty())
                firstFrames = session.framesRun();
            lastFrames = session.framesRun();
            frameTimes.push_back(vesmira::pacing::steadyNowNs());
        } else {
            ++idleTicks;
            idleCpu += cpuNow - cpuBefore;
            // From the end of the previous tick: the timer's wake-up and this tick.
            idleLoopCpu += cpuNow - cpuMark;
        }
        cpuMark = cpuNow;
    });
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    timer.start();
    app.exec();
    timer.stop();

    const std::int64_t wall = vesmira::pacing::steadyNowNs() - wallStart;
    const std::int64_t cpu = threadCpuNs() - cpuStart;
    session.end();
    if (frameTimes.size() < 3)
        return 1;

    const double span = double(frameTimes.back() - frameTimes.front());
    const double rate = double(lastFrames - firstFrames) * 1e9 / span;
    const double presented = double(frameTimes.size() - 1) * 1e9 / span;
    std::vector<std::int64_t> intervals;
    for (std::size_t i = 1; i < frameTimes.size(); ++i)
        intervals.push_back(frameTimes[i] - frameTimes[i - 1]);
    std::sort(intervals.begin(), intervals.end());
    const double p99 = double(intervals[intervals.size() * 99 / 100]) / 1e6;
    const double period = 1e3 / kFps;

    const double tickCpu = idleTicks ? double(idleCpu) / double(idleTicks) : 0.0;
    const double ownShare = 100.0 * tickCpu * double(ticks) / double(wall);
    const double loopCpu = idleTicks ? double(idleLoopCpu) / double(idleTicks) : 0.0;

    std::printf("play_achieved_rate: %.4f fps (target: within 0.05%% of %.4f; off by %.3f%%)\n", rate, kFps,
                100.0 * (rate - kFps) / kFps);
    std::printf("play_presented_rate: %.4f per s (target: the lower of %.4f and the display's refresh)\n",
                presented, kFps);
    const auto percentile = [&](int p) { return double(intervals[intervals.size() * p / 100]) / 1e6; };
    std::printf("play_present_interval_p99: %.3f ms (target: within 2 ms of the period %.3f ms or the "
                "display's refresh; p50 %.3f, p90 %.3f, max %.3f)\n",
                p99, period, percentile(50), percentile(90), double(intervals.back()) / 1e6);
    std::printf(
        "play_session_cpu: %.2f %% of one core (target: < 3 %%; %.1f us per tick at %.0f ticks/s; with "
        "the 1 ms timer's wake-ups %.2f %%; whole thread with core and presenting %.2f %%)\n",
        ownShare, tickCpu / 1e3, double(ticks) * 1e9 / double(wall),
        100.0 * loopCpu * double(ticks) / double(wall), 100.0 * double(cpu) / double(wall));
    return 0;
}
