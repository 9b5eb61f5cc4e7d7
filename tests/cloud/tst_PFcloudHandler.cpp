#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "BlobEmulator.h"
#include "BlobFaultProxy.h"
#include "TestLog.h"
#include "main/Controller.h"
#include "main/ProgramClose.h"
#include "cloud/CloudManifest.h"
#include "cloud/PFcloudHandler.h"
#include "utility/LibraryPaths.h"
#include "library/FolderReads.h"
#include "library/PfFileHandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_PFcloudHandler {

namespace {
const QString Container = QStringLiteral("orbanis");
const QString Base = QStringLiteral("PartsFinders");
using Library = LibraryPaths::Library;

struct Package {
    QString range, product, component;
    QString path() const { return "/" + range + "/" + product + "/" + component; }
    QString key() const { return range + "_" + product + "_" + component + ".TovrekPartsFinder"; }
    QString blob() const { return Base + path() + "/" + key(); }
    QString created() const { return LibraryPaths::localRoot(Library::PartsFinder) + path() + "/" + key(); }
    QString downloaded() const { return LibraryPaths::downloadedRoot(Library::PartsFinder) + path() + "/" + key(); }
    QByteArray bytes() const { return ("parts " + key()).toUtf8(); }
};

struct PageLog : QObject {
    QStringList events;
    explicit PageLog(PFcloudHandler *h)
    {
        connect(h, &PFcloudHandler::uploadFinished, this, [this] { events << "uploadFinished"; });
        connect(h, &PFcloudHandler::localUpdateFinished, this, [this] { events << "localUpdateFinished"; });
        connect(h, &PFcloudHandler::deleteFinished, this, [this] { events << "deleteFinished"; });
        connect(h, &PFcloudHandler::failedAfterChange, this, [this] { events << "failedAfterChange"; });
        connect(h, &PFcloudHandler::error, this, [this](QString head, QString msg) { events << "error:" + head + ":" + msg; });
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
}

class TestPFcloudHandler : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    int m_counter = 0;

    QString listBlob() const { return CloudManifest::current().partsFinderEntriesName; }
    void useList(const QString &name)
    {
        CloudManifest::Values manifest;
        manifest.partsFinderEntriesName = name;
        manifest.partsFinderBasePath = Base;
        CloudManifest::store(manifest);
    }
    Package nextPackage() { return Package{QStringLiteral("Range"), QStringLiteral("Product"), QStringLiteral("C%1").arg(++m_counter)}; }
    void createLocal(PFcloudHandler &handler, const Package &p)
    {
        QDir().mkpath(LibraryPaths::localRoot(Library::PartsFinder) + p.path());
        QFile file(p.created());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(p.bytes());
        file.close();
        PageLog log(&handler);
        QVERIFY(!handler.checkIfSamePartsFinderExistAlready(p.key()));
        handler.uploadToLocal(p.key(), p.path(), QStringLiteral("Ann : parts"), {QStringLiteral("1a2b"), QStringLiteral("00FF")},
                              {QStringLiteral("pdf"), QStringLiteral("png")});
        QCOMPARE(log.events, QStringList{"localUpdateFinished"});
        QVERIFY(handler.checkIfSamePartsFinderExistAlready(p.key()));
    }
    // A package made here and uploaded: the cloud lists it, and it lies here as DOWNLOADED.
    void createUploaded(PFcloudHandler &handler, const Package &p)
    {
        createLocal(handler, p);
        if (QTest::currentTestFailed())
            return;
        PageLog log(&handler);
        handler.uploadToCloud(p.key());
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events, QStringList{"uploadFinished"});
    }
    QJsonObject cloudFiles()
    {
        return QJsonDocument::fromJson(m_emulator.getBlob(Container, listBlob())).object().value(QStringLiteral("partsfinderfiles")).toObject();
    }
    std::unique_ptr<PFcloudHandler> handler()
    {
        return std::make_unique<PFcloudHandler>(m_emulator.endpoint(), BlobTransferLimits(), BlobTransferTimings{5000});
    }

private slots:
    void initTestCase()
    {
        QString whyNot;
        if (!m_emulator.start(&whyNot))
            QSKIP(qPrintable(QStringLiteral("The blob emulator cannot start here: ") + whyNot));
        BlobEmulator::storeConnectionString(m_emulator.connectionString());
        QDir().mkpath(LibraryPaths::indexFolder());
        Controller::getInstance()->setAuthenticate(true);
        Controller::getInstance()->setAuthenticateLevel(QStringLiteral("High"));
    }

