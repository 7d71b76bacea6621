#include "plugins/cores/coredownloader.h"

#include "foundation/http.h"
#include "plugins/cores/coresources.h"
#include "plugins/cores/corestaging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vesmira {

namespace {

// Build servers answer a missing archive now and then with an empty or
// placeholder page instead of an error; no real archive is this small.
constexpr qsizetype minimumArchiveBytes = 64;
// What the network may hold for us before we take it; the rest waits in the
// socket, so an archive never sits in memory whole.
constexpr qint64 replyBufferBytes = 1 << 20;

corefailure::Reason reasonOf(http::Failure failure)
{
    using corefailure::Reason;
    switch (failure) {
    case http::Failure::Unreachable:
        return Reason::Unreachable;
    case http::Failure::TooSlow:
        return Reason::TooSlow;
    case http::Failure::TooLarge:
        return Reason::TooLarge;
    case http::Failure::RefusedRedirect:
        return Reason::RefusedRedirect;
    case http::Failure::Other:
        return Reason::Connection;
    case http::Failure::None: // a placeholder page instead of an archive
    case http::Failure::ServerError:
        break;
    }
    return Reason::NotOffered;
}

} // namespace

CoreDownloader::CoreDownloader(QObject* parent)
    : QObject(parent), m_sources(coresources::baseUrls(
                           {coresources::defaultPrimaryHost(), coresources::defaultFallbackHost()}))
{}

CoreDownloader::~CoreDownloader() = default;

void CoreDownloader::removeLeftovers(const QString& folder)
{
    CoreStaging::removeLeftovers(folder);
}

void CoreDownloader::initialize()
{
    if (!m_nam)
        m_nam = new QNetworkAccessManager(this);
}

void CoreDownloader::setSources(const QStringList& baseUrls)
{
    // A running download keeps the sources its jobs index into.
    if (!m_busy)
        m_sources = baseUrls;
}

void CoreDownloader::downloadMissing(const QString& folder)
{
    downloadNamed(folder, {});
}

QStringList CoreDownloader::sourceUrls() const
{
    return m_sources;
}

void CoreDownloader::downloadNamed(const QString& folder, const QStringList& fileNames)
{
    if (m_busy)
        return;
    initialize();
    m_coresDir = folder;
    QDir().mkpath(m_coresDir);
    CoreStaging::removeLeftovers(m_coresDir);
    m_queue.clear();
    m_processed = 0;
    m_saved = 0;
    m_failed = 0;

    const QStringList names = fileNames.isEmpty() ? coresources::coreFileNames() : fileNames;
    const QStringList bases = sourceUrls();
    for (const QString& name : names) {
        // Only names of the core table become requests and files; anything
        // else could name a path outside the cores folder.
        if (!coresources::isCoreFileName(name) || QFileInfo::exists(m_coresDir + "/" + name))
            continue;
        m_queue.append({name, bases.isEmpty() ? QString() : coresources::archiveUrl(bases.first(), name), 0});
    }

    m_total = int(m_queue.size());
    if (m_total == 0) {
        emit statusChanged(QStringLiteral("All cores are already installed"));
        emit finished(0, 0);
        return;
    }
    m_busy = true;
    emit progress(0, m_total);
    emit statusChanged(m_total == 1 ? QStringLiteral("Downloading %1\u2026").arg(m_queue.first().fileName)
                                    : QStringLiteral("Downloading cores\u2026"));
    startNext();
}

void CoreDownloader::startNext()
{
    if (!m_queue.isEmpty()) {
        m_jobTooSlow = false;
        startJob(m_queue.takeFirst());
        return;
    }
    m_busy = false;
    emit finished(m_saved, m_failed);
}

void CoreDownloader::startJob(Job job)
{
    emit statusChanged(QStringLiteral("Downloading %1").arg(job.fileName));
    if (job.url.isEmpty()) {
        // No usable source at all (both host settings refused).
        countFailed(job.fileName, corefailure::Reason::NoSource);
        return;
    }
    m_writeFailed = false;
    m_staging = std::make_unique<CoreStaging>(m_coresDir, job.fileName);
    if (!m_staging->open()) {
        qWarning().noquote() << "Could not install" << job.fileName << "-" << m_staging->errorString();
        m_staging.reset();
        countFailed(job.fileName, corefailure::Reason::CannotWrite);
        return;
    }
    // An archive past the limit, announced or growing, ends the fetch: an
    // endless body must not fill the cores folder's disk.
    QNetworkReply* reply =
        http::get(m_nam, http::getRequest(QUrl(job.url)), m_archiveLimit, m_transferTimeoutMs);
    reply->setReadBufferSize(replyBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receive(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, job] { onJobFinished(reply, job); });
}

void CoreDownloader::receive(QNetworkReply* reply)
{
    if (!m_staging || m_writeFailed || !reply->isOpen() || reply->error() != QNetworkReply::NoError)
        return;
    // Aborting finishes the reply at once, so nothing here runs after it.
    while (reply->bytesAvailable() > 0) {
        const QByteArray data = reply->read(replyBufferBytes);
        if (!m_staging->write(data)) {
            qWarning().noquote() << "Could not save a core archive:" << m_staging->errorString();
            m_writeFailed = true;
            reply->abort();
            return;
        }
    }
}

void CoreDownloader::onJobFinished(QNetworkReply* reply, Job job)
{
    reply->deleteLater();
    receive(reply);
    std::unique_ptr<CoreStaging> staging = std::move(m_staging);
    // The staging folder goes before the job is counted: the count may end
    // the run, and then the cores folder holds only what was installed.
    // A failure to write is final for the job; another server would not help.
    if (m_writeFailed) {
        staging.reset();
        countFailed(job.fileName, corefailure::Reason::CannotWrite);
        return;
    }
    if (reply->error() == QNetworkReply::NoError && staging->size() >= minimumArchiveBytes) {
        const bool installed = staging->install(m_unpackLimit);
        if (!installed)
            qWarning().noquote() << "Could not install" << job.fileName << "-" << staging->errorString();
        staging.reset();
        if (installed)
            countSaved();
        else
            countFailed(job.fileName, corefailure::Reason::NotInstalled);
        return;
    }
    staging.reset();
    const http::Failure failure = http::failureOf(reply);
    if (failure == http::Failure::TooSlow) {
        qWarning().noquote() << "The server was too slow sending" << job.url << "-" << reply->errorString();
        m_jobTooSlow = true;
    } else if (failure == http::Failure::TooLarge) {
        qWarning().noquote() << "A core archive was dropped:" << job.url << "-" << reply->errorString();
    }
    const QStringList bases = sourceUrls();
    if (job.attempt + 1 >= bases.size()) {
        countFailed(job.fileName, m_jobTooSlow ? corefailure::Reason::TooSlow : reasonOf(failure));
        return;
    }
    ++job.attempt;
    job.url = coresources::archiveUrl(bases.at(job.attempt), job.fileName);
    startJob(job);
}

void CoreDownloader::countSaved()
{
    ++m_processed;
    ++m_saved;
    emit progress(m_processed, m_total);
    startNext();
}

void CoreDownloader::countFailed(const QString& fileName, corefailure::Reason reason)
{
    ++m_processed;
    ++m_failed;
    emit coreFailed(fileName, reason);
    emit progress(m_processed, m_total);
    startNext();
}

} // namespace vesmira
