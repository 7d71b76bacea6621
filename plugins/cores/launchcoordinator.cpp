/*
 * Launches games on the GUI thread and fetches a missing core first when one is needed.
 * launchGame() either starts the game or stores the request and queues a download on the worker;
 * onDownloadFinished() then repeats the stored request or reports why it cannot. m_busy admits one
 * download at a time, from startCoreDownload() until the finished signal arrives. Worker results
 * come back through queued connections, so the members need no mutex.
 */
#include "plugins/cores/launchcoordinator.h"

#include "core/coreregistry.h"
#include "core/coreresolver.h"
#include "foundation/paths.h"
#include "foundation/threadstop.h"
#include "library/bios.h"
#include "library/gamerecord.h"
#include "play/emulationcontroller.h"
#include "plugins/cores/coredownloader.h"
#include "plugins/cores/coresources.h"

#include <QFileInfo>
#include <QThread>

namespace vesmira {

namespace {

constexpr int shutdownWaitMs = 3000;

} // namespace

// The downloader gets no parent because an object with a parent cannot be moved to another thread;
// the thread's finished signal deletes it instead.
LaunchCoordinator::LaunchCoordinator(EmulationController* emulation, QObject* parent, int transferTimeoutMs)
    : QObject(parent), m_emu(emulation), m_downloader(new CoreDownloader), m_thread(new QThread(this))
{
    // A queued connection copies its arguments into an event, which needs the type registered.
    qRegisterMetaType<corefailure::Reason>("vesmira::corefailure::Reason");
    // A direct call is fine only here, before the downloader moves to its thread; later calls go
    // through invokeMethod().
    m_downloader->setTransferTimeout(transferTimeoutMs);
    m_downloader->moveToThread(m_thread);
    connect(m_thread, &QThread::started, m_downloader, &CoreDownloader::initialize);
    connect(m_thread, &QThread::finished, m_downloader, &QObject::deleteLater);
    connect(m_downloader, &CoreDownloader::progress, this, &LaunchCoordinator::onProgress,
            Qt::QueuedConnection);
    connect(m_downloader, &CoreDownloader::statusChanged, this, &LaunchCoordinator::statusChanged,
            Qt::QueuedConnection);
    connect(
        m_downloader, &CoreDownloader::coreFailed, this,
        [this](const QString& fileName, corefailure::Reason reason) {
            // Both lists grow together, so equal indexes belong to the same failure. Queued like
            // finished, a failure emitted before it is recorded before onDownloadFinished() runs.
            m_failedCores << fileName;
            m_failureReasons << reason;
        },
        Qt::QueuedConnection);
    connect(m_downloader, &CoreDownloader::finished, this, &LaunchCoordinator::onDownloadFinished,
            Qt::QueuedConnection);
    m_thread->start(QThread::InheritPriority);
}

LaunchCoordinator::~LaunchCoordinator()
{
    // A worker stuck in a system call is left behind rather than holding the
    // program's end; the downloader goes with its thread if that ever ends.
    stopThread(m_thread, shutdownWaitMs, "The core download");
}

QString LaunchCoordinator::targetCoresDir() const
{
    return m_coresDir.isEmpty() ? paths::defaultCoresDir() : m_coresDir;
}

void LaunchCoordinator::setCoresDir(const QString& dir)
{
    // May be empty, which selects the default folder in targetCoresDir(). The emulation gets the
    // value as given, the worker the resolved folder.
    m_coresDir = dir;
    if (m_emu)
        m_emu->setCoresDir(dir);
    // The folder is known from the start: what an install cut off by a kill
    // left in it goes now, on the worker, not at the next download.
    QMetaObject::invokeMethod(m_downloader, "removeLeftovers", Qt::QueuedConnection,
                              Q_ARG(QString, targetCoresDir()));
}

int LaunchCoordinator::missingCoreCount() const
{
    int missing = 0;
    // Counts libraries, not table entries: two cores sharing one missing file add 1.
    for (const CoreDescriptor& core : CoreRegistry::uniqueByFileBase()) {
        if (!QFileInfo::exists(CoreRegistry::resolveCorePath(m_coresDir, core)))
            ++missing;
    }
    return missing;
}

// True means the game was started by this very call. False also covers a BIOS question put to the
// user, a download now under way and a launch the emulation refused.
bool LaunchCoordinator::launchGame(const QString& path, const QString& coreId, bool ignoreBios,
                                   const GameRecord& game)
{
    if (!m_emu)
        return false;
    if (!ignoreBios && !game.path.isEmpty() && bios::find(game.system) && !bios::present(game.system)) {
        // The launch is dropped here, not stored; going ahead takes a new call with ignoreBios
        // set.
        emit confirmLaunch(path, coreId, bios::warning(game.system));
        return false;
    }

    QString chosenCore = coreId;
    // If no core matches the ROM either, the id stays empty and is passed on that way.
    if (chosenCore.isEmpty()) {
        if (const CoreDescriptor* core = CoreRegistry::coreForRom(path))
            chosenCore = core->id;
    }

    const QString missing = CoreResolver::missingFile(path, chosenCore, targetCoresDir());
    if (missing.isEmpty()) {
        if (!m_emu->launch(path, chosenCore))
            return false;
        emit sessionStarted(path);
        // Drops only the last suffix: "/roms/Game v1.2.sfc" shows as "Playing Game v1.2".
        emit statusChanged(QStringLiteral("Playing %1").arg(QFileInfo(path).completeBaseName()));
        return true;
    }
    // Checked before the pending fields are written, so a second request cannot replace the launch
    // the running download is for.
    if (m_busy) {
        emit statusChanged(QStringLiteral("A core download is already in progress\u2026"));
        return false;
    }
    m_pendingLaunch = true;
    m_pendingPath = path;
    m_pendingCoreId = chosenCore;
    m_pendingIgnoreBios = ignoreBios;
    startCoreDownload({missing});
    return false;
}

void LaunchCoordinator::downloadMissingCores()
{
    // An empty list stands for the missing cores; startCoreDownload() then takes its total from
    // missingCoreCount().
    startCoreDownload({});
}

void LaunchCoordinator::downloadCore(const QString& fileName)
{
    // Reachable from QML: only a library file of the core table may be
    // fetched and written into the cores folder.
    if (!coresources::isCoreFileName(fileName))
        return;
    startCoreDownload({fileName});
}

void LaunchCoordinator::startCoreDownload(const QStringList& fileNames)
{
    if (m_busy || !m_downloader)
        return;
    m_busy = true;
    // Cleared per download, since onDownloadFinished() judges the outcome by these lists.
    m_failedCores.clear();
    m_failureReasons.clear();
    m_done = 0;
    // A first estimate, so that progress reads 0 of 3 for three missing cores at once;
    // onProgress() replaces it with the worker's figures.
    m_total = fileNames.isEmpty() ? missingCoreCount() : int(fileNames.size());
    emit coreProgressChanged();

    // The settings store is read here, on the GUI thread; the worker gets the
    // sources ahead of the job through the same queue.
    QMetaObject::invokeMethod(m_downloader, "setSources", Qt::QueuedConnection,
                              Q_ARG(QStringList, coresources::sourcesFromSettings()));
    QMetaObject::invokeMethod(m_downloader, "downloadNamed", Qt::QueuedConnection,
                              Q_ARG(QString, targetCoresDir()), Q_ARG(QStringList, fileNames));
}

void LaunchCoordinator::onProgress(int doneCount, int totalCount)
{
    m_done = doneCount;
    m_total = totalCount;
    emit coreProgressChanged();
}

void LaunchCoordinator::onDownloadFinished(int saved, int failed)
{
    // Cleared before the signals and the retry: listeners then read fetchingCores() as false, and
    // launchGame() is not turned away as busy.
    m_busy = false;
    emit coreProgressChanged();
    emit coresDirChanged();
    const bool tooSlow = m_failureReasons.contains(corefailure::Reason::TooSlow);
    if (failed <= 0)
        emit statusChanged(QStringLiteral("Downloaded %1 core(s)").arg(saved));
    else
        emit statusChanged(QStringLiteral("Downloaded %1 core(s), %2 failed").arg(saved).arg(failed) +
                           (tooSlow ? QStringLiteral(" \u2014 the server was too slow") : QString()));
    if (!m_pendingLaunch) {
        // Started from the cores page, whose dialog hides the status line:
        // what failed, and why, goes to the toast above it.
        if (!m_failedCores.isEmpty())
            emit errorOccurred(
                corefailure::downloadMessage(m_failedCores, m_failureReasons, targetCoresDir()));
        return;
    }
    // Copied and cleared before the retry, because launchGame() may fill these fields again.
    const QString path = m_pendingPath;
    const QString coreId = m_pendingCoreId;
    const bool ignoreBios = m_pendingIgnoreBios;
    m_pendingLaunch = false;
    m_pendingPath.clear();
    m_pendingCoreId.clear();
    if (saved < 1) {
        // TooSlow wins wherever it stands in the list, otherwise the first failure counts:
        // NotOffered then TooSlow gives TooSlow, NotOffered then Connection gives NotOffered.
        // Connection stands in when no failure was recorded.
        const corefailure::Reason reason = tooSlow
                                               ? corefailure::Reason::TooSlow
                                               : m_failureReasons.value(0, corefailure::Reason::Connection);
        emit errorOccurred(corefailure::launchMessage(reason, targetCoresDir()));
        return;
    }
    // Only the path is known here and the system stays empty. The BIOS question was settled before
    // the request was stored.
    GameRecord retry;
    retry.path = path;
    ILaunchService* service = this;
    service->launchGame(path, coreId, ignoreBios, retry);
}

} // namespace vesmira
