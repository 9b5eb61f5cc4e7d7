#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class NetworkChecker;

// Fetches the cloud account document once per run and stores the storage connection
// string it carries under "credentials/production_key" in the settings of "pellam" /
// "orbanis", where the blob transfer worker reads it before every transfer.
class CloudCredential : public QObject
{
    Q_OBJECT
public:
    struct Timings {
        int networkWatchdogMs = 30000;
    };

    // Created on the first call (thread-safe); it fetches at once when the network
    // is reachable.
    static CloudCredential *getInstance();

    // Does not fetch; start() does.
    CloudCredential(const QUrl &documentUrl, Timings timings, QObject *parent = nullptr);

    // The public container URL + "/Account_Info.json".
    static QUrl defaultDocumentUrl();
    // The connection string held in the document's "Account_key" text.
    static QString decodeAccountKey(const QByteArray &documentBody);
    // The user-visible text for a failed request.
    static QString errorText(QNetworkReply::NetworkError code);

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
    QUrl m_documentUrl;
    Timings m_timings;
    QTimer m_timer;
    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
};
