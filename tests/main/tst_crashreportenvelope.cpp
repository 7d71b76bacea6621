#include "main/crashreport_envelope.h"

#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace vesmira::crashreport;

class TestCrashReportEnvelope : public QObject
{
    Q_OBJECT
private slots:
    void parseDsn_data();
    void parseDsn();
    void envelopeCarriesOneEvent();
    void crashEventFromReport_data();
    void crashEventFromReport();
};

void TestCrashReportEnvelope::parseDsn_data()
{
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("envelopeUrl"); // empty: refused
    QTest::addColumn<QByteArray>("auth");

    const QByteArray keyOnly = "Sentry sentry_version=7, sentry_client=vesmira/0.1.2, sentry_key=abc";
    QTest::newRow("https") << "https://abc@o1.ingest.example.com/42"
                           << "https://o1.ingest.example.com/api/42/envelope/" << keyOnly;
    QTest::newRow("port, path and secret")
        << "https://abc:def@example.com:8443/relay/7/"
        << "https://example.com:8443/relay/api/7/envelope/" << keyOnly + ", sentry_secret=def";
    QTest::newRow("http to 127.0.0.1") << "http://abc@127.0.0.1:9000/3"
                                       << "http://127.0.0.1:9000/api/3/envelope/" << keyOnly;
    QTest::newRow("http to ::1") << "http://abc@[::1]:9000/3"
                                 << "http://[::1]:9000/api/3/envelope/" << keyOnly;
    QTest::newRow("http to localhost") << "http://abc@localhost/3"
                                       << "http://localhost/api/3/envelope/" << keyOnly;
    QTest::newRow("http to a remote host") << "http://abc@example.com/3" << QString() << QByteArray();
    QTest::newRow("http to a private address") << "http://abc@10.0.0.1/3" << QString() << QByteArray();
    QTest::newRow("other scheme") << "ftp://abc@example.com/3" << QString() << QByteArray();
    QTest::newRow("no key") << "https://example.com/3" << QString() << QByteArray();
    QTest::newRow("no project") << "https://abc@example.com/" << QString() << QByteArray();
    QTest::newRow("not an address") << "just words" << QString() << QByteArray();
    QTest::newRow("empty") << "" << QString() << QByteArray();
}

void TestCrashReportEnvelope::parseDsn()
{
    QFETCH(QString, dsn);
    QFETCH(QString, envelopeUrl);
    QFETCH(QByteArray, auth);

    Dsn parsed;
    QString error;
    const bool ok = vesmira::crashreport::parseDsn(dsn, &parsed, &error);
    QCOMPARE(ok, !envelopeUrl.isEmpty());
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(parsed.envelopeUrl.toString(), envelopeUrl);
    QCOMPARE(authHeader(parsed, "vesmira/0.1.2"), auth);
    // The key travels in the header only, never in the address.
    QVERIFY(!parsed.envelopeUrl.toString().contains("abc"));
}

void TestCrashReportEnvelope::envelopeCarriesOneEvent()
{
    const QString dsn = "https://abc@example.com/42";
    const QJsonObject event{{"event_id", newEventId()},
                            {"message", QJsonObject{{"formatted", "Grüße\nzwei"}}}};
    const QDateTime sentAt(QDate(2026, 12, 17), QTime(5, 6, 7, 89), Qt::UTC);
    const QByteArray envelope = buildEnvelope(event, dsn, sentAt);

    const QList<QByteArray> lines = envelope.split('\n');
    QCOMPARE(lines.size(), 4); // three lines and the closing line break
    QVERIFY(lines[3].isEmpty());
    const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(header.value("event_id").toString(), event.value("event_id").toString());
    QCOMPARE(header.value("event_id").toString().size(), 32);
    QCOMPARE(header.value("dsn").toString(), dsn);
    QCOMPARE(header.value("sent_at").toString(), QString("2026-12-17T05:06:07.089Z"));
    const QJsonObject item = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(item.value("type").toString(), QString("event"));
    QCOMPARE(item.value("length").toInt(), lines[2].size());
    QCOMPARE(QJsonDocument::fromJson(lines[2]).object(), event);
}

