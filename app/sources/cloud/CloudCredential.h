#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "cloud/CloudEndpoint.h"

class QNetworkAccessManager;
class NetworkChecker;

// Fetches the cloud account document once per run and stores the storage connection
// string it carries under "credentials/production_key" in the settings of "pellam" /
// "orbanis", where the blob transfer worker reads it before every transfer.
//
// The stored string is a secret: the settings file is made owner-only before the first
// value is written to it, and neither the string nor the document is ever logged. Only
// a document of at most MaxDocumentBytes that yields a usable connection string
// replaces the stored value; anything else leaves an earlier run's value in place.
// A fetch with no answer within the wait is given up (its connection closed) and
// reported; every failure is also logged. The user meets a failure only where the
// connection string is needed, in an administrator's cloud write without a usable one
// stored: the last failure is kept for that error to name (lastFailure).
class CloudCredential : public QObject
{
    Q_OBJECT
public:
    struct Timings {
        int networkWatchdogMs = 30000;
    };
    static constexpr qint64 MaxDocumentBytes = 64 * 1024;

    // Does not fetch; start() does. The document is read from the endpoint's library
    // container; an invalid endpoint fetches nothing.
    CloudCredential(const CloudEndpoint &endpoint, Timings timings, QObject *parent = nullptr);

    // The public container URL + "/Account_Info.json".
    static QUrl defaultDocumentUrl();
    // Whether text is worth storing: a connection string with an account name and key,
    // or with a shared access signature.
    static bool isUsableConnectionString(const QString &text);
    // Stores text as the connection string, the file owner-only before the write.
    static void storeConnectionString(const QString &text);
    // The connection string held in the document's "Account_key" text.
    static QString decodeAccountKey(const QByteArray &documentBody);
    // The user-visible text for a failed request.
    static QString errorText(QNetworkReply::NetworkError code);
    // Why the last fetch of the account document in this process stored no connection
    // string; empty when it stored one, or before any fetch ended. Any thread.
    static QString lastFailure();

    // Follows the checker's reachability (a lost network is reported) and fetches
    // the document at once when the checker says the network is reachable.
    void attach(NetworkChecker *checker);
    // Fetches the document when the network is reachable, else does nothing.
    void start(bool networkReachable);
    QUrl documentUrl() const { return m_documentUrl; }

signals:
    void error(QString errorString);
    void reparse();

public slots:
    void onNetworkReachabilityChanged(bool flag);
    void onNetworkLost();
    void onFinished();
    void onError(QNetworkReply::NetworkError errorCode);
    void disconnectSignals();
    void checkCredential(QString url);

private:
    static void noteOutcome(const QString &failure);
    // The document did not come within the wait: the request is given up and reported.
    void onWaitOver();
    // The document was read (or given up for its size) but yields no usable string:
    // reported, and the stored value of an earlier run is parsed again.
    void rejectDocument(int status, const char *why);

    CloudEndpoint m_endpoint;
    QUrl m_documentUrl;
    Timings m_timings;
    QTimer m_timer;
    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    // Set when the download is given up for its size: the cancel that follows is ours.
    bool m_documentTooLarge = false;
};
