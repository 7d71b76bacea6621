/*
 * Checks extractZip against archives built by ZipWriter, both well-formed and damaged. Most of the
 * evidence is a map of the files found below the target, compared with an expected map, so stray
 * or leftover files show up as well as wrong content. The expected results share a pattern:
 * entries are taken in archive order, a failure ends the run, files finished before it stay, and a
 * file about to be replaced keeps its old content. Tests that call setrlimit put the old limit
 * back before checking the result.
 */
#include "foundation/zip.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace vesmira;
using test::ZipWriter;

using FileMap = QMap<QString, QByteArray>;
// Needed before the type can be a column of test data. The alias matters too: the comma in
// QMap<QString, QByteArray> would split the macro's argument in two.
Q_DECLARE_METATYPE(FileMap)

namespace {

// Repeatable bytes that deflate can hardly shrink, so a compressed entry stays about as large as
// its content. The unsigned arithmetic wraps at 32 bits, and each byte is taken from bits 16 to
// 23. With seed 7 the first state is 3429651764, which gives the byte 108.
QByteArray pseudoRandom(int size, quint32 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = char(seed >> 16);
    }
    return out;
}

// Every file below dir, by its path relative to dir.
FileMap filesBelow(const QString& dir)
{
    FileMap files;
    // Hidden files are included so that a temporary file left behind would spoil the comparison.
    // Folders are not listed, so an archive of folders gives an empty map.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(QDir(dir).relativeFilePath(path), file.readAll());
    }
    return files;
}

// A cores folder holding an installed core that a failed update must not damage.
bool writeOldCore(const QString& dest)
{
    QDir().mkpath(dest);
    QFile old(dest + "/core_libretro.so");
    // 12 is the length of "working core". The text is flushed when the QFile goes out of scope, so
    // it is on disk once the function has returned.
    return old.open(QIODevice::WriteOnly) && old.write("working core") == 12;
}

} // namespace

class TestExtractZip : public QObject
{
    Q_OBJECT
private slots:
    void extracts_data();
    void extracts();
    void missingOrTinyArchiveCreatesNothing();
    void failedEntryLeavesTheOldFileIntact();
    void replacesFilesByRenameSoOpenReadersKeepTheOldContent();
    void unwritableTargetFails();
    void diskFullLeavesTheOldFileIntact_data();
    void diskFullLeavesTheOldFileIntact();
    void largeAnnouncedEntryIsNotAllocatedUpFront();
    void manyFoldersUnderALowDescriptorLimit();
    void totalUnpackedSizeIsBounded_data();
    void totalUnpackedSizeIsBounded();
};

