#pragma once

#include "foundation/foundation_export.h"

namespace vesmira {

// Puts a launcher entry for the running program into the user's application
// menu: "com.vesmira.app.desktop" in $XDG_DATA_HOME/applications, with the
// program's icon beside it. True when the entry was saved; an existing entry
// is replaced.
VESMIRA_FOUNDATION_EXPORT bool installStartMenuShortcut();

} // namespace vesmira
