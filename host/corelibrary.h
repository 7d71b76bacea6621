#pragma once

#include <filesystem>
#include <string>

namespace vesmira::corelibrary {

// Opens a core library for a new start of its core. The system's loader
// hands out a library already in memory again for the same file, with all
// the state it kept: a copy whose code once faulted (abandon) may hold its
// own locks or half-made statics for ever, and calling it again would freeze
// the program. So when the loader would give such a copy, the start gets a
// fresh copy of the file instead, loaded from memory under a name of its own
// (nothing of it is written to disk; the memory file's descriptor stays open
// while the copy is in memory, for its name to keep naming it). A fresh
// copy that the loader kept in memory after its close, and that never
// crashed, is handed out again as the library itself would be. Null when
// the library cannot be opened; `error` then gives the reason, and
// `crashedBefore` says the file's copy in memory had crashed and no fresh
// copy could be made.
void* open(const std::filesystem::path& path, std::string& error, bool& crashedBefore);

// Closes a library opened by open whose code never faulted.
void close(void* library);

// Marks a library whose code faulted: it stays in memory, since its threads
// or exit handlers may still run its code, and open never hands it out again.
void abandon(void* library);

} // namespace vesmira::corelibrary
