#include "library/FixToken.h"

#include <QStringList>

#include "library/IndexEntryFields.h"

FixToken::Kind FixToken::kindOf(const QString &key)
{
    if (key.endsWith(QLatin1String(".TovrekFixture")))
        return Kind::FixtureFile;
    if (key.endsWith(QLatin1String(".xml")))
        return Kind::MappingFile;
    return Kind::None;
}

QString FixToken::toEntry() const
{
    return QStringList{path,
                       QString::number(fileSource),
                       deviceModelID,
                       QString::number(hasRdmPid),
                       QString::number(hasNfcRecord),
                       QString::number(hasFeatureId)}
        .join(QLatin1Char('|'));
}

QString FixToken::toMappingEntry() const
{
    return key + QLatin1Char('|') + QString::number(fileSource);
}

FixToken FixToken::fromEntry(const QString &key, const QString &entry)
{
    FixToken token;
    const IndexEntryFields fields(entry);
    token.path = fields.text(0);
    token.fileSource = fields.signedAt(1, token.fileSource);
    token.deviceModelID = fields.text(2);
    token.hasRdmPid = fields.unsignedAt(3, token.hasRdmPid);
    token.hasNfcRecord = fields.unsignedAt(4, token.hasNfcRecord);
    token.hasFeatureId = fields.unsignedAt(5, token.hasFeatureId);
    token.key = key;
    QString name = key;
    name.remove(QStringLiteral(".TovrekFixture"));
    const QStringList names = name.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    token.fixture = names.at(0);
    token.series = token.fixture.section(QLatin1Char(' '), 0, 0);
    if (names.size() > 1)
        token.version = names.at(1);
    return token;
}

FixToken FixToken::fromMappingEntry(const QString &entry)
{
    FixToken token;
    const IndexEntryFields fields(entry);
    QString path = fields.text(0);
    token.fileSource = fields.signedAt(1, token.fileSource);
    token.key = path;
    path.remove(QStringLiteral(".xml"));
    token.series = QStringLiteral("SYSTEM");
    token.fixture = QStringLiteral("Tovrek Parameter Mapping");
    token.version = QStringLiteral("Tovrek Parameter Mapping_") + path.split(QLatin1Char(' ')).constLast();
    return token;
}

bool FixToken::fieldsFitEntry() const
{
    return IndexEntryFields::fit({&path, &key, &deviceModelID});
}
