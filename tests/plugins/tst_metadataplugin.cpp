/*
 * Drives the metadata plugin end to end: games are written to a temporary folder, a library
 * controller scans them, and the plugin fills in titles and details from a local test server. The
 * plugin, server and folder are shared by the whole run, while each test gets new controllers and
 * attaches the plugin to them itself. Progress is observed through the library's status text, and
 * request counts show whether an answer came from the server or from data kept earlier. The
 * metadata cache and the server host setting outlive a single test, so tests that depend on them
 * set them first.
 */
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

// Used for both the served paths and the cache path, so the two always refer to the same database.
const QString nesDatabase = "Nintendo - Nintendo Entertainment System";

// Eight upper-case hex digits, padded with zeros: a checksum of 0x1a2b gives "00001A2B". The inner
// crc32 call with Z_NULL yields zlib's required starting value.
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
    void runThatGotNothingSaysItFailed();

private:
    // Null until the plugin has been attached to the current library.
    QObject* coordinator() const;
    QVariant roleOf(const QString& path, int role) const;

    test::MetadataServer m_server;
    QTemporaryDir m_folder;
    // Set once in initTestCase and used by all tests; init does not renew it.
    IFeaturePlugin* m_plugin = nullptr;
    std::unique_ptr<EmulationController> m_emu;
    std::unique_ptr<LibraryController> m_library;
};

void TestMetadataPlugin::initTestCase()
{
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
    QJsonObject metaData;
    test::loadFeaturePluginCopy(VESMIRA_METADATA_PLUGIN, m_folder.path(), "MetadataPlugin", &m_plugin,
                                &metaData);
    // A failed check inside the helper returns only from the helper, so without this test the code
    // would go on with a plugin that may not have loaded.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(metaData.isEmpty());
}

void TestMetadataPlugin::init()
{
    m_emu = std::make_unique<EmulationController>();
    m_library = std::make_unique<LibraryController>(m_emu.get());
}

void TestMetadataPlugin::cleanup()
{
    // The library was built with a raw pointer to the emulation controller, so it has to go first.
    m_library.reset();
    m_emu.reset();
}

QObject* TestMetadataPlugin::coordinator() const
{
    // Looked up by class name among the library's children, which needs no header for the
    // coordinator's type.
    return test::childOfClass(m_library.get(), "vesmira::MetadataCoordinator");
}

// Reads what a view would show, by finding the row through its path. With no matching row the
// result is an invalid QVariant, whose string is empty, so a comparison with real text fails.
QVariant TestMetadataPlugin::roleOf(const QString& path, int role) const
{
    GameListModel& model = m_library->gameModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row), GameListModel::PathRole).toString() == path)
            return model.data(model.index(row), role);
    }
    return {};
}

void TestMetadataPlugin::loadsFromAPluginsFolder()
{
    QCOMPARE(m_plugin->name(), QStringLiteral("metadata"));
    // Attaching without a library must be harmless and leave no coordinator behind.
    m_plugin->attach(nullptr, m_emu.get());
    QVERIFY(!coordinator());
    QVERIFY(!m_library->fetchingMetadata());
}

void TestMetadataPlugin::fillsTheLibraryAndTheTitleSurvivesARescan()
{
    const QString roms = m_folder.filePath("roms");
    const QByteArray starBytes = test::makeNesRom(false);
    const QString star = roms + "/star_runner_proto.nes";
    const QString moon = roms + "/Moon Quest (E).nes";
    QVERIFY(test::writeRom(star, starBytes));
    QVERIFY(test::writeRom(moon, test::makeNesRom(true)));
    // Files not replaced below answer 200 with an empty body, so missing details do not make the
    // run fail.
    m_server.serveAllKinds(nesDatabase, {200, {}});
    // The file name "star_runner_proto" does not resemble this entry's name, so only the CRC can
    // link them. Moon Quest's entry is given no CRC and has to match by name.
    m_server.server.setResponse(datPath("genre", nesDatabase), 200,
                                datGame("Star Runner (USA)", "genre", "Shooter", crcText(starBytes)));
    m_server.server.setResponse(datPath("developer", nesDatabase), 200,
                                datGame("Moon Quest", "developer", "Lunar"));

    m_plugin->attach(m_library.get(), m_emu.get());
    QVERIFY(coordinator());
    QSignalSpy progress(m_library.get(), &LibraryController::metadataProgressChanged);
    QSignalSpy selectedChanged(m_library.get(), &LibraryController::selectedGameChanged);

    // Adding the folder scans it and asks the services for what is missing.
    m_library->addFolder(roms);
    QTRY_COMPARE(m_library->metadataTotal(), 2);
    m_library->selectGame(star);
    QCOMPARE(m_library->selectedGame()->title(), QString("star runner proto"));
    // Drops the signals caused by selecting the game, so the later count covers only changes made
    // by the metadata run.
    selectedChanged.clear();
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), QString("Metadata update finished"), 10000);

    QVERIFY(!m_library->fetchingMetadata());
    QCOMPARE(m_library->metadataDone(), 2);
    QVERIFY(progress.count() >= 3);
    QVERIFY(selectedChanged.count() >= 1);
    // The same result is checked in the stored record, the list model and the selected game, since
    // each could go stale separately.
    const GameRecord starRecord = m_library->gameLibrary().gameByPath(star);
    QCOMPARE(starRecord.title, QString("Star Runner"));
    QCOMPARE(starRecord.genre, QString("Shooter"));
    QCOMPARE(starRecord.crc, crcText(starBytes));
    QCOMPARE(m_library->gameLibrary().gameByPath(moon).developer, QString("Lunar"));
    QCOMPARE(roleOf(star, GameListModel::TitleRole).toString(), QString("Star Runner"));
    QCOMPARE(roleOf(star, GameListModel::GenreRole).toString(), QString("Shooter"));
    QCOMPARE(m_library->selectedGame()->title(), QString("Star Runner"));
    QCOMPARE(m_library->selectedGame()->genre(), QString("Shooter"));
    // Two games cost seven requests, not fourteen: the files belong to the database, which both
    // games share.
    QCOMPARE(m_server.requestCount(), 7);
    QVERIFY(QFileInfo::exists(metadata::datCachePath("genre", nesDatabase)));

    // A rescan names games after their files again, except one whose title
    // came with a CRC; its run matches from the kept index without a request.
    m_library->setStatus("Ready");
    // The status was reset just before, as the old "finished" text would satisfy the wait below at
    // once.
    m_library->rescan();
    QTRY_VERIFY_WITH_TIMEOUT(!m_library->scanning(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), QString("Metadata update finished"), 10000);
    QCOMPARE(m_library->gameLibrary().gameByPath(star).title, QString("Star Runner"));
    QCOMPARE(roleOf(star, GameListModel::TitleRole).toString(), QString("Star Runner"));
    QCOMPARE(m_server.requestCount(), 7);
}

