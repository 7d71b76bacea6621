/*
 * Turns slot file names into numbers and picks the slot to save, load or select from a SlotSet.
 * Real slots count from 1, so 0 is free to mean "none". The queries never touch the disk: they see
 * the folder as it was when the set was filled. A quick save takes its number from quickSaveSlot,
 * and boundSlot then brings it into range.
 */
#include "play/saveslots.h"

#include <algorithm>
#include <cctype>

namespace vesmira::saveslots {

namespace {

bool equalsIgnoringCase(std::string_view text, std::string_view lowerWord)
{
    return text.size() == lowerWord.size() &&
           std::equal(text.begin(), text.end(), lowerWord.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

template <typename Better> int filledSlotWhere(const SlotSet& set, Better better)
{
    int chosen = 0;
    std::int64_t chosenTime = 0;
    // The map runs in increasing slot order, so only a strictly better time
    // replaces the kept slot and ties go to the lower number.
    for (const auto& [slot, time] : set.filled) {
        // The first entry is taken whatever its time, so chosenTime's initial 0 never competes
        // with a real file time.
        if (chosen == 0 || better(time, chosenTime)) {
            chosen = slot;
            chosenTime = time;
        }
    }
    return chosen;
}

} // namespace

int slotLimit(bool unlimited)
{
    return unlimited ? kMaxSlots : kStandardSlots;
}

int slotNumberFromFileName(std::string_view name)
{
    constexpr std::string_view prefix = "slot";
    constexpr std::string_view suffix = ".state";
    // "slot.state" has 10 characters, so a name needs at least 11 to hold a digit. This also keeps
    // the length computed for the digits from wrapping below zero.
    if (name.size() <= prefix.size() + suffix.size())
        return 0;
    if (!equalsIgnoringCase(name.substr(0, prefix.size()), prefix) ||
        !equalsIgnoringCase(name.substr(name.size() - suffix.size()), suffix))
        return 0;
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    long long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        // Stop counting once past the bound; the digits still have to be digits.
        if (number <= kMaxSlots)
            number = number * 10 + (c - '0');
    }
    // The largest value reached is 4009, from 400 followed by a 9, so a long run of digits cannot
    // overflow. "slot007.state" gives 7, "slot401.state" gives 0.
    return number <= kMaxSlots ? static_cast<int>(number) : 0;
}

std::string slotStateName(int slot)
{
    return "slot" + std::to_string(slot);
}

int firstEmptySlot(const SlotSet& set, int limit)
{
    for (int slot = 1; slot <= limit; ++slot) {
        if (!set.filled.contains(slot))
            return slot;
    }
    return 0;
}

int newestFilledSlot(const SlotSet& set)
{
    return filledSlotWhere(set, [](std::int64_t a, std::int64_t b) { return a > b; });
}

int oldestFilledSlot(const SlotSet& set)
{
    return filledSlotWhere(set, [](std::int64_t a, std::int64_t b) { return a < b; });
}

int nextNewSlot(const SlotSet& set)
{
    return std::max(set.highest + 1, 1);
}

int quickSaveSlot(const SlotSet& set, bool unlimited)
{
    if (unlimited)
        return nextNewSlot(set);
    if (const int empty = firstEmptySlot(set, kStandardSlots))
        return empty;
    const int oldest = oldestFilledSlot(set);
    return oldest > 0 ? oldest : 1;
}

int boundSlot(int slot, bool unlimited)
{
    return std::clamp(slot, 1, slotLimit(unlimited));
}

int selectableLimit(const SlotSet& set, bool unlimited)
{
    // At least 1 even for an empty set, because setCurrentSlot clamps to 1..limit and std::clamp
    // needs a range that is not reversed.
    return unlimited ? std::max(set.highest, 1) : kStandardSlots;
}

int previousSlot(int current, int limit)
{
    return current <= 1 ? limit : current - 1;
}

int nextSlot(int current, int limit)
{
    return current < limit ? current + 1 : 1;
}

int listedSlotCount(const SlotSet& set, bool unlimited)
{
    return unlimited ? set.highest : kStandardSlots;
}

} // namespace vesmira::saveslots
