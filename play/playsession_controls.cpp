// The interactive layer of the play session: native menu commands, hotkeys,
// slot keys, the pause menu and the overlay model.
#include "play/playsession.h"

#include "host/inputbindings.h"
#include "play/overlaytexts.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keyboard.h>

namespace vesmira {

namespace {

// The name of the key bound to a hotkey, or the fallback when none is bound.
std::string keyLabelOr(int hotkeyId, const char* fallback)
{
    InputBindings* bindings = InputBindings::instance();
    const int scancode = bindings ? bindings->keyboardScancode(QStringLiteral("special"), hotkeyId) : 0;
    const char* name = scancode > 0 ? SDL_GetScancodeName(SDL_Scancode(scancode)) : nullptr;
    if (!name || !*name || std::string(name) == "None")
        return fallback;
    return name;
}

} // namespace

void PlaySession::handleHotkeys()
{
    runMenuCommand(video.consumeMenuAction());

    const bool* keys = keyboard();
    if (!keys)
        return;

    const bool bound = InputBindings::instance() != nullptr;
    if (bound)
        readBoundHotkeys(keys);
    const auto held = [&](int id) { return boundHeld_[id - hotkeys::kFirstHotkey]; };
    for (const int id : hotkeys::kActionOrder) {
        const bool acts = bound ? hotkeyEdges_.edge(id, held(id)) : keyEdges_.fixedEdge(keys, id);
        if (acts)
            runHotkey(id);
    }
    const bool fastForwardHeld =
        bound ? held(hotkeys::kFastForward) : keyEdges_.fixedHeld(keys, hotkeys::kFastForward);
    fastForward_ = fastForwardHeld && !paused_;

    if (keyEdges_.edge(keys, hotkeys::F6) || keyEdges_.edge(keys, hotkeys::F7)) {
        refreshSlots();
        const int limit = saveslots::selectableLimit(slots_, unlimitedSlots_);
        if (keyEdges_.edge(keys, hotkeys::F6))
            setCurrentSlot(saveslots::previousSlot(currentSlot_, limit));
        if (keyEdges_.edge(keys, hotkeys::F7))
            setCurrentSlot(saveslots::nextSlot(currentSlot_, limit));
    }

    handlePauseMenuInput(keys);
    audio.setSkip(fastForward_);
    refreshHud();
}

void PlaySession::readBoundHotkeys(const bool* keys)
{
    bool padChanged = false;
    for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT && button < int(padButtons_.size()); ++button) {
        const std::uint8_t down =
            input.gamepad && SDL_GetGamepadButton(input.gamepad, SDL_GamepadButton(button)) ? 1 : 0;
        padChanged = padChanged || down != padButtons_[button];
        padButtons_[button] = down;
    }
    if (boundHeldValid_ && !padChanged && keyEdges_.unchanged(keys))
        return;
    const InputBindings* bindings = InputBindings::instance();
    for (int i = 0; i < hotkeys::kHotkeyCount; ++i)
        boundHeld_[i] = bindings->specialHeld(hotkeys::kFirstHotkey + i, keys, input.gamepad);
    boundHeldValid_ = true;
}

void PlaySession::runMenuCommand(int id)
{
    switch (id) {
    case menu::Pause:
        togglePause();
        return;
    case menu::QuickSave:
        quickSave();
        return;
    case menu::QuickLoad:
        quickLoad();
        return;
    case menu::Fullscreen:
        toggleFullscreen();
        return;
    case menu::Reset:
        reset();
        return;
    case menu::Screenshot:
        screenshot();
        return;
    case menu::Stop:
        stopRequested_ = true;
        return;
    case menu::NewSlot:
        refreshSlots();
        saveSlot(saveslots::nextNewSlot(slots_));
        return;
    case menu::AlwaysOnTop:
        toggleAlwaysOnTop();
        return;
    default:
        break;
    }
    if (id >= menu::SaveSlotBase && id < menu::SaveSlotBase + saveslots::kMaxSlots)
        saveSlot(id - menu::SaveSlotBase + 1);
    else if (id >= menu::LoadSlotBase && id < menu::LoadSlotBase + saveslots::kMaxSlots)
        loadSlot(id - menu::LoadSlotBase + 1);
}

void PlaySession::runHotkey(int hotkeyId)
{
    switch (hotkeyId) {
    case InputBindings::Pause:
        togglePause();
        break;
    case InputBindings::Reset:
        reset();
        break;
    case InputBindings::QuickSave:
        quickSave();
        break;
    case InputBindings::QuickLoad:
        quickLoad();
        break;
    case InputBindings::Fullscreen:
        toggleFullscreen();
        break;
    case InputBindings::Screenshot:
        screenshot();
        break;
    case InputBindings::Mute:
        toggleMute();
        break;
    case InputBindings::VolDown:
        adjustVolume(-overlay::kVolumeStep);
        break;
    case InputBindings::VolUp:
        adjustVolume(overlay::kVolumeStep);
        break;
    default:
        break;
    }
}

