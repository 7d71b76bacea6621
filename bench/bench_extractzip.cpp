// Unpacking archives with extractZip against "unzip -o" on the same file,
// run by run in turn: a core-sized archive of a few large entries, and an
// archive of about a thousand small files in nested folders (as a Qt QML
// tree in an update is).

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

constexpr int repeats = 7;

// Text-like data that deflates about 2.5:1, like a core library does.
QByteArray sampleData(quint32 seed, int size)
{
    static const char* const words[] = {"retro", "core",     "frame",    "audio",       "video",
                                        "input", "libretro", "state",    "save",        "the",
                                        "of",    "and",      "\x01\x02", "\xff\xfe\x7f"};
    QByteArray out;
    out.reserve(size + 16);
    while (out.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        out += words[(seed >> 8) % std::size(words)];
        out += char(seed >> 24);
    }
    out.truncate(size);
    return out;
}

struct Case
{
    const char* name;
    QString zip;
    bool intoEmptyFolder; // else over the files of the run before
};

Case coreArchive(const QTemporaryDir& work)
{
    vesmira::test::ZipWriter writer;
    for (int i = 0; i < 4; ++i)
        writer.addDeflated(QStringLiteral("cores/part%1_libretro.so").arg(i).toUtf8(),
                           sampleData(quint32(i + 1), 28 * 1024 * 1024));
    const QString path = work.filePath("core.zip");
    if (!writer.writeTo(path))
        qFatal("could not write the archive");
    return {"core archive, 4 entries of 28 MB", path, true};
}

// 1,000 files of 200 bytes to 12 KB in 60 folders three levels deep.
QString smallFilesArchive(const QTemporaryDir& work)
{
    vesmira::test::ZipWriter writer;
    for (int i = 0; i < 1000; ++i) {
        const QString name =
            QStringLiteral("qml/Qt%1/Quick/Controls%2/impl/File%3.qml").arg(i % 5).arg(i % 12).arg(i);
        writer.addDeflated(name.toUtf8(), sampleData(quint32(i + 7), 200 + (i * 7919) % (12 * 1024)));
    }
    const QString path = work.filePath("small.zip");
    if (!writer.writeTo(path))
        qFatal("could not write the archive");
    return path;
}

double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double timedMs(const std::function<bool()>& run)
{
    QElapsedTimer timer;
    timer.start();
    if (!run())
        qFatal("a run failed");
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString unzip = QStandardPaths::findExecutable("unzip");
    QTemporaryDir work;
    const QString small = smallFilesArchive(work);
    for (const Case& c : {coreArchive(work), Case{"1000 small files into an empty folder", small, true},
                          Case{"1000 small files over the same files", small, false}}) {
        const double archiveMb = QFileInfo(c.zip).size() / 1048576.0;
        const QString ourDir = work.filePath("ours");
        const QString peerDir = work.filePath("peer");
        QDir().mkpath(peerDir);
        const auto ours = [&] { return vesmira::extractZip(c.zip, ourDir); };
        const auto peer = [&] {
            QProcess p;
            p.start(unzip, {"-o", "-qq", c.zip, "-d", peerDir});
            return p.waitForFinished(600000) && p.exitCode() == 0;
        };
        // The first run of each only warms the caches (and leaves the files
        // the "over the same files" case replaces).
        ours();
        if (!unzip.isEmpty())
            peer();
        std::vector<double> ourTimes, peerTimes;
        for (int i = 0; i < repeats; ++i) {
            if (c.intoEmptyFolder)
                QDir(ourDir).removeRecursively();
            ourTimes.push_back(timedMs(ours));
            if (unzip.isEmpty())
                continue;
            if (c.intoEmptyFolder)
                QDir(peerDir).removeRecursively();
            peerTimes.push_back(timedMs(peer));
        }
        std::printf("extractzip %s (%.1f MB): %.1f ms (target: within 1.5x of unzip -o)\n", c.name, archiveMb,
                    medianOf(ourTimes));
        if (unzip.isEmpty()) {
            std::printf("unzip -o: not installed, no ratio\n");
            continue;
        }
        std::printf("unzip -o %s: %.1f ms (peer tool)\n", c.name, medianOf(peerTimes));
        std::printf("extractzip vs unzip -o, %s: %.2f x (target: <= 1.5)\n", c.name,
                    medianOf(ourTimes) / medianOf(peerTimes));
        QDir(ourDir).removeRecursively();
        QDir(peerDir).removeRecursively();
    }
    return 0;
}
