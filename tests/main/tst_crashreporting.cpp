#include "main/crashreportclient.h"
#include "main/crashreporting.h"

#include "foundation/paths.h"
#include "foundation/threadstop.h"
#include "support/httpstestserver.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>
#include <QThread>

#include <csignal>

using namespace vesmira;
using vesmira::test::HttpsTestServer;

namespace {

const QString envelopePath = "/api/42/envelope/";
const QString publicKey = "0123456789abcdef0123456789abcdef";

// Set by a test to hold the sender's thread in its next message, as a
// system call that never returns would.
QSemaphore* holdEntered = nullptr;
QSemaphore* holdRelease = nullptr;
QThread* heldThread = nullptr;

// Messages that reach the handler installed before crash reporting.
QStringList passedOn;
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (holdRelease && QThread::currentThread() != QCoreApplication::instance()->thread()) {
        heldThread = QThread::currentThread();
        holdEntered->release();
        holdRelease->acquire();
        return;
    }
    passedOn << message;
}

QString sentryDir()
{
    return paths::userDataDir() + "/sentry";
}

QStringList storedFiles()
{
    return QDir(sentryDir()).entryList({"*.event", "*.crash"}, QDir::Files);
}

struct Envelope
{
    QJsonObject header;
    QJsonObject item;
    QJsonObject event;
};

Envelope readEnvelope(const QByteArray& body)
{
    const QList<QByteArray> lines = body.split('\n');
    Envelope e;
    if (lines.size() >= 3) {
        e.header = QJsonDocument::fromJson(lines[0]).object();
        e.item = QJsonDocument::fromJson(lines[1]).object();
        e.event = QJsonDocument::fromJson(lines[2]).object();
    }
    return e;
}

} // namespace

class TestCrashReporting : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void environmentInteger_data();
    void environmentInteger();
    void switches_data();
    void switches();
    void verifyEventArrivesOnce();
    void failedSendIsKeptForNextStart_data();
    void failedSendIsKeptForNextStart();
    void messagesBecomeBreadcrumbsAndPassOn();
    void faultReportIsSentAtNextStart_data();
    void faultReportIsSentAtNextStart();
    void stuckSenderDoesNotHoldTheEnd();

private:
    // Starts the endpoint, answering every envelope with status, and points SENTRY_DSN at it.
    bool startServer(HttpsTestServer& server, int status);
    QString dsnFor(const HttpsTestServer& server) const;
    bool runChild(const QStringList& arguments, const QString& dsn, QProcess::ExitStatus* status);
};

void TestCrashReporting::initTestCase()
{
    // The file logger of the program chains to crash reporting the same way.
    qInstallMessageHandler(keepMessage);
}

void TestCrashReporting::init()
{
    qunsetenv("VESMIRA_SENTRY_DISABLED");
    qunsetenv("VESMIRA_SENTRY_VERIFY");
    qunsetenv("SENTRY_DSN");
    QDir(sentryDir()).removeRecursively();
    passedOn.clear();
}

void TestCrashReporting::cleanup()
{
    shutdownCrashReporting();
}

bool TestCrashReporting::startServer(HttpsTestServer& server, int status)
{
    if (!server.start())
        return false;
    server.trustInProcess();
    server.setResponse(envelopePath, status, status == 200 ? "{}" : "busy");
    qputenv("SENTRY_DSN", dsnFor(server).toUtf8());
    return true;
}

QString TestCrashReporting::dsnFor(const HttpsTestServer& server) const
{
    QUrl dsn = server.url("/42");
    dsn.setUserName(publicKey);
    return dsn.toString();
}

bool TestCrashReporting::runChild(const QStringList& arguments, const QString& dsn,
                                  QProcess::ExitStatus* status)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VESMIRA_SENTRY_DISABLED");
    env.remove("VESMIRA_SENTRY_VERIFY");
    env.insert("SENTRY_DSN", dsn);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(CRASH_REPORT_CHILD, arguments);
    if (!child.waitForFinished(30000))
        return false;
    *status = child.exitStatus();
    return true;
}

void TestCrashReporting::environmentInteger_data()
{
    QTest::addColumn<QByteArray>("value"); // null: unset
    QTest::addColumn<int>("expected");
    QTest::newRow("unset") << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("1") << QByteArray("1") << 1;
    QTest::newRow("hexadecimal") << QByteArray("0x1") << 1;
    QTest::newRow("octal") << QByteArray("010") << 8;
    QTest::newRow("leading zero") << QByteArray("01") << 1;
    QTest::newRow("2") << QByteArray("2") << 2;
    QTest::newRow("a word") << QByteArray("yes") << 0;
    QTest::newRow("number and word") << QByteArray("1x") << 0;
}

