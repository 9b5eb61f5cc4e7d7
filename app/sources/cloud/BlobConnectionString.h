#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The storage connection string: "Name=value" settings joined by ";". Each setting is
// split at its first "=", so the padding "=" of the Base64 account key stays in the
// value. Names are case-insensitive.
//
// It is a secret: there is no conversion back to text, and no debug output of it.
class BlobConnectionString
{
public:
    BlobConnectionString() = default;
    static BlobConnectionString parse(const QString &text);

    // An account name and a non-empty account key in strict Base64.
    bool isValid() const { return !m_accountName.isEmpty() && !m_accountKey.isEmpty(); }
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
};
