#include "plugins/metadata/datmatch.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// The first index's record under key.
DatInfo findByCrc(const QList<const DatIndex*>& indexes, const QString& crc)
{
    for (const DatIndex* index : indexes) {
        const auto it = index->byCrc.constFind(crc);
        if (it != index->byCrc.constEnd())
            return *it;
    }
    return {};
}

bool isRomanNumeral(const QString& word)
{
    static const QRegularExpression numeral(QStringLiteral("^x{0,3}(ix|iv|v?i{0,3})$"));
    return !word.isEmpty() && numeral.match(word).hasMatch();
}

// The numbers of a title, in order: its runs of digits and its words that
// are Roman numerals. "dragon warrior i ii" -> i, ii.
QStringList numbering(const QString& words)
{
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    QStringList numbers;
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (isRomanNumeral(word)) {
            numbers << word;
            continue;
        }
        for (auto runs = digits.globalMatch(word); runs.hasNext();)
            numbers << runs.next().captured();
    }
    return numbers;
}

// A record that a title's key (or near key) leads to, with the words it
// stands for.
struct Candidate
{
    QString words;
    const DatInfo* info;
};

// Of the records a key leads to, in order, the one that is the game whose
// words these are. The record with the same words first. Else the key stands
// for one way of writing alone, and it is the game unless it numbers the
// game otherwise ("Dragon Warrior III" is not "Dragon Warrior I & II"); when
// it stands for several, the words tell the games apart and none of them is
// this one.
const DatInfo* pickByWords(const QList<Candidate>& candidates, const QString& words)
{
    for (const Candidate& candidate : candidates) {
        if (candidate.words == words)
            return candidate.info;
    }
    if (candidates.isEmpty())
        return nullptr;
    const QString& only = candidates.first().words;
    for (const Candidate& candidate : candidates) {
        if (candidate.words != only)
            return nullptr;
    }
    return numbering(only) == numbering(words) ? candidates.first().info : nullptr;
}

DatInfo findByTitle(const QList<const DatIndex*>& indexes, const QString& words)
{
    const QString key = QString(words).remove(QLatin1Char(' '));
    for (const DatIndex* index : indexes) {
        const auto records = index->byTitle.constFind(key);
        if (records == index->byTitle.constEnd())
            continue;
        QList<Candidate> candidates;
        for (auto it = records->cbegin(); it != records->cend(); ++it)
            candidates.append({it.key(), &it.value()});
        if (const DatInfo* info = pickByWords(candidates, words))
            return *info;
    }
    return {};
}

// Near titles are compared by their words without version marks, taken from
// each record's own title.
DatInfo findByNearTitle(const QList<const DatIndex*>& indexes, const QString& nearWords)
{
    const QString nearKey = QString(nearWords).remove(QLatin1Char(' '));
    for (const DatIndex* index : indexes) {
        QList<Candidate> candidates;
        for (const QString& key : index->titleKeysByNearKey.value(nearKey)) {
            const auto records = index->byTitle.constFind(key);
            if (records == index->byTitle.constEnd())
                continue;
            for (auto it = records->cbegin(); it != records->cend(); ++it) {
                const QString words = nearTitleWords(it->title);
                if (QString(words).remove(QLatin1Char(' ')) == nearKey)
                    candidates.append({words, &it.value()});
            }
        }
        if (const DatInfo* info = pickByWords(candidates, nearWords))
            return *info;
    }
    return {};
}

} // namespace

DatInfo matchEntry(const QList<const DatIndex*>& indexes, const QString& romPath, const QString& title,
                   const QString& crc)
{
    const QString romCrc = crc.isEmpty() ? fileCrc32(romPath) : crc;
    if (!romCrc.isEmpty()) {
        const DatInfo info = findByCrc(indexes, romCrc);
        if (!info.isEmpty())
            return info;
    }

    // No words stand for no title at all, never for a game.
    const QString words = titleWords(title);
    if (!words.isEmpty()) {
        const DatInfo info = findByTitle(indexes, words);
        if (!info.isEmpty())
            return info;
    }

    const QString fileWords = titleWords(QFileInfo(romPath).completeBaseName());
    if (!fileWords.isEmpty() && fileWords != words) {
        const DatInfo info = findByTitle(indexes, fileWords);
        if (!info.isEmpty())
            return info;
    }

    if (normalizeTitleKey(title).size() < minimumNearKeyLength)
        return {};
    const QString nearWords = nearTitleWords(title);
    if (QString(nearWords).remove(QLatin1Char(' ')).size() < minimumNearKeyLength)
        return {};
    return findByNearTitle(indexes, nearWords);
}

DatInfo matchEntry(const DatIndex& index, const QString& romPath, const QString& title, const QString& crc)
{
    return matchEntry(QList<const DatIndex*>{&index}, romPath, title, crc);
}

} // namespace vesmira
