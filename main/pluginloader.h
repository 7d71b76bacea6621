#pragma once

#include <QString>
#include <QStringList>

namespace vesmira {

class EmulationController;
class LibraryController;

// Loads every file of the "plugins" folder beside the program as a Qt plug-in
// and lets each feature plug-in attach to the two controllers. A file that is
// no plug-in only gives the warning "Plugin load failed". Plug-ins are never
// unloaded: their coordinators live as long as the library controller.
void loadFeaturePlugins(LibraryController* library, EmulationController* emu);

// The same for any folder: files only, by name ignoring case. Returns the
// names of the plug-ins that attached, in loading order.
QStringList loadFeaturePluginsFrom(const QString& folder, LibraryController* library,
                                   EmulationController* emu);

} // namespace vesmira
