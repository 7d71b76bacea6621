/*
 * Creates the metadata coordinator for a library controller and wires the two together: flush
 * requests apply pending results to the controller's library, model and selection, and the end of
 * a run becomes a status text.
 */
#include "plugins/metadata/metadataplugin.h"

#include "app/librarycontroller.h"
#include "plugins/metadata/metadatacoordinator.h"

namespace vesmira {

QString MetadataPlugin::name() const
{
    return QStringLiteral("metadata");
}

void MetadataPlugin::attach(LibraryController* library, EmulationController*)
{
    if (!library)
        return;
    // The library is the parent and so owns the coordinator, which lets the lambdas below hold
    // both as plain pointers.
    auto* coordinator = new MetadataCoordinator(library);
    library->attachMetadata(coordinator);
    const auto apply = [library, coordinator] {
        coordinator->applyPending(&library->gameLibrary(), &library->gameModel(), library->selectedGame());
    };
    connect(coordinator, &MetadataCoordinator::progressChanged, library,
            &LibraryController::metadataProgressChanged);
    connect(coordinator, &MetadataCoordinator::flushRequested, library, apply);
    connect(coordinator, &MetadataCoordinator::applied, library, &LibraryController::selectedGameChanged);
    connect(coordinator, &MetadataCoordinator::finished, library, [library, coordinator, apply] {
        // A run can end before the flush timer fires, so waiting results are applied now; this
        // shows one slice, and any rest follows through flushRequested().
        apply();
        // The order matters when several outcomes are set: a run that was too slow and used no
        // file shows its failure reason, not "finished".
        if (coordinator->stoppedUnreachable())
            library->setStatus(QStringLiteral("Metadata update stopped. The server cannot be reached; it is "
                                              "asked again on the next scan."));
        else if (!coordinator->failureReason().isEmpty())
            library->setStatus(QStringLiteral("Metadata update failed. ") + coordinator->failureReason());
        else if (coordinator->serverWasTooSlow())
            library->setStatus(QStringLiteral(
                "Metadata update finished. The server was too slow to send some of its files."));
        else
            library->setStatus(QStringLiteral("Metadata update finished"));
    });
    // A scan or import is the user asking again; selecting a game is not.
    connect(library, &LibraryController::scanningChanged, coordinator, [library, coordinator] {
        // Acts only while a scan is on, so the signal for its end does not ask the server again.
        if (library->scanning())
            coordinator->retryServer();
    });
}

} // namespace vesmira
