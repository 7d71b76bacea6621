#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QNetworkRequest;
class QTcpServer;
class QTcpSocket;

namespace vesmira::test {

// What may sit between a server on this machine and its client, beyond what
// the client took: the kernel's buffers of both sockets at their largest, and
// a little of the client's own. A client that stops taking a streamed body
// has been sent at most this much more than it took.
qint64 bytesInTransit();

// An HTTP(S) server on 127.0.0.1 inside the test process. Routes answer with
// scripted responses; every request is logged. For HTTPS it makes a
// self-signed certificate for 127.0.0.1 with the openssl tool, which only a
// client configured with clientConfiguration() (or trustInProcess()) accepts.
//
//   HttpsTestServer server;
//   QVERIFY2(server.start(), qPrintable(server.errorString()));
//   server.setResponse("/core.zip", {200, zipBytes});
//   QNetworkRequest request(server.url("/core.zip"));
//   server.trust(request);
class HttpsTestServer : public QObject
{
    Q_OBJECT
public:
    enum class Scheme { Https, Http };

    struct Response
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers; // extra headers
        int delayMs = 0;                              // wait before answering (timer, not a sleep)
        bool hang = false;                            // accept the request and never answer
        qint64 hangAfterBytes = -1;                   // send the headers and this many body bytes, then stall
        bool held = false;                            // answer only when release() is called for the path
        qint64 closeAfterBytes = -1;                  // send the headers and this many body bytes, then close
        enum class Framing { Length, Chunked, UntilClose };
        Framing framing = Framing::Length; // how the end of the body is marked
        int dripMs = 0;                    // send the body one byte per this many ms (timer, not a sleep)
        // Send the body over and over until this many bytes went out, then
        // stall; a Length framing announces this many. A body without end, as
        // far as a client with a bound can tell. A thread of its own writes
        // it as fast as the kernel takes it, as a server elsewhere would, not
        // paced by the event loop the client shares. Plain HTTP servers only.
        qint64 streamBytes = -1;
    };

    struct Request
    {
        QByteArray method;
        QString path; // without the query
        QByteArray query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    using Handler = std::function<Response(const Request&)>;

    explicit HttpsTestServer(Scheme scheme = Scheme::Https, QObject* parent = nullptr);
    ~HttpsTestServer() override;

    // Listens on 127.0.0.1 at a free port, or at port when given (a test
    // that brings a server back where one was); false with errorString() on
    // failure.
    bool start(quint16 port = 0);
    QString errorString() const { return m_error; }
    quint16 port() const;
    Scheme scheme() const { return m_scheme; }
    // "https://127.0.0.1:<port>" + path (path starts with "/").
    QUrl url(const QString& path) const;

    // Answers for a path (query ignored); unknown paths get 404.
    void setResponse(const QString& path, const Response& response);
    void setResponse(const QString& path, int status, const QByteArray& body);
    void setRedirect(const QString& path, const QUrl& target, int status = 302);
    // Called for every request before the routes; return status 0 to fall through to them.
    void setHandler(Handler handler);
    // Answers the held requests of a path, and later ones at once: a test
    // orders answers by its own steps instead of by delays.
    void release(const QString& path);

    QList<Request> requests() const { return m_requests; }
    // Forgets the requests and the streamed byte counts.
    void clearRequests();
    // What the network took of the streamed responses of a path: what the
    // clients read, plus what the kernel holds on the way to them.
    qint64 streamedBytes(const QString& path) const;

    // TLS settings that trust this server's certificate and nothing else.
    QSslConfiguration clientConfiguration() const;
    // Applies clientConfiguration() to one request.
    void trust(QNetworkRequest& request) const;
    // Makes clientConfiguration() the process default, for code under test
    // that builds its own requests. Only ever call this in a test process.
    void trustInProcess() const;

signals:
    void requestReceived(const QString& path);

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    void send(QTcpSocket* socket, const Response& response, const QString& path);
    void drip(QTcpSocket* socket, const Response& response);
    void flood(QTcpSocket* socket, const QByteArray& head, const Response& response, const QString& path);

    Scheme m_scheme;
    std::unique_ptr<QTcpServer> m_server;
    QString m_error;
    QHash<QString, Response> m_routes;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<QString, QList<QPair<QPointer<QTcpSocket>, Response>>> m_held; // by path
    struct Flood;
    std::vector<std::unique_ptr<Flood>> m_floods;
};

} // namespace vesmira::test

Q_DECLARE_METATYPE(vesmira::test::HttpsTestServer::Response)
