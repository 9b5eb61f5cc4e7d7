// One blob-service client against the emulator, and behind the fault proxy against
// answers the emulator never gives: a refused signature names its cause, another
// server's page is no success, and what a blob states about its bytes is kept.
#include <QtTest>

#include <QBuffer>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QTcpServer>

#include "BlobEmulator.h"
#include "BlobFaultProxy.h"
#include "ProxyEnvironment.h"
#include "cloud/BlobConnectionString.h"
#include "cloud/BlobRestClient.h"
#include "cloud/SharedKeySigner.h"

namespace tst_BlobRestClient {

namespace {
const QString Container = QStringLiteral("orbanis");

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}
} // namespace

class TestBlobRestClient : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    QNetworkAccessManager *m_manager = nullptr;
    int m_counter = 0;

    std::unique_ptr<BlobRestClient> client(const QString &blob, const CloudEndpoint &endpoint,
                                           const QString &connection)
    {
        BlobTransferTimings timings;
        timings.retry = BlobRetry{4, 20, 200};
        return std::make_unique<BlobRestClient>(m_manager, endpoint, BlobConnectionString::parse(connection), Container,
                                                blob, timings);
    }
    std::unique_ptr<BlobRestClient> client(const QString &blob) { return client(blob, m_emulator.endpoint(), m_emulator.connectionString()); }
    CloudEndpoint through(const BlobFaultProxy &p) const
    {
        return CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(p.port()).arg(m_emulator.accountName())));
    }
    static BlobAnswer wait(const std::function<void(BlobRestClient::Done)> &call)
    {
        BlobAnswer result;
        bool done = false;
        call([&](const BlobAnswer &answer) {
            result = answer;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 60000))
            result.notSent = true;
        return result;
    }

