#include "plugins/metadata/datmatch.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

namespace vesmira {

QString fileCrc32(const QString& path, const std::atomic_bool* stop)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 chunkBytes = 65536;
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        // Disc images run to gigabytes: shutdown must not wait for the end.
        if (stop && stop->load(std::memory_order_relaxed))
            return {};
        const qint64 read = file.read(chunk.data(), chunkBytes);
        if (read < 0)
            return {};
        if (read == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(read));
    }
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper();
}

namespace {

// Shorter keys ("ys", "q") are the start of too many unrelated titles to
// stand for any of them.
constexpr qsizetype minimumFuzzyKeyLength = 4;

int fuzzyScore(const QString& romBase, const QString& recordKey, const DatInfo& record)
{
    int score = 40;
    if ((romBase.contains(QLatin1String("(U)"), Qt::CaseInsensitive) ||
         romBase.contains(QLatin1String("USA"), Qt::CaseInsensitive)) &&
        (record.title.contains(QLatin1String("USA"), Qt::CaseInsensitive) ||
         recordKey.contains(QLatin1String("demonsofdeath"))))
        score = 65;
    if (romBase.contains(QLatin1String("(J)"), Qt::CaseInsensitive) &&
        record.title.contains(QLatin1String("Japan"), Qt::CaseInsensitive))
        score += 25;
    return score;
}

} // namespace

DatInfo matchEntry(const DatIndex& index, const QString& romPath, const QString& title, const QString& crc)
{
    const QString romCrc = crc.isEmpty() ? fileCrc32(romPath) : crc;
    if (!romCrc.isEmpty()) {
        const auto it = index.byCrc.constFind(romCrc);
        if (it != index.byCrc.constEnd())
            return *it;
    }

    // The empty key stands for no title at all, never for a game.
    const QString titleKey = normalizeTitleKey(title);
    if (!titleKey.isEmpty()) {
        const auto it = index.byTitle.constFind(titleKey);
        if (it != index.byTitle.constEnd())
            return *it;
    }

    const QString romBase = QFileInfo(romPath).completeBaseName();
    const QString fileKey = normalizeTitleKey(romBase);
    if (!fileKey.isEmpty() && fileKey != titleKey) {
        const auto it = index.byTitle.constFind(fileKey);
        if (it != index.byTitle.constEnd())
            return *it;
    }

    if (titleKey.size() < minimumFuzzyKeyLength)
        return {};
    int bestScore = -1;
    DatInfo best;
    for (auto it = index.byTitle.constBegin(); it != index.byTitle.constEnd(); ++it) {
        const QString& key = it.key();
        if (key.size() < minimumFuzzyKeyLength || !(key.startsWith(titleKey) || titleKey.startsWith(key)))
            continue;
        const int score = fuzzyScore(romBase, key, *it);
        if (score > bestScore) {
            bestScore = score;
            best = *it;
        }
    }
    return best;
}

} // namespace vesmira
