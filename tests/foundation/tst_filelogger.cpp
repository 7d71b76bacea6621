#include "foundation/filelogger.h"
#include "foundation/paths.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>

using namespace vesmira;

namespace {

// Stands for the handler installed before the file logger (Qt's default or the
// crash reporter's): records what reaches it.
QMutex capturedMutex;
QStringList captured;
QtMessageHandler testFrameworkHandler = nullptr;

void captureHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    QMutexLocker lock(&capturedMutex);
    captured.append(text);
}

QStringList takeCaptured()
{
    QMutexLocker lock(&capturedMutex);
    return std::exchange(captured, {});
}

QStringList logLines()
{
    QFile file(paths::logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestFileLogger : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void unwritableLogStillPassesMessagesOn();
    void appendsBareTextAndPassesOn();
    void threadsNeverInterleave();
};

void TestFileLogger::initTestCase()
{
    testFrameworkHandler = qInstallMessageHandler(captureHandler);
}

void TestFileLogger::cleanupTestCase()
{
    qInstallMessageHandler(testFrameworkHandler);
}

void TestFileLogger::unwritableLogStillPassesMessagesOn()
{
    paths::ensureUserDirectories();
    QVERIFY(QDir().mkpath(paths::logFilePath())); // a folder where the log belongs
    installFileLogger();
    qWarning("no log file yet");
    QCOMPARE(takeCaptured(), QStringList{"no log file yet"});
    QVERIFY(QDir().rmdir(paths::logFilePath()));
}

void TestFileLogger::appendsBareTextAndPassesOn()
{
    QFile earlier(paths::logFilePath());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("from an earlier run\n");
    earlier.close();

    // A second call opens the log now that it can, and must not chain the
    // handler to itself (every message would then pass on twice or forever).
    installFileLogger();
    qDebug("debug %d", 1);
    qInfo() << "info";
    qWarning("warning");
    qCritical("critical");
    qInfo("first line\nsecond line");

    const QStringList expected = {"debug 1", "info", "warning", "critical", "first line\nsecond line"};
    QCOMPARE(takeCaptured(), expected);
    QCOMPARE(logLines(), QStringList({"from an earlier run", "debug 1", "info", "warning", "critical",
                                      "first line", "second line"}));
}

void TestFileLogger::threadsNeverInterleave()
{
    const QStringList before = logLines();
    constexpr int threadCount = 4;
    constexpr int perThread = 300;
    const QString padding(200, 'x');
    QList<QThread*> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.append(QThread::create([t, padding] {
            for (int i = 0; i < perThread; ++i)
                qInfo("%s", qPrintable(QStringLiteral("thread %1 message %2 %3").arg(t).arg(i).arg(padding)));
        }));
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        QVERIFY(thread->wait(30000));
        delete thread;
    }

    const QStringList lines = logLines().mid(before.size());
    QCOMPARE(lines.size(), threadCount * perThread);
    QList<int> next(threadCount, 0);
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts[4], padding);
        const int t = parts[1].toInt();
        QCOMPARE(parts[3].toInt(), next[t]++);
    }
    QCOMPARE(takeCaptured().size(), threadCount * perThread);
}

VESMIRA_TEST_MAIN(TestFileLogger)
#include "tst_filelogger.moc"
