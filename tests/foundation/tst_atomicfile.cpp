/*
 * Checks that a file written through AtomicFile or writeFileAtomically holds either its old
 * content or all of the new, whatever happens in between. A write runs open, write as often as
 * needed, then commit; cancel or dropping the object keeps the old file, and a batch ends with
 * finish after its commits. The harder cases refuse chosen system calls, lower the file size
 * limit, or fork a child that is killed while the parent then inspects the folder. Folder listings
 * reveal temporary files left behind.
 */
#include "foundation/atomicfile.h"
#include "support/refusedcalls/refusedcalls.h"
#include "support/testenvironment.h"
#include "support/writefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesmira;

namespace {

// Returns an empty array both for an empty file and for one that cannot be opened. A test that
// must tell the two apart also checks the folder's names.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Written without AtomicFile, which would sweep the folder.
void plant(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY returns from this helper only. The test is marked as failed, but the calling
    // function carries on.
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
}

// Hidden is needed because temporary names start with a dot, and System because Qt otherwise
// leaves out broken links and FIFOs. The list is sorted by name, so expected lists must be in the
// same order.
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
    void killDuringAWriteLeavesNoFileBehind_data();
    void killDuringAWriteLeavesNoFileBehind();
    void writesThroughASymbolicLink_data();
    void writesThroughASymbolicLink();
    void fileSystemWithoutLinksOrNoReplaceRename_data();
    void fileSystemWithoutLinksOrNoReplaceRename();
    void killAtAnyStepLeavesWholeFilesAndNoLeftovers_data();
    void killAtAnyStepLeavesWholeFilesAndNoLeftovers();
    void leftoversGoButNothingElse();
    void aWriteInProgressIsNeverSwept();
};

void TestAtomicFile::writesWholeFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("new file in a new folder") << "a/b/save.srm" << QByteArray("battery");
    QTest::newRow("empty content") << "empty.state" << QByteArray();
    QTest::newRow("large content") << "big.bin" << QByteArray(3 * 1024 * 1024, 'x');
    // 255 bytes is the longest name common Linux file systems take. A temporary name made by
    // adding something to this one would be refused, so the writer has to cope with that.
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
    // The first write has to create the missing folders of "a/b/save.srm" itself; the second then
    // replaces a file that exists, so each row covers both cases.
    QVERIFY2(writeFileAtomically(path, "old", &error), qPrintable(error));
    QVERIFY2(writeFileAtomically(path, bytes, &error), qPrintable(error));
    QCOMPARE(readAll(path), bytes);
    // The target must be the only name in its folder. This also proves that the file exists in the
    // empty row, where reading a missing file would give the same empty content.
    QCOMPARE(namesIn(QFileInfo(path).absolutePath()), QStringList{QFileInfo(path).fileName()});
}

