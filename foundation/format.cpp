#include "foundation/format.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace vesmira::format {

QString fileSize(qint64 bytes)
{
    const QLocale c = QLocale::c();
    if (bytes >= 1048576)
        return QStringLiteral("%1 MB").arg(c.toString(double(bytes) / 1048576.0, 'f', 1));
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(c.toString(bytes));
    return QStringLiteral("%1 KB").arg(c.toString(double(bytes) / 1024.0, 'f', 0));
}

QString shortDate(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    return QLocale().toString(time.toLocalTime(), QLocale::ShortFormat);
}

QString regionFromTitle(const QString& title)
{
    static const struct
    {
        const char* tag;
        const char* region;
    } tags[] = {
        {"(USA)", "USA"},     {"(U)", "USA"},   {"(Europe)", "Europe"}, {"(E)", "Europe"},
        {"(Japan)", "Japan"}, {"(J)", "Japan"}, {"(World)", "World"},
    };
    for (const auto& t : tags) {
        if (title.contains(QLatin1String(t.tag), Qt::CaseInsensitive))
            return QString::fromLatin1(t.region);
    }
    return {};
}

QString titleInitial(const QString& title)
{
    // A combining mark at the very start has no letter to sit on and draws
    // nothing of its own, nor does a blank, a control or a format character:
    // the initial is the first character that can be seen.
    qsizetype start = 0;
    while (start < title.size()) {
        const QChar unit = title.at(start);
        const bool pair =
            unit.isHighSurrogate() && start + 1 < title.size() && title.at(start + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(unit, title.at(start + 1)) : unit.unicode();
        const QChar::Category category = QChar::category(code);
        if (!QChar::isMark(code) && !QChar::isSpace(code) && category != QChar::Other_Format &&
            category != QChar::Other_Control)
            break;
        start += pair ? 2 : 1;
    }
    if (start == title.size())
        return QStringLiteral("?");
    const QString rest = title.sliced(start);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
    const qsizetype end = graphemes.toNextBoundary();
    return rest.left(end > 0 ? end : rest.size()).toUpper();
}

} // namespace vesmira::format
