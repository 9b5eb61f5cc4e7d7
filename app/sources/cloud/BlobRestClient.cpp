#include "cloud/BlobRestClient.h"

#include <QDateTime>
#include <QIODevice>
#include <QNetworkAccessManager>

#include "cloud/BlobName.h"

bool BlobAnswer::succeeded() const
{
    return !notSent && !timedOut && !sinkFailed && status >= 200 && status < 300;
}

bool BlobAnswer::isConditionFailed() const
{
    return status == 412 || (status == 409 && errorCode == "BlobAlreadyExists");
}

QString BlobAnswer::describe() const
{
    if (notSent)
        return QStringLiteral("request not sent");
    if (timedOut)
        return QStringLiteral("no data moved within the time limit");
    if (sinkFailed)
        return QStringLiteral("the local file refused the data");
    if (status == 0)
        return QStringLiteral("no answer (network error %1)").arg(int(network));
    QString text = QStringLiteral("HTTP %1").arg(status);
    if (!errorCode.isEmpty())
        text += QLatin1Char(' ') + QString::fromLatin1(errorCode);
    return text;
}

BlobRestClient::BlobRestClient(QNetworkAccessManager *manager, const CloudEndpoint &endpoint,
                               const BlobConnectionString &connection, const QString &container,
                               const QString &blobPath, BlobTransferTimings timings, QObject *parent)
    : QObject(parent),
      m_manager(manager),
      m_signer(connection.accountName(), connection.accountKey()),
      m_timings(timings)
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_answer.timedOut = true;
        m_reply->abort();
    });

    const QByteArray resource = BlobName::encodedResource(container, blobPath);
    if (!endpoint.isValid())
        m_invalidReason = QStringLiteral("the cloud endpoint is not usable");
    else if (!connection.isValid())
        m_invalidReason = QStringLiteral("no usable connection string is stored");
    else if (resource.isEmpty())
        m_invalidReason = QStringLiteral("the container or blob name is not allowed");
    if (!m_invalidReason.isEmpty())
        return;
    m_encodedBlobUrl = endpoint.serviceUrl().toEncoded(QUrl::StripTrailingSlash) + resource;
    m_blobUrl = QUrl::fromEncoded(m_encodedBlobUrl, QUrl::StrictMode);
    m_valid = m_blobUrl.isValid() && m_manager;
    if (!m_valid)
        m_invalidReason = QStringLiteral("the blob address is not valid");
}

BlobRestClient::~BlobRestClient()
{
    abort();
}

QUrl BlobRestClient::requestUrl(const QByteArray &encodedQuery) const
{
    if (encodedQuery.isEmpty())
        return m_blobUrl;
    return QUrl::fromEncoded(m_encodedBlobUrl + '?' + encodedQuery, QUrl::StrictMode);
}

void BlobRestClient::applyCondition(QNetworkRequest &request, const BlobCondition &condition)
{
    if (!condition.ifMatch.isEmpty())
        request.setRawHeader("If-Match", condition.ifMatch);
    if (!condition.ifNoneMatch.isEmpty())
        request.setRawHeader("If-None-Match", condition.ifNoneMatch);
}

void BlobRestClient::putBlob(const QByteArray &content, const BlobCondition &condition, Done done)
{
    QNetworkRequest request(requestUrl({}));
    request.setRawHeader("x-ms-blob-type", "BlockBlob");
    applyCondition(request, condition);
    send("PUT", request, &content, nullptr, std::move(done));
}

void BlobRestClient::putBlock(const QByteArray &blockId, const QByteArray &content, Done done)
{
    QNetworkRequest request(requestUrl("comp=block&blockid=" + blockId.toPercentEncoding()));
    send("PUT", request, &content, nullptr, std::move(done));
}

void BlobRestClient::putBlockList(const QList<QByteArray> &blockIds, const BlobCondition &condition, Done done)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><BlockList>";
    for (const QByteArray &id : blockIds)
        body += "<Latest>" + id + "</Latest>";
    body += "</BlockList>";
    QNetworkRequest request(requestUrl("comp=blocklist"));
    request.setRawHeader("Content-Type", "application/xml");
    applyCondition(request, condition);
    send("PUT", request, &body, nullptr, std::move(done));
}

