#include "cloud/BlobConnectionString.h"

#include <QStringList>

BlobConnectionString BlobConnectionString::parse(const QString &text)
{
    BlobConnectionString result;
    const QStringList settings = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &setting : settings) {
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString name = setting.left(equals).trimmed().toLower();
        const QString value = setting.mid(equals + 1).trimmed();
        result.m_values.insert(name, value);
    }
    result.m_accountName = result.m_values.value(QStringLiteral("accountname"));
    const QByteArray encodedKey = result.m_values.value(QStringLiteral("accountkey")).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encodedKey, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !encodedKey.isEmpty() && encodedKey.size() % 4 == 0)
        result.m_accountKey = decoded.decoded;
    return result;
}
