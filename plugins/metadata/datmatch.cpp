#include "plugins/metadata/datmatch.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace vesmira {

namespace {

// Opens path for reading when it is a regular file: without blocking (a FIFO
// would wait for a writer in open()), and checked on the opened descriptor,
// so a file swapped in between cannot slip past. -1 otherwise.
int openRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString fileCrc32(const QString& path, const std::atomic_bool* stop)
{
    const int fd = openRegularFile(path);
    if (fd < 0)
        return {};
    constexpr qint64 chunkBytes = 65536;
    QByteArray chunk(chunkBytes, Qt::Uninitialized);
    uLong crc = crc32(0L, Z_NULL, 0);
    bool complete = false;
    for (;;) {
        // Disc images run to gigabytes: shutdown must not wait for the end.
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        const ssize_t read = ::read(fd, chunk.data(), size_t(chunkBytes));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            break;
        if (read == 0) {
            complete = true;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(read));
    }
    ::close(fd);
    if (!complete)
        return {};
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper();
}

namespace {

// Shorter keys ("ys", "q") are the start of too many unrelated titles to
// stand for any of them.
constexpr qsizetype minimumNearKeyLength = 4;

// The first index's record under key in one of its tables.
template <typename Table>
DatInfo findIn(const QList<const DatIndex*>& indexes, Table DatIndex::*table, const QString& key)
{
    for (const DatIndex* index : indexes) {
        const auto it = (index->*table).constFind(key);
        if (it != (index->*table).constEnd())
            return *it;
    }
    return {};
}

DatInfo findByNearKey(const QList<const DatIndex*>& indexes, const QString& nearKey)
{
    for (const DatIndex* index : indexes) {
        const QStringList keys = index->titleKeysByNearKey.value(nearKey);
        if (!keys.isEmpty())
            return index->byTitle.value(keys.first());
    }
    return {};
}

} // namespace

DatInfo matchEntry(const QList<const DatIndex*>& indexes, const QString& romPath, const QString& title,
                   const QString& crc)
{
    const QString romCrc = crc.isEmpty() ? fileCrc32(romPath) : crc;
    if (!romCrc.isEmpty()) {
        const DatInfo info = findIn(indexes, &DatIndex::byCrc, romCrc);
        if (!info.isEmpty())
            return info;
    }

    // The empty key stands for no title at all, never for a game.
    const QString titleKey = normalizeTitleKey(title);
    if (!titleKey.isEmpty()) {
        const DatInfo info = findIn(indexes, &DatIndex::byTitle, titleKey);
        if (!info.isEmpty())
            return info;
    }

    const QString fileKey = normalizeTitleKey(QFileInfo(romPath).completeBaseName());
    if (!fileKey.isEmpty() && fileKey != titleKey) {
        const DatInfo info = findIn(indexes, &DatIndex::byTitle, fileKey);
        if (!info.isEmpty())
            return info;
    }

    if (titleKey.size() < minimumNearKeyLength)
        return {};
    const QString nearKey = nearTitleKey(title);
    if (nearKey.size() < minimumNearKeyLength)
        return {};
    return findByNearKey(indexes, nearKey);
}

DatInfo matchEntry(const DatIndex& index, const QString& romPath, const QString& title, const QString& crc)
{
    return matchEntry(QList<const DatIndex*>{&index}, romPath, title, crc);
}

} // namespace vesmira
