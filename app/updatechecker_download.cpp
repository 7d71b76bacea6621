// The second half of the update checker: fetching the payload into the
// updates folder, checking it against the feed's digest, unpacking it and
// handing it to the install script.

#include "app/updatechecker.h"

#include "app/updatefeed.h"
#include "app/updateinstaller.h"
#include "foundation/atomicfile.h"
#include "foundation/http.h"
#include "foundation/paths.h"
#include "foundation/zip.h"
#include "play/emulationcontroller.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace vesmira {

namespace {

// What the network may hold for us before we take it; the rest waits in the
// socket, so a payload never sits in memory whole.
constexpr qint64 replyBufferBytes = 1 << 20;

// A download cut off by a crash or a kill leaves the writer's hidden
// temporary file ("." + name + "." + seven characters) beside the payload;
// only one download runs at a time, so any such file is a leftover.
void removeLeftoverTemporaries(const QString& folder, const QString& name)
{
    const QString prefix = QLatin1Char('.') + name + QLatin1Char('.');
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.size() == prefix.size() + 7 && entry.startsWith(prefix))
            QFile::remove(dir.filePath(entry));
    }
}

} // namespace

QString UpdateChecker::updatesDir()
{
    return paths::userDataDir() + QStringLiteral("/updates");
}

void UpdateChecker::setDownloading(bool downloading)
{
    if (downloading == m_downloading)
        return;
    m_downloading = downloading;
    emit downloadingChanged();
}

void UpdateChecker::resetDownloadState()
{
    m_readyToInstall = false;
    m_downloadProgress = 0.0;
    m_downloadPath.clear();
    m_payloadPath.clear();
    m_installProblem.clear();
    // Deleting the writer drops what it wrote; the old file stays as it was.
    delete m_downloadFile;
    m_downloadFile = nullptr;
    emit downloadChanged();
}

void UpdateChecker::downloadUpdate()
{
    if (!m_available || m_checking || m_downloading || m_pageUrl.isEmpty())
        return;
    const QUrl url(m_pageUrl, QUrl::TolerantMode);
    if (!allowedDownloadUrl(url, QUrl(feedUrl(), QUrl::TolerantMode))) {
        emit checkFailed(tr("Update download URL is not allowed."));
        return;
    }
    ensureNetwork();
    if (!prepareDownloadFile(url)) {
        emit checkFailed(tr("Could not create the update download file."));
        resetDownloadState();
        return;
    }

    setDownloading(true);
    m_downloadProgress = 0.0;
    m_readyToInstall = false;
    m_downloadStop = DownloadStop::None;
    emit downloadChanged();

    // A size announced beyond the limit is refused before it is fetched, and
    // a payload that grows past it is cut off.
    QNetworkReply* reply = http::get(m_nam, http::getRequest(url), m_payloadLimit);
    m_reply = reply;
    reply->setReadBufferSize(replyBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receiveDownloadData(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (reply != m_reply)
            return;
        if (total > 0)
            m_downloadProgress = double(received) / double(total);
        emit downloadChanged();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishDownload(reply); });
}

bool UpdateChecker::prepareDownloadFile(const QUrl& url)
{
    const QString folder = updatesDir();
    QDir().mkpath(folder);
    const QString name = updatefeed::downloadFileName(url);
    m_downloadPath = folder + QLatin1Char('/') + name;
    // Earlier versions wrote the running download to name + ".part".
    QFile::remove(m_downloadPath + QStringLiteral(".part"));
    removeLeftoverTemporaries(folder, name);
    QFile::remove(m_downloadPath);
    // The payload is written as it arrives and appears under its name only
    // once it is whole.
    m_downloadFile = new AtomicFile(m_downloadPath);
    if (!m_downloadFile->open()) {
        qWarning().noquote() << "Could not create the update download:" << m_downloadFile->errorString();
        return false;
    }
    return true;
}

void UpdateChecker::stopDownload(QNetworkReply* reply, DownloadStop why)
{
    // Aborting finishes the reply at once: the reason must be known by then.
    m_downloadStop = why;
    reply->abort();
}

void UpdateChecker::receiveDownloadData(QNetworkReply* reply)
{
    if (reply != m_reply || !m_downloadFile || m_downloadStop != DownloadStop::None || !reply->isOpen())
        return;
    if (!m_downloadFile->write(reply->readAll())) {
        // A full disk: stop fetching what cannot be kept.
        qWarning().noquote() << "Could not save the update:" << m_downloadFile->errorString();
        stopDownload(reply, DownloadStop::WriteFailed);
    }
}

void UpdateChecker::cancelDownload()
{
    if (m_downloading && m_reply)
        stopDownload(m_reply, DownloadStop::Cancelled);
}

