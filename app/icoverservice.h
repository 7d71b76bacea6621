#pragma once

#include "app/app_export.h"

#include <QList>

namespace vesmira {

struct GameRecord;
class GameLibrary;
class GameListModel;
class SelectedGame;

// What the library controller asks of the cover plug-in.
class VESMIRA_APP_EXPORT ICoverService
{
public:
    ICoverService();
    virtual ~ICoverService();

    virtual bool fetchingCovers() const = 0;
    virtual int coverDone() const = 0;
    virtual int coverTotal() const = 0;
    virtual int coversSaved() const = 0;
    // coverDone / coverTotal, 0 while the total is below 1.
    virtual double coverProgress() const = 0;
    // Starts a background run for the games without a usable cover; ignored
    // while a run is active.
    virtual void fetchMissingCovers(const QList<GameRecord>& games) = 0;
    virtual void fetchCover(const GameRecord& game) = 0;
    // Shows in the model and the selected game the covers the worker has
    // written to the database since the last call; GUI thread only.
    virtual void applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected) = 0;
};

} // namespace vesmira
