/*
 * Builds the SlotSet that the slot queries work on from one pass over a folder, without opening
 * the files.
 */
#include "play/slotfolder.h"

#include <chrono>
#include <system_error>

namespace vesmira::saveslots {

namespace {

// The epoch of file_clock is left to the implementation, so the time is moved to the system clock
// before counting.
std::int64_t unixTimeNs(std::filesystem::file_time_type time)
{
    const auto system = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count();
}

} // namespace

SlotSet scanStateFolder(const std::filesystem::path& folder)
{
    SlotSet set;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (!entry.is_regular_file(entryError))
            continue;
        const std::string name = entry.path().filename().string();
        const int slot = slotNumberFromFileName(name);
        if (slot == 0)
            continue;
        // Counted before the spelling check: a lone "SLOT12.state" leaves filled empty but makes
        // nextNewSlot return 13.
        set.highest = std::max(set.highest, slot);
        // Only the session's own spelling is the slot's file; "SLOT3.state"
        // or "slot03.state" only count for the highest number.
        if (name != slotStateName(slot) + ".state")
            continue;
        const auto time = entry.last_write_time(entryError);
        if (!entryError)
            set.filled[slot] = unixTimeNs(time);
    }
    return set;
}

} // namespace vesmira::saveslots
