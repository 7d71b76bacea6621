#pragma once

// Runs one row of the running test program again in a child process of its
// own, for tests whose failure may be a freeze (a lock never given back) or
// may leave the process unfit for the rows after it: the row fails when the
// child fails or does not end within its bound, instead of hanging the suite.

#include <QString>
#include <QtTest>

namespace vesmira::test {

// True in a child that runs one row for runInChild.
bool inChildRun();

// Runs `function` with the data row `row` (may be empty) of this test program
// in a child process and waits up to boundMs for it; a child that is not done
// by then is killed. Empty when the child passed; otherwise what went wrong,
// with the child's output.
QString runInChild(const QString& function, const QString& row, int boundMs);

} // namespace vesmira::test

// Put first in a test function: in the test process it runs the current row
// in a child, bounded, and ends the function with the child's verdict; in
// that child it does nothing and the row runs.
#define VESMIRA_RUN_ROW_IN_CHILD(boundMs)                                                                    \
    do {                                                                                                     \
        if (!vesmira::test::inChildRun()) {                                                                  \
            const QString failure =                                                                          \
                vesmira::test::runInChild(QString::fromUtf8(QTest::currentTestFunction()),                   \
                                          QString::fromUtf8(QTest::currentDataTag()), boundMs);              \
            QVERIFY2(failure.isEmpty(), qPrintable(failure));                                                \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
