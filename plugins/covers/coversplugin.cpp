/*
 * Connects cover fetching to the library: attach() creates a coordinator and routes its signals to
 * the controller, and collected covers are applied whenever it asks for a flush and once more when
 * it finishes.
 */
#include "plugins/covers/coversplugin.h"

#include "app/librarycontroller.h"
#include "plugins/covers/covercoordinator.h"

namespace vesmira {

namespace {

// Model and selection are read at each call, so covers go to the state of that moment, not to that
// of attach().
void applyTo(CoverCoordinator* coordinator, LibraryController* library)
{
    coordinator->applyPending(&library->gameLibrary(), &library->gameModel(), library->selectedGame());
}

} // namespace

QString CoversPlugin::name() const
{
    return QStringLiteral("covers");
}

void CoversPlugin::attach(LibraryController* library, EmulationController*)
{
    if (!library)
        return;
    auto* coordinator = new CoverCoordinator(library);
    library->attachCovers(coordinator);
    connect(coordinator, &CoverCoordinator::progressChanged, library,
            &LibraryController::coverProgressChanged);
    connect(coordinator, &CoverCoordinator::flushRequested, library,
            [coordinator, library] { applyTo(coordinator, library); });
    connect(coordinator, &CoverCoordinator::applied, library, &LibraryController::selectedGameChanged);
    connect(coordinator, &CoverCoordinator::statusChanged, library, &LibraryController::setStatus);
    connect(coordinator, &CoverCoordinator::errorOccurred, library, &LibraryController::errorOccurred);
    // The outcome is set last, so that it replaces any status shown before. Using library as
    // context ends the connection when either object goes.
    connect(coordinator, &CoverCoordinator::finished, library, [coordinator, library] {
        // Covers still collected are written now, not 200 ms after the end.
        applyTo(coordinator, library);
        library->setStatus(coordinator->outcome());
    });
}

} // namespace vesmira
