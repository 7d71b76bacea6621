#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QString>

// Installing a prepared update: finding the program inside an unpacked
// payload and the shell script that replaces the program after it has quit.
namespace vesmira::updateinstall {

// The program's executable as a payload holds it: "Vesmira".
VESMIRA_APP_EXPORT QString programFileName();

// The install script's log, written beside the script: "apply.log".
VESMIRA_APP_EXPORT QString logFileName();

// The absolute folder holding the first file named programFileName() that a
// walk of root and its sub-folders meets; empty when there is none.
VESMIRA_APP_EXPORT QString findAppDir(const QString& root);

// Zip entries carry no file modes, so the unpacked program needs its
// executable bits back before it can be started.
VESMIRA_APP_EXPORT bool makeExecutable(const QString& filePath);

// The POSIX shell script, run as: sh script <pid> <unpacked folder> <program folder>.
// It waits until the process has exited, builds a copy of the program folder
// with the update's files over it beside the program folder, swaps that copy
// in only when it is whole, and starts the program from there: the new one,
// or the old one again when anything failed. It logs to logFileName() beside
// itself.
VESMIRA_APP_EXPORT QByteArray scriptText();

// The script writes into the program folder and into the folder holding it:
// the first of the two that cannot be written, with the reason; empty when
// the script can replace the program.
VESMIRA_APP_EXPORT QString unwritableFolder(const QString& programDir, QString* reason = nullptr);

// Writes scriptText() to path atomically, readable and runnable by the owner only.
VESMIRA_APP_EXPORT bool writeScript(const QString& path);

// Starts "/bin/sh script pid payload programDir" detached. Every value is a
// separate argument, so no path is ever read as shell text.
VESMIRA_APP_EXPORT bool startScript(const QString& scriptPath, qint64 pid, const QString& payloadDir,
                                    const QString& programDir);

} // namespace vesmira::updateinstall
