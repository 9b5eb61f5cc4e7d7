/*
 * Sends one blob operation at a time to the storage service and reports how it ended in a
 * BlobAnswer. The constructor checks the address; each operation builds a request and gives it to
 * send, which keeps it for repeats, and sendAttempt authorises a fresh copy for each try. The
 * reply's signals feed the inactivity timer, the rate watch and the sink until finish reads the
 * outcome and either starts the retry timer or calls the callback. The answer's methods then turn
 * the recorded flags, status and network error into text.
 */
#include "cloud/BlobRestClient.h"

#include <algorithm>
#include <cstdlib>

#include <QDateTime>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>

#include "LogMacros.h"
#include "cloud/AbandonedReply.h"
#include "cloud/BlobName.h"
#include "cloud/BlobRetry.h"
#include "cloud/CloudText.h"

bool BlobAnswer::succeeded() const
{
    // A 2xx status alone is not enough: a network's login page can answer 200 as well, and finish
    // marks it foreign because it lacks the service's request id.
    return !notSent && !timedOut && !tooSlow && !sinkFailed && !foreign && status >= 200 && status < 300;
}

bool BlobAnswer::isSignatureRefused() const
{
    // The emulator says "AuthorizationFailure" where the service says "AuthenticationFailed".
    return status == 403 && (errorCode == "AuthenticationFailed" || errorCode == "AuthorizationFailure");
}

bool BlobAnswer::isClockOff() const
{
    // A shared access signature is no dated request: its own times are the signature's.
    return isSignatureRefused() && !bySignature && std::abs(clockAheadSeconds) > BlobRestClient::AllowedClockSkewSeconds;
}

// Compares the MD5 the service sent with that of the bytes the sink took. Without the header there
// is nothing to compare and the answer counts as undamaged. The result has a meaning only after
// getBlob, because for other operations the received hash covers no bytes.
bool BlobAnswer::isDamaged() const
{
    return !contentMd5.isEmpty() && QByteArray::fromBase64(contentMd5) != receivedMd5;
}

bool BlobAnswer::isConditionFailed() const
{
    // A 409 counts only together with the code for an existing blob, since the service answers
    // other conflicts with 409 too.
    return status == 412 || (status == 409 && errorCode == "BlobAlreadyExists");
}

QString BlobAnswer::describe() const
{
    // The local causes are asked first: each of the later ones ends in an aborted reply, which
    // would otherwise be told as a missing answer.
    if (notSent)
        return QStringLiteral("request not sent");
    if (timedOut)
        return QStringLiteral("no data moved within the time limit");
    if (tooSlow)
        return QStringLiteral("the data moved too slowly");
    if (sinkFailed)
        return QStringLiteral("the local file refused the data");
    if (status == 0)
        return QStringLiteral("no answer (network error %1)").arg(int(network));
    if (foreign || refusedOnTheWay)
        return QStringLiteral("HTTP %1 from something other than the blob service").arg(status);
    QString text = QStringLiteral("HTTP %1").arg(status);
    if (!errorCode.isEmpty())
        // The service's own word: shown and logged on one line, whatever it holds.
        text += QLatin1Char(' ') + CloudText::escaped(QString::fromLatin1(errorCode));
    if (isSignatureRefused())
        text += QStringLiteral(": ") + signatureRefusal();
    if (attempts > 1)
        text += QStringLiteral(" (after %1 attempts)").arg(attempts);
    return text;
}

QString BlobAnswer::signatureRefusal() const
{
    if (bySignature)
        return QStringLiteral("the access signature of the connection string was refused (expired, or not for this storage)");
    // Adding 30 before the division rounds to the nearest minute: 1000 seconds would give 1030 /
    // 60 = 17. A positive difference means that this computer is ahead.
    if (isClockOff())
        return QStringLiteral("this computer's clock is %1 minutes %2 the service's; set it right")
            .arg((std::abs(clockAheadSeconds) + 30) / 60)
            .arg(clockAheadSeconds > 0 ? QStringLiteral("ahead of") : QStringLiteral("behind"));
    return QStringLiteral("the storage account or key of the connection string was refused");
}

QString BlobAnswer::connectionFailure(QNetworkReply::NetworkError network, bool throughProxy)
{
    const QString proxyFailed = QStringLiteral("Unable to connect through the proxy");
    // Qt numbers its proxy errors as one block, so a range test covers them.
    if (network >= QNetworkReply::ProxyConnectionRefusedError && network <= QNetworkReply::UnknownProxyError)
        return proxyFailed;
    // A proxy that is not running refuses the connection before the request leaves this
    // machine; the network layer reports that as a refused connection (plain http) or as
    // an unknown error (an https tunnel), without naming the proxy.
    if (throughProxy && (network == QNetworkReply::ConnectionRefusedError || network == QNetworkReply::UnknownNetworkError))
        return proxyFailed;
    return QStringLiteral("Unable to connect");
}

