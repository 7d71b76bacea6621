// Facts about the installation: core states, the BIOS rows, the about data,
// the user folders and opening them on the desktop.

#include "app/biosstatus.h"
#include "app/installationfacts.h"
#include "app/librarycontroller.h"
#include "appfixtures.h"
#include "core/coreregistry.h"
#include "library/bios.h"
#include "tests/support/testenvironment.h"
#include "urlrecorder.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <SDL3/SDL_version.h>

using namespace vesmira;
using namespace vesmira::test;

// Resets the user state once, so the tests share the user folders; those that depend on a file
// being absent or present arrange that themselves.
class TestInstallationFacts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_cores; // holds one fake core library

private slots:
    void initTestCase()
    {
        resetUserState();
        // The content is a few plain bytes, not a loadable library, so "Ready" in these tests
        // means that the file is there, not that the core works. The id must be registered, as the
        // result of byId() is dereferenced.
        makeFile(m_cores.filePath(CoreRegistry::coreFileName(*CoreRegistry::byId("gambatte"))));
    }

    void cleanup() { forgetConnection(); }

    void coreStatusTexts_data()
    {
        QTest::addColumn<QString>("coreId");
        QTest::addColumn<bool>("inCoresDir");
        QTest::addColumn<QString>("status");
        QTest::newRow("present") << "gambatte" << true << "Ready \u2014 gambatte_libretro.so";
        // The id is matched without regard to case, and the text shows the registered file name,
        // not the id as typed.
        QTest::newRow("id in capitals") << "GAMBATTE" << true << "Ready \u2014 gambatte_libretro.so";
        // Here the file name is not the id plus a suffix: "mupen64plus" lives in
        // mupen64plus_next_libretro.so, so the text must take the name from the registry.
        QTest::newRow("missing")
            << "mupen64plus" << true
            << "Missing \u2014 put mupen64plus_next_libretro.so next to the app in cores/";
        QTest::newRow("unknown") << "nosuchcore" << true << "Unknown core";
        // With no folder set, the fake core in the test's own folder must not be found.
        QTest::newRow("empty folder setting")
            << "gambatte" << false << "Missing \u2014 put gambatte_libretro.so next to the app in cores/";
    }

    void coreStatusTexts()
    {
        QFETCH(QString, coreId);
        QFETCH(bool, inCoresDir);
        QFETCH(QString, status);
        LibraryController controller(nullptr);
        controller.setCoresDir(inCoresDir ? m_cores.path() : QString());
        QCOMPARE(controller.coreStatus(coreId), status);
    }

    void coreSummariesListEachLibraryOnce()
    {
        LibraryController controller(nullptr);
        controller.setCoresDir(m_cores.path());
        const QVariantList summaries = controller.coreSummaries();
        const QList<CoreDescriptor> libraries = CoreRegistry::uniqueByFileBase();
        QCOMPARE(summaries.size(), libraries.size());
        // Reads the same list through the meta-object system, so the name has to stay a declared
        // property and not just a method.
        QCOMPARE(controller.property("coreSummaries").toList(), summaries);
        int ready = 0;
        // Compared by index: the summaries must keep the registry's order as well as its entries.
        // The size check before the loop keeps the index in range.
        for (int i = 0; i < libraries.size(); ++i) {
            const QVariantMap summary = summaries[i].toMap();
            QCOMPARE(summary.value("id").toString(), libraries[i].id);
            QCOMPARE(summary.value("label").toString(), libraries[i].name);
            QCOMPARE(summary.value("system").toString(), libraries[i].systemName);
            QCOMPARE(summary.value("fileName").toString(), CoreRegistry::coreFileName(libraries[i]));
            QCOMPARE(summary.value("status").toString(), controller.coreStatus(libraries[i].id));
            // Adds 1 for a ready core and 0 for another; just the one fake library may count.
            ready += summary.value("ready").toBool();
        }
        QCOMPARE(ready, 1);
        QVERIFY(rowWithId(summaries, "gambatte").value("ready").toBool());
    }

    void aboutData()
    {
        // The number is major times 1000000 plus minor times 1000 plus patch: 3002010 splits into
        // 3, 2 and 10, with no leading zeros kept.
        QCOMPARE(installation::sdlVersionText(3002010), QString("3.2.10"));
        QCOMPARE(installation::sdlVersionText(1000000), QString("1.0.0"));
        QCOMPARE(installation::sdlVersionText(12345678), QString("12.345.678"));

        LibraryController controller(nullptr);
        controller.setCoresDir(m_cores.path());
        QVariantMap about = controller.aboutInfo();
        // QVariantMap keeps its keys sorted, so the expected names are in alphabetical order; a
        // new entry belongs at its sorted place.
        QCOMPARE(about.keys(), (QStringList{"appVersion", "coresDir", "qtVersion", "romsDir", "sdlVersion",
                                            "userDataDir"}));
        // Written out here, so this line has to change together with the version of the
        // application.
        QCOMPARE(about.value("appVersion").toString(), QString("0.1.2"));
        QCOMPARE(about.value("qtVersion").toString(), QString(qVersion()));
        // SDL_GetVersion() reports the library loaded at run time, which may be newer than the
        // headers used for the build.
        QCOMPARE(about.value("sdlVersion").toString(), installation::sdlVersionText(SDL_GetVersion()));
        QVERIFY(about.value("sdlVersion").toString().startsWith("3."));
        QCOMPARE(about.value("coresDir").toString(), m_cores.path());
        QCOMPARE(about.value("userDataDir").toString(), paths::userDataDir());
        QCOMPARE(about.value("romsDir").toString(), paths::romsDir());

        // An empty setting means the bundled folder, and both the about data and the folder lookup
        // have to resolve it.
        controller.setCoresDir("");
        QCOMPARE(controller.aboutInfo().value("coresDir").toString(), paths::bundledCoresDir());
        QCOMPARE(controller.userFolder("cores"), paths::bundledCoresDir());
    }

    void userFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("folder");
        QTest::newRow("system") << "system" << paths::systemDir();
        QTest::newRow("saves") << "saves" << paths::saveDir();
        // Kinds are compared with their case: "Saves" is unknown and, like the empty kind below,
        // falls back to the user data folder.
        QTest::newRow("Saves") << "Saves" << paths::userDataDir();
        QTest::newRow("states") << "states" << paths::statesDir();
        QTest::newRow("screenshots") << "screenshots" << paths::screenshotsDir();
        QTest::newRow("covers") << "covers" << paths::coversDir();
        QTest::newRow("roms") << "roms" << paths::romsDir();
        // The one kind that names a file instead of a folder.
        QTest::newRow("log") << "log" << paths::logFilePath();
        QTest::newRow("empty") << "" << paths::userDataDir();
    }

    void userFolders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, folder);
        LibraryController controller(nullptr);
        QCOMPARE(controller.userFolder(kind), folder);
        QCOMPARE(controller.systemDir(), paths::systemDir());
        QCOMPARE(controller.userDataDir(), paths::userDataDir());
    }

    void openingAUserFolderCreatesItFirst()
    {
        UrlRecorder desktop;
        QDesktopServices::setUrlHandler("file", &desktop, "open");
        LibraryController controller(nullptr);
        const QString logFolder = QFileInfo(paths::logFilePath()).absolutePath();
        // Removed first, so that the folder found after the call must have been created by it.
        QDir(paths::coversDir()).removeRecursively();

        controller.openUserFolder("covers");
        QVERIFY(QFileInfo(paths::coversDir()).isDir());
        // Confirms the starting point of the next step: as long as there is no log file, "log"
        // opens the folder around it; once the file exists, it opens the file itself.
        QVERIFY(!QFileInfo::exists(paths::logFilePath()));
        controller.openUserFolder("log");
        makeFile(paths::logFilePath(), "line\n");
        controller.openUserFolder("log");
        QDesktopServices::unsetUrlHandler("file");

        // Nothing here runs the event loop and the handler is already unset, so each of the three
        // addresses must have been opened within its own call, in this order.
        QCOMPARE(desktop.opened,
                 (QList<QUrl>{QUrl::fromLocalFile(paths::coversDir()), QUrl::fromLocalFile(logFolder),
                              QUrl::fromLocalFile(paths::logFilePath())}));
    }

    void biosRowsReportWhatIsPresent()
    {
        // Clears files that would add to the names found, since the user state is not reset
        // between these tests.
        QDir(paths::systemDir()).removeRecursively();
        makeFile(paths::systemDir() + "/scph1001.bin");
        makeFile(paths::systemDir() + "/scph5501.bin");
        makeFile(paths::systemDir() + "/SCPH5502.BIN"); // names are exact

        LibraryController controller(nullptr);
        const QVariantList rows = controller.biosStatus();
        // The controller hands out the list of the bios code unchanged; the loop then checks that
        // list against the specs, row by row.
        QCOMPARE(rows, bios::statusList());
        QCOMPARE(rows.size(), bios::specs().size());
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap row = rows[i].toMap();
            const bios::Spec& spec = bios::specs()[i];
            QCOMPARE(row.value("systemId").toString(), spec.system);
            QCOMPARE(row.value("system").toString(), spec.name);
            QCOMPARE(row.value("note").toString(), spec.note);
            QCOMPARE(row.value("needed").toString(), spec.files.join(", "));
            if (spec.system == "psx") {
                QVERIFY(row.value("present").toBool());
                // Finding some of the listed files is enough for "present". The order is neither
                // alphabetical nor that of creation: 5501 stands before 1001. The file with the
                // upper-case name is not reported.
                QCOMPARE(row.value("found").toString(), QString("scph5501.bin, scph1001.bin"));
            } else {
                // The folder holds nothing but the three files made above, so no other system may
                // claim one of them.
                QVERIFY(!row.value("present").toBool());
                QCOMPARE(row.value("found").toString(), QString());
            }
        }
    }

    void startMenuShortcut()
    {
        LibraryController controller(nullptr);
        QVERIFY(controller.createStartMenuShortcut());
    }
};

VESMIRA_TEST_MAIN(TestInstallationFacts)
#include "tst_installationfacts.moc"
