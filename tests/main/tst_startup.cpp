// The real program, started as a user would start it: offscreen on a
// 1920x1080 screen, with its own per-user folders, from a program folder of
// the test's own making (the binary and its plug-ins copied, so the test can
// put extra files beside them).

#include "support/httpstestserver.h"
#include "support/romgenerator.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using vesmira::test::HttpsTestServer;

namespace {

const QString binDir = QStringLiteral(VESMIRA_BIN_DIR);
// The render loop logs every frame it renders: the first line is the window's first frame.
const QByteArray firstFrameMarker = "Frame rendered";
// Logged once a game's core and game are loaded and its window is open.
const QByteArray gameStartMarker = "Play window opened";
const QStringList userFolders = {"saves", "system", "states",   "screenshots", "covers",
                                 "roms",  "cores",  "metadata", "updates"};

bool copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// One program folder: the binary, the shipped plug-ins, room for more.
class ProgramFolder
{
public:
    bool make()
    {
        if (!m_dir.isValid() || !QDir().mkpath(pluginsDir()))
            return false;
        if (!copyFile(binDir + "/Vesmira", program()))
            return false;
        const QDir shipped(binDir + "/plugins");
        for (const QString& name : shipped.entryList(QDir::Files))
            if (!copyFile(shipped.filePath(name), pluginsDir() + "/" + name))
                return false;
        return true;
    }
    QString path() const { return m_dir.path(); }
    QString program() const { return m_dir.filePath("Vesmira"); }
    QString pluginsDir() const { return m_dir.filePath("plugins"); }
    bool writeFile(const QString& relative, const QByteArray& bytes) const
    {
        const QString file = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir{QDir::tempPath() + "/vesmira-program-XXXXXX"};
};

// The per-user folders of one (or, shared, of two) program runs.
class UserHome
{
public:
    UserHome()
    {
        for (const char* name : {"data", "config", "cache", "runtime"}) {
            QDir().mkpath(m_dir.filePath(name));
            QFile::setPermissions(m_dir.filePath(name),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QFile screen(m_dir.filePath("screen.json"));
        if (screen.open(QIODevice::WriteOnly))
            screen.write("{\"screens\":[{\"name\":\"main\",\"x\":0,\"y\":0,\"width\":1920,"
                         "\"height\":1080,\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    }
    QString dataDir() const { return m_dir.filePath("data/Vesmira/Vesmira"); }
    QString settingsFile() const { return m_dir.filePath("config/Vesmira/Vesmira.conf"); }
    // Where the user keeps ROMs before importing them.
    QString incoming(const QString& name) const { return m_dir.filePath("incoming/" + name); }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_CACHE_HOME", m_dir.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", m_dir.filePath("runtime"));
        env.insert("HOME", m_dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + m_dir.filePath("screen.json"));
        env.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop=true");
        env.insert("LD_LIBRARY_PATH", binDir);
        env.insert("SDL_VIDEO_DRIVER", "offscreen");
        env.insert("SDL_AUDIO_DRIVER", "dummy");
        for (const char* name : {"VESMIRA_SENTRY_DISABLED", "VESMIRA_SENTRY_VERIFY", "SENTRY_DSN", "DISPLAY"})
            env.remove(name);
        return env;
    }
    QByteArray log() const
    {
        QFile f(dataDir() + "/vesmira.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir{QDir::tempPath() + "/vesmira-home-XXXXXX"};
};

// One run of the program; what it writes to stderr is kept.
class Run
{
public:
    // childSetup runs in the new process before the program starts.
    Run(const ProgramFolder& folder, const QProcessEnvironment& env, const QStringList& arguments = {},
        const std::function<void()>& childSetup = {})
    {
        if (childSetup)
            m_process.setChildProcessModifier(childSetup);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_stderr += m_process.readAllStandardError(); });
        m_process.start(folder.program(), arguments);
    }
    ~Run()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitForFirstFrame(int timeoutMs = 30000) { return waitForLine(firstFrameMarker, timeoutMs); }
    // Until the program has logged `text`.
    bool waitForLine(const QByteArray& text, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_stderr.contains(text) && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        return m_stderr.contains(text);
    }
    // The normal way a desktop session ends a program.
    bool terminate(int timeoutMs = 20000)
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        return waitForExit(timeoutMs);
    }
    bool waitForExit(int timeoutMs = 20000)
    {
        const bool finished = m_process.waitForFinished(timeoutMs);
        m_stderr += m_process.readAllStandardError();
        return finished;
    }
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QByteArray stderrText() const { return m_stderr; }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_stderr;
};

int countOf(const QByteArray& haystack, const QByteArray& needle)
{
    return int(haystack.count(needle));
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void startsLoadsPluginsAndShutsDown();
    void mainThatCannotBeCreatedExitsWithOne();
    void secondStartLeavesAtOnce_data();
    void secondStartLeavesAtOnce();
    void shutdownIsBoundedWhenAWorkerIsStuck();
    void crashReportSwitches_data();
    void crashReportSwitches();
    void runningGameEndsAtShutdown();
    void quitSignalEndsAStuckGame_data();
    void quitSignalEndsAStuckGame();
    void settingsSurviveAFileSizeLimit();
};

void TestStartup::startsLoadsPluginsAndShutsDown()
{
    ProgramFolder folder;
    QVERIFY(folder.make());
    // Two stray files, listed by name ignoring case: "a" before "B".
    QVERIFY(folder.writeFile("plugins/B-notes.txt", "not a plug-in\n"));
    QVERIFY(folder.writeFile("plugins/a-readme.txt", "not a plug-in either\n"));
    UserHome home;

    Run run(folder, home.environment());
    QVERIFY2(run.waitForFirstFrame(), run.stderrText().constData());

    for (const QString& name : userFolders)
        QVERIFY2(QFileInfo(home.dataDir() + "/" + name).isDir(), qPrintable(name));
    QVERIFY(QFileInfo::exists(home.dataDir() + "/library.sqlite"));
    QVERIFY2(!QFileInfo::exists(home.dataDir() + "/sentry"), "no crash reporting without an endpoint");
    // The screens come compiled with the program: the first start compiles
    // none of them and leaves nothing in the engine's disk cache.
    QStringList compiledAtRunTime;
    for (QDirIterator it(home.environment().value("XDG_CACHE_HOME"), {"*.qmlc", "*.jsc"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        compiledAtRunTime << it.next();
    QVERIFY2(compiledAtRunTime.isEmpty(), qPrintable(compiledAtRunTime.join('\n')));

    const QByteArray log = home.log();
    const QRegularExpression warning("^Plugin load failed \"([^\"]+)\" \".+\"$",
                                     QRegularExpression::MultilineOption);
    QStringList failed;
    for (auto it = warning.globalMatch(QString::fromUtf8(log)); it.hasNext();)
        failed << it.next().captured(1);
    const qsizetype a = failed.indexOf("a-readme.txt");
    const qsizetype b = failed.indexOf("B-notes.txt");
    QVERIFY2(a >= 0 && b > a, log.constData());
    QCOMPARE(failed.count("a-readme.txt"), 1);
    QVERIFY2(!failed.contains("libVesmiraPluginCores.so"), log.constData());

    QVERIFY(run.terminate());
    QCOMPARE(run.exitCode(), 0);
}

void TestStartup::mainThatCannotBeCreatedExitsWithOne()
{
    ProgramFolder folder;
    QVERIFY(folder.make());
    // The "qml" folder beside the program comes before Qt's own modules: a
    // folder-listing module there whose model does not parse leaves Main's
    // folder chooser, and so Main, without it.
    QVERIFY(folder.writeFile("qml/Qt/labs/folderlistmodel/qmldir",
                             "module Qt.labs.folderlistmodel\nFolderListModel 6.0 FolderListModel.qml\n"));
    QVERIFY(folder.writeFile("qml/Qt/labs/folderlistmodel/FolderListModel.qml",
                             "import QtQuick\nItem { not qml\n"));
    UserHome home;
    const QString rom = home.incoming("Pocket Quest.gb");
    QVERIFY(vesmira::test::writeRom(rom, vesmira::test::makeGameBoyRom(false)));

    Run run(folder, home.environment(), {rom});
    QVERIFY(run.waitForExit());
    QCOMPARE(run.exitCode(), 1);
    QVERIFY(!run.stderrText().contains(firstFrameMarker));
    QVERIFY2(QDir(home.dataDir() + "/roms").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(),
             "the command-line ROM was opened");
}

void TestStartup::secondStartLeavesAtOnce_data()
{
    QTest::addColumn<bool>("runtimeOpenToOthers");
    QTest::newRow("private runtime folder") << false;
    // Someone else could take the lock there: it moves to the user's home.
    QTest::newRow("runtime folder open to others") << true;
}

void TestStartup::secondStartLeavesAtOnce()
{
    QFETCH(bool, runtimeOpenToOthers);
    ProgramFolder folder;
    QVERIFY(folder.make());
    UserHome home;
    const QString runtimeFolder = home.environment().value("XDG_RUNTIME_DIR") + "/vesmira";
    if (runtimeOpenToOthers) {
        QVERIFY(QDir().mkpath(runtimeFolder));
        QVERIFY(QFile::setPermissions(runtimeFolder, QFileDevice::Permissions(0x7777)));
    }
    Run first(folder, home.environment());
    QVERIFY2(first.waitForFirstFrame(), first.stderrText().constData());

    const QString rom = home.incoming("Pocket Quest.gb");
    QVERIFY(vesmira::test::writeRom(rom, vesmira::test::makeGameBoyRom(false)));

    Run second(folder, home.environment(), {rom});
    QVERIFY(second.waitForExit(15000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!second.stderrText().contains(firstFrameMarker));
    // Neither this instance nor the first one opened the ROM.
    QVERIFY(QDir(home.dataDir() + "/roms").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    QCOMPARE(first.process().state(), QProcess::Running);
    QVERIFY(first.terminate());
    QCOMPARE(first.exitCode(), 0);
    // Why the lock is elsewhere is in the log.
    QCOMPARE(home.log().contains("Single instance: " + runtimeFolder.toUtf8()), runtimeOpenToOthers);
}

void TestStartup::shutdownIsBoundedWhenAWorkerIsStuck()
{
    // A plug-in's worker blocked in a system call at the end is left behind;
    // the program still ends in order and at once, and says what it left.
    ProgramFolder folder;
    QVERIFY(folder.make());
    QVERIFY(copyFile(STUCK_WORKER_PLUGIN, folder.pluginsDir() + "/libVesmiraTestStuckWorker.so"));
    UserHome home;

    Run run(folder, home.environment());
    QVERIFY2(run.waitForFirstFrame(), run.stderrText().constData());
    QVERIFY2(run.terminate(), "the program did not end");
    QCOMPARE(run.exitCode(), 0);
    const QByteArray log = home.log();
    QVERIFY2(log.contains("The stuck test worker still running after 200 ms") &&
                 log.contains("Exiting with 1 worker thread(s) still blocked"),
             log.constData());
}

void TestStartup::crashReportSwitches_data()
{
    QTest::addColumn<QByteArray>("disabled");
    QTest::addColumn<bool>("reporting");

    QTest::newRow("unset") << QByteArray() << true;
    QTest::newRow("1") << QByteArray("1") << false;
    QTest::newRow("2") << QByteArray("2") << true;
    QTest::newRow("word") << QByteArray("yes") << true;
}

void TestStartup::crashReportSwitches()
{
    QFETCH(QByteArray, disabled);
    QFETCH(bool, reporting);

    // Plain http is accepted for a loopback endpoint only.
    HttpsTestServer server(HttpsTestServer::Scheme::Http);
    QVERIFY2(server.start(), qPrintable(server.errorString()));
    server.setResponse("/api/42/envelope/", 200, "{}");
    QUrl dsn = server.url("/42");
    dsn.setUserName("0123456789abcdef0123456789abcdef");

    ProgramFolder folder;
    QVERIFY(folder.make());
    UserHome home;
    QProcessEnvironment env = home.environment();
    env.insert("SENTRY_DSN", dsn.toString());
    env.insert("VESMIRA_SENTRY_VERIFY", "1");
    if (!disabled.isNull())
        env.insert("VESMIRA_SENTRY_DISABLED", QString::fromLatin1(disabled));

    const auto testEvents = [&server] {
        int events = 0;
        for (const HttpsTestServer::Request& request : server.requests())
            events += countOf(request.body, "It works!") > 0 ? 1 : 0;
        return events;
    };

    Run run(folder, env);
    QVERIFY2(run.waitForFirstFrame(), run.stderrText().constData());
    if (reporting)
        QTRY_COMPARE_WITH_TIMEOUT(testEvents(), 1, 15000);
    QVERIFY(run.terminate());
    QCOMPARE(run.exitCode(), 0);

    QCOMPARE(QFileInfo(home.dataDir() + "/sentry").isDir(), reporting);
    QCOMPARE(testEvents(), reporting ? 1 : 0);
}

void TestStartup::runningGameEndsAtShutdown()
{
    const QString core = vesmira::test::realCorePath("gambatte");
    if (core.isEmpty())
        QSKIP("the real Game Boy core is not installed");

    ProgramFolder folder;
    QVERIFY(folder.make());
    if (!QFileInfo::exists(folder.pluginsDir() + "/libVesmiraPluginCores.so"))
        QSKIP("the launch plug-in is not built");
    QVERIFY(QDir().mkpath(folder.path() + "/cores"));
    QVERIFY(QFile::link(core, folder.path() + "/cores/gambatte_libretro.so"));
    UserHome home;
    const QString rom = home.incoming("Battery Quest.gb");
    QVERIFY(vesmira::test::writeRom(rom, vesmira::test::makeGameBoyRom(true)));

    // The ROM on the command line is copied into the library and played;
    // a Qt option before it is taken out first. The library window shows
    // before the copy is done: the quit waits for the game's own start.
    Run run(folder, home.environment(), {"-reverse", rom});
    QVERIFY2(run.waitForLine(gameStartMarker), run.stderrText().constData());
    QVERIFY(QFileInfo::exists(home.dataDir() + "/roms/gb/Battery Quest.gb"));
    const auto batterySaves = [&home] {
        QStringList found;
        QDirIterator it(home.dataDir() + "/saves", {"*.srm"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    };
    QVERIFY2(batterySaves().isEmpty(), "the battery save comes when the game ends");

    // Ending the program ends the game too, with its battery save.
    QVERIFY(run.terminate());
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(!batterySaves().isEmpty(), run.stderrText().constData());
}

void TestStartup::quitSignalEndsAStuckGame_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::newRow("stuck in a frame") << QByteArray("run");
    QTest::newRow("stuck loading its game") << QByteArray("load");
}

// A core that never returns keeps the GUI thread, and with it the event
// loop: a quit signal still ends the program within its bound, and the
// library database is left whole with the game in it.
void TestStartup::quitSignalEndsAStuckGame()
{
    QFETCH(QByteArray, fault);
    ProgramFolder folder;
    QVERIFY(folder.make());
    QVERIFY(QDir().mkpath(folder.path() + "/cores"));
    QVERIFY(copyFile(QStringLiteral(VESMIRA_TESTCORE_DIR "/vesmira_testcore.so"),
                     folder.path() + "/cores/gambatte_libretro.so"));
    UserHome home;
    const QString stuck = home.incoming("stuck.mark");
    const QString rom = home.incoming("Stuck Quest.gb");
    QVERIFY(QDir().mkpath(QFileInfo(rom).path()));
    {
        QFile script(rom);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("fault=" + fault + "\nfault_kind=hang\nmark=" + stuck.toUtf8() + "\n");
    }

    Run run(folder, home.environment(), {rom});
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(stuck), run.stderrText().constData(), 60000);
    QVERIFY2(run.terminate(60000), "the program did not end");
    QCOMPARE(run.process().exitStatus(), QProcess::CrashExit); // the signal's own end
    QVERIFY2(home.log().contains("did not end within 10 s of the quit signal 15"), home.log().constData());

    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "stuck");
        db.setDatabaseName(home.dataDir() + "/library.sqlite");
        QVERIFY(db.open());
        QSqlQuery check(db);
        QVERIFY(check.exec("PRAGMA integrity_check") && check.next());
        QCOMPARE(check.value(0).toString(), QString("ok"));
        QVERIFY(check.exec("SELECT COUNT(*) FROM games WHERE path LIKE '%Stuck Quest.gb'") && check.next());
        QCOMPARE(check.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase("stuck");
}

// Under a limit on the size of files it may write (as a nearly full disk
// acts), the program runs: every write that meets the limit fails on its
// own, and the settings file the user has is left whole.
void TestStartup::settingsSurviveAFileSizeLimit()
{
    ProgramFolder folder;
    QVERIFY(folder.make());
    UserHome home;
    QByteArray settings = "[General]\nsetupComplete=true\ntheme=dark\n\n[controls]\n";
    for (int id = 0; id < 400; ++id)
        settings += QStringLiteral("keyboard\\snes\\%1=key:%2\n").arg(id).arg(id % 200 + 4).toUtf8();
    QVERIFY(QDir().mkpath(QFileInfo(home.settingsFile()).path()));
    {
        QFile file(home.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(settings) == settings.size());
    }
    QVERIFY(settings.size() > 8192);

    Run run(folder, home.environment(), {}, [] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 2048;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    QVERIFY2(run.waitForFirstFrame(), run.stderrText().constData());
    QVERIFY(run.terminate());
    QCOMPARE(run.exitCode(), 0);
    QVERIFY2(run.stderrText().contains("Settings could not be written"), run.stderrText().constData());
    QFile file(home.settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), settings);
}

QTEST_GUILESS_MAIN(TestStartup)

#include "tst_startup.moc"
