#include <QtTest>

#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <sys/resource.h>

#include "TestEnvironment.h"
#include "BlobEmulator.h"
#include "BlobFaultProxy.h"
#include "TestLog.h"
#include "main/Controller.h"
#include "cloud/CloudCredential.h"
#include "cloud/CloudManifest.h"
#include "cloud/FWcloudHandler.h"
#include "utility/FileLoader.h"
#include "library/FwFilehandler.h"
#include "utility/LibraryPaths.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_FWcloudHandler {

namespace {
const QString Container = QStringLiteral("orbanis");
const QString ListBlob = QStringLiteral("FirmwareEntries_v220.json");
const QString Base = QStringLiteral("Firmwares");
// Another administrator's package in the cloud list.
const QString OtherKey = QStringLiteral("Other_Fix_9.TovrekFirmware");
const QString OtherEntry = QStringLiteral("/Other/Fix/9|x|0|Tovrek RDM|1|0|0|0|1|0x0001");
using Library = LibraryPaths::Library;

struct Package {
    QString series, fixture, version;
    QString path() const { return "/" + series + "/" + fixture + "/" + version; }
    QString key() const { return series + "_" + fixture + "_" + version + ".TovrekFirmware"; }
    QString blob() const { return Base + path() + "/" + key(); }
    QString created() const { return LibraryPaths::localRoot(Library::Firmware) + path() + "/" + key(); }
    QString downloaded() const { return LibraryPaths::downloadedRoot(Library::Firmware) + path() + "/" + key(); }
    QByteArray bytes() const { return ("package " + key()).toUtf8(); }
};

QJsonObject listDocument(const QJsonObject &files)
{
    QJsonObject doc;
    doc.insert(QStringLiteral("firmwarefiles"), files);
    doc.insert(QStringLiteral("Last-Modified"), QStringLiteral("Thu Jan 1 00:00:00 2026"));
    return doc;
}

// Everything the handler tells the page, in order.
struct PageLog : QObject {
    QStringList events;
    explicit PageLog(FWcloudHandler *h)
    {
        connect(h, &FWcloudHandler::uploadStarted, this, [this] { events << "uploadStarted"; });
        connect(h, &FWcloudHandler::uploadFinished, this, [this] { events << "uploadFinished"; });
        connect(h, &FWcloudHandler::localUpdateFinished, this, [this] { events << "localUpdateFinished"; });
        connect(h, &FWcloudHandler::deleteFinished, this, [this] { events << "deleteFinished"; });
        connect(h, &FWcloudHandler::failedAfterChange, this, [this] { events << "failedAfterChange"; });
        connect(h, &FWcloudHandler::error, this, [this](QString head, QString msg) { events << "error:" + head + ":" + msg; });
    }
    bool waitFor(const QString &prefix)
    {
        return QTest::qWaitFor([&] {
            return std::any_of(events.cbegin(), events.cend(), [&](const QString &e) { return e.startsWith(prefix); });
        }, 60000);
    }
};
}

class TestFWcloudHandler : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    int m_counter = 0;

    Package nextPackage(const QString &fixture = QStringLiteral("Alpha Spot"))
    {
        return Package{QStringLiteral("Alpha"), fixture, QStringLiteral("1.%1").arg(++m_counter)};
    }

    // The page's packing: the created file, then uploadToLocal.
    void createLocal(FWcloudHandler &handler, const Package &p)
    {
        QDir().mkpath(LibraryPaths::localRoot(Library::Firmware) + p.path());
        QFile file(p.created());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(p.bytes());
        file.close();
        PageLog log(&handler);
        handler.uploadToLocal(p.key(), QStringLiteral("Ann : first"), p.path(), QStringLiteral("0"),
                              QStringLiteral("Tovrek RDM"), QStringLiteral("0"), QStringLiteral("0"),
                              QStringLiteral("1"), true, false, {QStringLiteral("0101"), QStringLiteral("0A02")});
        QCOMPARE(log.events, QStringList{"localUpdateFinished"});
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
    }

    QJsonObject cloudFiles()
    {
        int status = 0;
        const QByteArray bytes = m_emulator.getBlob(Container, ListBlob, &status);
        return QJsonDocument::fromJson(bytes).object().value(QStringLiteral("firmwarefiles")).toObject();
    }
    void putList(const QJsonObject &files)
    {
        QVERIFY(m_emulator.putBlob(Container, ListBlob, QJsonDocument(listDocument(files)).toJson()));
    }
    // A package made here goes up whole over the list given: the page hears the start
    // and the finish, nothing else, and the handler is idle again.
    void createAndUpload(FWcloudHandler &handler, const Package &p, const QJsonObject &list)
    {
        createLocal(handler, p);
        putList(list);
        PageLog log(&handler);
        handler.uploadFirmwareFile(p.key());
        QVERIFY(log.waitFor("uploadFinished") || log.waitFor("error"));
        QCOMPARE(log.events, (QStringList{"uploadStarted", "uploadFinished"}));
        QCOMPARE(handler.state(), CloudAdminHandler::IDLE);
    }
    std::unique_ptr<FWcloudHandler> handlerAt(const CloudEndpoint &endpoint)
    {
        return std::make_unique<FWcloudHandler>(endpoint, BlobTransferLimits(), BlobTransferTimings{5000});
    }
    CloudEndpoint through(const BlobFaultProxy &p) const
    {
        return CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(p.port()).arg(m_emulator.accountName())));
    }

    // Releases the held request while a folder stands where the firmware index file
    // belongs (it can be neither read nor written), waits until the handler is idle
    // again, and puts the index back.
    void releaseWithIndexBlocked(BlobFaultProxy &proxy, FWcloudHandler &handler, PageLog &log, const char *done)
    {
        QTRY_COMPARE_WITH_TIMEOUT(proxy.heldCount(), 1, 60000);
        const QString index = LibraryPaths::indexFile(Library::Firmware);
        QVERIFY(QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        proxy.release();
        QVERIFY(log.waitFor("error") || log.waitFor(done));
        QTRY_COMPARE_WITH_TIMEOUT(handler.state(), CloudAdminHandler::IDLE, 60000);
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));
    }