// Either header is enough here, while a successful answer must carry the request id. A refusal
// with just an error code is thus still the service's own and is not put down to the network.
bool BlobAnswer::refusalFromService(const QNetworkReply *reply)
{
    return reply->hasRawHeader("x-ms-error-code") || reply->hasRawHeader("x-ms-request-id");
}

QString BlobAnswer::refusedOnTheWayText()
{
    return QStringLiteral("Cloud access blocked on the way: a web filter or proxy answered in place of the storage "
                          "service; ask whoever runs this network to let the cloud through");
}

bool BlobAnswer::throughProxy(const QUrl &url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty())
        return false;
    // The list is in order of preference, so its first entry is the proxy a request would try
    // first.
    const QNetworkProxy::ProxyType type = proxies.first().type();
    return type != QNetworkProxy::NoProxy && type != QNetworkProxy::DefaultProxy;
}

// Tells a person what went wrong, where describe gives the detail for a log. The order of the
// tests matters: bytes that came or went prove there was a connection, so they are looked at
// before connectionFailure, and a refusal with a known reason comes before the bare 401 or 403.
QString BlobAnswer::cause() const
{
    if (notSent || timedOut || tooSlow || sinkFailed)
        return describe();
    // A connection that broke off after part of the blob came, or after part of an
    // upload went out, is no missing connection.
    if (status == 0 && received > 0)
        return QStringLiteral("the blob arrived incomplete");
    // An upload whose error names the proxy passes by the next test and reaches connectionFailure,
    // so the text blames the proxy even when some bytes were counted as sent.
    const bool proxyFailed = network >= QNetworkReply::ProxyConnectionRefusedError && network <= QNetworkReply::UnknownProxyError;
    if (status == 0 && sent > 0 && !proxyFailed)
        return QStringLiteral("the connection broke off during the upload");
    // The server took the connection and closed it without an answer: the line was
    // there. Through a proxy the close may be the proxy's, told as connectionFailure.
    if (status == 0 && network == QNetworkReply::RemoteHostClosedError && !proxied)
        return QStringLiteral("the connection broke off before the answer came");
    if (status == 0)
        return connectionFailure(network, proxied);
    if (foreign)
        return QStringLiteral("Cloud answer not from the storage service");
    if (refusedOnTheWay)
        return refusedOnTheWayText();
    if (isSignatureRefused())
        return QStringLiteral("Cloud access refused: ") + signatureRefusal();
    if (status == 401 || status == 403)
        return QStringLiteral("Cloud access refused");
    if (BlobRetry::isRefusedUnderLoad(status) || BlobRetry::isTransientFailure(status))
        return QStringLiteral("Cloud service busy");
    return describe();
}