void PlaySession::handlePauseMenuInput(const bool* keys)
{
    // A click is taken on every tick, so that one made while playing is
    // dropped instead of acting when the game is paused later.
    const int click = video.consumeAction();
    if (!paused_)
        return;
    int x = 0;
    int y = 0;
    video.mousePos(x, y);
    const bool pointerMoved = pausemenu::pointerMoved(pauseMenu_, x, y);
    if (keyEdges_.edge(keys, hotkeys::Up))
        pausemenu::moveUp(pauseMenu_);
    if (keyEdges_.edge(keys, hotkeys::Down))
        pausemenu::moveDown(pauseMenu_);
    if (keyEdges_.edge(keys, hotkeys::Left))
        pausemenu::moveSideways(pauseMenu_);
    if (keyEdges_.edge(keys, hotkeys::Right))
        pausemenu::moveSideways(pauseMenu_);
    if (keyEdges_.edge(keys, hotkeys::Return) || keyEdges_.edge(keys, hotkeys::KeypadEnter) ||
        keyEdges_.edge(keys, hotkeys::Space))
        activatePauseItem();
    if (!paused_)
        return;

    const int clicked = pausemenu::selectionForHit(click);
    if (clicked >= 0) {
        pauseMenu_.selection = clicked;
        activatePauseItem();
        return;
    }
    if (!pointerMoved)
        return;
    const int hovered = pausemenu::hoverSelection(pauseMenu_, video.hitTest(x, y));
    if (hovered >= 0)
        pauseMenu_.selection = hovered;
}

void PlaySession::activatePauseItem()
{
    const pausemenu::Outcome outcome = pausemenu::activate(pauseMenu_, currentSlot_);
    switch (outcome.command) {
    case pausemenu::Command::Resume:
        resume();
        return;
    case pausemenu::Command::Quit:
        stopRequested_ = true;
        break;
    case pausemenu::Command::SaveSlot:
        saveSlot(outcome.slot);
        break;
    case pausemenu::Command::LoadSlot:
        loadSlot(outcome.slot);
        resume();
        return;
    case pausemenu::Command::None:
        break;
    }
    refreshHud();
}

void PlaySession::resume()
{
    paused_ = false;
    pauseMenu_ = {};
    setHint("Playing", overlay::kPlayingHintNs);
}

void PlaySession::setPaused(bool paused)
{
    paused_ = paused;
    pauseMenu_ = {};
    if (!paused) {
        setHint("Playing", overlay::kPlayingHintNs);
        return;
    }
    // The pause panel replaces the message bar, so the hint's expiry stays.
    hint_ = "Paused";
    refreshHud();
}

void PlaySession::setMuted(bool muted)
{
    audio.setMuted(muted);
    setHint(muted ? "Muted" : "Unmuted");
}

void PlaySession::setVolume(float gain)
{
    audio.setGain(gain);
    volumeShownUntilNs_ = now() + overlay::kVolumeToastNs;
    setHint(overlay::volumeText(audio.gain(), audio.muted()));
}

bool PlaySession::setFullscreen(bool on)
{
    if (!video.setFullscreen(on))
        return false;
    setHint(video.fullscreen() ? "Fullscreen" : "Windowed");
    return true;
}

bool PlaySession::toggleFullscreen()
{
    return setFullscreen(!video.fullscreen());
}

bool PlaySession::setAlwaysOnTop(bool on)
{
    return video.setAlwaysOnTop(on);
}

bool PlaySession::toggleAlwaysOnTop()
{
    if (!video.toggleAlwaysOnTop())
        return false;
    setHint(video.alwaysOnTop() ? "Always on top" : "Always on top off");
    return true;
}

void PlaySession::setHint(const std::string& text, std::int64_t durationNs)
{
    hint_ = text;
    hintUntilNs_ = now() + durationNs;
    refreshHud();
}

void PlaySession::setHint(const std::string& text)
{
    setHint(text, overlay::kHintNs);
}

void PlaySession::refreshKeyLabels()
{
    keyLabels_ = {keyLabelOr(InputBindings::Pause, "P"), keyLabelOr(InputBindings::QuickSave, "F5"),
                  keyLabelOr(InputBindings::QuickLoad, "F8"), keyLabelOr(InputBindings::Fullscreen, "F11")};
}

void PlaySession::refreshHud()
{
    const std::int64_t t = now();
    // Slot files and key bindings are read again at most once a second: the
    // labels change rarely and the 1 ms tick has no time for disk reads.
    if (running_ && t - slotsReadNs_ >= overlay::kSecondNs) {
        refreshSlots();
        refreshKeyLabels();
    }

    const bool volumeShowing = t < volumeShownUntilNs_;
    const bool hintShowing = t < hintUntilNs_;
    hud_.showMessage = paused_ || volumeShowing || hintShowing;
    hud_.showVolume = volumeShowing;
    hud_.paused = paused_;
    hud_.fullscreen = video.fullscreen();
    hud_.muted = audio.muted();
    hud_.volume = audio.gain();
    hud_.pausePage = pauseMenu_.page;
    hud_.pauseSelection = pauseMenu_.selection;
    hud_.currentSlot = currentSlot_;

    overlay::MessageInputs message;
    message.paused = paused_;
    if (paused_)
        message.pausedLine = overlay::pausedLine(currentSlot_, slotStamp(currentSlot_));
    message.hint = hint_;
    message.hintShowing = hintShowing;
    message.volumeShowing = volumeShowing;
    message.gain = audio.gain();
    message.muted = audio.muted();
    hud_.message = overlay::composeMessage(message);

    fillSlotLabels(hud_);
    hud_.pauseKey = keyLabels_[0];
    hud_.quickSaveKey = keyLabels_[1];
    hud_.quickLoadKey = keyLabels_[2];
    hud_.fullscreenKey = keyLabels_[3];
    video.setPlayHud(hud_);
}

} // namespace vesmira
