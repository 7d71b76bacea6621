#pragma once

#include "host/coreguard.h"
#include "host/host_export.h"
#include "host/libretro_api.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class QByteArray;

namespace vesmira {

class SdlVideo;
class SdlAudio;
class SdlInput;
class StateBuffer;

// Loads one libretro core library and drives it: entry points, callbacks,
// game loading, frames, reset, battery saves and save states. libretro
// callbacks carry no context, so one host is active per process (`active`)
// and every callback reaches it through that pointer.
//
// Every call into the core's code is guarded (start-up, system and AV info,
// load, run, reset, serialize, unserialize, memory, unload, deinit): a fault
// (SIGABRT included) or a C++ exception inside the core ends that call with
// false, the host is marked faulted, and from then on nothing calls into
// that core or reads its memory again (no unload, no deinit, no library
// close; the battery save is the host's copy from before the fault) until
// the next loadCore, which loads a fresh copy of that library. The core's
// pictures and sound are read by the host's own code before SDL or the
// graphics driver sees them, so a bad buffer faults where no lock is held.
class VESMIRA_HOST_EXPORT LibretroHost
{
public:
    LibretroHost();
    ~LibretroHost();
    LibretroHost(const LibretroHost&) = delete;
    LibretroHost& operator=(const LibretroHost&) = delete;

    bool loadCore(const std::filesystem::path& corePath);
    bool loadGame(const std::filesystem::path& romPath);
    // One retro_run. False only when the core faulted, in this call or
    // before; without a game it does nothing and answers true.
    bool runFrame();
    // One retro_reset; the same answers as runFrame.
    bool reset();
    // Ends the game (writing its battery save) and the core, and frees the
    // library. False when the battery save could not be written (the reason
    // is in saveError()); everything is unloaded all the same.
    bool unload();
    void setDirectories(const std::filesystem::path& systemDir, const std::filesystem::path& saveDir);

    bool saveState(const std::filesystem::path& path);
    bool loadState(const std::filesystem::path& path);
    // Writes the battery save now. False only when there is save RAM that
    // could not be written; the reason is then in saveError(). A second call
    // with no frame, reset or state load since the first writes nothing and
    // answers as the first did. After a fault the core's memory is never
    // read again: the battery save then holds the copy the host took after
    // the last call into the core that completed.
    bool persistSram();
    // Why the last battery save or save state could not be written, in the
    // file system's words with the folder; empty when the last one written
    // (or tried) did not fail at writing.
    const std::string& saveError() const { return m_saveError; }

    unsigned baseWidth() const { return m_baseWidth; }
    unsigned baseHeight() const { return m_baseHeight; }
    bool coreLoaded() const { return m_coreLoaded; }
    bool gameLoaded() const { return m_gameLoaded; }
    double fps() const { return m_fps; }
    double sampleRate() const { return m_sampleRate; }
    unsigned pixelFormat() const { return m_pixelFormat; }
    const std::string& lastError() const { return m_lastError; }
    bool shutdownRequested() const { return m_shutdownRequested; }
    // The core raised a fault or threw inside a guarded call; it is not
    // called again. Cleared by unload (the crashed library stays mapped).
    bool faulted() const { return m_faulted; }
    // The last unload met a fault in the core's own teardown (its memory
    // calls for the battery save, also for one written just before as the
    // game ended, retro_unload_game, retro_deinit); lastError then says so.
    bool closeFaulted() const { return m_closeFaulted; }
    void setVideo(SdlVideo* video) { m_video = video; }
    void setAudio(SdlAudio* audio) { m_audio = audio; }
    void setInput(SdlInput* input) { m_input = input; }

