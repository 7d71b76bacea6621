#pragma once

#include "host/libretrohost.h"
#include "host/playhud.h"
#include "host/sdlaudio.h"
#include "host/sdlinput.h"
#include "host/sdlvideo.h"
#include "play/framepacing.h"
#include "play/hotkeys.h"
#include "play/pausemenu.h"
#include "play/play_export.h"
#include "play/saveslots.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vesmira {

// One game at a time in a play window of its own: the core, the window, the
// sound and the input, the frame pacing, the hotkeys and pause menu, the
// save-state slots, the automatic state and screenshots. It has no timer of
// its own: the owner calls tick() about every millisecond on the GUI thread
// until it returns false. Texts are UTF-8.
class VESMIRA_PLAY_EXPORT PlaySession
{
public:
    PlaySession();
    ~PlaySession();
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // --- Life cycle and frame loop ---
    bool begin(const std::filesystem::path& corePath, const std::filesystem::path& romPath,
               const std::filesystem::path& systemDir, const std::filesystem::path& saveDir,
               const std::string& systemId);
    bool tick();
    void end();
    void requestStop() { m_stopRequested = true; }
    void reset();

    bool running() const { return m_running; }
    bool paused() const { return m_paused; }
    bool muted() const { return m_audio.muted(); }
    float volume() const { return m_audio.gain(); }
    bool fullscreen() const { return m_video.fullscreen(); }
    bool alwaysOnTop() const { return m_video.alwaysOnTop(); }
    bool autoSave() const { return m_autoSave; }
    void setAutoSave(bool on) { m_autoSave = on; }
    bool unlimitedSlots() const { return m_unlimitedSlots; }
    void setUnlimitedSlots(bool on);
    int currentSlot() const { return m_currentSlot; }
    const std::string& hudHint() const { return m_hint; }
    const std::string& lastError() const { return m_lastError; }
    // What went wrong as a game last ended, in words for the user, one line
    // each: the player's own progress (the automatic state, the battery
    // save) that could not be written, a core that crashed while saving or
    // closing; empty when all went well. Taking it clears it, so each
    // problem is told once.
    std::string takeEndReport();

    // --- Hotkeys, pause menu and overlay ---
    void setPaused(bool paused);
    void togglePause() { setPaused(!m_paused); }
    void setMuted(bool muted);
    void toggleMute() { setMuted(!muted()); }
    void setVolume(float gain);
    void adjustVolume(float delta) { setVolume(volume() + delta); }
    bool setFullscreen(bool on);
    bool toggleFullscreen();
    bool setAlwaysOnTop(bool on);
    bool toggleAlwaysOnTop();

    // --- Save-state slots, automatic state, screenshots ---
    bool saveSlot(int slot);
    bool loadSlot(int slot);
    bool quickSave();
    bool quickLoad();
    void setCurrentSlot(int slot);
    bool saveAutoState();
    bool screenshot();

    // --- For tests and measurements ---
    // The clock all pacing and hint times come from (steady nanoseconds).
    void setClock(std::function<std::int64_t()> clock);
    // Where the hotkeys and the menu keys read the keyboard (SDL's state
    // array of kScanCount entries, or null when there is none).
    void setKeyboardSource(std::function<const bool*()> source);
    // Called after every present of the play window: tests and measurements
    // stand in here for a display that holds each present until its next
    // refresh.
    void setPresentWait(std::function<void()> wait) { m_presentWait = std::move(wait); }
    // The sound output, whose stream a measurement may play on its own clock.
    const SdlAudio& soundOutput() const { return m_audio; }
    // The overlay model last handed to the window.
    const PlayHud& playHud() const { return m_hud; }
    // Frames the core ran in this session.
    std::uint64_t framesRun() const { return m_framesRun; }
    // The folder holding this ROM's slot files and its automatic state for
    // the running system and core.
    std::filesystem::path stateFolder() const;

private:
    bool ensureSdl();
    bool runFrameSafely();
    void setError(const std::string& text);
    std::int64_t now() const { return m_clock(); }
    void presentWindow();
    const bool* keyboard() const { return m_keyboardSource(); }

    void handleHotkeys();
    void runMenuCommand(int id);
    void runHotkey(int hotkeyId);
    void readBoundHotkeys(const bool* keys);
    void handlePauseMenuInput(const bool* keys);
    void activatePauseItem();
    // Leaves the pause menu; announce shows "Playing" instead of the hint there is.
    void resume(bool announce = true);
    void refreshHud();
    void refreshKeyLabels();
    void setHint(const std::string& text, std::int64_t durationNs);
    void setHint(const std::string& text);

    std::filesystem::path stateFile(const std::string& name) const;
    void refreshSlots();
    std::string slotStamp(int slot) const;
    void fillSlotLabels(PlayHud& hud) const;
    // After a guarded call the core did not survive: nothing calls it again
    // and the session ends at the next stop check.
    bool noteCoreFault();

    LibretroHost m_host;
    SdlVideo m_video;
    SdlAudio m_audio;
    SdlInput m_input;

    bool m_sdlReady = false;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_paused = false;
    bool m_fastForward = false;
    bool m_autoSave = true;
    bool m_unlimitedSlots = false;
    std::string m_lastError;
    std::string m_hint;
    std::filesystem::path m_romPath;
    std::string m_systemId;
    // The core library's file name without its suffix: the sub-folder of
    // the game's state folder that holds this core's states.
    std::string m_coreFolder;
    std::string m_endReport;
    pacing::FrameSchedule m_schedule;
    hotkeys::KeyEdges m_keyEdges;
    hotkeys::HotkeyEdges m_hotkeyEdges;
    // Held states of the bound hotkeys 100 to 109. The binding store reads
    // the settings on every query, so they are asked again only when a key
    // or a gamepad button changed since the previous tick.
    std::array<bool, hotkeys::kHotkeyCount> m_boundHeld{};
    std::array<std::uint8_t, 32> m_padButtons{};
    bool m_boundHeldValid = false;
    int m_currentSlot = 1;
    pausemenu::State m_pauseMenu;
    std::int64_t m_hintUntilNs = 0;
    std::int64_t m_volumeShownUntilNs = 0;

    // The slot files are read when a slot operation needs them and, for the
    // overlay's labels, at most once per second: the 1 ms tick lists no
    // folder and formats no date. The key labels follow the same rhythm.
    saveslots::SlotSet m_slots;
    std::vector<std::string> m_slotLabels;
    std::int64_t m_slotsReadNs = 0;
    std::array<std::string, 4> m_keyLabels{"P", "F5", "F8", "F11"};
    PlayHud m_hud;
    std::uint64_t m_framesRun = 0;

    std::function<std::int64_t()> m_clock;
    std::function<const bool*()> m_keyboardSource;
    std::function<void()> m_presentWait;
};

} // namespace vesmira