private slots:
    void initTestCase()
    {
        QString whyNot;
        if (!m_emulator.start(&whyNot))
            QSKIP(qPrintable(QStringLiteral("The blob emulator cannot start here: ") + whyNot));
        BlobEmulator::storeConnectionString(m_emulator.connectionString());
        CloudManifest::Values manifest;
        manifest.firmwareEntriesName = ListBlob;
        manifest.firmwareBasePath = Base;
        CloudManifest::store(manifest);
        QDir().mkpath(LibraryPaths::indexFolder());
    }

    void init()
    {
        Controller::getInstance()->setAuthenticate(true);
        Controller::getInstance()->setAuthenticateLevel(QStringLiteral("High"));
    }

    // Upload: blob, list entry (another administrator's entry and an older entry of
    // the same key kept to one), fetched back as DOWNLOADED, the created file gone.
    // Then the delete: list entry, blob and local copy gone.
    void uploadThenDelete()
    {
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createAndUpload(*handler, p, {{OtherKey, OtherEntry},
                                      {p.key(), QStringLiteral("/Alpha/Alpha Spot/old|stale|0|Tovrek RDM|1|0|0|0|1|0x0101")}});
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(m_emulator.getBlob(Container, p.blob()), p.bytes());
        const QJsonObject after = cloudFiles();
        QCOMPARE(after.size(), 2);
        QVERIFY(after.contains(OtherKey));
        const FwToken listed = FwToken::fromEntry(p.key(), after.value(p.key()).toString());
        QCOMPARE(listed.path, p.path());
        QCOMPARE(listed.fileSource, Enums::CLOUD);
        QCOMPARE(listed.deviceModelID, QStringLiteral("0x0101,0x0A02"));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::DOWNLOADED);
        QFile fetched(p.downloaded());
        QVERIFY(fetched.open(QIODevice::ReadOnly));
        QCOMPARE(fetched.readAll(), p.bytes());
        QVERIFY(!QFile::exists(p.created()));
        QVERIFY(QDir(LibraryPaths::dataFolder()).entryList({"FirmwareEntries*.json"}, QDir::Files).isEmpty());

        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        QVERIFY(log.waitFor("deleteFinished") || log.waitFor("error"));
        QCOMPARE(log.events, QStringList{"deleteFinished"});
        QVERIFY(!cloudFiles().contains(p.key()));
        QVERIFY(cloudFiles().contains(OtherKey));
        int status = 0;
        m_emulator.getBlob(Container, p.blob(), &status);
        QCOMPARE(status, 404);
        QVERIFY(FwFilehandler::getInstance()->getFwToken(p.key()).key.isEmpty());
        QVERIFY(!QFile::exists(p.downloaded()));
    }

    // A blob the service refuses to delete: the page hears the error and never a
    // finished delete; the list names the package again and the local copy stays, so
    // list, blob and library agree. Another administrator's entry is kept too.
    void deleteRefusedByTheCloud()
    {
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createAndUpload(*handler, p, {{OtherKey, OtherEntry}});
        if (QTest::currentTestFailed())
            return;
        const QString listedBefore = cloudFiles().value(p.key()).toString();
        QVERIFY(!listedBefore.isEmpty());

        proxy.addRule({"DELETE", QUrl::toPercentEncoding(p.key()), 0, BlobFaultProxy::Fault::Answer, 500, "InternalError"});
        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        QVERIFY(log.waitFor("error") || log.waitFor("deleteFinished"));
        QTRY_COMPARE_WITH_TIMEOUT(handler->state(), CloudAdminHandler::IDLE, 60000);
        QCOMPARE(log.events.size(), 1);
        QVERIFY2(log.events.first().startsWith("error:Error in Deletion:The file could not be deleted from the cloud"),
                 qPrintable(log.events.join(" / ")));
        QCOMPARE(cloudFiles().value(p.key()).toString(), listedBefore);
        QVERIFY(cloudFiles().contains(OtherKey));
        QCOMPARE(m_emulator.getBlob(Container, p.blob()), p.bytes());
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::DOWNLOADED);
        QVERIFY(QFile::exists(p.downloaded()));
        QVERIFY(QDir(LibraryPaths::dataFolder()).entryList({"FirmwareEntries*.json"}, QDir::Files).isEmpty());
    }

    // A delete whose downloaded copy stays on disk (the immutable mark stops even
    // root): the page hears the error, never a finished delete.
    void deleteWhoseLocalCopyStays()
    {
        if (::geteuid() != 0)
            QSKIP("needs the immutable mark, which only root can set");
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createAndUpload(*handler, p, {{OtherKey, OtherEntry}});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::exists(p.downloaded()));
        if (!TestEnvironment::setImmutable(p.downloaded(), true))
            QSKIP("the immutable mark is not available on this file system");
        auto restore = qScopeGuard([&] { TestEnvironment::setImmutable(p.downloaded(), false); });
        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        QVERIFY(log.waitFor("error") || log.waitFor("deleteFinished"));
        QTRY_COMPARE_WITH_TIMEOUT(handler->state(), CloudAdminHandler::IDLE, 60000);
        // The cloud list did change: the page hears that too, so it refreshes.
        QVERIFY2(log.events.size() == 2 && log.events.first() == "failedAfterChange", qPrintable(log.events.join(" / ")));
        QVERIFY2(log.events.last().startsWith("error:Error in Deletion:The file was deleted from the cloud, but the "
                                               "library could not remove it"),
                 qPrintable(log.events.join(" / ")));
        QVERIFY(QFile::exists(p.downloaded()));
    }

    // A LOCAL package is deleted locally only, its file with its entry: no request
    // reaches the cloud.
    void deleteLocalOnly()
    {
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        QCOMPARE(log.events, QStringList{"deleteFinished"});
        QVERIFY(FwFilehandler::getInstance()->getFwToken(p.key()).key.isEmpty());
        QVERIFY(!QFile::exists(p.created()));
        QTest::qWait(200);
        QVERIFY(proxy.requests().isEmpty());
    }

    // A LOCAL package whose files stay on disk (the immutable mark stops even root) is
    // not reported deleted: its entry went, so the page reloads, then hears what stayed.
    void deleteLocalWhoseFilesStay_data()
    {
        QTest::addColumn<QString>("marked");  // empty: the package file itself
        QTest::addColumn<QString>("told");
        QTest::newRow("package file") << QString() << " was not fully deleted: its file could not be removed from the library folder.";
        QTest::newRow("other file in its folder") << "notes.txt" << " was not fully deleted: some of its files could not be removed from the library folder.";
    }
    void deleteLocalWhoseFilesStay()
    {
        QFETCH(QString, marked);
        QFETCH(QString, told);
        if (::geteuid() != 0)
            QSKIP("needs the immutable mark, which only root can set");
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        if (QTest::currentTestFailed())
            return;
        const QString file = marked.isEmpty() ? p.created() : QFileInfo(p.created()).path() + "/" + marked;
        if (!marked.isEmpty())
            QVERIFY(!TestEnvironment::writeFile(file, "notes").isEmpty());
        if (!TestEnvironment::setImmutable(file, true))
            QSKIP("the immutable mark is not available on this file system");
        auto restore = qScopeGuard([&] { TestEnvironment::setImmutable(file, false); });
        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        QCOMPARE(log.events, (QStringList{"failedAfterChange", "error:Error in Deletion:" + p.key() + told}));
        QCOMPARE(handler->state(), CloudAdminHandler::IDLE);
        QVERIFY(FwFilehandler::getInstance()->getFwToken(p.key()).key.isEmpty());
        QVERIFY(QFile::exists(file));
        QTest::qWait(200);
        QVERIFY(proxy.requests().isEmpty());
    }

    // The blob and its list entry are gone but the library cannot forget the package:
    // the page hears that error, never a finished delete.
    void deleteWhoseLibraryEntryCannotBeRemoved()
    {
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createAndUpload(*handler, p, {});
        if (QTest::currentTestFailed())
            return;

        proxy.addRule({"DELETE", QUrl::toPercentEncoding(p.key()), 0, BlobFaultProxy::Fault::Hold});
        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        releaseWithIndexBlocked(proxy, *handler, log, "deleteFinished");
        if (QTest::currentTestFailed())
            return;
        // The list no longer names the package: the page reloads before it shows the error.
        QCOMPARE(log.events.size(), 2);
        QCOMPARE(log.events.first(), QStringLiteral("failedAfterChange"));
        QVERIFY2(log.events.last().startsWith("error:Error in Deletion:"), qPrintable(log.events.join(" / ")));
        QVERIFY(!cloudFiles().contains(p.key()));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::DOWNLOADED);
        QVERIFY(QFile::exists(p.downloaded()));
    }

    // A LOCAL package whose entry cannot be taken out of the library is not reported
    // deleted: the page hears the error, and the package stays.
    void deleteLocalWhoseEntryCannotBeRemoved()
    {
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createLocal(*handler, p);
        QVERIFY(QFileInfo(LibraryPaths::indexFile(Library::Firmware)).size() > 64);
        PageLog log(handler.get());
        // The index can be read but no longer written whole (as on a full disk).
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 64;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        handler->deleteFromCloud(p.key());
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(log.events.size(), 1);
        QVERIFY2(log.events.at(0).startsWith("error:Error in Deletion:"), qPrintable(log.events.join(" / ")));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QVERIFY(QFile::exists(p.created()));
    }

    // Refusals before any request.
    void refusals_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no suffix") << "High" << "Alpha_Alpha Spot_1" << true << "error:Error In Uploading:File already in exists";
        QTest::newRow("unknown key") << "High" << "Nope_N_1.TovrekFirmware" << true << "error:Error In Uploading:File already in exists";
        QTest::newRow("level Low upload") << "Low" << "*" << true << "error:Error In Uploading:You need High level permission to perform this action";
        QTest::newRow("level Low delete") << "Low" << "*" << false << "error:Error in Deletion:You need High level permission to perform this action";
        QTest::newRow("empty delete") << "High" << "" << false << "error:Error in Deletion:File already in exists";
        QTest::newRow("traversal path") << "High" << "traversal" << true << "error:Error In Uploading:Only a created package with its file can be uploaded";
    }
    void refusals()
    {
        QFETCH(QString, level);
        QFETCH(QString, key);
        QFETCH(bool, upload);
        QFETCH(QString, expected);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        if (key == "*")
            key = p.key();
        if (key == "traversal") {
            // An index entry whose path climbs out of the library.
            FwToken bad = FwFilehandler::getInstance()->getFwToken(p.key());
            bad.key = QStringLiteral("Evil_E_1.TovrekFirmware");
            bad.path = QStringLiteral("/../../E/1");
            QJsonObject index;
            QVERIFY(FileLoader::loadJsonObject(LibraryPaths::indexFile(Library::Firmware), index));
            QJsonObject files = index.value(QStringLiteral("firmwarefiles")).toObject();
            files.insert(bad.key, bad.toEntry());
            index.insert(QStringLiteral("firmwarefiles"), files);
            QVERIFY(FileLoader::writeJsonObject(LibraryPaths::indexFile(Library::Firmware), index));
            key = bad.key;
        }
        Controller::getInstance()->setAuthenticateLevel(level);
        PageLog log(handler.get());
        if (upload)
            handler->uploadFirmwareFile(key);
        else
            handler->deleteFromCloud(key);
        QCOMPARE(log.events, QStringList{expected});
        QCOMPARE(handler->state(), CloudAdminHandler::IDLE);
        QTest::qWait(100);
        QVERIFY(proxy.requests().isEmpty());
        QVERIFY(QFile::exists(p.created()));
    }

    // A registration whose library index cannot be read is refused before anything is
    // touched: the index cannot say whether the package file there is one it lists
    // (the page packs nothing over a package while the index is unreadable), so the
    // file stays.
    void creationTheIndexRefuses()
    {
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        QDir().mkpath(LibraryPaths::localRoot(Library::Firmware) + p.path());
        QFile file(p.created());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(p.bytes());
        file.close();
        // A folder where the index file belongs: it can be neither read nor written.
        const QString index = LibraryPaths::indexFile(Library::Firmware);
        const bool had = QFile::exists(index);
        QVERIFY(!had || QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        PageLog log(handler.get());
        handler->uploadToLocal(p.key(), QStringLiteral("Ann : first"), p.path(), QStringLiteral("0"),
                               QStringLiteral("Tovrek RDM"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("1"), true, false, {QStringLiteral("0101")});
        QVERIFY(QDir().rmdir(index));
        QVERIFY(!had || QFile::rename(index + ".kept", index));
        QCOMPARE(log.events, QStringList{"error:Error In Creation:The library index cannot be read; nothing was changed"});
        QVERIFY(QFile::exists(p.created()));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).key, QString());
        QVERIFY(QFile::remove(p.created()));
    }

    // A package name holding a tab, an escape, a line break or an invisible format
    // character is refused at creation with its reason, as an import of a file of such
    // a name is: the name becomes the package's key, which every list row and message
    // shows. The file the page packed for it is taken back out; nothing is registered.
    void creationRefusesNamesThatBreakTheLine_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tab") << "Alpha\tSpot" << "Alpha\\tSpot";
        QTest::newRow("escape") << "Alpha\x1b[2KSpot" << "Alpha\\x1b[2KSpot";
        QTest::newRow("line break") << "Alpha\nSpot" << "Alpha\\nSpot";
        QTest::newRow("direction override") << "Alpha\u202eSpot" << "Alpha\\u202eSpot";
    }
    void creationRefusesNamesThatBreakTheLine()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, shown);
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage(fixture);
        QDir().mkpath(LibraryPaths::localRoot(Library::Firmware) + p.path());
        QFile file(p.created());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(p.bytes());
        file.close();
        PageLog log(handler.get());
        handler->uploadToLocal(p.key(), QStringLiteral("Ann : first"), p.path(), QStringLiteral("0"),
                               QStringLiteral("Tovrek RDM"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("1"), true, false, {QStringLiteral("0101")});
        const QString shownKey = p.series + "_" + shown + "_" + p.version + ".TovrekFirmware";
        QCOMPARE(log.events, QStringList{"error:Error In Creation:" + shownKey
                                         + " was not created: its name holds a line break, tab or other control or "
                                           "invisible character. Rename it and create it again."});
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).key, QString());
        QVERIFY(!QFile::exists(p.created()));
    }

    // The user's package stays when its index cannot be read: registering its name
    // again is refused, and the package file is not taken out.
    void unreadableIndexKeepsThePackage()
    {
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createLocal(*handler, p);
        if (QTest::currentTestFailed())
            return;
        const QString index = LibraryPaths::indexFile(Library::Firmware);
        QFile indexFile(index);
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        const QByteArray kept = indexFile.readAll();
        indexFile.close();
        QVERIFY(FileLoader::writeBufToFile(index, kept.left(kept.size() / 2)));
        PageLog log(handler.get());
        handler->uploadToLocal(p.key(), QStringLiteral("Ann : again"), p.path(), QStringLiteral("0"),
                               QStringLiteral("Tovrek RDM"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("1"), true, false, {QStringLiteral("0101")});
        QVERIFY(FileLoader::writeBufToFile(index, kept));
        QFile package(p.created());
        QVERIFY(package.open(QIODevice::ReadOnly));
        QCOMPARE(package.readAll(), p.bytes());
        QCOMPARE(log.events, QStringList{"error:Error In Creation:The library index cannot be read; nothing was changed"});
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
    }

    // A second operation while one runs is refused; the first goes on.
    void oneOperationAtATime()
    {
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({});
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        handler->deleteFromCloud(p.key());
        QVERIFY(log.waitFor("uploadFinished"));
        QCOMPARE(log.events, (QStringList{"uploadStarted",
                                          "error:Error in Deletion:Another cloud operation is still running",
                                          "uploadFinished"}));
        QVERIFY(cloudFiles().contains(p.key()));
    }

    // Partial failures: what stays where, and the page always hears of it.
    void partialFailures_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");  // "list" or "package"
        QTest::addColumn<int>("localSource"); // -1: no entry
        QTest::addColumn<bool>("createdKept");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("head");
        QTest::addColumn<bool>("changed"); // the page hears failedAfterChange before the error
        QTest::addColumn<bool>("blobKept"); // the package blob is in the cloud afterwards
        // The list not updated: the package blob just made is taken back out, as no
        // reader would ever find it.
        QTest::newRow("list GET") << QByteArray("GET") << "list" << int(Enums::LOCAL) << true << false << "Error In Uploading" << false << false;
        QTest::newRow("list PUT") << QByteArray("PUT") << "list" << int(Enums::LOCAL) << true << false << "Error In Uploading" << false << false;
        QTest::newRow("package PUT") << QByteArray("PUT") << "package" << int(Enums::LOCAL) << true << false << "Error In Uploading" << false << false;
        // Not fetched back: the package made here stays usable until a sync brings the copy.
        QTest::newRow("fetch-back") << QByteArray("GET") << "package" << int(Enums::LOCAL) << true << true << "Error In Uploading/Downloading" << true << true;
    }
    void partialFailures()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(int, localSource);
        QFETCH(bool, createdKept);
        QFETCH(bool, listed);
        QFETCH(QString, head);
        QFETCH(bool, changed);
        QFETCH(bool, blobKept);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({});
        BlobFaultProxy::Rule rule;
        rule.method = method;
        rule.contains = target == "list" ? ListBlob.toUtf8() : QUrl::toPercentEncoding(p.key());
        proxy.addRule(rule);
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(log.waitFor("error"));
        QVERIFY2(log.events.last().startsWith("error:" + head + ":"), qPrintable(log.events.join(" / ")));
        // The message says why the service refused, not only that the transfer failed.
        QVERIFY2(log.events.last().contains(QStringLiteral(" failed: Cloud service busy")), qPrintable(log.events.last()));
        QVERIFY(!log.events.contains("uploadFinished"));
        QCOMPARE(log.events.count("failedAfterChange"), int(changed));
        if (changed)
            QCOMPARE(log.events.at(log.events.size() - 2), QStringLiteral("failedAfterChange"));
        QCOMPARE(handler->state(), CloudAdminHandler::IDLE);
        QCOMPARE(int(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource), localSource);
        QCOMPARE(QFile::exists(p.created()), createdKept);
        QCOMPARE(cloudFiles().contains(p.key()), listed);
        int status = 0;
        m_emulator.getBlob(Container, p.blob(), &status);
        QCOMPARE(status, blobKept ? 200 : 404);
        if (target == "list")
            QVERIFY2(log.events.last().endsWith("\nThe uploaded file was taken back out of the cloud."), qPrintable(log.events.last()));
        QVERIFY(QDir(LibraryPaths::dataFolder()).entryList({"FirmwareEntries*.json"}, QDir::Files).isEmpty());
    }

    // The list cannot be read after the package blob was written: what becomes of that
    // blob, told as it happened. Only the blob as this upload wrote it is taken back out:
    // one another administrator wrote since, or one this upload wrote over, stays.
    void unlistedPackage_data()
    {
        QTest::addColumn<bool>("existed");     // a blob of the key was there before the upload
        QTest::addColumn<bool>("otherWrites"); // another administrator writes it after us
        QTest::addColumn<bool>("deleteFails");
        QTest::addColumn<QByteArray>("blobAfter"); // empty: gone; "ours", "theirs"
        QTest::addColumn<QString>("outcome");
        QTest::newRow("taken back") << false << false << false << QByteArray() << "The uploaded file was taken back out of the cloud.";
        QTest::newRow("removal refused") << false << false << true << QByteArray("ours")
                                         << "The uploaded file stays in the cloud, listed nowhere; it could not be taken back out: "
                                            "delete failed: ";
        QTest::newRow("written meanwhile by another") << false << true << false << QByteArray("theirs")
                                                      << "The uploaded file was meanwhile written anew in the cloud by "
                                                         "someone else and was left as it is.";
        QTest::newRow("written over") << true << false << false << QByteArray("ours")
                                      << "The file in the cloud holds this upload, but the cloud list was not updated for it.";
    }
    void unlistedPackage()
    {
        QFETCH(bool, existed);
        QFETCH(bool, otherWrites);
        QFETCH(bool, deleteFails);
        QFETCH(QByteArray, blobAfter);
        QFETCH(QString, outcome);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({});
        if (existed)
            QVERIFY(m_emulator.putBlob(Container, p.blob(), "earlier"));
        const QByteArray theirs = "another administrator's " + p.bytes();
        proxy.addRule({"HEAD", ListBlob.toUtf8(), 1, BlobFaultProxy::Fault::Hold});
        BlobFaultProxy::Rule refused{"GET", ListBlob.toUtf8()};
        refused.status = 403;
        refused.errorCode = "AuthorizationFailure";
        proxy.addRule(refused);
        if (deleteFails) {
            BlobFaultProxy::Rule refusedDelete{"DELETE", QUrl::toPercentEncoding(p.key())};
            refusedDelete.status = 403;
            refusedDelete.errorCode = "AuthorizationFailure";
            proxy.addRule(refusedDelete);
        }
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        if (otherWrites)
            QVERIFY(m_emulator.putBlob(Container, p.blob(), theirs));
        proxy.release();
        QVERIFY(log.waitFor("error"));
        QVERIFY2(log.events.last().startsWith("error:Error In Uploading:"), qPrintable(log.events.join(" / ")));
        QVERIFY2(log.events.last().contains("\n" + outcome), qPrintable(log.events.last()));
        QVERIFY(!log.events.contains("failedAfterChange"));
        QCOMPARE(handler->state(), CloudAdminHandler::IDLE);
        int status = 0;
        const QByteArray after = m_emulator.getBlob(Container, p.blob(), &status);
        if (blobAfter.isEmpty())
            QCOMPARE(status, 404);
        else
            QCOMPARE(after, blobAfter == "ours" ? p.bytes() : theirs);
        QVERIFY(cloudFiles().isEmpty());
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QVERIFY(QFile::exists(p.created()));
    }

    // Another administrator writes a package of the same key while ours goes up (a new
    // key, or one whose blob we replace): theirs is kept, ours is not written over it,
    // the list does not name ours, and the page hears why.
    void packageWrittenMeanwhile_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("new key") << false;
        QTest::newRow("replacing") << true;
    }
    void packageWrittenMeanwhile()
    {
        QFETCH(bool, existed);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({});
        if (existed)
            QVERIFY(m_emulator.putBlob(Container, p.blob(), "earlier"));
        proxy.addRule({"PUT", QUrl::toPercentEncoding(p.key()), 1, BlobFaultProxy::Fault::Hold});
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        const QByteArray theirs = "another administrator's " + p.bytes();
        QVERIFY(m_emulator.putBlob(Container, p.blob(), theirs));
        proxy.release();
        QVERIFY(log.waitFor("error") || log.waitFor("uploadFinished"));
        QCOMPARE(log.events, (QStringList{"uploadStarted", "error:Error In Uploading:The package was changed in the cloud "
                                                           "by someone else meanwhile; theirs is kept and this one was not "
                                                           "uploaded. Please sync and try again"}));
        QCOMPARE(m_emulator.getBlob(Container, p.blob()), theirs);
        QVERIFY(!cloudFiles().contains(p.key()));
        QCOMPARE(handler->state(), CloudAdminHandler::IDLE);
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QVERIFY(QFile::exists(p.created()));
    }

    // Another administrator writes the package's key after this upload wrote it and
    // before it is fetched back (before the fetch looks at the blob, or between that
    // look and its bytes), or an answer on the way brings bytes of another version than
    // the one asked for: that package is never fetched or recorded as this upload's;
    // the page hears so, and the package made here stays with its LOCAL entry.
    void fetchedBackCopyWrittenMeanwhile_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("nth");
        QTest::addColumn<bool>("answered"); // the request is answered on the way with another version, else held
        // The upload's own look at the blob is the first HEAD of its key.
        QTest::newRow("before the look") << QByteArray("HEAD") << 2 << false;
        QTest::newRow("between look and bytes") << QByteArray("GET") << 1 << false;
        QTest::newRow("another version answered") << QByteArray("GET") << 1 << true;
    }
    void fetchedBackCopyWrittenMeanwhile()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, nth);
        QFETCH(bool, answered);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({});
        // As long as this upload's package, so that only its version tells it apart.
        const QByteArray theirs = QByteArray(p.bytes().size(), 't');
        if (answered) {
            BlobFaultProxy::Rule other{method, QUrl::toPercentEncoding(p.key()), nth, BlobFaultProxy::Fault::Answer, 200, {}};
            other.headers = "x-ms-request-id: 1\r\nETag: \"0x8DCOTHERVERSION\"\r\n";
            other.body = theirs;
            proxy.addRule(other);
        } else {
            proxy.addRule({method, QUrl::toPercentEncoding(p.key()), nth, BlobFaultProxy::Fault::Hold});
        }
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        if (!answered) {
            QTRY_COMPARE_WITH_TIMEOUT(proxy.heldCount(), 1, 60000);
            QVERIFY(m_emulator.putBlob(Container, p.blob(), theirs));
            proxy.release();
        }
        QVERIFY(log.waitFor("error") || log.waitFor("uploadFinished"));
        QTRY_COMPARE_WITH_TIMEOUT(handler->state(), CloudAdminHandler::IDLE, 60000);
        QCOMPARE(log.events, (QStringList{"uploadStarted", "failedAfterChange",
                                          "error:Error In Uploading/Downloading:The file in the cloud was written anew "
                                          "by someone else after this upload; theirs was not fetched back as this "
                                          "upload's. The cloud list names this upload; please sync and check the "
                                          "package"}));
        QCOMPARE(m_emulator.getBlob(Container, p.blob()), answered ? p.bytes() : theirs);
        QVERIFY(!QFile::exists(p.downloaded()));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QVERIFY(QFile::exists(p.created()));
    }

    // The package is uploaded, listed and fetched back, but the library cannot record
    // the fetched copy: the page hears that, naming the package, never "Uploaded"; the
    // package made here stays with its entry.
    void uploadWhoseFetchedCopyCannotBeRecorded()
    {
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({});
        proxy.addRule({"GET", QUrl::toPercentEncoding(p.key()), 0, BlobFaultProxy::Fault::Hold});
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        releaseWithIndexBlocked(proxy, *handler, log, "uploadFinished");
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(log.events, (QStringList{"uploadStarted", "failedAfterChange", "error:Error In Uploading:" + p.key()
                                              + " was uploaded, but the library could not record the copy fetched "
                                                "back; the package made here is kept"}));
        QVERIFY(cloudFiles().contains(p.key()));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QCOMPARE(QFile::exists(p.created()), true);
    }

    // No connection string is stored and the cloud account document could not be
    // fetched: the upload the administrator asks for fails, and the page says why
    // (the account document's failure), not only that no connection string is stored.
    void uploadWithoutAccountTellsWhy()
    {
        BlobEmulator::storeConnectionString(QString());
        auto restore = qScopeGuard([&] { BlobEmulator::storeConnectionString(m_emulator.connectionString()); });
        // The emulator's library container holds no account document.
        CloudCredential credential(m_emulator.endpoint(), CloudCredential::Timings{});
        QSignalSpy credentialError(&credential, &CloudCredential::error);
        credential.start(true);
        QVERIFY(credentialError.wait(60000));
        const QString why = credentialError.first().first().toString();
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createLocal(*handler, p);
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(log.waitFor("error"));
        QCOMPARE(log.events, (QStringList{"uploadStarted", "error:Error In Uploading:The cloud transfer failed: upload "
                                                           "failed: no usable connection string is stored; the cloud "
                                                           "account could not be fetched: " + why}));
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QVERIFY(QFile::exists(p.created()));
    }

    // A missing list stops the upload with the page told; nothing local is lost.
    void missingList()
    {
        auto handler = handlerAt(m_emulator.endpoint());
        CloudManifest::Values manifest = CloudManifest::current();
        manifest.firmwareEntriesName = QStringLiteral("NoSuchList.json");
        CloudManifest::store(manifest);
        const Package p = nextPackage();
        createLocal(*handler, p);
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(log.waitFor("error"));
        manifest.firmwareEntriesName = ListBlob;
        CloudManifest::store(manifest);
        // The package blob no list names is taken back out, and the page hears so.
        QCOMPARE(log.events, (QStringList{"uploadStarted", "error:Error In Uploading/Downloading:Blob doesn't exists\n"
                                                           "The uploaded file was taken back out of the cloud."}));
        int status = 0;
        m_emulator.getBlob(Container, p.blob(), &status);
        QCOMPARE(status, 404);
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QVERIFY(QFile::exists(p.created()));
    }

    // Another administrator writes the list between our read and our write: both
    // entries survive. When the list keeps changing, the third refusal ends in error.
    void concurrentAdministrator_data()
    {
        QTest::addColumn<int>("interferences");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("once") << 1 << true;
        QTest::newRow("twice") << 2 << true;
        QTest::newRow("every time") << 3 << false;
    }
    void concurrentAdministrator()
    {
        QFETCH(int, interferences);
        QFETCH(bool, succeeds);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({});
        const BlobFaultProxy::Rule holdListWrite{"PUT", ListBlob.toUtf8(), 1, BlobFaultProxy::Fault::Hold};
        proxy.addRule(holdListWrite);
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QStringList others;
        for (int i = 1; i <= interferences; ++i) {
            QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
            const QString other = QStringLiteral("Other_A%1_1.TovrekFirmware").arg(i);
            others << other;
            QJsonObject files = cloudFiles();
            files.insert(other, QStringLiteral("/Other/A%1/1|x|0|Tovrek RDM|1|0|0|0|1|0x0001").arg(i));
            putList(files);
            proxy.clearRules();
            if (i < interferences)
                proxy.addRule(holdListWrite);
            proxy.release();
        }
        QVERIFY(log.waitFor(succeeds ? "uploadFinished" : "error"));
        const QJsonObject after = cloudFiles();
        for (const QString &other : std::as_const(others))
            QVERIFY(after.contains(other));
        QCOMPARE(after.contains(p.key()), succeeds);
        if (!succeeds) {
            QCOMPARE(log.events.last(), QStringLiteral("error:Error In Uploading:The cloud list kept changing during the update; please try again\n"
                                                       "The uploaded file was taken back out of the cloud."));
            int status = 0;
            m_emulator.getBlob(Container, p.blob(), &status);
            QCOMPARE(status, 404);
            QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        }
    }

    // An answer that names no version (no ETag) leaves nothing to keep a later step to:
    // nothing is written over on its strength, and the page hears what was done and
    // what was not, never "Uploaded".
    void answersWithoutVersion_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");     // "list" or "package"
        QTest::addColumn<bool>("existed");       // a blob of the key was there before the upload
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QByteArray>("blobAfter"); // empty: gone
        // The package blob there is looked at without a version to write over: it stays.
        QTest::newRow("package looked at") << QByteArray("HEAD") << "package" << true
            << QStringList{"uploadStarted", "error:Error In Uploading:The cloud transfer failed: upload failed: the "
                                            "cloud did not identify the file it holds there, so it was not written over"}
            << false << QByteArray("earlier");
        // The list read names no version: written on it, it could drop another
        // administrator's entry written meanwhile. It is not written, and the package
        // no list names is taken back out.
        QTest::newRow("list read") << QByteArray("GET") << "list" << false
            << QStringList{"uploadStarted", "error:Error In Uploading:The cloud did not identify the version of the list "
                                            "it sent, so the list was not updated\nThe uploaded file was taken back out "
                                            "of the cloud."}
            << false << QByteArray();
        // Written and listed, but what was written cannot be told from what anyone else
        // wrote: nothing is fetched back as this upload's, the package made here stays.
        QTest::newRow("package written") << QByteArray("PUT") << "package" << false
            << QStringList{"uploadStarted", "failedAfterChange",
                           "error:Error In Uploading/Downloading:The uploaded file could not be fetched back: the cloud "
                           "did not identify what this upload wrote"}
            << true << QByteArray("ours");
    }
    void answersWithoutVersion()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(bool, existed);
        QFETCH(QStringList, events);
        QFETCH(bool, listed);
        QFETCH(QByteArray, blobAfter);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        putList({{OtherKey, OtherEntry}});
        if (existed)
            QVERIFY(m_emulator.putBlob(Container, p.blob(), "earlier"));
        proxy.addRule({method, target == "list" ? ListBlob.toUtf8() : QUrl::toPercentEncoding(p.key()), 0,
                       BlobFaultProxy::Fault::NoEtag});
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(log.waitFor("error") || log.waitFor("uploadFinished"));
        QTRY_COMPARE_WITH_TIMEOUT(handler->state(), CloudAdminHandler::IDLE, 60000);
        QCOMPARE(log.events, events);
        const QJsonObject files = cloudFiles();
        QCOMPARE(files.contains(p.key()), listed);
        QVERIFY(files.contains(OtherKey));
        int status = 0;
        const QByteArray after = m_emulator.getBlob(Container, p.blob(), &status);
        if (blobAfter.isEmpty())
            QCOMPARE(status, 404);
        else
            QCOMPARE(after, blobAfter == "ours" ? p.bytes() : blobAfter);
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::LOCAL);
        QVERIFY(QFile::exists(p.created()));
        QVERIFY(!QFile::exists(p.downloaded()));
    }

    // A delete whose list read names no version writes no list and deletes nothing:
    // the package stays listed, in the cloud and in the library, and the page hears why.
    void deleteOnListWithoutVersion()
    {
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createAndUpload(*handler, p, {{OtherKey, OtherEntry}});
        if (QTest::currentTestFailed())
            return;
        proxy.addRule({"GET", ListBlob.toUtf8(), 0, BlobFaultProxy::Fault::NoEtag});
        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        QVERIFY(log.waitFor("error") || log.waitFor("deleteFinished"));
        QTRY_COMPARE_WITH_TIMEOUT(handler->state(), CloudAdminHandler::IDLE, 60000);
        QCOMPARE(log.events, QStringList{"error:Error in Deletion:The cloud did not identify the version of the list it "
                                         "sent, so the list was not updated"});
        QVERIFY(cloudFiles().contains(p.key()));
        QCOMPARE(m_emulator.getBlob(Container, p.blob()), p.bytes());
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(p.key()).fileSource, Enums::DOWNLOADED);
        QVERIFY(QFile::exists(p.downloaded()));
    }

    // A list without the member gains it as an object, never null.
    void listWithoutMember()
    {
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createLocal(*handler, p);
        QVERIFY(m_emulator.putBlob(Container, ListBlob, "{\"Last-Modified\":\"x\"}"));
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(log.waitFor("uploadFinished"));
        const QJsonObject doc = QJsonDocument::fromJson(m_emulator.getBlob(Container, ListBlob)).object();
        QVERIFY(doc.value(QStringLiteral("firmwarefiles")).isObject());
        QVERIFY(doc.value(QStringLiteral("firmwarefiles")).toObject().contains(p.key()));
        QVERIFY(QDateTime::fromString(doc.value(QStringLiteral("Last-Modified")).toString(), Qt::TextDate).isValid());
    }

    // A manifest base path given with a closing "/" names the same folder: the upload
    // puts the package where the sync and the other administrators find it, and the
    // delete takes it from there.
    void basePathWithClosingSlash()
    {
        CloudManifest::Values manifest = CloudManifest::current();
        manifest.firmwareBasePath = Base + "/";
        CloudManifest::store(manifest);
        const auto restore = qScopeGuard([manifest]() mutable {
            manifest.firmwareBasePath = Base;
            CloudManifest::store(manifest);
        });
        auto handler = handlerAt(m_emulator.endpoint());
        const Package p = nextPackage();
        createAndUpload(*handler, p, {{OtherKey, OtherEntry}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_emulator.getBlob(Container, p.blob()), p.bytes());
        PageLog log(handler.get());
        handler->deleteFromCloud(p.key());
        QVERIFY(log.waitFor("deleteFinished") || log.waitFor("error"));
        QCOMPARE(log.events, QStringList{"deleteFinished"});
        int status = 0;
        m_emulator.getBlob(Container, p.blob(), &status);
        QCOMPARE(status, 404);
    }

    // Names the cloud hands over (the manifest's list name and base path) and the error
    // code its service answers with never break the line they are logged or shown on: a
    // character that would (a line separator, a direction override, an escape) is shown
    // escaped in the page's outcome texts and in every log line of an upload and delete.
    void cloudTextsStayOnOneLine_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QByteArray>("errorCode"); // the service's code on the package PUT; empty: no fault
        QTest::addColumn<QString>("error");        // the page's error; empty: upload and delete finish
        QTest::newRow("list name with a line separator") << QString("FirmwareEntries\u2028OK_v220.json") << Base
                                                         << QByteArray() << QString();
        QTest::newRow("base path with a direction override") << ListBlob << QString("Firm\u202Ewares") << QByteArray()
                                                             << QString();
        QTest::newRow("service error code with an escape")
            << ListBlob << Base << QByteArray("Blob\x1b[2KUploaded")
            << "error:Error In Uploading:The cloud transfer failed: upload failed: HTTP 409 Blob\\x1b[2KUploaded";
    }
    void cloudTextsStayOnOneLine()
    {
        QFETCH(QString, listName);
        QFETCH(QString, basePath);
        QFETCH(QByteArray, errorCode);
        QFETCH(QString, error);
        TestLog::start();
        const qint64 mark = TestLog::mark();
        CloudManifest::Values manifest = CloudManifest::current();
        manifest.firmwareEntriesName = listName;
        manifest.firmwareBasePath = basePath;
        CloudManifest::store(manifest);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto handler = handlerAt(through(proxy));
        const Package p = nextPackage();
        createLocal(*handler, p);
        QVERIFY(m_emulator.putBlob(Container, listName, QJsonDocument(listDocument({})).toJson()));
        if (!errorCode.isEmpty())
            proxy.addRule({"PUT", QUrl::toPercentEncoding(p.key()), 0, BlobFaultProxy::Fault::Answer, 409, errorCode});
        PageLog log(handler.get());
        handler->uploadFirmwareFile(p.key());
        QVERIFY(log.waitFor("uploadFinished") || log.waitFor("error"));
        QTRY_COMPARE_WITH_TIMEOUT(handler->state(), CloudAdminHandler::IDLE, 60000);
        if (error.isEmpty()) {
            QCOMPARE(log.events, (QStringList{"uploadStarted", "uploadFinished"}));
            handler->deleteFromCloud(p.key());
            QVERIFY(log.waitFor("deleteFinished") || log.waitFor("error"));
            QCOMPARE(log.events, (QStringList{"uploadStarted", "uploadFinished", "deleteFinished"}));
        } else {
            QCOMPARE(log.events, (QStringList{"uploadStarted", error}));
        }
        manifest.firmwareEntriesName = ListBlob;
        manifest.firmwareBasePath = Base;
        CloudManifest::store(manifest);
        const QString written = QString::fromUtf8(TestLog::since(mark));
        QVERIFY2(written.contains(p.key()), qPrintable(written));
        for (const QString &line : written.split('\n')) {
            QVERIFY2(std::none_of(line.cbegin(), line.cend(), [](QChar c) {
                         return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                             || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
                     }),
                     qPrintable(line));
        }
    }

    void cleanupTestCase() { m_emulator.stop(); }
};

} // namespace tst_FWcloudHandler

using tst_FWcloudHandler::TestFWcloudHandler;
QTEST_MAIN(TestFWcloudHandler)
#include "tst_FWcloudHandler.moc"
