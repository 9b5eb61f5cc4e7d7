#pragma once

#include <deque>

#include <QCryptographicHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "cloud/BlobRestClient.h"
#include "cloud/BlobTransferLimits.h"
#include "cloud/BlobTransferTimings.h"
#include "cloud/CloudEndpoint.h"
#include "platform/FreeSpace.h"

class QFile;
class QNetworkAccessManager;
class QSaveFile;
class QThread;

// The blob transfer worker of the administrators' cloud handlers: uploads a local file
// as a block blob, downloads a blob into a local file, deletes a blob, one operation at
// a time in the order requested, on a thread of its own, and reports each outcome by a
// signal.
//
// Threads: the object lives on its own thread from construction on. The request
// methods are called on the client's thread and only emit the request signals, which
// are connected in the constructor, so a request made at once is not lost. Every
// network object (its access manager, the blob clients) lives on the worker thread.
// Destruction, on the client's thread, drops the operation in flight (an upload never
// commits half a file, a download never leaves a partial local file) and queued
// requests, and stops the thread.
//
// Outcomes: a download of a blob that is missing ("BlobNotFound") or empty gives
// blobDoesNotExist; every other failure (no connection string, a bad name, 403, a
// missing container, 5xx, no data moving for the inactivity time, a local file that
// cannot be read or written, a local disk without room for the blob beside
// FreeSpace::MarginBytes, bytes that do not match the MD5 the blob states) gives
// error("<operation> failed: <cause>"), the cause in words the administrator can act on
// ("Cloud service busy", a refused key or a clock off, an answer not from the service). A blob without an MD5 is taken on its length. A large upload states the MD5
// of the whole file, which the service does not compute for a blob made of blocks. An upload or download answered by a failed
// If-Match / If-None-Match condition gives conditionFailed instead, and so does a download of
// one version whose blob holds another. An upload over the current blob fails when the
// blob there states no ETag (its write could not be kept to it), and writes nothing. A download whose
// blob is written anew between its properties and its bytes reads it again, at most
// MaxReadTries times in all; the bytes written are always one version of it. A delete
// that fails in a way that may have been carried out all the same (no answer, a
// time-out or gateway error inside the service) is done when the blob is gone; a
// conditional upload failing so is done when the blob holds its bytes. The key, the
// connection string, the Authorization header and service error bodies are never
// logged.
class Uploader : public QObject
{
    Q_OBJECT
public:
    // The maker's cloud, the design's block size and inactivity time.
    Uploader();
    // How often a download reads a blob that changed between its properties and its bytes.
    static constexpr int MaxReadTries = 3;

    Uploader(const CloudEndpoint &endpoint, BlobTransferLimits limits, BlobTransferTimings timings);
    ~Uploader() override;

    void uploadToCloudAsync(QString containerName, QString fileTobeUploaded, QString filePath);
    // With a condition: "If-Match" an ETag read earlier, or "If-None-Match: *".
    void uploadToCloudAsync(QString containerName, QString fileTobeUploaded, QString filePath, BlobCondition condition);
    // Over the blob as it is when the upload starts, and nothing else: a blob not there
    // is made only while none is made meanwhile (If-None-Match: *), one that is there is
    // replaced only while it holds what it held then (If-Match its ETag). A blob another
    // writer made or wrote anew in between gives conditionFailed, and is kept.
    void uploadOverCurrentAsync(QString containerName, QString fileTobeUploaded, QString filePath);
    void downloadFromCloudAsync(QString containerName, QString filePathInCloud, QString filePathInLocal);
    // With a bound: a blob that states more than maxBytes fails before its bytes are
    // asked for (a document the caller could not read anyway).
    void downloadFromCloudAsync(QString containerName, QString filePathInCloud, QString filePathInLocal,
                                qint64 maxBytes);
    // Only the version of the blob whose ETag is etag (the one an upload wrote): a blob
    // written anew since, before or while it is read, or bytes whose answer does not
    // carry that ETag, give conditionFailed, and nothing of them is written here.
    void downloadVersionAsync(QString containerName, QString filePathInCloud, QString filePathInLocal,
                              QByteArray etag);
    void deleteFromCloudAsync(QString containerName, QString filePath);
    // With a condition ("If-Match" an ETag): a blob that no longer meets it is kept, and
    // conditionFailed tells so.
    void deleteFromCloudAsync(QString containerName, QString filePath, BlobCondition condition);

