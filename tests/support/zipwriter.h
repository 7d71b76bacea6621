#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vesmira::test {

// Builds zip archives in memory for tests: well-formed ones that any zip tool
// reads (local headers, CRCs, central directory), and damaged ones on request.
class ZipWriter
{
public:
    enum Method : quint16 { Stored = 0, Deflated = 8 };

    struct Entry
    {
        QByteArray name; // raw name bytes, written as given
        QByteArray data; // uncompressed content
        quint16 method = Stored;
        quint16 flags = 0;
        // Replace the size fields of the local header (the data is still the real one).
        std::optional<quint32> compressedSizeField;
        std::optional<quint32> uncompressedSizeField;
        // Both local sizes become 0xFFFFFFFF with the real ones in a ZIP64 extra field.
        bool zip64 = false;
        // Flag bit 3 set, zero sizes in the local header, a data descriptor after the data.
        bool sizesInDescriptor = false;
        // A data descriptor after the data although the header holds the sizes.
        bool trailingDescriptor = false;
        // Raw bytes used as the entry's stored data instead of compressing data
        // (e.g. a cut-off deflate stream).
        std::optional<QByteArray> rawPayload;
    };

    ZipWriter& add(const Entry& entry);
    ZipWriter& addStored(const QByteArray& name, const QByteArray& data);
    ZipWriter& addDeflated(const QByteArray& name, const QByteArray& data);
    ZipWriter& addFolder(const QByteArray& name);

    // The archive, with central directory unless withCentralDirectory is false.
    QByteArray bytes(bool withCentralDirectory = true) const;
    // Writes bytes() to path, cut to truncateAt bytes when that is not negative.
    bool writeTo(const QString& path, qint64 truncateAt = -1) const;

    // Raw deflate (no zlib or gzip wrapper), as zip entries hold it.
    static QByteArray deflateRaw(const QByteArray& data, int level = 6);
    // The bytes as a server sends a body with "Content-Encoding: gzip".
    static QByteArray gzip(const QByteArray& data);

private:
    QList<Entry> m_entries;
};

} // namespace vesmira::test
