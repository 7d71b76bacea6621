#pragma once

#include "play/play_export.h"

namespace vesmira::pausemenu {

// Pages of the pause panel.
inline constexpr int kMainPage = 0;
inline constexpr int kSavePage = 1;
inline constexpr int kLoadPage = 2;

// Main page: Resume, Save State, Load State, Quit to Library.
inline constexpr int kResumeItem = 0;
inline constexpr int kQuitItem = 3;
inline constexpr int kMainItems = 4;
// Slot pages: ten slot cells in two columns of five, then Back.
inline constexpr int kSlotCells = 10;
inline constexpr int kColumnCells = 5;
inline constexpr int kBackItem = 10;

// Overlay hit-test codes: 0-3 main rows, 10-19 slot cells, 20 Back, -1 none.
inline constexpr int kFirstCellHit = 10;
inline constexpr int kBackHit = 20;

struct State
{
    int page = kMainPage;
    int selection = 0;
    // The pointer's position on the last paused tick: hovering selects only
    // when the pointer moves, so a resting pointer leaves the keys in charge.
    bool pointerSeen = false;
    int pointerX = 0;
    int pointerY = 0;
};

// Keyboard navigation. The sideways move acts only on a slot cell and says
// whether it did.
VESMIRA_PLAY_EXPORT void moveUp(State& state);
VESMIRA_PLAY_EXPORT void moveDown(State& state);
// Left and Right both jump to the same row of the other slot column.
VESMIRA_PLAY_EXPORT bool moveSideways(State& state);

enum class Command {
    None,     // only the panel changed (or nothing)
    Resume,   // leave the pause state
    Quit,     // end the session
    SaveSlot, // write Outcome::slot; the panel stays on the save page
    LoadSlot, // read Outcome::slot, then resume whatever the result
};

struct Outcome
{
    Command command = Command::None;
    int slot = 0;
};

// Activates the selected item. Opening a slot page selects the current slot;
// Back returns to the main page with the page's own item selected.
VESMIRA_PLAY_EXPORT Outcome activate(State& state, int currentSlot);

// The selection a click on an overlay item makes; -1 for no item.
VESMIRA_PLAY_EXPORT int selectionForHit(int hit);

// The selection hovering over an overlay item makes on the current page;
// -1 when the item does not belong to that page.
VESMIRA_PLAY_EXPORT int hoverSelection(const State& state, int hit);

// Records the pointer's position; true when it moved since the last call
// (never on the first call after the state was reset).
VESMIRA_PLAY_EXPORT bool pointerMoved(State& state, int x, int y);

} // namespace vesmira::pausemenu
