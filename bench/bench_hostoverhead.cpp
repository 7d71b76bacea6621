// Cost of one emulated frame in the host itself: retro_run through the fault
// guard and the host's callbacks for a 256x240 XRGB8888 picture and 800
// stereo samples, with a test core that only hands over prepared buffers,
// and the copy of its 32 KiB of battery RAM the host keeps after each frame.
// The play window, the sound output and the input are attached as in a game,
// so the picture reaches the window's texture, the samples the sound stream
// and the input poll the keyboard and gamepad state through the binding
// store. SDL runs on its dummy drivers unless the environment names others;
// frames come faster than the dummy device plays, so the latency cap drops
// the sound queue now and then, as it would in a game that ran too fast.

#include "host/inputbindings.h"
#include "host/libretrohost.h"
#include "host/sdlaudio.h"
#include "host/sdlinput.h"
#include "host/sdlvideo.h"

#include "playbench.h"

#include <SDL3/SDL.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    const bench::PlayBenchHome dir;
    QCoreApplication app(argc, argv);
    const QString rom = dir.filePath("still.vtc");
    QFile file(rom);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("still=1\nformat=1\nwidth=256\nheight=240\nfps=60\nrate=48000\nsram=32768\n");
    file.close();

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD | SDL_INIT_EVENTS)) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    // As in the program: the input asks the binding store on every poll.
    vesmira::InputBindings bindings;
    vesmira::LibretroHost host;
    vesmira::SdlVideo video;
    vesmira::SdlAudio audio;
    vesmira::SdlInput input;
    // A save folder, so that the host keeps its copy of the battery RAM.
    host.setDirectories(QFile::encodeName(dir.path()).toStdString(),
                        QFile::encodeName(dir.filePath("saves")).toStdString());
    host.setVideo(&video);
    host.setAudio(&audio);
    host.setInput(&input);
    const std::string core = VESMIRA_TESTCORE_DIR "/vesmira_testcore.so";
    if (!host.loadCore(core) || !host.loadGame(QFile::encodeName(rom).toStdString())) {
        std::fprintf(stderr, "could not start the test core: %s\n", host.lastError().c_str());
        return 1;
    }
    if (!video.create("overhead", int(host.baseWidth()), int(host.baseHeight())) ||
        !audio.open(int(host.sampleRate()))) {
        std::fprintf(stderr, "could not open the window or the sound: %s\n", SDL_GetError());
        return 1;
    }
    input.setSystemId("nes");
    input.open();

    constexpr int kFrames = 10000;
    for (int i = 0; i < 200; ++i) // warm up: first picture drawn, caches filled
        host.runFrame();
    std::vector<double> micros;
    micros.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        host.runFrame();
        const auto end = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::nth_element(micros.begin(), micros.begin() + kFrames / 2, micros.end());
    std::printf(
        "host_frame_overhead_256x240_800_samples: %.2f us (target: < 50 us, median of %d frames; window, "
        "sound and input attached, video driver %s)\n",
        micros[kFrames / 2], kFrames, SDL_GetCurrentVideoDriver());
    input.close();
    audio.close();
    host.unload();
    video.destroy();
    SDL_Quit();
    return 0;
}
