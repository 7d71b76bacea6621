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
    // Without a binding store the scancode stays 0, which leads to the fallback just like an
    // unbound key.
    InputBindings* bindings = InputBindings::instance();
    const int scancode = bindings ? bindings->keyboardScancode(QStringLiteral("special"), hotkeyId) : 0;
    const char* name = scancode > 0 ? SDL_GetScancodeName(SDL_Scancode(scancode)) : nullptr;
    // SDL gives an empty name for a scancode it cannot name, so that case needs the fallback too.
    if (!name || !*name || std::string(name) == "None")
        return fallback;
    return name;
}

} // namespace

// Runs before tick() takes its key snapshot, so key edges here compare against the previous tick.
// The overlay is refreshed last to show what the menu command, hotkeys, slot keys and pause panel
// changed.
void PlaySession::handleHotkeys()
{
    // Menu commands come before the keyboard check, so they work even when there is no key state.
    runMenuCommand(m_video.consumeMenuAction());

    const bool* keys = keyboard();
    if (!keys)
        return;

    // With a binding store the hotkeys follow the user's bindings, keyboard or gamepad; without
    // one the fixed keys apply.
    const bool bound = InputBindings::instance() != nullptr;
    if (bound)
        readBoundHotkeys(keys);
    // Hotkey ids are offset by the first id to index the array: hotkey 103 reads entry 3.
    const auto held = [&](int id) { return m_boundHeld[id - hotkeys::kFirstHotkey]; };
    for (const int id : hotkeys::kActionOrder) {
        const bool acts = bound ? m_hotkeyEdges.edge(id, held(id)) : m_keyEdges.fixedEdge(keys, id);
        if (acts)
            runHotkey(id);
    }
    const bool fastForwardHeld =
        bound ? held(hotkeys::kFastForward) : m_keyEdges.fixedHeld(keys, hotkeys::kFastForward);
    // Worked out after the actions, so a pause made in this tick stops fast-forward at once, even
    // with its key still held.
    m_fastForward = fastForwardHeld && !m_paused;

    if (m_keyEdges.edge(keys, hotkeys::F6) || m_keyEdges.edge(keys, hotkeys::F7)) {
        // The slot files are read on a key press only, so the limit reflects the files there now
        // without a disk read on every tick.
        refreshSlots();
        const int limit = saveslots::selectableLimit(m_slots, m_unlimitedSlots);
        if (m_keyEdges.edge(keys, hotkeys::F6))
            setCurrentSlot(saveslots::previousSlot(m_currentSlot, limit));
        if (m_keyEdges.edge(keys, hotkeys::F7))
            setCurrentSlot(saveslots::nextSlot(m_currentSlot, limit));
    }

    handlePauseMenuInput(keys);
    m_audio.setSkip(m_fastForward);
    refreshHud();
}

// Refreshes m_boundHeld, but queries the bindings only when a key or gamepad button changed or the
// stored states were marked invalid.
void PlaySession::readBoundHotkeys(const bool* keys)
{
    SDL_Gamepad* pad = m_input.playingGamepad();
    bool padChanged = false;
    for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT && button < int(m_padButtons.size()); ++button) {
        // No gamepad reads as all buttons up, so unplugging one with a button down counts as a
        // change and releases its hotkeys.
        const std::uint8_t down = pad && SDL_GetGamepadButton(pad, SDL_GamepadButton(button)) ? 1 : 0;
        padChanged = padChanged || down != m_padButtons[button];
        m_padButtons[button] = down;
    }
    // Leaving here keeps the held states of the last query. The button states are already stored,
    // so the next tick compares with current ones.
    if (m_boundHeldValid && !padChanged && m_keyEdges.unchanged(keys))
        return;
    // Not checked for null: handleHotkeys calls this only when the store exists.
    const InputBindings* bindings = InputBindings::instance();
    for (int i = 0; i < hotkeys::kHotkeyCount; ++i)
        m_boundHeld[i] = bindings->specialHeld(hotkeys::kFirstHotkey + i, keys, pad);
    m_boundHeldValid = true;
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
        // Only a request: tick() ends the session after the hotkeys are handled, so the window is
        // not destroyed in the middle of them.
        m_stopRequested = true;
        return;
    case menu::NewSlot:
        // The next new slot is chosen from m_slots, so the files are read again first.
        refreshSlots();
        saveSlot(saveslots::nextNewSlot(m_slots));
        return;
    case menu::AlwaysOnTop:
        toggleAlwaysOnTop();
        return;
    default:
        break;
    }
    // Each range maps offset 0 to slot 1, so SaveSlotBase + 2 saves slot 3. An id outside both
    // ranges does nothing.
    if (id >= menu::SaveSlotBase && id < menu::SaveSlotBase + saveslots::kMaxSlots)
        saveSlot(id - menu::SaveSlotBase + 1);
    else if (id >= menu::LoadSlotBase && id < menu::LoadSlotBase + saveslots::kMaxSlots)
        loadSlot(id - menu::LoadSlotBase + 1);
}