void TestCrashReportEnvelope::crashEventFromReport_data()
{
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("type"); // empty: no event
    QTest::addColumn<int>("frames");
    QTest::addColumn<QStringList>("breadcrumbs");

    const QByteArray head = "vesmira-crash 1\nevent_id 0123456789abcdef0123456789abcdef\n"
                            "release vesmira@0.1.2\nenvironment production\n";
    QTest::newRow("whole report") << head +
                                         "signal 11\ntimestamp 1797483600\n"
                                         "breadcrumb 1797483599000 info Library scan complete — 3 file(s)\n"
                                         "breadcrumb 1797483599500 warning about to fail\n"
                                         "backtrace\n"
                                         "/opt/vesmira/Vesmira(_ZN7vesmira5crashEv+0x1a) [0x55d0c0de1000]\n"
                                         "/lib/x86_64-linux-gnu/libc.so.6(+0x271ca)[0x7f0000271ca0]\n"
                                         "[0x7f0000000010]\n"
                                  << "SIGSEGV" << 3
                                  << QStringList{"Library scan complete — 3 file(s)", "about to fail"};
    QTest::newRow("cut short after the signal") << head + "signal 6\ntimest"
                                                << "SIGABRT" << 0 << QStringList();
    QTest::newRow("unknown signal") << head + "signal 99\n"
                                    << "signal 99" << 0 << QStringList();
    QTest::newRow("not a report") << QByteArray("{\"event_id\":\"x\"}") << QString() << 0 << QStringList();
    QTest::newRow("empty file") << QByteArray() << QString() << 0 << QStringList();
}

void TestCrashReportEnvelope::crashEventFromReport()
{
    QFETCH(QByteArray, report);
    QFETCH(QString, type);
    QFETCH(int, frames);
    QFETCH(QStringList, breadcrumbs);

    const QJsonObject event = vesmira::crashreport::crashEventFromReport(report);
    if (type.isEmpty()) {
        QVERIFY(event.isEmpty());
        return;
    }
    QCOMPARE(event.value("event_id").toString(), QString("0123456789abcdef0123456789abcdef"));
    QCOMPARE(event.value("level").toString(), QString("fatal"));
    QCOMPARE(event.value("release").toString(), QString("vesmira@0.1.2"));
    QCOMPARE(event.value("environment").toString(), QString("production"));
    const QJsonObject exception = event["exception"]["values"][0].toObject();
    QCOMPARE(exception.value("type").toString(), type);
    QCOMPARE(exception["mechanism"]["handled"].toBool(true), false);

    const QJsonArray stack = exception["stacktrace"]["frames"].toArray();
    QCOMPARE(stack.size(), frames);
    if (frames == 3) {
        QCOMPARE(event.value("timestamp").toString(), QString("2026-12-17T05:00:00.000Z"));
        // Innermost frame last, as the service reads them.
        QCOMPARE(stack[2]["function"].toString(), QString("_ZN7vesmira5crashEv"));
        QCOMPARE(stack[2]["package"].toString(), QString("/opt/vesmira/Vesmira"));
        QCOMPARE(stack[2]["instruction_addr"].toString(), QString("0x55d0c0de1000"));
        QCOMPARE(stack[2]["symbol_addr"].toString(), QString("0x55d0c0de0fe6"));
        QVERIFY(!stack[1].toObject().contains("function"));
        QCOMPARE(stack[1]["package"].toString(), QString("/lib/x86_64-linux-gnu/libc.so.6"));
        QCOMPARE(stack[1]["image_addr"].toString(), QString("0x7f000024aad6"));
        QCOMPARE(stack[0].toObject().keys(), QStringList{"instruction_addr"});
    }

    QStringList messages;
    for (const QJsonValue& crumb : event["breadcrumbs"]["values"].toArray())
        messages << crumb["message"].toString();
    QCOMPARE(messages, breadcrumbs);
    if (!breadcrumbs.isEmpty())
        QCOMPARE(event["breadcrumbs"]["values"][1]["level"].toString(), QString("warning"));
}

VESMIRA_TEST_MAIN(TestCrashReportEnvelope)
#include "tst_crashreportenvelope.moc"
