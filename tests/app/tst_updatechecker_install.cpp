// Installing an update for real: the generated shell script waits for a
// stand-in program to exit, copies the unpacked release over its folder and
// starts the new program, with folder names that a shell would misread if
// they ever became script text.

#include "app/settingskeys.h"
#include "app/updatechecker.h"
#include "app/updateinstaller.h"
#include "tests/support/testenvironment.h"
#include "tests/support/writefaults.h"
#include "tst_updatechecker_fixture.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

using namespace vesmira;
using namespace vesmira::test;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList siblingsOf(const QString& folder)
{
    QFileInfo info(folder);
    return info.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Makes a folder and everything in it read-only for its owner, as an
// installation owned by someone else is for the user, or writable again.
void setWritable(const QString& folder, bool writable)
{
    const QFileDevice::Permissions read = QFileDevice::ReadOwner | QFileDevice::ReadUser;
    const QFileDevice::Permissions write =
        writable ? QFileDevice::WriteOwner | QFileDevice::WriteUser : QFileDevice::Permissions();
    const QFileDevice::Permissions enter = QFileDevice::ExeOwner | QFileDevice::ExeUser;
    QFile::setPermissions(folder, read | write | enter);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        QFile::setPermissions(
            entry.filePath(),
            read | write | (entry.isDir() || entry.isExecutable() ? enter : QFileDevice::Permissions()));
    }
}

// The id of a process that has already ended, for a script that must not wait.
qint64 endedProcessId()
{
    QProcess done;
    done.start("/bin/true", {});
    const qint64 pid = done.waitForStarted(10000) ? done.processId() : 0;
    done.waitForFinished(10000);
    return pid;
}

} // namespace

class TestUpdateInstall : public QObject
{
    Q_OBJECT

    UpdateServer m_feed;

private slots:
    void initTestCase() { QVERIFY2(m_feed.start(), qPrintable(m_feed.server.errorString())); }
    void init() { forgetUpdateState(); }

    void scriptReplacesTheProgramAfterItExits()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString trap = root.filePath("INJECTED");
        const QString programDir = root.filePath("Prog dir $(touch " + trap + ") 'q' \"x\"");
        const QString earlyLog = root.filePath("early.log");
        QVERIFY(writeFile(programDir + "/Vesmira", "#!/bin/sh\necho old\n"));
        QVERIFY(updateinstall::makeExecutable(programDir + "/Vesmira"));
        QVERIFY(writeFile(programDir + "/settings.ini", "kept"));

        // The new program leaves a note where it was started from.
        const QByteArray newProgram = "#!/bin/sh\necho restarted > \"$(dirname \"$0\")/restarted.txt\"\n";
        const QByteArray zip = programZip(newProgram);
        m_feed.offer("/Vesmira-0.2.0.zip", zip, sha256Hex(zip));
        UpdateChecker checker;
        QVERIFY(checkAndDownload(checker));

        // A stale script is replaced, never appended to or run.
        QVERIFY(writeFile(updatesDir() + "/apply.sh", "exit 3\n"));

        // The stand-in for the running program notes whether the new files
        // arrived before it ended.
        QProcess running;
        running.start("/bin/sh", {"-c", "sleep 1; if [ -e \"$1/lib/new.txt\" ]; then echo early > \"$2\"; fi",
                                  "program", programDir, earlyLog});
        QVERIFY(running.waitForStarted());

        QSignalSpy failed(&checker, &UpdateChecker::checkFailed);
        checker.setInstallTarget(running.processId(), programDir);
        checker.installAndRestart(false);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(storedUpdateSetting(settingskeys::updateDismissedVersion()).toString(), QString("0.2.0"));

        const QString script = updatesDir() + "/apply.sh";
        QCOMPARE(readFile(script), updateinstall::scriptText());
        QCOMPARE(QFileInfo(script).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                                               QFileDevice::WriteUser | QFileDevice::ExeUser);

