#include "testcore.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#ifndef TESTCORE_API_VERSION
#define TESTCORE_API_VERSION RETRO_API_VERSION
#endif

#ifdef TESTCORE_NEEDS_DEPENDENCY
// A call into the dependency, so the linker keeps it among the core's needs.
extern "C" int testcoreDependencyAnswer();
#endif

namespace testcore {

Callbacks callbacks;
Script script;
uint64_t frame = 0;
std::vector<uint8_t> saveRam;

namespace {

uint64_t samplesSent = 0;
uint64_t stateSizeCalls = 0;
double sampleDebt = 0.0;
std::vector<int16_t> audioBuffer;
// The last state offered was refused (for the fault point unserialize_retry).
bool refusedLastState = false;

// Held by every retro_init, as a core with threads of its own holds the lock
// that guards what they share; the fault kind "locked" never gives it back.
std::mutex coreLock;
bool faultInInitialiser = false;

void nullWrite()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

// A table made the first time retro_init needs it, as cores build theirs.
int startupTable()
{
    static const int table = [] {
        if (faultInInitialiser)
            nullWrite();
        return 42;
    }();
    return table;
}

// Option declarations of each form, all with the same keys and defaults, so
// a test reads the same answers whatever form the core used.
retro_variable legacyOptions[] = {
    {"testcore_speed", "Speed; normal|fast|slow"},
    {"testcore_palette", "Palette;\tgrey|colour"},
    {nullptr, nullptr},
};

retro_core_option_definition v1Options[] = {
    {"testcore_speed",
     "Speed",
     nullptr,
     {{"normal", nullptr}, {"fast", nullptr}, {nullptr, nullptr}},
     "normal"},
    {"testcore_palette",
     "Palette",
     nullptr,
     {{"grey", nullptr}, {"colour", nullptr}, {nullptr, nullptr}},
     nullptr},
    {nullptr, nullptr, nullptr, {{nullptr, nullptr}}, nullptr},
};

retro_core_option_v2_definition v2Options[] = {
    {"testcore_speed",
     "Speed",
     nullptr,
     nullptr,
     nullptr,
     "video",
     {{"normal", nullptr}, {"fast", nullptr}, {nullptr, nullptr}},
     "normal"},
    {"testcore_palette",
     "Palette",
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     {{"grey", nullptr}, {"colour", nullptr}, {nullptr, nullptr}},
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, {{nullptr, nullptr}}, nullptr},
};

retro_core_option_v2_category categories[] = {{"video", "Video", nullptr}, {nullptr, nullptr, nullptr}};
retro_core_options_v2 v2Set = {categories, v2Options};
retro_core_options_intl intlSet = {v1Options, nullptr};
retro_core_options_v2_intl v2IntlSet = {&v2Set, nullptr};

void registerOptions(const std::string& form)
{
    if (form == "legacy")
        callbacks.environment(RETRO_ENVIRONMENT_SET_VARIABLES, legacyOptions);
    else if (form == "v1")
        callbacks.environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS, v1Options);
    else if (form == "intl")
        callbacks.environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL, &intlSet);
    else if (form == "v2")
        callbacks.environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &v2Set);
    else if (form == "v2intl")
        callbacks.environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL, &v2IntlSet);
}

