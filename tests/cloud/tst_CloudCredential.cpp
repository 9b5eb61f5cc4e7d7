/*
 * Runs the fetch of the account document against small HTTP servers on loopback, and checks what
 * ends up in the settings store and which message is reported. A typical test starts a server with
 * a canned answer, puts a known string into the store, hands the server's endpoint to a
 * CloudCredential and sets signal spies before starting it. Request, answer and signals then run
 * through the event loop while a spy waits. The store outlives each test, so a test that checks it
 * first sets or removes the value. The last tests call the decoding and message functions
 * directly, without a network.
 */
#include <QtTest>

#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include "FakeReachability.h"
#include "communication/NetworkChecker.h"
#include "platform/ReachabilitySource.h"
#include "cloud/CloudCredential.h"

// Answers every GET on loopback with one fixed HTTP response. With heldBack, the
// body's last bytes are never sent (its length still counts them): the reply stays
// unfinished, as a large body still arriving over a real network.
class FixedHttpServer : public QObject
{
    Q_OBJECT
public:
    // heldBack must lie between 0 and the size of the body, because the answer is cut with
    // first(size - heldBack).
    FixedHttpServer(int status, QByteArray body, int heldBack = 0)
        : m_status(status), m_body(std::move(body)), m_heldBack(heldBack)
    {
        // One newConnection signal can stand for several waiting connections, so the loop takes
        // them until none is left.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces; the bytes are collected until the blank line
                    // that ends the HTTP header, and only then is it counted and answered.
                    m_request += socket->readAll();
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    const QByteArray reason = m_status == 200 ? "OK" : "Not Found";
                    socket->write("HTTP/1.1 " + QByteArray::number(m_status) + ' ' + reason + "\r\n"
                                  "Content-Type: application/json\r\nConnection: close\r\n"
                                  "Content-Length: " + QByteArray::number(m_body.size()) + "\r\n\r\n"
                                  + m_body.first(m_body.size() - m_heldBack));
                    // With bytes held back the socket stays open: closing it would end the reply
                    // as a broken connection, and the client's own decision to give up would not
                    // be tested.
                    if (m_heldBack == 0)
                        socket->disconnectFromHost();
                });
                // The socket is the sender of this signal, so it is deleted later from the event
                // loop and not inside its own handler.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // No port is given, so the system picks a free one and several servers can run side by side in
    // one test.
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    // Call only after listen() has succeeded; before that serverPort() is 0 and the address leads
    // nowhere.
    CloudEndpoint endpoint() const
    {
        return CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())));
    }
    int requests = 0;

private:
    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    int m_heldBack;
    QByteArray m_request;
};

class TestCloudCredential : public QObject
{
    Q_OBJECT

    static QString storedKey()
    {
        // The organization, application and key names have to match those CloudCredential writes
        // to, or the tests would look at a different store.
        QSettings settings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
        return settings.value(QStringLiteral("credentials/production_key")).toString();
    }
    static void storeKey(const QString &value)
    {
        // The object lives only for this call, and its destructor writes the pending change out,
        // so the value is in place before the credential starts.
        QSettings settings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
        settings.setValue(QStringLiteral("credentials/production_key"), value);
    }

private slots:
    // Both forms the portal gives are stored as they are.
    void documentIsStoredAsConnectionString_data()
    {
        QTest::addColumn<QString>("connection");
        // The key's Base64 padding survives the store.
        QTest::newRow("account key") << QStringLiteral("DefaultEndpointsProtocol=https;AccountName=a;AccountKey=aGVsbG8=");
        // The value itself contains '=', '&' and percent escapes. It must come back byte for byte:
        // splitting at every '=' or turning %2B into '+' would change the signature.
        QTest::newRow("shared access signature")
            << QStringLiteral("BlobEndpoint=https://a.blob.core.windows.net/;SharedAccessSignature=sv=2021-12-02&ss=b&"
                              "srt=sco&sp=rwdlac&se=2099-01-01T00:00:00Z&spr=https&sig=a%2Bb%3D");
    }
    void documentIsStoredAsConnectionString()
    {
        QFETCH(QString, connection);
        // Builds the document as the service gives it: the whole connection string in Base64 as
        // one JSON member, beside another member that must not disturb the reading.
        const QByteArray body = "{\"Other\": 1, \"Account_key\": \"" + connection.toUtf8().toBase64() + "\"}";
        FixedHttpServer server(200, body);
        QVERIFY(server.listen());
        // A different earlier value makes sure the final comparison can only succeed through a new
        // write.
        storeKey(QStringLiteral("from an earlier run"));

        CloudCredential credential(server.endpoint(), CloudCredential::Timings{});
        // Spies are connected before start(), so no signal can be missed, however early it comes.
        QSignalSpy reparse(&credential, &CloudCredential::reparse);
        QSignalSpy error(&credential, &CloudCredential::error);
        credential.start(true);
        QVERIFY(reparse.wait(10000));
        QCOMPARE(error.count(), 0);
        QCOMPARE(storedKey(), connection);

        // Only the user may read the stored secret.
        QSettings settings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
        // Asks the file behind the settings for its permissions after the credential has written
        // it; any group or other bit for reading or writing fails the test.
        const QFile::Permissions permissions = QFile::permissions(settings.fileName());
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
    }

