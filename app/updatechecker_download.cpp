// The second half of the update checker: fetching the payload into the
// updates folder, checking it against the feed's digest, unpacking it and
// handing it to the install script.

#include "app/updatechecker.h"

#include "app/updatefeed.h"
#include "app/updateinstaller.h"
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
    if (m_downloadFile) {
        m_downloadFile->close();
        delete m_downloadFile;
        m_downloadFile = nullptr;
    }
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
    m_downloadWriteFailed = false;
    emit downloadChanged();

    QNetworkReply* reply = http::get(m_nam, http::getRequest(url));
    m_reply = reply;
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
    m_downloadPath = folder + QLatin1Char('/') + updatefeed::downloadFileName(url);
    const QString partPath = m_downloadPath + QStringLiteral(".part");
    QFile::remove(partPath);
    QFile::remove(m_downloadPath);
    m_downloadFile = new QFile(partPath, this);
    return m_downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void UpdateChecker::receiveDownloadData(QNetworkReply* reply)
{
    if (reply != m_reply || !m_downloadFile || m_downloadWriteFailed || !reply->isOpen())
        return;
    const QByteArray data = reply->readAll();
    if (m_downloadFile->write(data) != data.size()) {
        // A full disk: stop fetching what cannot be kept.
        m_downloadWriteFailed = true;
        reply->abort();
    }
}

void UpdateChecker::cancelDownload()
{
    if (m_downloading && m_reply)
        m_reply->abort();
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
    if (m_downloadFile) {
        // The file buffers what it was given; a full disk may show only now.
        if (!m_downloadFile->flush())
            m_downloadWriteFailed = true;
        m_downloadFile->close();
    }
    setDownloading(false);

    const QString partPath = m_downloadPath + QStringLiteral(".part");
    if (m_downloadWriteFailed) {
        QFile::remove(partPath);
        resetDownloadState();
        emit checkFailed(tr("Could not save the update."));
        return;
    }
    if (error != QNetworkReply::NoError || status >= 400) {
        QFile::remove(partPath);
        resetDownloadState();
        if (error != QNetworkReply::OperationCanceledError)
            emit checkFailed(tr("Could not download the update."));
        return;
    }

    delete m_downloadFile;
    m_downloadFile = nullptr;
    QFile::remove(m_downloadPath);
    if (!QFile::rename(partPath, m_downloadPath)) {
        QFile::remove(partPath);
        resetDownloadState();
        emit checkFailed(tr("Could not save the update."));
        return;
    }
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
    emit downloadChanged();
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
    if (!extractZip(m_downloadPath, target))
        return false;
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
    if (launchApplyHelper()) {
        dismiss();
        QCoreApplication::quit();
        return;
    }
    if (!m_downloadPath.isEmpty() && QFileInfo::exists(m_downloadPath))
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_downloadPath));
    else if (!m_pageUrl.isEmpty())
        QDesktopServices::openUrl(QUrl(m_pageUrl, QUrl::TolerantMode));
    emit checkFailed(tr("Could not replace the running app. The downloaded file was opened instead."));
}

bool UpdateChecker::launchApplyHelper()
{
    const qint64 pid = m_installPid > 0 ? m_installPid : QCoreApplication::applicationPid();
    const QString folder = updatesDir();
    QDir().mkpath(folder);
    const QString programDir = m_installDir.isEmpty() ? QCoreApplication::applicationDirPath() : m_installDir;
    if (m_payloadPath.isEmpty() || !QFileInfo::exists(m_payloadPath) || programDir.isEmpty())
        return false;
    // Only an unpacked program folder can be installed here; an installer
    // made for another system is left to the user.
    if (!QFileInfo(m_payloadPath).isDir())
        return false;
    const QString script = folder + QStringLiteral("/apply.sh");
    if (!updateinstall::writeScript(script))
        return false;
    return updateinstall::startScript(script, pid, m_payloadPath, programDir);
}

} // namespace vesmira
