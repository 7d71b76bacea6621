#pragma once

#include <QString>

namespace vesmira {

// Turns crash reporting on for this run, unless "VESMIRA_SENTRY_DISABLED" is
// 1 or there is no endpoint ("SENTRY_DSN", else the built-in one, which is
// empty unless the build sets VESMIRA_CRASH_REPORT_DSN). With
// "VESMIRA_SENTRY_VERIFY" at 1 it sends one test event. Call after the
// application object has its identity and before installFileLogger(), so the
// file logger passes every message on to crash reporting's breadcrumbs.
void initCrashReporting();

// Stops crash reporting; what is not sent yet stays for the next start.
// Harmless when crash reporting never started.
void shutdownCrashReporting();

namespace crashreport {

// An environment variable's integer value: decimal, hexadecimal after "0x",
// octal after a leading zero; unset or not a number counts as 0.
int environmentInteger(const char* name);

// The endpoint used when "SENTRY_DSN" is unset or empty.
QString builtInEndpoint();

} // namespace crashreport

} // namespace vesmira
