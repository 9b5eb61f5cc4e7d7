/*
 * Runs a local blob service for tests as a Node child process and talks to it over HTTP or HTTPS.
 * start() checks the tools, makes a fresh folder and, for HTTPS, a short-lived authority and
 * server certificate; launch() then waits until the process reports that it listens, and
 * createContainer() adds the library container. stop() remembers the port so that restart() can
 * launch on it again with the same folder. The request helpers take their URL from the current
 * port and sign with the run's key, so they need a running emulator. They wait in a local event
 * loop, so other events of the thread are handled meanwhile.
 */
#include "BlobEmulator.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSettings>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <memory>

#include "cloud/BlobConnectionString.h"
#include "cloud/BlobRestClient.h"

#ifndef ORBANIS_SOURCE_DIR
// Without a definition from the build the script path is relative to the working directory, so the
// tests then have to run from the source root.
#define ORBANIS_SOURCE_DIR "."
#endif

namespace {
// Port 0 lets the system pick an unused port. The probe closes when it goes out of scope, which
// frees the number for the emulator. A result of 0 means the probe could not listen, and start()
// then spends that attempt without launching.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Runs one request of a client and waits for its answer.
BlobAnswer waitFor(const std::function<void(BlobRestClient::Done)> &call)
{
    QEventLoop loop;
    BlobAnswer result;
    bool done = false;
    call([&](const BlobAnswer &answer) {
        result = answer;
        done = true;
        loop.quit();
    });
    // A request without an answer after 120 s ends the loop, and the result goes back as it was
    // default-made.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // The callback may already have run inside call(). A quit() before exec() has no effect, so
    // without this check the loop would sit there until the timer fires.
    if (!done)
        loop.exec();
    return result;
}
// The fixture's own requests trust the run's authority while they last; the process's
// default comes back afterwards, so the code under test sees only what it sets itself.
class TrustDuring
{
public:
    explicit TrustDuring(const QList<QSslCertificate> &ca)
        : m_saved(QSslConfiguration::defaultConfiguration())
        , m_active(!ca.isEmpty())
    {
        // With no authority, as on plain HTTP, the process-wide configuration is neither changed
        // nor put back.
        if (!m_active)
            return;
        // The authority is added to a copy of the saved configuration, so what was trusted before
        // still counts. Scopes may nest: putBlobInBlocks() holds one while setStatedMd5() opens
        // another, and the inner one puts back the outer one's configuration before the outer one
        // restores the original.
        QSslConfiguration trusting = m_saved;
        trusting.addCaCertificates(ca);
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustDuring()
    {
        if (m_active)
            QSslConfiguration::setDefaultConfiguration(m_saved);
    }

private:
    QSslConfiguration m_saved;
    bool m_active;
};

// Waits up to 60 s for one openssl command. File names in the arguments are relative to folder.
// The arguments must not be empty, since the first one names the failed command in whyNot,
// followed by the last 400 bytes of the merged output.
bool runOpenssl(const QStringList &arguments, const QString &folder, QString *whyNot)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0)
        return true;
    *whyNot = QStringLiteral("openssl %1 failed: %2").arg(arguments.first(), QString::fromLocal8Bit(openssl.readAll().right(400)));
    return false;
}
} // namespace

BlobEmulator::BlobEmulator()
{
    // A fresh account and key for every run: a key in a log can then only be this one.
    m_account = QStringLiteral("orbanistest%1").arg(QRandomGenerator::global()->bounded(100000, 999999));
    // 64 random bytes, each drawn from 0 to 255, become 88 Base64 characters. The member keeps the
    // Base64 form; signing decodes it again.
    QByteArray key(64, Qt::Uninitialized);
    for (char &c : key)
        c = char(QRandomGenerator::global()->bounded(256));
    m_keyBase64 = key.toBase64();
}

// The process has to end before m_dir goes, because that removes the folder the emulator stores
// its blobs in.
BlobEmulator::~BlobEmulator()
{
    stop();
}

