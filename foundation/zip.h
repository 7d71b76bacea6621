#pragma once

#include "foundation/foundation_export.h"

#include <QString>

namespace vesmira {

// Unpacks the stored and deflated entries of zipPath into destDir, walking the
// local headers from the start of the file. True when at least one file was
// written and the walk ended cleanly; files written before a failure stay.
// Each file is written to a temporary file and renamed into place, so a failed
// entry never leaves a truncated file under its real name.
// Refuses an archive whose files add up to more than defaultUnpackLimit.
VESMIRA_FOUNDATION_EXPORT bool extractZip(const QString& zipPath, const QString& destDir);

// No core or update archive comes near this unpacked; a few MiB of zeros
// that ask for more must not fill the disk.
inline constexpr qint64 defaultUnpackLimit = qint64(1) << 30;

// As above, refusing the archive as soon as its files would add up to more
// than maxUnpackedBytes (as announced, which inflation holds them to); the
// files written until then stay. When refused for that, *error says so.
VESMIRA_FOUNDATION_EXPORT bool extractZip(const QString& zipPath, const QString& destDir,
                                          qint64 maxUnpackedBytes, QString* error = nullptr);

} // namespace vesmira
