/*
 * Fetches the account document from the cloud endpoint, decodes the storage connection string in
 * it and saves that string in the user's settings. One request runs at a time under a watchdog
 * timer; its outcome arrives through queued slots, which release the reply so that another check
 * can begin. A usable document is stored and then announced with reparse, while a refused one
 * leaves the stored value alone, reports an error and still emits reparse. The text of the last
 * failure is kept process-wide behind a mutex, apart from any single object.
 */
#include "cloud/CloudCredential.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QSettings>

#include "LogMacros.h"
#include "cloud/AbandonedReply.h"
#include "communication/NetworkChecker.h"
#include "cloud/BlobConnectionString.h"

namespace CloudCredentialDetail {
// The cloud side scrambles the connection string by replacing this text.
const char *const ScrambleMarker = "#TVK#";
const char *const ScrambleReplacement = "=";
const char *const CheckConnection = "Please check your internet connection and try again.";
const char *const NoUsableKey = "The account document holds no usable connection string. Please contact customer care.";

QMutex &failureLock()
{
    // A function-local static is built on first use, so the lock and the text it guards work even
    // when called during static initialisation elsewhere.
    static QMutex lock; // leaf lock
    return lock;
}
QString &failureText()
{
    static QString text;
    return text;
}
} // namespace CloudCredentialDetail

QString CloudCredential::lastFailure()
{
    // The returned copy is made while the lock is held, so the caller never shares a string that
    // noteOutcome is changing.
    QMutexLocker lock(&CloudCredentialDetail::failureLock());
    return CloudCredentialDetail::failureText();
}

// An empty text records success and clears the failure of an earlier fetch.
void CloudCredential::noteOutcome(const QString &failure)
{
    QMutexLocker lock(&CloudCredentialDetail::failureLock());
    CloudCredentialDetail::failureText() = failure;
}

CloudCredential::CloudCredential(const CloudEndpoint &endpoint, Timings timings, QObject *parent)
    : QObject(parent),
      m_endpoint(endpoint),
      m_documentUrl(endpoint.containerDocument(QStringLiteral("Account_Info.json"))),
      m_timings(timings),
      m_manager(new QNetworkAccessManager(this))
{
    m_timer.setSingleShot(true);
    // This setting applies to the whole process, not just to m_manager: other network code without
    // a proxy factory of its own follows the system proxy too.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    connect(&m_timer, &QTimer::timeout, this, &CloudCredential::onWaitOver);
}

QUrl CloudCredential::defaultDocumentUrl()
{
    return CloudEndpoint::production().containerDocument(QStringLiteral("Account_Info.json"));
}

// The checker must not be null. Its present state decides at once whether a fetch begins; later
// changes go to onNetworkReachabilityChanged, which acts on a loss only.
void CloudCredential::attach(NetworkChecker *checker)
{
    connect(checker, &NetworkChecker::nwReachabilityChanged, this, &CloudCredential::onNetworkReachabilityChanged);
    start(checker->reachability());
}

void CloudCredential::start(bool networkReachable)
{
    if (networkReachable)
        checkCredential(m_documentUrl.toString());
}

void CloudCredential::checkCredential(QString url)
{
    // Only the endpoint's own address is asked; http only where the endpoint allows it.
    const QUrl target(url);
    // A reply still held means a check is under way, and a second call is dropped rather than
    // queued. Otherwise the new reply would overwrite the pointer to the running one.
    if (!m_endpoint.contains(target) || m_reply)
        return;
    m_timer.start(m_timings.networkWatchdogMs);
    QNetworkRequest request(target);
    // Redirects are not followed, as they could lead away from the address checked above. A 3xx
    // answer then reaches onFinished as a status other than 200 and is rejected.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    m_documentTooLarge = false;
    m_reply = m_manager->get(request);
    // A document beyond the bound is not read on: the network holds no more than one
    // byte past it for us, and the request is given up once that byte is in. A body
    // that arrives whole at once may end before that; either way it is told as a
    // document not used, never as a cancel nobody asked for.
    m_reply->setReadBufferSize(MaxDocumentBytes + 1);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        if (m_reply && !m_reply->isFinished() && m_reply->bytesAvailable() > MaxDocumentBytes) {
            // Lets onError tell this abort from any other cancel, since both arrive as
            // OperationCanceledError.
            m_documentTooLarge = true;
            m_reply->abort();
        }
    });
    // Queued delivery keeps abort() from running these slots inside the call that triggers them,
    // so the reply is not released while still in use there.
    connect(m_reply, &QNetworkReply::finished, this, &CloudCredential::onFinished, Qt::QueuedConnection);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &CloudCredential::onError, Qt::QueuedConnection);
}

// Takes the Account_key string, decodes it from base64 and turns each marker back into an equals
// sign: decoded text "A#TVK#B" becomes "A=B". Malformed JSON, a missing key or a value that is not
// a string gives an empty result, not an error.
QString CloudCredential::decodeAccountKey(const QByteArray &documentBody)
{
    const QJsonObject document = QJsonDocument::fromJson(documentBody).object();
    const QByteArray key = document.value(QStringLiteral("Account_key")).toString().toUtf8();
    QString text = QString::fromUtf8(QByteArray::fromBase64(key));
    text.replace(QString::fromLatin1(CloudCredentialDetail::ScrambleMarker),
                 QString::fromLatin1(CloudCredentialDetail::ScrambleReplacement), Qt::CaseSensitive);
    return text;
}

