/*
 * Drives the launch coordinator against two local HTTPS servers, a primary and a fallback, and
 * checks what it tells the user, what it requests and what it leaves in the cores folder. A launch
 * that lacks its core returns false at once, the download runs on a worker thread, and the launch
 * is either retried or reported as failed through signals. The tests therefore record signals with
 * spies and let the event loop run until the expected one arrives. The servers live for the whole
 * run, while the folder, the emulation controller, the coordinator and its spies are made anew by
 * init() before each test. Some tests build a second coordinator of their own when they need other
 * constructor arguments.
 */
#include "coreserverfixture.h"
#include "foundation/paths.h"
#include "foundation/threadstop.h"
#include "library/bios.h"
#include "library/gamerecord.h"
#include "play/emulationcontroller.h"
#include "plugins/cores/coresources.h"
#include "plugins/cores/launchcoordinator.h"
#include "support/romgenerator.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"

#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <optional>

using namespace vesmira;
using test::CoreServers;
using test::neededNesCore;
using test::readFile;
using test::texts;
using Response = test::HttpsTestServer::Response;

namespace {

// What a waiting launch reports when both servers answer 404. It is compared whole, so a change of
// wording in the program has to be repeated here.
const QString couldNotDownload = QStringLiteral(
    "Could not download the core. Check your internet connection and try again from Settings \u2192 Cores.");

// Fills in the path and the system and leaves the title empty. The status text "Playing Game"
// expected for Game.nes thus cannot come from the record's title.
GameRecord record(const QString& path, const QString& system)
{
    GameRecord game;
    game.path = path;
    game.system = system;
    return game;
}

} // namespace

class TestLaunchCoordinator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void biosCheck_data();
    void biosCheck();
    void withoutEmulationControllerNothingHappens();
    void missingCoreIsDownloadedAndTheLaunchRetriedOnce();
    void failedDownloadReportsAndLeavesNothing();
    void slowServerIsToldToTheWaitingLaunch();
    void failedDownloadSaysWhy_data();
    void failedDownloadSaysWhy();
    void downloadRequests();
    void shutdownDuringADownloadWaitsForTheWorker();
    void shutdownLeavesAStuckWorkerBehind();
    void leftoversOfAnInterruptedInstallGoAtStart();

private:
    QString writeNesRom(const QString& name);

    // Shared by all tests: responses and the request log carry over from one test to the next
    // unless init() resets them.
    CoreServers m_servers;
    // Replacing the directory in init() deletes the previous one. By then cleanup() has already
    // destroyed the coordinator that worked in it.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_coresDir;
    // Declared before the coordinator, which holds a plain pointer to it; members are destroyed in
    // reverse order, so the coordinator goes first here too.
    std::unique_ptr<EmulationController> m_emu;
    std::unique_ptr<LaunchCoordinator> m_coordinator;
    // Attached to the coordinator made by init(). A test that builds its own coordinator needs its
    // own spies, since these hear nothing from it.
    std::unique_ptr<QSignalSpy> m_status, m_errors, m_confirms, m_sessions, m_progress;
};

// A failure here keeps Qt Test from running the test functions, so they can use both servers
// without checking them again.
void TestLaunchCoordinator::initTestCase()
{
    QString error;
    QVERIFY2(m_servers.start(&error), qPrintable(error));
    paths::ensureUserDirectories();
}

void TestLaunchCoordinator::init()
{
    // An archive that an earlier test put on a server would still be served, so every library of
    // the core table goes back to 404. A test then sets up just the cores it wants to be found.
    for (const QString& name : coresources::coreFileNames()) {
        m_servers.primary->setResponse(CoreServers::archivePath(name), 404, "not found");
        m_servers.fallback->setResponse(CoreServers::archivePath(name), 404, "not found");
    }
    // Lets a test compare the number of requests with a fixed value such as 1.
    m_servers.clearRequests();
    m_root = std::make_unique<QTemporaryDir>();
    m_coresDir = m_root->filePath("cores");
    m_emu = std::make_unique<EmulationController>();
    m_coordinator = std::make_unique<LaunchCoordinator>(m_emu.get());
    // Set before the spies are attached, so nothing emitted by this call is counted in a test.
    m_coordinator->setCoresDir(m_coresDir);
    m_status = std::make_unique<QSignalSpy>(m_coordinator.get(), &LaunchCoordinator::statusChanged);
    m_errors = std::make_unique<QSignalSpy>(m_coordinator.get(), &LaunchCoordinator::errorOccurred);
    m_confirms = std::make_unique<QSignalSpy>(m_coordinator.get(), &LaunchCoordinator::confirmLaunch);
    m_sessions = std::make_unique<QSignalSpy>(m_coordinator.get(), &LaunchCoordinator::sessionStarted);
    m_progress = std::make_unique<QSignalSpy>(m_coordinator.get(), &LaunchCoordinator::coreProgressChanged);
}

