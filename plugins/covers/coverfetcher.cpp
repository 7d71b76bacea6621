#include "plugins/covers/coverfetcher.h"

#include "foundation/atomicfile.h"

#include "foundation/http.h"
#include "foundation/paths.h"
#include "plugins/covers/thumbnailserver.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vesmira {

namespace {

const QString noCoverReason = QStringLiteral("No box art found");
constexpr int kindCount = 3;
// Anything this short cannot be a picture worth showing.
constexpr qsizetype minImageBytes = 33;

bool isPng(const QByteArray& body)
{
    return body.size() >= minImageBytes && body.startsWith("\x89PNG");
}

bool succeeded(const QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::NoError &&
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

} // namespace

CoverFetcher::CoverFetcher(const QUrl& server, int requestTimeoutMs)
    : m_server(server), m_requestTimeoutMs(requestTimeoutMs)
{}

CoverFetcher::~CoverFetcher() = default;

void CoverFetcher::initialize()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

void CoverFetcher::fetchGame(const QString& romPath, const QString& title, const QString& systemId)
{
    enqueue({romPath, title, systemId});
    pump();
}

void CoverFetcher::fetchMissing(const QStringList& romPaths, const QStringList& titles,
                                const QStringList& systemIds)
{
    for (qsizetype i = 0; i < romPaths.size(); ++i)
        enqueue({romPaths.at(i), titles.value(i), systemIds.value(i)});
    if (m_total >= 1) {
        if (!m_running) {
            m_running = true;
            emit queueStarted(m_total);
        }
        emit progress(m_done, m_total);
    } else {
        // Nothing taken and nothing under way: the caller already counts a
        // run as started and leaves that state only on this signal.
        emit queueFinished();
    }
    pump();
}

void CoverFetcher::enqueue(const CoverJob& job)
{
    if (job.romPath.isEmpty() || systemDatabaseNames(job.systemId).isEmpty())
        return;
    if (m_queuedPaths.contains(job.romPath) || m_activePaths.contains(job.romPath))
        return;
    if (!m_countedPaths.contains(job.romPath)) {
        m_countedPaths.insert(job.romPath);
        ++m_total;
        if (m_running)
            emit progress(m_done, m_total);
    }
    m_queuedPaths.insert(job.romPath);
    m_queue.append(job);
}

void CoverFetcher::pump()
{
    initialize();
    if (m_inFlight >= maxRequests)
        return;
    while (!m_queue.isEmpty()) {
        const CoverJob job = m_queue.takeFirst();
        m_queuedPaths.remove(job.romPath);
        startJob(job);
        if (m_inFlight >= maxRequests)
            return;
    }
    if (m_inFlight != 0 || !m_listingRequests.isEmpty())
        return;
    if (m_running) {
        m_running = false;
        emit progress(m_done, m_total);
        emit queueFinished();
    }
    m_countedPaths.clear();
    m_total = 0;
    m_done = 0;
}

void CoverFetcher::startJob(CoverJob job)
{
    const QStringList folders = systemDatabaseNames(job.systemId);
    if (job.folderIndex < 0 || job.folderIndex >= folders.size() || job.kindIndex < 0 ||
        job.kindIndex >= kindCount || !m_server.isValid()) {
        giveUp(job);
        return;
    }
    const QString folder = folders.at(job.folderIndex);
    const QString kindFolder = thumbnailKindFolder(job.kindIndex);
    const QString key = thumbnailDirKey(folder, kindFolder);
    if (m_failedDirs.contains(key)) {
        advanceJob(job);
        return;
    }
    const auto listing = m_listings.constFind(key);
    if (listing != m_listings.constEnd()) {
        const QString fileName = chooseThumbnailName(job.title, job.romPath, *listing);
        if (fileName.isEmpty())
            advanceJob(job);
        else
            requestImage(job, fileName);
        return;
    }
    m_waitingJobs[key].append(job);
    if (!m_listingRequests.contains(key))
        requestListing(folder, kindFolder);
}

void CoverFetcher::advanceJob(CoverJob job)
{
    if (++job.kindIndex < kindCount) {
        enqueue(job);
        return;
    }
    job.kindIndex = 0;
    ++job.folderIndex;
    if (job.folderIndex < systemDatabaseNames(job.systemId).size())
        enqueue(job);
    else
        giveUp(job);
}

void CoverFetcher::giveUp(const CoverJob& job)
{
    emit fetchFailed(job.romPath, noCoverReason);
    ++m_done;
    if (m_running)
        emit progress(m_done, m_total);
}

QNetworkReply* CoverFetcher::get(const QUrl& url)
{
    initialize();
    QNetworkRequest request = http::getRequest(url);
    request.setTransferTimeout(m_requestTimeoutMs);
    return http::get(m_network, request);
}

void CoverFetcher::requestListing(const QString& folder, const QString& kindFolder)
{
    const QString key = thumbnailDirKey(folder, kindFolder);
    m_listingRequests.insert(key);
    ++m_inFlight;
    QNetworkReply* reply = get(thumbnailUrl(m_server, folder, kindFolder, QString()));
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
        m_listingRequests.remove(key);
        --m_inFlight;
        onListingReply(reply, key);
    });
}

void CoverFetcher::onListingReply(QNetworkReply* reply, const QString& key)
{
    reply->deleteLater();
    if (succeeded(reply)) {
        ThumbnailListing listing = parseThumbnailListing(reply->readAll());
        if (listing.isEmpty())
            m_failedDirs.insert(key);
        else
            m_listings.insert(key, std::move(listing));
    } else {
        m_failedDirs.insert(key);
    }
    const QList<CoverJob> waiting = m_waitingJobs.take(key);
    for (const CoverJob& job : waiting)
        enqueue(job);
    pump();
}

void CoverFetcher::requestImage(const CoverJob& job, const QString& fileName)
{
    ++m_inFlight;
    m_activePaths.insert(job.romPath);
    const QString folder = systemDatabaseNames(job.systemId).at(job.folderIndex);
    QNetworkReply* reply = get(thumbnailUrl(m_server, folder, thumbnailKindFolder(job.kindIndex), fileName));
    connect(reply, &QNetworkReply::finished, this, [this, reply, job] {
        m_activePaths.remove(job.romPath);
        --m_inFlight;
        onImageReply(reply, job);
    });
}

void CoverFetcher::onImageReply(QNetworkReply* reply, const CoverJob& job)
{
    reply->deleteLater();
    // An aborted reply (time-out) is closed: only a good one is read.
    const QByteArray body = succeeded(reply) ? reply->readAll() : QByteArray();
    const QString coverPath = isPng(body) ? saveCover(job, body) : QString();
    if (coverPath.isEmpty()) {
        advanceJob(job);
    } else {
        emit coverSaved(job.romPath, coverPath);
        ++m_done;
        if (m_running)
            emit progress(m_done, m_total);
    }
    pump();
}

QString CoverFetcher::saveCover(const CoverJob& job, const QByteArray& png) const
{
    // The system id comes from the folder table and the name from the ROM's
    // own file name, so the file cannot land outside the covers folder.
    const QString folder = paths::coversDir() + QLatin1Char('/') + job.systemId;
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + QLatin1Char('/') + QFileInfo(job.romPath).completeBaseName() + ".png";
    // A failed write leaves the previous cover as it was.
    QString error;
    if (!writeFileAtomically(path, png, &error)) {
        qWarning().noquote() << "Cover write failed" << error;
        return {};
    }
    return path;
}

} // namespace vesmira
