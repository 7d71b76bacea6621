#pragma once

#include "library/library_export.h"

#include <QString>

namespace vesmira {

class AtomicWriteBatch;

struct FileCopyResult
{
    enum Outcome {
        Copied,
        TargetExists, // a file of the target's name was there; it was left alone
        SourceFailed, // the source could not be read
        TargetFailed, // the copy could not be written (see systemError)
    };
    Outcome outcome = Copied;
    QString error;       // the reason, for a log or a message
    int systemError = 0; // errno of a failed write, such as ENOSPC
};

// Copies source to target through AtomicFile: the copy takes the target's
// name only when whole, never replaces an existing file (unless told to
// replace it) and has the source's permission bits, also where it replaces a
// file. The data moves inside the kernel where it can. With a batch, the
// syncs are left to it (one for a whole import).
VESMIRA_LIBRARY_EXPORT FileCopyResult copyFileAtomically(const QString& source, const QString& target,
                                                         AtomicWriteBatch* batch = nullptr,
                                                         bool replace = false);

} // namespace vesmira