QString BlobEmulator::scriptPath()
{
    const QString fromEnvironment = qEnvironmentVariable("ORBANIS_BLOB_EMULATOR");
    // A variable that is set but empty counts as not set.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral(ORBANIS_SOURCE_DIR) + QStringLiteral("/tests/support/emulator/node_modules/azurite/dist/src/blob/main.js");
}

// The cheap checks come first, so a missing tool is reported before a folder or certificate is
// made. whyNot must not be null.
bool BlobEmulator::start(QString *whyNot, Transport transport)
{
    m_transport = transport;
    const QString node = !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
                             ? QStandardPaths::findExecutable(QStringLiteral("node"))
                             : QStandardPaths::findExecutable(QStringLiteral("nodejs"));
    if (node.isEmpty()) {
        *whyNot = QStringLiteral("Node.js is not installed (scripts/setup installs it)");
        return false;
    }
    if (!QFileInfo::exists(scriptPath())) {
        *whyNot = QStringLiteral("the blob emulator is not installed at %1 (scripts/setup runs npm ci there)").arg(scriptPath());
        return false;
    }
    // A new folder replaces the one of an earlier start, and its blobs go with it. restart()
    // leaves the folder alone for that reason.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        *whyNot = QStringLiteral("no temporary folder");
        return false;
    }
    // The certificates are made once, ahead of the attempts, so that each launch and a later
    // restart() use the same authority and caCertificates() stays right.
    if (m_transport == Transport::Https && !makeCertificates(whyNot))
        return false;
    // Another program may take the probed port before the emulator does: try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const quint16 port = freeLoopbackPort();
        // Once the emulator listens, the loop ends either way: a container that cannot be created
        // is no matter of the port. The comma expression sets the reason and yields false.
        if (port && launch(port, whyNot))
            return createContainer(QStringLiteral("orbanis"))
                   || (*whyNot = QStringLiteral("the emulator did not create the container"), false);
    }
    return false;
}

// Makes one attempt on the given port and returns when the emulator listens, has ended or has used
// up its time. m_port is set on success alone, so it stays 0 after a failed attempt.
bool BlobEmulator::launch(quint16 port, QString *whyNot)
{
    // An emulator still running is ended first, which frees its port and the folder both would
    // use.
    stop();
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The account goes in as "name:key" on top of the inherited environment, so the emulator knows
    // the same key that the helpers sign with.
    environment.insert(QStringLiteral("AZURITE_ACCOUNTS"), m_account + QLatin1Char(':') + QString::fromLatin1(m_keyBase64));
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    const QString node = !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
                             ? QStandardPaths::findExecutable(QStringLiteral("node"))
                             : QStandardPaths::findExecutable(QStringLiteral("nodejs"));
    QStringList arguments{scriptPath(), QStringLiteral("--blobHost"), QStringLiteral("127.0.0.1"),
                          QStringLiteral("--blobPort"), QString::number(port), QStringLiteral("--location"),
                          m_dir->path(), QStringLiteral("--disableTelemetry"),
                          QStringLiteral("--silent")};
    // These are the names makeCertificates() gives its files; a change there has to be made here
    // too.
    if (m_transport == Transport::Https)
        arguments << QStringLiteral("--cert") << m_dir->filePath(QStringLiteral("tls/server.pem"))
                  << QStringLiteral("--key") << m_dir->filePath(QStringLiteral("tls/server.key"));
    m_process->start(node, arguments);
    if (!m_process->waitForStarted(10000)) {
        *whyNot = QStringLiteral("the emulator could not be started: %1").arg(m_process->errorString());
        m_process.reset();
        return false;
    }
    // The output is gathered over the reads, since the awaited text may arrive split between two
    // of them.
    QByteArray output;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        // The short wait lets the loop notice an ended process or the deadline even when nothing
        // is printed.
        m_process->waitForReadyRead(200);
        output += m_process->readAll();
        if (output.contains("successfully listens on")) {
            m_port = port;
            return true;
        }
        // A process that has ended, for instance because the port was taken, will not print the
        // text any more, so the rest of the 60 s is not waited out.
        if (m_process->state() == QProcess::NotRunning)
            break;
    }
    *whyNot = QStringLiteral("the emulator did not come up: %1").arg(QString::fromUtf8(output.right(600)));
    stop();
    return false;
}

