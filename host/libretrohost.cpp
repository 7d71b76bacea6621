#include "host/libretrohost.h"

#include "foundation/paths.h"
#include "host/sdlaudio.h"
#include "host/sdlinput.h"
#include "host/sdlvideo.h"

#include <QDebug>

#include <SDL3/SDL_error.h>

#include <dlfcn.h>

#include <csignal>
#include <cstring>
#include <fstream>

namespace vesmira {

LibretroHost* LibretroHost::active = nullptr;

namespace {

// Inside the host and towards the core paths are UTF-8 with forward slashes.
std::string utf8FromPath(const std::filesystem::path& path)
{
    return paths::toUtf8(path);
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "signal";
    }
}

} // namespace

LibretroHost::LibretroHost() = default;

LibretroHost::~LibretroHost()
{
    unload();
}

void LibretroHost::setDirectories(const std::filesystem::path& systemDir,
                                  const std::filesystem::path& saveDir)
{
    m_systemDir = utf8FromPath(systemDir);
    m_saveDir = utf8FromPath(saveDir);
}

bool LibretroHost::loadSymbols()
{
    struct Entry
    {
        const char* name;
        void** slot;
        bool required;
    };
    auto slot = [](auto& pointer) { return reinterpret_cast<void**>(&pointer); };
    const Entry entries[] = {
        {"retro_set_environment", slot(m_api.set_environment), true},
        {"retro_set_video_refresh", slot(m_api.set_video_refresh), true},
        {"retro_set_audio_sample", slot(m_api.set_audio_sample), true},
        {"retro_set_audio_sample_batch", slot(m_api.set_audio_sample_batch), true},
        {"retro_set_input_poll", slot(m_api.set_input_poll), true},
        {"retro_set_input_state", slot(m_api.set_input_state), true},
        {"retro_init", slot(m_api.init), true},
        {"retro_deinit", slot(m_api.deinit), true},
        {"retro_api_version", slot(m_api.api_version), true},
        {"retro_get_system_info", slot(m_api.get_system_info), true},
        {"retro_get_system_av_info", slot(m_api.get_system_av_info), true},
        {"retro_set_controller_port_device", slot(m_api.set_controller_port_device), true},
        {"retro_reset", slot(m_api.reset), true},
        {"retro_run", slot(m_api.run), true},
        {"retro_load_game", slot(m_api.load_game), true},
        {"retro_unload_game", slot(m_api.unload_game), true},
        {"retro_get_memory_data", slot(m_api.get_memory_data), true},
        {"retro_get_memory_size", slot(m_api.get_memory_size), true},
        // Save states are optional: a core without them still plays.
        {"retro_serialize", slot(m_api.serialize), false},
        {"retro_unserialize", slot(m_api.unserialize), false},
        {"retro_serialize_size", slot(m_api.serialize_size), false},
    };
    for (const Entry& entry : entries) {
        *entry.slot = dlsym(m_module, entry.name);
        if (!*entry.slot && entry.required) {
            m_lastError = std::string("Missing symbol: ") + entry.name;
            return false;
        }
    }
    return true;
}

void LibretroHost::setCallbacks()
{
    // A core may ask for services from inside retro_set_environment already.
    active = this;
    m_api.set_environment(environmentThunk);
    m_api.set_video_refresh(videoRefreshThunk);
    m_api.set_audio_sample(audioSampleThunk);
    m_api.set_audio_sample_batch(audioBatchThunk);
    m_api.set_input_poll(inputPollThunk);
    m_api.set_input_state(inputStateThunk);
}

void LibretroHost::closeLibrary()
{
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
    m_api = {};
}

bool LibretroHost::loadCore(const std::filesystem::path& corePath)
{
    std::lock_guard lock(m_mutex);
    unload();

    const std::string pathText = utf8FromPath(corePath);
    // Always a path with a folder: a bare file name would make the loader
    // search the system's library folders instead.
    m_module = dlopen(std::filesystem::absolute(corePath).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) {
        const char* reason = dlerror();
        qWarning().noquote() << "dlopen failed:" << QString::fromUtf8(reason ? reason : "");
        m_lastError = "Could not load core: " + pathText + " (LoadLibrary/GetProcAddress failed)";
        return false;
    }
    if (!loadSymbols()) {
        closeLibrary();
        return false;
    }
    if (m_api.api_version() != RETRO_API_VERSION) {
        m_lastError = "Unsupported libretro API version";
        closeLibrary();
        return false;
    }
    setCallbacks();
    m_api.init();
    m_coreLoaded = true;
    return true;
}

bool LibretroHost::survived(coreguard::Outcome outcome, const char* what)
{
    if (outcome == coreguard::Outcome::Completed)
        return true;
    m_faulted = true;
    m_gameLoaded = false;
    if (outcome == coreguard::Outcome::Fault)
        qWarning() << "Core raised" << signalName(coreguard::lastSignal()) << "in" << what;
    else
        qWarning() << "Core threw an exception in" << what;
    return false;
}

