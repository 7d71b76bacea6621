#include "foundation/appidentity.h"
#include "foundation/settingswrite.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace vesmira;

namespace {

QString storeFile()
{
    return QSettings(appidentity::organization(), appidentity::application()).fileName();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a user who has set everything up keeps: 400 key bindings, the theme
// and the end of the setup wizard, some 12 KB.
QList<QPair<QString, QVariant>> setUpStore()
{
    QList<QPair<QString, QVariant>> values{{"setupComplete", true}, {"theme", "light"}};
    for (int id = 0; id < 400; ++id) {
        values.append({QStringLiteral("controls/keyboard/system%1/%2").arg(id / 20).arg(id),
                       QStringLiteral("key:%1").arg(id)});
    }
    return values;
}

} // namespace

class TestSettingsWrite : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void failedWriteKeepsTheWholeFile();
    void changesThatFailedHoldForTheRun();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void everyStoreOfTheProcessSeesAWrite();
    void fileEditedByHandStillTakesWrites_data();
    void fileEditedByHandStillTakesWrites();
};

void TestSettingsWrite::init()
{
    QFile::remove(storeFile());
    QSettings(appidentity::organization(), appidentity::application()).sync();
}

// A write that meets a file-size limit (or a full disk) part way must not
// leave a cut file behind, nor say it saved.
void TestSettingsWrite::failedWriteKeepsTheWholeFile()
{
    QVERIFY(writeSettings(setUpStore()));
    const QByteArray before = readAll(storeFile());
    QVERIFY(before.size() > 10000);
    QSignalSpy told(&SettingsWriteFailures::instance(), &SettingsWriteFailures::failed);

    bool written = true;
    {
        test::FileSizeLimit limit(2048);
        written = writeSettings({{"theme", "dark"}});
    }
    QVERIFY(!written);
    QCOMPARE(readAll(storeFile()), before);
    QCOMPARE(told.count(), 1);
    QVERIFY2(told.first().first().toString().startsWith("Your settings could not be saved"),
             qPrintable(told.first().first().toString()));
}

// As the message says: until the disk takes them, the changes last until the
// program ends, and the next write that works saves them too.
void TestSettingsWrite::changesThatFailedHoldForTheRun()
{
    QVERIFY(writeSettings(setUpStore()));
    const QString binding = "controls/keyboard/system0/3";
    {
        test::FileSizeLimit limit(2048);
        QVERIFY(!writeSettings({{binding, "key:77"}, {"volume", 0.5}}, {"controls/keyboard/system1"}));
        QVERIFY(!writeSettings({{"theme", "dark"}}));
    }
    const QSettings store(appidentity::organization(), appidentity::application());
    QCOMPARE(settingValue(store, binding).toString(), QString("key:77"));
    QCOMPARE(settingValue(store, "theme").toString(), QString("dark"));
    QVERIFY(!settingValue(store, "controls/keyboard/system1/20").isValid());
    QCOMPARE(settingValue(store, "controls/keyboard/system1/20", "fallback").toString(), QString("fallback"));
    QCOMPARE(store.value(binding).toString(), QString("key:3"));

    QVERIFY(writeSettings({{"startFullscreen", true}}));
    const QSettings file(storeFile(), QSettings::IniFormat);
    QCOMPARE(file.value(binding).toString(), QString("key:77"));
    QCOMPARE(file.value("theme").toString(), QString("dark"));
    QCOMPARE(file.value("volume").toDouble(), 0.5);
    QVERIFY(!file.contains("controls/keyboard/system1/20"));
    QCOMPARE(file.value("controls/keyboard/system2/40").toString(), QString("key:40"));
    QCOMPARE(file.allKeys().size(), 402 - 20 + 2);
}

void TestSettingsWrite::valuesReadBackAsWritten_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("readBack");
    QTest::newRow("true") << QVariant(true) << QVariant(true);
    QTest::newRow("integer") << QVariant(42) << QVariant(42);
    QTest::newRow("float") << QVariant(0.8f) << QVariant(0.8f);
    QTest::newRow("double") << QVariant(0.35) << QVariant(0.35);
    QTest::newRow("path with blanks and non-ASCII")
        << QVariant("/home/ünïcode user/My Cores") << QVariant("/home/ünïcode user/My Cores");
    QTest::newRow("text QSettings escapes") << QVariant("@at, \"quoted\"; a=b\\c ") << QVariant();
    QTest::newRow("empty text") << QVariant("") << QVariant("");
    QTest::newRow("list") << QVariant(QStringList{"a", "b c"}) << QVariant();
    QTest::newRow("time") << QVariant(QDateTime(QDate(2026, 1, 31), QTime(18, 5, 9), Qt::UTC)) << QVariant();
}

void TestSettingsWrite::valuesReadBackAsWritten()
{
    QFETCH(QVariant, value);
    QFETCH(QVariant, readBack);
    if (!readBack.isValid())
        readBack = value;
    QVERIFY(writeSettings(setUpStore()));
    QVERIFY(writeSettings({{"some/key", value}}));
    QSettings::Status status = QSettings::NoError;
    {
        // A copy under a new name is parsed afresh, not taken from memory.
        QVERIFY(QFile::copy(storeFile(), storeFile() + QTest::currentDataTag()));
        const QSettings file(storeFile() + QTest::currentDataTag(), QSettings::IniFormat);
        status = file.status();
        QCOMPARE(file.allKeys().size(), 403);
        const QVariant stored = file.value("some/key");
        QVERIFY2(stored == readBack || stored.toString() == readBack.toString(),
                 qPrintable(stored.toString()));
    }
    QCOMPARE(status, QSettings::NoError);
}

// Every store the process keeps open (the bindings keep one for good) sees
// a write at once, even one that leaves the file's size as it was.
void TestSettingsWrite::everyStoreOfTheProcessSeesAWrite()
{
    QVERIFY(writeSettings(setUpStore()));
    const QSettings kept(appidentity::organization(), appidentity::application());
    for (int volume = 10; volume < 40; ++volume) {
        QVERIFY(writeSettings({{"volume", volume}}));
        QCOMPARE(kept.value("volume").toInt(), volume);
        QCOMPARE(QSettings(appidentity::organization(), appidentity::application()).value("volume").toInt(),
                 volume);
    }
    QVERIFY(writeSettings({}, {"controls"}));
    QVERIFY(!kept.contains("controls/keyboard/system0/0"));
    QCOMPARE(kept.allKeys().size(), 3);
}

void TestSettingsWrite::fileEditedByHandStillTakesWrites_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("doubled backslashes in a key") << QByteArray("keyboard\\\\nes\\\\0=Z");
    QTest::newRow("line without a value") << QByteArray("orphan");
    QTest::newRow("unknown variant") << QByteArray("odd=@Variant(\\0\\0\\0\\x7f)");
}

// A settings file its user edited, or an older program wrote, may hold lines
// that QSettings reads one way and writes another; they must not stop every
// later change from being saved.
void TestSettingsWrite::fileEditedByHandStillTakesWrites()
{
    QFETCH(QByteArray, line);
    {
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nsetupComplete=true\ntheme=light\n\n[controls]\n" + line + "\n");
    }
    QVERIFY(writeSettings({{"theme", "dark"}}));
    const QSettings file(storeFile(), QSettings::IniFormat);
    QCOMPARE(file.value("theme").toString(), QString("dark"));
    QCOMPARE(file.value("setupComplete").toString(), QString("true"));
}

VESMIRA_TEST_MAIN(TestSettingsWrite)
#include "tst_settingswrite.moc"
