#include "foundation/http.h"
#include "support/httpstestserver.h"
#include "support/testenvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

using namespace vesmira;
using test::HttpsTestServer;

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
    std::unique_ptr<QNetworkReply> reply(http::get(&m_network, request));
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
             int(QNetworkRequest::UserVerifiedRedirectPolicy));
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
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(secure.requests().size(), 1);
    QVERIFY(plain.requests().isEmpty());
}

// A local plain-http server may only hand on to what the rule allows itself.
void TestHttp::checksEveryRedirectTarget_data()
{
    QTest::addColumn<QString>("target"); // "secure" and "plain" stand for the test servers
    QTest::addColumn<bool>("followed");
    QTest::addColumn<bool>("ours"); // refused by our check, not already by Qt's own
    QTest::newRow("plain http elsewhere") << "http://downloads.example.invalid/core.zip" << false << true;
    QTest::newRow("another scheme") << "ftp://127.0.0.1/core.zip" << false << false;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("plain http on this machine") << "plain" << true << false;
    QTest::newRow("https") << "secure" << true << false;
}

void TestHttp::checksEveryRedirectTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, followed);
    QFETCH(bool, ours);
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

    if (ours)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused a redirect"));
    else
        QTest::failOnWarning(QRegularExpression("^Refused a redirect"));
    const auto reply = get(plain.url("/start"), secure);
    if (followed) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("core"));
    } else {
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QCOMPARE(plain.requests().size(), 1);
        QVERIFY(secure.requests().isEmpty());
    }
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
