#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesmira {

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

    // A transfer that shows no progress for this long ends as a failed fetch.
    static constexpr int defaultTransferTimeoutMs = 30000;

    explicit CoreDownloader(QObject* parent = nullptr);

    // Before the first download only (tests shorten it).
    void setTransferTimeout(int ms) { transferTimeoutMs = ms; }

public slots:
    void initialize();
    // Base URLs tried in order for every archive (see coresources::baseUrls).
    void setSources(const QStringList& baseUrls);
    void downloadMissing(const QString& coresDir);
    // An empty list means every core library of the core table.
    void downloadNamed(const QString& coresDir, const QStringList& fileNames);

signals:
    void progress(int done, int total);
    void statusChanged(const QString& text);
    void finished(int saved, int failed);

private:
    QStringList sourceUrls() const;
    void startNext();
    void startJob(Job job);
    void onJobFinished(QNetworkReply* reply, Job job);
    void countJob(bool wasSaved);
    bool install(const QByteArray& archive, const QString& fileName) const;

    QNetworkAccessManager* nam = nullptr;
    QString coresDir;
    QList<Job> queue;
    int total = 0;
    int processed = 0;
    int saved = 0;
    int failed = 0;
    bool busy = false;
    QStringList sources;
    int transferTimeoutMs = defaultTransferTimeoutMs;
};

} // namespace vesmira
