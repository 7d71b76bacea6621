/*
 * Collects entries in order and turns them into a zip archive each time bytes() is called. For
 * each entry it writes a local header, name, extra field and payload, while building the matching
 * central record in a second buffer that is appended at the end. Requested damage goes into the
 * local header or payload; the central record keeps the CRC of the real data and the payload's
 * actual size. The put helpers write every number in the little-endian order zip needs.
 */
#include "zipwriter.h"

#include <QFile>

#include <zlib.h>

namespace vesmira::test {

namespace {

// Low byte first: 0x0102 becomes 02 01. The wider versions build on this by writing their low half
// first.
void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

void put64(QByteArray& out, quint64 v)
{
    put32(out, quint32(v & 0xffffffffu));
    put32(out, quint32(v >> 32));
}

// windowBits as deflateInit2 takes them: negative for no wrapper, +16 for gzip's.
QByteArray compress(const QByteArray& data, int level, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound() gives the worst-case size, so the single deflate() call with Z_FINISH has
    // room to complete; the buffer is then cut to what was produced.
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace

QByteArray ZipWriter::deflateRaw(const QByteArray& data, int level)
{
    return compress(data, level, -MAX_WBITS);
}

QByteArray ZipWriter::gzip(const QByteArray& data)
{
    return compress(data, 9, MAX_WBITS + 16);
}

ZipWriter& ZipWriter::add(const Entry& entry)
{
    m_entries.append(entry);
    return *this;
}

ZipWriter& ZipWriter::addStored(const QByteArray& name, const QByteArray& data)
{
    Entry e;
    e.name = name;
    e.data = data;
    return add(e);
}

ZipWriter& ZipWriter::addDeflated(const QByteArray& name, const QByteArray& data)
{
    Entry e;
    e.name = name;
    e.data = data;
    e.method = Deflated;
    return add(e);
}

ZipWriter& ZipWriter::addFolder(const QByteArray& name)
{
    // The trailing slash marks a folder in a zip, and bytes() tests for it: "saves" is stored as
    // "saves/" with no data.
    return addStored(name.endsWith('/') ? name : name + '/', {});
}

QByteArray ZipWriter::bytes(bool withCentralDirectory) const
{
    QByteArray out;
    QByteArray central;
    for (const Entry& e : m_entries) {
        const QByteArray payload =
            e.rawPayload ? *e.rawPayload : (e.method == Deflated ? deflateRaw(e.data) : e.data);
        // Taken from the uncompressed data even when rawPayload replaces the payload, so a cut-off
        // stream still carries the CRC of the full content.
        const quint32 crc =
            quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size())));
        quint32 compressed = quint32(payload.size());
        quint32 uncompressed = quint32(e.data.size());
        quint16 flags = e.flags;
        QByteArray extra;
        if (e.zip64) {
            put16(extra, 0x0001);
            // Length of the two 8-byte sizes that follow, uncompressed first as ZIP64 orders them.
            put16(extra, 16);
            put64(extra, uncompressed);
            put64(extra, compressed);
        }
        quint32 localCompressed = e.zip64 ? 0xFFFFFFFFu : compressed;
        quint32 localUncompressed = e.zip64 ? 0xFFFFFFFFu : uncompressed;
        quint32 localCrc = crc;
        if (e.sizesInDescriptor) {
            flags |= 1u << 3;
            localCompressed = localUncompressed = localCrc = 0;
        }
        // The overrides come last, so they win over both the ZIP64 markers and the zeros set for a
        // descriptor.
        if (e.compressedSizeField)
            localCompressed = *e.compressedSizeField;
        if (e.uncompressedSizeField)
            localUncompressed = *e.uncompressedSizeField;

        // Must be read before the header is appended, as the central record points to the header's
        // first byte.
        const quint32 headerOffset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, e.zip64 ? 45 : 20);
        put16(out, flags);
        put16(out, e.method);
        // The upper half is the DOS date: year 0 counted from 1980, month 1 shifted left by 5,
        // plus day 1, gives 0x21. The lower half is the time, zero.
        put32(out, 0x00210000); // 1980-01-01 00:00
        put32(out, localCrc);
        put32(out, localCompressed);
        put32(out, localUncompressed);
        put16(out, quint16(e.name.size()));
        put16(out, quint16(extra.size()));
        out += e.name;
        out += extra;
        out += payload;
        // With trailingDescriptor alone, flag bit 3 isn't set here, so the header gives no hint of
        // these 16 bytes.
        if (e.sizesInDescriptor || e.trailingDescriptor) {
            put32(out, 0x08074b50);
            put32(out, crc);
            put32(out, compressed);
            put32(out, uncompressed);
        }

        put32(central, 0x02014b50);
        put16(central, 20);
        put16(central, e.zip64 ? 45 : 20);
        put16(central, flags);
        put16(central, e.method);
        put32(central, 0x00210000);
        put32(central, crc);
        put32(central, compressed);
        put32(central, uncompressed);
        put16(central, quint16(e.name.size()));
        put16(central, 0); // extra
        put16(central, 0); // comment
        put16(central, 0); // disk
        put16(central, 0); // internal attributes
        // 0x10 is the DOS directory attribute.
        put32(central, e.name.endsWith('/') ? 0x10 : 0);
        put32(central, headerOffset);
        central += e.name;
    }
    if (!withCentralDirectory)
        return out;
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The entry count appears twice: for this disk and for the whole archive, which are the same
    // here.
    put16(out, quint16(m_entries.size()));
    put16(out, quint16(m_entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

bool ZipWriter::writeTo(const QString& path, qint64 truncateAt) const
{
    QByteArray data = bytes();
    // A cut at or past the end leaves the archive whole; 0 gives an empty file.
    if (truncateAt >= 0 && truncateAt < data.size())
        data.truncate(truncateAt);
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace vesmira::test