void TestExtractZip::extracts_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("result");
    QTest::addColumn<FileMap>("files"); // exactly the files expected below the target

    const QByteArray text = QByteArray("hello zip\n").repeated(500);
    const QByteArray binary = pseudoRandom(70000, 7);
    const QByteArray deflatedText = ZipWriter::deflateRaw(text);

    QTest::newRow("stored and deflated, nested folders")
        << ZipWriter()
               .addFolder("cores")
               .addStored("cores/readme.txt", "plain")
               .addDeflated("cores/a_libretro.so", binary)
               .addDeflated("b/c/d.txt", text)
               .bytes()
        << true
        << FileMap{{"cores/readme.txt", "plain"}, {"cores/a_libretro.so", binary}, {"b/c/d.txt", text}};
    QTest::newRow("empty file entry")
        << ZipWriter().addDeflated("empty.txt", {}).addStored("empty2.txt", {}).bytes() << true
        << FileMap{{"empty.txt", {}}, {"empty2.txt", {}}};
    // bytes(false) leaves out the central directory. The archive still unpacks, so the entries
    // must be found by their local headers, from the front.
    QTest::newRow("no central directory")
        << ZipWriter().addStored("a.txt", "a").bytes(false) << true << FileMap{{"a.txt", "a"}};
    QTest::newRow("leading slashes stay below the target")
        << ZipWriter().addStored("/etc/passwd", "x").addStored("\\\\abs\\win.txt", "y").bytes() << true
        << FileMap{{"etc/passwd", "x"}, {"abs/win.txt", "y"}};
    // The second name ends in a separator once backslashes count as such, so it is a folder and
    // adds no file.
    QTest::newRow("backslash separators")
        << ZipWriter().addStored("dir\\sub\\file.txt", "z").addStored("dir\\other\\", {}).bytes() << true
        << FileMap{{"dir/sub/file.txt", "z"}};
    // A skipped name is not a failure, and the result stays true because of ok.txt. "game..nes"
    // has no parent segment but is skipped as well, since the two dots alone are enough.
    QTest::newRow("names with .. are skipped, the rest unpacked")
        << ZipWriter()
               .addStored("../escape.txt", "bad")
               .addStored("a/../../escape2.txt", "bad")
               .addStored("a\\..\\..\\escape3.txt", "bad")
               .addStored("game..nes", "bad")
               .addStored("./", "dir")
               .addStored("ok.txt", "good")
               .bytes()
        << true << FileMap{{"ok.txt", "good"}};
    // Has two dots too, but they resolve to a/c.txt, and the entry is unpacked. By contrast,
    // a/../../escape2.txt resolves to ../escape2.txt, which still holds them. Names must therefore
    // be resolved before they are checked.
    QTest::newRow("resolvable dot segments")
        << ZipWriter().addStored("a/./b/../c.txt", "c").bytes() << true << FileMap{{"a/c.txt", "c"}};
    QTest::newRow("non-ASCII name")
        << ZipWriter().addStored(QString::fromUtf8("Pokémon 金.gb").toUtf8(), "rom").bytes() << true
        << FileMap{{QString::fromUtf8("Pokémon 金.gb"), "rom"}};
    // An archive that yields no file counts as a failure, even if each entry was handled without
    // an error.
    QTest::newRow("only folders") << ZipWriter().addFolder("a").addFolder("a/b").bytes() << false
                                  << FileMap{};
    QTest::newRow("only skipped names") << ZipWriter().addStored("../x", "x").bytes() << false << FileMap{};
    QTest::newRow("no local header at all") << QByteArray(100, 'x') << false << FileMap{};

    // With the sizes only behind the data, the local header does not say where the next entry
    // starts. The run ends there, so b.txt is not unpacked either.
    ZipWriter::Entry described;
    described.name = "late.txt";
    described.data = text;
    described.method = ZipWriter::Deflated;
    described.sizesInDescriptor = true;
    QTest::newRow("sizes in data descriptor")
        << ZipWriter().add(described).addStored("b.txt", "b").bytes() << false << FileMap{};

    // Here the header has the sizes, so first.txt is complete. The walk then meets the descriptor
    // where a local header should be and stops; the result is true since one file was unpacked,
    // and second.txt is not reached.
    ZipWriter::Entry trailing;
    trailing.name = "first.txt";
    trailing.data = "first";
    trailing.trailingDescriptor = true;
    QTest::newRow("descriptor after sized entry ends the walk")
        << ZipWriter().add(trailing).addStored("second.txt", "second").bytes() << true
        << FileMap{{"first.txt", "first"}};

    ZipWriter::Entry stored;
    stored.name = "stored.bin";
    stored.data = "exact bytes";
    // The payload has 11 bytes while this field says 5. All 11 are expected, so the length of a
    // stored entry comes from the compressed size.
    stored.uncompressedSizeField = 5;
    QTest::newRow("stored entry ignores its uncompressed size")
        << ZipWriter().add(stored).bytes() << true << FileMap{{"stored.bin", "exact bytes"}};

    ZipWriter::Entry badCrc;
    badCrc.name = "damaged.bin";
    badCrc.rawPayload = "damaged";
    badCrc.data = "original";
    // 7 is the length of the payload "damaged", so the sizes agree and the checksum is the only
    // thing that does not fit.
    badCrc.uncompressedSizeField = 7;
    QTest::newRow("CRC is not checked")
        << ZipWriter().add(badCrc).bytes() << true << FileMap{{"damaged.bin", "damaged"}};

    ZipWriter::Entry bzip2;
    bzip2.name = "b.bz2";
    bzip2.data = "x";
    bzip2.method = 12;
    QTest::newRow("unknown method fails, earlier files stay")
        << ZipWriter().addStored("first.txt", "1").add(bzip2).addStored("third.txt", "3").bytes() << false
        << FileMap{{"first.txt", "1"}};

    // The stream stops half way, so the inflater runs out of input before the end mark. The entry
    // must leave no file, not even a partial one.
    ZipWriter::Entry cut;
    cut.name = "cut.txt";
    cut.data = text;
    cut.method = ZipWriter::Deflated;
    cut.rawPayload = deflatedText.left(deflatedText.size() / 2);
    QTest::newRow("deflate stream ends early")
        << ZipWriter().addStored("first.txt", "1").add(cut).bytes() << false << FileMap{{"first.txt", "1"}};

    ZipWriter::Entry wrongSize;
    wrongSize.name = "size.txt";
    wrongSize.data = text;
    wrongSize.method = ZipWriter::Deflated;
    // The text has 5000 bytes and the header claims 5001. The stream itself is complete, so only
    // the comparison of sizes can find the mismatch.
    wrongSize.uncompressedSizeField = quint32(text.size() + 1);
    QTest::newRow("inflated size differs from the header")
        << ZipWriter().add(wrongSize).bytes() << false << FileMap{};

    ZipWriter::Entry bomb;
    bomb.name = "huge.bin";
    bomb.data = text;
    bomb.method = ZipWriter::Deflated;
    // Announces 4294967280 bytes for a short stream. Deflate gains at most about 1032 to 1, so the
    // claim can be refused from the two sizes alone.
    bomb.uncompressedSizeField = 0xFFFFFFF0u;
    QTest::newRow("announced size beyond deflate's ratio")
        << ZipWriter().add(bomb).bytes() << false << FileMap{};

    ZipWriter::Entry zip64;
    zip64.name = "big.bin";
    zip64.data = text;
    zip64.method = ZipWriter::Deflated;
    zip64.zip64 = true;
    QTest::newRow("ZIP64 entry") << ZipWriter().add(zip64).bytes() << false << FileMap{};

    ZipWriter::Entry encrypted;
    encrypted.name = "secret.txt";
    encrypted.data = text;
    encrypted.method = ZipWriter::Deflated;
    // Bit 0 of the flags marks an encrypted entry. The payload is noise, as real encrypted data
    // would look to the inflater.
    encrypted.flags = 1;
    encrypted.rawPayload = pseudoRandom(300, 3);
    QTest::newRow("encrypted deflated entry") << ZipWriter().add(encrypted).bytes() << false << FileMap{};

    // Written without a central directory, so that cutting 100 bytes off the end hits the data of
    // second.bin. The data hardly compresses, so the entry is much longer than the cut.
    const QByteArray twoEntries =
        ZipWriter().addStored("first.txt", "1").addDeflated("second.bin", binary).bytes(false);
    QTest::newRow("archive cut inside an entry's data")
        << twoEntries.left(twoEntries.size() - 100) << false << FileMap{{"first.txt", "1"}};
    // Without extra fields the first entry takes 30 bytes of header, 9 of name and 1 of data. The
    // second header then ends at byte 70, and the cut comes where its name should begin.
    QTest::newRow("archive cut inside a name") << ZipWriter()
                                                      .addStored("first.txt", "1")
                                                      .addStored("a-long-second-name.txt", "2")
                                                      .bytes(false)
                                                      .left(70)
                                               << false << FileMap{{"first.txt", "1"}};
}

