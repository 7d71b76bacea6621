#pragma once

#include "host/host_export.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Renderer;

namespace vesmira::hud {

struct Colour
{
    std::uint8_t r, g, b, a = 255;
};

// Width of one character of SDL's built-in debug font, and its height.
inline constexpr int CellWidth = 8;
inline constexpr int CellHeight = 8;

// The separator of the overlay's and the menu's texts, U+00B7 in UTF-8.
inline constexpr std::string_view MiddleDot = "\xC2\xB7";

// Number of cells a UTF-8 text takes in that font.
VESMIRA_HOST_EXPORT int textCells(const std::string& text);

// Text in the built-in font. The font itself is ASCII only: the middle dot
// the overlay and menu texts use as a separator is drawn as a dot, and the
// ellipsis that marks a cut text as three.
VESMIRA_HOST_EXPORT void drawText(SDL_Renderer* renderer, Colour colour, int x, int y,
                                  const std::string& text);

// A text laid out on at most maxLines lines of at most maxCells cells. Lines
// break after a " · " separator where one fits (the separator is left out),
// else at a blank, else inside a word; what does not fit on the last line is
// cut and ends in an ellipsis. Empty when there is no room at all.
VESMIRA_HOST_EXPORT std::vector<std::string> fitLines(const std::string& text, int maxCells, int maxLines);
// Whether fitLines had to cut the text.
bool isCut(const std::vector<std::string>& lines);

} // namespace vesmira::hud
