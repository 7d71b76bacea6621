/*
 * Serves scripted answers over HTTP or HTTPS on the loopback address. A request passes from
 * onConnection() to onReadyRead(), which gathers bytes per socket until a request is whole, then
 * to answer(), which picks a Response from the handler or the routes, and to send(), which writes
 * it. A held answer waits in m_held until release(). This all runs in the server's event loop;
 * only streamed bodies get threads, which report back through atomics. start() has to succeed
 * before port() and url() are of use.
 */
#include "httpstestserver.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesmira::test {

namespace {

struct Identity
{
    QSslCertificate certificate;
    QSslKey key;
    QString error;
};

// One certificate per process: making a key takes a moment, and every server
// of the test can share it.
const Identity& serverIdentity()
{
    // A failure is kept as well: after one, each later start() for HTTPS reports the same error
    // without running openssl again.
    static const Identity identity = [] {
        Identity id;
        // The folder goes when the lambda returns, so both files are read into memory before that.
        QTemporaryDir dir;
        const QString keyPath = dir.filePath("key.pem");
        const QString certPath = dir.filePath("cert.pem");
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        // The address has to be among the subject's alternative names, because clients compare it
        // with the host in url().
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", keyPath, "-out", certPath, "-days", "2", "-subj",
                                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            id.error = "openssl could not make a certificate: " + QString::fromLocal8Bit(openssl.readAll()) +
                       openssl.errorString();
            return id;
        }
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        if (certFile.open(QIODevice::ReadOnly))
            id.certificate = QSslCertificate(&certFile, QSsl::Pem);
        // The algorithm has to match the ec key asked for above, or the key comes out null.
        if (keyFile.open(QIODevice::ReadOnly))
            id.key = QSslKey(&keyFile, QSsl::Ec, QSsl::Pem);
        if (id.certificate.isNull() || id.key.isNull())
            id.error = "the certificate made by openssl could not be read";
        return id;
    }();
    return identity;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The body bytes as they go on the wire: one chunk each part when chunked.
QByteArray framed(const HttpsTestServer::Response& response, const QByteArray& part)
{
    // An empty part stays unframed, since a chunk of size zero would end the body early. Sizes are
    // hexadecimal: 26 bytes go out as 1a, a line break, the bytes and a line break.
    if (response.framing != HttpsTestServer::Response::Framing::Chunked || part.isEmpty())
        return part;
    return QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
}

QByteArray lastChunk(const HttpsTestServer::Response& response)
{
    return response.framing == HttpsTestServer::Response::Framing::Chunked ? QByteArray("0\r\n\r\n")
                                                                           : QByteArray();
}

// The largest size of a socket buffer, from the third field of a sysctl
// such as /proc/sys/net/ipv4/tcp_rmem.
qint64 largestBuffer(const QString& sysctl, qint64 fallback)
{
    QFile file(sysctl);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    // simplified() turns the tabs into single spaces, so "4096 131072 6291456" yields 6291456.
    // With fewer than three fields the conversion fails and the fallback is returned.
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 largest = fields.value(2).toLongLong(&ok);
    return ok ? largest : fallback;
}

} // namespace

// An allowance for bytes sent but not yet read by the client: the largest receive buffer, the
// largest send buffer and 4 MiB to spare. When neither sysctl can be read this gives 32 + 4 + 4 =
// 40 MiB.
qint64 bytesInTransit()
{
    constexpr qint64 mib = 1024 * 1024;
    return largestBuffer("/proc/sys/net/ipv4/tcp_rmem", 32 * mib) +
           largestBuffer("/proc/sys/net/ipv4/tcp_wmem", 4 * mib) + 4 * mib;
}

HttpsTestServer::HttpsTestServer(Scheme scheme, QObject* parent) : QObject(parent), m_scheme(scheme) {}

// One streamed body written by a thread of its own, on a descriptor of its
// own for the client's connection.
struct HttpsTestServer::Flood
{
    QString path;
    // Raised by the flood's thread while the server's thread reads it and sets it back to zero,
    // hence atomic.
    std::atomic<qint64> sent{0};
    std::atomic<bool> stop{false};
    std::thread thread;
};

HttpsTestServer::~HttpsTestServer()
{
    for (const auto& flood : m_floods) {
        // The thread looks at stop between waits of at most 50 ms, so the join is short. It must
        // come before the Flood is destroyed, because the thread still uses it.
        flood->stop = true;
        flood->thread.join();
    }
    // Sockets are children of the server and go with it.
    m_server.reset();
}

void HttpsTestServer::clearRequests()
{
    m_requests.clear();
    for (const auto& flood : m_floods)
        flood->sent = 0;
}

