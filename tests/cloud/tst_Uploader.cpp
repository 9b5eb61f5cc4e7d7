#include <QtTest>

#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include "BlobEmulator.h"
#include "BlobFaultProxy.h"
#include "LogMacros.h"
#include "logger.h"
#include "cloud/SharedKeySigner.h"
#include "cloud/Uploader.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_Uploader {

namespace {
const QString Container = QStringLiteral("orbanis");
constexpr qint64 Block = 64 * 1024; // small blocks keep the block path quick to test

QByteArray randomBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Every line of Qt's message output, for the secrets test.
QStringList g_messages;
QMutex g_messagesLock;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    QMutexLocker lock(&g_messagesLock);
    g_messages.append(text);
}
} // namespace

// The outcome an operation reported: the signal's name and its arguments.
struct Outcome {
    QString signal;
    QVariantList arguments;
};

// Collects every result signal of one worker in arrival order.
class OutcomeRecorder : public QObject
{
    Q_OBJECT
public:
    explicit OutcomeRecorder(Uploader *uploader)
    {
        connect(uploader, &Uploader::uploadComplete, this, [this](QString a, QString b, QByteArray) { add("uploadComplete", {a, b}); });
        connect(uploader, &Uploader::downLoadComplete, this, [this](QString a, QString b, QByteArray) { add("downLoadComplete", {a, b}); });
        connect(uploader, &Uploader::blobDoesNotExist, this, [this](QString a) { add("blobDoesNotExist", {a}); });
        connect(uploader, &Uploader::blobDeleteState, this, [this](bool s, QString a) { add("blobDeleteState", {s, a}); });
        connect(uploader, &Uploader::conditionFailed, this, [this](QString a) { add("conditionFailed", {a}); });
        connect(uploader, &Uploader::error, this, [this](QString a) { add("error", {a}); });
    }
    // Waits until count outcomes have arrived (generous deadline).
    bool waitFor(int count, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return outcomes.size() >= count; }, ms);
    }
    QList<Outcome> outcomes;

private:
    void add(const QString &signal, QVariantList arguments) { outcomes.append({signal, std::move(arguments)}); }
};