BlobRestClient::BlobRestClient(QNetworkAccessManager *manager, const CloudEndpoint &endpoint,
                               const BlobConnectionString &connection, const QString &container,
                               const QString &blobPath, BlobTransferTimings timings, QObject *parent)
    : QObject(parent),
      m_manager(manager),
      m_signer(connection.accountName(), connection.accountKey()),
      m_timings(timings),
      m_rate(timings.pace, this)
{
    m_idle.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &BlobRestClient::sendAttempt);
    // Both watches only set their flag and abort the reply; its finished signal leads to finish,
    // which cleans up and calls back in one place. The flag has to be set before the abort,
    // because finish can run inside that call.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (!m_reply)
            return;
        m_answer.timedOut = true;
        m_reply->abort();
    });
    connect(&m_rate, &TransferRateWatch::tooSlow, this, [this] {
        if (!m_reply)
            return;
        m_answer.tooSlow = true;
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
    // An account key takes precedence. m_signature then stays empty, and that emptiness is what
    // requestUrl, authorise and sendAttempt read as "sign each request".
    if (!connection.hasAccountKey())
        m_signature = connection.sharedAccessSignature();
    m_blobUrl = QUrl::fromEncoded(m_encodedBlobUrl, QUrl::StrictMode);
    m_valid = m_blobUrl.isValid() && m_manager;
    if (!m_valid)
        m_invalidReason = QStringLiteral("the blob address is not valid");
}

// A transfer still running is dropped without its callback being called, so its starter must not
// count on an answer once the client is gone.
BlobRestClient::~BlobRestClient()
{
    abort();
}

QUrl BlobRestClient::requestUrl(const QByteArray &encodedQuery) const
{
    // The operation's own query comes first: "comp=blocklist" with the signature "sv=1&sig=x"
    // gives "?comp=blocklist&sv=1&sig=x". With neither, the plain blob address is used.
    QByteArray query = encodedQuery;
    if (!m_signature.isEmpty())
        query += (query.isEmpty() ? QByteArray() : QByteArrayLiteral("&")) + m_signature;
    if (query.isEmpty())
        return m_blobUrl;
    return QUrl::fromEncoded(m_encodedBlobUrl + '?' + query, QUrl::StrictMode);
}

// With a shared access signature the address already carries the authorisation and nothing is
// added. Otherwise the current time goes into the signing, so a request sent again later has to be
// signed again.
bool BlobRestClient::authorise(const QByteArray &method, QNetworkRequest &request) const
{
    return !m_signature.isEmpty() || m_signer.sign(method, request, QDateTime::currentDateTimeUtc());
}

// An empty tag adds no header, so a default condition leaves the request unconditional. It must be
// applied before send, which looks for these two headers to decide whether a repeat is allowed.
void BlobRestClient::applyCondition(QNetworkRequest &request, const BlobCondition &condition)
{
    if (!condition.ifMatch.isEmpty())
        request.setRawHeader("If-Match", condition.ifMatch);
    if (!condition.ifNoneMatch.isEmpty())
        request.setRawHeader("If-None-Match", condition.ifNoneMatch);
}

namespace {
QByteArray md5Base64(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64();
}

// The service's answers carry its request id; a proxy's or portal's page does not.
bool fromService(const QNetworkReply *reply)
{
    return reply->hasRawHeader("x-ms-request-id");
}
} // namespace

// Writes the whole blob in one request. The service checks the body against Content-MD5 and
// refuses it on a mismatch; the header is set before send because the account key's signature
// covers it.
void BlobRestClient::putBlob(const QByteArray &content, const BlobCondition &condition, Done done)
{
    QNetworkRequest request(requestUrl({}));
    request.setRawHeader("x-ms-blob-type", "BlockBlob");
    request.setRawHeader("Content-MD5", md5Base64(content));
    applyCondition(request, condition);
    send("PUT", request, &content, nullptr, std::move(done));
}

// Stages one block, which belongs to the blob only once putBlockList names it. The id is
// percent-encoded because Base64 may hold "+", "/" and "=": "AA==" goes out as "AA%3D%3D".
void BlobRestClient::putBlock(const QByteArray &blockId, const QByteArray &content, Done done)
{
    QNetworkRequest request(requestUrl("comp=block&blockid=" + blockId.toPercentEncoding()));
    request.setRawHeader("Content-MD5", md5Base64(content));
    send("PUT", request, &content, nullptr, std::move(done));
}

// Makes the blob from staged blocks, in the order of the ids. They go into the XML as they stand,
// so they must be the Base64 text given to putBlock. contentMd5 is the raw digest, not its Base64
// text; the service stores it with the blob and returns it on a later download, where isDamaged
// compares it.
void BlobRestClient::putBlockList(const QList<QByteArray> &blockIds, const QByteArray &contentMd5,
                                  const BlobCondition &condition, Done done)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?><BlockList>";
    for (const QByteArray &id : blockIds)
        body += "<Latest>" + id + "</Latest>";
    body += "</BlockList>";
    QNetworkRequest request(requestUrl("comp=blocklist"));
    request.setRawHeader("Content-Type", "application/xml");
    if (!contentMd5.isEmpty())
        request.setRawHeader("x-ms-blob-content-md5", contentMd5.toBase64());
    applyCondition(request, condition);
    send("PUT", request, &body, nullptr, std::move(done));
}

// Only the pointer to the sink is kept, so the sink must stay open and alive until done runs or
// abort is called. After a failure it may hold the first part of the blob.
void BlobRestClient::getBlob(QIODevice *sink, const BlobCondition &condition, Done done)
{
    QNetworkRequest request(requestUrl({}));
    applyCondition(request, condition);
    send("GET", request, nullptr, sink, std::move(done));
}

// HEAD brings the headers without a body, so on success contentLength is the blob's size although
// nothing was received.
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

