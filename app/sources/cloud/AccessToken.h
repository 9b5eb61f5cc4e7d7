#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

// A shared-access token that an address the manifest gives may carry in its query
// ("sv", "se", "sp", "sig", ...). Its signature lets anyone holding it read what it
// grants, so it is a secret: an address is logged only with the signature hidden. The
// token runs out at its expiry ("se", UTC); the service then refuses it as it refuses
// a wrong one, and only the expiry tells the two apart.
class AccessToken
{
public:
    // address with the value of each "sig" parameter hidden, escaped onto one line.
    static QString hidden(const QString &address);
    static QString hidden(const QUrl &address) { return hidden(QString::fromUtf8(address.toEncoded())); }
    // When the address's token runs out; invalid when it carries none or one that
    // cannot be read.
    static QDateTime expiry(const QUrl &address);
};
