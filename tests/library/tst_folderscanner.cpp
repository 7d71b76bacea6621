/*
 * Tests how ROM file names become titles and how folder scans fill, update and prune the game
 * library, using real files and SQLite databases in temporary folders. The tests from
 * scansGeneratedTree() to stopFlagSetStoresNothing() build on each other: they share one tree and
 * one library, and each starts from the files and rows the one before it left, so their order
 * matters. The later ones make their own folder and library, except the large scan, which adds its
 * own folder to the shared library.
 */
#include "foundation/paths.h"
#include "library/folderscanner.h"
#include "library/gamelibrary.h"
#include "library/romtitle.h"
#include "libraryfixtures.h"
#include "tests/support/testenvironment.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>

using namespace vesmira;
using vesmira::test::writeFile;

class TestFolderScanner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir, so it is destroyed first, while the folder holding its database still
    // exists.
    GameLibrary m_library;

    QString root() const { return m_dir.filePath("roms"); }

private slots:
    void initTestCase() { QVERIFY(m_library.open(m_dir.filePath("library.sqlite"), "vesmira-scan")); }
    void cleanupTestCase() { m_library.close(); }

    void cleanTitle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("underscores and region") << "Super_Mario_World_(USA)"
                                                << "Super Mario World";
        QTest::newRow("several groups") << "Legend of Zelda, The - A Link to the Past (U) [!]"
                                        << "Legend of Zelda, The - A Link to the Past";
        QTest::newRow("two parentheses") << "Pokemon - Red Version (USA, Europe) (SGB Enhanced)"
                                         << "Pokemon - Red Version";
        // Blanks on both sides go with the group and no space is put back, so the words around it
        // run together.
        QTest::newRow("group between words joins them") << "Title (USA) Extra"
                                                        << "TitleExtra";
        // Underscores count as blanks here: the name acts as "a (b) c", and the group takes both
        // neighbours with it.
        QTest::newRow("underscored group joins") << "a_(b)_c"
                                                 << "ac";
        QTest::newRow("braces") << "Game {v1.1}"
                                << "Game";
        QTest::newRow("runs of blanks") << "  Game    Two  "
                                        << "Game Two";
        QTest::newRow("only groups") << "(USA)[!]{x}"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        // Groups end at the first closer of their kind and are removed from
        // the left, one pass after another; only ASCII blanks go with them.
        QTest::newRow("nested") << "((Nested)) Game"
                                << ") Game";
        // The group runs from the first opener to the first closer, so "(a(b)" is removed and "c)"
        // stays as plain text.
        QTest::newRow("inner group first") << "(a(b)c)"
                                           << "c)";
        QTest::newRow("never closed") << "Open (paren"
                                      << "Open (paren";
        // An opener with no closer after it starts no group, and a closer before it is ordinary
        // text, so nothing changes.
        QTest::newRow("closer before opener") << "x ) y ( z"
                                              << "x ) y ( z";
        // A "]" does not end a group opened with "(": the group is "(a] b)", and it goes along
        // with the blanks around it.
        QTest::newRow("other kind's closer inside") << "Mix (a] b) c"
                                                    << "Mixc";
        QTest::newRow("tabs and line breaks") << "Tab\t(x)\tEnd a\n(b)\nc"
                                              << "TabEnd ac";
        QTest::newRow("wide and no-break spaces stay")
            << QString::fromUtf8("Wide\u3000(J)\u3000Name\u00a0[b]\u00a0x")
            << QString::fromUtf8("Wide\u3000\u3000Name\u00a0\u00a0x");
        // "(((deep)" is removed as one group. Of the five closers four remain, and with no opener
        // left they stay.
        QTest::newRow("first closer ends the group") << "(((deep)))))"
                                                     << "))))";
    }
    void cleanTitle()
    {
        // Only the input is fetched here; QTEST looks up the expected value in the "title" column
        // itself.
        QFETCH(QString, name);
        QTEST(cleanRomTitle(name), "title");
    }

    // One generated tree: mixed-case extensions, nested folders, covers beside
    // the ROM and in covers/, a cue sheet whose text names the system, files
    // that are no games.
    void scansGeneratedTree()
    {
        writeFile(root() + "/Super_Mario_World_(USA).SFC");
        // Two covers fit this game, one beside it and one in covers/. The check below expects the
        // one beside the ROM to win.
        writeFile(root() + "/Super_Mario_World_(USA).png", "png");
        writeFile(root() + "/covers/Super_Mario_World_(USA).png", "png");
        writeFile(root() + "/nested/deeper/Tetris (World).gb");
        writeFile(root() + "/nested/deeper/covers/Tetris (World).jpg", "jpg");
        // The extension .cue does not tell the system, so the track line in the text matters: this
        // disc must come out as psx. The .bin it names is not counted as a game of its own.
        writeFile(root() + "/nested/Disc Game (USA).cue",
                  "FILE \"Disc Game (USA).bin\" BINARY\n  TRACK 01 MODE2/2352\n");
        writeFile(root() + "/nested/Disc Game (USA).bin");
        writeFile(root() + "/nested/Webp Game.nes");
        writeFile(root() + "/nested/Webp Game.webp", "webp");
        // A cover in the application's own covers folder competes with the .webp beside the ROM
        // and must lose to it. Downloaded.gba has no cover near it, so there the one in this
        // folder is used.
        writeFile(paths::coversDir() + "/nes/Webp Game.png", "png");
        writeFile(paths::coversDir() + "/gba/Downloaded.png", "png");
        writeFile(root() + "/Downloaded.gba");
        writeFile(root() + "/readme.txt");
        writeFile(root() + "/.hidden.sfc");

        FolderScanner scanner(m_library);
        QList<int> progress;
        scanner.setProgress([&](int n) { progress << n; });
        // Without recursion only the two games directly in the root count, the .SFC and the .gba.
        // The text file and the hidden .sfc are left out.
        QCOMPARE(scanner.scanFolder(root(), false), 2);
        QCOMPARE(progress, QList<int>({1, 2}));
        progress.clear();
        // The result counts games found, not games added: the two already stored are counted again
        // with the three in nested folders. Progress likewise restarts at 1 and reports a running
        // total per game.
        QCOMPARE(scanner.scanFolder(root(), true), 5);
        QCOMPARE(progress, QList<int>({1, 2, 3, 4, 5}));
        QCOMPARE(m_library.allGames().size(), 5);

        const GameRecord mario = m_library.gameByPath(root() + "/Super_Mario_World_(USA).SFC");
        QCOMPARE(mario.title, QString("Super Mario World"));
        QCOMPARE(mario.system, QString("snes"));
        QCOMPARE(mario.coreId, QString("snes9x"));
        QCOMPARE(mario.coverPath, root() + "/Super_Mario_World_(USA).png");

        const GameRecord tetris = m_library.gameByPath(root() + "/nested/deeper/Tetris (World).gb");
        QCOMPARE(tetris.coverPath, root() + "/nested/deeper/covers/Tetris (World).jpg");
        const GameRecord disc = m_library.gameByPath(root() + "/nested/Disc Game (USA).cue");
        QCOMPARE(disc.system, QString("psx"));
        QCOMPARE(disc.title, QString("Disc Game"));
        QCOMPARE(m_library.gameByPath(root() + "/nested/Webp Game.nes").coverPath,
                 root() + "/nested/Webp Game.webp");
        QCOMPARE(m_library.gameByPath(root() + "/Downloaded.gba").coverPath,
                 paths::coversDir() + "/gba/Downloaded.png");
    }

    void rescanKeepsUserDataAndDropsVanished()
    {
        // Continues with the tree and rows of the test before. The user's data is stored first, so
        // that the rescan has something it could overwrite.
        const QString path = root() + "/Super_Mario_World_(USA).SFC";
        QVERIFY(m_library.setFavorite(path, true));
        QVERIFY(m_library.markPlayed(path));
        QVERIFY(m_library.setMetadata(vesmira::test::metadata(path, "", "1990", "Platform", "Nintendo")));
        QVERIFY(m_library.addFolder(root()));
        // A library folder that does not exist must not keep scanAll() from handling the others.
        QVERIFY(m_library.addFolder(m_dir.filePath("not-there")));
        QVERIFY(QFile::remove(root() + "/Downloaded.gba"));

        FolderScanner scanner(m_library);
        // Five games less the deleted one. Unlike the plain folder scans above, scanAll() is also
        // expected to drop the row of the vanished file, which the row count and the last check
        // confirm.
        QCOMPARE(scanner.scanAll(true), 4);
        QCOMPARE(m_library.allGames().size(), 4);
        const GameRecord mario = m_library.gameByPath(path);
        QVERIFY(mario.favorite);
        QVERIFY(mario.lastPlayed.isValid());
        QCOMPARE(mario.year, QString("1990"));
        QCOMPARE(mario.developer, QString("Nintendo"));
        QVERIFY(m_library.gameByPath(root() + "/Downloaded.gba").path.isEmpty());
    }

    void stopFlagSetStoresNothing()
    {
        writeFile(root() + "/Late.gba");
        // With one file added and one deleted, a scan that ignored the flag would show up either
        // as a new row or as a lost one.
        QVERIFY(QFile::remove(root() + "/nested/Webp Game.nes"));
        // Set before the scan starts, so both calls must return 0. The scanner gets its address,
        // so it is declared first and outlives the scanner.
        std::atomic<bool> stop{true};
        FolderScanner scanner(m_library);
        scanner.setStopFlag(&stop);
        QCOMPARE(scanner.scanFolder(root(), true), 0);
        QCOMPARE(scanner.scanAll(true), 0);
        // Neither stored the new game nor dropped the vanished one.
        QVERIFY(m_library.gameByPath(root() + "/Late.gba").path.isEmpty());
        // The row outlives its file: a stopped scan has not seen the whole tree, so a game it did
        // not meet is no proof that the game is gone.
        QVERIFY(!m_library.gameByPath(root() + "/nested/Webp Game.nes").path.isEmpty());
        QCOMPARE(scanner.scanFolder(m_dir.filePath("not-there"), true), 0);
    }

    // A rescan writes only the rows that would change, and a row it writes
    // ends as the insert-or-update rules make it.
    void rescanWritesOnlyWhatChanged_data()
    {
        // The "stored" columns describe the row before the rescan, and coverBeside says whether a
        // picture lies next to the ROM. The last three tell whether the rescan may commit and what
        // title and cover the row then holds.
        QTest::addColumn<QString>("storedTitle");
        QTest::addColumn<QString>("storedCrc");
        QTest::addColumn<QString>("storedCover");
        QTest::addColumn<QString>("storedSystem");
        QTest::addColumn<bool>("coverBeside");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cover"); // "beside", "stored" or ""
        QTest::newRow("as the scan stores it") << "Same Game"
                                               << ""
                                               << ""
                                               << "gba" << false << false << "Same Game"
                                               << "";
        // No CRC is stored, so the title is taken as one an earlier scan made and is replaced by
        // the one the file name gives now.
        QTest::newRow("a title of the scan's making, now another") << "Old Name"
                                                                   << ""
                                                                   << ""
                                                                   << "gba" << false << true << "Same Game"
                                                                   << "";
        // The stored CRC marks the title as coming from metadata. It differs from the file name's
        // title as in the row above, but here it is kept and nothing is written.
        QTest::newRow("a title that came with metadata") << "Real Title"
                                                         << "1234abcd"
                                                         << ""
                                                         << "gba" << false << false << "Real Title"
                                                         << "";
        QTest::newRow("a cover appeared") << "Same Game"
                                          << ""
                                          << ""
                                          << "gba" << true << true << "Same Game"
                                          << "beside";
        // Finding no cover on disk does not clear the stored path, so there is nothing to write.
        QTest::newRow("a stored cover, none on disk") << "Same Game"
                                                      << ""
                                                      << "/c/stored.png"
                                                      << "gba" << false << false << "Same Game"
                                                      << "stored";
        // The file's extension decides the system: the stored "gb" is corrected to "gba", which
        // alone is reason enough to write.
        QTest::newRow("another system stored") << "Same Game"
                                               << ""
                                               << ""
                                               << "gb" << false << true << "Same Game"
                                               << "";
    }
    void rescanWritesOnlyWhatChanged()
    {
        QFETCH(QString, storedTitle);
        QFETCH(QString, storedCrc);
        QFETCH(QString, storedCover);
        QFETCH(QString, storedSystem);
        QFETCH(bool, coverBeside);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString folder = dir.filePath("one");
        const QString rom = writeFile(folder + "/Same Game (USA).gba");
        const QString beside = folder + "/Same Game (USA).png";
        if (coverBeside)
            writeFile(beside);
        GameLibrary library;
        QVERIFY(library.open(dir.filePath("library.sqlite"), "rescan"));
        GameRecord stored = vesmira::test::game(rom, storedTitle, storedSystem, "mgba");
        stored.coverPath = storedCover;
        QVERIFY(library.upsertGame(stored));
        // Every row gets a year, even the one whose title is replaced, so a year by itself does
        // not protect a title. The check at the end expects it to survive the rescan.
        QVERIFY(library.setMetadata(vesmira::test::metadata(rom, "", "1991")));
        // A second call that carries just the CRC. Its other fields are empty and leave the stored
        // year alone; in most rows the CRC is empty too.
        GameMetadata crc;
        crc.path = rom;
        crc.crc = storedCrc;
        QVERIFY(library.setMetadata(crc));
        // Another connection sees whether anything was committed meanwhile.
        GameLibrary observer;
        QVERIFY(observer.open(dir.filePath("library.sqlite"), "observer"));
        // SQLite's data_version changes on a connection only when a different connection commits
        // to the file. It therefore has to be read through the observer; the library's own
        // connection would not show its own commits.
        const auto version = [&] {
            QSqlQuery query(QSqlDatabase::database("observer"));
            return query.exec("PRAGMA data_version") && query.next() ? query.value(0).toLongLong() : -1;
        };
        // Taken after all the set-up writes, since those are commits too and would otherwise be
        // mistaken for the scanner's.
        const qint64 before = version();

        FolderScanner scanner(library);
        // An unchanged game still counts as found, so the result is 1 whether or not a row is
        // written.
        QCOMPARE(scanner.scanFolder(folder, true), 1);
        // The scanner's own report is held against what the database shows: changedAnything() must
        // be true exactly when another connection saw a commit.
        QCOMPARE(version() != before, written);
        QCOMPARE(scanner.changedAnything(), written);
        const GameRecord after = library.gameByPath(rom);
        QTEST(after.title, "title");
        QFETCH(QString, cover);
        // The column holds a keyword because the real path lies in a temporary folder that is not
        // known when the rows are made.
        QCOMPARE(after.coverPath, cover == "beside" ? beside : cover == "stored" ? storedCover : QString());
        QCOMPARE(after.system, QString("gba"));
        QCOMPARE(after.year, QString("1991"));
        observer.close();
        library.close();
    }

    // Vanished games are found from what the walks met: a file the walk did
    // not meet is looked for on disk, one it met never is.
    void vanishedGamesFromTheWalk()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("walked");
        const QString kept = writeFile(folder + "/Kept.gba");
        const QString gone = writeFile(folder + "/Gone.gba");
        const QString elsewhere = writeFile(dir.filePath("elsewhere/Elsewhere.gba"));
        GameLibrary library;
        QVERIFY(library.open(dir.filePath("library.sqlite"), "walk"));
        // Four rows for four cases: met by the walk, deleted before it, outside the walked folder
        // but on disk, and outside it with no file at all.
        for (const QString& path : {kept, gone, elsewhere, dir.filePath("elsewhere/Missing.gba")})
            QVERIFY(library.upsertGame(vesmira::test::game(path, "x", "gba", "mgba")));
        QVERIFY(QFile::remove(gone));
        FolderScanner scanner(library);
        // The walk has to come first, as removeVanished() works from what it met. Just the one
        // folder is walked, so both games in "elsewhere" are unmet and have to be looked for on
        // disk.
        scanner.scanFolder(folder, true);
        scanner.removeVanished();
        QStringList left;
        for (const GameRecord& g : library.allGames())
            left << g.path;
        // Sorted so that the check does not depend on the order allGames() returns; "elsewhere"
        // comes before "walked".
        left.sort();
        // Gone.gba and Missing.gba are dropped, having been neither met nor found on disk.
        // Elsewhere.gba was not met either, but its file exists, so it stays.
        QCOMPARE(left, QStringList({elsewhere, kept}));
        library.close();
    }

    // Names that are not UTF-8 (Latin-1 bytes, as old archives carry) cannot
    // be stored and opened again as written: such games and folders are
    // skipped and counted, never stored under a lookalike path, and two of
    // them never become one row. Valid names beside them are stored.
    void namesThatAreNotUtf8AreSkipped()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("latin");
        // The folder's path as bytes, so that names which are not valid UTF-8 can be appended
        // unchanged; a QString could not carry them faithfully.
        const QByteArray raw = QFile::encodeName(folder);
        // Three of these count as skipped games: the two Caf names and Deep. The Ni folder counts
        // once as a folder, and Inside.gba in it is not counted. The text file is no game and the
        // hidden file is ignored, so neither is reported.
        for (const char* name : {"/Caf\xe9 (Europe).nes", "/Caf\xe8 (Europe).nes", "/Ni\xf1o/Inside.gba",
                                 "/Notes \xe9.txt", "/.Hidden \xe9.nes", "/sub/Deep\xff.gb"})
            QVERIFY(vesmira::test::writeRawFile(raw + name));
        // The same accented letter as in the first name above, but encoded as UTF-8, so this game
        // must be stored.
        const QString valid = writeFile(folder + QString::fromUtf8("/Caf\xc3\xa9 (USA).nes"));
        const QString deepValid = writeFile(folder + "/sub/Deep.gb");
        GameLibrary library;
        QVERIFY(library.open(dir.filePath("library.sqlite"), "names"));

        FolderScanner scanner(library);
        QCOMPARE(scanner.scanFolder(folder, true), 2);
        QStringList stored;
        for (const GameRecord& g : library.allGames())
            stored << g.path;
        stored.sort();
        QCOMPARE(stored, QStringList({valid, deepValid}));
        // Files and folders share one message, however many names were skipped.
        QCOMPARE(scanner.problems().size(), 1);
        const QString told = scanner.problems().first();
        // The text is checked up to the folder and again from the closing quote. Which bad name
        // comes first depends on the order the file system lists them in, so the name itself is
        // left open.
        QVERIFY2(told.startsWith("Skipped 3 game file(s) and 1 folder(s) whose names are not valid UTF-8 "
                                 "(the first: \u201c" +
                                 folder + "/"),
                 qPrintable(told));
        QVERIFY2(told.endsWith("\u201d); the library cannot store such names. Rename them, then scan again."),
                 qPrintable(told));

        // Not recursive: only the folder's own games count.
        FolderScanner flat(library);
        // One valid game and two bad ones lie directly in the folder. The message now goes
        // straight from the file count to "whose", so the badly named folder is not mentioned when
        // subfolders are not searched.
        QCOMPARE(flat.scanFolder(folder, false), 1);
        // value(0) gives an empty string if there is no message, so the check then fails normally
        // instead of reading past the end of the list.
        QVERIFY2(flat.problems().value(0).startsWith("Skipped 2 game file(s) whose"),
                 qPrintable(flat.problems().value(0)));
        library.close();
    }

    // More files than one transaction holds: every batch is committed and
    // visible to another connection once the scan returns.
    void largeScanCommitsEveryBatch()
    {
        const QString big = m_dir.filePath("big");
        for (int i = 0; i < 1234; ++i)
            writeFile(QString("%1/Game %2.gba").arg(big).arg(i));
        FolderScanner scanner(m_library);
        QCOMPARE(scanner.scanFolder(big, true), 1234);
        // A second connection to the same database file sees only what has been committed, so a
        // batch left open by the scan would be missing from its count.
        GameLibrary other;
        QVERIFY(other.open(m_dir.filePath("library.sqlite"), "vesmira-import"));
        int inBig = 0;
        // The shared library still holds games from earlier tests, so only paths under this folder
        // are counted, each match adding 1.
        for (const GameRecord& g : other.allGames())
            inBig += g.path.startsWith(big + "/");
        other.close();
        QCOMPARE(inBig, 1234);
    }
};

VESMIRA_TEST_MAIN(TestFolderScanner)
#include "tst_folderscanner.moc"
