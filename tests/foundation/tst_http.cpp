#include "foundation/http.h"
#include "support/httpstestserver.h"
#include "support/testenvironment.h"
#include "support/zipwriter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

using namespace vesmira;
using test::HttpsTestServer;

namespace {

// More than any body these tests send, unless a test is about the bound.
constexpr qint64 anyBody = 1 << 20;

} // namespace

class TestHttp : public QObject
{
    Q_OBJECT
private slots:
    void requestCarriesOnlyOurDefaults_data();
    void requestCarriesOnlyOurDefaults();
    void serverSeesTheUserAgent();
    void followsHttpsRedirects();
    void refusesRedirectToPlainHttp();
    void checksEveryRedirectTarget_data();
    void checksEveryRedirectTarget();
    void followsRedirectChains_data();
    void followsRedirectChains();
    void unfinishedAnswersAreErrors_data();
    void unfinishedAnswersAreErrors();
    void endsADownloadThatIsTooSlow_data();
    void endsADownloadThatIsTooSlow();
    void boundsTheBodyWhateverMarksItsEnd_data();
    void boundsTheBodyWhateverMarksItsEnd();
    void endsWhenTheNetworkStackGivesUp_data();
    void endsWhenTheNetworkStackGivesUp();
    void keepsCertificateChecks();
    void serverRootAcceptsOnlyAuthenticatedOrLocalServers_data();
    void serverRootAcceptsOnlyAuthenticatedOrLocalServers();

private:
    std::unique_ptr<QNetworkReply> get(const QUrl& url, const HttpsTestServer& trusted);
    QNetworkAccessManager m_network;
};

std::unique_ptr<QNetworkReply> TestHttp::get(const QUrl& url, const HttpsTestServer& trusted)
{
    QNetworkRequest request = http::getRequest(url);
    trusted.trust(request);
    std::unique_ptr<QNetworkReply> reply(http::get(&m_network, request, anyBody));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(15000);
    return reply;
}

void TestHttp::requestCarriesOnlyOurDefaults_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("https") << QUrl("https://cores.example.org/x86_64/latest/nestopia_libretro.so.zip?x=1");
    QTest::newRow("empty") << QUrl();
    QTest::newRow("invalid") << QUrl("http://[::1");
}

void TestHttp::requestCarriesOnlyOurDefaults()
{
    QFETCH(QUrl, url);
    const QNetworkRequest request = http::getRequest(url);
    QCOMPARE(request.url(), url);
    QCOMPARE(http::userAgent(), QStringLiteral("Vesmira/0.1.2"));
    QCOMPARE(request.header(QNetworkRequest::UserAgentHeader).toString(), QStringLiteral("Vesmira/0.1.2"));
    QCOMPARE(request.rawHeaderList(), QList<QByteArray>{"User-Agent"});
    QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
             int(QNetworkRequest::ManualRedirectPolicy));
    QCOMPARE(request.transferTimeout(), 0);
}

void TestHttp::serverSeesTheUserAgent()
{
    HttpsTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setResponse("/feed.json", 200, "{}");
    const auto reply = get(server.url("/feed.json"), server);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("{}"));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().headers.value("user-agent"), QByteArray("Vesmira/0.1.2"));
}

void TestHttp::followsHttpsRedirects()
{
    HttpsTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setRedirect("/old", server.url("/new"), 301);
    server.setResponse("/new", 200, "moved here");
    const auto reply = get(server.url("/old"), server);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("moved here"));
    QCOMPARE(reply->url(), server.url("/new"));
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(server.requests().last().headers.value("user-agent"), QByteArray("Vesmira/0.1.2"));
}

