#include "host/sdlinput.h"

#include "host/inputbindings.h"
#include "host/libretro_api.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>

#include <QString>

namespace vesmira {

namespace {

constexpr int kButtonCount = 16;

// Used only when no bindings object exists. For B to R these match the
// binding defaults; L2 to R3 have no fixed key or button here.
constexpr int kNone = -1;
// clang-format off
constexpr int kFixedKeys[kButtonCount] = {
    SDL_SCANCODE_Z, SDL_SCANCODE_A, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RETURN,
    SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_X, SDL_SCANCODE_S, SDL_SCANCODE_Q, SDL_SCANCODE_W,
    kNone, kNone, kNone, kNone,
};
constexpr int kFixedPadButtons[kButtonCount] = {
    SDL_GAMEPAD_BUTTON_SOUTH, SDL_GAMEPAD_BUTTON_WEST, SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_START,
    SDL_GAMEPAD_BUTTON_DPAD_UP, SDL_GAMEPAD_BUTTON_DPAD_DOWN, SDL_GAMEPAD_BUTTON_DPAD_LEFT,
    SDL_GAMEPAD_BUTTON_DPAD_RIGHT,
    SDL_GAMEPAD_BUTTON_EAST, SDL_GAMEPAD_BUTTON_NORTH, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER,
    SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER,
    kNone, kNone, kNone, kNone,
};
// clang-format on

} // namespace

SdlInput::~SdlInput()
{
    close();
}

void SdlInput::open()
{
    close();
    // SDL must leave SIGINT and SIGTERM to the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD))
        return;
    int count = 0;
    SDL_JoystickID* pads = SDL_GetGamepads(&count);
    if (pads && count > 0)
        gamepad = SDL_OpenGamepad(pads[0]);
    SDL_free(pads);
}

void SdlInput::close()
{
    if (gamepad)
        SDL_CloseGamepad(gamepad);
    gamepad = nullptr;
}

SDL_Gamepad* SdlInput::playingGamepad() const
{
    // SDL would drop the presses itself, but not once the binding editor has
    // asked for pad events in the background.
    if (m_window && SDL_GetKeyboardFocus() != m_window)
        return nullptr;
    return gamepad;
}

void SdlInput::poll()
{
    m_buttons.fill(false);
    if (const bool* keys = SDL_GetKeyboardState(nullptr))
        applyKeyboard(keys);
    applyGamepad();
}

void SdlInput::applyKeyboard(const bool* keyState)
{
    if (const InputBindings* bindings = InputBindings::instance()) {
        const QString system = QString::fromStdString(m_systemId);
        for (int id = 0; id < kButtonCount; ++id)
            m_buttons[id] = bindings->keyboardHeld(system, id, keyState);
        return;
    }
    for (int id = 0; id < kButtonCount; ++id) {
        if (kFixedKeys[id] != kNone && keyState[kFixedKeys[id]])
            m_buttons[id] = true;
    }
}

void SdlInput::applyGamepad()
{
    SDL_Gamepad* pad = playingGamepad();
    if (!pad)
        return;
    if (const InputBindings* bindings = InputBindings::instance()) {
        const QString system = QString::fromStdString(m_systemId);
        // A button already held by its key needs no second settings read.
        for (int id = 0; id < kButtonCount; ++id) {
            if (!m_buttons[id] && bindings->padHeld(system, id, pad))
                m_buttons[id] = true;
        }
        return;
    }
    for (int id = 0; id < kButtonCount; ++id) {
        if (kFixedPadButtons[id] != kNone &&
            SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(kFixedPadButtons[id])))
            m_buttons[id] = true;
    }
}

std::int16_t SdlInput::state(unsigned port, unsigned device, unsigned /*index*/, unsigned id) const
{
    if (port != 0 || device != RETRO_DEVICE_JOYPAD)
        return 0;
    if (id == RETRO_DEVICE_ID_JOYPAD_MASK) {
        std::uint16_t mask = 0;
        for (int i = 0; i < kButtonCount; ++i) {
            if (m_buttons[i])
                mask |= std::uint16_t(1u << i);
        }
        return static_cast<std::int16_t>(mask); // a held R3 makes it negative, as cores expect
    }
    if (id >= kButtonCount)
        return 0;
    return m_buttons[id] ? 1 : 0;
}

} // namespace vesmira