void TestMetadataPlugin::asksAnUnreachableServerAgainOnlyAfterARescan()
{
    // Nothing listens at the server's address when the first run starts.
    test::clearMetadataCache();
    // A server is started only to obtain a port, then destroyed so that connections to that port
    // are refused. The same port is reused later for the server that comes back.
    auto gone = std::make_unique<test::HttpsTestServer>();
    QVERIFY2(gone->start(), qPrintable(gone->errorString()));
    const quint16 port = gone->port();
    gone.reset();
    QSettings settings(appidentity::organization(), appidentity::application());
    settings.setValue(metadata::serverHostKey(), QStringLiteral("127.0.0.1:%1").arg(port));
    const QString roms = m_folder.filePath("offline");
    const QString game = roms + "/Far Away (USA).nes";
    QVERIFY(test::writeRom(game, test::makeNesRom(false)));
    m_plugin->attach(m_library.get(), m_emu.get());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata downloads stopped"));
    m_library->addFolder(roms);
    // The user is told the run stopped, not that it finished.
    const QString stopped("Metadata update stopped. The server cannot be reached; it is asked again on the "
                          "next scan.");
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), stopped, 10000);

    // The server is back. Selecting the game looks it up again at once,
    // without asking the server ...
    test::HttpsTestServer back;
    QVERIFY2(back.start(port), qPrintable(back.errorString()));
    back.setResponse(datPath("genre", nesDatabase), 200, datGame("Far Away", "genre", "Adventure"));
    m_library->setStatus("Ready");
    // The "Ready" status set above makes the wait below prove that a second run took place and
    // stopped again.
    m_library->selectGame(game);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), stopped, 10000);
    QCOMPARE(back.requests().size(), 0);

    // ... a rescan does.
    for (int i = 0; i < 6; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Metadata download failed "));
    m_library->setStatus("Ready");
    m_library->rescan();
    QTRY_COMPARE_WITH_TIMEOUT(m_library->gameLibrary().gameByPath(game).genre, QString("Adventure"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(), QString("Metadata update finished"), 10000);
    QCOMPARE(back.requests().size(), 7);
    // The next test sets its answers on the shared server, so the host has to point there again.
    settings.setValue(metadata::serverHostKey(), m_server.host());
}

void TestMetadataPlugin::runThatGotNothingSaysItFailed()
{
    // A server that is there but lacks every file (a wrong host, a mirror
    // without the path): no game gets its details, and the user learns why.
    test::clearMetadataCache();
    // The cache was cleared first, otherwise files kept from earlier tests could supply details
    // and hide the 404 answers.
    m_server.serveAllKinds(nesDatabase, {404, "not here"});
    const QString roms = m_folder.filePath("lacking");
    QVERIFY(test::writeRom(roms + "/Lost Page (USA).nes", test::makeNesRom(false)));
    m_plugin->attach(m_library.get(), m_emu.get());
    m_library->addFolder(roms);
    QTRY_COMPARE_WITH_TIMEOUT(m_library->status(),
                              QString("Metadata update failed. The server answered with error 404. It is "
                                      "asked again on the next scan."),
                              10000);
    // A failed run must also end the fetching state, not just change the status text.
    QVERIFY(!m_library->fetchingMetadata());
}

VESMIRA_TEST_MAIN(TestMetadataPlugin)
#include "tst_metadataplugin.moc"