void TestHttp::refusesRedirectToPlainHttp()
{
    HttpsTestServer secure;
    HttpsTestServer plain(HttpsTestServer::Scheme::Http);
    QVERIFY2(secure.start(), qPrintable(secure.errorString()));
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    plain.setResponse("/core.zip", 200, "should not be fetched");
    secure.setRedirect("/core.zip", plain.url("/core.zip"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused a redirect from https://"));
    const auto reply = get(secure.url("/core.zip"), secure);
    QCOMPARE(reply->error(), QNetworkReply::InsecureRedirectError);
    QCOMPARE(secure.requests().size(), 1);
    QVERIFY(plain.requests().isEmpty());
}

// A local plain-http server may only hand on to what the rule allows itself.
void TestHttp::checksEveryRedirectTarget_data()
{
    QTest::addColumn<QString>("target"); // "secure" and "plain" stand for the test servers
    QTest::addColumn<bool>("followed");
    QTest::newRow("plain http elsewhere") << "http://downloads.example.invalid/core.zip" << false;
    QTest::newRow("another scheme") << "ftp://127.0.0.1/core.zip" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("plain http on this machine") << "plain" << true;
    QTest::newRow("https") << "secure" << true;
}

void TestHttp::checksEveryRedirectTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, followed);
    HttpsTestServer secure;
    HttpsTestServer plain(HttpsTestServer::Scheme::Http);
    QVERIFY2(secure.start(), qPrintable(secure.errorString()));
    QVERIFY2(plain.start(), qPrintable(plain.errorString()));
    secure.setResponse("/core.zip", 200, "core");
    plain.setResponse("/core.zip", 200, "core");
    const QUrl to = target == "secure"  ? secure.url("/core.zip")
                    : target == "plain" ? plain.url("/core.zip")
                                        : QUrl(target);
    plain.setRedirect("/start", to);

    if (followed)
        QTest::failOnWarning(QRegularExpression("^Refused a redirect"));
    else
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused a redirect"));
    const auto reply = get(plain.url("/start"), secure);
    if (followed) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("core"));
    } else {
        QCOMPARE(reply->error(), QNetworkReply::InsecureRedirectError);
        QCOMPARE(plain.requests().size(), 1);
        QVERIFY(secure.requests().isEmpty());
    }
}

// Mirrors often hand a download on two or three times; a chain ends at a
// bound, at a loop, and at a hop the rule refuses.
void TestHttp::followsRedirectChains_data()
{
    QTest::addColumn<QStringList>("chain"); // each path redirects to the next; "off:" leaves the machine
    QTest::addColumn<int>("error");         // QNetworkReply::NetworkError
    const auto hops = [](int count) {
        QStringList chain;
        for (int i = 0; i <= count; ++i)
            chain << QStringLiteral("/hop%1").arg(i);
        return chain;
    };
    QTest::newRow("1 hop") << hops(1) << int(QNetworkReply::NoError);
    QTest::newRow("3 hops") << hops(3) << int(QNetworkReply::NoError);
    QTest::newRow("5 hops") << hops(5) << int(QNetworkReply::NoError);
    QTest::newRow("10 hops") << hops(10) << int(QNetworkReply::NoError);
    QTest::newRow("11 hops") << hops(11) << int(QNetworkReply::TooManyRedirectsError);
    QTest::newRow("loop") << QStringList{"/a", "/b", "/c", "/a"} << int(QNetworkReply::TooManyRedirectsError);
    QTest::newRow("off the machine after 2 hops")
        << QStringList{"/a", "/b", "off:/c"} << int(QNetworkReply::InsecureRedirectError);
}

void TestHttp::followsRedirectChains()
{
    QFETCH(QStringList, chain);
    QFETCH(int, error);
    HttpsTestServer server(HttpsTestServer::Scheme::Http);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    const auto urlOf = [&server](const QString& hop) {
        if (!hop.startsWith("off:"))
            return server.url(hop);
        QUrl elsewhere = server.url(hop.mid(4));
        elsewhere.setHost("0.0.0.0"); // reaches this server, yet is no loopback address
        return elsewhere;
    };
    for (qsizetype i = 0; i + 1 < chain.size(); ++i)
        server.setRedirect(chain.at(i), urlOf(chain.at(i + 1)), i % 2 ? 301 : 307);
    if (chain.indexOf(chain.last()) == chain.size() - 1)
        server.setResponse(QUrl(urlOf(chain.last())).path(), 200, "arrived");

    if (error != QNetworkReply::NoError)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused a redirect"));
    const auto reply = get(urlOf(chain.first()), server);
    QVERIFY(reply->isFinished());
    QCOMPARE(int(reply->error()), error);
    QStringList asked;
    for (const HttpsTestServer::Request& request : server.requests())
        asked << request.path;
    if (error == QNetworkReply::NoError) {
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        QCOMPARE(reply->readAll(), QByteArray("arrived"));
        QCOMPARE(reply->url(), urlOf(chain.last()));
        QCOMPARE(asked, chain); // every hop asked once
    } else {
        QCOMPARE(reply->readAll(), QByteArray());
        QCOMPARE(asked, chain.mid(0, qMin(chain.size() - 1, qsizetype(11))));
    }
}

