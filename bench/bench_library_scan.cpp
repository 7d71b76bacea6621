#include "bench/librarybench.h"
#include "library/folderscanner.h"
#include "library/gamelibrary.h"

using namespace vesmira;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::isolate(scratch);
    const int files = 20000;
    const QString roms = scratch.filePath("roms");
    bench::generateRoms(roms, files, 64);
    const QString db = scratch.filePath("library.sqlite");

    int found = 0;
    const auto scan = [&] {
        GameLibrary library;
        library.open(db, "vesmira-scan");
        FolderScanner scanner(library);
        found = scanner.scanFolder(roms, true);
        library.removeMissingFiles();
        library.close();
    };
    const auto emptyDatabase = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(db + suffix);
    };
    const double full = bench::medianSeconds(3, scan, emptyDatabase);
    if (found != files)
        qFatal("full scan found %d of %d games", found, files);
    bench::report("library full scan, 20000 files into an empty database", files / full, "files/s",
                  ">= 10000");

    const double rescan = bench::medianSeconds(5, scan);
    if (found != files)
        qFatal("rescan found %d of %d games", found, files);
    bench::report("library rescan, 20000 unchanged files", files / rescan, "files/s", ">= 20000");
    return 0;
}
