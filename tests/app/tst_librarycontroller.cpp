// The controller's state: settings read at start and written by the setters,
// the filter and sort handed to the list model, the side bar's system list,
// the status line and what the emulation controller's signals do to it.

#include "app/librarycontroller.h"
#include "app/librarysettings.h"
#include "app/settingskeys.h"
#include "app/updatechecker.h"
#include "appfixtures.h"
#include "core/coreregistry.h"
#include "foundation/appidentity.h"
#include "play/emulationcontroller.h"
#include "tests/support/testenvironment.h"
#include "tests/support/writefaults.h"

#include <QMetaProperty>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <memory>

using namespace vesmira;
using namespace vesmira::test;

namespace {

// The signal comes from the property's own metadata, so a data row can name a property by text
// alone. The caller owns the returned spy. A misspelt name gives index -1, hence an invalid
// property and a spy that records nothing.
QSignalSpy* notifySpy(QObject* object, const char* property)
{
    const QMetaObject* meta = object->metaObject();
    const QMetaProperty p = meta->property(meta->indexOfProperty(property));
    return new QSignalSpy(object, p.notifySignal());
}

// Keeps the order of the rows, because systemListCountsTheLibrary checks which three ids come
// first as well as which are present.
QStringList systemIds(const QVariantList& rows)
{
    QStringList ids;
    for (const QVariant& row : rows)
        ids << row.toMap().value("id").toString();
    return ids;
}

// Reads the model row by row through count() and gameAt(), so the result is what the filter lets
// through, in the order the sort gives. allGames() would not serve for that.
QStringList visibleTitles(GameListModel* model)
{
    QStringList titles;
    for (int row = 0; row < model->count(); ++row)
        titles << model->gameAt(row).value("title").toString();
    return titles;
}

} // namespace

// The tests share one order of steps: stored settings and database rows are prepared first, then
// the controller is built, then waitForStartRead() runs before anything is checked, since the
// games arrive only after the constructor has returned. Spies meant to count a single action are
// made after that wait, so that signals from the start do not add to the count. Passing nullptr
// builds a controller without an emulation controller.
class TestLibraryController : public QObject
{
    Q_OBJECT

    QString romsDir() const { return paths::romsDir(); }

    // Four games: two SNES (one a favourite), a played GBA game, one of a
    // system the core table does not know.
    void seedMixedLibrary()
    {
        // The counts that follow from these four records are used by several tests: 4 in all, 2
        // for snes, 1 for gba, 1 favourite and 1 recently played. Changing a record here means
        // changing those numbers too.
        GameRecord zelda = gameRecord(romsDir() + "/snes/Zelda.sfc", "snes", "snes9x");
        zelda.title = "Zelda";
        zelda.favorite = true;
        GameRecord mario = gameRecord(romsDir() + "/snes/Mario.sfc", "snes", "snes9x");
        mario.title = "Mario";
        GameRecord metroid = gameRecord(romsDir() + "/gba/Metroid.gba", "gba", "mgba");
        metroid.title = "Metroid";
        // Only this record gets a play time, which is what makes it the one game under "recent"
        // and the first one when sorting by "recent".
        metroid.lastPlayed = QDateTime::currentDateTimeUtc();
        GameRecord odd = gameRecord(romsDir() + "/odd/Alpha.xyz", "zzz", "none");
        odd.title = "Alpha";
        seedDatabase({zelda, mario, metroid, odd});
    }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the settings or games of the row before it.
    void init() { resetUserState(); }

    // A damaged database is set aside at start and a fresh one begun; the
    // user hears of it once, when the first scan has ended and the window
    // is in view, with the name the old file now has. The file is checked on
    // the scan thread: a scan asked for at once, as the splash screen does,
    // waits for the check and scans the new file.
    void damagedDatabaseIsSetAsideAndTold_data()
    {
        QTest::addColumn<bool>("scanAtOnce");
        QTest::newRow("scan after the start") << false;
        QTest::newRow("scan asked for at once") << true;
    }

