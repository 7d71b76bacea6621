/*
 * Drives a libretro core through file-level state shared by the callbacks and the exported
 * functions. start() registers the callbacks, loads the game and then opens window, renderer and
 * sound. After that each runFrame() enters the core, which calls back into video() to fill the
 * texture and into the audio functions to fill the stream, while present() draws whatever the
 * texture holds. runFrame() and present() use their pointers unchecked, so they need a start()
 * that succeeded and no stop() since.
 */
#include "barefrontend.h"

#include "host/libretro_api.h"

#include <SDL3/SDL.h>

#include <dlfcn.h>

namespace bench::bare {

namespace {

void* library = nullptr;
retro_run_fn run = nullptr;
SDL_Window* window = nullptr;
SDL_Renderer* renderer = nullptr;
SDL_Texture* texture = nullptr;
SDL_AudioStream* stream = nullptr;
// XRGB1555 is libretro's default, used when the core never sets a format.
SDL_PixelFormat textureFormat = SDL_PIXELFORMAT_XRGB1555;
std::string directory;
std::uint64_t frames = 0;

bool environment(unsigned cmd, void* data)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: {
        const auto format = *static_cast<const retro_pixel_format*>(data);
        textureFormat = format == RETRO_PIXEL_FORMAT_XRGB8888 ? SDL_PIXELFORMAT_XRGB8888
                        : format == RETRO_PIXEL_FORMAT_RGB565 ? SDL_PIXELFORMAT_RGB565
                                                              : SDL_PIXELFORMAT_XRGB1555;
        return true;
    }
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
    // The core receives a pointer into this string, which must therefore stay unchanged while the
    // core may use it.
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        *static_cast<const char**>(data) = directory.c_str();
        return true;
    default:
        return false;
    }
}

void video(const void* data, unsigned width, unsigned height, size_t pitch)
{
    // Null data means the last picture repeats, which GET_CAN_DUPE allowed; the texture keeps it
    // for present().
    if (!data)
        return;
    // Created at the first picture, not in start(), because the core may choose its pixel format
    // as late as retro_load_game.
    if (!texture) {
        texture =
            SDL_CreateTexture(renderer, textureFormat, SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
        SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_NEAREST);
    }
    SDL_UpdateTexture(texture, nullptr, data, int(pitch));
}

size_t audioBatch(const int16_t* data, size_t count)
{
    // A frame is two 16-bit samples, 4 bytes: 800 frames queue 3200 bytes.
    SDL_PutAudioStreamData(stream, data, int(count * 4));
    return count;
}

void audioSample(int16_t left, int16_t right)
{
    const int16_t frame[2] = {left, right};
    SDL_PutAudioStreamData(stream, frame, 4);
}

void inputPoll() {}

int16_t inputState(unsigned, unsigned, unsigned, unsigned)
{
    return 0;
}

template <typename T> T symbol(const char* name)
{
    return reinterpret_cast<T>(dlsym(library, name));
}

} // namespace

double start(const std::string& corePath, const QByteArray& rom, const std::string& folder)
{
    // Set before any callback is registered, since a core may ask for its folders as soon as it
    // has the environment function.
    directory = folder;
    library = dlopen(corePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 0.0;
    symbol<retro_set_environment_fn>("retro_set_environment")(&environment);
    symbol<retro_set_video_refresh_fn>("retro_set_video_refresh")(&video);
    symbol<retro_set_audio_sample_fn>("retro_set_audio_sample")(&audioSample);
    symbol<retro_set_audio_sample_batch_fn>("retro_set_audio_sample_batch")(&audioBatch);
    symbol<retro_set_input_poll_fn>("retro_set_input_poll")(&inputPoll);
    symbol<retro_set_input_state_fn>("retro_set_input_state")(&inputState);
    symbol<retro_init_fn>("retro_init")();
    retro_game_info game{};
    // The contents go over in memory through data and size; nothing here writes a file of this
    // name.
    game.path = "bench.nes";
    game.data = rom.constData();
    game.size = size_t(rom.size());
    if (!symbol<retro_load_game_fn>("retro_load_game")(&game))
        return 0.0;
    retro_system_av_info av{};
    // Libretro defines these values only once a game is loaded.
    symbol<retro_get_system_av_info_fn>("retro_get_system_av_info")(&av);
    run = symbol<retro_run_fn>("retro_run");

    const int width = int(av.geometry.base_width), height = int(av.geometry.base_height);
    // Three times the core's base size: 256 x 240 opens at 768 x 720.
    window =
        SDL_CreateWindow("bare", 3 * width, 3 * height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    if (!renderer)
        return 0.0;
    SDL_SetRenderVSync(renderer, 1);
    SDL_ShowWindow(window);
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, int(av.timing.sample_rate)};
    stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    // SDL opens such a device paused. Without a stream, start() still succeeds and returns the
    // frame rate.
    if (stream)
        SDL_ResumeAudioDevice(SDL_GetAudioStreamDevice(stream));
    frames = 0;
    return av.timing.fps;
}

void runFrame()
{
    run();
    ++frames;
}

void pumpEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

void present()
{
    SDL_SetRenderDrawColor(renderer, 8, 10, 16, 255);
    SDL_RenderClear(renderer);
    SDL_RenderTexture(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

void stop()
{
    if (library) {
        // The game goes before the core's own shutdown, and both calls need the library still
        // mapped.
        symbol<retro_unload_game_fn>("retro_unload_game")();
        symbol<retro_deinit_fn>("retro_deinit")();
        dlclose(library);
    }
    if (stream)
        SDL_DestroyAudioStream(stream);
    // Destroying a renderer also frees its textures, so the texture has to go first.
    if (texture)
        SDL_DestroyTexture(texture);
    if (renderer)
        SDL_DestroyRenderer(renderer);
    if (window)
        SDL_DestroyWindow(window);
    // Cleared so that a second stop() does nothing and the next start() gets a fresh texture.
    library = nullptr;
    stream = nullptr;
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
}

std::uint64_t framesRun()
{
    // Survives stop(); only a start() that gets to its end resets it.
    return frames;
}

} // namespace bench::bare
