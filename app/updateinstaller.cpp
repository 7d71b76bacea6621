#include "app/updateinstaller.h"

#include "foundation/atomicfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vesmira::updateinstall {

QString programFileName()
{
    return QStringLiteral("Vesmira");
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
    QByteArray script = "#!/bin/sh\n"
                        "pid=\"$1\"\n"
                        "src=\"$2\"\n"
                        "dst=\"$3\"\n"
                        "case \"$pid\" in\n"
                        "    ''|0|*[!0-9]*) exit 1 ;;\n"
                        "esac\n"
                        "while kill -0 \"$pid\" 2>/dev/null; do\n"
                        "    sleep 1\n"
                        "done\n"
                        "cp -R -f -- \"$src/.\" \"$dst/\" || exit 1\n"
                        "\"$dst/@PROGRAM@\" </dev/null >/dev/null 2>&1 &\n"
                        "exit 0\n";
    return script.replace("@PROGRAM@", programFileName().toUtf8());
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
