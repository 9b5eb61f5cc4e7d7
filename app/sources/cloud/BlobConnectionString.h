#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The storage connection string: "Name=value" settings joined by ";". Each setting is
// split at its first "=", so the padding "=" of the Base64 account key and the "=" of a
// shared access signature's query stay in the value. Names are case-insensitive.
//
// It is a secret: there is no conversion back to text, and no debug output of it.
class BlobConnectionString
{
public:
    BlobConnectionString() = default;
    static BlobConnectionString parse(const QString &text);

    // An account name and a non-empty account key in strict Base64, or a shared access
    // signature.
    bool isValid() const { return hasAccountKey() || !m_signature.isEmpty(); }
    // Requests are signed with the account key (Shared Key) when it is given; otherwise
    // they carry the shared access signature.
    bool hasAccountKey() const { return !m_accountName.isEmpty() && !m_accountKey.isEmpty(); }
    // The shared access signature ("SharedAccessSignature", the portal's form without
    // an account key): the encoded query every request carries, without a leading "?".
    // Empty when absent, or when it is no usable query (no "sig" value, or characters
    // a query cannot carry as they stand).
    QByteArray sharedAccessSignature() const { return m_signature; }
    QString accountName() const { return m_accountName; }
    // The decoded account key, the HMAC key of every signature.
    QByteArray accountKey() const { return m_accountKey; }
    // Any setting by name ("DefaultEndpointsProtocol", "EndpointSuffix", ...); empty
    // when absent.
    QString value(const QString &name) const { return m_values.value(name.toLower()); }

private:
    QMap<QString, QString> m_values; // lower-case name -> value
    QString m_accountName;
    QByteArray m_accountKey;
    QByteArray m_signature;
};