    void damagedDatabaseIsSetAsideAndTold()
    {
        QFETCH(bool, scanAtOnce);
        QList<GameRecord> games;
        // So many records spread the file over many database pages, so cutting it in half below
        // takes away pages that held data.
        for (int i = 0; i < 2000; ++i)
            games << gameRecord(QString("%1/gba/Game %2.gba").arg(romsDir()).arg(i), "gba", "mgba");
        seedDatabase(games);
        {
            // ReadWrite keeps the present content, which resize() then cuts. The surrounding block
            // closes the file before the controller opens the database.
            QFile file(paths::libraryDbPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.resize(file.size() / 2);
        }
        const QString dataDir = QFileInfo(paths::libraryDbPath()).absolutePath();
        const QStringList damagedPattern{"library-damaged-*.sqlite"};
        // The one ROM put on disk here. A count of 1 after the scan therefore shows that the games
        // come from the new database and not from the 2000 seeded records.
        makeFile(romsDir() + "/nes/Kept.nes");
        {
            // Must stand before the controller is built, because the check starts with it. It also
            // makes the test fail if the warning never comes.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("game library .* damaged"));
            LibraryController controller(nullptr);
            QSignalSpy errors(&controller, &LibraryController::errorOccurred);
            if (scanAtOnce)
                controller.rescan();
            waitForStartRead(controller);
            QCOMPARE(QDir(dataDir).entryList(damagedPattern).size(), 1);
            const QString aside = dataDir + "/" + QDir(dataDir).entryList(damagedPattern).first();
            // In the other data row the scan was already asked for before the start read had
            // ended, so exactly one of the two calls to rescan() runs in each row.
            if (!scanAtOnce)
                controller.rescan();
            QTRY_VERIFY_WITH_TIMEOUT(!controller.scanning(), 20000);
            QCOMPARE(controller.folders(), QStringList{romsDir()});
            QCOMPARE(controller.games()->count(), 1);
            QCOMPARE(errors.count(), 1);
            const QString message = errors.first().first().toString();
            QVERIFY2(message.contains(QDir::toNativeSeparators(aside)), qPrintable(message));
            QVERIFY2(message.startsWith("The game library file was damaged"), qPrintable(message));
            // A second scan must not tell of the damage again, so the error count stays at 1.
            controller.rescan();
            QTRY_VERIFY_WITH_TIMEOUT(!controller.scanning(), 20000);
            QCOMPARE(errors.count(), 1);
        }
        // The restart tests keep this order: the block's end destroys the first controller, then
        // forgetConnection() runs, and only then is the next controller built.
        forgetConnection();
        LibraryController again(nullptr);
        waitForStartRead(again);
        QCOMPARE(again.games()->count(), 1);
        // Still one file set aside: the second start accepted the new database and did not replace
        // it again.
        QCOMPARE(QDir(dataDir).entryList(damagedPattern).size(), 1);
    }

    // The header names the shown system from the system list, which the
    // start read brings after the window has bound to it.
    void systemNameFollowsTheStartRead()
    {
        seedDatabase({gameRecord(romsDir() + "/nes/One.nes", "nes", "fceumm")});
        LibraryController controller(nullptr);
        QSignalSpy named(&controller, &LibraryController::currentSystemNameChanged);
        waitForStartRead(controller);
        QCOMPARE(controller.currentSystemName(), QString("All Games"));
        // Waits for no exact number here, but the total of 2 below allows just one signal from the
        // start and one from setCurrentSystem().
        QVERIFY(named.count() >= 1);
        controller.setCurrentSystem("nes");
        QCOMPARE(controller.currentSystemName(), QString("Nintendo Entertainment System"));
        QCOMPARE(named.count(), 2);
    }

    // Covers lying on disk for games without a usable one are looked up
    // after the start, away from the window's first frame, and arrive in
    // one batch: in the database, the list and the selected game.
    void coversOnDiskArriveAfterTheStart()
    {
        // Four cases: no stored cover, a stored cover whose file is gone, a stored cover that
        // exists, and a game with no image anywhere. Only the first two may change.
        GameRecord plain = gameRecord(romsDir() + "/snes/Plain.sfc", "snes", "snes9x");
        GameRecord stale = gameRecord(romsDir() + "/gba/Stale.gba", "gba", "mgba");
        stale.coverPath = romsDir() + "/gba/gone.png";
        GameRecord kept = gameRecord(romsDir() + "/gba/Kept.gba", "gba", "mgba");
        kept.coverPath = makeFile(romsDir() + "/art/kept.png");
        GameRecord none = gameRecord(romsDir() + "/nes/None.nes", "nes", "fceumm");
        seedDatabase({plain, stale, kept, none});
        // The two places searched here are the ROM's own folder and a "covers" folder inside it,
        // with the image named after the ROM: Plain.sfc gives Plain.png, Stale.gba gives
        // covers/Stale.jpg.
        const QString plainCover = makeFile(romsDir() + "/snes/Plain.png");
        const QString staleCover = makeFile(romsDir() + "/gba/covers/Stale.jpg");
        makeFile(romsDir() + "/gba/Kept.png"); // the stored cover still exists: kept

        LibraryController controller(nullptr);

        waitForStartRead(controller);
        controller.selectGame(plain.path);
        // The text "(missing)" tells a game that is not in the list from one that has no cover,
        // since an empty path is a valid result and is expected for None.nes.
        const auto coverOf = [&](const QString& path) {
            for (const GameRecord& game : controller.gameModel().allGames()) {
                if (game.path == path)
                    return game.coverPath;
            }
            return QString("(missing)");
        };
        QCOMPARE(coverOf(plain.path), QString());
        // No events are handled between the wait above and this line, so the batch of covers
        // cannot slip in before the spy is listening.
        QSignalSpy changed(controller.games(), &QAbstractItemModel::dataChanged);
        QTRY_COMPARE_WITH_TIMEOUT(coverOf(plain.path), plainCover, 20000);
        // Two games get a cover but the model signals once, which is what shows that they came as
        // one batch.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(coverOf(stale.path), staleCover);
        QCOMPARE(coverOf(kept.path), kept.coverPath);
        QCOMPARE(coverOf(none.path), QString());
        QCOMPARE(controller.gameLibrary().gameByPath(plain.path).coverPath, plainCover);
        QCOMPARE(controller.gameLibrary().gameByPath(stale.path).coverPath, staleCover);
        QVERIFY(controller.selectedGame()->hasCover());
        // The look-up of covers must not count as a scan, or the window would show the library as
        // busy after each start.
        QVERIFY(!controller.scanning());
    }

    void storedSettingsAreNormalisedAtStart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");

        // An invalid QVariant stands for a key that is not stored at all; the test then skips
        // storeSetting().
        QTest::newRow("theme absent") << "theme" << QVariant() << QVariant("light");
        QTest::newRow("theme dark") << "theme" << QVariant("dark") << QVariant("dark");
        QTest::newRow("theme Dark") << "theme" << QVariant("Dark") << QVariant("light");
        QTest::newRow("cover absent") << "coverSize" << QVariant() << QVariant(0.5);
        QTest::newRow("cover large") << "coverSize" << QVariant("large") << QVariant(1.0);
        QTest::newRow("cover small") << "coverSize" << QVariant("small") << QVariant(0.0);
        QTest::newRow("cover other text") << "coverSize" << QVariant("huge") << QVariant(0.5);
        // Numbers out of range are held to 0.0 to 1.0, so 3 becomes 1.0 and -2 becomes 0.0, while
        // a text that is neither a known word nor a number gives the default of 0.5.
        QTest::newRow("cover 3") << "coverSize" << QVariant(3) << QVariant(1.0);
        QTest::newRow("cover -2") << "coverSize" << QVariant(-2) << QVariant(0.0);
        QTest::newRow("cover 0.8") << "coverSize" << QVariant(0.8) << QVariant(0.8);
        QTest::newRow("cover '0.8'") << "coverSize" << QVariant("0.8") << QVariant(0.8);
        QTest::newRow("sort recent") << "sortMode" << QVariant("recent") << QVariant("recent");
        QTest::newRow("sort Recent") << "sortMode" << QVariant("Recent") << QVariant("title");
        QTest::newRow("accent upper") << "accentColor" << QVariant("#F43F5E") << QVariant("#F43F5E");
        QTest::newRow("accent name") << "accentColor" << QVariant("red") << QVariant("#00b050");
        QTest::newRow("accent short") << "accentColor" << QVariant("#12345") << QVariant("#00b050");
        // A blank, the # and five digits make seven characters, as many as a valid colour has, so
        // a check of the length alone would let it through.
        QTest::newRow("accent blank") << "accentColor" << QVariant(" #f43f5") << QVariant("#00b050");
        QTest::newRow("view list") << "viewMode" << QVariant("list") << QVariant("grid");
    }

