#pragma once

#include <QString>

namespace vesmira {

// Copies source to target, which must not exist yet. The data goes to a
// hidden temporary file beside the target that takes the target's name only
// when complete, so an interrupted copy never leaves a partial game behind,
// and an existing target is never replaced. The copy keeps the source's
// permissions. Large files are copied inside the kernel where it can.
bool copyFileAtomically(const QString& source, const QString& target);

} // namespace vesmira