void UpdateChecker::finishDownload(QNetworkReply* reply)
{
    if (reply != m_reply) {
        reply->deleteLater();
        return;
    }
    receiveDownloadData(reply);
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    reply->deleteLater();
    setDownloading(false);

    if (m_downloadStop == DownloadStop::WriteFailed) {
        resetDownloadState();
        emit checkFailed(tr("Could not save the update."));
        return;
    }
    if (http::endedTooLarge(reply)) {
        qWarning("The update download was larger than %lld bytes; it was dropped", m_payloadLimit);
        resetDownloadState();
        emit checkFailed(tr("Could not download the update."));
        return;
    }
    if (error != QNetworkReply::NoError || status >= 400) {
        resetDownloadState();
        if (m_downloadStop == DownloadStop::Cancelled)
            return;
        // The payload's digest would fail too, but that would blame the file.
        if (error == QNetworkReply::RemoteHostClosedError)
            emit checkFailed(tr("The update download was cut short. Check your connection and try again."));
        else
            emit checkFailed(tr("Could not download the update."));
        return;
    }

    const bool saved = m_downloadFile && m_downloadFile->commit();
    if (!saved) {
        if (m_downloadFile)
            qWarning().noquote() << "Could not save the update:" << m_downloadFile->errorString();
        resetDownloadState();
        emit checkFailed(tr("Could not save the update."));
        return;
    }
    delete m_downloadFile;
    m_downloadFile = nullptr;
    if (!verifyChecksum()) {
        QFile::remove(m_downloadPath);
        resetDownloadState();
        emit checkFailed(tr("Update file failed the checksum check."));
        return;
    }
    m_downloadProgress = 1.0;
    if (!extractPayload()) {
        resetDownloadState();
        emit checkFailed(
            tr("Could not prepare the update. Download the installer from the website instead."));
        return;
    }
    m_readyToInstall = true;
    // Said before the user asks to install, so the dialog can tell them.
    m_installProblem = installProblemNow();
    emit downloadChanged();
}

QString UpdateChecker::installProblemNow() const
{
    QString reason;
    const QString folder = updateinstall::unwritableFolder(programDir(), &reason);
    if (folder.isEmpty())
        return {};
    qWarning().noquote() << "The update cannot be installed here:" << folder
                         << "cannot be written:" << reason;
    return tr("Vesmira cannot write to %1, so it cannot install the update itself. Install it by hand from "
              "the downloaded file.")
        .arg(QDir::toNativeSeparators(folder));
}

bool UpdateChecker::verifyChecksum() const
{
    // Without a digest from the feed nothing vouches for the file.
    if (m_expectedSha256.isEmpty())
        return false;
    QFile file(m_downloadPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return false;
    return QString::fromLatin1(hash.result().toHex()) == m_expectedSha256;
}

bool UpdateChecker::extractPayload()
{
    m_payloadPath.clear();
    if (!m_downloadPath.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        m_payloadPath = m_downloadPath;
        return true;
    }
    const QString target = updatesDir() + QStringLiteral("/pending");
    QDir(target).removeRecursively();
    QString why;
    if (!extractZip(m_downloadPath, target, m_unpackLimit, &why)) {
        qWarning().noquote() << "Could not unpack the update" << m_downloadPath << why;
        // What a refused archive wrote before it was stopped is of no use.
        QDir(target).removeRecursively();
        return false;
    }
    m_payloadPath = updateinstall::findAppDir(target);
    if (m_payloadPath.isEmpty())
        return false;
    return updateinstall::makeExecutable(m_payloadPath + QLatin1Char('/') + updateinstall::programFileName());
}

void UpdateChecker::installAndRestart(bool playbackActive)
{
    if (!m_readyToInstall)
        return;
    if (playbackActive || (m_emulation && m_emulation->running())) {
        emit checkFailed(tr("Quit the game before installing the update."));
        return;
    }
    // Checked again right before quitting: the program only quits when the
    // script can put the new version in place, or the old one back.
    const QString problem = installProblemNow();
    if (problem != m_installProblem) {
        m_installProblem = problem;
        emit downloadChanged();
    }
    if (problem.isEmpty() && launchApplyHelper()) {
        dismiss();
        QCoreApplication::quit();
        return;
    }
    if (!m_downloadPath.isEmpty() && QFileInfo::exists(m_downloadPath))
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_downloadPath));
    else if (!m_pageUrl.isEmpty())
        openReleasePage(m_pageUrl);
    emit checkFailed(tr("Could not replace the running app. The downloaded file was opened instead."));
}

QString UpdateChecker::programDir() const
{
    return m_installDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_installDir;
}

bool UpdateChecker::launchApplyHelper()
{
    const qint64 pid = m_installPid > 0 ? m_installPid : QCoreApplication::applicationPid();
    const QString folder = updatesDir();
    QDir().mkpath(folder);
    const QString target = programDir();
    if (m_payloadPath.isEmpty() || !QFileInfo::exists(m_payloadPath) || target.isEmpty())
        return false;
    // Only an unpacked program folder can be installed here; an installer
    // made for another system is left to the user.
    if (!QFileInfo(m_payloadPath).isDir())
        return false;
    const QString script = folder + QStringLiteral("/apply.sh");
    if (!updateinstall::writeScript(script))
        return false;
    // The previous attempt's log goes, so the log always tells of this one.
    QFile::remove(folder + QLatin1Char('/') + updateinstall::logFileName());
    return updateinstall::startScript(script, pid, m_payloadPath, target);
}

} // namespace vesmira