void TestAtomicFile::failureKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("size");
    // 12,000 bytes fit in the buffer of a buffered writer, so only the
    // flush at the end would meet the limit.
    QTest::newRow("small payload over the file-size limit") << "limit" << 12000;
    // This size is far beyond a small write buffer, so the limit is met while data is still being
    // written and not at the final flush.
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
    // Taken after the set-up writes, so that a descriptor kept open by the failing write is the
    // only thing that can change the count.
    const int descriptors = test::openDescriptorCount();

    bool ok = true;
    QString error;
    {
        // The block ends the life of the AtomicFile before the folder and the descriptors are
        // checked, so its clean-up is part of what is tested. The error text has to be fetched
        // inside for the same reason.
        AtomicFile file(path);
        if (fault == "limit") {
            // The limit object exists for this branch alone. Both payloads, 12000 and 300000
            // bytes, are larger than 8192, so neither can be written whole.
            test::FileSizeLimit limit(8192);
            ok = file.open() && file.write(QByteArray(size, 'n')) && file.commit();
        } else if (fault == "readonly") {
            // Read and execute without write lets the folder be listed and entered, but no name
            // can be added, renamed or removed in it.
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            test::ObeyFilePermissions obey;
            ok = file.open() && file.write(QByteArray(size, 'n')) && file.commit();
            // Write permission must return before the test ends, or QTemporaryDir could not remove
            // the file inside. No check stands between the failing write and this line that could
            // skip it.
            QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        } else {
            ok = file.open() && file.write(QByteArray(size, 'n')) && file.commit();
        }
        error = file.errorString();
    }

    QVERIFY(!ok);
    // The message has to name the place that failed, so it must contain the folder's path and not
    // just a general reason.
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
    // The mode is set before open. 0700 has no group or other bits, so the usual umasks, such as
    // 022 or 077, leave it unchanged and the comparison can be exact.
    script.setNewFileMode(0700);
    QVERIFY(script.open() && script.write("#!/bin/sh\n") && script.commit());
    struct stat info
    {
    };
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);

    // A replacement by rename brings in a new file with rights of its own. The old file's 0640
    // must therefore be carried over, or a user's chosen rights would be lost at each save.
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
        // Until commit, the written part must not be visible under the real name: a reader still
        // gets the previous content in full.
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
    // Both abandoned writes, the cancelled one and the one that went out of scope, must have left
    // no second name.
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
    // Declared outside the loop because each AtomicFile gets a pointer to it, and it has to
    // outlive them all until finish.
    AtomicWriteBatch batch;
    for (int i = 0; i < 50; ++i) {
        // Spreads 50 files over three folders that do not exist yet. For i = 7 the path is
        // d1/f7.txt and the content "7".
        AtomicFile file(dir.filePath(QStringLiteral("d%1/f%2.txt").arg(i % 3).arg(i)));
        file.setBatch(&batch);
        QVERIFY(file.open() && file.write(QByteArray::number(i)) && file.commit());
    }
    // finish reports for the batch as a whole, so a commit that returned true is not the last
    // word; this result has to be checked too.
    QVERIFY2(batch.finish(), qPrintable(batch.errorString()));
    for (int i = 0; i < 50; ++i)
        QCOMPARE(readAll(dir.filePath(QStringLiteral("d%1/f%2.txt").arg(i % 3).arg(i))),
                 QByteArray::number(i));
}

void TestAtomicFile::killDuringAWriteLeavesNoFileBehind_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("keepExisting");
    QTest::newRow("replacing a save") << true << false;
    QTest::newRow("a first save") << false << false;
    QTest::newRow("a new file that keeps existing ones") << false << true;
}

// The program may be killed at any point of a save; what it was writing
// must not stay behind as a hidden file nothing ever removes.
void TestAtomicFile::killDuringAWriteLeavesNoFileBehind()
{
    QFETCH(bool, existing);
    QFETCH(bool, keepExisting);
    QTemporaryDir dir;
    const QString path = dir.filePath("slot1.state");
    if (existing)
        QVERIFY(writeFileAtomically(path, "the old state"));
    const QStringList before = namesIn(dir.path());

    // The child works on its own copy of this process. Only the folder on disk is shared, which is
    // where the parent looks for the outcome.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        AtomicFile file(path);
        file.setKeepExisting(keepExisting);
        // The signal comes after 4 MiB were accepted but before commit. SIGKILL cannot be caught,
        // so no destructor or exit handler of the child gets to tidy up. Reaching the _exit below
        // means that open or write failed; it also skips the destructors, among them that of
        // QTemporaryDir, which would delete the folder the parent still needs.
        if (file.open() && file.write(QByteArray(4 << 20, 's')))
            ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // An exit code of 1 instead of the signal would mean that nothing had been written, and the
    // checks below would pass without having tested anything.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, "the write did not get under way");

    QCOMPARE(namesIn(dir.path()), before);
    if (existing)
        QCOMPARE(readAll(path), QByteArray("the old state"));
}

void TestAtomicFile::writesThroughASymbolicLink_data()
{
    QTest::addColumn<QString>("linkTarget"); // relative to the link's folder unless absolute
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("relative link") << "../elsewhere/Game.srm" << true;
    // ABS stands for the temporary folder, whose path is not known while the rows are built; the
    // test replaces it before making the link.
    QTest::newRow("absolute link") << "ABS/elsewhere/Game.srm" << true;
    QTest::newRow("link to a file not written yet") << "../elsewhere/Game.srm" << false;
    QTest::newRow("link to a link") << "../elsewhere/second.srm" << true;
}

