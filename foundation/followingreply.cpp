#include "foundation/followingreply.h"

#include "foundation/http.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QTimer>

namespace vesmira::http {

namespace {

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Two spellings of one address are one hop of a loop.
QUrl hopKey(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveFragment | QUrl::NormalizePathSegments);
}

} // namespace

FollowingReply::FollowingReply(QNetworkAccessManager* nam, const QNetworkRequest& request, int rateWindowMs)
    : QNetworkReply(nam), m_nam(nam), m_request(request)
{
    setRequest(request);
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_visited.insert(hopKey(request.url()));
    if (rateWindowMs > 0) {
        m_minBytesPerWindow = slowestUsefulRate * rateWindowMs / 1000;
        m_window = new QTimer(this);
        m_window->setInterval(rateWindowMs);
        connect(m_window, &QTimer::timeout, this, &FollowingReply::checkRate);
        m_window->start();
    }
    startHop(request.url());
}

FollowingReply::~FollowingReply()
{
    // Later, not now: when the manager itself is being deleted, it still
    // holds the hop in its list and deletes it next.
    if (m_hop) {
        m_hop->disconnect(this);
        m_hop->deleteLater();
    }
}

void FollowingReply::startHop(const QUrl& url)
{
    QNetworkRequest hop = m_request;
    hop.setUrl(url);
    hop.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    setUrl(url);
    m_hopIsFinal = false;
    m_hopBytes = 0;
    m_hop = m_nam->get(hop);
    if (m_readBufferSize > 0)
        m_hop->setReadBufferSize(m_readBufferSize);
    connect(m_hop, &QNetworkReply::metaDataChanged, this, &FollowingReply::onHopMetaData);
    connect(m_hop, &QNetworkReply::readyRead, this, [this] {
        if (m_hopIsFinal)
            emit readyRead();
    });
    connect(m_hop, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        m_hopBytes = received;
        if (m_hopIsFinal)
            emit downloadProgress(received, total);
    });
    connect(m_hop, &QNetworkReply::finished, this, &FollowingReply::onHopFinished);
}

bool FollowingReply::hopIsRedirect() const
{
    return isRedirectStatus(m_hop->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) &&
           m_hop->hasRawHeader("Location");
}

void FollowingReply::onHopMetaData()
{
    // A redirect's own body is never wanted: the next hop starts at once.
    if (hopIsRedirect()) {
        followRedirect();
        return;
    }
    adoptHopMetaData();
    emit metaDataChanged();
}

void FollowingReply::adoptHopMetaData()
{
    m_hopIsFinal = true;
    for (const QNetworkRequest::Attribute attribute :
         {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
          QNetworkRequest::ConnectionEncryptedAttribute, QNetworkRequest::Http2WasUsedAttribute,
          QNetworkRequest::OriginalContentLengthAttribute})
        setAttribute(attribute, m_hop->attribute(attribute));
    for (const QNetworkReply::RawHeaderPair& header : m_hop->rawHeaderPairs())
        setRawHeader(header.first, header.second);
}

void FollowingReply::followRedirect()
{
    const QUrl from = m_hop->url();
    const QUrl to = from.resolved(QUrl::fromEncoded(m_hop->rawHeader("Location")));
    QNetworkReply* done = m_hop;
    m_hop = nullptr;
    done->disconnect(this);
    done->abort();
    done->deleteLater();
    m_earlierBytes += m_hopBytes;
    m_hopBytes = 0;

    NetworkError code = NoError;
    const QString why = refusal(from, to, &code);
    if (!why.isEmpty()) {
        qWarning().noquote() << "Refused a redirect from" << from.toString(QUrl::RemoveUserInfo) << "to"
                             << to.toString(QUrl::RemoveUserInfo) + ":" << why;
        finishWith(code, why);
        return;
    }
    ++m_redirects;
    m_visited.insert(hopKey(to));
    emit redirected(to);
    startHop(to);
}

