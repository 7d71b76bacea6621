#include "library/discfiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>

namespace vesmira {

namespace {

// Sheets come from tools on every system: UTF-8 (with or without a byte
// order mark) where the text is valid UTF-8, else the Windows code page of
// old dumping tools, read as Latin-1.
QString decoded(const QByteArray& text)
{
    QByteArray bytes = text.left(maxDiscSheetBytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString result = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : result;
}

// Absolute on any system the sheet may have been written on.
bool isAbsolute(const QString& name)
{
    static const QRegularExpression driveLetter(QStringLiteral("^[A-Za-z]:"));
    return name.startsWith(QLatin1Char('/')) || driveLetter.match(name).hasMatch();
}

class Collector
{
public:
    void add(QString name)
    {
        if (m_names.files.size() + m_names.refused.size() >= maxDiscSheetNames)
            return;
        name = name.trimmed();
        if (name.isEmpty())
            return;
        const QString written = name;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (isAbsolute(name) || name.split(QLatin1Char('/')).contains(QLatin1String(".."))) {
            if (!m_names.refused.contains(written))
                m_names.refused.append(written);
            return;
        }
        const QString clean = QDir::cleanPath(name);
        if (clean.isEmpty() || clean == QLatin1String(".") || m_names.files.contains(clean))
            return;
        m_names.files.append(clean);
    }
    DiscFileNames result() const { return m_names; }

private:
    DiscFileNames m_names;
};

QStringList linesOf(const QByteArray& text)
{
    return decoded(text).split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

} // namespace

DiscFileNames cueSheetFiles(const QByteArray& text)
{
    Collector names;
    for (const QString& raw : linesOf(text)) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1String("FILE"), Qt::CaseInsensitive) || line.size() < 5 ||
            !line.at(4).isSpace())
            continue;
        const QString rest = line.mid(5).trimmed();
        if (rest.startsWith(QLatin1Char('"'))) {
            const qsizetype close = rest.indexOf(QLatin1Char('"'), 1);
            names.add(close < 0 ? rest.mid(1) : rest.mid(1, close - 1));
            continue;
        }
        // Unquoted: the name runs up to the file type, the line's last word;
        // a lone word is the name itself.
        const qsizetype lastBlank = rest.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
        names.add(lastBlank < 0 ? rest : rest.left(lastBlank));
    }
    return names.result();
}

DiscFileNames playlistFiles(const QByteArray& text)
{
    Collector names;
    for (const QString& raw : linesOf(text)) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1Char('#')))
            names.add(line);
    }
    return names.result();
}

} // namespace vesmira
