#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QTcpServer>

#include <atomic>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "BlobEmulator.h"
#include "BlobFaultProxy.h"
#include "FakeReachability.h"
#include "GdtfBuilder.h"
#include "ProxyEnvironment.h"
#include "RecordingGdtfLibrary.h"
#include "TestEnvironment.h"
#include "TestLog.h"
#include "communication/NetworkChecker.h"
#include "cloud/BlobConnectionString.h"
#include "cloud/BlobRestClient.h"
#include "cloud/CloudManifest.h"
#include "cloud/DownloaderPrivate.h"
#include "cloud/SharedKeySigner.h"
#include "gdtf/GdtfArchive.h"
#include "library/FwFilehandler.h"
#include "library/GdtfArchiveStamp.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_DownloaderFailures {

// How the cloud sync meets bad cloud content and an unwritable library: one bad list or
// package is that item's error, the others follow, the run never ends as complete, and
// nothing the user has is removed because of a malformed document.
namespace {
const QString Container = QStringLiteral("orbanis");
const QString Incomplete = QStringLiteral("Synchronization Incomplete: ");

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
QJsonObject indexDocument(const QString &file)
{
    QJsonObject root;
    FileLoader::loadJsonObject(LibraryPaths::indexFolder() + QLatin1Char('/') + file, root);
    return root;
}
// The lines under the text that ends a run that did not complete: one per library.
QString outcomeLines(const QStringList &lines)
{
    return "\n" + lines.join('\n');
}
// What a run brings in of the libraries of putCloud when nothing fails there.
const QString FirmwareIn = QStringLiteral("FIRMWARE: 2/2 brought in");
const QString FixtureIn = QStringLiteral("FIXTURE: 2/2 brought in");
const QString GdtfIn = QStringLiteral("GDTF: 1/1 brought in");
const QString PartsFinderIn = QStringLiteral("PARTSFINDER: 1/1 brought in");
const QStringList NotReached{"FIXTURE: not reached", "GDTF: not reached", "PARTSFINDER: not reached"};
// A list or package the sync's access does not reach (%1), with the service's code (%2).
const QString Refused = QStringLiteral("Cloud access refused: %1 (not readable with the sync's access: %2)");
// The size of the large package of the tests that need one.
constexpr qint64 LargeBytes = 200 * 1024;
// The folders a free-space query was asked about, from the worker's thread.
class AskedFolders
{
public:
    void add(const QString &path)
    {
        QMutexLocker lock(&m_lock);
        m_folders.append(path);
    }
    QStringList folders() const
    {
        QMutexLocker lock(&m_lock);
        return m_folders;
    }

private:
    mutable QMutex m_lock;
    QStringList m_folders;
};
// Ways this machine's own index file cannot be read. make puts one in place of a
// file at path; undo takes it away again.
struct IndexBreaker {
    bool (*make)(const QString &path);
    bool (*undo)(const QString &path);
    bool unreadableByRoot; // root reads a file whatever its rights
};
bool writeIndexBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
bool removeIndexFile(const QString &path)
{
    return QFile::remove(path);
}
const IndexBreaker CutShortIndex{[](const QString &p) { return writeIndexBytes(p, "{\"firmwarefiles\": {\"S_"); },
                                 removeIndexFile, true};
const IndexBreaker EmptyIndex{[](const QString &p) { return writeIndexBytes(p, ""); }, removeIndexFile, true};
const IndexBreaker ArrayIndex{[](const QString &p) { return writeIndexBytes(p, "[]"); }, removeIndexFile, true};
// A fixture-file index whose mapping member no reader can take: the cloud's mapping
// file would never be fetched, with the run shown as complete.
const IndexBreaker MappingNumberIndex{
    [](const QString &p) { return writeIndexBytes(p, "{\"fixturefiles\": {}, \"parametermappingfile\": 5}"); },
    removeIndexFile, true};
const IndexBreaker MappingNumbersIndex{
    [](const QString &p) { return writeIndexBytes(p, "{\"fixturefiles\": {}, \"parametermappingfile\": [\"Map.xml|2\", 7]}"); },
    removeIndexFile, true};
const IndexBreaker FolderIndex{[](const QString &p) { return QDir().mkpath(p + "/inside"); },
                               [](const QString &p) { return QDir(p).removeRecursively(); }, true};
const IndexBreaker UnreadableIndex{[](const QString &p) {
                                       return writeIndexBytes(p, "{\"firmwarefiles\": {}}")
                                           && QFile::setPermissions(p, QFile::WriteOwner);
                                   },
                                   [](const QString &p) {
                                       return QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner)
                                           && QFile::remove(p);
                                   },
                                   false};
// Sets or clears the file's immutable flag: a file that even root reads but can neither
// replace nor remove. False when the file system or the rights allow no such flag.
bool setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}
// What stands at path, as far as a run could change it: kind, rights and bytes.
QString pathState(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return "<absent>";
    if (info.isDir())
        return "<folder> " + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(',');
    QFile file(path);
    const QString bytes = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex()) : "<unreadable>";
    return QString::number(int(info.permissions()), 16) + ' ' + bytes;
}
// Every file below folder with its bytes.
QMap<QString, QByteArray> folderFiles(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return files;
}
int sourceOf(const QString &file, const QString &listKey, const QString &key)
{
    const QJsonObject list = indexDocument(file).value(listKey).toObject();
    if (!list.contains(key))
        return -1;
    return DownloaderPrivate::fileSourceOf(listKey, list.value(key).toString());
}
} // namespace
} // namespace tst_DownloaderFailures

Q_DECLARE_METATYPE(tst_DownloaderFailures::IndexBreaker)

namespace tst_DownloaderFailures {

// The worker's reports on the test's thread. A run has ended with "Synchronization
// Complete" or with an error that is not one item's failure.
class FailureRecorder : public QObject
{
    Q_OBJECT
public:
    explicit FailureRecorder(DownloaderPrivate *worker)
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
    bool ended() const
    {
        static const QStringList itemFailures{"Cloud list malformed: ", "Storage full or unwritable: ",
                                              "Local library index unreadable: ",
                                              "Package missing in the cloud: ", "GDTF archive refused: ", "Cloud entry refused: ",
                                              "Package damaged in the cloud: ", "Cloud service busy: ",
                                              "Package refused by the cloud: ", "Cloud list missing: ",
                                              "Cloud list refused by the cloud: ", "Cloud manifest malformed: ", "Cloud list access expired: ",
                                              "Cloud access refused: ",
                                              "GDTF file kept as imported", "Package transfer cut short: ",
                                              "Cloud list transfer cut short: ",
                                              "Package transfer not confirmed whole, no length or checksum stated: ",
                                              "Package answer longer than any package may be ",
                                              "No answer from the library server within ", "Cloud transfer too slow: "};
        if (complete())
            return true;
        // A text that ends a run carries the run's outcome lines below it; one item's
        // failure stands on one line. The manifest is no item: the run ends with it.
        for (const QString &error : errors)
            if (error.contains(QLatin1Char('\n')) || error.endsWith(QLatin1String(": library manifest"))
                || std::none_of(itemFailures.cbegin(), itemFailures.cend(), [&](const QString &p) { return error.startsWith(p); }))
                return true;
        return false;
    }
    bool waitEnd() { return QTest::qWaitFor([this] { return ended(); }, 120000); }
    void clear()
    {
        statuses.clear();
        errors.clear();
        refusals.clear();
        requests.clear();
    }
    QStringList statuses;
    QStringList errors;
    QStringList refusals;
    QStringList requests;
};

class TestDownloaderFailures : public QObject
{
    Q_OBJECT

    // The signature of a shared-access token in a list address (Base64, "=" encoded).
    static constexpr const char *TokenSignature = "U0VDUkVUU0lHTkFUVVJF%3D";

    BlobEmulator m_emulator;
    FakeReachability *m_reach = nullptr;
    std::unique_ptr<NetworkChecker> m_network;
    std::unique_ptr<RecordingGdtfLibrary> m_gdtf;
    // The product's attempts with shorter waits; as in the product, the window in which
    // a transfer must move its least is longer than the wait for any progress at all.
    DownloaderTimings m_timings{5000, 3600000, 50, 2000, BlobRetry{4, 20, 200}, TransferPace{8000, 512}};
    bool m_emulatorUp = false;
    QString m_whyNoEmulator;

    static QSettings store() { return QSettings(QStringLiteral("Pellam"), QStringLiteral("Kordane")); }

    void setModes(const QString &fw, const QString &pf)
    {
        store().setValue("firmwarefiles_SyncMode", fw);
        store().setValue("partsfinderfiles_SyncMode", pf);
        store().sync();
    }

    // firmwareList: the firmware list's address, when not the one in the container.
    void putManifest(const QString &containerUrl, const QString &firmwareList = QString())
    {
        QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", manifestXml(containerUrl, firmwareList).toUtf8()));
    }
    static QString manifestXml(const QString &containerUrl, const QString &firmwareList = QString())
    {
        return QStringLiteral(
            "<Quarvo><Revision Version=\"2.1.0\" FirmwareEntries_v220Url=\"%2\" "
            "FixtureEntriesUrl=\"%1/lists/FixtureEntries.json\" GDTFEntriesUrl=\"%1/lists/GDTFEntries.json\" "
            "PartsFinderEntriesUrl=\"%1/lists/PartsFinderEntries.json\" FirmwareBasePath=\"Firmwares\" "
            "FixtureBasePath=\"Fixtures\" PartsFinderBasePath=\"PartsFinders\" GDTFBasePath=\"GDTFs\"/></Quarvo>")
                                .arg(containerUrl, firmwareList.isEmpty() ? containerUrl + "/lists/FirmwareEntries.json"
                                                                          : firmwareList);
    }

    static constexpr const char *GoodDescription = "<GDTF DataVersion=\"1.1\"><FixtureType Name=\"F\"/></GDTF>";
    QByteArray gdtfArchive(const QByteArray &description = GoodDescription)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.gdtf");
        GdtfBuilder().description(description).write(path);
        return fileBytes(path);
    }

    // Two firmware packages of two models, a fixture file with a mapping file, a GDTF
    // file and a parts-finder package.
    void putCloud()
    {
        putManifest(m_emulator.endpoint().containerUrl().toString());
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                                  {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json",
                                   listDocument("fixturefiles", {{"F_1.0.TovrekFixture", fixEntry("/S/F", 1)}}, "Map.xml|1")));
        QVERIFY(m_emulator.putBlob(Container, "lists/GDTFEntries.json", listDocument("gdtffiles", {{"M@F@V1.2.gdtf", "/any|1"}})));
        QVERIFY(m_emulator.putBlob(Container, "lists/PartsFinderEntries.json",
                                   listDocument("partsfinderfiles", {{"R_P_C.TovrekPartsFinder", pfEntry("/R/P/C", 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware", "fw 1.9"));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware", "fw G 2.0"));
        QVERIFY(m_emulator.putBlob(Container, "Fixtures/S/F/F_1.0.TovrekFixture", "fixture"));
        QVERIFY(m_emulator.putBlob(Container, "Fixtures/Map.xml", "<map/>"));
        QVERIFY(m_emulator.putBlob(Container, "GDTFs/M@F@V1.2.gdtf", gdtfArchive()));
        QVERIFY(m_emulator.putBlob(Container, "PartsFinders/R/P/C/R_P_C.TovrekPartsFinder", "pf"));
    }

    // A third firmware package, S_B_3.0, first in the list, holding large.
    void putLargeFirmware(const QByteArray &large)
    {
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_B_3.0.TovrekFirmware", fwEntry("/S/B/3.0", 1)},
                                                                  {"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                                  {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)}})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/B/3.0/S_B_3.0.TovrekFirmware", large));
    }

    // Gives a stored blob a checksum its bytes do not have: what a blob damaged in the
    // cloud looks like to a reader.
    std::unique_ptr<DownloaderPrivate> makeWorker(const CloudEndpoint &endpoint)
    {
        // Built without its own start: the recorder connects first and then starts it,
        // so that the run's first status cannot go out before anyone listens.
        return std::make_unique<DownloaderPrivate>(m_timings, endpoint, m_network.get(), m_gdtf.get(), false);
    }
    CloudEndpoint throughProxy(const BlobFaultProxy &proxy) const
    {
        return CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(proxy.port()).arg(m_emulator.accountName())));
    }

