/*
 * Runs cover downloads on a worker thread and keeps the counts, notes and finished covers for the
 * GUI. Requests go out through queued calls and results return through queued signals, so the
 * members are touched on the GUI thread alone. Recorded covers gather in m_pending until the timer
 * emits flushRequested(); they stay there until applyPending() is called with the list and details
 * to update. Counts and notes outlive the run so that outcome() can describe it.
 */
#include "plugins/covers/covercoordinator.h"

#include "foundation/paths.h"
#include "foundation/threadstop.h"
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "library/selectedgame.h"
#include "plugins/covers/coverfetcher.h"
#include "plugins/covers/thumbnailserver.h"

#include <QThread>

#include <utility>

namespace vesmira {

namespace {

// At most about five flushes a second.
constexpr int flushDelayMs = 200;
constexpr int shutdownWaitMs = 3000;

} // namespace

CoverCoordinator::CoverCoordinator(QObject* parent)
    : CoverCoordinator(thumbnailServerFromSettings(), CoverFetcher::defaultRequestTimeoutMs, parent)
{}

CoverCoordinator::CoverCoordinator(const QUrl& server, int requestTimeoutMs, QObject* parent)
    : QObject(parent)
{
    // invokeMethod() looks the argument type up by name, so this string must match the Q_ARG in
    // fetchMissingCovers().
    qRegisterMetaType<QList<GameRecord>>("QList<vesmira::GameRecord>");
    // Only a warning: the fetcher and its thread are still created, so later requests need no
    // special case here.
    if (!server.isValid())
        qWarning("Cover downloads are off: the thumbnail server setting is not an allowed address");
    m_workerThread = new QThread(this);
    // No parent, or moveToThread() would refuse it; deleted when the thread finishes.
    m_fetcher = new CoverFetcher(server, requestTimeoutMs, paths::libraryDbPath());
    m_fetcher->moveToThread(m_workerThread);
    connect(m_workerThread, &QThread::started, m_fetcher, &CoverFetcher::initialize);
    connect(m_workerThread, &QThread::finished, m_fetcher, &QObject::deleteLater);
    connect(m_fetcher, &CoverFetcher::missingCounted, this, &CoverCoordinator::onMissingCounted,
            Qt::QueuedConnection);
    connect(m_fetcher, &CoverFetcher::coverSaved, this, &CoverCoordinator::onCoverSaved,
            Qt::QueuedConnection);
    connect(m_fetcher, &CoverFetcher::coversRecorded, this, &CoverCoordinator::onCoversRecorded,
            Qt::QueuedConnection);
    connect(m_fetcher, &CoverFetcher::queueStarted, this, &CoverCoordinator::onQueueStarted,
            Qt::QueuedConnection);
    connect(m_fetcher, &CoverFetcher::progress, this, &CoverCoordinator::onProgress, Qt::QueuedConnection);
    // This and the next two connections only take notes during a run; outcome() turns them into
    // text.
    connect(
        m_fetcher, &CoverFetcher::stopped, this, [this](const QString& reason) { m_stopReason = reason; },
        Qt::QueuedConnection);
    connect(
        m_fetcher, &CoverFetcher::serverTooSlow, this, [this] { m_serverTooSlow = true; },
        Qt::QueuedConnection);
    connect(
        m_fetcher, &CoverFetcher::listingUnusable, this,
        [this](const QString& reason) { m_listingProblem = reason; }, Qt::QueuedConnection);
    connect(m_fetcher, &CoverFetcher::coversUnwritable, this, &CoverCoordinator::errorOccurred,
            Qt::QueuedConnection);
    connect(m_fetcher, &CoverFetcher::queueFinished, this, &CoverCoordinator::onQueueFinished,
            Qt::QueuedConnection);
    m_flushTimer.setInterval(flushDelayMs);
    // Each batch arms the timer anew in onCoversRecorded(), so it stays idle while no covers
    // arrive.
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &CoverCoordinator::flushRequested);
    m_workerThread->start(QThread::InheritPriority);
}

CoverCoordinator::~CoverCoordinator()
{
    stopThread(m_workerThread, shutdownWaitMs, "The cover download thread");
}

double CoverCoordinator::coverProgress() const
{
    // With no total yet the result is 0.0, which avoids dividing by zero; 3 of 4 gives 0.75.
    return m_total >= 1 ? double(m_done) / double(m_total) : 0.0;
}