    void missingDocumentStoresNothing()
    {
        // The body is valid JSON, so it is the 404 status that has to lead to the error.
        FixedHttpServer server(404, "{}");
        QVERIFY(server.listen());
        storeKey(QStringLiteral("from an earlier run"));

        CloudCredential credential(server.endpoint(), CloudCredential::Timings{});
        QSignalSpy error(&credential, &CloudCredential::error);
        credential.start(true);
        QVERIFY(error.wait(10000));
        QCOMPARE(error.at(0).at(0).toString(),
                 QStringLiteral("The content requested was not found in the remote server. Please contact customer care."));
        QCOMPARE(storedKey(), QStringLiteral("from an earlier run"));
    }

    // A document that yields nothing usable never replaces the stored string.
    void unusableDocumentKeepsTheStoredValue_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("heldBack");
        // A usable string, so the oversized rows can be refused for their size alone and not for
        // their content.
        const QByteArray good = QByteArray("AccountName=a;AccountKey=aGVsbG8=").toBase64();
        // The padding alone is 70 * 1024 = 71,680 bytes, over the limit of 65,536. With 1024 bytes
        // held back at least 70,656 still arrive, so the limit is also crossed when the reply
        // never finishes.
        const QByteArray large = "{\"Account_key\":\"" + good + "\",\"Pad\":\"" + QByteArray(70 * 1024, 'p') + "\"}";
        QTest::newRow("no key member") << 200 << QByteArray("{\"Other\":\"x\"}") << 0;
        QTest::newRow("not json") << 200 << QByteArray("<html/>") << 0;
        // The outer Base64 is sound and decodes to "abc", but that is no connection string, so
        // decoding alone is not enough to store it.
        QTest::newRow("no connection string") << 200 << QByteArray("{\"Account_key\":\"" + QByteArray("abc").toBase64() + "\"}") << 0;
        // Two layers of Base64 are involved: the outer one decodes, but the AccountKey inside,
        // "k==", is not valid Base64.
        QTest::newRow("key not base64") << 200 << QByteArray("{\"Account_key\":\"" + QByteArray("AccountName=a;AccountKey=k==").toBase64() + "\"}") << 0;
        QTest::newRow("over 64 KiB") << 200 << large << 0;
        // Given up while still arriving: the cancel is the program's own, not the user's.
        QTest::newRow("over 64 KiB, still arriving") << 200 << large << 1024;
    }
    void unusableDocumentKeepsTheStoredValue()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, heldBack);
        FixedHttpServer server(status, body, heldBack);
        QVERIFY(server.listen());
        storeKey(QStringLiteral("from an earlier run"));
        CloudCredential credential(server.endpoint(), CloudCredential::Timings{});
        QSignalSpy reparse(&credential, &CloudCredential::reparse);
        QSignalSpy error(&credential, &CloudCredential::error);
        credential.start(true);
        // Waits for whichever signal comes first, so a document wrongly accepted shows up in the
        // store check at once. The error may follow a reparse, which is why its count is awaited
        // separately below.
        QVERIFY(QTest::qWaitFor([&] { return reparse.size() + error.size() > 0; }, 10000));
        QCOMPARE(storedKey(), QStringLiteral("from an earlier run"));
        // Told as what it is (an administrator's cloud write without a stored string
        // names it), never as a cancelled operation nobody cancelled.
        QTRY_COMPARE_WITH_TIMEOUT(error.size(), 1, 10000);
        const QString text = error.first().first().toString();
        QVERIFY2(text.startsWith(QStringLiteral("The account document ")), qPrintable(text));
        // lastFailure() is static, so the reason can be asked for without the credential object;
        // it must be the same text the signal carried.
        QCOMPARE(CloudCredential::lastFailure(), text);
    }

    // The settings file is owner-only from its creation on.
    void storeIsOwnerOnlyFromTheStart()
    {
        QSettings settings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
        // An existing file could keep the permissions it already had, so it is removed first; the
        // call under test then has to create it.
        QFile::remove(settings.fileName());
        QVERIFY(!QFile::exists(settings.fileName()));
        CloudCredential::storeConnectionString(QStringLiteral("AccountName=a;AccountKey=aGVsbG8="));
        const QFile::Permissions permissions = QFile::permissions(settings.fileName());
        QCOMPARE(permissions & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        QCOMPARE(storedKey(), QStringLiteral("AccountName=a;AccountKey=aGVsbG8="));
    }

    // Only the endpoint's own address is fetched.
    void fetchesOnlyFromItsEndpoint()
    {
        // Both servers have the same host and differ only in their port, so comparing host names
        // would not tell them apart.
        FixedHttpServer own(200, "{}");
        FixedHttpServer other(200, "{}");
        QVERIFY(own.listen());
        QVERIFY(other.listen());
        CloudCredential credential(own.endpoint(), CloudCredential::Timings{});
        QCOMPARE(credential.documentUrl(), QUrl(own.endpoint().serviceUrl().toString() + "/orbanis/Account_Info.json"));
        QSignalSpy reparse(&credential, &CloudCredential::reparse);
        credential.checkCredential(other.endpoint().serviceUrl().toString() + "/orbanis/Account_Info.json");
        // That nothing happens can only be shown by letting the event loop run for a while: 300 ms
        // would be ample for a request on loopback.
        QVERIFY(!reparse.wait(300));
        QCOMPARE(other.requests, 0);
        credential.checkCredential(credential.documentUrl().toString());
        // reparse comes although "{}" holds no key, so the signal means that a document was
        // fetched, not that a string was stored.
        QVERIFY(reparse.wait(10000));
        QCOMPARE(own.requests, 1);
    }

    void noNetworkNoRequest()
    {
        FixedHttpServer server(200, "{}");
        QVERIFY(server.listen());
        CloudCredential credential(server.endpoint(), CloudCredential::Timings{});
        QSignalSpy reparse(&credential, &CloudCredential::reparse);
        // The argument tells whether the network is up; with false, start() must not send the
        // request.
        credential.start(false);
        QVERIFY(!reparse.wait(300));
        QCOMPARE(server.requests, 0);
    }

    void lostNetworkIsReported()
    {
        // No server is needed, as the handler is called directly and start() is not. The counts
        // are read without waiting, so the error has to be emitted within the call.
        CloudCredential credential(CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:9"))), CloudCredential::Timings{});
        QSignalSpy error(&credential, &CloudCredential::error);
        credential.onNetworkReachabilityChanged(true);
        QCOMPARE(error.count(), 0);
        credential.onNetworkReachabilityChanged(false);
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.at(0).at(0).toString(),
                 QStringLiteral("Internet Connection lost.Please check your internet connection and try again."));
    }

    // Attached to the network checker: the fetch at start follows its answer, and
    // its later reports reach the credential.
    void followsTheNetworkChecker_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void followsTheNetworkChecker()
    {
        QFETCH(bool, reachable);
        using R = QNetworkInformation::Reachability;
        FixedHttpServer server(200, "{\"Account_key\": \"" + QByteArray("AccountName=a;AccountKey=aGVsbG8=").toBase64() + "\"}");
        QVERIFY(server.listen());
        // The pointer is kept because the test changes the reachability through it after the
        // checker has been given it.
        auto *source = new FakeReachability(reachable ? R::Online : R::Disconnected);
        NetworkChecker checker(source);
        CloudCredential credential(server.endpoint(), CloudCredential::Timings{});
        QSignalSpy reparse(&credential, &CloudCredential::reparse);
        QSignalSpy error(&credential, &CloudCredential::error);
        credential.attach(&checker);
        // Online, attaching alone must lead to the fetch, without a call to start() here; offline,
        // 300 ms pass without one.
        if (reachable)
            QVERIFY(reparse.wait(10000));
        else
            QVERIFY(!reparse.wait(300));
        QCOMPARE(server.requests, reachable ? 1 : 0);

        // Going online first makes the loss that follows a real change in the offline row too,
        // which began disconnected. So both rows expect exactly one error.
        source->change(R::Online);
        source->change(R::Disconnected);
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.at(0).at(0).toString(),
                 QStringLiteral("Internet Connection lost.Please check your internet connection and try again."));
        QCOMPARE(server.requests, reachable ? 1 : 0);
    }

    // A server that takes the request and never answers: once the wait is over the
    // request is given up (the connection closed, not left open for the program's life),
    // told once as a time-out, and the stored value stays.
    void silentServerIsGivenUp()
    {
        // Both counters are declared before the server so that they outlive it and its sockets,
        // whose handlers write to them.
        int accepted = 0;
        int closed = 0;
        QTcpServer silent;
        connect(&silent, &QTcpServer::newConnection, &silent, [&] {
            while (QTcpSocket *socket = silent.nextPendingConnection()) {
                ++accepted;
                connect(socket, &QTcpSocket::disconnected, socket, [&closed] { ++closed; });
            }
        });
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        storeKey(QStringLiteral("from an earlier run"));
        // The short wait of 500 keeps the test quick and leaves the spy's 30000 ms ample room on a
        // slow machine.
        CloudCredential credential(CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()))),
                                   CloudCredential::Timings{500});
        QSignalSpy error(&credential, &CloudCredential::error);
        credential.start(true);
        QVERIFY(error.wait(30000));
        QCOMPARE(error.at(0).at(0).toString(),
                 QStringLiteral("The connection timed out.Please check your internet connection and try again."));
        // Without this check the next one would also pass with no connection at all, as 0 closed
        // equals 0 accepted.
        QVERIFY(accepted > 0);
        QTRY_COMPARE_WITH_TIMEOUT(closed, accepted, 30000);
        // Giving up a request makes its reply finish as cancelled, which could be told as a second
        // error. The extra time lets such a signal arrive before the count is checked.
        QTest::qWait(200);
        QCOMPARE(error.count(), 1);
        QCOMPARE(storedKey(), QStringLiteral("from an earlier run"));
    }

    // Only the JSON and the outer Base64 are undone here: "abc" is a good result, although the
    // same document is refused for storing. A missing member or unreadable JSON gives an empty
    // string.
    void decodeAccountKey_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QByteArray("{\"Account_key\":\"" + QByteArray("abc").toBase64() + "\"}")
                               << QStringLiteral("abc");
        QTest::newRow("no key") << QByteArray("{\"Other\":\"x\"}") << QString();
        QTest::newRow("not json") << QByteArray("<html/>") << QString();
    }
    void decodeAccountKey()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(CloudCredential::decodeAccountKey(body), expected);
    }

    void errorTexts_data()
    {
        // The codes are values of QNetworkReply::NetworkError, not HTTP statuses; they are kept as
        // int and cast in the test.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QString check = QStringLiteral("Please check your internet connection and try again.");
        // The advice is joined without a space, so the expected text reads "server.Please"; the
        // comparison is exact.
        QTest::newRow("refused") << 1 << QStringLiteral("Failed to connect to update server.") + check;
        QTest::newRow("proxy not found") << 103 << QStringLiteral("Failed to connect to update server.") + check;
        QTest::newRow("timeout") << 4 << QStringLiteral("The connection timed out.") + check;
        QTest::newRow("canceled") << 5 << QStringLiteral("The operation was canceled.");
        // Here 403 is Qt's ServiceUnavailableError, which stands for HTTP 503. An HTTP 403 arrives
        // as 201, ContentAccessDenied, in the rows below.
        QTest::newRow("unavailable") << 403 << QStringLiteral("The server is temporarily unable to handle the request at this time. Please try again after sometime.");
        // Only the proxy's own refusal is the proxy's; the server refusing the document
        // (403, 401) is the server's.
        const QString refused = QStringLiteral("The server refused access to the account document. Please contact customer care.");
        QTest::newRow("forbidden") << 201 << refused;
        QTest::newRow("not permitted") << 202 << refused;
        QTest::newRow("auth") << 204 << refused;
        QTest::newRow("proxy auth") << 105 << QStringLiteral("Proxy authentication failed. Please disable the firewall or connect to an open network.");
        QTest::newRow("gone") << 207 << QStringLiteral("The content requested was not found in the remote server. Please contact customer care.");
        // 99 is Qt's UnknownNetworkError and gets the general text together with the connection
        // advice.
        QTest::newRow("other") << 99 << QStringLiteral("Unknown network error.") + check;
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(CloudCredential::errorText(QNetworkReply::NetworkError(code)), text);
    }
};

// Provides a QCoreApplication, whose event loop the servers, replies and spies need, without a
// display. The .moc include below is required because the Q_OBJECT classes are defined in this
// source file.
QTEST_GUILESS_MAIN(TestCloudCredential)
#include "tst_CloudCredential.moc"
