#pragma once

#include <cerrno>

namespace vesmira {

// Whether a failed write's errno means there is no room left: a full disk, a
// used-up quota, or a file larger than the file system or the process may
// write. The user hears "the disk is full" for all of them.
inline bool meansDiskFull(int systemError)
{
    return systemError == ENOSPC || systemError == EDQUOT || systemError == EFBIG;
}

} // namespace vesmira
