/*
 * Tests the text built by desktopEntryText() and the files left by installStartMenuShortcut() by
 * reading both back as a launcher would. Each entry must first satisfy desktop-file-validate;
 * readEntry() then undoes the string escapes of its values, and execArguments() undoes the quoting
 * of Exec. That order matters, since a backslash in a path passes through both layers: four in the
 * file become two and then one. The resulting argument list must hold the program path and nothing
 * else.
 */
#include "foundation/desktopentry.h"
#include "foundation/shortcut.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace vesmira;

namespace {

// The desktop entry format's string escapes, read back.
QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // The escaped character is consumed here, so it cannot start an escape of its own: two
        // backslashes and an s give one backslash and an s, not a backslash and a blank.
        const QChar next = value[++i];
        out += next == 's'   ? QChar(' ')
               : next == 'n' ? QChar('\n')
               : next == 't' ? QChar('\t')
               : next == 'r' ? QChar('\r')
                             : next;
    }
    return out;
}

// Splits an unescaped Exec value into arguments as a launcher does.
QStringList execArguments(const QString& exec)
{
    QStringList args;
    QString current;
    bool quoted = false;
    // Kept apart from current so that a pair of quotes with nothing between them still counts as
    // an argument, an empty one.
    bool inArgument = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Inside quotes a blank is ordinary text, a backslash hands over the next character
        // unchanged and a doubled percent sign becomes one, so "100%% done" reads as 100% done.
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = inArgument = true;
        } else if (c == ' ') {
            if (inArgument)
                args.append(std::exchange(current, {}));
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        args.append(current);
    return args;
}

// Splits at the first equals sign, so values may contain more of them; lines without one, such as
// the group header, are skipped. A file that cannot be opened gives an empty map, which the
// callers notice as missing values.
QMap<QString, QString> readEntry(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            keys.insert(line.left(eq), unescapeValue(line.mid(eq + 1)));
    }
    return keys;
}

// Returns an empty string for an accepted entry and otherwise the text to show with the failed
// check.
QString validate(const QString& path)
{
    QProcess validator;
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start("desktop-file-validate", {path});
    if (!validator.waitForFinished(30000))
        return "desktop-file-validate did not run: " + validator.errorString();
    const QString output = QString::fromUtf8(validator.readAll());
    // The word error in the output rejects the entry even when the exit code is 0.
    return validator.exitCode() == 0 && !output.contains("error") ? QString() : output;
}

} // namespace

class TestShortcut : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void entryQuotesAnyProgramPath_data();
    void entryQuotesAnyProgramPath();
    void installsEntryAndIcon();
};

void TestShortcut::initTestCase()
{
    // Skipping here skips the whole class, since Qt Test runs no test function after a skip in
    // initTestCase().
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        QSKIP("desktop-file-validate is not installed (desktop-file-utils)");
}

void TestShortcut::entryQuotesAnyProgramPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("plain") << "/opt/vesmira/Vesmira";
    QTest::newRow("spaces") << "/home/ann/My Games/Vesmira App/Vesmira";
    QTest::newRow("quotes") << "/tmp/ann's \"best\" games/Vesmira";
    QTest::newRow("percent") << "/tmp/100% done/%f %u/Vesmira";
    QTest::newRow("shell characters") << "/tmp/$HOME/`id`/a;b|c&d>e<f*g?h#(i)~/Vesmira";
    QTest::newRow("backslashes") << "/tmp/back\\slash\\\\double/Vesmira";
    QTest::newRow("leading blank folder") << "/tmp/ lead/Vesmira";
    QTest::newRow("non-ASCII") << QString::fromUtf8("/home/zoë/ゲーム/Vesmira");
}

void TestShortcut::entryQuotesAnyProgramPath()
{
    QFETCH(QString, program);
    const QString dir = program.left(program.lastIndexOf('/'));
    QTemporaryDir work;
    const QString path = work.filePath("com.vesmira.app.desktop");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(desktopEntryText(program, dir, dir + "/icon.png").toUtf8());
    // Closing flushes the text before the validator, a separate process, reads the file.
    file.close();

    const QString problems = validate(path);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const auto keys = readEntry(path);
    QCOMPARE(execArguments(keys.value("Exec")), QStringList{program});
    QCOMPARE(keys.value("Path"), dir);
    QCOMPARE(keys.value("Icon"), dir + "/icon.png");
    QCOMPARE(keys.value("Name"), QStringLiteral("Vesmira"));
    QCOMPARE(keys.value("Type"), QStringLiteral("Application"));
}

void TestShortcut::installsEntryAndIcon()
{
    // A single colour makes the icon recognisable after the install, whatever size it is stored
    // in.
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(red)));

    const QString applications = test::testRoot() + "/data/applications";
    const QString entry = applications + "/com.vesmira.app.desktop";
    QVERIFY(installStartMenuShortcut());
    QVERIFY(installStartMenuShortcut()); // replaces the first one

    // Hidden files are listed too, so a temporary file left by either install would fail this.
    QCOMPARE(QDir(applications).entryList(QDir::Files | QDir::Hidden),
             QStringList{"com.vesmira.app.desktop"});
    const QString problems = validate(entry);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const auto keys = readEntry(entry);
    QCOMPARE(execArguments(keys.value("Exec")), QStringList{QCoreApplication::applicationFilePath()});
    QCOMPARE(keys.value("Path"), QCoreApplication::applicationDirPath());

    const QString iconPath = keys.value("Icon");
    QVERIFY2(iconPath.endsWith(".png") && iconPath.startsWith(test::testRoot()), qPrintable(iconPath));
    QFile iconFile(iconPath);
    QVERIFY(iconFile.open(QIODevice::ReadOnly));
    QVERIFY(iconFile.read(8).startsWith("\x89PNG"));
    const QImage icon(iconPath);
    QVERIFY(!icon.isNull());
    QCOMPARE(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::red));
}

VESMIRA_TEST_MAIN(TestShortcut)
#include "tst_shortcut.moc"