// Users move their saves elsewhere and leave a link: a save goes where the
// link points, and the link stays.
void TestAtomicFile::writesThroughASymbolicLink()
{
    QFETCH(QString, linkTarget);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("saves")) && QDir().mkpath(dir.filePath("elsewhere")));
    const QString real = dir.filePath("elsewhere/Game.srm");
    if (targetExists)
        QVERIFY(writeFileAtomically(real, "old battery"));
    // Made in each row, also where the tested link does not use it, so the expected listing of
    // "elsewhere" is the same for all. In the last row the chain is saves/Game.srm, second.srm,
    // then Game.srm.
    QVERIFY(QFile::link("Game.srm", dir.filePath("elsewhere/second.srm")));
    linkTarget.replace("ABS", dir.path());
    const QString link = dir.filePath("saves/Game.srm");
    // symlink stores the text as given. A relative target is thus resolved from the saves folder:
    // ../elsewhere/Game.srm leads from saves to its sibling folder.
    QCOMPARE(::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(link).constData()), 0);

    QString error;
    QVERIFY2(writeFileAtomically(link, "new battery", &error), qPrintable(error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("new battery"));
    // The temporary file must not stay beside the link either, and the real file must not have
    // been doubled there.
    QCOMPARE(namesIn(dir.filePath("saves")), QStringList{"Game.srm"});
    QCOMPARE(namesIn(dir.filePath("elsewhere")), (QStringList{"Game.srm", "second.srm"}));
}

void TestAtomicFile::fileSystemWithoutLinksOrNoReplaceRename_data()
{
    QTest::addColumn<int>("unnamedError"); // 0: unnamed files work
    QTest::addColumn<int>("renameError");
    QTest::addColumn<int>("linkError");
    // The three numbers are the errno values the refused calls report. Different file systems
    // answer differently for the same lack, so the fallback must not hang on a single value.
    QTest::newRow("FAT: no unnamed files, rename flags or links") << EOPNOTSUPP << EINVAL << EPERM;
    QTest::newRow("FUSE: nothing of the three") << EISDIR << ENOSYS << EOPNOTSUPP;
    QTest::newRow("unnamed files that cannot be linked") << 0 << EINVAL << EPERM;
}

// File systems that lack the calls a safe write prefers still take every
// write, and still never replace a file that must be kept.
void TestAtomicFile::fileSystemWithoutLinksOrNoReplaceRename()
{
    QFETCH(int, unnamedError);
    QFETCH(int, renameError);
    QFETCH(int, linkError);
    QTemporaryDir dir;
    const QString kept = dir.filePath("roms/nes/Kept.nes");
    QVERIFY(writeFileAtomically(kept, "the user's file"));
    const QString fresh = dir.filePath("roms/nes/Fresh.nes");
    const QString state = dir.filePath("states/slot1.state");
    QVERIFY(writeFileAtomically(state, "old state"));
    const int descriptors = test::openDescriptorCount();

    // Declared after the set-up, so "Kept.nes" and the old state are written with the normal
    // calls. The object lives to the end of the function, which puts each write below under the
    // refusal.
    test::RefusedCalls refused{{VesmiraUnnamedFile, unnamedError},
                               {VesmiraNoReplaceRename, renameError},
                               {VesmiraHardLink, linkError}};
    // Writes a file that must not replace another one and passes the system error out, because the
    // caller has to see the reason after the AtomicFile is gone.
    const auto writeKept = [](const QString& path, const QByteArray& bytes, int* err) {
        AtomicFile file(path);
        file.setKeepExisting(true);
        file.setNewFileMode(0640);
        const bool ok = file.open() && file.write(bytes) && file.commit();
        *err = file.systemError();
        return ok;
    };
    int err = 0;
    QVERIFY(writeKept(fresh, QByteArray(300000, 'r'), &err));
    QCOMPARE(readAll(fresh), QByteArray(300000, 'r'));
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    // The umask can only be read by setting it, so it is set to 0 and put back at once. A
    // requested 0640 stays 0640 under a umask of 022 and becomes 0600 under 077.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(info.st_mode & 0777, 0640u & ~mask);

    QVERIFY(!writeKept(kept, "an import of the same name", &err));
    // The caller must be able to tell a name already taken from other failures, even when the file
    // system cannot do the no-replace rename itself.
    QCOMPARE(err, EEXIST);
    QCOMPARE(readAll(kept), QByteArray("the user's file"));

    QString error;
    QVERIFY2(writeFileAtomically(state, "new state", &error), qPrintable(error));
    QCOMPARE(readAll(state), QByteArray("new state"));

    AtomicWriteBatch batch;
    AtomicFile batched(dir.filePath("roms/gb/Batched.gb"));
    batched.setBatch(&batch);
    batched.setKeepExisting(true);
    QVERIFY(batched.open() && batched.write("in a batch") && batched.commit());
    QVERIFY2(batch.finish(), qPrintable(batch.errorString()));
    QCOMPARE(readAll(dir.filePath("roms/gb/Batched.gb")), QByteArray("in a batch"));

    QCOMPARE(namesIn(dir.filePath("roms/nes")), (QStringList{"Fresh.nes", "Kept.nes"}));
    QCOMPARE(namesIn(dir.filePath("states")), QStringList{"slot1.state"});
    // The fallbacks open files in more than one way, the failed write included, and none of them
    // may keep a descriptor.
    QCOMPARE(test::openDescriptorCount(), descriptors);
}

