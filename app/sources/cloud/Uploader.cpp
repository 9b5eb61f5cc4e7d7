#include "cloud/Uploader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QThread>
#include <QTime>

#include "LogMacros.h"
#include "cloud/BlobConnectionString.h"
#include "cloud/BlobRetry.h"
#include "cloud/CloudCredential.h"
#include "cloud/CloudText.h"
#include "utility/SaveFileCommit.h"

namespace {
QString now()
{
    return QTime::currentTime().toString(QStringLiteral("hh::mm::ss::zzz"));
}
} // namespace

Uploader::Uploader() : Uploader(CloudEndpoint::production(), BlobTransferLimits{}, BlobTransferTimings{}) {}

Uploader::Uploader(const CloudEndpoint &endpoint, BlobTransferLimits limits, BlobTransferTimings timings)
    : QObject(nullptr),
      m_endpoint(endpoint),
      m_limits(limits),
      m_timings(timings),
      m_thread(new QThread())
{
    if (m_limits.blockBytes < 1)
        m_limits.blockBytes = BlobTransferLimits{}.blockBytes;
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &Uploader::onStarted);
    // Connected here, not once the thread runs: a request made right after
    // construction waits in the worker's queue instead of being lost.
    connect(this, &Uploader::uploadBlob, this, &Uploader::upload_from_stream);
    connect(this, &Uploader::deleteBlob, this, &Uploader::delete_blob_if_exists);
    connect(this, &Uploader::downloadBlob, this, &Uploader::download_to_stream);
    m_thread->start(QThread::InheritPriority);
}