private slots:
    void initTestCase()
    {
        m_manager = new QNetworkAccessManager(this);
        QString whyNot;
        if (!m_emulator.start(&whyNot))
            QSKIP(qPrintable(QStringLiteral("The blob emulator cannot start here: ") + whyNot));
    }

    // A refused signature says why: a clock far from the service's (its "Date"), or
    // the account or key. Only the emulator's own refusal of a wrong key is real here;
    // the clock cases are the service's answer played by the proxy.
    void authenticationFailureNamesItsCause_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<qint64>("serviceAheadSeconds");
        QTest::addColumn<bool>("clockOff");
        QTest::addColumn<QString>("cause");
        QTest::newRow("wrong key") << "wrongkey" << qint64(0) << false << "key of the connection string was refused";
        QTest::newRow("clock two hours ahead") << "proxy" << qint64(-7200) << true << "clock is 120 minutes ahead of";
        QTest::newRow("clock twenty minutes behind") << "proxy" << qint64(1200) << true << "clock is 20 minutes behind";
        QTest::newRow("clock right, signature wrong") << "proxy" << qint64(30) << false << "key of the connection string";
        QTest::newRow("no date") << "nodate" << qint64(0) << false << "key of the connection string";
    }
    void authenticationFailureNamesItsCause()
    {
        QFETCH(QString, setup);
        QFETCH(qint64, serviceAheadSeconds);
        QFETCH(bool, clockOff);
        QFETCH(QString, cause);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        BlobFaultProxy::Rule rule{{}, {}, 0, BlobFaultProxy::Fault::Answer, 403, "AuthenticationFailed"};
        if (setup == "proxy")
            rule.headers = "Date: " + SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc().addSecs(serviceAheadSeconds)) + "\r\n";
        if (setup != "wrongkey")
            proxy.addRule(rule);
        auto c = setup == "wrongkey" ? client("auth/blob", m_emulator.endpoint(), m_emulator.connectionStringWithWrongKey())
                                     : client("auth/blob", through(proxy), m_emulator.connectionString());
        const BlobAnswer answer = wait([&](BlobRestClient::Done done) { c->putBlob("x", {}, done); });
        QVERIFY(!answer.succeeded());
        QCOMPARE(answer.status, 403);
        QVERIFY(answer.isSignatureRefused());
        QCOMPARE(answer.isClockOff(), clockOff);
        QVERIFY2(answer.describe().contains(cause), qPrintable(answer.describe()));
        // Refused, not busy: sent once.
        if (setup != "wrongkey")
            QCOMPARE(proxy.requests().size(), 1);
    }

    // The web proxy the environment names (the program takes the system's proxy
    // settings) asking for a login nobody gave it, or not running at all: the cause
    // names the proxy, not the line.
    void proxyFailureIsNamed_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("proxy asks for a login") << true;
        QTest::newRow("proxy not running") << false;
    }
    void proxyFailureIsNamed()
    {
        QFETCH(bool, running);
        BlobFaultProxy webProxy(m_emulator.port());
        QVERIFY(webProxy.listen());
        webProxy.addRule({{}, {}, 0, BlobFaultProxy::Fault::Answer, 407, {}, 1, "Proxy-Authenticate: Basic realm=\"office\"\r\n"});
        quint16 proxyPort = webProxy.port();
        if (!running) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            proxyPort = probe.serverPort();
            probe.close();
        }
        const ProxyEnvironment environment(QStringLiteral("http://127.0.0.1:%1").arg(proxyPort).toUtf8());
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        // A loopback address is reached without the proxy; the cloud is not.
        auto c = client("proxy/blob", CloudEndpoint::injected(QUrl("https://orbanis-cloud.invalid/acct")),
                        m_emulator.connectionString());
        const BlobAnswer answer = wait([&](BlobRestClient::Done done) { c->getProperties(done); });
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QVERIFY(!answer.succeeded());
        QVERIFY2(answer.cause() == QStringLiteral("Unable to connect through the proxy"),
                 qPrintable(answer.cause() + " / " + answer.describe()));
        QCOMPARE(!webProxy.requests().isEmpty(), running);
    }

    // A redirect, or a success from something that is not the service (a proxy's or
    // portal's page), is no success, and its body never reaches the sink.
    void foreignAnswerIsNoSuccess_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("headers");
        const QByteArray html = "Content-Type: text/html\r\n";
        QTest::newRow("portal page for a read") << QByteArray("GET") << 200 << html;
        QTest::newRow("portal page for properties") << QByteArray("HEAD") << 200 << html;
        QTest::newRow("portal page for an upload") << QByteArray("PUT") << 201 << html;
        QTest::newRow("redirect of a read") << QByteArray("GET") << 302 << QByteArray("Location: http://127.0.0.1:9/login\r\n");
    }
    void foreignAnswerIsNoSuccess()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, headers);
        const QString blob = QStringLiteral("foreign/%1").arg(++m_counter);
        QVERIFY(m_emulator.putBlob(Container, blob, "the real bytes"));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        BlobFaultProxy::Rule rule{method, "foreign/", 0, BlobFaultProxy::Fault::Answer, status, {}};
        rule.headers = headers;
        rule.body = "<html><body>Sign in to continue</body></html>";
        proxy.addRule(rule);
        auto c = client(blob, through(proxy), m_emulator.connectionString());
        QByteArray sunk;
        QBuffer sink(&sunk);
        QVERIFY(sink.open(QIODevice::WriteOnly));
        const BlobAnswer answer = wait([&](BlobRestClient::Done done) {
            if (method == "GET")
                c->getBlob(&sink, {}, done);
            else if (method == "HEAD")
                c->getProperties(done);
            else
                c->putBlob("new bytes", {}, done);
        });
        QVERIFY(answer.foreign);
        QVERIFY(!answer.succeeded());
        QCOMPARE(answer.received, 0);
        QCOMPARE(sunk, QByteArray());
        QVERIFY2(answer.describe().contains("other than the blob service"), qPrintable(answer.describe()));
        QCOMPARE(m_emulator.getBlob(Container, blob), QByteArray("the real bytes"));
    }

    // A refusal (401, 403) from a web filter or proxy on the way, which states nothing
    // of the service's own (no error code, no request id), is told as that: the
    // administrator looks at the network, not at the access key. The service's own
    // refusals keep their texts.
    void refusalOnTheWayIsToldApart_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorCode");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QString>("cause");
        const QString onTheWay = "Cloud access blocked on the way: a web filter or proxy answered in place of the "
                                 "storage service; ask whoever runs this network to let the cloud through";
        QTest::newRow("web filter's 403 page") << "proxy" << 403 << QByteArray() << QByteArray("Content-Type: text/html\r\n")
                                               << onTheWay;
        QTest::newRow("proxy's 401 asking for a login")
            << "proxy" << 401 << QByteArray() << QByteArray("WWW-Authenticate: Basic realm=\"filter\"\r\n") << onTheWay;
        QTest::newRow("service refuses a permission") << "proxy" << 403 << QByteArray("AuthorizationPermissionMismatch")
                                                      << QByteArray("x-ms-request-id: 5c0ffee\r\n") << "Cloud access refused";
        QTest::newRow("service refuses the key") << "wrongkey" << 403 << QByteArray() << QByteArray()
                                                 << "Cloud access refused: the storage account or key of the connection "
                                                    "string was refused";
    }
    void refusalOnTheWayIsToldApart()
    {
        QFETCH(QString, setup);
        QFETCH(int, status);
        QFETCH(QByteArray, errorCode);
        QFETCH(QByteArray, headers);
        QFETCH(QString, cause);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        BlobFaultProxy::Rule rule{{}, {}, 0, BlobFaultProxy::Fault::Answer, status, errorCode};
        rule.headers = headers;
        rule.body = errorCode.isEmpty() ? "<html><body>Access to this site is blocked</body></html>" : "";
        proxy.addRule(rule);
        auto c = setup == "wrongkey" ? client("filter/blob", m_emulator.endpoint(), m_emulator.connectionStringWithWrongKey())
                                     : client("filter/blob", through(proxy), m_emulator.connectionString());
        const BlobAnswer answer = wait([&](BlobRestClient::Done done) { c->putBlob("x", {}, done); });
        QVERIFY(!answer.succeeded());
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.cause(), cause);
    }

    // A blob states its MD5 when it went up whole or with one for the whole. Put
    // together from blocks without one it states none (as other tools leave large
    // uploads; the emulator computes one all the same, so the proxy leaves it out).
    // What is stated is reported beside the MD5 of what was received.
    void statedMd5_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("stated");
        QTest::newRow("whole") << "whole" << true;
        QTest::newRow("blocks with the whole MD5") << "blocks" << true;
        QTest::newRow("blocks without") << "bare" << false;
    }
    void statedMd5()
    {
        QFETCH(QString, how);
        QFETCH(bool, stated);
        const QString blob = QStringLiteral("md5/%1").arg(++m_counter);
        const QByteArray content = QByteArray(3000, 'a') + QByteArray(3000, 'b');
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        if (how == "bare")
            proxy.addRule({"GET", "md5/", 0, BlobFaultProxy::Fault::NoMd5});
        auto c = client(blob, through(proxy), m_emulator.connectionString());
        if (how == "whole") {
            QVERIFY(wait([&](BlobRestClient::Done done) { c->putBlob(content, {}, done); }).succeeded());
        } else if (how == "bare") {
            QVERIFY(m_emulator.putBlobInBlocks(Container, blob, content, 4000));
        } else {
            const QList<QByteArray> ids{QByteArray("b-0").toBase64(), QByteArray("b-1").toBase64()};
            QVERIFY(wait([&](BlobRestClient::Done done) { c->putBlock(ids[0], content.left(4000), done); }).succeeded());
            QVERIFY(wait([&](BlobRestClient::Done done) { c->putBlock(ids[1], content.mid(4000), done); }).succeeded());
            QVERIFY(wait([&](BlobRestClient::Done done) { c->putBlockList(ids, md5(content), {}, done); }).succeeded());
        }
        QCOMPARE(m_emulator.statedMd5(Container, blob), stated ? md5(content) : QByteArray());
        QByteArray sunk;
        QBuffer sink(&sunk);
        QVERIFY(sink.open(QIODevice::WriteOnly));
        const BlobAnswer answer = wait([&](BlobRestClient::Done done) { c->getBlob(&sink, {}, done); });
        QVERIFY(answer.succeeded());
        QCOMPARE(sunk, content);
        QCOMPARE(answer.receivedMd5, md5(content));
        QCOMPARE(QByteArray::fromBase64(answer.contentMd5), stated ? md5(content) : QByteArray());
        QVERIFY(!answer.isDamaged());
    }

    // Bytes that do not match the MD5 the blob states are damaged.
    void damagedBlob()
    {
        const QString blob = QStringLiteral("md5/damaged");
        QVERIFY(m_emulator.putBlob(Container, blob, "the bytes"));
        QVERIFY(m_emulator.setStatedMd5(Container, blob, md5("other bytes")));
        auto c = client(blob);
        QByteArray sunk;
        QBuffer sink(&sunk);
        QVERIFY(sink.open(QIODevice::WriteOnly));
        const BlobAnswer answer = wait([&](BlobRestClient::Done done) { c->getBlob(&sink, {}, done); });
        QVERIFY(answer.succeeded());
        QVERIFY(answer.isDamaged());
    }

    void cleanupTestCase() { m_emulator.stop(); }
};

} // namespace tst_BlobRestClient

using tst_BlobRestClient::TestBlobRestClient;
QTEST_GUILESS_MAIN(TestBlobRestClient)
#include "tst_BlobRestClient.moc"
