/*
 * Converts a firmware token to and from its index entry text and reads lists of device model IDs.
 * toEntry and fromEntry must keep the same field order, since fields are known only by position.
 * The key is not part of the text, so the caller supplies it. toEntry joins without checking, so
 * fieldsFitEntry has to be asked beforehand.
 */
#include "library/FwToken.h"

#include <QStringList>

#include "library/IndexEntryFields.h"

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
    FwToken token;
    const IndexEntryFields fields(entry);
    token.path = fields.text(0);
    token.comment = fields.text(1);
    token.bootMode = fields.unsignedAt(2, token.bootMode);
    token.manufacturer = fields.text(3);
    token.fileSource = Enums::FileSource(qint32(fields.unsignedAt(4, quint32(token.fileSource))));
    token.viaDMX = fields.unsignedAt(5, token.viaDMX ? 1 : 0) != 0;
    token.viaNetwork = fields.unsignedAt(6, token.viaNetwork ? 1 : 0) != 0;
    token.hasBankFile = fields.unsignedAt(7, token.hasBankFile);
    token.hasK7FWFile = fields.unsignedAt(8, token.hasK7FWFile);
    token.deviceModelID = fields.text(9);
    token.key = key;
    // The names are not stored on their own: a changed series, fixture or version is lost on
    // writing unless path changes with it.
    std::tie(token.series, token.fixture, token.version) = IndexEntryFields::pathNames(token.path);
    return token;
}

bool FwToken::fieldsFitEntry() const
{
    return IndexEntryFields::fit({&path, &comment, &manufacturer, &deviceModelID});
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
        // Always base 16, so "10" means 16. "0x1A2B, 1a2c,12345" gives 0x1A2B and 0x1A2C; 12345
        // exceeds 0xFFFF and is skipped. Order and duplicates are kept.
        const uint value = part.toUInt(&ok, 16);
        if (ok && value <= 0xFFFF)
            ids.append(quint16(value));
    }
    return ids;
}
