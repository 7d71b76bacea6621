#include "plugins/metadata/metadatafetcher.h"

#include "core/systemdatabases.h"
#include "foundation/atomicfile.h"
#include "foundation/http.h"
#include "foundation/memoryrelease.h"
#include "plugins/metadata/datmatch.h"
#include "plugins/metadata/metadataserver.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace vesmira {

namespace {

QString downloadKey(const QString& database, const QString& kind)
{
    return database + QLatin1Char('|') + kind;
}

// Every other file of the run goes to the same host: once it cannot be
// found or turns connections away, waiting for each download's time-out
// only keeps the user looking at "Looking up…".
bool hostUnreachable(const QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::HostNotFoundError ||
           reply->error() == QNetworkReply::ConnectionRefusedError;
}

// Why a download could not be used, as the status line says it.
QString failureReason(const QNetworkReply* reply)
{
    switch (http::failureOf(reply)) {
    case http::Failure::TooSlow:
        return MetadataFetcher::tr("The server was too slow to send its files.");
    case http::Failure::TooLarge:
        return MetadataFetcher::tr("The server sent more than any metadata file holds.");
    case http::Failure::ServerError:
        return MetadataFetcher::tr("The server answered with error %1.")
            .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    case http::Failure::Unreachable:
        return MetadataFetcher::tr("The server cannot be reached.");
    case http::Failure::RefusedRedirect:
        return MetadataFetcher::tr("The server sent the download on to an address that is not allowed.");
    default:
        // What the network stack reports when a compressed body does not
        // unpack; its own text ("Decompression failed: ") says less.
        if (reply->error() == QNetworkReply::UnknownContentError)
            return MetadataFetcher::tr("The server's files could not be unpacked.");
        return MetadataFetcher::tr("The download failed: %1.").arg(reply->errorString());
    }
}

} // namespace

MetadataFetcher::MetadataFetcher(const QString& base, const QString& databasePath, QObject* parent)
    : QObject(parent), m_serverBase(base), m_databasePath(databasePath)
{}

MetadataFetcher::~MetadataFetcher()
{
    // Replies still running end while this object is whole, and quietly.
    m_stopRequested.store(true);
    for (QNetworkReply* reply : std::as_const(m_inFlight))
        reply->disconnect(this);
    delete m_network;
    m_network = nullptr;
    m_library.close();
}

void MetadataFetcher::initialize()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

void MetadataFetcher::retryServer()
{
    // A run under way keeps what it found: its downloads still waiting went
    // to a server that could not be reached, and when they end on the rate
    // window that is still why. The next run asks again.
    if (m_running)
        m_retryAfterRun = true;
    else
        m_serverUnreachable = false;
}

void MetadataFetcher::fetchMissing(const QStringList& paths, const QStringList& runTitles,
                                   const QStringList& runSystems, const QStringList& runCrcs)
{
    if (m_running || paths.isEmpty() || stopping())
        return;
    initialize();
    m_romPaths = paths;
    m_titles = runTitles;
    m_systemIds = runSystems;
    m_crcs = runCrcs;
    m_queuedBySystem.clear();
    m_systemOrder.clear();
    m_done = 0;
    m_total = int(m_romPaths.size());
    m_running = true;
    m_tooSlow = false;
    m_usedAFile = false;
    m_firstFailure.clear();
    emit queueStarted(m_total);

    for (int i = 0; i < m_total; ++i) {
        const QString systemId = m_systemIds.value(i);
        QList<int>& positions = m_queuedBySystem[systemId];
        if (positions.isEmpty())
            m_systemOrder << systemId;
        positions.append(i);
    }
    for (const QString& systemId : std::as_const(m_systemOrder)) {
        for (const QString& database : systemDatabaseNames(systemId)) {
            if (m_indexes.contains(database)) {
                m_usedAFile = true;
                continue;
            }
            for (const QString& kind : metadataKinds())
                startDownload(database, kind);
        }
    }
    processReadySystems();
    finishIfDone();
}

