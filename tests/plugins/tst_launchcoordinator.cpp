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

#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

using namespace vesmira;
using test::CoreServers;
using test::neededNesCore;
using test::readFile;
using test::texts;
using Response = test::HttpsTestServer::Response;

namespace {

const QString couldNotDownload = QStringLiteral(
    "Could not download the core. Check your internet connection and try again from Settings \u2192 Cores.");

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
    void downloadRequests();
    void shutdownDuringADownloadWaitsForTheWorker();
    void shutdownLeavesAStuckWorkerBehind();
    void leftoversOfAnInterruptedInstallGoAtStart();

private:
    QString writeNesRom(const QString& name);

    CoreServers servers;
    std::unique_ptr<QTemporaryDir> root;
    QString coresDir;
    std::unique_ptr<EmulationController> emu;
    std::unique_ptr<LaunchCoordinator> coordinator;
    std::unique_ptr<QSignalSpy> status, errors, confirms, sessions, progress;
};

void TestLaunchCoordinator::initTestCase()
{
    QString error;
    QVERIFY2(servers.start(&error), qPrintable(error));
    paths::ensureUserDirectories();
}

void TestLaunchCoordinator::init()
{
    for (const QString& name : coresources::coreFileNames()) {
        servers.primary->setResponse(CoreServers::archivePath(name), 404, "not found");
        servers.fallback->setResponse(CoreServers::archivePath(name), 404, "not found");
    }
    servers.clearRequests();
    root = std::make_unique<QTemporaryDir>();
    coresDir = root->filePath("cores");
    emu = std::make_unique<EmulationController>();
    coordinator = std::make_unique<LaunchCoordinator>(emu.get());
    coordinator->setCoresDir(coresDir);
    status = std::make_unique<QSignalSpy>(coordinator.get(), &LaunchCoordinator::statusChanged);
    errors = std::make_unique<QSignalSpy>(coordinator.get(), &LaunchCoordinator::errorOccurred);
    confirms = std::make_unique<QSignalSpy>(coordinator.get(), &LaunchCoordinator::confirmLaunch);
    sessions = std::make_unique<QSignalSpy>(coordinator.get(), &LaunchCoordinator::sessionStarted);
    progress = std::make_unique<QSignalSpy>(coordinator.get(), &LaunchCoordinator::coreProgressChanged);
}

void TestLaunchCoordinator::cleanup()
{
    if (emu)
        emu->stop();
    coordinator.reset();
    emu.reset();
}

QString TestLaunchCoordinator::writeNesRom(const QString& name)
{
    const QString path = root->filePath("roms/" + name);
    return test::writeRom(path, test::makeNesRom(false)) ? path : QString();
}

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
    QVERIFY(bios::missing("psx"));
    // No core plays ".xyz": past the BIOS check the emulation controller
    // refuses it with its own error.
    const QString rom = root->filePath("disc.xyz");
    QVERIFY(test::writeRom(rom, "not a disc"));
    QSignalSpy emuErrors(emu.get(), &EmulationController::errorOccurred);

    QVERIFY(!coordinator->launchGame(rom, "", ignoreBios, inLibrary ? record(rom, "psx") : GameRecord()));

    QCOMPARE(confirms->size(), asks ? 1 : 0);
    if (asks)
        QCOMPARE(confirms->at(0), (QList<QVariant>{rom, QString(), bios::warning("psx")}));
    QCOMPARE(emuErrors.size(), asks ? 0 : 1);
    QCOMPARE(status->size(), 0);
    QVERIFY(!coordinator->fetchingCores());
}

void TestLaunchCoordinator::withoutEmulationControllerNothingHappens()
{
    LaunchCoordinator bare(nullptr);
    QSignalSpy confirm(&bare, &LaunchCoordinator::confirmLaunch);
    QSignalSpy statusTexts(&bare, &LaunchCoordinator::statusChanged);
    const QString rom = writeNesRom("Game.nes");
    QVERIFY(!bare.launchGame(rom, "", false, record(rom, "psx")));
    QCOMPARE(confirm.size() + statusTexts.size(), 0);
    QVERIFY(!bare.fetchingCores());
}

void TestLaunchCoordinator::missingCoreIsDownloadedAndTheLaunchRetriedOnce()
{
    const QString realCore = test::realCorePath("nestopia");
    if (realCore.isEmpty())
        QSKIP("the real nestopia core is not in the test-core cache");
    // A real core under the file name the table gives the first NES core.
    servers.primary->setResponse(CoreServers::archivePath(neededNesCore), 200,
                                 CoreServers::archiveOf(neededNesCore, readFile(realCore)));
    const QString rom = writeNesRom("Game.nes");
    const QString other = writeNesRom("Other Game.nes");
    QSignalSpy coresChanged(coordinator.get(), &LaunchCoordinator::coresDirChanged);

    QVERIFY(!coordinator->launchGame(rom, "", true, record(rom, "nes")));
    QVERIFY(coordinator->fetchingCores());
    QCOMPARE(coordinator->coreTotal(), 1);
    // A second launch meanwhile is dropped, and not started later either.
    QVERIFY(!coordinator->launchGame(other, "", false, record(other, "nes")));

    QTRY_COMPARE_WITH_TIMEOUT(sessions->size(), 1, 30000);
    QCOMPARE(sessions->at(0).at(0).toString(), rom);
    QVERIFY(emu->running());
    QCOMPARE(
        texts(*status),
        (QStringList{"A core download is already in progress\u2026", "Downloading fceumm_libretro.so\u2026",
                     "Downloading fceumm_libretro.so", "Downloaded 1 core(s)", "Playing Game"}));
    QVERIFY(!coordinator->fetchingCores());
    QCOMPARE(coordinator->coreDone(), 1);
    QCOMPARE(coordinator->coreTotal(), 1);
    QVERIFY(progress->size() >= 3);
    QCOMPARE(coresChanged.size(), 1);
    QCOMPARE(errors->size(), 0);
    QCOMPARE(test::entriesBelow(coresDir), QStringList{neededNesCore});
    QCOMPARE(servers.primary->requests().size(), 1);
    QCOMPARE(sessions->size(), 1);
}

