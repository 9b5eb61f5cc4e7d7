#include "library/FwToken.h"

#include <QStringList>

namespace FwTokenDetail {
quint32 readUnsigned(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace FwTokenDetail

QString FwToken::toEntry() const
{
    return QStringList{path,
                       comment,
                       QString::number(bootMode),
                       manufacturer,
                       QString::number(qint32(fileSource)),
                       viaDMX ? QStringLiteral("1") : QStringLiteral("0"),
                       viaNetwork ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::number(hasBankFile),
                       QString::number(hasK7FWFile),
                       deviceModelID}
        .join(QLatin1Char('|'));
}

FwToken FwToken::fromEntry(const QString &key, const QString &entry)
{
    using FwTokenDetail::readUnsigned;
    FwToken token;
    const QStringList parts = entry.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    const qsizetype n = parts.size();
    if (n > 0)
        token.path = parts.at(0);
    if (n > 1)
        token.comment = parts.at(1);
    if (n > 2)
        token.bootMode = readUnsigned(parts.at(2));
    if (n > 3)
        token.manufacturer = parts.at(3);
    if (n > 4)
        token.fileSource = Enums::FileSource(qint32(readUnsigned(parts.at(4))));
    if (n > 5)
        token.viaDMX = readUnsigned(parts.at(5)) != 0;
    if (n > 6)
        token.viaNetwork = readUnsigned(parts.at(6)) != 0;
    if (n > 7)
        token.hasBankFile = readUnsigned(parts.at(7));
    if (n > 8)
        token.hasK7FWFile = readUnsigned(parts.at(8));
    if (n > 9)
        token.deviceModelID = parts.at(9);
    token.key = key;
    const QStringList names = token.path.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    if (names.size() > 1)
        token.series = names.at(1);
    if (names.size() > 2)
        token.fixture = names.at(2);
    if (names.size() > 3)
        token.version = names.at(3);
    return token;
}

bool FwToken::fieldsFitEntry() const
{
    for (const QString *field : {&path, &comment, &manufacturer, &deviceModelID}) {
        if (field->contains(QLatin1Char('|')) || field->contains(QLatin1Char('\n'))
            || field->contains(QLatin1Char('\r')))
            return false;
    }
    return true;
}

QList<quint16> FwToken::parseDeviceModelIds(const QString &text)
{
    QList<quint16> ids;
    for (QString part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            part = part.mid(2);
        if (part.isEmpty())
            continue;
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        if (ok && value <= 0xFFFF)
            ids.append(quint16(value));
    }
    return ids;
}
