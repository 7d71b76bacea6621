// Cost of one emulated frame in the host itself: retro_run through the fault
// guard and the host's callbacks for a 256x240 XRGB8888 picture and 800
// stereo samples, with a test core that only hands over prepared buffers.

#include "host/libretrohost.h"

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
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString rom = dir.filePath("still.vtc");
    QFile file(rom);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("still=1\nformat=1\nwidth=256\nheight=240\nfps=60\nrate=48000\n");
    file.close();

    vesmira::LibretroHost host;
    const std::string core = VESMIRA_TESTCORE_DIR "/vesmira_testcore.so";
    if (!host.loadCore(core) || !host.loadGame(QFile::encodeName(rom).toStdString())) {
        std::fprintf(stderr, "could not start the test core: %s\n", host.lastError().c_str());
        return 1;
    }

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
    std::printf("host_frame_overhead_256x240_800_samples: %.2f us (target: < 50 us, median of %d frames)\n",
                micros[kFrames / 2], kFrames);
    return 0;
}