void sendAudio()
{
    sampleDebt += script.rate / (script.fps > 0 ? script.fps : 60.0);
    const size_t frames = size_t(sampleDebt);
    sampleDebt -= double(frames);
    if (script.audio == "none")
        return;
    audioBuffer.resize(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        samplePair(samplesSent + i, audioBuffer[2 * i], audioBuffer[2 * i + 1]);
    samplesSent += frames;
    if (script.badBuffer == "audio_freed" && frame == script.faultFrame && callbacks.batch) {
        callbacks.batch(static_cast<const int16_t*>(freedBuffer()), frames);
        return;
    }
    if (script.badBuffer == "audio_huge" && frame == script.faultFrame && callbacks.batch) {
        const size_t claimed = size_t(1) << 28;
        const size_t bytes = frames * 2 * sizeof(int16_t);
        auto* sound = reinterpret_cast<int16_t*>(bufferBeforeAGap(bytes, claimed * 2 * sizeof(int16_t)));
        std::copy(audioBuffer.begin(), audioBuffer.end(), sound);
        callbacks.batch(sound, claimed);
        return;
    }
    if (script.audio == "single") {
        for (size_t i = 0; i < frames; ++i)
            callbacks.sample(audioBuffer[2 * i], audioBuffer[2 * i + 1]);
    } else if (callbacks.batch) {
        callbacks.batch(audioBuffer.data(), frames);
    }
}

// A state's bytes after the frame counter: a pattern, then 16 zero bytes, so
// a state cut short by 16 bytes and padded with zeros is whole again.
[[maybe_unused]] uint8_t statePattern(size_t index)
{
    return index + 16 < script.stateSize ? uint8_t(index * 7 + 1) : 0;
}

bool isFolder(const char* path)
{
    struct stat info
    {
    };
    return path && *path && ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The folders the host hands over, and the script's own, are used as they
// come: nothing here creates one.
bool foldersPresent()
{
    const char* system = nullptr;
    const char* save = nullptr;
    callbacks.environment(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &system);
    callbacks.environment(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &save);
    if (!isFolder(system) || !isFolder(save))
        return false;
    return std::all_of(script.dirs.begin(), script.dirs.end(),
                       [](const std::string& dir) { return isFolder(dir.c_str()); });
}

uint64_t readCounter(const uint8_t* bytes)
{
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace

Script parseScript(const std::string& text)
{
    Script result;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (key == "fps")
            result.fps = std::atof(value.c_str());
        else if (key == "rate")
            result.rate = std::atof(value.c_str());
        else if (key == "width")
            result.width = unsigned(std::atoi(value.c_str()));
        else if (key == "height")
            result.height = unsigned(std::atoi(value.c_str()));
        else if (key == "format")
            result.format = unsigned(std::atoi(value.c_str()));
        else if (key == "sram")
            result.sramSize = size_t(std::atoll(value.c_str()));
        else if (key == "state")
            result.stateSize = std::max<size_t>(32, size_t(std::atoll(value.c_str())));
        else if (key == "audio")
            result.audio = value;
        else if (key == "options")
            result.options = value;
        else if (key == "shutdown")
            result.shutdownFrame = uint64_t(std::atoll(value.c_str()));
        else if (key == "fault")
            result.fault = value;
        else if (key == "fault_kind")
            result.faultKind = value;
        else if (key == "fault_frame")
            result.faultFrame = uint64_t(std::atoll(value.c_str()));
        else if (key == "mark")
            result.mark = value;
        else if (key == "bad_buffer")
            result.badBuffer = value;
        else if (key == "overread")
            result.overread = size_t(std::atoll(value.c_str()));
        else if (key == "partial_load")
            result.partialLoad = value == "1";
        else if (key == "still")
            result.still = value == "1";
        else if (key == "dupe")
            result.dupe = value == "1";
        else if (key == "dirs")
            result.checkDirs = value == "check";
        else if (key == "dir")
            result.dirs.push_back(value);
        else if (key == "reject") {
            result.reject = value == "1";
            result.rejectLate = value == "late";
        }
    }
    return result;
}

void faultAt(const char* point)
{
    if (script.fault != point)
        return;
    if (!script.mark.empty())
        std::ofstream(script.mark).put('!');
    // A core on its way to a crash may trample its battery RAM first: what
    // a host keeps of it must come from before.
    std::fill(saveRam.begin(), saveRam.end(), uint8_t(0xEE));
    raiseFault();
}

namespace {

void raiseFaultOfKind(const std::string& kind, const std::string& point)
{
    if (kind == "throw")
        throw std::runtime_error("test core fails in " + point);
    if (kind == "abort")
        std::abort();
    if (kind == "hang") {
        // Asleep, not spinning: a signal wakes it, and it sleeps on.
        for (;;)
            ::sleep(1000);
    }
    if (kind == "locked") {
        coreLock.lock();
        nullWrite();
    }
    if (kind == "static_init") {
        faultInInitialiser = true;
        (void)startupTable();
        faultInInitialiser = false;
        nullWrite();
    }
    if (kind == "fpe") {
        // Both operands volatile: a constant dividend lets the compiler
        // replace the division with a comparison.
        volatile int zero = 0, dividend = 100;
        volatile int quotient = dividend / zero;
        (void)quotient;
        return;
    }
    nullWrite();
}

} // namespace

void raiseFault()
{
    raiseFaultOfKind(script.faultKind, script.fault);
}

void startupFaultAt(const char* point)
{
    const char* wanted = std::getenv("VESMIRA_TESTCORE_FAULT");
    if (!wanted || std::strcmp(wanted, point) != 0)
        return;
    const char* kind = std::getenv("VESMIRA_TESTCORE_FAULT_KIND");
    raiseFaultOfKind(kind && *kind ? kind : "segv", point);
}

uint8_t* bufferBeforeAGap(size_t bytes, size_t gap)
{
    static std::map<std::pair<size_t, size_t>, uint8_t*> made;
    if (uint8_t*& buffer = made[{bytes, gap}]; buffer)
        return buffer;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t pages = (bytes + page - 1) / page;
    const size_t gapPages = std::max<size_t>(1, (gap + page - 1) / page);
    void* area = ::mmap(nullptr, (pages + gapPages) * page, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<uint8_t*>(area);
    ::mprotect(start, pages * page, PROT_READ | PROT_WRITE);
    made[{bytes, gap}] = start + pages * page - bytes;
    return made[{bytes, gap}];
}

const void* freedBuffer()
{
    // The pages are given back but their addresses stay taken, with no
    // access: unmapped, the next allocation of that size (the driver's own
    // storage for the texture uploaded from here, say) could land on them
    // and make the read succeed.
    static void* const area = [] {
        const size_t size = 4 << 20;
        void* made = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (made == MAP_FAILED)
            return static_cast<void*>(nullptr);
        ::mmap(made, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1, 0);
        return made;
    }();
    return area;
}

void samplePair(uint64_t index, int16_t& left, int16_t& right)
{
    // A saw tooth on the left, its mirror on the right: easy to check.
    left = int16_t(int((index * 97) % 20000) - 10000);
    right = int16_t(-left);
}

} // namespace testcore

using namespace testcore;

TESTCORE_EXPORT void retro_set_environment(retro_environment_t cb)
{
    startupFaultAt("set_environment");
    callbacks.environment = cb;
}
TESTCORE_EXPORT void retro_set_video_refresh(retro_video_refresh_t cb)
{
    callbacks.video = cb;
}
TESTCORE_EXPORT void retro_set_audio_sample(retro_audio_sample_t cb)
{
    callbacks.sample = cb;
}
TESTCORE_EXPORT void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb)
{
    callbacks.batch = cb;
}
TESTCORE_EXPORT void retro_set_input_poll(retro_input_poll_t cb)
{
    callbacks.poll = cb;
}
TESTCORE_EXPORT void retro_set_input_state(retro_input_state_t cb)
{
    callbacks.input = cb;
}

TESTCORE_EXPORT void retro_init()
{
    startupFaultAt("init");
    {
        const std::lock_guard hold(coreLock);
        (void)startupTable();
    }
    // A library still in memory from an earlier game is initialised again:
    // start clean.
    script = Script{};
    frame = 0;
    samplesSent = 0;
    sampleDebt = 0.0;
    saveRam.clear();
}

TESTCORE_EXPORT void retro_deinit()
{
    faultAt("deinit");
    testcoreDeinit();
}

TESTCORE_EXPORT unsigned retro_api_version()
{
    startupFaultAt("api_version");
#ifdef TESTCORE_NEEDS_DEPENDENCY
    if (testcoreDependencyAnswer() != 42)
        return 0;
#endif
    return TESTCORE_API_VERSION;
}

TESTCORE_EXPORT void retro_get_system_info(retro_system_info* info)
{
    startupFaultAt("system_info");
    std::memset(info, 0, sizeof *info);
    info->library_name = "Vesmira test core";
    info->library_version = "1";
    info->valid_extensions = "vtc";
#ifdef TESTCORE_NEED_FULLPATH
    info->need_fullpath = true;
#endif
}

TESTCORE_EXPORT void retro_get_system_av_info(retro_system_av_info* info)
{
    faultAt("av_info");
    std::memset(info, 0, sizeof *info);
    info->geometry.base_width = script.width;
    info->geometry.base_height = script.height;
    info->geometry.max_width = script.width;
    info->geometry.max_height = script.height;
    info->timing.fps = script.fps;
    info->timing.sample_rate = script.rate;
}

TESTCORE_EXPORT void retro_set_controller_port_device(unsigned, unsigned)
{
    faultAt("controller_port");
}

TESTCORE_EXPORT bool retro_load_game(const retro_game_info* game)
{
    if (!game)
        return false;
    {
        // Gone before a fault point: a fault abandons this frame without
        // destructors, and the text would stay behind as a leak.
        std::string text;
        if (game->data) {
            text.assign(static_cast<const char*>(game->data), game->size);
        } else if (game->path) {
            std::ifstream file(game->path, std::ios::binary);
            if (!file)
                return false;
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        script = parseScript(text);
    }
    frame = 0;
    stateSizeCalls = 0;
    refusedLastState = false;
    saveRam.assign(script.sramSize, 0);
    faultAt("load");
    if (script.checkDirs && !foldersPresent())
        raiseFault();
    if (script.reject)
        return false;
    registerOptions(script.options);
    unsigned format = script.format;
    callbacks.environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
    const bool loaded = testcoreGameLoaded();
    faultAt("load_late");
    return loaded && !script.rejectLate;
}

TESTCORE_EXPORT void retro_unload_game()
{
    faultAt("unload");
    testcoreGameUnloaded();
}

TESTCORE_EXPORT void retro_run()
{
    ++frame;
    if (script.fault == "run" && frame == script.faultFrame)
        faultAt("run");
    if (callbacks.poll)
        callbacks.poll();
    // The save RAM counts the frames played, so a battery save shows play.
    if (saveRam.size() >= 8) {
        const uint64_t played = readCounter(saveRam.data()) + 1;
        std::memcpy(saveRam.data(), &played, sizeof played);
    }
    testcoreDrawFrame();
    sendAudio();
    if (script.shutdownFrame != 0 && frame == script.shutdownFrame)
        callbacks.environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
}

TESTCORE_EXPORT void retro_reset()
{
    faultAt("reset");
    frame = 0;
}

TESTCORE_EXPORT void* retro_get_memory_data(unsigned id)
{
    if (script.fault == "memory" && frame >= script.faultFrame)
        faultAt("memory");
    return id == RETRO_MEMORY_SAVE_RAM && !saveRam.empty() ? saveRam.data() : nullptr;
}

#ifndef TESTCORE_NO_MEMORY_SIZE
TESTCORE_EXPORT size_t retro_get_memory_size(unsigned id)
{
    return id == RETRO_MEMORY_SAVE_RAM ? saveRam.size() : 0;
}
#endif

#ifndef TESTCORE_NO_STATES
#ifndef TESTCORE_NO_SERIALIZE_SIZE
TESTCORE_EXPORT size_t retro_serialize_size()
{
    if (script.fault == "serialize_size" && ++stateSizeCalls == script.faultFrame)
        faultAt("serialize_size");
    return script.stateSize;
}
#endif

// A state is the frame counter followed by a fixed pattern; only a block of
// exactly the state size whose pattern matches is accepted.
TESTCORE_EXPORT bool retro_serialize(void* data, size_t size)
{
    faultAt("serialize");
    if (size < script.stateSize)
        return false;
    auto* bytes = static_cast<uint8_t*>(data);
    std::memcpy(bytes, &frame, sizeof frame);
    for (size_t i = sizeof frame; i < script.stateSize; ++i)
        bytes[i] = statePattern(i);
    return true;
}

TESTCORE_EXPORT bool retro_unserialize(const void* data, size_t size)
{
    faultAt("unserialize");
    if (std::exchange(refusedLastState, false))
        faultAt("unserialize_retry");
    refusedLastState = true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (script.overread != 0 && size != 0) {
        const volatile uint8_t beyond = bytes[size - 1 + script.overread];
        (void)beyond;
    }
    if (size != script.stateSize)
        return false;
    if (script.partialLoad)
        frame = readCounter(bytes);
    for (size_t i = sizeof frame; i < script.stateSize; ++i)
        if (bytes[i] != statePattern(i))
            return false;
    frame = readCounter(bytes);
    refusedLastState = false;
    return true;
}
#endif

// Test hooks: a test opens the same library and reaches the host's
// environment handler and the core's counters through these.
TESTCORE_EXPORT retro_environment_t testcore_environment()
{
    return callbacks.environment;
}

TESTCORE_EXPORT uint64_t testcore_frame()
{
    return frame;
}

uint32_t testcore::pixelColour(unsigned x, unsigned y, uint64_t frameNumber)
{
    return (uint32_t((x + frameNumber) & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | 0x40;
}
