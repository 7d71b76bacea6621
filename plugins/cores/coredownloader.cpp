#include "plugins/cores/coredownloader.h"

#include "foundation/http.h"
#include "foundation/paths.h"
#include "foundation/zip.h"
#include "plugins/cores/coresources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <filesystem>
#include <system_error>

namespace vesmira {

namespace {

// Build servers answer a missing archive now and then with an empty or
// placeholder page instead of an error; no real archive is this small.
constexpr qsizetype minimumArchiveBytes = 64;

} // namespace

CoreDownloader::CoreDownloader(QObject* parent)
    : QObject(parent),
      sources(coresources::baseUrls({coresources::defaultPrimaryHost(), coresources::defaultFallbackHost()}))
{}

void CoreDownloader::initialize()
{
    if (!nam)
        nam = new QNetworkAccessManager(this);
}

void CoreDownloader::setSources(const QStringList& baseUrls)
{
    // A running download keeps the sources its jobs index into.
    if (!busy)
        sources = baseUrls;
}

void CoreDownloader::downloadMissing(const QString& folder)
{
    downloadNamed(folder, {});
}

QStringList CoreDownloader::sourceUrls() const
{
    return sources;
}

void CoreDownloader::downloadNamed(const QString& folder, const QStringList& fileNames)
{
    if (busy)
        return;
    initialize();
    coresDir = folder;
    QDir().mkpath(coresDir);
    queue.clear();
    processed = 0;
    saved = 0;
    failed = 0;

    const QStringList names = fileNames.isEmpty() ? coresources::coreFileNames() : fileNames;
    const QStringList bases = sourceUrls();
    for (const QString& name : names) {
        // Only names of the core table become requests and files; anything
        // else could name a path outside the cores folder.
        if (!coresources::isCoreFileName(name) || QFileInfo::exists(coresDir + "/" + name))
            continue;
        queue.append({name, bases.isEmpty() ? QString() : coresources::archiveUrl(bases.first(), name), 0});
    }

    total = int(queue.size());
    if (total == 0) {
        emit statusChanged(QStringLiteral("All cores are already installed"));
        emit finished(0, 0);
        return;
    }
    busy = true;
    emit progress(0, total);
    emit statusChanged(total == 1 ? QStringLiteral("Downloading %1\u2026").arg(queue.first().fileName)
                                  : QStringLiteral("Downloading cores\u2026"));
    startNext();
}

void CoreDownloader::startNext()
{
    if (!queue.isEmpty()) {
        startJob(queue.takeFirst());
        return;
    }
    busy = false;
    emit finished(saved, failed);
}

void CoreDownloader::startJob(Job job)
{
    emit statusChanged(QStringLiteral("Downloading %1").arg(job.fileName));
    if (job.url.isEmpty()) {
        // No usable source at all (both host settings refused).
        countJob(false);
        return;
    }
    QNetworkRequest request = http::getRequest(QUrl(job.url));
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = http::get(nam, request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, job] { onJobFinished(reply, job); });
}

void CoreDownloader::onJobFinished(QNetworkReply* reply, Job job)
{
    reply->deleteLater();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (body.size() >= minimumArchiveBytes) {
        countJob(install(body, job.fileName));
        return;
    }
    const QStringList bases = sourceUrls();
    if (job.attempt + 1 >= bases.size()) {
        countJob(false);
        return;
    }
    ++job.attempt;
    job.url = coresources::archiveUrl(bases.at(job.attempt), job.fileName);
    startJob(job);
}

void CoreDownloader::countJob(bool wasSaved)
{
    ++processed;
    if (wasSaved)
        ++saved;
    else
        ++failed;
    emit progress(processed, total);
    startNext();
}

// The archive is unpacked into a private folder inside the cores folder and
// only the entry named for the core moves out, by a rename on the same file
// system: other entries can never replace other cores, a broken archive
// leaves nothing under the core's name, and a library a running game has
// mapped keeps its old file.
bool CoreDownloader::install(const QByteArray& archive, const QString& fileName) const
{
    QTemporaryDir staging(coresDir + "/.download-XXXXXX");
    if (!staging.isValid())
        return false;
    const QString archivePath = staging.filePath(fileName + ".zip");
    {
        QFile file(archivePath);
        if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
            return false;
    }
    const QString unpacked = staging.filePath(QStringLiteral("unpacked"));
    if (!extractZip(archivePath, unpacked))
        return false;
    const QFileInfo core(unpacked + "/" + fileName);
    if (!core.isFile() || core.isSymLink())
        return false;
    std::error_code error;
    std::filesystem::rename(paths::toFs(core.absoluteFilePath()), paths::toFs(coresDir + "/" + fileName),
                            error);
    return !error;
}

} // namespace vesmira