// Stops a running session first, then destroys the coordinator before the controller it points to.
// The coordinator may already be gone, as after the shutdown tests; reset() on an empty pointer
// does nothing.
void TestLaunchCoordinator::cleanup()
{
    if (m_emu)
        m_emu->stop();
    m_coordinator.reset();
    m_emu.reset();
}

// Writes a generated ROM below the test's temporary directory and returns its path, or an empty
// string when it could not be written.
QString TestLaunchCoordinator::writeNesRom(const QString& name)
{
    const QString path = m_root->filePath("roms/" + name);
    return test::writeRom(path, test::makeNesRom(false)) ? path : QString();
}

// The question about the BIOS needs both conditions: the game has a library record and the caller
// did not ask to ignore the BIOS. Each of the last two rows takes away one of them.
void TestLaunchCoordinator::biosCheck_data()
{
    QTest::addColumn<bool>("ignoreBios");
    QTest::addColumn<bool>("inLibrary");
    QTest::addColumn<bool>("asks");

    QTest::newRow("library game, BIOS missing") << false << true << true;
    QTest::newRow("told to ignore the BIOS") << true << true << false;
    QTest::newRow("game outside the library") << false << false << false;
}

void TestLaunchCoordinator::biosCheck()
{
    QFETCH(bool, ignoreBios);
    QFETCH(bool, inLibrary);
    QFETCH(bool, asks);
    // The whole table rests on this: with a PlayStation BIOS present in the test environment, the
    // first row would have nothing to ask about.
    QVERIFY(bios::missing("psx"));
    // No core plays ".xyz": past the BIOS check the emulation controller
    // refuses it with its own error.
    const QString rom = m_root->filePath("disc.xyz");
    QVERIFY(test::writeRom(rom, "not a disc"));
    // Listens to the controller itself, not to the coordinator, to show that the launch got past
    // the check and was handed on.
    QSignalSpy emuErrors(m_emu.get(), &EmulationController::errorOccurred);

    // False in all three rows, either because the question was asked or because the controller
    // refused the file. A game outside the library is passed as an empty record, which names no
    // system.
    QVERIFY(!m_coordinator->launchGame(rom, "", ignoreBios, inLibrary ? record(rom, "psx") : GameRecord()));

    // Exactly one of two things happens: a question and no controller error, or a controller error
    // and no question.
    QCOMPARE(m_confirms->size(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(m_confirms->at(0), (QList<QVariant>{rom, QString(), bios::warning("psx")}));
    QCOMPARE(emuErrors.size(), asks ? 0 : 1);
    QCOMPARE(m_status->size(), 0);
    QVERIFY(!m_coordinator->fetchingCores());
}

// The same NES launch starts a download when there is a controller. Without one the coordinator
// must return false before it asks, reports or fetches anything.
void TestLaunchCoordinator::withoutEmulationControllerNothingHappens()
{
    LaunchCoordinator bare(nullptr);
    QSignalSpy confirm(&bare, &LaunchCoordinator::confirmLaunch);
    QSignalSpy statusTexts(&bare, &LaunchCoordinator::statusChanged);
    const QString rom = writeNesRom("Game.nes");
    QVERIFY(!bare.launchGame(rom, "", false, record(rom, "psx")));
    // Counts cannot be negative, so a sum of 0 means that both are 0.
    QCOMPARE(confirm.size() + statusTexts.size(), 0);
    QVERIFY(!bare.fetchingCores());
}

void TestLaunchCoordinator::missingCoreIsDownloadedAndTheLaunchRetriedOnce()
{
    // The retried launch really starts a session, so the served file must be a loadable core. The
    // other download tests make do with made-up bytes because nothing loads them.
    const QString realCore = test::realCorePath("nestopia");
    if (realCore.isEmpty())
        QSKIP("the real nestopia core is not in the test-core cache");
    // A real core under the file name the table gives the first NES core.
    m_servers.primary->setResponse(CoreServers::archivePath(neededNesCore), 200,
                                   CoreServers::archiveOf(neededNesCore, readFile(realCore)));
    const QString rom = writeNesRom("Game.nes");
    const QString other = writeNesRom("Other Game.nes");
    QSignalSpy coresChanged(m_coordinator.get(), &LaunchCoordinator::coresDirChanged);

    // False means "not started now": the launch is kept and retried when the download ends. The
    // total is 1 because just the core this game needs is fetched, not all missing ones.
    QVERIFY(!m_coordinator->launchGame(rom, "", true, record(rom, "nes")));
    QVERIFY(m_coordinator->fetchingCores());
    QCOMPARE(m_coordinator->coreTotal(), 1);
    // A second launch meanwhile is dropped, and not started later either.
    QVERIFY(!m_coordinator->launchGame(other, "", false, record(other, "nes")));

    QTRY_COMPARE_WITH_TIMEOUT(m_sessions->size(), 1, 30000);
    // The session belongs to the first ROM, which shows that the dropped second launch did not
    // take its place.
    QCOMPARE(m_sessions->at(0).at(0).toString(), rom);
    QVERIFY(m_emu->running());
    // The order matters. The refusal of the second launch comes before the first "Downloading"
    // text, because the reports of the worker arrive only once the event loop runs in the wait
    // above.
    QCOMPARE(
        texts(*m_status),
        (QStringList{"A core download is already in progress\u2026", "Downloading fceumm_libretro.so\u2026",
                     "Downloading fceumm_libretro.so", "Downloaded 1 core(s)", "Playing Game"}));
    QVERIFY(!m_coordinator->fetchingCores());
    QCOMPARE(m_coordinator->coreDone(), 1);
    QCOMPARE(m_coordinator->coreTotal(), 1);
    // A lower bound, not an exact count, so that additional progress reports do not break the
    // test.
    QVERIFY(m_progress->size() >= 3);
    QCOMPARE(coresChanged.size(), 1);
    QCOMPARE(m_errors->size(), 0);
    // The library alone is left: the archive and any temporary folder must be gone once the
    // install ends.
    QCOMPARE(test::entriesBelow(m_coresDir), QStringList{neededNesCore});
    QCOMPARE(m_servers.primary->requests().size(), 1);
    QCOMPARE(m_sessions->size(), 1);
}

// With the 404 answers of init(), the primary server is asked once and then the fallback once,
// with no further attempts. The waiting launch gets the error, the status line gets the count, and
// the folder stays empty.
void TestLaunchCoordinator::failedDownloadReportsAndLeavesNothing()
{
    const QString rom = writeNesRom("Game.nes");
    QVERIFY(!m_coordinator->launchGame(rom, "", false, record(rom, "nes")));

    QTRY_COMPARE_WITH_TIMEOUT(m_errors->size(), 1, 30000);
    QCOMPARE(m_errors->at(0).at(0).toString(), couldNotDownload);
    QCOMPARE(m_status->last().at(0).toString(), QStringLiteral("Downloaded 0 core(s), 1 failed"));
    QCOMPARE(m_servers.primary->requests().size(), 1);
    QCOMPARE(m_servers.fallback->requests().size(), 1);
    QCOMPARE(test::entriesBelow(m_coresDir), QStringList{});
    QVERIFY(!m_coordinator->fetchingCores());
    QCOMPARE(m_sessions->size(), 0);
}

void TestLaunchCoordinator::slowServerIsToldToTheWaitingLaunch()
{
    // Both servers send a byte now and then, which keeps a connection alive
    // but must not keep the launch waiting.
    Response drip;
    // 4000 bytes at 50 ms each would take 200 s, ten times the wait below. The test can therefore
    // pass only if the transfer is given up early.
    drip.body = QByteArray(4000, 'x');
    drip.dripMs = 50;
    m_servers.primary->setResponse(CoreServers::archivePath(neededNesCore), drip);
    m_servers.fallback->setResponse(CoreServers::archivePath(neededNesCore), drip);
    // Differs from the coordinator of init() in its third argument, which that one leaves at its
    // default; hence the spies made here.
    LaunchCoordinator coordinator(m_emu.get(), nullptr, 500);
    coordinator.setCoresDir(m_coresDir);
    QSignalSpy errors(&coordinator, &LaunchCoordinator::errorOccurred);
    QSignalSpy status(&coordinator, &LaunchCoordinator::statusChanged);
    const QString rom = writeNesRom("Slow.nes");
    QVERIFY(!coordinator.launchGame(rom, "", false, record(rom, "nes")));

    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 20000);
    QCOMPARE(errors.at(0).at(0).toString(),
             QStringLiteral("Could not download the core: the server was too slow. Try again later from "
                            "Settings \u2192 Cores."));
    // The reason is in the status line as well as in the error, after the same count that a 404
    // gives.
    QCOMPARE(status.last().at(0).toString(),
             QStringLiteral("Downloaded 0 core(s), 1 failed \u2014 the server was too slow"));
    QCOMPARE(test::entriesBelow(m_coresDir), QStringList{});
    QVERIFY(!coordinator.fetchingCores());
}

// A download started from the cores page, whose dialog hides the status
// line, tells what failed and why through the toast; so does a launch that
// waited for it, without blaming the connection when the disk was full.
void TestLaunchCoordinator::failedDownloadSaysWhy_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("started"); // "page", "page, every core" or "launch"
    QTest::addColumn<QString>("message"); // %1: the cores folder
    // Used by the rows that fetch one library from the cores page: the message names the file,
    // whereas a waiting launch speaks of "the core".
    const QString one = "Could not download " + neededNesCore + ". ";
    QTest::newRow("not offered") << "not offered"
                                 << "page" << one + "The core server does not offer it.";
    // The %2 stands for the number of missing cores, which is known only when the test runs.
    QTest::newRow("not offered, every core")
        << "not offered"
        << "page, every core"
        << "Could not download %2 cores. The core server does not offer them.";
    QTest::newRow("no server") << "unreachable"
                               << "page"
                               << one + "The core server cannot be reached. Check your internet connection "
                                        "and try again.";
    QTest::newRow("too slow") << "too slow"
                              << "page" << one + "The server was too slow. Try again later.";
    const QString unwritable = "The cores folder %1 cannot be written. Make room on its disk or check its "
                               "permissions, then try again.";
    QTest::newRow("disk full") << "disk full"
                               << "page" << one + unwritable;
    QTest::newRow("disk full, while a game waits") << "disk full"
                                                   << "launch"
                                                   << "Could not download the core. " + unwritable;
}

