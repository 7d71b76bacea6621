/*
 * Finds cover images on the thumbnail server, saves them as files and records them in the game
 * library. A requested game becomes a job in m_queue; pump() starts jobs while request slots are
 * free, and startJob() uses the cached folder listings to ask for an image, park the job until its
 * listing arrives, or move it on. Both reply handlers update the shared sets and counters first
 * and end in pump(), which thereby also notices when nothing is left and closes the run. A set
 * m_stopReason makes the remaining jobs fail without a request. Nothing here is locked, so calls
 * belong on the fetcher's own thread.
 */
#include "plugins/covers/coverfetcher.h"

#include "core/systemdatabases.h"
#include "foundation/atomicfile.h"
#include "foundation/http.h"
#include "foundation/memoryrelease.h"
#include "foundation/paths.h"
#include "plugins/covers/thumbnailserver.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace vesmira {

namespace {

const QString noCoverReason = QStringLiteral("No box art found");
// advanceJob() moves to the next folder at this count, and unusableListingReason() relies on it
// being three when it takes every kind other than 0 and 1 for a snapshot.
constexpr int kindCount = 3;
// Anything this short cannot be a picture worth showing.
constexpr qsizetype minImageBytes = 33;

bool isPng(const QByteArray& body)
{
    // Only the length and the first four bytes are looked at, which is enough to turn down an HTML
    // page sent with status 200; the picture itself is not decoded.
    return body.size() >= minImageBytes && body.startsWith("\x89PNG");
}

bool succeeded(const QNetworkReply* reply)
{
    // A reply can end without a network error and still carry no file, as with status 204. A reply
    // without a status attribute reads as 0 and fails too.
    return reply->error() == QNetworkReply::NoError &&
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

// No name of this run will reach a host that cannot be found or turns
// every connection away; waiting for each request's time-out only delays
// the answer.
bool hostUnreachable(const QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::HostNotFoundError ||
           reply->error() == QNetworkReply::ConnectionRefusedError;
}

// The body of a good reply; a reply past its bound has failed.
QByteArray body(QNetworkReply* reply)
{
    // Reading drains the reply, so a second call for the same reply would give an empty array.
    return succeeded(reply) ? reply->readAll() : QByteArray();
}

// Why a listing that gave no image names could not be used, as a sentence;
// empty when the server had nothing there (no such folder, or no image in
// it). A server too slow or gone is told for the whole run instead.
QString unusableListingReason(const QNetworkReply* reply, const QString& folder, const QString& kindFolder)
{
    QString why;
    switch (http::failureOf(reply)) {
    case http::Failure::TooLarge:
        why = CoverFetcher::tr("it was larger than any listing");
        break;
    case http::Failure::ServerError: {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status == 404 || status == 410)
            return {};
        why = CoverFetcher::tr("the server answered with error %1").arg(status);
        break;
    }
    case http::Failure::RefusedRedirect:
        why = CoverFetcher::tr("the server sent it on to an address that is not allowed");
        break;
    case http::Failure::Other:
        // What the network stack reports when a compressed body does not
        // unpack; its own text ("Decompression failed: ") says less.
        why = reply->error() == QNetworkReply::UnknownContentError
                  ? CoverFetcher::tr("it could not be unpacked")
                  : reply->errorString();
        break;
    case http::Failure::None:
    case http::Failure::TooSlow:
    case http::Failure::Unreachable:
        return {};
    }
    QString kind = CoverFetcher::tr("snapshot");
    if (kindFolder == thumbnailKindFolder(0))
        kind = CoverFetcher::tr("box-art");
    else if (kindFolder == thumbnailKindFolder(1))
        kind = CoverFetcher::tr("title-screen");
    // The three-argument arg() fills all places in one pass, so a percent escape such as %20
    // within the folder or the reason is not taken for a placeholder.
    return CoverFetcher::tr("The server's %1 listing for \u201c%2\u201d could not be used: %3.")
        .arg(kind, folder, why);
}

} // namespace

