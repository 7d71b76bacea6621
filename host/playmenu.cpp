/*
 * Builds the Game menu from a PlayHud and runs it as a menu drawn inside the window. A click on
 * the title fetches the model with rebuild() and opens the dropdown; handleEvent then turns the
 * pointer's place into a Hit through hitAt, and choose() opens a nested list or stores the entry's
 * id for takeChoice(). Geometry is computed afresh from the model, the scroll offsets and the
 * window's size; drawing and hit testing share it, so both need the same size. A nested list lies
 * beside the dropdown or, in a narrow window, replaces it; m_subIndex tells which list is open.
 */
#include "host/playmenu.h"

#include "host/playhud.h"

#include <SDL3/SDL.h>

#include <algorithm>

namespace vesmira {
namespace menu {
namespace {

// The id is what takeChoice() later answers for this entry. The shortcut is only text to draw at
// the right; handleEvent does not act on it.
MenuItem command(int id, const char* label, const char* shortcut = "")
{
    MenuItem item;
    item.id = id;
    item.label = label;
    item.shortcut = shortcut;
    return item;
}

MenuItem separator()
{
    MenuItem item;
    item.separator = true;
    return item;
}

// Walks the string one character at a time and checks that each lead byte is followed by as many
// continuation bytes as it announces. An empty string passes.
bool validUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of bytes that follow, and 9 marks a byte that
        // cannot lead. For C3 A9, C3 >> 5 is 6, so one byte must follow; a bare 80 matches no case
        // and gives 9.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
        // A sequence cut off by the end of the string, such as a final lone C3, is refused here.
        // That also keeps s[i + k] below inside the string.
        if (extra == 9 || i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// A count below 1 means no slots when they are unlimited and ten when they are not. The cap also
// bounds the ids counted up from SaveSlotBase and LoadSlotBase.
int slotEntries(const PlayHud& hud)
{
    const int n = hud.slotCount < 1 ? (hud.unlimitedSlots ? 0 : 10) : hud.slotCount;
    return std::min(n, MaxSlotEntries);
}

std::string slotLabel(const PlayHud& hud, int i)
{
    if (size_t(i) >= hud.slotLabels.size())
        return "Empty";
    // A label that is no valid UTF-8 shows as empty rather than as garbage.
    return validUtf8(hud.slotLabels[size_t(i)]) ? hud.slotLabels[size_t(i)] : std::string();
}

std::string slotText(int i, const std::string& label)
{
    // Gives for instance "Slot 3  ·  Empty"; C2 B7 is the middle dot in UTF-8. Nothing before it
    // can hold another dot, so the first dot found in an entry is this one even if the label has
    // its own.
    std::string text = "Slot ";
    text += std::to_string(i + 1);
    text += "  \xC2\xB7  ";
    text += label;
    return text;
}

} // namespace

// Lists slots without a label as well, unlike loadSlotItems with unlimited slots. The separator is
// added only when slots follow it.
std::vector<MenuItem> saveSlotItems(const PlayHud& hud)
{
    std::vector<MenuItem> items;
    const int n = slotEntries(hud);
    if (hud.unlimitedSlots) {
        items.push_back(command(NewSlot, "New slot"));
        if (n > 0)
            items.push_back(separator());
    }
    for (int i = 0; i < n; ++i) {
        MenuItem item;
        item.id = SaveSlotBase + i;
        item.label = slotText(i, slotLabel(hud, i));
        items.push_back(item);
    }
    return items;
}

// With unlimited slots the empty ones are left out, and the list may come back empty; with a fixed
// number they stay, greyed.
std::vector<MenuItem> loadSlotItems(const PlayHud& hud)
{
    std::vector<MenuItem> items;
    const int n = slotEntries(hud);
    for (int i = 0; i < n; ++i) {
        const std::string label = slotLabel(hud, i);
        const bool empty = label.empty() || label == "Empty";
        if (empty && hud.unlimitedSlots)
            continue;
        MenuItem item;
        // The id follows the slot's index and not its row: when only slots 1 and 3 are listed,
        // their ids are LoadSlotBase and LoadSlotBase + 2.
        item.id = LoadSlotBase + i;
        item.label = slotText(i, label);
        item.enabled = !empty;
        items.push_back(item);
    }
    return items;
}

// The returned item is the title itself: its submenu is the dropdown, and the submenus of Save
// State and Load State are the nested lists. A list nested deeper would get no column, since
// levelItems knows only these two levels.
MenuItem gameMenu(const PlayHud& hud, bool alwaysOnTop)
{
    MenuItem game;
    game.label = "Game";
    MenuItem save;
    save.label = "Save State";
    save.submenu = saveSlotItems(hud);
    MenuItem load;
    load.label = "Load State";
    load.submenu = loadSlotItems(hud);
    MenuItem onTop = command(AlwaysOnTop, "Always on Top");
    onTop.checked = alwaysOnTop;
    game.submenu = {command(Pause, "Pause", "P"),
                    command(Reset, "Reset", "F1"),
                    command(Screenshot, "Screenshot", "F12"),
                    command(QuickSave, "Quick Save", "F5"),
                    command(QuickLoad, "Quick Load", "F8"),
                    save,
                    load,
                    command(Fullscreen, "Fullscreen", "F11"),
                    onTop,
                    separator(),
                    command(Stop, "Stop", "Esc")};
    return game;
}

} // namespace menu

namespace {

constexpr int TitleX = 4;
constexpr int TitlePadding = 8;
constexpr int CheckColumn = 20; // room for the check mark left of the label
constexpr int ArrowColumn = 20; // room for the submenu arrow
constexpr int ShortcutGap = 24;
constexpr int LeastShortcutGap = 8; // in a column narrowed to its window
constexpr int WheelItems = 3;
constexpr int ColumnPadding = 4; // the column's edge above and below its rows
constexpr int BesideOverlap = 2; // a list beside the dropdown shares its edge
constexpr const char* BackMark = "< ";

constexpr hud::Colour BarColour{32, 32, 36};
constexpr hud::Colour ColumnColour{40, 40, 44};
constexpr hud::Colour EdgeColour{70, 70, 74};
constexpr hud::Colour HighlightColour{10, 132, 255};
constexpr hud::Colour TextColour{245, 245, 247};
constexpr hud::Colour GreyTextColour{120, 120, 126};

// choose() ignores the entries refused here, so a click on a greyed entry or a separator leaves
// the menu open.
bool selectable(const MenuItem& item)
{
    return item.enabled && !item.separator;
}

// Cells before the first middle dot of a label; -1 without one.
int cellsBeforeDot(const std::string& label)
{
    const size_t dot = label.find(hud::MiddleDot);
    return dot == std::string::npos ? -1 : hud::textCells(label.substr(0, dot));
}

// Where the labels of a column put their separator: the slot entries
// ("Slot 9", "Slot 10") line up after it, as a native menu's tab stop would
// line them up.
int separatorColumn(const std::vector<MenuItem>& items)
{
    // "Slot 9" with its two spaces takes 8 cells and "Slot 10" takes 9, so a list with both puts
    // its dots at cell 9. Stays -1 when no label has a dot.
    int column = -1;
    for (const MenuItem& item : items)
        column = std::max(column, cellsBeforeDot(item.label));
    return column;
}

// A label on one line of at most `cells` cells, shortened when longer.
std::string firstLine(const std::string& label, int cells)
{
    const std::vector<std::string> lines = hud::fitLines(label, cells, 1);
    return lines.empty() ? std::string() : lines.front();
}

// Cells a label takes once its separator stands at the column's.
int alignedCells(const std::string& label, int column)
{
    // The column must come from separatorColumn over a list with this label in it, so that the
    // difference is not negative. "Slot 9  ·  Empty" has 16 cells and takes 17 when the column is
    // 9.
    const int before = cellsBeforeDot(label);
    return hud::textCells(label) + (before < 0 ? 0 : column - before);
}

} // namespace

// Replacing m_game invalidates the pointers levelItems has given out. Without a modelSource the
// present model stays.
void PlayMenu::rebuild()
{
    if (modelSource)
        m_game = modelSource();
    // The open list is dropped when its entry is gone from the new model or no longer has a list.
    // The range is tested before the entry is read.
    if (m_subIndex >= 0 &&
        (size_t(m_subIndex) >= m_game.submenu.size() || m_game.submenu[size_t(m_subIndex)].submenu.empty()))
        m_subIndex = -1;
}

// Resets all that belongs to one opening of the menu but leaves m_choice alone: choose() stores
// the id first and then closes.
void PlayMenu::close()
{
    m_open = false;
    m_subIndex = -1;
    m_hover = Hit{};
    m_dropScroll = m_subScroll = 0;
}

// Answers each choice once, then -1 until the next one.
int PlayMenu::takeChoice()
{
    const int id = m_choice;
    m_choice = -1;
    return id;
}

// Level 0 is the dropdown and level 1 the open nested list. Null means there is no such column,
// which callers must test; the pointer leads into m_game and lasts until the next rebuild().
const std::vector<MenuItem>* PlayMenu::levelItems(int level) const
{
    if (level == 0)
        return &m_game.submenu;
    if (level == 1 && m_subIndex >= 0 && size_t(m_subIndex) < m_game.submenu.size())
        return &m_game.submenu[size_t(m_subIndex)].submenu;
    return nullptr;
}

// Picks row heights for a column that has room pixels of height. extraRows counts rows that are
// not among the items, such as the back row.
PlayMenu::Rows PlayMenu::rowsFor(const std::vector<MenuItem>& items, int extraRows, int room) const
{
    int separators = 0;
    for (const MenuItem& item : items)
        separators += item.separator ? 1 : 0;
    const int entries = int(items.size()) - separators + extraRows;
    const Rows full;
    // Testing entries first also keeps the division below from dividing by zero.
    if (entries <= 0 || entries * full.item + separators * full.separator + ColumnPadding <= room)
        return full;
    // Closer rows when that makes the whole column fit; a list longer than
    // that keeps its rows and scrolls.
    const int item = (room - ColumnPadding - separators * LeastSeparatorHeight) / entries;
    if (item < LeastItemHeight)
        return full;
    // Thinner separators can free more than the rows need, so a row is held to its normal height.
    return {std::min(item, int(ItemHeight)), LeastSeparatorHeight};
}

PlayMenu::Rows PlayMenu::levelRows(int level, int windowWidth, int windowHeight) const
{
    const std::vector<MenuItem>* items = levelItems(level);
    if (!items)
        return {};
    // The dropdown and a list in its place start below the bar, so the bar's height is taken off,
    // and the latter also needs its back row. A list beside the dropdown may move up to the
    // window's top and gets the full height.
    if (level == 0)
        return rowsFor(*items, 0, windowHeight - BarHeight);
    if (inPlace(windowWidth))
        return rowsFor(*items, 1, windowHeight - BarHeight);
    return rowsFor(*items, 0, windowHeight);
}

// Does not count the back row; submenuRect and scroll add it for a list in the dropdown's place.
int PlayMenu::contentHeight(const std::vector<MenuItem>& items, const Rows& rows) const
{
    int height = 0;
    for (const MenuItem& item : items)
        height += rows.height(item);
    return height + ColumnPadding;
}

// The width at which no label has to be shortened. If "Slot 10  ·  Empty" with its 17 cells is the
// widest, that is 20 + 17 * 8 + 20 = 176 pixels.
int PlayMenu::naturalWidth(const std::vector<MenuItem>& items) const
{
    int widest = 0;
    const int column = separatorColumn(items);
    for (const MenuItem& item : items) {
        // Despite its name this holds pixels, at 8 to a cell.
        int cells = alignedCells(item.label, column) * 8;
        if (!item.shortcut.empty())
            cells += ShortcutGap + hud::textCells(item.shortcut) * 8;
        widest = std::max(widest, cells);
    }
    return CheckColumn + widest + ArrowColumn;
}

int PlayMenu::columnWidth(const std::vector<MenuItem>& items, int windowWidth) const
{
    // Never wider than the window: labels that do not fit are shortened.
    return std::max(0, std::min(naturalWidth(items), windowWidth));
}

bool PlayMenu::submenuInPlace(int index, int windowWidth) const
{
    if (index < 0 || size_t(index) >= m_game.submenu.size())
        return false;
    // Only x and width are used, and neither depends on the height, so 0 will do.
    const MenuRect drop = dropdownRect(windowWidth, 0);
    const int besideX = drop.x + drop.width - BesideOverlap;
    // Compares the list's full width, not the one cut to the window. With the dropdown at 4 and
    // 200 wide, a list of 176 would end at 202 + 176 = 378: it lies beside in a window of 378 and
    // in place in one of 377.
    return besideX + naturalWidth(m_game.submenu[size_t(index)].submenu) > windowWidth;
}

MenuRect PlayMenu::titleRect() const
{
    // An empty label, as before a model is set, counts as "Game" here and in drawPart, so there is
    // a title to click. That one is 4 * 8 + 2 * 8 = 48 wide.
    return {TitleX, 0, hud::textCells(m_game.label.empty() ? "Game" : m_game.label) * 8 + 2 * TitlePadding,
            BarHeight};
}

MenuRect PlayMenu::dropdownRect(int windowWidth, int windowHeight) const
{
    const int top = BarHeight;
    const int width = columnWidth(m_game.submenu, windowWidth);
    const Rows rows = rowsFor(m_game.submenu, 0, windowHeight - top);
    // Starts under the title but moves left when the column would pass the window's right edge:
    // 178 wide in a window of 180, it starts at 2 instead of 4. The height is cut to the room
    // below the bar, and scroll() reaches the rest.
    return {std::max(0, std::min(TitleX, windowWidth - width)), top, width,
            std::max(0, std::min(contentHeight(m_game.submenu, rows), windowHeight - top))};
}

MenuRect PlayMenu::submenuRect(int windowWidth, int windowHeight) const
{
    const std::vector<MenuItem>* items = levelItems(1);
    if (!items)
        return {};
    const Rows rows = levelRows(1, windowWidth, windowHeight);
    const int width = columnWidth(*items, windowWidth);
    if (inPlace(windowWidth)) {
        // Where the dropdown was, with the back row above its entries.
        const int content = contentHeight(*items, rows) + rows.item;
        return {std::max(0, std::min(TitleX, windowWidth - width)), BarHeight, width,
                std::max(0, std::min(content, windowHeight - BarHeight))};
    }
    const MenuRect drop = dropdownRect(windowWidth, windowHeight);
    // The parent's place includes the dropdown's scroll, so the list follows its entry. Starting 2
    // pixels above it puts the list's first row level with the entry. With the entry at 150, a
    // list of 300 in a window 400 high moves up to 100.
    const MenuRect parent = itemRect(0, m_subIndex, windowWidth, windowHeight);
    const int content = contentHeight(*items, rows);
    // Beside its parent entry, moved up when it would run off the bottom and
    // cut to the window's height (then scrolled) when taller than it.
    const int y = std::max(0, std::min(parent.y - 2, windowHeight - content));
    return {drop.x + drop.width - BesideOverlap, y, width, std::min(content, windowHeight - y)};
}

MenuRect PlayMenu::backRect(int windowWidth, int windowHeight) const
{
    if (!inPlace(windowWidth))
        return {};
    const MenuRect column = submenuRect(windowWidth, windowHeight);
    const Rows rows = levelRows(1, windowWidth, windowHeight);
    // The back row scrolls away with the entries. The 2 pixels above it are half of ColumnPadding.
    return {column.x + 2, column.y + 2 - m_subScroll, column.width - 4, rows.item};
}

// Adds up the heights of the rows before this one and takes off the scroll. The result is not
// clipped and may lie outside the column, so hitAt tests the column first and drawColumn tests
// each row with shown().
MenuRect PlayMenu::itemRect(int level, int index, int windowWidth, int windowHeight) const
{
    const std::vector<MenuItem>* items = levelItems(level);
    if (!items || index < 0 || size_t(index) >= items->size())
        return {};
    const Rows rows = levelRows(level, windowWidth, windowHeight);
    const MenuRect column =
        level == 0 ? dropdownRect(windowWidth, windowHeight) : submenuRect(windowWidth, windowHeight);
    // With rows of 20, no back row and a scroll of 60, the entry at index 3 lies at 2 - 60 + 60 =
    // 2 pixels below the column's top.
    int y = column.y + 2 - (level == 0 ? m_dropScroll : m_subScroll);
    if (level == 1 && inPlace(windowWidth))
        y += rows.item; // below the back row
    for (int i = 0; i < index; ++i)
        y += rows.height((*items)[size_t(i)]);
    return {column.x + 2, y, column.width - 4, rows.height((*items)[size_t(index)])};
}

// Levels 0 and 1 are the two columns, 2 is the title and 3 the back row. Index -1 stands for a
// column's edge, where there is nothing to choose. The title is answered even while the menu is
// closed, since that click opens it.
PlayMenu::Hit PlayMenu::hitAt(int x, int y, int windowWidth, int windowHeight) const
{
    if (titleRect().contains(x, y))
        return {2, 0};
    if (!m_open)
        return {};
    const bool listInPlace = inPlace(windowWidth);
    // The nested list goes first because it is drawn over the dropdown's edge, which the two
    // share.
    for (int level : {1, 0}) {
        // A list in the dropdown's place hides it: nothing of it is hit.
        if (level == 0 && listInPlace)
            break;
        const std::vector<MenuItem>* items = levelItems(level);
        const MenuRect column =
            level == 0 ? dropdownRect(windowWidth, windowHeight) : submenuRect(windowWidth, windowHeight);
        if (!items || !column.contains(x, y))
            continue;
        if (level == 1 && listInPlace && backRect(windowWidth, windowHeight).contains(x, y))
            return {3, 0};
        for (size_t i = 0; i < items->size(); ++i) {
            if (itemRect(level, int(i), windowWidth, windowHeight).contains(x, y))
                return {level, int(i)};
        }
        return {level, -1}; // the column's edge
    }
    return {};
}

void PlayMenu::scroll(int level, int steps, int windowWidth, int windowHeight)
{
    const std::vector<MenuItem>* items = levelItems(level);
    if (!items)
        return;
    const Rows rows = levelRows(level, windowWidth, windowHeight);
    const MenuRect column =
        level == 0 ? dropdownRect(windowWidth, windowHeight) : submenuRect(windowWidth, windowHeight);
    int content = contentHeight(*items, rows);
    if (level == 1 && inPlace(windowWidth))
        content += rows.item;
    // The offset stops where the last row meets the column's end. With a content of 304 in a
    // column of 240 the limit is 64, so rows of 20 scroll by 60 at the first step and by 4 at the
    // second.
    const int maxScroll = std::max(0, content - column.height);
    int& offset = scrollOf(level);
    offset = std::clamp(offset + steps * WheelItems * rows.item, 0, maxScroll);
}

void PlayMenu::openList(int index)
{
    // Pointer motion over the parent entry calls this again and again; the list must keep its
    // scroll then. Only another list starts at its top.
    if (m_subIndex != index)
        m_subScroll = 0;
    m_subIndex = index;
}

// Acts on a hit from hitAt in one of three ways: goes back to the dropdown, opens a nested list,
// or records the entry's id and closes the menu.
void PlayMenu::choose(const Hit& hit, int windowWidth)
{
    if (hit.level == 3) {
        // Back to the Game menu, its entry of this list lit.
        m_hover = {0, m_subIndex};
        // Cleared only after m_hover has taken the index above.
        m_subIndex = -1;
        m_subScroll = 0;
        m_columnSwapped = true;
        return;
    }
    const std::vector<MenuItem>* items = levelItems(hit.level);
    if (!items || hit.index < 0)
        return;
    const MenuItem& item = (*items)[size_t(hit.index)];
    if (!selectable(item))
        return;
    // submenuInPlace takes the index, so it can be asked before openList changes m_subIndex. The
    // hover is cleared because another column may now lie under the pointer; beside the dropdown,
    // the parent stays lit through m_subIndex.
    if (!item.submenu.empty()) {
        m_columnSwapped = submenuInPlace(hit.index, windowWidth);
        openList(hit.index);
        m_hover = {};
        return;
    }
    // A later choice not yet taken replaces the earlier one.
    m_choice = item.id;
    // m_choice outlasts this and waits for takeChoice().
    close();
}

// True means the menu has used the event and the game should not get it. While closed it takes
// only presses on the bar; while open it takes motion, presses, the wheel and keys going down.
bool PlayMenu::handleEvent(const SDL_Event& event, int windowWidth, int windowHeight)
{
    switch (event.type) {
    case SDL_EVENT_MOUSE_MOTION: {
        if (!m_open)
            return false;
        m_hover = hitAt(int(event.motion.x), int(event.motion.y), windowWidth, windowHeight);
        // A dropdown entry without a list, or a greyed one, closes the list beside it. A separator
        // does not, so the pointer can cross it with the list still open.
        if (m_hover.level == 0 && m_hover.index >= 0) {
            const MenuItem& item = m_game.submenu[size_t(m_hover.index)];
            // A list that would take the dropdown's place waits for a click:
            // opened by the hover, it would lie under the pointer.
            if (!item.submenu.empty() && item.enabled) {
                if (!submenuInPlace(m_hover.index, windowWidth))
                    openList(m_hover.index);
            } else if (!item.separator) {
                m_subIndex = -1;
            }
        }
        return true;
    }
    case SDL_EVENT_MOUSE_BUTTON_DOWN: {
        const int x = int(event.button.x), y = int(event.button.y);
        // Every later press of the same double or triple click belongs to
        // the press that swapped the columns. The window system counts each
        // button's clicks apart: another button's press between them leaves
        // that be.
        const bool left = event.button.button == SDL_BUTTON_LEFT;
        // A double click on Save State in a narrow window puts the list under the pointer with its
        // first press. The second press arrives with clicks at 2 and would choose a slot; it is
        // swallowed, and the flag stays set for a third.
        const bool restOfSwap = left && m_columnSwapped && event.button.clicks >= 2;
        // Updated before choose(), which may set the flag again for this press.
        if (left)
            m_columnSwapped = restOfSwap;
        const Hit hit = hitAt(x, y, windowWidth, windowHeight);
        if (!m_open) {
            if (hit.level == 2 && event.button.button == SDL_BUTTON_LEFT) {
                // The model is fetched at each opening, so the entries match the hud of that
                // moment. close() clears old hover and scroll but also m_open, which therefore has
                // to be set after it.
                rebuild();
                close();
                m_open = true;
                return true;
            }
            return y >= 0 && y < BarHeight; // the bar is not part of the game's area
        }
        if (hit.level == 2 || hit.level < 0) {
            close(); // like a click outside a native menu, the click ends there
            return true;
        }
        if (left && !restOfSwap)
            choose(hit, windowWidth);
        return true;
    }
    case SDL_EVENT_MOUSE_WHEEL: {
        if (!m_open)
            return false;
        const Hit hit = hitAt(int(event.wheel.mouse_x), int(event.wheel.mouse_y), windowWidth, windowHeight);
        // A flipped wheel reports the opposite sign, which is undone here. Only the sign counts:
        // each event scrolls one step however large its value, and a purely sideways one scrolls
        // nothing.
        const float dy = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        const int level = hit.level == 3 ? 1 : hit.level;
        if (level == 0 || level == 1)
            scroll(level, dy > 0 ? -1 : dy < 0 ? 1 : 0, windowWidth, windowHeight);
        return true;
    }
    case SDL_EVENT_KEY_DOWN:
        // An open menu keeps key presses from the game; Escape alone does something, which is to
        // close the menu.
        if (!m_open)
            return false;
        if (event.key.scancode == SDL_SCANCODE_ESCAPE)
            close();
        return true;
    default:
        return false;
    }
}

// Lists the parts in drawing order, the nested list last so that it covers the shared edge. The
// dropdown is left out when a list has its place, just as hitAt skips it.
std::vector<PlayMenu::PartPlacement> PlayMenu::visibleParts(int windowWidth, int windowHeight) const
{
    std::vector<PartPlacement> parts{{Part::Bar, {0, 0, windowWidth, BarHeight}}};
    if (m_open) {
        if (!inPlace(windowWidth))
            parts.push_back({Part::Dropdown, dropdownRect(windowWidth, windowHeight)});
        if (levelItems(1))
            parts.push_back({Part::Submenu, submenuRect(windowWidth, windowHeight)});
    }
    return parts;
}

// Positions are computed in window coordinates and shifted by the origin only when drawing. An
// origin of minus the column's own position puts the column in the target's top-left corner.
void PlayMenu::drawColumn(SDL_Renderer* renderer, int level, int windowWidth, int windowHeight, int originX,
                          int originY) const
{
    const std::vector<MenuItem>* items = levelItems(level);
    const MenuRect column =
        level == 0 ? dropdownRect(windowWidth, windowHeight) : submenuRect(windowWidth, windowHeight);
    if (!items || column.height <= 0)
        return;
    // Filling the edge colour first and the column one pixel smaller on each side leaves a thin
    // frame.
    hud::fill(renderer, EdgeColour, originX + column.x, originY + column.y, column.width, column.height);
    hud::fill(renderer, ColumnColour, originX + column.x + 1, originY + column.y + 1, column.width - 2,
              column.height - 2);
    const auto shown = [&](const MenuRect& r) {
        // Rows scrolled partly out of the column are left out.
        return r.y >= column.y && r.y + r.height <= column.y + column.height;
    };
    const auto textY = [](const MenuRect& r) { return r.y + (r.height - hud::CellHeight + 1) / 2; };
    const int shortcutRight = column.x + column.width - ArrowColumn;
    const int dotColumn = separatorColumn(*items);
    if (level == 1) {
        const MenuRect back = backRect(windowWidth, windowHeight);
        // backRect is empty for a list beside the dropdown, so this draws the row only for a list
        // in its place.
        if (back.width > 0 && shown(back)) {
            const int x = originX + back.x, y = originY + back.y;
            if (m_hover.level == 3)
                hud::fill(renderer, HighlightColour, x, y, back.width, back.height);
            const std::string label = BackMark + m_game.submenu[size_t(m_subIndex)].label;
            hud::drawText(renderer, TextColour, x + CheckColumn - 2, originY + textY(back),
                          firstLine(label, (back.width - CheckColumn) / 8));
        }
    }
    for (size_t i = 0; i < items->size(); ++i) {
        const MenuRect r = itemRect(level, int(i), windowWidth, windowHeight);
        if (!shown(r))
            continue;
        const MenuItem& item = (*items)[i];
        const int x = originX + r.x, y = originY + r.y;
        if (item.separator) {
            hud::fill(renderer, EdgeColour, x + 4, y + r.height / 2, r.width - 8, 1);
            continue;
        }
        // An entry is lit under the pointer or while its list is open, so the parent stays marked
        // when the pointer moves into the list.
        const bool lit = (m_hover.level == level && m_hover.index == int(i) && item.enabled) ||
                         (level == 0 && m_subIndex == int(i));
        if (lit)
            hud::fill(renderer, HighlightColour, x, y, r.width, r.height);
        const hud::Colour ink = item.enabled ? TextColour : GreyTextColour;
        const int ty = originY + textY(r);
        if (item.checked)
            hud::fill(renderer, ink, x + 6, ty + 1, 6, 6);
        // Taking off 2 makes up for the row's inset, so labels start 20 pixels from the column's
        // edge. In a column 176 wide they may run to 156, which is (156 - 20) / 8 = 17 cells, the
        // same 17 that naturalWidth asked for.
        const int labelX = x + CheckColumn - 2;
        int labelEnd = originX + shortcutRight;
        if (!item.shortcut.empty())
            labelEnd -= hud::textCells(item.shortcut) * 8 + LeastShortcutGap;
        const int room = (labelEnd - labelX) / 8;
        const size_t dot = item.label.find(hud::MiddleDot);
        // Aligning needs at least two cells from the dot on. With dots at cell 9 and room for
        // fewer than 11, the label is shortened as a whole instead.
        if (dot == std::string::npos || room - dotColumn < 2) {
            hud::drawText(renderer, ink, labelX, ty, firstLine(item.label, room));
        } else {
            // The label is drawn in two parts: the slot's number at the left, and the rest, dot
            // included, from the common column. Only the second part is shortened.
            hud::drawText(renderer, ink, labelX, ty, item.label.substr(0, dot));
            hud::drawText(renderer, ink, labelX + dotColumn * 8, ty,
                          firstLine(item.label.substr(dot), room - dotColumn));
        }
        // Set so that shortcuts of any length end at the same place, left of the arrow column.
        if (!item.shortcut.empty())
            hud::drawText(renderer, ink, originX + shortcutRight - hud::textCells(item.shortcut) * 8, ty,
                          item.shortcut);
        if (!item.submenu.empty())
            hud::drawText(renderer, ink, x + r.width - 12, ty, ">");
    }
}

// Draws one part by itself with the geometry visibleParts reports, so the caller can give each
// part its own target and origin.
void PlayMenu::drawPart(SDL_Renderer* renderer, Part part, int windowWidth, int windowHeight, int originX,
                        int originY) const
{
    switch (part) {
    case Part::Bar: {
        hud::fill(renderer, BarColour, originX, originY, windowWidth, BarHeight);
        const MenuRect title = titleRect();
        if (m_open)
            hud::fill(renderer, HighlightColour, originX + title.x, originY + title.y, title.width,
                      title.height);
        hud::drawText(renderer, TextColour, originX + title.x + TitlePadding, originY + 6,
                      m_game.label.empty() ? "Game" : m_game.label);
        break;
    }
    case Part::Dropdown:
        drawColumn(renderer, 0, windowWidth, windowHeight, originX, originY);
        break;
    case Part::Submenu:
        drawColumn(renderer, 1, windowWidth, windowHeight, originX, originY);
        break;
    }
}

void PlayMenu::draw(SDL_Renderer* renderer, int windowWidth, int windowHeight) const
{
    // Later parts paint over earlier ones, so the order from visibleParts has to be kept.
    for (const PartPlacement& p : visibleParts(windowWidth, windowHeight))
        drawPart(renderer, p.part, windowWidth, windowHeight, 0, 0);
}

} // namespace vesmira