void TestExtractZip::extracts()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, result);
    QFETCH(FileMap, files);

    QTemporaryDir work;
    const QString zipPath = work.filePath("in.zip");
    QFile zip(zipPath);
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write(archive);
    zip.close();

    // Neither "out" nor "dest" exists, so extractZip has to create both levels.
    const QString dest = work.filePath("out/dest");
    QCOMPARE(extractZip(zipPath, dest), result);
    QCOMPARE(filesBelow(dest), files);
    // Nothing may land outside the target folder.
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"in.zip", "out"}));
    // "dest" is expected in each row, also where nothing is unpacked: an archive that can be read
    // creates the target even if its entries then fail.
    QCOMPARE(QDir(work.filePath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"dest"}));
}

void TestExtractZip::missingOrTinyArchiveCreatesNothing()
{
    QTemporaryDir work;
    QVERIFY(!extractZip(work.filePath("missing.zip"), work.filePath("dest")));
    QVERIFY(!QFileInfo::exists(work.filePath("dest")));

    QFile tiny(work.filePath("tiny.zip"));
    QVERIFY(tiny.open(QIODevice::WriteOnly));
    // 29 bytes is one less than a local header takes, so this cannot be an archive and the target
    // folder must not be created.
    tiny.write(ZipWriter().addStored("a", "b").bytes().left(29));
    tiny.close();
    QVERIFY(!extractZip(tiny.fileName(), work.filePath("dest")));
    QVERIFY(!QFileInfo::exists(work.filePath("dest")));
}

void TestExtractZip::failedEntryLeavesTheOldFileIntact()
{
    QTemporaryDir work;
    const QString dest = work.filePath("cores");
    QVERIFY(writeOldCore(dest));

    const QByteArray core = pseudoRandom(50000, 11);
    const QByteArray deflated = ZipWriter::deflateRaw(core);
    ZipWriter::Entry cut;
    cut.name = "core_libretro.so";
    cut.data = core;
    cut.method = ZipWriter::Deflated;
    // With only the last 10 bytes missing, nearly all of the core is inflated before the error
    // shows. A writer working directly on the installed file would have overwritten it by then.
    cut.rawPayload = deflated.left(deflated.size() - 10);
    QVERIFY(ZipWriter().add(cut).writeTo(work.filePath("core.zip")));

    QVERIFY(!extractZip(work.filePath("core.zip"), dest));
    QCOMPARE(filesBelow(dest), FileMap({{"core_libretro.so", "working core"}}));
}

