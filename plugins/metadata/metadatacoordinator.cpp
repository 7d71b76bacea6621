/*
 * Runs a MetadataFetcher on its own thread and turns its queued signals into state the GUI can
 * read: progress, how the last run ended, and results waiting to be shown. Each batch of results
 * is appended to a pending list and arms a timer, whose flushRequested() leads the owner to call
 * applyPending(). That call shows one slice and asks for another flush while entries remain. The
 * list, its cursor and the run flags stay on the GUI thread, so they need no lock.
 */
#include "plugins/metadata/metadatacoordinator.h"

#include "foundation/paths.h"
#include "foundation/threadstop.h"
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "library/selectedgame.h"
#include "plugins/metadata/metadatafetcher.h"
#include "plugins/metadata/metadataserver.h"

#include <QElapsedTimer>
#include <QThread>

namespace vesmira {

namespace {

constexpr int shutdownWaitMs = 3000;
constexpr int flushDelayMs = 200;
// One slice of a batch on the GUI thread stays well inside a frame; the
// rest follows once the event loop has drawn.
constexpr qint64 sliceBudgetMs = 8;

} // namespace

MetadataCoordinator::MetadataCoordinator(QObject* parent) : QObject(parent)
{
    // Queued signals and the by-name call in fetchMissingMetadata() find their argument types by
    // name at run time, so these strings must match the spelling used there.
    qRegisterMetaType<GameMetadata>("vesmira::GameMetadata");
    qRegisterMetaType<QList<GameMetadata>>("QList<vesmira::GameMetadata>");
    qRegisterMetaType<QList<GameRecord>>("QList<vesmira::GameRecord>");
    const QString base = metadata::baseFromSettings();
    if (base.isEmpty())
        qWarning("The metadata server setting is not an https address; metadata downloads are off");
    m_workerThread = new QThread(this);
    // Created without a parent because Qt refuses to move an object that has one; the deleteLater
    // connection on finished() frees it instead.
    m_fetcher = new MetadataFetcher(base, paths::libraryDbPath());
    m_fetcher->moveToThread(m_workerThread);
    // Runs on the worker, so the network manager made there belongs to the thread that uses it.
    connect(m_workerThread, &QThread::started, m_fetcher, &MetadataFetcher::initialize);
    connect(m_workerThread, &QThread::finished, m_fetcher, &QObject::deleteLater);
    connect(m_fetcher, &MetadataFetcher::metadataRecorded, this, &MetadataCoordinator::onMetadataRecorded,
            Qt::QueuedConnection);
    connect(m_fetcher, &MetadataFetcher::missingCounted, this, &MetadataCoordinator::onMissingCounted,
            Qt::QueuedConnection);
    connect(m_fetcher, &MetadataFetcher::queueStarted, this, &MetadataCoordinator::onQueueStarted,
            Qt::QueuedConnection);
    connect(m_fetcher, &MetadataFetcher::progress, this, &MetadataCoordinator::onProgress,
            Qt::QueuedConnection);
    // The fetcher emits the three outcome signals before queueFinished(), and queued delivery
    // keeps that order, so the outcome is stored by the time finished() goes out.
    connect(
        m_fetcher, &MetadataFetcher::stoppedUnreachable, this, [this] { m_stoppedUnreachable = true; },
        Qt::QueuedConnection);
    connect(
        m_fetcher, &MetadataFetcher::serverTooSlow, this, [this] { m_serverTooSlow = true; },
        Qt::QueuedConnection);
    connect(
        m_fetcher, &MetadataFetcher::runFailed, this,
        [this](const QString& reason) { m_failureReason = reason; }, Qt::QueuedConnection);
    connect(m_fetcher, &MetadataFetcher::queueFinished, this, &MetadataCoordinator::onQueueFinished,
            Qt::QueuedConnection);
    m_flushTimer.setInterval(flushDelayMs);
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, &MetadataCoordinator::flushRequested);
    m_workerThread->start(QThread::InheritPriority);
}

MetadataCoordinator::~MetadataCoordinator()
{
    // The fetcher is deleted only once its thread has finished, so it is
    // still there to be told.
    m_fetcher->requestStop();
    stopThread(m_workerThread, shutdownWaitMs, "The metadata worker");
}

void MetadataCoordinator::fetchMissingMetadata(const QList<GameRecord>& games)
{
    // m_running turns true only when missingCounted() arrives, so a second call made before that
    // passes here; the fetcher drops it if its own run is still active.
    if (m_running || !m_fetcher)
        return;
    // The worker chooses the games and announces the run
    // (onMissingCounted): a large library costs the GUI thread nothing per
    // game. The list itself is shared, not copied.
    QMetaObject::invokeMethod(m_fetcher, "fetchMissingGames", Qt::QueuedConnection,
                              Q_ARG(QList<vesmira::GameRecord>, games));
}

void MetadataCoordinator::onMissingCounted(int count)
{
    m_running = true;
    m_done = 0;
    m_total = count;
    emit progressChanged();
}

void MetadataCoordinator::retryServer()
{
    if (m_fetcher)
        QMetaObject::invokeMethod(m_fetcher, "retryServer", Qt::QueuedConnection);
}

void MetadataCoordinator::applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected)
{
    if (m_applied >= m_pending.size())
        return;
    // The worker has written these rows already; here only what the user
    // sees follows them, a slice at a time.
    QElapsedTimer clock;
    clock.start();
    bool selectedChanged = false;
    const qsizetype first = m_applied;
    // The first entry is taken whatever the clock says, so every call moves forward even if one
    // update outlasts the budget. With 500 entries and 120 done after 8 ms, m_applied stops at 120
    // and the next call resumes there.
    while (m_applied < m_pending.size() && (m_applied == first || clock.elapsed() < sliceBudgetMs)) {
        const GameMetadata& meta = m_pending.at(m_applied++);
        if (model)
            model->updateMetadata(meta);
        if (selected && selected->path() == meta.path)
            selectedChanged = true;
    }
    // Shown entries stay in the list until all are shown, so batches appended between slices leave
    // the cursor valid; list and cursor must be reset together.
    if (m_applied >= m_pending.size()) {
        m_pending.clear();
        m_applied = 0;
    } else {
        QTimer::singleShot(0, this, &MetadataCoordinator::flushRequested);
    }
    // Reloaded once per slice, however many entries matched the selected path.
    if (selectedChanged && library)
        selected->load(library->gameByPath(selected->path()));
    emit applied();
}

void MetadataCoordinator::onMetadataRecorded(const QList<GameMetadata>& changed)
{
    m_pending.append(changed);
    // A running timer is not restarted, or a steady stream of batches would keep postponing the
    // display: batches at 0, 150 and 190 ms all show at about 200 ms.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void MetadataCoordinator::onQueueStarted(int count)
{
    m_running = true;
    m_stoppedUnreachable = false;
    m_serverTooSlow = false;
    m_failureReason.clear();
    m_done = 0;
    m_total = count;
    emit progressChanged();
}

void MetadataCoordinator::onProgress(int doneCount, int totalCount)
{
    m_done = doneCount;
    m_total = totalCount;
    emit progressChanged();
}

void MetadataCoordinator::onQueueFinished()
{
    // Cleared before the signals, so their handlers already see the run as ended.
    m_running = false;
    emit progressChanged();
    emit finished();
}

} // namespace vesmira
