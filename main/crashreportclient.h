#pragma once

#include <QString>

// Our stand-in for a crash-report library: options, initialisation, message
// events, Qt messages kept as breadcrumbs, fatal-signal reports, close.
// Process-wide, like the library it stands in for; call from the GUI thread.
namespace vesmira::crashreport {

struct Options
{
    QString dsn;          // the endpoint
    QString databasePath; // folder of the events and reports not yet sent
    QString release;
    QString environment;
};

enum class Level { Debug, Info, Warning, Error, Fatal };

// Starts crash reporting: arms the fatal-signal report, records every Qt
// message from now on as a breadcrumb (passing it on to the handler installed
// before), and sends what earlier runs left in the database folder, on a
// thread of its own. False, with lastError(), when the endpoint or the folder
// is unusable; the program then runs without crash reporting.
bool init(const Options& options);

bool isActive();
QString lastError();

// Stores one message event with the breadcrumbs so far and sends it.
// Returns the event id, empty when crash reporting is not active.
QString captureMessage(Level level, const QString& logger, const QString& message);

// Stops recording and reporting, and gives sends on their way up to
// timeoutMs to finish; what is not sent by then stays for the next start.
// Harmless when never started.
void close(int timeoutMs = 2000);

} // namespace vesmira::crashreport