    // The first upload into a cloud without a list creates it with exactly that entry;
    // the package comes back as DOWNLOADED; the delete takes it out again.
    void firstUploadCreatesListThenDelete()
    {
        useList(QStringLiteral("PartsFinderEntries_first.json"));
        auto h = handler();
        const Package p = nextPackage();
        createLocal(*h, p);
        PageLog log(h.get());
        h->uploadToCloud(p.key());
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events, QStringList{"uploadFinished"});
        const QJsonObject doc = QJsonDocument::fromJson(m_emulator.getBlob(Container, listBlob())).object();
        const QJsonObject files = doc.value(QStringLiteral("partsfinderfiles")).toObject();
        QCOMPARE(files.keys(), QStringList{p.key()});
        QCOMPARE(files.value(p.key()).toString(), p.path() + "|Ann : parts|0x1A2B,0x00FF|PDF,PNG|1");
        QVERIFY(QDateTime::fromString(doc.value(QStringLiteral("Last-Modified")).toString(), Qt::TextDate).isValid());
        QCOMPARE(m_emulator.getBlob(Container, p.blob()), p.bytes());
        QCOMPARE(int(PfFileHandler::getInstance()->getPfToken(p.key()).fileSource), int(Enums::DOWNLOADED));
        QVERIFY(QFile::exists(p.downloaded()));
        QVERIFY(!QFile::exists(p.created()));

