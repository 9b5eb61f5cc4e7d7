#pragma once

#include <functional>

#include <QByteArray>
#include <QCryptographicHash>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "cloud/BlobConnectionString.h"
#include "cloud/BlobTransferTimings.h"
#include "cloud/CloudEndpoint.h"
#include "cloud/SharedKeySigner.h"
#include "cloud/TransferRateWatch.h"

class QIODevice;
class QNetworkAccessManager;

// Conditions of a write or read: the ETag the blob must still have ("If-Match"), or
// "*" in ifNoneMatch to create a blob only when none exists.
struct BlobCondition {
    QByteArray ifMatch;
    QByteArray ifNoneMatch;
};

Q_DECLARE_METATYPE(BlobCondition)

// What the service answered to one request.
struct BlobAnswer {
    int status = 0;            // HTTP status; 0 when no answer came
    QByteArray errorCode;      // the service's "x-ms-error-code"
    QByteArray etag;           // the blob's ETag after the request
    qint64 contentLength = -1; // "Content-Length" of the answer (the blob size for properties)
    QNetworkReply::NetworkError network = QNetworkReply::NoError;
    bool notSent = false;    // refused before sending (invalid name, connection string, header)
    bool timedOut = false;   // no byte moved for the inactivity time
    bool tooSlow = false;    // bytes moved, but fewer than the pace asks within a window
    bool sinkFailed = false; // the local sink refused a write
    qint64 received = 0;     // body bytes handed to the sink
    qint64 sent = 0;         // request body bytes that left this machine
    QByteArray receivedMd5;  // MD5 of the bytes handed to the sink
    QByteArray contentMd5;   // the blob's MD5 as the answer states it ("Content-MD5", Base64); empty when none
    bool foreign = false;    // a success or redirect that does not come from the blob service
    // A refusal (401, 403) that does not come from the blob service: a web filter or
    // proxy on the way answered in its place.
    bool refusedOnTheWay = false;
    bool proxied = false;    // no answer came, and the request went through a proxy
    int attempts = 0;        // how often the request was sent
    bool bySignature = false; // authorised by a shared access signature, not the account key
    // For a refused signature: how far this computer's clock is ahead of the
    // service's by its "Date" (negative: behind); 0 when no date came.
    qint64 clockAheadSeconds = 0;

    bool succeeded() const;
    bool isBlobNotFound() const { return status == 404 && errorCode == "BlobNotFound"; }
    // An If-Match / If-None-Match condition did not hold.
    bool isConditionFailed() const;
    // The service refused the request's signature (key, account or date).
    bool isSignatureRefused() const;
    // ... because the request's date is too far from the service's own.
    bool isClockOff() const;
    // The MD5 the answer states does not match the bytes received.
    bool isDamaged() const;
    // A short description for the log: status and error code, never a body or header.
    QString describe() const;
    // Why a failed request failed, in words for the person who asked for it; like
    // describe(), it never holds the key, a header or a service error body.
    QString cause() const;
    // What a request that reached no server tells: "Unable to connect", or, when the web
    // proxy the system names (its settings or the environment) failed it (refused it,
    // closed it, did not answer, asked for a login nobody gave it, or was not there to
    // take the connection), that the connection through the proxy failed: the user then
    // looks at the proxy, not at the line. throughProxy: the request was sent through a
    // proxy (throughProxy(url)).
    static QString connectionFailure(QNetworkReply::NetworkError network, bool throughProxy);
    // Whether the program's proxy settings (the system's, which it takes) send a request
    // to url through a proxy.
    static bool throughProxy(const QUrl &url);
    // Whether an error answer is the blob service's own: the service names its error
    // code or its request id in every answer it gives; a web filter's or proxy's page
    // states neither.
    static bool refusalFromService(const QNetworkReply *reply);
    // What a refusal on the way tells: the network is to be looked at, not the access key.
    static QString refusedOnTheWayText();

private:
    // Why the service refused the signature (the clock, else the account or key).
    QString signatureRefusal() const;
};

