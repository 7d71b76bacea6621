#pragma once

#include <QByteArray>
#include <QString>

// Writes a report file when the process dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT). Everything the handler writes is prepared
// beforehand, so the handler itself only uses async-signal-safe calls.
namespace vesmira::crashreport {

// Prepares the report file's path and its fixed first lines, and installs
// the handlers the first time. Later calls only replace the prepared text:
// the libretro host's fault guard installs itself after us and passes faults
// it does not own on to us, so our handlers are never installed over it.
// False when the path does not fit the prepared buffer.
bool armFatalSignalCapture(const QString& reportPath, const QByteArray& header);

// The handlers stay installed but only restore the default action and
// re-raise, writing nothing.
void disarmFatalSignalCapture();

// Keeps one line for the next report; the oldest goes when the ring is full.
// Safe from any thread.
void recordCrashBreadcrumb(qint64 unixMs, const char* level, const QString& text);

// Forgets every kept line.
void clearCrashBreadcrumbs();

} // namespace vesmira::crashreport