        log.events.clear();
        h->deletePartsFinderFile(p.key());
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events, QStringList{"deleteFinished"});
        QVERIFY(cloudFiles().isEmpty());
        int status = 0;
        m_emulator.getBlob(Container, p.blob(), &status);
        QCOMPARE(status, 404);
        QVERIFY(PfFileHandler::getInstance()->getPfToken(p.key()).key.isEmpty());
        QVERIFY(!QFile::exists(p.downloaded()));
    }

    // Two administrators create the missing list at the same moment: neither entry is lost.
    void twoCreateTheListAtOnce()
    {
        useList(QStringLiteral("PartsFinderEntries_race.json"));
        auto first = handler();
        auto second = handler();
        const Package a = nextPackage();
        const Package b = nextPackage();
        createLocal(*first, a);
        createLocal(*second, b);
        PageLog logA(first.get());
        PageLog logB(second.get());
        first->uploadToCloud(a.key());
        second->uploadToCloud(b.key());
        QVERIFY(logA.waitForEnd());
        QVERIFY(logB.waitForEnd());
        QCOMPARE(logA.events, QStringList{"uploadFinished"});
        QCOMPARE(logB.events, QStringList{"uploadFinished"});
        const QJsonObject files = cloudFiles();
        QVERIFY(files.contains(a.key()));
        QVERIFY(files.contains(b.key()));
    }

    // A LOCAL package is removed locally only, its file with its entry.
    void deleteLocal()
    {
        useList(QStringLiteral("PartsFinderEntries_local.json"));
        auto h = handler();
        const Package p = nextPackage();
        createLocal(*h, p);
        PageLog log(h.get());
        h->deletePartsFinderFile(p.key());
        QCOMPARE(log.events, QStringList{"deleteFinished"});
        QVERIFY(PfFileHandler::getInstance()->getPfToken(p.key()).key.isEmpty());
        QVERIFY(!QFile::exists(p.created()));
        int status = 0;
        m_emulator.getBlob(Container, listBlob(), &status);
        QCOMPARE(status, 404);
    }

    // A delete while a page unpacks the package into its folder waits for that read,
    // whether the package is made here or downloaded: the handler is busy meanwhile (the
    // close waits for it) and nothing is deleted yet. The read's end lets the delete run
    // to its finish; a read that does not end within the hold fails the delete with its
    // reason, and the package, its entry and its cloud copy stay.
    void deleteWhileThePackageIsUnpacked_data()
    {
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<bool>("readEnds");
        QTest::newRow("made here, the read ends") << false << true;
        QTest::newRow("downloaded, the read ends") << true << true;
        QTest::newRow("made here, the read never ends") << false << false;
        QTest::newRow("downloaded, the read never ends") << true << false;
    }
    void deleteWhileThePackageIsUnpacked()
    {
        QFETCH(bool, uploaded);
        QFETCH(bool, readEnds);
        useList(QStringLiteral("PartsFinderEntries_unpacked%1%2.json").arg(uploaded).arg(readEnds));
        BlobTransferTimings timings{5000};
        if (!readEnds)
            timings.folderReadHoldMs = 300;
        auto h = std::make_unique<PFcloudHandler>(m_emulator.endpoint(), BlobTransferLimits(), timings);
        const Package p = nextPackage();
        createLocal(*h, p);
        PageLog log(h.get());
        if (uploaded) {
            h->uploadToCloud(p.key());
            QVERIFY(log.waitForEnd());
            QCOMPARE(log.events, QStringList{"uploadFinished"});
            log.events.clear();
        }
        const QString package = uploaded ? p.downloaded() : p.created();
        QVERIFY(QFile::exists(package));
        const int source = int(PfFileHandler::getInstance()->getPfToken(p.key()).fileSource);
        FolderReads reads;
        const QString folder = reads.begin(package);
        h->deletePartsFinderFile(p.key());
        QCOMPARE(log.events, QStringList());
        QVERIFY(h->isBusy());
        QVERIFY(QFile::exists(package));
        if (readEnds) {
            reads.end(folder);
            QVERIFY(log.waitForEnd());
            QCOMPARE(log.events, QStringList{"deleteFinished"});
            QVERIFY(PfFileHandler::getInstance()->getPfToken(p.key()).key.isEmpty());
            QVERIFY(!QFile::exists(package));
            QVERIFY(!cloudFiles().contains(p.key()));
            return;
        }
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events.size(), 1);
        QVERIFY2(log.events.at(0).startsWith("error:Error in Deletion:" + p.key())
                     && log.events.at(0).contains("still being read") && log.events.at(0).contains("nothing was deleted"),
                 qPrintable(log.events.at(0)));
        QVERIFY(!h->isBusy());
        QVERIFY(QFile::exists(package));
        QCOMPARE(int(PfFileHandler::getInstance()->getPfToken(p.key()).fileSource), source);
        if (uploaded)
            QVERIFY(cloudFiles().contains(p.key()));
        reads.end(folder);
    }

    // A delete still held for a page's read when the program closes has changed
    // nothing yet. Started once the read ends, in the close's last moments, it would be
    // cut off between its steps (the list edited, the blob or the local copy not yet
    // deleted). The close calls it off instead: the page hears it was not deleted, and
    // the package, its entry, its cloud list entry and its blob all stay.
    void closeCallsOffADeleteHeldForARead()
    {
        useList(QStringLiteral("PartsFinderEntries_closeheld.json"));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        BlobTransferTimings timings{5000};
        timings.folderReadHoldMs = 600000;
        auto h = std::make_unique<PFcloudHandler>(
            CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(proxy.port()).arg(m_emulator.accountName()))),
            BlobTransferLimits(), timings);
        const Package p = nextPackage();
        createUploaded(*h, p);
        if (QTest::currentTestFailed())
            return;
        PageLog log(h.get());
        FolderReads reads;
        const QString folder = reads.begin(p.downloaded());
        h->deletePartsFinderFile(p.key());
        QCOMPARE(h->state(), CloudAdminHandler::HOLD_FOR_READS);
        // A delete that started after all could not end within the close.
        proxy.addRule({"PUT", listBlob().toUtf8(), 0, BlobFaultProxy::Fault::Hold});
        proxy.clearRequests();
        // The read ends while the close runs.
        QObject readEnd;
        QTimer::singleShot(0, &readEnd, [&reads, folder] {
            if (reads.busy(folder))
                reads.end(folder);
        });
        QVERIFY(!TestLog::start().isEmpty());
        const qint64 mark = TestLog::mark();
        ProgramClose(nullptr, nullptr, 5000).finish();
        QVERIFY2(!h->isBusy(), qPrintable(QString::number(h->state()) + " " + proxy.requests().join(QLatin1Char('|'))));
        QCOMPARE(log.events.size(), 1);
        QVERIFY2(log.events.at(0).startsWith("error:Error in Deletion:" + p.key())
                     && log.events.at(0).contains("nothing was deleted"),
                 qPrintable(log.events.at(0)));
        QVERIFY2(TestLog::since(mark).contains("called off"), TestLog::since(mark).constData());
        QVERIFY2(!TestLog::since(mark).contains("cut off"), TestLog::since(mark).constData());
        QCOMPARE(proxy.requests(), QStringList());
        QCOMPARE(int(PfFileHandler::getInstance()->getPfToken(p.key()).fileSource), int(Enums::DOWNLOADED));
        QVERIFY(QFile::exists(p.downloaded()));
        QVERIFY(cloudFiles().contains(p.key()));
        QCOMPARE(m_emulator.getBlob(Container, p.blob()), p.bytes());
        proxy.release();
    }

    // The user's package stays when its index cannot be read: registering its name
    // again is refused, and the package file is not taken out.
    void unreadableIndexKeepsThePackage()
    {
        useList(QStringLiteral("PartsFinderEntries_kept.json"));
        auto h = handler();
        const Package p = nextPackage();
        createLocal(*h, p);
        if (QTest::currentTestFailed())
            return;
        const QString index = LibraryPaths::indexFile(Library::PartsFinder);
        QFile indexFile(index);
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        const QByteArray kept = indexFile.readAll();
        indexFile.close();
        {
            QFile cut(index);
            QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cut.write(kept.left(kept.size() / 2));
        }
        PageLog log(h.get());
        h->uploadToLocal(p.key(), p.path(), QStringLiteral("Ann : again"), {QStringLiteral("1a2b")}, {QStringLiteral("pdf")});
        {
            QFile whole(index);
            QVERIFY(whole.open(QIODevice::WriteOnly | QIODevice::Truncate));
            whole.write(kept);
        }
        QFile package(p.created());
        QVERIFY(package.open(QIODevice::ReadOnly));
        QCOMPARE(package.readAll(), p.bytes());
        QCOMPARE(log.events, QStringList{"error:Error In Creation:The library index cannot be read; nothing was changed"});
        QVERIFY(h->checkIfSamePartsFinderExistAlready(p.key()));
    }

    // A package name holding a tab, an escape, a line break or an invisible format
    // character is refused at creation with its reason; the file the page packed for
    // it is taken back out and nothing is registered.
    void creationRefusesNamesThatBreakTheLine_data()
    {
        QTest::addColumn<QString>("component");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tab") << "C\tX" << "C\\tX";
        QTest::newRow("escape") << "C\x1b[2KX" << "C\\x1b[2KX";
        QTest::newRow("line break") << "C\nX" << "C\\nX";
    }
    void creationRefusesNamesThatBreakTheLine()
    {
        QFETCH(QString, component);
        QFETCH(QString, shown);
        auto h = handler();
        const Package p{QStringLiteral("Range"), QStringLiteral("Product"), component};
        QDir().mkpath(LibraryPaths::localRoot(Library::PartsFinder) + p.path());
        QFile file(p.created());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(p.bytes());
        file.close();
        PageLog log(h.get());
        h->uploadToLocal(p.key(), p.path(), QStringLiteral("Ann : parts"), {QStringLiteral("1a2b")}, {QStringLiteral("pdf")});
        QCOMPARE(log.events, QStringList{"error:Error In Creation:Range_Product_" + shown
                                         + ".TovrekPartsFinder was not created: its name holds a line break, tab or other "
                                           "control or invisible character. Rename it and create it again."});
        QVERIFY(!h->checkIfSamePartsFinderExistAlready(p.key()));
        QVERIFY(!QFile::exists(p.created()));
    }

    // The data folder (the libraries and their indexes) removed or replaced by a file
    // while the page is open, then a downloaded package deleted: the delete is refused
    // before anything changed, and the page hears that the library's index went, not
    // that the package is unknown. Nothing is made in place of the file. Last here: the
    // library is left without its folder.
    void deleteAfterTheDataFolderWent_data()
    {
        QTest::addColumn<bool>("replacedByFile");
        QTest::newRow("removed") << false;
        QTest::newRow("replaced by a file") << true;
    }
    void deleteAfterTheDataFolderWent()
    {
        QFETCH(bool, replacedByFile);
        useList(QStringLiteral("PartsFinderEntries_gone%1.json").arg(replacedByFile));
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        auto h = handler();
        const Package p = nextPackage();
        createUploaded(*h, p);
        if (QTest::currentTestFailed())
            return;
        PageLog log(h.get());
        const QString data = LibraryPaths::dataFolder();
        QVERIFY(QDir(data).removeRecursively());
        if (replacedByFile) {
            QFile file(data);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a folder");
        }
        h->deletePartsFinderFile(p.key());
        QVERIFY(log.waitForEnd());
        QCOMPARE(log.events, QStringList{"error:Error in Deletion:The library index "
                                         + LibraryPaths::indexFile(Library::PartsFinder)
                                         + " is missing: the program's data folder was removed or cannot be read. "
                                           "Nothing was deleted; a synchronization makes the library again"});
        QVERIFY(!h->isBusy());
        QVERIFY(cloudFiles().contains(p.key()));
        QCOMPARE(QFileInfo(data).isFile(), replacedByFile);
        if (replacedByFile)
            QVERIFY(QFile::remove(data));
    }

    // A manifest that keeps the list outside the library's storage (another host): no
    // upload or delete writes a list of that name into the library's container, where
    // no sync would read it, and the page is told why.
    void listOutsideTheLibrarysStorage()
    {
        CloudManifest::Values manifest;
        manifest.partsFinderEntriesUrl = QStringLiteral("https://cdn.example/elsewhere/PartsFinderEntries.json");
        manifest.partsFinderBasePath = Base;
        CloudManifest::store(CloudManifest::listsInContainer(manifest, m_emulator.endpoint()));
        auto h = handler();
        const Package p = nextPackage();
        createLocal(*h, p);
        const QString refusal = "The library's cloud list lies outside the library's cloud storage; nothing was changed";
        PageLog log(h.get());
        h->uploadToCloud(p.key());
        QCOMPARE(log.events, QStringList{"error:Error In Uploading:" + refusal});
        log.events.clear();
        h->deletePartsFinderFile(p.key());
        QCOMPARE(log.events, QStringList{"error:Error in Deletion:" + refusal});
        int status = 0;
        m_emulator.getBlob(Container, p.blob(), &status);
        QCOMPARE(status, 404);
        m_emulator.getBlob(Container, QStringLiteral("PartsFinderEntries.json"), &status);
        QCOMPARE(status, 404);
        QCOMPARE(int(PfFileHandler::getInstance()->getPfToken(p.key()).fileSource), int(Enums::LOCAL));
    }

    // The handler writes to the container of the endpoint it was given, the one the
    // sync reads through the same endpoint, not to a container of its own.
    void writesToTheEndpointsContainer()
    {
        const QString other = QStringLiteral("library2");
        QVERIFY(m_emulator.createContainer(other));
        CloudManifest::Values manifest;
        manifest.partsFinderEntriesName = QStringLiteral("PartsFinderEntries_other.json");
        manifest.partsFinderBasePath = Base;
        CloudManifest::store(manifest);
        PFcloudHandler h(CloudEndpoint::injected(m_emulator.serviceUrl(), other), BlobTransferLimits(),
                         BlobTransferTimings{5000});
        const Package p = nextPackage();
        createUploaded(h, p);
        QCOMPARE(m_emulator.getBlob(other, p.blob()), p.bytes());
        QVERIFY(QJsonDocument::fromJson(m_emulator.getBlob(other, listBlob())).object()
                    .value(QStringLiteral("partsfinderfiles")).toObject().contains(p.key()));
        int status = 0;
        m_emulator.getBlob(Container, listBlob(), &status);
        QCOMPARE(status, 404);
    }

    void cleanupTestCase() { m_emulator.stop(); }
};

} // namespace tst_PFcloudHandler

using tst_PFcloudHandler::TestPFcloudHandler;
QTEST_MAIN(TestPFcloudHandler)
#include "tst_PFcloudHandler.moc"
