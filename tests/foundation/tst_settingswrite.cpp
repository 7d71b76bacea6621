#include "foundation/appidentity.h"
#include "foundation/settingswrite.h"
#include "support/refusedcalls/refusedcalls.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesmira;

namespace {

QString storeFile()
{
    return QSettings(appidentity::organization(), appidentity::application()).fileName();
}

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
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
    // First: a run removes leftovers from a folder at its first write there.
    void killedWritesLeaveNothingBehind();
    void settingsDoNotNeedTheTemporaryFolder();
    void aWriteSyncsOnlyTheNewFileAndItsFolder();
    void failureNamesItsCauseOnlyWhenKnown_data();
    void failureNamesItsCauseOnlyWhenKnown();
    void failedWriteKeepsTheWholeFile();
    void changesThatFailedHoldForTheRun();
    void valuesReadBackAsWritten_data();
    void valuesReadBackAsWritten();
    void everyStoreOfTheProcessSeesAWrite();
    void fileEditedByHandStillTakesWrites_data();
    void fileEditedByHandStillTakesWrites();
    void fileKeepsItsPlaceAndRights_data();
    void fileKeepsItsPlaceAndRights();
};

void TestSettingsWrite::init()
{
    QFile::remove(storeFile());
    QSettings(appidentity::organization(), appidentity::application()).sync();
}

// Killed at any rename or write of a settings write, the program leaves the
// settings file old or new but whole; whatever the kills left goes at the
// next run's first write, in the settings folder and in the temporary one.
void TestSettingsWrite::killedWritesLeaveNothingBehind()
{
    QTemporaryDir temporaryFolder;
    const QByteArray savedTemporaryFolder = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    const QString folder = QFileInfo(storeFile()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    {
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\ntheme=light\n");
    }
    int killed = 0;
    bool leftSomething = false;
    for (const bool unnamedFiles : {true, false}) {
        for (const auto call : {VesmiraRename, VesmiraWrite, VesmiraFileSync}) {
            for (int passing = 0; passing < 4; ++passing) {
                const pid_t child = fork();
                QVERIFY(child >= 0);
                if (child == 0) {
                    test::RefusedCalls refused{{VesmiraUnnamedFile, unnamedFiles ? 0 : EOPNOTSUPP}};
                    vesmira_refuse_call_after(call, -SIGKILL, passing);
                    ::_exit(writeSettings(setUpStore()) ? 0 : 1);
                }
                int status = 0;
                QCOMPARE(::waitpid(child, &status, 0), child);
                QVERIFY(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
                killed += WIFSIGNALED(status);
                leftSomething = leftSomething || namesIn(folder).size() > 1;
                // Under a new name QSettings parses the file instead of
                // trusting what it read before.
                const QString copy =
                    QStringLiteral("%1.%2.%3").arg(storeFile()).arg(unnamedFiles).arg(passing) +
                    QString::number(call);
                QVERIFY(QFile::copy(storeFile(), copy));
                const qsizetype keys = QSettings(copy, QSettings::IniFormat).allKeys().size();
                QVERIFY2(keys == 1 || keys == 402, qPrintable(QString::number(keys)));
                QFile::remove(copy);
            }
        }
    }
    QVERIFY2(killed >= 10, qPrintable(QString::number(killed)));
    QVERIFY(leftSomething);

    QVERIFY(writeSettings({{"theme", "dark"}}));
    QCOMPARE(namesIn(folder), QStringList{QFileInfo(storeFile()).fileName()});
    QCOMPARE(namesIn(temporaryFolder.path()), QStringList());
    qputenv("TMPDIR", savedTemporaryFolder);
}

// A temporary folder that cannot be written (full, or not a folder at all)
// is no reason for settings not to be saved.
void TestSettingsWrite::settingsDoNotNeedTheTemporaryFolder()
{
    QTemporaryDir dir;
    const QString notAFolder = dir.filePath("file");
    QFile(notAFolder).open(QIODevice::WriteOnly);
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(notAFolder));
    const bool written = writeSettings(setUpStore());
    qputenv("TMPDIR", saved);
    QVERIFY(written);
    QCOMPARE(QSettings(appidentity::organization(), appidentity::application()).allKeys().size(), 402);
}

// A settings write (a step of a slider) waits for the disk only for the new
// file and its folder: the copy read back costs no sync of its own.
void TestSettingsWrite::aWriteSyncsOnlyTheNewFileAndItsFolder()
{
    QVERIFY(writeSettings(setUpStore()));
    const long before = vesmira_main_thread_syncs();
    QVERIFY(writeSettings({{"coverSize", 0.7}}));
    const long syncs = vesmira_main_thread_syncs() - before;
    // QSettings syncs the lock file it writes beside a file, then the file.
    QVERIFY2(syncs <= 3, qPrintable(QString::number(syncs)));
}

void TestSettingsWrite::failureNamesItsCauseOnlyWhenKnown_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder that refuses writes") << "readonly" << QString::fromLocal8Bit(strerror(EACCES));
    QTest::newRow("file-size limit") << "limit" << QString::fromLocal8Bit(strerror(EFBIG));
    // QSettings removes what it could not write whole, so the disk has room
    // again, if not for the file, by the time it reports the failure.
    QTest::newRow("full disk") << "full" << QString("the disk is full");
}