CoverFetcher::CoverFetcher(const QUrl& server, int requestTimeoutMs, const QString& databasePath)
    : m_server(server), m_requestTimeoutMs(requestTimeoutMs), m_databasePath(databasePath),
      m_recordTimer(new QTimer(this))
{
    // The timer is a child of the fetcher and so moves with it to another thread; it is started
    // only once a cover has been saved.
    m_recordTimer->setSingleShot(true);
    m_recordTimer->setInterval(writeDelayMs);
    connect(m_recordTimer, &QTimer::timeout, this, &CoverFetcher::recordCovers);
}

CoverFetcher::~CoverFetcher()
{
    // Replies still running end quietly, before the containers they use go.
    for (QNetworkReply* reply : std::as_const(m_replies))
        reply->disconnect(this);
    // Left to QObject, the manager would be deleted only after this class's members are gone.
    delete m_network;
    m_network = nullptr;
    // Covers saved within the last writeDelayMs may still be waiting for the timer, which will not
    // fire any more.
    recordCovers();
    m_library.close();
}

void CoverFetcher::initialize()
{
    // pump() and get() call this as well, so the manager exists before the first request even if
    // nobody invoked the slot, and repeated calls do nothing.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
}

void CoverFetcher::askAgain()
{
    // Clearing the reason in mid-run would let the remaining jobs go out again and the run end
    // without telling why it had stopped. pump() makes up for the delay once the run is over.
    if (busy()) {
        m_askAgainAfterRun = true;
        return;
    }
    // m_listings and m_failedDirs are kept: a folder that has already given an answer is not asked
    // for again, even now.
    m_serverUnreachable = false;
    m_stopReason.clear();
}

bool CoverFetcher::busy() const
{
    // Jobs parked for a listing are in neither the queue nor m_activePaths; the entry in
    // m_listingRequests is what shows them here.
    return m_running || m_inFlight != 0 || !m_queue.isEmpty() || !m_listingRequests.isEmpty();
}

void CoverFetcher::fetchGame(const QString& romPath, const QString& title, const QString& systemId)
{
    // Has to come before enqueue(): the new job would make busy() true, and an earlier stop reason
    // would then fail this very game.
    askAgain();
    enqueue({romPath, title, systemId});
    pump();
}

