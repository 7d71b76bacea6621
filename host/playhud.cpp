/*
 * Decides which overlay pieces a PlayHud calls for and where each lies, and draws them with SDL.
 * duePieces turns the hud and the area's size into placements in drawing order, and drawPiece
 * draws one of them; both read the hud, so it must not change between the two calls. The text is
 * broken by the same functions for measuring and for drawing: messageLines for the bar,
 * pausePanelContents for the panel. hitTest goes through that panel layout too, so a point is
 * looked up among the rows as they are drawn.
 */
#include "host/playhud.h"

#include "host/pausepanel.h"

#include <SDL3/SDL.h>

#include <algorithm>

namespace vesmira {

// With its destructor and copy operations declared, PlayHud gets no implicit moves: std::move on
// one still copies its strings and labels.
PlayHud::~PlayHud() = default;

namespace hud {
namespace {

constexpr Colour TextColour{245, 245, 247, 255};
constexpr Colour AccentColour{10, 132, 255, 255};
constexpr Colour PanelColour{32, 32, 36, 255};
constexpr Colour CellColour{48, 48, 52, 255};
constexpr Colour TrackColour{70, 70, 74, 255};

bool within(int v, int low, int high)
{
    return v >= low && v <= high;
}

// Room the message's text and the toast's track keep from their box's sides.
constexpr int MessageInset = 12;
constexpr int MessageTextTop = 9;
constexpr int ToastInset = 12;
// A message that runs longer than this is cut.
constexpr int MessageMaxLines = 3;

void drawMessageBar(SDL_Renderer* renderer, const PlayHud& hud, const PiecePlacement& p, bool translucent)
{
    fill(renderer, {20, 20, 22, Uint8(translucent ? 210 : 255)}, p.x, p.y, p.width, p.height);
    // The lines are broken again here for p.width, which duePieces set to the area's width when it
    // measured the bar's height. Another width could give more lines than the bar has room for.
    const std::vector<std::string> lines = messageLines(hud, p.width);
    for (size_t i = 0; i < lines.size(); ++i)
        drawText(renderer, TextColour, p.x + MessageInset, p.y + MessageTextTop + int(i) * LinePitch,
                 lines[i]);
}

void drawVolumeToast(SDL_Renderer* renderer, const PlayHud& hud, const PiecePlacement& p, bool translucent)
{
    fill(renderer, {28, 28, 30, Uint8(translucent ? 230 : 255)}, p.x, p.y, p.width, p.height);
    const int track = p.width - 2 * ToastInset;
    fill(renderer, TrackColour, p.x + ToastInset, p.y + 14, track, 8);
    const int level = volumeLevelWidth(hud.volume, track);
    // Silence leaves the bare track. Muting changes only the caption, so the bar goes on showing
    // the stored volume.
    if (level > 0)
        fill(renderer, AccentColour, p.x + ToastInset, p.y + 14, level, 8);
    drawText(renderer, TextColour, p.x + ToastInset, p.y + 4, hud.muted ? "Muted" : "Volume");
}

void drawTextBlock(SDL_Renderer* renderer, int x0, int y0, const TextBlock& text)
{
    for (size_t i = 0; i < text.lines.size(); ++i)
        drawText(renderer, TextColour, x0 + text.x, y0 + text.y + int(i) * text.pitch, text.lines[i]);
}

void drawPausePanel(SDL_Renderer* renderer, const PlayHud& hud, const PiecePlacement& p)
{
    // Filled opaque and before the contents, whose boxes are relative to the panel and are
    // therefore shifted by p.x and p.y.
    fill(renderer, PanelColour, p.x, p.y, p.width, p.height);
    const PanelLayout layout = pausePanelContents(hud, p.width, p.height);
    drawTextBlock(renderer, p.x, p.y, layout.title);
    for (const PanelEntry& entry : layout.entries) {
        // On the main page an item has the selection's own number, 0 to 3. On a slot page
        // selection 3 means item FirstSlotCell + 3 = 13, the fourth slot, and 10 means BackItem.
        const bool selected = entry.item == (hud.pausePage == 0         ? hud.pauseSelection
                                             : hud.pauseSelection == 10 ? BackItem
                                                                        : FirstSlotCell + hud.pauseSelection);
        // Back has no cell of its own: only its highlight is drawn.
        if (selected)
            fill(renderer, AccentColour, p.x + entry.box.x, p.y + entry.box.y, entry.box.width,
                 entry.box.height);
        else if (entry.item >= FirstSlotCell && entry.item < BackItem)
            fill(renderer, CellColour, p.x + entry.box.x, p.y + entry.box.y, entry.box.width,
                 entry.box.height);
        drawTextBlock(renderer, p.x, p.y, entry.text);
    }
}

} // namespace

void fill(SDL_Renderer* renderer, Colour colour, int x, int y, int width, int height)
{
    // The alpha only takes effect when the renderer has a blending draw mode; none is set here.
    // The draw colour stays changed afterwards.
    SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
    const SDL_FRect rect{float(x), float(y), float(width), float(height)};
    SDL_RenderFillRect(renderer, &rect);
}

int fittedSize(int room, int full)
{
    // Room kept between a piece that has to shrink and the window's edges.
    constexpr int margin = 8;
    // With full at 360, a room of 360 gives 360 and a room of 300 gives 300 - 16 = 284. The lower
    // bound of 1 keeps a room of 16 or less from giving a zero or negative size.
    return room >= full ? full : std::max(1, room - 2 * margin);
}

int volumeLevelWidth(float volume, int trackWidth)
{
    // NaN counts as silence rather than reaching the integer conversion.
    const float v = volume > 0.0f ? std::min(volume, 1.5f) : 0.0f;
    // On the default track of 256, a volume of 1.0 gives 170 pixels, 0.75 gives 128, and 1.5 or
    // more gives all 256; the fraction is dropped.
    return int(v * float(trackWidth) / 1.5f);
}

std::vector<std::string> messageLines(const PlayHud& hud, int width)
{
    return fitLines(hud.message, (width - 2 * MessageInset) / CellWidth, MessageMaxLines);
}

std::string slotCellText(const PlayHud& hud, int index)
{
    const bool known = index >= 0 && size_t(index) < hud.slotLabels.size();
    return std::to_string(index + 1) + "  " + (known ? hud.slotLabels[size_t(index)] : std::string("Empty"));
}

std::vector<std::string> slotCellLines(const PlayHud& hud, int index, int maxCells, int maxLines)
{
    const std::string whole = slotCellText(hud, index);
    std::vector<std::string> plain = fitLines(whole, maxCells, maxLines);
    const std::string number = std::to_string(index + 1) + "  ";
    // The label is wrapped alone in the cells the number leaves: for slot 10 in 18 cells the
    // number with its two spaces takes 4 and the label gets 14.
    const int labelCells = maxCells - textCells(number);
    // Less room than a short word beside the number: the cell's text is
    // wrapped as a whole.
    if (plain.size() == 1 || labelCells < 4)
        return plain;
    std::vector<std::string> hanging = fitLines(whole.substr(number.size()), labelCells, maxLines);
    // The label under itself reads best, unless only the plain wrap keeps
    // all of it.
    if (isCut(hanging) && !isCut(plain))
        return plain;
    // The number holds only digits and spaces, so its byte count is also its width in cells, and
    // that many blanks put the later lines exactly under the label.
    for (size_t i = 0; i < hanging.size(); ++i)
        hanging[i] = (i == 0 ? number : std::string(number.size(), ' ')) + hanging[i];
    return hanging;
}

std::vector<PiecePlacement> duePieces(const PlayHud& hud, int width, int height)
{
    std::vector<PiecePlacement> pieces;
    // A pause hides the message but not the toast. The panel is added last, so it covers the toast
    // where the two meet.
    if (hud.showMessage && !hud.message.empty() && !hud.paused) {
        // Each line after the first adds LinePitch: three lines make a bar of 26 + 2 * 12 = 50
        // pixels. A fit without any line still counts as one.
        const int lines = std::max(1, int(messageLines(hud, width).size()));
        pieces.push_back({Piece::MessageBar, 0, 0, width, MessageBarHeight + LinePitch * (lines - 1)});
    }
    if (hud.showVolume) {
        // ToastBottomGap is measured from the toast's top, so a toast 36 high ends 64 - 36 = 28
        // pixels above the lower edge.
        const int toastWidth = fittedSize(width, ToastWidth);
        pieces.push_back(
            {Piece::VolumeToast, (width - toastWidth) / 2, height - ToastBottomGap, toastWidth, ToastHeight});
    }
    if (hud.paused) {
        const Box panel = pausePanelBox(width, height);
        pieces.push_back({Piece::PausePanel, panel.x, panel.y, panel.width, panel.height});
    }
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
        drawPausePanel(renderer, hud, placement);
        break;
    }
}

void drawDimming(SDL_Renderer* renderer, int x, int y, int width, int height)
{
    // Blended over a picture, an alpha of 120 out of 255 leaves about 53 percent of its
    // brightness.
    fill(renderer, {0, 0, 0, 120}, x, y, width, height);
}

int hitTest(const PlayHud& hud, int width, int height, int x, int y)
{
    if (!hud.paused)
        return NoItem;
    // Entry boxes are relative to the panel, and layout.panel holds its place in the area, hence
    // the sums below. The first entry that contains the point answers; a point on none of them
    // gives NoItem.
    const PanelLayout layout = pausePanelLayout(hud, width, height);
    for (const PanelEntry& entry : layout.entries) {
        const int left = layout.panel.x + entry.box.x, top = layout.panel.y + entry.box.y;
        if (within(x, left, left + entry.box.width) && within(y, top, top + entry.box.height))
            return entry.item;
    }
    return NoItem;
}

} // namespace hud
} // namespace vesmira