// A body shorter than its announced length, and an answer without a final
// status, are failures, never an empty or partial success.
void TestHttp::unfinishedAnswersAreErrors_data()
{
    QTest::addColumn<HttpsTestServer::Response>("response");
    HttpsTestServer::Response cut;
    cut.body = QByteArray(5000, 'c');
    cut.closeAfterBytes = 1200;
    QTest::newRow("closed before the announced length") << cut;
    // No row for a chunked body closed before its last chunk: Qt's HTTP
    // client ends such a reply as a success when the close arrives together
    // with the data, and the reply shows nothing that tells the two apart.
    HttpsTestServer::Response informational;
    informational.status = 100;
    informational.framing = HttpsTestServer::Response::Framing::UntilClose;
    QTest::newRow("only an interim status") << informational;
}

void TestHttp::unfinishedAnswersAreErrors()
{
    QFETCH(HttpsTestServer::Response, response);
    HttpsTestServer server(HttpsTestServer::Scheme::Http);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setResponse("/core.zip", response);
    const auto reply = get(server.url("/core.zip"), server);
    QVERIFY(reply->isFinished());
    QVERIFY2(reply->error() != QNetworkReply::NoError,
             qPrintable(QString("status %1, %2 bytes")
                            .arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())
                            .arg(reply->bytesAvailable())));
}

// Qt's own time-out waits only for the next byte; a byte now and then keeps
// a download going for ever.
void TestHttp::endsADownloadThatIsTooSlow_data()
{
    QTest::addColumn<HttpsTestServer::Response>("response");
    HttpsTestServer::Response drip;
    drip.body = QByteArray(5000, 'd');
    drip.dripMs = 20;
    QTest::newRow("drips") << drip;
    drip.framing = HttpsTestServer::Response::Framing::UntilClose;
    QTest::newRow("drips without a length") << drip;
    HttpsTestServer::Response stall;
    stall.body = QByteArray(50000, 's');
    stall.hangAfterBytes = 2000;
    QTest::newRow("stalls after a start") << stall;
    HttpsTestServer::Response silent;
    silent.hang = true;
    QTest::newRow("never answers") << silent;
}

void TestHttp::endsADownloadThatIsTooSlow()
{
    QFETCH(HttpsTestServer::Response, response);
    HttpsTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setRedirect("/core.zip", server.url("/mirror/core.zip"));
    server.setResponse("/mirror/core.zip", response);
    QNetworkRequest request = http::getRequest(server.url("/core.zip"));
    server.trust(request);
    std::unique_ptr<QNetworkReply> reply(http::get(&m_network, request, anyBody, 300));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(reply->error(), QNetworkReply::TimeoutError);
    QVERIFY(http::endedTooSlow(reply.get()));
}

// Qt reports a fast body's progress a few times and then not at all: the
// bound counts what arrived, and Qt is not let ahead of it.
void TestHttp::boundsTheBodyWhateverMarksItsEnd_data()
{
    using Framing = HttpsTestServer::Response::Framing;
    QTest::addColumn<HttpsTestServer::Response>("response");
    QTest::addColumn<bool>("whole"); // the body arrives; else it is refused
    constexpr qint64 bound = 256 * 1024;
    const QByteArray exact(bound, 'b');
    for (const auto& [framing, how] : {std::pair{Framing::Length, "with a length"},
                                       {Framing::Chunked, "chunked"},
                                       {Framing::UntilClose, "ended by closing"}}) {
        HttpsTestServer::Response response{200, exact};
        response.framing = framing;
        QTest::newRow(qPrintable(QString("exactly the bound, %1").arg(how))) << response << true;
        response.body += 'b';
        QTest::newRow(qPrintable(QString("a byte past the bound, %1").arg(how))) << response << false;
        // Sent as fast as the network takes it, far past the bound.
        response.body = QByteArray(64 * 1024, 'e');
        response.streamBytes = qint64(3) << 30;
        QTest::newRow(qPrintable(QString("without end, %1").arg(how))) << response << false;
    }
}