// The message says why the settings were not saved where the system says
// so, and guesses at no cause (a full disk) where it does not.
void TestSettingsWrite::failureNamesItsCauseOnlyWhenKnown()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    QVERIFY(writeSettings(setUpStore()));
    QSignalSpy told(&SettingsWriteFailures::instance(), &SettingsWriteFailures::failed);
    const QString folder = QFileInfo(storeFile()).absolutePath();
    bool written = true;
    if (fault == "readonly") {
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        test::ObeyFilePermissions obey;
        written = writeSettings({{"theme", "dark"}});
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    } else if (fault == "full") {
        test::RefusedCalls refused{{VesmiraWrite, ENOSPC}};
        written = writeSettings({{"theme", "dark"}});
    } else {
        test::FileSizeLimit limit(2048);
        written = writeSettings({{"theme", "dark"}});
    }
    QVERIFY(!written);
    QCOMPARE(told.count(), 1);
    const QString message = told.first().first().toString();
    QVERIFY2(message.contains("disk") == (fault == "full"), qPrintable(message));
    QVERIFY2(message.contains(cause), qPrintable(message));
    QVERIFY(writeSettings({{"theme", "light"}}));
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
    QTest::addColumn<QByteArray>("lines"); // after "theme=light" in [General]
    QTest::newRow("doubled backslashes in a key") << QByteArray("\n[controls]\nkeyboard\\\\nes\\\\0=Z");
    QTest::newRow("line without a value") << QByteArray("\n[controls]\norphan");
    QTest::newRow("unknown variant") << QByteArray("\n[controls]\nodd=@Variant(\\0\\0\\0\\x7f)");
    QTest::newRow("blank key") << QByteArray(" =1");
    QTest::newRow("no key at all") << QByteArray("=1");
    QTest::newRow("a value and a section of one name, with a blank key") << QByteArray("x=1\n\n[x]\n=2");
}

// A settings file its user edited, or an older program wrote, may hold lines
// that QSettings reads one way and writes another; they must not stop every
// later change from being saved.
void TestSettingsWrite::fileEditedByHandStillTakesWrites()
{
    QFETCH(QByteArray, lines);
    {
        QFile file(storeFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nsetupComplete=true\ntheme=light\n" + lines + "\n");
    }
    QSignalSpy told(&SettingsWriteFailures::instance(), &SettingsWriteFailures::failed);
    QVERIFY(writeSettings({{"theme", "dark"}}));
    QVERIFY(writeSettings({{"volume", 40}}));
    QCOMPARE(told.count(), 0);
    const QSettings file(storeFile(), QSettings::IniFormat);
    QCOMPARE(file.value("theme").toString(), QString("dark"));
    QCOMPARE(file.value("volume").toString(), QString("40"));
    QCOMPARE(file.value("setupComplete").toString(), QString("true"));
}

void TestSettingsWrite::fileKeepsItsPlaceAndRights_data()
{
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("mode");
    QTest::newRow("rights of its own") << false << 0600;
    // As dotfile managers set it up.
    QTest::newRow("a link into another folder") << true << 0640;
}

// A write replaces the file where it lies, with the rights it had: a link
// stays a link and the file it points to takes the write.
void TestSettingsWrite::fileKeepsItsPlaceAndRights()
{
    QFETCH(bool, linked);
    QFETCH(int, mode);
    QVERIFY(writeSettings(setUpStore()));
    QTemporaryDir dotfiles;
    QString file = storeFile();
    if (linked) {
        file = dotfiles.filePath("vesmira.conf");
        QVERIFY(QFile::rename(storeFile(), file));
        QVERIFY(QFile::link(file, storeFile()));
    }
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(mode)), 0);
    QSignalSpy told(&SettingsWriteFailures::instance(), &SettingsWriteFailures::failed);
    QVERIFY(writeSettings({{"theme", "dark"}}));
    QCOMPARE(told.count(), 0);
    QCOMPARE(QFileInfo(storeFile()).isSymLink(), linked);
    QVERIFY(readAll(file).contains("theme=dark"));
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(mode, 8));
    if (linked)
        QCOMPARE(namesIn(dotfiles.path()), QStringList{"vesmira.conf"});
}

VESMIRA_TEST_MAIN(TestSettingsWrite)
#include "tst_settingswrite.moc"
