/*
 * Decides at startup whether crash reporting runs, and gathers its options from the environment,
 * the build and the user data folder. The opt-out is read first and the endpoint chosen next;
 * either can end the start before a folder is made. A failed start is only logged, so the program
 * carries on.
 */
#include "main/crashreporting.h"

#include "main/crashreportclient.h"

#include "foundation/paths.h"

#include <QCoreApplication>
#include <QDir>

#ifndef VESMIRA_CRASH_REPORT_DSN
#define VESMIRA_CRASH_REPORT_DSN ""
#endif

namespace vesmira {

namespace crashreport {

int environmentInteger(const char* name)
{
    // Qt reads the value with base 0: the decimal, "0x" and leading-zero forms.
    return qEnvironmentVariableIntValue(name);
}

QString builtInEndpoint()
{
    // The macro must expand to a quoted literal, because QStringLiteral builds the string at
    // compile time.
    return QStringLiteral(VESMIRA_CRASH_REPORT_DSN);
}

} // namespace crashreport

void initCrashReporting()
{
    // Only the value 1 opts out: "01" and "0x1" do too, but "true" reads as 0 and leaves reporting
    // on.
    if (crashreport::environmentInteger("VESMIRA_SENTRY_DISABLED") == 1)
        return;
    QString endpoint = qEnvironmentVariable("SENTRY_DSN");
    if (endpoint.isEmpty())
        endpoint = crashreport::builtInEndpoint();
    if (endpoint.isEmpty())
        return;

    const QString database = paths::userDataDir() + QStringLiteral("/sentry");
    QDir().mkpath(database);

    crashreport::Options options;
    options.dsn = endpoint;
    options.databasePath = QDir::toNativeSeparators(database);
    options.release = QStringLiteral("vesmira@") + QCoreApplication::applicationVersion();
    options.environment = QStringLiteral("production");
    if (!crashreport::init(options)) {
        qWarning().noquote() << "Crash reporting is off:" << crashreport::lastError();
        return;
    }

    if (crashreport::environmentInteger("VESMIRA_SENTRY_VERIFY") == 1)
        crashreport::captureMessage(crashreport::Level::Info, QStringLiteral("startup"),
                                    QStringLiteral("It works!"));
}

void shutdownCrashReporting()
{
    crashreport::close();
}

} // namespace vesmira