// Fast-forward has no case here because it lasts while held; handleHotkeys reads it separately.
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

// Applies the panel's input in a fixed order: keys, then a click, then hovering. A click that hits
// an item ends the handling, so hovering cannot change the selection after it.
void PlaySession::handlePauseMenuInput(const bool* keys)
{
    // A click is taken on every tick, so that one made while playing is
    // dropped instead of acting when the game is paused later.
    const int click = m_video.consumeAction();
    if (!m_paused)
        return;
    int x = 0;
    int y = 0;
    m_video.mousePos(x, y);
    // Recorded before the keys act, so the position stays current even on ticks that return early
    // below.
    const bool pointerMoved = pausemenu::pointerMoved(m_pauseMenu, x, y);
    if (m_keyEdges.edge(keys, hotkeys::Up))
        pausemenu::moveUp(m_pauseMenu);
    if (m_keyEdges.edge(keys, hotkeys::Down))
        pausemenu::moveDown(m_pauseMenu);
    if (m_keyEdges.edge(keys, hotkeys::Left))
        pausemenu::moveSideways(m_pauseMenu);
    if (m_keyEdges.edge(keys, hotkeys::Right))
        pausemenu::moveSideways(m_pauseMenu);
    if (m_keyEdges.edge(keys, hotkeys::Return) || m_keyEdges.edge(keys, hotkeys::KeypadEnter) ||
        m_keyEdges.edge(keys, hotkeys::Space))
        activatePauseItem();
    // The activated item may have resumed the game, and the click must not act on a closed panel.
    if (!m_paused)
        return;

    // Hit codes become page selections: 13 is the fourth cell, selection 3. A miss gives -1 and
    // falls through to hovering.
    const int clicked = pausemenu::selectionForHit(click);
    if (clicked >= 0) {
        m_pauseMenu.selection = clicked;
        activatePauseItem();
        return;
    }
    if (!pointerMoved)
        return;
    const int hovered = pausemenu::hoverSelection(m_pauseMenu, m_video.hitTest(x, y));
    if (hovered >= 0)
        m_pauseMenu.selection = hovered;
}

// Carries out what the panel decided. Commands that leave the panel open reach the refresh at the
// end; the two that resume return early because resume() refreshes the overlay itself.
void PlaySession::activatePauseItem()
{
    // May already have changed the page and selection, even when the command is None.
    const pausemenu::Outcome outcome = pausemenu::activate(m_pauseMenu, m_currentSlot);
    switch (outcome.command) {
    case pausemenu::Command::Resume:
        resume();
        return;
    case pausemenu::Command::Quit:
        m_stopRequested = true;
        break;
    case pausemenu::Command::SaveSlot:
        saveSlot(outcome.slot);
        break;
    case pausemenu::Command::LoadSlot:
        // The panel closes and the game goes on either way; after a failed
        // load the player reads why, not "Playing".
        resume(loadSlot(outcome.slot));
        return;
    case pausemenu::Command::None:
        break;
    }
    refreshHud();
}

void PlaySession::resume(bool announce)
{
    m_paused = false;
    // The next pause starts on the main page with Resume selected and no known pointer position,
    // so a resting pointer selects nothing.
    m_pauseMenu = {};
    if (announce)
        setHint("Playing", overlay::kPlayingHintNs);
    else
        refreshHud();
}

void PlaySession::setPaused(bool paused)
{
    m_paused = paused;
    // Reset in both directions, so pausing again while paused also returns to the main page.
    m_pauseMenu = {};
    if (!paused) {
        setHint("Playing", overlay::kPlayingHintNs);
        return;
    }
    // The pause panel replaces the message bar, so the hint's expiry stays.
    m_hint = "Paused";
    refreshHud();
}

