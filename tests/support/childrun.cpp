/*
 * Starts the running test program again for one function or row and turns its exit into a verdict
 * string. The environment variable set here is what makes inChildRun() true in the child, so the
 * row runs there instead of starting another child.
 */
#include "childrun.h"

#include <QCoreApplication>
#include <QProcess>

namespace vesmira::test {

namespace {
const char* const kChildVariable = "VESMIRA_TEST_CHILD_ROW";
}

bool inChildRun()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

QString runInChild(const QString& function, const QString& row, int boundMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildVariable, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Qt Test takes function:row, so load with row big becomes load:big.
    child.start(QCoreApplication::applicationFilePath(), {row.isEmpty() ? function : function + ":" + row});
    if (!child.waitForStarted(boundMs))
        return "The child did not start: " + child.errorString();
    // The bound counts afresh here, so starting and finishing together may take up to twice
    // boundMs.
    if (!child.waitForFinished(boundMs)) {
        child.kill();
        child.waitForFinished(-1);
        return QStringLiteral("The child was still running after %1 s and was ended:\n").arg(boundMs / 1000) +
               QString::fromLocal8Bit(child.readAll());
    }
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        return {};
    const QString how = child.exitStatus() == QProcess::CrashExit
                            ? QStringLiteral("crashed")
                            : QStringLiteral("failed (exit code %1)").arg(child.exitCode());
    return "The child " + how + ":\n" + QString::fromLocal8Bit(child.readAll());
}

} // namespace vesmira::test
