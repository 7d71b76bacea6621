#include "library/romtitle.h"

#include <QRegularExpression>

namespace vesmira {

QString cleanRomTitle(QString name)
{
    static const QRegularExpression junk(QStringLiteral(R"(\s*(\([^)]*\)|\[[^\]]*\]|\{[^}]*\})\s*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spaceRe(QStringLiteral(R"(\s+)"));

    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Removing one group can reveal a nested one ("((a))"): repeat a few
    // times, stopping as soon as nothing changes.
    for (int pass = 0; pass < 8; ++pass) {
        const QString before = name;
        name.remove(junk);
        if (name == before)
            break;
    }
    name.replace(spaceRe, QStringLiteral(" "));
    return name.trimmed();
}

} // namespace vesmira
