/*
 * Runs the covers plug-in as a loaded library against real controllers and a local thumbnail
 * server. A test attaches the plug-in to a new LibraryController, writes small ROM files and adds
 * their folder; the scan then starts the downloads, and the test waits for the status text, the
 * error signal or the cover path that results. The server, the temporary folder and the loaded
 * plug-in are shared by all tests, while the controllers are made anew for each. The server
 * address travels through the application's settings, so it has to be stored before a download
 * starts.
 */
#include "app/ifeatureplugin.h"
#include "app/librarycontroller.h"
#include "featurepluginfixture.h"
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "play/emulationcontroller.h"
#include "support/testenvironment.h"
#include "tst_coverfixture.h"

#include <QDir>
#include <QPluginLoader>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace vesmira;
using namespace vesmira::test;

// Qt Test calls init() and cleanup() around every test and initTestCase() once before them all, so
// a test has to attach the plug-in to its own controllers again.
class TestCoversPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsFromAPluginsFolder();
    void libraryScanFetchesCoversThroughThePlugin();
    void unreachableServerIsToldInTheStatus();
    void unwritableCoversFolderIsToldInTheToast();

private:
    // Finds the plug-in's object by its class name as text, so the test needs no header from the
    // plug-in. The result is null when none was made.
    QObject* coordinator() const;

    ThumbnailServer m_thumbs;
    // Holds the plug-in copy as well as the ROM folders. Each test uses subfolders of its own, so
    // that one scan does not pick up another test's files.
    QTemporaryDir m_folder;
    IFeaturePlugin* m_plugin = nullptr;
    // Declared before the library, which is handed a pointer to it, so that the library is
    // destroyed first.
    std::unique_ptr<EmulationController> m_emu;
    std::unique_ptr<LibraryController> m_library;
};

// The server must be running before its port can be stored. The setting has no scheme, which means
// https, the fixture's default.
void TestCoversPlugin::initTestCase()
{
    QString error;
    QVERIFY2(m_thumbs.start(&error), qPrintable(error));
    QSettings(appidentity::organization(), appidentity::application())
        .setValue("thumbnailServer", QString("127.0.0.1:%1").arg(m_thumbs.server.port()));
    test::loadFeaturePluginCopy(VESMIRA_COVERS_PLUGIN, m_folder.path(), "CoversPlugin", &m_plugin);
}

void TestCoversPlugin::init()
{
    m_emu = std::make_unique<EmulationController>();
    m_library = std::make_unique<LibraryController>(m_emu.get());
}

// The library goes first because it was given a pointer to the emulation controller.
void TestCoversPlugin::cleanup()
{
    m_library.reset();
    m_emu.reset();
}

QObject* TestCoversPlugin::coordinator() const
{
    return test::childOfClass(m_library.get(), "vesmira::CoverCoordinator");
}

void TestCoversPlugin::loadsFromAPluginsFolder()
{
    QCOMPARE(m_plugin->name(), QStringLiteral("covers"));
    // Without a library there is nothing to fetch covers for: attaching must cope with null and
    // create no coordinator.
    m_plugin->attach(nullptr, m_emu.get());
    QVERIFY(!coordinator());
    QVERIFY(!m_library->fetchingCovers());
}

void TestCoversPlugin::libraryScanFetchesCoversThroughThePlugin()
{
    m_plugin->attach(m_library.get(), m_emu.get());
    QObject* covers = coordinator();
    QVERIFY(covers);
    // The coordinator belongs to the library, so the reset in cleanup() destroys it too.
    QCOMPARE(covers->parent(), m_library.get());

    m_thumbs.addFolder(
        snesFolder, boxarts,
        {{"Star Runner (USA).png", pngBytes("star")}, {"Moon Base (USA).png", pngBytes("moon")}});
    QSignalSpy selectedChanged(m_library.get(), &LibraryController::selectedGameChanged);

    // One game on request: written by the plug-in's flush, with no status.
    GameRecord moon;
    moon.path = m_folder.filePath("elsewhere/Moon Base.sfc");
    moon.title = "Moon Base";
    moon.system = "snes";
    QVERIFY(m_library->gameLibrary().upsertGame(moon));
    m_library->selectGame(moon.path);
    const QString statusBefore = m_library->status();
    m_library->fetchCover(moon.path);
    QTRY_VERIFY_WITH_TIMEOUT(!m_library->selectedGame()->coverPath().isEmpty(), 10000);
    // The cover is stored as Moon Base.png, after the game, although the server's image is named
    // Moon Base (USA).png.
    QCOMPARE(m_library->gameLibrary().gameByPath(moon.path).coverPath,
             paths::coversDir() + "/snes/Moon Base.png");
    QCOMPARE(selectedChanged.size(), 2); // the selection, then the written cover
    QCOMPARE(m_library->status(), statusBefore);
    QVERIFY(!m_library->fetchingCovers());

    // A scan asks the cover service for what is missing: a run with status.
    const QString roms = m_folder.filePath("library");
    const QString found = roms + "/Star Runner (USA).sfc";
    const QString missing = roms + "/Nowhere.sfc";
    // One game has an image on the server and one has none. For the scan, 1024 zero bytes are
    // enough to count as a game.
    for (const QString& rom : {found, missing}) {
        QVERIFY(QDir().mkpath(roms));
        QFile file(rom);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(1024, '\0')) == 1024);
    }
    QSignalSpy progress(m_library.get(), &LibraryController::coverProgressChanged);
    // Collects every status on the way, since the starting text may be replaced before a wait
    // would see it.
    QStringList statuses;
    connect(m_library.get(), &LibraryController::statusChanged, this,
            [&] { statuses << m_library->status(); });

    m_library->addFolder(roms);
    // Only the two new games count: Moon Base already has its cover.
    QTRY_COMPARE(m_library->coverTotal(), 2);
    // Selected while the run is under way, so that the written cover also has to reach the
    // selected game.
    m_library->selectGame(found);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), QStringLiteral("Cover download finished — 1 saved"),
                              15000);

    QVERIFY(statuses.contains(QStringLiteral("Downloading missing covers…")));
    QVERIFY(!m_library->fetchingCovers());
    QCOMPARE(m_library->coverProgress(), 1.0);
    QVERIFY(progress.size() >= 2);
    const QString cover = paths::coversDir() + "/snes/Star Runner (USA).png";
    QCOMPARE(readFile(cover), pngBytes("star"));
    QCOMPARE(m_library->gameLibrary().gameByPath(found).coverPath, cover);
    QCOMPARE(m_library->selectedGame()->coverPath(), QUrl::fromLocalFile(cover).toString());
    // Two signals came from Moon Base; selecting Star Runner and receiving its cover add at least
    // two more.
    QVERIFY(selectedChanged.size() >= 4);

    // A second run finds nothing more.
    m_library->fetchMissingCovers();
    // This text lacks the saved count of the first run, so the wait cannot end early on the old
    // status. Only Nowhere is still without a cover, hence a total of 1.
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), QStringLiteral("Cover download finished"), 15000);
    QCOMPARE(m_library->coverTotal(), 1);
}

