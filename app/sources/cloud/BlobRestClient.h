#pragma once

#include <functional>

#include <QByteArray>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "cloud/BlobConnectionString.h"
#include "cloud/BlobTransferTimings.h"
#include "cloud/CloudEndpoint.h"
#include "cloud/SharedKeySigner.h"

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
    bool sinkFailed = false; // the local sink refused a write
    qint64 received = 0;     // body bytes handed to the sink

    bool succeeded() const;
    bool isBlobNotFound() const { return status == 404 && errorCode == "BlobNotFound"; }
    // An If-Match / If-None-Match condition did not hold.
    bool isConditionFailed() const;
    // A short description for the log: status and error code, never a body or header.
    QString describe() const;
};

// Blob-service REST requests on one blob, authorised by Shared Key from the storage
// connection string. It lives on the thread of the network access manager it is given
// and runs one request at a time; each answer arrives through its callback, always
// asynchronously. Nothing it logs holds the key, the connection string, the
// Authorization header or a service error body. Redirects are not followed.
class BlobRestClient : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(const BlobAnswer &)>;
    static constexpr const char *ServiceVersion = "2021-12-02";
    static constexpr qint64 ReadBufferBytes = 1024 * 1024;

    BlobRestClient(QNetworkAccessManager *manager, const CloudEndpoint &endpoint,
                   const BlobConnectionString &connection, const QString &container, const QString &blobPath,
                   BlobTransferTimings timings, QObject *parent = nullptr);
    ~BlobRestClient() override;

    // False when the endpoint, the connection string, the container or the blob path
    // is unusable; every request then answers notSent without touching the network.
    bool isValid() const { return m_valid; }
    QString invalidReason() const { return m_invalidReason; }
    QUrl blobUrl() const { return m_blobUrl; }

    void putBlob(const QByteArray &content, const BlobCondition &condition, Done done);
    void putBlock(const QByteArray &blockId, const QByteArray &content, Done done);
    void putBlockList(const QList<QByteArray> &blockIds, const BlobCondition &condition, Done done);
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
    void finish();
    void answerLater(BlobAnswer answer, Done done);
    static void applyCondition(QNetworkRequest &request, const BlobCondition &condition);

    QNetworkAccessManager *m_manager;
    SharedKeySigner m_signer;
    BlobTransferTimings m_timings;
    QUrl m_blobUrl;
    QByteArray m_encodedBlobUrl;
    bool m_valid = false;
    QString m_invalidReason;

    QPointer<QNetworkReply> m_reply;
    QIODevice *m_sink = nullptr;
    Done m_done;
    BlobAnswer m_answer;
    QTimer m_idle;
};
