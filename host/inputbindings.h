#pragma once

#include "host/host_export.h"

#include <QObject>
#include <QString>

struct SDL_Gamepad;

namespace vesmira {

// The user's controller bindings: for each device ("keyboard", "gamepad") and
// system, which SDL scancode or gamepad button drives each libretro joypad id
// (0 to 15), and which triggers each of the ten hotkeys (100 to 109, shared by
// every system). The bindings live only in the settings store and are read
// again on every query, so a change is seen by the next poll of a running game.
// One object per process; play code reaches it through instance().
class VESMIRA_HOST_EXPORT InputBindings : public QObject
{
    Q_OBJECT

public:
    static constexpr int Pause = 100;
    static constexpr int Reset = 101;
    static constexpr int QuickSave = 102;
    static constexpr int QuickLoad = 103;
    static constexpr int Screenshot = 104;
    static constexpr int Fullscreen = 105;
    static constexpr int Mute = 106;
    static constexpr int VolDown = 107;
    static constexpr int VolUp = 108;
    static constexpr int FastForward = 109;

    explicit InputBindings(QObject* parent = nullptr);
    ~InputBindings() override;

    // The live object, or null when there is none.
    static InputBindings* instance();

    // The effective key of an id; 0 means unbound.
    int keyboardScancode(const QString& systemId, int id) const;
    // The effective gamepad button of an id; -1 means unbound.
    int padButton(const QString& systemId, int id) const;

    // keyState is the array SDL_GetKeyboardState returns.
    bool keyboardHeld(const QString& systemId, int id, const bool* keyState) const;
    bool padHeld(const QString& systemId, int id, SDL_Gamepad* pad) const;
    // For hotkey ids: held on the keyboard, else on the gamepad.
    bool specialHeld(int id, const bool* keyState, SDL_Gamepad* pad) const;

private:
    struct DefaultMap
    {
        int key = 0; // SDL scancode, 0 = none
        int pad = 0; // SDL gamepad button, -1 = none
    };

    static DefaultMap defaultsFor(int id);
    static QString buttonName(int id);
    QString settingsKey(const QString& device, const QString& systemId, int id) const;
    bool loadBinding(const QString& device, const QString& systemId, int id, QString* kind, int* code) const;
    // The key or button in effect on a device: stored, unbound, or default.
    int effectiveCode(const QString& device, const QString& systemId, int id) const;

    static InputBindings* instance_;
};

} // namespace vesmira
