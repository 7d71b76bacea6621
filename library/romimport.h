#pragma once

#include "library/library_export.h"

#include <QString>

#include <atomic>
#include <functional>

namespace vesmira {

// Copies one game file into libraryRoot/<system>/ (a cue sheet brings the
// files sharing its base name). Returns the game's path inside the library:
// the fresh copy, a file of that name already there, or the source itself
// when it already lies inside libraryRoot. Empty when nothing was imported
// (missing source, no core plays it, the copy failed).
VESMIRA_LIBRARY_EXPORT QString copyRomIntoLibrary(const QString& sourcePath, const QString& libraryRoot);

// Imports one file, or every file of a folder tree, with copyRomIntoLibrary.
// Reports the running count after each imported game; a folder walk stops
// when stop (may be null) is set. Returns the number of games imported.
VESMIRA_LIBRARY_EXPORT int importRomsFromPath(const QString& sourcePath, const QString& libraryRoot,
                                              std::atomic<bool>* stop,
                                              const std::function<void(int)>& progress);

} // namespace vesmira
