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
        m_id = SDL_AttachVirtualJoystick(&desc);
        if (m_id)
            m_joystick = SDL_OpenJoystick(m_id);
    }
    ~VirtualGamepad()
    {
        if (m_joystick)
            SDL_CloseJoystick(m_joystick);
        if (m_id)
            SDL_DetachVirtualJoystick(m_id);
    }
    VirtualGamepad(const VirtualGamepad&) = delete;
    VirtualGamepad& operator=(const VirtualGamepad&) = delete;

    bool isValid() const { return m_joystick != nullptr; }

    // Holds exactly these buttons from now on.
    void hold(const QList<int>& buttons)
    {
        for (int b = 0; b < SDL_GAMEPAD_BUTTON_COUNT; ++b)
            SDL_SetJoystickVirtualButton(m_joystick, b, buttons.contains(b));
        SDL_UpdateJoysticks();
    }

private:
    SDL_JoystickID m_id = 0;
    SDL_Joystick* m_joystick = nullptr;
};

} // namespace vesmira::test
