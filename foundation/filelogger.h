#pragma once

#include "foundation/foundation_export.h"

namespace vesmira {

// Appends every Qt message, as its bare text and a line break, to
// paths::logFilePath() and passes it on to the handler installed before.
// Call once at start-up, after crash reporting has installed its handler.
VESMIRA_FOUNDATION_EXPORT void installFileLogger();

} // namespace vesmira