// Blob-service REST requests on one blob, authorised by Shared Key from the storage
// connection string, or, when it gives no account key, by its shared access signature
// in every request's query. It lives on the thread of the network access manager it is
// given and runs one request at a time; each answer arrives through its callback,
// always asynchronously. Nothing it logs holds the key, the connection string, a
// request address, the Authorization header or a service error body. Redirects are not followed. An answer
// the service gives under load is sent again, re-signed, as the timings' retry says;
// a success or redirect without the service's request id (a proxy's or portal's page)
// is no success and its body never reaches the sink.
class BlobRestClient : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const BlobAnswer &)>;
    static constexpr const char *ServiceVersion = "2021-12-02";
    static constexpr qint64 ReadBufferBytes = 1024 * 1024;
    // How far a request's date may be from the service's clock before it refuses it.
    static constexpr qint64 AllowedClockSkewSeconds = 15 * 60;

    BlobRestClient(QNetworkAccessManager *manager, const CloudEndpoint &endpoint,
                   const BlobConnectionString &connection, const QString &container, const QString &blobPath,
                   BlobTransferTimings timings, QObject *parent = nullptr);
    ~BlobRestClient() override;

    // False when the endpoint, the connection string, the container or the blob path
    // is unusable; every request then answers notSent without touching the network.
    bool isValid() const { return m_valid; }
    QString invalidReason() const { return m_invalidReason; }
    QUrl blobUrl() const { return m_blobUrl; }

    // The content's MD5 goes with it: the service checks the bytes on arrival and keeps
    // the MD5 as the blob's own.
    void putBlob(const QByteArray &content, const BlobCondition &condition, Done done);
    void putBlock(const QByteArray &blockId, const QByteArray &content, Done done);
    // contentMd5: the MD5 of the whole blob (raw bytes), kept as the blob's own, as the
    // service computes none for a blob put together from blocks.
    void putBlockList(const QList<QByteArray> &blockIds, const QByteArray &contentMd5, const BlobCondition &condition,
                      Done done);
    // Streams the body of a successful answer into sink as it arrives.
    void getBlob(QIODevice *sink, const BlobCondition &condition, Done done);
    void getProperties(Done done);
    void deleteBlob(const BlobCondition &condition, Done done);
    // Drops the request in flight; its callback is not called.
    void abort();

    // The request URL for this blob with an encoded query (empty for none).
    QUrl requestUrl(const QByteArray &encodedQuery) const;

private:
    void send(const QByteArray &method, QNetworkRequest request, const QByteArray *body, QIODevice *sink, Done done);
    // Signs the request with the account key; a request that carries the shared access
    // signature needs no more. False when it cannot be signed.
    bool authorise(const QByteArray &method, QNetworkRequest &request) const;
    // Signs and sends the request kept by send(); again for each attempt.
    void sendAttempt();
    void finish();
    void answerLater(BlobAnswer answer, Done done);
    static void applyCondition(QNetworkRequest &request, const BlobCondition &condition);

    QNetworkAccessManager *m_manager;
    SharedKeySigner m_signer;
    BlobTransferTimings m_timings;
    QUrl m_blobUrl;
    QByteArray m_encodedBlobUrl;
    QByteArray m_signature; // the shared access signature; empty when signed by key
    bool m_valid = false;
    QString m_invalidReason;

    QPointer<QNetworkReply> m_reply;
    QByteArray m_method;
    QNetworkRequest m_request;
    QByteArray m_body;
    bool m_hasBody = false;
    bool m_repeatable = false; // a repeat after a failure changes nothing
    QIODevice *m_sink = nullptr;
    QCryptographicHash m_sinkHash{QCryptographicHash::Md5};
    QTimer m_retryTimer;
    Done m_done;
    BlobAnswer m_answer;
    QTimer m_idle;
    TransferRateWatch m_rate;
    qint64 m_sent = 0;     // of the attempt in flight
    // The most of the request body the attempt in flight has sent: the network layer
    // reports 0 sent when a request fails, however much had gone out.
    qint64 m_sentMost = 0;
    qint64 m_got = 0;
};
