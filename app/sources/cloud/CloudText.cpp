/*
 * Forwards both checks to LineText, so cloud names follow its rules.
 */
#include "cloud/CloudText.h"

#include "utility/LineText.h"

bool CloudText::breaksLine(const QString &text)
{
    return LineText::breaksLine(text);
}

QString CloudText::escaped(const QString &text)
{
    return LineText::escaped(text);
}
