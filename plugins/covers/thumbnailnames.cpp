#include "plugins/covers/thumbnailnames.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace vesmira {

namespace {

// Built once and shared by every call; QRegularExpression is safe to match
// from several threads.
const QRegularExpression& trailingRegionTag()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(\s*\((USA|Europe|Japan|World|U|E|J|W|UE|JU|US|EU|JP|USA,\s*Europe|Japan,\s*USA|)"
                       R"(Europe,\s*USA|Rev [^)]*|Rev\s*\d+|V[\d.]+|Unl|Proto|Beta|Sample|Demo|)"
                       R"(Virtual Console|Wii|Switch Online)\)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A link's target: everything up to the quote that opened it.
const QRegularExpression& linkTarget()
{
    static const QRegularExpression pattern(QStringLiteral(R"re(href\s*=\s*(?:"([^"]*)"|'([^']*)'))re"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& bracketedTag()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\([^)]*\)|\[[^\]]*\])"));
    return pattern;
}

const QRegularExpression& blankRun()
{
    static const QRegularExpression pattern(QStringLiteral(R"(\s+)"));
    return pattern;
}

// Attribute values may carry the few entities HTML writes for "&" and quotes.
QString decodeEntities(QString text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

bool isPreRelease(const QString& name)
{
    static const QRegularExpression tag(
        QStringLiteral(
            R"(\((Alpha|Beta|Proto|Prototype|Demo|Sample|Preview|Pre-Release|Kiosk)([\s,][^)]*)?\))"),
        QRegularExpression::CaseInsensitiveOption);
    return tag.match(name).hasMatch();
}

constexpr int maxTrailingTags = 6;

QString baseKey(const QString& name)
{
    return thumbnailBaseTitle(name).toLower();
}

} // namespace

QString thumbnailBaseTitle(const QString& name)
{
    QString text = name;
    text.remove(QRegularExpression(QStringLiteral(R"(\.png$)"), QRegularExpression::CaseInsensitiveOption));
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text.remove(QRegularExpression(QStringLiteral(R"(\s*\[[^\]]*\])")));
    for (int i = 0; i < maxTrailingTags; ++i) {
        text = text.trimmed();
        const QRegularExpressionMatch match = trailingRegionTag().match(text);
        if (!match.hasMatch())
            break;
        text.truncate(match.capturedStart());
    }
    return text.trimmed();
}

QString thumbnailBareKey(const QString& key)
{
    QString bare = key;
    bare.remove(bracketedTag());
    return bare.replace(blankRun(), QStringLiteral(" ")).trimmed();
}

void ThumbnailListing::add(const QString& key, const QString& fileName)
{
    QStringList& names = byKey[key];
    if (names.isEmpty()) {
        QStringList& keys = keysByBare[thumbnailBareKey(key)];
        keys.insert(std::lower_bound(keys.begin(), keys.end(), key), key);
    }
    names.append(fileName);
}

ThumbnailListing parseThumbnailListing(const QByteArray& page)
{
    ThumbnailListing listing;
    const QString text = QString::fromUtf8(page);
    auto links = linkTarget().globalMatch(text);
    while (links.hasNext()) {
        const QRegularExpressionMatch match = links.next();
        const QString link = decodeEntities(match.hasCaptured(1) ? match.captured(1) : match.captured(2));
        if (!link.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            continue;
        const QString name =
            QUrl::fromPercentEncoding(link.mid(link.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
        if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
            continue;
        const QString key = baseKey(name);
        if (!key.isEmpty())
            listing.add(key, name);
    }
    return listing;
}

QString chooseThumbnailName(const QString& title, const QString& romPath, const ThumbnailListing& listing)
{
    // The server's own spelling of characters that file names cannot hold.
    static const QRegularExpression forbidden(QStringLiteral(R"([&*/:`<>?\\|"])"));
    // A ROM named exactly as one of the server's images is that image's game
    // and variant, whatever its title became.
    const QString romName =
        QString(QFileInfo(romPath).completeBaseName()).replace(forbidden, QStringLiteral("_"));
    if (!romName.isEmpty()) {
        for (const QString& name : listing.byKey.value(baseKey(romName))) {
            if (name.size() == romName.size() + 4 && name.startsWith(romName))
                return name;
        }
    }
    QString text = title.isEmpty() ? QFileInfo(romPath).completeBaseName() : title;
    text.replace(forbidden, QStringLiteral("_"));
    const QString key = baseKey(text);
    if (key.isEmpty())
        return {};
    QString exactBest;
    const auto exact = listing.byKey.constFind(key);
    if (exact != listing.byKey.constEnd()) {
        exactBest = bestThumbnailName(*exact);
        if (!isPreRelease(exactBest))
            return exactBest;
    }
    // Region, language and revision tags that the trailing cut left in place
    // ("(USA, Europe, Brazil) (En)") still name the same game; a sequel's
    // number or a subtitle does not. A wrong cover is worse than none. They
    // are looked at also when the exact key has only pre-release images: the
    // cut removes a "(Beta)" but stops at a release's "(En)", and a release
    // image of the game is wanted before a beta's. The exact key is among
    // these names.
    const QString bare = thumbnailBareKey(key);
    if (bare.isEmpty())
        return exactBest;
    QStringList names;
    for (const QString& variant : listing.keysByBare.value(bare))
        names += listing.byKey.value(variant);
    return bestThumbnailName(names);
}

namespace {

// The best a pre-release name can score (USA, Europe and World) still lies
// below the worst of a release name (a bad dump with a year).
constexpr int bestRegionScore = 25 + 12 + 18;
constexpr int worstReleaseScore = -80 - 15;
constexpr int preReleasePenalty = 200;
static_assert(bestRegionScore - preReleasePenalty < worstReleaseScore);

} // namespace

int scoreThumbnailName(const QString& name)
{
    int score = 0;
    if (name.contains(QLatin1String("USA"), Qt::CaseInsensitive))
        score += 25;
    if (name.contains(QLatin1String("Europe"), Qt::CaseInsensitive))
        score += 12;
    if (name.contains(QLatin1String("World"), Qt::CaseInsensitive))
        score += 18;
    for (const char* badDump : {"[b]", "[h]", "[p]", "[o]"}) {
        if (name.contains(QLatin1String(badDump), Qt::CaseInsensitive)) {
            score -= 80;
            break;
        }
    }
    static const QRegularExpression yearTag(QStringLiteral(R"(\(19\d\d|\(20\d\d)"));
    if (name.contains(yearTag))
        score -= 15;
    if (isPreRelease(name))
        score -= preReleasePenalty;
    return score;
}

QString bestThumbnailName(const QStringList& names)
{
    QString best;
    int bestScore = 0;
    for (const QString& name : names) {
        const int score = scoreThumbnailName(name);
        if (best.isEmpty() || score > bestScore ||
            (score == bestScore && (name.size() != best.size() ? name.size() < best.size() : name < best))) {
            best = name;
            bestScore = score;
        }
    }
    return best;
}

} // namespace vesmira
