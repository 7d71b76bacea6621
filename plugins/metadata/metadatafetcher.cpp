#include "plugins/metadata/metadatafetcher.h"

#include "foundation/atomicfile.h"

#include "foundation/http.h"
#include "plugins/metadata/datmatch.h"
#include "plugins/metadata/metadataserver.h"
#include "plugins/metadata/systemdatabases.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vesmira {

namespace {

QString downloadKey(const QString& systemId, const QString& kind)
{
    return systemId + QLatin1Char('|') + kind;
}

} // namespace

MetadataFetcher::MetadataFetcher(const QString& base, QObject* parent) : QObject(parent), serverBase(base) {}

MetadataFetcher::~MetadataFetcher()
{
    // Replies still running end while this object is whole, and quietly.
    stopRequested.store(true);
    delete network;
}

void MetadataFetcher::initialize()
{
    if (!network)
        network = new QNetworkAccessManager(this);
}

void MetadataFetcher::fetchMissing(const QStringList& paths, const QStringList& runTitles,
                                   const QStringList& runSystems, const QStringList& runCrcs)
{
    if (running || paths.isEmpty() || stopping())
        return;
    initialize();
    romPaths = paths;
    titles = runTitles;
    systemIds = runSystems;
    crcs = runCrcs;
    queuedBySystem.clear();
    done = 0;
    total = int(romPaths.size());
    running = true;
    emit queueStarted(total);

    QSet<QString> systems;
    for (int i = 0; i < total; ++i) {
        const QString systemId = systemIds.value(i);
        queuedBySystem[systemId].append(i);
        systems.insert(systemId);
    }
    for (const QString& systemId : std::as_const(systems)) {
        if (indexes.contains(systemId)) {
            processSystem(systemId);
            continue;
        }
        for (const QString& kind : metadataKinds())
            startDownload(systemId, kind);
        if (allKindsDone(systemId))
            processSystem(systemId);
    }
    finishIfDone();
}

void MetadataFetcher::startDownload(const QString& systemId, const QString& kind)
{
    const QString database = metadata::databaseName(systemId);
    if (database.isEmpty()) {
        processSystem(systemId);
        return;
    }
    const QString key = downloadKey(systemId, kind);
    if (inFlight.contains(key) || loadCachedDat(systemId, kind, database))
        return;

    const QUrl url = metadata::datUrl(serverBase, database, kind);
    if (!url.isValid()) {
        qWarning().noquote() << "Metadata download failed" << kind << systemId << "no usable server address";
        return;
    }
    inFlight.insert(key);
    QNetworkRequest request = http::getRequest(url);
    request.setTransferTimeout(transferTimeoutMs);
    QNetworkReply* reply = http::get(network, request);
    // Refuse an endless body before it fills memory.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 expected) {
        if (received > maxDatBytes || expected > maxDatBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, systemId, kind] { onDatReply(reply, systemId, kind); });
}

bool MetadataFetcher::loadCachedDat(const QString& systemId, const QString& kind, const QString& database)
{
    const QFileInfo info(metadata::datCachePath(kind, database));
    if (!info.exists() || info.lastModified().daysTo(QDateTime::currentDateTime()) > cacheDays ||
        info.size() > maxDatBytes)
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parseDat(indexes[systemId], file.readAll(), kind);
    return true;
}

void MetadataFetcher::onDatReply(QNetworkReply* reply, const QString& systemId, const QString& kind)
{
    reply->deleteLater();
    if (stopping())
        return;
    inFlight.remove(downloadKey(systemId, kind));
    if (reply->error() != QNetworkReply::NoError) {
        qWarning().noquote() << "Metadata download failed" << kind << systemId << reply->errorString()
                             << reply->request().url().toString();
    } else if (reply->bytesAvailable() > maxDatBytes) {
        // A body that arrived whole before the progress check could abort it.
        qWarning().noquote() << "Metadata download failed" << kind << systemId << "body too large"
                             << reply->request().url().toString();
    } else {
        const QByteArray body = reply->readAll();
        const QString database = metadata::databaseName(systemId);
        if (!database.isEmpty()) {
            const QString cachePath = metadata::datCachePath(kind, database);
            // A cut write must never replace a good copy: the whole body or nothing.
            QString error;
            if (!writeFileAtomically(cachePath, body, &error))
                qWarning().noquote() << "Metadata cache write failed" << error;
        }
        parseDat(indexes[systemId], body, kind);
    }
    if (allKindsDone(systemId))
        processSystem(systemId);
    finishIfDone();
}

bool MetadataFetcher::allKindsDone(const QString& systemId) const
{
    for (const QString& kind : metadataKinds()) {
        if (inFlight.contains(downloadKey(systemId, kind)))
            return false;
    }
    return true;
}

void MetadataFetcher::processSystem(const QString& systemId)
{
    const QList<int> positions = queuedBySystem.take(systemId);
    const DatIndex index = indexes.value(systemId);
    for (const int i : positions) {
        if (stopping())
            return;
        ++done;
        const QString path = romPaths.value(i);
        QString crc = crcs.value(i);
        if (crc.isEmpty())
            crc = fileCrc32(path, &stopRequested);
        if (stopping())
            return;
        const DatInfo info = matchEntry(index, path, titles.value(i), crc);
        const GameMetadata meta{path,           info.title,     info.year,    info.genre,  info.developer,
                                info.publisher, info.franchise, info.players, info.rating, crc};
        if (!info.isEmpty() || !crc.isEmpty())
            emit metadataSaved(meta);
        emit progress(done, total);
    }
}

void MetadataFetcher::finishIfDone()
{
    if (running && inFlight.isEmpty() && queuedBySystem.isEmpty()) {
        running = false;
        emit queueFinished();
    }
}

} // namespace vesmira
