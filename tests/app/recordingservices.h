/*
 * Stands in for the launch, cover and metadata services, so that a test can see what the
 * controller asked of them. Each class appends its commands to its own list of calls in the order
 * they arrive, while the queries leave no trace there. Nothing is fetched or started, and no
 * signal of progress is sent.
 */
#pragma once

#include "app/icoverservice.h"
#include "app/ilaunchservice.h"
#include "app/imetadataservice.h"
#include "library/gamerecord.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vesmira::test {

// Test doubles of the plug-ins' services: each call is recorded as one line
// ("name arg1 arg2 ..."); queries answer with the values set in the fields.
class RecordingLaunch : public ILaunchService
{
public:
    QStringList calls;
    // The records stand in call order, one for each launchGame line in calls.
    QList<GameRecord> launchedRecords;
    bool fetching = true;
    // Three different numbers, so a caller that mixes up two of the queries shows a wrong value.
    int done = 3, total = 7, missing = 5;
    bool launchResult = true;

    void setCoresDir(const QString& dir) override { calls << "setCoresDir " + dir; }
    bool fetchingCores() const override { return fetching; }
    int coreDone() const override { return done; }
    int coreTotal() const override { return total; }
    int missingCoreCount() const override { return missing; }
    bool launchGame(const QString& path, const QString& coreId, bool ignoreBios,
                    const GameRecord& game) override
    {
        // An empty core id leaves two blanks in a row, as in "launchGame /elsewhere/x.gba  false";
        // expected lines must keep both.
        calls << QStringLiteral("launchGame %1 %2 %3").arg(path, coreId, ignoreBios ? "true" : "false");
        launchedRecords << game;
        return launchResult;
    }
    void downloadMissingCores() override { calls << "downloadMissingCores"; }
    void downloadCore(const QString& fileName) override { calls << "downloadCore " + fileName; }
};

class RecordingCovers : public ICoverService
{
public:
    QStringList calls;
    QList<QList<GameRecord>> missingRequests;
    QList<GameRecord> coverRequests;

    bool fetchingCovers() const override { return true; }
    int coverDone() const override { return 2; }
    int coverTotal() const override { return 8; }
    int coversSaved() const override { return 1; }
    // Agrees with the counts above: 2 of 8 is 0.25.
    double coverProgress() const override { return 0.25; }
    void fetchMissingCovers(const QList<GameRecord>& games) override
    {
        calls << QStringLiteral("fetchMissingCovers %1").arg(games.size());
        missingRequests << games;
    }
    void fetchCover(const GameRecord& game) override
    {
        calls << "fetchCover " + game.path;
        coverRequests << game;
    }
    // The pointers are not touched, so a test may pass null for them.
    void applyPending(GameLibrary*, GameListModel*, SelectedGame*) override { calls << "applyPending"; }
};

class RecordingMetadata : public IMetadataService
{
public:
    QStringList calls;

    bool fetchingMetadata() const override { return true; }
    int metadataDone() const override { return 4; }
    int metadataTotal() const override { return 9; }
    void fetchMissingMetadata(const QList<GameRecord>& games) override
    {
        // Just the size of the list is kept, so three games give "fetchMissingMetadata 3"
        // whichever they are.
        calls << QStringLiteral("fetchMissingMetadata %1").arg(games.size());
    }
    void applyPending(GameLibrary*, GameListModel*, SelectedGame*) override { calls << "applyPending"; }
};

} // namespace vesmira::test
