#include "plugins/metadata/metadatacoordinator.h"

#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "library/selectedgame.h"
#include "plugins/metadata/metadatafetcher.h"
#include "plugins/metadata/metadataserver.h"

#include <QThread>

namespace vesmira {

namespace {

constexpr unsigned long shutdownWaitMs = 3000;
constexpr int flushDelayMs = 200;

} // namespace

MetadataCoordinator::MetadataCoordinator(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<GameMetadata>("vesmira::GameMetadata");
    const QString base = metadata::baseFromSettings();
    if (base.isEmpty())
        qWarning("The metadata server setting is not an https address; metadata downloads are off");
    workerThread = new QThread(this);
    fetcher = new MetadataFetcher(base);
    fetcher->moveToThread(workerThread);
    connect(workerThread, &QThread::started, fetcher, &MetadataFetcher::initialize);
    connect(workerThread, &QThread::finished, fetcher, &QObject::deleteLater);
    connect(fetcher, &MetadataFetcher::metadataSaved, this, &MetadataCoordinator::onMetadataSaved,
            Qt::QueuedConnection);
    connect(fetcher, &MetadataFetcher::queueStarted, this, &MetadataCoordinator::onQueueStarted,
            Qt::QueuedConnection);
    connect(fetcher, &MetadataFetcher::progress, this, &MetadataCoordinator::onProgress,
            Qt::QueuedConnection);
    connect(fetcher, &MetadataFetcher::queueFinished, this, &MetadataCoordinator::onQueueFinished,
            Qt::QueuedConnection);
    flushTimer.setInterval(flushDelayMs);
    flushTimer.setSingleShot(true);
    connect(&flushTimer, &QTimer::timeout, this, &MetadataCoordinator::flushRequested);
    workerThread->start(QThread::InheritPriority);
}

MetadataCoordinator::~MetadataCoordinator()
{
    // The fetcher is deleted only once its thread has finished, so it is
    // still there to be told.
    fetcher->requestStop();
    workerThread->quit();
    if (!workerThread->wait(shutdownWaitMs)) {
        // A database file is still being parsed; that ends in bounded time,
        // and a running thread must never be destroyed.
        qWarning("Waiting for the metadata worker to stop");
        workerThread->wait();
    }
}

void MetadataCoordinator::fetchMissingMetadata(const QList<GameRecord>& games)
{
    if (running || !fetcher)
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
    running = true;
    done = 0;
    total = int(paths.size());
    emit progressChanged();
    QMetaObject::invokeMethod(fetcher, "fetchMissing", Qt::QueuedConnection, Q_ARG(QStringList, paths),
                              Q_ARG(QStringList, titles), Q_ARG(QStringList, systemIds),
                              Q_ARG(QStringList, crcs));
}

void MetadataCoordinator::applyPending(GameLibrary* library, GameListModel* model, SelectedGame* selected)
{
    if (pending.isEmpty())
        return;
    const QList<GameMetadata> batch = std::exchange(pending, {});
    // One commit for the batch instead of one per game.
    const bool grouped = library && library->beginTransaction();
    for (const GameMetadata& meta : batch) {
        if (library)
            library->setMetadata(meta);
        if (model)
            model->updateMetadata(meta);
        if (selected && library && selected->path() == meta.path)
            selected->load(library->gameByPath(meta.path));
    }
    if (grouped)
        library->commitTransaction();
    emit applied();
}

void MetadataCoordinator::onMetadataSaved(const GameMetadata& meta)
{
    pending.append(meta);
    if (!flushTimer.isActive())
        flushTimer.start();
}

void MetadataCoordinator::onQueueStarted(int count)
{
    running = true;
    done = 0;
    total = count;
    emit progressChanged();
}

void MetadataCoordinator::onProgress(int doneCount, int totalCount)
{
    done = doneCount;
    total = totalCount;
    emit progressChanged();
}

void MetadataCoordinator::onQueueFinished()
{
    running = false;
    emit progressChanged();
    emit finished();
}

} // namespace vesmira
