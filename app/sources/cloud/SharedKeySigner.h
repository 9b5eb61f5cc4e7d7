#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QNetworkRequest>
#include <QString>

// Shared Key authorisation of one blob-service request, read from the request object
// itself, so what is signed is exactly what is sent: the standard headers as set on
// the request, every "x-ms-" header, the encoded path as it goes on the wire and the
// decoded query parameters.
//
// An "x-ms-" value with a run of blanks, a leading or trailing blank or a control
// character is refused (no signature): the service folds such runs before it checks,
// the emulator does not, and a value that both read alike is the only safe one.
class SharedKeySigner
{
public:
    SharedKeySigner(QString accountName, QByteArray accountKey);

    // The string to sign for method on request. A body must have its Content-Length
    // header set on the request, as the network layer would otherwise add it unsigned.
    std::optional<QByteArray> stringToSign(const QByteArray &method, const QNetworkRequest &request) const;
    // Sets "x-ms-date" to now and "Authorization" to the Shared Key signature. False,
    // and the request untouched by an Authorization header, when it cannot be signed.
    bool sign(const QByteArray &method, QNetworkRequest &request, const QDateTime &now) const;

    // RFC 1123 date in English whatever the locale: "Sun, 11 Oct 2009 21:49:13 GMT".
    static QByteArray httpDate(const QDateTime &when);
    // The UTC time of such a date (as the service writes its "Date"); invalid for any other text.
    static QDateTime fromHttpDate(const QByteArray &text);
    // The canonicalised resource: "/" + account + encoded path, then one line per
    // query parameter ("\n" + lower-case name + ":" + decoded values, sorted, joined by ",").
    static QByteArray canonicalResource(const QString &accountName, const QUrl &url);

private:
    QString m_accountName;
    QByteArray m_accountKey;
};