Uploader::~Uploader()
{
    if (m_thread->isRunning()) {
        QMetaObject::invokeMethod(this, &Uploader::shutDownOnThread, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
    delete m_thread;
}

void Uploader::shutDownOnThread()
{
    m_jobs.clear();
    if (m_client)
        m_client->abort();
    delete m_client;
    releaseFiles();
    delete m_manager;
    m_busy = false;
}

void Uploader::releaseFiles()
{
    delete m_source;
    m_source = nullptr;
    if (m_target)
        m_target->cancelWriting();
    delete m_target;
    m_target = nullptr;
}

void Uploader::onStarted()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
}

void Uploader::uploadToCloudAsync(QString containerName, QString fileTobeUploaded, QString filePath)
{
    uploadToCloudAsync(std::move(containerName), std::move(fileTobeUploaded), std::move(filePath), BlobCondition{});
}

void Uploader::uploadToCloudAsync(QString containerName, QString fileTobeUploaded, QString filePath,
                                  BlobCondition condition)
{
    LOG_FUNCTION();
    emit uploadBlob(containerName, fileTobeUploaded, filePath, condition, false);
}

void Uploader::uploadOverCurrentAsync(QString containerName, QString fileTobeUploaded, QString filePath)
{
    LOG_FUNCTION();
    emit uploadBlob(containerName, fileTobeUploaded, filePath, BlobCondition{}, true);
}

void Uploader::downloadFromCloudAsync(QString containerName, QString filePathInCloud, QString filePathInLocal)
{
    downloadFromCloudAsync(std::move(containerName), std::move(filePathInCloud), std::move(filePathInLocal), -1);
}

void Uploader::downloadFromCloudAsync(QString containerName, QString filePathInCloud, QString filePathInLocal,
                                      qint64 maxBytes)
{
    emit downloadBlob(containerName, filePathInCloud, filePathInLocal, maxBytes, BlobCondition{});
}

void Uploader::downloadVersionAsync(QString containerName, QString filePathInCloud, QString filePathInLocal,
                                    QByteArray etag)
{
    BlobCondition version;
    version.ifMatch = etag;
    emit downloadBlob(containerName, filePathInCloud, filePathInLocal, -1, version);
}

void Uploader::deleteFromCloudAsync(QString containerName, QString filePath)
{
    deleteFromCloudAsync(std::move(containerName), std::move(filePath), BlobCondition{});
}

void Uploader::deleteFromCloudAsync(QString containerName, QString filePath, BlobCondition condition)
{
    emit deleteBlob(containerName, filePath, condition);
}

void Uploader::setFreeSpaceQuery(FreeSpace::Query query)
{
    QMutexLocker lock(&m_freeSpaceLock);
    m_freeSpace = std::move(query);
}

BlobRestClient *Uploader::getBlobClient(QString containerName, QString cloudPath)
{
    QString connection;
    {
        QSettings settings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
        settings.beginGroup(QStringLiteral("credentials"));
        connection = settings.value(QStringLiteral("production_key")).toString();
        settings.endGroup();
    }
    onStarted();
    const BlobConnectionString parsed = BlobConnectionString::parse(connection);
    m_connectionUsable = parsed.isValid();
    return new BlobRestClient(m_manager, m_endpoint, parsed, containerName, cloudPath, m_timings, this);
}

QString Uploader::clientRefusal() const
{
    const QString reason = m_client->invalidReason();
    // The connection string comes from the account document: without one, why that
    // document gave none is what the administrator can act on.
    const QString account = CloudCredential::lastFailure();
    if (!m_connectionUsable && !account.isEmpty())
        return reason + QStringLiteral("; the cloud account could not be fetched: ") + account;
    return reason;
}

void Uploader::upload_from_stream(QString containerName, QString fileTobeUploaded, QString filePath,
                                  BlobCondition condition, bool overCurrent)
{
    Job job{Kind::Upload, containerName, fileTobeUploaded, filePath, condition};
    job.overCurrent = overCurrent;
    enqueue(std::move(job));
}

void Uploader::download_to_stream(QString containerName, QString filePathInCloud, QString filePathInLocal,
                                  qint64 maxBytes, BlobCondition condition)
{
    enqueue({Kind::Download, containerName, filePathInLocal, filePathInCloud, condition, maxBytes});
}

void Uploader::delete_blob_if_exists(QString containerName, QString filePath, BlobCondition condition)
{
    enqueue({Kind::Delete, containerName, QString(), filePath, condition});
}

void Uploader::enqueue(Job job)
{
    m_jobs.push_back(std::move(job));
    if (!m_busy)
        startNext();
}

void Uploader::startNext()
{
    if (m_jobs.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    m_job = std::move(m_jobs.front());
    m_jobs.pop_front();
    delete m_client;
    m_client = getBlobClient(m_job.container, m_job.blob);

    switch (m_job.kind) {
    case Kind::Upload:
        startUpload();
        break;
    case Kind::Download:
        startDownload();
        break;
    case Kind::Delete: {
        qDebug() << Q_FUNC_INFO << m_job.container << CloudText::escaped(m_job.blob);
        if (!m_client->isValid()) {
            fail(QStringLiteral("delete"), clientRefusal(), clientRefusal());
            return;
        }
        m_client->deleteBlob(m_job.condition, [this](const BlobAnswer &answer) {
            if (answer.succeeded()) {
                emit blobDeleteState(true, m_job.blob);
                qDebug() << "Delete successful.";
            } else if (isConditional() && answer.isConditionFailed()) {
                qDebug() << Q_FUNC_INFO << "Delete refused by its condition " << answer.describe();
                emit conditionFailed(m_job.blob);
            } else if (answer.isBlobNotFound()) {
                emit blobDeleteState(false, m_job.blob);
                qWarning() << "Blob not found or not deleted.";
            } else if (mayHaveBeenCarriedOut(answer)) {
                confirmDeleted(answer);
                return;
            } else {
                fail(QStringLiteral("delete"), answer);
                return;
            }
            finishJob();
        });
        break;
    }
    }
}

bool Uploader::mayHaveBeenCarriedOut(const BlobAnswer &answer)
{
    // No answer after the request went out, or the service failing inside (a time-out,
    // a gateway): the request may have been done all the same.
    return !answer.notSent && !answer.foreign && !answer.sinkFailed
        && (answer.status == 0 || BlobRetry::isTransientFailure(answer.status));
}

void Uploader::confirmDeleted(const BlobAnswer &failed)
{
    // Sending the delete again would say "not found" for what the first one did; the
    // blob's properties say whether it is gone.
    LOG_WARN("A delete may have been carried out despite its answer; looking:", failed.describe());
    m_client->getProperties([this, failed](const BlobAnswer &properties) {
        if (!properties.isBlobNotFound()) {
            fail(QStringLiteral("delete"), failed);
            return;
        }
        emit blobDeleteState(true, m_job.blob);
        finishJob();
    });
}

void Uploader::finishJob()
{
    if (m_client) {
        m_client->deleteLater();
        m_client = nullptr;
    }
    releaseFiles();
    m_blockIds.clear();
    // The next job starts from the event loop, so results keep their order and the
    // stack stays flat however many requests wait.
    QMetaObject::invokeMethod(this, &Uploader::startNext, Qt::QueuedConnection);
}

// ---- upload ----

void Uploader::fail(const QString &operation, const QString &reason, const QString &cause)
{
    LOG_CRITICAL(Q_FUNC_INFO, "Failed", operation, reason);
    emit error(operation + QStringLiteral(" failed: ") + cause);
    finishJob();
}

void Uploader::startUpload()
{
    LOG_INFO(Q_FUNC_INFO, m_job.container, CloudText::escaped(m_job.local), CloudText::escaped(m_job.blob));
    if (!m_client->isValid()) {
        failUpload(clientRefusal());
        return;
    }
    m_source = new QFile(m_job.local);
    if (!m_source->open(QIODevice::ReadOnly)) {
        failUpload(QStringLiteral("Failed to open file for reading"));
        return;
    }
    if (!m_job.overCurrent) {
        sendUpload();
        return;
    }
    // The condition comes from the blob as it is now, so that a blob another writer
    // makes or writes between this look and the write is never written over.
    m_client->getProperties([this](const BlobAnswer &properties) {
        if (properties.isBlobNotFound()) {
            m_job.condition.ifNoneMatch = QByteArrayLiteral("*");
        } else if (properties.succeeded() && !properties.etag.isEmpty()) {
            m_job.condition.ifMatch = properties.etag;
        } else if (properties.succeeded()) {
            // Without the version of the blob there, the write could not be kept to it.
            failUpload(QStringLiteral("the cloud did not identify the file it holds there, so it was not written over"));
            return;
        } else {
            fail(QStringLiteral("upload"), properties);
            return;
        }
        sendUpload();
    });
}

void Uploader::sendUpload()
{
    qDebug() << "Uploading... " << now();
    if (m_source->size() <= m_limits.blockBytes) {
        const QByteArray content = m_source->readAll();
        if (content.size() != m_source->size()) {
            failUpload(QStringLiteral("the local file could not be read"));
            return;
        }
        m_sentMd5 = QCryptographicHash::hash(content, QCryptographicHash::Md5);
        m_client->putBlob(content, m_job.condition, [this](const BlobAnswer &answer) { onCommitted(answer); });
        return;
    }
    // Block IDs of one blob must all have the same length: a random prefix of this
    // upload and a fixed-width index.
    m_blockPrefix = QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    m_blockIds.clear();
    m_blobHash.reset();
    sendNextBlock();
}

void Uploader::sendNextBlock()
{
    if (m_source->atEnd()) {
        if (m_source->pos() != m_source->size()) {
            failUpload(QStringLiteral("the local file could not be read"));
            return;
        }
        m_sentMd5 = m_blobHash.result();
        m_client->putBlockList(m_blockIds, m_sentMd5, m_job.condition,
                               [this](const BlobAnswer &answer) { onCommitted(answer); });
        return;
    }
    const QByteArray block = m_source->read(m_limits.blockBytes);
    if (block.isEmpty()) {
        failUpload(QStringLiteral("the local file could not be read"));
        return;
    }
    const QByteArray id = (m_blockPrefix + '-' + QByteArray::number(m_blockIds.size()).rightJustified(6, '0')).toBase64();
    m_blockIds.append(id);
    m_blobHash.addData(block);
    m_client->putBlock(id, block, [this](const BlobAnswer &answer) {
        if (!answer.succeeded()) {
            fail(QStringLiteral("upload"), answer);
            return;
        }
        sendNextBlock();
    });
}

void Uploader::onCommitted(const BlobAnswer &answer)
{
    const bool conditional = isConditional();
    const bool created = m_job.condition.ifNoneMatch == "*";
    if (answer.succeeded()) {
        qDebug() << "Upload finished " << now();
        emit uploadComplete(m_job.local, m_job.blob, answer.etag, created);
        finishJob();
    } else if (conditional && answer.isConditionFailed()) {
        qDebug() << Q_FUNC_INFO << "Upload refused by its condition " << answer.describe();
        emit conditionFailed(m_job.blob);
        finishJob();
    } else if (conditional && mayHaveBeenCarriedOut(answer)) {
        // Not sent again (its condition would fail on what it did): the blob's MD5 says
        // whether it now holds these bytes.
        LOG_WARN("An upload may have been carried out despite its answer; looking:", answer.describe());
        m_client->getProperties([this, answer, created](const BlobAnswer &properties) {
            if (properties.succeeded() && !properties.contentMd5.isEmpty()
                && QByteArray::fromBase64(properties.contentMd5) == m_sentMd5) {
                emit uploadComplete(m_job.local, m_job.blob, properties.etag, created);
                finishJob();
                return;
            }
            if (!properties.succeeded())
                emit outcomeUnknown(m_job.blob);
            fail(QStringLiteral("upload"), answer);
        });
    } else {
        fail(QStringLiteral("upload"), answer);
    }
}

// ---- download ----

void Uploader::reportMissingBlob()
{
    LOG_CRITICAL("Blob does not exist or is empty");
    emit blobDoesNotExist(m_job.blob);
    finishJob();
}

void Uploader::reportOtherVersion()
{
    LOG_WARN("The blob holds another version than the one asked for; not fetched:", CloudText::escaped(m_job.blob));
    // finishJob drops what was written of it.
    emit conditionFailed(m_job.blob);
    finishJob();
}

void Uploader::startDownload()
{
    qDebug() << Q_FUNC_INFO << m_job.container << CloudText::escaped(m_job.blob) << CloudText::escaped(m_job.local);
    if (!m_client->isValid()) {
        failDownload(clientRefusal());
        return;
    }
    m_job.readTries = 0;
    readBlob();
}

void Uploader::readBlob()
{
    ++m_job.readTries;
    m_client->getProperties([this](const BlobAnswer &properties) {
        if (properties.isBlobNotFound() || (properties.succeeded() && properties.contentLength == 0)) {
            reportMissingBlob();
            return;
        }
        if (!properties.succeeded()) {
            fail(QStringLiteral("download"), properties);
            return;
        }
        if (!m_job.condition.ifMatch.isEmpty() && properties.etag != m_job.condition.ifMatch) {
            reportOtherVersion();
            return;
        }
        if (properties.contentLength < 0) {
            failDownload(QStringLiteral("the blob states no length"));
            return;
        }
        if (m_job.maxBytes >= 0 && properties.contentLength > m_job.maxBytes) {
            failDownload(QStringLiteral("the blob is larger than the %1 bytes it may have").arg(m_job.maxBytes));
            return;
        }
        FreeSpace::Query query;
        {
            QMutexLocker lock(&m_freeSpaceLock);
            query = m_freeSpace;
        }
        const qint64 room = FreeSpace::room(query ? query(QFileInfo(m_job.local).absolutePath()) : -1);
        if (room >= 0 && properties.contentLength > room) {
            failDownload(QStringLiteral("the local disk has too little room for the blob"));
            return;
        }
        // Written beside the target and renamed over it only when every byte is in.
        m_target = new QSaveFile(m_job.local);
        if (!m_target->open(QIODevice::WriteOnly)) {
            failDownload(QStringLiteral("Failed to open local file for writing"));
            return;
        }
        const qint64 expected = properties.contentLength;
        BlobCondition sameBlob;
        sameBlob.ifMatch = properties.etag;
        m_client->getBlob(m_target, sameBlob, [this, expected](const BlobAnswer &answer) {
            if (answer.isBlobNotFound()) {
                reportMissingBlob();
                return;
            }
            if (answer.status == 412 && !m_job.condition.ifMatch.isEmpty()) {
                // It held the version asked for when its properties were read, and
                // another since: that one is not the version asked for.
                reportOtherVersion();
                return;
            }
            if (answer.status == 412) {
                // Written anew since its properties were read (another administrator
                // saving it): nothing of it was kept, and it is read again as it is now.
                m_target->cancelWriting();
                delete m_target;
                m_target = nullptr;
                if (m_job.readTries >= MaxReadTries) {
                    failDownload(QStringLiteral("the blob kept changing while it was read; please try again"));
                    return;
                }
                LOG_WARN("The blob changed while it was read; reading it again:", CloudText::escaped(m_job.blob));
                readBlob();
                return;
            }
            if (!answer.succeeded()) {
                fail(QStringLiteral("download"), answer);
                return;
            }
            if (!m_job.condition.ifMatch.isEmpty() && answer.etag != m_job.condition.ifMatch) {
                // Bytes that do not say they are the version asked for (a cache on the
                // way that did not keep to the condition) are not taken as it.
                reportOtherVersion();
                return;
            }
            if (answer.received != expected) {
                failDownload(QStringLiteral("the blob arrived incomplete"));
                return;
            }
            if (answer.isDamaged()) {
                failDownload(QStringLiteral("the blob's bytes do not match its MD5"));
                return;
            }
            if (!SaveFileCommit::commit(*m_target)) {
                failDownload(QStringLiteral("the local file could not be written"));
                return;
            }
            qDebug() << "Download successful";
            emit downLoadComplete(m_job.blob, m_job.local, answer.etag);
            finishJob();
        });
    });
}
