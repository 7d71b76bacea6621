#pragma once

#include "foundation/foundation_export.h"

#include <QString>

namespace vesmira {

// The text of the freedesktop launcher entry that starts program in
// workingDir, showing iconPath (omitted when empty). Every value is escaped
// so that any file name survives: Exec quoting plus "%%" for field codes,
// then the entry format's own backslash escapes.
VESMIRA_FOUNDATION_EXPORT QString desktopEntryText(const QString& program, const QString& workingDir,
                                                   const QString& iconPath);

} // namespace vesmira
