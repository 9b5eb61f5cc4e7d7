/*
 * Splits a storage connection string into settings and derives the credentials from them. A key or
 * signature that fails its check is left empty and not reported, so a caller learns of it by
 * asking isValid().
 */
#include "cloud/BlobConnectionString.h"

#include <algorithm>

#include <QStringList>

namespace {
// An encoded query as it can go on the wire unchanged, with a non-empty "sig".
bool usableSignature(const QString &query)
{
    // A "#" would start the fragment and cut the query short there.
    for (const QChar c : query)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == QLatin1Char('#'))
            return false;
    const QStringList parameters = query.split(QLatin1Char('&'));
    return std::any_of(parameters.cbegin(), parameters.cend(), [](const QString &parameter) {
        return parameter.startsWith(QLatin1String("sig=")) && parameter.size() > 4;
    });
}
} // namespace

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
        // A name given twice keeps its last value, since insert overwrites.
        result.m_values.insert(name, value);
    }
    result.m_accountName = result.m_values.value(QStringLiteral("accountname"));
    const QByteArray encodedKey = result.m_values.value(QStringLiteral("accountkey")).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(encodedKey, QByteArray::AbortOnBase64DecodingErrors);
    // The length test refuses a key whose padding is missing, such as the three characters "YWI",
    // whatever the decoder makes of it.
    if (decoded && !encodedKey.isEmpty() && encodedKey.size() % 4 == 0)
        result.m_accountKey = decoded.decoded;
    QString signature = result.m_values.value(QStringLiteral("sharedaccesssignature"));
    if (signature.startsWith(QLatin1Char('?')))
        signature.remove(0, 1);
    if (usableSignature(signature))
        result.m_signature = signature.toLatin1();
    return result;
}
