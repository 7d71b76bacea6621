#pragma once

#include "library/gamerecord.h"
#include "plugins/metadata/datparser.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesmira {

// The metadata plug-in's worker: for one run of ROMs it gets each system's
// database files (fresh cache copy or download), indexes them once per
// program run, matches every ROM and reports one GameMetadata per ROM.
// Lives on the coordinator's worker thread: work arrives as queued calls,
// results leave as queued signals.
class MetadataFetcher : public QObject
{
    Q_OBJECT
public:
    // A transfer that shows no progress for this long ends as a failed download.
    static constexpr int defaultTransferTimeoutMs = 30000;
    // No real database file comes near this; a larger body is refused.
    static constexpr qint64 defaultMaxDatBytes = 64LL * 1024 * 1024;
    // A cache copy older than this many calendar days is downloaded again.
    static constexpr qint64 cacheDays = 14;

    // serverBase: "https://host[:port]" (see metadata::serverBase); empty
    // means no server, so every download fails.
    explicit MetadataFetcher(const QString& serverBase, QObject* parent = nullptr);
    ~MetadataFetcher() override;

    // Before the first run only (tests shorten them).
    void setTransferTimeout(int ms) { transferTimeoutMs = ms; }
    void setMaxDatBytes(qint64 bytes) { maxDatBytes = bytes; }

    // Any thread: ends CRC computation and the run's processing soon; the
    // fetcher is finished with after this.
    void requestStop() { stopRequested.store(true); }

public slots:
    void initialize();
    // Four lists of equal length: position i is one ROM. Ignored while a run
    // is active or when romPaths is empty.
    void fetchMissing(const QStringList& romPaths, const QStringList& titles, const QStringList& systemIds,
                      const QStringList& crcs);

signals:
    void metadataSaved(const vesmira::GameMetadata& meta);
    void queueStarted(int count);
    void queueFinished();
    void progress(int done, int total);

private:
    void startDownload(const QString& systemId, const QString& kind);
    bool loadCachedDat(const QString& systemId, const QString& kind, const QString& database);
    void onDatReply(QNetworkReply* reply, const QString& systemId, const QString& kind);
    bool allKindsDone(const QString& systemId) const;
    void processSystem(const QString& systemId);
    void finishIfDone();
    bool stopping() const { return stopRequested.load(std::memory_order_relaxed); }

    QNetworkAccessManager* network = nullptr;
    QHash<QString, DatIndex> indexes;
    QHash<QString, QList<int>> queuedBySystem;
    QStringList romPaths;
    QStringList titles;
    QStringList systemIds;
    QStringList crcs;
    QSet<QString> inFlight; // "<system>|<kind>"
    int done = 0;
    int total = 0;
    bool running = false;

    QString serverBase;
    int transferTimeoutMs = defaultTransferTimeoutMs;
    qint64 maxDatBytes = defaultMaxDatBytes;
    std::atomic_bool stopRequested{false};
};

} // namespace vesmira
