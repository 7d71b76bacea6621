/*
 * Checks how a ROM's file name and, for disc sheets, the text near the start of the file lead to a
 * core, to an ordered list of candidates, and to the library file still to be fetched. The table
 * tests run in pairs: a _data slot fills the rows, and the slot of the same name builds its path
 * in a fresh temporary folder for each row and compares core ids. One test puts a FIFO in the
 * ROM's place and looks it up on a second thread, since a look-up that blocked would otherwise
 * hang the run.
 */
#include "core/coreregistry.h"
#include "core/coreresolver.h"
#include "coreids.h"
#include "support/fifotrap.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace vesmira;

namespace {

// Writes contents under dir unless contents is null (the file then does not exist).
QString romFile(const QTemporaryDir& dir, const QString& name, const QByteArray& contents)
{
    const QString path = dir.filePath(name);
    // A null QByteArray means no file, while QByteArray("") is empty but not null and still
    // creates a file of zero bytes. The rows "missing cue" and "empty cue" differ in just this.
    if (!contents.isNull()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// Neither sheet names a system in words. The track mode is what sets them apart for the look-up:
// MODE2/2352 leads to psx, while MODE1/2048 leaves the choice to the extension.
const QByteArray kPsxCue =
    "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
const QByteArray kPlainCue = "FILE \"Game.bin\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n";

} // namespace

class TestCoreResolver : public QObject
{
    Q_OBJECT

private slots:
    void coreForRom_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents"); // null: file absent
        QTest::addColumn<QString>("expectedId");  // empty: null

        QTest::newRow("cue mode2 track") << "a.cue" << kPsxCue << "psx";
        QTest::newRow("cue saturn mixed case") << "b.cue" << QByteArray("REM Sega Saturn disc\n") << "saturn";
        QTest::newRow("cue saturn joined") << "c.cue" << QByteArray("segasaturn") << "saturn";
        QTest::newRow("psx wins over saturn") << "d.cue" << QByteArray("SEGA SATURN\nPLAYSTATION\n") << "psx";
        QTest::newRow("cue pc-fx") << "e.cue" << QByteArray("REM pc-fx\n") << "pcfx";
        QTest::newRow("m3u hudson") << "f.m3u" << QByteArray("Hudson Soft - Disc 1.cue\n") << "pcecd";
        QTest::newRow("cue mega-cd") << "g.cue" << QByteArray("REM Mega-CD\n") << "segacd";
        QTest::newRow("capital extension opened") << "H.CUE" << QByteArray("REM PCFX\n") << "pcfx";
        // The marker is 11 bytes long, so 8181 blanks put its last byte exactly at byte 8192, the
        // end of the part that counts. In the next row the marker starts right after that part,
        // and the extension decides.
        QTest::newRow("marker within 8192 bytes") << "i.cue" << QByteArray(8192 - 11, ' ') + "PLAYSTATION"
                                                  << "psx";
        QTest::newRow("marker beyond 8192 bytes") << "j.cue" << QByteArray(8192, ' ') + "PLAYSTATION"
                                                  << "segacd";
        QTest::newRow("cue without marker") << "k.cue" << kPlainCue << "segacd";
        QTest::newRow("empty cue") << "l.cue" << QByteArray("") << "segacd";
        QTest::newRow("missing cue") << "m.cue" << QByteArray() << "segacd";
        QTest::newRow("m3u without marker") << "n.m3u" << QByteArray("disc1.chd\n") << "segacd";
        // The content holds a marker on purpose: the result segacd shows that it had no say for
        // this extension.
        QTest::newRow("chd never opened") << "o.chd" << QByteArray("PLAYSTATION") << "segacd";
        QTest::newRow("pbp") << "p.pbp" << QByteArray() << "psx";
        QTest::newRow("exe") << "q.exe" << QByteArray() << "psx";
        QTest::newRow("iso") << "r.iso" << QByteArray() << "ppsspp";
        QTest::newRow("nes") << "s.NES" << QByteArray() << "fceumm";
        QTest::newRow("sfc") << "t.sfc" << QByteArray() << "snes9x";
        QTest::newRow("last suffix counts") << "u.sfc.gba" << QByteArray() << "mgba";
        QTest::newRow("no extension") << "README" << QByteArray() << "";
        QTest::newRow("unknown extension") << "v.zip" << QByteArray() << "";
    }

    void coreForRom()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(QString, expectedId);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const CoreDescriptor* core = CoreRegistry::coreForRom(romFile(dir, fileName, contents));
        // A null core becomes an empty string, which equals the empty expectedId of the rows
        // without a match, so the id is not read through a null pointer.
        QCOMPARE(core ? core->id : QString(), expectedId);
    }