// Sets up the cause, starts the download by the way the row names, and compares the one error with
// the expected text. "not offered" has no branch because the 404 answers of init() already are
// that cause.
void TestLaunchCoordinator::failedDownloadSaysWhy()
{
    QFETCH(QString, cause);
    QFETCH(QString, started);
    QFETCH(QString, message);
    if (cause == "too slow") {
        Response drip;
        drip.body = QByteArray(4000, 'x');
        drip.dripMs = 50;
        m_servers.primary->setResponse(CoreServers::archivePath(neededNesCore), drip);
        m_servers.fallback->setResponse(CoreServers::archivePath(neededNesCore), drip);
    } else if (cause == "disk full") {
        // Incompressible, so that the archive itself meets the full disk.
        QByteArray library(200 * 1024, Qt::Uninitialized);
        QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(library.data()), library.size() / 4);
        const QByteArray archive = CoreServers::archiveOf(neededNesCore, library);
        // The fallback still answers 404. The message must nevertheless speak of the folder that
        // cannot be written, not of a core the server does not offer.
        m_servers.primary->setResponse(CoreServers::archivePath(neededNesCore), 200, archive);
    }
    // Nothing listens on the port of a server that was started and stopped.
    QSettings settings(appidentity::organization(), appidentity::application());
    if (cause == "unreachable") {
        test::HttpsTestServer gone;
        QVERIFY2(gone.start(), qPrintable(gone.errorString()));
        // Read while the server still runs; the server is destroyed at the end of this block,
        // which closes its port.
        const QString host = CoreServers::hostOf(gone);
        settings.setValue(coresources::primaryHostKey(), host);
        settings.setValue(coresources::fallbackHostKey(), host);
    }
    // The settings outlast this test, so the real test servers must be put back even when a failed
    // check returns early. The coordinator is declared later and so is destroyed before the hosts
    // change under it.
    const auto restoreHosts = qScopeGuard([this, &settings] {
        settings.setValue(coresources::primaryHostKey(), CoreServers::hostOf(*m_servers.primary));
        settings.setValue(coresources::fallbackHostKey(), CoreServers::hostOf(*m_servers.fallback));
    });
    LaunchCoordinator coordinator(m_emu.get(), nullptr, 500);
    coordinator.setCoresDir(m_coresDir);
    QSignalSpy errors(&coordinator, &LaunchCoordinator::errorOccurred);
    QSignalSpy status(&coordinator, &LaunchCoordinator::statusChanged);
    // Taken before the download, while the cores folder is still empty; it is the count that both
    // the message and the status line must show.
    const int missing = coordinator.missingCoreCount();
    const QString rom = writeNesRom("Waiting.nes");
    // Set after the ROM is written, so that the limit meets the download and not the test's own
    // file. Being optional, it can be lifted before the comparisons, and its destructor lifts it
    // on an early return.
    std::optional<test::FileSizeLimit> diskFull;
    if (cause == "disk full")
        diskFull.emplace(16 * 1024);
    if (started == "launch") {
        QVERIFY(!coordinator.launchGame(rom, "", false, record(rom, "nes")));
    } else if (started == "page") {
        coordinator.downloadCore(neededNesCore);
    } else {
        coordinator.downloadMissingCores();
    }
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 60000);
    diskFull.reset();
    // replace() and not arg(): arg() fills the lowest-numbered marker, so in the row that contains
    // only %2 it would put the folder where the count belongs.
    QCOMPARE(errors.at(0).at(0).toString(), QString(message)
                                                .replace("%1", QDir::toNativeSeparators(m_coresDir))
                                                .replace("%2", QString::number(missing)));
    // The status line keeps its count.
    QVERIFY2(status.last().at(0).toString().startsWith(QStringLiteral("Downloaded 0 core(s), %1 failed")
                                                           .arg(started == "page, every core" ? missing : 1)),
             qPrintable(status.last().at(0).toString()));
    QCOMPARE(test::entriesBelow(m_coresDir), QStringList{});
    QVERIFY(!coordinator.fetchingCores());
}

