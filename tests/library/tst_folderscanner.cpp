#include "foundation/paths.h"
#include "library/folderscanner.h"
#include "library/gamelibrary.h"
#include "library/romtitle.h"
#include "libraryfixtures.h"
#include "tests/support/testenvironment.h"

#include <QTemporaryDir>

#include <atomic>

using namespace vesmira;
using vesmira::test::writeFile;

class TestFolderScanner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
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
        QTest::newRow("group between words joins them") << "Title (USA) Extra"
                                                        << "TitleExtra";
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
    }
    void cleanTitle()
    {
        QFETCH(QString, name);
        QTEST(cleanRomTitle(name), "title");
    }

    // One generated tree: mixed-case extensions, nested folders, covers beside
    // the ROM and in covers/, a cue sheet whose text names the system, files
    // that are no games.
    void scansGeneratedTree()
    {
        writeFile(root() + "/Super_Mario_World_(USA).SFC");
        writeFile(root() + "/Super_Mario_World_(USA).png", "png");
        writeFile(root() + "/covers/Super_Mario_World_(USA).png", "png");
        writeFile(root() + "/nested/deeper/Tetris (World).gb");
        writeFile(root() + "/nested/deeper/covers/Tetris (World).jpg", "jpg");
        writeFile(root() + "/nested/Disc Game (USA).cue",
                  "FILE \"Disc Game (USA).bin\" BINARY\n  TRACK 01 MODE2/2352\n");
        writeFile(root() + "/nested/Disc Game (USA).bin");
        writeFile(root() + "/nested/Webp Game.nes");
        writeFile(root() + "/nested/Webp Game.webp", "webp");
        writeFile(paths::coversDir() + "/nes/Webp Game.png", "png");
        writeFile(paths::coversDir() + "/gba/Downloaded.png", "png");
        writeFile(root() + "/Downloaded.gba");
        writeFile(root() + "/readme.txt");
        writeFile(root() + "/.hidden.sfc");

        FolderScanner scanner(m_library);
        QList<int> progress;
        scanner.setProgress([&](int n) { progress << n; });
        QCOMPARE(scanner.scanFolder(root(), false), 2);
        QCOMPARE(progress, QList<int>({1, 2}));
        progress.clear();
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
        const QString path = root() + "/Super_Mario_World_(USA).SFC";
        QVERIFY(m_library.setFavorite(path, true));
        QVERIFY(m_library.markPlayed(path));
        QVERIFY(m_library.setMetadata(vesmira::test::metadata(path, "", "1990", "Platform", "Nintendo")));
        QVERIFY(m_library.addFolder(root()));
        QVERIFY(m_library.addFolder(m_dir.filePath("not-there")));
        QVERIFY(QFile::remove(root() + "/Downloaded.gba"));

        FolderScanner scanner(m_library);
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
        QVERIFY(QFile::remove(root() + "/nested/Webp Game.nes"));
        std::atomic<bool> stop{true};
        FolderScanner scanner(m_library);
        scanner.setStopFlag(&stop);
        QCOMPARE(scanner.scanFolder(root(), true), 0);
        QCOMPARE(scanner.scanAll(true), 0);
        // Neither stored the new game nor dropped the vanished one.
        QVERIFY(m_library.gameByPath(root() + "/Late.gba").path.isEmpty());
        QVERIFY(!m_library.gameByPath(root() + "/nested/Webp Game.nes").path.isEmpty());
        QCOMPARE(scanner.scanFolder(m_dir.filePath("not-there"), true), 0);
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
        GameLibrary other;
        QVERIFY(other.open(m_dir.filePath("library.sqlite"), "vesmira-import"));
        int inBig = 0;
        for (const GameRecord& g : other.allGames())
            inBig += g.path.startsWith(big + "/");
        other.close();
        QCOMPARE(inBig, 1234);
    }
};

VESMIRA_TEST_MAIN(TestFolderScanner)
#include "tst_folderscanner.moc"
