#include "host/libretrohost.h"

#include "foundation/paths.h"
#include "host/corelibrary.h"
#include "host/sdlaudio.h"
#include "host/sdlinput.h"
#include "host/sdlvideo.h"

#include <QDebug>

#include <SDL3/SDL_error.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <utility>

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
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

const char* const kStartCrashText = "The emulator core crashed while starting.";
const char* const kCloseCrashText = "The emulator core crashed while closing the game.";
// A core whose crashed copy is still in memory and of which no fresh copy
// could be made: only a new run of the program has none.
std::string crashedBeforeText(const std::string& reason)
{
    return "The emulator core crashed earlier in this session, and no fresh copy of it could be made (" +
           reason + "). Quit and start Vesmira again to play games with this core.";
}

// No cartridge or disc image that a core takes from memory comes near
// this; a stray multi-gigabyte file must not take the machine's memory.
constexpr std::uint64_t kMaxRomInMemory = std::uint64_t(1) << 30;
constexpr std::uint64_t kMegabyte = 1024 * 1024;

enum class RomRead { Read, Unreadable, NotAFile, TooLarge, NoMemory };

struct FileCloser
{
    int fd;
    ~FileCloser() { ::close(fd); }
};

// Checks that path names a readable regular file and, when data is given,
// reads it whole. Nothing here blocks or throws: a FIFO or a device is
// refused by what stat says before it is opened, and the open itself does
// not wait in case one is swapped in meanwhile.
RomRead readRomFile(const std::filesystem::path& path, std::vector<unsigned char>* data, std::uint64_t& size)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return RomRead::Unreadable;
    if (!S_ISREG(info.st_mode))
        return RomRead::NotAFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return RomRead::Unreadable;
    const FileCloser closer{fd};
    if (::fstat(fd, &info) != 0)
        return RomRead::Unreadable;
    if (!S_ISREG(info.st_mode))
        return RomRead::NotAFile;
    size = std::uint64_t(info.st_size);
    if (!data)
        return RomRead::Read;
    if (size > kMaxRomInMemory)
        return RomRead::TooLarge;
    try {
        data->resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return RomRead::NoMemory;
    }
    size_t done = 0;
    while (done < data->size()) {
        const ssize_t got = ::read(fd, data->data() + done, data->size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return RomRead::Unreadable;
        if (got == 0)
            break; // cut shorter since the size was taken: the core gets what is there
        done += size_t(got);
    }
    data->resize(done);
    return RomRead::Read;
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
    corelibrary::close(m_module);
    m_module = nullptr;
    m_api = {};
}

bool LibretroHost::loadCore(const std::filesystem::path& corePath)
{
    std::lock_guard lock(m_mutex);
    unload();

    const std::string pathText = utf8FromPath(corePath);
    // Always a path with a folder: a bare file name would make the loader
    // search the system's library folders instead. An empty path has no
    // absolute form and loads nothing.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(corePath, error);
    std::string reason = corePath.empty() ? std::string("no core file was given") : error.message();
    bool crashedBefore = false;
    if (!error && !corePath.empty())
        m_module = corelibrary::open(absolute, reason, crashedBefore);
    if (!m_module) {
        qWarning().noquote() << "dlopen failed:" << QString::fromStdString(reason);
        m_lastError = crashedBefore ? crashedBeforeText(reason)
                                    : "Could not load core: " + pathText + " (" + reason + ")";
        return false;
    }
    if (!loadSymbols()) {
        closeLibrary();
        return false;
    }
    // Every call into the core is guarded, its start-up too: a core that
    // crashes there fails this start, the program goes on.
    unsigned version = 0;
    const bool started =
        survived(coreguard::run([&] { version = m_api.api_version(); }), "retro_api_version") &&
        (version != RETRO_API_VERSION ||
         (survived(coreguard::run([this] { setCallbacks(); }), "retro_set_environment") &&
          survived(coreguard::run([this] { m_api.init(); }), "retro_init")));
    if (!started) {
        m_lastError = kStartCrashText;
        abandonCore();
        return false;
    }
    if (version != RETRO_API_VERSION) {
        m_lastError = "Unsupported libretro API version";
        closeLibrary();
        return false;
    }
    m_coreLoaded = true;
    return true;
}

