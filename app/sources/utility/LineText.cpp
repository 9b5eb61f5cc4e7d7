/*
 * Finds the characters that could break or disguise a line and rewrites them as escapes. Both
 * public methods step through the text by code point with one helper and judge each with one
 * category test, so they agree on what needs escaping.
 */
#include "utility/LineText.h"

namespace {
// The code point at i (a pair of surrogates read as one), and how many units it took.
// A lone surrogate is read as itself: it is no character and is escaped.
char32_t codePointAt(const QString &text, qsizetype i, qsizetype *units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

bool breaking(char32_t c)
{
    // Tab and newline are control characters and count; an ordinary space has a category of its
    // own and passes.
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}
} // namespace

bool LineText::breaksLine(const QString &text)
{
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        if (breaking(codePointAt(text, i, &units)))
            return true;
    return false;
}

QString LineText::escaped(const QString &text)
{
    // A backslash alone also forces the rewrite, or a typed backslash and n would look like an
    // escaped line break.
    if (!breaksLine(text) && !text.contains(QLatin1Char('\\')))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units) {
        const char32_t c = codePointAt(text, i, &units);
        if (c == U'\\')
            shown += QLatin1String("\\\\");
        else if (!breaking(c))
            shown += QStringView(text).mid(i, units);
        else if (c == U'\n')
            shown += QLatin1String("\\n");
        else if (c == U'\r')
            shown += QLatin1String("\\r");
        else if (c == U'\t')
            shown += QLatin1String("\\t");
        else if (c < 0x100)
            shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else if (c < 0x10000)
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    }
    return shown;
}
