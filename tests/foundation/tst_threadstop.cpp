/*
 * Pins down both outcomes of stopThread(): a thread that ends in time keeps its parent and is not
 * counted, while one still running at the timeout loses its parent and raises threadsLeftBehind().
 */
#include "foundation/threadstop.h"
#include "support/testenvironment.h"

#include <QSemaphore>
#include <QThread>

using namespace vesmira;

class TestThreadStop : public QObject
{
    Q_OBJECT
private slots:
    void stopsAnIdleThread();
    void leavesABlockedThreadBehind();
};

void TestThreadStop::stopsAnIdleThread()
{
    QObject owner;
    auto* thread = new QThread(&owner);
    thread->start();
    QVERIFY(stopThread(thread, 5000, "Idle worker"));
    QVERIFY(thread->isFinished());
    QCOMPARE(thread->parent(), &owner);
    QCOMPARE(threadsLeftBehind(), 0);
}

void TestThreadStop::leavesABlockedThreadBehind()
{
    QSemaphore release;
    QObject owner;
    QThread* thread = QThread::create([&release] { release.acquire(); });
    thread->setParent(&owner);
    thread->start();
    QTest::ignoreMessage(QtWarningMsg,
                         "Blocked worker still running after 50 ms; leaving it to end with the program");
    QVERIFY(!stopThread(thread, 50, "Blocked worker"));
    QVERIFY(thread->parent() == nullptr);
    QCOMPARE(threadsLeftBehind(), 1);
    // The owner goes without taking the running thread with it.
    release.release();
    // The thread uses the semaphore on this stack frame, so it must end before the function
    // returns; having no parent any more, it is deleted by hand.
    QVERIFY(thread->wait(5000));
    delete thread;
}

VESMIRA_TEST_MAIN(TestThreadStop)
#include "tst_threadstop.moc"
