#pragma once

#include "host/host_export.h"

#include <functional>
#include <string>
#include <vector>

struct SDL_Renderer;
union SDL_Event;

namespace vesmira {

struct PlayHud;

// One entry of the play window's Game menu.
struct VESMIRA_HOST_EXPORT MenuItem
{
    int id = -1;
    std::string label;    // UTF-8
    std::string shortcut; // key column; fixed texts, not the user's bindings
    bool enabled = true;
    bool checked = false;
    bool separator = false;
    std::vector<MenuItem> submenu;
};

namespace menu {

// Command ids the play session acts on.
enum Command : int {
    Pause = 30,
    QuickSave = 31,
    QuickLoad = 32,
    Fullscreen = 33,
    Reset = 35,
    Screenshot = 36,
    Stop = 37,
    NewSlot = 38,
    AlwaysOnTop = 39,
    SaveSlotBase = 1000, // + slot index
    LoadSlotBase = 2000, // + slot index
};

inline constexpr int MaxSlotEntries = 400;

// The Game menu filled from the overlay model: its slot submenus list the
// hud's slots, and "Always on Top" carries the given check mark.
VESMIRA_HOST_EXPORT MenuItem gameMenu(const PlayHud& hud, bool alwaysOnTop);
VESMIRA_HOST_EXPORT std::vector<MenuItem> saveSlotItems(const PlayHud& hud);
VESMIRA_HOST_EXPORT std::vector<MenuItem> loadSlotItems(const PlayHud& hud);

} // namespace menu

// Where the menu's parts lie, in window coordinates.
struct MenuRect
{
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The menu bar drawn inside the play window: a strip with "Game" at the
// top, its dropdown and one open slot list. It never acts by itself: a choice
// is recorded and taken once with takeChoice().
//
// A slot list stands beside the dropdown when the window has room for both;
// otherwise it takes the dropdown's place, with a row at its top that leads
// back, and opens only on a click. So no list ever lies over the entries of
// the menu it came from, and neither the hover nor the click (nor the rest
// of a double or triple click) that opened a list acts on an entry of it. In
// a short window the rows close up so that the whole Game menu fits.
class VESMIRA_HOST_EXPORT PlayMenu
{
public:
    static constexpr int BarHeight = 20;
    static constexpr int ItemHeight = 18;
    static constexpr int SeparatorHeight = 7;
    // The closest rows may come in a short window.
    static constexpr int LeastItemHeight = 12;
    static constexpr int LeastSeparatorHeight = 3;

    // Called each time the menu opens, so the slot lists are current.
    void setModelSource(std::function<MenuItem()> source) { modelSource = std::move(source); }
    void rebuild();
    const MenuItem& model() const { return m_game; }

    bool isOpen() const { return m_open; }
    void close();

    // Takes one SDL event for a window of the given size; true when the
    // menu used it (it is then not the game's). Only mouse, wheel and key
    // events are looked at.
    bool handleEvent(const SDL_Event& event, int windowWidth, int windowHeight);
    int takeChoice();

    // The parts on screen: the bar always, the dropdown and the submenu
    // while open (only the submenu when it stands in the dropdown's place).
    enum class Part { Bar, Dropdown, Submenu };
    struct PartPlacement
    {
        Part part;
        MenuRect rect;
    };
    std::vector<PartPlacement> visibleParts(int windowWidth, int windowHeight) const;
    // Draws one part with the window's (0, 0) at (originX, originY) of the
    // target: 0, 0 for the window itself, minus the part's corner for a
    // surface of the part's size.
    void drawPart(SDL_Renderer* renderer, Part part, int windowWidth, int windowHeight, int originX,
                  int originY) const;
    void draw(SDL_Renderer* renderer, int windowWidth, int windowHeight) const;

    // Layout, public for drawing on the OpenGL path and for tests.
    MenuRect titleRect() const;
    MenuRect dropdownRect(int windowWidth, int windowHeight) const;
    MenuRect submenuRect(int windowWidth, int windowHeight) const;
    // Rect of entry `index` of the dropdown (level 0) or the open submenu
    // (level 1), after scrolling; empty width when there is none.
    MenuRect itemRect(int level, int index, int windowWidth, int windowHeight) const;
    // The row leading back to the Game menu while the open submenu stands in
    // the dropdown's place; empty width otherwise.
    MenuRect backRect(int windowWidth, int windowHeight) const;
    int openSubmenu() const { return m_subIndex; }
    // Whether the submenu of dropdown entry `index` takes the dropdown's
    // place in a window this wide, instead of standing beside it.
    bool submenuInPlace(int index, int windowWidth) const;

private:
    struct Hit
    {
        int level = -1; // -1 outside, 0 dropdown, 1 submenu, 2 title, 3 the back row
        int index = -1;
    };
    struct Rows
    {
        int item = ItemHeight;
        int separator = SeparatorHeight;
        int height(const MenuItem& item) const { return item.separator ? separator : this->item; }
    };
    Hit hitAt(int x, int y, int windowWidth, int windowHeight) const;
    const std::vector<MenuItem>* levelItems(int level) const;
    bool inPlace(int windowWidth) const { return m_subIndex >= 0 && submenuInPlace(m_subIndex, windowWidth); }
    // Row heights of a column that has `room` pixels of height.
    Rows rowsFor(const std::vector<MenuItem>& items, int extraRows, int room) const;
    Rows levelRows(int level, int windowWidth, int windowHeight) const;
    int contentHeight(const std::vector<MenuItem>& items, const Rows& rows) const;
    int naturalWidth(const std::vector<MenuItem>& items) const;
    int columnWidth(const std::vector<MenuItem>& items, int windowWidth) const;
    int& scrollOf(int level) { return level == 0 ? m_dropScroll : m_subScroll; }
    void scroll(int level, int steps, int windowWidth, int windowHeight);
    void openList(int index);
    void choose(const Hit& hit, int windowWidth);
    void drawColumn(SDL_Renderer* renderer, int level, int windowWidth, int windowHeight, int originX,
                    int originY) const;

    std::function<MenuItem()> modelSource;
    MenuItem m_game;
    bool m_open = false;
    int m_subIndex = -1; // dropdown entry whose submenu is open
    Hit m_hover;
    int m_dropScroll = 0;
    int m_subScroll = 0;
    int m_choice = -1;
    // The last press put another column under the pointer: the later presses
    // of its double or triple click act on nothing there.
    bool m_columnSwapped = false;
};

} // namespace vesmira