// Adds up every flood of this path since the last clearRequests(), finished ones included, so a
// repeated request raises the sum.
qint64 HttpsTestServer::streamedBytes(const QString& path) const
{
    qint64 sent = 0;
    for (const auto& flood : m_floods) {
        if (flood->path == path)
            sent += flood->sent;
    }
    return sent;
}

bool HttpsTestServer::start(quint16 port)
{
    if (m_scheme == Scheme::Https) {
        const Identity& id = serverIdentity();
        if (!id.error.isEmpty()) {
            m_error = id.error;
            return false;
        }
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(id.certificate);
        config.setPrivateKey(id.key);
        // Clients are not asked for a certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(config);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    // For TLS this signal comes once the handshake is done, so onConnection() gets sockets that
    // are ready for plain reads and writes.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, &HttpsTestServer::onConnection);
    // Port 0 lets the system choose a free one, which port() then reports.
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

quint16 HttpsTestServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

// The path follows the port directly, so it needs its leading slash. It is filled in last, so
// percent sequences in it are not taken for placeholders.
QUrl HttpsTestServer::url(const QString& path) const
{
    const QString scheme = m_scheme == Scheme::Https ? "https" : "http";
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
}

void HttpsTestServer::setResponse(const QString& path, const Response& response)
{
    m_routes.insert(path, response);
}

void HttpsTestServer::setResponse(const QString& path, int status, const QByteArray& body)
{
    Response r;
    r.status = status;
    r.body = body;
    setResponse(path, r);
}

void HttpsTestServer::setRedirect(const QString& path, const QUrl& target, int status)
{
    Response r;
    r.status = status;
    r.headers.append({"Location", target.toEncoded()});
    setResponse(path, r);
}

// The handler is asked before the routes for every request; a returned status of 0 passes the
// request on to them.
void HttpsTestServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

QSslConfiguration HttpsTestServer::clientConfiguration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // The certificate is self-signed and so acts as its own authority. It replaces the whole list,
    // so servers certified by others are refused under this configuration.
    config.setCaCertificates({serverIdentity().certificate});
    return config;
}

void HttpsTestServer::trust(QNetworkRequest& request) const
{
    request.setSslConfiguration(clientConfiguration());
}

// Changes the default for the whole process, for code under test whose requests cannot be reached
// with trust().
void HttpsTestServer::trustInProcess() const
{
    QSslConfiguration::setDefaultConfiguration(clientConfiguration());
}

void HttpsTestServer::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Buffers are keyed by pointer, so the entry must go before the socket does; a later
            // socket could get the same address.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected may not be signalled again.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void HttpsTestServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring part of a request or several at once. The loop takes out whole ones and
    // leaves the rest in the buffer for the next readyRead.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        // Routes are matched against the decoded path without its query, so "/a%20b?x=1" finds the
        // route "/a b". The query stays encoded.
        request.path = QUrl::fromPercentEncoding(question < 0 ? target : target.left(question));
        request.query = question < 0 ? QByteArray() : target.mid(question + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // Names were stored in lower case, so the client's spelling does not matter. A missing
        // length counts as 0.
        const qsizetype bodyLength = request.headers.value("content-length").toLongLong();
        // With the blank line found at 100 and a body of 20, 124 bytes are needed before the
        // request counts as whole.
        if (buffer.size() < headerEnd + 4 + bodyLength)
            return;
        request.body = buffer.mid(headerEnd + 4, bodyLength);
        buffer.remove(0, headerEnd + 4 + bodyLength);
        // Recorded and announced before the answer is chosen, so requests left hanging are listed
        // too, and a directly connected slot can still change the route.
        m_requests.append(request);
        emit requestReceived(request.path);
        answer(socket, request);
    }
}

void HttpsTestServer::answer(QTcpSocket* socket, const Request& request)
{
    Response response;
    // 0 stands for "no answer yet" and leads to the routes below when there is no handler or it
    // declines.
    response.status = 0;
    if (m_handler)
        response = m_handler(request);
    if (response.status == 0) {
        const auto route = m_routes.constFind(request.path);
        if (route != m_routes.constEnd()) {
            response = *route;
        } else {
            response = Response();
            response.status = 404;
            response.body = "not found";
        }
    }
    if (response.hang)
        return;
    if (response.held) {
        // The response is kept as it was at the time of the request; changing the route later does
        // not alter it.
        m_held[request.path].append({QPointer<QTcpSocket>(socket), response});
        return;
    }
    if (response.delayMs > 0) {
        // The client may hang up during the delay, and then the pointer is null and nothing is
        // sent.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delayMs, this, [this, guarded, response, path = request.path] {
            if (guarded)
                send(guarded, response, path);
        });
        return;
    }
    send(socket, response, request.path);
}

