#pragma once

#include "app/icoverservice.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QUrl>

class QThread;

namespace vesmira {

class CoverFetcher;

// The cover service on the GUI thread: hands games to the fetcher on its
// worker thread and counts the run. The worker records saved covers in the
// library itself; what it recorded reaches the list and the details pane in
// batches (200 ms after the first cover of a batch), so that a run over a
// large library touches them only a few times a second.
class CoverCoordinator : public QObject, public ICoverService
{
    Q_OBJECT
public:
    // Starts the worker thread at once, with the server of the settings
    // store; the worker records covers in the program's library file.
    explicit CoverCoordinator(QObject* parent = nullptr);
    // The same with a given server and request time-out.
    CoverCoordinator(const QUrl& server, int requestTimeoutMs, QObject* parent = nullptr);
    // Stops the worker thread, waiting a bounded time.
    ~CoverCoordinator() override;

    bool fetchingCovers() const override { return m_running; }
    int coverDone() const override { return m_done; }
    int coverTotal() const override { return m_total; }
    int coversSaved() const override { return m_saved; }
    // How the last run ended, for the status line: the covers saved, and
    // why it stopped early or what kept some covers away.
    QString outcome() const;
    double coverProgress() const override;
    void fetchMissingCovers(const QList<GameRecord>& games) override;
    void fetchCover(const GameRecord& game) override;
    void applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected) override;

signals:
    void progressChanged();
    void flushRequested();
    void applied();
    void finished();
    void statusChanged(const QString& text);
    // A failure the user must mend; the status line is overwritten too soon
    // to carry it.
    void errorOccurred(const QString& message);

private:
    void onMissingCounted(int count);
    void onCoverSaved();
    void onCoversRecorded(const QStringList& romPaths, const QStringList& coverPaths);
    void onQueueStarted(int count);
    void onProgress(int done, int total);
    void onQueueFinished();

    CoverFetcher* m_fetcher = nullptr;
    QThread* m_workerThread = nullptr;
    QTimer m_flushTimer;
    QList<QPair<QString, QString>> m_pending; // ROM path, cover file
    bool m_running = false;
    QString m_stopReason;         // why the last run ended early
    bool m_serverTooSlow = false; // a request of the last run ended too slow
    QString m_listingProblem;     // a listing of the last run could not be used
    int m_saved = 0;
    int m_done = 0;
    int m_total = 0;
};

} // namespace vesmira