void TestAtomicFile::killAtAnyStepLeavesWholeFilesAndNoLeftovers_data()
{
    QTest::addColumn<bool>("withoutLinks"); // FAT, exFAT: no link(), no no-replace rename
    QTest::addColumn<bool>("unnamedFiles");
    QTest::addColumn<bool>("keepExisting");
    QTest::addColumn<int>("killedAt"); // the call the kill comes at
    QTest::addColumn<int>("passing");  // calls of that kind let through first
    QTest::newRow("replacing, killed before the rename") << false << true << false << int(VesmiraRename) << 0;
    QTest::newRow("replacing without links, killed while writing")
        << true << false << false << int(VesmiraWrite) << 0;
    QTest::newRow("replacing without links, killed before the rename")
        << true << false << false << int(VesmiraRename) << 0;
    QTest::newRow("keeping without links, killed at the rename")
        << true << false << true << int(VesmiraRename) << 0;
    // The count of calls let through moves the kill along the copying: with 1 passing the second
    // write is hit, with 3 the fourth.
    for (int passing = 1; passing <= 3; ++passing) {
        QTest::addRow("keeping without links, killed at write %d", passing + 1)
            << true << false << true << int(VesmiraWrite) << passing;
        QTest::addRow("keeping, unnamed but not linkable, killed at write %d", passing + 1)
            << true << true << true << int(VesmiraWrite) << passing;
    }
}

// Wherever a kill comes, the file's name holds the old data, all the new
// data, or (a new file kept beside others) nothing; and what the killed write
// left behind goes at the next run's first write into the folder, while
// files that merely look alike stay.
void TestAtomicFile::killAtAnyStepLeavesWholeFilesAndNoLeftovers()
{
    QFETCH(bool, withoutLinks);
    QFETCH(bool, unnamedFiles);
    QFETCH(bool, keepExisting);
    QFETCH(int, killedAt);
    QFETCH(int, passing);
    QTemporaryDir dir;
    const QString path = dir.filePath("slot1.state");
    const QByteArray fresh(3 << 20, 'n');
    // Not written through AtomicFile: this process has not written into the
    // folder yet, as a run after the killed one would not have.
    if (!keepExisting)
        plant(path, "the old state");
    // Each differs from a temporary name in one point: another word after the name, seven
    // characters at the end instead of eight, or no leading dot.
    const QStringList lookalikes{".slot1.state.backup1", ".slot1.state.vesmira-1234567",
                                 "slot1.state.vesmira-abcdefgh"};
    for (const QString& name : lookalikes)
        plant(dir.filePath(name), "the user's own");
    // This name fits the pattern fully, but it belongs to a folder, and folders must stay.
    QVERIFY(QDir().mkpath(dir.filePath(".slot1.state.vesmira-abcdefgh")));

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // An error of 0 leaves the call working. The refusals are set up in the child, so the
        // parent's later write runs with the normal calls.
        test::RefusedCalls refused{{VesmiraUnnamedFile, unnamedFiles ? 0 : EOPNOTSUPP},
                                   {VesmiraNoReplaceRename, withoutLinks ? EINVAL : 0},
                                   {VesmiraHardLink, withoutLinks ? EPERM : 0}};
        // The negative value asks for a signal instead of an error: the child is killed at this
        // kind of call once the given number has passed.
        vesmira_refuse_call_after(killedAt, -SIGKILL, passing);
        AtomicFile file(path);
        file.setKeepExisting(keepExisting);
        const bool ok = file.open() && file.write(fresh) && file.commit();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A normal exit with 0 is accepted as well, for a write that finishes with fewer calls than
    // the row lets through. Exit code 1, a write that failed without being killed, is not.
    QVERIFY(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
    const QByteArray left = readAll(path);
    if (keepExisting) {
        // Empty covers a missing file and one that has just its name so far. A size between 0 and
        // 3 MiB means that a part of the data was left under the real name.
        QVERIFY2(left.isEmpty() || left == fresh, qPrintable(QString::number(left.size())));
        // Whatever has the name has the rights the whole file would have
        // had, which a later write over it keeps.
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // The wider mask also catches special bits left over from an unfinished write. With a
            // umask of 022 the rights must be exactly 0644.
            QCOMPARE(info.st_mode & 07777, 0666u & ~mask);
        }
    } else
        QVERIFY2(left == "the old state" || left == fresh, qPrintable(QString::number(left.size())));

    // A write to another name in the same folder has to sweep what the child left, since
    // slot1.state may never be written again.
    QVERIFY(writeFileAtomically(dir.filePath("other.state"), "next run"));
    QStringList expected = lookalikes + QStringList{".slot1.state.vesmira-abcdefgh", "other.state"};
    // Where existing files are kept, the kill may have come before the name appeared, so it is
    // expected only if it is there.
    if (QFileInfo::exists(path))
        expected << "slot1.state";
    expected.sort();
    QCOMPARE(namesIn(dir.path()), expected);
}

