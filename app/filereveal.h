#pragma once

#include <QString>

namespace vesmira {

// Shows an existing file in the desktop's file manager: selected, through the
// freedesktop FileManager1 D-Bus service when one answers, else by opening
// the folder that holds it. The path only ever travels as an argument.
// Failures are not reported.
void revealInFileManager(const QString& filePath);

} // namespace vesmira
