// Memory over twenty launches and quits of a game: nestopia playing a
// generated ROM through PlaySession, each game begun, played for two seconds
// of frames and ended as the program does it. The resident size after the
// tenth quit is the reference (libraries, SDL, the graphics driver's caches
// and the automatic state all settled: under X11 that takes several
// launches); what the ten quits after it add is what launches leave behind. Beside it, the same launches by a
// bare front end (the core loaded with dlopen, a window and a sound stream, closed again): what the core
// itself leaves behind, which no front end can take back.
//
// SDL runs on its dummy drivers unless the environment names others (run it
// under xvfb-run with SDL_VIDEO_DRIVER=x11 for the OpenGL renderer's figures).

#include "foundation/paths.h"
#include "host/inputbindings.h"
#include "play/playsession.h"
#include "support/romgenerator.h"

#include "barefrontend.h"
#include "playbench.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <SDL3/SDL.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kLaunches = 20;
constexpr int kFramesPerGame = 120;

double residentMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::PlayBenchHome home;
    QCoreApplication app(argc, argv);
    vesmira::paths::ensureUserDirectories();

    const std::string core = VESMIRA_TEST_CORES_DIR "/nestopia_libretro.so";
    const QString rom = home.filePath("memory.nes");
    if (!vesmira::test::writeRom(rom, vesmira::test::makeNesRom(true))) {
        std::fprintf(stderr, "cannot write the ROM\n");
        return 1;
    }
    const std::string folder = home.path().toStdString();

    // As in the program: the binding store exists and the automatic state is
    // written when a game ends.
    vesmira::InputBindings bindings;
    vesmira::PlaySession session;
    std::int64_t now = 1'000'000'000;
    session.setClock([&now] { return now; });
    std::vector<double> resident;
    for (int launch = 0; launch < kLaunches; ++launch) {
        if (!session.begin(core, rom.toStdString(), folder, folder, "nes")) {
            std::fprintf(stderr, "launch %d: %s\n", launch + 1, session.lastError().c_str());
            return 1;
        }
        // Frames as fast as the machine runs them: no VSync wait.
        bench::presentWithoutVSync();
        while (session.framesRun() < kFramesPerGame) {
            now += 17'000'000;
            if (!session.tick()) {
                std::fprintf(stderr, "launch %d ended: %s\n", launch + 1, session.lastError().c_str());
                return 1;
            }
        }
        session.end();
        resident.push_back(residentMegabytes());
    }

    const QByteArray romBytes = vesmira::test::makeNesRom(true);
    std::vector<double> bareResident;
    for (int launch = 0; launch < kLaunches; ++launch) {
        if (bench::bare::start(core, romBytes, folder) <= 0.0) {
            std::fprintf(stderr, "bare launch %d: %s\n", launch + 1, SDL_GetError());
            return 1;
        }
        while (bench::bare::framesRun() < kFramesPerGame)
            bench::bare::runFrame();
        bench::bare::present();
        bench::bare::stop();
        bareResident.push_back(residentMegabytes());
    }

    constexpr int kSettled = kLaunches / 2 - 1;
    const double reference = resident[kSettled];
    const double bareGrowth = bareResident.back() - bareResident[kSettled];
    const char* driver = SDL_GetCurrentVideoDriver();
    std::printf("launch_memory_settled: %.1f MB (target: reference, after the 10th quit; first quit %.1f MB, "
                "second %.1f MB; video driver %s)\n",
                reference, resident.front(), resident[1], driver ? driver : "none");
    std::printf(
        "launch_memory_growth: %.2f MB over the last %d launches (target: < 1 MB beyond the bare front "
        "end's %.2f MB; %.1f MB after the 20th quit)\n",
        resident.back() - reference, kLaunches - 1 - kSettled, bareGrowth, resident.back());
    std::printf(
        "launch_memory_growth_bare: %.2f MB over the last %d launches (target: reference, what the core "
        "leaves behind)\n",
        bareGrowth, kLaunches - 1 - kSettled);
    return 0;
}
