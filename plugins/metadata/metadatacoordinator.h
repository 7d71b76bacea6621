#pragma once

#include "app/imetadataservice.h"
#include "library/gamerecord.h"

#include <QList>
#include <QObject>
#include <QTimer>

class QThread;

namespace vesmira {

class MetadataFetcher;

// The library's metadata service: sends the games that lack details to the
// fetcher on its worker thread and writes what comes back into the library
// in batches, 200 ms after the first result of a batch. GUI thread only.
class MetadataCoordinator : public QObject, public IMetadataService
{
    Q_OBJECT
public:
    // Reads the database server from the settings store and starts the
    // worker thread.
    explicit MetadataCoordinator(QObject* parent = nullptr);
    // Stops the worker (CRC and processing end early), then waits for its thread.
    ~MetadataCoordinator() override;

    bool fetchingMetadata() const override { return running; }
    int metadataDone() const override { return done; }
    int metadataTotal() const override { return total; }
    void fetchMissingMetadata(const QList<GameRecord>& games) override;
    void applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected) override;

signals:
    void progressChanged();
    void flushRequested();
    void applied();
    void finished();

private:
    void onMetadataSaved(const GameMetadata& meta);
    void onQueueStarted(int count);
    void onProgress(int doneCount, int totalCount);
    void onQueueFinished();

    MetadataFetcher* fetcher = nullptr;
    QThread* workerThread = nullptr;
    QTimer flushTimer;
    QList<GameMetadata> pending;
    bool running = false;
    int done = 0;
    int total = 0;
};

} // namespace vesmira
