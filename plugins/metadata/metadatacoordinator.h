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
// fetcher on its worker thread. The worker writes what changes a game to
// the library itself; here the list and the details pane follow, in batches
// 200 ms after the first result of a batch and in slices short enough to
// keep the window drawing. GUI thread only.
class MetadataCoordinator : public QObject, public IMetadataService
{
    Q_OBJECT
public:
    // Reads the database server from the settings store and starts the
    // worker thread, which writes to the program's library file.
    explicit MetadataCoordinator(QObject* parent = nullptr);
    // Stops the worker (CRC and processing end early), then waits for its
    // thread a bounded time.
    ~MetadataCoordinator() override;

    bool fetchingMetadata() const override { return m_running; }
    int metadataDone() const override { return m_done; }
    int metadataTotal() const override { return m_total; }
    // The last run ended because the server could not be reached.
    bool stoppedUnreachable() const { return m_stoppedUnreachable; }
    // A download of the last run ended because the server was too slow.
    bool serverWasTooSlow() const { return m_serverTooSlow; }
    // Why the last run could use none of the files it needed; empty when
    // it used some, or stopped as unreachable.
    QString failureReason() const { return m_failureReason; }
    void fetchMissingMetadata(const QList<GameRecord>& games) override;
    void applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected) override;
    // The user asked again (a rescan): a server found unreachable is tried
    // on the next run.
    void retryServer();

signals:
    void progressChanged();
    void flushRequested();
    void applied();
    void finished();

private:
    void onMetadataRecorded(const QList<GameMetadata>& changed);
    void onMissingCounted(int count);
    void onQueueStarted(int count);
    void onProgress(int doneCount, int totalCount);
    void onQueueFinished();

    MetadataFetcher* m_fetcher = nullptr;
    QThread* m_workerThread = nullptr;
    QTimer m_flushTimer;
    QList<GameMetadata> m_pending;
    qsizetype m_applied = 0; // entries of m_pending already shown
    bool m_running = false;
    bool m_stoppedUnreachable = false;
    bool m_serverTooSlow = false;
    QString m_failureReason;
    int m_done = 0;
    int m_total = 0;
};

} // namespace vesmira