void TestExtractZip::replacesFilesByRenameSoOpenReadersKeepTheOldContent()
{
    QTemporaryDir work;
    const QString dest = work.filePath("cores");
    QVERIFY(writeOldCore(dest));
    // A core loaded from the old file keeps reading it while the new one arrives.
    QFile old(dest + "/core_libretro.so");
    // Opened before the update, so this descriptor belongs to the old file. A rename gives the
    // name to a new file and leaves the old one readable; writing in place would change it under
    // the reader.
    QVERIFY(old.open(QIODevice::ReadOnly));

    const QByteArray core = pseudoRandom(5000, 5);
    QVERIFY(ZipWriter().addDeflated("core_libretro.so", core).writeTo(work.filePath("core.zip")));
    QVERIFY(extractZip(work.filePath("core.zip"), dest));
    QCOMPARE(old.readAll(), QByteArray("working core"));
    QCOMPARE(filesBelow(dest), FileMap({{"core_libretro.so", core}}));
}

void TestExtractZip::unwritableTargetFails()
{
    QTemporaryDir work;
    const QString dest = work.filePath("dest");
    // The order of the entries matters here: first.txt is finished before the failure and stays,
    // while third.txt comes after it and must not be written.
    QDir().mkpath(dest + "/taken.txt"); // a folder where the file belongs
    QVERIFY(ZipWriter()
                .addStored("first.txt", "1")
                .addStored("taken.txt", "2")
                .addStored("third.txt", "3")
                .writeTo(work.filePath("a.zip")));
    QVERIFY(!extractZip(work.filePath("a.zip"), dest));
    QCOMPARE(filesBelow(dest), FileMap({{"first.txt", "1"}}));
}

void TestExtractZip::diskFullLeavesTheOldFileIntact_data()
{
    QTest::addColumn<int>("entrySize");
    QTest::addColumn<bool>("deflated");
    // The small entry fits in a buffered writer's buffer: only a flush at the
    // end would meet the limit.
    QTest::newRow("small stored entry") << 12000 << false;
    QTest::newRow("small deflated entry") << 12000 << true;
    QTest::newRow("large deflated entry") << 300000 << true;
}

void TestExtractZip::diskFullLeavesTheOldFileIntact()
{
    QFETCH(int, entrySize);
    QFETCH(bool, deflated);
    QTemporaryDir work;
    const QString dest = work.filePath("cores");
    QVERIFY(writeOldCore(dest));
    ZipWriter zip;
    if (deflated)
        zip.addDeflated("core_libretro.so", pseudoRandom(entrySize, 9));
    else
        zip.addStored("core_libretro.so", pseudoRandom(entrySize, 9));
    // Has to happen before the limit is set, because the archive itself may be larger than 8192
    // bytes.
    QVERIFY(zip.writeTo(work.filePath("core.zip")));

    // Starts as true, the opposite of what is expected, so the check cannot pass unless extractZip
    // has set it.
    bool result = true;
    {
        // A file size limit makes writes fail part way, as a full disk does.
        test::FileSizeLimit limit(8192);
        result = extractZip(work.filePath("core.zip"), dest);
    }
    QVERIFY(!result);
    QCOMPARE(filesBelow(dest), FileMap({{"core_libretro.so", "working core"}}));
}