void CoverFetcher::fetchMissing(const QStringList& romPaths, const QStringList& titles,
                                const QStringList& systemIds)
{
    askAgain();
    // value() gives an empty string where titles or systemIds is shorter than romPaths, instead of
    // reading past the end.
    for (qsizetype i = 0; i < romPaths.size(); ++i)
        enqueue({romPaths.at(i), titles.value(i), systemIds.value(i)});
    // m_total also counts games fetched quietly that are still under way, and these join the run:
    // with one of them in flight and four new games taken, queueStarted(5) is sent.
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

void CoverFetcher::fetchMissingGames(const QList<GameRecord>& games)
{
    if (m_running)
        return;
    QStringList paths, titles, systems;
    for (const GameRecord& game : games) {
        if (!game.coverPath.isEmpty() && QFileInfo::exists(game.coverPath))
            continue;
        paths << game.path;
        titles << game.title;
        systems << game.system;
    }
    if (paths.isEmpty())
        return;
    emit missingCounted(int(paths.size()));
    fetchMissing(paths, titles, systems);
}

void CoverFetcher::enqueue(const CoverJob& job)
{
    // A system without any folder on the server is dropped without a signal and is not counted, so
    // it cannot hold up the end of a run.
    if (job.romPath.isEmpty() || systemDatabaseNames(job.systemId).isEmpty())
        return;
    if (m_queuedPaths.contains(job.romPath) || m_activePaths.contains(job.romPath))
        return;
    // A job passes through here again for each further kind and folder. The set lets it count
    // once: a game that tries box art, title screen and snapshot adds 1 to m_total, not 3.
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
    // startJob() may append to the queue while this loop runs, but a job put back that way has
    // moved on one step, so the loop ends. Parked jobs and cache misses take up no slot, so one
    // pass can work through many games.
    while (!m_queue.isEmpty()) {
        const CoverJob job = m_queue.takeFirst();
        m_queuedPaths.remove(job.romPath);
        startJob(job);
        if (m_inFlight >= maxRequests)
            return;
    }
    // An empty queue is not the end: replies still to come may put their jobs back, and their
    // handlers call pump() again.
    if (m_inFlight != 0 || !m_listingRequests.isEmpty())
        return;
    // The library learns of the last covers before the run is reported over.
    recordCovers();
    if (m_running) {
        m_running = false;
        emit progress(m_done, m_total);
        if (!m_stopReason.isEmpty())
            emit stopped(m_stopReason);
        if (m_tooSlow)
            emit serverTooSlow();
        if (!m_listingProblem.isEmpty())
            emit listingUnusable(m_listingProblem);
        emit queueFinished();
        // A run over a large library leaves megabytes of freed queue entries.
        releaseFreedMemory();
    }
    // The counters start afresh after a quiet fetch too. m_stopReason stays as it is, since the
    // next fetchGame() or fetchMissing() clears it through askAgain().
    m_countedPaths.clear();
    m_total = 0;
    m_done = 0;
    m_tooSlow = false;
    m_listingProblem.clear();
    // Comes after stopped() has been sent, because askAgain() empties the reason which that signal
    // carries.
    if (std::exchange(m_askAgainAfterRun, false))
        askAgain();
}

void CoverFetcher::startJob(CoverJob job)
{
    const QStringList folders = systemDatabaseNames(job.systemId, job.romPath);
    // With a stop reason set, pump() empties the whole queue through this branch without sending
    // anything. The index checks also cover a list that is shorter than the count advanceJob()
    // went by.
    if (job.folderIndex < 0 || job.folderIndex >= folders.size() || job.kindIndex < 0 ||
        job.kindIndex >= kindCount || !m_server.isValid() || !m_stopReason.isEmpty()) {
        giveUp(job);
        return;
    }
    const QString folder = folders.at(job.folderIndex);
    const QString kindFolder = thumbnailKindFolder(job.kindIndex);
    const QString key = thumbnailDirKey(folder, kindFolder);
    const auto failed = m_failedDirs.constFind(key);
    if (failed != m_failedDirs.constEnd()) {
        // The first problem stays with the job: if the box-art listing failed with error 500 and
        // the title-screen folder does not exist, fetchFailed() names the box-art listing. An
        // empty entry, for a folder with nothing in it, changes nothing.
        if (job.listingProblem.isEmpty())
            job.listingProblem = *failed;
        if (m_listingProblem.isEmpty())
            m_listingProblem = *failed;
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
    // Parked jobs share one request: 500 games of one system wait under the same key, and
    // onListingReply() queues them all again.
    m_waitingJobs[key].append(job);
    if (!m_listingRequests.contains(key))
        requestListing(folder, kindFolder);
}

void CoverFetcher::advanceJob(CoverJob job)
{
    // For a system with two folders the steps are (0,0), (0,1), (0,2), (1,0), (1,1), (1,2) as
    // folder and kind; after the last, folderIndex becomes 2 and the game is given up.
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
    // Does not call pump() itself: it is reached from within pump()'s loop or from a handler that
    // calls pump() afterwards.
    emit fetchFailed(job.romPath, job.listingProblem.isEmpty() ? noCoverReason : job.listingProblem);
    ++m_done;
    jobEnded();
}

void CoverFetcher::jobEnded()
{
    // Steps may be skipped here to spare the receiver; pump() sends the closing progress in any
    // case.
    if (m_running && m_progressPace.due(m_done, m_total))
        emit progress(m_done, m_total);
}

QNetworkReply* CoverFetcher::get(const QUrl& url, qint64 maxBytes)
{
    initialize();
    // A server that keeps sending must not fill memory: the reply ends as a
    // failure of that name once it passes the bound.
    QNetworkReply* reply = http::get(m_network, http::getRequest(url), maxBytes, m_requestTimeoutMs);
    m_replies.insert(reply);
    return reply;
}

void CoverFetcher::onServerUnreachable(const QString& reason)
{
    if (m_serverUnreachable)
        return;
    m_serverUnreachable = true;
    m_stopReason = tr("The server cannot be reached; it is asked again on the next scan or from a game's "
                      "cover button.");
    qWarning().noquote() << "Cover downloads stopped:" << m_server.host()
                         << "cannot be reached (" + reason +
                                "); it is asked again on the next scan or from a game's cover button";
    QTimer::singleShot(http::endUnderWayAfterUnreachableMs, this, &CoverFetcher::endUnderWay);
}

void CoverFetcher::endUnderWay()
{
    // The timer is not cancelled when a run ends. If the user has asked again in the meantime, the
    // requests now under way belong to the new attempt and must go on.
    if (!m_serverUnreachable)
        return;
    // Each handler takes its reply out of the set.
    const QList<QNetworkReply*> underWay = m_replies.values();
    // abort() runs the finished handler at once, hence the loop over a copy. The handlers only
    // call deleteLater(), so the pointers in the copy stay valid, and m_stopReason keeps their
    // pump() calls from sending new requests.
    for (QNetworkReply* reply : underWay)
        reply->abort();
}

void CoverFetcher::onCoverUnwritable(const QString& reason)
{
    // Images already under way may fail to be written as well; only the first failure is
    // announced, and a reason set earlier is kept.
    if (!m_stopReason.isEmpty())
        return;
    m_stopReason = tr("The covers folder %1 cannot be written. Make room on its disk or check its "
                      "permissions, then try again.")
                       .arg(QDir::toNativeSeparators(paths::coversDir()));
    qWarning().noquote() << "Cover downloads stopped: the covers folder cannot be written (" + reason + ")";
    emit coversUnwritable(m_stopReason);
}

void CoverFetcher::noteIfTooSlow(const QNetworkReply* reply)
{
    if (!http::endedTooSlow(reply))
        return;
    m_tooSlow = true;
    // Requests under way when the server went missing end as they may; that
    // was the reason, and it was told once.
    if (!m_serverUnreachable)
        qWarning().noquote() << "Cover download too slow:" << reply->url().toString() << "-"
                             << reply->errorString();
}

void CoverFetcher::requestListing(const QString& folder, const QString& kindFolder)
{
    const QString key = thumbnailDirKey(folder, kindFolder);
    m_listingRequests.insert(key);
    ++m_inFlight;
    QNetworkReply* reply = get(thumbnailUrl(m_server, folder, kindFolder, QString()), maxListingBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, folder, kindFolder] {
        m_replies.remove(reply);
        // This and the counter must be updated before onListingReply(), whose pump() would
        // otherwise see a request still running and never close the run.
        m_listingRequests.remove(key);
        --m_inFlight;
        onListingReply(reply, folder, kindFolder);
    });
}

void CoverFetcher::onListingReply(QNetworkReply* reply, const QString& folder, const QString& kindFolder)
{
    const QString key = thumbnailDirKey(folder, kindFolder);
    reply->deleteLater();
    noteIfTooSlow(reply);
    if (hostUnreachable(reply)) {
        onServerUnreachable(reply->errorString());
    } else if (!m_serverUnreachable) {
        // A reply cut short because the server went missing says nothing
        // about the folder; any other answer does, for the program run.
        ThumbnailListing listing = parseThumbnailListing(body(reply));
        // An empty reason is stored as well, for instance for a 404, so that later games skip the
        // folder without asking. m_listings therefore holds no empty listing.
        if (listing.isEmpty())
            m_failedDirs.insert(key, unusableListingReason(reply, folder, kindFolder));
        else
            m_listings.insert(key, std::move(listing));
    }
    // After an unreachable host the key is in neither table, but startJob() looks at m_stopReason
    // first and gives these jobs up instead of asking again.
    const QList<CoverJob> waiting = m_waitingJobs.take(key);
    for (const CoverJob& job : waiting)
        enqueue(job);
    pump();
}

void CoverFetcher::requestImage(const CoverJob& job, const QString& fileName)
{
    ++m_inFlight;
    m_activePaths.insert(job.romPath);
    // folderIndex counts in the list made with the ROM path, as in startJob(); the list for the
    // system alone need not have the same order.
    const QString folder = systemDatabaseNames(job.systemId, job.romPath).at(job.folderIndex);
    QNetworkReply* reply =
        get(thumbnailUrl(m_server, folder, thumbnailKindFolder(job.kindIndex), fileName), maxImageBytes);
    connect(reply, &QNetworkReply::finished, this, [this, reply, job] {
        m_replies.remove(reply);
        // Must go before onImageReply(): enqueue() drops a path that is still in this set, and the
        // game would vanish without a result.
        m_activePaths.remove(job.romPath);
        --m_inFlight;
        onImageReply(reply, job);
    });
}

void CoverFetcher::onImageReply(QNetworkReply* reply, const CoverJob& job)
{
    reply->deleteLater();
    noteIfTooSlow(reply);
    if (hostUnreachable(reply))
        onServerUnreachable(reply->errorString());
    const QByteArray image = body(reply);
    QString error;
    // The two ways to get no path differ: a body that is no PNG leaves error empty and the job
    // just tries the next kind, while a failed write sets it and stops the run.
    const QString coverPath = isPng(image) ? saveCover(job, image, &error) : QString();
    if (!error.isEmpty())
        onCoverUnwritable(error);
    if (coverPath.isEmpty()) {
        advanceJob(job);
    } else {
        emit coverSaved(job.romPath, coverPath);
        m_unrecorded.append({job.romPath, coverPath});
        // The timer is not restarted by further covers, so the delay runs from the first
        // unrecorded one and a steady stream cannot keep putting the write off.
        if (m_unrecorded.size() >= writeBatchSize)
            recordCovers();
        else if (!m_recordTimer->isActive())
            m_recordTimer->start();
        ++m_done;
        jobEnded();
    }
    pump();
}

void CoverFetcher::recordCovers()
{
    m_recordTimer->stop();
    if (m_unrecorded.isEmpty())
        return;
    // Emptied before the write, so a batch that fails is not tried again; its image files stay on
    // disk.
    const QList<QPair<QString, QString>> batch = std::exchange(m_unrecorded, {});
    if (m_databasePath.isEmpty())
        return;
    // Opened with the first batch so that the connection belongs to the thread that uses it; after
    // a failure the next batch tries again. The object's address in the name keeps two fetchers
    // from sharing a connection.
    if (!m_libraryOpen) {
        m_libraryOpen =
            m_library.open(m_databasePath, QStringLiteral("vesmira-covers-%1").arg(quintptr(this), 0, 16));
        if (!m_libraryOpen) {
            qWarning().noquote() << "Saved covers could not be recorded: the library" << m_databasePath
                                 << "does not open";
            return;
        }
    }
    QList<QPair<QString, QString>> changed;
    if (!m_library.writeCoverBatch(batch, &changed)) {
        qWarning().noquote() << "Saved covers could not be recorded in the library" << m_databasePath;
        return;
    }
    if (changed.isEmpty())
        return;
    QStringList romPaths, coverPaths;
    for (const auto& [romPath, coverPath] : changed) {
        romPaths << romPath;
        coverPaths << coverPath;
    }
    emit coversRecorded(romPaths, coverPaths);
}

QString CoverFetcher::saveCover(const CoverJob& job, const QByteArray& png, QString* error) const
{
    // The system id comes from the folder table and the name from the ROM's
    // own file name, so the file cannot land outside the covers folder.
    const QString folder = paths::coversDir() + QLatin1Char('/') + job.systemId;
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Could not create %1").arg(folder);
        qWarning().noquote() << "Cover write failed" << *error;
        return {};
    }
    // completeBaseName() cuts only the last suffix: "Game v1.1.nes" is saved as "Game v1.1.png".
    const QString path = folder + QLatin1Char('/') + QFileInfo(job.romPath).completeBaseName() + ".png";
    // A failed write leaves the previous cover as it was.
    if (!writeFileAtomically(path, png, error)) {
        qWarning().noquote() << "Cover write failed" << *error;
        return {};
    }
    return path;
}

} // namespace vesmira