void TestCoversPlugin::unreachableServerIsToldInTheStatus()
{
    // Nothing listens at the server's address.
    QSettings settings(appidentity::organization(), appidentity::application());
    // Starting a server and destroying it again yields a port that was just free, where a
    // connection is refused.
    auto gone = std::make_unique<HttpsTestServer>();
    QVERIFY2(gone->start(), qPrintable(gone->errorString()));
    settings.setValue("thumbnailServer", QString("127.0.0.1:%1").arg(gone->port()));
    gone.reset();
    m_plugin->attach(m_library.get(), m_emu.get());

    const QString roms = m_folder.filePath("offline");
    QVERIFY(QDir().mkpath(roms));
    QFile rom(roms + "/Far Away (USA).sfc");
    QVERIFY(rom.open(QIODevice::WriteOnly) && rom.write(QByteArray(1024, '\0')) == 1024);
    rom.close();
    // Qt Test fails the test if an expected message never comes, so this also checks that the
    // warning is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cover downloads stopped"));
    m_library->addFolder(roms);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_library->status(),
        QStringLiteral("Cover download stopped. The server cannot be reached; it is asked "
                       "again on the next scan or from a game's cover button."),
        15000);
    // Points the setting back at the running server, which the next test downloads from.
    settings.setValue("thumbnailServer", QString("127.0.0.1:%1").arg(m_thumbs.server.port()));
}

void TestCoversPlugin::unwritableCoversFolderIsToldInTheToast()
{
    // A file where the system's covers folder belongs: no cover can be
    // written. The status line is taken by the next download's outcome at
    // once; what the user must mend goes to the toast, for a run and for a
    // single game alike.
    m_plugin->attach(m_library.get(), m_emu.get());
    // The image can be fetched, so writing it is the only step that fails.
    m_thumbs.addFolder(snesFolder, boxarts, {{"Blocked (USA).png", pngBytes("blocked")}});
    const QString blocker = paths::coversDir() + "/snes";
    // An earlier test may have left a real folder with covers here, and a file cannot be created
    // in its place until that is gone.
    QDir(blocker).removeRecursively();
    QVERIFY(QDir().mkpath(paths::coversDir()));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Runs on every way out, including a failed check that returns early, so the blocking file
    // does not outlive the test.
    const auto unblock = qScopeGuard([&blocker] { QFile::remove(blocker); });
    const QString roms = m_folder.filePath("blocked");
    QVERIFY(QDir().mkpath(roms));
    QFile rom(roms + "/Blocked (USA).sfc");
    QVERIFY(rom.open(QIODevice::WriteOnly) && rom.write(QByteArray(1024, '\0')) == 1024);
    rom.close();
    QSignalSpy errors(m_library.get(), &LibraryController::errorOccurred);
    const QString reason =
        "The covers folder " + QDir::toNativeSeparators(paths::coversDir()) +
        " cannot be written. Make room on its disk or check its permissions, then try again.";

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cover write failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cover downloads stopped"));
    m_library->addFolder(roms);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), "Cover download stopped. " + reason, 15000);
    // The toast carries the bare reason, without the status line's opening words, and comes
    // exactly once for the run.
    QCOMPARE(texts(errors), QStringList{reason});

    // Each expected message is used up by one match, so both are announced again for the second
    // download.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cover write failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cover downloads stopped"));
    m_library->fetchCover(rom.fileName());
    // Waits on the error count, as the same reason must be reported again and not be held back as
    // already told.
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 2, 15000);
    QCOMPARE(texts(errors), (QStringList{reason, reason}));
}

VESMIRA_TEST_MAIN(TestCoversPlugin)
#include "tst_coversplugin.moc"
