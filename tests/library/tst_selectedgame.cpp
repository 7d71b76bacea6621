/*
 * Feeds hand-built game records to a SelectedGame and checks what its properties then report, from
 * plain copies of record fields to values worked out from disk, such as file size and save count.
 * The first test writes real files, compares the whole property set, then reloads and clears to
 * count change signals. The second takes a game whose file is never written and whose core is
 * unknown, to pin down the fallbacks. Both build their paths under one temporary directory, while
 * save states go wherever paths::gameStatesDir points.
 */
#include "foundation/format.h"
#include "foundation/paths.h"
#include "library/selectedgame.h"
#include "libraryfixtures.h"
#include "tests/support/testenvironment.h"

#include <QTemporaryDir>

using namespace vesmira;
using vesmira::test::writeFile;

class TestSelectedGame : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Starting at propertyOffset leaves out objectName, inherited from QObject. A property added
    // to SelectedGame appears here by itself, so the key comparison fails until the expected map
    // lists it too.
    static QVariantMap properties(const SelectedGame& selected)
    {
        QVariantMap map;
        const QMetaObject* meta = selected.metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            map.insert(meta->property(i).name(), meta->property(i).read(&selected));
        return map;
    }

private slots:
    void loadFillsEveryProperty()
    {
        const QString rom = writeFile(m_dir.filePath("roms/Mega Game (USA).sfc"), QByteArray(2048, 'x'));
        // The game's states of every core count; a game of the same name on
        // another system has its own.
        const QString states = paths::gameStatesDir("snes", "Mega Game (USA)");
        writeFile(states + "/snes9x_libretro/slot1.state");
        const QString newest = writeFile(states + "/bsnes_libretro/auto.state");
        // Neither this text file nor the gba state below may count: slot1 and auto give a
        // saveCount of 2, where all four files would give 4.
        writeFile(states + "/snes9x_libretro/notes.txt");
        writeFile(paths::gameStatesDir("gba", "Mega Game (USA)") + "/mgba_libretro/slot1.state");
        const QDateTime newestTime = QDateTime::currentDateTime().addSecs(60);
        {
            QFile f(newest);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // setFileTime needs an open file, and the enclosing block closes it again before the
            // load.
            QVERIFY(f.setFileTime(newestTime, QFileDevice::FileModificationTime));
        }

        GameRecord g = vesmira::test::game(rom, "Mega Game (USA)");
        // No such image is created, yet hasCover is expected to be true: it follows the path in
        // the record, not the disk.
        g.coverPath = m_dir.filePath("gone.png");
        g.favorite = true;
        g.lastPlayed = QDateTime(QDate(2026, 1, 31), QTime(18, 5, 9), Qt::UTC);
        g.year = "1991";
        g.genre = "Action";
        g.developer = "Dev";
        g.publisher = "Pub";
        g.franchise = "Fr";
        g.players = "2";
        g.rating = "E";
        g.crc = "ABCDEF01";

        SelectedGame selected;
        // The spy is never emptied, so the sizes checked below are running totals.
        QSignalSpy changed(&selected, &SelectedGame::changed);
        selected.load(g);
        QCOMPARE(changed.size(), 1);

        const QVariantMap expected{
            {"path", rom},
            {"title", "Mega Game (USA)"},
            {"system", "snes"},
            {"systemName", "Super Nintendo"},
            {"coreId", "snes9x"},
            {"coverPath", QUrl::fromLocalFile(g.coverPath).toString()},
            {"favorite", true},
            {"lastPlayedText", format::shortDate(g.lastPlayed)},
            {"biosMissing", false},
            {"biosNote", "No BIOS required"},
            {"hasCover", true},
            {"year", "1991"},
            {"genre", "Action"},
            {"developer", "Dev"},
            {"publisher", "Pub"},
            {"franchise", "Fr"},
            {"players", "2"},
            {"rating", "E"},
            {"fileName", "Mega Game (USA).sfc"},
            {"folder", QDir::toNativeSeparators(m_dir.filePath("roms"))},
            {"extension", "SFC"},
            {"fileSizeText", "2 KB"},
            {"coreName", "Snes9x"},
            {"coreFile", "snes9x_libretro" + QString(paths::coreLibrarySuffix)},
            {"region", "USA"},
            {"saveCount", 2},
            {"lastSaveText", format::shortDate(newestTime)},
        };
        const QVariantMap actual = properties(selected);
        // QVariantMap sorts its keys, so the order written above is irrelevant. This check catches
        // extra properties, which the loop over expected would pass by.
        QCOMPARE(actual.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(actual.value(it.key()) == it.value(),
                     qPrintable(it.key() + ": " + actual.value(it.key()).toString()));

        // Loading the same record again signals again; clear signals once.
        selected.load(g);
        QCOMPARE(changed.size(), 2);
        selected.clear();
        selected.clear();
        QCOMPARE(changed.size(), 3);
        for (const QVariant& value : properties(selected))
            QVERIFY(value == QVariant(QString()) || value == QVariant(false) || value == QVariant(0));
        // An empty record on a cleared object changes nothing and stays silent, unlike the
        // repeated load of a filled one.
        selected.load(GameRecord());
        QCOMPARE(changed.size(), 3);
    }

    void missingFileUnknownCoreAndBios()
    {
        GameRecord g = vesmira::test::game(m_dir.filePath("discs/Lost.cue"), "Lost", "psx", "nosuchcore");
        SelectedGame selected;
        selected.load(g);
        // The raw id stands in for the system name here, although the BIOS note below still spells
        // it out.
        QCOMPARE(selected.systemName(), QString("psx"));
        QCOMPARE(selected.coreName(), QString("nosuchcore"));
        QVERIFY(selected.coreFile().isEmpty());
        QVERIFY(selected.coverPath().isEmpty());
        QVERIFY(!selected.hasCover());
        QCOMPARE(selected.lastPlayedText(), QString("Never"));
        QCOMPARE(selected.fileName(), QString("Lost.cue"));
        QCOMPARE(selected.extension(), QString("CUE"));
        QCOMPARE(selected.fileSizeText(), QString("0 B"));
        QCOMPARE(selected.saveCount(), 0);
        QVERIFY(selected.lastSaveText().isEmpty());
        QVERIFY(selected.biosMissing());
        QVERIFY(selected.biosNote().startsWith("Sony PlayStation needs a BIOS file"));
    }
};

// Q_OBJECT in a .cpp file requires the moc output to be included after the class.
VESMIRA_TEST_MAIN(TestSelectedGame)
#include "tst_selectedgame.moc"
