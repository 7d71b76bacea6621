#pragma once

#include "foundation/zip.h"
#include "plugins/cores/corefailure.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesmira {

class CoreStaging;

// Fetches missing core libraries as one zip archive per library, primary
// server first, then the fallback, and installs each into the cores folder.
// Lives on the launch plug-in's worker thread: work arrives as queued calls,
// results leave as queued signals.
class CoreDownloader : public QObject
{
    Q_OBJECT
public:
    struct Job
    {
        QString fileName; // the core library file name
        QString url;      // the archive being fetched
        int attempt = 0;  // index of the source in use
    };

    // A transfer that brings less than http::slowestUsefulRate over any
    // window this long (a stalled one included) ends as a failed fetch.
    static constexpr int defaultTransferTimeoutMs = 30000;
    // No core's archive comes near this; a larger one is a failed fetch.
    static constexpr qint64 defaultArchiveLimit = qint64(512) << 20;

    explicit CoreDownloader(QObject* parent = nullptr);
    ~CoreDownloader() override;

    // Before the first download only (tests shorten them).
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }
    void setArchiveLimit(qint64 bytes) { m_archiveLimit = bytes; }
    // What an archive may unpack to in all (see extractZip).
    void setUnpackLimit(qint64 bytes) { m_unpackLimit = bytes; }

public slots:
    void initialize();
    // Base URLs tried in order for every archive (see coresources::baseUrls).
    void setSources(const QStringList& baseUrls);
    void downloadMissing(const QString& coresDir);
    // An empty list means every core library of the core table.
    void downloadNamed(const QString& coresDir, const QStringList& fileNames);
    // Removes what an install cut off by a crash or a kill left in the cores
    // folder; a download in progress keeps its own.
    void removeLeftovers(const QString& coresDir);

signals:
    void progress(int done, int total);
    void statusChanged(const QString& text);
    // Before finished(), once for each core that was not installed.
    void coreFailed(const QString& fileName, vesmira::corefailure::Reason reason);
    void finished(int saved, int failed);

private:
    QStringList sourceUrls() const;
    void startNext();
    void startJob(Job job);
    void receive(QNetworkReply* reply);
    void onJobFinished(QNetworkReply* reply, Job job);
    void countSaved();
    void countFailed(const QString& fileName, corefailure::Reason reason);

    QNetworkAccessManager* m_nam = nullptr;
    QString m_coresDir;
    QList<Job> m_queue;
    int m_total = 0;
    int m_processed = 0;
    int m_saved = 0;
    int m_failed = 0;
    bool m_busy = false;
    QStringList m_sources;
    int m_transferTimeoutMs = defaultTransferTimeoutMs;
    qint64 m_archiveLimit = defaultArchiveLimit;
    qint64 m_unpackLimit = defaultUnpackLimit;
    // The job in flight: its private folder and the archive streaming into it.
    std::unique_ptr<CoreStaging> m_staging;
    bool m_writeFailed = false;
    // A fetch of the job in flight, on either server, was too slow.
    bool m_jobTooSlow = false;
};

} // namespace vesmira
