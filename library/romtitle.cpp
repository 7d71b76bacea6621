#include "library/romtitle.h"

namespace vesmira {

namespace {

// White space as the title rules define it: the ASCII blank, tab and line
// breaks only (a no-break or ideographic space stays part of the title).
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

QChar closerOf(QChar opener)
{
    switch (opener.unicode()) {
    case u'(':
        return QLatin1Char(')');
    case u'[':
        return QLatin1Char(']');
    case u'{':
        return QLatin1Char('}');
    default:
        return {};
    }
}

// One pass over the text removing every bracket group, "(...)", "[...]" or
// "{...}" up to the first closer of its kind, with the blanks on both sides
// of it; groups are taken from the left and do not overlap. Written out by
// hand: a scan makes a title for every file.
bool removeGroups(QString& text)
{
    QString kept;
    bool removed = false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype opener = i;
        while (opener < n && isBlank(text.at(opener)))
            ++opener;
        const QChar closer = opener < n ? closerOf(text.at(opener)) : QChar();
        const qsizetype close = closer.isNull() ? -1 : text.indexOf(closer, opener + 1);
        if (close < 0) {
            if (removed)
                kept.append(text.at(i));
            ++i;
            continue;
        }
        if (!removed) {
            kept = text.left(i);
            removed = true;
        }
        i = close + 1;
        while (i < n && isBlank(text.at(i)))
            ++i;
    }
    if (removed)
        text = kept;
    return removed;
}

} // namespace

QString cleanRomTitle(QString name)
{
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    // Removing one group can reveal a nested one ("((a))"): repeat a few
    // times, stopping as soon as nothing changes.
    for (int pass = 0; pass < 8; ++pass) {
        if (!removeGroups(name))
            break;
    }
    QString title;
    title.reserve(name.size());
    bool inBlanks = false;
    for (const QChar c : std::as_const(name)) {
        if (isBlank(c)) {
            inBlanks = true;
            continue;
        }
        if (inBlanks)
            title.append(QLatin1Char(' '));
        inBlanks = false;
        title.append(c);
    }
    if (inBlanks)
        title.append(QLatin1Char(' '));
    return title.trimmed();
}

} // namespace vesmira
