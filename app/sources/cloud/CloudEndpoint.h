#pragma once

#include <QString>
#include <QUrl>

// The one address every cloud request is built from: the blob service of the maker's
// storage account and the library container in it.
//
// The program uses production(), whose https address is built in and cannot be changed
// by any setting. Tests and benchmarks hand their own endpoint to the constructors of
// the cloud classes through injected(); plain http is accepted there only for a
// loopback host, so a secret never travels unencrypted off this machine. Nothing here
// ignores TLS errors.
class CloudEndpoint
{
public:
    // The maker's storage: https, library container "orbanis".
    static CloudEndpoint production();
    // serviceUrl: the blob service root (for a path-style emulator it ends with the
    // account name). An address that is neither https nor http on a loopback host, or
    // that carries user info, a query or a fragment, gives an invalid endpoint.
    static CloudEndpoint injected(const QUrl &serviceUrl, const QString &libraryContainer = QStringLiteral("orbanis"));

    bool isValid() const { return m_valid; }
    // The blob service root, without a trailing "/".
    QUrl serviceUrl() const { return m_service; }
    QString libraryContainer() const { return m_container; }
    // The service root + "/" + the library container: the public, anonymously readable
    // place of the account document and the manifest.
    QUrl containerUrl() const;
    // A document of the library container ("/Account_Info.json" and the like).
    QUrl containerDocument(const QString &name) const;
    // Whether url points at this endpoint (same scheme, host and port, below its path).
    bool contains(const QUrl &url) const;

    static bool isLoopbackHost(const QString &host);

private:
    CloudEndpoint() = default;
    QUrl m_service;
    QString m_container;
    bool m_valid = false;
};
