#pragma once

#include "foundation/foundation_export.h"

#include <QString>

class QFile;
struct stat;

namespace vesmira {

// Opens path for reading only when it names a regular file (after following
// links), and never waits: a FIFO, a socket or a device found where a file
// was expected is refused at once instead of blocking the caller until some
// writer appears. False, with the reason in *error when given.
VESMIRA_FOUNDATION_EXPORT bool openRegularFile(QFile& file, const QString& path, QString* error = nullptr);

// The same for callers that work on the descriptor: the descriptor (close
// it), or -1. *info gets the file's status when given.
VESMIRA_FOUNDATION_EXPORT int openRegularFileDescriptor(const QString& path, struct stat* info = nullptr,
                                                        QString* error = nullptr);

} // namespace vesmira