    // The host whose core is loaded; the callbacks reach it through this.
    static LibretroHost* active;

private:
    struct Exports
    {
        retro_set_environment_fn set_environment;
        retro_set_video_refresh_fn set_video_refresh;
        retro_set_audio_sample_fn set_audio_sample;
        retro_set_audio_sample_batch_fn set_audio_sample_batch;
        retro_set_input_poll_fn set_input_poll;
        retro_set_input_state_fn set_input_state;
        retro_init_fn init;
        retro_deinit_fn deinit;
        retro_api_version_fn api_version;
        retro_get_system_info_fn get_system_info;
        retro_get_system_av_info_fn get_system_av_info;
        retro_set_controller_port_device_fn set_controller_port_device;
        retro_reset_fn reset;
        retro_run_fn run;
        retro_load_game_fn load_game;
        retro_unload_game_fn unload_game;
        retro_get_memory_data_fn get_memory_data;
        retro_get_memory_size_fn get_memory_size;
        retro_serialize_size_fn serialize_size;
        retro_serialize_fn serialize;
        retro_unserialize_fn unserialize;
    };

    bool loadSymbols();
    void setCallbacks();
    void closeLibrary();
    // Forgets a core that faulted without calling or closing it.
    void abandonCore();
    // Takes the outcome of one guarded call into the core; after a fault or
    // a throw marks the host faulted, logs it and answers false.
    bool survived(coreguard::Outcome outcome, const char* what);

    bool environment(unsigned cmd, void* data);
    bool setHardwareRender(void* data);
    void applyGeometry(const retro_game_geometry& geometry);
    void registerVariable(const char* key, const char* value);
    void registerLegacyVariables(const retro_variable* variables);
    void registerOptionDefinitions(const retro_core_option_definition* definitions);
    void registerOptionDefinitionsV2(const retro_core_option_v2_definition* definitions);

    bool loadSram();
    bool writeSram();
    bool writeSramCopy();
    bool writeSramFile(const QByteArray& bytes);
    // Copies the battery RAM after a core call that changes the game (load,
    // frame, reset, state load) completed.
    void copySram();
    // The running game's state in the buffer; false with lastError set (and
    // the host faulted when the core crashed).
    bool serializeState(StateBuffer& buffer);
    std::filesystem::path sramPath() const;
    bool hasSaveRam() const;

    static bool environmentThunk(unsigned cmd, void* data);
    static void videoRefreshThunk(const void* data, unsigned width, unsigned height, size_t pitch);
    static void audioSampleThunk(int16_t left, int16_t right);
    static size_t audioBatchThunk(const int16_t* data, size_t frames);
    static void inputPollThunk();
    static int16_t inputStateThunk(unsigned port, unsigned device, unsigned index, unsigned id);
    static void logThunk(retro_log_level level, const char* fmt, ...);

    void* m_module = nullptr;
    bool m_coreLoaded = false;
    bool m_gameLoaded = false;
    bool m_shutdownRequested = false;
    bool m_faulted = false;
    bool m_closeFaulted = false;
    // The battery save was written (or tried, with m_sramResult) since the
    // game last ran.
    bool m_sramWritten = false;
    bool m_sramResult = true;
    // The core crashed handing out its save RAM for a battery save written
    // as its game ends, which the unload that follows tells.
    bool m_sramFaulted = false;
    // Where the core keeps its battery RAM, as it told when its game loaded
    // (the address stays for the game's life, as frontends rely on), and a
    // copy of it as it stood after the last core call that completed. The
    // copy is taken into the spare buffer first, so a fault while copying
    // leaves the last whole one; both are sized once per game.
    const unsigned char* m_sramData = nullptr;
    size_t m_sramSize = 0;
    std::vector<unsigned char> m_sramCopy;
    std::vector<unsigned char> m_sramSpare;
    bool m_sramCopied = false;
    uint32_t m_pixelFormat = RETRO_PIXEL_FORMAT_0RGB1555;
    double m_fps = 60.0;
    double m_sampleRate = 32768.0;
    unsigned m_baseWidth = 240;
    unsigned m_baseHeight = 160;
    std::string m_lastError;
    std::string m_saveError;
    std::string m_systemDir;
    std::string m_saveDir;
    std::filesystem::path m_romPath;
    std::vector<unsigned char> m_romData;
    std::unordered_map<std::string, std::string> m_options;
    SdlVideo* m_video = nullptr;
    SdlAudio* m_audio = nullptr;
    SdlInput* m_input = nullptr;
    std::mutex m_mutex;
    Exports m_api{};
};

} // namespace vesmira
