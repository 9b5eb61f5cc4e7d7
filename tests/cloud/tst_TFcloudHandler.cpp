#include <QtTest>

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "TestEnvironment.h"
#include "BlobEmulator.h"
#include "BlobFaultProxy.h"
#include "TestLog.h"
#include "main/ProgramClose.h"
#include "main/Controller.h"
#include "cloud/CloudManifest.h"
#include "cloud/DownloaderPrivate.h"
#include "cloud/TFcloudHandler.h"
#include "utility/LibraryPaths.h"
#include "library/FolderReads.h"
#include "library/TfFilehandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_TFcloudHandler {

namespace {
const QString Container = QStringLiteral("orbanis");
const QString ListBlob = QStringLiteral("FixtureEntries_tf.json");
const QString Base = QStringLiteral("Fixtures");
const QString IndexUnreadable = QStringLiteral("The library index cannot be read; nothing was changed");
using Library = LibraryPaths::Library;

QString localRoot() { return LibraryPaths::localRoot(Library::Fixture); }
QString downloadRoot() { return LibraryPaths::downloadedRoot(Library::Fixture); }

struct PageLog : QObject {
    QStringList events;
    explicit PageLog(TFcloudHandler *h)
    {
        connect(h, &TFcloudHandler::uploadStarted, this, [this] { events << "uploadStarted"; });
        connect(h, &TFcloudHandler::uploadFinished, this, [this] { events << "uploadFinished"; });
        connect(h, &TFcloudHandler::localUpdateFinished, this,
                [this](QString s, QString f, QString v) { events << "local:" + s + "/" + f + "/" + v; });
        connect(h, &TFcloudHandler::deleteFinished, this, [this] { events << "deleteFinished"; });
        connect(h, &TFcloudHandler::failedAfterChange, this, [this] { events << "failedAfterChange"; });
        connect(h, &TFcloudHandler::error, this, [this](QString head, QString msg) { events << "error:" + head + ":" + msg; });
    }
    bool waitForEnd()
    {
        return QTest::qWaitFor([&] {
            return std::any_of(events.cbegin(), events.cend(), [](const QString &e) {
                return e == "uploadFinished" || e == "deleteFinished" || e.startsWith("error");
            });
        }, 60000);
    }
};

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return path;
}
}

class TestTFcloudHandler : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    QTemporaryDir m_chosen;

    QJsonObject cloudList() { return QJsonDocument::fromJson(m_emulator.getBlob(Container, ListBlob)).object(); }
    std::unique_ptr<TFcloudHandler> handler()
    {
        return std::make_unique<TFcloudHandler>(m_emulator.endpoint(), BlobTransferLimits(), BlobTransferTimings{5000});
    }
    // A file the library and the cloud hold as DOWNLOADED.
    void seedDownloaded(const QString &key, const QString &path, QJsonObject &list)
    {
        FixToken token = FixToken::kindOf(key) == FixToken::Kind::MappingFile
            ? TfFilehandler::mappingTokenFromEntry(key + "|2") : FixToken::fromEntry(key, path + "|2||0|0|0");
        token.fileSource = Enums::DOWNLOADED;
        QCOMPARE(TfFilehandler::getInstance()->addToEntry(key, token), int(TfFilehandler::Written));
        QVERIFY(!writeFile(downloadRoot() + path + "/" + key, key.toUtf8()).isEmpty());
        QVERIFY(m_emulator.putBlob(Container, Base + path + "/" + key, key.toUtf8()));
        if (FixToken::kindOf(key) == FixToken::Kind::MappingFile) {
            list.insert(QStringLiteral("parametermappingfile"), key + "|1");
        } else {
            QJsonObject files = list.value(QStringLiteral("fixturefiles")).toObject();
            files.insert(key, path + "|1||0|0|0");
            list.insert(QStringLiteral("fixturefiles"), files);
        }
    }
    void putList(const QJsonObject &list) { QVERIFY(m_emulator.putBlob(Container, ListBlob, QJsonDocument(list).toJson())); }
    int blobStatus(const QString &blob)
    {
        int status = 0;
        m_emulator.getBlob(Container, blob, &status);
        return status;
    }

