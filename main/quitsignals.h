#pragma once

namespace vesmira {

// Makes SIGTERM and SIGINT end the event loop as QCoreApplication::quit()
// does, so the normal shutdown order runs (a running game keeps its battery
// save). Call once the application object exists; false when the signals
// cannot be routed (they then keep their default action).
bool installQuitSignalHandlers();

} // namespace vesmira
