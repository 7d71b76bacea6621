#pragma once

#include "foundation/foundation_export.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace vesmira {

namespace paths {

// Every core library file name is its table file base followed by this
// suffix; build core file names only through coreLibraryFileName().
inline constexpr char coreLibrarySuffix[] = ".so";

// fileBase + coreLibrarySuffix, e.g. "nestopia_libretro" -> "nestopia_libretro.so".
VESMIRA_FOUNDATION_EXPORT QString coreLibraryFileName(const QString& fileBase);

// The per-user data folder and its fixed members. These only compose text
// (forward slashes, no trailing slash); none touches the disk.
VESMIRA_FOUNDATION_EXPORT QString userDataDir();
VESMIRA_FOUNDATION_EXPORT QString saveDir();
VESMIRA_FOUNDATION_EXPORT QString systemDir();
VESMIRA_FOUNDATION_EXPORT QString statesDir();
VESMIRA_FOUNDATION_EXPORT QString screenshotsDir();
VESMIRA_FOUNDATION_EXPORT QString coversDir();
VESMIRA_FOUNDATION_EXPORT QString romsDir();
VESMIRA_FOUNDATION_EXPORT QString userCoresDir();
VESMIRA_FOUNDATION_EXPORT QString metadataCacheDir();
VESMIRA_FOUNDATION_EXPORT QString libraryDbPath();
VESMIRA_FOUNDATION_EXPORT QString logFilePath();

// The folder of one game's save states: per system, so that two games of
// one base name on two systems never share it. The play session keeps the
// states of each core in a sub-folder of it, named after the core's library,
// since no core can read another's states. A base name that is not a folder
// name of its own ("." or "..") is written so that the folder stays inside
// its system's. Only composes text.
VESMIRA_FOUNDATION_EXPORT QString gameStatesDir(const QString& systemId, const QString& romStem);

// The "cores" folder beside the executable; also the default cores folder.
VESMIRA_FOUNDATION_EXPORT QString bundledCoresDir();
VESMIRA_FOUNDATION_EXPORT QString defaultCoresDir();

// "Vesmira".
VESMIRA_FOUNDATION_EXPORT QString appName();

// Creates the per-user data folder and its sub-folders; a folder that cannot
// be made is passed over silently. Call before writing into any of them.
VESMIRA_FOUNDATION_EXPORT void ensureUserDirectories();

// Folders searched for a core library, in order: extra (when not empty), the
// bundled cores folder, the user's cores folder; each cleaned, exact
// duplicates dropped, the first one offered kept.
VESMIRA_FOUNDATION_EXPORT QStringList coreSearchDirs(const QString& extra);

// Conversions between Qt strings, filesystem paths and UTF-8 text for SDL.
// All keep every character; "/" is the only separator here, so a backslash
// stays an ordinary file-name character.
VESMIRA_FOUNDATION_EXPORT std::filesystem::path toFs(const QString& text);
VESMIRA_FOUNDATION_EXPORT QString fromFs(const std::filesystem::path& path);
VESMIRA_FOUNDATION_EXPORT std::string toUtf8(const std::filesystem::path& path);

} // namespace paths

// A local path for what QML hands over: a "file:" URL becomes its local file
// path; anything else (plain or relative paths, other schemes) is returned as is.
VESMIRA_FOUNDATION_EXPORT QString localPath(const QString& text);

} // namespace vesmira