QString FollowingReply::refusal(const QUrl& from, const QUrl& to, NetworkError* code) const
{
    // A server we trust must not hand the download to one we would refuse.
    if (!isAllowedSource(to) || (isHttps(from) && !isHttps(to))) {
        *code = InsecureRedirectError;
        return QStringLiteral("The download was redirected to an address that is not allowed.");
    }
    *code = TooManyRedirectsError;
    if (m_visited.contains(hopKey(to)))
        return QStringLiteral("The download's redirects lead in a loop.");
    if (m_redirects >= maxRedirects)
        return QStringLiteral("The download was redirected more than %1 times.").arg(maxRedirects);
    *code = NoError;
    return {};
}

void FollowingReply::onHopFinished()
{
    // Headers and end can come in one go; a redirect is still a redirect.
    if (!m_hopIsFinal && m_hop->error() == NoError && hopIsRedirect()) {
        followRedirect();
        return;
    }
    if (!m_hopIsFinal)
        adoptHopMetaData();
    NetworkError code = m_hop->error();
    const QString text = code != NoError ? m_hop->errorString() : checkFinalAnswer(&code);
    finishWith(code, text);
}

QString FollowingReply::checkFinalAnswer(NetworkError* code) const
{
    const QVariant status = m_hop->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() < 200) {
        *code = ProtocolFailure;
        return QStringLiteral("The server's answer has no final status.");
    }
    // A compressed body is counted after it is unpacked, its length before.
    const QByteArray encoding = m_hop->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant length = m_hop->header(QNetworkRequest::ContentLengthHeader);
    const qint64 received = m_bodyRead + m_hop->bytesAvailable();
    if (length.isValid() && (encoding.isEmpty() || encoding == "identity") && status.toInt() != 204 &&
        status.toInt() != 304 && received < length.toLongLong()) {
        *code = RemoteHostClosedError;
        return QStringLiteral("The server closed the connection after %1 of %2 bytes.")
            .arg(received)
            .arg(length.toLongLong());
    }
    return {};
}

void FollowingReply::checkRate()
{
    const qint64 total = m_earlierBytes + m_hopBytes;
    if (total - m_bytesAtWindow >= m_minBytesPerWindow) {
        m_bytesAtWindow = total;
        return;
    }
    if (m_hop) {
        m_hop->disconnect(this);
        m_hop->abort();
    }
    m_tooSlow = true;
    finishWith(TimeoutError, QStringLiteral("The server sent fewer than %1 bytes in %2 ms.")
                                 .arg(m_minBytesPerWindow)
                                 .arg(m_window->interval()));
}

void FollowingReply::finishWith(NetworkError code, const QString& text)
{
    if (isFinished())
        return;
    if (m_window)
        m_window->stop();
    if (code != NoError)
        setError(code, text);
    setFinished(true);
    if (code != NoError)
        emit errorOccurred(code);
    emit finished();
}

void FollowingReply::abort()
{
    if (isFinished())
        return;
    if (m_hop) {
        m_hop->disconnect(this);
        m_hop->abort();
    }
    QNetworkReply::close();
    finishWith(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void FollowingReply::close()
{
    if (m_hop)
        m_hop->close();
    QNetworkReply::close();
}

qint64 FollowingReply::bytesAvailable() const
{
    const qint64 waiting = m_hopIsFinal && m_hop && isOpen() ? m_hop->bytesAvailable() : 0;
    return QNetworkReply::bytesAvailable() + waiting;
}

void FollowingReply::setReadBufferSize(qint64 size)
{
    QNetworkReply::setReadBufferSize(size);
    m_readBufferSize = size;
    if (m_hop)
        m_hop->setReadBufferSize(size);
}

qint64 FollowingReply::readData(char* data, qint64 maxSize)
{
    if (!m_hopIsFinal || !m_hop)
        return isFinished() ? -1 : 0;
    const qint64 read = m_hop->read(data, maxSize);
    if (read > 0)
        m_bodyRead += read;
    return read;
}

} // namespace vesmira::http
