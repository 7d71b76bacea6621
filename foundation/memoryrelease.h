#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vesmira {

// Work over a large library reads and drops tens of megabytes (the stored
// games, every path a walk met, a table read in parts on helper threads);
// the allocator keeps such memory for the thread that used it unless asked
// to give it back to the system.
inline void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace vesmira
