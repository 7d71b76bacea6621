#include "app/updatechecker.h"
#include "foundation/appidentity.h"

#include "app/settingskeys.h"
#include "app/updatefeed.h"
#include "foundation/atomicfile.h"
#include "foundation/http.h"
#include "foundation/settingswrite.h"
#include "play/emulationcontroller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSysInfo>
#include <QTimer>

// The host of the built-in update feed, also accepted as download host. A
// deployment sets it at build time (the CMake setting of the same name);
// without one, only "VESMIRA_UPDATE_FEED" gives a feed, so no build ever
// trusts a host nobody configured.
#ifndef VESMIRA_UPDATE_FEED_HOST
#define VESMIRA_UPDATE_FEED_HOST ""
#endif

namespace vesmira {

namespace {

// Every access opens the store anew: other objects write the same store.
QVariant readSetting(const QString& key, const QVariant& fallback = {})
{
    return settingValue(QSettings(appidentity::organization(), appidentity::application()), key, fallback);
}

void writeSetting(const QString& key, const QVariant& value)
{
    writeSettings({{key, value}});
}

QString builtInFeedHost()
{
    return QStringLiteral(VESMIRA_UPDATE_FEED_HOST);
}

} // namespace

bool UpdateChecker::openReleasePage(const QString& address)
{
    // The address comes from the feed; a file, share or custom scheme would
    // make the desktop open or run something other than a web page.
    const QUrl url(address, QUrl::TolerantMode);
    if (!http::isAllowedSource(url)) {
        qWarning().noquote() << "Not opening the release page" << url.toString(QUrl::RemoveUserInfo)
                             << "- it is not an https address";
        return false;
    }
    return QDesktopServices::openUrl(url);
}

QString UpdateChecker::feedHost()
{
    return QUrl(feedUrl()).host();
}

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent)
{
    m_enabled = readSetting(settingskeys::checkForUpdates(), true).toBool();
}

UpdateChecker::~UpdateChecker()
{
    if (m_reply) {
        // Nothing may answer for a request the program is leaving behind.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    delete m_downloadFile;
    m_downloadFile = nullptr;
}

void UpdateChecker::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    writeSetting(settingskeys::checkForUpdates(), enabled);
    emit enabledChanged();
}

QString UpdateChecker::currentVersion() const
{
    return QCoreApplication::applicationVersion();
}

void UpdateChecker::setEmulationController(const EmulationController* emu)
{
    m_emulation = emu;
}

void UpdateChecker::setInstallTarget(qint64 pid, const QString& programDir)
{
    m_installPid = pid;
    m_installDir = programDir;
}

QString UpdateChecker::feedUrl()
{
    const QByteArray configured = qgetenv("VESMIRA_UPDATE_FEED");
    if (!configured.isEmpty())
        return QString::fromUtf8(configured);
    return QStringLiteral("https://%1/updates/vesmira/%2/latest.json").arg(builtInFeedHost(), osKey());
}

QString UpdateChecker::osKey()
{
#ifdef Q_OS_WIN
    return QStringLiteral("win");
#else
    return QStringLiteral("linux");
#endif
}

QString UpdateChecker::normalizeVersion(const QString& text)
{
    return updatefeed::normalizeVersion(text);
}

bool UpdateChecker::isNewer(const QString& candidate, const QString& current)
{
    return updatefeed::isNewer(candidate, current);
}

bool UpdateChecker::allowedDownloadUrl(const QUrl& url, const QUrl& feedUrl)
{
    return updatefeed::allowedDownloadUrl(url, feedUrl, builtInFeedHost());
}

void UpdateChecker::autoCheck()
{
    if (!m_enabled || m_checking || m_downloading)
        return;
    const QDateTime last = readSetting(settingskeys::updateLastCheck()).toDateTime();
    // A time in the future counts as recent: a clock set back never causes a check per start.
    if (last.isValid() && last.secsTo(QDateTime::currentDateTimeUtc()) < 86400)
        return;
    start(Auto);
}