void TestCrashReporting::environmentInteger()
{
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    if (value.isNull())
        qunsetenv("VESMIRA_SENTRY_VERIFY");
    else
        qputenv("VESMIRA_SENTRY_VERIFY", value);
    QCOMPARE(crashreport::environmentInteger("VESMIRA_SENTRY_VERIFY"), expected);
}

void TestCrashReporting::switches_data()
{
    QTest::addColumn<QByteArray>("disabled"); // null: unset
    QTest::addColumn<QByteArray>("dsn");
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("folder");
    const QByteArray dsn = "https://" + publicKey.toLatin1() + "@127.0.0.1:1/42";
    QTest::newRow("on") << QByteArray() << dsn << true << true;
    QTest::newRow("disabled 1") << QByteArray("1") << dsn << false << false;
    QTest::newRow("disabled 0x1") << QByteArray("0x1") << dsn << false << false;
    QTest::newRow("disabled 2") << QByteArray("2") << dsn << true << true;
    QTest::newRow("disabled word") << QByteArray("off") << dsn << true << true;
    // The built-in endpoint is empty, so an empty SENTRY_DSN leaves nothing to report to.
    QTest::newRow("empty dsn") << QByteArray() << QByteArray("") << false << false;
    QTest::newRow("dsn over plain http to a remote host")
        << QByteArray() << QByteArray("http://" + publicKey.toLatin1() + "@192.0.2.1/42") << false << true;
}

void TestCrashReporting::switches()
{
    QFETCH(QByteArray, disabled);
    QFETCH(QByteArray, dsn);
    QFETCH(bool, active);
    QFETCH(bool, folder);
    QVERIFY(crashreport::builtInEndpoint().isEmpty());
    if (!disabled.isNull())
        qputenv("VESMIRA_SENTRY_DISABLED", disabled);
    qputenv("SENTRY_DSN", dsn);

    initCrashReporting();
    QCOMPARE(crashreport::isActive(), active);
    // Switched off or without an endpoint, not even the folder appears.
    QCOMPARE(QFileInfo::exists(sentryDir()), folder);
}

void TestCrashReporting::verifyEventArrivesOnce()
{
    HttpsTestServer server;
    QVERIFY2(startServer(server, 200), qPrintable(server.errorString()));
    qputenv("VESMIRA_SENTRY_VERIFY", "1");

    initCrashReporting();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(storedFiles().isEmpty(), 20000); // deleted once taken
    shutdownCrashReporting();
    QCOMPARE(server.requests().size(), 1);

    const HttpsTestServer::Request request = server.requests().first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, envelopePath);
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/x-sentry-envelope"));
    QVERIFY(request.headers.value("x-sentry-auth").contains("sentry_key=" + publicKey.toLatin1()));
    const Envelope envelope = readEnvelope(request.body);
    QCOMPARE(envelope.header.value("dsn").toString(), dsnFor(server));
    QCOMPARE(envelope.header.value("event_id"), envelope.event.value("event_id"));
    QVERIFY(envelope.header.contains("sent_at"));
    QCOMPARE(envelope.item.value("type").toString(), QString("event"));
    QCOMPARE(envelope.event.value("level").toString(), QString("info"));
    QCOMPARE(envelope.event.value("logger").toString(), QString("startup"));
    QCOMPARE(envelope.event["message"]["formatted"].toString(), QString("It works!"));
    QCOMPARE(envelope.event.value("release").toString(), QString("vesmira@0.1.2"));
    QCOMPARE(envelope.event.value("environment").toString(), QString("production"));
}

void TestCrashReporting::failedSendIsKeptForNextStart_data()
{
    QTest::addColumn<bool>("hang");
    QTest::newRow("endpoint answers 503") << false;
    QTest::newRow("endpoint never answers") << true; // shutdown gives up after its grace time
}

void TestCrashReporting::failedSendIsKeptForNextStart()
{
    QFETCH(bool, hang);
    HttpsTestServer server;
    QVERIFY2(startServer(server, 503), qPrintable(server.errorString()));
    if (hang)
        server.setResponse(envelopePath, HttpsTestServer::Response{.hang = true});
    qputenv("VESMIRA_SENTRY_VERIFY", "1");

    initCrashReporting();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
    shutdownCrashReporting();
    QCOMPARE(storedFiles().size(), 1);

    // The next start, without the test event, sends the kept one.
    server.setResponse(envelopePath, 200, "{}");
    qunsetenv("VESMIRA_SENTRY_VERIFY");
    initCrashReporting();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(storedFiles().isEmpty(), 20000);
    const Envelope kept = readEnvelope(server.requests().last().body);
    QCOMPARE(kept.event["message"]["formatted"].toString(), QString("It works!"));
}