void TestLaunchCoordinator::downloadRequests()
{
    // Only library names of the core table are fetched.
    for (const QString& name : QStringList{"", "../../bin/evil.so", "nestopia_libretro.dll", "notacore.so"})
        m_coordinator->downloadCore(name);
    // Refused within the call itself: no progress is announced and no fetch begins. An accepted
    // name sets fetchingCores() before downloadCore() returns, as the next part shows.
    QCOMPARE(m_progress->size(), 0);
    QVERIFY(!m_coordinator->fetchingCores());

    // One core; a request meanwhile is ignored.
    Response slow;
    slow.body = CoreServers::archiveOf("nestopia_libretro.so", QByteArray(512, 'n'));
    // Keeps the first download running while the second request is made.
    slow.delayMs = 300;
    m_servers.primary->setResponse(CoreServers::archivePath("nestopia_libretro.so"), slow);
    const int missingBefore = m_coordinator->missingCoreCount();
    m_coordinator->downloadCore("nestopia_libretro.so");
    QVERIFY(m_coordinator->fetchingCores());
    // Had this been accepted, the total would have grown to all the missing cores.
    m_coordinator->downloadMissingCores();
    QCOMPARE(m_coordinator->coreTotal(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->fetchingCores(), 30000);
    QCOMPARE(m_status->last().at(0).toString(), QStringLiteral("Downloaded 1 core(s)"));
    QCOMPARE(m_coordinator->missingCoreCount(), missingBefore - 1);
    QCOMPARE(m_servers.primary->requests().size(), 1);

    // Every library already in the target folder.
    for (const QString& name : coresources::coreFileNames()) {
        // Append creates the missing files and leaves the library just downloaded as it is. The
        // new files are empty, so the count of missing cores goes by presence and not by content.
        QFile file(m_coresDir + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    }
    QCOMPARE(m_coordinator->missingCoreCount(), 0);
    // Drops the texts of the first download, so that the comparison below sees this run alone.
    m_status->clear();
    m_coordinator->downloadMissingCores();
    QTRY_VERIFY_WITH_TIMEOUT(!m_coordinator->fetchingCores(), 30000);
    // A run with nothing to fetch still reports its end, with a total of 0 and without a request
    // to the server.
    QCOMPARE(texts(*m_status), (QStringList{"All cores are already installed", "Downloaded 0 core(s)"}));
    QCOMPARE(m_coordinator->coreTotal(), 0);
    QCOMPARE(m_servers.primary->requests().size(), 1);
}

void TestLaunchCoordinator::shutdownDuringADownloadWaitsForTheWorker()
{
    Response hang;
    hang.hang = true;
    m_servers.primary->setResponse(CoreServers::archivePath("nestopia_libretro.so"), hang);
    // Waiting for the request to arrive makes sure that the worker is in the middle of a transfer
    // when the coordinator is destroyed.
    QSignalSpy received(m_servers.primary.get(), &test::HttpsTestServer::requestReceived);
    m_coordinator->downloadCore("nestopia_libretro.so");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 30000);
    m_coordinator.reset();
    // Checked right after the destructor, without running the event loop: whatever the worker had
    // put in the folder must be gone by the time the destructor returns.
    QCOMPARE(test::entriesBelow(m_coresDir), QStringList{});
}

void TestLaunchCoordinator::shutdownLeavesAStuckWorkerBehind()
{
    // The worker blocked in a system call (a write to a stalled disk, say)
    // does not hold the program's end for ever.
    auto* thread = m_coordinator->findChild<QThread*>();
    QVERIFY(thread);
    QSemaphore entered, release;
    QObject anchor;
    // The queued call runs in the thread that its context object belongs to, so moving the object
    // makes the worker's event loop run the function and block in it.
    anchor.moveToThread(thread);
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            entered.release();
            release.acquire();
        },
        Qt::QueuedConnection);
    // Without this wait the coordinator could be destroyed before the function runs, and the
    // thread would simply end.
    QVERIFY(entered.tryAcquire(1, 10000));

    // Has to be registered before the destructor prints the warning. Qt Test also fails the test
    // if the message does not appear.
    QTest::ignoreMessage(QtWarningMsg,
                         "The core download still running after 3000 ms; leaving it to end with the program");
    m_coordinator.reset();
    QCOMPARE(threadsLeftBehind(), 1);

    release.release();
    // Released, the thread must end by itself. Deleting a QThread that still runs would abort the
    // program, and the function uses local variables of this test, so both have to wait for the
    // end.
    QVERIFY(thread->wait(10000));
    // The object is destroyed as a local variable after its thread object is deleted, so it
    // returns to the current thread first.
    anchor.moveToThread(QThread::currentThread());
    delete thread;
}

void TestLaunchCoordinator::leftoversOfAnInterruptedInstallGoAtStart()
{
    // What a kill in the middle of an install left in the cores folder goes
    // when the program starts again, before any download. The coordinator
    // of init() goes first: its own clean-up of the folder is still queued.
    m_coordinator.reset();
    const QString leftover = m_coresDir + "/.download-Ab12Cd";
    QVERIFY(QDir().mkpath(leftover));
    QVERIFY(test::writeFile(leftover + "/nestopia_libretro.so.zip", QByteArray(300000, 'z')));
    m_coordinator = std::make_unique<LaunchCoordinator>(m_emu.get());
    // The clean-up must look in this folder, not in the default one, and it runs later on; hence
    // the wait that follows.
    m_coordinator->setCoresDir(m_coresDir);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(leftover), 10000);
    QCOMPARE(m_servers.primary->requests().size(), 0);
}

VESMIRA_TEST_MAIN(TestLaunchCoordinator)
#include "tst_launchcoordinator.moc"
