/*
 * Holds the pause panel's navigation as plain functions over a State the caller owns. Keys move
 * the selection, hit codes from the overlay are translated into selections, and activate either
 * changes the page or returns a command for the caller to carry out. Selections are counted per
 * page, so their meaning depends on State::page.
 */
#include "play/pausemenu.h"

namespace vesmira::pausemenu {

namespace {

int itemCount(const State& state)
{
    // A slot page has 11 entries, 0 to 10, which puts Back into the up and down cycle.
    return state.page == kMainPage ? kMainItems : kSlotCells + 1;
}

} // namespace

void moveUp(State& state)
{
    // A selection above the cells (a current slot beyond ten) wraps back into range.
    const int count = itemCount(state);
    // Adding count first keeps the remainder from going negative: on the main page 0 becomes (0 +
    // 4 - 1) % 4 = 3.
    state.selection = (state.selection + count - 1) % count;
}

void moveDown(State& state)
{
    state.selection = (state.selection + 1) % itemCount(state);
}

bool moveSideways(State& state)
{
    if (state.page == kMainPage || state.selection < 0 || state.selection >= kSlotCells)
        return false;
    // Half the cells is one column, so the same step works both ways: 2 goes to 7, and 7 goes to
    // (7 + 5) % 10 = 2.
    state.selection = (state.selection + kColumnCells) % kSlotCells;
    return true;
}

Outcome activate(State& state, int currentSlot)
{
    if (state.page != kMainPage) {
        if (state.selection == kBackItem) {
            // The page number doubles as the main item's index, so it must be copied before the
            // page is overwritten.
            state.selection = state.page;
            state.page = kMainPage;
            return {};
        }
        const Command command = state.page == kSavePage ? Command::SaveSlot : Command::LoadSlot;
        return {command, state.selection + 1};
    }
    switch (state.selection) {
    case kResumeItem:
        return {Command::Resume, 0};
    case kSavePage: // the items "Save State" and "Load State" open the page of their own number
    case kLoadPage:
        state.page = state.selection;
        // Slots count from 1 and cells from 0: slot 3 selects cell 2.
        state.selection = currentSlot - 1;
        return {};
    case kQuitItem:
        return {Command::Quit, 0};
    default:
        return {};
    }
}

int selectionForHit(int hit)
{
    if (hit >= 0 && hit < kMainItems)
        return hit;
    if (hit >= kFirstCellHit && hit < kFirstCellHit + kSlotCells)
        return hit - kFirstCellHit;
    if (hit == kBackHit)
        return kBackItem;
    return -1;
}

int hoverSelection(const State& state, int hit)
{
    const bool mainHit = hit >= 0 && hit < kMainItems;
    // Rejects a main row on a slot page and everything but a main row on the main page.
    if ((state.page == kMainPage) != mainHit)
        return -1;
    return selectionForHit(hit);
}

bool pointerMoved(State& state, int x, int y)
{
    // Compares with the old position before it is overwritten below.
    const bool moved = state.pointerSeen && (x != state.pointerX || y != state.pointerY);
    state.pointerSeen = true;
    state.pointerX = x;
    state.pointerY = y;
    return moved;
}

} // namespace vesmira::pausemenu