    // A sheet name on a FIFO is read without waiting for a writer; it holds
    // no markers, so the extension decides.
    void coreForRomDoesNotWaitOnAFifo()
    {
        QTemporaryDir dir;
        test::FifoTrap trap;
        QVERIFY(trap.add(dir.filePath("Trap.cue")));
        // The lambda captures core and dir by reference, so the thread must have ended before this
        // function returns.
        std::atomic<const CoreDescriptor*> core{nullptr};
        QThread* lookup = QThread::create([&] { core = CoreRegistry::coreForRom(dir.filePath("Trap.cue")); });
        lookup->start();
        const bool returned = lookup->wait(5000);
        // Goes on until the thread has ended, even after the five seconds ran out, because
        // deleting a running QThread aborts the program. The checks come after the delete since a
        // failed QVERIFY returns at once.
        while (!lookup->wait(50))
            trap.release();
        delete lookup;
        QVERIFY2(returned, "the look-up waited for the FIFO to be written");
        QVERIFY(core.load());
        QCOMPARE(core.load()->id, QString("segacd"));
    }

    void candidates_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("preferred");
        QTest::addColumn<QStringList>("expectedIds");

        // The marker moves psx to the front; the other disc cores still follow as fallbacks.
        QTest::newRow("marked cue") << "a.cue" << QByteArray("PLAYSTATION") << ""
                                    << QStringList{"psx", "segacd", "pcecd", "saturn", "pcfx"};
        QTest::newRow("nes, preferred second core")
            << "b.nes" << QByteArray() << "nestopia" << QStringList{"nestopia", "fceumm"};
        QTest::newRow("preferred in capitals")
            << "b.nes" << QByteArray() << "NESTOPIA" << QStringList{"nestopia", "fceumm"};
        // A known preferred core goes first even where the extension would not offer it, and the
        // usual candidates keep their order behind it.
        QTest::newRow("preferred for another system")
            << "c.nes" << QByteArray() << "snes9x" << QStringList{"snes9x", "fceumm", "nestopia"};
        QTest::newRow("unknown preferred skipped")
            << "d.nes" << QByteArray() << "nosuchcore" << QStringList{"fceumm", "nestopia"};
        QTest::newRow("preferred only, unknown extension")
            << "e.xyz" << QByteArray() << "mgba" << QStringList{"mgba"};
        QTest::newRow("unknown extension") << "f.xyz" << QByteArray() << "" << QStringList{};
    }

    void candidates()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(QString, preferred);
        QFETCH(QStringList, expectedIds);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QCOMPARE(coreIds(CoreResolver::candidates(romFile(dir, fileName, contents), preferred)), expectedIds);
    }

    void missingFile()
    {
        QTemporaryDir cores;
        QVERIFY(cores.isValid());
        const QString rom = cores.filePath("game.sfc");

        // The folder holds no library yet, so the first candidate is reported. The ROM is never
        // created; its name is enough here.
        QCOMPARE(CoreResolver::missingFile(rom, QString(), cores.path()),
                 QStringLiteral("snes9x_libretro.so"));
        // The preferred core's file is the one a download must fetch.
        QCOMPARE(CoreResolver::missingFile(rom, "bsnes", cores.path()), QStringLiteral("bsnes_libretro.so"));

        // The second candidate's library is enough to launch.
        QFile second(cores.filePath(CoreRegistry::coreFileName(*CoreRegistry::byId("bsnes"))));
        // Opening for writing creates an empty file, so the result below rests on the library
        // being present and not on what it contains.
        QVERIFY(second.open(QIODevice::WriteOnly));
        second.close();
        QCOMPARE(CoreResolver::missingFile(rom, QString(), cores.path()), QString());

        // No candidate at all: nothing to download either.
        QCOMPARE(CoreResolver::missingFile(cores.filePath("notes.txt"), QString(), cores.path()), QString());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included here,
// after the definition.
VESMIRA_TEST_MAIN(TestCoreResolver)
#include "tst_coreresolver.moc"