void CloudCredential::onFinished()
{
    if (m_timer.isActive())
        m_timer.stop();
    // A call queued before disconnectSignals still arrives after it; by then onError may have
    // released the reply, and nothing is left to do.
    if (!m_reply)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        disconnectSignals();
        emit reparse();
        return;
    }
    if (m_reply->url().toString() != m_documentUrl.toString())
        return;

    // Without an HTTP status the attribute converts to 0, which fails the test for 200 below.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Catches a body that finished before the readyRead check could abort it. It is left unread,
    // and the empty body decodes to an empty string, which ends in rejectDocument.
    const bool tooLarge = m_reply->bytesAvailable() > MaxDocumentBytes;
    const QByteArray body = tooLarge ? QByteArray() : m_reply->read(MaxDocumentBytes + 1);
    const QString connectionString = status == 200 && body.size() <= MaxDocumentBytes ? decodeAccountKey(body) : QString();
    // An empty or unusable result never replaces the value of an earlier run.
    if (!isUsableConnectionString(connectionString)) {
        rejectDocument(status, tooLarge ? "larger than the bound" : "no usable key");
        return;
    }
    storeConnectionString(connectionString);
    noteOutcome(QString());
    // The reply is released before reparse goes out, so a slot that starts another check is not
    // turned away by the guard in checkCredential.
    disconnectSignals();
    emit reparse();
}

// The status and the reason go to the log only; the user sees one fixed text. It is recorded
// before error is emitted, so a slot that calls lastFailure already reads it.
void CloudCredential::rejectDocument(int status, const char *why)
{
    const QString text = QString::fromLatin1(CloudCredentialDetail::NoUsableKey);
    LOG_WARN("Cloud account document not used:", status, why, text);
    noteOutcome(text);
    emit error(text);
    disconnectSignals();
    emit reparse();
}

bool CloudCredential::isUsableConnectionString(const QString &text)
{
    return BlobConnectionString::parse(text).isValid();
}

void CloudCredential::storeConnectionString(const QString &text)
{
    QSettings settings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
    // The connection string is a secret: the file is owner-only before it first holds
    // it (the settings are rewritten through a file that keeps these permissions).
    const QString path = settings.fileName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        // Opened only when missing, because WriteOnly truncates and would wipe settings already
        // there.
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    settings.beginGroup(QStringLiteral("credentials"));
    settings.setValue(QStringLiteral("production_key"), text);
    settings.endGroup();
    // Writes the file now rather than when settings is destroyed, so the permissions set next
    // apply to the written file and listeners to reparse find the new value.
    settings.sync();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Maps Qt's error numbers to user texts. The switch works on int so that it can list numbers
// directly; for example TimeoutError is 4 and gives the timed-out text that onWaitOver also uses.
// Numbers not listed fall to the default.
QString CloudCredential::errorText(QNetworkReply::NetworkError code)
{
    const QString check = QString::fromLatin1(CloudCredentialDetail::CheckConnection);
    switch (int(code)) {
    case 1: case 2: case 3: case 6: case 8: case 9: case 101: case 102: case 103:
        return QStringLiteral("Failed to connect to update server.") + check;
    case 4: case 104:
        return QStringLiteral("The connection timed out.") + check;
    case 5:
        return QStringLiteral("The operation was canceled.");
    case 7: case 301: case 302: case 399: case 401: case 402: case 403:
        return QStringLiteral("The server is temporarily unable to handle the request at this time. Please try again after sometime.");
    case 105:
        return QStringLiteral("Proxy authentication failed. Please disable the firewall or connect to an open network.");
    // The server's own refusal (403, 401): no proxy is involved, and the user's network
    // is not what to change.
    case 201: case 202: case 204:
        return QStringLiteral("The server refused access to the account document. Please contact customer care.");
    case 203: case 205: case 206: case 207:
        return QStringLiteral("The content requested was not found in the remote server. Please contact customer care.");
    default:
        return QStringLiteral("Unknown network error.") + check;
    }
}

void CloudCredential::onError(QNetworkReply::NetworkError errorCode)
{
    m_timer.stop();
    // Both conditions are needed: the flag alone could accompany a different network error, and a
    // cancel alone says nothing about size.
    if (m_documentTooLarge && errorCode == QNetworkReply::OperationCanceledError) {
        const int status = m_reply ? m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
        rejectDocument(status, "larger than the bound");
        return;
    }
    const QString text = errorText(errorCode);
    LOG_WARN("Cloud account document not fetched:", int(errorCode), text);
    noteOutcome(text);
    emit error(text);
    disconnectSignals();
}

void CloudCredential::onWaitOver()
{
    if (!m_reply)
        return;
    // Given up, not left open for the program's life; it then reports nothing more here.
    AbandonedReply::abort(m_reply, this);
    const QString text = errorText(QNetworkReply::TimeoutError);
    LOG_WARN("Cloud account document not fetched: no answer within", m_timings.networkWatchdogMs, "ms");
    noteOutcome(text);
    emit error(text);
}

void CloudCredential::disconnectSignals()
{
    if (m_reply) {
        m_reply->disconnect();
        m_reply->deleteLater();
        // Clearing the pointer is what allows the next checkCredential. Deletion is deferred
        // because this can run while the reply's own signals are being handled.
        m_reply = nullptr;
    }
    m_manager->disconnect();
}

// Emits the message without noteOutcome, so lastFailure goes on describing the last fetch, not the
// lost connection.
void CloudCredential::onNetworkLost()
{
    LOG_FUNCTION();
    emit error(QStringLiteral("Internet Connection lost.") + QString::fromLatin1(CloudCredentialDetail::CheckConnection));
}

void CloudCredential::onNetworkReachabilityChanged(bool flag)
{
    if (!flag)
        onNetworkLost();
}
