/*
 * Checks the BIOS table and the queries on it against real files in the system folder. Each test
 * starts with that folder deleted; put() then creates it again with just the files a case names,
 * and the queries are asked what they make of them.
 */
#include "foundation/paths.h"
#include "library/bios.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QFile>

using namespace vesmira;

// Runs against both the exported table of VesmiraLibrary and the hidden copy
// other deliverables compile in.
class TestBios : public QObject
{
    Q_OBJECT

    static void put(const QString& relative)
    {
        // The file stays empty, so what the presence tests see is its name and place, not its
        // contents.
        QDir().mkpath(QFileInfo(paths::systemDir() + "/" + relative).absolutePath());
        QFile file(paths::systemDir() + "/" + relative);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    // Qt Test calls this before each data row as well, so files put by one row cannot satisfy the
    // next.
    void init() { QDir(paths::systemDir()).removeRecursively(); }

    void table()
    {
        const QList<bios::Spec>& specs = bios::specs();
        // Same address on both calls: one list is shared, which lets find() be checked below by
        // comparing pointers into it.
        QCOMPARE(&specs, &bios::specs());
        QStringList systems;
        for (const bios::Spec& spec : specs)
            systems << spec.system;
        QCOMPARE(systems, QStringList({"psx", "segacd", "saturn", "pcecd", "nds", "odyssey2", "coleco",
                                       "intellivision", "atari5200", "pcfx"}));
        QCOMPARE(specs.at(5).name, QString::fromUtf8("Odyssey\u00B2"));
        QCOMPARE(bios::find("PSX"), &specs.at(0));
        QVERIFY(!bios::find(""));
        QVERIFY(!bios::find("snes"));
        QVERIFY(bios::required("pcfx"));
        QVERIFY(!bios::required("gba"));
    }

    void presence_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("present");
        QTest::newRow("psx, last accepted name") << "psx" << QStringList{"scph1001.bin"} << true;
        QTest::newRow("psx, none") << "psx" << QStringList{} << false;
        // For this system either file by itself counts as present, as this row and the next show.
        QTest::newRow("intellivision, grom alone") << "intellivision" << QStringList{"grom.bin"} << true;
        QTest::newRow("intellivision, exec alone") << "intellivision" << QStringList{"exec.bin"} << true;
        QTest::newRow("file in a sub-folder") << "coleco" << QStringList{"sub/coleco.rom"} << false;
        QTest::newRow("name differs in case") << "atari5200" << QStringList{"atarixl.rom"} << false;
        QTest::newRow("mixed-case name as listed") << "atari5200" << QStringList{"ATARIXL.ROM"} << true;
        // init() has removed the folder, yet a system that needs no BIOS still counts as present.
        QTest::newRow("system without a row, no folder") << "snes" << QStringList{} << true;
    }
    void presence()
    {
        QFETCH(QString, system);
        QFETCH(QStringList, files);
        QFETCH(bool, present);
        for (const QString& file : files)
            put(file);
        // The three queries must agree: a system that is present is not missing and has an empty
        // warning.
        QCOMPARE(bios::present(system), present);
        QCOMPARE(bios::missing(system), !present);
        QCOMPARE(bios::warning(system).isEmpty(), present);
    }

    void warningText()
    {
        QCOMPARE(bios::warning("PSX"), QString("Sony PlayStation needs a BIOS file in the system folder "
                                               "(scph5500.bin, scph5501.bin, scph5502.bin, scph1001.bin)."));
        put("scph5501.bin");
        QCOMPARE(bios::warning("psx"), QString());
    }
};

VESMIRA_TEST_MAIN(TestBios)
#include "tst_bios.moc"
