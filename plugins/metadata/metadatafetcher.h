#pragma once

#include "foundation/progressthrottle.h"
#include "library/gamelibrary.h"
#include "library/gamerecord.h"
#include "plugins/metadata/datparser.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesmira {

// The metadata plug-in's worker: for one run of ROMs it gets the database
// files of each system's databases (fresh cache copy or download), indexes
// them once per program run, matches every ROM and reports one GameMetadata
// per ROM. What changes a game is written to the library here, in batches on
// this thread's own database connection. Lives on the coordinator's worker
// thread: work arrives as queued calls, results leave as queued signals.
class MetadataFetcher : public QObject
{
    Q_OBJECT
public:
    // A transfer that brings less than http::slowestUsefulRate over any
    // window this long (a stalled one included) ends as a failed download.
    static constexpr int defaultTransferTimeoutMs = 30000;
    // No real database file comes near this; a larger body is refused.
    static constexpr qint64 defaultMaxDatBytes = 64LL * 1024 * 1024;
    // A cache copy older than this many calendar days is downloaded again.
    static constexpr qint64 cacheDays = 14;
    // Results are written to the library in batches of at most this many, or
    // of what came within this time.
    static constexpr int recordBatchSize = 512;
    static constexpr qint64 recordDelayMs = 200;

    // serverBase: "https://host[:port]" (see metadata::serverBase); empty
    // means no server, so every download fails. databasePath: the library
    // file the results are written to; empty writes nothing.
    explicit MetadataFetcher(const QString& serverBase, const QString& databasePath = {},
                             QObject* parent = nullptr);
    ~MetadataFetcher() override;

    // Before the first run only (tests shorten them).
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setMaxDatBytes(qint64 bytes) { m_maxDatBytes = bytes; }

    // Any thread: ends CRC computation and the run's processing soon; the
    // fetcher is finished with after this.
    void requestStop() { m_stopRequested.store(true); }

public slots:
    void initialize();
    // Four lists of equal length: position i is one ROM. Ignored while a run
    // is active or when romPaths is empty.
    void fetchMissing(const QStringList& romPaths, const QStringList& titles, const QStringList& systemIds,
                      const QStringList& crcs);
    // The run of the games among these that lack year, genre, developer or
    // publisher, announced by missingCounted() before it starts; chosen here,
    // so that the caller's thread does nothing per game. Dropped like
    // fetchMissing(), and when no game is taken.
    void fetchMissingGames(const QList<vesmira::GameRecord>& games);
    // The user asked again (a rescan): a server found unreachable is tried
    // on the next run, also when asked during a run.
    void retryServer();

signals:
    // A run of count ROMs follows (count >= 1).
    void missingCounted(int count);
    // The result for one ROM, whether or not it changes the library.
    void metadataSaved(const vesmira::GameMetadata& meta);
    // A batch written to the library: the results that changed a game.
    void metadataRecorded(const QList<vesmira::GameMetadata>& changed);
    void queueStarted(int count);
    // Just before queueFinished(), when the run ended because the server
    // could not be reached.
    void stoppedUnreachable();
    // Just before queueFinished(), when a download of the run ended because
    // the server was too slow.
    void serverTooSlow();
    // Just before queueFinished(), when the run needed files and could use
    // none of them, for a reason other than an unreachable server: the
    // first failure's reason and what comes of it, as sentences for the
    // status line.
    void runFailed(const QString& reason);
    void queueFinished();
    void progress(int done, int total);

private:
    void startDownload(const QString& database, const QString& kind);
    bool loadCachedDat(const QString& database, const QString& kind);
    void onDatReply(QNetworkReply* reply, const QString& database, const QString& kind);
    // The server's host could not be resolved or refused the connection:
    // the run stops waiting for it (endUnderWay), and it is not asked again
    // until the user asks or a download succeeds.
    void onServerUnreachable(const QString& reason);
    // Ends the downloads still under way while the server counts as
    // unreachable. Qt answers only some of the requests queued behind a
    // host lookup that fails and leaves the others waiting for their
    // time-out, which kept an offline run going 30 s.
    void endUnderWay();
    // Keeps the run's first failure, with what comes of it, for runFailed().
    void noteFailure(const QString& reason);
    bool databasesSettled(const QString& systemId) const;
    void processReadySystems();
    void processSystem(const QString& systemId);
    void record(const GameMetadata& meta);
    void writeRecords();
    void reportProgress();
    void finishIfDone();
    bool stopping() const { return m_stopRequested.load(std::memory_order_relaxed); }

    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, DatIndex> m_indexes; // by database name
    QStringList m_systemOrder;          // the run's systems, in order of first appearance
    QHash<QString, QList<int>> m_queuedBySystem;
    QStringList m_romPaths;
    QStringList m_titles;
    QStringList m_systemIds;
    QStringList m_crcs;
    QHash<QString, QNetworkReply*> m_inFlight; // "<database>|<kind>"
    int m_done = 0;
    int m_total = 0;
    bool m_running = false;
    bool m_serverUnreachable = false;
    bool m_retryAfterRun = false; // asked again during the run
    bool m_tooSlow = false;       // a download of the run ended too slow
    bool m_usedAFile = false;     // the run matched against a file: indexed, cached or downloaded
    QString m_firstFailure;       // why the run's first download failed
    ProgressThrottle m_progressPace;

    QString m_serverBase;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
    qint64 m_maxDatBytes = defaultMaxDatBytes;
    std::atomic_bool m_stopRequested{false};

    QString m_databasePath;
    GameLibrary m_library;
    bool m_libraryOpen = false;
    QList<GameMetadata> m_unrecorded;
    QElapsedTimer m_unrecordedAge;
};

} // namespace vesmira
