#pragma once

#include "app/ilaunchservice.h"
#include "plugins/cores/coredownloader.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QThread;

namespace vesmira {

class EmulationController;

// The application's launch service: BIOS check, core choice, the launch
// itself, and the download of a missing core with one retry of the launch.
// GUI thread only; the downloader runs on the coordinator's worker thread.
class LaunchCoordinator : public QObject, public ILaunchService
{
    Q_OBJECT
public:
    // transferTimeoutMs: see CoreDownloader::setTransferTimeout (tests shorten it).
    LaunchCoordinator(EmulationController* emu, QObject* parent = nullptr,
                      int transferTimeoutMs = CoreDownloader::defaultTransferTimeoutMs);
    ~LaunchCoordinator() override;

    void setCoresDir(const QString& dir) override;
    bool fetchingCores() const override { return m_busy; }
    int coreDone() const override { return m_done; }
    int coreTotal() const override { return m_total; }
    int missingCoreCount() const override;
    bool launchGame(const QString& path, const QString& coreId, bool ignoreBios,
                    const GameRecord& game) override;
    void downloadMissingCores() override;
    void downloadCore(const QString& fileName) override;

signals:
    void confirmLaunch(const QString& path, const QString& coreId, const QString& message);
    void errorOccurred(const QString& message);
    void statusChanged(const QString& text);
    void coreProgressChanged();
    void coresDirChanged();
    void sessionStarted(const QString& path);

private:
    void startCoreDownload(const QStringList& fileNames);
    void onDownloadFinished(int saved, int failed);
    void onProgress(int doneCount, int totalCount);
    QString targetCoresDir() const;

    EmulationController* m_emu = nullptr;
    CoreDownloader* m_downloader = nullptr;
    QThread* m_thread = nullptr;
    QString m_coresDir;
    bool m_busy = false;
    // The cores the running download could not install, and why.
    QStringList m_failedCores;
    QList<corefailure::Reason> m_failureReasons;
    bool m_pendingLaunch = false;
    QString m_pendingPath;
    QString m_pendingCoreId;
    bool m_pendingIgnoreBios = false;
    int m_done = 0;
    int m_total = 0;
};

} // namespace vesmira
