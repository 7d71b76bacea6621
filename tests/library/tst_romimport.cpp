/*
 * Checks how ROM files are copied into a library sorted by system: which files a game brings
 * along, which names are refused, what is reported, and what is left after a full disk, a failed
 * sync or a kill. Tests write small source files, call the copy of one file, the import of a
 * folder or the importer object, and then read back the return value, the list of problems and the
 * files on disk. One temporary folder lasts for the whole run and tests are run in the order they
 * stand, so some rely on files that earlier ones made.
 */
#include "library/discfiles.h"
#include "library/folderwalk.h"
#include "library/romimport.h"
#include "libraryfixtures.h"
#include "tests/support/refusedcalls/refusedcalls.h"
#include "tests/support/testenvironment.h"
#include "tests/support/writefaults.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

using namespace vesmira;
using vesmira::test::writeFile;

namespace {

// Tells which of some files were opened while it watched, by anyone.
class OpenWatch
{
public:
    // A non-blocking descriptor lets opened() stop when no events are left instead of waiting for
    // more.
    explicit OpenWatch(const QStringList& files) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Maps each watch descriptor to its file. A watch that cannot be set returns -1 and leaves
        // that key behind, which watching() looks for.
        for (const QString& file : files)
            m_files.insert(::inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN), file);
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // Ask this before trusting an empty result from opened(): without working watches that list
    // would be empty too.
    bool watching() const { return m_fd >= 0 && !m_files.contains(-1); }
    // Takes the events out of the kernel's queue, so a second call reports only what was opened
    // since. Although const, it uses them up. A queue that overflowed sends descriptor -1, which
    // adds an empty name, so lost events do not pass for no events.
    QStringList opened() const
    {
        QStringList files;
        // Aligned because the event headers are read in place from this buffer.
        alignas(inotify_event) char buffer[4096];
        // Ends on -1, which is what a non-blocking read gives when the queue is empty.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (!files.contains(m_files.value(event->wd)))
                    files << m_files.value(event->wd);
                // Events vary in size: the header is followed by len bytes of name. Stepping by
                // the header alone would misread the next event.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return files;
    }

private:
    int m_fd;
    QHash<int, QString> m_files;
};

} // namespace

