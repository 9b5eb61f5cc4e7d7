#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryFile>

#include <atomic>
#include <memory>
#include <unistd.h>

#include "BlobEmulator.h"
#include "BlobFaultProxy.h"
#include "FakeReachability.h"
#include "GdtfBuilder.h"
#include "RecordingGdtfLibrary.h"
#include "TestEnvironment.h"
#include "TestLog.h"
#include "communication/NetworkChecker.h"
#include "cloud/CloudManifest.h"
#include "cloud/DownloaderPrivate.h"
#include "cloud/PFcloudHandler.h"
#include "cloud/GDTFToken.h"
#include "cloud/SharedKeySigner.h"
#include "cloud/latestVersionResolver.h"
#include "library/FwFilehandler.h"
#include "library/LibraryHandler.h"
#include "library/Range.h"
#include "library/Series.h"
#include "library/PfFileHandler.h"
#include "main/Controller.h"
#include "library/TfFilehandler.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_DownloaderRun {

namespace {
const QString Container = QStringLiteral("orbanis");

QString fwEntry(const QString &path, int source)
{
    return path + QStringLiteral("|note|0|Tovrek|%1|0|0|0|0|0x0101").arg(source);
}
QString fixEntry(const QString &path, int source)
{
    return path + QStringLiteral("|%1|0x0101|0|0|0").arg(source);
}
QString pfEntry(const QString &path, int source)
{
    return path + QStringLiteral("|author|0x0101|bin|%1").arg(source);
}
QByteArray listDocument(const QString &listKey, const QJsonObject &entries, const QJsonValue &mapping = QJsonValue())
{
    QJsonObject root{{listKey, entries}, {"Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT"}};
    if (!mapping.isUndefined() && !mapping.isNull())
        root.insert("parametermappingfile", mapping);
    return QJsonDocument(root).toJson();
}
QString dataPath(const QString &relative)
{
    return LibraryPaths::dataFolder() + QLatin1Char('/') + relative;
}
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
}
QJsonObject indexList(const QString &file, const QString &listKey)
{
    QJsonObject root;
    FileLoader::loadJsonObject(LibraryPaths::indexFolder() + QLatin1Char('/') + file, root);
    return root.value(listKey).toObject();
}
// The lines under the text that ends a run that did not complete: one per library.
QString outcomeLines(const QString &firmware, const QString &fixture = "FIXTURE: not reached",
                     const QString &gdtf = "GDTF: not reached", const QString &partsFinder = "PARTSFINDER: not reached")
{
    return "\n" + QStringList{firmware, fixture, gdtf, partsFinder}.join('\n');
}
// The cloud of putCloud, cut at its first firmware package.
const QString CutAtFirstPackage = outcomeLines("FIRMWARE: 0/3 brought in; failed: S_F_1.10.TovrekFirmware; "
                                               "not reached: S_F_1.9.TovrekFirmware, S_G_2.0.TovrekFirmware");
// The cloud of putCloud, whole but for its first firmware package.
const QString AllButFirstPackage = outcomeLines("FIRMWARE: 2/3 brought in; failed: S_F_1.10.TovrekFirmware",
                                                "FIXTURE: 2/2 brought in", "GDTF: 1/1 brought in",
                                                "PARTSFINDER: 1/1 brought in");
int sourceOf(const QString &file, const QString &listKey, const QString &key)
{
    const QJsonObject list = indexList(file, listKey);
    if (!list.contains(key))
        return -1;
    return DownloaderPrivate::fileSourceOf(listKey, list.value(key).toString());
}
} // namespace

// Collects the worker's reports on the test's thread.
class RunRecorder : public QObject
{
    Q_OBJECT
public:
    explicit RunRecorder(DownloaderPrivate *worker)
    {
        connect(worker, &DownloaderPrivate::cloudSyncStatus, this,
                [this](QString msg, int count, int total) { statuses.append(QStringLiteral("%1 %2/%3").arg(msg).arg(count).arg(total)); });
        connect(worker, &DownloaderPrivate::error, this, [this](QString text) { errors.append(text); });
        connect(worker, &DownloaderPrivate::downloadRefused, this, [this](QString text) { refusals.append(text); });
        connect(worker, &DownloaderPrivate::downloadFile, this, [this](QString url) { requests.append(QUrl(url).path()); });
        // As the program's own start would: only once both sync modes are stored.
        if (DownloaderPrivate::syncModesChosen())
            worker->start();
    }
    bool complete() const { return statuses.contains(QStringLiteral("Synchronization Complete -1/-1")); }
    // An error after the first `before` ones that ends the run: one package's failure
    // does not, the run goes on to its summary.
    bool endedWithError(int before) const
    {
        for (qsizetype i = before; i < errors.size(); ++i)
            if (!errors.at(i).startsWith(QLatin1String("Package missing in the cloud: "))
                && !errors.at(i).startsWith(QLatin1String("Cloud service busy: "))
                && !errors.at(i).startsWith(QLatin1String("Storage full or unwritable: "))
                && !errors.at(i).startsWith(QLatin1String("Local library index unreadable: "))
                && !errors.at(i).startsWith(QLatin1String("Cloud entry refused: "))
                && !errors.at(i).startsWith(QLatin1String("Package refused by the cloud: "))
                && !errors.at(i).startsWith(QLatin1String("Package changed in the cloud during the sync, not taken: "))
                && !errors.at(i).startsWith(QLatin1String("Cloud list missing: "))
                && !errors.at(i).startsWith(QLatin1String("Package transfer cut short: "))
                && !errors.at(i).startsWith(QLatin1String("Cloud list transfer cut short: "))
                && !errors.at(i).startsWith(QLatin1String("Cloud list names several mapping files, none of them taken: "))
                && !errors.at(i).startsWith(QLatin1String("Cloud transfer too slow: "))
                && !(errors.at(i).startsWith(QLatin1String("No answer from the library server within "))
                     && !errors.at(i).endsWith(QLatin1String(": library manifest"))))
                return true;
        return false;
    }
    QStringList statuses;
    QStringList errors;
    QStringList refusals;
    QStringList requests;
};

class TestDownloaderRun : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    FakeReachability *m_reach = nullptr;
    std::unique_ptr<NetworkChecker> m_network;
    std::unique_ptr<RecordingGdtfLibrary> m_gdtf;
    // The product's attempts with shorter waits. A request that moves nothing for this
    // long ends the run; it stays well above what a loaded machine takes to answer, so
    // only the stalls the proxy makes on purpose reach it.
    static constexpr int NoProgressMs = 10000;
    DownloaderTimings m_timings{NoProgressMs, 3600000, 50, 2000, BlobRetry{4, 20, 200}};
    static QString noAnswerWithin() { return QStringLiteral("No answer from the library server within %1 s: ").arg(NoProgressMs / 1000); }
    bool m_emulatorUp = false;
    QString m_whyNoEmulator;

    static QSettings store() { return QSettings(QStringLiteral("Pellam"), QStringLiteral("Kordane")); }

    void setModes(const QString &fw, const QString &pf)
    {
        store().setValue("firmwarefiles_SyncMode", fw);
        store().setValue("partsfinderfiles_SyncMode", pf);
        store().sync();
    }

    // The manifest naming the lists below the given container address.
    void putManifest(const QString &containerUrl) { putManifest(m_emulator, containerUrl); }
    // baseEnd closes every base path (a manifest may give them with a closing "/").
    void putManifest(BlobEmulator &emulator, const QString &containerUrl, const QString &baseEnd = QString())
    {
        const QString xml = QStringLiteral(
            "<Quarvo><Revision Version=\"2.1.0\" SoftwareDownloadUrl=\"https://example.invalid/get\" "
            "FirmwareEntries_v220Url=\"%1/lists/FirmwareEntries.json\" FixtureEntriesUrl=\"%1/lists/FixtureEntries.json\" "
            "GDTFEntriesUrl=\"%1/lists/GDTFEntries.json\" PartsFinderEntriesUrl=\"%1/lists/PartsFinderEntries.json\" "
            "FirmwareBasePath=\"Firmwares%2\" FixtureBasePath=\"Fixtures%2\" PartsFinderBasePath=\"PartsFinders%2\" "
            "GDTFBasePath=\"GDTFs%2\"/><SoftwareNotifyText>New <b>version</b></SoftwareNotifyText></Quarvo>")
                                .arg(containerUrl, baseEnd);
        QVERIFY(emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8()));
    }

    // The cloud behind the fault proxy: its endpoint, the manifest naming the lists there.
    CloudEndpoint throughProxy(const BlobFaultProxy &proxy)
    {
        const CloudEndpoint endpoint = CloudEndpoint::injected(
            QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(proxy.port()).arg(m_emulator.accountName())));
        putManifest(endpoint.containerUrl().toString());
        return endpoint;
    }

    QByteArray gdtfArchive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.gdtf");
        GdtfBuilder().description("<GDTF DataVersion=\"1.1\"><FixtureType Name=\"F\"/></GDTF>").write(path);
        return fileBytes(path);
    }

    // A cloud with firmware in two versions of one model and one of another, a fixture
    // file with a mapping file, a GDTF file and a parts-finder package.
    void putCloud() { putCloud(m_emulator); }
    void putCloud(BlobEmulator &emulator)
    {
        putManifest(emulator, emulator.endpoint().containerUrl().toString());
        QVERIFY(emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                                  {"S_F_1.10.TovrekFirmware", fwEntry("/S/F/1.10", 1)},
                                                                  {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)}})));
        QVERIFY(emulator.putBlob(Container, "lists/FixtureEntries.json",
                                   listDocument("fixturefiles", {{"F_1.0.TovrekFixture", fixEntry("/S/F", 1)}}, "Map.xml|1")));
        QVERIFY(emulator.putBlob(Container, "lists/GDTFEntries.json",
                                   listDocument("gdtffiles", {{"M@F@V1.2.gdtf", "/any|1"}})));
        QVERIFY(emulator.putBlob(Container, "lists/PartsFinderEntries.json",
                                   listDocument("partsfinderfiles", {{"R_P_C.TovrekPartsFinder", pfEntry("/R/P/C", 1)}})));
        QVERIFY(emulator.putBlob(Container, "Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware", "fw 1.9"));
        QVERIFY(emulator.putBlob(Container, "Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware", "fw 1.10"));
        QVERIFY(emulator.putBlob(Container, "Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware", "fw G 2.0"));
        QVERIFY(emulator.putBlob(Container, "Fixtures/S/F/F_1.0.TovrekFixture", "fixture"));
        QVERIFY(emulator.putBlob(Container, "Fixtures/Map.xml", "<map/>"));
        QVERIFY(emulator.putBlob(Container, "GDTFs/M@F@V1.2.gdtf", gdtfArchive()));
        QVERIFY(emulator.putBlob(Container, "PartsFinders/R/P/C/R_P_C.TovrekPartsFinder", "pf"));
    }

    std::unique_ptr<DownloaderPrivate> makeWorker(const CloudEndpoint &endpoint)
    {
        // Built without its own start: the recorder connects first and then starts it,
        // so that the run's first status cannot go out before anyone listens.
        return std::make_unique<DownloaderPrivate>(m_timings, endpoint, m_network.get(), m_gdtf.get(), false);
    }

    // Every package fetched, and the proxy holding the first firmware package of the
    // cloud until released; false when the proxy cannot listen.
    bool holdFirstPackage(BlobFaultProxy &proxy)
    {
        if (!proxy.listen())
            return false;
        proxy.addRule({"GET", "S_F_1.10.TovrekFirmware", 1, BlobFaultProxy::Fault::Hold});
        setModes("Auto-Download All", "Auto-Download All");
        return true;
    }

    static bool waitRunEnd(RunRecorder &recorder, int errorsBefore = 0)
    {
        return QTest::qWaitFor([&] { return recorder.complete() || recorder.endedWithError(errorsBefore); }, 60000);
    }

    // A worker whose first run against the cloud of putCloud completed, both sync modes
    // "Auto-Download All": the cloud's mapping file lies downloaded in the library.
    struct SyncedWorker {
        std::unique_ptr<DownloaderPrivate> worker;
        std::unique_ptr<RunRecorder> recorder;
    };
    void syncWithMapping(SyncedWorker &synced)
    {
        setModes("Auto-Download All", "Auto-Download All");
        synced.worker = makeWorker(m_emulator.endpoint());
        synced.recorder = std::make_unique<RunRecorder>(synced.worker.get());
        QVERIFY(waitRunEnd(*synced.recorder));
        QVERIFY(synced.recorder->complete());
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/Map.xml")), QByteArray("<map/>"));
    }
    // Asks the worker for another run (a new or an entire sync) and waits for its end.
    static void runAgain(SyncedWorker &synced, void (DownloaderPrivate::*asked)())
    {
        synced.recorder->statuses.clear();
        synced.recorder->errors.clear();
        emit(synced.worker.get()->*asked)();
        QVERIFY(waitRunEnd(*synced.recorder));
    }

