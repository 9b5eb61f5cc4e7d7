/*
 * Masks the signature in an address meant for the log and reads a token's expiry as UTC.
 */
#include "cloud/AccessToken.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include "cloud/CloudText.h"

QString AccessToken::hidden(const QString &address)
{
    static const QRegularExpression signature(QStringLiteral("([?&]sig=)[^&#]*"),
                                              QRegularExpression::CaseInsensitiveOption);
    QString text = address;
    // The captured prefix is put back and only the value goes: "?sig=abc&sp=r" becomes
    // "?sig=(hidden)&sp=r".
    text.replace(signature, QStringLiteral("\\1(hidden)"));
    return CloudText::escaped(text);
}

QDateTime AccessToken::expiry(const QUrl &address)
{
    const QString text = QUrlQuery(address).queryItemValue(QStringLiteral("se"), QUrl::FullyDecoded).trimmed();
    if (text.isEmpty())
        return {};
    QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid()) {
        // A token may state its expiry as a date alone.
        const QDate day = QDate::fromString(text, Qt::ISODate);
        if (!day.isValid())
            return {};
        when = day.startOfDay(Qt::UTC);
    }
    // The service reads a time without an offset as UTC.
    if (when.timeSpec() == Qt::LocalTime)
        when.setTimeSpec(Qt::UTC);
    // A time with an offset is converted here: 2030-05-01T02:00:00+02:00 comes back as
    // 2030-05-01T00:00:00Z.
    return when.toUTC();
}
