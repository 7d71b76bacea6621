#include "bench/librarybench.h"
#include "library/romimport.h"

#include <QProcess>

using namespace vesmira;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::isolate(scratch);
    // 1 GiB: 256 ROMs of 4 MiB over ten systems.
    const int files = 256;
    const qint64 size = 4 << 20;
    const QString source = scratch.filePath("source");
    bench::generateRoms(source, files, size);
    const QString target = scratch.filePath("target");
    const auto clearTarget = [&] { QDir(target).removeRecursively(); };

    int imported = 0;
    const double ours = bench::medianSeconds(
        3, [&] { imported = importRomsFromPath(source, target, nullptr, {}); }, clearTarget);
    if (imported != files)
        qFatal("imported %d of %d files", imported, files);
    const double cp = bench::medianSeconds(
        3,
        [&] {
            QProcess::execute("cp", {"-r", source, target});
        },
        clearTarget);
    clearTarget();

    const double gib = double(files) * size / double(1 << 30);
    bench::report("library import 1 GiB of ROMs", gib / ours * 1024, "MiB/s", ">= 80% of cp -r");
    bench::report("cp -r of the same tree", gib / cp * 1024, "MiB/s", "reference");
    bench::report("library import speed relative to cp -r", cp / ours * 100, "%", ">= 80");
    return 0;
}
