#pragma once

#include "app/app_export.h"
#include "foundation/zip.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace vesmira {

class AtomicFile;
class EmulationController;

// The object QML sees as "updates": checks the update feed (automatically
// once a day, or when asked), downloads a newer version, verifies it against
// the feed's SHA-256 digest, unpacks it, and installs it through a script
// that runs after the program has quit. GUI thread only; at most one request
// (feed or payload) is in flight. Failures reach the user as ready texts in
// checkFailed.
class VESMIRA_APP_EXPORT UpdateChecker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(bool readyToInstall READ readyToInstall NOTIFY downloadChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadChanged)
    Q_PROPERTY(bool available READ available NOTIFY resultChanged)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY resultChanged)
    Q_PROPERTY(QString notes READ notes NOTIFY resultChanged)
    Q_PROPERTY(QString pageUrl READ pageUrl NOTIFY resultChanged)
    // Why a prepared update cannot be installed by the program itself (its
    // folder cannot be written), in words; empty when it can.
    Q_PROPERTY(QString installProblem READ installProblem NOTIFY downloadChanged)
    // Host name of the update feed, shown by the settings page; empty when none is set.
    Q_PROPERTY(QString feedHost READ feedHost CONSTANT)

public:
    // Automatic checks are quiet on failure and skip a dismissed version;
    // manual ones report every outcome.
    enum Mode { Auto = 0, Manual = 1 };
    Q_ENUM(Mode)

    // Reads "checkForUpdates"; sends nothing.
    explicit UpdateChecker(QObject* parent = nullptr);
    // Aborts a request in flight without reporting it.
    ~UpdateChecker() override;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool checking() const { return m_checking; }
    bool downloading() const { return m_downloading; }
    bool readyToInstall() const { return m_readyToInstall; }
    double downloadProgress() const { return m_downloadProgress; }
    bool available() const { return m_available; }
    QString currentVersion() const;
    QString latestVersion() const { return m_latestVersion; }
    QString notes() const { return m_notes; }
    QString pageUrl() const { return m_pageUrl; }
    QString installProblem() const { return m_installProblem; }

    // A check when automatic checks are on and the last one is a day old.
    Q_INVOKABLE void autoCheck();
    // A manual check, also when automatic checks are off; ignored during a download.
    Q_INVOKABLE void checkNow();
    // Sets the latest version aside: automatic checks stay quiet about it.
    Q_INVOKABLE void dismiss();
    // Opens the payload or release address in the desktop's browser, then
    // dismisses. Only an https address, or http to this machine, is opened:
    // the feed's text must not start other handlers.
    Q_INVOKABLE void openPage();
    Q_INVOKABLE void downloadUpdate();
    Q_INVOKABLE void cancelDownload();
    // Starts the install script and quits; refused while a game runs, which the
    // caller says through playbackActive and the emulation controller (when set)
    // confirms, and when the program's folder cannot be written (installProblem).
    Q_INVOKABLE void installAndRestart(bool playbackActive = false);

    // The feed address: "VESMIRA_UPDATE_FEED" when set, else the built-in endpoint.
    static QString feedUrl();
    static QString feedHost();
    // The operating-system part of the built-in feed path.
    static QString osKey();
    static QString normalizeVersion(const QString& text);
    static bool isNewer(const QString& candidate, const QString& current);
    static bool allowedDownloadUrl(const QUrl& url, const QUrl& feedUrl);

    // A running game also blocks the install when the dialog does not say so.
    void setEmulationController(const EmulationController* emu);

    // No release comes near this; a payload that grows past it is dropped.
    static constexpr qint64 defaultPayloadLimit = qint64(1) << 30;

    // For tests: a shorter feed time-out, smaller payload and unpacked-size
    // limits, and an install that waits for another process and lands in
    // another folder than the running program's.
    void setFeedTimeout(int milliseconds) { m_feedTimeoutMs = milliseconds; }
    void setPayloadLimit(qint64 bytes) { m_payloadLimit = bytes; }
    void setUnpackLimit(qint64 bytes) { m_unpackLimit = bytes; }
    void setInstallTarget(qint64 pid, const QString& programDir);

signals:
    void enabledChanged();
    void checkingChanged();
    void downloadingChanged();
    void downloadChanged();
    void resultChanged();
    void updateAvailable();
    void upToDate();
    void checkFailed(const QString& message);

private:
    void start(Mode mode);
    void finish(QNetworkReply* reply);
    // Why a feed request failed, for a manual check.
    QString feedFailure(const QNetworkReply* reply, int status) const;
    void ensureNetwork();
    bool prepareDownloadFile(const QUrl& url);
    void receiveDownloadData(QNetworkReply* reply);
    // Why a download was stopped before its end; each of our own stops ends
    // the reply as cancelled, so the error code alone cannot tell.
    enum class DownloadStop { None, Cancelled, WriteFailed };
    void stopDownload(QNetworkReply* reply, DownloadStop why);
    QString programDir() const;
    QString installProblemNow() const;
    static bool openReleasePage(const QString& address);
    void finishDownload(QNetworkReply* reply);
    bool verifyChecksum() const;
    bool extractPayload();
    bool launchApplyHelper();
    void resetDownloadState();
    void setDownloading(bool downloading);
    static QString updatesDir();

    QNetworkAccessManager* m_nam = nullptr;
    QNetworkReply* m_reply = nullptr;
    AtomicFile* m_downloadFile = nullptr;
    Mode m_mode = Auto;
    bool m_enabled = true;
    bool m_checking = false;
    bool m_downloading = false;
    bool m_readyToInstall = false;
    bool m_available = false;
    DownloadStop m_downloadStop = DownloadStop::None;
    bool m_feedTimedOut = false;
    double m_downloadProgress = 0.0;
    QString m_latestVersion;
    QString m_notes;
    QString m_pageUrl;
    QString m_expectedSha256;
    QString m_downloadPath;
    QString m_payloadPath;
    QString m_installProblem;

    int m_feedTimeoutMs = 12000;
    qint64 m_payloadLimit = defaultPayloadLimit;
    qint64 m_unpackLimit = defaultUnpackLimit;
    qint64 m_installPid = 0;
    QString m_installDir;
    QPointer<const EmulationController> m_emulation;
};

} // namespace vesmira
