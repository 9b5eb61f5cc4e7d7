#include "library/FixToken.h"

#include <QStringList>

namespace FixTokenDetail {
qint32 readSigned(const QString &text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

quint32 readUnsigned(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}
} // namespace FixTokenDetail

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
    using namespace FixTokenDetail;
    FixToken token;
    const QStringList parts = entry.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    const qsizetype n = parts.size();
    if (n > 0)
        token.path = parts.at(0);
    if (n > 1)
        token.fileSource = readSigned(parts.at(1));
    if (n > 2)
        token.deviceModelID = parts.at(2);
    if (n > 3)
        token.hasRdmPid = readUnsigned(parts.at(3));
    if (n > 4)
        token.hasNfcRecord = readUnsigned(parts.at(4));
    if (n > 5)
        token.hasFeatureId = readUnsigned(parts.at(5));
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
    const QStringList parts = entry.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    QString path = parts.at(0);
    if (parts.size() > 1)
        token.fileSource = FixTokenDetail::readSigned(parts.at(1));
    token.key = path;
    path.remove(QStringLiteral(".xml"));
    token.series = QStringLiteral("SYSTEM");
    token.fixture = QStringLiteral("Tovrek Parameter Mapping");
    token.version = QStringLiteral("Tovrek Parameter Mapping_") + path.split(QLatin1Char(' ')).constLast();
    return token;
}

bool FixToken::fieldsFitEntry() const
{
    for (const QString *field : {&path, &key, &deviceModelID}) {
        if (field->contains(QLatin1Char('|')) || field->contains(QLatin1Char('\n'))
            || field->contains(QLatin1Char('\r')))
            return false;
    }
    return true;
}
