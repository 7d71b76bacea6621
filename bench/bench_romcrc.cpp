// Checksums of ROM files as the metadata service takes them (CRC32 for the
// match against the databases), beside zlib's crc32 over plain reads of the
// same files, run by run in turn: large ROMs and many small ones.

#include "bench/librarybench.h"
#include "plugins/metadata/datmatch.h"

#include <QDirIterator>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

using namespace vesmira;

namespace {

QStringList filesBelow(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// The floor: read() into one buffer, zlib's crc32 over each chunk.
quint32 plainCrc(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        qFatal("cannot read %s", qPrintable(path));
    static thread_local QByteArray buffer(1 << 16, Qt::Uninitialized);
    uLong crc = crc32(0L, Z_NULL, 0);
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), size_t(buffer.size()))) > 0)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.constData()), uInt(n));
    ::close(fd);
    return quint32(crc);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir scratch;
    bench::isolate(scratch);
    struct Case
    {
        const char* name;
        int files;
        qint64 size;
    };
    for (const Case& c :
         {Case{"64 ROMs of 4 MiB", 64, 4 << 20}, Case{"5000 ROMs of 16 KB", 5000, 16 << 10}}) {
        const QString root = scratch.filePath("roms");
        bench::generateRoms(root, c.files, c.size);
        const QStringList files = filesBelow(root);
        // Both read from the page cache: the files were just written.
        std::vector<double> ours, peer;
        for (int run = 0; run < 5; ++run) {
            QStringList sums;
            ours.push_back(bench::medianSeconds(1, [&] {
                for (const QString& file : files)
                    sums << fileCrc32(file);
            }));
            quint32 check = 0;
            peer.push_back(bench::medianSeconds(1, [&] {
                for (const QString& file : files)
                    check ^= plainCrc(file);
            }));
            quint32 ourCheck = 0;
            for (const QString& sum : sums)
                ourCheck ^= sum.toUInt(nullptr, 16);
            if (ourCheck != check)
                qFatal("the checksums differ from zlib's");
        }
        QDir(root).removeRecursively();
        const double mib = double(c.files) * c.size / double(1 << 20);
        const QByteArray name = c.name;
        bench::report("rom crc32 of " + name, mib / bench::medianOf(ours), "MiB/s",
                      ">= 90% of zlib crc32 over plain reads");
        bench::report("zlib crc32 over plain reads of " + name, mib / bench::medianOf(peer), "MiB/s",
                      "reference");
        bench::report("rom crc32 speed relative to zlib crc32, " + name,
                      bench::medianOf(peer) / bench::medianOf(ours) * 100, "%", ">= 90");
    }
    return 0;
}
