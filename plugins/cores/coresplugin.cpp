/*
 * Creates the launch coordinator and routes its signals into the library controller, which is also
 * its QObject parent and so deletes it. Without a controller, nothing is created.
 */
#include "plugins/cores/coresplugin.h"

#include "app/librarycontroller.h"
#include "plugins/cores/launchcoordinator.h"

namespace vesmira {

QString CoresPlugin::name() const
{
    return QStringLiteral("cores");
}

void CoresPlugin::attach(LibraryController* library, EmulationController* emu)
{
    if (!library)
        return;
    // The controller owns the coordinator; attachLaunch hands it the cores folder at once.
    auto* coordinator = new LaunchCoordinator(emu, library);
    // Runs before the connections below, so a signal emitted during this call would not reach the
    // controller.
    library->attachLaunch(coordinator);
    connect(coordinator, &LaunchCoordinator::confirmLaunch, library, &LibraryController::confirmLaunch);
    connect(coordinator, &LaunchCoordinator::errorOccurred, library, &LibraryController::errorOccurred);
    connect(coordinator, &LaunchCoordinator::statusChanged, library, &LibraryController::setStatus);
    connect(coordinator, &LaunchCoordinator::coreProgressChanged, library,
            &LibraryController::coreProgressChanged);
    connect(coordinator, &LaunchCoordinator::coresDirChanged, library, &LibraryController::coresDirChanged);
    // launchGame() emits this only after the emulation accepted the launch, so a refused or
    // waiting launch does not mark the game as played.
    connect(coordinator, &LaunchCoordinator::sessionStarted, library, &LibraryController::markGamePlayed);
}

} // namespace vesmira
