/*
 * Breaks UTF-8 text into lines measured in character cells and draws text with SDL's debug font.
 * fitLines peels off one line at a time through headLine, then shortens whatever remains for the
 * last. drawText paints by hand the two marks the font lacks. Both count one cell per code point,
 * so measured and drawn widths agree.
 */
#include "host/hudtext.h"

#include <SDL3/SDL.h>

#include <algorithm>

namespace vesmira::hud {
namespace {

constexpr std::string_view Separator = " \xC2\xB7 ";
constexpr std::string_view Ellipsis = "\xE2\x80\xA6";

// Byte offset of the code point that starts after `cells` cells of text.
size_t offsetAfterCells(const std::string& text, int cells)
{
    size_t i = 0;
    for (; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) neither count nor stop the walk, so the offset never
        // splits a character: in "a·b" two cells end at byte 3. Shorter text gives its full size.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && cells-- == 0)
            break;
    }
    return i;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The longest head of `text` for one line of at most maxCells cells: up to
// the last separator " · " that lets it fit, else up to the last blank, else
// cut within a word. `rest` takes what follows, without the break itself.
std::string headLine(const std::string& text, int maxCells, std::string& rest)
{
    const size_t limit = offsetAfterCells(text, maxCells);
    // A separator starting exactly at limit still counts, since the head before it fills the line:
    // "ab · cd" at 2 cells gives "ab" and "cd". The test at > 0 also keeps at - 1 from wrapping to
    // npos, which would restart the search from the end.
    for (size_t at = text.rfind(Separator, limit); at != std::string::npos && at > 0;
         at = text.rfind(Separator, at - 1)) {
        const std::string head = trimmed(text.substr(0, at));
        if (!head.empty() && textCells(head) <= maxCells) {
            rest = trimmed(text.substr(at + Separator.size()));
            return head;
        }
    }
    for (size_t at = text.rfind(' ', limit); at != std::string::npos && at > 0;
         at = text.rfind(' ', at - 1)) {
        const std::string head = trimmed(text.substr(0, at));
        if (!head.empty() && textCells(head) <= maxCells) {
            rest = trimmed(text.substr(at));
            return head;
        }
    }
    // With maxCells at least 1, limit is past the first character, so rest always shrinks.
    rest = text.substr(limit);
    return text.substr(0, limit);
}

} // namespace

int textCells(const std::string& text)
{
    int cells = 0;
    for (unsigned char c : text)
        cells += (c & 0xC0) != 0x80; // count code points, not bytes
    return cells;
}

void drawText(SDL_Renderer* renderer, Colour colour, int x, int y, const std::string& text)
{
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    size_t from = 0;
    while (from <= text.size()) {
        const size_t dot = text.find(MiddleDot, from);
        const size_t cut = text.find(Ellipsis, from);
        // npos is the largest size_t, so min picks whichever mark comes first, or npos when
        // neither is left.
        const size_t mark = std::min(dot, cut);
        const std::string run =
            text.substr(from, mark == std::string::npos ? std::string::npos : mark - from);
        SDL_RenderDebugText(renderer, float(x), float(y), run.c_str());
        if (mark == std::string::npos)
            return;
        x += CellWidth * textCells(run);
        if (mark == dot) {
            const SDL_FRect point{float(x + 3), float(y + 3), 2.0f, 2.0f};
            SDL_RenderFillRect(renderer, &point);
            from = dot + MiddleDot.size();
        } else {
            for (int i = 0; i < 3; ++i) {
                const SDL_FRect point{float(x + 1 + 2 * i), float(y + 6), 1.0f, 1.0f};
                SDL_RenderFillRect(renderer, &point);
            }
            from = cut + Ellipsis.size();
        }
        x += CellWidth;
    }
}

std::vector<std::string> fitLines(const std::string& text, int maxCells, int maxLines)
{
    std::vector<std::string> lines;
    if (maxCells < 1 || maxLines < 1)
        return lines;
    std::string rest = text;
    // Stops one line short of maxLines, keeping the last for the remainder.
    while (textCells(rest) > maxCells && int(lines.size()) + 1 < maxLines) {
        std::string next;
        lines.push_back(headLine(rest, maxCells, next));
        rest = std::move(next);
    }
    // One cell is given up for the ellipsis: "abcdefgh" at 5 cells becomes "abcd…".
    if (textCells(rest) > maxCells)
        rest = trimmed(rest.substr(0, offsetAfterCells(rest, maxCells - 1))) + std::string(Ellipsis);
    lines.push_back(rest);
    return lines;
}

bool isCut(const std::vector<std::string>& lines)
{
    // The size test comes first because the subtraction would wrap on a shorter line.
    return !lines.empty() && lines.back().size() >= Ellipsis.size() &&
           lines.back().compare(lines.back().size() - Ellipsis.size(), Ellipsis.size(), Ellipsis) == 0;
}

} // namespace vesmira::hud
