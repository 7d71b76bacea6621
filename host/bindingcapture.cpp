/*
 * Translates a Qt key code to an SDL scancode in two stages: runs of keys that are consecutive in
 * both numberings are converted by offset, and the rest are looked up in a table. A key found by
 * neither gives 0.
 */
#include "host/bindingcapture.h"

#include <SDL3/SDL_scancode.h>

#include <Qt>

namespace vesmira::bindings {

namespace {

struct KeyRow
{
    int qtKey;
    int scancode;
};

// Single keys; letters, digits and F1 to F12 are ranges (below).
constexpr KeyRow kKeys[] = {
    {Qt::Key_0, SDL_SCANCODE_0},
    {Qt::Key_Return, SDL_SCANCODE_RETURN},
    {Qt::Key_Enter, SDL_SCANCODE_RETURN},
    {Qt::Key_Backspace, SDL_SCANCODE_BACKSPACE},
    {Qt::Key_Tab, SDL_SCANCODE_TAB},
    {Qt::Key_Space, SDL_SCANCODE_SPACE},
    {Qt::Key_Minus, SDL_SCANCODE_MINUS},
    {Qt::Key_Equal, SDL_SCANCODE_EQUALS},
    {Qt::Key_BracketLeft, SDL_SCANCODE_LEFTBRACKET},
    {Qt::Key_BracketRight, SDL_SCANCODE_RIGHTBRACKET},
    {Qt::Key_Backslash, SDL_SCANCODE_BACKSLASH},
    {Qt::Key_Semicolon, SDL_SCANCODE_SEMICOLON},
    {Qt::Key_Apostrophe, SDL_SCANCODE_APOSTROPHE},
    {Qt::Key_Comma, SDL_SCANCODE_COMMA},
    {Qt::Key_Period, SDL_SCANCODE_PERIOD},
    {Qt::Key_Slash, SDL_SCANCODE_SLASH},
    {Qt::Key_Right, SDL_SCANCODE_RIGHT},
    {Qt::Key_Left, SDL_SCANCODE_LEFT},
    {Qt::Key_Down, SDL_SCANCODE_DOWN},
    {Qt::Key_Up, SDL_SCANCODE_UP},
    {Qt::Key_Control, SDL_SCANCODE_LCTRL},
    {Qt::Key_Shift, SDL_SCANCODE_LSHIFT},
    {Qt::Key_Alt, SDL_SCANCODE_LALT},
};

} // namespace

int scancodeForQtKey(int qtKey)
{
    // Both numberings run A to Z without gaps, so Qt::Key_C, two past Key_A, becomes
    // SDL_SCANCODE_A + 2, which is SDL_SCANCODE_C.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return SDL_SCANCODE_A + (qtKey - Qt::Key_A);
    // Zero stays out of this range because SDL places it after 9, while Qt places it before 1; it
    // has its own table row.
    if (qtKey >= Qt::Key_1 && qtKey <= Qt::Key_9)
        return SDL_SCANCODE_1 + (qtKey - Qt::Key_1);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return SDL_SCANCODE_F1 + (qtKey - Qt::Key_F1);
    for (const KeyRow& row : kKeys) {
        if (row.qtKey == qtKey)
            return row.scancode;
    }
    // Equals SDL_SCANCODE_UNKNOWN, so it cannot collide with a real key.
    return 0;
}

} // namespace vesmira::bindings