void PlaySession::setMuted(bool muted)
{
    m_audio.setMuted(muted);
    setHint(muted ? "Muted" : "Unmuted");
}

void PlaySession::setVolume(float gain)
{
    m_audio.setGain(gain);
    // Set before setHint, which refreshes the overlay and would otherwise still see the old
    // deadline.
    m_volumeShownUntilNs = now() + overlay::kVolumeToastNs;
    // The gain is read back from the output, so the text shows the value it holds rather than the
    // one asked for. While muted it reads "Muted".
    setHint(overlay::volumeText(m_audio.gain(), m_audio.muted()));
}

bool PlaySession::setFullscreen(bool on)
{
    // A refused change leaves the current hint alone.
    if (!m_video.setFullscreen(on))
        return false;
    setHint(m_video.fullscreen() ? "Fullscreen" : "Windowed");
    return true;
}

bool PlaySession::toggleFullscreen()
{
    return setFullscreen(!m_video.fullscreen());
}

// Shows no hint, unlike the toggle below.
bool PlaySession::setAlwaysOnTop(bool on)
{
    return m_video.setAlwaysOnTop(on);
}

bool PlaySession::toggleAlwaysOnTop()
{
    if (!m_video.toggleAlwaysOnTop())
        return false;
    setHint(m_video.alwaysOnTop() ? "Always on top" : "Always on top off");
    return true;
}

void PlaySession::setHint(const std::string& text, std::int64_t durationNs)
{
    m_hint = text;
    // Replaces the earlier deadline, even a later one. It must be set before the refresh, which
    // compares it with the clock.
    m_hintUntilNs = now() + durationNs;
    refreshHud();
}

void PlaySession::setHint(const std::string& text)
{
    setHint(text, overlay::kHintNs);
}

void PlaySession::refreshKeyLabels()
{
    // The order is fixed: refreshHud reads these labels by index.
    m_keyLabels = {keyLabelOr(InputBindings::Pause, "P"), keyLabelOr(InputBindings::QuickSave, "F5"),
                   keyLabelOr(InputBindings::QuickLoad, "F8"), keyLabelOr(InputBindings::Fullscreen, "F11")};
}

// Rebuilds the whole overlay model from the session's state and hands it to the window. It also
// runs from setHint, so it may run several times in one tick.
void PlaySession::refreshHud()
{
    // One clock reading serves all comparisons below, so the volume bar and the message agree on
    // the moment.
    const std::int64_t t = now();
    // Slot files and key bindings are read again at most once a second: the
    // labels change rarely and the 1 ms tick has no time for disk reads.
    if (m_running && t - m_slotsReadNs >= overlay::kSecondNs) {
        refreshSlots();
        refreshKeyLabels();
    }

    // The deadline itself no longer counts: a two-second toast set at 5 s is gone at exactly 7 s.
    const bool volumeShowing = t < m_volumeShownUntilNs;
    const bool hintShowing = t < m_hintUntilNs;
    // A pause shows the message regardless of both deadlines.
    m_hud.showMessage = m_paused || volumeShowing || hintShowing;
    m_hud.showVolume = volumeShowing;
    m_hud.paused = m_paused;
    m_hud.fullscreen = m_video.fullscreen();
    m_hud.muted = m_audio.muted();
    m_hud.volume = m_audio.gain();
    m_hud.pausePage = m_pauseMenu.page;
    m_hud.pauseSelection = m_pauseMenu.selection;
    m_hud.currentSlot = m_currentSlot;

    overlay::MessageInputs message;
    message.paused = m_paused;
    // The slot's stamp is looked up only while paused, the one case in which composeMessage uses
    // this line.
    if (m_paused)
        message.pausedLine = overlay::pausedLine(m_currentSlot, slotStamp(m_currentSlot));
    message.hint = m_hint;
    message.hintShowing = hintShowing;
    message.volumeShowing = volumeShowing;
    message.gain = m_audio.gain();
    message.muted = m_audio.muted();
    m_hud.message = overlay::composeMessage(message);

    fillSlotLabels(m_hud);
    m_hud.pauseKey = m_keyLabels[0];
    m_hud.quickSaveKey = m_keyLabels[1];
    m_hud.quickLoadKey = m_keyLabels[2];
    m_hud.fullscreenKey = m_keyLabels[3];
    // Handed over last, once every field is filled, so the window does not get a mix of old and
    // new values.
    m_video.setPlayHud(m_hud);
}

} // namespace vesmira
