#pragma once

namespace vesmira::bindings {

// The SDL scancode a captured Qt key is stored as; 0 for a key the editor does
// not bind. Mapped from the Qt key code rather than the native scan code: the
// key code is the same on every platform and platform plug-in, while native
// scan codes are X keycodes on Linux, set-1 codes on Windows and absent on the
// offscreen platform. Modifier state and keypad origin are not seen, and both
// Shift (Ctrl, Alt) keys arrive as one key, stored as the left one.
int scancodeForQtKey(int qtKey);

} // namespace vesmira::bindings
