#include "app/updateinstaller.h"

#include "foundation/atomicfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace vesmira::updateinstall {

QString programFileName()
{
    return QStringLiteral("Vesmira");
}

QString logFileName()
{
    return QStringLiteral("apply.log");
}

QString findAppDir(const QString& root)
{
    // The name must match exactly: the script starts the program by this name
    // on a file system that tells letter case apart.
    QDirIterator walk(root, {programFileName()}, QDir::Files | QDir::CaseSensitive,
                      QDirIterator::Subdirectories);
    if (!walk.hasNext())
        return {};
    return QFileInfo(walk.next()).absolutePath();
}

bool makeExecutable(const QString& filePath)
{
    QFile file(filePath);
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser |
                               QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

QByteArray scriptText()
{
    // The paths arrive only as positional parameters and are always quoted,
    // so blanks, quotes or "$(...)" in a folder name stay plain characters.
    // "kill -0" asks whether the process still exists without signalling it;
    // a missing or non-numeric id would make it test the whole process group.
    //
    // The new program folder is put together beside the installed one (the
    // installed files, then the update over them) and swapped in by two
    // renames only when that copy is whole: a full disk or a folder that
    // cannot be written leaves the installed program as it was, and the
    // program is started again either way. Every step is logged beside the
    // script, since nobody watches its output.
    QByteArray script =
        "#!/bin/sh\n"
        "pid=\"$1\"\n"
        "src=\"$2\"\n"
        "dst=\"$3\"\n"
        "log=\"${0%/*}/@LOG@\"\n"
        "command exec >\"$log\" 2>&1 || exec >/dev/null 2>&1\n"
        "say() {\n"
        "    printf '%s %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" \"$*\"\n"
        "}\n"
        "case \"$pid\" in\n"
        "    ''|0|*[!0-9]*) say \"No program to wait for; nothing was installed.\"; exit 1 ;;\n"
        "esac\n"
        "case \"$dst\" in\n"
        "    /?*) ;;\n"
        "    *) say \"No program folder to install into; nothing was installed.\"; exit 1 ;;\n"
        "esac\n"
        "while kill -0 \"$pid\" 2>/dev/null; do\n"
        "    sleep 1\n"
        "done\n"
        "new=\"$dst.update-new\"\n"
        "old=\"$dst.update-old\"\n"
        "start() {\n"
        "    \"$dst/@PROGRAM@\" </dev/null >/dev/null 2>&1 &\n"
        "}\n"
        "keep() {\n"
        "    say \"$1 The installed version is kept.\"\n"
        "    rm -rf -- \"$new\"\n"
        "    start\n"
        "    exit 1\n"
        "}\n"
        "say \"Installing $src into $dst\"\n"
        "rm -rf -- \"$new\" \"$old\" || keep \"Could not remove what an earlier install left.\"\n"
        "mkdir -- \"$new\" || keep \"Could not create $new.\"\n"
        "cp -R -P -p -- \"$dst/.\" \"$new/\" || keep \"Could not copy the installed program.\"\n"
        "cp -R -P -p -f -- \"$src/.\" \"$new/\" || keep \"Could not copy the update.\"\n"
        "mv -- \"$dst\" \"$old\" || keep \"Could not move the installed program aside.\"\n"
        "if ! mv -- \"$new\" \"$dst\"; then\n"
        "    mv -- \"$old\" \"$dst\" || say \"Could not move the installed program back from $old.\"\n"
        "    keep \"Could not move the update into place.\"\n"
        "fi\n"
        "rm -rf -- \"$old\" || say \"Could not remove the previous version in $old.\"\n"
        "say \"Installed; starting the new version.\"\n"
        "start\n"
        "exit 0\n";
    return script.replace("@PROGRAM@", programFileName().toUtf8()).replace("@LOG@", logFileName().toUtf8());
}

QString unwritableFolder(const QString& programDir, QString* reason)
{
    // Tried for real: permissions, a read-only mount and an immutable folder
    // all show only when something is created, and the script needs both the
    // folder itself and the one holding it, where it builds the new copy.
    const QString folder = QDir::cleanPath(QFileInfo(programDir).absoluteFilePath());
    for (const QString& where : {folder, QFileInfo(folder).absolutePath()}) {
        QTemporaryFile probe(where + QStringLiteral("/.vesmira-update-check-XXXXXX"));
        if (!probe.open()) {
            if (reason)
                *reason = probe.errorString();
            return where;
        }
    }
    return {};
}

bool writeScript(const QString& path)
{
    AtomicFile file(path);
    // Created with these rights, so the script never exists with wider ones.
    // An existing script would keep its own: it is removed first.
    QFile::remove(path);
    file.setNewFileMode(0700);
    return file.open() && file.write(scriptText()) && file.commit();
}

bool startScript(const QString& scriptPath, qint64 pid, const QString& payloadDir, const QString& programDir)
{
    return QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        {scriptPath, QString::number(pid), QDir::cleanPath(payloadDir), QDir::cleanPath(programDir)});
}

} // namespace vesmira::updateinstall
