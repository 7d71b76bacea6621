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

bool leadsOutside(const QString& name)
{
    return isAbsolute(name) || name.split(QLatin1Char('/')).contains(QLatin1String(".."));
}

// Qt's path cleaning drops a leading U+FEFF, or reads the rest byte-swapped
// after a leading U+FFFE, whenever it has something to tidy: the clean name
// can lead elsewhere than the written one. So a name is judged as written and
// after every pass of cleaning until the cleaning leaves it as it is.
constexpr int maxCleaningPasses = 8;

// The name cleaned, or empty when any form of it leads outside the folder.
QString cleanedInside(const QString& name)
{
    QString clean = name;
    for (int pass = 0; pass < maxCleaningPasses; ++pass) {
        if (leadsOutside(clean))
            return {};
        const QString next = QDir::cleanPath(clean);
        if (next == clean)
            return clean;
        clean = next;
    }
    return {};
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
        const QString clean = cleanedInside(name);
        if (clean.isEmpty()) {
            if (!m_names.refused.contains(written))
                m_names.refused.append(written);
            return;
        }
        if (clean == QLatin1String(".") || m_names.files.contains(clean))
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
