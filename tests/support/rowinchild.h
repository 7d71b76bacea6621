#pragma once

// Test rows that provoke a fault the code under test must survive run in a
// child process of their own: should the guard be missing, the fault ends
// or holds only that child, and the row fails at once, by its own name,
// instead of the whole test program ending or hanging until its time-out.

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

#include <cstdio>

namespace vesmira::test {

// How long a row's child may take: far longer than any such row needs, far
// shorter than the test program's own time-out. A call that never returns
// fails its row after this long.
inline constexpr int RowChildSeconds = 60;

// Set in the child that runs one row for its parent.
inline bool isRowChild()
{
    return qEnvironmentVariableIsSet("VESMIRA_TEST_ROW_CHILD");
}

// Runs the current row of the current test function again, alone, in a
// child of this test program, and waits at most `seconds` for it. The child
// has no crash handler of the test framework: a fault no guard takes ends it
// there and then. Empty when the child's row passed; otherwise how it ended,
// and what it wrote goes to the error output.
inline QString runRowInChild(int seconds)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VESMIRA_TEST_ROW_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString row = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        row += ':' + QString::fromUtf8(QTest::currentDataTag());
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-nocrashhandler"), row});
    if (!child.waitForStarted())
        return QStringLiteral("The row's child process did not start: ") + child.errorString();
    QString ending;
    if (!child.waitForFinished(seconds * 1000)) {
        child.kill();
        child.waitForFinished(-1);
        ending = QStringLiteral("The row did not end within %1 s").arg(seconds);
    } else if (child.exitStatus() == QProcess::CrashExit) {
        ending = QStringLiteral("The row's process crashed");
    } else if (child.exitCode() != 0) {
        ending = QStringLiteral("The row failed");
    } else {
        return {};
    }
    // Whole, where the log shows it: the test framework cuts a long failure
    // message, and the child's own failure comes last.
    const QByteArray output = child.readAll();
    std::fputs("--- what the row's child wrote ---\n", stderr);
    std::fwrite(output.constData(), 1, size_t(output.size()), stderr);
    std::fputs("\n--- end of the child's output ---\n", stderr);
    return ending + QStringLiteral("; what it wrote is above");
}

} // namespace vesmira::test

// Put first in a test function: the rest of the current row runs in a child
// (see runRowInChild) and this row passes when that one does.
#define VESMIRA_ROW_IN_CHILD()                                                                               \
    do {                                                                                                     \
        if (!vesmira::test::isRowChild()) {                                                                  \
            const QString childFailure = vesmira::test::runRowInChild(vesmira::test::RowChildSeconds);       \
            QVERIFY2(childFailure.isEmpty(), qPrintable(childFailure));                                      \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)
