// The metadata database reader on any DAT text: it ends, and the index it
// builds keeps its promises (no empty record, CRC keys of eight upper-case
// hex digits, title records filed under their words' key, every near key
// naming filed titles in order).
#include "plugins/metadata/datparser.h"

#include "quietmessages.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(text));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesmira;
    silenceQtMessages();
    if (size < 1)
        return 0;
    // The first byte picks the kind of file, the rest is its text.
    const QStringList& kinds = metadataKinds();
    const QString kind = kinds.at(data[0] % kinds.size());
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    DatIndex index;
    const DatParseResult result = parseDat(index, bytes, kind, QStringLiteral("fuzz.dat"));
    if (result.entries < 0 || result.skipped < 0)
        fail("negative count", kind);

    static const QRegularExpression crcKey(QStringLiteral("^[0-9A-F]{8}$"));
    for (auto it = index.byCrc.cbegin(); it != index.byCrc.cend(); ++it) {
        if (!crcKey.match(it.key()).hasMatch())
            fail("CRC key not eight upper-case hex digits", it.key());
        if (it->isEmpty())
            fail("empty record under CRC", it.key());
    }
    for (auto it = index.byTitle.cbegin(); it != index.byTitle.cend(); ++it) {
        if (it.key().isEmpty() || it->isEmpty())
            fail("empty title key or record list", it.key());
        for (auto record = it->cbegin(); record != it->cend(); ++record) {
            if (record->isEmpty() || QString(record.key()).remove(QLatin1Char(' ')) != it.key())
                fail("empty record, or words that are not the key's", record.key());
        }
    }
    for (auto it = index.titleKeysByNearKey.cbegin(); it != index.titleKeysByNearKey.cend(); ++it) {
        if (!std::is_sorted(it->cbegin(), it->cend()))
            fail("near key lists titles out of order", it.key());
        for (const QString& key : *it) {
            if (!index.byTitle.contains(key))
                fail("near key names a title that is not filed", key);
        }
    }

    // The same text split on its own, as the fetcher's check of a download does.
    const DatBlocks blocks = splitGameBlocks(QString::fromUtf8(bytes));
    if (blocks.skipped > 0 && blocks.firstSkippedAt < 0)
        fail("skipped blocks without a position", kind);
    return 0;
}