// Asks the process to end and kills it if it is still there after 10 s. Does nothing without a
// process, so repeated calls do no harm.
void BlobEmulator::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
    }
    m_process.reset();
    // After a failed launch m_port is 0. Keeping the older value then leaves restart() a port to
    // try again.
    if (m_port)
        m_lastPort = m_port;
    m_port = 0;
}

// Depends on stop() having stored the port. It makes a single attempt and tries no other port,
// because addresses handed out earlier have to stay valid.
bool BlobEmulator::restart(QString *whyNot)
{
    if (!m_dir || !m_lastPort) {
        *whyNot = QStringLiteral("the emulator was never started");
        return false;
    }
    return launch(m_lastPort, whyNot);
}

// Asks the process itself: an emulator that ended on its own gives false here although m_port
// still holds its number.
bool BlobEmulator::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QUrl BlobEmulator::serviceUrl() const
{
    const QString scheme = m_transport == Transport::Https ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme).arg(m_port).arg(m_account));
}

bool BlobEmulator::makeCertificates(QString *whyNot)
{
    const QString folder = m_dir->filePath(QStringLiteral("tls"));
    if (!QDir().mkpath(folder)) {
        *whyNot = QStringLiteral("no folder for the certificates");
        return false;
    }
    QFile extensions(folder + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)
        || extensions.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                            "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n") < 0) {
        *whyNot = QStringLiteral("the certificate extensions could not be written");
        return false;
    }
    // Closing writes out the buffered text, which the openssl process reads from disk.
    extensions.close();
    // Each command needs the files of those before it: the authority's key and certificate, then
    // the server's key and request, then the request signed by the authority. The chain stops at
    // the first failure, whose reason is then in whyNot.
    const bool made =
        runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                    "-subj", "/CN=Orbanis test authority", "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
                   folder, whyNot)
        && runOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
                       "/CN=127.0.0.1"},
                      folder, whyNot)
        && runOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                       "-out", "server.pem", "-days", "2", "-extfile", "server.ext"},
                      folder, whyNot);
    if (!made)
        return false;
    m_ca = QSslCertificate::fromPath(folder + QStringLiteral("/ca.pem"));
    if (m_ca.isEmpty()) {
        *whyNot = QStringLiteral("the authority's certificate could not be read");
        return false;
    }
    return true;
}

// The endpoint is written out with the current port, so a string taken while the emulator is
// stopped does not lead to it.
QString BlobEmulator::connectionString() const
{
    return QStringLiteral("DefaultEndpointsProtocol=http;AccountName=%1;AccountKey=%2;BlobEndpoint=%3;")
        .arg(m_account, QString::fromLatin1(m_keyBase64), serviceUrl().toString());
}

// The wrong key is as long as the real one and valid Base64, so it parses and the failure shows up
// in the signature. There is no BlobEndpoint in the string; the address has to come from
// elsewhere, such as endpoint().
QString BlobEmulator::connectionStringWithWrongKey() const
{
    return QStringLiteral("DefaultEndpointsProtocol=http;AccountName=%1;AccountKey=%2;")
        .arg(m_account, QString::fromLatin1(QByteArray(64, 'w').toBase64()));
}

QString BlobEmulator::connectionStringWithSignature(bool valid) const
{
    return QStringLiteral("BlobEndpoint=%1/;SharedAccessSignature=%2")
        .arg(serviceUrl().toString(), accountSignature(QStringLiteral("rwdlac"), QStringLiteral("sco"), QStringLiteral("b"), valid));
}