void LibretroHost::abandonCore()
{
    // A crashed core's state cannot be trusted: nothing of it is called
    // again, and its library stays mapped because code of it may still be
    // referenced (its threads, its exit handlers). The next start of this
    // core gets a fresh copy of it.
    corelibrary::abandon(m_module);
    m_module = nullptr;
    m_api = {};
    m_gameLoaded = false;
    m_coreLoaded = false;
    m_faulted = false;
    if (active == this)
        active = nullptr;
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

    m_romPath = romPath;
    m_sramData = nullptr;
    m_sramCopied = false;
    const std::string pathText = utf8FromPath(romPath);
    const auto rejected = [&] {
        m_lastError = "Core rejected ROM: " + pathText;
        m_romData.clear();
        return false;
    };
    // Any fault from here on fails the load as the core's own refusal does.
    const auto crashed = [&](const char* what, auto&& call) { return !survived(coreguard::run(call), what); };

    retro_system_info system{};
    if (crashed("retro_get_system_info", [&] { m_api.get_system_info(&system); }))
        return rejected();
    retro_game_info info{};
    info.path = pathText.c_str();
    m_romData.clear();

    // A core that opens the file itself is still spared what is no file (it
    // would block on a FIFO just as well); whether the file can be opened
    // stays its own to find out.
    std::uint64_t romSize = 0;
    const RomRead read = readRomFile(romPath, system.need_fullpath ? nullptr : &m_romData, romSize);
    if (read != RomRead::Read && !(system.need_fullpath && read == RomRead::Unreadable)) {
        m_romData.clear();
        switch (read) {
        case RomRead::NotAFile:
            m_lastError = "Not a ROM file: " + pathText;
            break;
        case RomRead::TooLarge:
            m_lastError = "ROM too large to load: " + pathText + " (" + std::to_string(romSize / kMegabyte) +
                          " MB; a core takes at most " + std::to_string(kMaxRomInMemory / kMegabyte) +
                          " MB from memory)";
            break;
        case RomRead::NoMemory:
            m_lastError = "Not enough memory to load ROM: " + pathText;
            break;
        default:
            m_lastError = "Could not read ROM: " + pathText;
            break;
        }
        return false;
    }
    if (!system.need_fullpath) {
        info.data = m_romData.data();
        info.size = m_romData.size();
    }

    bool accepted = false;
    if (crashed("retro_load_game", [&] { accepted = m_api.load_game(&info); }) || !accepted)
        return rejected();

    retro_system_av_info av{};
    if (crashed("retro_get_system_av_info", [&] { m_api.get_system_av_info(&av); }))
        return rejected();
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
        if (crashed("context_reset", [&] { reset = m_video->resetHardwareContext(); }))
            return rejected();
        if (!reset) {
            const std::string reason = SDL_GetError();
            crashed("retro_unload_game", [this] { m_api.unload_game(); });
            m_lastError = "OpenGL context failed: " + reason;
            m_romData.clear();
            return false;
        }
    }

    if (crashed("retro_set_controller_port_device",
                [this] { m_api.set_controller_port_device(0, RETRO_DEVICE_JOYPAD); }))
        return rejected();
    m_gameLoaded = true;
    m_sramWritten = false;
    if (crashed("retro_get_memory_data", [this] { loadSram(); }))
        return rejected();
    copySram();
    return true;
}

bool LibretroHost::runFrame()
{
    std::lock_guard lock(m_mutex);
    if (m_faulted)
        return false;
    if (!m_gameLoaded)
        return true;
    m_sramWritten = false;
    if (!survived(coreguard::run([this] { m_api.run(); }), "retro_run"))
        return false;
    copySram();
    return true;
}

bool LibretroHost::reset()
{
    std::lock_guard lock(m_mutex);
    if (m_faulted)
        return false;
    if (!m_gameLoaded)
        return true;
    m_sramWritten = false;
    if (!survived(coreguard::run([this] { m_api.reset(); }), "retro_reset"))
        return false;
    copySram();
    return true;
}

bool LibretroHost::unload()
{
    m_closeFaulted = false;
    // The battery save first: it only reads the core's memory, and a core
    // that faults in its teardown below must not cost the player it. A fault
    // in the battery save written just before, as the game ended, is part of
    // this teardown and told with it.
    const bool faultedBefore = m_faulted && !std::exchange(m_sramFaulted, false);
    const bool batterySaved = persistSram();

    // This is the one place an OpenGL core's context ends, on every path
    // (end of play, a rejected or faulted load, a fault in a frame), in this
    // order: the core's context_destroy while the context is current (only
    // when the core had its context_reset and has not faulted), its game
    // unload and deinit with the context still current, the library closed,
    // and only then the framebuffer, context and window. The context of a
    // core that faulted is not drawn in again (stopUsingHardwareContext).
    const bool glWindow = m_video && m_video->hardware();
    if (glWindow) {
        if (m_faulted)
            m_video->stopUsingHardwareContext();
        const retro_hw_context_reset_t destroyContext = m_video->takeHardwareContext();
        if (destroyContext && m_coreLoaded && !m_faulted)
            survived(coreguard::run([destroyContext] { destroyContext(); }), "context_destroy");
    }
    if (m_gameLoaded && !m_faulted && m_api.unload_game) {
        survived(coreguard::run([this] { m_api.unload_game(); }), "retro_unload_game");
        m_gameLoaded = false;
    }
    if (m_coreLoaded && !m_faulted && m_api.deinit) {
        survived(coreguard::run([this] { m_api.deinit(); }), "retro_deinit");
        m_coreLoaded = false;
    }
    if (m_faulted) {
        // A fault here, not one the caller already knows of, is this call's
        // to tell.
        if (!faultedBefore) {
            m_closeFaulted = true;
            m_lastError = kCloseCrashText;
        }
        if (glWindow)
            m_video->stopUsingHardwareContext();
        abandonCore();
    }
    m_sramFaulted = false;
    // The copy belongs to this game alone: no other game's battery save may
    // ever be written from it.
    m_sramData = nullptr;
    m_sramSize = 0;
    m_sramCopied = false;
    closeLibrary();
    if (glWindow)
        m_video->destroy();
    m_gameLoaded = false;
    m_coreLoaded = false;
    m_romData.clear();
    m_options.clear();
    m_shutdownRequested = false;
    if (active == this)
        active = nullptr;
    return batterySaved;
}

bool LibretroHost::environmentThunk(unsigned cmd, void* data)
{
    // Called from the core's C code, which an exception must never cross.
    try {
        return active ? active->environment(cmd, data) : false;
    } catch (...) {
        return false;
    }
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
