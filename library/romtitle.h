#pragma once

#include "library/library_export.h"

#include <QString>

namespace vesmira {

// The display title made from a ROM file's base name: underscores become
// blanks, bracket groups such as "(USA)", "[!]" or "{x}" go away together with
// the white space around them, white space runs collapse, ends are trimmed.
// Safe to call from any thread; the metadata service relies on the same result.
VESMIRA_LIBRARY_EXPORT QString cleanRomTitle(QString name);

} // namespace vesmira
