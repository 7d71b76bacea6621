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

// Across kinds the first title wins; every other field takes the newest
// non-empty value.
void mergeInto(DatInfo& target, const DatInfo& info)
{
    if (target.title.isEmpty())
        target.title = info.title;
    for (auto field : {&DatInfo::year, &DatInfo::genre, &DatInfo::developer, &DatInfo::publisher,
                       &DatInfo::franchise, &DatInfo::players, &DatInfo::rating}) {
        if (!(info.*field).isEmpty())
            target.*field = info.*field;
    }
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
    for (const QString& body : blocks.bodies) {
        QString rawName = datQuotedField(body, QStringLiteral("name"));
        if (rawName.isEmpty())
            rawName = datQuotedField(body, QStringLiteral("comment"));
        DatInfo info;
        info.title = cleanRomTitle(rawName);
        if (QString DatInfo::*field = fieldOfKind(kind)) {
            info.*field = datField(body, datKeyForKind(kind));
            if ((info.*field).isEmpty() && kind == QLatin1String("releaseyear"))
                info.*field = datField(body, QStringLiteral("year"));
        }
        if (info.isEmpty())
            continue;
        // A name without Latin letters or digits has the empty key; filing
        // it would hand its metadata to every other such game.
        const QString titleKey = normalizeTitleKey(rawName);
        if (!titleKey.isEmpty()) {
            auto record = index.byTitle.find(titleKey);
            if (record == index.byTitle.end()) {
                record = index.byTitle.insert(titleKey, DatInfo());
                QStringList& keys = index.titleKeysByNearKey[nearTitleKey(rawName)];
                keys.insert(std::lower_bound(keys.begin(), keys.end(), titleKey), titleKey);
            }
            mergeInto(*record, info);
        }
        const QString crc = firstCapture(body, crcPattern).toUpper();
        if (!crc.isEmpty())
            mergeInto(index.byCrc[crc], info);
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

QString normalizeTitleKey(const QString& title)
{
    static const QRegularExpression notKeyChars(QStringLiteral("[^a-z0-9]+"));
    return cleanRomTitle(title).toLower().remove(notKeyChars);
}

QString nearTitleKey(const QString& title)
{
    static const QRegularExpression versionMarks(
        QStringLiteral(R"((\s+(v\d+(\.\d+)*[a-z]?|rev\s*([a-z]|\d+)(\.\d+)*))+\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    return normalizeTitleKey(cleanRomTitle(title).remove(versionMarks));
}

} // namespace vesmira
