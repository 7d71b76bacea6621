#pragma once

#include "foundation/progressthrottle.h"
#include "library/gamelibrary.h"
#include "library/gamerecord.h"
#include "plugins/covers/thumbnailnames.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace vesmira {

// One game on its way through the server's folders and kinds of image.
struct CoverJob
{
    QString romPath; // the key
    QString title;
    QString systemId;
    int folderIndex = 0; // into systemDatabaseNames(systemId, romPath)
    int kindIndex = 0;   // 0 box art, 1 title screen, 2 snapshot
    // The first listing on its way that was there but could not be used,
    // as a sentence: why the game got no cover, should it get none.
    QString listingProblem = {};
};

// The cover worker: finds a game's image on the thumbnail server (box art,
// else a title screen, else a snapshot, in each of the system's folders, the
// ROM's own variant first) and saves it as "<covers folder>/<system id>/<ROM
// base name>.png". Saved covers are recorded in the library in batches on
// this thread's own database connection. Lives on its own thread without a
// parent; work comes in as queued calls, results go out as signals. Folder
// listings are fetched once per program run and kept.
class CoverFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxRequests = 4;
    // The network stack gives up on a stalled server only after minutes, and
    // never on one that drips: a request that brings less than
    // http::slowestUsefulRate over any window this long ends as a failure.
    static constexpr int defaultRequestTimeoutMs = 30000;
    // The largest listings on the server run to a few MiB and box art to a
    // few hundred KiB: a body beyond these is no listing or image of ours.
    static constexpr qint64 maxListingBytes = 32LL * 1024 * 1024;
    static constexpr qint64 maxImageBytes = 8LL * 1024 * 1024;
    // Saved covers wait at most this long, or for this many more, before
    // they are written to the library together.
    static constexpr int writeDelayMs = 200;
    static constexpr int writeBatchSize = 64;

    // An invalid server gives up every game without asking anyone. Saved
    // covers are recorded in the library file at databasePath; an empty path
    // records nothing.
    explicit CoverFetcher(const QUrl& server, int requestTimeoutMs = defaultRequestTimeoutMs,
                          const QString& databasePath = {});
    ~CoverFetcher() override;

public slots:
    // Creates the network access manager on the fetcher's thread.
    void initialize();
    // One game; joins an announced run, else is fetched quietly. Asked for
    // by the user, it also tries a server that was unreachable.
    void fetchGame(const QString& romPath, const QString& title, const QString& systemId);
    // Starts or extends the announced run, and tries a server that was
    // unreachable again. When none of the games can be taken and nothing else
    // is under way, queueFinished() follows at once, so that a caller waiting
    // for the run is never left waiting.
    void fetchMissing(const QStringList& romPaths, const QStringList& titles, const QStringList& systemIds);
    // The run of the games among these that have no usable cover (none
    // recorded, or its file is gone), announced by missingCounted() before it
    // starts. Which cover files are gone takes a file check per covered game,
    // so the choosing happens here rather than on the caller's thread. Dropped
    // while an announced run is under way, and when no game is taken.
    void fetchMissingGames(const QList<vesmira::GameRecord>& games);

signals:
    // A run of count games follows (count >= 1).
    void missingCounted(int count);
    void coverSaved(const QString& romPath, const QString& coverPath);
    // A batch written to the library: the games whose stored cover changed.
    void coversRecorded(const QStringList& romPaths, const QStringList& coverPaths);
    // reason: "No box art found", or why a listing on the way could not be
    // used.
    void fetchFailed(const QString& romPath, const QString& reason);
    void queueStarted(int count);
    // Just before queueFinished(), when the run ended early: the server
    // could not be reached, or the covers folder cannot be written. The
    // reason is a sentence for the status line.
    void stopped(const QString& reason);
    // Just before queueFinished(), when some request of the run ended
    // because the server was too slow.
    void serverTooSlow();
    // Just before queueFinished(), when a folder listing the run needed was
    // there but could not be used: the first one's reason, as a sentence.
    void listingUnusable(const QString& reason);
    // Once a cover could not be written, in a run or for a single game:
    // something the user must mend, in a sentence that says what.
    void coversUnwritable(const QString& message);
    void queueFinished();
    void progress(int done, int total);

private:
    void enqueue(const CoverJob& job);
    void pump();
    void startJob(CoverJob job);
    void advanceJob(CoverJob job);
    void giveUp(const CoverJob& job);
    void jobEnded();
    void requestListing(const QString& folder, const QString& kindFolder);
    void onListingReply(QNetworkReply* reply, const QString& folder, const QString& kindFolder);
    void requestImage(const CoverJob& job, const QString& fileName);
    void onImageReply(QNetworkReply* reply, const CoverJob& job);
    // Writes the image atomically; the cover file's path, or empty with the
    // reason in *error.
    QString saveCover(const CoverJob& job, const QByteArray& png, QString* error) const;
    // Every request: our headers, the time-out and a bound on the body.
    QNetworkReply* get(const QUrl& url, qint64 maxBytes);
    // The server's host could not be resolved or refused the connection:
    // every game still waiting is given up at once, the requests under way
    // are ended (endUnderWay), and no request goes out until the user asks
    // again.
    void onServerUnreachable(const QString& reason);
    // Ends the requests still under way while the server counts as
    // unreachable. Qt answers only some of the requests queued behind a
    // host lookup that fails and leaves the others waiting for their
    // time-out, which kept an offline run going 30 s.
    void endUnderWay();
    // A cover could not be written: the next ones would fail the same way,
    // so the run stops as for an unreachable server.
    void onCoverUnwritable(const QString& reason);
    void noteIfTooSlow(const QNetworkReply* reply);
    // The user asked again: a server found unreachable, or a covers folder
    // that could not be written, is tried again; during a run, only once the
    // run has ended, so that it ends with the reason it met.
    void askAgain();
    bool busy() const;
    void recordCovers();

    QUrl m_server;
    int m_requestTimeoutMs;
    QString m_databasePath;
    QNetworkAccessManager* m_network = nullptr;
    QList<CoverJob> m_queue;
    QSet<QString> m_queuedPaths;
    QSet<QString> m_activePaths;
    QSet<QString> m_listingRequests;
    QHash<QString, QList<CoverJob>> m_waitingJobs;
    QHash<QString, ThumbnailListing> m_listings;
    // Listings that gave no image names, for the program run: why the
    // listing could not be used, or empty when there was nothing there.
    QHash<QString, QString> m_failedDirs;
    QSet<QNetworkReply*> m_replies;
    bool m_serverUnreachable = false;
    // Why the run stopped early, for the status line; empty while it goes on.
    QString m_stopReason;
    bool m_tooSlow = false; // a request of the run ended too slow
    bool m_askAgainAfterRun = false;
    QString m_listingProblem; // the run's first unusable listing
    int m_inFlight = 0;
    int m_total = 0;
    int m_done = 0;
    bool m_running = false;
    QSet<QString> m_countedPaths;
    ProgressThrottle m_progressPace;
    QList<QPair<QString, QString>> m_unrecorded; // ROM path, cover file
    QTimer* m_recordTimer = nullptr;
    GameLibrary m_library;
    bool m_libraryOpen = false;
};

} // namespace vesmira