    CloudEndpoint endpoint() const { return m_endpoint; }
    // How the room on a download's local disk is asked (the system's, unless a test
    // hands in its own). A download that would leave less than FreeSpace::MarginBytes
    // there fails before its bytes are asked for. Callable from any thread.
    void setFreeSpaceQuery(FreeSpace::Query query);

signals:
    void uploadBlob(QString containerName, QString fileTobeUploaded, QString filePath, BlobCondition condition,
                    bool overCurrent);
    void downloadBlob(QString containerName, QString filePathInCloud, QString filePathInLocal, qint64 maxBytes,
                      BlobCondition condition);
    void deleteBlob(QString containerName, QString filePath, BlobCondition condition);

    // etag: the blob's new ETag; created: the upload made the blob (its condition was
    // If-None-Match: *), so no earlier blob of that name was written over.
    void uploadComplete(QString fileName, QString filePath, QByteArray etag, bool created);
    // etag: the ETag of the bytes written, for a later conditional upload.
    void downLoadComplete(QString fileName, QString filePath, QByteArray etag);
    void blobDoesNotExist(QString fileName);
    void blobDeleteState(bool state, QString blobname);
    void conditionFailed(QString filePath);
    // Before the error of a conditional upload that may have been carried out although
    // its answer failed, when the blob could not be looked at to tell.
    void outcomeUnknown(QString filePath);
    void error(QString err);

public slots:
    void onStarted();
    void upload_from_stream(QString containerName, QString fileTobeUploaded, QString filePath, BlobCondition condition,
                            bool overCurrent);
    // maxBytes: -1 for no bound; condition.ifMatch: the one version to fetch, or empty.
    void download_to_stream(QString containerName, QString filePathInCloud, QString filePathInLocal, qint64 maxBytes,
                            BlobCondition condition);
    void delete_blob_if_exists(QString containerName, QString filePath, BlobCondition condition);
    // A client for one blob over the stored connection string, owned by the worker.
    BlobRestClient *getBlobClient(QString containerName, QString cloudPath);

private:
    enum class Kind { Upload, Download, Delete };
    struct Job {
        Kind kind;
        QString container;
        QString local;
        QString blob;
        BlobCondition condition;
        qint64 maxBytes = -1; // a download's bound; -1: none
        int readTries = 0;    // a download's reads of the blob so far
        bool overCurrent = false; // an upload's condition is taken from the blob as it is
    };

    void enqueue(Job job);
    void startNext();
    void finishJob();
    // Drops the files of the operation in flight (a download's partial file unwritten).
    void releaseFiles();
    void shutDownOnThread();

    void startUpload();
    // Sends the file's bytes under the job's condition.
    void sendUpload();
    bool isConditional() const { return !m_job.condition.ifMatch.isEmpty() || !m_job.condition.ifNoneMatch.isEmpty(); }
    void sendNextBlock();
    void onCommitted(const BlobAnswer &answer);
    // Ends the job with error("<operation> failed: <cause>"): the cause is what the
    // administrator sees, reason what the log keeps.
    void fail(const QString &operation, const QString &reason, const QString &cause);
    void fail(const QString &operation, const BlobAnswer &answer) { fail(operation, answer.describe(), answer.cause()); }
    void failUpload(const QString &reason) { fail(QStringLiteral("upload"), reason, reason); }
    void startDownload();
    // Its properties, then its bytes on the condition that it is still that blob.
    void readBlob();
    void failDownload(const QString &reason) { fail(QStringLiteral("download"), reason, reason); }
    void reportMissingBlob();
    // A download of one version found the blob holding another: conditionFailed,
    // nothing of it written.
    void reportOtherVersion();
    // Why the job's client is unusable, with the account document's failure when the
    // stored connection string is what is missing.
    QString clientRefusal() const;
    // A failed answer after which the request may have been carried out all the same
    // (a delete, a conditional upload: neither is sent again).
    static bool mayHaveBeenCarriedOut(const BlobAnswer &answer);
    // A delete whose answer failed that way: done when the blob is gone, else failed.
    void confirmDeleted(const BlobAnswer &failed);

    CloudEndpoint m_endpoint;
    BlobTransferLimits m_limits;
    BlobTransferTimings m_timings;
    QThread *m_thread;
    QPointer<QNetworkAccessManager> m_manager;

    std::deque<Job> m_jobs;
    bool m_busy = false;
    Job m_job{};
    QPointer<BlobRestClient> m_client;
    bool m_connectionUsable = false; // the job's stored connection string
    QFile *m_source = nullptr;
    QSaveFile *m_target = nullptr;
    QList<QByteArray> m_blockIds;
    QByteArray m_blockPrefix;
    QCryptographicHash m_blobHash{QCryptographicHash::Md5}; // over the blocks sent so far
    QByteArray m_sentMd5; // of the whole blob an upload commits
    mutable QMutex m_freeSpaceLock; // leaf lock over the query
    FreeSpace::Query m_freeSpace = &FreeSpace::systemAvailable;
};
