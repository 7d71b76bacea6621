// Cost of presenting one 256 x 240 XRGB8888 picture in a 768 x 720 play
// window, median of 2,000 frames: the software path with each 2D renderer
// SDL offers here (its OpenGL renderer under the offscreen driver, which is
// Mesa llvmpipe on this machine, and its software renderer under the dummy
// driver), and the OpenGL path. VSync is off: the figure is the work per
// frame, not the wait for the display.

#include "host/sdlvideo.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vesmira;

namespace {

constexpr int Frames = 2000;
constexpr unsigned Width = 256, Height = 240;

double medianMs(std::vector<double>& samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

template <typename Frame> double measure(Frame frame)
{
    std::vector<double> samples;
    samples.reserve(Frames);
    for (int i = 0; i < Frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame(i);
        samples.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return medianMs(samples);
}

void pump(SdlVideo& video)
{
    bool quit = false;
    video.pumpEvents(quit);
}

bool initSdl(const char* driver)
{
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, driver, SDL_HINT_OVERRIDE);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS))
        return true;
    std::fprintf(stderr, "SDL init failed: %s\n", SDL_GetError());
    return false;
}

bool benchSoftwarePath(const char* driver)
{
    if (!initSdl(driver))
        return false;
    std::vector<uint32_t> picture(Width * Height);
    for (unsigned i = 0; i < picture.size(); ++i)
        picture[i] = i * 2654435761u;
    SdlVideo video;
    if (!video.create("bench", Width, Height)) {
        std::fprintf(stderr, "Could not create play window: %s\n", SDL_GetError());
        return false;
    }
    SDL_SetRenderVSync(video.sdlRenderer(), 0);
    video.setPixelFormat(RETRO_PIXEL_FORMAT_XRGB8888);
    pump(video);
    const double ms = measure([&](int) {
        video.upload(picture.data(), Width, Height, Width * 4);
        video.present();
    });
    std::printf("video_present_software_%s: %.3f ms (target: < 1 ms)\n",
                SDL_GetRendererName(video.sdlRenderer()), ms);
    video.destroy();
    SDL_Quit();
    return true;
}

} // namespace

int main()
{
    if (!benchSoftwarePath("offscreen") || !benchSoftwarePath("dummy") || !initSdl("offscreen"))
        return 1;
    {
        SdlVideo video;
        retro_hw_render_callback callback{};
        callback.context_type = RETRO_HW_CONTEXT_OPENGL_CORE;
        callback.bottom_left_origin = true;
        if (!video.setupHardware(callback, Width, Height)) {
            std::fprintf(stderr, "OpenGL context failed: %s\n", SDL_GetError());
            return 1;
        }
        SDL_SetWindowSize(video.sdlWindow(), 768, 720);
        SDL_SyncWindow(video.sdlWindow());
        SDL_GL_SetSwapInterval(0);
        video.resizeHardwareBuffers(Width, Height);
        pump(video);
        const double ms = measure([&](int) {
            video.upload(RETRO_HW_FRAME_BUFFER_VALID, Width, Height, 0);
            video.present();
        });
        std::printf("video_present_opengl: %.3f ms (target: < 1 ms)\n", ms);
    }
    SDL_Quit();
    return 0;
}
