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
    if (title.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    const qsizetype end = graphemes.toNextBoundary();
    return title.left(end > 0 ? end : title.size()).toUpper();
}

} // namespace vesmira::format