    void storedSettingsAreNormalisedAtStart()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        if (stored.isValid())
            storeSetting(key, stored);
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        // The settings key and the controller's property have the same name, so one text serves to
        // store the value and to read it back.
        const QVariant value = controller.property(key.toLatin1());
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(value.toDouble(), expected.toDouble());
        else
            QCOMPARE(value.toString(), expected.toString());
        // The view mode is the case where the start also writes the normalised value back: "list"
        // was stored, and "grid" is stored afterwards without a setter being called.
        if (key == "viewMode")
            QCOMPARE(storedSetting("viewMode").toString(), QString("grid"));
    }

    void coresFolderStandsOnlyWithAKnownCore()
    {
        QTemporaryDir withCore, withoutCore;
        // The folder qualifies through a file bearing the name the registry gives for the mgba
        // core; readme.txt in the other folder matches no core.
        makeFile(withCore.filePath(CoreRegistry::coreFileName(*CoreRegistry::byId("mgba"))));
        makeFile(withoutCore.filePath("readme.txt"));

        storeSetting("coresDir", withCore.path());
        {
            LibraryController controller(nullptr);
            waitForStartRead(controller);
            QCOMPARE(controller.coresDir(), withCore.path());
        }
        forgetConnection();

        storeSetting("coresDir", withoutCore.path());
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        QCOMPARE(controller.coresDir(), paths::bundledCoresDir());
        // The user's folder stays stored until something else is saved.
        QCOMPARE(storedSetting("coresDir").toString(), withoutCore.path());
        // Changing the theme saves the whole set of settings, so the bundled folder now in use
        // replaces the user's stored one although the cores folder itself was not set.
        controller.setTheme("dark");
        QCOMPARE(storedSetting("coresDir").toString(), paths::bundledCoresDir());
    }

    void setupIsCompleteWhenTheLibraryAlreadyHasGames()
    {
        {
            LibraryController empty(nullptr);
            waitForStartRead(empty);
            QVERIFY(!empty.setupComplete());
            QVERIFY(!storedSetting("setupComplete").isValid());
            QSignalSpy changed(&empty, &LibraryController::setupCompleteChanged);
            empty.completeSetup();
            // The second call changes nothing and must stay silent, which the count of 1 confirms.
            empty.completeSetup();
            QCOMPARE(changed.count(), 1);
            QVERIFY(storedSetting("setupComplete").toBool());
        }
        // Without this reset the "setupComplete" stored above would still be there, and the second
        // half would pass whether or not the games were taken into account.
        resetUserState();
        seedMixedLibrary();
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        QVERIFY(controller.setupComplete());
        QVERIFY(storedSetting("setupComplete").toBool());
    }

    void settersNormaliseSaveAndNotify_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("notifications");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("theme dark") << "theme" << QVariant("dark") << QVariant("dark") << 1;
        // Rows with 0 notifications are those whose value normalises to what the controller
        // already holds: "Dark" is no known theme and gives "light", the default.
        QTest::newRow("theme Dark") << "theme" << QVariant("Dark") << QVariant("light") << 0;
        QTest::newRow("view list") << "viewMode" << QVariant("list") << QVariant("list") << 1;
        QTest::newRow("view LIST") << "viewMode" << QVariant("LIST") << QVariant("grid") << 0;
        QTest::newRow("sort recent") << "sortMode" << QVariant("recent") << QVariant("recent") << 1;
        QTest::newRow("sort other") << "sortMode" << QVariant("favorites") << QVariant("title") << 0;
        // The step of 0.0003 from the default 0.5 is too small to count as a change, so the old
        // value stays and nothing is signalled.
        QTest::newRow("cover tiny step") << "coverSize" << QVariant(0.5003) << QVariant(0.5) << 0;
        QTest::newRow("cover 7") << "coverSize" << QVariant(7.0) << QVariant(1.0) << 1;
        // NaN is unequal even to itself, so if it were kept, no later comparison could find the
        // size unchanged. It has to end as 0.0, one change away from 0.5.
        QTest::newRow("cover nan") << "coverSize" << QVariant(nan) << QVariant(0.0) << 1;
        // Blanks around the colour are dropped but its upper-case letters are kept.
        QTest::newRow("accent upper blanks")
            << "accentColor" << QVariant("  #F43F5E ") << QVariant("#F43F5E") << 1;
        QTest::newRow("accent name") << "accentColor" << QVariant("red") << QVariant("#00b050") << 0;
        QTest::newRow("accent five digits")
            << "accentColor" << QVariant("#12345") << QVariant("#00b050") << 0;
    }

    void settersNormaliseSaveAndNotify()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        QFETCH(int, notifications);
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        std::unique_ptr<QSignalSpy> spy(notifySpy(&controller, property.toLatin1()));
        // setProperty() returns true even when the setter refuses the value, so this checks only
        // that the property exists, can be written and takes the type.
        QVERIFY(controller.setProperty(property.toLatin1(), written));
        const QVariant value = controller.property(property.toLatin1());
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(value.toDouble(), expected.toDouble());
        else
            QCOMPARE(value.toString(), expected.toString());
        QCOMPARE(spy->count(), notifications);
        if (notifications == 0)
            return;
        // A change writes all seven keys, the changed one as normalised.
        QCOMPARE(storedSetting(property).toString(), value.toString());
        // The theme row, for instance, must also leave a stored "coresDir" and "setupComplete",
        // neither of which was touched.
        for (const char* key :
             {"coresDir", "viewMode", "theme", "coverSize", "sortMode", "accentColor", "setupComplete"})
            QVERIFY2(storedSetting(key).isValid(), key);
    }

    void coverSizeSurvivesARestart()
    {
        {
            LibraryController controller(nullptr);
            waitForStartRead(controller);
            controller.setCoverSize(0.8);
            // Saved like the cover size, yet the next start comes up in "grid": the view mode is
            // the one of the two that is not carried over.
            controller.setViewMode("list");
        }
        forgetConnection();
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        QCOMPARE(controller.coverSize(), 0.8);
        QCOMPARE(controller.viewMode(), QString("grid"));
    }

    // Every settings writer (the library's, the player's, the update
    // checker's) reports a write that did not reach the disk; the user hears
    // it once for each run of failures, not for every step of a slider.
    void settingsThatCannotBeWrittenAreTold()
    {
        // Declared before the controller so that it is destroyed after it, as the controller holds
        // a pointer to it.
        EmulationController emu;
        LibraryController controller(&emu);
        waitForStartRead(controller);
        // Never handed to the controller, yet its failed writes are expected in the controller's
        // errorOccurred, so the reporting is shared between the settings writers.
        UpdateChecker updates;
        QSignalSpy errors(&controller, &LibraryController::errorOccurred);
        const QString folder =
            QFileInfo(QSettings(appidentity::organization(), appidentity::application()).fileName())
                .absolutePath();
        // The folder is locked and not the file, because QSettings saves by creating new files
        // beside the old one. The execute right stays so that paths inside the folder can still be
        // reached.
        const auto setWritable = [&](bool writable) {
            QFile::setPermissions(folder, writable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner
                                                   : QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        };
        {
            ObeyFilePermissions obey;
            setWritable(false);
            controller.setTheme("dark");
            QCOMPARE(errors.count(), 1);
            const QString told = errors.first().first().toString();
            QVERIFY2(told.startsWith("Your settings could not be saved"), qPrintable(told));
            QVERIFY2(told.contains(QDir::toNativeSeparators(folder)), qPrintable(told));
            controller.setCoverSize(0.9);
            // Negating the present value makes this a real change whatever the default is, so a
            // write is tried.
            emu.setAutoSaveState(!emu.autoSaveState());
            updates.setEnabled(!updates.enabled());
            QCOMPARE(errors.count(), 1);

            setWritable(true);
            // A write that succeeds ends the run of failures without a message. The next failure
            // is therefore told again, even when another writer meets it: the count goes from 1 to
            // 2 here, and to 3 after the update checker's good write below.
            controller.setTheme("light");
            QCOMPARE(errors.count(), 1);
            setWritable(false);
            emu.setStartFullscreen(!emu.startFullscreen());
            QCOMPARE(errors.count(), 2);
            setWritable(true);
            updates.setEnabled(!updates.enabled());
            setWritable(false);
            updates.setEnabled(!updates.enabled());
            QCOMPARE(errors.count(), 3);
            // Has to be undone before the test ends, since later tests store settings in the same
            // folder.
            setWritable(true);
        }
        // "light" was set while the folder could be written, and the failed writes after it must
        // not have damaged what was stored.
        QCOMPARE(storedSetting(settingskeys::theme()).toString(), QString("light"));
    }

    void setStatusAlwaysNotifies()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        QCOMPARE(controller.status(), QString("Ready"));
        QSignalSpy changed(&controller, &LibraryController::statusChanged);
        // Unlike the settings setters, setStatus() signals even when the text stays the same: two
        // calls with "Ready" give two signals.
        controller.setStatus("Ready");
        controller.setStatus("Ready");
        QCOMPARE(changed.count(), 2);
    }

    void emptyLibraryListsEveryKnownSystem()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        const QVariantList rows = controller.systemList();
        const QList<CoreDescriptor> systems = CoreRegistry::uniqueBySystem();
        QCOMPARE(rows.size(), 3 + systems.size());
        // Fixes the core table at 30 systems besides the three rows "all", "recent" and
        // "favorites". Adding a core for a new system means raising this number.
        QCOMPARE(rows.size(), 33);
        // Compares the whole map, so a row that gains or loses a key fails here too.
        QCOMPARE(rows[0].toMap(), (QVariantMap{{"id", "all"},
                                               {"label", "All Games"},
                                               {"shortName", "ALL"},
                                               {"accent", "#00b050"},
                                               {"count", 0}}));
        QCOMPARE(rows[1].toMap().value("shortName").toString(), QString("REC"));
        QCOMPARE(rows[1].toMap().value("accent").toString(), QString("#64d2ff"));
        QCOMPARE(rows[2].toMap().value("shortName").toString(), QString(QChar(0x2665)));
        QCOMPARE(rows[2].toMap().value("accent").toString(), QString("#ffd60a"));
        for (int i = 0; i < systems.size(); ++i) {
            // The system rows follow the three fixed ones in the registry's own order, so entry i
            // of the registry is row 3 + i.
            const QVariantMap row = rows[3 + i].toMap();
            QCOMPARE(row.value("id").toString(), systems[i].system);
            QCOMPARE(row.value("label").toString(), systems[i].systemName);
            QCOMPARE(row.value("shortName").toString(), CoreRegistry::shortName(systems[i].system));
            QCOMPARE(row.value("accent").toString(), systems[i].accent);
        }
        for (const QVariant& row : rows)
            QCOMPARE(row.toMap().value("count").toInt(), 0);
        QCOMPARE(controller.currentSystemName(), QString("All Games"));
        QCOMPARE(controller.favoritesCount(), 0);
    }

    void systemListCountsTheLibrary()
    {
        seedMixedLibrary();
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        const QVariantList rows = controller.systemList();
        QCOMPARE(systemIds(rows).mid(0, 3), (QStringList{"all", "recent", "favorites"}));
        QCOMPARE(rowWithId(rows, "all").value("count").toInt(), 4);
        QCOMPARE(rowWithId(rows, "recent").value("count").toInt(), 1);
        QCOMPARE(rowWithId(rows, "favorites").value("count").toInt(), 1);
        QCOMPARE(rowWithId(rows, "snes").value("count").toInt(), 2);
        QCOMPARE(rowWithId(rows, "gba").value("count").toInt(), 1);
        QCOMPARE(rowWithId(rows, "nes").value("count").toInt(), 0);
        // Alpha's system has no row, yet the game counts under "all": the system rows add up to 3
        // while "all" says 4.
        QVERIFY(!systemIds(rows).contains("zzz"));
        QCOMPARE(controller.favoritesCount(), 1);
    }

    void currentSystemNameFollowsTheList_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("name");
        QTest::newRow("system") << "snes"
                                << "Super Nintendo";
        QTest::newRow("favourites") << "favorites"
                                    << "Favorites";
        QTest::newRow("recent") << "recent"
                                << "Last Played";
        // Ids are matched with their case, so "SNES" finds no row and gets the same fallback name
        // as an unknown id.
        QTest::newRow("case differs") << "SNES"
                                      << "Library";
        QTest::newRow("unknown") << "nope"
                                 << "Library";
    }

    void currentSystemNameFollowsTheList()
    {
        QFETCH(QString, system);
        QFETCH(QString, name);
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        QSignalSpy filter(&controller, &LibraryController::filterChanged);
        controller.setCurrentSystem(system);
        // Setting the same system again must not signal, and the one signal is expected for an
        // unknown id as well.
        controller.setCurrentSystem(system);
        QCOMPARE(filter.count(), 1);
        QCOMPARE(controller.currentSystemName(), name);
    }

    void filterAndSortReachTheModel()
    {
        seedMixedLibrary();
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        GameListModel* games = controller.games();
        QCOMPARE(games, &controller.gameModel());
        QCOMPARE(visibleTitles(games), (QStringList{"Alpha", "Mario", "Metroid", "Zelda"}));

        QSignalSpy filter(&controller, &LibraryController::filterChanged);
        controller.setCurrentSystem("snes");
        QCOMPARE(visibleTitles(games), (QStringList{"Mario", "Zelda"}));
        // The search works within the chosen system and matches part of a title regardless of
        // case: "zel" leaves Zelda.
        controller.setSearch("zel");
        QCOMPARE(visibleTitles(games), QStringList{"Zelda"});
        controller.clearSearch();
        controller.clearSearch();
        // One signal each for the system, the search and the first clearSearch(); the second finds
        // the search already empty.
        QCOMPARE(filter.count(), 3);
        QCOMPARE(visibleTitles(games), (QStringList{"Mario", "Zelda"}));

        // "favorites" and "recent" go through the same setter as real systems, but select by the
        // game's favourite mark and play time.
        controller.setCurrentSystem("favorites");
        QCOMPARE(visibleTitles(games), QStringList{"Zelda"});
        controller.setCurrentSystem("recent");
        QCOMPARE(visibleTitles(games), QStringList{"Metroid"});

        controller.setCurrentSystem("all");
        QSignalSpy sort(&controller, &LibraryController::sortModeChanged);
        controller.setSortMode("recent");
        QCOMPARE(sort.count(), 1);
        // Only the first title is checked, since the other three games have no play time to order
        // them by.
        QCOMPARE(visibleTitles(games).first(), QString("Metroid"));
    }

    void emulationSignalsDriveTheStatus()
    {
        EmulationController emu;
        LibraryController controller(&emu);
        waitForStartRead(controller);
        // The signals are emitted by hand, so the controller's reaction is tested without a game
        // or a core running.
        emit emu.errorOccurred("ROM not found: x.sfc");
        QCOMPARE(controller.status(), QString("ROM not found: x.sfc"));

        controller.setStatus("Playing Zelda");
        emit emu.stopped();
        QCOMPARE(controller.status(), QString("Ready"));

        // The match on "Playing" heeds case, so this text is not taken for a running game. The
        // count of 0 shows that the status was not even set again, as setStatus() would signal for
        // an equal text.
        controller.setStatus("playing lower case");
        QSignalSpy changed(&controller, &LibraryController::statusChanged);
        emit emu.stopped();
        QCOMPARE(controller.status(), QString("playing lower case"));
        QCOMPARE(changed.count(), 0);
    }

    void coresFolderSetterTakesFileUrls()
    {
        LibraryController controller(nullptr);
        waitForStartRead(controller);
        QSignalSpy changed(&controller, &LibraryController::coresDirChanged);
        controller.setCoresDir("file:///opt/my%20cores");
        QCOMPARE(controller.coresDir(), QString("/opt/my cores"));
        // The same folder as the decoded URL above, so it is no change. The empty path after it is
        // accepted as one, which makes 2 signals in all.
        controller.setCoresDir("/opt/my cores");
        controller.setCoresDir("");
        QCOMPARE(controller.coresDir(), QString());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(storedSetting("coresDir").toString(), QString());
    }
};

// The .moc include has to stay below the class: a Q_OBJECT class declared in a .cpp file gets its
// meta-object code that way, and that code needs the full declaration.
VESMIRA_TEST_MAIN(TestLibraryController)
#include "tst_librarycontroller.moc"
