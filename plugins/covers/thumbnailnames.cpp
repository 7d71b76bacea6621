#include "plugins/covers/thumbnailnames.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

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

const QRegularExpression& pngLink()
{
    static const QRegularExpression pattern(QStringLiteral(R"(href=["']([^"']+\.png)["'])"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

constexpr int maxTrailingTags = 6;
// A prefix match never picks a key this long: no real game name comes close.
constexpr qsizetype maxKeyLength = 10000;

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

ThumbnailListing parseThumbnailListing(const QByteArray& page)
{
    ThumbnailListing listing;
    const QString text = QString::fromUtf8(page);
    auto links = pngLink().globalMatch(text);
    while (links.hasNext()) {
        const QString link = links.next().captured(1);
        const QString name =
            QUrl::fromPercentEncoding(link.mid(link.lastIndexOf(QLatin1Char('/')) + 1).toUtf8());
        if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
            continue;
        const QString key = baseKey(name);
        if (!key.isEmpty())
            listing[key].append(name);
    }
    return listing;
}

QString chooseThumbnailName(const QString& title, const QString& romPath, const ThumbnailListing& listing)
{
    QString text = title.isEmpty() ? QFileInfo(romPath).completeBaseName() : title;
    // The server's own spelling of characters that file names cannot hold.
    text.replace(QRegularExpression(QStringLiteral(R"([&*/:`<>?\\|"])")), QStringLiteral("_"));
    const QString key = baseKey(text);
    if (key.isEmpty())
        return {};
    const auto exact = listing.constFind(key);
    if (exact != listing.constEnd())
        return bestThumbnailName(*exact);
    auto best = listing.constEnd();
    for (auto it = listing.constBegin(); it != listing.constEnd(); ++it) {
        if (it.key().size() >= maxKeyLength || !it.key().startsWith(key))
            continue;
        if (best == listing.constEnd() || it.key().size() < best.key().size())
            best = it;
    }
    return best == listing.constEnd() ? QString() : bestThumbnailName(*best);
}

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
    if (name.contains(QRegularExpression(QStringLiteral(R"(\(19\d\d|\(20\d\d)"))))
        score -= 15;
    return score;
}

QString bestThumbnailName(const QStringList& names)
{
    QString best;
    int bestScore = -1000;
    for (const QString& name : names) {
        const int score = scoreThumbnailName(name);
        if (score > bestScore) {
            best = name;
            bestScore = score;
        }
    }
    return best;
}

} // namespace vesmira
