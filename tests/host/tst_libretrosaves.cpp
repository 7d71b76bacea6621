/*
 * Checks how a libretro host keeps battery saves and save states on disk, by driving a scripted
 * test core for a known number of frames and reading the frame counter back from the files or from
 * the core. Each test writes a small script as its game, loads core and then game through play(),
 * advances with run(), and compares bytes, counters and error texts. Battery files appear when a
 * game is unloaded, states when they are asked for. init() clears the battery folder between
 * tests, while the temporary folder around it lives as long as the test object.
 */
#include "foundation/paths.h"
#include "host/libretrohost.h"
#include "support/testcorefixture.h"
#include "support/testenvironment.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using vesmira::LibretroHost;
using vesmira::paths::toFs;
using vesmira::test::loadedCoreSymbol;
using vesmira::test::testCorePath;
using vesmira::test::writeTestScript;

namespace {

// A file that cannot be opened reads as empty, the same as a file of zero bytes, so callers tell
// the two apart by comparing sizes or content.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because QVERIFY leaves the function with a plain return. The folder has to exist
// already: tests that write into `saves` call mkpath first.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The test core keeps the number of frames played in its first 8 bytes of
// save RAM and at the start of each state.
quint64 counterOf(const QByteArray& bytes)
{
    quint64 value = 0;
    // Fewer than 8 bytes count as 0, so a missing or cut file fails the comparison with a non-zero
    // count instead of being read past its end.
    if (bytes.size() >= 8)
        std::memcpy(&value, bytes.constData(), 8);
    return value;
}

// Asks the loaded library itself, so it sees what the core holds after a state was loaded or
// refused. The lookup is for the default test core; when that is not loaded the answer is the
// largest 64-bit value, which no test here expects as a count.
quint64 coreFrame()
{
    auto frame = loadedCoreSymbol<uint64_t (*)()>(testCorePath(), "testcore_frame");
    return frame ? frame() : ~0ull;
}

// Makes every write beyond `bytes` fail while it lives (as a full disk
// would), also for root.
struct FileSizeLimit
{
    rlimit previous{};
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. Ignored, the
        // write fails with EFBIG, "File too large", which the host can report. The signal stays
        // ignored after the limit is lifted.
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered. The hard limit keeps its value, so the destructor may
        // raise the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous); }
};

} // namespace

class LibretroSavesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set by init(), which removes the folder but does not create it again, so each test and data
    // row starts without battery files.
    QString saves;

    // The battery file takes its name from romName: game.vtc gives game.srm. A test that needs the
    // save folder calls setDirectories first, as a stored battery goes into the core while the
    // game loads.
    void play(LibretroHost& host, const QByteArray& script,
              const QString& romName = QStringLiteral("game.vtc"), const QString& core = testCorePath())
    {
        QVERIFY(host.loadCore(toFs(core)));
        QVERIFY(host.loadGame(toFs(writeTestScript(dir.path() + "/roms", romName, script))));
    }

    static void run(LibretroHost& host, int frames)
    {
        for (int i = 0; i < frames; ++i)
            QVERIFY(host.runFrame());
    }

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one.
    void init()
    {
        saves = dir.path() + "/saves";
        QDir(saves).removeRecursively();
    }

    // Only the last extension is replaced; the file holds exactly the save
    // RAM and goes back into the core on the next load.
    void batteryRoundTrip()
    {
        const QString srm = saves + "/Game.v1.srm";
        LibretroHost host;
        host.setDirectories(toFs(dir.path()), toFs(saves));
        play(host, "sram=64\n", "Game.v1.vtc");
        run(host, 5);
        QVERIFY(!QFile::exists(srm)); // nothing is written during play
        // Loading a core while a game runs ends that game with its save.
        play(host, "sram=64\n", "Game.v1.vtc");
        QByteArray stored = readFile(srm);
        QCOMPARE(stored.size(), 64);
        QCOMPARE(counterOf(stored), 5u);

        // The second session starts from the 5 stored frames, so 3 more must give 8. A count of 3
        // would mean that the file was written but not read back.
        run(host, 3);
        host.unload();
        QCOMPARE(counterOf(readFile(srm)), 8u);
    }

    void longerBatteryFileIsCutToTheSaveRam()
    {
        const QString srm = saves + "/game.srm";
        QDir().mkpath(saves);
        // 100 bytes for a core with 64 bytes of save RAM: the counter starts at 10, and one frame
        // makes it 11. The filler in bytes 8 to 63 must come back unchanged, and the last 36 bytes
        // must be gone.
        QByteArray longer(100, '\x7f');
        const quint64 ten = 10;
        std::memcpy(longer.data(), &ten, 8);
        writeFile(srm, longer);
        {
            LibretroHost host;
            host.setDirectories(toFs(dir.path()), toFs(saves));
            play(host, "sram=64\n");
            run(host, 1);
        } // the destructor unloads and writes the battery save
        const QByteArray stored = readFile(srm);
        QCOMPARE(stored.size(), 64);
        QCOMPARE(counterOf(stored), 11u);
        QCOMPARE(stored.mid(8), longer.mid(8, 56));
    }

    void noBatterySave_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("saveDirSet");
        QTest::newRow("core without save RAM") << QByteArray("sram=0\n") << true;
        QTest::newRow("no save folder") << QByteArray("sram=64\n") << false;
    }

    void noBatterySave()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, saveDirSet);
        LibretroHost host;
        host.setDirectories(toFs(dir.path()), saveDirSet ? toFs(saves) : std::filesystem::path());
        play(host, script);
        run(host, 2);
        host.unload();
        // Either outcome passes: the folder was not made at all, or it was made and left empty.
        QVERIFY(!QFileInfo::exists(saves) || QDir(saves).isEmpty());
    }

    void stateRoundTrip()
    {
        LibretroHost host;
        play(host, "state=64\n");
        run(host, 5);
        // Neither folder exists yet, so saving has to create both.
        const QString path = dir.path() + "/new/folder/slot1.state";
        QVERIFY(host.saveState(toFs(path)));
        QCOMPARE(QFileInfo(path).size(), 64);
        run(host, 3);
        // The core has moved on to frame 8 before the load, so the 5 that follows can come only
        // from the state.
        QCOMPARE(coreFrame(), 8u);
        QVERIFY(host.loadState(toFs(path)));
        QCOMPARE(coreFrame(), 5u);
    }

    // A state from another build of a core may be a little shorter or longer:
    // one more try, padded with zeros or cut to the core's size.
    void stateOfAnotherSize_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("16 bytes short") << -16 << true;
        QTest::newRow("16 bytes long") << 16 << true;
        // With a 64-byte state, 48 bytes are still padded and 47 are refused.
        QTest::newRow("too short to pad") << -17 << false;
    }

    void stateOfAnotherSize()
    {
        QFETCH(int, change);
        QFETCH(bool, accepted);
        LibretroHost host;
        play(host, "state=64\n");
        run(host, 4);
        const QString path = dir.path() + "/resized.state";
        QVERIFY(host.saveState(toFs(path)));
        QByteArray bytes = readFile(path);
        if (change < 0)
            bytes.chop(-change);
        else
            bytes.append(QByteArray(change, '\x55'));
        // The bytes were cut or added at the end, so the counter at the start is still 4. Two more
        // frames take the core to 6: an accepted state brings back 4, a refused one must leave 6
        // untouched.
        writeFile(path, bytes);
        run(host, 2);
        if (!accepted)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save state rejected"));
        QCOMPARE(host.loadState(toFs(path)), accepted);
        QCOMPARE(coreFrame(), accepted ? 4u : 6u);
        if (!accepted)
            QCOMPARE(QString::fromStdString(host.lastError()),
                     QStringLiteral("Core refused to load this save state."));
    }

    void stateFailures_data()
    {
        QTest::addColumn<QString>("core");
        QTest::addColumn<bool>("withGame");
        QTest::addColumn<QByteArray>("file"); // content of the state file; "-" for none
        // An empty saveError means that saving is not tried in that row; an empty loadError means
        // that loading must succeed.
        QTest::addColumn<QString>("saveError");
        QTest::addColumn<QString>("loadError");
        const QString unsupported = "This core does not support save states.";
        const QString full = testCorePath();
        QTest::newRow("no game") << full << false << QByteArray("-") << unsupported << unsupported;
        QTest::newRow("core without states") << testCorePath("vesmira_testcore_nostates") << true
                                             << QByteArray("-") << unsupported << unsupported;
        // Without a size the core cannot save, but a file's own size loads.
        QTest::newRow("core without state size") << testCorePath("vesmira_testcore_noserializesize") << true
                                                 << QByteArray("valid") << unsupported << QString();
        QTest::newRow("missing file")
            << full << true << QByteArray("-") << QString() << "Save state not found.";
        QTest::newRow("empty file") << full << true << QByteArray() << QString()
                                    << "Could not read save state file.";
        QTest::newRow("foreign file")
            << full << true << QByteArray(64, 'z') << QString() << "Core refused to load this save state.";
    }

    void stateFailures()
    {
        QFETCH(QString, core);
        QFETCH(bool, withGame);
        QFETCH(QByteArray, file);
        QFETCH(QString, saveError);
        QFETCH(QString, loadError);
        const QString path = dir.path() + "/failures.state";
        // The rows share this path, and a file left by an earlier row would spoil those that need
        // none.
        QFile::remove(path);
        if (file == "valid") {
            // The valid state comes from the full test core, since the core under test in that row
            // cannot save one. This host ends with the block, before the next one loads its core.
            LibretroHost writer;
            play(writer, "state=64\n");
            QVERIFY(writer.saveState(toFs(path)));
        } else if (file != "-") {
            writeFile(path, file);
        }

        LibretroHost host;
        if (withGame)
            play(host, "state=64\n", "game.vtc", core);
        else
            QVERIFY(host.loadCore(toFs(core)));
        if (!saveError.isEmpty()) {
            QVERIFY(!host.saveState(toFs(dir.path() + "/unused.state")));
            QCOMPARE(QString::fromStdString(host.lastError()), saveError);
        }
        // The expected warning is announced before the load, because Qt Test fails a row whose
        // announced message does not arrive.
        if (loadError.contains("not found"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save state missing"));
        if (loadError.contains("refused"))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save state rejected"));
        QCOMPARE(host.loadState(toFs(path)), loadError.isEmpty());
        if (!loadError.isEmpty())
            QCOMPARE(QString::fromStdString(host.lastError()), loadError);
    }

    // A core that reports a state size beyond any memory gets a refusal,
    // never an exception through the host.
    void stateSizeBeyondMemory()
    {
        LibretroHost host;
        // The number is 2 to the power of 60, in bytes.
        play(host, "state=1152921504606846976\n");
        const QString refused = "Not enough memory for this core's save state.";
        QVERIFY(!host.saveState(toFs(dir.path() + "/huge.state")));
        QCOMPARE(QString::fromStdString(host.lastError()), refused);
        const QString small = dir.path() + "/small.state";
        // This file is tiny, so the refusal must come from the size the core reports. With a
        // 64-byte state size, the same content is refused by the core itself, with another
        // message.
        writeFile(small, QByteArray(64, 'z'));
        QVERIFY(!host.loadState(toFs(small)));
        QCOMPARE(QString::fromStdString(host.lastError()), refused);
        // The refusals leave the game running.
        QVERIFY(host.runFrame());
    }

    // A write that fails part-way (here: the file size limit, as a full disk)
    // is reported and logged, and the earlier file stays as it was.
    void failedWritesKeepThePreviousFile()
    {
        LibretroHost host;
        host.setDirectories(toFs(dir.path()), toFs(saves));
        play(host, "sram=64\nstate=64\n");
        run(host, 2);
        const QString state = dir.path() + "/kept.state";
        const QString srm = saves + "/game.srm";
        // The old files are written after the game has loaded, so "previous battery" does not end
        // up in the core's save RAM, and before the limit is set.
        QDir().mkpath(saves);
        writeFile(state, "previous state");
        writeFile(srm, "previous battery");

        // The limit of 32 bytes lies below the 64 bytes of both the state and the save RAM, so
        // each write fails part-way. Being declared after the host, it is lifted before the host
        // is destroyed.
        FileSizeLimit limit(32);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Save state write failed"));
        QVERIFY(!host.saveState(toFs(state)));
        QCOMPARE(QString::fromStdString(host.lastError()),
                 QStringLiteral("Save state not written. Free disk space or check the states folder."));
        QVERIFY(QString::fromStdString(host.saveError()).endsWith("File too large"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Battery save write failed"));
        // The battery save is written during unload, so its failure shows in unload's result.
        QVERIFY(!host.unload());
        QVERIFY(QString::fromStdString(host.saveError()).endsWith("File too large"));
        QCOMPARE(readFile(state), QByteArray("previous state"));
        QCOMPARE(readFile(srm), QByteArray("previous battery"));
        QCOMPARE(QDir(saves).entryList(QDir::Files), QStringList{"game.srm"}); // no temporary left
    }
};

VESMIRA_TEST_MAIN(LibretroSavesTest)
#include "tst_libretrosaves.moc"
