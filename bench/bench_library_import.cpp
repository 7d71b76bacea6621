// Importing ROMs into the library against "cp -r" of the same tree followed
// by "sync", run by run in turn: 1 GiB of large ROMs, and 10,000 ROMs of
// 16 KB. The import is done only once its copies are on the disk, so the peer
// that does the same job is cp with the sync that puts its copies there.

#include "bench/librarybench.h"
#include "library/romimport.h"

#include <QProcess>

#include <unistd.h>

using namespace vesmira;

namespace {

struct Case
{
    const char* name;
    int files;
    qint64 size;
    int runs;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::isolate(scratch);
    for (const Case& c :
         {Case{"256 ROMs of 4 MiB", 256, 4 << 20, 3}, Case{"10000 ROMs of 16 KB", 10000, 16 << 10, 5}}) {
        const QString source = scratch.filePath("source");
        bench::generateRoms(source, c.files, c.size);
        const QString ours = scratch.filePath("ours");
        const QString peer = scratch.filePath("peer");
        // The import puts its copies on the disk with one sync of the file
        // system at the end; cp leaves its writes in the page cache, so it is
        // timed with the sync that makes its copies just as safe, and bare
        // for reference.
        std::vector<double> ourTimes, peerTimes, peerSyncedTimes;
        // Each timed run starts with nothing waiting to be written: the runs
        // before it would otherwise leave their write-back to the next one.
        for (int run = 0; run < c.runs; ++run) {
            QDir(ours).removeRecursively();
            ::sync();
            int imported = 0;
            ourTimes.push_back(
                bench::medianSeconds(1, [&] { imported = importRomsFromPath(source, ours, nullptr, {}); }));
            if (imported != c.files)
                qFatal("imported %d of %d files", imported, c.files);
            QDir(peer).removeRecursively();
            ::sync();
            peerTimes.push_back(bench::medianSeconds(1, [&] {
                QProcess::execute("cp", {"-r", source, peer});
            }));
            peerSyncedTimes.push_back(peerTimes.back() + bench::medianSeconds(1, [] { ::sync(); }));
        }
        QDir(ours).removeRecursively();
        QDir(peer).removeRecursively();
        QDir(source).removeRecursively();

        const double mib = double(c.files) * c.size / double(1 << 20);
        const QByteArray name = c.name;
        bench::report("library import of " + name, mib / bench::medianOf(ourTimes), "MiB/s",
                      ">= 80% of cp -r then sync");
        bench::report("cp -r then sync of " + name, mib / bench::medianOf(peerSyncedTimes), "MiB/s",
                      "reference");
        bench::report("library import speed relative to cp -r then sync, " + name,
                      bench::medianOf(peerSyncedTimes) / bench::medianOf(ourTimes) * 100, "%", ">= 80");
        bench::report("library import speed relative to bare cp -r, " + name,
                      bench::medianOf(peerTimes) / bench::medianOf(ourTimes) * 100, "%", "reference");
    }
    return 0;
}
