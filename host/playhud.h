#pragma once

#include "host/host_export.h"
#include "host/hudtext.h"

#include <string>
#include <vector>

struct SDL_Renderer;

namespace vesmira {

// What the play window draws over the game: the message bar, the volume
// toast and the pause panel. The play session fills it and hands a copy to
// SdlVideo; nothing in the window changes it.
struct VESMIRA_HOST_EXPORT PlayHud
{
    PlayHud() = default;
    PlayHud(const PlayHud&) = default;
    PlayHud& operator=(const PlayHud&) = default;
    ~PlayHud();

    bool showMessage = false;
    bool showVolume = false;
    bool paused = false;
    bool fullscreen = false;
    bool muted = false;
    float volume = 1.0f;
    int pausePage = 0;      // 0 main page, 1 save page, anything else the load page
    int pauseSelection = 0; // 0..3 main rows; 0..9 slots or 10 Back on a slot page
    int currentSlot = 1;
    std::string message;                 // UTF-8
    std::vector<std::string> slotLabels; // index 0 is slot 1
    bool unlimitedSlots = false;
    int slotCount = 10;
    std::string pauseKey = "P";
    std::string quickSaveKey = "F5";
    std::string quickLoadKey = "F8";
    std::string fullscreenKey = "F11";
};

// Layout and drawing of the overlay, shared by both presentation paths. All
// coordinates are relative to the area the overlay covers (the window below
// its menu bar).
namespace hud {

inline constexpr int PanelWidth = 360;
inline constexpr int PanelHeight = 272;
inline constexpr int ToastWidth = 280;
inline constexpr int ToastHeight = 36;
inline constexpr int ToastBottomGap = 64;
inline constexpr int MessageBarHeight = 26;

// Overlay items answered by hitTest.
inline constexpr int NoItem = -1;
inline constexpr int FirstSlotCell = 10;
inline constexpr int BackItem = 20;

VESMIRA_HOST_EXPORT int hitTest(const PlayHud& hud, int width, int height, int x, int y);

// The size of a piece drawn `full` wide (or high) in a window with `room`:
// its own size where that fits, else the room less a margin on either side.
int fittedSize(int room, int full);

// Width in pixels of the toast's level bar for a volume (clamped to 0..1.5)
// on a track of the given width.
VESMIRA_HOST_EXPORT int volumeLevelWidth(float volume, int trackWidth = 256);

// The lines of the message bar in an area of the given width: one while the
// message fits, more (the bar grows) in a narrow window.
VESMIRA_HOST_EXPORT std::vector<std::string> messageLines(const PlayHud& hud, int width);

// "N  label" of slot cell i (0-based), "Empty" when the hud has no label.
VESMIRA_HOST_EXPORT std::string slotCellText(const PlayHud& hud, int index);
// The same on at most maxLines lines of maxCells cells; a label that has to
// wrap goes on under itself, clear of the number.
std::vector<std::string> slotCellLines(const PlayHud& hud, int index, int maxCells, int maxLines);

enum class Piece { MessageBar, VolumeToast, PausePanel };

struct PiecePlacement
{
    Piece piece;
    int x, y, width, height;
};

// The pieces due for this hud in an area of the given size, in drawing order.
VESMIRA_HOST_EXPORT std::vector<PiecePlacement> duePieces(const PlayHud& hud, int width, int height);

// Draws one piece with its top-left corner at (x, y). Translucent pieces show
// the game through them; the OpenGL path draws them opaque.
void drawPiece(SDL_Renderer* renderer, const PlayHud& hud, const PiecePlacement& placement, bool translucent);

// Drawing helper of the overlay and the in-window menu.
void fill(SDL_Renderer* renderer, Colour colour, int x, int y, int width, int height);

// The software path's dimming behind the pause panel.
void drawDimming(SDL_Renderer* renderer, int x, int y, int width, int height);

} // namespace hud
} // namespace vesmira
