/*
 * Checks the path functions: where the program's folders and files lie, how the list of core
 * folders is put together, and how text turns into a file-system path and back. A slot with a
 * _data twin runs once per row and fetches its columns by name. Slots run in declaration order and
 * share one user data root on disk. Nothing may create that root before
 * ensureUserDirectoriesCreatesTheTree, and the blocked-folder slot after it needs the tree it
 * leaves. The remaining slots only compare returned values.
 */
#include "foundation/paths.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vesmira;

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    void userFoldersSitBelowTheRoot_data();
    void userFoldersSitBelowTheRoot();
    void rootFollowsTheApplicationIdentity();
    void coreLibraryFileName();
    void ensureUserDirectoriesCreatesTheTree();
    void ensureUserDirectoriesPassesOverABlockedFolder();
    void coreSearchDirs_data();
    void coreSearchDirs();
    void localPath_data();
    void localPath();
    void conversions_data();
    void conversions();
    void gameStatesDirStaysInsideItsSystem_data();
    void gameStatesDirStaysInsideItsSystem();
};

void TestPaths::userFoldersSitBelowTheRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("saves") << paths::saveDir() << "/saves";
    QTest::newRow("system") << paths::systemDir() << "/system";
    QTest::newRow("states") << paths::statesDir() << "/states";
    QTest::newRow("screenshots") << paths::screenshotsDir() << "/screenshots";
    QTest::newRow("covers") << paths::coversDir() << "/covers";
    QTest::newRow("roms") << paths::romsDir() << "/roms";
    QTest::newRow("cores") << paths::userCoresDir() << "/cores";
    QTest::newRow("metadata") << paths::metadataCacheDir() << "/metadata";
    QTest::newRow("database") << paths::libraryDbPath() << "/library.sqlite";
    QTest::newRow("log") << paths::logFilePath() << "/vesmira.log";
    // The one row that is not under the user data root; the slot picks its base by this tag, so
    // renaming the row means changing both places.
    QTest::newRow("bundled cores") << paths::bundledCoresDir() << "/cores";
}

void TestPaths::userFoldersSitBelowTheRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    // currentDataTag() is a plain char pointer; the QLatin1String makes this a comparison of text
    // instead of addresses.
    const QString base = QTest::currentDataTag() == QLatin1String("bundled cores")
                             ? QCoreApplication::applicationDirPath()
                             : paths::userDataDir();
    QCOMPARE(path, base + suffix);
}

void TestPaths::rootFollowsTheApplicationIdentity()
{
    const QString root = paths::userDataDir();
    // Only the expected side is cleaned, so userDataDir() itself must return a path without
    // doubled separators or dot segments.
    QCOMPARE(root, QDir::cleanPath(test::testRoot() + "/data/Vesmira/Vesmira"));
    QVERIFY(!root.endsWith('/'));
    QCOMPARE(paths::defaultCoresDir(), paths::bundledCoresDir());
    QCOMPARE(paths::appName(), QStringLiteral("Vesmira"));
}

void TestPaths::coreLibraryFileName()
{
    // The suffix is all that is added: no "lib" goes in front of the core's name.
    QCOMPARE(paths::coreLibraryFileName("nestopia_libretro"), QStringLiteral("nestopia_libretro.so"));
}

void TestPaths::ensureUserDirectoriesCreatesTheTree()
{
    const QString root = paths::userDataDir();
    // The getters only compose text: nothing exists before the one creating call.
    QVERIFY(!QFileInfo::exists(root));
    paths::ensureUserDirectories();
    // QStringList compares in order, so this list is kept sorted by name to match the QDir::Name
    // listing. The filter skips plain files, so a database or log in the root would not count.
    const QStringList expected = {"cores",       "covers", "metadata", "roms",   "saves",
                                  "screenshots", "states", "system",   "updates"};
    QDir dir(root);
    QCOMPARE(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);

    // A file inside one of the folders shows that a second call on an existing tree neither fails
    // over it nor empties it.
    QFile marker(root + "/saves/keep.srm");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("battery");
    marker.close();
    paths::ensureUserDirectories();
    QCOMPARE(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name), expected);
    QVERIFY(QFileInfo::exists(marker.fileName()));
}

void TestPaths::ensureUserDirectoriesPassesOverABlockedFolder()
{
    const QString root = paths::userDataDir();
    // Both folders exist from the slot before. "covers" has to go so that a file can take its
    // name, and "roms" so that finding it later proves this call made it.
    QDir(root + "/covers").removeRecursively();
    QDir(root + "/roms").removeRecursively();
    // A file where a folder belongs: that folder cannot be made, the next ones still are.
    QFile blocker(root + "/covers");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    paths::ensureUserDirectories();
    QVERIFY(QFileInfo(root + "/covers").isFile());
    QVERIFY(QFileInfo(root + "/roms").isDir());
    QFile::remove(root + "/covers");
}

void TestPaths::coreSearchDirs_data()
{
    const QString bundled = paths::bundledCoresDir();
    const QString user = paths::userCoresDir();
    // "Cores" beside the program is another folder than "cores" here; the
    // real one must still be searched.
    const QString otherCase = bundled.left(bundled.size() - 5) + "Cores";

    QTest::addColumn<QString>("extra");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("none") << QString() << QStringList{bundled, user};
    // Cleaned of its slash, the extra folder equals the bundled one and is listed once, not twice.
    QTest::newRow("bundled, trailing slash") << bundled + "/" << QStringList{bundled, user};
    QTest::newRow("bundled, other case") << otherCase << QStringList{otherCase, bundled, user};
    QTest::newRow("bundled, doubled separators")
        << QString(bundled).replace("/cores", "//cores//") << QStringList{bundled, user};
    // A backslash is an ordinary file-name character here, not a separator.
    QTest::newRow("configured with backslashes")
        << "/srv/games\\cores/" << QStringList{"/srv/games\\cores", bundled, user};
    // "x/.." cancels out and "/./" drops away, which leaves "/srv/cores".
    QTest::newRow("configured with dot segments")
        << "/srv/x/../cores/./" << QStringList{"/srv/cores", bundled, user};
    // An extra folder that repeats a standard one moves it to the front, ahead of the bundled
    // cores, and it is not listed again at its usual place.
    QTest::newRow("user cores folder") << user << QStringList{user, bundled};
    QTest::newRow("user cores folder, other case")
        << user.toUpper() << QStringList{user.toUpper(), bundled, user};
}

