// Unpacking a core-sized archive: extractZip against "unzip -o" on the same
// file, side by side, as the median of several runs each.

#include "foundation/zip.h"
#include "support/zipwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int repeats = 5;
constexpr int entryCount = 4;
constexpr int entrySize = 28 * 1024 * 1024;

// Text-like data that deflates about 2.5:1, like a core library does.
QByteArray sampleData(quint32 seed)
{
    static const char* const words[] = {"retro", "core",     "frame",    "audio",       "video",
                                        "input", "libretro", "state",    "save",        "the",
                                        "of",    "and",      "\x01\x02", "\xff\xfe\x7f"};
    QByteArray out;
    out.reserve(entrySize + 16);
    while (out.size() < entrySize) {
        seed = seed * 1664525u + 1013904223u;
        out += words[(seed >> 8) % std::size(words)];
        out += char(seed >> 24);
    }
    out.truncate(entrySize);
    return out;
}

double medianMs(const std::function<bool()>& run)
{
    run(); // warm the page cache and the target files
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!run())
            return -1;
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[repeats / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString unzip = QStandardPaths::findExecutable("unzip");
    QTemporaryDir work;

    vesmira::test::ZipWriter writer;
    for (int i = 0; i < entryCount; ++i)
        writer.addDeflated(QStringLiteral("cores/part%1_libretro.so").arg(i).toUtf8(),
                           sampleData(quint32(i + 1)));
    const QString zipPath = work.filePath("bench.zip");
    if (!writer.writeTo(zipPath)) {
        std::fprintf(stderr, "could not write the archive\n");
        return 1;
    }
    const double archiveMb = QFileInfo(zipPath).size() / 1048576.0;

    const QString ourDir = work.filePath("ours");
    const double ours = medianMs([&] { return vesmira::extractZip(zipPath, ourDir); });
    if (ours < 0) {
        std::fprintf(stderr, "extractZip failed\n");
        return 1;
    }
    std::printf("extractzip_%.0fmb_deflated: %.1f ms (target: within 1.5x of unzip -o)\n", archiveMb, ours);

    if (unzip.isEmpty()) {
        std::printf("unzip_o: not installed, no ratio\n");
        return 0;
    }
    const QString peerDir = work.filePath("peer");
    QDir().mkpath(peerDir);
    const double peer = medianMs([&] {
        QProcess p;
        p.start(unzip, {"-o", "-qq", zipPath, "-d", peerDir});
        return p.waitForFinished(600000) && p.exitCode() == 0;
    });
    std::printf("unzip_o_%.0fmb_deflated: %.1f ms (peer tool)\n", archiveMb, peer);
    std::printf("extractzip_vs_unzip: %.2f x (target: <= 1.5)\n", ours / peer);
    return 0;
}