// Calls back through the event loop, so a refused operation does not run done inside the caller's
// own call. With the client as context object, the call is dropped if the client is destroyed
// first.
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
    // A pause between two attempts counts as busy too: m_reply is null then, but the kept request
    // still waits for its timer. A second operation is refused, not queued.
    if (!m_valid || m_reply || m_retryTimer.isActive()) {
        answerLater(refused, std::move(done));
        return;
    }
    request.setRawHeader("x-ms-version", ServiceVersion);
    // A redirect is not followed, because the signature was made for this address. The 3xx then
    // reaches finish, which marks it foreign when it lacks the service's request id.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The network layer would otherwise add these after signing.
    request.setRawHeader("Accept-Encoding", "identity");
    // Length and type are part of what the account key signs, so both must be there beforehand. A
    // type the operation has set, such as application/xml, is kept.
    if (body) {
        request.setRawHeader("Content-Length", QByteArray::number(body->size()));
        if (request.rawHeader("Content-Type").isEmpty())
            request.setRawHeader("Content-Type", "application/octet-stream");
    }
    // One that cannot be signed is refused now, not after a first attempt.
    QNetworkRequest probe = request;
    if (!authorise(method, probe)) {
        answerLater(refused, std::move(done));
        return;
    }

    m_method = method;
    // The request is kept unsigned; the signed probe is thrown away, and each attempt signs its
    // own copy with a fresh time.
    m_request = request;
    m_hasBody = body != nullptr;
    // The body is copied because a repeat may need it long after the caller's bytes are gone;
    // putBlockList, for one, passes a local variable.
    m_body = body ? *body : QByteArray();
    // A repeat after a failure that may have been carried out must change nothing: a
    // read, or a write without a condition (a repeated delete would answer "not found",
    // a repeated conditional write "condition failed", for what the first one did).
    const bool conditional = request.hasRawHeader("If-Match") || request.hasRawHeader("If-None-Match");
    // So a putBlock may be repeated after an unclear failure, but a putBlob with If-None-Match may
    // not.
    m_repeatable = method == "GET" || method == "HEAD" || (method == "PUT" && !conditional);
    m_answer = BlobAnswer();
    m_sink = sink;
    m_done = std::move(done);
    sendAttempt();
}

void BlobRestClient::sendAttempt()
{
    QNetworkRequest request = m_request;
    if (!authorise(m_method, request)) {
        // Signed once already: nothing in the request changed since.
        m_answer.notSent = true;
        Done done = std::move(m_done);
        m_done = nullptr;
        m_sink = nullptr;
        if (done)
            answerLater(m_answer, std::move(done));
        return;
    }
    // Only the number of attempts carries over. Flags, byte counts and hash start afresh, or an
    // earlier failure would show in the next attempt's answer.
    const int attempts = m_answer.attempts + 1;
    m_answer = BlobAnswer();
    m_answer.attempts = attempts;
    m_answer.bySignature = !m_signature.isEmpty();
    m_sinkHash.reset();
    if (m_hasBody)
        m_reply = m_manager->sendCustomRequest(request, m_method, m_body);
    else if (m_method == "GET")
        m_reply = m_manager->get(request);
    else if (m_method == "HEAD")
        m_reply = m_manager->head(request);
    else if (m_method == "DELETE")
        m_reply = m_manager->deleteResource(request);
    else
        m_reply = m_manager->sendCustomRequest(request, m_method);
    // A body arriving faster than the sink takes it waits in the network, not in memory.
    if (m_sink)
        m_reply->setReadBufferSize(ReadBufferBytes);

    // Each sign of progress, the arrival of headers included, restarts the single-shot timer, so
    // it fires only after inactivityMs without any.
    auto moved = [this] { m_idle.start(m_timings.inactivityMs); };
    m_sent = 0;
    // Remembers the highest count, so that a progress signal falling back to a lower value does
    // not hide that data had gone out. finish reports this one, while the rate watch gets the
    // current count.
    m_sentMost = 0;
    m_got = 0;
    m_rate.start();
    connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent) {
        m_idle.start(m_timings.inactivityMs);
        m_sent = sent;
        m_sentMost = std::max(m_sentMost, sent);
        m_rate.moved(m_sent + m_got);
    });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 got) {
        m_idle.start(m_timings.inactivityMs);
        m_got = got;
        m_rate.moved(m_sent + m_got);
    });
    connect(m_reply, &QNetworkReply::metaDataChanged, this, moved);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        m_idle.start(m_timings.inactivityMs);
        if (!m_reply)
            return;
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Read even when the data is then dropped: with a limited read buffer, bytes left there
        // would hold back the rest of the body.
        const QByteArray data = m_reply->readAll();
        // Only a successful body of the service goes to the sink; a service error body
        // or another server's page is dropped unread.
        if (!m_sink || status < 200 || status >= 300 || !fromService(m_reply) || m_answer.sinkFailed)
            return;
        // A short write counts as a failure. Returning here keeps the hash and the count to bytes
        // the sink took in full, and a set sinkFailed rules out a repeat.
        if (m_sink->write(data) != data.size()) {
            m_answer.sinkFailed = true;
            m_reply->abort();
            return;
        }
        m_sinkHash.addData(data);
        m_answer.received += data.size();
    });
    connect(m_reply, &QNetworkReply::finished, this, &BlobRestClient::finish);
    // Started before any signal has come, so that a connection that does not open at all is ended
    // by the timer too.
    m_idle.start(m_timings.inactivityMs);
}