void UpdateChecker::checkNow()
{
    if (m_downloading)
        return;
    start(Manual);
}

void UpdateChecker::dismiss()
{
    if (m_latestVersion.isEmpty())
        return;
    writeSetting(settingskeys::updateDismissedVersion(), m_latestVersion);
}

void UpdateChecker::openPage()
{
    if (m_pageUrl.isEmpty())
        return;
    openReleasePage(m_pageUrl);
    dismiss();
}

void UpdateChecker::ensureNetwork()
{
    if (!m_nam)
        m_nam = new QNetworkAccessManager(this);
}

void UpdateChecker::start(Mode mode)
{
    if (m_checking || m_downloading)
        return;
    ensureNetwork();
    m_mode = mode;
    m_checking = true;
    emit checkingChanged();
    resetDownloadState();

    const QUrl url(feedUrl(), QUrl::TolerantMode);
    if (!updatefeed::usableFeedUrl(url)) {
        m_checking = false;
        emit checkingChanged();
        if (mode == Manual)
            emit checkFailed(tr("Update feed URL is invalid."));
        return;
    }

    // An answer larger than any feed, announced or sent, ends the request.
    QNetworkReply* reply = http::get(m_nam, http::getRequest(url), updatefeed::maxFeedBytes);
    m_reply = reply;
    m_feedTimedOut = false;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    // The reply is the timer's context: a reply gone before the time-out
    // takes its timer with it, so no later request can be aborted by mistake.
    QTimer::singleShot(m_feedTimeoutMs, reply, [this, reply] {
        if (m_reply != reply)
            return;
        m_feedTimedOut = true;
        reply->abort();
    });
}

void UpdateChecker::finish(QNetworkReply* reply)
{
    if (reply != m_reply) {
        reply->deleteLater();
        return;
    }
    m_reply = nullptr;
    m_checking = false;
    emit checkingChanged();
    writeSetting(settingskeys::updateLastCheck(), QDateTime::currentDateTimeUtc());

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    // An aborted reply is closed; only a whole answer has a body worth reading.
    const QByteArray body = error == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();

    if (error != QNetworkReply::NoError || status >= 400) {
        m_available = false;
        emit resultChanged();
        if (m_mode == Manual)
            emit checkFailed(feedFailure(reply, status));
        return;
    }

    const updatefeed::Release release = updatefeed::parseFeed(body, QSysInfo::buildCpuArchitecture());
    m_latestVersion = release.version;
    m_notes = release.notes;
    m_pageUrl = release.payloadUrl;
    m_expectedSha256 = release.sha256;

    if (m_latestVersion.isEmpty()) {
        m_available = false;
        emit resultChanged();
        if (m_mode == Manual)
            emit checkFailed(tr("Update feed is missing a version."));
        return;
    }

    m_available = isNewer(m_latestVersion, currentVersion());
    emit resultChanged();
    if (m_available) {
        if (m_mode == Auto &&
            readSetting(settingskeys::updateDismissedVersion()).toString() == m_latestVersion)
            return;
        emit updateAvailable();
    } else if (m_mode == Manual) {
        emit upToDate();
    }
}

QString UpdateChecker::feedFailure(const QNetworkReply* reply, int status) const
{
    const QString failed = tr("Could not check for updates.") + QLatin1Char(' ');
    if (m_feedTimedOut)
        return failed + tr("The update server did not answer in time. Try again later.");
    switch (http::failureOf(reply)) {
    case http::Failure::Unreachable:
        return failed + tr("The update server cannot be reached. Check your internet connection.");
    case http::Failure::TooLarge:
        return failed + tr("The update server sent far more than an update feed holds.");
    case http::Failure::ServerError:
        return failed + tr("The update server answered with error %1. Try again later.").arg(status);
    case http::Failure::RefusedRedirect:
        return failed + tr("The update feed was sent on to an address that is not allowed.");
    default:
        qWarning().noquote() << "The update check failed:" << reply->errorString();
        return failed + tr("The connection to the update server failed. Try again later.");
    }
}

} // namespace vesmira
