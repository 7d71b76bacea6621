#include "app/ifeatureplugin.h"
#include "app/librarycontroller.h"
#include "coreserverfixture.h"
#include "featurepluginfixture.h"
#include "library/bios.h"
#include "play/emulationcontroller.h"
#include "support/romgenerator.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vesmira;
using test::CoreServers;
using test::neededNesCore;
using test::readFile;

class TestCoresPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsFromAPluginsFolder();
    void attachWiresTheCoordinatorToTheController();
    void libraryLaunchDownloadsTheCoreAndPlays();

private:
    QObject* coordinator() const;
    QString addGame(const QString& fileName, const QByteArray& bytes, const QString& system);

    CoreServers m_servers;
    QTemporaryDir m_folder;
    IFeaturePlugin* m_plugin = nullptr;
    std::unique_ptr<EmulationController> m_emu;
    std::unique_ptr<LibraryController> m_library;
};

void TestCoresPlugin::initTestCase()
{
    QString error;
    QVERIFY2(m_servers.start(&error), qPrintable(error));
    test::loadFeaturePluginCopy(VESMIRA_CORES_PLUGIN, m_folder.path(), "CoresPlugin", &m_plugin);
}

void TestCoresPlugin::init()
{
    m_emu = std::make_unique<EmulationController>();
    m_library = std::make_unique<LibraryController>(m_emu.get());
}

void TestCoresPlugin::cleanup()
{
    m_emu->stop();
    m_library.reset();
    m_emu.reset();
}

QObject* TestCoresPlugin::coordinator() const
{
    return test::childOfClass(m_library.get(), "vesmira::LaunchCoordinator");
}

QString TestCoresPlugin::addGame(const QString& fileName, const QByteArray& bytes, const QString& system)
{
    const QString path = m_folder.filePath("roms/" + fileName);
    if (!test::writeRom(path, bytes))
        return {};
    GameRecord game;
    game.path = path;
    game.title = QFileInfo(path).completeBaseName();
    game.system = system;
    return m_library->gameLibrary().upsertGame(game) ? path : QString();
}

void TestCoresPlugin::loadsFromAPluginsFolder()
{
    QCOMPARE(m_plugin->name(), QStringLiteral("cores"));
    m_plugin->attach(nullptr, m_emu.get());
    QVERIFY(!coordinator());
    QVERIFY(!m_library->launchGame(m_folder.filePath("roms/none.nes"), ""));
}

void TestCoresPlugin::attachWiresTheCoordinatorToTheController()
{
    m_plugin->attach(m_library.get(), m_emu.get());
    QObject* launch = coordinator();
    QVERIFY(launch);
    QVERIFY(m_library->missingCoreCount() > 0);

    QSignalSpy confirm(m_library.get(), &LibraryController::confirmLaunch);
    QSignalSpy errors(m_library.get(), &LibraryController::errorOccurred);
    QSignalSpy progress(m_library.get(), &LibraryController::coreProgressChanged);
    QSignalSpy coresDir(m_library.get(), &LibraryController::coresDirChanged);
    const QString rom = addGame("Played.nes", test::makeNesRom(false), "nes");
    QVERIFY(!m_library->gameLibrary().gameByPath(rom).lastPlayed.isValid());

    QVERIFY(QMetaObject::invokeMethod(launch, "confirmLaunch", Q_ARG(QString, "a"), Q_ARG(QString, "b"),
                                      Q_ARG(QString, "c")));
    QVERIFY(QMetaObject::invokeMethod(launch, "errorOccurred", Q_ARG(QString, "failure")));
    QVERIFY(QMetaObject::invokeMethod(launch, "statusChanged", Q_ARG(QString, "status text")));
    QVERIFY(QMetaObject::invokeMethod(launch, "coreProgressChanged"));
    QVERIFY(QMetaObject::invokeMethod(launch, "coresDirChanged"));
    QVERIFY(QMetaObject::invokeMethod(launch, "sessionStarted", Q_ARG(QString, rom)));

    QCOMPARE(confirm.size(), 1);
    QCOMPARE(confirm.at(0), (QList<QVariant>{"a", "b", "c"}));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("failure"));
    QCOMPARE(m_library->status(), QStringLiteral("status text"));
    QCOMPARE(progress.size(), 1);
    QCOMPARE(coresDir.size(), 1);
    QVERIFY(m_library->gameLibrary().gameByPath(rom).lastPlayed.isValid());

    // A library launch reaches the coordinator: a game whose BIOS is missing asks first.
    QVERIFY(bios::missing("psx"));
    const QString disc = addGame("Disc.cue", "FILE \"Disc.bin\" BINARY", "psx");
    QVERIFY(!m_library->launchGame(disc, "", false));
    QCOMPARE(confirm.size(), 2);
    QCOMPARE(confirm.at(1).at(0).toString(), disc);
}

void TestCoresPlugin::libraryLaunchDownloadsTheCoreAndPlays()
{
    const QString realCore = test::realCorePath("nestopia");
    if (realCore.isEmpty())
        QSKIP("the real nestopia core is not in the test-core cache");
    m_servers.primary->setResponse(CoreServers::archivePath(neededNesCore), 200,
                                   CoreServers::archiveOf(neededNesCore, readFile(realCore)));
    m_plugin->attach(m_library.get(), m_emu.get());
    const QString cores = m_folder.filePath("cores");
    m_library->setCoresDir(cores);
    const QString rom = addGame("Game.nes", test::makeNesRom(false), "nes");
    const QString other = addGame("Other.nes", test::makeNesRom(false), "nes");
    QSignalSpy progress(m_library.get(), &LibraryController::coreProgressChanged);
    QSignalSpy errors(m_library.get(), &LibraryController::errorOccurred);

    QVERIFY(!m_library->launchGame(rom, ""));
    QVERIFY(m_library->fetchingCores());
    QVERIFY(!m_library->launchGame(other, ""));
    QCOMPARE(m_library->status(), QStringLiteral("A core download is already in progress\u2026"));

    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), QStringLiteral("Playing Game"), 30000);
    QVERIFY(m_emu->running());
    QVERIFY(!m_library->fetchingCores());
    QCOMPARE(m_library->coreDone(), 1);
    QVERIFY(progress.size() >= 3);
    QCOMPARE(errors.size(), 0);
    QVERIFY(m_library->gameLibrary().gameByPath(rom).lastPlayed.isValid());
    QVERIFY(!m_library->gameLibrary().gameByPath(other).lastPlayed.isValid());
    QCOMPARE(test::entriesBelow(cores), QStringList{neededNesCore});
}

VESMIRA_TEST_MAIN(TestCoresPlugin)
#include "tst_coresplugin.moc"