void MetadataFetcher::fetchMissingGames(const QList<GameRecord>& games)
{
    if (m_running || stopping())
        return;
    QStringList paths, titles, systemIds, crcs;
    for (const GameRecord& game : games) {
        if (!game.year.isEmpty() && !game.genre.isEmpty() && !game.developer.isEmpty() &&
            !game.publisher.isEmpty())
            continue;
        paths << game.path;
        titles << game.title;
        systemIds << game.system;
        crcs << game.crc;
    }
    if (paths.isEmpty())
        return;
    emit missingCounted(int(paths.size()));
    fetchMissing(paths, titles, systemIds, crcs);
}

void MetadataFetcher::startDownload(const QString& database, const QString& kind)
{
    const QString key = downloadKey(database, kind);
    if (m_inFlight.contains(key) || loadCachedDat(database, kind) || m_serverUnreachable)
        return;

    const QUrl url = metadata::datUrl(m_serverBase, database, kind);
    if (!url.isValid()) {
        qWarning().noquote() << "Metadata download failed" << kind << database << "no usable server address";
        // Read once at start: no later scan asks anyone until it is mended.
        noteFailure(tr("The metadata server in the settings is not an https address; correct it and start "
                       "Vesmira again."));
        return;
    }
    // An endless body is refused before it fills memory.
    QNetworkReply* reply = http::get(m_network, http::getRequest(url), m_maxDatBytes, m_transferTimeoutMs);
    m_inFlight.insert(key, reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, database, kind] { onDatReply(reply, database, kind); });
}

bool MetadataFetcher::loadCachedDat(const QString& database, const QString& kind)
{
    const QFileInfo info(metadata::datCachePath(kind, database));
    if (!info.isFile() || info.lastModified().daysTo(QDateTime::currentDateTime()) > cacheDays ||
        info.size() > m_maxDatBytes)
        return false;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A copy that does not parse whole is fetched again; what it held is
    // used meanwhile.
    m_usedAFile = true;
    return parseDat(m_indexes[database], file.readAll(), kind, info.filePath()).clean();
}

void MetadataFetcher::onDatReply(QNetworkReply* reply, const QString& database, const QString& kind)
{
    reply->deleteLater();
    if (stopping())
        return;
    m_inFlight.remove(downloadKey(database, kind));
    if (hostUnreachable(reply)) {
        onServerUnreachable(reply->errorString());
    } else if (reply->error() != QNetworkReply::NoError) {
        m_tooSlow = m_tooSlow || http::endedTooSlow(reply);
        // Downloads cut short because the server went missing were reported once.
        if (!m_serverUnreachable) {
            qWarning().noquote() << "Metadata download failed" << kind << database << reply->errorString()
                                 << reply->request().url().toString();
            noteFailure(failureReason(reply) + QLatin1Char(' ') + tr("It is asked again on the next scan."));
        }
    } else {
        m_serverUnreachable = false;
        m_usedAFile = true;
        const QByteArray body = reply->readAll();
        const QString cachePath = metadata::datCachePath(kind, database);
        if (parseDat(m_indexes[database], body, kind, reply->request().url().toString()).clean()) {
            // A cut write must never replace a good copy: the whole body or nothing.
            QString error;
            if (!writeFileAtomically(cachePath, body, &error))
                qWarning().noquote() << "Metadata cache write failed" << error;
        } else {
            // Kept for two weeks, a damaged file would hide its lost entries
            // that long; it is fetched again on the next start instead.
            qWarning().noquote() << "Metadata DAT" << kind << database << "not cached: it has broken entries";
        }
    }
    // Downloads still under way when the server went missing end here
    // quietly; none starts after it.
    processReadySystems();
    finishIfDone();
}

void MetadataFetcher::onServerUnreachable(const QString& reason)
{
    if (m_serverUnreachable)
        return;
    m_serverUnreachable = true;
    qWarning().noquote() << "Metadata downloads stopped: the server cannot be reached (" + reason +
                                "); it is asked again after the next scan";
    QTimer::singleShot(http::endUnderWayAfterUnreachableMs, this, &MetadataFetcher::endUnderWay);
}

void MetadataFetcher::endUnderWay()
{
    // A download that succeeded meanwhile found the server there.
    if (!m_serverUnreachable)
        return;
    // Each handler takes its reply out of the table.
    const QList<QNetworkReply*> underWay = m_inFlight.values();
    for (QNetworkReply* reply : underWay)
        reply->abort();
}

void MetadataFetcher::noteFailure(const QString& reason)
{
    if (m_firstFailure.isEmpty())
        m_firstFailure = reason;
}