// A small archive announcing a huge entry must not reserve that much memory;
// the entry is inflated in chunks and written as it comes.
void TestExtractZip::largeAnnouncedEntryIsNotAllocatedUpFront()
{
    QTemporaryDir work;
    const qint64 entrySize = 400 * 1024 * 1024;
    // The array of 400 MiB is a temporary and is freed at the end of this statement. It must be
    // gone before the address space is measured below, or the limit would leave room for the
    // entry.
    QVERIFY(
        ZipWriter().addDeflated("big.bin", QByteArray(entrySize, '\0')).writeTo(work.filePath("big.zip")));
    // Makes sure of the premise: zeros shrink by about 1000 to 1, so the archive stays below 1
    // MiB.
    QVERIFY(QFileInfo(work.filePath("big.zip")).size() < 1024 * 1024);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit limited = saved;
    // Address space for the running test and its libraries, far below the entry.
    limited.rlim_cur = 0;
    {
        QFile maps("/proc/self/statm");
        QVERIFY(maps.open(QIODevice::ReadOnly));
        // The first number in statm is the size of the whole address space in pages.
        const qint64 pages = maps.readAll().split(' ').value(0).toLongLong();
        // Allows 200 MiB beyond the present use, half of what the entry would need. With 50000
        // pages of 4096 bytes in use, the limit is 414515200 bytes.
        limited.rlim_cur = rlim_t(pages * 4096 + 200 * 1024 * 1024);
    }
    QCOMPARE(setrlimit(RLIMIT_AS, &limited), 0);
    const bool result = extractZip(work.filePath("big.zip"), work.filePath("out"));
    // Put back before the checks, since a failed check returns at once and would leave the limit
    // in force for the tests that follow.
    setrlimit(RLIMIT_AS, &saved);
    QVERIFY(result);
    QCOMPARE(QFileInfo(work.filePath("out/big.bin")).size(), entrySize);
}

// An update archive may hold more folders than the process may open
// descriptors; each of them is still written and synced.
void TestExtractZip::manyFoldersUnderALowDescriptorLimit()
{
    QTemporaryDir work;
    constexpr int folders = 300;
    ZipWriter zip;
    FileMap expected;
    for (int i = 0; i < folders; ++i) {
        // Each entry gets a folder of its own, such as qml/Module7/qmldir holding "module 7".
        const QByteArray name = "qml/Module" + QByteArray::number(i) + "/qmldir";
        zip.addStored(name, "module " + QByteArray::number(i));
        expected.insert(QString::fromLatin1(name), "module " + QByteArray::number(i));
    }
    QVERIFY(zip.writeTo(work.filePath("update.zip")));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit limited = saved;
    // Leaves room for about 64 more descriptors, far fewer than the 300 folders, so keeping each
    // folder open until the end cannot work.
    limited.rlim_cur = rlim_t(test::openDescriptorCount() + 64);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &limited), 0);
    const bool result = extractZip(work.filePath("update.zip"), work.filePath("out"));
    // Raised again before filesBelow walks the result, so the check does not run under the limit.
    setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(result);
    QCOMPARE(filesBelow(work.filePath("out")), expected);
}

// Each entry may be small and within deflate's ratio, yet together they may
// ask for far more than the archive: the sum is what fills a disk.
void TestExtractZip::totalUnpackedSizeIsBounded_data()
{
    QTest::addColumn<int>("method"); // ZipWriter::Method of the three entries
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("written"); // entries unpacked, -1 when the archive unpacks whole
    const qint64 all = 3 * 10000;
    QTest::newRow("deflated, exactly the bound") << int(ZipWriter::Deflated) << all << -1;
    // The sum is 30000 and the bound 29999. Two entries come to 20000 and fit; the third would
    // pass the bound, so two files remain.
    QTest::newRow("deflated, a byte beyond") << int(ZipWriter::Deflated) << all - 1 << 2;
    QTest::newRow("stored, a byte beyond") << int(ZipWriter::Stored) << all - 1 << 2;
    QTest::newRow("beyond at the first entry") << int(ZipWriter::Deflated) << qint64(9999) << 0;
}

void TestExtractZip::totalUnpackedSizeIsBounded()
{
    QFETCH(int, method);
    QFETCH(qint64, limit);
    QFETCH(int, written);
    QTemporaryDir work;
    ZipWriter zip;
    zip.addFolder("data/"); // folders and skipped names take nothing
    // If this skipped entry counted, the sum would be 50000, and the row with the exact bound of
    // 30000 would fail.
    zip.addStored("../outside.bin", QByteArray(20000, 'o'));
    for (int i = 0; i < 3; ++i)
        zip.add({QStringLiteral("data/part%1.bin").arg(i).toUtf8(), QByteArray(10000, char('a' + i)),
                 quint16(method)});
    QVERIFY(zip.writeTo(work.filePath("a.zip")));

    QString error;
    const bool ok = extractZip(work.filePath("a.zip"), work.filePath("out"), limit, &error);
    // A written value of -1 stands for full success, so the result must be true just when the
    // value is negative.
    QCOMPARE(ok, written < 0);
    QCOMPARE(filesBelow(work.filePath("out")).size(), written < 0 ? 3 : written);
    // On success the error text is not looked at. On failure it must name the bound that was
    // passed in, for example 29999.
    if (written >= 0)
        QCOMPARE(error, QStringLiteral("The archive unpacks to more than %1 bytes.").arg(limit));
}

VESMIRA_TEST_MAIN(TestExtractZip)
#include "tst_extractzip.moc"
