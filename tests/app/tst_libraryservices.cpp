// Forwarding to the plug-ins' services: with a recording double attached
// every member reaches it; without one each gives false, 0 or nothing.

#include "app/librarycontroller.h"
#include "appfixtures.h"
#include "recordingservices.h"
#include "tests/support/testenvironment.h"

using namespace vesmira;
using namespace vesmira::test;

namespace {

// The three doubles, attached to a controller together or taken away (null).
struct Services
{
    RecordingLaunch launch;
    RecordingCovers covers;
    RecordingMetadata metadata;

    // With attach false all three calls pass null, which is how a test takes the doubles away
    // again.
    void attachTo(LibraryController& controller, bool attach = true)
    {
        controller.attachLaunch(attach ? &launch : nullptr);
        controller.attachCovers(attach ? &covers : nullptr);
        controller.attachMetadata(attach ? &metadata : nullptr);
    }
};

} // namespace

class TestLibraryServices : public QObject
{
    Q_OBJECT

    QString m_game;

private slots:
    // Only Game.gba exists on disk; B.nes is just a record. The counts of 2 in the tests below
    // rest on these two records, so a third would change them.
    void initTestCase()
    {
        resetUserState();
        m_game = makeFile(paths::romsDir() + "/gba/Game.gba");
        seedDatabase({gameRecord(m_game, "gba", "mgba"),
                      gameRecord(paths::romsDir() + "/nes/B.nes", "nes", "fceumm")});
    }

    void cleanup() { forgetConnection(); }

    // Each row holds a property name, its value with no service and its value with the doubles
    // attached. The seven whole counts all differ, so a property that read the wrong counter would
    // fail.
    void valuesAreForwarded_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("without");
        QTest::addColumn<QVariant>("with");
        QTest::newRow("fetchingCores") << "fetchingCores" << QVariant(false) << QVariant(true);
        QTest::newRow("coreDone") << "coreDone" << QVariant(0) << QVariant(3);
        QTest::newRow("coreTotal") << "coreTotal" << QVariant(0) << QVariant(7);
        QTest::newRow("missingCoreCount") << "missingCoreCount" << QVariant(0) << QVariant(5);
        QTest::newRow("fetchingCovers") << "fetchingCovers" << QVariant(false) << QVariant(true);
        QTest::newRow("coverDone") << "coverDone" << QVariant(0) << QVariant(2);
        QTest::newRow("coverTotal") << "coverTotal" << QVariant(0) << QVariant(8);
        // 0.25 agrees with the rows above, 2 of 8 covers.
        QTest::newRow("coverProgress") << "coverProgress" << QVariant(0.0) << QVariant(0.25);
        QTest::newRow("fetchingMetadata") << "fetchingMetadata" << QVariant(false) << QVariant(true);
        QTest::newRow("metadataDone") << "metadataDone" << QVariant(0) << QVariant(4);
        QTest::newRow("metadataTotal") << "metadataTotal" << QVariant(0) << QVariant(9);
    }

    // Reads one property in three states. The last comparison shows that the controller keeps none
    // of the double's values once it is detached.
    void valuesAreForwarded()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, without);
        QFETCH(QVariant, with);
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        // An unknown property name reads as an invalid QVariant, so a misspelt row fails here
        // instead of passing by chance.
        QCOMPARE(controller.property(property.toLatin1()), without);
        Services services;
        services.attachTo(controller);
        QCOMPARE(controller.property(property.toLatin1()), with);
        services.attachTo(controller, false);
        QCOMPARE(controller.property(property.toLatin1()), without);
    }

    void requestsAreForwarded()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        // Nothing attached: every request is a quiet no-op.
        controller.downloadMissingCores();
        controller.downloadCore("mgba_libretro.so");
        controller.fetchCover(m_game);
        controller.fetchMissingMetadata();
        controller.fetchMissingCovers();
        QVERIFY(!controller.launchGame(m_game, "mgba"));

        Services services;
        services.attachTo(controller);
        // The names bind by position, so their order has to follow the members of Services.
        auto& [launch, covers, metadata] = services;
        controller.downloadMissingCores();
        controller.downloadCore("mgba_libretro.so");
        controller.fetchCover(m_game);
        // A path outside the library is still passed on, but without its path: it is recorded
        // below as "fetchCover " with nothing after it.
        controller.fetchCover("/unknown.gba");
        controller.fetchMissingMetadata();
        controller.fetchMissingCovers();

        // Attaching alone produces the setCoresDir entry, ahead of any request.
        QCOMPARE(launch.calls, (QStringList{"setCoresDir " + controller.coresDir(), "downloadMissingCores",
                                            "downloadCore mgba_libretro.so"}));
        QCOMPARE(covers.calls, (QStringList{"fetchCover " + m_game, "fetchCover ", "fetchMissingCovers 2"}));
        QCOMPARE(covers.coverRequests.first().coreId, QString("mgba"));
        // fetchMissingMetadata() was called once while attached, yet two entries are expected, so
        // another call above reaches this service too.
        QCOMPARE(metadata.calls, (QStringList{"fetchMissingMetadata 2", "fetchMissingMetadata 2"}));
    }

    void coresFolderGoesToTheLaunchService()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        RecordingLaunch launch;
        controller.attachLaunch(&launch);
        QCOMPARE(launch.calls, QStringList{"setCoresDir " + controller.coresDir()});
        // A file URL arrives as a plain local path and an empty folder is passed on as empty.
        // mid(1) skips the entry that attaching made.
        controller.setCoresDir("file:///opt/cores");
        controller.setCoresDir("");
        QCOMPARE(launch.calls.mid(1), (QStringList{"setCoresDir /opt/cores", "setCoresDir "}));
    }

    void accessorsHandOutTheOwnedObjects()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        // Compares addresses, so a property that handed out a copy or null would fail.
        QCOMPARE(controller.property("games").value<GameListModel*>(), &controller.gameModel());
        QCOMPARE(controller.property("selectedGame").value<SelectedGame*>(), controller.selectedGame());
        QCOMPARE(controller.gameLibrary().allGames().size(), 2);
    }
};

VESMIRA_TEST_MAIN(TestLibraryServices)
#include "tst_libraryservices.moc"
