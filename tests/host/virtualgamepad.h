#pragma once

// A gamepad made of SDL's virtual joystick, so pad input can be tested without
// hardware. Its buttons are numbered as SDL's gamepad buttons. Needs SDL's
// gamepad subsystem to be initialised.

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>

#include <QList>

namespace vesmira::test {

class VirtualGamepad
{
public:
    VirtualGamepad()
    {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        desc.name = "Vesmira Test Pad";
        id_ = SDL_AttachVirtualJoystick(&desc);
        if (id_)
            joystick_ = SDL_OpenJoystick(id_);
    }
    ~VirtualGamepad()
    {
        if (joystick_)
            SDL_CloseJoystick(joystick_);
        if (id_)
            SDL_DetachVirtualJoystick(id_);
    }
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    bool isValid() const { return joystick_ != nullptr; }

    // Holds exactly these buttons from now on.
    void hold(const QList<int>& buttons)
    {
        for (int b = 0; b < SDL_GAMEPAD_BUTTON_COUNT; ++b)
            SDL_SetJoystickVirtualButton(joystick_, b, buttons.contains(b));
        SDL_UpdateJoysticks();
    }

private:
    SDL_JoystickID id_ = 0;
    SDL_Joystick* joystick_ = nullptr;
};

} // namespace vesmira::test
