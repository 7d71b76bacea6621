#include "foundation/followingreply.h"

#include "foundation/http.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QTimer>

#include <cstring>

namespace vesmira::http {

namespace {

// What Qt may take from the network ahead of us; the body moves on from
// there as it arrives.
constexpr qint64 hopBufferBytes = 1 << 20;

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

FollowingReply::FollowingReply(QNetworkAccessManager* nam, const QNetworkRequest& request, qint64 maxBytes,
                               int rateWindowMs)
    : QNetworkReply(nam), m_nam(nam), m_request(request), m_maxBytes(qMax<qint64>(0, maxBytes))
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
    m_hop = m_nam->get(hop);
    m_hop->setReadBufferSize(hopBufferBytes);
    connect(m_hop, &QNetworkReply::metaDataChanged, this, &FollowingReply::onHopMetaData);
    connect(m_hop, &QNetworkReply::readyRead, this, [this] {
        if (m_hopIsFinal && takeFromHop() && held() > 0)
            emit readyRead();
    });
    connect(m_hop, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        if (m_hopIsFinal)
            emit downloadProgress(received, total);
    });
    connect(m_hop, &QNetworkReply::finished, this, &FollowingReply::onHopFinished);
    // An error is followed by the hop's end in the same turn of the event
    // loop, but for one: when Qt gives up unpacking a compressed body (one
    // that unpacks to far more than it weighs), it reports the error and
    // never ends the hop. The hop is then ended here.
    connect(m_hop, &QNetworkReply::errorOccurred, this, [this, hop = QPointer<QNetworkReply>(m_hop)] {
        QMetaObject::invokeMethod(
            this,
            [this, hop] {
                if (!hop || hop != m_hop || hop->isFinished() || isFinished())
                    return;
                const NetworkError code = hop->error();
                const QString text = hop->errorString();
                // Not aborted: Qt has set its error once and warns at a
                // second; the hop goes with this reply.
                hop->disconnect(this);
                finishWith(code, text);
            },
            Qt::QueuedConnection);
    });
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
    // A length past the bound is refused before its body comes.
    const QVariant length = m_hop->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && refusedAsTooLarge(length.toLongLong()))
        return;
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
    if (m_hop->error() == NoError && !takeFromHop(true))
        return;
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
    const qint64 received = bodyReceived();
    if (length.isValid() && (encoding.isEmpty() || encoding == "identity") && status.toInt() != 204 &&
        status.toInt() != 304 && received < length.toLongLong()) {
        *code = RemoteHostClosedError;
        return QStringLiteral("The server closed the connection after %1 of %2 bytes.")
            .arg(received)
            .arg(length.toLongLong());
    }
    return {};
}

bool FollowingReply::takeFromHop(bool final)
{
    m_takeQueued = false;
    if (!m_hopIsFinal || !m_hop || isFinished())
        return !isFinished();
    // The hop's buffer is counted too: a body past the bound is refused
    // before it is copied.
    if (refusedAsTooLarge(bodyReceived()))
        return false;
    while (m_hop->bytesAvailable() > 0) {
        qint64 room = m_hop->bytesAvailable();
        if (!final && m_readBufferSize > 0)
            room = qMin(room, m_readBufferSize - held());
        if (room <= 0)
            break;
        QByteArray piece = m_hop->read(room);
        if (piece.isEmpty())
            break;
        m_taken += piece.size();
        m_bodyBytes += piece.size();
        m_body.append(std::move(piece));
    }
    return true;
}

qint64 FollowingReply::bodyReceived() const
{
    return m_taken + (m_hopIsFinal && m_hop ? m_hop->bytesAvailable() : 0);
}

bool FollowingReply::refusedAsTooLarge(qint64 bytes)
{
    if (m_maxBytes <= 0 || bytes <= m_maxBytes || isFinished())
        return false;
    if (m_hop) {
        m_hop->disconnect(this);
        m_hop->abort();
    }
    m_tooLarge = true;
    finishWith(UnknownContentError, QStringLiteral("The download is larger than %1 bytes.").arg(m_maxBytes));
    return true;
}

void FollowingReply::checkRate()
{
    // Qt stops taking more once the hop's buffer is full: a body past the
    // bound that nobody reads shows here at the latest.
    const qint64 total = bodyReceived();
    if (refusedAsTooLarge(total))
        return;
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
    if (code != NoError) {
        setError(code, text);
        // What a failed reply held is of no use to anyone.
        m_body.clear();
        m_bodyBytes = 0;
        m_bodyOffset = 0;
    }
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
    return QNetworkReply::bytesAvailable() + (isOpen() ? held() : 0);
}

void FollowingReply::setReadBufferSize(qint64 size)
{
    // Only this reply's own buffer: the hop's stays small whatever the caller wants.
    QNetworkReply::setReadBufferSize(size);
    m_readBufferSize = size;
}

qint64 FollowingReply::readData(char* data, qint64 maxSize)
{
    qint64 read = 0;
    while (read < maxSize && !m_body.isEmpty()) {
        const QByteArray& piece = m_body.first();
        const qint64 count = qMin(maxSize - read, qint64(piece.size()) - m_bodyOffset);
        std::memcpy(data + read, piece.constData() + m_bodyOffset, size_t(count));
        read += count;
        m_bodyOffset += count;
        if (m_bodyOffset == piece.size()) {
            m_bodyBytes -= piece.size();
            m_bodyOffset = 0;
            m_body.removeFirst();
        }
    }
    // Room made in the caller's buffer takes in what waits in the hop; not
    // from inside this read, which the caller may be looping on.
    if (m_readBufferSize > 0 && m_hop && m_hopIsFinal && m_hop->bytesAvailable() > 0 && !m_takeQueued) {
        m_takeQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const qint64 before = held();
                if (takeFromHop() && held() > before)
                    emit readyRead();
            },
            Qt::QueuedConnection);
    }
    if (read == 0 && isFinished())
        return -1;
    return read;
}

} // namespace vesmira::http