    // What a complete first run leaves: every package in place and DOWNLOADED.
    void verifyLibraryIntact()
    {
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware")), QByteArray("fw G 2.0"));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::DOWNLOADED));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_G_2.0.TovrekFirmware"), int(Enums::DOWNLOADED));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/S/F/F_1.0.TovrekFixture")), QByteArray("fixture"));
        QCOMPARE(sourceOf("FixtureEntries.json", "fixturefiles", "F_1.0.TovrekFixture"), int(Enums::DOWNLOADED));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/Map.xml")), QByteArray("<map/>"));
        QCOMPARE(fileBytes(dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")), QByteArray("pf"));
        QCOMPARE(sourceOf("PartsFinderEntries.json", "partsfinderfiles", "R_P_C.TovrekPartsFinder"), int(Enums::DOWNLOADED));
    }

    // A new run, asked for now, completes without an error and leaves the library whole.
    void nextRunCompletes(FailureRecorder &recorder, DownloaderPrivate *worker)
    {
        recorder.clear();
        emit worker->newCloudsync();
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        verifyLibraryIntact();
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
        if (!m_emulatorUp)
            QSKIP(qPrintable("blob emulator not available: " + m_whyNoEmulator));
        QDir(LibraryPaths::dataFolder()).removeRecursively();
        store().clear();
        m_reach = new FakeReachability(QNetworkInformation::Reachability::Online);
        m_network = std::make_unique<NetworkChecker>(m_reach);
        m_gdtf = std::make_unique<RecordingGdtfLibrary>();
        putCloud();
        setModes("Auto-Download All", "Auto-Download All");
    }

    void cleanup()
    {
        m_gdtf.reset();
        m_network.reset();
    }

    // A list that is valid JSON with the wrong member types, or no JSON at all, is
    // malformed: after a complete run, nothing is merged, marked or removed, the user
    // sees which list, the other lists still run, and the run is not complete.
    void malformedList_data()
    {
        QTest::addColumn<QString>("blob");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("damaged"); // the bytes do not match the MD5 the blob states
        QTest::newRow("list member a text") << "lists/FirmwareEntries.json"
                                            << QByteArray(R"({"firmwarefiles":"garbage","Last-Modified":"x"})")
                                            << "Cloud list malformed: FIRMWARE" << false;
        QTest::newRow("entries numbers") << "lists/FirmwareEntries.json"
                                         << QByteArray(R"({"firmwarefiles":{"S_F_1.9.TovrekFirmware":1,"S_G_2.0.TovrekFirmware":2}})")
                                         << "Cloud list malformed: FIRMWARE" << false;
        QTest::newRow("list member missing") << "lists/FirmwareEntries.json" << QByteArray(R"({"Last-Modified":"x"})")
                                             << "Cloud list malformed: FIRMWARE" << false;
        QTest::newRow("not JSON") << "lists/FirmwareEntries.json" << QByteArray("<html>Service Unavailable</html>")
                                  << "Cloud list malformed: FIRMWARE" << false;
        QTest::newRow("mapping a number") << "lists/FixtureEntries.json"
                                          << QByteArray(R"({"fixturefiles":{},"parametermappingfile":5})")
                                          << "Cloud list malformed: FIXTURE" << false;
        QTest::newRow("parts finder an array") << "lists/PartsFinderEntries.json"
                                               << QByteArray(R"({"partsfinderfiles":[]})")
                                               << "Cloud list malformed: PARTSFINDER" << false;
        // A list that is not what the blob states (cut short, or another document in
        // its place) is never read as the cloud's whole library: an empty one would
        // remove every package.
        QTest::newRow("not the stated bytes") << "lists/FirmwareEntries.json" << QByteArray(R"({"firmwarefiles":{}})")
                                              << "Cloud list malformed: FIRMWARE" << true;
    }

    void malformedList()
    {
        QFETCH(QString, blob);
        QFETCH(QByteArray, document);
        QFETCH(QString, error);
        QFETCH(bool, damaged);
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QVERIFY(recorder.complete());
        verifyLibraryIntact();
        const QString lastSync = store().value("Data/LastCloudSync").toString();
        QVERIFY(!lastSync.isEmpty());

        QVERIFY(m_emulator.putBlob(Container, blob, document));
        if (damaged)
            QVERIFY(m_emulator.setStatedMd5(Container, blob, QCryptographicHash::hash("the whole list", QCryptographicHash::Md5)));
        recorder.clear();
        emit worker->newCloudsync();
        QVERIFY(recorder.waitEnd());
        QVERIFY2(recorder.errors.contains(error), qPrintable(recorder.errors.join(" / ")));
        // The refused list's library fetched nothing; the others had nothing new.
        QStringList lines;
        for (const QString &name : QStringList{"FIRMWARE", "FIXTURE", "GDTF", "PARTSFINDER"})
            lines.append(name + (error.endsWith(name) ? ": list not taken in, nothing fetched" : ": 0/0 brought in"));
        QCOMPARE(recorder.errors.last(), Incomplete + error + outcomeLines(lines));
        QVERIFY(!recorder.complete());
        verifyLibraryIntact();
        // The run went on past the list: the last list was asked for.
        QVERIFY(recorder.requests.join(' ').contains("lists/PartsFinderEntries.json"));
        QCOMPARE(store().value("Data/LastCloudSync").toString(), lastSync);
        QVERIFY(!worker->isSyncInProgress());
    }

    // A list answer that stops before the list's end: the connection closed in order
    // with no length stated (a proxy streaming it on), with or without the blob's
    // checksum; cut inside a chunk; closed or cut before the length it stated. What came
    // is never read as the cloud's library (the entries after the cut would look removed
    // from the cloud): the list's library fetches and removes nothing, the user is told
    // the transfer was cut short, and the next sync brings the library in. An answer
    // without a length that reads whole is the list.
    void listAnswerCutShort_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("unstatedMd5");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("cut"); // where the body ends: 0 after the first entry, 1 before the last brace, -1 whole
        QTest::addColumn<QString>("error"); // empty: the list is taken
        const int noLength = int(BlobFaultProxy::Fault::NoLength);
        const QString cut = "Cloud list transfer cut short: FIRMWARE";
        QTest::newRow("no length, checksum stated, after the first entry") << noLength << false << false << 0 << cut;
        QTest::newRow("no length, checksum stated, before the last brace") << noLength << false << false << 1 << cut;
        QTest::newRow("no length, no checksum, after the first entry") << noLength << true << false << 0 << cut;
        QTest::newRow("no length, no checksum, before the last brace") << noLength << true << false << 1 << cut;
        QTest::newRow("in chunks, cut inside one") << noLength << true << true << 0 << cut;
        QTest::newRow("length stated, closed before it") << int(BlobFaultProxy::Fault::ShortAnswer) << false << false << -1 << cut;
        QTest::newRow("length stated, connection cut") << int(BlobFaultProxy::Fault::CutAnswer) << false << false << -1 << cut;
        QTest::newRow("no length, no checksum, whole") << noLength << true << false << -1 << QString();
        QTest::newRow("in chunks, whole") << noLength << true << true << -1 << QString();
    }
    void listAnswerCutShort()
    {
        QFETCH(int, fault);
        QFETCH(bool, unstatedMd5);
        QFETCH(bool, chunked);
        QFETCH(int, cut);
        QFETCH(QString, error);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        verifyLibraryIntact();

        const QByteArray list = listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                               {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)}});
        BlobFaultProxy::Rule rule{"GET", "lists/FirmwareEntries.json", 0, BlobFaultProxy::Fault(fault)};
        rule.unstatedMd5 = unstatedMd5;
        rule.unstatedChunked = chunked;
        // After the first entry the text holds a whole list of one package; the other
        // would read as gone from the cloud.
        if (cut == 0)
            rule.unstatedCutAfter = list.indexOf("\"S_G_2.0");
        else if (cut == 1)
            rule.unstatedCutAfter = list.lastIndexOf('}');
        QVERIFY(rule.unstatedCutAfter < list.size());
        proxy.addRule(rule);
        recorder.clear();
        emit worker->newCloudsync();
        QVERIFY(recorder.waitEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
        if (error.isEmpty()) {
            QCOMPARE(recorder.errors, QStringList());
            QVERIFY(recorder.complete());
            verifyLibraryIntact();
            return;
        }
        QStringList lines;
        for (const QString &name : QStringList{"FIRMWARE", "FIXTURE", "GDTF", "PARTSFINDER"})
            lines.append(name + (name == "FIRMWARE" ? ": list not taken in, nothing fetched" : ": 0/0 brought in"));
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error + outcomeLines(lines)}));
        QVERIFY(!recorder.complete());
        // Nothing of the library went: both packages stand, downloaded, in the index.
        verifyLibraryIntact();
        QVERIFY(recorder.requests.join(' ').contains("lists/PartsFinderEntries.json"));

        proxy.clearRules();
        nextRunCompletes(recorder, worker.get());
    }

    // An entry of the user's index that lacks fields (written by hand, or by another
    // program) is no reason to hold the whole library: the run merges the cloud list
    // around it, keeps it as it stands unless the cloud lists that key, and brings
    // every package in, at every run.
    void shortLocalEntry_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("kept"); // the entry stands as it was after the run
        QTest::newRow("a key of its own") << "S_O_1.0.TovrekFirmware" << true;
        QTest::newRow("a key the cloud lists") << "S_F_1.9.TovrekFirmware" << false;
    }
    void shortLocalEntry()
    {
        QFETCH(QString, key);
        QFETCH(bool, kept);
        const QString shortEntry = "/S/O/1.0|note";
        // The package the entry names stays, whatever becomes of the entry.
        const QString mine = dataPath("Tovrek_Firmwares/S/O/1.0/S_O_1.0.TovrekFirmware");
        QVERIFY(FileLoader::writeBufToFile(mine, "mine"));
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(FileLoader::writeJsonObject(LibraryPaths::indexFolder() + "/FirmwareEntries.json",
                                            QJsonObject{{"firmwarefiles", QJsonObject{{key, shortEntry}}},
                                                        {"Last-Modified", "x"}}));
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        verifyLibraryIntact();
        const QJsonObject firmware = indexDocument("FirmwareEntries.json").value("firmwarefiles").toObject();
        QCOMPARE(firmware.value(key).toString() == shortEntry, kept);
        QCOMPARE(fileBytes(mine), QByteArray("mine"));
        nextRunCompletes(recorder, worker.get());
        QCOMPARE(fileBytes(mine), QByteArray("mine"));
    }

    // This machine's own index of a library cannot be read (cut short, empty, not an
    // object, a mapping member of the wrong type, a folder in its place, no right to
    // read it): the user is told that, naming
    // the file, not sent to free disk space. The file stays as it is, nothing of that
    // library is fetched, written or removed, the libraries after it still come, and
    // once the file is taken away the next run brings the library in.
    void unreadableLocalIndex_data()
    {
        QTest::addColumn<IndexBreaker>("breaker");
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("folder"); // the library's own folder in the data folder
        const struct {
            const char *name;
            IndexBreaker breaker;
        } kinds[] = {{"cut short", CutShortIndex}, {"empty", EmptyIndex}, {"top level an array", ArrayIndex},
                     {"a folder in its place", FolderIndex}, {"no right to read it", UnreadableIndex}};
        const struct {
            const char *name;
            DownloaderPrivate::Library library;
            const char *folder;
        } libraries[] = {{"firmware", DownloaderPrivate::Firmware, "Tovrek_Firmwares"},
                         {"fixture files", DownloaderPrivate::Fixture, "Tovrek_Fixtures"},
                         {"GDTF", DownloaderPrivate::Gdtf, "Tovrek_GDTFs"},
                         {"parts finder", DownloaderPrivate::PartsFinder, "Tovrek_PartsFinders"}};
        for (const auto &kind : kinds)
            for (const auto &lib : libraries)
                QTest::addRow("%s, %s", lib.name, kind.name) << kind.breaker << int(lib.library) << QString(lib.folder);
        QTest::newRow("fixture files, mapping member a number")
            << MappingNumberIndex << int(DownloaderPrivate::Fixture) << QString("Tovrek_Fixtures");
        QTest::newRow("fixture files, mapping member with a number")
            << MappingNumbersIndex << int(DownloaderPrivate::Fixture) << QString("Tovrek_Fixtures");
    }
    void unreadableLocalIndex()
    {
        QFETCH(IndexBreaker, breaker);
        QFETCH(int, library);
        QFETCH(QString, folder);
        if (!breaker.unreadableByRoot && geteuid() == 0)
            QSKIP("root reads a file without read rights");
        static const char *const indexNames[] = {"FirmwareEntries.json", "FixtureEntries.json", "GDTFEntries.json",
                                                 "PartsFinderEntries.json"};
        static const char *const statusNames[] = {"FIRMWARE", "FIXTURE", "GDTF", "PARTSFINDER"};
        const QStringList broughtIn{FirmwareIn, FixtureIn, GdtfIn, PartsFinderIn};
        const QString index = LibraryPaths::indexFolder() + '/' + indexNames[library];
        QVERIFY(breaker.make(index));
        const QString before = pathState(index);
        // What the library already holds on this machine.
        QVERIFY(FileLoader::writeBufToFile(dataPath(folder + "/Own/own.bin"), "the user's"));
        const QMap<QString, QByteArray> held = folderFiles(dataPath(folder));

        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString error = QStringLiteral("Local library index unreadable: ") + indexNames[library];
        QStringList lines = broughtIn;
        lines[library] = QString(statusNames[library]) + ": list not taken in, nothing fetched";
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error + outcomeLines(lines)}));
        QVERIFY(!recorder.complete());
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        QCOMPARE(pathState(index), before);
        QCOMPARE(folderFiles(dataPath(folder)), held);
        QVERIFY(!worker->hasSynced(DownloaderPrivate::Library(library)));
        QVERIFY(recorder.requests.join(' ').contains("lists/PartsFinderEntries.json"));
        QVERIFY(!worker->isSyncInProgress());

        QVERIFY(breaker.undo(index));
        nextRunCompletes(recorder, worker.get());
        QVERIFY(worker->hasSynced(DownloaderPrivate::Library(library)));
        QCOMPARE(fileBytes(dataPath(folder + "/Own/own.bin")), QByteArray("the user's"));
    }

    // This machine's index of a library reads whole but cannot be replaced (a file even
    // root may read but not write over): the merge's write fails, and that is a storage
    // fault, named with the index, not an unreadable index. The index stays as it is,
    // nothing of that library is fetched, the libraries after it still come, and once
    // the index can be written the next run brings the library in.
    void unwritableLocalIndex_data()
    {
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("folder");
        QTest::newRow("firmware") << int(DownloaderPrivate::Firmware) << "Tovrek_Firmwares";
        QTest::newRow("fixture files") << int(DownloaderPrivate::Fixture) << "Tovrek_Fixtures";
        QTest::newRow("GDTF") << int(DownloaderPrivate::Gdtf) << "Tovrek_GDTFs";
        QTest::newRow("parts finder") << int(DownloaderPrivate::PartsFinder) << "Tovrek_PartsFinders";
    }
    void unwritableLocalIndex()
    {
        QFETCH(int, library);
        QFETCH(QString, folder);
        static const char *const indexNames[] = {"FirmwareEntries.json", "FixtureEntries.json", "GDTFEntries.json",
                                                 "PartsFinderEntries.json"};
        static const char *const listKeys[] = {"firmwarefiles", "fixturefiles", "gdtffiles", "partsfinderfiles"};
        static const char *const statusNames[] = {"FIRMWARE", "FIXTURE", "GDTF", "PARTSFINDER"};
        const QString index = LibraryPaths::indexFolder() + '/' + indexNames[library];
        QVERIFY(writeIndexBytes(index, listDocument(listKeys[library], {})));
        if (!setImmutable(index, true))
            QSKIP("this file system or these rights allow no file that cannot be replaced");
        auto mutableAgain = qScopeGuard([&index] { setImmutable(index, false); });
        const QString before = pathState(index);

        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString error = QStringLiteral("Storage full or unwritable: ") + indexNames[library];
        QStringList lines{FirmwareIn, FixtureIn, GdtfIn, PartsFinderIn};
        lines[library] = QString(statusNames[library]) + ": list not taken in, nothing fetched";
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error + outcomeLines(lines)}));
        QVERIFY(!recorder.complete());
        QCOMPARE(pathState(index), before);
        QCOMPARE(folderFiles(dataPath(folder)), (QMap<QString, QByteArray>()));
        QVERIFY(!worker->hasSynced(DownloaderPrivate::Library(library)));

        QVERIFY(setImmutable(index, false));
        nextRunCompletes(recorder, worker.get());
        QVERIFY(worker->hasSynced(DownloaderPrivate::Library(library)));
    }

    // The index is read whole by the merge and then changed by another hand before the
    // comparison reads it: the user is told the index cannot be read, naming it, not a
    // bare "Synchronization Error", and the index is kept as it is.
    void indexUnreadableAfterItsMerge()
    {
        const QString index = LibraryPaths::indexFolder() + "/FirmwareEntries.json";
        const QByteArray broken = "{\"firmwarefiles\": {\"S_";
        std::atomic<bool> broke{false};
        // The merge rereads the library when it has written the index, on the worker's
        // thread, just before the comparison.
        const QMetaObject::Connection hook = connect(
            FwFilehandler::getInstance(), &FwFilehandler::cloudUpdateDone, this,
            [&](const QList<Series> &) {
                if (QFileInfo::exists(index) && !broke.exchange(true))
                    writeIndexBytes(index, broken);
            },
            Qt::DirectConnection);
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        const bool ended = recorder.waitEnd();
        disconnect(hook);
        QVERIFY(ended);
        QVERIFY(broke);
        const QString error = "Local library index unreadable: FirmwareEntries.json";
        QVERIFY2(!recorder.errors.isEmpty(), qPrintable(recorder.statuses.join(" / ")));
        QCOMPARE(recorder.errors.first(), error);
        QVERIFY(!recorder.complete());
        QCOMPARE(fileBytes(index), broken);
        QVERIFY(!worker->hasSynced(DownloaderPrivate::Firmware));
    }

    // A package that cannot be stored is skipped with its error; the packages and
    // lists after it still come. A name longer than the file system takes is refused
    // at the merge like other unsafe names, never stored, and named as failed: the
    // library is not whole while a package the cloud lists is missing from it. So is a
    // name or entry path holding a control character or a line or paragraph break: as
    // a file name it could not be told from another, and shown raw it could fake a
    // line of the outcome ("Synchronization Complete") or of the log. Such a name is
    // shown and logged escaped, on the one line of its report.
    void unstorablePackage_data()
    {
        QTest::addColumn<QString>("blocker"); // "link": the model folder is a link out of the library
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");     // the key's entry path in the cloud list
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("firmware"); // the firmware library's outcome line
        QTest::addColumn<int>("source");       // the key's index entry; -1: none
        QTest::newRow("model folder a symbolic link") << "link" << "S_G_2.0.TovrekFirmware" << ""
                                                      << "Storage full or unwritable: S_G_2.0.TovrekFirmware"
                                                      << "FIRMWARE: 1/2 brought in; failed: S_G_2.0.TovrekFirmware"
                                                      << int(Enums::CLOUD);
        const QString longName = "S_L_1.0" + QString(250, 'n') + ".TovrekFirmware";
        QTest::newRow("name over 255 bytes") << "" << longName << "/S/L/1.0" << "Cloud entry refused: " + longName
                                             << "FIRMWARE: 2/3 brought in; failed: " + longName << -1;
        const struct {
            const char *row;
            QString key;
            QString path;
            QString shown;
        } unsafe[] = {
            {"line break faking a completion", "S_L_1.0\nSynchronization Complete.TovrekFirmware", "/S/L/1.0",
             "S_L_1.0\\nSynchronization Complete.TovrekFirmware"},
            {"carriage return and escape", "S_L_1.0\r\x1b[2KOK.TovrekFirmware", "/S/L/1.0",
             "S_L_1.0\\r\\x1b[2KOK.TovrekFirmware"},
            {"line separator and tab", "S_L_1.0\u2028OK\t.TovrekFirmware", "/S/L/1.0", "S_L_1.0\\u2028OK\\t.TovrekFirmware"},
            {"backslash", "S_L_1.0\\n.TovrekFirmware", "/S/L/1.0", "S_L_1.0\\\\n.TovrekFirmware"},
            {"line break in the entry path", "S_L_1.0.TovrekFirmware", "/S/L\n/1.0", "S_L_1.0.TovrekFirmware"},
        };
        for (const auto &row : unsafe)
            QTest::newRow(row.row) << "" << row.key << row.path << "Cloud entry refused: " + row.shown
                                   << "FIRMWARE: 2/3 brought in; failed: " + row.shown << -1;
    }
    void unstorablePackage()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(QString, error);
        QFETCH(QString, firmware);
        QFETCH(int, source);
        TestLog::start();
        const qint64 mark = TestLog::mark();
        QTemporaryDir outside;
        if (blocker == "link") {
            QVERIFY(QDir().mkpath(dataPath("Tovrek_Firmwares/S")));
            QVERIFY(QFile::link(outside.path(), dataPath("Tovrek_Firmwares/S/G")));
        } else {
            QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                       listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                                      {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)},
                                                                      {key, fwEntry(path, 1)}})));
        }
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error + outcomeLines({firmware, FixtureIn, GdtfIn, PartsFinderIn})}));
        // No line of the log carries a character of the cloud's that breaks or rewrites it.
        const QString log = QString::fromUtf8(TestLog::since(mark));
        for (const QString &line : log.split('\n')) {
            QVERIFY2(std::none_of(line.cbegin(), line.cend(), [](QChar c) {
                         return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                             || c.category() == QChar::Separator_Paragraph;
                     }),
                     qPrintable(line));
        }
        const bool breaking = std::any_of(key.cbegin(), key.cend(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line || c == '\\';
        });
        QVERIFY2(!breaking || !log.contains(key), qPrintable(log));
        QVERIFY2(blocker == "link" || log.contains(QString(error).remove("Cloud entry refused: ")), qPrintable(log));
        QVERIFY(!recorder.complete());
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        QVERIFY(QDir(outside.path()).isEmpty());
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", key), source);
        if (blocker.isEmpty())
            verifyLibraryIntact();
        // Everything after the package came.
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
        QCOMPARE(sourceOf("FixtureEntries.json", "fixturefiles", "F_1.0.TovrekFixture"), int(Enums::DOWNLOADED));
        QCOMPARE(indexDocument("GDTFEntries.json").value("gdtffiles").toObject().value("M@F@V1.2.gdtf").toString(), "/any|2");
        QCOMPARE(sourceOf("PartsFinderEntries.json", "partsfinderfiles", "R_P_C.TovrekPartsFinder"), int(Enums::DOWNLOADED));
        QVERIFY(!worker->hasSynced(DownloaderPrivate::Firmware));
        QVERIFY(worker->hasSynced(DownloaderPrivate::PartsFinder));
    }

    // Packages that landed but could not be recorded (the index cannot be read, so not
    // changed, when they are registered) are not counted as fetched: the progress does
    // not claim them, the failure names that cause, and the run ends incomplete.
    void landedButNotRecordedIsNotCounted()
    {
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        proxy.addRule({"GET", "S_G_2.0.TovrekFirmware", 1, BlobFaultProxy::Fault::Hold});
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QTRY_COMPARE_WITH_TIMEOUT(proxy.heldCount(), 1, 60000);
        // A folder where the index file belongs: it can be neither read nor written.
        const QString index = LibraryPaths::indexFolder() + "/FirmwareEntries.json";
        QVERIFY(QFile::rename(index, index + ".kept"));
        QVERIFY(QDir().mkpath(index));
        proxy.release();
        QVERIFY(recorder.waitEnd());
        QVERIFY(QDir().rmdir(index));
        QVERIFY(QFile::rename(index + ".kept", index));
        const QString error = "Local library index unreadable: FirmwareEntries.json";
        QVERIFY2(recorder.errors.contains(error), qPrintable(recorder.errors.join(" / ")));
        QVERIFY(!recorder.complete());
        QVERIFY2(recorder.statuses.contains("FIRMWARE 0/2"), qPrintable(recorder.statuses.join(" / ")));
        QVERIFY2(!recorder.statuses.contains("FIRMWARE 2/2"), qPrintable(recorder.statuses.join(" / ")));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::CLOUD));
    }

    // An unsafe mapping name never reaches the local index, in the first run (the list
    // becomes the index) nor in a later one; each run names it as failed and does not
    // complete, while the safe mapping file comes.
    void refusedMappingName()
    {
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json",
                                   listDocument("fixturefiles", {{"F_1.0.TovrekFixture", fixEntry("/S/F", 1)}},
                                                QJsonArray{"../../evilMap.xml|1", "Map.xml|1"})));
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        const QString error = "Cloud entry refused: ../../evilMap.xml";
        const QStringList outcomes[2] = {
            {FirmwareIn, "FIXTURE: 2/3 brought in; failed: ../../evilMap.xml", GdtfIn, PartsFinderIn},
            {"FIRMWARE: 0/0 brought in", "FIXTURE: 0/1 brought in; failed: ../../evilMap.xml", "GDTF: 0/0 brought in",
             "PARTSFINDER: 0/0 brought in"}};
        for (int run = 0; run < 2; ++run) {
            QVERIFY(recorder.waitEnd());
            QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error + outcomeLines(outcomes[run])}));
            QVERIFY(!recorder.complete());
            QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
            const QJsonDocument index(indexDocument("FixtureEntries.json"));
            QVERIFY2(!index.toJson().contains("evilMap"), index.toJson().constData());
            QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/Map.xml")), QByteArray("<map/>"));
            recorder.clear();
            if (run == 0)
                emit worker->newCloudsync();
        }
        QVERIFY(!QFile::exists(dataPath("../evilMap.xml")));
    }

    // A listed package whose blob is missing is an error the user sees; the others come.
    void missingPackage()
    {
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.9.TovrekFirmware", fwEntry("/S/F/1.9", 1)},
                                                                  {"S_G_2.0.TovrekFirmware", fwEntry("/S/G/2.0", 1)},
                                                                  {"S_A_1.0.TovrekFirmware", fwEntry("/S/A/1.0", 1)}})));
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString error = "Package missing in the cloud: S_A_1.0.TovrekFirmware";
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error
                                                          + outcomeLines({"FIRMWARE: 2/3 brought in; failed: S_A_1.0.TovrekFirmware",
                                                                          FixtureIn, GdtfIn, PartsFinderIn})}));
        QVERIFY(!recorder.complete());
        verifyLibraryIntact();
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_A_1.0.TovrekFirmware"), int(Enums::CLOUD));
        // The progress counts what was fetched, not what was tried.
        QVERIFY2(recorder.statuses.contains("FIRMWARE 2/3"), qPrintable(recorder.statuses.join(" / ")));
        QVERIFY(!recorder.statuses.contains("FIRMWARE 3/3"));
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
    }

    // A manual download that does not start is said, with why, where the run's outcomes
    // are shown; nothing is asked of the cloud for it and the worker is idle after it.
    void manualDownloadRefusalsAreSaid_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("unusableEntry");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QByteArray>("indexBytes"); // the firmware index's bytes at the ask; empty: as the run left it
        QTest::newRow("not a package") << "unrelated.bin" << "not a firmware or parts-finder package" << "" << false
                                       << QByteArray();
        QTest::newRow("not listed") << "S_Z_9.9.TovrekFirmware" << "the library does not list it" << "" << false
                                    << QByteArray();
        QTest::newRow("unusable entry") << "S_Q_1.0.TovrekFirmware" << "its library entry is not usable"
                                        << fwEntry("/S/Q", 1) << false << QByteArray();
        QTest::newRow("no connection") << "S_F_1.9.TovrekFirmware" << "Unable to connect" << "" << true << QByteArray();
        // Not "not listed": the user would look for the package in a library that cannot be read.
        QTest::newRow("index unreadable") << "S_F_1.9.TovrekFirmware"
                                          << "the local library index FirmwareEntries.json cannot be read" << "" << false
                                          << QByteArray("{\"firmwarefiles\": {\"S_F_1.9");
    }
    void manualDownloadRefusalsAreSaid()
    {
        QFETCH(QString, key);
        QFETCH(QString, why);
        QFETCH(QString, unusableEntry);
        QFETCH(bool, offline);
        QFETCH(QByteArray, indexBytes);
        setModes("Manual Download Only", "Manual Download Only");
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QVERIFY(recorder.complete());
        const QString index = LibraryPaths::indexFolder() + "/FirmwareEntries.json";
        if (!unusableEntry.isEmpty()) {
            QJsonObject root = indexDocument("FirmwareEntries.json");
            QJsonObject list = root.value("firmwarefiles").toObject();
            list.insert(key, unusableEntry);
            root.insert("firmwarefiles", list);
            QVERIFY(FileLoader::writeJsonObject(index, root));
        }
        if (!indexBytes.isEmpty())
            QVERIFY(FileLoader::writeBufToFile(index, indexBytes));
        if (offline) {
            m_reach->change(QNetworkInformation::Reachability::Disconnected);
            QTRY_VERIFY_WITH_TIMEOUT(recorder.errors.contains("Unable to connect"), 60000);
        }
        recorder.clear();
        emit worker->manualDownload(key);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.refusals.isEmpty(), 60000);
        QCOMPARE(recorder.refusals, QStringList{"Download not started: " + key + " (" + why + ")"});
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(recorder.requests, QStringList());
        QVERIFY(!worker->isSyncInProgress());
        if (!indexBytes.isEmpty())
            QCOMPARE(fileBytes(index), indexBytes);
    }

    // A manual download asked for when no run of this program has read the cloud's
    // manifest (the cloud was busy at start-up) has no base path to find the package by:
    // it is refused with that reason, not sent to an address that names no blob and
    // then reported as a package missing in the cloud.
    void manualDownloadBeforeAnyManifest()
    {
        setModes("Manual Download Only", "Manual Download Only");
        {
            // An earlier session left the library listing the package.
            auto earlier = makeWorker(m_emulator.endpoint());
            FailureRecorder recorder(earlier.get());
            QVERIFY(recorder.waitEnd());
            QVERIFY(recorder.complete());
        }
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::CLOUD));
        CloudManifest::store(CloudManifest::Values{});
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        proxy.addRule({"GET", "Quarvo.xml", 0, BlobFaultProxy::Fault::Answer, 404, "BlobNotFound"});
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList{"Cloud manifest missing"});
        recorder.clear();
        proxy.clearRequests();
        emit worker->manualDownload("S_F_1.9.TovrekFirmware");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.refusals.isEmpty() || recorder.ended(), 60000);
        QCOMPARE(recorder.refusals, QStringList{"Download not started: S_F_1.9.TovrekFirmware (the cloud's library "
                                                "manifest has not been read yet; ask again once a synchronization "
                                                "has reached the cloud)"});
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(proxy.requests(), QStringList());
        QVERIFY(!worker->isSyncInProgress());
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::CLOUD));
    }

    // A manual download asked for while a run is at another library's list is refused
    // as busy (that run would drop it); the run goes on to its end.
    void manualDownloadWhileBusyElsewhere()
    {
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        setModes("Manual Download Only", "Manual Download Only");
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QVERIFY(recorder.complete());
        recorder.clear();
        proxy.addRule({"GET", "PartsFinderEntries.json", 1, BlobFaultProxy::Fault::Hold});
        emit worker->newCloudsync();
        QTRY_COMPARE_WITH_TIMEOUT(proxy.heldCount(), 1, 60000);
        emit worker->manualDownload("S_F_1.9.TovrekFirmware");
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.refusals.isEmpty(), 60000);
        QCOMPARE(recorder.errors, QStringList());
        QCOMPARE(recorder.refusals, QStringList{"Download not started: S_F_1.9.TovrekFirmware (another cloud "
                                             "synchronization is running; ask again when it has ended)"});
        proxy.release();
        QVERIFY(QTest::qWaitFor([&] { return recorder.complete(); }, 120000));
        QVERIFY(recorder.requests.filter("S_F_1.9").isEmpty());
    }

    // A manual download of a missing package ends with its error, not as complete, and
    // the time of the last complete run stays.
    void manualDownloadOfMissingPackage()
    {
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_A_1.0.TovrekFirmware", fwEntry("/S/A/1.0", 1)}})));
        setModes("Manual Download Only", "Manual Download Only");
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QVERIFY(recorder.complete());
        const QString lastSync = store().value("Data/LastCloudSync").toString();
        QVERIFY(!lastSync.isEmpty());
        recorder.clear();
        emit worker->manualDownload("S_A_1.0.TovrekFirmware");
        QVERIFY(recorder.waitEnd());
        const QString error = "Package missing in the cloud: S_A_1.0.TovrekFirmware";
        // A download the user asked for speaks of its own library only.
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error
                                                          + outcomeLines({"FIRMWARE: 0/1 brought in; failed: S_A_1.0.TovrekFirmware"})}));
        QVERIFY(!recorder.complete());
        QVERIFY(!recorder.statuses.contains("FIRMWARE 1/1"));
        QCOMPARE(store().value("Data/LastCloudSync").toString(), lastSync);
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_A_1.0.TovrekFirmware"), int(Enums::CLOUD));
        QVERIFY(!worker->isSyncInProgress());
    }

    // A package whose bytes do not match the checksum the cloud gives for it is that
    // package's error, in every library: it is not stored, unpacked or recorded, the
    // packages and lists after it come, and once the blob is mended the next run
    // fetches it.
    void damagedPackage_data()
    {
        QTest::addColumn<int>("library");
        QTest::addColumn<QString>("blob");
        QTest::addColumn<QString>("landed"); // below the data folder
        QTest::addColumn<QString>("indexFile");
        QTest::addColumn<QString>("listKey");
        QTest::addColumn<QStringList>("lines"); // the run's outcome lines
        const QString fw = "S_F_1.9.TovrekFirmware";
        QTest::newRow("firmware") << int(DownloaderPrivate::Firmware) << "Firmwares/S/F/1.9/" + fw
                                  << "Tovrek_Firmwares/S/F/1.9/" + fw << "FirmwareEntries.json" << "firmwarefiles"
                                  << QStringList{"FIRMWARE: 1/2 brought in; failed: " + fw, FixtureIn, GdtfIn, PartsFinderIn};
        const QString fix = "F_1.0.TovrekFixture";
        QTest::newRow("fixture file") << int(DownloaderPrivate::Fixture) << "Fixtures/S/F/" + fix
                                      << "Tovrek_Fixtures/S/F/" + fix << "FixtureEntries.json" << "fixturefiles"
                                      << QStringList{FirmwareIn, "FIXTURE: 1/2 brought in; failed: " + fix, GdtfIn, PartsFinderIn};
        const QString gdtf = "M@F@V1.2.gdtf";
        QTest::newRow("GDTF file") << int(DownloaderPrivate::Gdtf) << "GDTFs/" + gdtf << "Tovrek_GDTFs/Share/" + gdtf
                                   << "GDTFEntries.json" << "gdtffiles"
                                   << QStringList{FirmwareIn, FixtureIn, "GDTF: 0/1 brought in; failed: " + gdtf, PartsFinderIn};
        const QString pf = "R_P_C.TovrekPartsFinder";
        QTest::newRow("parts finder") << int(DownloaderPrivate::PartsFinder) << "PartsFinders/R/P/C/" + pf
                                      << "Tovrek_PartsFinders/R/P/C/" + pf << "PartsFinderEntries.json" << "partsfinderfiles"
                                      << QStringList{FirmwareIn, FixtureIn, GdtfIn, "PARTSFINDER: 0/1 brought in; failed: " + pf};
    }
    void damagedPackage()
    {
        QFETCH(int, library);
        QFETCH(QString, blob);
        QFETCH(QString, landed);
        QFETCH(QString, indexFile);
        QFETCH(QString, listKey);
        QFETCH(QStringList, lines);
        const QString key = blob.section('/', -1);
        const QByteArray good = m_emulator.getBlob(Container, blob);
        QVERIFY(!good.isEmpty());
        QVERIFY(m_emulator.setStatedMd5(Container, blob, QCryptographicHash::hash("other", QCryptographicHash::Md5)));
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString error = "Package damaged in the cloud: " + key;
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error + outcomeLines(lines)}));
        QVERIFY(!recorder.complete());
        QCOMPARE(fileBytes(dataPath(landed)), QByteArray("<absent>"));
        QCOMPARE(QDir(QFileInfo(dataPath(landed)).path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(sourceOf(indexFile, listKey, key), int(Enums::CLOUD));
        // Every other package of the cloud came.
        const QList<QStringList> packages{{"FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"},
                                          {"FirmwareEntries.json", "firmwarefiles", "S_G_2.0.TovrekFirmware"},
                                          {"FixtureEntries.json", "fixturefiles", "F_1.0.TovrekFixture"},
                                          {"GDTFEntries.json", "gdtffiles", "M@F@V1.2.gdtf"},
                                          {"PartsFinderEntries.json", "partsfinderfiles", "R_P_C.TovrekPartsFinder"}};
        for (const QStringList &package : packages)
            if (package.at(2) != key)
                QCOMPARE(sourceOf(package.at(0), package.at(1), package.at(2)), int(Enums::DOWNLOADED));
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware")), QByteArray("fw G 2.0"));
        if (library == DownloaderPrivate::Gdtf) {
            QVERIFY(!m_gdtf->calls().contains("unzip:" + key));
            QVERIFY(!QFile::exists(dataPath("Tovrek_GDTFs/Converted/" + GdtfArchive::folderName(key))));
        }
        QVERIFY(!worker->hasSynced(DownloaderPrivate::Library(library)));
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());

        QVERIFY(m_emulator.putBlob(Container, blob, good));
        nextRunCompletes(recorder, worker.get());
        QCOMPARE(fileBytes(dataPath(landed)), good);
        QCOMPARE(sourceOf(indexFile, listKey, key), int(Enums::DOWNLOADED));
    }

    // Blobs that state no MD5 (put together from blocks, as other tools upload large
    // files) are taken on their length: never refused as damaged, in no run.
    void blobsWithoutStatedMd5()
    {
        QVERIFY(m_emulator.putBlobInBlocks(Container, "Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware", "fw 1.9", 4));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        proxy.addRule({"GET", {}, 0, BlobFaultProxy::Fault::NoMd5});
        const CloudEndpoint endpoint =
            CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(proxy.port()).arg(m_emulator.accountName())));
        putManifest(endpoint.containerUrl().toString());
        auto worker = makeWorker(endpoint);
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        verifyLibraryIntact();
    }

    // A GDTF file that cannot be used is not recorded: neither an archive the unpacker
    // refuses nor one whose description cannot be read. A corrected archive under the
    // same key comes with the next ordinary run.
    void refusedGdtfArchive_data()
    {
        QTest::addColumn<QByteArray>("broken");
        QTest::newRow("not a zip archive") << QByteArray("not a zip archive");
        QTest::newRow("description unreadable") << gdtfArchive("<GDTF DataVersion=\"1.1\"><FixtureType Name=\"F\">");
    }
    void refusedGdtfArchive()
    {
        QFETCH(QByteArray, broken);
        QVERIFY(m_emulator.putBlob(Container, "GDTFs/M@F@V1.2.gdtf", broken));
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString error = "GDTF archive refused: M@F@V1.2.gdtf";
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error
                                                          + outcomeLines({FirmwareIn, FixtureIn, "GDTF: 0/1 brought in; failed: M@F@V1.2.gdtf",
                                                                          PartsFinderIn})}));
        QVERIFY(indexDocument("GDTFEntries.json").value("gdtffiles").toObject().value("M@F@V1.2.gdtf").toString() != "/any|2");
        QVERIFY(!QFile::exists(dataPath("Tovrek_GDTFs/Share/M@F@V1.2.gdtf")));
        QCOMPARE(sourceOf("PartsFinderEntries.json", "partsfinderfiles", "R_P_C.TovrekPartsFinder"), int(Enums::DOWNLOADED));
        // Asked for once in the run, not again and again.
        QCOMPARE(std::count_if(recorder.requests.cbegin(), recorder.requests.cend(),
                               [](const QString &path) { return path.endsWith("/GDTFs/M@F@V1.2.gdtf"); }),
                 1);

        QVERIFY(m_emulator.putBlob(Container, "GDTFs/M@F@V1.2.gdtf", gdtfArchive()));
        recorder.clear();
        emit worker->newCloudsync();
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QCOMPARE(indexDocument("GDTFEntries.json").value("gdtffiles").toObject().value("M@F@V1.2.gdtf").toString(), "/any|2");
        QCOMPARE(fileBytes(dataPath("Tovrek_GDTFs/Converted/M@F@V1.2/description.xml")), QByteArray(GoodDescription));
    }

    // A refused GDTF archive that came in place of one the library holds (a forced
    // run) costs nothing: the archive it replaced is back, unpacked as it was, and its
    // entry stays.
    void refusedGdtfArchiveKeepsThePresentOne_data()
    {
        refusedGdtfArchive_data();
    }
    void refusedGdtfArchiveKeepsThePresentOne()
    {
        QFETCH(QByteArray, broken);
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QVERIFY(recorder.complete());
        const QString archive = dataPath("Tovrek_GDTFs/Share/M@F@V1.2.gdtf");
        const QByteArray good = fileBytes(archive);
        QVERIFY(good != "<absent>");

        QVERIFY(m_emulator.putBlob(Container, "GDTFs/M@F@V1.2.gdtf", broken));
        recorder.clear();
        emit worker->entireCloudsync();
        QVERIFY(recorder.waitEnd());
        const QString error = "GDTF archive refused: M@F@V1.2.gdtf";
        QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error
                                                          + outcomeLines({FirmwareIn, FixtureIn, "GDTF: 0/1 brought in; failed: M@F@V1.2.gdtf",
                                                                          PartsFinderIn})}));
        QCOMPARE(fileBytes(archive), good);
        QCOMPARE(QDir(dataPath("Tovrek_GDTFs/Share")).entryList(QDir::Files | QDir::Hidden), QStringList{"M@F@V1.2.gdtf"});
        QCOMPARE(indexDocument("GDTFEntries.json").value("gdtffiles").toObject().value("M@F@V1.2.gdtf").toString(), "/any|2");
        QVERIFY(QFile::exists(dataPath("Tovrek_GDTFs/Converted/M@F@V1.2/description.xml")));
        QCOMPARE(fileBytes(dataPath("Tovrek_GDTFs/Converted/M@F@V1.2/description.xml")), QByteArray(GoodDescription));
    }

    // A GDTF file the user imported under the name of a cloud file is the user's: the
    // cloud's archive is stored beside it ("Share") and recorded, so that it is not
    // fetched again and again, but it is not unpacked over the user's folder, and the
    // run says so instead of ending complete. When the cloud drops the file, its own
    // archive and entry go; the user's folder and archive stay, still shown.
    void importedGdtfKeptOverCloudTwin()
    {
        const QString user = dataPath("Tovrek_GDTFs/User");
        const QString converted = dataPath("Tovrek_GDTFs/Converted");
        const QByteArray mine = "<GDTF DataVersion=\"1.1\"><FixtureType Name=\"Mine\"/></GDTF>";
        QVERIFY(FileLoader::writeBufToFile(user + "/M@F@V1.2.gdtf", gdtfArchive(mine)));
        const GdtfArchiveStamp stamp = GdtfArchiveStamp::of(QDir(user).absolutePath(), "M@F@V1.2.gdtf");
        QVERIFY(GdtfArchive::unpack(user + "/M@F@V1.2.gdtf", converted, {}, &stamp).ok);
        const QByteArray userArchive = fileBytes(user + "/M@F@V1.2.gdtf");
        const QByteArray cloudArchive = gdtfArchive();
        QVERIFY(m_emulator.putBlob(Container, "GDTFs/M@F@V1.2.gdtf", cloudArchive));
        auto userKept = [&] {
            QCOMPARE(fileBytes(converted + "/M@F@V1.2/description.xml"), mine);
            QCOMPARE(fileBytes(user + "/M@F@V1.2.gdtf"), userArchive);
        };

        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString clash = "GDTF file kept as imported, the cloud's copy is not shown: M@F@V1.2.gdtf";
        QCOMPARE(recorder.errors, (QStringList{clash, Incomplete + clash
                                                          + outcomeLines({FirmwareIn, FixtureIn, "GDTF: 0/1 brought in; failed: M@F@V1.2.gdtf",
                                                                          PartsFinderIn})}));
        QVERIFY(!recorder.complete());
        userKept();
        QCOMPARE(fileBytes(dataPath("Tovrek_GDTFs/Share/M@F@V1.2.gdtf")), cloudArchive);
        QCOMPARE(indexDocument("GDTFEntries.json").value("gdtffiles").toObject().value("M@F@V1.2.gdtf").toString(), "/any|2");
        QVERIFY(!m_gdtf->calls().contains("unzip:M@F@V1.2.gdtf"));

        // Nothing new: the next run fetches nothing and completes.
        nextRunCompletes(recorder, worker.get());
        userKept();

        QVERIFY(m_emulator.putBlob(Container, "lists/GDTFEntries.json", listDocument("gdtffiles", {})));
        nextRunCompletes(recorder, worker.get());
        userKept();
        QVERIFY(!QFile::exists(dataPath("Tovrek_GDTFs/Share/M@F@V1.2.gdtf")));
        QVERIFY(!indexDocument("GDTFEntries.json").value("gdtffiles").toObject().contains("M@F@V1.2.gdtf"));
        QVERIFY2(!m_gdtf->calls().contains("unload:M@F@V1.2"), qPrintable(m_gdtf->calls().join(' ')));
    }

    // A package the user has under a key the cloud also lists (made here, LOCAL; or a
    // downloaded one whose key had left the cloud, NONE) stays usable, file and entry as
    // they were, until the cloud copy has landed whole and been recorded; only then does
    // the user's copy go. A firmware package and a mapping file.
    void localPackageUntilCloudCopyIsIn_data()
    {
        QTest::addColumn<int>("localSource");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("firmwareKept");
        QTest::addColumn<bool>("mappingKept");
        QTest::addColumn<QString>("error"); // empty: the run completes
        const QString damaged = Incomplete + "Package damaged in the cloud: S_F_1.9.TovrekFirmware and 1 more"
            + outcomeLines({"FIRMWARE: 1/2 brought in; failed: S_F_1.9.TovrekFirmware",
                            "FIXTURE: 1/2 brought in; failed: Map.xml", GdtfIn, PartsFinderIn});
        // The fixture-file list is fetched in full in every mode.
        QTest::newRow("auto-download succeeds") << int(Enums::LOCAL) << "" << false << false << "";
        QTest::newRow("manual mode") << int(Enums::LOCAL) << "manual" << true << false << "";
        QTest::newRow("download fails") << int(Enums::LOCAL) << "cut" << true << false
                                        << Incomplete + "Package transfer cut short: S_F_1.9.TovrekFirmware"
                                               + outcomeLines({"FIRMWARE: 1/2 brought in; failed: S_F_1.9.TovrekFirmware",
                                                               FixtureIn, GdtfIn, PartsFinderIn});
        QTest::newRow("damaged package") << int(Enums::LOCAL) << "damaged" << true << true << damaged;
        // The user stops the sync while the package's bytes are arriving.
        const QString cancelled = "CANCELLED"
            + outcomeLines(QStringList{"FIRMWARE: 0/2 brought in; failed: S_F_1.9.TovrekFirmware; "
                                       "not reached: S_G_2.0.TovrekFirmware"}
                           + NotReached);
        QTest::newRow("cancelled mid-package") << int(Enums::LOCAL) << "cancel" << true << true << cancelled;
        // The copy lies where the cloud copy lands: replaced by the landing alone.
        QTest::newRow("NONE, auto-download succeeds") << int(Enums::NONE) << "" << false << false << "";
        QTest::newRow("NONE, damaged package") << int(Enums::NONE) << "damaged" << true << true << damaged;
        QTest::newRow("NONE, cancelled mid-package") << int(Enums::NONE) << "cancel" << true << true << cancelled;
    }
    void localPackageUntilCloudCopyIsIn()
    {
        QFETCH(int, localSource);
        QFETCH(QString, cause);
        QFETCH(bool, firmwareKept);
        QFETCH(bool, mappingKept);
        QFETCH(QString, error);
        const QString fwKey = "S_F_1.9.TovrekFirmware";
        const QString mine = QStringLiteral("/S/F/1.9|mine|0|Tovrek|%1|0|0|0|0|0x0101").arg(localSource);
        const QString myMapEntry = QStringLiteral("Map.xml|%1").arg(localSource);
        const QString mineFolder = localSource == Enums::LOCAL ? QStringLiteral("Package/") : QString();
        const QString myPackage = dataPath(mineFolder + "Tovrek_Firmwares/S/F/1.9/" + fwKey);
        const QString myMap = dataPath(mineFolder + "Tovrek_Fixtures/Map.xml");
        const QString landed = dataPath("Tovrek_Firmwares/S/F/1.9/" + fwKey);
        const QString landedMap = dataPath("Tovrek_Fixtures/Map.xml");
        // Larger than what a cut answer lets through.
        const QByteArray cloudCopy(4096, 'c');
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.9/" + fwKey, cloudCopy));
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(FileLoader::writeJsonObject(LibraryPaths::indexFolder() + "/FirmwareEntries.json",
                                            QJsonObject{{"firmwarefiles", QJsonObject{{fwKey, mine}}}, {"Last-Modified", "x"}}));
        QVERIFY(FileLoader::writeJsonObject(LibraryPaths::indexFolder() + "/FixtureEntries.json",
                                            QJsonObject{{"fixturefiles", QJsonObject()}, {"parametermappingfile", myMapEntry},
                                                        {"Last-Modified", "x"}}));
        QVERIFY(FileLoader::writeBufToFile(myPackage, "my own 1.9"));
        QVERIFY(FileLoader::writeBufToFile(myMap, "<my map/>"));

        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = throughProxy(proxy);
        putManifest(endpoint.containerUrl().toString());
        if (cause == "manual")
            setModes("Manual Download Only", "Manual Download Only");
        if (cause == "cut")
            proxy.addRule({"GET", QUrl::toPercentEncoding(fwKey), 0, BlobFaultProxy::Fault::CutAnswer});
        if (cause == "damaged") {
            const QByteArray other = QCryptographicHash::hash("other", QCryptographicHash::Md5);
            QVERIFY(m_emulator.setStatedMd5(Container, "Firmwares/S/F/1.9/" + fwKey, other));
            QVERIFY(m_emulator.setStatedMd5(Container, "Fixtures/Map.xml", other));
        }
        if (cause == "cancel") {
            BlobFaultProxy::Rule paced{"GET", QUrl::toPercentEncoding(fwKey), 0, BlobFaultProxy::Fault::Paced};
            paced.paceBytes = 64;
            paced.paceMs = 200;
            proxy.addRule(paced);
        }
        auto worker = makeWorker(endpoint);
        QStringList progress;
        connect(worker.get(), &DownloaderPrivate::downloadProgress, this, [&](QString text) { progress << text; });
        FailureRecorder recorder(worker.get());
        if (cause == "cancel") {
            // Some of the package is in, not all of it.
            QVERIFY(QTest::qWaitFor([&] {
                return !recorder.requests.isEmpty() && recorder.requests.last().endsWith(fwKey) && !progress.isEmpty()
                    && progress.last().endsWith("/4.00 KB") && !progress.last().startsWith("0.00 ");
            }, 60000));
            emit worker->stopCloudsync();
        }
        QVERIFY(recorder.waitEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
        if (error.isEmpty()) {
            QCOMPARE(recorder.errors, QStringList());
            QVERIFY(recorder.complete());
        } else {
            QVERIFY(!recorder.complete());
            QVERIFY2(!recorder.errors.isEmpty() && recorder.errors.last() == error, qPrintable(recorder.errors.join(" / ")));
        }

        const QJsonObject firmware = indexDocument("FirmwareEntries.json").value("firmwarefiles").toObject();
        const QJsonValue mapping = indexDocument("FixtureEntries.json").value("parametermappingfile");
        if (firmwareKept) {
            QCOMPARE(fileBytes(myPackage), QByteArray("my own 1.9"));
            QCOMPARE(firmware.value(fwKey).toString(), mine);
            if (landed != myPackage)
                QCOMPARE(fileBytes(landed), QByteArray("<absent>"));
        } else {
            QCOMPARE(fileBytes(landed), cloudCopy);
            QCOMPARE(firmware.value(fwKey).toString(), fwEntry("/S/F/1.9", Enums::DOWNLOADED));
            if (landed != myPackage)
                QCOMPARE(fileBytes(myPackage), QByteArray("<absent>"));
        }
        if (mappingKept) {
            QCOMPARE(fileBytes(myMap), QByteArray("<my map/>"));
            QCOMPARE(mapping.toString(), myMapEntry);
            if (landedMap != myMap)
                QCOMPARE(fileBytes(landedMap), QByteArray("<absent>"));
        } else {
            QCOMPARE(fileBytes(landedMap), QByteArray("<map/>"));
            QCOMPARE(mapping.toString(), QStringLiteral("Map.xml|2"));
            if (landedMap != myMap)
                QCOMPARE(fileBytes(myMap), QByteArray("<absent>"));
        }
        // Nothing half-written is left beside the packages.
        QDirIterator files(LibraryPaths::dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QVERIFY2(!file.contains(".kept") && !QFileInfo(file).fileName().contains(".TovrekFirmware."), qPrintable(file));
        }
    }

    // A server that takes the request and then says nothing more, before its answer
    // or in the middle of it: once the wait for progress is over the run has ended, as
    // an error naming the package it was fetching, and the request is given up with
    // it. Nothing that server sends later carries the ended run on (it would write the
    // library while the worker counts as idle); the next run goes through whole.
    void stalledRequestIsGivenUp_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("nth");            // the proxy's rule: 0 every match, else the first only
        QTest::addColumn<QStringList>("errors"); // every error the run reports, in order
        // Told as no answer within the wait, with what the run waited for; the outcome
        // lines claim nothing beyond what came in. One list or package that never
        // answers is that item's failure: the packages and libraries after it are still
        // reached, as after one whose answer breaks off.
        const QString noAnswer = QStringLiteral("No answer from the library server within 5 s: ");
        const QString b = "S_B_3.0.TovrekFirmware";
        const QString f = "S_F_1.9.TovrekFirmware";
        const QString g = "S_G_2.0.TovrekFirmware";
        const QStringList listNotTaken{"FIRMWARE: 3/3 brought in", "FIXTURE: list not taken in, nothing fetched", GdtfIn,
                                       PartsFinderIn};
        const QStringList oneFailed{"FIRMWARE: 2/3 brought in; failed: " + b, FixtureIn, GdtfIn, PartsFinderIn};
        const QString hold = "lists/FixtureEntries.json";
        QTest::newRow("list never answered")
            << hold.toUtf8() << int(BlobFaultProxy::Fault::Hold) << 1
            << QStringList{noAnswer + "FIXTURE list", Incomplete + noAnswer + "FIXTURE list" + outcomeLines(listNotTaken)};
        QTest::newRow("package never answered")
            << b.toUtf8() << int(BlobFaultProxy::Fault::Hold) << 1
            << QStringList{noAnswer + b, Incomplete + noAnswer + b + outcomeLines(oneFailed)};
        QTest::newRow("package stalls mid-answer")
            << b.toUtf8() << int(BlobFaultProxy::Fault::StallAnswer) << 1
            << QStringList{noAnswer + b, Incomplete + noAnswer + b + outcomeLines(oneFailed)};
        // Every package of a library unanswered is the line or the service, not one
        // package: the run ends after a few, naming what it never reached.
        QTest::newRow("every package never answered")
            << QByteArray(".TovrekFirmware") << int(BlobFaultProxy::Fault::Hold) << 0
            << QStringList{noAnswer + b, noAnswer + f,
                           noAnswer + g + outcomeLines(QStringList{"FIRMWARE: 0/3 brought in; failed: " + b + ", " + f + ", " + g}
                                                       + NotReached)};
        // An answer that trickles (a byte now and then, each one progress) is given up
        // as a stalled one is, with its own cause.
        const QString slow = QStringLiteral("Cloud transfer too slow");
        QTest::newRow("manifest trickles") << QByteArray("Quarvo.xml") << int(BlobFaultProxy::Fault::Paced) << 1
                                           << QStringList{slow};
        QTest::newRow("list trickles")
            << hold.toUtf8() << int(BlobFaultProxy::Fault::Paced) << 1
            << QStringList{slow + ": FIXTURE list", Incomplete + slow + ": FIXTURE list" + outcomeLines(listNotTaken)};
        QTest::newRow("package trickles")
            << b.toUtf8() << int(BlobFaultProxy::Fault::Paced) << 1
            << QStringList{slow + ": " + b, Incomplete + slow + ": " + b + outcomeLines(oneFailed)};
    }
    void stalledRequestIsGivenUp()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, fault);
        QFETCH(int, nth);
        QFETCH(QStringList, errors);
        // Larger than what a stalled answer lets through.
        const QByteArray large(64 * 1024, 'b');
        putLargeFirmware(large);
        const QString package = dataPath("Tovrek_Firmwares/S/B/3.0/S_B_3.0.TovrekFirmware");
        const bool packages = target.endsWith(".TovrekFirmware");
        // The copy the user has of a package given up stays as it was.
        if (packages)
            QVERIFY(FileLoader::writeBufToFile(package, "good old copy"));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        // A trickle: one byte every half second, each one progress.
        proxy.addRule({"GET", target, nth, BlobFaultProxy::Fault(fault), 0, {}, 1, {}, {}, 1, 500});
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
        QCOMPARE(recorder.errors, errors);
        QVERIFY(!recorder.complete());
        // The worker hangs up: a held request can no longer be answered.
        QTRY_COMPARE_WITH_TIMEOUT(proxy.openConnections(), 0, 60000);
        proxy.clearRules();
        proxy.release();
        QCOMPARE(proxy.heldCount(), 0);
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        if (packages) {
            QCOMPARE(fileBytes(package), QByteArray("good old copy"));
            // Nor is any part of it left beside its place.
            QCOMPARE(QDir(QFileInfo(package).path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{"S_B_3.0.TovrekFirmware"});
            QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_B_3.0.TovrekFirmware"), int(Enums::CLOUD));
        }
        if (target == "lists/FixtureEntries.json") {
            // Nothing of the list that never came is taken in or fetched.
            QVERIFY(!QFile::exists(LibraryPaths::indexFolder() + "/FixtureEntries.json"));
            QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/S/F/F_1.0.TovrekFixture")), QByteArray("<absent>"));
        }

        nextRunCompletes(recorder, worker.get());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fileBytes(package), large);
    }

    // The service answers a package and the connection then breaks off mid-body (cut,
    // or closed in order short of the length it stated): that package's failure, as it
    // happened. Nothing of it is kept, the copy the user had stays as it was, and the
    // packages and libraries after it are still reached; so is a package the service
    // keeps refusing as busy. Answers cut or refused as busy several packages in a row
    // are the line or the service going down, not one package: the run ends there, rather
    // than asking for every package of a library of thousands, each several times.
    void cutPackageIsThatPackagesFailure_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QStringList>("errors"); // every error the run reports, in order
        const QString b = "S_B_3.0.TovrekFirmware";
        const QString f = "S_F_1.9.TovrekFirmware";
        const QString g = "S_G_2.0.TovrekFirmware";
        const QString cut = "Package transfer cut short: ";
        const QString oneFailed = outcomeLines({"FIRMWARE: 2/3 brought in; failed: " + b, FixtureIn, GdtfIn, PartsFinderIn});
        for (const auto fault : {BlobFaultProxy::Fault::CutAnswer, BlobFaultProxy::Fault::ShortAnswer}) {
            const char *how = fault == BlobFaultProxy::Fault::CutAnswer ? "cut" : "closed short";
            QTest::addRow("one package %s", how) << b.toUtf8() << int(fault)
                                                 << QStringList{cut + b, Incomplete + cut + b + oneFailed};
            QTest::addRow("every package %s", how)
                << QByteArray(".TovrekFirmware") << int(fault)
                << QStringList{cut + b, cut + f,
                               "Connection broke off during the download: " + g
                                   + outcomeLines(QStringList{"FIRMWARE: 0/3 brought in; failed: " + b + ", " + f + ", " + g}
                                                  + NotReached)};
        }
        const QString busy = "Cloud service busy: ";
        QTest::newRow("one package busy") << b.toUtf8() << int(BlobFaultProxy::Fault::Answer)
                                          << QStringList{busy + b, Incomplete + busy + b + oneFailed};
        QTest::newRow("every package busy")
            << QByteArray(".TovrekFirmware") << int(BlobFaultProxy::Fault::Answer)
            << QStringList{busy + b, busy + f,
                           busy + g
                               + outcomeLines(QStringList{"FIRMWARE: 0/3 brought in; failed: " + b + ", " + f + ", " + g}
                                              + NotReached)};
    }
    void cutPackageIsThatPackagesFailure()
    {
        QFETCH(QByteArray, target);
        QFETCH(int, fault);
        QFETCH(QStringList, errors);
        // Each package cut larger than what a cut answer lets through.
        const QByteArray large(64 * 1024, 'b');
        putLargeFirmware(large);
        const bool every = !target.startsWith("S_B");
        if (every) {
            QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware", QByteArray(4096, 'f')));
            QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware", QByteArray(4096, 'g')));
        }
        const QString package = dataPath("Tovrek_Firmwares/S/B/3.0/S_B_3.0.TovrekFirmware");
        QVERIFY(FileLoader::writeBufToFile(package, "good old copy"));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        proxy.addRule({"GET", target, 0, BlobFaultProxy::Fault(fault)});
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
        QCOMPARE(recorder.errors, errors);
        QVERIFY(!recorder.complete());
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        QCOMPARE(fileBytes(package), QByteArray("good old copy"));
        QCOMPARE(QDir(QFileInfo(package).path()).entryList(QDir::Files | QDir::Hidden), QStringList{"S_B_3.0.TovrekFirmware"});
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_B_3.0.TovrekFirmware"), int(Enums::CLOUD));

        proxy.clearRules();
        if (every) {
            QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware", "fw 1.9"));
            QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware", "fw G 2.0"));
        }
        nextRunCompletes(recorder, worker.get());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fileBytes(package), large);
    }

    // The service goes away in the middle of a run (stopped while a package is on its
    // way) and comes back: the run ends, naming what it brought in, what failed and
    // what it never reached; what the library had is kept, nothing is left half
    // written, the worker is free again, and the next run brings in the rest.
    void serviceGoneMidRunAndBack()
    {
        const QString g = "S_G_2.0.TovrekFirmware";
        const QString package = dataPath("Tovrek_Firmwares/S/G/2.0/" + g);
        QVERIFY(FileLoader::writeBufToFile(package, "good old copy"));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        proxy.addRule({"GET", g.toUtf8(), 1, BlobFaultProxy::Fault::Hold});
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QTRY_COMPARE_WITH_TIMEOUT(proxy.heldCount(), 1, 60000);
        m_emulator.stop();
        auto back = qScopeGuard([this] {
            QString whyNot;
            m_emulatorUp = m_emulator.restart(&whyNot);
        });
        proxy.release();
        QVERIFY(recorder.waitEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
        QVERIFY(!recorder.complete());
        QVERIFY2(!recorder.errors.isEmpty(), "the run ended without a word");
        QCOMPARE(recorder.errors.last(),
                 "Connection broke off during the download: " + g
                     + outcomeLines(QStringList{"FIRMWARE: 1/2 brought in; failed: " + g} + NotReached));
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware")), QByteArray("fw 1.9"));
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_F_1.9.TovrekFirmware"), int(Enums::DOWNLOADED));
        QCOMPARE(fileBytes(package), QByteArray("good old copy"));
        QCOMPARE(QDir(QFileInfo(package).path()).entryList(QDir::Files | QDir::Hidden), QStringList{g});
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", g), int(Enums::CLOUD));

        back.dismiss();
        QString whyNot;
        m_emulatorUp = m_emulator.restart(&whyNot);
        QVERIFY2(m_emulatorUp, qPrintable(whyNot));
        proxy.clearRules();
        nextRunCompletes(recorder, worker.get());
    }

    // A slow line that keeps moving is no trickle: a run whose every answer comes at a
    // slow but steady pace, one package over several of the windows in which a transfer
    // must move its least, completes whole.
    void steadySlowAnswersGoThrough()
    {
        // At the pace below, about 12 s: more than one window.
        QByteArray large(60 * 1024, 'b');
        for (int i = 0; i < large.size(); i += 97)
            large[i] = char('a' + i % 26);
        putLargeFirmware(large);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        // 512 bytes every 100 ms: some eighty times the least a window asks.
        proxy.addRule({"GET", {}, 0, BlobFaultProxy::Fault::Paced, 0, {}, 1, {}, {}, 512, 100});
        auto worker = makeWorker(throughProxy(proxy));
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList());
        QVERIFY(recorder.complete());
        QVERIFY(!store().value("Data/LastCloudSync").toString().isEmpty());
        verifyLibraryIntact();
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/B/3.0/S_B_3.0.TovrekFirmware")), large);
    }

    // A package answer that states no length (a proxy on the way that streams it on)
    // ends only with its connection. Its end is taken as the package's only when the
    // blob's checksum confirms it: one cut short is then that package's failure, never
    // a package in the library. One that goes on and on ends at the bound of what a
    // package may be, as that package's failure, long before the disk is full. Nothing
    // of a refused answer is left, the copy the user had stays, and the packages and
    // libraries after it are still reached.
    void packageAnswerWithoutLength_data()
    {
        QTest::addColumn<bool>("unstatedMd5");
        QTest::addColumn<qint64>("cutAfter");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QString>("failure"); // empty: the package lands whole
        QTest::newRow("whole, checksum stated") << false << qint64(-1) << false << false << QString();
        QTest::newRow("cut short, checksum stated") << false << qint64(1000) << false << false
                                                    << "Package damaged in the cloud: ";
        const QString unconfirmed = "Package transfer not confirmed whole, no length or checksum stated: ";
        QTest::newRow("cut short, no checksum") << true << qint64(1000) << false << false << unconfirmed;
        QTest::newRow("whole, no checksum") << true << qint64(-1) << false << false << unconfirmed;
        // Chunks tell their own end: a whole chunked answer is taken without a checksum,
        // one cut inside a chunk is a transfer cut short.
        QTest::newRow("whole in chunks, no checksum") << true << qint64(-1) << false << true << QString();
        QTest::newRow("cut in a chunk, no checksum") << true << qint64(1000) << false << true
                                                     << "Package transfer cut short: ";
        const QString endless = "Package answer longer than any package may be (1 MB): ";
        QTest::newRow("without end, checksum stated") << false << qint64(-1) << true << false << endless;
        QTest::newRow("without end, no checksum") << true << qint64(-1) << true << false << endless;
    }
    void packageAnswerWithoutLength()
    {
        QFETCH(bool, unstatedMd5);
        QFETCH(qint64, cutAfter);
        QFETCH(bool, endless);
        QFETCH(bool, chunked);
        QFETCH(QString, failure);
        const QString b = "S_B_3.0.TovrekFirmware";
        QByteArray large(64 * 1024, 'b');
        for (int i = 0; i < large.size(); i += 97)
            large[i] = char('a' + i % 26);
        putLargeFirmware(large);
        const QString package = dataPath("Tovrek_Firmwares/S/B/3.0/" + b);
        QVERIFY(FileLoader::writeBufToFile(package, "good old copy"));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        BlobFaultProxy::Rule rule{"GET", b.toUtf8(), 0, BlobFaultProxy::Fault::NoLength};
        rule.unstatedMd5 = unstatedMd5;
        rule.unstatedCutAfter = cutAfter;
        rule.unstatedEndless = endless;
        rule.unstatedChunked = chunked;
        proxy.addRule(rule);
        auto worker = makeWorker(throughProxy(proxy));
        worker->setUnstatedPackageCap(1024 * 1024);
        // Room for sixteen times that bound: an answer without end is not left to fill it.
        worker->setFreeSpaceQuery([](const QString &) { return FreeSpace::MarginBytes + 16 * 1024 * 1024; });
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!worker->isSyncInProgress(), 60000);
        if (failure.isEmpty()) {
            QCOMPARE(recorder.errors, QStringList());
            QVERIFY(recorder.complete());
            QCOMPARE(fileBytes(package), large);
            QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", b), int(Enums::DOWNLOADED));
            return;
        }
        const QString error = failure + b;
        QCOMPARE(recorder.errors,
                 (QStringList{error, Incomplete + error
                                         + outcomeLines({"FIRMWARE: 2/3 brought in; failed: " + b, FixtureIn, GdtfIn,
                                                         PartsFinderIn})}));
        QVERIFY(!recorder.complete());
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        QCOMPARE(fileBytes(package), QByteArray("good old copy"));
        QCOMPARE(QDir(QFileInfo(package).path()).entryList(QDir::Files | QDir::Hidden), QStringList{b});
        QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", b), int(Enums::CLOUD));
        // The worker hangs up on the answer it gave up.
        QTRY_COMPARE_WITH_TIMEOUT(proxy.openConnections(), 0, 60000);

        proxy.clearRules();
        nextRunCompletes(recorder, worker.get());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(fileBytes(package), large);
    }

    // A package its library's disk cannot hold, with room to spare, is refused on the
    // length its answer declares, before a byte of it is written: a sync never fills
    // the disk the user's other programs need. That package fails as storage full; the
    // packages and lists after it still come, and the run says what became of each.
    void packageLargerThanTheDisk_data()
    {
        QTest::addColumn<qint64>("free"); // what the query says the library's disk has left
        QTest::addColumn<bool>("lands");
        const qint64 margin = FreeSpace::MarginBytes;
        QTest::newRow("room for the small packages only") << margin + 1024 << false;
        QTest::newRow("room for the package, not the margin") << margin + LargeBytes - 1 << false;
        QTest::newRow("room for the package and the margin") << margin + LargeBytes << true;
        QTest::newRow("the disk cannot tell") << qint64(-1) << true;
    }
    void packageLargerThanTheDisk()
    {
        QFETCH(qint64, free);
        QFETCH(bool, lands);
        const QByteArray large(LargeBytes, 'L');
        putLargeFirmware(large);
        auto asked = std::make_shared<AskedFolders>();
        auto worker = makeWorker(m_emulator.endpoint());
        worker->setFreeSpaceQuery([asked, free](const QString &path) {
            asked->add(path);
            return free;
        });
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString package = dataPath("Tovrek_Firmwares/S/B/3.0/S_B_3.0.TovrekFirmware");
        if (lands) {
            QCOMPARE(recorder.errors, QStringList());
            QVERIFY(recorder.complete());
            QCOMPARE(fileBytes(package), large);
        } else {
            const QString error = "Storage full or unwritable: S_B_3.0.TovrekFirmware";
            QCOMPARE(recorder.errors, (QStringList{error, Incomplete + error
                                                              + outcomeLines({"FIRMWARE: 2/3 brought in; failed: S_B_3.0.TovrekFirmware",
                                                                              FixtureIn, GdtfIn, PartsFinderIn})}));
            QVERIFY(!recorder.complete());
            QCOMPARE(fileBytes(package), QByteArray("<absent>"));
            QCOMPARE(QDir(QFileInfo(package).path()).entryList(QDir::Files | QDir::Hidden), QStringList());
            QCOMPARE(sourceOf("FirmwareEntries.json", "firmwarefiles", "S_B_3.0.TovrekFirmware"), int(Enums::CLOUD));
            QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        }
        verifyLibraryIntact();
        // The disk asked about is the library's.
        const QStringList folders = asked->folders();
        QVERIFY(!folders.isEmpty());
        for (const QString &folder : folders)
            QVERIFY2(LibraryPaths::isStrictlyInside(LibraryPaths::dataFolder(), folder), qPrintable(folder));
    }

    // An answer is judged on the length it declares, before its body: a document over
    // its cap is refused as malformed, a package over the disk's room as storage full,
    // without waiting for bytes that would only be thrown away (here they never come).
    // A refused list is that list's failure; the lists after it still run.
    void declaredLengthIsJudgedFirst_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<QStringList>("errors");
        const qint64 terabyte = 1LL << 40;
        QTest::newRow("manifest declares a terabyte") << QByteArray("Quarvo.xml") << terabyte
                                                      << QStringList{"Cloud manifest malformed"};
        const QString list = "Cloud list malformed: FIRMWARE";
        const QStringList listRefused{list, Incomplete + list
                                                + outcomeLines({"FIRMWARE: list not taken in, nothing fetched", FixtureIn,
                                                                GdtfIn, PartsFinderIn})};
        QTest::newRow("list one byte over its cap") << QByteArray("lists/FirmwareEntries.json")
                                                    << FileLoader::MaxJsonBytes + 1 << listRefused;
        QTest::newRow("list declares a terabyte") << QByteArray("lists/FirmwareEntries.json") << terabyte << listRefused;
        const QString storage = "Storage full or unwritable: S_B_3.0.TovrekFirmware";
        QTest::newRow("package declares a terabyte")
            << QByteArray("S_B_3.0.TovrekFirmware") << terabyte
            << QStringList{storage, Incomplete + storage
                                        + outcomeLines({"FIRMWARE: 2/3 brought in; failed: S_B_3.0.TovrekFirmware",
                                                        FixtureIn, GdtfIn, PartsFinderIn})};
    }
    void declaredLengthIsJudgedFirst()
    {
        QFETCH(QByteArray, target);
        QFETCH(qint64, declared);
        QFETCH(QStringList, errors);
        putLargeFirmware("small");
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        putManifest(throughProxy(proxy).containerUrl().toString());
        BlobFaultProxy::Rule rule{"GET", target, 0, BlobFaultProxy::Fault::Answer, 200, {}, 1,
                                  "x-ms-blob-type: BlockBlob\r\n", "{\"the start\":"};
        rule.declaredLength = declared;
        proxy.addRule(rule);
        auto worker = makeWorker(throughProxy(proxy));
        // A disk of a gigabyte: the test does not depend on this machine's.
        worker->setFreeSpaceQuery([](const QString &) { return qint64(1) << 30; });
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, errors);
        QVERIFY(!recorder.complete());
        QVERIFY(!worker->isSyncInProgress());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/B/3.0/S_B_3.0.TovrekFirmware")), QByteArray("<absent>"));
        // The worker hangs up on the answer it refused.
        QTRY_COMPARE_WITH_TIMEOUT(proxy.openConnections(), 0, 60000);
    }

    // The texts tell the causes apart.
    void errorTexts_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("error");
        QTest::newRow("no server") << "no server" << "Unable to connect";
        // With no proxy named: the name itself is looked up, and no proxy is blamed.
        QTest::newRow("name does not resolve") << "no name" << "Unable to connect";
        QTest::newRow("private container") << "private" << "Cloud access refused";
        QTest::newRow("manifest not XML") << "manifest" << "Cloud manifest malformed";
        QTest::newRow("manifest without lists") << "manifest without lists" << "Cloud manifest malformed";
        QTest::newRow("manifest missing") << "manifest missing" << "Cloud manifest missing";
        QTest::newRow("list missing") << "list missing" << "Cloud list missing: FIRMWARE";
        // What the emulator itself answers an anonymous read there: that list's failure.
        QTest::newRow("list in a private container") << "private list" << Refused.arg("FIRMWARE list", "AuthorizationFailure");
        QTest::newRow("list in a missing container") << "list container missing"
                                                     << Refused.arg("FIRMWARE list", "AuthorizationFailure");
        // A web filter or proxy on the way refusing in the service's place (its own page,
        // nothing of the service's): the network is at fault, not the access.
        const QString onTheWay = "Cloud access blocked on the way: a web filter or proxy answered in place of the "
                                 "storage service; ask whoever runs this network to let the cloud through";
        QTest::newRow("web filter's 403 page") << "filter 403" << onTheWay;
        QTest::newRow("proxy's 401 asking for a login") << "filter 401" << onTheWay;
        QTest::newRow("index folder unwritable") << "storage" << "Storage full or unwritable: FirmwareEntries.tmp";
        // The proxy the environment names asking for a login nobody gave it: told as the
        // proxy's, not as the line's.
        QTest::newRow("proxy asks for a login") << "proxy login" << "Unable to connect through the proxy";
        // The proxy the environment names is not running: the proxy is what could not be
        // reached, not the cloud.
        QTest::newRow("proxy not running") << "proxy down" << "Unable to connect through the proxy";
    }
    void errorTexts()
    {
        QFETCH(QString, cause);
        QFETCH(QString, error);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        CloudEndpoint endpoint = throughProxy(proxy);
        putManifest(endpoint.containerUrl().toString());
        if (cause == "no server") {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 closed = probe.serverPort();
            probe.close();
            endpoint = CloudEndpoint::injected(QUrl(QStringLiteral("http://127.0.0.1:%1/acct").arg(closed)));
        } else if (cause == "no name") {
            // A name reserved never to resolve.
            endpoint = CloudEndpoint::injected(QUrl(QStringLiteral("https://orbanis-cloud.invalid/acct")));
        } else if (cause == "private list" || cause == "list container missing") {
            const QString container = cause == "private list" ? "closed" : "nowhere";
            if (cause == "private list") {
                QVERIFY(m_emulator.createContainer(container));
                QVERIFY(m_emulator.putBlob(container, "lists/FirmwareEntries.json", listDocument("firmwarefiles", {})));
            }
            const QString service = throughProxy(proxy).serviceUrl().toString();
            putManifest(endpoint.containerUrl().toString(), service + "/" + container + "/lists/FirmwareEntries.json");
        } else if (cause == "private") {
            // What the emulator answers an anonymous read of a private container.
            proxy.addRule({"GET", "Quarvo.xml", 0, BlobFaultProxy::Fault::Answer, 403, "AuthorizationFailure"});
        } else if (cause.startsWith("filter")) {
            BlobFaultProxy::Rule filter{"GET", "Quarvo.xml", 0, BlobFaultProxy::Fault::Answer,
                                        cause == "filter 401" ? 401 : 403, {}};
            filter.headers = cause == "filter 401" ? "WWW-Authenticate: Basic realm=\"filter\"\r\n"
                                                   : "Content-Type: text/html\r\n";
            filter.body = "<html><body>Access to this site is blocked</body></html>";
            proxy.addRule(filter);
        } else if (cause == "manifest") {
            QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", "<Quarvo><Revision FirmwareEntries_v220Url=\"x\""));
        } else if (cause == "manifest without lists") {
            QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", "<Quarvo><Other/></Quarvo>"));
        } else if (cause == "manifest missing") {
            proxy.addRule({"GET", "Quarvo.xml", 0, BlobFaultProxy::Fault::Answer, 404, "BlobNotFound"});
        } else if (cause == "list missing") {
            proxy.addRule({"GET", "lists/FirmwareEntries.json", 0, BlobFaultProxy::Fault::Answer, 404, "BlobNotFound"});
        } else if (cause == "storage") {
            QVERIFY(FileLoader::writeBufToFile(LibraryPaths::indexFolder(), "a file where the folder belongs"));
        }
        BlobFaultProxy webProxy(m_emulator.port());
        std::optional<ProxyEnvironment> proxyEnvironment;
        if (cause == "no name")
            proxyEnvironment.emplace(QByteArray());
        if (cause.startsWith("proxy")) {
            quint16 proxyPort = 0;
            if (cause == "proxy login") {
                QVERIFY(webProxy.listen());
                webProxy.addRule({{}, {}, 0, BlobFaultProxy::Fault::Answer, 407, {}, 1,
                                  "Proxy-Authenticate: Basic realm=\"office\"\r\n"});
                proxyPort = webProxy.port();
            } else {
                QTcpServer probe;
                QVERIFY(probe.listen(QHostAddress::LocalHost));
                proxyPort = probe.serverPort();
                probe.close();
            }
            proxyEnvironment.emplace(QStringLiteral("http://127.0.0.1:%1").arg(proxyPort).toUtf8());
            // A loopback address is reached without the proxy; the cloud is not.
            endpoint = CloudEndpoint::injected(QUrl(QStringLiteral("https://orbanis-cloud.invalid/acct")));
        }
        auto worker = makeWorker(endpoint);
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QVERIFY2(!recorder.errors.isEmpty(), qPrintable(recorder.statuses.join(" / ")));
        QCOMPARE(recorder.errors.first(), error);
        QVERIFY(!recorder.complete());
        QVERIFY(!worker->isSyncInProgress());
        if (cause == "proxy login")
            QVERIFY(!webProxy.requests().isEmpty());
    }

    // A list the manifest places where the sync's access does not reach, as the emulator
    // itself answers it: in a container not open to anonymous reading, or under an
    // access token that lists but does not read, grants containers but no blobs, or
    // another service. That library's failure, named with why; the libraries after it
    // are synced, the run ends as not complete, and the next run with the list back in
    // reach completes.
    void listBeyondTheSyncsReach_data()
    {
        QTest::addColumn<QString>("token"); // empty: none; else permissions, resource types, services
        QTest::addColumn<QString>("code");
        QTest::newRow("a container not open to reading") << "" << "AuthorizationFailure";
        QTest::newRow("a token to list, not to read") << "l sco b" << "AuthorizationPermissionMismatch";
        QTest::newRow("a token for containers only") << "rl c b" << "AuthorizationResourceTypeMismatch";
        QTest::newRow("a token for another service") << "rl sco q" << "AuthorizationServiceMismatch";
    }
    void listBeyondTheSyncsReach()
    {
        QFETCH(QString, token);
        QFETCH(QString, code);
        QVERIFY(m_emulator.createContainer("closed"));
        QVERIFY(m_emulator.putBlob("closed", "lists/FixtureEntries.json",
                                   listDocument("fixturefiles", {{"F_1.0.TovrekFixture", fixEntry("/S/F", 1)}}, "Map.xml|1")));
        const QString container = m_emulator.endpoint().containerUrl().toString();
        QString list = m_emulator.serviceUrl().toString() + "/closed/lists/FixtureEntries.json";
        if (!token.isEmpty()) {
            const QStringList grants = token.split(' ');
            list += "?" + m_emulator.accountSignature(grants.at(0), grants.at(1), grants.at(2));
        }
        QString xml = manifestXml(container);
        xml.replace(QRegularExpression("FixtureEntriesUrl=\"[^\"]*\""), "FixtureEntriesUrl=\"" + list.toHtmlEscaped() + "\"");
        QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8()));
        auto worker = makeWorker(m_emulator.endpoint());
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        const QString refused = Refused.arg("FIXTURE list", code);
        QCOMPARE(recorder.errors, (QStringList{refused, Incomplete + refused
                                                           + outcomeLines({FirmwareIn, "FIXTURE: list not taken in, nothing fetched",
                                                                           GdtfIn, PartsFinderIn})}));
        QVERIFY(!recorder.complete());
        QVERIFY(!worker->isSyncInProgress());
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        QCOMPARE(fileBytes(dataPath("Tovrek_Firmwares/S/G/2.0/S_G_2.0.TovrekFirmware")), QByteArray("fw G 2.0"));
        QCOMPARE(fileBytes(dataPath("Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")), QByteArray("pf"));
        QVERIFY(m_gdtf->calls().contains("unzip:M@F@V1.2.gdtf"));
        QCOMPARE(fileBytes(dataPath("Tovrek_Fixtures/S/F/F_1.0.TovrekFixture")), QByteArray("<absent>"));
        // The list back where the sync reaches it: the next run takes it in.
        putManifest(container);
        nextRunCompletes(recorder, worker.get());
    }

    // A cloud address the worker was given that is not a usable one (not a URL, not
    // https off this machine, carrying a login, a query or a fragment, no container):
    // nothing is asked of any server, the run ends at once as not complete with a text
    // that says the address is at fault (not the user's line), and the library the user
    // has stays as it was.
    void unusableEndpointAsksNothing_data()
    {
        QTest::addColumn<QString>("service"); // %1: the proxy's port
        QTest::addColumn<QString>("container");
        QTest::newRow("not a URL") << "http://127.0.0.1:%1:x/acct" << "orbanis";
        QTest::newRow("plain http off this machine") << "http://orbanis-cloud.invalid/acct" << "orbanis";
        QTest::newRow("not http") << "ftp://127.0.0.1:%1/acct" << "orbanis";
        QTest::newRow("a login") << "http://someone@127.0.0.1:%1/acct" << "orbanis";
        QTest::newRow("a query") << "http://127.0.0.1:%1/acct?sig=x" << "orbanis";
        QTest::newRow("a fragment") << "http://127.0.0.1:%1/acct#here" << "orbanis";
        QTest::newRow("no container") << "http://127.0.0.1:%1/acct" << "";
    }
    void unusableEndpointAsksNothing()
    {
        QFETCH(QString, service);
        QFETCH(QString, container);
        const QString mine = fwEntry("/S/F/1.9", Enums::DOWNLOADED);
        const QString package = dataPath("Tovrek_Firmwares/S/F/1.9/S_F_1.9.TovrekFirmware");
        QVERIFY(QDir().mkpath(LibraryPaths::indexFolder()));
        QVERIFY(FileLoader::writeJsonObject(LibraryPaths::indexFolder() + "/FirmwareEntries.json",
                                            QJsonObject{{"firmwarefiles", QJsonObject{{"S_F_1.9.TovrekFirmware", mine}}},
                                                        {"Last-Modified", "x"}}));
        QVERIFY(FileLoader::writeBufToFile(package, "my own 1.9"));
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        const CloudEndpoint endpoint = CloudEndpoint::injected(QUrl(service.arg(proxy.port())), container);
        QVERIFY(!endpoint.isValid());
        auto worker = makeWorker(endpoint);
        FailureRecorder recorder(worker.get());
        QVERIFY(recorder.waitEnd());
        QCOMPARE(recorder.errors, QStringList{"Cloud address not usable: please contact customer care"});
        QVERIFY(!recorder.complete());
        QVERIFY(!worker->isSyncInProgress());
        QCOMPARE(recorder.requests, QStringList());
        QCOMPARE(proxy.requests(), QStringList());
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        QCOMPARE(fileBytes(package), QByteArray("my own 1.9"));
        QCOMPARE(indexDocument("FirmwareEntries.json").value("firmwarefiles").toObject().value("S_F_1.9.TovrekFirmware").toString(),
                 mine);
    }

    // A cloud the run never reaches, or reaches only in part: each run ends within the
    // waits it was given, never as complete and never recording a complete run, and its
    // last word names the cause and, once a library was reached, what became of each
    // library. What the user had stays, and a stop ends a run held at any request.
    void unreachableCloudEndsWithItsOutcome_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QByteArray>("target");  // the request the proxy answers with status
        QTest::addColumn<int>("status");         // 0: the cause alone
        QTest::addColumn<QStringList>("errors"); // every error the run reports, in order
        const QString fwIn = "FIRMWARE: 2/2 brought in";
        const QString gAt = "S_G_2.0.TovrekFirmware";
        // A stopped service and a name that does not resolve: errorTexts.
        QTest::newRow("TLS to a plain server") << "tls" << QByteArray() << 0 << QStringList{"Unable to connect"};
        // What the service answers an anonymous read of a container that is not there.
        QTest::newRow("wrong container") << "container" << QByteArray() << 0 << QStringList{"Cloud access refused"};
        QTest::newRow("manifest 500") << "" << QByteArray("Quarvo.xml") << 500 << QStringList{"Cloud service busy"};
        QTest::newRow("manifest never answered") << "stall" << QByteArray("Quarvo.xml") << 0
                                                 << QStringList{"No answer from the library server within 5 s: library manifest"};
        QTest::newRow("stopped while the manifest is held") << "stop" << QByteArray("Quarvo.xml") << 0
                                                            << QStringList{"CANCELLED"};
        // A refusal of the access itself (a wrong signature, no good credentials) ends the
        // run; the service's code for an access that is good but does not reach the
        // list (a container the anonymous read does not reach, an access token without
        // the read permission) makes it that list's failure, and the lists after it run.
        QTest::newRow("fixture list 403 AuthenticationFailed")
            << "code AuthenticationFailed" << QByteArray("lists/FixtureEntries.json") << 403
            << QStringList{"Cloud access refused" + outcomeLines(QStringList{fwIn} + NotReached)};
        QTest::newRow("fixture list 401 InvalidAuthenticationInfo")
            << "code InvalidAuthenticationInfo" << QByteArray("lists/FixtureEntries.json") << 401
            << QStringList{"Cloud access refused" + outcomeLines(QStringList{fwIn} + NotReached)};
        const QString listNotTaken = "FIXTURE: list not taken in, nothing fetched";
        for (const char *code : {"AuthorizationFailure", "AuthorizationPermissionMismatch", "AuthorizationResourceTypeMismatch",
                                 "AuthorizationSourceIPMismatch", "AuthorizationProtocolMismatch",
                                 "AuthorizationServiceMismatch", "ResourceNotFound"}) {
            const int status = QByteArray(code) == "ResourceNotFound" ? 404 : 403;
            const QString refused = Refused.arg("FIXTURE list", code);
            QTest::addRow("fixture list %d %s", status, code)
                << QStringLiteral("code %1").arg(code) << QByteArray("lists/FixtureEntries.json") << status
                << QStringList{refused, Incomplete + refused + outcomeLines({fwIn, listNotTaken, GdtfIn, PartsFinderIn})};
        }
        QTest::newRow("fixture list 500") << "" << QByteArray("lists/FixtureEntries.json") << 500
                                          << QStringList{"Cloud service busy" + outcomeLines(QStringList{fwIn} + NotReached)};
        QTest::newRow("stopped while a list is held") << "stop" << QByteArray("lists/FixtureEntries.json") << 0
                                                      << QStringList{"CANCELLED" + outcomeLines(QStringList{fwIn} + NotReached)};
        const QString cutAtG = outcomeLines(QStringList{"FIRMWARE: 1/2 brought in; failed: " + gAt} + NotReached);
        QTest::newRow("package 403 AuthenticationFailed") << "code AuthenticationFailed" << QByteArray(gAt.toUtf8()) << 403
                                                          << QStringList{"Cloud access refused: " + gAt + cutAtG};
        QTest::newRow("stopped while a package is held")
            << "stop" << QByteArray(gAt.toUtf8()) << 0 << QStringList{"CANCELLED" + cutAtG};
        const QString skipped = outcomeLines(QStringList{"FIRMWARE: 1/2 brought in; failed: " + gAt, FixtureIn, GdtfIn, PartsFinderIn});
        for (const char *code : {"AuthorizationPermissionMismatch", "AuthorizationFailure"}) {
            const QString refused = Refused.arg(gAt, code);
            QTest::addRow("package 403 %s", code) << QStringLiteral("code %1").arg(code) << QByteArray(gAt.toUtf8()) << 403
                                                  << QStringList{refused, Incomplete + refused + skipped};
        }
        QTest::newRow("package 404") << "" << QByteArray(gAt.toUtf8()) << 404
                                     << QStringList{"Package missing in the cloud: " + gAt,
                                                    Incomplete + "Package missing in the cloud: " + gAt + skipped};
        QTest::newRow("package 500") << "" << QByteArray(gAt.toUtf8()) << 500
                                     << QStringList{"Cloud service busy: " + gAt,
                                                    Incomplete + "Cloud service busy: " + gAt + skipped};
        // The service refusing to hand out one blob (one moved to its archive tier, one
        // whose name it will not take): that package's failure, not a lost connection;
        // the libraries after it are still reached.
        for (const int status : {409, 400, 410}) {
            QTest::addRow("package %d", status) << "" << QByteArray(gAt.toUtf8()) << status
                                                << QStringList{"Package refused by the cloud: " + gAt,
                                                               Incomplete + "Package refused by the cloud: " + gAt + skipped};
        }
        QTest::newRow("fixture list 409") << "" << QByteArray("lists/FixtureEntries.json") << 409
                                          << QStringList{"Cloud list refused by the cloud: FIXTURE",
                                                         Incomplete + "Cloud list refused by the cloud: FIXTURE"
                                                             + outcomeLines({fwIn, "FIXTURE: list not taken in, nothing fetched",
                                                                             GdtfIn, PartsFinderIn})};
        // The manifest names no usable address for one list: that list is not taken in,
        // and the lists after it still run.
        const QString noGdtfList = "Cloud manifest malformed: GDTF";
        const QStringList gdtfNotTaken{noGdtfList, Incomplete + noGdtfList
                                                       + outcomeLines({fwIn, FixtureIn, "GDTF: list not taken in, nothing fetched",
                                                                       PartsFinderIn})};
        // A list address the manifest gives with a shared-access token: one whose token
        // has run out is that list's failure, told as such, and the lists after it still
        // run; one refused while its token holds is refused access as any other. The
        // token's signature is never written to the log.
        const QString expired = "Cloud list access expired: FIXTURE (its access token ran out on 2020-01-01 00:00 UTC)";
        QTest::newRow("fixture list token expired")
            << "token" << QByteArray("2020-01-01T00:00:00Z") << 0
            << QStringList{expired, Incomplete + expired
                                        + outcomeLines({fwIn, "FIXTURE: list not taken in, nothing fetched", GdtfIn,
                                                        PartsFinderIn})};
        QTest::newRow("fixture list token expired, a date alone")
            << "token" << QByteArray("2020-01-01") << 0
            << QStringList{expired, Incomplete + expired
                                        + outcomeLines({fwIn, "FIXTURE: list not taken in, nothing fetched", GdtfIn,
                                                        PartsFinderIn})};
        // The emulator's answer to a token that has run out.
        QTest::newRow("fixture list token expired, AuthorizationFailure")
            << "token AuthorizationFailure" << QByteArray("2020-01-01T00:00:00Z") << 0
            << QStringList{expired, Incomplete + expired
                                        + outcomeLines({fwIn, "FIXTURE: list not taken in, nothing fetched", GdtfIn,
                                                        PartsFinderIn})};
        QTest::newRow("fixture list token refused") << "token" << QByteArray("2999-01-01T00:00:00Z") << 0
                                                    << QStringList{"Cloud access refused"
                                                                   + outcomeLines(QStringList{fwIn} + NotReached)};
        QTest::newRow("GDTF list address empty") << "gdtf list address" << QByteArray("") << 0 << gdtfNotTaken;
        QTest::newRow("GDTF list address not the cloud's") << "gdtf list address" << QByteArray("ftp://127.0.0.1/GDTFEntries.json")
                                                           << 0 << gdtfNotTaken;
    }
    void unreachableCloudEndsWithItsOutcome()
    {
        QFETCH(QString, cause);
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QStringList, errors);
        BlobFaultProxy proxy(m_emulator.port());
        QVERIFY(proxy.listen());
        CloudEndpoint endpoint = throughProxy(proxy);
        putManifest(endpoint.containerUrl().toString());
        if (cause == "tls") {
            endpoint = CloudEndpoint::injected(QUrl(QStringLiteral("https://127.0.0.1:%1/%2")
                                                        .arg(m_emulator.port())
                                                        .arg(m_emulator.accountName())));
        } else if (cause == "container") {
            endpoint = CloudEndpoint::injected(endpoint.serviceUrl(), QStringLiteral("nowhere"));
        } else if (cause == "stall" || cause == "stop") {
            proxy.addRule({"GET", target, 1, BlobFaultProxy::Fault::Hold});
        } else if (cause.startsWith("token")) {
            QString xml = manifestXml(endpoint.containerUrl().toString());
            const QString address = endpoint.containerUrl().toString() + "/lists/FixtureEntries.json?sv=2021-12-02&se="
                + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(target))) + "&sr=b&sp=r&sig=" + TokenSignature;
            xml.replace(QRegularExpression("FixtureEntriesUrl=\"[^\"]*\""), "FixtureEntriesUrl=\"" + address.toHtmlEscaped() + "\"");
            QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8()));
            // What the service answers a read whose token has run out, or is not good.
            const QByteArray code = cause == "token" ? QByteArray("AuthenticationFailed") : cause.mid(6).toLatin1();
            proxy.addRule({"GET", "FixtureEntries.json", 0, BlobFaultProxy::Fault::Answer, 403, code});
        } else if (cause == "gdtf list address") {
            QString xml = manifestXml(endpoint.containerUrl().toString());
            xml.replace(QRegularExpression("GDTFEntriesUrl=\"[^\"]*\""), "GDTFEntriesUrl=\"" + QString::fromUtf8(target) + "\"");
            QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8()));
        }
        // What the service answers with each status.
        const QHash<int, QByteArray> codes{{400, "InvalidUri"}, {403, "AuthorizationFailure"}, {404, "BlobNotFound"},
                                           {409, "BlobArchived"}, {410, "ResourceGone"}};
        const QByteArray code = cause.startsWith("code ") ? cause.mid(5).toLatin1() : codes.value(status, "InternalError");
        if (status != 0)
            proxy.addRule({"GET", target, 0, BlobFaultProxy::Fault::Answer, status, code});
        TestLog::start();
        const qint64 mark = TestLog::mark();
        auto worker = makeWorker(endpoint);
        FailureRecorder recorder(worker.get());
        if (cause == "stop") {
            QTRY_COMPARE_WITH_TIMEOUT(proxy.heldCount(), 1, 60000);
            emit worker->stopCloudsync();
            QTRY_VERIFY_WITH_TIMEOUT(!recorder.errors.isEmpty(), 60000);
        } else {
            QVERIFY(recorder.waitEnd());
        }
        QCOMPARE(recorder.errors, errors);
        QVERIFY(!recorder.complete());
        QVERIFY(!worker->isSyncInProgress());
        QVERIFY(store().value("Data/LastCloudSync").toString().isEmpty());
        proxy.release();
        if (cause.startsWith("token")) {
            QVERIFY(recorder.requests.contains("/" + m_emulator.accountName() + "/orbanis/lists/FixtureEntries.json"));
            const QByteArray log = TestLog::since(mark);
            QVERIFY(log.contains("FixtureEntries.json"));
            QVERIFY2(!log.contains(TokenSignature), log.constData());
        }
    }
};

} // namespace tst_DownloaderFailures

using tst_DownloaderFailures::TestDownloaderFailures;
QTEST_MAIN(TestDownloaderFailures)
#include "tst_DownloaderFailures.moc"
