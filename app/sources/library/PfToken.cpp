#include "library/PfToken.h"

#include <QStringList>

QString PfToken::toEntry() const
{
    return QStringList{path, authorAndComment, deviceModelIDs, payloadType, QString::number(fileSource)}.join(
        QLatin1Char('|'));
}

PfToken PfToken::fromEntry(const QString &key, const QString &entry)
{
    PfToken token;
    if (key.isEmpty() || entry.isEmpty())
        return token;
    const QStringList parts = entry.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    const qsizetype n = parts.size();
    token.path = parts.at(0);
    if (n > 1)
        token.authorAndComment = parts.at(1);
    if (n > 2)
        token.deviceModelIDs = parts.at(2);
    if (n > 3)
        token.payloadType = parts.at(3);
    if (n > 4) {
        bool ok = false;
        const quint32 value = parts.at(4).toUInt(&ok, 10);
        token.fileSource = ok ? value : 0;
    }
    token.key = key;
    const QStringList names = token.path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (names.size() > 1)
        token.range = names.at(1);
    if (names.size() > 2)
        token.product = names.at(2);
    if (names.size() > 3)
        token.component = names.at(3);
    return token;
}

bool PfToken::fieldsFitEntry() const
{
    for (const QString *field : {&path, &authorAndComment, &deviceModelIDs, &payloadType}) {
        if (field->contains(QLatin1Char('|')) || field->contains(QLatin1Char('\n'))
            || field->contains(QLatin1Char('\r')))
            return false;
    }
    return true;
}