        QVERIFY(running.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(programDir + "/restarted.txt"), 20000);
        QVERIFY2(!QFile::exists(earlyLog), "the script copied while the program still ran");
        QCOMPARE(readFile(programDir + "/Vesmira"), newProgram);
        QCOMPARE(readFile(programDir + "/lib/new.txt"), QByteArray("new"));
        QCOMPARE(readFile(programDir + "/settings.ini"), QByteArray("kept"));
        QVERIFY(!QFile::exists(trap));
        // The folder was swapped in whole; nothing of the copy is left beside it.
        for (const QString& sibling : siblingsOf(programDir))
            QVERIFY2(!sibling.contains(".update-"), qPrintable(sibling));
        QVERIFY(readFile(updatesDir() + "/" + updateinstall::logFileName()).contains("Installed"));
    }

    // A release with six libraries, three of them larger than the old ones,
    // installed over a program folder that cannot take it. Whatever stops
    // the copy, the installed program stays whole and starts again.
    void failedInstallKeepsAndRestartsTheProgram_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("program folder cannot be written") << "read-only";
        QTest::newRow("disk full") << "file-size limit";
    }
    void failedInstallKeepsAndRestartsTheProgram()
    {
        QFETCH(QString, fault);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString parent = root.filePath("apps");
        const QString programDir = parent + "/Vesmira dir";
        const QString payloadDir = root.filePath("pending/Vesmira-2");
        const QString script = root.filePath("updates/apply.sh");
        const QString started = root.filePath("started.txt");
        QVERIFY(writeFile(script, updateinstall::scriptText()));

        QHash<QString, QByteArray> installed;
        installed["Vesmira"] = "#!/bin/sh\necho old >> \"" + started.toUtf8() + "\"\n";
        for (int i = 1; i <= 6; ++i)
            installed[QString("lib/lib%1.so").arg(i)] = QByteArray(3000, char('a' + i));
        for (auto it = installed.cbegin(); it != installed.cend(); ++it)
            QVERIFY(writeFile(programDir + "/" + it.key(), it.value()));
        QVERIFY(updateinstall::makeExecutable(programDir + "/Vesmira"));
        QVERIFY(writeFile(payloadDir + "/Vesmira", "#!/bin/sh\necho new >> \"" + started.toUtf8() + "\"\n"));
        QVERIFY(updateinstall::makeExecutable(payloadDir + "/Vesmira"));
        for (int i = 1; i <= 6; ++i)
            QVERIFY(writeFile(payloadDir + QString("/lib/lib%1.so").arg(i),
                              QByteArray(i <= 3 ? 3000 : 20000, 'n')));

        QString program = "/bin/sh";
        QStringList arguments{script, QString::number(endedProcessId()), payloadDir, programDir};
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == "read-only") {
            setWritable(parent, false);
            if (::geteuid() == 0) {
                // Root writes anywhere; without its capabilities it obeys
                // the folder's rights like any user.
                program = QStandardPaths::findExecutable("setpriv");
                const QStringList dropAll{"--bounding-set=-all", "--inh-caps=-all", "--"};
                QProcess probe;
                probe.start(program, dropAll + QStringList{"/bin/true"});
                if (program.isEmpty() || !probe.waitForFinished(10000) || probe.exitCode() != 0)
                    QSKIP("setpriv must be able to run the script as root without its capabilities");
                arguments = dropAll + QStringList{"/bin/sh"} + arguments;
            }
        } else {
            limit = std::make_unique<FileSizeLimit>(8192); // the child inherits it
        }
        QProcess sh;
        sh.start(program, arguments);
        limit.reset();
        QVERIFY(sh.waitForFinished(20000));
        setWritable(parent, true);

        QCOMPARE(sh.exitCode(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(started), QByteArray("old\n"), 10000);
        for (auto it = installed.cbegin(); it != installed.cend(); ++it)
            QVERIFY2(readFile(programDir + "/" + it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(siblingsOf(programDir), QStringList{"Vesmira dir"});
        const QByteArray log = readFile(root.filePath("updates/apply.log"));
        QVERIFY2(log.contains("The installed version is kept."), log.constData());
    }

    // The program quits for the install only when the script can replace
    // its folder; otherwise it stays, says why in the dialog, and opens the
    // download for the user.
    void installIsRefusedWhenTheProgramFolderCannotBeWritten()
    {
        QTemporaryDir root;
        const QString parent = root.filePath("apps");
        const QString programDir = parent + "/Vesmira";
        QVERIFY(writeFile(programDir + "/Vesmira", "old"));
        QProcess running;
        running.start("/bin/sh", {"-c", "sleep 30"});
        QVERIFY(running.waitForStarted());

        const QByteArray zip = programZip();
        m_feed.offer("/Vesmira-0.2.0.zip", zip, sha256Hex(zip));
        UpdateChecker checker;
        checker.setInstallTarget(running.processId(), programDir);
        UrlRecorder desktop;
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        QSignalSpy failed(&checker, &UpdateChecker::checkFailed);
        {
            setWritable(parent, false);
            ObeyFilePermissions asAUser;
            QVERIFY(checkAndDownload(checker));
            // Known as soon as the update is ready, before anyone asks to install.
            QVERIFY2(checker.installProblem().contains(parent), qPrintable(checker.installProblem()));
            checker.installAndRestart(false);
        }
        setWritable(parent, true);
        QDesktopServices::unsetUrlHandler("file");

        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.first().first().toString(),
                 QString("Could not replace the running app. The downloaded file was opened instead."));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(updatesDir() + "/Vesmira-0.2.0.zip")});
        QVERIFY(checker.readyToInstall());
        QVERIFY(!QFile::exists(updatesDir() + "/apply.sh"));
        QVERIFY(!storedUpdateSetting(settingskeys::updateDismissedVersion()).isValid());
        QCOMPARE(readFile(programDir + "/Vesmira"), QByteArray("old"));
        running.kill();
        running.waitForFinished();
    }

    void scriptRefusesAMissingProcessId()
    {
        QTemporaryDir root;
        QVERIFY(writeFile(root.filePath("apply.sh"), updateinstall::scriptText()));
        QVERIFY(writeFile(root.filePath("src/Vesmira"), "new"));
        // Process id 0 would make "kill -0" ask about the whole process group,
        // and wait for as long as the caller lives.
        for (const QString& pid : {QString("0"), QString(""), QString("12x")}) {
            QProcess sh;
            sh.start("/bin/sh", {root.filePath("apply.sh"), pid, root.filePath("src"), root.filePath("dst")});
            QVERIFY(sh.waitForFinished(10000));
            QCOMPARE(sh.exitCode(), 1);
        }
        QVERIFY(!QFile::exists(root.filePath("dst")));
    }

    void findAppDirMatchesTheProgramExactly_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("found");
        QTest::newRow("top level") << QStringList{"Vesmira", "lib/a.so"} << "";
        QTest::newRow("own sub-folder") << QStringList{"readme.txt", "Vesmira-2/Vesmira"} << "/Vesmira-2";
        QTest::newRow("other letter case") << QStringList{"x/vesmira", "x/VESMIRA"} << QString();
        QTest::newRow("a folder of that name") << QStringList{"Vesmira/readme.txt"} << QString();
        QTest::newRow("nothing") << QStringList{} << QString();
    }
    void findAppDirMatchesTheProgramExactly()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, found);
        QTemporaryDir root;
        for (const QString& file : files)
            QVERIFY(writeFile(root.filePath(file), "x"));
        QCOMPARE(updateinstall::findAppDir(root.path()), found.isNull() ? QString() : root.path() + found);
    }
};

VESMIRA_TEST_MAIN(TestUpdateInstall)
#include "tst_updatechecker_install.moc"
