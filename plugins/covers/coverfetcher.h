#pragma once

#include "plugins/covers/thumbnailnames.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesmira {

// One game on its way through the server's folders and kinds of image.
struct CoverJob
{
    QString romPath; // the key
    QString title;
    QString systemId;
    int folderIndex = 0; // into systemDatabaseNames(systemId)
    int kindIndex = 0;   // 0 box art, 1 title screen, 2 snapshot
};

// The cover worker: finds a game's image on the thumbnail server (box art,
// else a title screen, else a snapshot, in each of the system's folders) and
// saves it as "<covers folder>/<system id>/<ROM base name>.png". Lives on its
// own thread without a parent; work comes in as queued calls, results go out
// as signals. Folder listings are fetched once per program run and kept.
class CoverFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxRequests = 4;
    // The network stack gives up on a stalled server only after minutes; a
    // run must end well before that.
    static constexpr int defaultRequestTimeoutMs = 30000;

    // An invalid server gives up every game without asking anyone.
    explicit CoverFetcher(const QUrl& server, int requestTimeoutMs = defaultRequestTimeoutMs);
    ~CoverFetcher() override;

public slots:
    // Creates the network access manager on the fetcher's thread.
    void initialize();
    // One game; joins an announced run, else is fetched quietly.
    void fetchGame(const QString& romPath, const QString& title, const QString& systemId);
    // Starts or extends the announced run. When none of the games can be
    // taken and nothing else is under way, queueFinished() follows at once,
    // so that a caller waiting for the run is never left waiting.
    void fetchMissing(const QStringList& romPaths, const QStringList& titles, const QStringList& systemIds);

signals:
    void coverSaved(const QString& romPath, const QString& coverPath);
    void fetchFailed(const QString& romPath, const QString& reason);
    void queueStarted(int count);
    void queueFinished();
    void progress(int done, int total);

private:
    void enqueue(const CoverJob& job);
    void pump();
    void startJob(CoverJob job);
    void advanceJob(CoverJob job);
    void giveUp(const CoverJob& job);
    void requestListing(const QString& folder, const QString& kindFolder);
    void onListingReply(QNetworkReply* reply, const QString& key);
    void requestImage(const CoverJob& job, const QString& fileName);
    void onImageReply(QNetworkReply* reply, const CoverJob& job);
    // Writes the image atomically; the cover file's path, or empty on failure.
    QString saveCover(const CoverJob& job, const QByteArray& png) const;
    QNetworkReply* get(const QUrl& url);

    QUrl m_server;
    int m_requestTimeoutMs;
    QNetworkAccessManager* m_network = nullptr;
    QList<CoverJob> m_queue;
    QSet<QString> m_queuedPaths;
    QSet<QString> m_activePaths;
    QSet<QString> m_listingRequests;
    QHash<QString, QList<CoverJob>> m_waitingJobs;
    QHash<QString, ThumbnailListing> m_listings;
    QSet<QString> m_failedDirs;
    int m_inFlight = 0;
    int m_total = 0;
    int m_done = 0;
    bool m_running = false;
    QSet<QString> m_countedPaths;
};

} // namespace vesmira
