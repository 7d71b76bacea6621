#include "foundation/desktopentry.h"

namespace vesmira {

namespace {

// Shown by menus as the entry's comment; the same words as the main window's title.
constexpr char description[] = "Vesmira - Retro Game Library";

// The desktop entry format's escapes for a string value.
QString escapeValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    // A leading blank would be dropped by readers.
    if (out.startsWith(' '))
        out.replace(0, 1, QLatin1String("\\s"));
    return out;
}

// One Exec argument: always double-quoted, with the four characters that stay
// special inside quotes backslash-escaped, and "%" doubled so it is never read
// as a field code.
QString quoteExecArgument(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

QString desktopEntryText(const QString& program, const QString& workingDir, const QString& iconPath)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.4\n"
                                  "Name=Vesmira\n");
    text += QStringLiteral("Comment=%1\n").arg(escapeValue(QString::fromLatin1(description)));
    text += QStringLiteral("Exec=%1\n").arg(escapeValue(quoteExecArgument(program)));
    text += QStringLiteral("Path=%1\n").arg(escapeValue(workingDir));
    if (!iconPath.isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(escapeValue(iconPath));
    text += QStringLiteral("Terminal=false\n"
                           "Categories=Game;Emulator;\n"
                           "StartupWMClass=Vesmira\n");
    return text;
}

} // namespace vesmira
