#pragma once

#include "host/host_export.h"

#include <array>
#include <cstdint>
#include <string>

struct SDL_Gamepad;
struct SDL_Window;

namespace vesmira {

// The sixteen buttons of the libretro joypad on port 0, sampled from the
// keyboard and the first gamepad each time the core polls, through the user's
// bindings (InputBindings) for the running system, or through fixed maps when
// no bindings object exists. Queries between two polls see the same state.
class VESMIRA_HOST_EXPORT SdlInput
{
public:
    SdlInput() = default;
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Opens the first connected gamepad, if any; a pad connected later is
    // picked up by the next open().
    void open();
    void close();

    void setSystemId(const std::string& systemId) { m_systemId = systemId; }
    // The play window: while it lacks the keyboard focus the pad plays
    // nothing. Without a window the pad always plays.
    void setWindow(SDL_Window* window) { m_window = window; }

    void poll();
    std::int16_t state(unsigned port, unsigned device, unsigned index, unsigned id) const;

    // The open gamepad while it may act on the game: null when none is open
    // or the play window lacks the keyboard focus. The hotkeys read it too.
    SDL_Gamepad* playingGamepad() const;

    // Null when no gamepad is open.
    SDL_Gamepad* gamepad = nullptr;

private:
    void applyKeyboard(const bool* keyState);
    void applyGamepad();

    std::array<bool, 16> m_buttons{};
    std::string m_systemId = "nes";
    SDL_Window* m_window = nullptr;
};

} // namespace vesmira
