#pragma once

#include "host/host_export.h"

#include <string>
#include <vector>

namespace vesmira {

struct PlayHud;

namespace hud {

struct Box
{
    int x = 0, y = 0, width = 0, height = 0;
};

// Distance from one line of wrapped text to the next; the tight one where
// only that keeps a text whole in its row.
inline constexpr int LinePitch = 12;
inline constexpr int TightLinePitch = 10;

// A text of the pause panel as drawn: its lines, the first one's top-left
// corner, each further line `pitch` lower.
struct TextBlock
{
    int x = 0, y = 0;
    int pitch = LinePitch;
    std::vector<std::string> lines;
};

// A row of the main page, a slot cell or Back, with the item hitTest
// answers for it.
struct PanelEntry
{
    int item = -1;
    Box box; // in panel coordinates
    TextBlock text;
};

struct PanelLayout
{
    Box panel; // in the coordinates of the area the overlay covers
    TextBlock title;
    std::vector<PanelEntry> entries;
};

// Where the pause panel lies in an area of the given size, and its page.
VESMIRA_HOST_EXPORT Box pausePanelBox(int width, int height);
VESMIRA_HOST_EXPORT PanelLayout pausePanelLayout(const PlayHud& hud, int width, int height);
// The page's contents for a panel of the given size, in panel coordinates.
VESMIRA_HOST_EXPORT PanelLayout pausePanelContents(const PlayHud& hud, int panelWidth, int panelHeight);

} // namespace hud
} // namespace vesmira