bool MetadataFetcher::databasesSettled(const QString& systemId) const
{
    for (const QString& database : systemDatabaseNames(systemId)) {
        for (const QString& kind : metadataKinds()) {
            if (m_inFlight.contains(downloadKey(database, kind)))
                return false;
        }
    }
    return true;
}

void MetadataFetcher::processReadySystems()
{
    for (const QString& systemId : QStringList(m_systemOrder)) {
        if (stopping())
            return;
        if (m_queuedBySystem.contains(systemId) && databasesSettled(systemId))
            processSystem(systemId);
    }
}

void MetadataFetcher::processSystem(const QString& systemId)
{
    const QList<int> positions = m_queuedBySystem.take(systemId);
    if (positions.isEmpty())
        return;
    const QStringList databases = systemDatabaseNames(systemId);
    const bool indexed = std::any_of(databases.cbegin(), databases.cend(), [this](const QString& database) {
        return m_indexes.contains(database);
    });
    if (!databases.isEmpty() && !indexed && m_serverUnreachable) {
        // Nothing to match against and no server to ask: these games are
        // looked up on a later run rather than kept waiting now.
        m_done += int(positions.size());
        reportProgress();
        return;
    }
    for (const int i : positions) {
        if (stopping())
            return;
        ++m_done;
        const QString path = m_romPaths.value(i);
        QString crc = m_crcs.value(i);
        if (crc.isEmpty())
            crc = fileCrc32(path, &m_stopRequested);
        if (stopping())
            return;
        QList<const DatIndex*> indexes;
        for (const QString& database : systemDatabaseNames(systemId, path)) {
            const auto index = m_indexes.constFind(database);
            if (index != m_indexes.constEnd())
                indexes << &*index;
        }
        const DatInfo info = matchEntry(indexes, path, m_titles.value(i), crc);
        const GameMetadata meta{path,           info.title,     info.year,    info.genre,  info.developer,
                                info.publisher, info.franchise, info.players, info.rating, crc};
        if (!info.isEmpty() || !crc.isEmpty()) {
            emit metadataSaved(meta);
            record(meta);
        }
        reportProgress();
    }
    writeRecords();
}

void MetadataFetcher::record(const GameMetadata& meta)
{
    if (m_databasePath.isEmpty())
        return;
    if (m_unrecorded.isEmpty())
        m_unrecordedAge.start();
    m_unrecorded.append(meta);
    if (m_unrecorded.size() >= recordBatchSize || m_unrecordedAge.elapsed() >= recordDelayMs)
        writeRecords();
}

void MetadataFetcher::writeRecords()
{
    if (m_unrecorded.isEmpty())
        return;
    const QList<GameMetadata> batch = std::exchange(m_unrecorded, {});
    if (!m_libraryOpen) {
        m_libraryOpen =
            m_library.open(m_databasePath, QStringLiteral("vesmira-metadata-%1").arg(quintptr(this), 0, 16));
        if (!m_libraryOpen) {
            qWarning().noquote() << "Metadata could not be recorded: the library" << m_databasePath
                                 << "does not open";
            return;
        }
    }
    QList<GameMetadata> changed;
    if (!m_library.writeMetadataBatch(batch, &changed)) {
        qWarning().noquote() << "Metadata could not be recorded in the library" << m_databasePath;
        return;
    }
    if (!changed.isEmpty())
        emit metadataRecorded(changed);
}

void MetadataFetcher::reportProgress()
{
    if (m_progressPace.due(m_done, m_total))
        emit progress(m_done, m_total);
}

void MetadataFetcher::finishIfDone()
{
    if (m_running && m_inFlight.isEmpty() && m_queuedBySystem.isEmpty()) {
        m_running = false;
        if (m_serverUnreachable)
            emit stoppedUnreachable();
        if (m_tooSlow)
            emit serverTooSlow();
        // A run that got nothing says why, or the user reads "finished" and
        // never learns why no game got its details.
        if (!m_serverUnreachable && !m_usedAFile && !m_firstFailure.isEmpty())
            emit runFailed(m_firstFailure);
        if (std::exchange(m_retryAfterRun, false))
            m_serverUnreachable = false;
        emit queueFinished();
        // A run over a large library leaves megabytes of freed buffers.
        releaseFreedMemory();
    }
}

} // namespace vesmira
