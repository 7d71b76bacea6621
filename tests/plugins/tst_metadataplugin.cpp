#include "app/ifeatureplugin.h"
#include "app/librarycontroller.h"
#include "featurepluginfixture.h"
#include "foundation/appidentity.h"
#include "metadatafixture.h"
#include "play/emulationcontroller.h"
#include "support/romgenerator.h"
#include "support/testenvironment.h"

#include <QPluginLoader>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <zlib.h>

using namespace vesmira;
using test::datGame;
using test::datPath;

namespace {

const QString nesDatabase = "Nintendo - Nintendo Entertainment System";

QString crcText(const QByteArray& bytes)
{
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size()));
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

class TestMetadataPlugin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadsFromAPluginsFolder();
    void fillsTheLibraryAndTheTitleSurvivesARescan();
    void asksAnUnreachableServerAgainOnlyAfterARescan();

private:
    QObject* coordinator() const;
    QVariant roleOf(const QString& path, int role) const;

    test::MetadataServer server;
    QTemporaryDir folder;
    IFeaturePlugin* plugin = nullptr;
    std::unique_ptr<EmulationController> emu;
    std::unique_ptr<LibraryController> library;
};

void TestMetadataPlugin::initTestCase()
{
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QJsonObject metaData;
    test::loadFeaturePluginCopy(VESMIRA_METADATA_PLUGIN, folder.path(), "MetadataPlugin", &plugin, &metaData);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(metaData.isEmpty());
}

void TestMetadataPlugin::init()
{
    emu = std::make_unique<EmulationController>();
    library = std::make_unique<LibraryController>(emu.get());
}

void TestMetadataPlugin::cleanup()
{
    library.reset();
    emu.reset();
}

QObject* TestMetadataPlugin::coordinator() const
{
    return test::childOfClass(library.get(), "vesmira::MetadataCoordinator");
}

QVariant TestMetadataPlugin::roleOf(const QString& path, int role) const
{
    GameListModel& model = library->gameModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row), GameListModel::PathRole).toString() == path)
            return model.data(model.index(row), role);
    }
    return {};
}

void TestMetadataPlugin::loadsFromAPluginsFolder()
{
    QCOMPARE(plugin->name(), QStringLiteral("metadata"));
    plugin->attach(nullptr, emu.get());
    QVERIFY(!coordinator());
    QVERIFY(!library->fetchingMetadata());
}

void TestMetadataPlugin::fillsTheLibraryAndTheTitleSurvivesARescan()
{
    const QString roms = folder.filePath("roms");
    const QByteArray starBytes = test::makeNesRom(false);
    const QString star = roms + "/star_runner_proto.nes";
    const QString moon = roms + "/Moon Quest (E).nes";
    QVERIFY(test::writeRom(star, starBytes));
    QVERIFY(test::writeRom(moon, test::makeNesRom(true)));
    server.serveAllKinds(nesDatabase, {200, {}});
    server.server.setResponse(datPath("genre", nesDatabase), 200,
                              datGame("Star Runner (USA)", "genre", "Shooter", crcText(starBytes)));
    server.server.setResponse(datPath("developer", nesDatabase), 200,
                              datGame("Moon Quest", "developer", "Lunar"));

    plugin->attach(library.get(), emu.get());
    QVERIFY(coordinator());
    QSignalSpy progress(library.get(), &LibraryController::metadataProgressChanged);
    QSignalSpy selectedChanged(library.get(), &LibraryController::selectedGameChanged);

    // Adding the folder scans it and asks the services for what is missing.
    library->addFolder(roms);
    QTRY_COMPARE(library->metadataTotal(), 2);
    library->selectGame(star);
    QCOMPARE(library->selectedGame()->title(), QString("star runner proto"));
    selectedChanged.clear();
    QTRY_COMPARE_WITH_TIMEOUT(library->status(), QString("Metadata update finished"), 10000);

    QVERIFY(!library->fetchingMetadata());
    QCOMPARE(library->metadataDone(), 2);
    QVERIFY(progress.count() >= 3);
    QVERIFY(selectedChanged.count() >= 1);
    const GameRecord starRecord = library->gameLibrary().gameByPath(star);
    QCOMPARE(starRecord.title, QString("Star Runner"));
    QCOMPARE(starRecord.genre, QString("Shooter"));
    QCOMPARE(starRecord.crc, crcText(starBytes));
    QCOMPARE(library->gameLibrary().gameByPath(moon).developer, QString("Lunar"));
    QCOMPARE(roleOf(star, GameListModel::TitleRole).toString(), QString("Star Runner"));
    QCOMPARE(roleOf(star, GameListModel::GenreRole).toString(), QString("Shooter"));
    QCOMPARE(library->selectedGame()->title(), QString("Star Runner"));
    QCOMPARE(library->selectedGame()->genre(), QString("Shooter"));
    QCOMPARE(server.requestCount(), 7);
    QVERIFY(QFileInfo::exists(metadata::datCachePath("genre", nesDatabase)));

    // A rescan names games after their files again, except one whose title
    // came with a CRC; its run matches from the kept index without a request.
    library->setStatus("Ready");
    library->rescan();
    QTRY_VERIFY_WITH_TIMEOUT(!library->scanning(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(library->status(), QString("Metadata update finished"), 10000);
    QCOMPARE(library->gameLibrary().gameByPath(star).title, QString("Star Runner"));
    QCOMPARE(roleOf(star, GameListModel::TitleRole).toString(), QString("Star Runner"));
    QCOMPARE(server.requestCount(), 7);
}

void TestMetadataPlugin::asksAnUnreachableServerAgainOnlyAfterARescan()
{
    // Nothing listens at the server's address when the first run starts.
    test::clearMetadataCache();
    auto gone = std::make_unique<test::HttpsTestServer>();
    QVERIFY2(gone->start(), qPrintable(gone->errorString()));
    const quint16 port = gone->port();
    gone.reset();
    QSettings settings(appidentity::organization(), appidentity::application());
    settings.setValue(metadata::serverHostKey(), QStringLiteral("127.0.0.1:%1").arg(port));
    const QString roms = folder.filePath("offline");
    const QString game = roms + "/Far Away (USA).nes";
    QVERIFY(test::writeRom(game, test::makeNesRom(false)));
    plugin->attach(library.get(), emu.get());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata downloads stopped"));
    library->addFolder(roms);
    QTRY_COMPARE_WITH_TIMEOUT(library->status(), QString("Metadata update finished"), 10000);

    // The server is back. Selecting the game looks it up again at once,
    // without asking the server ...
    test::HttpsTestServer back;
    QVERIFY2(back.start(port), qPrintable(back.errorString()));
    back.setResponse(datPath("genre", nesDatabase), 200, datGame("Far Away", "genre", "Adventure"));
    library->setStatus("Ready");
    library->selectGame(game);
    QTRY_COMPARE_WITH_TIMEOUT(library->status(), QString("Metadata update finished"), 10000);
    QCOMPARE(back.requests().size(), 0);

    // ... a rescan does.
    for (int i = 0; i < 6; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    library->setStatus("Ready");
    library->rescan();
    QTRY_COMPARE_WITH_TIMEOUT(library->gameLibrary().gameByPath(game).genre, QString("Adventure"), 10000);
    QCOMPARE(back.requests().size(), 7);
    settings.setValue(metadata::serverHostKey(), server.host());
}

VESMIRA_TEST_MAIN(TestMetadataPlugin)
#include "tst_metadataplugin.moc"