void TestCrashReporting::messagesBecomeBreadcrumbsAndPassOn()
{
    HttpsTestServer server;
    QVERIFY2(startServer(server, 200), qPrintable(server.errorString()));

    initCrashReporting();
    QVERIFY(crashreport::isActive());
    qWarning("Could not open the ROM folder");
    qInfo("Library scan complete");
    QCOMPARE(passedOn, (QStringList{"Could not open the ROM folder", "Library scan complete"}));

    QVERIFY(!crashreport::captureMessage(crashreport::Level::Error, "test", "with breadcrumbs").isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
    const Envelope envelope = readEnvelope(server.requests().first().body);
    const QJsonArray crumbs = envelope.event["breadcrumbs"]["values"].toArray();
    QCOMPARE(crumbs.size(), 2);
    QCOMPARE(crumbs[0]["message"].toString(), QString("Could not open the ROM folder"));
    QCOMPARE(crumbs[0]["level"].toString(), QString("warning"));
    QCOMPARE(crumbs[1]["level"].toString(), QString("info"));

    // Closed, it records nothing more but still passes every message on.
    shutdownCrashReporting();
    qWarning("after the end");
    QCOMPARE(passedOn.last(), QString("after the end"));
    QVERIFY(crashreport::captureMessage(crashreport::Level::Info, "test", "late").isEmpty());
}

void TestCrashReporting::faultReportIsSentAtNextStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("signal");
    QTest::newRow("segmentation fault") << QStringList{"segv"} << int(SIGSEGV);
    QTest::newRow("abort") << QStringList{"abort"} << int(SIGABRT);
    QTest::newRow("division by zero") << QStringList{"fpe"} << int(SIGFPE);
    QTest::newRow("illegal instruction") << QStringList{"ill"} << int(SIGILL);
    QTest::newRow("after the core fault guard caught one") << QStringList{"segv", "guarded"} << int(SIGSEGV);
    // The guard takes SIGABRT inside a core call only; outside one it is still the reporter's.
    QTest::newRow("abort after the guard caught one") << QStringList{"abort", "guarded"} << int(SIGABRT);
}

void TestCrashReporting::faultReportIsSentAtNextStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, signal);

    HttpsTestServer server;
    QVERIFY2(startServer(server, 200), qPrintable(server.errorString()));
    QProcess::ExitStatus status = QProcess::NormalExit;
    QVERIFY(runChild(arguments, dsnFor(server), &status));
    QCOMPARE(status, QProcess::CrashExit); // the default action still ends the process
    const QStringList reports = QDir(sentryDir()).entryList({"*.crash"}, QDir::Files);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(server.requests().size(), 0);

    initCrashReporting();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(storedFiles().isEmpty(), 20000);

    const Envelope envelope = readEnvelope(server.requests().first().body);
    QCOMPARE(envelope.event.value("event_id").toString() + ".crash", reports.first());
    QCOMPARE(envelope.event.value("level").toString(), QString("fatal"));
    QCOMPARE(envelope.event.value("release").toString(), QString("vesmira@0.1.2"));
    const QJsonObject exception = envelope.event["exception"]["values"][0].toObject();
    QCOMPARE(exception["mechanism"]["meta"]["signal"]["number"].toInt(), signal);
    QVERIFY(!exception["stacktrace"]["frames"].toArray().isEmpty());
    const QJsonArray crumbs = envelope.event["breadcrumbs"]["values"].toArray();
    QVERIFY(!crumbs.isEmpty());
    QCOMPARE(crumbs.last()["message"].toString(), "about to fail with " + arguments.first());
}

void TestCrashReporting::stuckSenderDoesNotHoldTheEnd()
{
    HttpsTestServer server;
    QVERIFY(startServer(server, 200));
    // A report the sender cannot read makes it log; the log call is where it gets stuck.
    QVERIFY(QDir().mkpath(sentryDir()));
    QFile damaged(sentryDir() + "/damaged.event");
    QVERIFY(damaged.open(QIODevice::WriteOnly) && damaged.write("not an event") > 0);
    damaged.close();
    QSemaphore entered, release;
    holdEntered = &entered;
    holdRelease = &release;
    initCrashReporting();
    QVERIFY(crashreport::isActive());
    QVERIFY(entered.tryAcquire(1, 10000));

    shutdownCrashReporting();
    holdRelease = nullptr;
    QVERIFY2(passedOn.contains("The crash-report sender still running after 1000 ms; leaving it to end with "
                               "the program"),
             qPrintable(passedOn.join('\n')));
    QCOMPARE(threadsLeftBehind(), 1);
    QVERIFY(!crashreport::isActive());

    release.release();
    QVERIFY(heldThread->wait(10000));
    delete heldThread;
}

VESMIRA_TEST_MAIN(TestCrashReporting)
#include "tst_crashreporting.moc"
