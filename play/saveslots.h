#pragma once

#include "play/play_export.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vesmira::saveslots {

inline constexpr int kStandardSlots = 10;
// The most slots any mode offers; no slot number beyond it is ever used.
inline constexpr int kMaxSlots = 400;

// 400 with unlimited slots, else 10.
VESMIRA_PLAY_EXPORT int slotLimit(bool unlimited);

// The number of a slot file name "slotN.state" in any letter case; 0 for any
// other name, for a number beyond kMaxSlots and for digits that do not fit an
// int. Bounding here keeps a stray "slot2000000000.state" from making every
// later slot query walk two billion slots.
VESMIRA_PLAY_EXPORT int slotNumberFromFileName(std::string_view fileName);

// "slot7": the state name of a slot, as the session's own files are written.
VESMIRA_PLAY_EXPORT std::string slotStateName(int slot);

// What a ROM's state folder holds.
struct SlotSet
{
    // Slots whose own file ("slotN.state") exists, with its modification
    // time in nanoseconds since the Unix epoch.
    std::map<int, std::int64_t> filled;
    // The highest number among all slot file names, whatever their letter case.
    int highest = 0;
};

// First slot of 1..limit without a file; 0 when all are filled.
VESMIRA_PLAY_EXPORT int firstEmptySlot(const SlotSet& set, int limit);
// Filled slot with the newest / oldest file, also beyond the current limit;
// on equal times the lower number; 0 when none is filled.
VESMIRA_PLAY_EXPORT int newestFilledSlot(const SlotSet& set);
VESMIRA_PLAY_EXPORT int oldestFilledSlot(const SlotSet& set);
// One above the highest slot on disk, at least 1.
VESMIRA_PLAY_EXPORT int nextNewSlot(const SlotSet& set);

// The slot a quick save writes, before saveSlot bounds it: unlimited mode
// appends after the highest slot; otherwise the first empty slot, else the
// oldest, else 1.
VESMIRA_PLAY_EXPORT int quickSaveSlot(const SlotSet& set, bool unlimited);

// The slot number a save or a load actually uses: 1 to slotLimit(). Loads
// are bounded too, so no number read from a file name can reach past the
// slots any mode offers.
VESMIRA_PLAY_EXPORT int boundSlot(int slot, bool unlimited);

// The range the slot keys cycle through and setCurrentSlot allows: 1 to the
// highest slot on disk (at least 1) with unlimited slots, else 1 to 10.
VESMIRA_PLAY_EXPORT int selectableLimit(const SlotSet& set, bool unlimited);
VESMIRA_PLAY_EXPORT int previousSlot(int current, int limit);
VESMIRA_PLAY_EXPORT int nextSlot(int current, int limit);

// How many slots the overlay and the native menu list: the highest slot on
// disk in unlimited mode, else 10.
VESMIRA_PLAY_EXPORT int listedSlotCount(const SlotSet& set, bool unlimited);

} // namespace vesmira::saveslots
