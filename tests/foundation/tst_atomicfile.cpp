#include "foundation/atomicfile.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace vesmira;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDir::Name);
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void writesWholeFile_data();
    void writesWholeFile();
    void failureKeepsTheOldFile_data();
    void failureKeepsTheOldFile();
    void replacedFileKeepsItsRights();
    void streamedWriteAndCancel();
    void batchWritesEveryFile();
};

void TestAtomicFile::writesWholeFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("new file in a new folder") << "a/b/save.srm" << QByteArray("battery");
    QTest::newRow("empty content") << "empty.state" << QByteArray();
    QTest::newRow("large content") << "big.bin" << QByteArray(3 * 1024 * 1024, 'x');
    QTest::newRow("name at the length limit") << QString(255, 'n') << QByteArray("long");
    QTest::newRow("blanks and quotes") << "Game 'A' \"B\".srm" << QByteArray("q");
}

void TestAtomicFile::writesWholeFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QString error;
    QVERIFY2(writeFileAtomically(path, "old", &error), qPrintable(error));
    QVERIFY2(writeFileAtomically(path, bytes, &error), qPrintable(error));
    QCOMPARE(readAll(path), bytes);
    QCOMPARE(namesIn(QFileInfo(path).absolutePath()), QStringList{QFileInfo(path).fileName()});
}

void TestAtomicFile::failureKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("size");
    // 12,000 bytes fit in the buffer of a buffered writer, so only the
    // flush at the end would meet the limit.
    QTest::newRow("small payload over the file-size limit") << "limit" << 12000;
    QTest::newRow("large payload over the file-size limit") << "limit" << 300000;
    QTest::newRow("read-only folder") << "readonly" << 100;
    QTest::newRow("a folder has the name") << "folder" << 100;
}

void TestAtomicFile::failureKeepsTheOldFile()
{
    QFETCH(QString, fault);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("slot1.state");
    if (fault == "folder")
        QVERIFY(QDir().mkpath(path + "/inside"));
    else
        QVERIFY(writeFileAtomically(path, "the old state"));
    const QStringList before = namesIn(dir.path());
    const int descriptors = test::openDescriptorCount();

    bool ok = true;
    QString error;
    {
        AtomicFile file(path);
        if (fault == "limit") {
            test::FileSizeLimit limit(8192);
            ok = file.open() && file.write(QByteArray(size, 'n')) && file.commit();
        } else if (fault == "readonly") {
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            test::ObeyFilePermissions obey;
            ok = file.open() && file.write(QByteArray(size, 'n')) && file.commit();
            QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            ok = file.open() && file.write(QByteArray(size, 'n')) && file.commit();
        }
        error = file.errorString();
    }

    QVERIFY(!ok);
    QVERIFY2(!error.isEmpty() && error.contains(dir.path()), qPrintable(error));
    QCOMPARE(namesIn(dir.path()), before);
    if (fault == "folder")
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(readAll(path), QByteArray("the old state"));
    QCOMPARE(test::openDescriptorCount(), descriptors);
}

void TestAtomicFile::replacedFileKeepsItsRights()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("apply.sh");
    AtomicFile script(path);
    script.setNewFileMode(0700);
    QVERIFY(script.open() && script.write("#!/bin/sh\n") && script.commit());
    struct stat info
    {
    };
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);

    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0640) == 0);
    QVERIFY(writeFileAtomically(path, "again"));
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0640u);
}

void TestAtomicFile::streamedWriteAndCancel()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("update.zip");
    QVERIFY(writeFileAtomically(path, "previous"));
    {
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("part one, "));
        QCOMPARE(readAll(path), QByteArray("previous"));
        file.cancel();
    }
    QCOMPARE(readAll(path), QByteArray("previous"));
    {
        AtomicFile file(path);
        QVERIFY(file.open());
        QVERIFY(file.write("part one, "));
        // Going out of scope without commit drops the write.
    }
    QCOMPARE(namesIn(dir.path()), QStringList{"update.zip"});
    AtomicFile file(path);
    QVERIFY(file.open() && file.write("part one, ") && file.write("part two"));
    QVERIFY(file.commit());
    QCOMPARE(readAll(path), QByteArray("part one, part two"));
    QVERIFY(!file.commit()); // nothing left to commit
}

void TestAtomicFile::batchWritesEveryFile()
{
    QTemporaryDir dir;
    AtomicWriteBatch batch;
    for (int i = 0; i < 50; ++i) {
        AtomicFile file(dir.filePath(QStringLiteral("d%1/f%2.txt").arg(i % 3).arg(i)));
        file.setBatch(&batch);
        QVERIFY(file.open() && file.write(QByteArray::number(i)) && file.commit());
    }
    QVERIFY2(batch.finish(), qPrintable(batch.errorString()));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(readAll(dir.filePath(QStringLiteral("d%1/f%2.txt").arg(i % 3).arg(i))),
                 QByteArray::number(i));
}

VESMIRA_TEST_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