void HttpsTestServer::release(const QString& path)
{
    const auto route = m_routes.find(path);
    // Later requests for this route are answered without waiting. The ones already waiting are
    // sent now, without their delayMs.
    if (route != m_routes.end())
        route->held = false;
    const auto waiting = m_held.take(path);
    for (const auto& [socket, response] : waiting) {
        if (socket)
            send(socket, response, path);
    }
}

void HttpsTestServer::send(QTcpSocket* socket, const Response& response, const QString& path)
{
    using Framing = Response::Framing;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    // The full size is announced even when less will be sent: a 65536-byte body with
    // hangAfterBytes 16384 still promises 65536, so the client sees an unfinished transfer.
    const qint64 length = response.streamBytes >= 0 ? response.streamBytes : response.body.size();
    if (response.framing == Framing::Length)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    else if (response.framing == Framing::Chunked)
        head += "Transfer-Encoding: chunked\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // One request per connection keeps the scripted order simple.
    head += "Connection: close\r\n\r\n";
    if (response.streamBytes >= 0) {
        flood(socket, head, response, path);
        return;
    }
    socket->write(head);
    if (response.dripMs > 0) {
        drip(socket, response);
        return;
    }
    if (response.hangAfterBytes >= 0) {
        socket->write(framed(response, response.body.left(response.hangAfterBytes)));
        return;
    }
    if (response.closeAfterBytes >= 0) {
        // No last chunk is written, so a chunked body also reads as cut off. Closing still lets
        // the bytes already written go out.
        socket->write(framed(response, response.body.left(response.closeAfterBytes)));
        socket->disconnectFromHost();
        return;
    }
    socket->write(framed(response, response.body) + lastChunk(response));
    socket->disconnectFromHost();
}

// Sends one byte per tick and closes on the tick after the last: 3 bytes at 100 ms leave at 100,
// 200 and 300 ms, and the close follows at 400 ms.
void HttpsTestServer::drip(QTcpSocket* socket, const Response& response)
{
    // The timer goes with the socket when the client hangs up.
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, response, sent] {
        if (*sent >= response.body.size()) {
            timer->stop();
            socket->write(lastChunk(response));
            socket->disconnectFromHost();
            return;
        }
        socket->write(framed(response, response.body.mid((*sent)++, 1)));
    });
    timer->start(response.dripMs);
}

void HttpsTestServer::flood(QTcpSocket* socket, const QByteArray& head, const Response& response,
                            const QString& path)
{
    // The thread writes to the socket itself, past any encryption.
    const int fd = m_scheme == Scheme::Http ? ::dup(int(socket->socketDescriptor())) : -1;
    // Also taken for HTTPS, where raw writes would break the encrypted stream.
    if (fd < 0) {
        qWarning("A streamed body needs a plain HTTP test server");
        socket->abort();
        return;
    }
    auto flood = std::make_unique<Flood>();
    flood->path = path;
    Flood* state = flood.get();
    const QByteArray piece = response.body.isEmpty() ? QByteArray(64 * 1024, 's') : response.body;
    // The client's socket stays with this server, unused, until the client
    // hangs up; the thread writes through a descriptor of its own and ends
    // when the client is gone or the server goes. Out of body, it stalls.
    flood->thread = std::thread([state, fd, head, piece, response] {
        // The head goes out first through the same loop. It is left out of the sent count, while
        // the size lines of chunked framing are included.
        QByteArray pending = head;
        qsizetype offset = 0;
        qint64 left = response.streamBytes;
        bool inBody = false;
        while (!state->stop) {
            if (offset == pending.size()) {
                if (left <= 0) {
                    ::usleep(20000);
                    continue;
                }
                // The piece is repeated and the last one cut to fit: 100000 bytes in pieces of
                // 65536 go as 65536 and 34464.
                pending = framed(response, piece.left(qMin<qint64>(piece.size(), left)));
                left -= qMin<qint64>(piece.size(), left);
                offset = 0;
                inBody = true;
            }
            pollfd poller{fd, POLLOUT, 0};
            // The time limit lets stop be noticed while the client reads nothing and the buffers
            // are full.
            if (::poll(&poller, 1, 50) <= 0)
                continue;
            if (poller.revents & (POLLERR | POLLHUP))
                break;
            // MSG_NOSIGNAL turns a vanished client into an error instead of a signal that would
            // end the test program. A partial write only advances the offset.
            const ssize_t written = ::send(fd, pending.constData() + offset, size_t(pending.size() - offset),
                                           MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0 && errno != EAGAIN && errno != EINTR)
                break;
            if (written > 0) {
                offset += written;
                if (inBody)
                    state->sent += written;
            }
        }
        ::close(fd);
    });
    // Kept until the server is destroyed, so the count outlives the thread. Moving the pointer
    // leaves the Flood itself in place, and the thread's state stays valid.
    m_floods.push_back(std::move(flood));
}

} // namespace vesmira::test
