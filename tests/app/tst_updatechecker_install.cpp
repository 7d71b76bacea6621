// Installing an update for real: the generated shell script waits for a
// stand-in program to exit, copies the unpacked release over its folder and
// starts the new program, with folder names that a shell would misread if
// they ever became script text.

#include "app/updatechecker.h"
#include "app/updateinstaller.h"
#include "tests/support/testenvironment.h"
#include "tst_updatechecker_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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