QString BlobEmulator::accountSignature(const QString &permissions, const QString &resourceTypes, const QString &services,
                                       bool valid) const
{
    // An account signature as the service checks it from version 2020-12-06 on: the
    // fields below, each closed by a line feed (the last one, the encryption scope, empty).
    const QString version = QString::fromLatin1(BlobRestClient::ServiceVersion);
    const QString expiry = QStringLiteral("2099-01-01T00:00:00Z");
    const QString protocols = QStringLiteral("https,http");
    // The service rebuilds this text from the query, so order and values must match what it
    // expects. Empty entries, such as start time and address range, keep their place: ten fields
    // give nine line feeds from the join and one more at the end.
    const QStringList fields{m_account, permissions, services, resourceTypes, QString(), expiry,
                             QString(), protocols, version, QString()};
    const QByteArray key = valid ? QByteArray::fromBase64(m_keyBase64) : QByteArray(64, 'w');
    const QByteArray signature = QMessageAuthenticationCode::hash((fields.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(),
                                                                  key, QCryptographicHash::Sha256)
                                     .toBase64();
    // Base64 may hold "+", "/" and "=", which have to be percent-encoded in a query; a "+" becomes
    // "%2B". The single arg() call fills the places in one pass, so such a "%2" is not taken for a
    // place marker.
    return QStringLiteral("sv=%1&ss=%2&srt=%3&sp=%4&se=%5&spr=%6&sig=%7")
        .arg(version, services, resourceTypes, permissions, expiry, protocols,
             QString::fromLatin1(signature.toPercentEncoding()));
}

void BlobEmulator::storeConnectionString(const QString &text)
{
    QSettings settings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
    settings.setValue(QStringLiteral("credentials/production_key"), text);
    // Writes the value out at once, so that another process reading the settings finds it. It
    // stays there after the emulator is gone.
    settings.sync();
}

bool BlobEmulator::createContainer(const QString &container)
{
    const TrustDuring trust(m_ca);
    QNetworkAccessManager manager;
    const SharedKeySigner signer(m_account, QByteArray::fromBase64(m_keyBase64));
    QNetworkRequest request(QUrl(serviceUrl().toString() + QLatin1Char('/') + container + QStringLiteral("?restype=container")));
    request.setRawHeader("x-ms-version", BlobRestClient::ServiceVersion);
    request.setRawHeader("Content-Length", "0");
    // The signature covers the x-ms- headers and the request's URL, so signing comes after they
    // are set; a header of that kind added later would make it wrong.
    if (!signer.sign("PUT", request, QDateTime::currentDateTimeUtc()))
        return false;
    QNetworkReply *reply = manager.put(request, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // Without an answer in time the attribute is missing and toInt() gives 0, which counts as
    // failure below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    // 409 means the container is there already, so calling this twice succeeds both times.
    return status == 201 || status == 409;
}

bool BlobEmulator::setPublicRead(const QString &container)
{
    const TrustDuring trust(m_ca);
    QNetworkAccessManager manager;
    const SharedKeySigner signer(m_account, QByteArray::fromBase64(m_keyBase64));
    QNetworkRequest request(QUrl(serviceUrl().toString() + QLatin1Char('/') + container
                                 + QStringLiteral("?restype=container&comp=acl")));
    request.setRawHeader("x-ms-version", BlobRestClient::ServiceVersion);
    // The level "blob" opens the reading of single blobs, but not the listing of the container, to
    // requests without a key.
    request.setRawHeader("x-ms-blob-public-access", "blob");
    request.setRawHeader("Content-Length", "0");
    if (!signer.sign("PUT", request, QDateTime::currentDateTimeUtc()))
        return false;
    QNetworkReply *reply = manager.put(request, QByteArray());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status == 200;
}

// The trust object is declared first and therefore destroyed last, after client and manager; the
// same order is kept in the other helpers.
bool BlobEmulator::putBlob(const QString &container, const QString &blobPath, const QByteArray &content)
{
    const TrustDuring trust(m_ca);
    QNetworkAccessManager manager;
    BlobRestClient client(&manager, endpoint(), BlobConnectionString::parse(connectionString()), container, blobPath,
                          BlobTransferTimings{});
    return waitFor([&](BlobRestClient::Done done) { client.putBlob(content, {}, done); }).succeeded();
}

bool BlobEmulator::putBlobInBlocks(const QString &container, const QString &blobPath, const QByteArray &content,
                                   qint64 blockBytes)
{
    const TrustDuring trust(m_ca);
    QNetworkAccessManager manager;
    BlobRestClient client(&manager, endpoint(), BlobConnectionString::parse(connectionString()), container, blobPath,
                          BlobTransferTimings{});
    QList<QByteArray> ids;
    // Ten bytes with blockBytes 4 give blocks at 0, 4 and 8 of 4, 4 and 2 bytes, as mid() stops at
    // the end. blockBytes must be above 0, or the position never advances. Empty content sends no
    // block and commits an empty list.
    for (qint64 at = 0; at < content.size(); at += blockBytes) {
        // The ids of a blob's blocks must be equally long, hence the zero padding: the first is
        // "00000000", in Base64 "MDAwMDAwMDA=".
        ids.append(QByteArray::number(ids.size()).rightJustified(8, '0').toBase64());
        const QByteArray block = content.mid(at, blockBytes);
        if (!waitFor([&](BlobRestClient::Done done) { client.putBlock(ids.last(), block, done); }).succeeded())
            return false;
    }
    // The emulator states an MD5 for a committed block list all the same; the service
    // does not.
    return waitFor([&](BlobRestClient::Done done) { client.putBlockList(ids, {}, {}, done); }).succeeded()
        && setStatedMd5(container, blobPath, QByteArray());
}

QByteArray BlobEmulator::getBlob(const QString &container, const QString &blobPath, int *status)
{
    const TrustDuring trust(m_ca);
    QNetworkAccessManager manager;
    BlobRestClient client(&manager, endpoint(), BlobConnectionString::parse(connectionString()), container, blobPath,
                          BlobTransferTimings{});
    QByteArray content;
    QBuffer buffer(&content);
    buffer.open(QIODevice::WriteOnly);
    const BlobAnswer answer = waitFor([&](BlobRestClient::Done done) { client.getBlob(&buffer, {}, done); });
    // A status of 0 is handed on as -1, while an answered failure such as 404 keeps its own
    // number.
    if (status)
        *status = answer.status == 0 ? -1 : answer.status;
    // Bytes received before a failure are not returned. An empty blob gives an empty array too, so
    // the status is what tells the two apart.
    return answer.succeeded() ? content : QByteArray();
}

// A failed request also ends up as an empty array, the same as a blob that states no MD5.
QByteArray BlobEmulator::statedMd5(const QString &container, const QString &blobPath)
{
    const TrustDuring trust(m_ca);
    QNetworkAccessManager manager;
    BlobRestClient client(&manager, endpoint(), BlobConnectionString::parse(connectionString()), container, blobPath,
                          BlobTransferTimings{});
    return QByteArray::fromBase64(waitFor([&](BlobRestClient::Done done) { client.getProperties(done); }).contentMd5);
}

bool BlobEmulator::setStatedMd5(const QString &container, const QString &blobPath, const QByteArray &md5)
{
    const TrustDuring trust(m_ca);
    QNetworkAccessManager manager;
    // The client serves just to build the blob's URL; the request itself is put together and
    // signed here.
    const BlobRestClient client(&manager, endpoint(), BlobConnectionString::parse(connectionString()), container,
                                blobPath, BlobTransferTimings{});
    QNetworkRequest request(client.requestUrl("comp=properties"));
    request.setRawHeader("x-ms-version", BlobRestClient::ServiceVersion);
    // Without the header the property is cleared, as the service does.
    if (!md5.isEmpty())
        request.setRawHeader("x-ms-blob-content-md5", md5.toBase64());
    request.setRawHeader("Content-Length", "0");
    request.setRawHeader("Accept-Encoding", "identity");
    if (!SharedKeySigner(m_account, QByteArray::fromBase64(m_keyBase64)).sign("PUT", request, QDateTime::currentDateTimeUtc()))
        return false;
    // Declared after the manager, so the reply is deleted before the manager that is its parent.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, "PUT", QByteArray()));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}
