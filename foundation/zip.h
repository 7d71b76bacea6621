#pragma once

#include "foundation/foundation_export.h"

#include <QString>

namespace vesmira {

// Unpacks the stored and deflated entries of zipPath into destDir, walking the
// local headers from the start of the file. True when at least one file was
// written and the walk ended cleanly; files written before a failure stay.
// Each file is written to a temporary file and renamed into place, so a failed
// entry never leaves a truncated file under its real name.
VESMIRA_FOUNDATION_EXPORT bool extractZip(const QString& zipPath, const QString& destDir);

} // namespace vesmira