class TestUploader : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    QTemporaryDir m_dir;
    int m_counter = 0;

    QString localFile(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("up%1.bin").arg(++m_counter));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return QString();
        return path;
    }
    QString freshPath() { return m_dir.filePath(QStringLiteral("down%1.bin").arg(++m_counter)); }
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    std::unique_ptr<Uploader> worker(const CloudEndpoint &endpoint, int inactivityMs = 30000, TransferPace pace = {})
    {
        BlobTransferLimits limits;
        limits.blockBytes = Block;
        BlobTransferTimings timings;
        timings.inactivityMs = inactivityMs;
        timings.retry = BlobRetry{4, 20, 200}; // the product's attempts, shorter waits
        timings.pace = pace;
        return std::make_unique<Uploader>(endpoint, limits, timings);
    }
    std::unique_ptr<BlobFaultProxy> proxy()
    {
        auto p = std::make_unique<BlobFaultProxy>(m_emulator.port());
        return p->listen() ? std::move(p) : nullptr;
    }
    CloudEndpoint through(const BlobFaultProxy &p) const
    {
        return CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(p.port()).arg(m_emulator.accountName())));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString whyNot;
        if (!m_emulator.start(&whyNot))
            QSKIP(qPrintable(QStringLiteral("The blob emulator cannot start here: ") + whyNot));
    }

    void init() { BlobEmulator::storeConnectionString(m_emulator.connectionString()); }

    // Uploads below, at and above the block size come back byte-equal; the larger
    // ones went up in equal-length blocks and a block list.
    void roundTrip_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("blocks");
        QTest::newRow("one byte") << qint64(1) << 0;
        QTest::newRow("below the block size") << Block - 1 << 0;
        QTest::newRow("exactly one block") << Block << 0;
        QTest::newRow("one byte over") << Block + 1 << 2;
        QTest::newRow("several blocks") << 3 * Block + 17 << 4;
    }
    void roundTrip()
    {
        QFETCH(qint64, size);
        QFETCH(int, blocks);
        auto p = proxy();
        QVERIFY(p);
        auto uploader = worker(through(*p));
        OutcomeRecorder recorder(uploader.get());
        const QByteArray content = randomBytes(size);
        const QString source = localFile(content);
        const QString blob = QStringLiteral("Tovrek_Firmwares/round/%1.bin").arg(size);
        const QString target = freshPath();
        uploader->uploadToCloudAsync(Container, source, blob);
        uploader->downloadFromCloudAsync(Container, blob, target);
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("uploadComplete"));
        QCOMPARE(recorder.outcomes.at(0).arguments, (QVariantList{source, blob}));
        QCOMPARE(recorder.outcomes.at(1).signal, QStringLiteral("downLoadComplete"));
        QCOMPARE(recorder.outcomes.at(1).arguments, (QVariantList{blob, target}));
        QVERIFY(readFile(target) == content);
        QVERIFY(m_emulator.getBlob(Container, blob) == content);

        const QStringList requests = p->requests();
        QCOMPARE(requests.filter(QStringLiteral("comp=block&")).size(), blocks);
        QCOMPARE(requests.filter(QStringLiteral("comp=blocklist")).size(), blocks ? 1 : 0);
        // The blob states the MD5 of the whole file however it went up: the service
        // computes none for a block list.
        const QByteArray head = p->requestHeads().at(requests.indexOf(requests.filter(QStringLiteral("PUT ")).last()));
        const QByteArray stated = QCryptographicHash::hash(content, QCryptographicHash::Md5).toBase64();
        QVERIFY2(head.contains((blocks ? "x-ms-blob-content-md5: " : "Content-MD5: ") + stated), head.constData());
    }

    // A connection string in the portal's form for a shared access signature (no account
    // key): every operation goes through, authorised by the signature; a signature the
    // service refuses is told as that, not as a wrong key or a missing connection.
    void sharedAccessSignature()
    {
        BlobEmulator::storeConnectionString(m_emulator.connectionStringWithSignature(true));
        auto uploader = worker(m_emulator.endpoint());
        OutcomeRecorder recorder(uploader.get());
        const QByteArray content = randomBytes(Block + 5);
        const QString source = localFile(content);
        const QString blob = QStringLiteral("Tovrek_Firmwares/signature/a b+c.bin");
        const QString target = freshPath();
        uploader->uploadToCloudAsync(Container, source, blob);
        uploader->downloadFromCloudAsync(Container, blob, target);
        uploader->deleteFromCloudAsync(Container, blob);
        QVERIFY(recorder.waitFor(3));
        QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("uploadComplete"));
        QCOMPARE(recorder.outcomes.at(1).signal, QStringLiteral("downLoadComplete"));
        QCOMPARE(recorder.outcomes.at(2).signal, QStringLiteral("blobDeleteState"));
        QCOMPARE(recorder.outcomes.at(2).arguments, (QVariantList{true, blob}));
        QVERIFY(readFile(target) == content);
        int status = 0;
        m_emulator.getBlob(Container, blob, &status);
        QCOMPARE(status, 404);

        BlobEmulator::storeConnectionString(m_emulator.connectionStringWithSignature(false));
        uploader->uploadToCloudAsync(Container, source, blob);
        QVERIFY(recorder.waitFor(4));
        QCOMPARE(recorder.outcomes.at(3).signal, QStringLiteral("error"));
        QCOMPARE(recorder.outcomes.at(3).arguments,
                 QVariantList{QStringLiteral("upload failed: Cloud access refused: the access signature of the "
                                             "connection string was refused (expired, or not for this storage)")});
        m_emulator.getBlob(Container, blob, &status);
        QCOMPARE(status, 404);
    }

    // Names with blanks, UTF-8, "#", "%", "+" and "?" are sent encoded and signed as
    // sent: the emulator accepts them and keeps the exact name.
    void unusualNames_data()
    {
        QTest::addColumn<QString>("blob");
        QTest::newRow("blank") << QStringLiteral("Tovrek_Fixtures/Alpha Spot/1.0/Alpha Spot.TovrekFixture");
        QTest::newRow("utf-8") << QStringLiteral("Tovrek_Fixtures/Lumière/Größe_✓.xml");
        QTest::newRow("hash and percent") << QStringLiteral("Tovrek_Fixtures/#1 100%/a+b?c=d&e.bin");
    }
    void unusualNames()
    {
        QFETCH(QString, blob);
        auto uploader = worker(m_emulator.endpoint());
        OutcomeRecorder recorder(uploader.get());
        const QByteArray content = "named " + blob.toUtf8();
        const QString target = freshPath();
        uploader->uploadToCloudAsync(Container, localFile(content), blob);
        uploader->downloadFromCloudAsync(Container, blob, target);
        uploader->deleteFromCloudAsync(Container, blob);
        QVERIFY(recorder.waitFor(3));
        QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("uploadComplete"));
        QCOMPARE(recorder.outcomes.at(1).signal, QStringLiteral("downLoadComplete"));
        QCOMPARE(readFile(target), content);
        QCOMPARE(recorder.outcomes.at(2).signal, QStringLiteral("blobDeleteState"));
        QCOMPARE(recorder.outcomes.at(2).arguments, (QVariantList{true, blob}));
    }

    // Requests made right after construction, back to back, all arrive and finish in
    // the order asked.
    void operationsRunInRequestOrder()
    {
        auto p = proxy();
        QVERIFY(p);
        auto uploader = worker(through(*p));
        OutcomeRecorder recorder(uploader.get());
        QStringList files;
        for (int i = 0; i < 3; ++i)
            files << localFile(randomBytes(i == 1 ? 2 * Block + 1 : 100 + i));
        for (int i = 0; i < 3; ++i)
            uploader->uploadToCloudAsync(Container, files[i], QStringLiteral("order/%1").arg(i));
        QVERIFY(recorder.waitFor(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(recorder.outcomes.at(i).signal, QStringLiteral("uploadComplete"));
            QCOMPARE(recorder.outcomes.at(i).arguments, (QVariantList{files[i], QStringLiteral("order/%1").arg(i)}));
        }
        // The wire saw the three uploads one after the other, never interleaved.
        QStringList blobsInOrder;
        for (const QString &request : p->requests()) {
            const QString name = request.section(QLatin1Char(' '), 1).section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), -1);
            if (blobsInOrder.isEmpty() || blobsInOrder.last() != name)
                blobsInOrder << name;
        }
        QCOMPARE(blobsInOrder, (QStringList{"0", "1", "2"}));
    }

    // Which signal each failure gives, and that a failed download leaves no file.
    void outcomes_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("anyRequest");
        QTest::newRow("missing blob") << "" << "download" << "blobDoesNotExist" << "out/missing" << true;
        QTest::newRow("empty blob") << "empty" << "download" << "blobDoesNotExist" << "out/empty" << true;
        // A failure names its cause after the operation: what the administrator reads.
        const QString refusedKey = QStringLiteral("Cloud access refused: the storage account or key of the connection string was refused");
        const QString clockOff = QStringLiteral("Cloud access refused: this computer's clock is 180 minutes ahead of the service's; set it right");
        const QString busy = QStringLiteral("Cloud service busy");
        const QString foreign = QStringLiteral("Cloud answer not from the storage service");
        QTest::newRow("missing container") << "nocontainer" << "download" << "error" << "download failed: HTTP 404 ContainerNotFound" << true;
        QTest::newRow("wrong key, download") << "wrongkey" << "download" << "error" << "download failed: " + refusedKey << true;
        QTest::newRow("wrong key, upload") << "wrongkey" << "upload" << "error" << "upload failed: " + refusedKey << true;
        QTest::newRow("wrong key, delete") << "wrongkey" << "delete" << "error" << "delete failed: " + refusedKey << true;
        QTest::newRow("clock off, download") << "clock" << "download" << "error" << "download failed: " + clockOff << true;
        QTest::newRow("clock off, upload") << "clock" << "upload" << "error" << "upload failed: " + clockOff << true;
        QTest::newRow("clock off, delete") << "clock" << "delete" << "error" << "delete failed: " + clockOff << true;
        QTest::newRow("server error, download") << "500" << "download" << "error" << "download failed: " + busy << true;
        QTest::newRow("server error, upload") << "500" << "upload" << "error" << "upload failed: " + busy << true;
        QTest::newRow("server error, delete") << "500" << "delete" << "error" << "delete failed: " + busy << true;
        QTest::newRow("service busy, upload") << "busy" << "upload" << "error" << "upload failed: " + busy << true;
        QTest::newRow("service busy, delete") << "busy" << "delete" << "error" << "delete failed: " + busy << true;
        QTest::newRow("portal page, download") << "portal" << "download" << "error" << "download failed: " + foreign << true;
        QTest::newRow("portal page, upload") << "portal" << "upload" << "error" << "upload failed: " + foreign << true;
        QTest::newRow("portal page, delete") << "portal" << "delete" << "error" << "delete failed: " + foreign << true;
        // The server took the connection and closed it without an answer: the line was
        // there, so it is no failure to connect.
        QTest::newRow("dropped connection") << "drop" << "download" << "error"
                                            << "download failed: the connection broke off before the answer came" << true;
        // The line carried the upload's bytes and then broke off: no failure to connect.
        QTest::newRow("dropped connection, upload") << "drop" << "upload" << "error"
                                                    << "upload failed: the connection broke off during the upload" << true;
        QTest::newRow("answer cut short") << "cut" << "download" << "error" << "download failed: the blob arrived incomplete" << true;
        QTest::newRow("bytes not matching the stated MD5") << "damaged" << "download" << "error" << "download failed: the blob's bytes do not match its MD5" << true;
        QTest::newRow("no connection string") << "nokey" << "download" << "error" << "download failed: no usable connection string is stored" << false;
        QTest::newRow("no connection string, upload") << "nokey" << "upload" << "error" << "upload failed: no usable connection string is stored" << false;
        QTest::newRow("traversal name") << "traversal" << "upload" << "error" << "upload failed: the container or blob name is not allowed" << false;
        QTest::newRow("traversal name, delete") << "traversal" << "delete" << "error" << "delete failed: the container or blob name is not allowed" << false;
        QTest::newRow("missing local file") << "nofile" << "upload" << "error" << "upload failed: Failed to open file for reading" << false;
        QTest::newRow("missing local folder") << "nofolder" << "download" << "error" << "download failed: Failed to open local file for writing" << true;
        QTest::newRow("delete of a missing blob") << "" << "delete" << "blobDeleteState" << "false|out/missing" << true;
    }
    void outcomes()
    {
        QFETCH(QString, setup);
        QFETCH(QString, operation);
        QFETCH(QString, signal);
        QFETCH(QString, argument);
        QFETCH(bool, anyRequest);

        auto p = proxy();
        QVERIFY(p);
        QString container = Container;
        QString blob = QStringLiteral("out/missing");
        QString target = freshPath();
        QString source = localFile("payload");
        const QByteArray existing = "an earlier local file";
        if (setup == "empty") {
            blob = QStringLiteral("out/empty");
            QVERIFY(m_emulator.putBlob(Container, blob, QByteArray()));
        } else if (setup == "nocontainer") {
            container = QStringLiteral("nosuchcontainer");
        } else if (setup == "wrongkey") {
            BlobEmulator::storeConnectionString(m_emulator.connectionStringWithWrongKey());
        } else if (setup == "nokey") {
            BlobEmulator::storeConnectionString(QString());
        } else if (setup == "traversal") {
            blob = QStringLiteral("out/../escape");
        } else if (setup == "nofile") {
            source = m_dir.filePath(QStringLiteral("no such file"));
        } else if (setup == "nofolder") {
            target = m_dir.filePath(QStringLiteral("no/such/folder/file.bin"));
        } else if (setup == "500" || setup == "drop" || setup == "cut" || setup == "busy" || setup == "portal"
                   || setup == "clock") {
            BlobFaultProxy::Rule rule;
            rule.method = operation == "download" ? "GET" : operation == "upload" ? "PUT" : "DELETE";
            rule.fault = setup == "drop"  ? BlobFaultProxy::Fault::Drop
                         : setup == "cut" ? BlobFaultProxy::Fault::CutAnswer
                                          : BlobFaultProxy::Fault::Answer;
            if (setup == "busy") {
                rule.status = 503;
                rule.errorCode = "ServerBusy";
            } else if (setup == "portal") {
                rule.status = 200;
                rule.errorCode = {};
                rule.body = "<html><body>Sign in to continue</body></html>";
            } else if (setup == "clock") {
                // The service refusing a request dated three hours off its own clock.
                rule.status = 403;
                rule.errorCode = "AuthenticationFailed";
                rule.headers = "Date: " + SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc().addSecs(-3 * 3600)) + "\r\n";
            }
            rule.times = 100; // however often it is sent again
            p->addRule(rule);
        }
        if (operation == "download" && setup != "empty" && setup != "") {
            blob = setup == "traversal" ? blob : QStringLiteral("out/present");
            QVERIFY(m_emulator.putBlob(Container, QStringLiteral("out/present"), randomBytes(5000)));
            if (setup == "damaged")
                QVERIFY(m_emulator.setStatedMd5(Container, blob, QByteArray(16, 'x')));
        }
        if (operation == "delete" && setup == "500") {
            // A delete the service fails inside counts as done once its blob is gone:
            // here the blob is there, and stays.
            blob = QStringLiteral("out/present");
            QVERIFY(m_emulator.putBlob(Container, blob, randomBytes(50)));
        }
        if (operation == "download" && setup != "nofolder") {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(existing);
        }

        auto uploader = worker(through(*p));
        OutcomeRecorder recorder(uploader.get());
        if (operation == "download")
            uploader->downloadFromCloudAsync(container, blob, target);
        else if (operation == "upload")
            uploader->uploadToCloudAsync(container, source, blob);
        else
            uploader->deleteFromCloudAsync(container, blob);
        QVERIFY(recorder.waitFor(1));
        QTest::qWait(50); // nothing else may follow
        QCOMPARE(recorder.outcomes.size(), 1);
        QCOMPARE(recorder.outcomes.at(0).signal, signal);
        QStringList arguments;
        for (const QVariant &value : recorder.outcomes.at(0).arguments)
            arguments << value.toString();
        QCOMPARE(arguments.join(QLatin1Char('|')), argument);
        QCOMPARE(!p->requests().isEmpty(), anyRequest);
        // A failed download never replaces or half-writes the local file.
        if (operation == "download" && setup != "nofolder")
            QCOMPARE(readFile(target), existing);
        if (setup == "nofolder")
            QVERIFY(!QFileInfo::exists(target));
    }

    // A download fails on the length the blob states, before its bytes are asked for,
    // when the local disk cannot hold it with room to spare, or when it is larger than
    // its caller's bound (a document read whole): it never fills the disk, and the local
    // file stays as it was. One that fits comes.
    void downloadRefusedOnItsStatedLength_data()
    {
        QTest::addColumn<qint64>("free");  // what the query says the target's disk has left
        QTest::addColumn<qint64>("bound"); // -1: none
        QTest::addColumn<QString>("error"); // empty: the download comes
        const qint64 size = 5000;
        const qint64 margin = FreeSpace::MarginBytes;
        const QString noRoom = "download failed: the local disk has too little room for the blob";
        QTest::newRow("room for the blob, not the margin") << margin + size - 1 << qint64(-1) << noRoom;
        QTest::newRow("no room at all") << qint64(0) << qint64(-1) << noRoom;
        QTest::newRow("room for the blob and the margin") << margin + size << qint64(-1) << "";
        QTest::newRow("the disk cannot tell") << qint64(-1) << qint64(-1) << "";
        QTest::newRow("one byte over its bound") << margin + size << size - 1
                                                 << "download failed: the blob is larger than the 4999 bytes it may have";
        QTest::newRow("exactly its bound") << margin + size << size << "";
    }
    void downloadRefusedOnItsStatedLength()
    {
        QFETCH(qint64, free);
        QFETCH(qint64, bound);
        QFETCH(QString, error);
        auto p = proxy();
        QVERIFY(p);
        const QByteArray content = randomBytes(5000);
        QVERIFY(m_emulator.putBlob(Container, QStringLiteral("stated/blob"), content));
        const QString target = freshPath();
        const QByteArray existing = "an earlier local file";
        {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(existing);
        }
        auto uploader = worker(through(*p));
        auto asked = std::make_shared<QStringList>();
        auto askedLock = std::make_shared<QMutex>();
        uploader->setFreeSpaceQuery([=](const QString &path) {
            QMutexLocker lock(askedLock.get());
            asked->append(path);
            return free;
        });
        OutcomeRecorder recorder(uploader.get());
        uploader->downloadFromCloudAsync(Container, QStringLiteral("stated/blob"), target, bound);
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.outcomes.size(), 1);
        if (error.isEmpty()) {
            QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("downLoadComplete"));
            QCOMPARE(readFile(target), content);
        } else {
            QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("error"));
            QCOMPARE(recorder.outcomes.at(0).arguments.value(0).toString(), error);
            QCOMPARE(readFile(target), existing);
            // The blob's bytes were never asked for.
            QVERIFY2(!p->requests().join(' ').contains("GET "), qPrintable(p->requests().join(" / ")));
        }
        // The disk asked about is the target's; a blob over its bound needs no room.
        const bool overBound = bound >= 0 && content.size() > bound;
        QMutexLocker lock(askedLock.get());
        QCOMPARE(*asked, overBound ? QStringList() : QStringList{QFileInfo(target).absolutePath()});
    }

    // An answer the service gives under load is passed over a bounded number of times:
    // the operation then goes through, or ends in its error once the attempts are spent.
    // A write that may have been carried out (a conditional upload, a delete) is not
    // sent again after a 500: its repeat would report what the first one did as refused.
    void busyServiceIsAskedAgain_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorCode");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("failures"); // 0: every send
        QTest::addColumn<QString>("signal");
        QTest::addColumn<int>("sends");
        const QByteArray wait = "Retry-After: 1\r\n";
        QTest::newRow("503 once, upload") << "upload" << QByteArray("PUT") << 503 << QByteArray("ServerBusy") << QByteArray() << 1 << "uploadComplete" << 2;
        QTest::newRow("503 twice, block upload") << "blocks" << QByteArray("PUT") << 503 << QByteArray("ServerBusy") << QByteArray() << 2 << "uploadComplete" << 5;
        QTest::newRow("500 timed out, download") << "download" << QByteArray("GET") << 500 << QByteArray("OperationTimedOut") << QByteArray() << 3 << "downLoadComplete" << 4;
        QTest::newRow("500 on properties") << "download" << QByteArray("HEAD") << 500 << QByteArray("InternalError") << QByteArray() << 1 << "downLoadComplete" << 2;
        QTest::newRow("429 with Retry-After, delete") << "delete" << QByteArray("DELETE") << 429 << QByteArray() << wait << 2 << "blobDeleteState" << 3;
        QTest::newRow("503 every time, upload") << "upload" << QByteArray("PUT") << 503 << QByteArray("ServerBusy") << QByteArray() << 0 << "error" << 4;
        QTest::newRow("429 every time, download") << "download" << QByteArray("GET") << 429 << QByteArray() << wait << 0 << "error" << 4;
        QTest::newRow("500 on a conditional upload") << "conditional" << QByteArray("PUT") << 500 << QByteArray("OperationTimedOut") << QByteArray() << 1 << "error" << 1;
        QTest::newRow("500 on a delete") << "delete" << QByteArray("DELETE") << 500 << QByteArray("OperationTimedOut") << QByteArray() << 1 << "error" << 1;
    }
    void busyServiceIsAskedAgain()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, errorCode);
        QFETCH(QByteArray, headers);
        QFETCH(int, failures);
        QFETCH(QString, signal);
        QFETCH(int, sends);
        const QString blob = QStringLiteral("busy/%1.bin").arg(++m_counter);
        const QByteArray content = randomBytes(operation == "blocks" ? Block + 10 : 300);
        if (operation == "download" || operation == "delete" || operation == "conditional")
            QVERIFY(m_emulator.putBlob(Container, blob, "earlier"));
        auto p = proxy();
        QVERIFY(p);
        BlobFaultProxy::Rule rule{method, "busy/", failures ? 1 : 0, BlobFaultProxy::Fault::Answer, status, errorCode};
        rule.times = failures;
        rule.headers = headers;
        p->addRule(rule);
        auto uploader = worker(through(*p));
        OutcomeRecorder recorder(uploader.get());
        const QString target = freshPath();
        if (operation == "download")
            uploader->downloadFromCloudAsync(Container, blob, target);
        else if (operation == "delete")
            uploader->deleteFromCloudAsync(Container, blob);
        else
            uploader->uploadToCloudAsync(Container, localFile(content), blob,
                                         operation == "conditional" ? BlobCondition{"\"0x1\"", {}} : BlobCondition{});
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.outcomes.at(0).signal, signal);
        QCOMPARE(p->requests().filter(QString::fromLatin1(method + ' ')).size(), sends);
        const bool done = signal != "error";
        if (operation == "upload" || operation == "blocks")
            QCOMPARE(m_emulator.getBlob(Container, blob) == content, done);
        if (operation == "download")
            QCOMPARE(readFile(target), done ? QByteArray("earlier") : QByteArray("<missing>"));
        if (operation == "delete" && done)
            QCOMPARE(recorder.outcomes.at(0).arguments, (QVariantList{true, blob}));
    }

    // A failed second block, refused or cut off, leaves the blob as it was, and the
    // failure says which.
    void failedBlockKeepsTheOldBlob_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused") << int(BlobFaultProxy::Fault::Answer) << "upload failed: Cloud service busy";
        QTest::newRow("cut off") << int(BlobFaultProxy::Fault::Drop) << "upload failed: the connection broke off during the upload";
    }
    void failedBlockKeepsTheOldBlob()
    {
        QFETCH(int, fault);
        QFETCH(QString, error);
        const QString blob = QStringLiteral("keep/old.bin");
        const QByteArray old = randomBytes(1000);
        QVERIFY(m_emulator.putBlob(Container, blob, old));
        auto p = proxy();
        QVERIFY(p);
        // Failing however often it is sent again.
        BlobFaultProxy::Rule rule{"PUT", "comp=block&", 2, BlobFaultProxy::Fault(fault), 500, "InternalError"};
        rule.times = 100;
        p->addRule(rule);
        auto uploader = worker(through(*p));
        OutcomeRecorder recorder(uploader.get());
        uploader->uploadToCloudAsync(Container, localFile(randomBytes(3 * Block)), blob);
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("error"));
        QCOMPARE(recorder.outcomes.at(0).arguments, QVariantList{error});
        QCOMPARE(p->requests().filter(QStringLiteral("comp=blocklist")).size(), 0);
        QVERIFY(m_emulator.getBlob(Container, blob) == old);
    }

    // A request that stops moving ends in error after the inactivity time, and one that
    // only trickles (each byte in time, but few) once a window has seen too little; the
    // worker then goes on with the next request.
    void stallEndsInError_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("cause");
        const int silent = int(BlobFaultProxy::Fault::Stall);
        const QString still = "no data moved within the time limit";
        QTest::newRow("download") << QByteArray("GET") << silent << "download failed" << still;
        QTest::newRow("download, mid-body")
            << QByteArray("GET") << int(BlobFaultProxy::Fault::StallAnswer) << "download failed" << still;
        QTest::newRow("properties") << QByteArray("HEAD") << silent << "download failed" << still;
        QTest::newRow("upload") << QByteArray("PUT") << silent << "upload failed" << still;
        QTest::newRow("download, trickling")
            << QByteArray("GET") << int(BlobFaultProxy::Fault::Paced) << "download failed" << "the data moved too slowly";
    }
    void stallEndsInError()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, fault);
        QFETCH(QString, operation);
        QFETCH(QString, cause);
        QVERIFY(m_emulator.putBlob(Container, QStringLiteral("stall/blob"), randomBytes(2000)));
        auto p = proxy();
        QVERIFY(p);
        // A trickle: one byte every quarter of a second, well within the inactivity time.
        p->addRule({method, "stall/blob", 1, BlobFaultProxy::Fault(fault), 0, {}, 1, {}, {}, 1, 250});
        // The window is longer than the inactivity time, as in the product.
        auto uploader = worker(through(*p), 1000, TransferPace{3000, 512});
        OutcomeRecorder recorder(uploader.get());
        const QString target = freshPath();
        if (method == "PUT")
            uploader->uploadToCloudAsync(Container, localFile("x"), QStringLiteral("stall/blob"));
        else
            uploader->downloadFromCloudAsync(Container, QStringLiteral("stall/blob"), target);
        uploader->deleteFromCloudAsync(Container, QStringLiteral("stall/other"));
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("error"));
        QCOMPARE(recorder.outcomes.at(0).arguments, QVariantList{operation + ": " + cause});
        QCOMPARE(recorder.outcomes.at(1).signal, QStringLiteral("blobDeleteState"));
        QVERIFY(!QFileInfo::exists(target));
    }

    // Conditional uploads: the ETag read with a download lets the next upload through;
    // a stale one, or "create only" on an existing blob, is refused as a condition.
    void conditionalUploads()
    {
        const QString blob = QStringLiteral("lists/FirmwareEntries.json");
        QVERIFY(m_emulator.putBlob(Container, blob, "{\"v\":1}"));
        auto uploader = worker(m_emulator.endpoint());
        QSignalSpy downloaded(uploader.get(), &Uploader::downLoadComplete);
        QSignalSpy uploaded(uploader.get(), &Uploader::uploadComplete);
        QSignalSpy refused(uploader.get(), &Uploader::conditionFailed);
        uploader->downloadFromCloudAsync(Container, blob, freshPath());
        QVERIFY(QTest::qWaitFor([&] { return downloaded.size() == 1; }, 60000));
        const QByteArray etag = downloaded.at(0).at(2).toByteArray();
        QVERIFY(!etag.isEmpty());

        uploader->uploadToCloudAsync(Container, localFile("{\"v\":2}"), blob, BlobCondition{etag, {}});
        QVERIFY(QTest::qWaitFor([&] { return uploaded.size() == 1; }, 60000));
        QCOMPARE(m_emulator.getBlob(Container, blob), QByteArray("{\"v\":2}"));

        // The same, now stale, ETag: another writer came in between.
        uploader->uploadToCloudAsync(Container, localFile("{\"v\":3}"), blob, BlobCondition{etag, {}});
        // Create-only on a blob that exists, also through the block path.
        uploader->uploadToCloudAsync(Container, localFile(randomBytes(Block + 5)), blob, BlobCondition{{}, "*"});
        QVERIFY(QTest::qWaitFor([&] { return refused.size() == 2; }, 60000));
        QCOMPARE(uploaded.size(), 1);
        QCOMPARE(m_emulator.getBlob(Container, blob), QByteArray("{\"v\":2}"));

        // Create-only where nothing exists yet goes through.
        uploader->uploadToCloudAsync(Container, localFile("{}"), QStringLiteral("lists/New.json"), BlobCondition{{}, "*"});
        QVERIFY(QTest::qWaitFor([&] { return uploaded.size() == 2; }, 60000));
    }

    // A blob written by someone else between the look at its properties and the read of
    // its bytes (another administrator saving the same list) is read again, whole and as
    // it is now; one that keeps changing ends in an error that says so, after a bounded
    // number of reads, with no local file left.
    void blobChangedWhileRead_data()
    {
        QTest::addColumn<bool>("everyTime");
        QTest::newRow("changed once") << false;
        QTest::newRow("changed at every read") << true;
    }
    void blobChangedWhileRead()
    {
        QFETCH(bool, everyTime);
        const QString blob = QStringLiteral("changing/%1.json").arg(++m_counter);
        QVERIFY(m_emulator.putBlob(Container, blob, "{\"v\":1}"));
        auto p = proxy();
        QVERIFY(p);
        if (everyTime)
            p->addRule({"GET", "changing/", 0, BlobFaultProxy::Fault::Answer, 412, "ConditionNotMet"});
        else
            p->addRule({"GET", "changing/", 1, BlobFaultProxy::Fault::Hold});
        auto uploader = worker(through(*p));
        QSignalSpy downloaded(uploader.get(), &Uploader::downLoadComplete);
        OutcomeRecorder recorder(uploader.get());
        const QString target = freshPath();
        uploader->downloadFromCloudAsync(Container, blob, target);
        if (!everyTime) {
            QVERIFY(QTest::qWaitFor([&] { return p->heldCount() == 1; }, 60000));
            QVERIFY(m_emulator.putBlob(Container, blob, "{\"v\":2,\"by\":\"the other one\"}"));
            p->release();
        }
        QVERIFY(recorder.waitFor(1));
        if (everyTime) {
            QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("error"));
            QCOMPARE(recorder.outcomes.at(0).arguments,
                     QVariantList{"download failed: the blob kept changing while it was read; please try again"});
            QCOMPARE(p->requests().filter(QStringLiteral("GET ")).size(), Uploader::MaxReadTries);
            QVERIFY(!QFileInfo::exists(target));
            return;
        }
        QCOMPARE(recorder.outcomes.at(0).signal, QStringLiteral("downLoadComplete"));
        QCOMPARE(readFile(target), QByteArray("{\"v\":2,\"by\":\"the other one\"}"));
        // The ETag handed on is that of the bytes written: a conditional upload with it
        // goes through.
        QSignalSpy uploaded(uploader.get(), &Uploader::uploadComplete);
        uploader->uploadToCloudAsync(Container, localFile("{\"v\":3}"), blob,
                                     BlobCondition{downloaded.at(0).at(2).toByteArray(), {}});
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.outcomes.at(1).signal, QStringLiteral("uploadComplete"));
        QCOMPARE(m_emulator.getBlob(Container, blob), QByteArray("{\"v\":3}"));
    }

    // A delete the service carried out although its answer says it failed (a time-out
    // inside the service, a gateway error): the blob is gone, and the delete is reported
    // as done, never as a failure that would have the caller put the blob's list entry
    // back. One that failed in earnest, its blob still there, stays a failure.
    void deleteWhoseAnswerWasLost_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QVariantList>("arguments");
        const int carriedOut = int(BlobFaultProxy::Fault::CarriedOut);
        const int answered = int(BlobFaultProxy::Fault::Answer);
        QTest::newRow("500 after deleting") << carriedOut << 500 << "blobDeleteState" << QVariantList{true};
        QTest::newRow("504 after deleting") << carriedOut << 504 << "blobDeleteState" << QVariantList{true};
        QTest::newRow("500, not deleted") << answered << 500 << "error"
                                          << QVariantList{"delete failed: Cloud service busy"};
        QTest::newRow("409, not deleted") << answered << 409 << "error"
                                          << QVariantList{"delete failed: HTTP 409 InternalError"};
    }
    void deleteWhoseAnswerWasLost()
    {
        QFETCH(int, fault);
        QFETCH(int, status);
        QFETCH(QString, signal);
        QFETCH(QVariantList, arguments);
        const QString blob = QStringLiteral("lost/%1.bin").arg(++m_counter);
        QVERIFY(m_emulator.putBlob(Container, blob, "to go"));
        auto p = proxy();
        QVERIFY(p);
        p->addRule({"DELETE", "lost/", 0, BlobFaultProxy::Fault(fault), status, "InternalError"});
        auto uploader = worker(through(*p));
        OutcomeRecorder recorder(uploader.get());
        uploader->deleteFromCloudAsync(Container, blob);
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.outcomes.at(0).signal, signal);
        if (signal == "blobDeleteState")
            arguments.append(blob);
        QCOMPARE(recorder.outcomes.at(0).arguments, arguments);
        int found = 0;
        m_emulator.getBlob(Container, blob, &found);
        QCOMPARE(found, signal == "error" ? 200 : 404);
        // Never sent twice: a repeated delete would say "not found" for what the first did.
        QCOMPARE(p->requests().filter(QStringLiteral("DELETE ")).size(), 1);
    }

    // The same for a conditional upload (a list saved over the version read): carried
    // out despite its answer, it is done, with the blob's new ETag; not carried out, it
    // stays a failure and the blob as it was. Through the block path too.
    void conditionalUploadWhoseAnswerWasLost_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("signal");
        const int carriedOut = int(BlobFaultProxy::Fault::CarriedOut);
        const int answered = int(BlobFaultProxy::Fault::Answer);
        QTest::newRow("500 after writing") << carriedOut << qint64(300) << "uploadComplete";
        QTest::newRow("500 after committing the blocks") << carriedOut << Block + 7 << "uploadComplete";
        QTest::newRow("500, not written") << answered << qint64(300) << "error";
    }
    void conditionalUploadWhoseAnswerWasLost()
    {
        QFETCH(int, fault);
        QFETCH(qint64, size);
        QFETCH(QString, signal);
        const QString blob = QStringLiteral("lostput/%1.json").arg(++m_counter);
        QVERIFY(m_emulator.putBlob(Container, blob, "{\"v\":1}"));
        auto p = proxy();
        QVERIFY(p);
        auto uploader = worker(through(*p));
        QSignalSpy downloaded(uploader.get(), &Uploader::downLoadComplete);
        QSignalSpy uploaded(uploader.get(), &Uploader::uploadComplete);
        uploader->downloadFromCloudAsync(Container, blob, freshPath());
        QVERIFY(QTest::qWaitFor([&] { return downloaded.size() == 1; }, 60000));
        const QByteArray etag = downloaded.at(0).at(2).toByteArray();
        // The write that commits the blob: the whole blob, or its block list.
        BlobFaultProxy::Rule rule{"PUT", size > Block ? "comp=blocklist" : "lostput/", 0, BlobFaultProxy::Fault(fault), 500,
                                  "OperationTimedOut"};
        p->addRule(rule);
        OutcomeRecorder recorder(uploader.get());
        const QByteArray content = randomBytes(size);
        uploader->uploadToCloudAsync(Container, localFile(content), blob, BlobCondition{etag, {}});
        QVERIFY(recorder.waitFor(1));
        QCOMPARE(recorder.outcomes.at(0).signal, signal);
        QCOMPARE(m_emulator.getBlob(Container, blob), signal == "error" ? QByteArray("{\"v\":1}") : content);
        if (signal == "error") {
            QCOMPARE(recorder.outcomes.at(0).arguments, QVariantList{"upload failed: Cloud service busy"});
            return;
        }
        // The ETag handed on is the blob's new one: the next conditional write with it goes through.
        p->clearRules();
        uploader->uploadToCloudAsync(Container, localFile("{\"v\":3}"), blob,
                                     BlobCondition{uploaded.at(0).at(2).toByteArray(), {}});
        QVERIFY(recorder.waitFor(2));
        QCOMPARE(recorder.outcomes.at(1).signal, QStringLiteral("uploadComplete"));
        QCOMPARE(m_emulator.getBlob(Container, blob), QByteArray("{\"v\":3}"));
    }

    // A worker destroyed with an upload in flight and more queued ends at once: the
    // queued request is never sent.
    void destructionDropsQueuedWork()
    {
        auto p = proxy();
        QVERIFY(p);
        p->addRule({"PUT", "drop/blob", 0, BlobFaultProxy::Fault::Hold, 0, {}});
        {
            auto uploader = worker(through(*p));
            uploader->uploadToCloudAsync(Container, localFile("held"), QStringLiteral("drop/blob"));
            uploader->uploadToCloudAsync(Container, localFile("never"), QStringLiteral("drop/never"));
            QVERIFY(QTest::qWaitFor([&] { return p->heldCount() == 1; }, 60000));
        }
        p->release();
        QTest::qWait(100);
        QCOMPARE(p->requests().filter(QStringLiteral("drop/never")).size(), 0);
    }

    // Nothing written to the log file or to Qt's message output holds the key, the
    // connection string or the signature, whatever the outcome.
    void noLogLineHoldsTheKey()
    {
        QTemporaryDir logDir;
        QVERIFY(logDir.isValid());
        Logger::instance()->initialize(1, {{"LogStoragePath", logDir.path()},
                                           {"LogFileName", "/Logs/UploaderLog"},
                                           {"AppLogInfo", "UploaderTest"}});
        Logger::instance()->setLevel(LoggerLevel::Trace);
        g_messages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);

        auto p = proxy();
        QVERIFY(p);
        p->addRule({"GET", "secret/fail", 0, BlobFaultProxy::Fault::Answer, 403, "AuthenticationFailed"});
        auto uploader = worker(through(*p));
        OutcomeRecorder recorder(uploader.get());
        uploader->uploadToCloudAsync(Container, localFile(randomBytes(2 * Block + 3)), QStringLiteral("secret/big"));
        uploader->downloadFromCloudAsync(Container, QStringLiteral("secret/big"), freshPath());
        uploader->downloadFromCloudAsync(Container, QStringLiteral("secret/missing"), freshPath());
        QVERIFY(m_emulator.putBlob(Container, QStringLiteral("secret/fail"), "x"));
        uploader->downloadFromCloudAsync(Container, QStringLiteral("secret/fail"), freshPath());
        uploader->deleteFromCloudAsync(Container, QStringLiteral("secret/big"));
        QVERIFY(recorder.waitFor(5));
        BlobEmulator::storeConnectionString(m_emulator.connectionStringWithWrongKey());
        uploader->uploadToCloudAsync(Container, localFile("x"), QStringLiteral("secret/denied"));
        QVERIFY(recorder.waitFor(6));
        // The service refusing a request dated three hours off its own clock.
        BlobEmulator::storeConnectionString(m_emulator.connectionString());
        BlobFaultProxy::Rule clock{"PUT", "secret/clock", 0, BlobFaultProxy::Fault::Answer, 403, "AuthenticationFailed"};
        clock.headers = "Date: " + SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc().addSecs(-3 * 3600)) + "\r\n";
        p->addRule(clock);
        uploader->uploadToCloudAsync(Container, localFile("x"), QStringLiteral("secret/clock"));
        QVERIFY(recorder.waitFor(7));
        uploader.reset();
        qInstallMessageHandler(previous);

        QString everything;
        {
            QMutexLocker lock(&g_messagesLock);
            everything = g_messages.join(QLatin1Char('\n'));
        }
        QDirIterator logs(logDir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (logs.hasNext()) {
            QFile file(logs.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            everything += QString::fromUtf8(file.readAll());
        }
        QVERIFY2(everything.contains(QStringLiteral("Failed")) || everything.contains(QStringLiteral("Exception"))
                     || everything.contains(QStringLiteral("Blob does not exist")),
                 "the operations logged nothing at all");
        // A refused signature is logged with its cause.
        QVERIFY(everything.contains(QStringLiteral("key of the connection string was refused")));
        QVERIFY(everything.contains(QStringLiteral("clock is 180 minutes ahead of the service's")));
        const QString key = QString::fromLatin1(m_emulator.accountKeyBase64());
        QVERIFY(!everything.contains(key));
        QVERIFY(!everything.contains(key.left(16)));
        QVERIFY(!everything.contains(QStringLiteral("SharedKey")));
        QVERIFY(!everything.contains(QStringLiteral("AccountKey")));
        // The header itself, in any spelling ("AuthorizationFailure" is a service code).
        for (const QString &line : everything.split(QLatin1Char('\n')))
            QVERIFY2(!line.contains(QStringLiteral("Authorization:"), Qt::CaseInsensitive)
                         && !line.contains(QStringLiteral("Authorization\""), Qt::CaseInsensitive),
                     qPrintable(line));
    }

    void cleanupTestCase() { m_emulator.stop(); }
};

} // namespace tst_Uploader

using tst_Uploader::TestUploader;
QTEST_GUILESS_MAIN(TestUploader)
#include "tst_Uploader.moc"
