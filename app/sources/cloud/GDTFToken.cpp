/*
 * Splits the text of an index entry at each bar into a token, ignoring fields past the second.
 */
#include "cloud/GDTFToken.h"

#include <QStringList>

GDTFToken GDTFToken::fromEntry(const QString &key, const QString &entry)
{
    GDTFToken token;
    token.key = key;
    const QStringList parts = entry.split(QLatin1Char('|'));
    if (!parts.isEmpty())
        token.path = parts.at(0);
    if (parts.size() >= 2)
        token.fileSource = parts.at(1).toInt();
    return token;
}
