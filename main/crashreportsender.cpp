/*
 * Uploads stored crash events, with the file on disk as the record of what is still owed. New
 * events are written first and then take the same path as leftovers: read back, wrapped in an
 * envelope, posted. The set of files in flight prevents double posts and tells when the thread may
 * end. A file is deleted only after a 2xx answer.
 */
#include "main/crashreportsender.h"

#include "foundation/atomicfile.h"
#include "foundation/http.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace vesmira::crashreport {

namespace {

// A transfer stalled this long is aborted; its reply still finishes, with an error, so the file
// leaves m_inFlight and cannot hold up a waiting quit.
constexpr int transferTimeoutMs = 30000;

// The event a stored file holds; empty when it is none of ours or unreadable.
QJsonObject eventFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray content = file.readAll();
    if (path.endsWith(QLatin1String(".crash")))
        return crashEventFromReport(content);
    const QJsonDocument document = QJsonDocument::fromJson(content);
    return document.isObject() ? document.object() : QJsonObject();
}

} // namespace

CrashReportSender::CrashReportSender(const QString& folder, const Dsn& dsn) : m_folder(folder), m_dsn(dsn) {}

void CrashReportSender::sendPending()
{
    // Neither pattern matches a name ending in ".part", so a report still being written is passed
    // over.
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.event"), QStringLiteral("*.crash")},
                                                       QDir::Files, QDir::Name);
    for (const QString& name : files)
        send(m_folder + '/' + name);
}

void CrashReportSender::storeAndSend(const QString& eventId, const QByteArray& eventJson)
{
    const QString path = m_folder + '/' + eventId + QStringLiteral(".event");
    QString error;
    // The write must succeed first, since send() reads the event back from this file.
    if (!writeFileAtomically(path, eventJson, &error)) {
        emit failed(path, error);
        return;
    }
    send(path);
}

void CrashReportSender::finishAndQuit()
{
    m_quitWhenIdle = true;
    quitIfIdle();
}

void CrashReportSender::send(const QString& file)
{
    // An event just stored can also turn up in the listing of sendPending(); without this check it
    // would be posted twice.
    if (m_inFlight.contains(file))
        return;
    const QJsonObject event = eventFromFile(file);
    // An object without members counts as no report too; the file is left in place.
    if (event.isEmpty()) {
        emit failed(file, QStringLiteral("The file holds no crash report."));
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);

    QNetworkRequest request(m_dsn.envelopeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-sentry-envelope"));
    request.setHeader(QNetworkRequest::UserAgentHeader, http::userAgent());
    request.setRawHeader("X-Sentry-Auth", authHeader(m_dsn, QStringLiteral("vesmira/") +
                                                                QCoreApplication::applicationVersion()));
    // The endpoint never redirects; following one could carry the report elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMs);

    m_inFlight.insert(file);
    QNetworkReply* reply =
        m_network->post(request, buildEnvelope(event, m_dsn.text, QDateTime::currentDateTimeUtc()));
    // The lambda holds its own copy of the path, as the caller's string may be gone when the reply
    // finishes. The reply is released with deleteLater() because it is still emitting its signal
    // here.
    connect(reply, &QNetworkReply::finished, this, [this, reply, file] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        onReplyFinished(file, status,
                        reply->error() == QNetworkReply::NoError ? QString() : reply->errorString());
    });
}

void CrashReportSender::onReplyFinished(const QString& file, int status, const QString& error)
{
    m_inFlight.remove(file);
    // Without an HTTP answer the status is 0. A 302 is not followed and may carry no error, so the
    // range check is what keeps its file.
    if (error.isEmpty() && status >= 200 && status < 300) {
        QFile::remove(file);
        emit delivered(file);
    } else {
        emit failed(file, error.isEmpty() ? QStringLiteral("The endpoint answered %1.").arg(status) : error);
    }
    quitIfIdle();
}

void CrashReportSender::quitIfIdle()
{
    // With two files in flight, the first reply leaves one entry and the thread runs on; the
    // second empties the set and ends it.
    if (m_quitWhenIdle && m_inFlight.isEmpty())
        thread()->quit();
}

} // namespace vesmira::crashreport
