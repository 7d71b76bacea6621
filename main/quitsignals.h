#pragma once

namespace vesmira {

// How long the ordered shutdown may take once a quit signal came; then the
// program ends regardless, also when a core holds the GUI thread.
inline constexpr int kQuitBoundSeconds = 10;

// Makes SIGTERM and SIGINT end the event loop as QCoreApplication::quit()
// does, so the normal shutdown order runs (a running game keeps its battery
// save). Should that not end the program within kQuitBoundSeconds (a core
// that never returns keeps the GUI thread), the signal's default action ends
// it. Call once the application object exists; false when the signals cannot
// be routed (they then keep their default action).
bool installQuitSignalHandlers();

} // namespace vesmira
