#include "host/playhud.h"

#include <SDL3/SDL.h>

#include <algorithm>

namespace vesmira {

PlayHud::~PlayHud() = default;

namespace hud {
namespace {

constexpr const char* MainRows[4] = {"Resume", "Save State", "Load State", "Quit to Library"};

constexpr Colour TextColour{245, 245, 247, 255};
constexpr Colour AccentColour{10, 132, 255, 255};
constexpr Colour PanelColour{32, 32, 36, 255};
constexpr Colour CellColour{48, 48, 52, 255};
constexpr Colour TrackColour{70, 70, 74, 255};

bool within(int v, int low, int high)
{
    return v >= low && v <= high;
}

void drawMessageBar(SDL_Renderer* renderer, const PlayHud& hud, const PiecePlacement& p, bool translucent)
{
    fill(renderer, {20, 20, 22, Uint8(translucent ? 210 : 255)}, p.x, p.y, p.width, p.height);
    drawText(renderer, TextColour, p.x + 12, p.y + 9, hud.message);
}

void drawVolumeToast(SDL_Renderer* renderer, const PlayHud& hud, const PiecePlacement& p, bool translucent)
{
    fill(renderer, {28, 28, 30, Uint8(translucent ? 230 : 255)}, p.x, p.y, ToastWidth, ToastHeight);
    fill(renderer, TrackColour, p.x + 12, p.y + 14, 256, 8);
    const int level = volumeLevelWidth(hud.volume);
    if (level > 0)
        fill(renderer, AccentColour, p.x + 12, p.y + 14, level, 8);
    drawText(renderer, TextColour, p.x + 12, p.y + 4, hud.muted ? "Muted" : "Volume");
}

void drawPausePanel(SDL_Renderer* renderer, const PlayHud& hud, int x0, int y0)
{
    fill(renderer, PanelColour, x0, y0, PanelWidth, PanelHeight);
    if (hud.pausePage == 0) {
        drawText(renderer, TextColour, x0 + 20, y0 + 18, "PAUSED");
        for (int k = 0; k < 4; ++k) {
            if (k == hud.pauseSelection)
                fill(renderer, AccentColour, x0 + 16, y0 + 56 + 34 * k, 328, 30);
            drawText(renderer, TextColour, x0 + 28, y0 + 66 + 34 * k, MainRows[k]);
        }
        return;
    }
    drawText(renderer, TextColour, x0 + 20, y0 + 18, hud.pausePage == 1 ? "SAVE STATE" : "LOAD STATE");
    for (int i = 0; i < 10; ++i) {
        const int c = i / 5, r = i % 5;
        fill(renderer, i == hud.pauseSelection ? AccentColour : CellColour, x0 + 16 + 168 * c,
             y0 + 50 + 34 * r, 156, 30);
        drawText(renderer, TextColour, x0 + 24 + 168 * c, y0 + 61 + 34 * r, slotCellText(hud, i));
    }
    if (hud.pauseSelection == 10)
        fill(renderer, AccentColour, x0 + 16, y0 + 230, 328, 30);
    drawText(renderer, TextColour, x0 + 28, y0 + 240, "Back");
}

} // namespace

int textCells(const std::string& text)
{
    int cells = 0;
    for (unsigned char c : text)
        cells += (c & 0xC0) != 0x80; // count code points, not bytes
    return cells;
}

void fill(SDL_Renderer* renderer, Colour colour, int x, int y, int width, int height)
{
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    const SDL_FRect rect{float(x), float(y), float(width), float(height)};
    SDL_RenderFillRect(renderer, &rect);
}

void drawText(SDL_Renderer* renderer, Colour colour, int x, int y, const std::string& text)
{
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    static const std::string middleDot = "\xC2\xB7";
    size_t from = 0;
    while (from <= text.size()) {
        const size_t dot = text.find(middleDot, from);
        const std::string run = text.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        SDL_RenderDebugText(renderer, float(x), float(y), run.c_str());
        if (dot == std::string::npos)
            return;
        x += 8 * textCells(run);
        const SDL_FRect point{float(x + 3), float(y + 3), 2.0f, 2.0f};
        SDL_RenderFillRect(renderer, &point);
        x += 8;
        from = dot + middleDot.size();
    }
}

int volumeLevelWidth(float volume)
{
    // NaN counts as silence rather than reaching the integer conversion.
    const float v = volume > 0.0f ? std::min(volume, 1.5f) : 0.0f;
    return int(v * 256.0f / 1.5f);
}

std::string slotCellText(const PlayHud& hud, int index)
{
    const bool known = index >= 0 && size_t(index) < hud.slotLabels.size();
    return std::to_string(index + 1) + "  " + (known ? hud.slotLabels[size_t(index)] : std::string("Empty"));
}

std::vector<PiecePlacement> duePieces(const PlayHud& hud, int width, int height)
{
    std::vector<PiecePlacement> pieces;
    if (hud.showMessage && !hud.message.empty() && !hud.paused)
        pieces.push_back({Piece::MessageBar, 0, 0, width, MessageBarHeight});
    if (hud.showVolume)
        pieces.push_back(
            {Piece::VolumeToast, (width - ToastWidth) / 2, height - ToastBottomGap, ToastWidth, ToastHeight});
    if (hud.paused)
        pieces.push_back({Piece::PausePanel, (width - PanelWidth) / 2, (height - PanelHeight) / 2, PanelWidth,
                          PanelHeight});
    return pieces;
}

void drawPiece(SDL_Renderer* renderer, const PlayHud& hud, const PiecePlacement& placement, bool translucent)
{
    switch (placement.piece) {
    case Piece::MessageBar:
        drawMessageBar(renderer, hud, placement, translucent);
        break;
    case Piece::VolumeToast:
        drawVolumeToast(renderer, hud, placement, translucent);
        break;
    case Piece::PausePanel:
        drawPausePanel(renderer, hud, placement.x, placement.y);
        break;
    }
}

void drawDimming(SDL_Renderer* renderer, int x, int y, int width, int height)
{
    fill(renderer, {0, 0, 0, 120}, x, y, width, height);
}

int hitTest(const PlayHud& hud, int width, int height, int x, int y)
{
    if (!hud.paused)
        return NoItem;
    const int x0 = (width - PanelWidth) / 2;
    const int y0 = (height - PanelHeight) / 2;
    if (hud.pausePage != 0) {
        for (int r = 0; r < 5; ++r) {
            if (!within(y, y0 + 50 + 34 * r, y0 + 80 + 34 * r))
                continue;
            if (within(x, x0 + 16, x0 + 172))
                return FirstSlotCell + r;
            if (within(x, x0 + 184, x0 + 340))
                return FirstSlotCell + 5 + r;
        }
        if (within(x, x0 + 16, x0 + 344) && within(y, y0 + 230, y0 + 260))
            return BackItem;
        return NoItem;
    }
    for (int k = 0; k < 4; ++k) {
        if (within(x, x0 + 16, x0 + 344) && within(y, y0 + 56 + 34 * k, y0 + 86 + 34 * k))
            return k;
    }
    return NoItem;
}

} // namespace hud
} // namespace vesmira
