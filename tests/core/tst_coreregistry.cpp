/*
 * Pins the contents of the core table and the way lookups by id, system and extension choose among
 * its rows. Most expected values rest on row order, because a lookup with several matches must
 * give the earliest row. Where a slot has a twin ending in _data, Qt Test runs it once for each
 * row the twin adds. The row, system and library counts checked on the table come back as list
 * sizes in uniqueLists, so a new core usually means changing both places. Only resolveCorePath
 * works with files, and its steps build on one another.
 */
#include "core/coreregistry.h"
#include "coreids.h"
#include "foundation/paths.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace vesmira;

namespace {

// Leaves an empty file at path, cutting an existing one to zero length. If the parent folder
// cannot be made, the open fails and the result is false.
bool touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class TestCoreRegistry : public QObject
{
    Q_OBJECT

private slots:
    void tableIsWellFormed()
    {
        const QList<CoreDescriptor>& table = CoreRegistry::all();
        // With 32 rows, 30 systems and 27 file bases, two rows repeat a system and five repeat a
        // library. Only ids have to be unique.
        QCOMPARE(table.size(), 32);
        QCOMPARE(table.first().id, QStringLiteral("mgba"));
        QCOMPARE(table.last().id, QStringLiteral("dolphin"));
        QCOMPARE(table.at(18).systemName, QString::fromUtf8("Odyssey\u00b2 / Videopac"));

        // Six lowercase hex digits are required, so "#FFAA00" and "#abc" would both fail.
        const QRegularExpression accent(QStringLiteral("^#[0-9a-f]{6}$"));
        // Inside this function the local set coreIds hides the helper function of the same name.
        QSet<QString> coreIds, systems, fileBases;
        for (const CoreDescriptor& core : table) {
            QVERIFY2(!coreIds.contains(core.id), qPrintable(core.id));
            coreIds.insert(core.id);
            systems.insert(core.system);
            fileBases.insert(core.fileBase);
            QVERIFY2(accent.match(core.accent).hasMatch(), qPrintable(core.id));
            QVERIFY(!core.extensions.isEmpty());
            // Stored extensions carry the dot and are lowercase, while callers may pass "SFC" or
            // "sfc" and still expect the ".sfc" rows.
            for (const QString& extension : core.extensions)
                QVERIFY2(extension.startsWith('.') && extension == extension.toLower(),
                         qPrintable(extension));
        }
        QCOMPARE(systems.size(), 30);
        QCOMPARE(fileBases.size(), 27);
        // Pointers into the table stay the same objects on every call.
        QCOMPARE(CoreRegistry::byId("gg"), &CoreRegistry::all().at(8));
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expectedId"); // empty: null

        QTest::newRow("id exact") << "id"
                                  << "snes9x"
                                  << "snes9x";
        QTest::newRow("id capitals") << "id"
                                     << "SNES9X"
                                     << "snes9x";
        QTest::newRow("id mixed case with dash") << "id"
                                                 << "Beetle-PCE"
                                                 << "beetle-pce";
        QTest::newRow("id unknown") << "id"
                                    << "retroarch"
                                    << "";
        QTest::newRow("id empty") << "id"
                                  << ""
                                  << "";
        // "NES" is shared by fceumm and nestopia; the earlier row wins, and capitals do not matter
        // for systems either.
        QTest::newRow("system first row") << "system"
                                          << "NES"
                                          << "fceumm";
        QTest::newRow("system shared by rows") << "system"
                                               << "snes"
                                               << "snes9x";
        QTest::newRow("system unknown") << "system"
                                        << "amiga"
                                        << "";
    }

    void lookups()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QString, expectedId);
        // Any kind other than "id" is looked up as a system.
        const CoreDescriptor* core = kind == "id" ? CoreRegistry::byId(key) : CoreRegistry::bySystem(key);
        // A null result becomes a null QString, which compares equal to the empty expectedId.
        QCOMPARE(core ? core->id : QString(), expectedId);
    }

    void byExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("expectedIds");

        // The order within each expected list matters, since whole lists are compared.
        const QStringList snes{"snes9x", "bsnes"};
        QTest::newRow(".sfc") << ".sfc" << snes;
        QTest::newRow("sfc without dot") << "sfc" << snes;
        QTest::newRow("SFC capitals") << "SFC" << snes;
        QTest::newRow(".Sfc with dot, mixed") << ".Sfc" << snes;
        QTest::newRow(".md") << ".md" << QStringList{"genesis"};
        QTest::newRow(".sms not listed by genesis") << ".sms" << QStringList{"sms"};
        QTest::newRow(".nes two libraries") << ".nes" << QStringList{"fceumm", "nestopia"};
        QTest::newRow(".cue one row per library")
            << ".cue" << QStringList{"segacd", "pcecd", "psx", "saturn", "pcfx"};
        QTest::newRow(".chd") << ".chd" << QStringList{"segacd", "pcecd", "psx", "saturn", "pcfx"};
        QTest::newRow(".m3u") << ".m3u" << QStringList{"segacd", "pcecd", "psx", "saturn"};
        QTest::newRow(".pbp") << ".pbp" << QStringList{"psx", "ppsspp"};
        QTest::newRow(".iso") << ".iso" << QStringList{"ppsspp", "dolphin"};
        // Input with nothing after the dot must match no row rather than all of them.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("dot alone") << "." << QStringList{};
        QTest::newRow("unknown") << ".zip" << QStringList{};
    }

    void byExtension()
    {
        QFETCH(QString, extension);
        QFETCH(QStringList, expectedIds);
        QCOMPARE(coreIds(CoreRegistry::allByExtension(extension)), expectedIds);
        const CoreDescriptor* first = CoreRegistry::byExtension(extension);
        // value(0) yields an empty string for an empty list, where at(0) would assert. So the
        // single lookup must agree with the head of the full list, or be null when that is empty.
        QCOMPARE(first ? first->id : QString(), expectedIds.value(0));
    }

    void uniqueLists()
    {
        const QStringList bySystem = coreIds(CoreRegistry::uniqueBySystem());
        QCOMPARE(bySystem.size(), 30);
        // These two repeat the systems of fceumm and snes9x, which takes 32 rows down to 30.
        QVERIFY(!bySystem.contains("nestopia") && !bySystem.contains("bsnes"));
        QVERIFY(bySystem.contains("fceumm") && bySystem.contains("snes9x"));

        const QStringList byFileBase = coreIds(CoreRegistry::uniqueByFileBase());
        QCOMPARE(byFileBase.size(), 27);
        QCOMPARE(byFileBase.first(), QStringLiteral("mgba"));
        QCOMPARE(byFileBase.last(), QStringLiteral("dolphin"));
        // These five rows use a library that another row already stands for, hence 32 - 5 = 27.
        // Nestopia and bsnes stay, because they share only a system, not a library.
        for (const char* shared : {"sms", "gg", "sg1000", "segacd", "pcecd"})
            QVERIFY2(!byFileBase.contains(shared), shared);
        QVERIFY(byFileBase.contains("nestopia") && byFileBase.contains("bsnes"));
    }

    void shortName_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("expected");
        QTest::newRow("psx") << "psx"
                             << "PS1";
        QTest::newRow("intellivision") << "intellivision"
                                       << "INTV";
        QTest::newRow("atari5200") << "atari5200"
                                   << "5200";
        // Known names match in exact case only. "Psx" therefore misses "PS1" and gets the
        // fallback, the first three letters in capitals, just as "amiga" gives "AMI".
        QTest::newRow("case matters") << "Psx"
                                      << "PSX";
        QTest::newRow("unknown") << "amiga"
                                 << "AMI";
        QTest::newRow("unknown two letters") << "xy"
                                             << "XY";
        QTest::newRow("empty") << ""
                               << "";
    }

    void shortName()
    {
        QFETCH(QString, system);
        QFETCH(QString, expected);
        QCOMPARE(CoreRegistry::shortName(system), expected);
    }

    void coreFileName()
    {
        QCOMPARE(CoreRegistry::coreFileName(CoreRegistry::all().at(28)),
                 QStringLiteral("mupen64plus_next_libretro") + QLatin1String(paths::coreLibrarySuffix));
        QCOMPARE(CoreRegistry::coreFileName(*CoreRegistry::byId("nestopia")),
                 QStringLiteral("nestopia_libretro.so"));
    }

    void romNameFilters()
    {
        const QStringList filters = CoreRegistry::romNameFilters();
        QCOMPARE(filters.size(), 2);
        QCOMPARE(filters.at(1), QStringLiteral("All files (*)"));

        const QString first = filters.at(0);
        QVERIFY(first.startsWith("Emulator ROMs (") && first.endsWith(')'));
        // The opening "Emulator ROMs (" is 15 characters long, and one more is dropped for the
        // closing bracket. A filter "Emulator ROMs (*.a *.b)" has 23 characters, so 7 are kept:
        // "*.a *.b".
        const QStringList patterns = first.mid(15, first.size() - 16).split(' ');
        QCOMPARE(patterns.size(), 53);
        // An equal set size proves that extensions listed by several cores, such as .cue, appear
        // once.
        QCOMPARE(QSet<QString>(patterns.begin(), patterns.end()).size(), 53);
        QCOMPARE(patterns.first(), QStringLiteral("*.gba"));
        QCOMPARE(patterns.last(), QStringLiteral("*.wbfs"));
        // Only the neighbours are checked, so patterns added earlier in the list do not disturb
        // this.
        const qsizetype m3u = patterns.indexOf("*.m3u");
        QCOMPARE(patterns.mid(m3u, 3), (QStringList{"*.m3u", "*.pbp", "*.exe"}));
        QCOMPARE(patterns.indexOf("*.iso"), patterns.indexOf("*.cso") + 1);
    }

    void resolveCorePath()
    {
        QTemporaryDir configured;
        QVERIFY(configured.isValid());
        // A copy of the row, so changing its fileBase leaves the shared table alone.
        CoreDescriptor core = *CoreRegistry::byId("mgba");
        core.fileBase = QStringLiteral("vesmira_resolve_probe_libretro"); // in no real folder
        const QString fileName = CoreRegistry::coreFileName(core);
        // This path lies outside the temporary folder and is removed by hand at the end; a
        // leftover file would be found by the first checks, which expect none.
        const QString inUser = paths::userCoresDir() + '/' + fileName;
        // Joined with a single slash, although the first call passes the folder with a trailing
        // one: the result must not contain a double slash.
        const QString inConfigured = configured.path() + '/' + fileName;

        // Nowhere: the path in the first search folder, as composed.
        QCOMPARE(CoreRegistry::resolveCorePath(configured.path() + "/", core), inConfigured);
        // Without a configured folder, the bundled one comes first in the search.
        QCOMPARE(CoreRegistry::resolveCorePath(QString(), core), paths::bundledCoresDir() + '/' + fileName);

        // Only in the user's folder: found there, absolute.
        QVERIFY(touch(inUser));
        QCOMPARE(CoreRegistry::resolveCorePath(configured.path(), core),
                 QFileInfo(inUser).absoluteFilePath());
        // The bundled folder lacks the file, so the search must go on to the user's folder.
        QCOMPARE(CoreRegistry::resolveCorePath(QString(), core), QFileInfo(inUser).absoluteFilePath());

        // The configured folder is searched first.
        QVERIFY(touch(inConfigured));
        // Both copies exist now, so this result can only come from the search order.
        QCOMPARE(CoreRegistry::resolveCorePath(configured.path(), core), inConfigured);
        QVERIFY(QFile::remove(inUser));
    }
};

// The moc output is included after the class because a Q_OBJECT class defined in a source file
// needs its full definition in view there.
VESMIRA_TEST_MAIN(TestCoreRegistry)
#include "tst_coreregistry.moc"