void BlobRestClient::getBlob(QIODevice *sink, const BlobCondition &condition, Done done)
{
    QNetworkRequest request(requestUrl({}));
    applyCondition(request, condition);
    send("GET", request, nullptr, sink, std::move(done));
}

void BlobRestClient::getProperties(Done done)
{
    send("HEAD", QNetworkRequest(requestUrl({})), nullptr, nullptr, std::move(done));
}

void BlobRestClient::deleteBlob(const BlobCondition &condition, Done done)
{
    QNetworkRequest request(requestUrl({}));
    applyCondition(request, condition);
    send("DELETE", request, nullptr, nullptr, std::move(done));
}

void BlobRestClient::answerLater(BlobAnswer answer, Done done)
{
    QMetaObject::invokeMethod(
        this, [answer, done = std::move(done)] { done(answer); }, Qt::QueuedConnection);
}

void BlobRestClient::send(const QByteArray &method, QNetworkRequest request, const QByteArray *body,
                          QIODevice *sink, Done done)
{
    BlobAnswer refused;
    refused.notSent = true;
    if (!m_valid || m_reply) {
        answerLater(refused, std::move(done));
        return;
    }
    request.setRawHeader("x-ms-version", ServiceVersion);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The network layer would otherwise add these after signing.
    request.setRawHeader("Accept-Encoding", "identity");
    if (body) {
        request.setRawHeader("Content-Length", QByteArray::number(body->size()));
        if (request.rawHeader("Content-Type").isEmpty())
            request.setRawHeader("Content-Type", "application/octet-stream");
    }
    if (!m_signer.sign(method, request, QDateTime::currentDateTimeUtc())) {
        answerLater(refused, std::move(done));
        return;
    }

    m_answer = BlobAnswer();
    m_sink = sink;
    m_done = std::move(done);
    if (body)
        m_reply = m_manager->sendCustomRequest(request, method, *body);
    else if (method == "GET")
        m_reply = m_manager->get(request);
    else if (method == "HEAD")
        m_reply = m_manager->head(request);
    else if (method == "DELETE")
        m_reply = m_manager->deleteResource(request);
    else
        m_reply = m_manager->sendCustomRequest(request, method);
    // A body arriving faster than the sink takes it waits in the network, not in memory.
    if (sink)
        m_reply->setReadBufferSize(ReadBufferBytes);

    auto moved = [this] { m_idle.start(m_timings.inactivityMs); };
    connect(m_reply, &QNetworkReply::uploadProgress, this, moved);
    connect(m_reply, &QNetworkReply::downloadProgress, this, moved);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, moved);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_idle.start(m_timings.inactivityMs);
        if (!m_reply)
            return;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray data = m_reply->readAll();
        // Only a successful body goes to the sink; a service error body is dropped unread.
        if (!m_sink || status < 200 || status >= 300 || m_answer.sinkFailed)
            return;
        if (m_sink->write(data) != data.size()) {
            m_answer.sinkFailed = true;
            m_reply->abort();
            return;
        }
        m_answer.received += data.size();
    });
    connect(m_reply, &QNetworkReply::finished, this, &BlobRestClient::finish);
    m_idle.start(m_timings.inactivityMs);
}

void BlobRestClient::finish()
{
    m_idle.stop();
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_answer.network = reply->error();
    if (!m_answer.timedOut) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_answer.status = status.isValid() ? status.toInt() : 0;
    }
    m_answer.errorCode = reply->rawHeader("x-ms-error-code");
    m_answer.etag = reply->rawHeader("ETag");
    bool lengthOk = false;
    const qint64 length = reply->rawHeader("Content-Length").toLongLong(&lengthOk);
    m_answer.contentLength = lengthOk ? length : -1;
    // A body cut short by a dropped connection is no success.
    if (m_answer.status >= 200 && m_answer.status < 300 && m_answer.network != QNetworkReply::NoError)
        m_answer.status = 0;
    reply->disconnect(this);
    reply->deleteLater();
    m_reply = nullptr;
    m_sink = nullptr;
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(m_answer);
}

void BlobRestClient::abort()
{
    m_idle.stop();
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_done = nullptr;
    m_sink = nullptr;
}
