#include "plugins/metadata/datparser.h"

#include "library/romtitle.h"

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>

namespace vesmira {

bool DatInfo::isEmpty() const
{
    return title.isEmpty() && year.isEmpty() && genre.isEmpty() && developer.isEmpty() &&
           publisher.isEmpty() && franchise.isEmpty() && players.isEmpty() && rating.isEmpty();
}

const QStringList& metadataKinds()
{
    static const QStringList kinds{QStringLiteral("releaseyear"), QStringLiteral("genre"),
                                   QStringLiteral("developer"),   QStringLiteral("publisher"),
                                   QStringLiteral("franchise"),   QStringLiteral("maxusers"),
                                   QStringLiteral("esrb")};
    return kinds;
}

QString datKeyForKind(const QString& kind)
{
    if (kind == QLatin1String("maxusers"))
        return QStringLiteral("users");
    if (kind == QLatin1String("esrb"))
        return QStringLiteral("esrb_rating");
    return kind;
}

namespace {

// Whether the line starting at pos opens a game block ("game (" after
// optional blanks). No entry inside a block starts that way, so such a line
// while a block is still open means that block was broken.
bool opensGameBlock(const QString& text, qsizetype pos)
{
    const qsizetype size = text.size();
    while (pos < size && (text.at(pos) == QLatin1Char(' ') || text.at(pos) == QLatin1Char('\t')))
        ++pos;
    if (text.mid(pos, 4).compare(QLatin1String("game"), Qt::CaseInsensitive) != 0)
        return false;
    pos += 4;
    while (pos < size && text.at(pos).isSpace() && text.at(pos) != QLatin1Char('\n'))
        ++pos;
    return pos < size && text.at(pos) == QLatin1Char('(');
}

// The next word "game" at or after pos that no letter or digit precedes.
qsizetype nextGameWord(const QString& text, qsizetype pos)
{
    qsizetype hit = text.indexOf(QLatin1String("game"), pos, Qt::CaseInsensitive);
    while (hit > 0 && text.at(hit - 1).isLetterOrNumber())
        hit = text.indexOf(QLatin1String("game"), hit + 4, Qt::CaseInsensitive);
    return hit;
}

} // namespace

DatBlocks splitGameBlocks(const QString& text)
{
    DatBlocks blocks;
    const auto skip = [&blocks](qsizetype at) {
        if (blocks.skipped++ == 0)
            blocks.firstSkippedAt = at;
    };
    const qsizetype size = text.size();
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype hit = nextGameWord(text, pos);
        if (hit < 0)
            break;
        const qsizetype open = text.indexOf(QLatin1Char('('), hit);
        if (open < 0)
            break;
        int depth = 0;
        bool inQuote = false;
        bool broken = false;
        qsizetype close = -1;
        qsizetype resume = -1;
        for (qsizetype i = open; i < size; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n')) {
                // A value never runs over the end of its line.
                if (inQuote)
                    broken = true;
                inQuote = false;
                if (depth > 0 && opensGameBlock(text, i + 1)) {
                    resume = i + 1;
                    break;
                }
            } else if (c == QLatin1Char('"')) {
                inQuote = !inQuote;
            } else if (!inQuote && c == QLatin1Char('(')) {
                ++depth;
            } else if (!inQuote && c == QLatin1Char(')') && --depth == 0) {
                close = i;
                break;
            }
        }
        if (close >= 0 && !broken) {
            blocks.bodies << text.mid(open + 1, close - open - 1);
            pos = close + 1;
        } else if (close >= 0) {
            skip(hit);
            pos = close + 1;
        } else if (resume >= 0) {
            skip(hit);
            pos = resume;
        } else {
            skip(hit);
            break;
        }
    }
    return blocks;
}

namespace {

// A file of thousands of blocks asks for the same few keys in every block:
// each pattern is compiled once per thread instead of once per block.
const QRegularExpression& fieldPattern(const QString& key, bool quoted)
{
    thread_local QHash<QString, QRegularExpression> cache;
    const QString cacheKey = (quoted ? QLatin1Char('q') : QLatin1Char('b')) + key;
    auto it = cache.constFind(cacheKey);
    if (it == cache.constEnd()) {
        // A bare value never starts with a quote: an empty quoted value is no
        // value, not the two quote characters.
        const QString pattern = quoted ? QStringLiteral(R"re(\b%1\s+"([^"]+)")re")
                                       : QStringLiteral(R"re(\b%1\s+([^\s\)"][^\s\)]*))re");
        it = cache.insert(cacheKey, QRegularExpression(pattern.arg(QRegularExpression::escape(key)),
                                                       QRegularExpression::CaseInsensitiveOption));
    }
    return *it;
}

