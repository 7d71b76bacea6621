// Scanning a 20,000-file tree as the scan worker does (games, covers beside
// some of them, files no core plays): into an empty database, and again
// unchanged. Each beside a plain walk that stats every file of the tree,
// run by run.

#include "bench/librarybench.h"
#include "library/folderscanner.h"
#include "library/gamelibrary.h"

#include <QDirIterator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vesmira;

namespace {

constexpr int treeFiles = 20000;
constexpr int gameFiles = 16000;
constexpr int coverFiles = 2400;
constexpr int otherFiles = treeFiles - gameFiles - coverFiles;

// readdir and a stat of every entry, the floor any scan stands on.
int walkWithStat(int folder)
{
    DIR* dir = fdopendir(folder);
    if (!dir)
        return 0;
    int files = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat info
        {
        };
        if (fstatat(dirfd(dir), entry->d_name, &info, 0) != 0)
            continue;
        if (S_ISDIR(info.st_mode))
            files += walkWithStat(openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        else
            ++files;
    }
    closedir(dir);
    return files;
}

// Games over ten systems and 200 folders; a cover beside every sixth
// game (some in covers/), and text files no core plays.
void generateTree(const QString& root)
{
    bench::generateRoms(root, gameFiles, 64);
    QDirIterator games(root, QDir::Files, QDirIterator::Subdirectories);
    QStringList paths;
    while (games.hasNext())
        paths << games.next();
    std::sort(paths.begin(), paths.end());
    for (int i = 0; i < coverFiles; ++i) {
        const QFileInfo game(paths.at(i * 6));
        const QString folder = i % 2 ? game.absolutePath() : game.absolutePath() + "/covers";
        QDir().mkpath(folder);
        QFile cover(folder + "/" + game.completeBaseName() + ".png");
        if (!cover.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(cover.fileName()));
        cover.write("png");
    }
    for (int i = 0; i < otherFiles; ++i) {
        QFile other(QFileInfo(paths.at(i * 9)).absolutePath() + QString("/notes %1.txt").arg(i));
        if (!other.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(other.fileName()));
        other.write("text");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::isolate(scratch);
    const QString roms = scratch.filePath("roms");
    generateTree(roms);
    const QString db = scratch.filePath("library.sqlite");

    int found = 0;
    const auto scan = [&] {
        GameLibrary library;
        library.open(db, "vesmira-scan");
        library.setSyncEachCommit(false); // as the scan worker does
        FolderScanner scanner(library);
        found = scanner.scanFolder(roms, true);
        scanner.removeVanished();
        library.close();
    };
    const auto emptyDatabase = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(db + suffix);
    };
    int walked = 0;
    const auto walk = [&] {
        walked = walkWithStat(open(QFile::encodeName(roms).constData(), O_RDONLY | O_DIRECTORY));
    };

    // Interleaved, so both see the same state of the machine.
    std::vector<double> newScans, rescans, walks;
    for (int run = 0; run < 5; ++run) {
        newScans.push_back(bench::medianSeconds(1, scan, emptyDatabase));
        if (found != gameFiles)
            qFatal("scan found %d of %d games", found, gameFiles);
        rescans.push_back(bench::medianSeconds(1, scan));
        if (found != gameFiles)
            qFatal("rescan found %d of %d games", found, gameFiles);
        walks.push_back(bench::medianSeconds(1, walk));
        if (walked != treeFiles)
            qFatal("the walk met %d of %d files", walked, treeFiles);
    }
    const auto median = [](std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    };
    bench::report("library scan of a 20000-file tree into an empty database", treeFiles / median(newScans),
                  "files/s", ">= 50000");
    bench::report("library rescan of the same 20000 files, unchanged", treeFiles / median(rescans), "files/s",
                  ">= 80000");
    bench::report("plain walk with stat of the same tree", treeFiles / median(walks), "files/s", "reference");
    return 0;
}
