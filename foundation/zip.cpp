#include "foundation/zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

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

bool inflateRaw(const char* in, quint32 inSize, char* out, quint32 outSize)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    stream.avail_in = inSize;
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = outSize;
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    inflateEnd(&stream);
    return result == Z_STREAM_END && produced == outSize;
}

// Written beside the target and renamed over it, so a failed write never
// leaves a truncated file under the real name (a truncated core would count
// as installed) and a library loaded from the old file keeps its inode.
bool writeFileAtomically(const QString& path, const char* bytes, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes, size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

bool extractZip(const QString& zipPath, const QString& destDir)
{
    QByteArray data;
    {
        QFile file(zipPath);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
    }
    const qint64 total = data.size();
    if (total < localHeaderSize)
        return false;
    QDir().mkpath(destDir);

    qint64 offset = 0;
    bool written = false;
    for (;;) {
        if (total - offset < 4 || readLE(data, offset, 4) != localHeaderSignature)
            return written;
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
        if (!name.isEmpty()) {
            const char* compressed = data.constData() + dataStart;
            const QString target = destDir + '/' + name;
            if (h.method == methodStored) {
                if (!writeFileAtomically(target, compressed, h.compressedSize))
                    return false;
            } else if (h.method == methodDeflated) {
                const quint64 limit = quint64(h.compressedSize) * maxDeflateRatio + deflateRatioSlack;
                if (h.uncompressedSize > limit)
                    return false;
                // The announced size may still be large; running out of memory
                // is a failed extraction, not a crash.
                std::unique_ptr<char[]> out(
                    new (std::nothrow) char[std::max<quint32>(h.uncompressedSize, 1)]);
                if (!out)
                    return false;
                if (!inflateRaw(compressed, h.compressedSize, out.get(), h.uncompressedSize))
                    return false;
                if (!writeFileAtomically(target, out.get(), h.uncompressedSize))
                    return false;
            } else {
                return false;
            }
            written = true;
        }

        if (total - next < localHeaderSize)
            return written;
        offset = next;
    }
}

} // namespace vesmira