QString firstCapture(const QString& body, const QRegularExpression& pattern)
{
    const QRegularExpressionMatch match = pattern.match(body);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The DatInfo field that a file of this kind fills; null for an unknown kind.
QString DatInfo::*fieldOfKind(const QString& kind)
{
    static const QHash<QString, QString DatInfo::*> fields{{QStringLiteral("releaseyear"), &DatInfo::year},
                                                           {QStringLiteral("genre"), &DatInfo::genre},
                                                           {QStringLiteral("developer"), &DatInfo::developer},
                                                           {QStringLiteral("publisher"), &DatInfo::publisher},
                                                           {QStringLiteral("franchise"), &DatInfo::franchise},
                                                           {QStringLiteral("maxusers"), &DatInfo::players},
                                                           {QStringLiteral("esrb"), &DatInfo::rating}};
    return fields.value(kind, nullptr);
}

// Shortest first, then character order: a rule of the texts alone, so
// that which of several entries a record keeps never depends on which came
// first.
bool ranksBefore(const QString& a, const QString& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Files one entry into a record. sources holds, per record id, the name of
// the entry whose value of this file's kind the record keeps.
void fileEntry(DatInfo& record, const DatInfo& entry, QString DatInfo::*field, const QString& name,
               QHash<QString, QString>& sources, const QString& recordId)
{
    if (!entry.title.isEmpty() && (record.title.isEmpty() || ranksBefore(entry.title, record.title)))
        record.title = entry.title;
    if (!field || (entry.*field).isEmpty())
        return;
    const auto source = sources.find(recordId);
    if (source == sources.end()) {
        // The first entry of this file: a value from another file of the
        // same kind (an earlier copy) gives way to it.
        sources.insert(recordId, name);
    } else if (ranksBefore(name, *source) || (name == *source && ranksBefore(entry.*field, record.*field))) {
        *source = name;
    } else {
        return;
    }
    record.*field = entry.*field;
}

} // namespace

QString datQuotedField(const QString& body, const QString& key)
{
    return firstCapture(body, fieldPattern(key, true));
}

QString datField(const QString& body, const QString& key)
{
    const QString quoted = datQuotedField(body, key);
    return quoted.isEmpty() ? firstCapture(body, fieldPattern(key, false)) : quoted;
}

DatParseResult parseDat(DatIndex& index, const QByteArray& bytes, const QString& kind, const QString& source)
{
    static const QRegularExpression crcPattern(QStringLiteral(R"(\bcrc\s+([0-9A-Fa-f]{8}))"),
                                               QRegularExpression::CaseInsensitiveOption);
    DatParseResult result;
    const QString text = QString::fromUtf8(bytes);
    const DatBlocks blocks = splitGameBlocks(text);
    QString DatInfo::*const field = fieldOfKind(kind);
    QHash<QString, QString> titleSources, crcSources;
    for (const QString& body : blocks.bodies) {
        QString rawName = datQuotedField(body, QStringLiteral("name"));
        if (rawName.isEmpty())
            rawName = datQuotedField(body, QStringLiteral("comment"));
        DatInfo info;
        info.title = cleanRomTitle(rawName);
        if (field) {
            info.*field = datField(body, datKeyForKind(kind));
            if ((info.*field).isEmpty() && kind == QLatin1String("releaseyear"))
                info.*field = datField(body, QStringLiteral("year"));
        }
        if (info.isEmpty())
            continue;
        // A name without Latin letters or digits has no words; filing it
        // would hand its metadata to every other such game.
        const QString words = titleWords(rawName);
        if (!words.isEmpty()) {
            const QString titleKey = QString(words).remove(QLatin1Char(' '));
            TitleRecords& records = index.byTitle[titleKey];
            auto record = records.find(words);
            if (record == records.end()) {
                record = records.insert(words, DatInfo());
                QStringList& keys = index.titleKeysByNearKey[nearTitleKey(rawName)];
                const auto at = std::lower_bound(keys.begin(), keys.end(), titleKey);
                if (at == keys.end() || *at != titleKey)
                    keys.insert(at, titleKey);
            }
            fileEntry(*record, info, field, rawName, titleSources, words);
        }
        const QString crc = firstCapture(body, crcPattern).toUpper();
        if (!crc.isEmpty())
            fileEntry(index.byCrc[crc], info, field, rawName, crcSources, crc);
        ++result.entries;
    }
    result.skipped = blocks.skipped;
    qInfo().noquote() << "Metadata DAT" << kind << "parsed" << result.entries << "entries";
    if (!result.clean()) {
        const qsizetype line = text.left(blocks.firstSkippedAt).count(QLatin1Char('\n')) + 1;
        qWarning().noquote() << "Metadata DAT" << (source.isEmpty() ? kind : source) << "skipped"
                             << result.skipped << "broken game entries, the first at line" << line;
    }
    return result;
}

QString titleWords(const QString& title)
{
    const QString lower = cleanRomTitle(title).toLower();
    QString words;
    words.reserve(lower.size());
    bool gap = false;
    for (const QChar c : lower) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            if (gap)
                words.append(QLatin1Char(' '));
            gap = false;
            words.append(c);
        } else {
            gap = !words.isEmpty();
        }
    }
    return words;
}

QString normalizeTitleKey(const QString& title)
{
    return titleWords(title).remove(QLatin1Char(' '));
}

QString nearTitleWords(const QString& title)
{
    // "V3" or "Revo" at the end is a word of the title, not a version.
    static const QRegularExpression versionMarks(
        QStringLiteral(R"((\s+(v\d+(\.\d+)+[a-z]?|rev\s+([a-z]|\d+)(\.\d+)*))+\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    return titleWords(cleanRomTitle(title).remove(versionMarks));
}

QString nearTitleKey(const QString& title)
{
    return nearTitleWords(title).remove(QLatin1Char(' '));
}

} // namespace vesmira