// m_dir is shared, so a folder such as "lib" fills up as the tests run. A test that lists a whole
// folder needs one that no earlier test has written to.
class TestRomImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // A file that is missing or cannot be opened reads as empty. Where the difference matters, a
    // test has to check for existence as well.
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Keeps the twelve permission bits and drops the file type. A failed stat gives 0.
    static mode_t modeOf(const QString& file)
    {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

private slots:
    void copiesIntoSystemFolder()
    {
        const QString source = writeFile(path("in/Game (USA).sfc"), "snes rom");
        const QString target = copyRomIntoLibrary(source, path("lib"));
        QCOMPARE(target, path("lib/snes/Game (USA).sfc"));
        QCOMPARE(contents(target), QByteArray("snes rom"));
        QVERIFY(QFile::exists(source));
        // No temporary copy is left behind beside it.
        QCOMPARE(QDir(path("lib/snes")).entryList(QDir::Files | QDir::Hidden), QStringList("Game (USA).sfc"));
    }

    // The sheet brings Game.bin, which it names, and GAME.SUB, which shares its base name in
    // another case. "Game (Track 2).bin" is neither named nor of the same base name, so it stays
    // behind.
    void cueBringsItsTracks()
    {
        writeFile(path("disc/Game.cue"), "FILE \"Game.bin\" BINARY\n  TRACK 01 MODE2/2352\n");
        writeFile(path("disc/Game.bin"), "track");
        writeFile(path("disc/GAME.SUB"), "sub");
        writeFile(path("disc/Game (Track 2).bin"), "other");
        const QString target = copyRomIntoLibrary(path("disc/Game.cue"), path("lib"));
        QCOMPARE(target, path("lib/psx/Game.cue"));
        QStringList copied = QDir(path("lib/psx")).entryList(QDir::Files);
        copied.sort();
        // Capitals sort before small letters here, which puts GAME.SUB first.
        QCOMPARE(copied, QStringList({"GAME.SUB", "Game.bin", "Game.cue"}));
    }

    void discSheetNames_data()
    {
        // The flag picks the parser: playlist lines or cue sheet FILE commands. "files" holds the
        // accepted names after tidying, "refused" the rejected ones as they were written.
        QTest::addColumn<bool>("playlist");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("quoted names with blanks, CRLF")
            << false
            << QByteArray("FILE \"Game (USA) (Track 1).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n"
                          "FILE \"Game (USA) (Track 2).bin\" BINARY\r\n  TRACK 02 AUDIO\r\n")
            << QStringList{"Game (USA) (Track 1).bin", "Game (USA) (Track 2).bin"} << QStringList{};
        // A byte order mark and leading blanks are passed over, and the keyword matches in any
        // case. An unquoted name runs up to the last word, the type, so "track one.bin" keeps its
        // blank. track.bin is named twice but listed once. FILENAME and a FILE behind REM do not
        // count as commands.
        QTest::newRow("unquoted, lower-case keyword, indented, twice")
            << false
            << QByteArray("\xEF\xBB\xBF  file track one.bin binary\nfile track.bin WAVE\n"
                          "FILE track.bin BINARY\nFILENAME x.bin\nREM FILE no.bin\n")
            << QStringList{"track one.bin", "track.bin"} << QStringList{};
        // Backslashes become slashes and "." parts vanish, so a sheet written on Windows leads to
        // the same relative path.
        QTest::newRow("folders, backslashes and dots")
            << false << QByteArray("FILE \"disc\\track 1.bin\" BINARY\nFILE \"./disc/./t2.bin\" BINARY\n")
            << QStringList{"disc/track 1.bin", "disc/t2.bin"} << QStringList{};
        // Refused are absolute paths, drive letters, network shares and paths that climb out, even
        // after first going down as "a/../../b.bin" does. Dots inside a name are harmless:
        // "ok..bin" is accepted.
        QTest::newRow("names that leave the folder")
            << false
            << QByteArray("FILE \"/etc/passwd\" BINARY\nFILE \"..\\up.bin\" BINARY\n"
                          "FILE \"C:\\Games\\t.bin\" BINARY\nFILE \"a/../../b.bin\" BINARY\n"
                          "FILE \"\\\\server\\share\\c.bin\" BINARY\nFILE \"ok..bin\" BINARY\n")
            << QStringList{"ok..bin"}
            << QStringList{"/etc/passwd", "..\\up.bin", "C:\\Games\\t.bin", "a/../../b.bin",
                           "\\\\server\\share\\c.bin"};
        // Qt's cleaning drops a leading U+FEFF when it has something to tidy:
        // the name is judged in every form it takes, and given in the one
        // that no cleaning changes any more.
        QTest::newRow("names that leave the folder once cleaned")
            << false
            << QByteArray("FILE \"\xEF\xBB\xBF..//up.bin\" BINARY\nFILE \"\xEF\xBB\xBF.//in.bin\" BINARY\n"
                          "FILE \"\xEF\xBB\xBF\xEF\xBB\xBF..//folder.bin\" BINARY\n")
            << QStringList{"in.bin", QString(QChar(0xFEFF)) + "../folder.bin"}
            << QStringList{QString(QChar(0xFEFF)) + "..//up.bin"};
        // The byte E9 on its own is not valid UTF-8, so the sheet is read as Latin-1, where it is
        // an e with an acute accent.
        QTest::newRow("Latin-1 sheet") << false << QByteArray("FILE \"Pok\xe9mon.bin\" BINARY\n")
                                       << QStringList{QString::fromUtf8("Pok\u00e9mon.bin")} << QStringList{};
        // A name without its closing quote runs to the end of the line. An empty name and a bare
        // FILE are skipped and do not appear among the refused names either.
        QTest::newRow("unterminated quote, empty names")
            << false << QByteArray("FILE \"open.bin\nFILE \"\" BINARY\nFILE") << QStringList{"open.bin"}
            << QStringList{};
        // Blank lines and those that begin with # are passed over, and blanks and carriage returns
        // around a name are trimmed. A path inside a sub-folder is fine, an absolute one is
        // refused.
        QTest::newRow("playlist") << true
                                  << QByteArray(
                                         "#EXTM3U\n\nGame (Disc 1).cue\r\n  disc2/Game (Disc 2).cue  \n"
                                         "# comment.cue\n/abs/Game.cue\n")
                                  << QStringList{"Game (Disc 1).cue", "disc2/Game (Disc 2).cue"}
                                  << QStringList{"/abs/Game.cue"};
    }
    void discSheetNames()
    {
        QFETCH(bool, playlist);
        QFETCH(QByteArray, text);
        QFETCH(QStringList, files);
        QFETCH(QStringList, refused);
        // Both parsers take the raw bytes, so decoding the text is part of what is tested.
        const DiscFileNames names = playlist ? playlistFiles(text) : cueSheetFiles(text);
        QCOMPARE(names.files, files);
        QCOMPARE(names.refused, refused);
    }

    // A disc dump: the tracks are named by the sheet, not by its base name.
    void cueBringsTheFilesItNames()
    {
        // Neither track name equals the sheet's base name, so matching base names alone would miss
        // them. The third lies in a sub-folder, which must be kept in the copy for the sheet to
        // find it there.
        const QByteArray cue = "FILE \"Game (USA) (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                               "FILE \"Game (USA) (Track 2).bin\" BINARY\n  TRACK 02 AUDIO\n"
                               "FILE \"data/Extra.bin\" BINARY\n";
        writeFile(path("dump/Game (USA).cue"), cue);
        writeFile(path("dump/Game (USA) (Track 1).bin"), "one");
        writeFile(path("dump/Game (USA) (Track 2).bin"), "two");
        writeFile(path("dump/data/Extra.bin"), "extra");
        // Lies beside the sheet but is not named by it, so it must not be taken along.
        writeFile(path("dump/Unrelated.bin"), "no");
        QStringList problems;
        const QString target = copyRomIntoLibrary(path("dump/Game (USA).cue"), path("dumplib"), &problems);
        QCOMPARE(target, path("dumplib/psx/Game (USA).cue"));
        QCOMPARE(problems, QStringList());
        QCOMPARE(contents(path("dumplib/psx/Game (USA) (Track 1).bin")), QByteArray("one"));
        QCOMPARE(contents(path("dumplib/psx/Game (USA) (Track 2).bin")), QByteArray("two"));
        QCOMPARE(contents(path("dumplib/psx/data/Extra.bin")), QByteArray("extra"));
        QVERIFY(!QFileInfo::exists(path("dumplib/psx/Unrelated.bin")));
    }

    void sheetProblemsAreReported()
    {
        // The sheet has one good name, one whose file is absent and one that leads out of the
        // folder. Neither fault fails the copy: the target is returned and the good track is
        // copied.
        writeFile(path("bad/Game.cue"),
                  "FILE \"Game (Track 1).bin\" BINARY\n  TRACK 01 MODE2/2352\n"
                  "FILE \"Game (Track 2).bin\" BINARY\nFILE \"../outside.bin\" BINARY\n");
        writeFile(path("bad/Game (Track 1).bin"), "one");
        // This file really exists, so its absence from the library below shows the refusal at work
        // and not a missing source.
        writeFile(path("outside.bin"), "not yours");
        QStringList problems;
        QCOMPARE(copyRomIntoLibrary(path("bad/Game.cue"), path("badlib"), &problems),
                 path("badlib/psx/Game.cue"));
        // Refused names are reported before missing ones, although the sheet lists them the other
        // way round.
        QCOMPARE(problems,
                 QStringList(
                     {"Game.cue names \u201c../outside.bin\u201d, which lies outside its folder; it was "
                      "not copied.",
                      "Game.cue names \u201cGame (Track 2).bin\u201d, which is not in its folder; the game "
                      "may not start."}));
        QVERIFY(QFileInfo::exists(path("badlib/psx/Game (Track 1).bin")));
        QVERIFY(!QFileInfo::exists(path("badlib/outside.bin")));
        // The same place as the line above, spelled as joining the sheet's name to its folder
        // would give it.
        QVERIFY(!QFileInfo::exists(path("badlib/psx/../outside.bin")));
    }

    // Spellings that Qt's path cleaning turned into "../" (it drops or
    // byte-swaps a leading U+FEFF or U+FFFE when it has something to tidy).
    // The sheet lies in pack/x/y; one folder up lie a file, and a second
    // sheet that names a core library and a BIOS two folders up, as a
    // hostile game folder may hold them.
    void namesLeadingOutOfTheSheetsFolderAreRefused_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("refused"); // as written, after the blanks around it
        // The mark in two forms: the three UTF-8 bytes that go into the sheet, and the single
        // character they decode to, with which the refused name is compared.
        const QByteArray bom = "\xEF\xBB\xBF";
        const QString b = QChar(0xFEFF);
        // Puts a good track before the line under test, so each cue row also shows that the rest
        // of the sheet is still copied.
        const auto cue = [](const QByteArray& line) { return "FILE \"Game.bin\" BINARY\n" + line + "\n"; };
        QTest::newRow("cue, quoted") << "Game.cue" << cue("FILE \"" + bom + "..//secret.bin\" BINARY")
                                     << b + "..//secret.bin";
        QTest::newRow("cue, unquoted")
            << "Game.cue" << cue("FILE " + bom + "..//secret.bin BINARY") << b + "..//secret.bin";
        QTest::newRow("cue, after ./") << "Game.cue" << cue("FILE \"./" + bom + "..//secret.bin\" BINARY")
                                       << "./" + b + "..//secret.bin";
        QTest::newRow("cue, after .\\ with backslashes")
            << "Game.cue" << cue("FILE \".\\" + bom + "..\\\\secret.bin\" BINARY")
            << ".\\" + b + "..\\\\secret.bin";
        // Blanks inside the quotes are trimmed before the name is judged and reported, so the
        // expected text begins with the mark.
        QTest::newRow("cue, after blanks, /./")
            << "Game.cue" << cue("FILE \"  " + bom + "../././secret.bin\" BINARY") << b + "../././secret.bin";
        // Here the part to tidy stands at the end of the name, not after the dots; the name must
        // be refused all the same.
        QTest::newRow("cue, trailing /.")
            << "Game.cue" << cue("FILE \"" + bom + "../secret.bin/.\" BINARY") << b + "../secret.bin/.";
        QTest::newRow("cue, trailing //")
            << "Game.cue" << cue("FILE \"" + bom + "../secret.bin//\" BINARY") << b + "../secret.bin//";
        // U+FFFE makes the cleaning read every character byte-swapped.
        QString swapped = QChar(0xFFFE);
        // Moves each character into the high byte: "." is 002E and becomes 2E00. Read
        // byte-swapped, the text is "../secret.bin" again. The plain "/." added below gives the
        // cleaning something to tidy.
        for (const QChar c : QStringLiteral("../secret.bin"))
            swapped += QChar(char16_t(c.unicode() << 8));
        QTest::newRow("cue, byte-swapped by U+FFFE")
            << "Game.cue" << cue("FILE \"" + (swapped + "/.").toUtf8() + "\" BINARY") << swapped + "/.";
        QTest::newRow("playlist") << "Game.m3u"
                                  << "#EXTM3U\nGame.bin\n" + bom + "..//secret.bin\n"
                                  << b + "..//secret.bin";
        QTest::newRow("playlist, after blanks and ./") << "Game.m3u"
                                                       << "Game.bin\r\n  ./" + bom + "..//secret.bin  \r\n"
                                                       << "./" + b + "..//secret.bin";
        // Following this name would open a second sheet one folder up, whose own names lead on to
        // the core and the BIOS. Refusing it must end the chain there.
        QTest::newRow("nested cue sheets")
            << "Game.cue" << cue("FILE \"" + bom + "..//Other.cue\" BINARY") << b + "..//Other.cue";
        QTest::newRow("playlist naming a sheet up") << "Game.m3u"
                                                    << "Game.bin\n" + bom + "..//Other.cue\n"
                                                    << b + "..//Other.cue";
    }
    // Opened alone (from the command line, a drop) or with the folder around
    // it: nothing is read outside the sheet's folder, nothing written outside
    // the system folder, the names inside are copied and the others told.
    void namesLeadingOutOfTheSheetsFolderAreRefused()
    {
        QFETCH(QString, sheet);
        QFETCH(QByteArray, text);
        QFETCH(QString, refused);
        const QByteArray bom = "\xEF\xBB\xBF";
        // A folder for this row alone, so the check of all files below "data" sees nothing from
        // other rows.
        QTemporaryDir dir;
        const QString pack = dir.filePath("pack");
        writeFile(pack + "/x/y/" + sheet, text);
        writeFile(pack + "/x/y/Game.bin", "track");
        // The files that must not be opened. Their order counts: the second sheet is at index 1,
        // and the whole-folder pass leaves that one out of the watch, since there it may be read
        // as a game in its own right.
        const QStringList bait{
            writeFile(pack + "/x/secret.bin", "not the sheet's"),
            writeFile(pack + "/x/Other.cue", "FILE \"" + bom +
                                                 "..//cores/genesis_plus_gx_libretro.so\" BINARY\n"
                                                 "FILE \"" +
                                                 bom + "..//system/bios_CD_U.bin\" BINARY\n"),
            writeFile(pack + "/cores/genesis_plus_gx_libretro.so", "the folder's own code"),
            writeFile(pack + "/system/bios_CD_U.bin", "a BIOS")};
        for (const bool wholeFolder : {false, true}) {
            // Each pass gets its own data folder. With a shared one, the second pass would find
            // the first one's copies and prove nothing.
            const QString data = dir.filePath(wholeFolder ? "data-folder" : "data-file");
            // cores and system lie beside roms, so a name that climbs out of roms could land in
            // them. They must stay empty.
            for (const char* folder : {"roms", "cores", "system"})
                QVERIFY(QDir().mkpath(data + "/" + folder));
            // Imported with the folder, the second sheet is a game of its own.
            const OpenWatch watch(wholeFolder ? bait.mid(0, 1) + bait.mid(2) : bait);
            // Had a watch failed, the empty list expected from opened() would mean nothing.
            QVERIFY(watch.watching());
            QStringList problems;
            if (wholeFolder)
                importRomsFromPath(pack, data + "/roms", nullptr, {}, &problems);
            else
                QVERIFY(!copyRomIntoLibrary(pack + "/x/y/" + sheet, data + "/roms", &problems).isEmpty());

            // Opening counts, not just copying: a bait file that was read and then left out of the
            // library still fails here.
            QCOMPARE(watch.opened(), QStringList());
            QString system;
            // Hidden and system entries are included so that temporary files and broken links are
            // seen as well.
            QDirIterator files(data, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString file = QDir(data).relativeFilePath(files.next());
                const QStringList parts = file.split('/');
                // A copy has to lie at roms/system/name or deeper, and all copies in one system
                // folder. The first file found sets which one that is.
                QVERIFY2(parts.size() >= 3 && parts[0] == "roms" && (system.isEmpty() || parts[1] == system),
                         qPrintable(file));
                system = parts[1];
            }
            QCOMPARE(contents(data + "/roms/" + system + "/Game.bin"), QByteArray("track"));
            // Looks for the message among the others, because with the whole folder the second
            // sheet is imported too and its two refused names are reported as well.
            QVERIFY2(
                problems.contains(QString("%1 names \u201c%2\u201d, which lies outside its folder; it was "
                                          "not copied.")
                                      .arg(sheet, refused)),
                qPrintable(problems.join('\n')));
            // No other kind of problem may turn up, such as a missing track.
            for (const QString& problem : std::as_const(problems))
                QVERIFY2(problem.endsWith("which lies outside its folder; it was not copied."),
                         qPrintable(problem));
        }
    }

    // A multi-disc playlist brings its sheets, and they their tracks; a
    // file already in the library is kept as it is.
    void playlistBringsItsDiscs()
    {
        // The chain has three steps, from the playlist to its sheets and from each sheet to its
        // tracks. The second disc's track is named relative to its own sheet, so it has to end up
        // in disc2 and not beside the playlist.
        writeFile(path("set/Game.m3u"), "#EXTM3U PlayStation\nGame (Disc 1).cue\ndisc2/Game (Disc 2).cue\n");
        writeFile(path("set/Game (Disc 1).cue"), "FILE \"Game (Disc 1).bin\" BINARY\n TRACK 01 MODE2/2352\n");
        writeFile(path("set/Game (Disc 1).bin"), "d1");
        writeFile(path("set/disc2/Game (Disc 2).cue"), "FILE \"Game (Disc 2).bin\" BINARY\n");
        writeFile(path("set/disc2/Game (Disc 2).bin"), "d2");
        // Puts a different file under a track's name into the library beforehand. It must survive
        // with its contents.
        writeFile(path("setlib/psx/Game (Disc 1).bin"), "kept");
        QCOMPARE(copyRomIntoLibrary(path("set/Game.m3u"), path("setlib")), path("setlib/psx/Game.m3u"));
        const QString folder = path("setlib/psx");
        QCOMPARE(contents(folder + "/Game (Disc 1).cue").isEmpty(), false);
        QCOMPARE(contents(folder + "/disc2/Game (Disc 2).cue").isEmpty(), false);
        QCOMPARE(contents(folder + "/disc2/Game (Disc 2).bin"), QByteArray("d2"));
        QCOMPARE(contents(folder + "/Game (Disc 1).bin"), QByteArray("kept"));
    }

    // A name already taken counts as success: the path of the library's file is returned and the
    // new source is ignored, even though its contents differ.
    void existingNameStandsForTheCopy()
    {
        writeFile(path("lib/gba/Same.gba"), "already there");
        const QString source = writeFile(path("other/Same.gba"), "different");
        QCOMPARE(copyRomIntoLibrary(source, path("lib")), path("lib/gba/Same.gba"));
        QCOMPARE(contents(path("lib/gba/Same.gba")), QByteArray("already there"));
    }

    // No game is 0 bytes: a library copy that is empty was cut short (a
    // power cut before its data reached the disk) and is replaced by the
    // next import, whichever way it comes.
    void emptyLibraryCopyIsReplaced()
    {
        // Such an empty file's rights are not the game's: the copy takes the
        // game's own.
        writeFile(path("cutlib/gba/Cut.gba"), QByteArray());
        // Narrows the empty file's rights, so a copy that took them over would differ from a
        // source with the usual wider ones.
        QVERIFY(QFile::setPermissions(path("cutlib/gba/Cut.gba"), QFile::ReadOwner | QFile::WriteOwner));
        // Not empty, so it is a real game to the import and must not be replaced when the folder
        // brings another Kept.gba.
        writeFile(path("cutlib/gba/Kept.gba"), "the user's own");
        const QString cut = writeFile(path("again/Cut.gba"), "whole rom");
        QCOMPARE(copyRomIntoLibrary(cut, path("cutlib")), path("cutlib/gba/Cut.gba"));
        QCOMPARE(contents(path("cutlib/gba/Cut.gba")), QByteArray("whole rom"));
        QCOMPARE(modeOf(path("cutlib/gba/Cut.gba")), modeOf(cut));

        writeFile(path("cutlib/nes/Folder.nes"), QByteArray());
        writeFile(path("againfolder/Folder.nes"), "folder rom");
        writeFile(path("againfolder/Kept.gba"), "another Kept");
        QStringList problems;
        // Counts 2: the replaced empty game and Kept.gba, which was already there and stands for
        // its copy.
        QCOMPARE(importRomsFromPath(path("againfolder"), path("cutlib"), nullptr, {}, &problems), 2);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
        QCOMPARE(contents(path("cutlib/nes/Folder.nes")), QByteArray("folder rom"));
        QCOMPARE(contents(path("cutlib/gba/Kept.gba")), QByteArray("the user's own"));
        // Replacing a file must leave no temporary copy behind, hidden ones included.
        QCOMPARE(QDir(path("cutlib/gba")).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"Cut.gba", "Kept.gba"}));
    }

    void importThatCannotBeSyncedFails_data()
    {
        QTest::addColumn<int>("games");
        QTest::addColumn<int>("refusedSync");
        QTest::addColumn<bool>("fails");
        // The files' own syncs only: their folder's sync would fail the
        // import by itself.
        QTest::newRow("one game, its own sync refused") << 1 << int(VesmiraRegularFileSync) << true;
        QTest::newRow("a few games, their own syncs refused") << 3 << int(VesmiraRegularFileSync) << true;
        QTest::newRow("many games, the file system's sync refused")
            << 40 << int(VesmiraFileSystemSync) << true;
        // Its own syncs do not wait for what other programs have written.
        QTest::newRow("one game needs no sync of the file system")
            << 1 << int(VesmiraFileSystemSync) << false;
        QTest::newRow("a few games need no sync of the file system")
            << 3 << int(VesmiraFileSystemSync) << false;
    }
    // An import says done only when its copies are on the disk; a disk that
    // cannot say so fails the import instead.
    void importThatCannotBeSyncedFails()
    {
        QFETCH(int, games);
        QFETCH(int, refusedSync);
        QFETCH(bool, fails);
        // Both numbers go into the name, which gives each row a source and a library of its own.
        const QString source = path(QString("unsynced%1-%2").arg(games).arg(refusedSync));
        for (int i = 0; i < games; ++i)
            writeFile(QString("%1/Game %2.nes").arg(source).arg(i), "rom");
        const QString library = source + "-lib";
        // In force until the end of the test, so it meets the syncs of the import below. Other
        // system calls go through, and the copies themselves can succeed.
        vesmira::test::RefusedCalls refused{{VesmiraRefusableCall(refusedSync), EIO}};
        QStringList problems;
        // A single game takes the one-file copy, which shows failure by an empty path. A folder's
        // import returns a count, so there the list of problems has to tell.
        if (games == 1)
            QCOMPARE(copyRomIntoLibrary(source + "/Game 0.nes", library, &problems).isEmpty(), fails);
        else
            importRomsFromPath(source, library, nullptr, {}, &problems);
        // One message for the whole import, even when the syncs of three games are refused.
        QCOMPARE(problems.size(), fails ? 1 : 0);
        if (fails)
            QVERIFY2(problems.first().contains(strerror(EIO)), qPrintable(problems.first()));
    }

    void killedImportWithoutLinksLeavesNoCutGame_data()
    {
        // "passing" is the number of calls let through before the kill, so 1 with write() means
        // the second write.
        QTest::addColumn<bool>("kernelCopies"); // else the data passes through write(), as through FUSE
        QTest::addColumn<int>("killedAt");
        QTest::addColumn<int>("passing");
        QTest::newRow("killed before the copy is renamed") << true << int(VesmiraRename) << 0;
        QTest::newRow("killed at the second write") << true << int(VesmiraWrite) << 1;
        QTest::newRow("killed at the third write") << true << int(VesmiraWrite) << 2;
        QTest::newRow("copied through write(), killed at the second write")
            << false << int(VesmiraWrite) << 1;
        QTest::newRow("copied through write(), killed at the third write") << false << int(VesmiraWrite) << 2;
    }
    // On a file system without links (FAT, exFAT) a kill at any moment of an
    // import leaves the game whole, or empty where the next import takes it
    // for the cut copy it is; never part of its data under its name.
    void killedImportWithoutLinksLeavesNoCutGame()
    {
        QFETCH(bool, kernelCopies);
        QFETCH(int, killedAt);
        QFETCH(int, passing);
        // 3 MiB, large enough that copying by write() takes several calls and a kill can fall
        // between them.
        const QByteArray rom(3 << 20, 'b');
        const QString source = writeFile(path("killed/Big.nes"), rom);
        const QString library =
            path(QString("killedlib%1-%2-%3").arg(kernelCopies).arg(killedAt).arg(passing));
        // The import runs in a child process because it is to be killed; the parent looks at what
        // is left, as the next start of the program would.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Takes away the unnamed temporary file, the rename that will not replace and the hard
            // link, which leaves the import the way it has to go without links. An error of 0
            // leaves the kernel's copy allowed. The refusals exist in the child alone, so the
            // second import below runs without them.
            vesmira::test::RefusedCalls refused{{VesmiraUnnamedFile, EOPNOTSUPP},
                                                {VesmiraNoReplaceRename, EINVAL},
                                                {VesmiraHardLink, EPERM},
                                                {VesmiraKernelCopy, kernelCopies ? 0 : EOPNOTSUPP}};
            // The negative number stands for a signal to send in place of an errno to return.
            // _exit() keeps the child from running the rest of the tests or the parent's clean-up
            // code.
            vesmira_refuse_call_after(killedAt, -SIGKILL, passing);
            ::_exit(copyRomIntoLibrary(source, library).isEmpty() ? 1 : 0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Where the kernel copies, no write() may come for a kill to meet.
        QVERIFY(WIFSIGNALED(status) || (kernelCopies && WIFEXITED(status) && WEXITSTATUS(status) == 0));
        // Empty also covers a missing file, which is equally acceptable after a kill. What must
        // not be found is a part of the data.
        const QByteArray left = contents(library + "/nes/Big.nes");
        QVERIFY2(left.isEmpty() || left == rom, qPrintable(QString::number(left.size())));

        // The next import has to repair whatever was left: the game is whole, and the folder holds
        // nothing else, so remains of the killed copy are gone too.
        QCOMPARE(copyRomIntoLibrary(source, library), library + "/nes/Big.nes");
        QVERIFY(contents(library + "/nes/Big.nes") == rom);
        QCOMPARE(QDir(library + "/nes").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList("Big.nes"));
    }

    void killedImportKeepsTheGamesRights_data()
    {
        QTest::addColumn<int>("passing"); // renames let through before the kill
        QTest::newRow("killed at the first game's rename") << 0;
        QTest::newRow("killed at the second game's rename") << 1;
        QTest::newRow("killed at the third game's rename") << 2;
    }
    // The empty file a kill leaves on a file system without links is no
    // game of the user's: the next import's copy takes the game's own rights,
    // as its neighbours did, not that file's.
    void killedImportKeepsTheGamesRights()
    {
        QFETCH(int, passing);
        const QString source = path(QString("rights%1").arg(passing));
        const QString library = source + "-lib";
        QStringList games;
        for (int i = 0; i < 3; ++i) {
            // Sizes of 1000, 1001 and 1002 bytes make the contents differ, so copies that got
            // mixed up would be noticed.
            games << writeFile(QString("%1/Game %2.nes").arg(source).arg(i), QByteArray(1000 + i, 'r'));
            // Sets the rights outright, so the comparison at the end does not depend on the umask
            // the tests run under.
            QVERIFY(::chmod(QFile::encodeName(games.last()).constData(), 0644) == 0);
        }
        // Set up before the fork, so it holds for the child and for the parent's second import as
        // well. That import too must give the right permissions without links.
        const vesmira::test::RefusedCalls withoutLinks{
            {VesmiraUnnamedFile, EOPNOTSUPP}, {VesmiraNoReplaceRename, EINVAL}, {VesmiraHardLink, EPERM}};
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            vesmira_refuse_call_after(VesmiraRename, -SIGKILL, passing);
            ::_exit(importRomsFromPath(source, library, nullptr, {}) == 3 ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Unlike the test above, a child that ends normally is no pass here: each game needs a
        // rename, so the kill must strike.
        QVERIFY(WIFSIGNALED(status));
        // All three count, both the games finished before the kill and those copied now.
        QCOMPARE(importRomsFromPath(source, library, nullptr, {}), 3);
        for (const QString& game : std::as_const(games)) {
            const QString copy = library + "/nes/" + QFileInfo(game).fileName();
            QCOMPARE(contents(copy), contents(game));
            // Compared as octal text, so a failure reads as 600 against 644.
            QCOMPARE(QString::number(modeOf(copy), 8), QString::number(modeOf(game), 8));
        }
    }

    void fileInsideRootIsNotCopied_data()
    {
        // The second form leads back to "lib" once it is cleaned, so both rows mean the same root.
        QTest::addColumn<QString>("root");
        QTest::newRow("plain root") << "lib";
        QTest::newRow("root with trailing slash and dots") << "lib/./gb/../";
    }
    void fileInsideRootIsNotCopied()
    {
        QFETCH(QString, root);
        const QString inside = writeFile(path("lib/loose/In Library.gb"));
        // A file already below the root is used where it lies: its cleaned path is returned and no
        // copy goes into the gb folder. Source and root both have to be cleaned first, since as
        // text neither needs to begin like the other.
        QCOMPARE(copyRomIntoLibrary(path("lib/loose/../loose/In Library.gb"), path(root)), inside);
        QVERIFY(!QFile::exists(path("lib/gb/In Library.gb")));
    }

    // "lib-old" shares the root's first characters but lies outside it.
    void siblingWithSamePrefixIsCopied()
    {
        // Comparing bare text would take this file for one inside "lib"; the comparison has to end
        // at a folder boundary.
        const QString source = writeFile(path("lib-old/Old.gb"));
        QCOMPARE(copyRomIntoLibrary(source, path("lib")), path("lib/gb/Old.gb"));
        QVERIFY(QFile::exists(path("lib/gb/Old.gb")));
    }

    void refusals()
    {
        // Three sources that are no game: a missing file, a file with an unknown extension and a
        // folder. The one-file copy refuses a folder and leaves that to importRomsFromPath().
        QVERIFY(copyRomIntoLibrary(path("nothing.sfc"), path("lib")).isEmpty());
        QVERIFY(copyRomIntoLibrary(writeFile(path("notes/readme.txt")), path("lib")).isEmpty());
        QVERIFY(copyRomIntoLibrary(path("notes"), path("lib")).isEmpty());
        int calls = 0;
        // Progress is reported per imported game, so an import without one must not call back at
        // all.
        QCOMPARE(importRomsFromPath(path("notes/readme.txt"), path("lib"), nullptr, [&](int) { ++calls; }),
                 0);
        QCOMPARE(importRomsFromPath(path("nothing"), path("lib"), nullptr, [&](int) { ++calls; }), 0);
        QCOMPARE(calls, 0);
        // A target folder that cannot be made fails the copy.
        writeFile(path("blocked/nes"), "a file where the folder should be");
        // The system folder cannot be created because a plain file has its name; the copy must
        // fail without replacing that file.
        QVERIFY(copyRomIntoLibrary(writeFile(path("in/Blocked.nes")), path("blocked")).isEmpty());
    }

    // A name that is not UTF-8 cannot be copied under its own name and
    // found again: such games and folders are not imported, and the import
    // says how many in one sentence. A source that is not there is told.
    void namesThatAreNotUtf8AreNotImported()
    {
        // The path as raw bytes, because these names cannot be written through a QString. In each
        // of the three a Latin-1 byte stands where UTF-8 would need a longer sequence.
        const QByteArray raw = QFile::encodeName(path("latin-in"));
        for (const char* name : {"/Caf\xe9 (Europe).nes", "/Caf\xe8 (Europe).nes", "/Ni\xf1o/Inside.gba"})
            QVERIFY(vesmira::test::writeRawFile(raw + name));
        writeFile(path("latin-in/Plain.nes"));
        QStringList problems;
        // Only Plain.nes comes in. The badly named folder counts as one folder; the game inside it
        // is not counted, and no gba folder is made for it.
        QCOMPARE(importRomsFromPath(path("latin-in"), path("lib8"), nullptr, {}, &problems), 1);
        QCOMPARE(QDir(path("lib8")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList("nes"));
        QCOMPARE(QDir(path("lib8/nes")).entryList(QDir::Files | QDir::Hidden), QStringList("Plain.nes"));
        QCOMPARE(problems.size(), 1);
        // Which bad name comes first depends on the order the disk lists them in, so only the text
        // around it is checked.
        QVERIFY2(
            problems.first().startsWith("Did not import 2 game file(s) and 1 folder(s) whose names are not "
                                        "valid UTF-8 (the first: \u201c" +
                                        path("latin-in/")),
            qPrintable(problems.first()));
        QVERIFY2(problems.first().endsWith("\u201d); the library cannot store such names. Rename them, then "
                                           "import again."),
                 qPrintable(problems.first()));

        // As a dropped file's name reads when its bytes are not UTF-8.
        problems.clear();
        // Decoding puts a replacement character where the bad byte was. Encoded again, the name no
        // longer matches the file, so it cannot be found by it.
        const QString lookalike = QFile::decodeName(raw + "/Caf\xe9 (Europe).nes");
        QCOMPARE(importRomsFromPath(lookalike, path("lib8"), nullptr, {}, &problems), 0);
        QCOMPARE(problems,
                 QStringList(QString("\u201c%1\u201d could not be found: its name is not valid UTF-8, "
                                     "which the program cannot open. Rename it, then import it again.")
                                 .arg(lookalike)));
    }

    // A folder of the import that cannot be read is told, with the reason;
    // the games beside it are imported all the same.
    void unreadableFoldersAreTold_data()
    {
        // Locking the folder chosen leaves nothing to import. Locking "inner" costs only the game
        // inside it, and Beside.nes is still copied.
        QTest::addColumn<QString>("unreadable");
        QTest::addColumn<int>("imported");
        QTest::newRow("the folder chosen") << "locked" << 0;
        QTest::newRow("a sub-folder") << "locked/inner" << 1;
    }
    void unreadableFoldersAreTold()
    {
        QFETCH(QString, unreadable);
        QFETCH(int, imported);
        QDir(path("locked")).removeRecursively();
        writeFile(path("locked/Beside.nes"));
        writeFile(path("locked/inner/Inside.nes"));
        QVERIFY(QFile::setPermissions(path(unreadable), {}));
        QStringList problems;
        // Starts at a number no import returns, so a count that was never set cannot pass for 0
        // games.
        int count = -1;
        {
            // Root reads any folder: this thread gives up that right here.
            const vesmira::test::ObeyFilePermissions obey;
            // Runs in this thread, the one that gave up the right, and the block gives it back
            // straight afterwards.
            count = importRomsFromPath(path("locked"), path("lib-locked"), nullptr, {}, &problems);
        }
        // Restored before the checks. A failing check returns at once, and a folder left without
        // rights could not be emptied by the next row or removed at the end.
        QFile::setPermissions(path(unreadable), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(count, imported);
        QCOMPARE(problems,
                 QStringList(QString("The folder %1 could not be read (%2), so its games were not "
                                     "imported. Make it readable, then import it again.")
                                 .arg(path(unreadable), QString::fromLocal8Bit(std::strerror(EACCES)))));
    }

    void importsFolderWithProgress()
    {
        // Both %1 take the same number, giving sub0/Game 0.nes up to sub4/Game 4.nes.
        for (int i = 0; i < 5; ++i)
            writeFile(path(QString("batch/sub%1/Game %1.nes").arg(i)));
        writeFile(path("batch/notes.txt"));
        // Names no track, so Disc.bin comes along for its base name alone. It is not a game of its
        // own: the five .nes files and this sheet make 6, and notes.txt is passed over.
        writeFile(path("batch/Disc.cue"), "PLAYSTATION");
        writeFile(path("batch/Disc.bin"));
        QList<int> progress;
        QCOMPARE(importRomsFromPath(path("batch"), path("lib2"), nullptr, [&](int n) { progress << n; }), 6);
        QCOMPARE(progress, QList<int>({1, 2, 3, 4, 5, 6}));
        QVERIFY(QFile::exists(path("lib2/nes/Game 4.nes")));
        QVERIFY(QFile::exists(path("lib2/psx/Disc.bin")));

        progress.clear();
        // A single file goes through the same call and reports its one copy.
        QCOMPARE(importRomsFromPath(path("batch/sub0/Game 0.nes"), path("lib3"), nullptr,
                                    [&](int n) { progress << n; }),
                 1);
        QCOMPARE(progress, QList<int>({1}));
    }

    void stopFlagStopsFolderImportOnly()
    {
        std::atomic<bool> stop{true};
        // Uses the "batch" folder that importsFolderWithProgress() made, so that test has to run
        // first. With the flag set from the start, not even the library folder is created.
        QCOMPARE(importRomsFromPath(path("batch"), path("lib4"), &stop, {}), 0);
        QVERIFY(!QFileInfo::exists(path("lib4")));
        // A single file is copied although the flag is still set.
        QCOMPARE(importRomsFromPath(path("batch/sub1/Game 1.nes"), path("lib4"), &stop, {}), 1);

        // Set part-way by the progress report: the walk ends with the copies
        // already under way, and counts every copy it made.
        for (int i = 0; i < 300; ++i)
            writeFile(path(QString("many/Game %1.nes").arg(i)));
        stop = false;
        const int imported = importRomsFromPath(path("many"), path("lib5"), &stop, [&](int n) {
            if (n == 2)
                stop = true;
        });
        QVERIFY2(imported >= 2 && imported < 300, qPrintable(QString::number(imported)));
        // The returned count must equal the files on disk. Listing hidden ones also catches
        // temporary files that the stop left behind.
        QCOMPARE(QDir(path("lib5/nes")).entryList(QDir::Files | QDir::Hidden).size(), imported);
    }

    // A copy the disk refuses ends a folder's import; copies made beside it
    // are counted, and nothing half-written is left behind.
    void fullDiskEndsAFolderImport()
    {
        // With Big.nes these make 41 games. At 1 KiB they fit below the limit of 1 MiB, while
        // Big.nes at 2 MiB does not.
        for (int i = 0; i < 40; ++i)
            writeFile(path(QString("tofull/Game %1.nes").arg(i)), QByteArray(1024, 'g'));
        writeFile(path("tofull/Big.nes"), QByteArray(2 << 20, 'b'));
        // Uses the importer object itself, since its diskFull() tells why the import ended; the
        // plain function gives just a count.
        RomImporter importer(path("lib7"));
        int imported = 0;
        {
            vesmira::test::FileSizeLimit limit(1 << 20);
            imported = importer.importPath(path("tofull"));
        }
        // The copies made before the refusal still have to be brought to the disk, and that must
        // succeed although the import was cut short.
        QVERIFY(importer.finish());
        QVERIFY(importer.diskFull());
        // How many small games came first depends on the order of the folder's listing, so the
        // test asks for fewer than all and then compares with the files found.
        QVERIFY(imported < 41);
        const QStringList copies = QDir(path("lib7/nes")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(copies.size(), imported);
        QVERIFY(!copies.contains("Big.nes"));
    }

    // Small games go several at a time; what the import reports stays as
    // when they went one by one: every byte, a count per game in order, and
    // of two games with one name the first found is the one kept.
    void manySmallGamesKeepTheirOrder()
    {
        // The folders are made first and walked while empty. The order they come in is the disk's
        // choice, and the test needs it to know whose games win.
        for (int folder = 0; folder < 3; ++folder)
            QDir().mkpath(path(QString("small/set%1").arg(folder)));
        QStringList walkOrder; // the order the import finds the folders in
        walkFolders(
            path("small"), true, [] { return false; },
            [&](const FolderListing& folder) { walkOrder << QFileInfo(folder.path).fileName(); });
        // The walk reports the starting folder as well; what remains are the three sets.
        walkOrder.removeOne("small");
        QCOMPARE(walkOrder.size(), 3);
        QHash<QString, QByteArray> expected;
        for (const QString& set : walkOrder) {
            const int folder = set.back().digitValue();
            for (int i = 0; i < 150; ++i) {
                const QString name = QString("Game %1.%2").arg(i).arg(i % 2 ? "nes" : "gb");
                // The contents tell set and game apart: set 2, game 5 holds "2005" 105 times, 420
                // bytes. A copy taken from the wrong set or cut short would not match.
                const QByteArray bytes = QByteArray::number(folder * 1000 + i).repeated(100 + i);
                writeFile(path(QString("small/set%1/%2").arg(folder).arg(name)), bytes);
                const QString target = QString("lib6/%1/%2").arg(i % 2 ? "nes" : "gb", name);
                // The sets are gone through in walk order, so the first to bring a name fixes what
                // the library must hold.
                if (!expected.contains(target))
                    expected.insert(target, bytes);
            }
        }
        // One large game among the small ones, 17 MiB, whose copying takes longer. It must not
        // upset the count or the order of the reports.
        writeFile(path("small/set1/Large.nes"), QByteArray(17 << 20, 'L'));
        expected.insert("lib6/nes/Large.nes", QByteArray(17 << 20, 'L'));
        QList<int> progress;
        // 3 sets of 150 games and the large one make 451. The 300 games whose names were already
        // taken count as well, though their contents are not kept.
        QCOMPARE(importRomsFromPath(path("small"), path("lib6"), nullptr, [&](int n) { progress << n; }),
                 451);
        QCOMPARE(progress.size(), 451);
        // The numbers must come as 1, 2, 3 and so on, with no gap or repeat, even when copies
        // finish out of turn.
        for (int i = 0; i < progress.size(); ++i)
            QCOMPARE(progress[i], i + 1);
        // Of the 150 names, the 75 odd ones are .nes and the 75 even ones .gb; the large game
        // makes the nes folder 76.
        QCOMPARE(QDir(path("lib6/nes")).entryList(QDir::Files | QDir::Hidden).size(), 76);
        QCOMPARE(QDir(path("lib6/gb")).entryList(QDir::Files | QDir::Hidden).size(), 75);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(contents(path(it.key())) == it.value(), qPrintable(it.key()));
    }
};

// The .moc file is included after the class because the Q_OBJECT class is declared in this source
// file, not in a header.
VESMIRA_TEST_MAIN(TestRomImport)
#include "tst_romimport.moc"