void TestPaths::coreSearchDirs()
{
    QFETCH(QString, extra);
    QFETCH(QStringList, expected);
    // The order counts as well as the contents: extra folder, then bundled, then user.
    QCOMPARE(paths::coreSearchDirs(extra), expected);
}

void TestPaths::localPath_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("file url") << "file:///home/ann/My%20Games/zelda.nes"
                              << "/home/ann/My Games/zelda.nes";
    QTest::newRow("file url, non-ASCII")
        << "file:///tmp/%C3%A9t%C3%A9.gb" << QString::fromUtf8("/tmp/été.gb");
    QTest::newRow("absolute path") << "/home/ann/rom (USA).nes"
                                   << "/home/ann/rom (USA).nes";
    // "C:" has the shape of a URL scheme, yet the text must come back untouched.
    QTest::newRow("drive letter path") << "C:/Games/rom.nes"
                                       << "C:/Games/rom.nes";
    QTest::newRow("relative path") << "roms/zelda.nes"
                                   << "roms/zelda.nes";
    // Only file URLs become paths; any other scheme is passed through.
    QTest::newRow("web url") << "https://example.org/rom.zip"
                             << "https://example.org/rom.zip";
}

void TestPaths::localPath()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The qualifier is needed: inside this class a bare localPath names the slot, which takes no
    // arguments.
    QCOMPARE(vesmira::localPath(text), expected);
}

void TestPaths::conversions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("utf8");
    QTest::newRow("ascii") << "/tmp/game.nes" << QByteArray("/tmp/game.nes");
    QTest::newRow("non-ASCII") << QString::fromUtf8("/tmp/Pokémon 金.gb")
                               << QByteArray("/tmp/Pok\xc3\xa9mon \xe9\x87\x91.gb");
    QTest::newRow("backslash is a file-name character") << "/tmp/a\\b.nes" << QByteArray("/tmp/a\\b.nes");
    // A character outside the 16-bit range: two QString units, four UTF-8 bytes.
    QTest::newRow("emoji") << QString::fromUtf8("/r/\xf0\x9f\x8e\xae") << QByteArray("/r/\xf0\x9f\x8e\xae");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestPaths::conversions()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, utf8);
    QCOMPARE(paths::fromFs(paths::toFs(text)), text);
    // The round trip alone would also pass if both directions shared a mistake, so the bytes are
    // compared too.
    QCOMPARE(QByteArray::fromStdString(paths::toUtf8(paths::toFs(text))), utf8);
}

// A ROM's base name is a folder name here: whatever it is ("...md" has
// ".."), the game's folder is one level below its system's, its own, and
// the same on every call; an ordinary name is used as it is, since folders
// already on disk carry it.
void TestPaths::gameStatesDirStaysInsideItsSystem_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("folderName"); // empty: one not otherwise used
    QTest::newRow("ordinary") << "Sonic (Europe)"
                              << "Sonic (Europe)";
    QTest::newRow("dots inside") << "a..b"
                                 << "a..b";
    // Three dots are an ordinary name to the file system; only "." and ".." are special.
    QTest::newRow("three dots") << "..."
                                << "...";
    // Used as it is, "states/md/.." would be the states folder itself, and "states/md/." the
    // system's folder.
    QTest::newRow("two dots") << ".."
                              << "";
    QTest::newRow("one dot") << "."
                             << "";
}

void TestPaths::gameStatesDirStaysInsideItsSystem()
{
    QFETCH(QString, stem);
    QFETCH(QString, folderName);
    QStringList folders;
    for (const char* system : {"md", "gg"}) {
        const QString systemFolder = paths::statesDir() + "/" + system;
        const QString folder = paths::gameStatesDir(system, stem);
        // A second call must give the same folder, or states saved earlier would not be found
        // again.
        QCOMPARE(paths::gameStatesDir(system, stem), folder);
        // A "." or ".." left in the path would be resolved by cleanPath and make the two sides
        // differ.
        QCOMPARE(QDir::cleanPath(folder), folder);
        QCOMPARE(QFileInfo(folder).path(), systemFolder);
        const QString name = QFileInfo(folder).fileName();
        if (folderName.isEmpty()) {
            // The replacement name may not be "..." either, since a game of that name owns that
            // folder, and the null string catches an empty name.
            for (const QString& other : {QString("."), QString(".."), QString("..."), QString()})
                QVERIFY2(name != other, qPrintable(name));
        } else {
            QCOMPARE(name, folderName);
        }
        folders << folder;
    }
    QVERIFY(folders.first() != folders.last());
    // Both stems get a replacement name; were it the same one, two games would share their states.
    QVERIFY(paths::gameStatesDir("md", ".") != paths::gameStatesDir("md", ".."));
}

// The moc output is included after the class because its code needs the full definition, which
// exists only in this .cpp.
VESMIRA_TEST_MAIN(TestPaths)
#include "tst_paths.moc"
