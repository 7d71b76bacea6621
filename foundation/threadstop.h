#pragma once

#include "foundation/foundation_export.h"

class QThread;

namespace vesmira {

// Asks a worker thread to quit and waits for it at most waitMs. A thread
// still running then (blocked in a system call, say) is left behind with a
// warning naming `what`: it loses its parent and is never destroyed, because
// destroying a running QThread aborts the program. True when it stopped.
VESMIRA_FOUNDATION_EXPORT bool stopThread(QThread* thread, int waitMs, const char* what);

// How many threads stopThread() has left behind in this process. The
// program's end must not run global destructors under such a thread's feet.
VESMIRA_FOUNDATION_EXPORT int threadsLeftBehind();

} // namespace vesmira