private slots:
    void initTestCase()
    {
        QString whyNot;
        if (!m_emulator.start(&whyNot))
            QSKIP(qPrintable(QStringLiteral("The blob emulator cannot start here: ") + whyNot));
        BlobEmulator::storeConnectionString(m_emulator.connectionString());
        CloudManifest::Values manifest;
        manifest.fixtureEntriesName = ListBlob;
        manifest.fixtureBasePath = Base;
        CloudManifest::store(manifest);
        QDir().mkpath(LibraryPaths::indexFolder());
        Controller::getInstance()->setAuthenticate(true);
        Controller::getInstance()->setAuthenticateLevel(QStringLiteral("High"));
    }

    // Taking a chosen file in, as a file URL: names from the file name, facts from its XML.
    void localRegistration_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("createdAt");
        QTest::newRow("fixture") << "Tovrek Fixture" << "Alpha Spot_1.2.TovrekFixture" << "local:Alpha/Alpha Spot/1.2"
                                 << "/Alpha/Alpha Spot/Alpha Spot_1.2.TovrekFixture";
        QTest::newRow("mapping") << "Memory Mapping" << "Desk Map 3.xml"
                                 << "local:SYSTEM/Tovrek Parameter Mapping/Tovrek Parameter Mapping_3" << "/Desk Map 3.xml";
        QTest::newRow("no version") << "Tovrek Fixture" << "Lonely.TovrekFixture" << "error:Error In Creation:Package Creation Error" << "";
        // A file name that would break the line it is shown on is refused with its
        // reason, as an import of such a file is: it becomes the package's key.
        const QString refused = " was not created: its name holds a line break, tab or other control or invisible "
                                "character. Rename it and create it again.";
        QTest::newRow("tab") << "Tovrek Fixture" << "Tab\tSpot_1.0.TovrekFixture"
                             << "error:Error In Creation:Tab\\tSpot_1.0.TovrekFixture" + refused << "";
        QTest::newRow("escape") << "Tovrek Fixture" << "Esc Spot_1.0\x1b[2K.TovrekFixture"
                                << "error:Error In Creation:Esc Spot_1.0\\x1b[2K.TovrekFixture" + refused << "";
        QTest::newRow("mapping with a tab") << "Memory Mapping" << "Desk\tMap 4.xml"
                                            << "error:Error In Creation:Desk\\tMap 4.xml" + refused << "";
    }
    void localRegistration()
    {
        QFETCH(QString, type);
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        QFETCH(QString, createdAt);
        const QString source = writeFile(m_chosen.filePath(fileName),
                                         "<Root><K7Model RDMDeviceModelID=\"258\"/><Feature NFCRecord=\"7\"/></Root>");
        auto h = handler();
        PageLog log(h.get());
        h->uploadToLocal(type, QUrl::fromLocalFile(source).toString());
        QCOMPARE(log.events, QStringList{expected});
        if (createdAt.isEmpty()) {
            QVERIFY(TfFilehandler::getInstance()->getFixToken(fileName).key.isEmpty());
            return;
        }
        QVERIFY(QFile::exists(localRoot() + createdAt));
        const FixToken token = TfFilehandler::getInstance()->getFixToken(fileName);
        QCOMPARE(token.fileSource, qint32(Enums::LOCAL));
        if (type == "Tovrek Fixture") {
            QCOMPARE(token.deviceModelID, QStringLiteral("0X0102"));
            QCOMPARE(token.hasNfcRecord, 1u);
            QCOMPARE(token.hasRdmPid, 0u);
        }
    }

    // A fixture file whose device model facts cannot be read is still taken in (the
    // facts are optional), but the page hears, after the creation, that the package
    // carries none and why; a well-formed file without the facts says nothing more.
    void unreadFactsAreSaid_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("why");
        const QByteArray facts = "<K7Model RDMDeviceModelID=\"258\"/><Feature RDMPID=\"5\"/>";
        QTest::newRow("document type declaration")
            << "<!DOCTYPE r [<!ENTITY a \"x\">]>\n<Root>" + facts + "</Root>"
            << QStringLiteral("document type declarations are not accepted");
        QByteArray wide = "<Root a0='u'";
        for (int i = 1; i < 5000; ++i)
            wide += " a" + QByteArray::number(i) + "='u'";
        QTest::newRow("5000 attributes") << wide + ">" + facts + "</Root>" << QStringLiteral("attributes");
        QTest::newRow("cut off after its flags") << QByteArray("<Root><Feature RDMPID=\"5\"/><K7Model RDMDevice")
                                                << QStringLiteral("line 1");
        QTest::newRow("not XML") << QByteArray("\0\0\0\x10\0/\0a\0.\0x", 12) << QStringLiteral("line 1");
        QTest::newRow("well-formed without facts") << QByteArray("<Root/>") << QString();
    }
    void unreadFactsAreSaid()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        const QString version = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString fileName = "Delta Spot_" + version + ".TovrekFixture";
        const QString source = writeFile(m_chosen.filePath(fileName), content);
        auto h = handler();
        PageLog log(h.get());
        h->uploadToLocal(QStringLiteral("Tovrek Fixture"), source);
        QCOMPARE(log.events.value(0), "local:Delta/Delta Spot/" + version);
        const FixToken token = TfFilehandler::getInstance()->getFixToken(fileName);
        QCOMPARE(token.fileSource, qint32(Enums::LOCAL));
        QCOMPARE(token.deviceModelID, QString());
        QCOMPARE(token.hasRdmPid, 0u);
        if (why.isEmpty()) {
            QCOMPARE(log.events.size(), 1);
            return;
        }
        QCOMPARE(log.events.size(), 2);
        const QString said = log.events.value(1);
        QVERIFY2(said.startsWith("error:Package Created:"), qPrintable(said));
        QVERIFY2(said.contains(fileName) && said.contains(why), qPrintable(said));
    }

    // A chosen file the library index does not take is no creation: the page hears it
    // failed and the copy does not stay in the library without its entry.
    void creationTheIndexRefuses_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("createdAt");
        QTest::newRow("fixture") << "Tovrek Fixture" << "Zeta Spot_2.0.TovrekFixture" << "/Zeta/Zeta Spot/Zeta Spot_2.0.TovrekFixture";
        QTest::newRow("mapping") << "Memory Mapping" << "Zeta Map 2.xml" << "/Zeta Map 2.xml";
    }
    void creationTheIndexRefuses()
    {
        QFETCH(QString, type);
        QFETCH(QString, fileName);
        QFETCH(QString, createdAt);
        const QString source = writeFile(m_chosen.filePath(fileName), "<Root/>");
        // A folder where the index file belongs: it can be neither read nor written.
        const QString index = LibraryPaths::indexFile(Library::Fixture);
        const bool had = QFile::exists(index);
        QVERIFY(!had || QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        auto h = handler();
        PageLog log(h.get());
        h->uploadToLocal(type, source);
        QVERIFY(QDir().rmdir(index));
        QVERIFY(!had || QFile::rename(index + ".kept", index));
        QCOMPARE(log.events, QStringList{"error:Error In Creation:" + IndexUnreadable});
        QVERIFY(!QFile::exists(localRoot() + createdAt));
        QVERIFY(TfFilehandler::getInstance()->getFixToken(fileName).key.isEmpty());
    }

    // The user's package stays as it is when the index that lists it cannot be read:
    // taking the same file name in again is refused, never copied over it.
    void unreadableIndexReplacesNothing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("createdAt");
        QTest::newRow("fixture") << "Tovrek Fixture" << "Kappa Spot_3.1.TovrekFixture"
                                 << "/Kappa/Kappa Spot/Kappa Spot_3.1.TovrekFixture";
        QTest::newRow("mapping") << "Memory Mapping" << "Kappa Map 4.xml" << "/Kappa Map 4.xml";
    }
    void unreadableIndexReplacesNothing()
    {
        QFETCH(QString, type);
        QFETCH(QString, fileName);
        QFETCH(QString, createdAt);
        auto h = handler();
        {
            PageLog log(h.get());
            h->uploadToLocal(type, writeFile(m_chosen.filePath("mine/" + fileName), "<Root><Mine/></Root>"));
            QCOMPARE(log.events.size(), 1);
            QVERIFY2(log.events.first().startsWith("local:"), qPrintable(log.events.first()));
        }
        const QString index = LibraryPaths::indexFile(Library::Fixture);
        QFile indexFile(index);
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        const QByteArray kept = indexFile.readAll();
        indexFile.close();
        QVERIFY(writeFile(index, kept.left(kept.size() / 2)) == index);
        PageLog log(h.get());
        h->uploadToLocal(type, writeFile(m_chosen.filePath("theirs/" + fileName), "<Root><Theirs/></Root>"));
        QVERIFY(writeFile(index, kept) == index);
        QFile package(localRoot() + createdAt);
        QVERIFY(package.open(QIODevice::ReadOnly));
        QCOMPARE(package.readAll(), QByteArray("<Root><Mine/></Root>"));
        QCOMPARE(log.events, QStringList{"error:Error In Creation:" + IndexUnreadable});
        QCOMPARE(TfFilehandler::getInstance()->getFixToken(fileName).fileSource, qint32(Enums::LOCAL));
    }

    // A new version replaces the cloud copy of exactly its fixture: "Alpha Spot Pro"
    // stays, the old "Alpha Spot" leaves list, cloud and library; another created
    // version in the same folder is kept.
    void supersedesExactFixture()
    {
        QJsonObject list;
        list.insert(QStringLiteral("Last-Modified"), QStringLiteral("x"));
        seedDownloaded(QStringLiteral("Beta Spot Pro_1.0.TovrekFixture"), QStringLiteral("/Beta/Beta Spot Pro"), list);
        seedDownloaded(QStringLiteral("Beta Spot_1.2.TovrekFixture"), QStringLiteral("/Beta/Beta Spot"), list);
        putList(list);
        auto h = handler();
        for (const char *version : {"1.3", "1.4"}) {
            PageLog log(h.get());
            h->uploadToLocal(QStringLiteral("Tovrek Fixture"),
                             writeFile(m_chosen.filePath(QStringLiteral("Beta Spot_%1.TovrekFixture").arg(QLatin1String(version))), "<Root/>"));
            QCOMPARE(log.events.size(), 1);
        }
        PageLog log(h.get());
        h->uploadFixtureFile(QStringLiteral("Beta Spot_1.3.TovrekFixture"));
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events, (QStringList{"uploadStarted", "uploadFinished"}));
        const QJsonObject files = cloudList().value(QStringLiteral("fixturefiles")).toObject();
        QCOMPARE(files.keys(), (QStringList{"Beta Spot Pro_1.0.TovrekFixture", "Beta Spot_1.3.TovrekFixture"}));
        QCOMPARE(blobStatus(Base + "/Beta/Beta Spot/Beta Spot_1.2.TovrekFixture"), 404);
        QCOMPARE(blobStatus(Base + "/Beta/Beta Spot Pro/Beta Spot Pro_1.0.TovrekFixture"), 200);
        QCOMPARE(blobStatus(Base + "/Beta/Beta Spot/Beta Spot_1.3.TovrekFixture"), 200);
        TfFilehandler *library = TfFilehandler::getInstance();
        QVERIFY(library->getFixToken(QStringLiteral("Beta Spot_1.2.TovrekFixture")).key.isEmpty());
        QCOMPARE(library->getFixToken(QStringLiteral("Beta Spot Pro_1.0.TovrekFixture")).fileSource, qint32(Enums::DOWNLOADED));
        QCOMPARE(library->getFixToken(QStringLiteral("Beta Spot_1.3.TovrekFixture")).fileSource, qint32(Enums::DOWNLOADED));
        QVERIFY(QFile::exists(downloadRoot() + "/Beta/Beta Spot/Beta Spot_1.3.TovrekFixture"));
        QVERIFY(!QFile::exists(localRoot() + "/Beta/Beta Spot/Beta Spot_1.3.TovrekFixture"));
        QVERIFY(QFile::exists(localRoot() + "/Beta/Beta Spot/Beta Spot_1.4.TovrekFixture"));
    }

    // The new version is up, listed and in the library, but the blob it replaces cannot
    // be deleted: the page hears which one, never "Uploaded", and reloads its lists first.
    void supersededBlobNotDeleted()
    {
        QJsonObject list;
        list.insert(QStringLiteral("Last-Modified"), QStringLiteral("x"));
        seedDownloaded(QStringLiteral("Gamma Spot_1.2.TovrekFixture"), QStringLiteral("/Gamma/Gamma Spot"), list);
        putList(list);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto h = std::make_unique<TFcloudHandler>(
            CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(proxy.port()).arg(m_emulator.accountName()))),
            BlobTransferLimits(), BlobTransferTimings{5000});
        {
            PageLog log(h.get());
            h->uploadToLocal(QStringLiteral("Tovrek Fixture"),
                             writeFile(m_chosen.filePath(QStringLiteral("Gamma Spot_1.3.TovrekFixture")), "<Root/>"));
            QCOMPARE(log.events.size(), 1);
        }
        proxy.addRule({"DELETE", QUrl::toPercentEncoding(QStringLiteral("Gamma Spot_1.2.TovrekFixture")), 0,
                       BlobFaultProxy::Fault::Answer, 500, "InternalError"});
        PageLog log(h.get());
        h->uploadFixtureFile(QStringLiteral("Gamma Spot_1.3.TovrekFixture"));
        QVERIFY(log.waitForEnd());
        QTRY_COMPARE_WITH_TIMEOUT(h->state(), CloudAdminHandler::IDLE, 60000);
        QCOMPARE(log.events, (QStringList{"uploadStarted", "failedAfterChange",
                                          "error:Error In Uploading:The replaced file Gamma "
                                                           "Spot_1.2.TovrekFixture could not be deleted from the cloud: delete failed: "
                                                           "Cloud service busy"}));
        const QJsonObject files = cloudList().value(QStringLiteral("fixturefiles")).toObject();
        QCOMPARE(files.keys(), QStringList{"Gamma Spot_1.3.TovrekFixture"});
        QCOMPARE(blobStatus(Base + "/Gamma/Gamma Spot/Gamma Spot_1.2.TovrekFixture"), 200);
        QCOMPARE(TfFilehandler::getInstance()->getFixToken(QStringLiteral("Gamma Spot_1.3.TovrekFixture")).fileSource,
                 qint32(Enums::DOWNLOADED));
        QVERIFY(QFile::exists(downloadRoot() + "/Gamma/Gamma Spot/Gamma Spot_1.3.TovrekFixture"));
    }

    // The new version is up and listed, but it did not come back as this upload wrote
    // it (the fetch failed, or the cloud named no version of what was written): the
    // blob of the version it replaces is the only copy known good, and stays in the
    // cloud, as its entry stays in the library; the page hears that, never "Uploaded".
    void supersededBlobKeptWhenNotFetchedBack_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("why");
        QTest::newRow("fetch-back failed") << QByteArray("GET") << int(BlobFaultProxy::Fault::Answer)
                                           << "The uploaded file could not be fetched back: download failed: Cloud "
                                              "service busy";
        QTest::newRow("no version written") << QByteArray("PUT") << int(BlobFaultProxy::Fault::NoEtag)
                                            << "The uploaded file could not be fetched back: the cloud did not "
                                               "identify what this upload wrote";
    }
    void supersededBlobKeptWhenNotFetchedBack()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, fault);
        QFETCH(QString, why);
        static int round = 0;
        const QString fixture = QStringLiteral("Delta%1 Spot").arg(++round);
        const QString series = fixture.section(' ', 0, 0);
        const QString folder = "/" + series + "/" + fixture;
        const QString old = fixture + "_1.2.TovrekFixture";
        const QString fresh = fixture + "_1.3.TovrekFixture";
        QJsonObject list;
        list.insert(QStringLiteral("Last-Modified"), QStringLiteral("x"));
        seedDownloaded(old, folder, list);
        putList(list);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto h = std::make_unique<TFcloudHandler>(
            CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(proxy.port()).arg(m_emulator.accountName()))),
            BlobTransferLimits(), BlobTransferTimings{5000});
        {
            PageLog log(h.get());
            h->uploadToLocal(QStringLiteral("Tovrek Fixture"), writeFile(m_chosen.filePath(fresh), "<Root/>"));
            QCOMPARE(log.events.size(), 1);
        }
        BlobFaultProxy::Rule rule{method, QUrl::toPercentEncoding(fresh), 0, BlobFaultProxy::Fault(fault)};
        proxy.addRule(rule);
        PageLog log(h.get());
        h->uploadFixtureFile(fresh);
        QVERIFY(log.waitForEnd());
        QTRY_COMPARE_WITH_TIMEOUT(h->state(), CloudAdminHandler::IDLE, 60000);
        QCOMPARE(log.events, (QStringList{"uploadStarted", "failedAfterChange",
                                          "error:Error In Uploading/Downloading:" + why + "\nThe replaced file " + old
                                              + " stays in the cloud, as this upload could not be checked."}));
        QCOMPARE(cloudList().value(QStringLiteral("fixturefiles")).toObject().keys(), QStringList{fresh});
        QCOMPARE(blobStatus(Base + folder + "/" + old), 200);
        QCOMPARE(blobStatus(Base + folder + "/" + fresh), 200);
        TfFilehandler *library = TfFilehandler::getInstance();
        QCOMPARE(library->getFixToken(old).fileSource, qint32(Enums::DOWNLOADED));
        QVERIFY(QFile::exists(downloadRoot() + folder + "/" + old));
        QCOMPARE(library->getFixToken(fresh).fileSource, qint32(Enums::LOCAL));
        QVERIFY(QFile::exists(localRoot() + folder + "/" + fresh));
    }

    // The process ends right after a confirmed close: an upload cut off between its
    // steps would leave the cloud list, its blobs and the library apart. The close lets
    // it finish within its bound, and a close whose bound ends first says it was cut off.
    void closeWaitsForAnUpload()
    {
        QJsonObject list;
        list.insert(QStringLiteral("Last-Modified"), QStringLiteral("x"));
        putList(list);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        auto h = std::make_unique<TFcloudHandler>(
            CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(proxy.port()).arg(m_emulator.accountName()))),
            BlobTransferLimits(), BlobTransferTimings{600000});
        const QString key = QStringLiteral("Kappa Beam_1.0.TovrekFixture");
        {
            PageLog log(h.get());
            h->uploadToLocal(QStringLiteral("Tovrek Fixture"), writeFile(m_chosen.filePath(key), "<Root/>"));
            QCOMPARE(log.events.size(), 1);
        }
        // The list's write waits at the proxy while the first close runs.
        proxy.addRule({"PUT", ListBlob.toUtf8(), 1, BlobFaultProxy::Fault::Hold});
        PageLog log(h.get());
        h->uploadFixtureFile(key);
        QTRY_COMPARE_WITH_TIMEOUT(proxy.heldCount(), 1, 60000);
        // what the window asks before it lets the close go
        QVERIFY(Controller::cloudAdminWorkBusy());
        QVERIFY(!TestLog::start().isEmpty());
        qint64 mark = TestLog::mark();
        ProgramClose(nullptr, nullptr, 100).finish();
        QVERIFY2(h->isBusy(), qPrintable(log.events.join(QLatin1Char('|')) + QStringLiteral(" held ")
                                         + QString::number(proxy.heldCount()) + QLatin1Char(' ')
                                         + proxy.requests().join(QLatin1Char('|'))));
        QVERIFY2(TestLog::since(mark).contains("did not end in time and was cut off"), TestLog::since(mark).constData());
        mark = TestLog::mark();
        proxy.release();
        ProgramClose(nullptr, nullptr, 120000).finish();
        QVERIFY(!h->isBusy());
        QVERIFY(!Controller::cloudAdminWorkBusy());
        QCOMPARE(log.events, (QStringList{"uploadStarted", "uploadFinished"}));
        QVERIFY2(!TestLog::since(mark).contains("cut off"), TestLog::since(mark).constData());
        QVERIFY(cloudList().value(QStringLiteral("fixturefiles")).toObject().contains(key));
        QCOMPARE(TfFilehandler::getInstance()->getFixToken(key).fileSource, qint32(Enums::DOWNLOADED));
    }

    // Mapping files: an upload without a current mapping file is refused and said so;
    // with one, the list names the new file only and the old blob goes; deleting the
    // last mapping entry of an array leaves null (no mapping file); a SYSTEM file still
    // in the cloud cannot be deleted.
    void mappingFiles()
    {
        auto h = handler();
        {
            PageLog log(h.get());
            h->uploadToLocal(QStringLiteral("Memory Mapping"), writeFile(m_chosen.filePath("Room Map 5.xml"), "<Root/>"));
            QCOMPARE(log.events.size(), 1);
            log.events.clear();
            h->uploadFixtureFile(QStringLiteral("Room Map 5.xml"));
            QCOMPARE(log.events, (QStringList{"uploadStarted", "error:Error In Uploading:No Mapping file exist"}));
        }
        QJsonObject list = cloudList();
        seedDownloaded(QStringLiteral("Old Map 1.xml"), QString(), list);
        putList(list);
        {
            PageLog log(h.get());
            h->uploadFixtureFile(QStringLiteral("Room Map 5.xml"));
            QVERIFY(log.waitForEnd());
            QCOMPARE(log.events, (QStringList{"uploadStarted", "uploadFinished"}));
        }
        QCOMPARE(cloudList().value(QStringLiteral("parametermappingfile")).toString(), QStringLiteral("Room Map 5.xml|1"));
        QCOMPARE(blobStatus(Base + "/Old Map 1.xml"), 404);
        QVERIFY(TfFilehandler::getInstance()->getFixToken(QStringLiteral("Old Map 1.xml")).key.isEmpty());

        list = cloudList();
        list.insert(QStringLiteral("parametermappingfile"), QJsonArray{QStringLiteral("Room Map 5.xml|1")});
        putList(list);
        {
            PageLog log(h.get());
            h->deleteFromCloud(QStringLiteral("Room Map 5.xml"));
            QVERIFY(log.waitForEnd());
            QCOMPARE(log.events, QStringList{"deleteFinished"});
        }
        QVERIFY(cloudList().contains(QStringLiteral("parametermappingfile")));
        QVERIFY(cloudList().value(QStringLiteral("parametermappingfile")).isNull());
        QCOMPARE(blobStatus(Base + "/Room Map 5.xml"), 404);

        FixToken system = TfFilehandler::mappingTokenFromEntry(QStringLiteral("Sys Map 1.xml|1"));
        QCOMPARE(TfFilehandler::getInstance()->addToEntry(system.key, system), int(TfFilehandler::Written));
        PageLog log(h.get());
        h->deleteFromCloud(system.key);
        QCOMPARE(log.events, QStringList{"error:Error in Deletion:User not allowed to delete cloud Memory Parameter Mapping file"});
    }

    // Deleting a mapping file from the cloud takes out only the elements naming it (by
    // the name before "|"): the list is shared, so every other element stays as it
    // stands and where it stands, whatever its type, and a member naming it nowhere is
    // left untouched. One text left is stored plain; none left is null, which the sync
    // takes as "no mapping file". The edit never makes a list the sync reads into one
    // it refuses, and the list's other members stay.
    void mappingDeleteKeepsTheRestOfTheList_data()
    {
        QTest::addColumn<QByteArray>("before");  // the list's mapping member, "" for none
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("mixed array") << QByteArray(R"(["Keep A.xml|1", 5, "Gone Map 2.xml|1", {"by": "other"}, null, "Keep B.xml|2"])")
                                     << QByteArray(R"(["Keep A.xml|1", 5, {"by": "other"}, null, "Keep B.xml|2"])");
        QTest::newRow("named twice, one text left") << QByteArray(R"(["Gone Map 2.xml|1", "Keep.xml|1", "Gone Map 2.xml|2"])")
                                                    << QByteArray(R"("Keep.xml|1")");
        QTest::newRow("last element removed") << QByteArray(R"(["Gone Map 2.xml|1"])") << QByteArray("null");
        QTest::newRow("one left that is no text") << QByteArray(R"([7, "Gone Map 2.xml|1"])") << QByteArray("[7]");
        QTest::newRow("names compared before the bar")
            << QByteArray(R"(["Gone Map 2.xml.old|1", "Gone Map 2.xml", "Gone Map 2|1"])")
            << QByteArray(R"(["Gone Map 2.xml.old|1", "Gone Map 2|1"])");
        QTest::newRow("an array naming it nowhere") << QByteArray(R"(["Keep.xml|1"])") << QByteArray(R"(["Keep.xml|1"])");
        QTest::newRow("a single text") << QByteArray(R"("Gone Map 2.xml|1")") << QByteArray("null");
        QTest::newRow("a single text naming another file") << QByteArray(R"("Other Map.xml|1")")
                                                           << QByteArray(R"("Other Map.xml|1")");
        QTest::newRow("null") << QByteArray("null") << QByteArray("null");
        QTest::newRow("a number") << QByteArray("5") << QByteArray("5");
        QTest::newRow("the member absent") << QByteArray() << QByteArray();
    }
    void mappingDeleteKeepsTheRestOfTheList()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString key = QStringLiteral("Gone Map 2.xml");
        const QString member = QStringLiteral("parametermappingfile");
        const auto valueOf = [](const QByteArray &json) {
            return QJsonDocument::fromJson("[" + json + "]").array().first();
        };
        const QJsonObject fixtures{{QStringLiteral("Kilo Spot_1.0.TovrekFixture"), QStringLiteral("/Kilo/Kilo Spot|1||0|0|0")}};
        const QJsonObject foreign{{QStringLiteral("by"), QStringLiteral("another writer")}};
        QJsonObject list;
        seedDownloaded(key, QString(), list);
        list = QJsonObject{{QStringLiteral("fixturefiles"), fixtures}, {QStringLiteral("extra"), foreign}};
        if (!before.isEmpty())
            list.insert(member, valueOf(before));
        putList(list);
        auto h = handler();
        PageLog log(h.get());
        h->deleteFromCloud(key);
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events, QStringList{"deleteFinished"});

        const QJsonObject written = cloudList();
        QCOMPARE(written.contains(member), !after.isEmpty());
        if (!after.isEmpty())
            QCOMPARE(written.value(member), valueOf(after));
        QCOMPARE(written.value(QStringLiteral("fixturefiles")).toObject(), fixtures);
        QCOMPARE(written.value(QStringLiteral("extra")).toObject(), foreign);
        QCOMPARE(DownloaderPrivate::listWellFormed(written, QStringLiteral("fixturefiles")),
                 DownloaderPrivate::listWellFormed(list, QStringLiteral("fixturefiles")));
        QCOMPARE(blobStatus(Base + "/" + key), 404);
        QVERIFY(TfFilehandler::getInstance()->getFixToken(key).key.isEmpty());
    }

    // A fixture file made here is deleted locally: one whose file stays on disk (the
    // immutable mark stops even root) is not reported deleted. Versions share their
    // fixture's folder, so another version staying there is no file left behind.
    void deleteLocalWhoseFileStays_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("told");
        QTest::newRow("its file stays") << true
                                        << "error:Error in Deletion:Delta Spot_1.0.TovrekFixture was not fully deleted: its file "
                                           "could not be removed from the library folder.";
        QTest::newRow("another version stays") << false << "deleteFinished";
    }
    void deleteLocalWhoseFileStays()
    {
        QFETCH(bool, marked);
        QFETCH(QString, told);
        const QString key = QStringLiteral("Delta Spot_1.0.TovrekFixture");
        const QString sibling = QStringLiteral("Delta Spot_1.1.TovrekFixture");
        auto h = handler();
        for (const QString &name : {key, sibling}) {
            PageLog log(h.get());
            h->uploadToLocal(QStringLiteral("Tovrek Fixture"), writeFile(m_chosen.filePath(name), "<Root/>"));
            QCOMPARE(log.events.size(), 1);
            QVERIFY2(log.events.first().startsWith("local:"), qPrintable(log.events.first()));
        }
        const FixToken token = TfFilehandler::getInstance()->getFixToken(key);
        const QString file = localRoot() + token.path + "/" + key;
        QVERIFY(QFile::exists(file));
        auto cleanup = qScopeGuard([&] {
            TestEnvironment::setImmutable(file, false);
            TfFilehandler::getInstance()->removeFromEntry(sibling, TfFilehandler::getInstance()->getFixToken(sibling));
        });
        if (marked && (::geteuid() != 0 || !TestEnvironment::setImmutable(file, true)))
            QSKIP("the immutable mark is not available here (it needs root and a file system that keeps it)");
        PageLog log(h.get());
        h->deleteFromCloud(key);
        QCOMPARE(log.events, (marked ? QStringList{"failedAfterChange", told} : QStringList{told}));
        QVERIFY(TfFilehandler::getInstance()->getFixToken(key).key.isEmpty());
        QCOMPARE(QFile::exists(file), marked);
        QVERIFY(QFile::exists(localRoot() + token.path + "/" + sibling));
    }

    // A delete of a downloaded fixture file while a page unpacks into its folder waits
    // for that read: nothing is deleted meanwhile, and once the read has ended the
    // delete runs to its finish.
    void deleteWhileTheFolderIsUnpacked()
    {
        const QString key = QStringLiteral("Echo Spot_1.0.TovrekFixture");
        const QString path = QStringLiteral("/Echo/Echo Spot");
        QJsonObject list;
        seedDownloaded(key, path, list);
        putList(list);
        const QString file = downloadRoot() + path + "/" + key;
        auto h = handler();
        PageLog log(h.get());
        FolderReads reads;
        const QString folder = reads.begin(file);
        h->deleteFromCloud(key);
        QCOMPARE(log.events, QStringList());
        QVERIFY(h->isBusy());
        QVERIFY(QFile::exists(file));
        QCOMPARE(int(TfFilehandler::getInstance()->getFixToken(key).fileSource), int(Enums::DOWNLOADED));
        QVERIFY(cloudList().value("fixturefiles").toObject().contains(key));
        reads.end(folder);
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events, QStringList{"deleteFinished"});
        QVERIFY(TfFilehandler::getInstance()->getFixToken(key).key.isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(!cloudList().value("fixturefiles").toObject().contains(key));
    }

    void cleanupTestCase() { m_emulator.stop(); }
};

} // namespace tst_TFcloudHandler

using tst_TFcloudHandler::TestTFcloudHandler;
QTEST_MAIN(TestTFcloudHandler)
#include "tst_TFcloudHandler.moc"