// The names this program gives its temporary files, and those Qt's writers
// derive from them, are taken away; a name only like them is someone else's.
void TestAtomicFile::leftoversGoButNothingElse()
{
    QTemporaryDir dir;
    // The names have a leading dot, the target's name, ".vesmira-" and eight letters or digits.
    // After that only ".lock" or a dot and six more characters may follow.
    const QStringList ours{".Vesmira.conf.vesmira-a1B2c3D4", ".Vesmira.conf.vesmira-a1B2c3D4.lock",
                           ".Vesmira.conf.vesmira-a1B2c3D4.Xy12Zw", ".Game (USA).gba.vesmira-00000000",
                           ".a.vesmira-zzzzzzzz"};
    // Each of these misses the pattern in one way, for example seven or nine characters at the
    // end, the suffix .bak, a hyphen among the eight, or nothing before ".vesmira-".
    const QStringList others{".Vesmira.conf.backup1",           ".Vesmira.conf.vesmira-a1B2c3D",
                             ".Vesmira.conf.vesmira-a1B2c3D4x", ".Vesmira.conf.vesmira-a1B2c3D4.bak",
                             ".Vesmira.conf.vesmira-a1B2-3D4",  ".vesmira-a1B2c3D4",
                             "Vesmira.conf.vesmira-a1B2c3D4",   "Vesmira.conf"};
    for (const QString& name : ours + others)
        plant(dir.filePath(name), "x");
    // The name fits, but it is a symbolic link. It has to stay, and so must the file it points to.
    QVERIFY(QFile::link(dir.filePath("Vesmira.conf"), dir.filePath(".link.vesmira-a1B2c3D4")));

    QVERIFY(writeFileAtomically(dir.filePath("Vesmira.conf"), "new"));
    QStringList expected = others + QStringList{".link.vesmira-a1B2c3D4"};
    expected.sort();
    QCOMPARE(namesIn(dir.path()), expected);
    QCOMPARE(readAll(dir.filePath("Vesmira.conf")), QByteArray("new"));
}

// A write under way in a folder keeps its temporary file while another
// write sweeps that folder (here reached by another path).
void TestAtomicFile::aWriteInProgressIsNeverSwept()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("states")));
    QVERIFY(QFile::link(dir.filePath("states"), dir.filePath("alias")));
    // With unnamed files refused, the write under way has a visible temporary name. Otherwise
    // there would be nothing in the folder that a sweep could take.
    test::RefusedCalls refused{{VesmiraUnnamedFile, EOPNOTSUPP}};
    AtomicFile slow(dir.filePath("states/slot1.state"));
    QVERIFY(slow.open() && slow.write("first half, "));
    // The one name is the temporary file; slot1.state does not exist before commit.
    QCOMPARE(namesIn(dir.filePath("states")).size(), 1);

    // The path goes through the link "alias", so comparing path texts would not show that this is
    // the folder of the open write. The sweep has to recognise it all the same.
    QVERIFY(writeFileAtomically(dir.filePath("alias/slot2.state"), "another"));
    // If the sweep had taken the temporary file, this commit would have nothing left to put in
    // place.
    QVERIFY(slow.write("second half") && slow.commit());
    QCOMPARE(readAll(dir.filePath("states/slot1.state")), QByteArray("first half, second half"));
    QCOMPARE(namesIn(dir.filePath("states")), (QStringList{"slot1.state", "slot2.state"}));
}

VESMIRA_TEST_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