void BlobRestClient::finish()
{
    m_idle.stop();
    m_rate.stop();
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_answer.network = reply->error();
    // After a timer's abort the status is left unread, though headers may have arrived: a 200
    // whose body stalled is not to pass for an answer.
    if (!m_answer.timedOut && !m_answer.tooSlow) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_answer.status = status.isValid() ? status.toInt() : 0;
    }
    m_answer.errorCode = reply->rawHeader("x-ms-error-code");
    m_answer.etag = reply->rawHeader("ETag");
    m_answer.contentMd5 = reply->rawHeader("Content-MD5");
    m_answer.receivedMd5 = m_sinkHash.result();
    m_answer.sent = m_sentMost;
    bool lengthOk = false;
    const qint64 length = reply->rawHeader("Content-Length").toLongLong(&lengthOk);
    // -1 stands for a missing or unreadable length, since 0 is a real size.
    m_answer.contentLength = lengthOk ? length : -1;
    // A body cut short by a dropped connection is no success.
    if (m_answer.status >= 200 && m_answer.status < 300 && m_answer.network != QNetworkReply::NoError)
        m_answer.status = 0;
    if (m_answer.status == 0)
        m_answer.proxied = BlobAnswer::throughProxy(m_blobUrl);
    // Judged after the status of a broken 2xx was reset to 0, so a transfer cut short is told as a
    // lost connection and not as a foreign answer.
    m_answer.foreign = m_answer.status >= 200 && m_answer.status < 400 && !fromService(reply);
    m_answer.refusedOnTheWay =
        (m_answer.status == 401 || m_answer.status == 403) && !BlobAnswer::refusalFromService(reply);
    if (m_answer.isSignatureRefused()) {
        // The refusal's Date header serves as the service's clock: 12:00:00 there and 12:20:00
        // here give +1200 seconds, which is 20 minutes ahead.
        const QDateTime serviceNow = SharedKeySigner::fromHttpDate(reply->rawHeader("Date"));
        if (serviceNow.isValid())
            m_answer.clockAheadSeconds = serviceNow.secsTo(QDateTime::currentDateTimeUtc());
    }
    const QByteArray retryAfter = reply->rawHeader("Retry-After");
    // The old reply is let go before the next step is chosen, so none of its late signals reaches
    // the client once a new attempt or operation has its own reply.
    reply->disconnect(this);
    reply->deleteLater();
    m_reply = nullptr;

    // Nothing of the answer reached the sink, so the next attempt starts clean.
    if (!m_answer.timedOut && !m_answer.tooSlow && !m_answer.sinkFailed && m_answer.received == 0
        && m_timings.retry.shouldRetry(m_answer.status, m_answer.attempts, m_repeatable)) {
        const int wait = m_timings.retry.waitMs(m_answer.attempts, retryAfter, QDateTime::currentDateTimeUtc());
        LOG_WARN("Blob service busy, sending again in", wait, "ms:", m_answer.describe());
        // Request, body, sink and callback stay in their members during the wait, and sendAttempt
        // picks them up when the timer fires.
        m_retryTimer.start(wait);
        return;
    }
    m_sink = nullptr;
    m_body.clear();
    // The callback leaves its member before it is called, with reply, sink and body already
    // cleared, so done may start the next operation on this client: send finds it idle.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(m_answer);
}

// Stops a running attempt or a waiting repeat without calling the callback. The reply is
// disconnected from the client before it is aborted, so finish does not run for it. On an idle
// client this changes nothing that matters.
void BlobRestClient::abort()
{
    m_idle.stop();
    m_rate.stop();
    m_retryTimer.stop();
    m_body.clear();
    m_done = nullptr;
    m_sink = nullptr;
    AbandonedReply::abort(m_reply, this);
}
