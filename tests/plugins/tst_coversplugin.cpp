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
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace vesmira;
using namespace vesmira::test;

class TestCoversPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsFromAPluginsFolder();
    void libraryScanFetchesCoversThroughThePlugin();

private:
    QObject* coordinator() const;

    ThumbnailServer thumbs;
    QTemporaryDir folder;
    IFeaturePlugin* plugin = nullptr;
    std::unique_ptr<EmulationController> emu;
    std::unique_ptr<LibraryController> library;
};

void TestCoversPlugin::initTestCase()
{
    QString error;
    QVERIFY2(thumbs.start(&error), qPrintable(error));
    QSettings(appidentity::organization(), appidentity::application())
        .setValue("thumbnailServer", QString("127.0.0.1:%1").arg(thumbs.server.port()));
    test::loadFeaturePluginCopy(VESMIRA_COVERS_PLUGIN, folder.path(), "CoversPlugin", &plugin);
}

void TestCoversPlugin::init()
{
    emu = std::make_unique<EmulationController>();
    library = std::make_unique<LibraryController>(emu.get());
}

void TestCoversPlugin::cleanup()
{
    library.reset();
    emu.reset();
}

QObject* TestCoversPlugin::coordinator() const
{
    return test::childOfClass(library.get(), "vesmira::CoverCoordinator");
}

void TestCoversPlugin::loadsFromAPluginsFolder()
{
    QCOMPARE(plugin->name(), QStringLiteral("covers"));
    plugin->attach(nullptr, emu.get());
    QVERIFY(!coordinator());
    QVERIFY(!library->fetchingCovers());
}

void TestCoversPlugin::libraryScanFetchesCoversThroughThePlugin()
{
    plugin->attach(library.get(), emu.get());
    QObject* covers = coordinator();
    QVERIFY(covers);
    QCOMPARE(covers->parent(), library.get());

    thumbs.addFolder(
        snesFolder, boxarts,
        {{"Star Runner (USA).png", pngBytes("star")}, {"Moon Base (USA).png", pngBytes("moon")}});
    QSignalSpy selectedChanged(library.get(), &LibraryController::selectedGameChanged);

    // One game on request: written by the plug-in's flush, with no status.
    GameRecord moon;
    moon.path = folder.filePath("elsewhere/Moon Base.sfc");
    moon.title = "Moon Base";
    moon.system = "snes";
    QVERIFY(library->gameLibrary().upsertGame(moon));
    library->selectGame(moon.path);
    const QString statusBefore = library->status();
    library->fetchCover(moon.path);
    QTRY_VERIFY_WITH_TIMEOUT(!library->selectedGame()->coverPath().isEmpty(), 10000);
    QCOMPARE(library->gameLibrary().gameByPath(moon.path).coverPath,
             paths::coversDir() + "/snes/Moon Base.png");
    QCOMPARE(selectedChanged.size(), 2); // the selection, then the written cover
    QCOMPARE(library->status(), statusBefore);
    QVERIFY(!library->fetchingCovers());

    // A scan asks the cover service for what is missing: a run with status.
    const QString roms = folder.filePath("library");
    const QString found = roms + "/Star Runner (USA).sfc";
    const QString missing = roms + "/Nowhere.sfc";
    for (const QString& rom : {found, missing}) {
        QVERIFY(QDir().mkpath(roms));
        QFile file(rom);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(1024, '\0')) == 1024);
    }
    QSignalSpy progress(library.get(), &LibraryController::coverProgressChanged);
    QStringList statuses;
    connect(library.get(), &LibraryController::statusChanged, this, [&] { statuses << library->status(); });

    library->addFolder(roms);
    QTRY_COMPARE(library->coverTotal(), 2);
    library->selectGame(found);
    QTRY_COMPARE_WITH_TIMEOUT(library->status(), QStringLiteral("Cover download finished — 1 saved"), 15000);

    QVERIFY(statuses.contains(QStringLiteral("Downloading missing covers…")));
    QVERIFY(!library->fetchingCovers());
    QCOMPARE(library->coverProgress(), 1.0);
    QVERIFY(progress.size() >= 2);
    const QString cover = paths::coversDir() + "/snes/Star Runner (USA).png";
    QCOMPARE(readFile(cover), pngBytes("star"));
    QCOMPARE(library->gameLibrary().gameByPath(found).coverPath, cover);
    QCOMPARE(library->selectedGame()->coverPath(), QUrl::fromLocalFile(cover).toString());
    QVERIFY(selectedChanged.size() >= 4);

    // A second run finds nothing more.
    library->fetchMissingCovers();
    QTRY_COMPARE_WITH_TIMEOUT(library->status(), QStringLiteral("Cover download finished"), 15000);
    QCOMPARE(library->coverTotal(), 1);
}

VESMIRA_TEST_MAIN(TestCoversPlugin)
#include "tst_coversplugin.moc"