void TestHttp::boundsTheBodyWhateverMarksItsEnd()
{
    QFETCH(HttpsTestServer::Response, response);
    QFETCH(bool, whole);
    constexpr qint64 bound = 256 * 1024;
    HttpsTestServer server(HttpsTestServer::Scheme::Http);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setResponse("/feed", response);
    std::unique_ptr<QNetworkReply> reply(http::get(&m_network, http::getRequest(server.url("/feed")), bound));
    // Nobody reads until the end: what the reply holds is what it took.
    qint64 held = 0;
    connect(reply.get(), &QNetworkReply::readyRead, this,
            [&held, &reply] { held = qMax(held, reply->bytesAvailable()); });
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    QVERIFY2(held <= bound, qPrintable(QString::number(held)));
    if (whole) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), response.body);
        return;
    }
    QCOMPARE(reply->error(), QNetworkReply::UnknownContentError);
    QVERIFY(http::endedTooLarge(reply.get()));
    QCOMPARE(http::failureOf(reply.get()), http::Failure::TooLarge);
    // A length past the bound is refused before its body is taken.
    const qint64 allowed = response.framing == HttpsTestServer::Response::Framing::Length ? 0 : bound;
    QVERIFY2(server.streamedBytes("/feed") <= allowed + test::bytesInTransit(),
             qPrintable(QString::number(server.streamedBytes("/feed"))));
}

// A compressed body that unpacks to far more than it weighs makes Qt stop
// unpacking with an error, and Qt then never finishes the reply: without a
// rate window the download would wait for ever.
void TestHttp::endsWhenTheNetworkStackGivesUp_data()
{
    using Framing = HttpsTestServer::Response::Framing;
    QTest::addColumn<HttpsTestServer::Response>("response");
    HttpsTestServer::Response bomb{200, test::ZipWriter::gzip(QByteArray(64 << 20, '\0'))};
    bomb.headers = {{"Content-Encoding", "gzip"}};
    // The server keeps the connection open, as one that sends on would.
    bomb.hangAfterBytes = bomb.body.size();
    bomb.framing = Framing::Chunked;
    QTest::newRow("chunked") << bomb;
    bomb.framing = Framing::UntilClose;
    QTest::newRow("ended by closing") << bomb;
}

void TestHttp::endsWhenTheNetworkStackGivesUp()
{
    QFETCH(HttpsTestServer::Response, response);
    HttpsTestServer server(HttpsTestServer::Scheme::Http);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setResponse("/update.zip", response);
    std::unique_ptr<QNetworkReply> reply(
        http::get(&m_network, http::getRequest(server.url("/update.zip")), qint64(1) << 30));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(reply->error() != QNetworkReply::NoError);
    QVERIFY(reply->readAll().isEmpty());
}

void TestHttp::keepsCertificateChecks()
{
    HttpsTestServer server;
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setResponse("/feed.json", 200, "{}");
    std::unique_ptr<QNetworkReply> reply(m_network.get(http::getRequest(server.url("/feed.json"))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
}

void TestHttp::serverRootAcceptsOnlyAuthenticatedOrLocalServers_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("root");
    QTest::newRow("bare host") << "example.org"
                               << "https://example.org";
    QTest::newRow("host and port") << "example.org:8443"
                                   << "https://example.org:8443";
    QTest::newRow("https with slash") << "https://example.org/"
                                      << "https://example.org";
    QTest::newRow("blanks around") << "  example.org  "
                                   << "https://example.org";
    QTest::newRow("http to loopback") << "http://127.0.0.1:8080"
                                      << "http://127.0.0.1:8080";
    QTest::newRow("http to localhost") << "http://LOCALHOST"
                                       << "http://localhost";
    QTest::newRow("http to ipv6 loopback") << "http://[::1]:9000"
                                           << "http://[::1]:9000";
    QTest::newRow("http elsewhere") << "http://example.org"
                                    << "";
    QTest::newRow("http to a name that merely starts like loopback") << "http://127.0.0.1.example.org"
                                                                     << "";
    QTest::newRow("other scheme") << "ftp://example.org"
                                  << "";
    QTest::newRow("user info") << "https://user:secret@example.org"
                               << "";
    QTest::newRow("path") << "https://example.org/other"
                          << "";
    QTest::newRow("query") << "https://example.org/?a=1"
                           << "";
    QTest::newRow("fragment") << "https://example.org/#x"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestHttp::serverRootAcceptsOnlyAuthenticatedOrLocalServers()
{
    QFETCH(QString, setting);
    QFETCH(QString, root);
    const QUrl url = http::serverRoot(setting);
    QCOMPARE(url.isValid() ? url.toString() : QString(), root);
}

VESMIRA_TEST_MAIN(TestHttp)
#include "tst_http.moc"