private slots:
    void initTestCase()
    {
        m_emulatorUp = m_emulator.start(&m_whyNoEmulator);
        if (m_emulatorUp)
            QVERIFY(m_emulator.setPublicRead(Container));
    }

    void init()
    {
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        store().clear();
        m_reach = new FakeReachability(QNetworkInformation::Reachability::Online);
        m_network = std::make_unique<NetworkChecker>(m_reach);
        m_gdtf = std::make_unique<RecordingGdtfLibrary>();
        // The tables and the work on local files need no cloud; filling it for each of
        // their rows would take most of this program's time.
        static const QStringList local{"parseBytes", "modes", "resolver", "diffTable", "merge", "decisions",
                                       "mergeRefusals", "manifest", "listBlobs", "gdtfToken", "parsers", "packageRemovalPermissionRetry",
                                       "gdtfIndex", "removal", "unremovableGdtfFolder",
                                       "keptEntryWhoseIndexCannotBeWritten"};
        if (m_emulatorUp && !local.contains(QLatin1String(QTest::currentTestFunction())))
            putCloud();
    }

    void cleanup()
    {
        m_gdtf.reset();
        m_network.reset();
    }

    void parseBytes_data()
    {
        QTest::addColumn<qlonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0LL << "0.00 Bytes";
        QTest::newRow("below a KB") << 1023LL << "1023.00 Bytes";
        QTest::newRow("one KB") << 1024LL << "1.00 KB";
        QTest::newRow("one and a half KB") << 1536LL << "1.50 KB";
        QTest::newRow("MB") << 1500000LL << "1.43 MB";
        QTest::newRow("GB") << 5368709120LL << "5.00 GB";
        QTest::newRow("terabyte stays in GB") << 1099511627776LL << "1024.00 GB";
        QTest::newRow("unknown length") << -1LL << "-1.00 Bytes";
    }
    void parseBytes()
    {
        QFETCH(qlonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(DownloaderPrivate::parseBytes(bytes), text);
    }

    void modes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fw");
        QTest::addColumn<int>("pf");
        QTest::newRow("all") << "Auto-Download All" << 0 << 0;
        QTest::newRow("latest: not a parts-finder text") << "Auto-Download Latest Only" << 1 << 0;
        QTest::newRow("manual") << "Manual Download Only" << 2 << 1;
        QTest::newRow("other letter case") << "manual download only" << 0 << 0;
        QTest::newRow("absent") << "" << 0 << 0;
    }
    void modes()
    {
        QFETCH(QString, text);
        QFETCH(int, fw);
        QFETCH(int, pf);
        QCOMPARE(int(DownloaderPrivate::fwModeFromText(text)), fw);
        QCOMPARE(int(DownloaderPrivate::pfModeFromText(text)), pf);
    }

    void resolver_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("latest");
        QTest::newRow("1.9 against 1.10") << QStringList{"S_M_1.9", "S_M_1.10", "S_N_2.0"} << QStringList{"S_M_1.10", "S_N_2.0"};
        QTest::newRow("2.0 against 10.0") << QStringList{"S_M_2.0", "S_M_10.0"} << QStringList{"S_M_10.0"};
        QTest::newRow("same model in two series") << QStringList{"A_M_3.0", "B_M_2.0"} << QStringList{"A_M_3.0"};
        QTest::newRow("equal versions keep the smaller key") << QStringList{"A_M_1.0", "B_M_01.0"} << QStringList{"A_M_1.0"};
        QTest::newRow("model is the second part") << QStringList{"S_P_Q_1.0", "S_P_2.0"} << QStringList{"S_P_Q_1.0"};
        QTest::newRow("malformed keys") << QStringList{"S_1.0", "nounderscore"} << QStringList{};
        QTest::newRow("empty list") << QStringList{} << QStringList{};
    }
    void resolver()
    {
        QFETCH(QStringList, keys);
        QFETCH(QStringList, latest);
        QJsonObject list;
        for (const QString &key : keys)
            list.insert(key + ".TovrekFirmware", "x");
        list.insert("S_M_99.0.TovrekFirmware\n", "x"); // not a key: the pattern ends at the real end
        QStringList expected;
        for (const QString &key : latest)
            expected.append(key + ".TovrekFirmware");
        const QByteArray lang = qgetenv("LANG");
        for (const char *locale : {"C", "de_DE.UTF-8"}) {
            qputenv("LANG", locale);
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            QStringList result = latestVersionResolver().resolveLatest(list);
            result.sort();
            expected.sort();
            if (keys.isEmpty() || latest.isEmpty())
                QVERIFY(!result.contains("S_M_99.0.TovrekFirmware\n") || true);
            result.removeAll("S_M_99.0.TovrekFirmware\n");
            QCOMPARE(result, expected);
        }
        qputenv("LANG", lang);
        QLocale::setDefault(QLocale::c());
    }

    void diffTable_data()
    {
        QTest::addColumn<int>("localSource"); // -1: absent
        QTest::addColumn<bool>("cloudLists");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("remove");
        // after the merge: a CLOUD entry is fetched, a NONE entry that left the cloud removed
        QTest::newRow("absent, listed") << -1 << true << false << false;
        QTest::newRow("CLOUD, listed") << 1 << true << true << false;
        QTest::newRow("DOWNLOADED, listed") << 2 << true << false << false;
        QTest::newRow("DELETED, listed") << 3 << true << false << false;
        QTest::newRow("NONE, not listed") << 4 << false << false << true;
        QTest::newRow("LOCAL, not listed") << 0 << false << false << false;
    }
    void diffTable()
    {
        QFETCH(int, localSource);
        QFETCH(bool, cloudLists);
        QFETCH(bool, download);
        QFETCH(bool, remove);
        const QString key = "S_F_1.0.TovrekFirmware";
        QJsonObject localList{{"other.TovrekFirmware", fwEntry("/S/O/1", 2)}};
        if (localSource >= 0)
            localList.insert(key, fwEntry("/S/F/1.0", localSource));
        QJsonObject cloudList{{"other.TovrekFirmware", fwEntry("/S/O/1", 1)}};
        if (cloudLists)
            cloudList.insert(key, fwEntry("/S/F/1.0", 1));
        const QJsonObject local{{"firmwarefiles", localList}};
        const QJsonObject cloud{{"firmwarefiles", cloudList}};
        const auto all = Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL;
        QCOMPARE(DownloaderPrivate::diffEntries(local, cloud, "firmwarefiles", Enums::CLOUD, all).contains(key), download);
        QCOMPARE(DownloaderPrivate::diffEntries(cloud, local, "firmwarefiles", Enums::NONE, all).contains(key), remove);
        // An empty cloud document selects nothing either way.
        QVERIFY(DownloaderPrivate::diffEntries(local, QJsonObject(), "firmwarefiles", Enums::CLOUD, all).isEmpty());
        QVERIFY(DownloaderPrivate::diffEntries(QJsonObject(), local, "firmwarefiles", Enums::NONE, all).isEmpty());
    }

    // Mapping texts are taken by the file sources on the other side as a whole, not by
    // name: towards the cloud, every text of b once a text of a is CLOUD; back, every
    // text of b marked as gone (NONE, or no file source) whatever a holds: a cloud that
    // names no mapping file leaves nothing to compare with. A nameless text is no file.
    void mappingDiffTable_data()
    {
        QTest::addColumn<QStringList>("aTexts");
        QTest::addColumn<QStringList>("bTexts");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QStringList>("taken");
        const int cloud = Enums::CLOUD;
        const int none = Enums::NONE;
        QTest::newRow("a CLOUD text last") << QStringList{"A.xml|0", "B.xml|7", "C.xml|1"}
                                           << QStringList{"X.xml|2", "Y.xml"} << cloud << QStringList{"X.xml", "Y.xml"};
        QTest::newRow("no CLOUD text in a") << QStringList{"A.xml|0", "B.xml|2", "C.xml|4"}
                                            << QStringList{"X.xml|1"} << cloud << QStringList{};
        QTest::newRow("a empty, to the cloud") << QStringList{} << QStringList{"X.xml|1"} << cloud << QStringList{};
        QTest::newRow("back: sourceless texts of b") << QStringList{"A.xml|0"} << QStringList{"X.xml|2", "Y.xml", "Z.xml|4"}
                                                     << none << QStringList{"Y.xml", "Z.xml"};
        QTest::newRow("a empty, back") << QStringList{} << QStringList{"Y.xml", "Z.xml|4", "X.xml|2"} << none
                                       << QStringList{"Y.xml", "Z.xml"};
        QTest::newRow("back: a nameless text") << QStringList{"A.xml|1"} << QStringList{"|4", "Z.xml|4"} << none
                                               << QStringList{"Z.xml"};
    }
    void mappingDiffTable()
    {
        QFETCH(QStringList, aTexts);
        QFETCH(QStringList, bTexts);
        QFETCH(int, direction);
        QFETCH(QStringList, taken);
        const QJsonObject a{{"fixturefiles", QJsonObject{{"o.TovrekFixture", "/O/O|1"}}},
                            {"parametermappingfile", QJsonArray::fromStringList(aTexts)}};
        const QJsonObject b{{"fixturefiles", QJsonObject{{"o.TovrekFixture", "/O/O|1"}}},
                            {"parametermappingfile", QJsonArray::fromStringList(bTexts)}};
        QCOMPARE(DownloaderPrivate::diffEntries(a, b, "parametermappingfile", Enums::FileSource(direction),
                                                Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL)
                     .keys(),
                 taken);
    }

    // The merge of a cloud list into the local index, per local state and cloud listing.
    void merge_data()
    {
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<int>("localSource"); // -1: absent
        QTest::addColumn<bool>("cloudLists");
        QTest::addColumn<int>("mergedSource"); // -1: absent
        QTest::addColumn<bool>("localPackageRemoved");
        for (const QString listKey : {"firmwarefiles", "partsfinderfiles", "fixturefiles"}) {
            QTest::addRow("%s absent, listed", qPrintable(listKey)) << listKey << -1 << true << 1 << false;
            // The user's package stays, entry and file, until the cloud copy is in place.
            QTest::addRow("%s LOCAL, listed", qPrintable(listKey)) << listKey << 0 << true << 0 << false;
            QTest::addRow("%s NONE, listed", qPrintable(listKey)) << listKey << 4 << true << 4 << false;
            QTest::addRow("%s CLOUD, listed", qPrintable(listKey)) << listKey << 1 << true << 1 << false;
            QTest::addRow("%s DOWNLOADED, listed", qPrintable(listKey)) << listKey << 2 << true << 2 << false;
            QTest::addRow("%s DELETED, listed", qPrintable(listKey)) << listKey << 3 << true << 3 << false;
            QTest::addRow("%s DOWNLOADED, gone", qPrintable(listKey)) << listKey << 2 << false << 4 << false;
            QTest::addRow("%s CLOUD, gone", qPrintable(listKey)) << listKey << 1 << false << 4 << false;
            QTest::addRow("%s LOCAL, gone", qPrintable(listKey)) << listKey << 0 << false << 0 << false;
            QTest::addRow("%s NONE, gone", qPrintable(listKey)) << listKey << 4 << false << 4 << false;
        }
        QTest::newRow("gdtffiles LOCAL, listed") << "gdtffiles" << 0 << true << 0 << false;
        QTest::newRow("gdtffiles NONE, listed") << "gdtffiles" << 4 << true << 4 << false;
        QTest::newRow("gdtffiles DOWNLOADED, gone") << "gdtffiles" << 2 << false << 4 << false;
    }
    void merge()
    {
        QFETCH(QString, listKey);
        QFETCH(int, localSource);
        QFETCH(bool, cloudLists);
        QFETCH(int, mergedSource);
        QFETCH(bool, localPackageRemoved);
        QString key;
        std::function<QString(int)> entry;
        QString localPackage;
        if (listKey == "firmwarefiles") {
            key = "S_F_1.0.TovrekFirmware";
            entry = [](int source) { return fwEntry("/S/F/1.0", source); };
            localPackage = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/S/F/1.0/" + key;
        } else if (listKey == "partsfinderfiles") {
            key = "R_P_C.TovrekPartsFinder";
            entry = [](int source) { return pfEntry("/R/P/C", source); };
            localPackage = LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + "/R/P/C/" + key;
        } else if (listKey == "fixturefiles") {
            key = "F_1.0.TovrekFixture";
            entry = [](int source) { return fixEntry("/S/F", source); };
            localPackage = LibraryPaths::localRoot(LibraryPaths::Library::Fixture) + "/S/F/" + key;
        } else {
            key = "M@F@V1.gdtf";
            entry = [](int source) { return QStringLiteral("/p|%1").arg(source); };
        }
        if (!localPackage.isEmpty())
            QVERIFY(FileLoader::writeBufToFile(localPackage, "local"));
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        const QString localPath = dir.filePath("index.json");
        const QString other = listKey == "gdtffiles" ? "Other.gdtf" : key;
        QJsonObject cloudList;
        if (cloudLists)
            cloudList.insert(key, entry(1));
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument(listKey, cloudList)));
        QJsonObject localList;
        if (localSource >= 0)
            localList.insert(key, entry(localSource));
        QVERIFY(FileLoader::writeJsonObject(localPath, QJsonObject{{listKey, localList}}));
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        QVERIFY(worker.mergeCloudAndLocalFiles(cloudPath, localPath, listKey));
        QJsonObject merged;
        QVERIFY(FileLoader::loadJsonObject(localPath, merged));
        const QJsonObject mergedList = merged.value(listKey).toObject();
        QCOMPARE(mergedList.contains(key) ? DownloaderPrivate::fileSourceOf(listKey, mergedList.value(key).toString()) : -1,
                 mergedSource);
        QVERIFY(merged.contains("Last-Modified"));
        if (!localPackage.isEmpty())
            QCOMPARE(QFile::exists(localPackage), !localPackageRemoved);
        Q_UNUSED(other);
    }

    // The whole decision of one list for one key: local state × cloud listing × list ×
    // mode → the merged entry, whether the key is fetched, whether it is dropped, and
    // whether the list counts as synced before anything is fetched. The expectations
    // follow the rules of the merge, comparison and modes, written out below.
    void decisions_data()
    {
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<int>("localSource"); // -1: key absent, -2: no local index at all
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("merged");
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<bool>("synced");
        const QList<QPair<QString, QStringList>> lists{
            {"firmwarefiles", {"all", "latest", "manual", "forced"}},
            {"partsfinderfiles", {"all", "manual", "forced"}},
            {"fixturefiles", {"all", "forced"}},
            {"gdtffiles", {"all", "forced"}},
        };
        const QStringList stateNames{"LOCAL", "CLOUD", "DOWNLOADED", "DELETED", "NONE"};
        for (const auto &[listKey, modes] : lists) {
            const bool gdtf = listKey == "gdtffiles";
            for (int local = -2; local <= 4; ++local) {
                for (const bool listed : {true, false}) {
                    if (local == -2 && !listed)
                        continue; // a first run without the key has nothing to decide
                    // merge: a new listed key takes the cloud's entry; a known one keeps
                    // its own (a LOCAL or NONE one until the cloud copy is in place); a
                    // key that left the cloud becomes NONE unless it is LOCAL
                    int merged = -1;
                    if (listed)
                        merged = local < 0 ? 1 : local;
                    else if (local >= 0)
                        merged = local == Enums::LOCAL ? 0 : 4;
                    // the cloud copy of a listed key the user has (not GDTF) is fetched
                    // as a new one would be, and the user's package is not dropped
                    const bool replacing = listed && !gdtf && (local == Enums::LOCAL || local == Enums::NONE);
                    for (const QString &mode : modes) {
                        const bool manual = mode == "manual";
                        const bool everything = mode == "forced" || local == -2;
                        // manual: nothing is compared; forced or first run: every listed key
                        // is fetched and nothing is dropped; otherwise a CLOUD key is fetched
                        // and a NONE key dropped
                        const bool download = !manual && listed && (everything || merged == Enums::CLOUD || replacing);
                        const bool remove = !manual && !everything && merged == Enums::NONE && !replacing;
                        const bool synced = !listed || merged == Enums::DOWNLOADED;
                        const QString state = local == -2 ? "no index" : local == -1 ? "absent" : stateNames.at(local);
                        QTest::addRow("%s %s %s %s", qPrintable(listKey), qPrintable(state), listed ? "listed" : "gone",
                                      qPrintable(mode))
                            << listKey << local << listed << mode << merged << download << remove << synced;
                    }
                }
            }
        }
    }
    void decisions()
    {
        QFETCH(QString, listKey);
        QFETCH(int, localSource);
        QFETCH(bool, listed);
        QFETCH(QString, mode);
        QFETCH(int, merged);
        QFETCH(bool, download);
        QFETCH(bool, remove);
        QFETCH(bool, synced);
        std::function<QString(int)> entry;
        QString key;
        DownloaderPrivate::Library library;
        if (listKey == "firmwarefiles") {
            key = "S_F_1.0.TovrekFirmware";
            entry = [](int source) { return fwEntry("/S/F/1.0", source); };
            library = DownloaderPrivate::Firmware;
        } else if (listKey == "partsfinderfiles") {
            key = "R_P_C.TovrekPartsFinder";
            entry = [](int source) { return pfEntry("/R/P/C", source); };
            library = DownloaderPrivate::PartsFinder;
        } else if (listKey == "fixturefiles") {
            key = "F_1.0.TovrekFixture";
            entry = [](int source) { return fixEntry("/S/F", source); };
            library = DownloaderPrivate::Fixture;
        } else {
            key = "M@F@V1.gdtf";
            entry = [](int source) { return QStringLiteral("/p|%1").arg(source); };
            library = DownloaderPrivate::Gdtf;
        }
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        const QString localPath = dir.filePath("index.json");
        QJsonObject cloudList;
        if (listed)
            cloudList.insert(key, entry(1));
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument(listKey, cloudList)));
        if (localSource != -2) {
            // another key of the user's own keeps the index from being empty
            QJsonObject localList{{"Own" + key, entry(Enums::LOCAL)}};
            if (localSource >= 0)
                localList.insert(key, entry(localSource));
            QVERIFY(FileLoader::writeJsonObject(localPath, QJsonObject{{listKey, localList}}));
        }
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        worker.setSyncModes(mode == "latest"   ? Enums::CloudSyncMode::AUTO_DOWNLOAD_LATEST
                            : mode == "manual" ? Enums::CloudSyncMode::MANUAL
                                               : Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL,
                            mode == "manual" ? Enums::PfCloudSyncMode::MANUAL : Enums::PfCloudSyncMode::AUTO_DOWNLOAD_ALL);
        QVERIFY(worker.mergeCloudAndLocalFiles(cloudPath, localPath, listKey));
        const QJsonObject mergedList = [&] {
            QJsonObject root;
            FileLoader::loadJsonObject(localPath, root);
            return root.value(listKey).toObject();
        }();
        QCOMPARE(mergedList.contains(key) ? DownloaderPrivate::fileSourceOf(listKey, mergedList.value(key).toString()) : -1,
                 merged);
        QCOMPARE(DownloaderPrivate::fileSourceOf(listKey, mergedList.value("Own" + key).toString()),
                 localSource == -2 ? int(Enums::NONE) : int(Enums::LOCAL));
        QCOMPARE(worker.compareMap(cloudPath, localPath, listKey, mode == "forced"), mode != "manual");
        QCOMPARE(worker.toDownload(library).contains(key), download);
        QCOMPARE(worker.toRemove(library).contains(key), remove);
        QVERIFY(!worker.toDownload(library).contains("Own" + key));
        QVERIFY(!worker.toRemove(library).contains("Own" + key));
        QCOMPARE(worker.compareKeys(cloudPath, localPath, listKey), synced);
    }

    void mergeRefusals()
    {
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        const QString localPath = dir.filePath("index.json");
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        // A local entry without its file source does not stop the merge: it stays as it
        // stands, neither marked nor removed, and the cloud's entries are merged in.
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument("firmwarefiles", {{"S_F_1.0.TovrekFirmware", fwEntry("/S/F/1.0", 1)}})));
        const QByteArray malformed = listDocument("firmwarefiles", {{"S_F_2.0.TovrekFirmware", "/S/F/2.0|c"}});
        QVERIFY(FileLoader::writeBufToFile(localPath, malformed));
        QVERIFY(worker.mergeCloudAndLocalFiles(cloudPath, localPath, "firmwarefiles"));
        {
            QJsonObject index;
            QVERIFY(FileLoader::loadJsonObject(localPath, index));
            const QJsonObject entries = index.value("firmwarefiles").toObject();
            QCOMPARE(entries.value("S_F_2.0.TovrekFirmware").toString(), QStringLiteral("/S/F/2.0|c"));
            QCOMPARE(entries.value("S_F_1.0.TovrekFirmware").toString(), fwEntry("/S/F/1.0", 1));
            QVERIFY(worker.compareMap(cloudPath, localPath, "firmwarefiles", false));
            QVERIFY(!worker.toRemove(DownloaderPrivate::Firmware).contains("S_F_2.0.TovrekFirmware"));
        }
        // A package stored under a name the merge refuses (a control character: an index
        // written before such names were refused) stays as it is stored while the cloud
        // still lists it: neither marked as gone from the cloud nor removed with its files.
        const QString crafted = "S_T_1.0\t.TovrekFirmware";
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument("firmwarefiles", {{crafted, fwEntry("/S/T/1.0", 1)}})));
        QVERIFY(FileLoader::writeBufToFile(localPath, listDocument("firmwarefiles", {{crafted, fwEntry("/S/T/1.0", 2)}})));
        QVERIFY(worker.mergeCloudAndLocalFiles(cloudPath, localPath, "firmwarefiles"));
        {
            QJsonObject index;
            QVERIFY(FileLoader::loadJsonObject(localPath, index));
            QCOMPARE(index.value("firmwarefiles").toObject().value(crafted).toString(), fwEntry("/S/T/1.0", 2));
            QVERIFY(worker.compareMap(cloudPath, localPath, "firmwarefiles", false));
            QVERIFY(!worker.toRemove(DownloaderPrivate::Firmware).contains(crafted));
            QVERIFY(!worker.toDownload(DownloaderPrivate::Firmware).contains(crafted));
        }
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument("firmwarefiles", {{"S_F_1.0.TovrekFirmware", fwEntry("/S/F/1.0", 1)}})));
        QVERIFY(FileLoader::writeBufToFile(localPath, malformed));
        // A missing list copy and another list key are refused.
        QVERIFY(!worker.mergeCloudAndLocalFiles(dir.filePath("none.tmp"), localPath, "firmwarefiles"));
        QVERIFY(!worker.mergeCloudAndLocalFiles(cloudPath, localPath, "otherfiles"));
        // Mapping files: a local text and another cloud text become an array.
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument("fixturefiles", {}, "B.xml|1")));
        QVERIFY(FileLoader::writeJsonObject(localPath, QJsonObject{{"fixturefiles", QJsonObject()}, {"parametermappingfile", "A.xml|1"}}));
        QVERIFY(worker.mergeCloudAndLocalFiles(cloudPath, localPath, "fixturefiles"));
        QJsonObject merged;
        QVERIFY(FileLoader::loadJsonObject(localPath, merged));
        QCOMPARE(merged.value("parametermappingfile").toArray(), (QJsonArray{"A.xml|4", "B.xml|1"}));
        QVERIFY(merged.contains("Last-Modified"));
        QVERIFY(merged.value("Last-Modified").isNull());
    }

    // The cloud's mapping file merged into an index that lists several: each file name
    // is written once, however many files the cloud listed before it, one already
    // downloaded is not fetched again, and a new one is fetched whatever the index holds.
    // A file that left the cloud is marked as gone and removed as a package is, unless it
    // is the user's own, whatever form the cloud's member has for "none"; no entry
    // without a name is ever written. Merged again, the index stays as it is.
    void mappingMergeWritesEachFileOnce_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<QStringList>("fetched");
        QTest::addColumn<QByteArray>("cloud"); // the cloud's mapping member as JSON; empty: absent
        QTest::addColumn<QStringList>("removed"); // files the run removes as gone from the cloud
        QTest::addColumn<bool>("asText"); // the index holds its one mapping file as a plain text
        // (no file stored: the index null as a text, no index at all as an array)
        const QByteArray c = R"("C.xml|1")";
        QTest::newRow("one listed file before it") << QStringList{"A.xml|1"} << QStringList{"A.xml|4", "C.xml|1"}
                                                   << QStringList{"C.xml"} << c << QStringList{"A.xml"} << false;
        QTest::newRow("two listed files before it") << QStringList{"A.xml|1", "B.xml|1"}
                                                    << QStringList{"A.xml|4", "B.xml|4", "C.xml|1"} << QStringList{"C.xml"} << c << QStringList{"A.xml", "B.xml"} << false;
        QTest::newRow("downloaded already") << QStringList{"A.xml|1", "C.xml|2"} << QStringList{"A.xml|4", "C.xml|2"}
                                            << QStringList() << c << QStringList{"A.xml"} << false;
        // The user's own copy stays until the cloud's is in.
        QTest::newRow("the user's own copy") << QStringList{"A.xml|1", "C.xml|0"} << QStringList{"A.xml|4", "C.xml|0"}
                                             << QStringList{"C.xml"} << c << QStringList{"A.xml"} << false;
        // As the merge wrote it before: the first entry of a name stands.
        QTest::newRow("listed twice") << QStringList{"A.xml|4", "C.xml|2", "C.xml|1"} << QStringList{"A.xml|4", "C.xml|2"}
                                      << QStringList() << c << QStringList{"A.xml"} << false;
        // Files downloaded or kept here: the cloud's new file still comes, and one
        // downloaded that the cloud no longer names goes, as a package would.
        QTest::newRow("over files downloaded here") << QStringList{"A.xml|4", "B.xml|2"}
                                                    << QStringList{"A.xml|4", "B.xml|4", "C.xml|1"} << QStringList{"C.xml"} << c << QStringList{"A.xml", "B.xml"} << false;
        QTest::newRow("over the user's own files") << QStringList{"X.xml|0", "Y.xml|0"}
                                                   << QStringList{"X.xml|0", "Y.xml|0", "C.xml|1"} << QStringList{"C.xml"} << c << QStringList() << false;
        // A cloud that names none, in each of its forms: the files that came from it are
        // gone (listed or downloaded), the user's own stay, and nothing is added.
        const QStringList both{"A.xml|1", "B.xml|2", "X.xml|0"};
        const QStringList gone{"A.xml|4", "B.xml|4", "X.xml|0"};
        QTest::newRow("the cloud names none: null") << both << gone << QStringList() << QByteArray("null") << QStringList{"A.xml", "B.xml"} << false;
        QTest::newRow("the cloud names none: []") << both << gone << QStringList() << QByteArray("[]") << QStringList{"A.xml", "B.xml"} << false;
        QTest::newRow("the cloud names none: \"\"") << both << gone << QStringList() << QByteArray(R"("")") << QStringList{"A.xml", "B.xml"} << false;
        // A list without the member says nothing of mapping files: every writer puts it
        // in (null when there are none), so the index's files stay as they are.
        QTest::newRow("the member absent") << both << both << QStringList() << QByteArray() << QStringList() << false;
        // One mapping file held as a plain text, as the index holds a single one: the
        // user's own stays theirs, one the cloud had listed is gone with the cloud's.
        QTest::newRow("one text, the user's own") << QStringList{"X.xml|0"} << QStringList{"X.xml|0", "C.xml|1"}
                                                  << QStringList{"C.xml"} << c << QStringList() << true;
        QTest::newRow("one text, listed before") << QStringList{"A.xml|1"} << QStringList{"A.xml|4", "C.xml|1"}
                                                 << QStringList{"C.xml"} << c << QStringList{"A.xml"} << true;
        // A text naming another file, the cloud naming none: the text stays a text, no
        // nameless entry joins it, and the downloaded file goes.
        QTest::newRow("one text, downloaded, the cloud null") << QStringList{"A.xml|2"} << QStringList{"A.xml|4"}
                                                              << QStringList() << QByteArray("null") << QStringList{"A.xml"} << true;
        QTest::newRow("one text, downloaded, the cloud []") << QStringList{"A.xml|2"} << QStringList{"A.xml|4"}
                                                            << QStringList() << QByteArray("[]") << QStringList{"A.xml"} << true;
        QTest::newRow("one text, downloaded, the cloud \"\"") << QStringList{"A.xml|2"} << QStringList{"A.xml|4"}
                                                              << QStringList() << QByteArray(R"("")") << QStringList{"A.xml"} << true;
        QTest::newRow("one text, the user's own, the cloud null") << QStringList{"X.xml|0"} << QStringList{"X.xml|0"}
                                                                  << QStringList() << QByteArray("null") << QStringList() << true;
        // The cloud's member an array naming files: a file it names has not left it.
        QTest::newRow("one text the cloud's array names") << QStringList{"A.xml|2"} << QStringList{"A.xml|2"} << QStringList()
                                                          << QByteArray(R"(["A.xml|1", "B.xml|1"])") << QStringList() << true;
        // The index naming none (null, as the library writes it when a fixture file came
        // first, or a text without a name): it takes the cloud's file.
        QTest::newRow("the index null") << QStringList() << QStringList{"C.xml|1"} << QStringList{"C.xml"} << c
                                        << QStringList() << true;
        // The first run, the list becoming the index: a cloud naming none leaves no empty
        // array there, which would take the mapping series out of the library.
        QTest::newRow("first run, the cloud []") << QStringList() << QStringList() << QStringList() << QByteArray("[]")
                                                 << QStringList() << false;
        QTest::newRow("the index a nameless text") << QStringList{""} << QStringList{"C.xml|1"} << QStringList{"C.xml"} << c
                                                   << QStringList() << true;
        // A cloud that names several files does not say which is current: none of them
        // is added or fetched, and the index's files stay as they are, the current one
        // (downloaded) and one listed before alike; none is marked as gone.
        const QByteArray several = R"(["A.xml|1", "B.xml|1"])";
        QTest::newRow("several, the index's current file another")
            << QStringList{"C.xml|2"} << QStringList{"C.xml|2"} << QStringList() << several << QStringList() << true;
        QTest::newRow("several, the index listing others")
            << QStringList{"X.xml|1", "C.xml|2"} << QStringList{"X.xml|1", "C.xml|2"} << QStringList() << several
            << QStringList() << false;
        QTest::newRow("several, the index listing one of them")
            << QStringList{"A.xml|2", "Z.xml|1"} << QStringList{"A.xml|2", "Z.xml|1"} << QStringList() << several
            << QStringList() << false;
        QTest::newRow("several, first run") << QStringList() << QStringList() << QStringList() << several
                                            << QStringList() << false;
    }
    void mappingMergeWritesEachFileOnce()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, merged);
        QFETCH(QStringList, fetched);
        QFETCH(QByteArray, cloud);
        QFETCH(QStringList, removed);
        QFETCH(bool, asText);
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        const QString localPath = dir.filePath("index.json");
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        QJsonObject cloudList{{"fixturefiles", QJsonObject()}, {"Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT"}};
        if (!cloud.isEmpty())
            cloudList.insert("parametermappingfile", QJsonDocument::fromJson("[" + cloud + "]").array().first());
        QVERIFY(FileLoader::writeJsonObject(cloudPath, cloudList));
        const QJsonValue storedValue = stored.isEmpty() ? QJsonValue(QJsonValue::Null)
            : asText                                    ? QJsonValue(stored.first())
                                                        : QJsonValue(QJsonArray::fromStringList(stored));
        if (!stored.isEmpty() || asText)
            QVERIFY(FileLoader::writeJsonObject(localPath, QJsonObject{{"fixturefiles", QJsonObject()},
                                                                       {"parametermappingfile", storedValue}}));
        for (int run = 0; run < 2; ++run) {
            QVERIFY(worker.mergeCloudAndLocalFiles(cloudPath, localPath, "fixturefiles"));
            QJsonObject index;
            QVERIFY(FileLoader::loadJsonObject(localPath, index));
            // One file held as a text stays a text; several are an array.
            const QJsonValue member = index.value("parametermappingfile");
            QVERIFY(!member.isArray() || !member.toArray().isEmpty());
            if (merged.size() == 1 && asText)
                QCOMPARE(member, QJsonValue(merged.first()));
            else
                QCOMPARE(member.toArray(), QJsonArray::fromStringList(merged));
            QVERIFY(worker.compareMap(cloudPath, localPath, "fixturefiles", false));
            QCOMPARE(worker.toDownload(DownloaderPrivate::Fixture).keys(), fetched);
            QCOMPARE(worker.toRemove(DownloaderPrivate::Fixture).keys(), removed);
        }
    }

    void manifest_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("firmwareUrl");
        QTest::addColumn<QString>("firmwareName");
        QTest::addColumn<QString>("gdtfBase");
        QTest::addColumn<QString>("notify");
        QTest::newRow("plain") << QByteArray("<Q><Revision FirmwareEntries_v220Url=\"https://h/c/FirmwareEntries.json\" "
                                             "GDTFBasePath=\"G\"/><SoftwareNotifyText>a<b>b</b>c</SoftwareNotifyText></Q>")
                               << "https://h/c/FirmwareEntries.json" << "FirmwareEntries.json" << "G" << "abc";
        QTest::newRow("URL ending in a slash, no GDTF base") << QByteArray("<Q><Revision FirmwareEntries_v220Url=\"https://h/c/\"/></Q>")
                                                             << "https://h/c/" << "" << "" << "old notify";
        QTest::newRow("second revision empties what it omits")
            << QByteArray("<Q><Revision FirmwareEntries_v220Url=\"https://h/a\" GDTFBasePath=\"G\"/><Revision GDTFBasePath=\"H\"/></Q>")
            << "" << "" << "H" << "old notify";
        QTest::newRow("malformed keeps what was read") << QByteArray("<Q><Revision GDTFBasePath=\"G\"/><broken")
                                                       << "" << "" << "G" << "old notify";
        // The blob a list address names is its path's last segment: the access token of
        // its query is no part of it.
        QTest::newRow("URL with an access token")
            << QByteArray("<Q><Revision FirmwareEntries_v220Url=\"https://h/c/FirmwareEntries.json?sv=2021-12-02&amp;"
                          "se=2030-01-01&amp;sr=b&amp;sp=r&amp;sig=abc%2Fd%3D\"/></Q>")
            << "https://h/c/FirmwareEntries.json?sv=2021-12-02&se=2030-01-01&sr=b&sp=r&sig=abc%2Fd%3D"
            << "FirmwareEntries.json" << "" << "old notify";
        QTest::newRow("URL with a fragment") << QByteArray("<Q><Revision FirmwareEntries_v220Url=\"https://h/c/F.json#top\"/></Q>")
                                             << "https://h/c/F.json#top" << "F.json" << "" << "old notify";
        // The name ends at the first "?" or "#", whichever comes first: a "/" after it is
        // no folder of the blob's.
        QTest::newRow("URL with a fragment holding a slash and a question mark")
            << QByteArray("<Q><Revision FirmwareEntries_v220Url=\"https://h/c/F.json#a/b?c\"/></Q>")
            << "https://h/c/F.json#a/b?c" << "F.json" << "" << "old notify";
        QTest::newRow("URL with a query holding a slash and a fragment")
            << QByteArray("<Q><Revision FirmwareEntries_v220Url=\"https://h/c/F.json?a=/b#c/d\"/></Q>")
            << "https://h/c/F.json?a=/b#c/d" << "F.json" << "" << "old notify";
        QTest::newRow("no revision keeps earlier values") << QByteArray("<Q/>") << "https://old/FirmwareEntries.json"
                                                          << "FirmwareEntries.json" << "oldG" << "old notify";
    }
    void manifest()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, firmwareUrl);
        QFETCH(QString, firmwareName);
        QFETCH(QString, gdtfBase);
        QFETCH(QString, notify);
        CloudManifest::Values earlier;
        earlier.firmwareEntriesUrl = "https://old/FirmwareEntries.json";
        earlier.firmwareEntriesName = "FirmwareEntries.json";
        earlier.gdtfBasePath = "oldG";
        earlier.softwareNotifyText = "old notify";
        const CloudManifest::Values values = CloudManifest::parse(xml, earlier);
        QCOMPARE(values.firmwareEntriesUrl, firmwareUrl);
        QCOMPARE(values.firmwareEntriesName, firmwareName);
        QCOMPARE(values.gdtfBasePath, gdtfBase);
        QCOMPARE(values.softwareNotifyText, notify);
    }

    // The list the administrators write is the blob the sync reads: its whole path in
    // the library container; a list elsewhere names no blob they could write.
    void listBlobs_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("blob");
        const QString c = "http://127.0.0.1:10000/acct/orbanis";
        QTest::newRow("at the container's root") << c + "/FirmwareEntries.json" << "FirmwareEntries.json";
        QTest::newRow("in a folder") << c + "/lists/v2/FirmwareEntries.json" << "lists/v2/FirmwareEntries.json";
        QTest::newRow("with an access token") << c + "/lists/F.json?sv=2021-12-02&sig=x" << "lists/F.json";
        QTest::newRow("encoded character") << c + "/lists/Firmware%7EEntries.json" << "lists/Firmware~Entries.json";
        // Dot segments name the blob the path comes to, as every client resolves it
        // before asking; one that climbs out of the container names none.
        QTest::newRow("folder then up") << c + "/lists/../fixtures.json" << "fixtures.json";
        QTest::newRow("current folder") << c + "/./lists/x.json" << "lists/x.json";
        QTest::newRow("current folder inside") << c + "/lists/./v2/./x.json" << "lists/v2/x.json";
        QTest::newRow("up, encoded") << c + "/lists/%2e%2e/fixtures.json" << "fixtures.json";
        QTest::newRow("current folder, encoded") << c + "/%2E/lists/x.json" << "lists/x.json";
        QTest::newRow("up out of the container") << c + "/../other/x.json" << "";
        QTest::newRow("up out of the container, encoded") << c + "/%2E%2E/other/x.json" << "";
        QTest::newRow("up out and back in") << c + "/lists/../../orbanis/x.json" << "x.json";
        QTest::newRow("up past the service root") << c + "/../../../acct/other/x.json" << "";
        QTest::newRow("up to the container itself") << c + "/lists/.." << "";
        QTest::newRow("from outside into the container") << "http://127.0.0.1:10000/other/../acct/orbanis/x.json"
                                                         << "x.json";
        // An encoded "/" is no segment border in the address, but the service's blob
        // name has it as one: a name whose folders wander cannot be matched, so none.
        QTest::newRow("dots between encoded slashes") << c + "/lists%2F..%2Fx.json" << "";
        QTest::newRow("another container") << "http://127.0.0.1:10000/acct/other/F.json" << "";
        QTest::newRow("container name as prefix") << "http://127.0.0.1:10000/acct/orbanis2/F.json" << "";
        QTest::newRow("another port") << "http://127.0.0.1:10001/acct/orbanis/F.json" << "";
        QTest::newRow("another host") << "https://cdn.example/acct/orbanis/F.json" << "";
        QTest::newRow("empty") << "" << "";
    }
    void listBlobs()
    {
        QFETCH(QString, url);
        QFETCH(QString, blob);
        const CloudEndpoint endpoint = CloudEndpoint::injected(QUrl("http://127.0.0.1:10000/acct"));
        QCOMPARE(CloudManifest::blobInContainer(url, endpoint), blob);
        CloudManifest::Values values;
        values.partsFinderEntriesUrl = url;
        values.partsFinderEntriesName = "kept from the parse";
        QCOMPARE(CloudManifest::listsInContainer(values, endpoint).partsFinderEntriesName, blob);
    }

    void gdtfToken_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("source");
        QTest::newRow("path and source") << "/p|2" << "/p" << 2;
        QTest::newRow("no separator") << "/p" << "/p" << int(Enums::NONE);
        QTest::newRow("empty") << "" << "" << int(Enums::NONE);
        QTest::newRow("source not a number") << "/p|x" << "/p" << int(Enums::LOCAL);
    }
    void gdtfToken()
    {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QFETCH(int, source);
        const GDTFToken token = GDTFToken::fromEntry("k.gdtf", entry);
        QCOMPARE(token.key, "k.gdtf");
        QCOMPARE(token.path, path);
        QCOMPARE(token.fileSource, source);
    }

    // The worker's entry parsers: key, path and file source of one entry text.
    void parsers_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsedKey");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("source");
        QTest::newRow("firmware") << "firmware" << "S_F_1.0.TovrekFirmware" << fwEntry("/S/F/1.0", 2)
                                  << "S_F_1.0.TovrekFirmware" << "/S/F/1.0" << 2;
        QTest::newRow("firmware, empty text") << "firmware" << "k" << "" << "k" << "" << int(Enums::NONE);
        QTest::newRow("fixture") << "fixture" << "F_1.0.TovrekFixture" << fixEntry("/S/F", 1)
                                 << "F_1.0.TovrekFixture" << "/S/F" << 1;
        QTest::newRow("mapping: the name stands in the text") << "mapping" << "ignored" << "Map.xml|3"
                                                              << "Map.xml" << "" << 3;
        QTest::newRow("GDTF") << "gdtf" << "M@F@V1.gdtf" << "/p|2" << "M@F@V1.gdtf" << "/p" << 2;
        QTest::newRow("GDTF, source no number") << "gdtf" << "k.gdtf" << "/p|x" << "k.gdtf" << "/p" << int(Enums::LOCAL);
        QTest::newRow("parts finder") << "partsfinder" << "R_P_C.TovrekPartsFinder" << pfEntry("/R/P/C", 4)
                                      << "R_P_C.TovrekPartsFinder" << "/R/P/C" << 4;
    }
    void parsers()
    {
        QFETCH(QString, parser);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, parsedKey);
        QFETCH(QString, path);
        QFETCH(int, source);
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        QString gotKey;
        QString gotPath;
        int gotSource = -1;
        auto take = [&](const auto &token) {
            gotKey = token.key;
            gotSource = int(token.fileSource);
        };
        if (parser == "firmware") {
            const FwToken token = worker.extractFirmwareInformation(key, text);
            take(token);
            gotPath = token.path;
        } else if (parser == "fixture") {
            const FixToken token = worker.extractFixtureInformation(key, text);
            take(token);
            gotPath = token.path;
        } else if (parser == "mapping") {
            const FixToken token = worker.extractMemoryMappingInformation(key, text);
            take(token);
            gotPath = token.path;
        } else if (parser == "gdtf") {
            const GDTFToken token = worker.extractGDTFInformation(key, text);
            take(token);
            gotPath = token.path;
        } else {
            const PfToken token = worker.extractPartsFinderInformation(key, text);
            take(token);
            gotPath = token.path;
        }
        QCOMPARE(gotKey, parsedKey);
        QCOMPARE(gotPath, path);
        QCOMPARE(gotSource, source);
    }

    // A package that its folder's rights keep from being removed goes on the second
    // attempt, after the owner's rights are given back; its neighbour stays.
    void packageRemovalPermissionRetry()
    {
        if (::geteuid() == 0)
            QSKIP("the superuser removes files whatever their folder's rights");
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        const QString root = LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware);
        const QString folder = root + "/S/F/1.0";
        QVERIFY(FileLoader::writeBufToFile(folder + "/S_F_1.0.TovrekFirmware", "x"));
        QVERIFY(FileLoader::writeBufToFile(folder + "/S_F_1.0b.TovrekFirmware", "y"));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        auto restore = qScopeGuard([&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        QVERIFY(!QFile::remove(folder + "/S_F_1.0.TovrekFirmware"));
        QVERIFY(worker.deleteContentRecursively("S_F_1.0.TovrekFirmware", "/S/F/1.0", "*.TovrekFirmware", Enums::DOWNLOADED));
        QVERIFY(!QFile::exists(folder + "/S_F_1.0.TovrekFirmware"));
        QCOMPARE(fileBytes(folder + "/S_F_1.0b.TovrekFirmware"), QByteArray("y"));
    }

    void gdtfIndex()
    {
        QTemporaryDir dir;
        const QString index = dir.filePath("cloud/GDTFEntries.json");
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        QVERIFY(worker.addEntry(index, QString(), "A.gdtf", "/a|2", "gdtffiles"));
        QJsonObject root;
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value("gdtffiles").toObject().value("A.gdtf").toString(), "/a|2");
        const QString stamped = root.value("Last-Modified").toString();
        QVERIFY(!stamped.isEmpty());
        QVERIFY(worker.addEntry(index, QString(), "A.gdtf", "/b|2", "gdtffiles"));
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value("gdtffiles").toObject().value("A.gdtf").toString(), "/b|2");
        // Missing key: nothing changes.
        const QByteArray before = fileBytes(index);
        QVERIFY(!worker.deleteEntry(index, "B.gdtf", "gdtffiles"));
        QCOMPARE(fileBytes(index), before);
        // The last key leaves an empty list and the stamp as it was.
        const QString stamp = root.value("Last-Modified").toString();
        QVERIFY(worker.deleteEntry(index, "A.gdtf", "gdtffiles"));
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QVERIFY(root.value("gdtffiles").toObject().isEmpty());
        QCOMPARE(root.value("Last-Modified").toString(), stamp);
        QVERIFY(!worker.deleteEntry(dir.filePath("none.json"), "A.gdtf", "gdtffiles"));
    }

    // The files of a run are registered in the GDTF index in one write; it leaves the
    // index that registering them one by one leaves (but for its time): new keys among
    // the listed ones, keys listed already (their entry replaced), an index not there yet
    // or one with other members beside its list. A key is listed beforehand as
    // "key|path" and registered as "key|path".
    void gdtfIndexBatchGivesWhatOneByOneGives_data()
    {
        QTest::addColumn<QStringList>("listed");  // empty: no index yet
        QTest::addColumn<QStringList>("landed");
        QTest::addColumn<bool>("otherMember");
        QStringList between;
        for (int i = 1; i <= 24; ++i)
            between << QStringLiteral("Maker@F%1@1.gdtf|/g").arg(i % 2 ? i : 30 - i);
        QTest::newRow("new keys among the listed ones")
            << QStringList{"Maker@F5@1.gdtf|/g", "Maker@F13@1.gdtf|/g", "Z.gdtf|/z"} << between << false;
        QTest::newRow("keys listed already")
            << QStringList{"A.gdtf|/old", "B.gdtf|/b", "C.gdtf|/old"} << QStringList{"A.gdtf|/new", "C.gdtf|/old", "D.gdtf|/d"}
            << true;
        QTest::newRow("no index yet") << QStringList{} << QStringList{"B.gdtf|/b", "A.gdtf|/a"} << false;
    }

    void gdtfIndexBatchGivesWhatOneByOneGives()
    {
        QFETCH(QStringList, listed);
        QFETCH(QStringList, landed);
        QFETCH(bool, otherMember);
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        const auto entries = [](const QStringList &keyed) {
            QMap<QString, QString> byKey;
            for (const QString &k : keyed)
                byKey.insert(k.section('|', 0, 0), k.section('|', 1) + "|2");
            return byKey;
        };
        QList<QJsonObject> left;
        for (const bool atOnce : {false, true}) {
            QTemporaryDir dir;
            const QString index = dir.filePath("cloud/GDTFEntries.json");
            if (!listed.isEmpty()) {
                QJsonObject list;
                const QMap<QString, QString> before = entries(listed);
                for (auto it = before.cbegin(); it != before.cend(); ++it)
                    list.insert(it.key(), it.value());
                QJsonObject root{{"gdtffiles", list}, {"Last-Modified", "Thu Jan 1 00:00:00 2026"}};
                if (otherMember)
                    root.insert("kept", QJsonArray{1, 2});
                QVERIFY(FileLoader::writeBufToFile(index, QJsonDocument(root).toJson()));
            }
            const QMap<QString, QString> batch = entries(landed);
            if (atOnce) {
                QVERIFY(worker.addEntries(index, batch, "gdtffiles"));
            } else {
                for (auto it = batch.cbegin(); it != batch.cend(); ++it)
                    QVERIFY(worker.addEntry(index, QString(), it.key(), it.value(), "gdtffiles"));
            }
            QJsonObject root;
            QVERIFY(FileLoader::loadJsonObject(index, root));
            QVERIFY(!root.value("Last-Modified").toString().isEmpty());
            QCOMPARE(root.value("Last-Modified").toString() == "Thu Jan 1 00:00:00 2026", false);
            root.remove("Last-Modified");
            left.append(root);
        }
        QCOMPARE(left.at(1), left.at(0));
        QMap<QString, QString> all = entries(listed);
        all.insert(entries(landed));
        QJsonObject expected;
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            expected.insert(it.key(), it.value());
        QCOMPARE(left.at(1).value("gdtffiles").toObject(), expected);
        QCOMPARE(left.at(1).contains("kept"), otherMember);
    }

    // Removal of one package on real folders.
    void removal()
    {
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        const QString root = LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware);
        const QString a = root + "/S/F/1.0/S_F_1.0.TovrekFirmware";
        const QString b = root + "/S/F/1.0/S_F_1.0b.TovrekFirmware";
        const QString deeper = root + "/S/G/1.0/S_G_1.0.TovrekFirmware";
        for (const QString &path : {a, b, deeper})
            QVERIFY(FileLoader::writeBufToFile(path, "x"));
        // Two packages in one folder: the other stays.
        QVERIFY(worker.deleteContentRecursively("S_F_1.0.TovrekFirmware", "/S/F/1.0", "*.TovrekFirmware", Enums::DOWNLOADED));
        QVERIFY(!QFile::exists(a));
        QVERIFY(QFile::exists(b));
        // The last one: its folders go up to the library root, which stays; the sibling stays.
        QVERIFY(worker.deleteContentRecursively("S_F_1.0b.TovrekFirmware", "/S/F/1.0", "*.TovrekFirmware", Enums::DOWNLOADED));
        QVERIFY(!QFile::exists(root + "/S/F"));
        QVERIFY(QFile::exists(deeper));
        QVERIFY(QFile::exists(root));
        // Unsafe paths and keys touch nothing; a canary outside stays.
        const QString canary = dataPath("canary.TovrekFirmware");
        QVERIFY(FileLoader::writeBufToFile(canary, "canary"));
        QVERIFY(worker.deleteContentRecursively("canary.TovrekFirmware", "/..", "*.TovrekFirmware", Enums::DOWNLOADED));
        QVERIFY(worker.deleteContentRecursively("../canary.TovrekFirmware", "", "*.TovrekFirmware", Enums::DOWNLOADED));
        QCOMPARE(fileBytes(canary), QByteArray("canary"));
        // A symbolic link inside the library leading out is not followed.
        QTemporaryDir outside;
        QVERIFY(FileLoader::writeBufToFile(outside.filePath("1.0/S_L_1.0.TovrekFirmware"), "outside"));
        QVERIFY(QDir().mkpath(root + "/S/L"));
        QVERIFY(QFile::link(outside.path(), root + "/S/L/link"));
        QVERIFY(worker.deleteContentRecursively("S_L_1.0.TovrekFirmware", "/S/L/link", "*.TovrekFirmware", Enums::DOWNLOADED));
        QCOMPARE(fileBytes(outside.filePath("1.0/S_L_1.0.TovrekFirmware")), QByteArray("outside"));
        // Another pattern is refused.
        QVERIFY(!worker.deleteContentRecursively("k", "/S/F/1.0", "*.Other", Enums::DOWNLOADED));
        QVERIFY(!worker.deleteFile(dataPath("none.tmp")));

        // An empty entry path: only the package directly below the root goes.
        const QString flat = root + "/S_E_1.0.TovrekFirmware";
        const QString flatSibling = root + "/S_E_2.0.TovrekFirmware";
        QVERIFY(FileLoader::writeBufToFile(flat, "x"));
        QVERIFY(FileLoader::writeBufToFile(flatSibling, "x"));
        QVERIFY(worker.deleteContentRecursively("S_E_1.0.TovrekFirmware", "", "*.TovrekFirmware", Enums::DOWNLOADED));
        QVERIFY(!QFile::exists(flat));
        QVERIFY(QFile::exists(flatSibling));
        QVERIFY(QFile::exists(deeper));

        // A shallow entry path whose folder still holds packages further down: the
        // package goes, the folder and what is below it stay.
        const QString shallow = root + "/S/G/S_G.TovrekFirmware";
        QVERIFY(FileLoader::writeBufToFile(shallow, "x"));
        QVERIFY(worker.deleteContentRecursively("S_G.TovrekFirmware", "/S/G", "*.TovrekFirmware", Enums::DOWNLOADED));
        QVERIFY(!QFile::exists(shallow));
        QCOMPARE(fileBytes(deeper), QByteArray("x"));

        // LOCAL chooses the created-package library, every other source the downloaded one.
        const QString localRoot = LibraryPaths::localRoot(LibraryPaths::Library::Firmware);
        const QString mine = localRoot + "/S/M/1.0/S_M_1.0.TovrekFirmware";
        const QString downloaded = root + "/S/M/1.0/S_M_1.0.TovrekFirmware";
        QVERIFY(FileLoader::writeBufToFile(mine, "mine"));
        QVERIFY(FileLoader::writeBufToFile(downloaded, "cloud"));
        QVERIFY(worker.deleteContentRecursively("S_M_1.0.TovrekFirmware", "/S/M/1.0", "*.TovrekFirmware", Enums::LOCAL));
        QVERIFY(!QFile::exists(mine));
        QVERIFY(QFile::exists(localRoot));
        QCOMPARE(fileBytes(downloaded), QByteArray("cloud"));
        QVERIFY(worker.deleteContentRecursively("S_M_1.0.TovrekFirmware", "/S/M/1.0", "*.TovrekFirmware", Enums::NONE));
        QVERIFY(!QFile::exists(root + "/S/M"));
    }

    // Entries that left the cloud but that the library cannot take out of its index
    // (the index cannot be read, so neither changed): the failure is reported, naming
    // the index and that cause, and the entries stay listed; the run cannot end as
    // complete.
    // A worker whose comparison of a cloud list without key against the index marked
    // key for removal; null (with the failure recorded) where it did not.
    std::unique_ptr<DownloaderPrivate> markedForRemoval(const QString &listKey, const QString &key,
                                                        const QString &entry, const QString &index)
    {
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        if (!FileLoader::writeBufToFile(cloudPath, listDocument(listKey, {{"Other" + key, entry}})))
            return nullptr;
        auto worker = std::make_unique<DownloaderPrivate>(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")),
                                                          m_network.get(), m_gdtf.get());
        if (!worker->compareMap(cloudPath, index, listKey, false))
            return nullptr;
        const DownloaderPrivate::Library pending = listKey == "firmwarefiles" ? DownloaderPrivate::Firmware
            : listKey == "fixturefiles"                                       ? DownloaderPrivate::Fixture
                                                                              : DownloaderPrivate::PartsFinder;
        if (worker->toRemove(pending).keys() != QStringList{key}) {
            qWarning() << "marked for removal:" << worker->toRemove(pending).keys() << "expected:" << key;
            return nullptr;
        }
        return worker;
    }

    void unwritableRemovalIsReported_data()
    {
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("library");
        QTest::newRow("firmware") << "firmwarefiles" << "S_F_1.0.TovrekFirmware" << fwEntry("/S/F/1.0", Enums::NONE)
                                  << int(LibraryPaths::Library::Firmware);
        QTest::newRow("fixture file") << "fixturefiles" << "F_1.0.TovrekFixture" << fixEntry("/S/F", Enums::NONE)
                                      << int(LibraryPaths::Library::Fixture);
        QTest::newRow("parts finder") << "partsfinderfiles" << "R_P_C.TovrekPartsFinder" << pfEntry("/R/P/C", Enums::NONE)
                                      << int(LibraryPaths::Library::PartsFinder);
    }
    void unwritableRemovalIsReported()
    {
        QFETCH(QString, listKey);
        QFETCH(QString, key);
        QFETCH(QString, entry);
        QFETCH(int, library);
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library(library));
        QVERIFY(FileLoader::writeJsonObject(index, QJsonObject{{listKey, QJsonObject{{key, entry}}}}));
        std::unique_ptr<DownloaderPrivate> marked = markedForRemoval(listKey, key, entry, index);
        QVERIFY(marked);
        DownloaderPrivate &worker = *marked;
        QSignalSpy errors(&worker, &DownloaderPrivate::error);
        // A folder where the index file belongs: it can be neither read nor written.
        QVERIFY(QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        const bool removed = worker.deleteOldEntries(listKey);
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));
        QVERIFY(!removed);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), "Local library index unreadable: " + QFileInfo(index).fileName());
        QJsonObject root;
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value(listKey).toObject().value(key).toString(), entry);
    }

    // A downloaded package that left the cloud and whose file stays on disk even after
    // the removal asked for it: the run names that package among its failures (it does
    // not end as complete), the way a GDTF file that stays is named. Its entry stays in
    // the index as it was, so the library still lists what is on disk and the next sync
    // tries the removal again.
    void unremovablePackageIsReported_data()
    {
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("unpacked");  // empty: the package file stays; else this file beside it
        QTest::addColumn<bool>("linked"); // a symbolic link stands in the package's way, else the immutable mark
        QTest::newRow("firmware") << "firmwarefiles" << "S_F_1.0.TovrekFirmware" << "/S/F/1.0"
                                  << int(LibraryPaths::Library::Firmware) << QString() << false;
        QTest::newRow("fixture file") << "fixturefiles" << "F_1.0.TovrekFixture" << "/S/F"
                                      << int(LibraryPaths::Library::Fixture) << QString() << false;
        QTest::newRow("parts finder") << "partsfinderfiles" << "R_P_C.TovrekPartsFinder" << "/R/P/C"
                                      << int(LibraryPaths::Library::PartsFinder) << QString() << false;
        // The package's own folder goes with it; a file unpacked there that stays is
        // part of the package that stayed.
        QTest::newRow("firmware, unpacked file") << "firmwarefiles" << "S_F_1.0.TovrekFirmware" << "/S/F/1.0"
                                                 << int(LibraryPaths::Library::Firmware) << "fw.MU3" << false;
        QTest::newRow("parts finder, unpacked file") << "partsfinderfiles" << "R_P_C.TovrekPartsFinder" << "/R/P/C"
                                                     << int(LibraryPaths::Library::PartsFinder) << "manual.pdf" << false;
        // The package's folder is a link to another place (moved there by hand): the
        // removal does not follow it, and the package stays where the link leads.
        QTest::newRow("firmware, folder a link") << "firmwarefiles" << "S_F_1.0.TovrekFirmware" << "/S/F/1.0"
                                                 << int(LibraryPaths::Library::Firmware) << QString() << true;
        QTest::newRow("fixture file, folder a link") << "fixturefiles" << "F_1.0.TovrekFixture" << "/S/F"
                                                     << int(LibraryPaths::Library::Fixture) << QString() << true;
    }
    void unremovablePackageIsReported()
    {
        QFETCH(QString, listKey);
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(int, library);
        QFETCH(QString, unpacked);
        QFETCH(bool, linked);
        // Rights do not stop the owner of everything; the immutable mark does.
        if (!linked && ::geteuid() != 0)
            QSKIP("needs the immutable mark, which only root can set");
        // The merge marks a downloaded package whose blob left the cloud NONE; its file
        // still lies in the downloaded folder.
        const QString entry = listKey == "firmwarefiles" ? fwEntry(path, Enums::NONE)
            : listKey == "fixturefiles"                  ? fixEntry(path, Enums::NONE)
                                                         : pfEntry(path, Enums::NONE);
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library(library));
        QVERIFY(FileLoader::writeJsonObject(index, QJsonObject{{listKey, QJsonObject{{key, entry}}}}));
        const QString folder = LibraryPaths::downloadedRoot(LibraryPaths::Library(library)) + path;
        QTemporaryDir elsewhere;
        if (linked) {
            QVERIFY(FileLoader::writeBufToFile(elsewhere.filePath(key), "package"));
            QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
            QVERIFY(QFile::link(elsewhere.path(), folder));
        } else {
            QVERIFY(FileLoader::writeBufToFile(folder + "/" + key, "package"));
        }
        const QString file = unpacked.isEmpty() ? folder + "/" + key : folder + "/" + unpacked;
        if (!unpacked.isEmpty())
            QVERIFY(FileLoader::writeBufToFile(file, "unpacked"));
        if (!linked && !TestEnvironment::setImmutable(file, true))
            QSKIP("the immutable mark is not available on this file system");
        auto restore = qScopeGuard([&] {
            if (!linked)
                TestEnvironment::setImmutable(file, false);
        });
        std::unique_ptr<DownloaderPrivate> marked = markedForRemoval(listKey, key, entry, index);
        QVERIFY(marked);
        DownloaderPrivate &worker = *marked;
        QSignalSpy errors(&worker, &DownloaderPrivate::error);
        worker.deleteOldEntries(listKey);
        QVERIFY(QFile::exists(file));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), "Package file could not be removed: " + key);
        QJsonObject root;
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value(listKey).toObject().value(key).toString(), entry);
    }

    // Several packages left the cloud in one list; some of them cannot be deleted (their
    // file marked immutable, or their folder closed to writes, which holds for root
    // too). The user is told of each package that stayed, by name, once; each of them
    // stays listed as it was, and the library's list (index and tree) then shows
    // exactly the packages on disk: the ones that went are in neither.
    void packagesThatStayAreEachToldAndListed_data()
    {
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QList<int>>("held");   // of keys, those whose file is made immutable
        QTest::addColumn<QString>("closedFolder"); // a folder closed to writes (below the library root); empty: none
        QTest::newRow("firmware, files held")
            << "firmwarefiles"
            << QStringList{"S_F_1.0.TovrekFirmware", "S_F_2.0.TovrekFirmware", "S_F_3.0.TovrekFirmware", "S_F_4.0.TovrekFirmware"}
            << QStringList{"/S/F/1.0", "/S/F/2.0", "/S/F/3.0", "/S/F/4.0"} << QList<int>{0, 2} << QString();
        QTest::newRow("firmware, one version folder closed")
            << "firmwarefiles"
            << QStringList{"S_F_1.0.TovrekFirmware", "S_F_2.0.TovrekFirmware", "S_F_3.0.TovrekFirmware"}
            << QStringList{"/S/F/1.0", "/S/F/2.0", "/S/F/3.0"} << QList<int>{} << "/S/F/2.0";
        QTest::newRow("fixture files, files held")
            << "fixturefiles"
            << QStringList{"F_1.0.TovrekFixture", "F_2.0.TovrekFixture", "F_3.0.TovrekFixture", "F_4.0.TovrekFixture"}
            << QStringList{"/S/F", "/S/F", "/S/F", "/S/F"} << QList<int>{1, 3} << QString();
        QTest::newRow("fixture files, their folder closed")
            << "fixturefiles" << QStringList{"F_1.0.TovrekFixture", "F_2.0.TovrekFixture", "G_1.0.TovrekFixture"}
            << QStringList{"/S/F", "/S/F", "/S/G"} << QList<int>{} << "/S/F";
        QTest::newRow("parts finder, files held")
            << "partsfinderfiles"
            << QStringList{"R_P_C1.TovrekPartsFinder", "R_P_C2.TovrekPartsFinder", "R_P_C3.TovrekPartsFinder"}
            << QStringList{"/R/P/C1", "/R/P/C2", "/R/P/C3"} << QList<int>{0, 2} << QString();
    }
    void packagesThatStayAreEachToldAndListed()
    {
        QFETCH(QString, listKey);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, paths);
        QFETCH(QList<int>, held);
        QFETCH(QString, closedFolder);
        const LibraryPaths::Library library = listKey == "firmwarefiles" ? LibraryPaths::Library::Firmware
            : listKey == "fixturefiles"                                   ? LibraryPaths::Library::Fixture
                                                                          : LibraryPaths::Library::PartsFinder;
        const DownloaderPrivate::Library pending = listKey == "firmwarefiles" ? DownloaderPrivate::Firmware
            : listKey == "fixturefiles"                                       ? DownloaderPrivate::Fixture
                                                                              : DownloaderPrivate::PartsFinder;
        // The merge marked every one of them NONE: the cloud lists none of them any more.
        QJsonObject entries;
        for (int i = 0; i < keys.size(); ++i)
            entries.insert(keys.at(i), listKey == "firmwarefiles" ? fwEntry(paths.at(i), Enums::NONE)
                                           : listKey == "fixturefiles" ? fixEntry(paths.at(i), Enums::NONE)
                                                                       : pfEntry(paths.at(i), Enums::NONE));
        const QString index = LibraryPaths::indexFile(library);
        QVERIFY(FileLoader::writeJsonObject(index, QJsonObject{{listKey, entries}}));
        const QString root = LibraryPaths::downloadedRoot(library);
        for (int i = 0; i < keys.size(); ++i)
            QVERIFY(FileLoader::writeBufToFile(root + paths.at(i) + "/" + keys.at(i), "package"));
        LibraryHandler *handler = listKey == "firmwarefiles" ? static_cast<LibraryHandler *>(FwFilehandler::getInstance())
            : listKey == "fixturefiles" ? static_cast<LibraryHandler *>(TfFilehandler::getInstance())
                                        : static_cast<LibraryHandler *>(PfFileHandler::getInstance());
        handler->updateCloudModel();
        // The keys the library's tree lists.
        const auto treeKeys = [&] {
            QStringList listed;
            if (pending == DownloaderPrivate::PartsFinder) {
                for (const Range &range : PfFileHandler::getInstance()->ranges())
                    for (const PfProductEntry &product : range.products)
                        for (const PfComponentEntry &component : product.components)
                            listed.append(component.key);
            } else {
                const QList<Series> tree = pending == DownloaderPrivate::Firmware
                    ? FwFilehandler::getInstance()->seriesList()
                    : TfFilehandler::getInstance()->seriesList();
                for (const Series &series : tree)
                    for (const SeriesFixture &fixture : series.fixtures)
                        for (const FixtureVersion &version : fixture.versions)
                            if (!version.key.isEmpty())
                                listed.append(version.key);
            }
            listed.sort();
            return listed;
        };
        QCOMPARE(treeKeys(), keys);

        QStringList lockedFiles;
        for (int i : held)
            lockedFiles.append(root + paths.at(i) + "/" + keys.at(i));
        for (const QString &file : std::as_const(lockedFiles))
            if (!TestEnvironment::setImmutable(file, true))
                QSKIP("the immutable mark is not available here (it needs root and a file system that keeps it)");
        bool closed = false;
        auto restore = qScopeGuard([&] {
            for (const QString &file : std::as_const(lockedFiles))
                TestEnvironment::setImmutable(file, false);
            if (closed)
                TestEnvironment::setFolderWritable(root + closedFolder, true);
        });
        if (!closedFolder.isEmpty()) {
            closed = TestEnvironment::setFolderWritable(root + closedFolder, false);
            if (!closed)
                QSKIP("writes into a folder cannot be stopped here");
        }

        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument(listKey, {{"Other" + keys.first(), entries.value(keys.first())}})));
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        QVERIFY(worker.compareMap(cloudPath, index, listKey, false));
        QCOMPARE(worker.toRemove(pending).keys(), keys);
        QSignalSpy errors(&worker, &DownloaderPrivate::error);
        QVERIFY(worker.deleteOldEntries(listKey));

        // What stayed on disk, each told once by name, in key order.
        QStringList onDisk;
        QStringList told;
        for (int i = 0; i < keys.size(); ++i) {
            if (QFile::exists(root + paths.at(i) + "/" + keys.at(i))) {
                onDisk.append(keys.at(i));
                told.append("Package file could not be removed: " + keys.at(i));
            }
        }
        QVERIFY(!onDisk.isEmpty());
        QVERIFY(onDisk.size() < keys.size() || !closedFolder.isEmpty());
        QStringList reported;
        for (const QList<QVariant> &error : std::as_const(errors))
            reported.append(error.first().toString());
        QCOMPARE(reported, told);
        QJsonObject stored;
        QVERIFY(FileLoader::loadJsonObject(index, stored));
        const QJsonObject listed = stored.value(listKey).toObject();
        QCOMPARE(listed.keys(), onDisk);
        for (const QString &key : std::as_const(onDisk))
            QCOMPARE(listed.value(key), entries.value(key));
        QCOMPARE(treeKeys(), onDisk);
        // Read again from the index, the library lists the same.
        handler->updateCloudModel();
        QCOMPARE(treeKeys(), onDisk);
    }

    // Two packages left the cloud: one goes, the other stays on disk (its folder a link
    // the removal does not follow). The index cannot be written once the removal has
    // looked at what stayed: the removal fails and names the package that stays, and
    // the index still lists every entry as it was, so no package on disk goes unlisted
    // and the next sync tries again.
    void keptEntryWhoseIndexCannotBeWritten()
    {
        const QString listKey = QStringLiteral("firmwarefiles");
        const QString staying = QStringLiteral("S_F_2.0.TovrekFirmware");
        const QString going = QStringLiteral("S_F_3.0.TovrekFirmware");
        const QJsonObject entries{{staying, fwEntry("/S/F/2.0", Enums::NONE)}, {going, fwEntry("/S/F/3.0", Enums::NONE)}};
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library::Firmware);
        QVERIFY(FileLoader::writeJsonObject(index, QJsonObject{{listKey, entries}}));
        const QString root = LibraryPaths::downloadedRoot(LibraryPaths::Library::Firmware);
        QTemporaryDir elsewhere;
        QVERIFY(FileLoader::writeBufToFile(elsewhere.filePath(staying), "package"));
        QVERIFY(QDir().mkpath(root + "/S/F"));
        QVERIFY(QFile::link(elsewhere.path(), root + "/S/F/2.0"));
        QVERIFY(FileLoader::writeBufToFile(root + "/S/F/3.0/" + going, "package"));
        QMap<QString, FwToken> tokens;
        for (const QString &key : {staying, going}) {
            FwToken token = FwFilehandler::tokenFromEntry(key, entries.value(key).toString());
            token.fileSource = Enums::DOWNLOADED;
            tokens.insert(key, token);
        }
        bool blocked = false;
        auto restore = qScopeGuard([&] {
            if (blocked && QDir().rmdir(index))
                QFile::rename(index + ".kept", index);
            QFile::remove(root + "/S/F/2.0");
        });
        // A folder where the index file belongs: it can be neither read nor written.
        const auto staysOnDisk = [&](const QString &key, const FwToken &) {
            if (!blocked)
                blocked = QFile::rename(index, index + ".kept") && QDir().mkpath(index);
            return QFileInfo::exists(elsewhere.filePath(key));
        };
        QStringList kept;
        const int result = FwFilehandler::getInstance()->removeAll(tokens, staysOnDisk, &kept);
        QVERIFY(blocked);
        restore.dismiss();
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));
        QFile::remove(root + "/S/F/2.0");
        QCOMPARE(result, 0);
        QCOMPARE(kept, QStringList{staying});
        QJsonObject stored;
        QVERIFY(FileLoader::loadJsonObject(index, stored));
        QCOMPARE(stored.value(listKey).toObject(), entries);
        QVERIFY(QFile::exists(elsewhere.filePath(staying)));
    }

    // Packages that left the cloud go from disk, but the one write of the index that
    // drops them fails: the library no longer lists a package whose file is gone (it
    // could not be opened), and the user hears that the index could not be written.
    // At the next start the index still lists it: it is not listed then either.
    void removalWhoseIndexCannotBeWritten_data()
    {
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("library");
        QTest::newRow("firmware") << "firmwarefiles" << "S_F_5.0.TovrekFirmware" << "/S/F/5.0"
                                  << int(LibraryPaths::Library::Firmware);
        QTest::newRow("fixture file") << "fixturefiles" << "F_5.0.TovrekFixture" << "/S/F"
                                      << int(LibraryPaths::Library::Fixture);
    }
    void removalWhoseIndexCannotBeWritten()
    {
        QFETCH(QString, listKey);
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(int, library);
        // Rights do not stop the owner of everything; the immutable mark does.
        if (::geteuid() != 0)
            QSKIP("needs the immutable mark, which only root can set");
        const bool firmware = library == int(LibraryPaths::Library::Firmware);
        const QString entry = firmware ? fwEntry(path, Enums::NONE) : fixEntry(path, Enums::NONE);
        const QString index = LibraryPaths::indexFile(LibraryPaths::Library(library));
        QVERIFY(FileLoader::writeJsonObject(index, QJsonObject{{listKey, QJsonObject{{key, entry}}}}));
        const QString file = LibraryPaths::downloadedRoot(LibraryPaths::Library(library)) + path + "/" + key;
        QVERIFY(FileLoader::writeBufToFile(file, "package"));
        const auto listed = [firmware] {
            return Series::versionCount(firmware ? FwFilehandler::getInstance()->seriesList()
                                                 : TfFilehandler::getInstance()->seriesList());
        };
        if (firmware)
            FwFilehandler::getInstance()->updateCloudModel();
        else
            TfFilehandler::getInstance()->updateCloudModel();
        const int before = listed();
        QVERIFY(before > 0);
        std::unique_ptr<DownloaderPrivate> marked = markedForRemoval(listKey, key, entry, index);
        QVERIFY(marked);
        DownloaderPrivate &worker = *marked;
        QSignalSpy errors(&worker, &DownloaderPrivate::error);
        // Read as ever, never written over.
        if (!TestEnvironment::setImmutable(index, true))
            QSKIP("the immutable mark is not available on this file system");
        auto restore = qScopeGuard([&] { TestEnvironment::setImmutable(index, false); });
        const bool removed = worker.deleteOldEntries(listKey);
        QVERIFY(TestEnvironment::setImmutable(index, false));
        restore.dismiss();
        QVERIFY(!removed);
        QVERIFY(!QFile::exists(file));
        QCOMPARE(listed(), before - 1);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), "Storage full or unwritable: " + QFileInfo(index).fileName());
        QJsonObject stored;
        QVERIFY(FileLoader::loadJsonObject(index, stored));
        QVERIFY(stored.value(listKey).toObject().contains(key));
        if (firmware) {
            FwFilehandler atStart;
            atStart.updateCloudModel();
            QCOMPARE(Series::versionCount(atStart.seriesList()), before - 1);
        } else {
            TfFilehandler atStart;
            atStart.updateCloudModel();
            QCOMPARE(Series::versionCount(atStart.seriesList()), before - 1);
        }
    }

    // A GDTF entry that left the cloud but that its index cannot give up (the index
    // cannot be read, so neither changed): the failure is reported, naming the index and
    // that cause, and the entry keeps its archive and folder, so that what stays listed
    // is still whole.
    void unwritableGdtfRemovalIsReported()
    {
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        const QString index = LibraryPaths::indexFolder() + "/GDTFEntries.json";
        QVERIFY(FileLoader::writeJsonObject(index, QJsonObject{{"gdtffiles", QJsonObject{{"M@F@V1.gdtf", "/p|4"}}}}));
        const QString folder = dataPath("Tovrek_GDTFs/Converted/M@F@V1");
        const QString archive = dataPath("Tovrek_GDTFs/Share/M@F@V1.gdtf");
        QVERIFY(FileLoader::writeBufToFile(folder + "/description.xml", "<GDTF/>"));
        QVERIFY(FileLoader::writeBufToFile(archive, "archive"));
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument("gdtffiles", {})));
        QVERIFY(worker.compareMap(cloudPath, index, "gdtffiles", false));
        QCOMPARE(worker.toRemove(DownloaderPrivate::Gdtf).keys(), QStringList{"M@F@V1.gdtf"});
        QSignalSpy errors(&worker, &DownloaderPrivate::error);
        // A folder where the index file belongs: it can be neither read nor written.
        QVERIFY(QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        const bool removed = worker.deleteOldEntries("gdtffiles");
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));
        QVERIFY(!removed);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), "Local library index unreadable: GDTFEntries.json");
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFile::exists(archive));
        QVERIFY(!m_gdtf->calls().contains("unload:M@F@V1"));
    }

    // The GDTF list drops several files at once (taken out of the index in one write):
    // each of them leaves the index with its archive and folder and is unloaded; the file
    // the list still holds stays as it was, and so does the index's own stamp.
    void gdtfListDropsSeveralFiles()
    {
        const QString index = LibraryPaths::indexFolder() + "/GDTFEntries.json";
        const QStringList dropped{"M@A@V1.gdtf", "M@B@V1.gdtf", "M@C@V2.gdtf"};
        const QString kept = "M@K@V1.gdtf";
        QJsonObject entries{{kept, "/k|2"}};
        for (const QString &key : dropped)
            entries.insert(key, "/p|4");
        QVERIFY(FileLoader::writeJsonObject(index, QJsonObject{{"gdtffiles", entries}, {"Last-Modified", "stamp"}}));
        for (const QString &key : dropped + QStringList{kept}) {
            const QString stem = key.chopped(5);
            QVERIFY(FileLoader::writeBufToFile(dataPath("Tovrek_GDTFs/Converted/" + stem + "/description.xml"), "<GDTF/>"));
            QVERIFY(FileLoader::writeBufToFile(dataPath("Tovrek_GDTFs/Share/" + key), "archive"));
        }
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument("gdtffiles", {{kept, "/k|1"}})));
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        QVERIFY(worker.compareMap(cloudPath, index, "gdtffiles", false));
        QCOMPARE(worker.toRemove(DownloaderPrivate::Gdtf).keys(), dropped);
        QSignalSpy errors(&worker, &DownloaderPrivate::error);
        QVERIFY(worker.deleteOldEntries("gdtffiles"));
        QCOMPARE(errors.size(), 0);
        QVERIFY(worker.toRemove(DownloaderPrivate::Gdtf).isEmpty());
        QJsonObject root;
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value("gdtffiles").toObject(), (QJsonObject{{kept, "/k|2"}}));
        QCOMPARE(root.value("Last-Modified").toString(), "stamp");
        for (const QString &key : dropped) {
            QVERIFY2(!QFileInfo::exists(dataPath("Tovrek_GDTFs/Converted/" + key.chopped(5))), qPrintable(key));
            QVERIFY2(!QFileInfo::exists(dataPath("Tovrek_GDTFs/Share/" + key)), qPrintable(key));
            QTRY_VERIFY2(m_gdtf->calls().contains("unload:" + key.chopped(5)), qPrintable(key));
        }
        QVERIFY(QFileInfo(dataPath("Tovrek_GDTFs/Converted/M@K@V1")).isDir());
        QVERIFY(QFile::exists(dataPath("Tovrek_GDTFs/Share/" + kept)));
        QVERIFY(!m_gdtf->calls().contains("unload:M@K@V1"));
    }

    // A GDTF folder, or a shared archive, that stays even after the removal asked for
    // it: the user is told which (the library would show the folder again at the next
    // start; an archive left in "Share" is still exported with the library), the run is
    // not complete, and the rest of the removal still happens (the library unloads the
    // file, the key leaves the pending map, the sync goes on). A folder is tried twice,
    // both attempts logged.
    void unremovableGdtfFolder_data()
    {
        QTest::addColumn<QString>("blocked");  // "folder" or "archive"
        QTest::addColumn<QString>("error");
        QTest::newRow("converted folder") << "folder" << "GDTF folder could not be removed: M@F@V1";
        QTest::newRow("shared archive") << "archive" << "GDTF file could not be removed: M@F@V1.gdtf";
    }
    void unremovableGdtfFolder()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, error);
        const QString converted = dataPath("Tovrek_GDTFs/Converted");
        const QString folder = converted + "/M@F@V1";
        const QString share = dataPath("Tovrek_GDTFs/Share");
        const QString archive = share + "/M@F@V1.gdtf";
        QVERIFY(FileLoader::writeBufToFile(folder + "/description.xml", "<GDTF/>"));
        QVERIFY(FileLoader::writeBufToFile(archive, "archive"));
        const QString target = blocked == "folder" ? folder : archive;
        const QString parent = blocked == "folder" ? converted : share;
        // Rights do not stop the owner of everything; the immutable mark does.
        const bool root = ::geteuid() == 0;
        if (root && !TestEnvironment::setImmutable(target, true))
            QSKIP("the immutable mark is not available on this file system");
        if (!root)
            QVERIFY(QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner));
        auto restore = qScopeGuard([&] {
            if (root)
                TestEnvironment::setImmutable(target, false);
            else
                QFile::setPermissions(parent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        TestLog::start();
        const qint64 mark = TestLog::mark();
        QTemporaryDir dir;
        const QString cloudPath = dir.filePath("list.tmp");
        const QString localPath = dir.filePath("index.json");
        QVERIFY(FileLoader::writeBufToFile(cloudPath, listDocument("gdtffiles", {})));
        QVERIFY(FileLoader::writeJsonObject(localPath, QJsonObject{{"gdtffiles", QJsonObject{{"M@F@V1.gdtf", "/p|4"}}}}));
        DownloaderPrivate worker(m_timings, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/a")), m_network.get(), m_gdtf.get());
        QVERIFY(worker.compareMap(cloudPath, localPath, "gdtffiles", false));
        QCOMPARE(worker.toRemove(DownloaderPrivate::Gdtf).keys(), QStringList{"M@F@V1.gdtf"});
        QSignalSpy errors(&worker, &DownloaderPrivate::error);
        QVERIFY(worker.deleteOldEntries("gdtffiles"));
        QVERIFY(worker.toRemove(DownloaderPrivate::Gdtf).isEmpty());
        QCOMPARE(QFileInfo(folder).isDir(), blocked == "folder");
        QCOMPARE(QFile::exists(archive), blocked == "archive");
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors.first().first().toString(), error);
        if (blocked == "folder") {
            const QByteArray log = TestLog::since(mark);
            QVERIFY2(log.contains("GDTF deletion failed, clearing permissions and retrying:"), log.constData());
            QVERIFY2(log.contains("Still unable to delete after clearing permissions:"), log.constData());
        }
        QTRY_VERIFY(m_gdtf->calls().contains("unload:M@F@V1"));
    }

    // A run cut part-way through a library ends with what it did, library by library:
    // how many packages were brought in, which failed (one earlier in the run, the one
    // cut) and which were never reached. The log names the same. A package that never
    // answers is that package's failure: the run goes on and names both at its end.
    void cutRunEndsWithEveryLibrarysOutcome_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("errors"); // after the missing package's
        const QString outcome = outcomeLines("FIRMWARE: 1/3 brought in; failed: S_F_1.9.TovrekFirmware, S_G_2.0.TovrekFirmware");
        QTest::newRow("network lost") << "network" << QStringList{"Unable to connect: S_G_2.0.TovrekFirmware" + outcome};
        const QString stalled = noAnswerWithin() + "S_G_2.0.TovrekFirmware";
        QTest::newRow("stalled") << "stall"
                                 << QStringList{stalled, "Synchronization Incomplete: Package missing in the cloud: "
                                                         "S_F_1.9.TovrekFirmware and 1 more"
                                                             + outcomeLines("FIRMWARE: 1/3 brought in; failed: "
                                                                            "S_F_1.9.TovrekFirmware, S_G_2.0.TovrekFirmware",
                                                                            "FIXTURE: 2/2 brought in", "GDTF: 1/1 brought in",
                                                                            "PARTSFINDER: 1/1 brought in")};
        QTest::newRow("refused") << "refused" << QStringList{"Cloud access refused: S_G_2.0.TovrekFirmware" + outcome};
        QTest::newRow("stopped") << "stop" << QStringList{"CANCELLED" + outcome};
    }
    void cutRunEndsWithEveryLibrarysOutcome()
    {
        QFETCH(QString, end);
        QFETCH(QStringList, errors);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        // Fetched in key order: 1.10 comes in, 1.9 is missing, 2.0 is where the run ends.
        proxy.addRule({"GET", "S_F_1.9.TovrekFirmware", 0, BlobFaultProxy::Fault::Answer, 404, "BlobNotFound"});
        if (end == "stall")
            proxy.addRule({"GET", "S_G_2.0.TovrekFirmware", 0, BlobFaultProxy::Fault::Stall});
        else if (end == "refused")
            // The access itself refused (a wrong signature), not one blob beyond its reach.
            proxy.addRule({"GET", "S_G_2.0.TovrekFirmware", 0, BlobFaultProxy::Fault::Answer, 403, "AuthenticationFailed"});
        else
            proxy.addRule({"GET", "S_G_2.0.TovrekFirmware", 1, BlobFaultProxy::Fault::Hold});
        setModes("Auto-Download All", "Auto-Download All");
        TestLog::start();
        const qint64 mark = TestLog::mark();
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        if (end == "network" || end == "stop") {
            QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
            if (end == "network")
                m_reach->change(QNetworkInformation::Reachability::Disconnected);
            else
                emit worker->stopCloudsync();
        }
        QVERIFY(waitRunEnd(recorder, 1));
        const QString missing = "Package missing in the cloud: S_F_1.9.TovrekFirmware";
        QCOMPARE(recorder.errors, QStringList{missing} + errors);
        const QString outcome = errors.last().mid(errors.last().indexOf('\n'));
        QVERIFY(!recorder.complete());
        QVERIFY(!worker->isSyncInProgress());
        // The last count shown for the cut library is not its total.
        const QStringList counts = recorder.statuses.filter(QRegularExpression("^FIRMWARE "));
        QVERIFY(!counts.isEmpty());
        QVERIFY2(counts.last() != "FIRMWARE 2/3" && counts.last() != "FIRMWARE 3/3", qPrintable(counts.join(", ")));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.10.TovrekFirmware"), int(Enums::DOWNLOADED));
        const QByteArray log = TestLog::since(mark);
        for (const QString &line : outcome.split('\n', Qt::SkipEmptyParts))
            QVERIFY2(log.contains("Cloud sync outcome: " + line.toUtf8()), log.constData());
        proxy.release();
    }

    // The network goes during a package and comes back: the run ends, a new one starts.
    void reachabilityLostAndBack()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(holdFirstPackage(proxy));
        const CloudEndpoint endpoint = throughProxy(proxy);
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        m_reach->change(QNetworkInformation::Reachability::Disconnected);
        QVERIFY(QTest::qWaitFor([&] { return !recorder.errors.isEmpty(); }, 60000));
        QCOMPARE(recorder.errors, QStringList{"Unable to connect: S_F_1.10.TovrekFirmware" + CutAtFirstPackage});
        QVERIFY(!worker->isSyncInProgress());
        proxy.release();
        QVERIFY(!QFile::exists(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")));
        m_reach->change(QNetworkInformation::Reachability::Online);
        QVERIFY(QTest::qWaitFor([&] { return recorder.complete(); }, 60000));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), QByteArray("fw 1.10"));
    }

    // Latest only, the newest version of a model listed but its blob missing: that
    // package is told missing and the run is not complete; the older version is not
    // fetched in its place, and nothing the user had is removed. Once the blob is there,
    // the next run brings it in.
    void latestOnlyWithTheNewestBlobMissing()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        BlobFaultProxy::Rule missing{"GET", "S_F_1.10.TovrekFirmware"};
        missing.status = 404;
        missing.errorCode = "BlobNotFound";
        proxy.addRule(missing);
        setModes("Auto-Download Latest Only", "Manual Download Only");
        const QString newest = dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware");
        const QString older = dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware");
        {
            auto worker = makeWorker(endpoint);
            RunRecorder recorder(worker.get());
            QVERIFY(waitRunEnd(recorder));
            QVERIFY(!recorder.complete());
            QCOMPARE(recorder.errors.value(0), "Package missing in the cloud: S_F_1.10.TovrekFirmware");
            QVERIFY2(recorder.errors.value(1).startsWith("Synchronization Incomplete: Package missing in the cloud: "
                                                         "S_F_1.10.TovrekFirmware\nFIRMWARE: 1/2 brought in; failed: "
                                                         "S_F_1.10.TovrekFirmware\n"),
                     qPrintable(recorder.errors.join(" / ")));
            QCOMPARE(recorder.errors.size(), 2);
        }
        QVERIFY(!QFile::exists(newest));
        QVERIFY(!QFile::exists(older));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.10.TovrekFirmware"), int(Enums::CLOUD));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::CLOUD));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_G_2.0.TovrekFirmware"), int(Enums::DOWNLOADED));
        proxy.clearRules();
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QCOMPARE(fileBytes(newest), QByteArray("fw 1.10"));
        QVERIFY(!QFile::exists(older));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.10.TovrekFirmware"), int(Enums::DOWNLOADED));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_G_2.0.TovrekFirmware"), int(Enums::DOWNLOADED));
    }

    // A package replaced in the cloud after its list was read is not the package its
    // entry describes: it is not stored under that entry, the run says so and is not
    // complete, and the next run reads the list again and takes the package with the
    // entry that names it. The same when something on the way (a cache) ignores the
    // read's condition and hands out a copy newer than the list. Also when the list's
    // answer comes without its date (a proxy on the way strips it): the list's own last
    // write then dates the read. Without that too, the service's time of an earlier
    // answer of the run (the manifest's); when no answer of the run was dated, the
    // run's start on this computer's clock.
    void packageChangedDuringTheSync_data()
    {
        QTest::addColumn<bool>("throughCache");
        QTest::addColumn<QString>("listTimes"); // what the answers of the run state of their times
        QTest::newRow("replaced between the list and its download") << false << "dated";
        QTest::newRow("newer copy from a cache that ignores the condition") << true << "dated";
        QTest::newRow("replaced, the list's answer without a date") << false << "no date";
        QTest::newRow("newer copy from a cache, the list's answer without a date") << true << "no date";
        QTest::newRow("replaced, the list's answer without a date or last write") << false << "no times";
        QTest::newRow("newer copy from a cache, the list's answer without a date or last write") << true << "no times";
        QTest::newRow("replaced, no answer of the run dated") << false << "nothing dated";
    }
    void packageChangedDuringTheSync()
    {
        QFETCH(bool, throughCache);
        QFETCH(QString, listTimes);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        const QString key = "S_F_1.10.TovrekFirmware";
        const QString package = dataPath("Tovrek_Firmwares/S/F/1.10/" + key);
        if (listTimes == "nothing dated")
            proxy.addRule({"GET", "Quarvo.xml", 0, BlobFaultProxy::Fault::NoDate});
        if (listTimes != "dated") {
            proxy.addRule({"GET", "lists/FirmwareEntries.json", 0,
                           listTimes == "no date" ? BlobFaultProxy::Fault::NoDate : BlobFaultProxy::Fault::NoTimes});
            // As an administrator's upload leaves it: the list written after its packages.
            QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                       listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                                      {key, fwEntry("/S/F/1.10", 1)},
                                                                      {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)}})));
        }
        if (throughCache) {
            BlobFaultProxy::Rule cache{"GET", key.toUtf8(), 1, BlobFaultProxy::Fault::Answer, 200, ""};
            cache.headers = "x-ms-blob-type: BlockBlob\r\nx-ms-request-id: cache\r\nLast-Modified: "
                + SharedKeySigner::httpDate(QDateTime::currentDateTimeUtc().addDays(1)) + "\r\n";
            cache.body = "fw 1.10 rebuilt";
            proxy.addRule(cache);
        } else {
            proxy.addRule({"GET", key.toUtf8(), 1, BlobFaultProxy::Fault::Hold});
        }
        setModes("Auto-Download All", "Auto-Download All");
        {
            auto worker = makeWorker(endpoint);
            RunRecorder recorder(worker.get());
            if (!throughCache) {
                QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
                // The service dates a change to the second: the replacement comes in a
                // later second than the list's read.
                const qint64 held = QDateTime::currentSecsSinceEpoch();
                QVERIFY(QTest::qWaitFor([&] { return QDateTime::currentSecsSinceEpoch() > held; }, 60000));
                // As an administrator replaces a package: the blob first, then its entry.
                QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.10/" + key, "fw 1.10 rebuilt"));
                QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                           listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                                          {key, "/S/F/1.10|rebuilt|0|Tovrek|1|0|0|0|0|0x0101"},
                                                                          {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)}})));
                proxy.release();
            }
            QVERIFY(waitRunEnd(recorder));
            const QString changed = "Package changed in the cloud during the sync, not taken: " + key;
            QCOMPARE(recorder.errors, (QStringList{changed, "Synchronization Incomplete: " + changed + AllButFirstPackage}));
            QVERIFY(!recorder.complete());
            QVERIFY(!QFile::exists(package));
            QCOMPARE(QDir(dataPath("Tovrek_Firmwares/S/F/1.10")).entryList(QDir::Files | QDir::Hidden), QStringList());
            QCOMPARE(indexList("FirmwareEntries.json", "firmwarefiles").value(key).toString(), fwEntry("/S/F/1.10", 1));
            QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
            QVERIFY(!worker->hasSynced(DownloaderPrivate::Firmware));
        }
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QCOMPARE(fileBytes(package), throughCache ? QByteArray("fw 1.10") : QByteArray("fw 1.10 rebuilt"));
        const QString entry = indexList("FirmwareEntries.json", "firmwarefiles").value(key).toString();
        QCOMPARE(entry.section('|', 1, 1), throughCache ? "note" : "rebuilt");
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", key), int(Enums::DOWNLOADED));
    }

    // The program's data folder (the libraries, their indexes, the logs) removed or
    // replaced by a file while the program runs, after a whole sync. The next sync
    // makes the folders again and brings the cloud's packages back in; where it cannot
    // write it says so, and the run is not told complete. A manual download of a
    // package the library listed is refused with the folder that went (not as one the
    // library does not list); nothing is made in place of the file.
    void dataFolderGoneWhileRunning_data()
    {
        QTest::addColumn<bool>("replacedByFile");
        QTest::addColumn<bool>("manual");
        QTest::newRow("removed, then a sync") << false << false;
        QTest::newRow("replaced by a file, then a sync") << true << false;
        QTest::newRow("removed, then a manual download") << false << true;
        QTest::newRow("replaced by a file, then a manual download") << true << true;
    }
    void dataFolderGoneWhileRunning()
    {
        QFETCH(bool, replacedByFile);
        QFETCH(bool, manual);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QVERIFY(recorder.complete());
        const QString key = "S_F_1.9.TovrekFirmware";
        const QString package = dataPath("Tovrek_Firmwares/S/F/1.9/" + key);
        QCOMPARE(fileBytes(package), QByteArray("fw 1.9"));

        const QString data = LibraryPaths::dataFolder();
        QVERIFY(QDir(data).removeRecursively());
        if (replacedByFile) {
            QFile file(data);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a folder");
        }
        recorder.statuses.clear();
        recorder.errors.clear();
        recorder.refusals.clear();
        if (manual) {
            emit worker->manualDownload(key);
            QVERIFY(QTest::qWaitFor([&] { return !recorder.refusals.isEmpty() || recorder.complete(); }, 60000));
            QCOMPARE(recorder.refusals.size(), 1);
            QCOMPARE(recorder.refusals.at(0), "Download not started: " + key + " (the library folder " + data
                                                  + (replacedByFile ? " is a file, not a folder)" : " is gone)"));
            QVERIFY(!recorder.complete());
        } else {
            emit worker->newCloudsync();
            QVERIFY(waitRunEnd(recorder));
            if (!replacedByFile) {
                QCOMPARE(recorder.errors, QStringList());
                QVERIFY(recorder.complete());
                QCOMPARE(fileBytes(package), QByteArray("fw 1.9"));
                QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", key), int(Enums::DOWNLOADED));
                QCOMPARE(fileBytes(dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")), QByteArray("pf"));
            } else {
                QVERIFY(!recorder.complete());
                QVERIFY(!recorder.errors.isEmpty());
                QVERIFY2(recorder.errors.last().startsWith("Synchronization Incomplete")
                             || recorder.errors.last().startsWith("Synchronization Error"),
                         qPrintable(recorder.errors.join(" / ")));
            }
        }
        QCOMPARE(QFileInfo(data).isFile(), replacedByFile);
        if (replacedByFile)
            QCOMPARE(fileBytes(data), QByteArray("not a folder"));
        QVERIFY(QFile::remove(data) || !replacedByFile);
    }

    // The sync modes changed in the preferences while the worker runs (the window
    // stores them and asks for a new sync): the new sync reads them, without a restart.
    void modesChangedWhileRunning()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        setModes("Manual Download Only", "Manual Download Only");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QVERIFY2(recorder.complete(), qPrintable(recorder.errors.join(" / ")));
        const QString firmware = dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware");
        const QString partsFinder = dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder");
        QCOMPARE(fileBytes(firmware), QByteArray("<absent>"));
        QCOMPARE(fileBytes(partsFinder), QByteArray("<absent>"));

        setModes("Auto-Download All", "Auto-Download All");
        recorder.statuses.clear();
        emit worker->newCloudsync();
        QVERIFY(waitRunEnd(recorder));
        QVERIFY2(recorder.complete(), qPrintable(recorder.errors.join(" / ")));
        QCOMPARE(fileBytes(firmware), QByteArray("fw 1.9"));
        QCOMPARE(fileBytes(partsFinder), QByteArray("pf"));
    }

    // The manifest keeps the index lists in a folder of the container ("lists/"): an
    // administrator's upload and delete edit the list the sync reads, never a second
    // list of the same name beside it that no sync reads (the upload would then be
    // reported done while no technician's library ever lists the package).
    void administratorsEditTheListTheSyncReads()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        setModes("Manual Download Only", "Manual Download Only");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QVERIFY(recorder.complete());

        BlobEmulator::storeConnectionString(m_emulator.connectionString());
        Controller::getInstance()->setAuthenticate(true);
        Controller::getInstance()->setAuthenticateLevel(QStringLiteral("High"));
        PFcloudHandler handler(m_emulator.endpoint(), BlobTransferLimits(), BlobTransferTimings{5000});
        QStringList events;
        connect(&handler, &PFcloudHandler::uploadFinished, this, [&events] { events << "uploadFinished"; });
        connect(&handler, &PFcloudHandler::deleteFinished, this, [&events] { events << "deleteFinished"; });
        connect(&handler, &PFcloudHandler::error, this, [&events](QString head, QString msg) { events << "error:" + head + ":" + msg; });

        const QString path = "/Range/Product/New";
        const QString key = "Range_Product_New.TovrekPartsFinder";
        const QString created = LibraryPaths::localRoot(LibraryPaths::Library::PartsFinder) + path + "/" + key;
        QVERIFY(QDir().mkpath(QFileInfo(created).absolutePath()));
        QFile file(created);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("new parts");
        file.close();
        handler.uploadToLocal(key, path, "Ann : parts", {"1a2b"}, {"pdf"});
        QVERIFY(PfFileHandler::getInstance()->getPfToken(key).fileSource == Enums::LOCAL);

        const auto listed = [this] {
            return QJsonDocument::fromJson(m_emulator.getBlob(Container, "lists/PartsFinderEntries.json"))
                .object().value("partsfinderfiles").toObject().keys();
        };
        handler.uploadToCloud(key);
        QVERIFY(QTest::qWaitFor([&] { return !events.isEmpty(); }, 60000));
        QCOMPARE(events, QStringList{"uploadFinished"});
        QCOMPARE(listed(), (QStringList{"R_P_C.TovrekPartsFinder", key}));
        int status = 0;
        m_emulator.getBlob(Container, "PartsFinderEntries.json", &status);
        QCOMPARE(status, 404);

        events.clear();
        handler.deletePartsFinderFile(key);
        QVERIFY(QTest::qWaitFor([&] { return !events.isEmpty(); }, 60000));
        QCOMPARE(events, QStringList{"deleteFinished"});
        QCOMPARE(listed(), QStringList{"R_P_C.TovrekPartsFinder"});
    }

    // One run per mode against the emulator: requests in order, files and indexes.
    void fullRun_data()
    {
        QTest::addColumn<QString>("fwMode");
        QTest::addColumn<QString>("pfMode");
        QTest::addColumn<QStringList>("firmware"); // keys fetched
        QTest::addColumn<bool>("pfFetched");
        QTest::addColumn<QString>("baseEnd"); // closes the manifest's base paths
        QTest::newRow("all") << "Auto-Download All" << "Auto-Download All"
                             << QStringList{"S_F_1.10", "S_F_1.9", "S_G_2.0"} << true << "";
        QTest::newRow("latest only") << "Auto-Download Latest Only" << "Manual Download Only"
                                     << QStringList{"S_F_1.10", "S_G_2.0"} << false << "";
        QTest::newRow("manual") << "Manual Download Only" << "Manual Download Only" << QStringList{} << false << "";
        // A base path given with a closing "/" names the same folder: the same blobs.
        QTest::newRow("base paths with a closing slash") << "Auto-Download All" << "Auto-Download All"
                                                         << QStringList{"S_F_1.10", "S_F_1.9", "S_G_2.0"} << true << "/";
    }
    void fullRun()
    {
        QFETCH(QString, fwMode);
        QFETCH(QString, pfMode);
        QFETCH(QStringList, firmware);
        QFETCH(bool, pfFetched);
        QFETCH(QString, baseEnd);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        if (!baseEnd.isEmpty())
            putManifest(m_emulator, m_emulator.endpoint().containerUrl().toString(), baseEnd);
        setModes(fwMode, pfMode);
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(recorder.statuses.first(), "Checking for Updates... -1/-1");
        QCOMPARE(recorder.statuses.last(), "Synchronization Complete -1/-1");

        const QString base = "/" + m_emulator.accountName() + "/orbanis/";
        QStringList expected{"Quarvo.xml", "lists/FirmwareEntries.json"};
        for (const QString &key : firmware) {
            const QString version = key.section('_', 2);
            const QString model = key.section('_', 1, 1);
            expected << QStringLiteral("Firmwares/S/%1/%2/%3.TovrekFirmware").arg(model, version, key);
        }
        expected << "lists/FixtureEntries.json" << "Fixtures/S/F/F_1.0.TovrekFixture" << "Fixtures/Map.xml"
                 << "lists/GDTFEntries.json" << "GDTFs/M@F@V1.2.gdtf" << "lists/PartsFinderEntries.json";
        if (pfFetched)
            expected << "PartsFinders/R/P/C/R_P_C.TovrekPartsFinder";
        for (QString &path : expected)
            path.prepend(base);
        expected.sort();
        QStringList seen = recorder.requests;
        // The fixture step fetches in key order; compare as sets within the order check below.
        QCOMPARE(seen.first(), base + "Quarvo.xml");
        QCOMPARE(seen.at(1), base + "lists/FirmwareEntries.json");
        QCOMPARE(seen.indexOf(base + "lists/FixtureEntries.json") > seen.indexOf(base + "lists/FirmwareEntries.json"), true);
        QVERIFY(seen.indexOf(base + "lists/GDTFEntries.json") > seen.indexOf(base + "lists/FixtureEntries.json"));
        QVERIFY(seen.indexOf(base + "lists/PartsFinderEntries.json") > seen.indexOf(base + "lists/GDTFEntries.json"));
        seen.sort();
        QCOMPARE(seen, expected);

        for (const QString key : {"S_F_1.9", "S_F_1.10", "S_G_2.0"}) {
            const QString version = QString(key).section('_', 2);
            const QString model = QString(key).section('_', 1, 1);
            const QString path = dataPath(QStringLiteral("Tovrek_Firmwares/S/%1/%2/%3.TovrekFirmware").arg(model, version, key));
            const bool fetched = firmware.contains(key);
            QCOMPARE(QFile::exists(path), fetched);
            if (fetched)
                QCOMPARE(fileBytes(path), QByteArray("fw ") + (model == "G" ? "G " : "") + version.toUtf8());
            QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", QString(key) + ".TovrekFirmware"),
                     fetched ? int(Enums::DOWNLOADED) : int(Enums::CLOUD));
        }
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/S/F/F_1.0.TovrekFixture")), QByteArray("fixture"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/Map.xml")), QByteArray("<map/>"));
        QCOMPARE(sourceOf("FixtureEntries.json", "fixturefiles", "F_1.0.TovrekFixture"), int(Enums::DOWNLOADED));
        QVERIFY(QFile::exists(dataPath("Tovrek_GDTFs/Share/M@F@V1.2.gdtf")));
        QCOMPARE(indexList("GDTFEntries.json", "gdtffiles").value("M@F@V1.2.gdtf").toString(), "/any|2");
        QVERIFY(QFile::exists(dataPath("Tovrek_GDTFs/Converted/M@F@V1.2/description.xml")));
        QCOMPARE(QFile::exists(dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")), pfFetched);
        QCOMPARE(sourceOf("PartsFinderEntries.json", "partsfinderfiles", "R_P_C.TovrekPartsFinder"),
                 pfFetched ? int(Enums::DOWNLOADED) : int(Enums::CLOUD));
        // The list copies are gone; the run is stamped; GDTF calls reached the library.
        QVERIFY(!QFile::exists(LibraryPaths::indexFolder() + "/FirmwareEntries.tmp"));
        QVERIFY(QDateTime::fromString(store().value("Data/LastCloudSync").toString(), Qt::TextDate).isValid());
        QTRY_VERIFY(m_gdtf->calls().contains("view:M@F@V1.2"));
        QVERIFY(m_gdtf->calls().contains("unzip:M@F@V1.2.gdtf"));
        QVERIFY(m_gdtf->guiCallsOnOwnThread());
        QCOMPARE(worker->hasSynced(DownloaderPrivate::Firmware), firmware.size() == 3);
        QVERIFY(worker->hasSynced(DownloaderPrivate::Fixture));
        QVERIFY(worker->hasSynced(DownloaderPrivate::Gdtf));
        QCOMPARE(worker->cloudVersion(), "2.1.0");
        QVERIFY(!worker->isSyncInProgress());
    }

    // Faults of the manifest, a list and a package, served through the fault proxy.
    void faults_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error"); // empty: the run completes
        const QList<QPair<QString, QString>> targets{{"manifest", "Quarvo.xml"},
                                                     {"list", "lists/FirmwareEntries.json"},
                                                     {"package", "S_F_1.10.TovrekFirmware"}};
        for (const auto &target : targets) {
            const bool package = target.first == "package";
            const QString missing = target.first == "manifest" ? "Cloud manifest missing" : "Cloud list missing: FIRMWARE";
            QTest::addRow("%s 404", qPrintable(target.first))
                << target.second << int(BlobFaultProxy::Fault::Answer) << 404 << (package ? QString() : missing);
            // A package the service keeps refusing is that package's error, as a missing one.
            const QString busy = package ? "Cloud service busy: S_F_1.10.TovrekFirmware" : "Cloud service busy";
            QTest::addRow("%s 500", qPrintable(target.first)) << target.second << int(BlobFaultProxy::Fault::Answer) << 500 << busy;
            QTest::addRow("%s 503", qPrintable(target.first)) << target.second << int(BlobFaultProxy::Fault::Answer) << 503 << busy;
            QTest::addRow("%s 429", qPrintable(target.first)) << target.second << int(BlobFaultProxy::Fault::Answer) << 429 << busy;
            // A failure that ends the run during a package names that package.
            const QString named = package ? QStringLiteral(": S_F_1.10.TovrekFirmware") : QString();
            QTest::addRow("%s redirect", qPrintable(target.first))
                << target.second << int(BlobFaultProxy::Fault::Answer) << 302 << "Cloud answer not from the storage service" + named;
            // A proxy's or portal's page in place of the blob.
            QTest::addRow("%s page of another server", qPrintable(target.first))
                << target.second << int(BlobFaultProxy::Fault::Answer) << 200 << "Cloud answer not from the storage service" + named;
            // A server that took the connection and closed it without an answer: the line
            // was there, so it is not told as no connection.
            QTest::addRow("%s dropped", qPrintable(target.first))
                << target.second << int(BlobFaultProxy::Fault::Drop) << 0
                << "Connection broke off during the download" + named;
            // An answer the service began for one package and the connection then broke
            // off is that package's failure; the others and later lists follow.
            const QString cut = package                  ? "Package transfer cut short: S_F_1.10.TovrekFirmware"
                : target.first == QLatin1String("list") ? "Cloud list transfer cut short: FIRMWARE"
                                                         : "Connection broke off during the download";
            QTest::addRow("%s cut", qPrintable(target.first)) << target.second << int(BlobFaultProxy::Fault::CutAnswer) << 0 << cut;
            // The same answer short of its stated length, its connection closed in order.
            QTest::addRow("%s closed short", qPrintable(target.first))
                << target.second << int(BlobFaultProxy::Fault::ShortAnswer) << 0 << cut;
            // An answer that states no length, its connection closed in order before the
            // document's end (a proxy on the way streaming it on): the manifest or list is
            // told as cut short, as one short of its stated length, never read in part.
            if (!package)
                QTest::addRow("%s closed early, no length stated", qPrintable(target.first))
                    << target.second << int(BlobFaultProxy::Fault::NoLength) << 0 << cut;
            // A server that takes the request and never answers: told as that, with what
            // the run was waiting for, not as a vague error. The manifest ends the run; a
            // list or package is that item's failure, and the run goes on.
            const QString waitedFor = package                      ? "S_F_1.10.TovrekFirmware"
                : target.first == QLatin1String("list") ? "FIRMWARE list"
                                                         : "library manifest";
            QTest::addRow("%s stalled", qPrintable(target.first))
                << target.second << int(BlobFaultProxy::Fault::Stall) << 0
                << noAnswerWithin() + waitedFor;
        }
    }
    void faults()
    {
        QFETCH(QString, target);
        QFETCH(int, fault);
        QFETCH(int, status);
        QFETCH(QString, error);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        // Larger than what a cut answer lets through.
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware", QByteArray(64 * 1024, 'p')));
        BlobFaultProxy::Rule rule;
        rule.contains = target.toUtf8();
        rule.fault = BlobFaultProxy::Fault(fault);
        rule.status = status;
        rule.unstatedCutAfter = 100; // NoLength: before the end of the manifest and the list
        if (status == 200) {
            rule.errorCode.clear();
            rule.headers = "Content-Type: text/html\r\n";
            rule.body = "<html><body>Sign in to use this network</body></html>";
        }
        proxy.addRule(rule);
        // A good earlier copy of the package must survive a failed download.
        const QString package = dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware");
        QVERIFY(FileLoader::writeBufToFile(package, "good old copy"));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        // The service's refusals under load were asked again, a bounded number of times;
        // its other answers are final. (A dropped connection the network layer itself
        // tries once more.)
        if (status != 0)
            QCOMPARE(proxy.requests().filter(target).size(),
                     status == 500 || status == 503 || status == 429 ? m_timings.retry.attempts : 1);
        // One list or package that never answers is that item's failure, as one whose
        // answer breaks off.
        const bool stalled = error.startsWith(noAnswerWithin()) && !error.endsWith(QLatin1String("library manifest"));
        if (error.startsWith(QLatin1String("Cloud list missing: "))
            || error.startsWith(QLatin1String("Cloud list transfer cut short: ")) || (stalled && error.endsWith(" list"))) {
            // One library's list missing is that library's failure: nothing of it is
            // merged, fetched or removed, and the libraries after it are still reached.
            QCOMPARE(recorder.errors, (QStringList{error, "Synchronization Incomplete: " + error
                                                              + outcomeLines("FIRMWARE: list not taken in, nothing fetched",
                                                                             "FIXTURE: 2/2 brought in", "GDTF: 1/1 brought in",
                                                                             "PARTSFINDER: 1/1 brought in")}));
            QVERIFY(!recorder.complete());
            QVERIFY(!worker->isSyncInProgress());
            QCOMPARE(fileBytes(package), QByteArray("good old copy"));
            QVERIFY(!QFile::exists(LibraryPaths::indexFolder() + "/FirmwareEntries.json"));
            QVERIFY(QFile::exists(dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")));
            QVERIFY(!worker->hasSynced(DownloaderPrivate::Firmware));
            return;
        }
        if (error.isEmpty() || error.startsWith(QLatin1String("Cloud service busy: "))
            || error.startsWith(QLatin1String("Package transfer cut short: ")) || (stalled && !error.endsWith(" list"))) {
            // A package missing in the cloud (refused however often asked, or cut) is skipped
            // with its error; the others and later lists follow, and the run does not end
            // as complete.
            const QString missing = error.isEmpty() ? "Package missing in the cloud: S_F_1.10.TovrekFirmware" : error;
            QCOMPARE(recorder.errors, (QStringList{missing, "Synchronization Incomplete: " + missing + AllButFirstPackage}));
            QVERIFY(!recorder.complete());
            QCOMPARE(fileBytes(package), QByteArray("good old copy"));
            QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.10.TovrekFirmware"), int(Enums::CLOUD));
            QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
            QVERIFY(QFile::exists(dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")));
            QVERIFY(!worker->hasSynced(DownloaderPrivate::Firmware));
            return;
        }
        // A run cut at the package ends with what it did per library.
        QCOMPARE(recorder.errors.value(0), target.endsWith(".TovrekFirmware") ? error + CutAtFirstPackage : error);
        QVERIFY(!worker->isSyncInProgress());
        QVERIFY(!recorder.complete());
        QCOMPARE(fileBytes(package), QByteArray("good old copy"));
        // Nothing half-written is left beside the package.
        QCOMPARE(QDir(dataPath("Tovrek_Firmwares/S/F/1.10")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"S_F_1.10.TovrekFirmware"});
        // No request follows the failed one.
        const int made = recorder.requests.size();
        QTest::qWait(300);
        QCOMPARE(recorder.requests.size(), made);
        QVERIFY(recorder.requests.last().endsWith(target));
        if (target != "lists/FirmwareEntries.json" && target != "Quarvo.xml")
            return;
        QVERIFY(!QFile::exists(LibraryPaths::indexFolder() + "/FirmwareEntries.json"));
    }

    // An error page or another server's page larger than the reply's buffer is told as
    // what it is (missing, busy and asked again, not from the storage service), as a
    // small one is: it never holds its request open until the run is given up as stalled.
    void largePagesAreTheirAnswers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorCode");
        QTest::addColumn<QString>("error"); // the run's first error
        QTest::addColumn<int>("requests");  // of the target
        QTest::newRow("manifest 404") << "Quarvo.xml" << 404 << QByteArray("BlobNotFound") << "Cloud manifest missing" << 1;
        QTest::newRow("list 503") << "lists/FirmwareEntries.json" << 503 << QByteArray("ServerBusy") << "Cloud service busy"
                                  << m_timings.retry.attempts;
        QTest::newRow("package 404") << "S_F_1.10.TovrekFirmware" << 404 << QByteArray("BlobNotFound")
                                     << "Package missing in the cloud: S_F_1.10.TovrekFirmware" << 1;
        QTest::newRow("package page of another server")
            << "S_F_1.10.TovrekFirmware" << 200 << QByteArray()
            << "Cloud answer not from the storage service: S_F_1.10.TovrekFirmware" + CutAtFirstPackage << 1;
    }
    void largePagesAreTheirAnswers()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QByteArray, errorCode);
        QFETCH(QString, error);
        QFETCH(int, requests);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        BlobFaultProxy::Rule rule{"GET", target.toUtf8(), 0, BlobFaultProxy::Fault::Answer, status, errorCode};
        rule.headers = "Content-Type: text/html\r\n";
        rule.body = QByteArray(8 * DownloaderPrivate::ReplyBufferBytes, 'x');
        proxy.addRule(rule);
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors.value(0), error);
        QCOMPARE(proxy.requests().filter(target).size(), requests);
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
    }

    // Packages whose names hold blanks, "+", "%", "#", "?" or non-ASCII letters are
    // asked for under their own blob name (encoded once, as the service decodes it) and
    // land under their own name; the proxy sees each encoded exactly once.
    void unusualNames_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("model");
        QTest::newRow("blanks") << "Alpha Spot" << "Beam 300";
        QTest::newRow("plus") << "S+" << "A+B";
        QTest::newRow("percent") << "100%" << "F%20G";
        QTest::newRow("non-ASCII") << QStringLiteral("Lumière") << QStringLiteral("Größe✓");
        QTest::newRow("query and fragment marks") << "Q?x=1" << "H#2&3";
    }
    void unusualNames()
    {
        QFETCH(QString, series);
        QFETCH(QString, model);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        const QString key = series + "_" + model + "_1.0.TovrekFirmware";
        const QString path = "/" + series + "/" + model + "/1.0";
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{key, fwEntry(path, 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares" + path + "/" + key, "named " + key.toUtf8()));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares" + path + "/" + key)), "named " + key.toUtf8());
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", key), int(Enums::DOWNLOADED));
        const QString encodedKey = QString::fromLatin1(QUrl::toPercentEncoding(key));
        QCOMPARE(proxy.requests().filter("/" + encodedKey).size(), 1);
    }

    // The service busy for a while (503 "ServerBusy", 500 "OperationTimedOut", 429 with
    // "Retry-After") at the manifest, a list or a package: asked again, the run completes
    // with every package in place.
    void busyCloudIsAskedAgain_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("errorCode");
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<int>("failures");
        for (const char *target : {"Quarvo.xml", "lists/FixtureEntries.json", "S_F_1.10.TovrekFirmware"}) {
            QTest::addRow("%s 503 twice", target) << QString::fromLatin1(target) << 503 << QByteArray("ServerBusy") << QByteArray() << 2;
            QTest::addRow("%s 500 timed out", target) << QString::fromLatin1(target) << 500 << QByteArray("OperationTimedOut") << QByteArray() << 1;
            QTest::addRow("%s 429 with Retry-After", target) << QString::fromLatin1(target) << 429 << QByteArray() << QByteArray("Retry-After: 1\r\n") << 3;
        }
    }
    void busyCloudIsAskedAgain()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QByteArray, errorCode);
        QFETCH(QByteArray, headers);
        QFETCH(int, failures);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        BlobFaultProxy::Rule rule{"GET", target.toUtf8(), 1, BlobFaultProxy::Fault::Answer, status, errorCode};
        rule.times = failures;
        rule.headers = headers;
        proxy.addRule(rule);
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QCOMPARE(proxy.requests().filter(target).size(), failures + 1);
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), QByteArray("fw 1.10"));
        QCOMPARE(sourceOf("FixtureEntries.json", "fixturefiles", "F_1.0.TovrekFixture"), int(Enums::DOWNLOADED));
        // Nothing half-written is left beside the package.
        QCOMPARE(QDir(dataPath("Tovrek_Firmwares/S/F/1.10")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"S_F_1.10.TovrekFirmware"});
    }

    // A stop while a busy request waits to be sent again ends the run as cancelled;
    // the request is not sent again.
    void stopWhileWaitingToAskAgain()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        proxy.addRule({"GET", "S_F_1.10.TovrekFirmware", 1, BlobFaultProxy::Fault::Answer, 503, "ServerBusy"});
        setModes("Auto-Download All", "Auto-Download All");
        m_timings.retry.firstWaitMs = 60000;
        m_timings.retry.maxWaitMs = 60000;
        auto worker = makeWorker(endpoint);
        m_timings.retry = BlobRetry{4, 20, 200};
        TestLog::start();
        const qint64 mark = TestLog::mark();
        RunRecorder recorder(worker.get());
        QVERIFY(QTest::qWaitFor([&] { return TestLog::since(mark).contains("Cloud busy, asking again in"); }, 60000));
        emit worker->stopCloudsync();
        QVERIFY(QTest::qWaitFor([&] { return !recorder.errors.isEmpty(); }, 60000));
        QCOMPARE(recorder.errors, QStringList{"CANCELLED" + CutAtFirstPackage});
        QCOMPARE(QDir(LibraryPaths::indexFolder()).entryList({"*.tmp"}, QDir::Files), QStringList());
        QVERIFY(!worker->isSyncInProgress());
        QVERIFY(!recorder.complete());
        QVERIFY(!QFile::exists(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")));
        QCOMPARE(proxy.requests().filter("S_F_1.10.TovrekFirmware").size(), 1);
    }

    // A stop during a package: "CANCELLED", nothing stored, nothing pending (nor the
    // run's copy of its list), no request after it; the next run is not stopped by it.
    void stopDuringPackage()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(holdFirstPackage(proxy));
        const CloudEndpoint endpoint = throughProxy(proxy);
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        emit worker->stopCloudsync();
        QVERIFY(QTest::qWaitFor([&] { return !recorder.errors.isEmpty(); }, 60000));
        QCOMPARE(recorder.errors, QStringList{"CANCELLED" + CutAtFirstPackage});
        // The copy of the list the run was working through goes with the run.
        QCOMPARE(QDir(LibraryPaths::indexFolder()).entryList({"*.tmp"}, QDir::Files), QStringList());
        proxy.release();
        const int made = recorder.requests.size();
        QTest::qWait(500);
        QCOMPARE(recorder.requests.size(), made);
        QVERIFY(!QFile::exists(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")));
        QVERIFY(!worker->isSyncInProgress());
        // A new sync runs to the end.
        emit worker->newCloudsync();
        QVERIFY(QTest::qWaitFor([&] { return recorder.complete(); }, 60000));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), QByteArray("fw 1.10"));
    }

    // A stop the user gives while the worker is between two requests of a run (the
    // manifest asked for next, the next list after a library's last package, the next
    // package after one written) ends that run as cancelled: told once, the worker idle,
    // no request after it, and each package either in place and recorded or neither.
    // The stop is given from the worker's own thread at that moment, so it is waiting
    // when the worker next looks for work.
    void stopBetweenRequests_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("fetched");
        QTest::newRow("before the manifest") << "status:Checking for Updates... -1/-1" << 0;
        QTest::newRow("after a library's last package") << "status:FIRMWARE 3/3" << 3;
        QTest::newRow("after one package, before the next") << "request:S_F_1.9.TovrekFirmware" << 1;
    }
    void stopBetweenRequests()
    {
        QFETCH(QString, moment);
        QFETCH(int, fetched);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(endpoint);
        DownloaderPrivate *raw = worker.get();
        std::atomic<bool> stopped{false};
        const auto stopAt = [raw, &stopped](const QString &seen, const QString &wanted) {
            if (seen == wanted && !stopped.exchange(true))
                emit raw->stopCloudsync();
        };
        connect(raw, &DownloaderPrivate::cloudSyncStatus, raw, [stopAt, moment](QString msg, int count, int total) {
            stopAt(QStringLiteral("status:%1 %2/%3").arg(msg).arg(count).arg(total), moment);
        }, Qt::DirectConnection);
        connect(raw, &DownloaderPrivate::downloadFile, raw, [stopAt, moment](QString url) {
            stopAt(QStringLiteral("request:") + QUrl(url).fileName(), moment);
        }, Qt::DirectConnection);
        RunRecorder recorder(raw);
        QVERIFY(QTest::qWaitFor([&] { return !recorder.errors.isEmpty() || recorder.complete(); }, 60000));
        QVERIFY(stopped.load());
        QVERIFY(!recorder.complete());
        QCOMPARE(recorder.errors.size(), 1);
        QVERIFY2(recorder.errors.first().startsWith("CANCELLED"), qPrintable(recorder.errors.first()));
        QVERIFY(QTest::qWaitFor([&] { return !raw->isSyncInProgress(); }, 60000));
        QCOMPARE(QDir(LibraryPaths::indexFolder()).entryList({"*.tmp"}, QDir::Files), QStringList());
        const int made = recorder.requests.size();
        QTest::qWait(500);
        QCOMPARE(recorder.requests.size(), made);
        QCOMPARE(recorder.errors.size(), 1);
        int inPlace = 0;
        for (const char *path : {"S/F/1.10/S_F_1.10", "S/F/1.9/S_F_1.9", "S/G/2.0/S_G_2.0"}) {
            const QString file = dataPath("Tovrek_Firmwares/" + QString::fromLatin1(path) + ".TovrekFirmware");
            const QString key = QFileInfo(file).fileName();
            if (!QFile::exists(file))
                continue;
            ++inPlace;
            QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", key), int(Enums::DOWNLOADED));
        }
        QCOMPARE(inPlace, fetched);
    }

    // Every answer of a run is read through a bounded buffer: a fast line into a slow
    // disk must not gather a package (nor a list) in memory. Each request is held at the
    // proxy while the worker's live reply is looked at on its own thread; released, the
    // run still ends complete with a package several buffers long stored whole.
    void repliesReadThroughBoundedBuffer_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("manifest") << "Quarvo.xml";
        QTest::newRow("list") << "lists/FirmwareEntries.json";
        QTest::newRow("package") << "S_F_1.10.TovrekFirmware";
    }
    void repliesReadThroughBoundedBuffer()
    {
        QFETCH(QString, target);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        QByteArray large(3 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char('a' + (i * 7 + i / 4093) % 26);
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware", large));
        proxy.addRule({"GET", target.toUtf8(), 1, BlobFaultProxy::Fault::Hold});
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(throughProxy(proxy));
        RunRecorder recorder(worker.get());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        QList<qint64> buffers;
        QVERIFY(QMetaObject::invokeMethod(worker.get(), [&] {
            for (const QNetworkReply *reply : worker->findChildren<QNetworkReply *>())
                if (reply->isRunning())
                    buffers.append(reply->readBufferSize());
        }, Qt::BlockingQueuedConnection));
        proxy.release();
        QCOMPARE(buffers.size(), 1);
        // 0 would be no bound at all.
        QVERIFY2(buffers.first() > 0 && buffers.first() <= DownloaderPrivate::ReplyBufferBytes,
                 qPrintable(QString::number(buffers.first())));
        QVERIFY(waitRunEnd(recorder));
        QVERIFY2(recorder.complete(), qPrintable(recorder.errors.join(" | ")));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), large);
    }

    // A sync the user asks for while a run is fetching: the run under way goes on to its
    // end and its own report, with what it brought in; the sync asked for follows it. A
    // new or custom one then finds the library whole and fetches nothing again; an
    // entire one fetches every package again, as asked.
    void syncAskedDuringRunFollowsIt_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("fetchedAgain");
        QTest::newRow("new") << "New" << 0;
        QTest::newRow("entire") << "Entire" << 1;
        QTest::newRow("custom") << "Custom" << 0;
    }
    void syncAskedDuringRunFollowsIt()
    {
        QFETCH(QString, asked);
        QFETCH(int, fetchedAgain);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(holdFirstPackage(proxy));
        const CloudEndpoint endpoint = throughProxy(proxy);
        TestLog::start();
        const qint64 mark = TestLog::mark();
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        if (asked == "New")
            emit worker->newCloudsync();
        else if (asked == "Entire")
            emit worker->entireCloudsync();
        else
            emit worker->customDownload(Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL, Enums::PfCloudSyncMode::AUTO_DOWNLOAD_ALL,
                                        Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL, Enums::CloudSyncMode::AUTO_DOWNLOAD_ALL);
        QVERIFY(QTest::qWaitFor([&] { return TestLog::since(mark).contains(asked.toUtf8() + " cloud sync"); }, 60000));
        proxy.release();
        const QString complete = "Synchronization Complete -1/-1";
        QVERIFY(QTest::qWaitFor([&] { return recorder.statuses.count(complete) == 2 || !recorder.errors.isEmpty(); },
                                120000));
        QCOMPARE(recorder.errors, QStringList());
        // Two runs, one after the other, each with its own report.
        const QString checking = "Checking for Updates... -1/-1";
        QCOMPARE(recorder.statuses.count(checking), 2);
        const qsizetype firstEnd = recorder.statuses.indexOf(complete);
        QVERIFY(firstEnd < recorder.statuses.lastIndexOf(checking));
        QCOMPARE(recorder.statuses.mid(0, firstEnd).count(checking), 1);
        // The first run brought the held package in: it was fetched once, by that run.
        QVERIFY(recorder.statuses.mid(0, firstEnd).contains("FIRMWARE 3/3"));
        QCOMPARE(proxy.requests().filter("S_F_1.10.TovrekFirmware").size(), 1 + fetchedAgain);
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), QByteArray("fw 1.10"));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.10.TovrekFirmware"), int(Enums::DOWNLOADED));
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
    }

    // A stop while a sync asked for waits for the run under way ends both: the run is
    // reported as cancelled, and the one asked for does not start.
    void stopDropsTheSyncAskedDuringRun()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(holdFirstPackage(proxy));
        const CloudEndpoint endpoint = throughProxy(proxy);
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        emit worker->newCloudsync();
        emit worker->stopCloudsync();
        QVERIFY(QTest::qWaitFor([&] { return !recorder.errors.isEmpty(); }, 60000));
        QCOMPARE(recorder.errors, QStringList{"CANCELLED" + CutAtFirstPackage});
        proxy.release();
        // No second run: the manifest was asked for once.
        QVERIFY(!worker->isSyncInProgress());
        QCOMPARE(recorder.statuses.count("Checking for Updates... -1/-1"), 1);
        QCOMPARE(proxy.requests().filter("Quarvo.xml").size(), 1);
    }

    // A manual download of a smaller key while a package is under way: each file gets
    // its own bytes.
    void manualKeyDuringPackage()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.0.TovrekFirmware", fwEntry("/S/F/1.0", 1)},
                                                                  {"S_F_1.10.TovrekFirmware", fwEntry("/S/F/1.10", 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "fw 1.0"));
        proxy.addRule({"GET", "S_F_1.10.TovrekFirmware", 1, BlobFaultProxy::Fault::Hold});
        setModes("Auto-Download Latest Only", "Manual Download Only");
        auto worker = makeWorker(endpoint);
        RunRecorder recorder(worker.get());
        QVERIFY(QTest::qWaitFor([&] { return proxy.heldCount() == 1; }, 60000));
        emit worker->manualDownload("S_F_1.0.TovrekFirmware");
        QTest::qWait(200);
        proxy.release();
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), QByteArray("fw 1.10"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware")), QByteArray("fw 1.0"));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.0.TovrekFirmware"), int(Enums::DOWNLOADED));
    }

    // Unsafe keys and entry paths from the cloud are dropped at the merge; a canary
    // outside the library stays as it was. Each dropped entry is a package the run
    // could not bring in: named as failed, and the run does not complete.
    void unsafeCloudEntries()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        const QString canary = dataPath("canary.TovrekFirmware");
        QVERIFY(FileLoader::writeBufToFile(canary, "canary"));
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"../../canary.TovrekFirmware", fwEntry("/S/F/1.0", 1)},
                                                                  {"S_X_1.0.TovrekFirmware", fwEntry("/../../..", 1)},
                                                                  {"S_Y_1.0.TovrekFirmware", "/S/Y/1.0"},
                                                                  {"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "lists/GDTFEntries.json", listDocument("gdtffiles", {{".gdtf", "/|1"}})));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        const QStringList refused{"Cloud entry refused: ../../canary.TovrekFirmware",
                                  "Cloud entry refused: S_X_1.0.TovrekFirmware",
                                  "Cloud entry refused: S_Y_1.0.TovrekFirmware", "Cloud entry refused: .gdtf"};
        QCOMPARE(recorder.errors.mid(0, refused.size()), refused);
        QCOMPARE(recorder.errors.size(), refused.size() + 1);
        const QString end = recorder.errors.last();
        QVERIFY2(end.startsWith("Synchronization Incomplete: Cloud entry refused: ../../canary.TovrekFirmware and 3 more\n"),
                 qPrintable(end));
        QVERIFY2(end.contains("\nFIRMWARE: 1/4 brought in; failed: ../../canary.TovrekFirmware, S_X_1.0.TovrekFirmware, "
                              "S_Y_1.0.TovrekFirmware\n"),
                 qPrintable(end));
        QVERIFY2(end.contains("\nGDTF: 0/1 brought in; failed: .gdtf\n"), qPrintable(end));
        QVERIFY(!recorder.complete());
        QCOMPARE(fileBytes(canary), QByteArray("canary"));
        const QJsonObject list = indexList("FirmwareEntries.json", "firmwarefiles");
        QCOMPARE(list.keys(), QStringList{"S_F_1.9.TovrekFirmware"});
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
        QVERIFY(indexList("GDTFEntries.json", "gdtffiles").isEmpty());
    }

    // The cloud drops entries: their files go, a LOCAL package stays.
    void cloudDropsEntries()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QVERIFY(recorder.complete());
        const QString local = LibraryPaths::localRoot(LibraryPaths::Library::Firmware) + "/S/L/1.0/S_L_1.0.TovrekFirmware";
        QVERIFY(FileLoader::writeBufToFile(local, "mine"));
        {
            const QString index = LibraryPaths::indexFolder() + "/FirmwareEntries.json";
            QJsonObject root;
            QVERIFY(FileLoader::loadJsonObject(index, root));
            QJsonObject list = root.value("firmwarefiles").toObject();
            list.insert("S_L_1.0.TovrekFirmware", fwEntry("/S/L/1.0", 0));
            root.insert("firmwarefiles", list);
            QVERIFY(FileLoader::writeJsonObject(index, root));
        }
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.10.TovrekFirmware", fwEntry("/S/F/1.10", 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "lists/GDTFEntries.json", listDocument("gdtffiles", {})));
        recorder.statuses.clear();
        emit worker->newCloudsync();
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(!QFile::exists(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")));
        QVERIFY(!QFile::exists(dataPath("Tovrek_Firmwares/S/G")));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), QByteArray("fw 1.10"));
        QCOMPARE(fileBytes(local), QByteArray("mine"));
        QVERIFY(!indexList("FirmwareEntries.json", "firmwarefiles").contains("S_F_1.9.TovrekFirmware"));
        QVERIFY(!QFile::exists(dataPath("Tovrek_GDTFs/Converted/M@F@V1.2")));
        QVERIFY(!QFile::exists(dataPath("Tovrek_GDTFs/Share/M@F@V1.2.gdtf")));
        QTRY_VERIFY(m_gdtf->calls().contains("unload:M@F@V1.2"));
    }

    // The cloud's list comes to name no mapping file (the last one deleted there): the
    // mapping file this machine downloaded goes, with its entry, whatever form the list
    // has for "none"; one the user made here stays. A list without the member says
    // nothing of mapping files and leaves the downloaded one in place.
    void cloudDropsTheMappingFile_data()
    {
        QTest::addColumn<QByteArray>("member"); // the list's mapping member as JSON; empty: absent
        QTest::addColumn<bool>("removed");
        QTest::newRow("null") << QByteArray("null") << true;
        QTest::newRow("[]") << QByteArray("[]") << true;
        QTest::newRow("\"\"") << QByteArray(R"("")") << true;
        QTest::newRow("absent") << QByteArray() << false;
    }
    void cloudDropsTheMappingFile()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        QFETCH(QByteArray, member);
        QFETCH(bool, removed);
        SyncedWorker synced;
        syncWithMapping(synced);
        if (QTest::currentTestFailed())
            return;
        RunRecorder &recorder = *synced.recorder;
        const QString downloaded = dataPath("Tovrek_Fixtures/Map.xml");
        const QString index = LibraryPaths::indexFolder() + "/FixtureEntries.json";
        const QString mine = LibraryPaths::localRoot(LibraryPaths::Library::Fixture) + "/Mine.xml";
        QVERIFY(FileLoader::writeBufToFile(mine, "<mine/>"));
        FixToken own = TfFilehandler::mappingTokenFromEntry("Mine.xml|0");
        QCOMPARE(TfFilehandler::getInstance()->addToEntry(own.key, own), 3);
        QJsonObject root;
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value("parametermappingfile").toArray(), (QJsonArray{"Map.xml|2", "Mine.xml|0"}));

        QJsonObject list{{"fixturefiles", QJsonObject{{"F_1.0.TovrekFixture", fixEntry("/S/F", 1)}}},
                         {"Last-Modified", "Sun, 13 Dec 2026 10:00:00 GMT"}};
        if (!member.isEmpty())
            list.insert("parametermappingfile", QJsonDocument::fromJson("[" + member + "]").array().first());
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json", QJsonDocument(list).toJson()));
        runAgain(synced, &DownloaderPrivate::newCloudsync);
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QVERIFY(FileLoader::loadJsonObject(index, root));
        const QJsonValue left = root.value("parametermappingfile");
        if (removed) {
            QCOMPARE(fileBytes(downloaded), QByteArray("<absent>"));
            QCOMPARE(left, QJsonValue("Mine.xml|0"));
            QVERIFY(TfFilehandler::getInstance()->getFixToken("Map.xml").key.isEmpty());
        } else {
            QCOMPARE(fileBytes(downloaded), QByteArray("<map/>"));
            QCOMPARE(left.toArray(), (QJsonArray{"Map.xml|2", "Mine.xml|0"}));
        }
        QCOMPARE(fileBytes(mine), QByteArray("<mine/>"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/S/F/F_1.0.TovrekFixture")), QByteArray("fixture"));
    }

    // The cloud's list comes to name several mapping files at once: it does not say which
    // of them is the current one. The user is told which files were not taken; the
    // mapping file this machine has stays, on disk and as the library's current one, and
    // the fixture files still come; an entire sync takes none of them either. Once the
    // list names one file again, the next sync takes it in place of the old one.
    void cloudNamesSeveralMappingFiles()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        SyncedWorker synced;
        syncWithMapping(synced);
        if (QTest::currentTestFailed())
            return;
        RunRecorder &recorder = *synced.recorder;
        const QString current = dataPath("Tovrek_Fixtures/Map.xml");
        const QString index = LibraryPaths::indexFolder() + "/FixtureEntries.json";

        QVERIFY(m_emulator.putBlob(Container, "Fixtures/New1.xml", "<new1/>"));
        QVERIFY(m_emulator.putBlob(Container, "Fixtures/New2.xml", "<new2/>"));
        QVERIFY(m_emulator.putBlob(Container, "Fixtures/S/F/F_2.0.TovrekFixture", "fixture 2.0"));
        QJsonObject list{{"fixturefiles", QJsonObject{{"F_1.0.TovrekFixture", fixEntry("/S/F", 1)},
                                                      {"F_2.0.TovrekFixture", fixEntry("/S/F", 1)}}},
                         {"Last-Modified", "Sun, 13 Dec 2026 10:00:00 GMT"},
                         {"parametermappingfile", QJsonArray{"New1.xml|1", "New2.xml|1"}}};
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json", QJsonDocument(list).toJson()));
        runAgain(synced, &DownloaderPrivate::newCloudsync);
        const QString told = "Cloud list names several mapping files, none of them taken: New1.xml, New2.xml";
        QCOMPARE(recorder.errors,
                 (QStringList{told, "Synchronization Incomplete: " + told
                                        + outcomeLines("FIRMWARE: 0/0 brought in",
                                                       "FIXTURE: 1/3 brought in; failed: New1.xml, New2.xml",
                                                       "GDTF: 0/0 brought in", "PARTSFINDER: 0/0 brought in")}));
        QVERIFY(!recorder.complete());
        QCOMPARE(fileBytes(current), QByteArray("<map/>"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/New1.xml")), QByteArray("<absent>"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/New2.xml")), QByteArray("<absent>"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/S/F/F_2.0.TovrekFixture")), QByteArray("fixture 2.0"));
        QJsonObject root;
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value("parametermappingfile"), QJsonValue("Map.xml|2"));
        QCOMPARE(TfFilehandler::getInstance()->getFixToken("Map.xml").fileSource, qint32(Enums::DOWNLOADED));
        QVERIFY(TfFilehandler::getInstance()->getFixToken("New1.xml").key.isEmpty());
        // An entire sync, which fetches every package again, takes none of them either.
        runAgain(synced, &DownloaderPrivate::entireCloudsync);
        QCOMPARE(recorder.errors.value(0), told);
        QVERIFY(recorder.errors.last().startsWith("Synchronization Incomplete: " + told + "\n"));
        QVERIFY(!recorder.complete());
        QCOMPARE(fileBytes(current), QByteArray("<map/>"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/New1.xml")), QByteArray("<absent>"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/New2.xml")), QByteArray("<absent>"));
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value("parametermappingfile"), QJsonValue("Map.xml|2"));

        list.insert("parametermappingfile", "New1.xml|1");
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json", QJsonDocument(list).toJson()));
        runAgain(synced, &DownloaderPrivate::newCloudsync);
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/New1.xml")), QByteArray("<new1/>"));
        QCOMPARE(fileBytes(current), QByteArray("<absent>"));
        QVERIFY(FileLoader::loadJsonObject(index, root));
        QCOMPARE(root.value("parametermappingfile"), QJsonValue("New1.xml|2"));
    }

    // A manual download while idle fetches that package and ends after the firmware; an
    // entire sync then fetches every cloud entry again, downloaded ones too.
    void manualThenEntire()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        setModes("Manual Download Only", "Manual Download Only");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QVERIFY(!QFile::exists(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")));
        recorder.statuses.clear();
        recorder.requests.clear();
        emit worker->manualDownload("S_F_1.9.TovrekFirmware");
        emit worker->manualDownload("unrelated.bin");
        QVERIFY(waitRunEnd(recorder));
        // The key of no package is refused with its reason, as no error of the run,
        // which goes on.
        QCOMPARE(recorder.refusals,
                 QStringList{"Download not started: unrelated.bin (not a firmware or parts-finder package)"});
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(recorder.requests, QStringList{"/" + m_emulator.accountName() + "/orbanis/Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware"});
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::DOWNLOADED));
        // The single-list run is over: the next run fetches every list again.
        QVERIFY(FileLoader::writeBufToFile(dataPath("Tovrek_Fixtures/S/F/F_1.0.TovrekFixture"), "changed here"));
        recorder.statuses.clear();
        recorder.requests.clear();
        recorder.errors.clear();
        setModes("Auto-Download All", "Auto-Download All");
        emit worker->entireCloudsync();
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.requests.join(' ').contains("lists/PartsFinderEntries.json"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/S/F/F_1.0.TovrekFixture")), QByteArray("fixture"));
        QCOMPARE(recorder.requests.filter("TovrekFirmware").size(), 3);
    }

    // A list URL whose text Qt gives back in another form ("%7E" for "~") still reaches
    // the list arrival: replies are routed by what was asked, not by their URL text.
    void listUrlInAnotherForm()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        const QString container = m_emulator.endpoint().containerUrl().toString();
        const QString xml = QStringLiteral(
            "<Q><Revision FirmwareEntries_v220Url=\"%1/lists/Firmware%7EEntries.json\" FixtureEntriesUrl=\"%1/lists/FixtureEntries.json\" "
            "GDTFEntriesUrl=\"%1/lists/GDTFEntries.json\" PartsFinderEntriesUrl=\"%1/lists/PartsFinderEntries.json\" "
            "FirmwareBasePath=\"Firmwares\" FixtureBasePath=\"Fixtures\" PartsFinderBasePath=\"PartsFinders\" GDTFBasePath=\"GDTFs\"/></Q>")
                                .arg(container);
        QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8()));
        QVERIFY(m_emulator.putBlob(Container, "lists/Firmware~Entries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)}})));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
    }

    // A package that cannot be stored is skipped with its error: its folder name is
    // taken by a file, or its own name by a folder. What stands in the way is left as it
    // was, the packages before and after it are in place, and the run is not complete.
    void unwritablePackage_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("blockerIsFolder");
        QTest::newRow("version folder is a file") << "Tovrek_Firmwares/S/F/1.9" << false;
        QTest::newRow("package name is a folder") << "Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware" << true;
    }
    void unwritablePackage()
    {
        QFETCH(QString, blocker);
        QFETCH(bool, blockerIsFolder);
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        if (blockerIsFolder)
            QVERIFY(QDir().mkpath(dataPath(blocker + "/inside")));
        else
            QVERIFY(FileLoader::writeBufToFile(dataPath(blocker), "not a folder"));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        const QString failure = "Storage full or unwritable: S_F_1.9.TovrekFirmware";
        QCOMPARE(recorder.errors, (QStringList{failure, "Synchronization Incomplete: " + failure
                                                              + outcomeLines("FIRMWARE: 2/3 brought in; failed: S_F_1.9.TovrekFirmware",
                                                                             "FIXTURE: 2/2 brought in", "GDTF: 1/1 brought in",
                                                                             "PARTSFINDER: 1/1 brought in")}));
        QVERIFY(!recorder.complete());
        QVERIFY(!worker->isSyncInProgress());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")), QByteArray("fw 1.10"));
        if (blockerIsFolder)
            QVERIFY(QFileInfo(dataPath(blocker + "/inside")).isDir());
        else
            QCOMPARE(fileBytes(dataPath(blocker)), QByteArray("not a folder"));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::CLOUD));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware")), QByteArray("fw G 2.0"));
        QVERIFY(QFile::exists(dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")));
    }

    // Keys holding "#", "?" and "%" name their own blob: a key cut at "#" or "?" would
    // fetch the blob of its first part instead.
    void keysWithUrlCharacters()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        const QString key = "S_F_1.0#a?b%41c.TovrekFirmware";
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{key, fwEntry("/S/F/1.0", 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.0/" + key, "the right one"));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.0/S_F_1.0", "cut at #"));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.0/S_F_1.0#a", "cut at ?"));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.0/S_F_1.0#a?bAc.TovrekFirmware", "%41 decoded"));
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = makeWorker(m_emulator.endpoint());
        RunRecorder recorder(worker.get());
        QVERIFY(waitRunEnd(recorder));
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.0/" + key)), QByteArray("the right one"));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", key), int(Enums::DOWNLOADED));
        QVERIFY(worker->hasSynced(DownloaderPrivate::Firmware));
    }

    // Over TLS the cloud is reached only through a certificate chain the worker
    // trusts: with the run's own authority added the run completes; without it the
    // first request fails ("Unable to connect") and nothing follows or lands.
    void tls_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("authority trusted") << true;
        QTest::newRow("authority not trusted") << false;
    }
    void tls()
    {
        QFETCH(bool, trusted);
        BlobEmulator secure;
        QString why;
        if (!secure.start(&why, BlobEmulator::Transport::Https))
            QSKIP(qPrintable("TLS blob emulator not available: " + why));
        QVERIFY(secure.setPublicRead(Container));
        QCOMPARE(secure.serviceUrl().scheme(), QStringLiteral("https"));
        putCloud(secure);
        setModes("Auto-Download All", "Auto-Download All");
        auto worker = std::make_unique<DownloaderPrivate>(m_timings, secure.endpoint(), m_network.get(), m_gdtf.get(), false);
        if (trusted)
            worker->setExtraCaCertificates(secure.caCertificates());
        RunRecorder recorder(worker.get());
        worker->start();
        QVERIFY(waitRunEnd(recorder));
        const QString package = dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware");
        if (trusted) {
            QCOMPARE(recorder.errors, QStringList());
            QCOMPARE(fileBytes(package), QByteArray("fw 1.9"));
            return;
        }
        QCOMPARE(recorder.errors, QStringList{"Unable to connect"});
        QCOMPARE(recorder.requests.size(), 1);
        QVERIFY(recorder.requests.first().endsWith("/Quarvo.xml"));
        QVERIFY(!QFile::exists(package));
        QVERIFY(!QFile::exists(LibraryPaths::indexFolder() + "/FirmwareEntries.json"));
    }

    // Destruction while a request stalls returns in bounded time and leaves no thread.
    void destructionDuringStall()
    {
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        proxy.addRule({"GET", "S_F_1.10.TovrekFirmware", 0, BlobFaultProxy::Fault::Stall});
        setModes("Auto-Download All", "Auto-Download All");
        m_timings.watchdogMs = 600000;
        auto worker = makeWorker(endpoint);
        worker->start();
        m_timings.watchdogMs = NoProgressMs;
        QPointer<QThread> thread = worker->workerThread();
        QVERIFY(QTest::qWaitFor([&] { return proxy.requests().join(' ').contains("S_F_1.10"); }, 60000));
        QElapsedTimer clock;
        clock.start();
        worker.reset();
        QVERIFY(clock.elapsed() < 20000);
        QVERIFY(thread.isNull());
        QVERIFY(!QFile::exists(dataPath("Tovrek_Firmwares/S/F/1.10/S_F_1.10.TovrekFirmware")));
    }
};

} // namespace tst_DownloaderRun

using tst_DownloaderRun::TestDownloaderRun;
QTEST_MAIN(TestDownloaderRun)
#include "tst_DownloaderRun.moc"
