#include "main/quitsignals.h"

#include "support/testenvironment.h"

#include <QTimer>

#include <csignal>

#include <unistd.h>

class TestQuitSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalEndsTheEventLoop_data();
    void signalEndsTheEventLoop();
};

void TestQuitSignals::signalEndsTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestQuitSignals::signalEndsTheEventLoop()
{
    QFETCH(int, signal);
    QVERIFY(vesmira::installQuitSignalHandlers());

    bool aboutToQuit = false;
    const auto connection =
        connect(qApp, &QCoreApplication::aboutToQuit, this, [&aboutToQuit] { aboutToQuit = true; });
    QTimer::singleShot(0, [signal] { ::kill(::getpid(), signal); });
    QTimer guard; // ends the loop only if the signal went nowhere
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(20000);
    // The loop ends as a normal quit does: exit code 0 and aboutToQuit, so
    // the program's shutdown order follows.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(aboutToQuit);
    disconnect(connection);
}

VESMIRA_TEST_MAIN(TestQuitSignals)
#include "tst_quitsignals.moc"
