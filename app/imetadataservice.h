#pragma once

#include "app/app_export.h"

#include <QList>

namespace vesmira {

struct GameRecord;
class GameLibrary;
class GameListModel;
class SelectedGame;

// What the library controller asks of the metadata plug-in.
class VESMIRA_APP_EXPORT IMetadataService
{
public:
    IMetadataService();
    virtual ~IMetadataService();

    virtual bool fetchingMetadata() const = 0;
    virtual int metadataDone() const = 0;
    virtual int metadataTotal() const = 0;
    // Starts a background run for the games that lack year, genre, developer
    // or publisher; ignored while a run is active.
    virtual void fetchMissingMetadata(const QList<GameRecord>& games) = 0;
    // Shows in the model and the selected game the records the worker has
    // written to the database since the last call, a slice at a time; GUI
    // thread only.
    virtual void applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected) = 0;
};

} // namespace vesmira
