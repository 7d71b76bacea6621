#pragma once

#include "play/play_export.h"
#include "play/saveslots.h"

#include <filesystem>

namespace vesmira::saveslots {

// Reads a ROM's state folder once: which slot files exist, their times and
// the highest slot number named there. A missing folder holds no slots.
VESMIRA_PLAY_EXPORT SlotSet scanStateFolder(const std::filesystem::path& folder);

} // namespace vesmira::saveslots
