#pragma once

#include <string>

struct SDL_Window;

namespace vesmira {

// Stores the window's title on an X server as UTF-8 text, whatever the
// process's C locale. SDL hands the title to Xlib's locale conversion, which
// under the C locale (LC_ALL=C) keeps the UTF-8 bytes as Latin-1 text and
// sets no extended name, so the title bar reads "Vesmira â". Called after
// SDL has set the title; does nothing on other video drivers.
void storeX11WindowTitle(SDL_Window* window, const std::string& title);

} // namespace vesmira