// An early stop takes precedence and leaves the other notes out. Otherwise they follow the count:
// 12 saved with a slow server reads "Cover download finished — 12 saved. The server was too slow
// to send some covers."
QString CoverCoordinator::outcome() const
{
    if (!m_stopReason.isEmpty())
        return (m_saved >= 1 ? tr("Cover download stopped — %1 saved.").arg(m_saved)
                             : tr("Cover download stopped.")) +
               ' ' + m_stopReason;
    const QString finished =
        m_saved >= 1 ? tr("Cover download finished — %1 saved").arg(m_saved) : tr("Cover download finished");
    QStringList notes;
    if (!m_listingProblem.isEmpty())
        notes << m_listingProblem;
    if (m_serverTooSlow)
        notes << tr("The server was too slow to send some covers.");
    return notes.isEmpty() ? finished : finished + ". " + notes.join(QLatin1Char(' '));
}

void CoverCoordinator::fetchMissingCovers(const QList<GameRecord>& games)
{
    if (m_running || !m_fetcher)
        return;
    // A library of many thousand games is many thousand file checks: the
    // worker chooses the games and announces the run (onMissingCounted). The
    // list itself is shared, not copied.
    QMetaObject::invokeMethod(m_fetcher, "fetchMissingGames", Qt::QueuedConnection,
                              Q_ARG(QList<vesmira::GameRecord>, games));
}

void CoverCoordinator::onMissingCounted(int count)
{
    // Set before the queue itself starts, so the user sees the run at once. The notes of the
    // previous run are left for onQueueStarted() to clear.
    m_running = true;
    m_saved = 0;
    m_done = 0;
    m_total = count;
    emit statusChanged(tr("Downloading missing covers…"));
    emit progressChanged();
}

void CoverCoordinator::fetchCover(const GameRecord& game)
{
    // Unlike fetchMissingCovers(), this does not test m_running, so a single cover can be
    // requested during a run.
    if (game.path.isEmpty() || !m_fetcher)
        return;
    QMetaObject::invokeMethod(m_fetcher, "fetchGame", Qt::QueuedConnection, Q_ARG(QString, game.path),
                              Q_ARG(QString, game.title), Q_ARG(QString, game.system));
}

// Any of the three pointers may be null; that part of the update is skipped, but the batch is used
// up all the same.
void CoverCoordinator::applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected)
{
    if (m_pending.isEmpty())
        return;
    // The worker has written these rows already; here only what the user
    // sees follows them.
    const QList<QPair<QString, QString>> batch = std::exchange(m_pending, {});
    for (const auto& [romPath, coverPath] : batch) {
        if (model)
            model->updateCover(romPath, coverPath);
    }
    if (selected && library) {
        for (const auto& [romPath, coverPath] : batch) {
            if (selected->path() == romPath) {
                // Reads the whole record back from the library, which already holds the new cover.
                // One reload is enough even if the path occurs twice in the batch.
                selected->load(library->gameByPath(romPath));
                break;
            }
        }
    }
    // A last batch may be applied after the run has ended; its text must not overwrite the final
    // status.
    if (m_running)
        emit statusChanged(tr("Downloading covers in the background… %1 saved").arg(m_saved));
    emit applied();
}

void CoverCoordinator::onCoverSaved()
{
    // Counted apart from m_pending, so the number can run ahead of the covers shown so far.
    ++m_saved;
}

void CoverCoordinator::onCoversRecorded(const QStringList& romPaths, const QStringList& coverPaths)
{
    // Pairs the lists by index up to the shorter one: three paths with two covers give two pairs.
    for (qsizetype i = 0; i < romPaths.size() && i < coverPaths.size(); ++i)
        m_pending.append({romPaths.at(i), coverPaths.at(i)});
    // A running timer is left alone. Restarting it would put the flush off for as long as covers
    // kept coming; this way covers at 0 and 150 ms both show at 200 ms.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void CoverCoordinator::onQueueStarted(int count)
{
    m_running = true;
    // Everything outcome() reads is reset here, so one run's notes do not leak into the next.
    m_stopReason.clear();
    m_serverTooSlow = false;
    m_listingProblem.clear();
    m_saved = 0;
    m_done = 0;
    m_total = count;
    emit statusChanged(tr("Downloading covers in the background…"));
    emit progressChanged();
}

void CoverCoordinator::onProgress(int done, int total)
{
    m_done = done;
    m_total = total;
    emit progressChanged();
}

void CoverCoordinator::onQueueFinished()
{
    // Cleared first, so that listeners to both signals see the run as over. Covers still in
    // m_pending are not flushed here; they follow with the timer.
    m_running = false;
    emit progressChanged();
    emit finished();
}

} // namespace vesmira
