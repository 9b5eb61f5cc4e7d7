#include "library/PfToken.h"

#include <QStringList>

#include "library/IndexEntryFields.h"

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
    const IndexEntryFields fields(entry);
    token.path = fields.text(0);
    token.authorAndComment = fields.text(1);
    token.deviceModelIDs = fields.text(2);
    token.payloadType = fields.text(3);
    token.fileSource = fields.unsignedAt(4, token.fileSource);
    token.key = key;
    std::tie(token.range, token.product, token.component) = IndexEntryFields::pathNames(token.path);
    return token;
}

bool PfToken::fieldsFitEntry() const
{
    return IndexEntryFields::fit({&path, &authorAndComment, &deviceModelIDs, &payloadType});
}
