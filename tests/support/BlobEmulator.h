#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include "cloud/CloudEndpoint.h"

// The local blob-service emulator the cloud tests run against: the npm package
// installed from tests/support/emulator (scripts/setup runs "npm ci" there), started on
// a free loopback port with a temporary folder, a random account and key, telemetry
// off, and stopped with this object. The library container "orbanis" is created at
// start.
//
// With Transport::Https it serves TLS only, with a server certificate for 127.0.0.1
// signed by a certificate authority made for this run (openssl, in the temporary
// folder; nothing is kept). Only callers that trust caCertificates() get through; the
// fixture's own requests below trust it for their duration.
class BlobEmulator
{
public:
    enum class Transport { Http, Https };

    BlobEmulator();
    ~BlobEmulator();
    BlobEmulator(const BlobEmulator &) = delete;
    BlobEmulator &operator=(const BlobEmulator &) = delete;

    // Starts it and waits (up to 60 s) until it listens. On failure whyNot says why.
    bool start(QString *whyNot, Transport transport = Transport::Http);
    void stop();
    // Starts it again after stop() on the port and folder it had, so that every blob
    // stored before is there again (a service that went away and came back).
    bool restart(QString *whyNot);
    bool isRunning() const;

    quint16 port() const { return m_port; }
    QString accountName() const { return m_account; }
    // The account key as it appears in the connection string (Base64).
    QByteArray accountKeyBase64() const { return m_keyBase64; }
    // Path-style service root: "http(s)://127.0.0.1:<port>/<account>".
    QUrl serviceUrl() const;
    // The authority that signed the server certificate (Https only).
    QList<QSslCertificate> caCertificates() const { return m_ca; }
    CloudEndpoint endpoint() const { return CloudEndpoint::injected(serviceUrl()); }
    QString connectionString() const;
    // The same account with a wrong key.
    QString connectionStringWithWrongKey() const;
    // The form the portal gives for a shared access signature of the account: the blob
    // endpoint and the signature ("BlobEndpoint=...;SharedAccessSignature=sv=..."), no
    // key. Read, write, delete, list, add and create on blobs and containers, valid
    // for years; signed with another key when valid is false.
    QString connectionStringWithSignature(bool valid) const;
    // The query of an account access signature (no "?"): the permissions ("rwdlac"),
    // resource types ("sco") and services ("b") it grants, valid for years; signed with
    // another key when valid is false.
    QString accountSignature(const QString &permissions, const QString &resourceTypes, const QString &services,
                             bool valid = true) const;
    // Writes text as the stored connection string the blob transfer worker reads.
    static void storeConnectionString(const QString &text);

    // Plain single requests straight to the emulator, waited for (up to 120 s): the
    // tests' independent view of a blob and the benchmark's baseline. getBlob gives
    // -1 in *status when no answer came.
    bool createContainer(const QString &container);
    // Lets anyone read the container's blobs without a key, as the cloud's library
    // container (the sync reads anonymously).
    bool setPublicRead(const QString &container);
    bool putBlob(const QString &container, const QString &blobPath, const QByteArray &content);
    // The way other tools upload large files: in blocks of blockBytes and a block list
    // that states no MD5 for the whole blob, which then states none.
    bool putBlobInBlocks(const QString &container, const QString &blobPath, const QByteArray &content,
                         qint64 blockBytes);
    QByteArray getBlob(const QString &container, const QString &blobPath, int *status = nullptr);
    // The MD5 a blob states for itself (raw bytes; empty when it states none), and a
    // stated MD5 set to md5 without touching the bytes (a blob damaged in the cloud;
    // empty md5: the blob states none).
    QByteArray statedMd5(const QString &container, const QString &blobPath);
    bool setStatedMd5(const QString &container, const QString &blobPath, const QByteArray &md5);

    // Where the emulator's script is looked for.
    static QString scriptPath();

private:
    bool launch(quint16 port, QString *whyNot);
    bool makeCertificates(QString *whyNot);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_account;
    QByteArray m_keyBase64;
    quint16 m_port = 0;
    quint16 m_lastPort = 0; // the port it listened on before stop()
    Transport m_transport = Transport::Http;
    QList<QSslCertificate> m_ca;
};