void TestLaunchCoordinator::failedDownloadReportsAndLeavesNothing()
{
    const QString rom = writeNesRom("Game.nes");
    QVERIFY(!coordinator->launchGame(rom, "", false, record(rom, "nes")));

    QTRY_COMPARE_WITH_TIMEOUT(errors->size(), 1, 30000);
    QCOMPARE(errors->at(0).at(0).toString(), couldNotDownload);
    QCOMPARE(status->last().at(0).toString(), QStringLiteral("Downloaded 0 core(s), 1 failed"));
    QCOMPARE(servers.primary->requests().size(), 1);
    QCOMPARE(servers.fallback->requests().size(), 1);
    QCOMPARE(test::entriesBelow(coresDir), QStringList{});
    QVERIFY(!coordinator->fetchingCores());
    QCOMPARE(sessions->size(), 0);
}

void TestLaunchCoordinator::downloadRequests()
{
    // Only library names of the core table are fetched.
    for (const QString& name : QStringList{"", "../../bin/evil.so", "nestopia_libretro.dll", "notacore.so"})
        coordinator->downloadCore(name);
    QCOMPARE(progress->size(), 0);
    QVERIFY(!coordinator->fetchingCores());

    // One core; a request meanwhile is ignored.
    Response slow;
    slow.body = CoreServers::archiveOf("nestopia_libretro.so", QByteArray(512, 'n'));
    slow.delayMs = 300;
    servers.primary->setResponse(CoreServers::archivePath("nestopia_libretro.so"), slow);
    const int missingBefore = coordinator->missingCoreCount();
    coordinator->downloadCore("nestopia_libretro.so");
    QVERIFY(coordinator->fetchingCores());
    coordinator->downloadMissingCores();
    QCOMPARE(coordinator->coreTotal(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!coordinator->fetchingCores(), 30000);
    QCOMPARE(status->last().at(0).toString(), QStringLiteral("Downloaded 1 core(s)"));
    QCOMPARE(coordinator->missingCoreCount(), missingBefore - 1);
    QCOMPARE(servers.primary->requests().size(), 1);

    // Every library already in the target folder.
    for (const QString& name : coresources::coreFileNames()) {
        QFile file(coresDir + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    }
    QCOMPARE(coordinator->missingCoreCount(), 0);
    status->clear();
    coordinator->downloadMissingCores();
    QTRY_VERIFY_WITH_TIMEOUT(!coordinator->fetchingCores(), 30000);
    QCOMPARE(texts(*status), (QStringList{"All cores are already installed", "Downloaded 0 core(s)"}));
    QCOMPARE(coordinator->coreTotal(), 0);
    QCOMPARE(servers.primary->requests().size(), 1);
}

void TestLaunchCoordinator::shutdownDuringADownloadWaitsForTheWorker()
{
    Response hang;
    hang.hang = true;
    servers.primary->setResponse(CoreServers::archivePath("nestopia_libretro.so"), hang);
    QSignalSpy received(servers.primary.get(), &test::HttpsTestServer::requestReceived);
    coordinator->downloadCore("nestopia_libretro.so");
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 30000);
    coordinator.reset();
    QCOMPARE(test::entriesBelow(coresDir), QStringList{});
}

void TestLaunchCoordinator::shutdownLeavesAStuckWorkerBehind()
{
    // The worker blocked in a system call (a write to a stalled disk, say)
    // does not hold the program's end for ever.
    auto* thread = coordinator->findChild<QThread*>();
    QVERIFY(thread);
    QSemaphore entered, release;
    QObject anchor;
    anchor.moveToThread(thread);
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            entered.release();
            release.acquire();
        },
        Qt::QueuedConnection);
    QVERIFY(entered.tryAcquire(1, 10000));

    QTest::ignoreMessage(QtWarningMsg,
                         "The core download still running after 3000 ms; leaving it to end with the program");
    coordinator.reset();
    QCOMPARE(threadsLeftBehind(), 1);

    release.release();
    QVERIFY(thread->wait(10000));
    anchor.moveToThread(QThread::currentThread());
    delete thread;
}

void TestLaunchCoordinator::leftoversOfAnInterruptedInstallGoAtStart()
{
    // What a kill in the middle of an install left in the cores folder goes
    // when the program starts again, before any download. The coordinator
    // of init() goes first: its own clean-up of the folder is still queued.
    coordinator.reset();
    const QString leftover = coresDir + "/.download-Ab12Cd";
    QVERIFY(QDir().mkpath(leftover));
    QVERIFY(test::writeFile(leftover + "/nestopia_libretro.so.zip", QByteArray(300000, 'z')));
    coordinator = std::make_unique<LaunchCoordinator>(emu.get());
    coordinator->setCoresDir(coresDir);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(leftover), 10000);
    QCOMPARE(servers.primary->requests().size(), 0);
}

VESMIRA_TEST_MAIN(TestLaunchCoordinator)
#include "tst_launchcoordinator.moc"
