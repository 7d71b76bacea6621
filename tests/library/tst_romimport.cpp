#include "library/romimport.h"
#include "libraryfixtures.h"
#include "tests/support/testenvironment.h"

#include <QTemporaryDir>

#include <atomic>

using namespace vesmira;
using vesmira::test::writeFile;

class TestRomImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void copiesIntoSystemFolder()
    {
        const QString source = writeFile(path("in/Game (USA).sfc"), "snes rom");
        const QString target = copyRomIntoLibrary(source, path("lib"));
        QCOMPARE(target, path("lib/snes/Game (USA).sfc"));
        QCOMPARE(contents(target), QByteArray("snes rom"));
        QVERIFY(QFile::exists(source));
        // No temporary copy is left behind beside it.
        QCOMPARE(QDir(path("lib/snes")).entryList(QDir::Files | QDir::Hidden), QStringList("Game (USA).sfc"));
    }

    void cueBringsItsTracks()
    {
        writeFile(path("disc/Game.cue"), "FILE \"Game.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
        writeFile(path("disc/Game.bin"), "track");
        writeFile(path("disc/GAME.SUB"), "sub");
        writeFile(path("disc/Game (Track 2).bin"), "other");
        const QString target = copyRomIntoLibrary(path("disc/Game.cue"), path("lib"));
        QCOMPARE(target, path("lib/psx/Game.cue"));
        QStringList copied = QDir(path("lib/psx")).entryList(QDir::Files);
        copied.sort();
        QCOMPARE(copied, QStringList({"GAME.SUB", "Game.bin", "Game.cue"}));
    }

    void existingNameStandsForTheCopy()
    {
        writeFile(path("lib/gba/Same.gba"), "already there");
        const QString source = writeFile(path("other/Same.gba"), "different");
        QCOMPARE(copyRomIntoLibrary(source, path("lib")), path("lib/gba/Same.gba"));
        QCOMPARE(contents(path("lib/gba/Same.gba")), QByteArray("already there"));
    }

    void fileInsideRootIsNotCopied_data()
    {
        QTest::addColumn<QString>("root");
        QTest::newRow("plain root") << "lib";
        QTest::newRow("root with trailing slash and dots") << "lib/./gb/../";
    }
    void fileInsideRootIsNotCopied()
    {
        QFETCH(QString, root);
        const QString inside = writeFile(path("lib/loose/In Library.gb"));
        QCOMPARE(copyRomIntoLibrary(path("lib/loose/../loose/In Library.gb"), path(root)), inside);
        QVERIFY(!QFile::exists(path("lib/gb/In Library.gb")));
    }

    // "lib-old" shares the root's first characters but lies outside it.
    void siblingWithSamePrefixIsCopied()
    {
        const QString source = writeFile(path("lib-old/Old.gb"));
        QCOMPARE(copyRomIntoLibrary(source, path("lib")), path("lib/gb/Old.gb"));
        QVERIFY(QFile::exists(path("lib/gb/Old.gb")));
    }

    void refusals()
    {
        QVERIFY(copyRomIntoLibrary(path("nothing.sfc"), path("lib")).isEmpty());
        QVERIFY(copyRomIntoLibrary(writeFile(path("notes/readme.txt")), path("lib")).isEmpty());
        QVERIFY(copyRomIntoLibrary(path("notes"), path("lib")).isEmpty());
        int calls = 0;
        QCOMPARE(importRomsFromPath(path("notes/readme.txt"), path("lib"), nullptr, [&](int) { ++calls; }),
                 0);
        QCOMPARE(importRomsFromPath(path("nothing"), path("lib"), nullptr, [&](int) { ++calls; }), 0);
        QCOMPARE(calls, 0);
        // A target folder that cannot be made fails the copy.
        writeFile(path("blocked/nes"), "a file where the folder should be");
        QVERIFY(copyRomIntoLibrary(writeFile(path("in/Blocked.nes")), path("blocked")).isEmpty());
    }

    void importsFolderWithProgress()
    {
        for (int i = 0; i < 5; ++i)
            writeFile(path(QString("batch/sub%1/Game %1.nes").arg(i)));
        writeFile(path("batch/notes.txt"));
        writeFile(path("batch/Disc.cue"), "PLAYSTATION");
        writeFile(path("batch/Disc.bin"));
        QList<int> progress;
        QCOMPARE(importRomsFromPath(path("batch"), path("lib2"), nullptr, [&](int n) { progress << n; }), 6);
        QCOMPARE(progress, QList<int>({1, 2, 3, 4, 5, 6}));
        QVERIFY(QFile::exists(path("lib2/nes/Game 4.nes")));
        QVERIFY(QFile::exists(path("lib2/psx/Disc.bin")));

        progress.clear();
        QCOMPARE(importRomsFromPath(path("batch/sub0/Game 0.nes"), path("lib3"), nullptr,
                                    [&](int n) { progress << n; }),
                 1);
        QCOMPARE(progress, QList<int>({1}));
    }

    void stopFlagStopsFolderImportOnly()
    {
        std::atomic<bool> stop{true};
        QCOMPARE(importRomsFromPath(path("batch"), path("lib4"), &stop, {}), 0);
        QVERIFY(!QFileInfo::exists(path("lib4")));
        QCOMPARE(importRomsFromPath(path("batch/sub1/Game 1.nes"), path("lib4"), &stop, {}), 1);

        // Set part-way by the progress report: the walk ends before the next file.
        stop = false;
        QCOMPARE(importRomsFromPath(path("batch"), path("lib5"), &stop, [&](int n) { stop = n == 2; }), 2);
    }
};

VESMIRA_TEST_MAIN(TestRomImport)
#include "tst_romimport.moc"
