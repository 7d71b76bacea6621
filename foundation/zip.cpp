#include "foundation/zip.h"

#include "foundation/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <sys/stat.h>

namespace vesmira {

namespace {

constexpr quint32 localHeaderSignature = 0x04034b50;
constexpr qint64 localHeaderSize = 30;
constexpr quint16 sizesInDataDescriptor = 1u << 3;
constexpr quint16 methodStored = 0;
constexpr quint16 methodDeflated = 8;
// ZIP64 entries keep this in both size fields of the local header and their
// real sizes in an extra field we do not read.
constexpr quint32 zip64SizeMarker = 0xFFFFFFFFu;
// Deflate cannot expand data by more than about 1032:1; a header promising
// more is damaged and its size must not be allocated. The slack covers the
// block overhead of tiny streams.
constexpr quint64 maxDeflateRatio = 1032;
constexpr quint64 deflateRatioSlack = 1024;

// Little-endian reads; a field past the end of the archive reads as 0.
quint32 readLE(const QByteArray& data, qint64 at, int width)
{
    if (at < 0 || at + width > data.size())
        return 0;
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(data[at + i]);
    return value;
}

struct LocalHeader
{
    quint16 flags = 0;
    quint16 method = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint16 nameLength = 0;
    quint16 extraLength = 0;
};

LocalHeader readHeader(const QByteArray& data, qint64 at)
{
    LocalHeader h;
    h.flags = readLE(data, at + 6, 2);
    h.method = readLE(data, at + 8, 2);
    h.compressedSize = readLE(data, at + 18, 4);
    h.uncompressedSize = readLE(data, at + 22, 4);
    h.nameLength = readLE(data, at + 26, 2);
    h.extraLength = readLE(data, at + 28, 2);
    return h;
}

// The entry name as a relative path below the target folder, or empty when
// the entry must be skipped (folder entry, empty name, any "..").
QString safeEntryName(const QString& raw)
{
    if (raw.endsWith('/'))
        return {};
    QString name = QDir::cleanPath(raw);
    name.replace('\\', '/');
    // A folder entry written with a Windows separator.
    if (name.endsWith('/'))
        return {};
    while (name.startsWith('/'))
        name.remove(0, 1);
    if (name.isEmpty() || name.contains(QLatin1String("..")))
        return {};
    return name;
}

// Inflates one raw deflate stream in bounded chunks, handing each to
// sink(data, size), so an entry's announced size is never allocated up
// front; false unless the stream ends exactly at the announced size (or the
// sink refuses a chunk).
template <typename Sink> bool inflateTo(const char* in, quint32 inSize, quint32 expectedSize, Sink sink)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    stream.avail_in = inSize;
    char chunk[64 * 1024];
    int result = Z_OK;
    bool ok = true;
    while (ok && result != Z_STREAM_END) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            ok = false;
            break;
        }
        const qint64 produced = qint64(sizeof chunk) - stream.avail_out;
        if (stream.total_out > expectedSize || !sink(chunk, produced))
            ok = false;
        else if (result == Z_OK && produced == 0 && stream.avail_in == 0)
            ok = false; // the input ended before the stream did
    }
    ok = ok && stream.total_out == expectedSize;
    inflateEnd(&stream);
    return ok;
}

// Whether nothing holds the entry's path yet: such a file is written the
// cheaper way of one that must not replace another.
bool pathIsFree(const QString& path)
{
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

// Writes one entry through AtomicFile. A path nothing holds yet takes the
// cheaper way of a file that must not replace another (named once whole);
// should something take the name meanwhile, the entry replaces it after all.
bool writeEntry(const QString& path, const LocalHeader& h, const char* data, bool absent,
                AtomicWriteBatch& batch)
{
    AtomicFile out(path);
    out.setBatch(&batch);
    out.setKeepExisting(absent);
    const bool ok =
        out.open() &&
        (h.method == methodStored
             ? out.write(data, h.compressedSize)
             : inflateTo(data, h.compressedSize, h.uncompressedSize,
                         [&out](const char* chunk, qint64 size) { return out.write(chunk, size); })) &&
        out.commit();
    if (!ok && absent && out.systemError() == EEXIST)
        return writeEntry(path, h, data, false, batch);
    return ok;
}

} // namespace

bool extractZip(const QString& zipPath, const QString& destDir)
{
    return extractZip(zipPath, destDir, defaultUnpackLimit);
}

bool extractZip(const QString& zipPath, const QString& destDir, qint64 maxUnpackedBytes, QString* error)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Mapped rather than read, so a large archive costs address space, not
    // memory; a file that cannot be mapped is read whole.
    QByteArray data;
    if (uchar* mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr) {
        data = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), file.size());
    } else {
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
    }
    const qint64 total = data.size();
    if (total < localHeaderSize)
        return false;
    QDir().mkpath(destDir);

    // Every entry is renamed into place only when whole; the syncs are done
    // once for the whole archive when the walk ends, however it ends.
    AtomicWriteBatch batch;
    qint64 offset = 0;
    bool written = false;
    quint64 unpacked = 0;
    for (;;) {
        if (total - offset < 4 || readLE(data, offset, 4) != localHeaderSignature)
            return batch.finish() && written;
        const LocalHeader h = readHeader(data, offset);
        const qint64 nameStart = offset + localHeaderSize;
        const qint64 dataStart = nameStart + h.nameLength + h.extraLength;
        if (dataStart > total)
            return false;
        if ((h.flags & sizesInDataDescriptor) && (h.compressedSize == 0 || h.uncompressedSize == 0))
            return false;
        if (h.compressedSize == zip64SizeMarker || h.uncompressedSize == zip64SizeMarker)
            return false;
        const qint64 next = dataStart + h.compressedSize;
        if (next > total)
            return false;

        const QString name = safeEntryName(QString::fromUtf8(data.constData() + nameStart, h.nameLength));
        const char* compressed = data.constData() + dataStart;
        if (!name.isEmpty()) {
            if (h.method != methodStored && h.method != methodDeflated)
                return false;
            const quint64 limit = quint64(h.compressedSize) * maxDeflateRatio + deflateRatioSlack;
            if (h.method == methodDeflated && h.uncompressedSize > limit)
                return false;
            // Inflation stops at the announced size, so the sum of the
            // announced sizes bounds what the archive can write.
            unpacked += h.method == methodStored ? h.compressedSize : h.uncompressedSize;
            if (unpacked > quint64(maxUnpackedBytes)) {
                if (error)
                    *error =
                        QStringLiteral("The archive unpacks to more than %1 bytes.").arg(maxUnpackedBytes);
                return false;
            }
            const QString path = destDir + '/' + name;
            if (!writeEntry(path, h, compressed, pathIsFree(path), batch))
                return false;
            written = true;
        }

        if (total - next < localHeaderSize)
            return batch.finish() && written;
        offset = next;
    }
}

} // namespace vesmira
