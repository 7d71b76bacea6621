#include "foundation/format.h"
#include "support/testenvironment.h"

using namespace vesmira;

class TestFormat : public QObject
{
    Q_OBJECT
private slots:
    void fileSize_data();
    void fileSize();
    void regionFromTitle_data();
    void regionFromTitle();
    void shortDateShowsStoredUtcInLocalTime();
};

void TestFormat::fileSize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "0 B";
    QTest::newRow("below a kibibyte") << qint64(1023) << "1023 B";
    QTest::newRow("one kibibyte") << qint64(1024) << "1 KB";
    QTest::newRow("rounds kibibytes") << qint64(1536 + 1) << "2 KB";
    QTest::newRow("one byte below a mebibyte") << qint64(1048575) << "1024 KB";
    QTest::newRow("one mebibyte") << qint64(1048576) << "1.0 MB";
    QTest::newRow("one and a half mebibytes") << qint64(1572864) << "1.5 MB";
    QTest::newRow("two gibibytes") << qint64(2147483648LL) << "2048.0 MB";
    QTest::newRow("negative") << qint64(-5) << "-5 B";
    QTest::newRow("large negative") << qint64(-5000000) << "-5000000 B";
}

void TestFormat::fileSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    // Whatever the user's locale, the numbers are written in C format.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(format::fileSize(bytes), expected);
    QLocale::setDefault(QLocale::system());
}

void TestFormat::regionFromTitle_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("usa") << "Metroid (USA)"
                         << "USA";
    QTest::newRow("lower case tag") << "metroid (usa)"
                                    << "USA";
    QTest::newRow("short usa") << "Contra (U) [!]"
                               << "USA";
    QTest::newRow("europe") << "Tetris (Europe) (Rev 1)"
                            << "Europe";
    QTest::newRow("short europe") << "Tetris (E)"
                                  << "Europe";
    QTest::newRow("japan") << "Zelda no Densetsu (Japan)"
                           << "Japan";
    QTest::newRow("short japan") << "Mother (J)"
                                 << "Japan";
    QTest::newRow("world") << "Pac-Man (World)"
                           << "World";
    QTest::newRow("usa wins over japan") << "Game (Japan) (USA)"
                                         << "USA";
    QTest::newRow("combined tag") << "Game (USA, Europe)"
                                  << "";
    QTest::newRow("no tag") << "Homebrew Game"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFormat::regionFromTitle()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(format::regionFromTitle(title), expected);
}

void TestFormat::shortDateShowsStoredUtcInLocalTime()
{
    QCOMPARE(format::shortDate(QDateTime()), QString());

    // The test runs in Tokyo time (UTC+9, no daylight saving) with an
    // American English locale: 23:30 UTC on 2 January is 08:30 on 3 January.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime stored(QDate(2024, 1, 2), QTime(23, 30), Qt::UTC);
    const QString shown = format::shortDate(stored);
    QLocale::setDefault(QLocale::system());
    QVERIFY2(shown.startsWith("1/3/24") && shown.contains("8:30"), qPrintable(shown));
}

VESMIRA_TEST_MAIN(TestFormat)
#include "tst_format.moc"