bool LibretroHost::loadGame(const std::filesystem::path& romPath)
{
    std::lock_guard lock(m_mutex);
    if (!m_coreLoaded || m_faulted) {
        m_lastError = "No core loaded";
        return false;
    }

    retro_system_info system{};
    m_api.get_system_info(&system);

    m_romPath = romPath;
    const std::string pathText = utf8FromPath(romPath);
    retro_game_info info{};
    info.path = pathText.c_str();
    m_romData.clear();

    if (!system.need_fullpath) {
        std::ifstream file(romPath, std::ios::binary);
        if (!file) {
            m_lastError = "Could not read ROM: " + pathText;
            return false;
        }
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        file.seekg(0, std::ios::beg);
        m_romData.resize(size > 0 ? size_t(size) : 0);
        if (!m_romData.empty() && !file.read(reinterpret_cast<char*>(m_romData.data()), size)) {
            m_romData.clear();
            m_lastError = "Could not read ROM: " + pathText;
            return false;
        }
        info.data = m_romData.data();
        info.size = m_romData.size();
    }

    bool accepted = false;
    const bool survivedLoad =
        survived(coreguard::run([&] { accepted = m_api.load_game(&info); }), "retro_load_game");
    if (!survivedLoad || !accepted) {
        m_lastError = "Core rejected ROM: " + pathText;
        m_romData.clear();
        return false;
    }

    retro_system_av_info av{};
    m_api.get_system_av_info(&av);
    if (av.timing.fps > 1.0)
        m_fps = av.timing.fps;
    if (av.timing.sample_rate > 1.0)
        m_sampleRate = av.timing.sample_rate;
    if (av.geometry.base_width != 0)
        m_baseWidth = av.geometry.base_width;
    if (av.geometry.base_height != 0)
        m_baseHeight = av.geometry.base_height;

    // An OpenGL core gets its context only now that its game is in and its
    // largest frame is known.
    if (m_video && m_video->hardware()) {
        m_video->setHardwareMaxGeometry(av.geometry.max_width, av.geometry.max_height);
        bool reset = false;
        if (!survived(coreguard::run([&] { reset = m_video->resetHardwareContext(); }), "context_reset")) {
            m_lastError = "Core rejected ROM: " + pathText;
            m_romData.clear();
            return false;
        }
        if (!reset) {
            m_lastError = std::string("OpenGL context failed: ") + SDL_GetError();
            m_api.unload_game();
            m_romData.clear();
            return false;
        }
    }

    m_api.set_controller_port_device(0, RETRO_DEVICE_JOYPAD);
    m_gameLoaded = true;
    loadSram();
    return true;
}

bool LibretroHost::runFrame()
{
    std::lock_guard lock(m_mutex);
    if (m_faulted)
        return false;
    if (!m_gameLoaded)
        return true;
    return survived(coreguard::run([this] { m_api.run(); }), "retro_run");
}

bool LibretroHost::reset()
{
    std::lock_guard lock(m_mutex);
    if (m_faulted)
        return false;
    if (!m_gameLoaded)
        return true;
    return survived(coreguard::run([this] { m_api.reset(); }), "retro_reset");
}

void LibretroHost::unload()
{
    // An OpenGL core tears down its GL objects while its context is still
    // current and its library still mapped; the window goes later.
    if (m_video && m_video->hardware())
        m_video->releaseHardwareContext(m_coreLoaded && !m_faulted);
    if (m_faulted) {
        // The crashed core's state cannot be trusted: no battery save from
        // it, no call into it, and its library stays mapped because code of
        // it may still be referenced (its threads, its exit handlers).
        m_module = nullptr;
        m_gameLoaded = false;
        m_coreLoaded = false;
        m_faulted = false;
    }
    if (m_gameLoaded && m_api.unload_game) {
        persistSram();
        m_api.unload_game();
        m_gameLoaded = false;
    }
    if (m_coreLoaded && m_api.deinit) {
        m_api.deinit();
        m_coreLoaded = false;
    }
    closeLibrary();
    m_gameLoaded = false;
    m_coreLoaded = false;
    m_romData.clear();
    m_options.clear();
    m_shutdownRequested = false;
    if (active == this)
        active = nullptr;
}

bool LibretroHost::environmentThunk(unsigned cmd, void* data)
{
    return active ? active->environment(cmd, data) : false;
}

void LibretroHost::videoRefreshThunk(const void* data, unsigned width, unsigned height, size_t pitch)
{
    if (!active || !active->m_video)
        return;
    SdlVideo* video = active->m_video;
    if (data == RETRO_HW_FRAME_BUFFER_VALID) {
        video->upload(data, width, height, 0);
        return;
    }
    video->setPixelFormat(active->m_pixelFormat);
    video->upload(data, width, height, pitch);
}

void LibretroHost::audioSampleThunk(int16_t left, int16_t right)
{
    if (active && active->m_audio)
        active->m_audio->pushSample(left, right);
}

size_t LibretroHost::audioBatchThunk(const int16_t* data, size_t frames)
{
    if (active && active->m_audio)
        active->m_audio->push(data, frames);
    return frames;
}

void LibretroHost::inputPollThunk()
{
    if (active && active->m_input)
        active->m_input->poll();
}

int16_t LibretroHost::inputStateThunk(unsigned port, unsigned device, unsigned index, unsigned id)
{
    if (active && active->m_input)
        return active->m_input->state(port, device, index, id);
    return 0;
}

} // namespace vesmira
