#include <QtTest>

#include <QSemaphore>

#include <atomic>

#include <QSettings>

#include "FakeStorageVolumes.h"
#include "HeldExportCopy.h"
#include "TestEnvironment.h"
#include "TestLog.h"
#include "cloud/Downloader.h"
#include "library/FwFilehandler.h"
#include "library/PfFileHandler.h"
#include "gdtf/GdtfLibraryLink.h"
#include "main/Controller.h"
#include "main/LibrarySnapshot.h"
#include "main/ProgramClose.h"
#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "utility/QVSettings.h"

Q_DECLARE_METATYPE(StorageVolumes::Volume)

// One namespace per test file: the area's test files are compiled together.
namespace tst_LibrarySnapshot {

// The library snapshot through the controller: export and import of a small library,
// the staging and destination cases, damaged and crafted snapshots, one task at a time,
// the last-sync time, the bulk GDTF export and the proposed GDTF folder.
namespace {
QString data()
{
    return LibraryPaths::dataFolder();
}

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below the data folder's library parts (and "Package"), relative path ->
// bytes.
QMap<QString, QByteArray> libraryState()
{
    QMap<QString, QByteArray> state;
    const QDir root(data());
    for (const char *sub : {"cloud", "Tovrek_Firmwares", "Tovrek_Fixtures", "Tovrek_PartsFinders", "Tovrek_GDTFs",
                            "Package"}) {
        QDirIterator it(root.filePath(QLatin1String(sub)), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            state.insert(root.relativeFilePath(path), read(path));
        }
    }
    return state;
}

void clearLibrary()
{
    for (const char *sub : {"cloud", "Tovrek_Firmwares", "Tovrek_Fixtures", "Tovrek_PartsFinders", "Tovrek_GDTFs",
                            "Package", "Uncompress"})
        QDir(data() + "/" + sub).removeRecursively();
}

// A small library: every sub-tree with files that match and some that do not.
void makeLibrary(bool withPartsFinder = true)
{
    clearLibrary();
    write(data() + "/cloud/FirmwareEntries.json", R"({"firmwarefiles":{}})");
    write(data() + "/cloud/FixtureEntries.json", R"({"fixturefiles":{}})");
    write(data() + "/cloud/notes.txt", "not an index");
    write(data() + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", QByteArray(5000, 'f'));
    write(data() + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.xml", "<unpacked descriptor/>");
    write(data() + "/Tovrek_Firmwares/S/F/1.0/fw.MU3", "unpacked firmware");
    write(data() + "/Tovrek_Firmwares/list.JSON", "{}");
    write(data() + "/Tovrek_Fixtures/Spot/1.0/Spot_1.0.TovrekFixture", "fixture");
    write(data() + "/Tovrek_Fixtures/Tovrek Parameter Mapping 1.xml", "<mapping/>");
    if (withPartsFinder)
        write(data() + "/Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder", "parts");
    write(data() + "/Tovrek_GDTFs/Share/Maker@Spot@1.gdtf", "gdtf one");
    write(data() + "/Tovrek_GDTFs/Converted/Maker@Spot@1/description.xml", "<converted/>");
    write(data() + "/Package/Tovrek_Firmwares/L/F/1/L_F_1.TovrekFirmware", "local package");
}

// What a snapshot of makeLibrary() must bring back.
QMap<QString, QByteArray> snapshotPart(const QMap<QString, QByteArray> &state)
{
    QMap<QString, QByteArray> part;
    for (auto it = state.cbegin(); it != state.cend(); ++it) {
        const QString &p = it.key();
        const QString name = QFileInfo(p).fileName();
        const bool taken = (p.startsWith("cloud/") && name.endsWith(".json", Qt::CaseInsensitive)) ||
                           (p.startsWith("Tovrek_Firmwares/") &&
                            (name.endsWith(".TovrekFirmware", Qt::CaseInsensitive) ||
                             name.endsWith(".json", Qt::CaseInsensitive))) ||
                           (p.startsWith("Tovrek_Fixtures/") &&
                            (name.endsWith(".TovrekFixture", Qt::CaseInsensitive) ||
                             name.endsWith(".xml", Qt::CaseInsensitive))) ||
                           (p.startsWith("Tovrek_PartsFinders/") && name.endsWith(".TovrekPartsFinder")) ||
                           (p.startsWith("Tovrek_GDTFs/Share/") && name.endsWith(".gdtf"));
        if (taken)
            part.insert(p, it.value());
    }
    return part;
}

struct Seen
{
    QString text;
    int count;
    int total;
};

QList<Seen> statuses(const QSignalSpy &spy)
{
    QList<Seen> out;
    for (const QList<QVariant> &args : spy)
        out.append({args.at(0).toString(), args.at(1).toInt(), args.at(2).toInt()});
    return out;
}

int countOf(const QList<Seen> &seen, const QString &text, int count, int total)
{
    int n = 0;
    for (const Seen &s : seen)
        n += s.text == text && s.count == count && s.total == total;
    return n;
}

QStringList uncompressLeftovers()
{
    return QDir(data() + "/Uncompress").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The disk as an import leaves it when the process ends part-way: every new part built
// beside its live one, then `swapped` parts swapped in (old set aside, new in place),
// and with `setAside` the next part already set aside but the new one not yet in, and
// the import's staging folder. Returns the library as it stands once every part has
// been swapped and the old ones removed.
QMap<QString, QByteArray> interruptedImport(int swapped, bool setAside)
{
    const QMap<QString, QByteArray> before = libraryState();
    QMap<QString, QByteArray> imported;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        bool replaced = false;
        for (const LibrarySnapshot::Step &step : LibrarySnapshot::steps())
            replaced = replaced || it.key().startsWith(QLatin1String(step.subTree) + QLatin1Char('/'));
        if (!replaced)
            imported.insert(it.key(), it.value());
    }
    const auto &steps = LibrarySnapshot::steps();
    for (const LibrarySnapshot::Step &step : steps) {
        const QString live = data() + "/" + QLatin1String(step.subTree);
        write(live + ".snapshot-incoming/new.json", QByteArray("new ") + step.subTree);
        imported.insert(QLatin1String(step.subTree) + QStringLiteral("/new.json"), QByteArray("new ") + step.subTree);
    }
    for (int i = 0; i < int(steps.size()) && i <= swapped; ++i) {
        const QString live = data() + "/" + QLatin1String(steps[size_t(i)].subTree);
        if (i == swapped) {
            if (setAside)
                QDir().rename(live, live + ".snapshot-retired");
            break;
        }
        QDir().rename(live, live + ".snapshot-retired");
        QDir().rename(live + ".snapshot-incoming", live);
    }
    write(data() + "/Uncompress/snapshot-AbC123/cloud/FirmwareEntries.json", "staged");
    return imported;
}

// Anything of an import's swap left in the data folder.
QStringList swapLeftovers()
{
    QStringList left;
    for (const QString &folder : {data(), data() + QStringLiteral("/Tovrek_GDTFs")}) {
        for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            if (name.contains(QLatin1String(".snapshot-")))
                left << name;
    }
    return left;
}
} // namespace

// A GDTF library whose reloads end when the test says, in the order they began.
class HeldReloadLibrary : public GdtfLibraryLink
{
public:
    QStringList begun; // folders of the reloads begun and not yet ended
    void endNext() { emit reparseFinished(begun.takeFirst()); }

protected:
    void doUnzipAndReparseGdtf(const QString &folder) override { begun.append(folder); }
    bool reparseEndsLater() const override { return true; }
};

class TestLibrarySnapshot : public QObject
{
    Q_OBJECT

    Controller *controller = nullptr;
    QStringList relinked;
    // The relinks' ends, called by the test: the GDTF library reads its files later.
    QList<std::function<void()>> relinkPending;
    bool synced = false;
    bool reachable = false;
    bool syncRunning = false;

    void environment(std::function<quint64()> freeBytes = {}, std::shared_ptr<StorageVolumes> volumes = {})
    {
        LibraryEnvironment env;
        env.librariesSynced = [this] { return synced; };
        env.networkReachable = [this] { return reachable; };
        env.cloudSyncRunning = [this] { return syncRunning; };
        env.relinkGdtf = [this](const QString &folder, std::function<void()> finished) {
            relinked.append(folder);
            relinkPending.append(std::move(finished));
        };
        env.freeBytes = std::move(freeBytes);
        env.volumes = volumes ? volumes : std::make_shared<FakeStorageVolumes>();
        controller->setLibraryEnvironment(env);
    }

    QString exportSnapshot(const QString &target)
    {
        QSignalSpy errors(controller, &Controller::error);
        controller->exportSnapShot(QUrl::fromLocalFile(target).toString());
        return errors.isEmpty() ? QString() : errors.first().first().toString();
    }

private slots:
    void initTestCase()
    {
        controller = Controller::getInstance();
    }

    void init()
    {
        relinked.clear();
        relinkPending.clear();
        synced = reachable = syncRunning = false;
        environment();
    }

    void exportThenImportRestoresTheLibrary()
    {
        makeLibrary();
        const QMap<QString, QByteArray> before = libraryState();
        QTemporaryDir out;
        const QString target = out.filePath("lib.TovrekCloudSnapshot");
        QSignalSpy progress(controller, &Controller::syncStatus);
        QCOMPARE(exportSnapshot(target), QString());
        // Only the snapshot is left beside it; nothing of the staging anywhere.
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"lib.TovrekCloudSnapshot"});
        QVERIFY(uncompressLeftovers().isEmpty());
        const QList<Seen> exported = statuses(progress);
        // Every step ends exactly once.
        for (const char *text : {"Packing Entries", "Packing Firmwares", "Packing Fixtures", "Packing PFs", "Packing GDTFs"}) {
            int ends = 0;
            for (const Seen &s : exported)
                ends += s.text == QLatin1String(text) && s.count == s.total;
            QVERIFY2(ends == 1, text);
        }
        QCOMPARE(countOf(exported, "Packing Entries", 2, 2), 1);
        QCOMPARE(countOf(exported, "Packing Firmwares", 2, 2), 1);
        QCOMPARE(exported.last().text, QStringLiteral("Packing Cloud Snapshot"));
        QCOMPARE(exported.last().count, 1);

        // The library changes, then the snapshot comes back.
        write(data() + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "changed");
        write(data() + "/Tovrek_Firmwares/T/G/2.0/T_G_2.0.TovrekFirmware", "a newer package");
        QFile::remove(data() + "/Tovrek_GDTFs/Share/Maker@Spot@1.gdtf");
        progress.clear();
        QSignalSpy errors(controller, &Controller::error);
        controller->importSnapShot(target);
        QCOMPARE(errors.count(), 0);
        const QMap<QString, QByteArray> after = libraryState();
        QCOMPARE(snapshotPart(after), snapshotPart(before));
        // Whole sub-trees are replaced: files the filters do not take are gone, the
        // local packages and the converted GDTF folders stay.
        QVERIFY(!after.contains("Tovrek_Firmwares/S/F/1.0/fw.MU3"));
        QVERIFY(!after.contains("cloud/notes.txt"));
        QCOMPARE(after.value("Package/Tovrek_Firmwares/L/F/1/L_F_1.TovrekFirmware"), QByteArray("local package"));
        QVERIFY(after.contains("Tovrek_GDTFs/Converted/Maker@Spot@1/description.xml"));
        QVERIFY(uncompressLeftovers().isEmpty());
        QCOMPARE(relinked, QStringList{data() + "/Tovrek_GDTFs/Share"});
        const QList<Seen> imported = statuses(progress);
        QCOMPARE(imported.first().text, QStringLiteral("UnPacking Cloud Snapshot"));
        QCOMPARE(countOf(imported, "UnPacking Firmwares", 2, 2), 1);
        QCOMPARE(countOf(imported, "UnPacking GDTFs", 1, 1), 1);
        // No leftovers of the swap.
        for (const QString &name : QDir(data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            QVERIFY2(!name.contains(".snapshot-"), qPrintable(name));
    }

    // The libraries are read anew after the last unpacking step; the progress shows that
    // work running (count below total) until the GDTF library, the last, has read its
    // files, and only then ends.
    void importShowsTheRereadUntilItEnds()
    {
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("lib.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        QSignalSpy progress(controller, &Controller::syncStatus);
        QSignalSpy errors(controller, &Controller::error);
        controller->importSnapShot(target);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(relinkPending.size(), 1);
        QCoreApplication::processEvents();
        const Seen running = statuses(progress).last();
        QCOMPARE(running.text, QStringLiteral("Reading the library"));
        QVERIFY2(running.count < running.total, qPrintable(QStringLiteral("%1/%2").arg(running.count).arg(running.total)));
        relinkPending.takeFirst()();
        QTRY_COMPARE_WITH_TIMEOUT(statuses(progress).last().count, 1, 60000);
        QCOMPARE(statuses(progress).last().text, QStringLiteral("Reading the library"));
        QCOMPARE(statuses(progress).last().total, 1);
    }

    // The program's own reread of the GDTF library (through the sync worker's link):
    // when another reload was asked for before the import's, that earlier one's end is
    // not the import's; the progress ends with the import's own reload.
    void importEndsWithItsOwnReload()
    {
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("lib.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        // Without the sync modes the worker does not start and asks nothing of the link.
        QSettings(QVSettings::OrganisationName, QVSettings::ApplicationName).remove("firmwarefiles_SyncMode");
        HeldReloadLibrary gdtf;
        auto *downloader = new Downloader(DownloaderTimings{}, CloudEndpoint::injected(QUrl("http://127.0.0.1:9/acct")),
                                          nullptr, &gdtf);
        controller->setDownloader(downloader);
        auto restore = qScopeGuard([&] {
            controller->setDownloader(nullptr);
            delete downloader;
        });
        LibraryEnvironment env;
        env.librariesSynced = [] { return false; };
        env.networkReachable = [] { return false; };
        env.cloudSyncRunning = [] { return false; };
        env.volumes = std::make_shared<FakeStorageVolumes>();
        controller->setLibraryEnvironment(env);

        gdtf.unzipAndReparseGdtf("an earlier reload");
        QSignalSpy progress(controller, &Controller::syncStatus);
        QSignalSpy errors(controller, &Controller::error);
        controller->importSnapShot(target);
        QCOMPARE(errors.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(gdtf.begun.size(), 2, 60000);
        QCOMPARE(gdtf.begun.last(), data() + "/Tovrek_GDTFs/Share");
        gdtf.endNext();
        QCoreApplication::processEvents();
        const Seen running = statuses(progress).last();
        QCOMPARE(running.text, QStringLiteral("Reading the library"));
        QVERIFY2(running.count < running.total, qPrintable(QStringLiteral("%1/%2").arg(running.count).arg(running.total)));
        gdtf.endNext();
        QTRY_COMPARE_WITH_TIMEOUT(statuses(progress).last().count, 1, 60000);
        QCOMPARE(statuses(progress).last().text, QStringLiteral("Reading the library"));
        QCOMPARE(statuses(progress).last().total, 1);
    }

    // A step with no matching file reports (text, 0, 0) once; a snapshot without
    // parts-finder packages removes the local ones on import.
    // The packages imported here lie outside the parts a snapshot replaces ("Package"),
    // their entries in the index files it replaces. An import's entry written before the
    // snapshot import began, or while it runs (between its unpacking and its swap), stays
    // with its package; an entry the snapshot brings for a package imported on the other
    // machine, whose file is not here, is not listed without it.
    // A key the snapshot lists from the cloud (downloaded or only listed there) whose
    // package was imported here keeps its local entry too: the user's own copy never
    // becomes a download, which the next sync could take away with the cloud's.
    void localPackagesKeepTheirEntries_data()
    {
        QTest::addColumn<bool>("whileImporting");
        QTest::addColumn<QString>("exporterSource");  // the keys imported here, in the snapshot's index
        QTest::newRow("imported before the snapshot import") << false << QString();
        QTest::newRow("imported while the snapshot is unpacked") << true << QString();
        QTest::newRow("downloaded on the other machine") << false << "2";
        QTest::newRow("downloaded on the other machine, imported meanwhile") << true << "2";
        QTest::newRow("only in the cloud on the other machine") << false << "1";
        QTest::newRow("deleted on the other machine") << false << "3";
    }
    void localPackagesKeepTheirEntries()
    {
        QFETCH(bool, whileImporting);
        QFETCH(QString, exporterSource);
        makeLibrary();
        // The exporting machine: a downloaded package, and one imported there; the keys
        // imported here listed from the cloud, if they are.
        QJsonObject firmwareEntries{{"S_F_1.0.TovrekFirmware", "/S/F/1.0||0|Tovrek|2|1|0|0|0|0x0101"},
                                    {"O_F_1.TovrekFirmware", "/O/F/1||0|Tovrek|0|1|0|0|0|0x0102"}};
        QJsonObject partsEntries;
        if (!exporterSource.isEmpty()) {
            firmwareEntries.insert("L_F_1.TovrekFirmware", "/L/F/1||0|Tovrek|" + exporterSource + "|1|0|0|0|0x0109");
            partsEntries.insert("R_P_L.TovrekPartsFinder", "/R/P/L||0x0109||" + exporterSource);
        }
        QVERIFY(FileLoader::writeJsonObject(data() + "/cloud/FirmwareEntries.json", {{"firmwarefiles", firmwareEntries}}));
        QVERIFY(FileLoader::writeJsonObject(data() + "/cloud/PartsFinderEntries.json", {{"partsfinderfiles", partsEntries}}));
        QTemporaryDir out;
        const QString target = out.filePath("lib.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        // This machine's own index does not hold what the other machine downloaded: a
        // package downloaded here is never listed as the user's own import.
        firmwareEntries.remove("L_F_1.TovrekFirmware");
        partsEntries.remove("R_P_L.TovrekPartsFinder");
        QVERIFY(FileLoader::writeJsonObject(data() + "/cloud/FirmwareEntries.json", {{"firmwarefiles", firmwareEntries}}));
        QVERIFY(FileLoader::writeJsonObject(data() + "/cloud/PartsFinderEntries.json", {{"partsfinderfiles", partsEntries}}));

        // Here: one firmware and one parts-finder package imported.
        FwToken firmware;
        firmware.key = "L_F_1.TovrekFirmware";
        firmware.path = "/L/F/1";
        firmware.series = "L";
        firmware.fixture = "F";
        firmware.version = "1";
        firmware.manufacturer = "Tovrek";
        firmware.fileSource = Enums::LOCAL;
        firmware.deviceModelID = "0x0103";
        PfToken parts;
        parts.key = "R_P_L.TovrekPartsFinder";
        parts.path = "/R/P/L";
        parts.deviceModelIDs = "0x0104";
        parts.fileSource = Enums::LOCAL;
        write(data() + "/Package/Tovrek_PartsFinders/R/P/L/R_P_L.TovrekPartsFinder", "local parts");
        auto importHere = [&] {
            QCOMPARE(FwFilehandler::getInstance()->addToEntry(firmware.key, firmware), 3);
            QCOMPARE(PfFileHandler::getInstance()->addOrUpdateToEntries(parts.key, parts, QString()), 3);
        };
        QMetaObject::Connection hook;
        if (whileImporting) {
            hook = connect(controller, &Controller::syncStatus, controller,
                           [&](const QString &text, int count, int total) {
                               if (text == "UnPacking GDTFs" && count == total)
                                   importHere();
                           }, Qt::DirectConnection);
        } else {
            importHere();
        }
        QSignalSpy errors(controller, &Controller::error);
        controller->importSnapShot(target);
        disconnect(hook);
        QCOMPARE(errors.count(), 0);

        QJsonObject index;
        QVERIFY(FileLoader::loadJsonObject(data() + "/cloud/FirmwareEntries.json", index));
        const QJsonObject listed = index.value("firmwarefiles").toObject();
        QVERIFY(listed.contains("S_F_1.0.TovrekFirmware"));
        QCOMPARE(FwToken::fromEntry(firmware.key, listed.value(firmware.key).toString()), firmware);
        QVERIFY(!listed.contains("O_F_1.TovrekFirmware"));
        QVERIFY(FileLoader::loadJsonObject(data() + "/cloud/PartsFinderEntries.json", index));
        QCOMPARE(PfToken::fromEntry(parts.key, index.value("partsfinderfiles").toObject().value(parts.key).toString()).fileSource,
                 quint32(Enums::LOCAL));
        QVERIFY(QFile::exists(data() + "/Package/Tovrek_Firmwares/L/F/1/L_F_1.TovrekFirmware"));
        // The libraries read anew list it too.
        QCOMPARE(FwFilehandler::getInstance()->getFwToken(firmware.key).fileSource, Enums::LOCAL);
        QCOMPARE(FwFilehandler::getInstance()->getFwToken("O_F_1.TovrekFirmware").key, QString());
    }

    // This machine's index of a library is there but cannot be read (cut short, a
    // folder in its place) while packages imported here lie in that library: their
    // entries cannot be carried into the snapshot's index, and after the swap the
    // packages would lie there unlisted, the index that listed them gone. The import
    // is refused, naming the index, and changes nothing. With no package of the user's
    // in that library nothing is lost, and the snapshot mends the index.
    void unreadableLiveIndex_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("localPackage");  // below "Package"; empty: none
        QTest::addColumn<bool>("folderInPlace");
        const QString firmware = "Tovrek_Firmwares/L/F/1/L_F_1.TovrekFirmware";
        const QString parts = "Tovrek_PartsFinders/R/P/L/R_P_L.TovrekPartsFinder";
        QTest::newRow("firmware, cut short") << "FirmwareEntries.json" << firmware << false;
        QTest::newRow("firmware, a folder in its place") << "FirmwareEntries.json" << firmware << true;
        QTest::newRow("parts finder, cut short") << "PartsFinderEntries.json" << parts << false;
        QTest::newRow("firmware, no package of the user's") << "FirmwareEntries.json" << QString() << false;
    }
    void unreadableLiveIndex()
    {
        QFETCH(QString, index);
        QFETCH(QString, localPackage);
        QFETCH(bool, folderInPlace);
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("lib.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        QDir(data() + "/Package").removeRecursively();
        if (!localPackage.isEmpty())
            write(data() + "/Package/" + localPackage, "the user's own package");
        const QString live = data() + "/cloud/" + index;
        QVERIFY(QFile::remove(live) || !QFileInfo::exists(live));
        if (folderInPlace)
            QVERIFY(QDir().mkpath(live + "/inside"));
        else
            write(live, "{\"listed\": {\"L_F_1.Tovrek");
        const QMap<QString, QByteArray> before = libraryState();
        QSignalSpy errors(controller, &Controller::error);
        controller->importSnapShot(target);
        QVERIFY(!controller->isSnapshotTaskRunning());
        if (localPackage.isEmpty()) {
            QCOMPARE(errors.count(), 0);
            QJsonObject mended;
            QVERIFY(FileLoader::loadJsonObject(live, mended));
            return;
        }
        QCOMPARE(errors.count(), 1);
        const QString error = errors.at(0).at(0).toString();
        QVERIFY2(error.startsWith("Snapshot import refused: ") && error.contains(index) && error.contains("nothing was changed"),
                 qPrintable(error));
        QCOMPARE(libraryState(), before);
        QCOMPARE(QFileInfo(live).isDir(), folderInPlace);
        QVERIFY(uncompressLeftovers().isEmpty());
    }

    void missingSubTreeIsRemovedOnImport()
    {
        makeLibrary(false);
        QTemporaryDir out;
        const QString target = out.filePath("nopf.TovrekCloudSnapshot");
        QSignalSpy progress(controller, &Controller::syncStatus);
        QCOMPARE(exportSnapshot(target), QString());
        QCOMPARE(countOf(statuses(progress), "Packing PFs", 0, 0), 1);
        int pfSignals = 0;
        for (const Seen &s : statuses(progress))
            pfSignals += s.text == "Packing PFs";
        QCOMPARE(pfSignals, 1);

        write(data() + "/Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder", "parts");
        controller->importSnapShot(target);
        QVERIFY(!QFileInfo::exists(data() + "/Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder"));
        QVERIFY(QFileInfo::exists(data() + "/Tovrek_Fixtures/Spot/1.0/Spot_1.0.TovrekFixture"));
    }

    void lastCloudSyncFollowsSyncStateAndNetwork_data()
    {
        QTest::addColumn<bool>("allSynced");
        QTest::addColumn<bool>("networkUp");
        QTest::addColumn<bool>("written");
        QTest::newRow("synced, network up: left alone") << true << true << false;
        QTest::newRow("synced, network down") << true << false << true;
        QTest::newRow("not synced, network up") << false << true << true;
    }
    void lastCloudSyncFollowsSyncStateAndNetwork()
    {
        QFETCH(bool, allSynced);
        QFETCH(bool, networkUp);
        QFETCH(bool, written);
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("s.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        QSettings settings(QVSettings::OrganisationName, QVSettings::ApplicationName);
        settings.setValue("Data/LastCloudSync", "No Sync Data");
        synced = allSynced;
        reachable = networkUp;
        QSignalSpy changed(controller, &Controller::cloudSyncChanged);
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-2);
        controller->importSnapShot(target);
        settings.sync();
        const QString stored = QSettings(QVSettings::OrganisationName, QVSettings::ApplicationName)
                                   .value("Data/LastCloudSync").toString();
        QCOMPARE(changed.count(), written ? 1 : 0);
        if (written) {
            const QDateTime when = QDateTime::fromString(stored, Qt::TextDate);
            QVERIFY2(when.isValid(), qPrintable(stored));
            QVERIFY(when.secsTo(start) <= 0 || qAbs(when.secsTo(start)) <= 3);
        } else {
            QCOMPARE(stored, QStringLiteral("No Sync Data"));
        }
    }

    void stagingAndDestinations_data()
    {
        QTest::addColumn<QString>("given");     // relative to a fresh folder; "@data" = the data folder
        QTest::addColumn<QString>("expected");  // the file that must appear
        QTest::newRow("name without extension") << "lib" << "lib.TovrekCloudSnapshot";
        QTest::newRow("beside an existing folder lib") << "lib.TovrekCloudSnapshot" << "lib.TovrekCloudSnapshot";
        QTest::newRow("bare extension") << ".TovrekCloudSnapshot" << ".TovrekCloudSnapshot";
        QTest::newRow("inside the data folder") << "@data/cloud/mine.TovrekCloudSnapshot"
                                                << "@data/cloud/mine.TovrekCloudSnapshot";
    }
    void stagingAndDestinations()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        makeLibrary();
        QTemporaryDir out;
        // A folder named like the snapshot without extension is the user's own.
        write(out.filePath("lib/keep.txt"), "user data");
        write(out.filePath("keep.doc"), "user document");
        auto place = [&](QString p) { return p.startsWith("@data") ? p.replace("@data", data()) : out.filePath(p); };
        QCOMPARE(exportSnapshot(place(given)), QString());
        const QString file = place(expected);
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(read(out.filePath("lib/keep.txt")), QByteArray("user data"));
        QCOMPARE(read(out.filePath("keep.doc")), QByteArray("user document"));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 given.startsWith("@data") ? 2 : 3);
        QVERIFY(uncompressLeftovers().isEmpty());
        // The snapshot never holds itself, and comes back whole.
        const QMap<QString, QByteArray> before = snapshotPart(libraryState());
        controller->importSnapShot(file);
        QMap<QString, QByteArray> after = snapshotPart(libraryState());
        after.remove("cloud/mine.TovrekCloudSnapshot");
        QMap<QString, QByteArray> expectedState = before;
        expectedState.remove("cloud/mine.TovrekCloudSnapshot");
        QCOMPARE(after, expectedState);
        QCOMPARE(read(out.filePath("lib/keep.txt")), QByteArray("user data"));
    }

    void badSnapshotsChangeNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("corrupt body") << "corrupt";
        QTest::newRow("foreign container") << "foreign";
        QTest::newRow("not a container") << "garbage";
        QTest::newRow("climbs out") << "crafted";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("huge declared size") << "huge";
        QTest::newRow("index that cannot be read") << "index";
    }
    void badSnapshotsChangeNothing()
    {
        QFETCH(QString, kind);
        makeLibrary();
        QTemporaryDir out;
        const QString good = out.filePath("good.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(good), QString());
        QByteArray bytes = read(good);
        const QString bad = out.filePath("bad.TovrekCloudSnapshot");
        auto record = [](const QString &path, const QByteArray &body) {
            QByteArray r;
            QDataStream s(&r, QIODevice::WriteOnly);
            s << path << qCompress(body);
            return r;
        };
        if (kind == "truncated")
            bytes.truncate(bytes.size() - 7);
        else if (kind == "corrupt")
            bytes[bytes.size() - 5] = char(bytes[bytes.size() - 5] ^ 0x5a);
        else if (kind == "foreign")
            bytes = record("/S_F_1.0.xml", "<descriptor/>") + record("/fw.MU3", "firmware");
        else if (kind == "garbage")
            bytes = QByteArray(4096, '\x7f');
        else if (kind == "crafted")
            bytes = record("/cloud/FirmwareEntries.json", "{}") + record("/cloud/../../../evil.json", "{}");
        else if (kind == "empty")
            bytes.clear();
        else if (kind == "index")  // whole as a container, but the library would lose its index
            // not a raw string: moc reads the braces of one as code, and the test
            // functions after this one were never found
            bytes = record("/cloud/FirmwareEntries.json", "{\"firmwarefiles\":{\"S_F_1.0.Tovrek")
                + record("/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "package");
        else if (kind == "huge") {
            QByteArray body = qCompress(QByteArray("x"));
            body[0] = '\x7f'; // declares about 2 GB
            QByteArray r;
            QDataStream s(&r, QIODevice::WriteOnly);
            s << QString("/cloud/FirmwareEntries.json") << body;
            bytes = r;
        }
        if (kind != "missing")
            write(bad, bytes);
        // Another snapshot survives from the export above: the library shows it must
        // not be touched either.
        const QMap<QString, QByteArray> before = libraryState();
        if (kind == "huge")
            environment([] { return quint64(1) << 30; });
        QSignalSpy errors(controller, &Controller::error);
        controller->importSnapShot(QUrl::fromLocalFile(bad).toString());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(libraryState(), before);
        QVERIFY(!QFileInfo::exists(out.filePath("evil.json")));
        QVERIFY(!QFileInfo::exists(data() + "/evil.json"));
        QVERIFY(uncompressLeftovers().isEmpty());
        QVERIFY(relinked.isEmpty());
        QVERIFY(!controller->isSnapshotTaskRunning());
    }

    // An import the process did not finish (the window closed while it ran), ended at
    // each point of its swap: the next import, even one refused at once, first makes
    // the library whole: the old library throughout, or the new one when every part
    // was in, never a mix of both, never a part missing and no set-aside part thrown
    // away.
    void interruptedImportLeavesAWholeLibrary_data()
    {
        QTest::addColumn<int>("swapped");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("new parts built, none swapped") << 0 << false;
        QTest::newRow("first part set aside, its new one not in") << 0 << true;
        QTest::newRow("two parts swapped") << 2 << false;
        QTest::newRow("two parts swapped, the third set aside") << 2 << true;
        QTest::newRow("last part set aside") << 4 << true;
        QTest::newRow("every part swapped, old ones not yet removed") << 5 << false;
    }
    void interruptedImportLeavesAWholeLibrary()
    {
        QFETCH(int, swapped);
        QFETCH(bool, setAside);
        makeLibrary();
        const QMap<QString, QByteArray> before = libraryState();
        const QMap<QString, QByteArray> imported = interruptedImport(swapped, setAside);
        QTemporaryDir out;
        const QString bad = out.filePath("bad.TovrekCloudSnapshot");
        write(bad, QByteArray(4096, '\x7f'));
        QSignalSpy errors(controller, &Controller::error);
        controller->importSnapShot(QUrl::fromLocalFile(bad).toString());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(libraryState(), swapped == int(LibrarySnapshot::steps().size()) ? imported : before);
        QCOMPARE(swapLeftovers(), QStringList());
        QVERIFY(uncompressLeftovers().isEmpty());
    }

    // A swap that fails part-way puts the old parts back. When that fails too (the data
    // folder stops taking renames in the middle of the swap), the user is told the
    // library may be incomplete and where the old folders wait; none of them is lost,
    // and the next start puts them back.
    void aFailedSwapSaysWhatWasPutBack_data()
    {
        QTest::addColumn<QString>("locked");  // below the data folder, empty for the data folder itself
        QTest::addColumn<int>("after");       // parts swapped in before it is locked
        QTest::addColumn<int>("keptAside");   // old parts that cannot be put back
        QTest::newRow("last part refused, the others put back") << "Tovrek_GDTFs" << 4 << 0;
        QTest::newRow("data folder locked after the first part") << QString() << 1 << 1;
        QTest::newRow("data folder locked after three parts") << QString() << 3 << 3;
    }
    void aFailedSwapSaysWhatWasPutBack()
    {
        QFETCH(QString, locked);
        QFETCH(int, after);
        QFETCH(int, keptAside);
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("lib.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        // The library changes after the snapshot: the old parts differ from the new ones.
        write(data() + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "changed");
        write(data() + "/cloud/FixtureEntries.json", R"({"fixturefiles":{},"Last-Modified":"later"})");
        const QMap<QString, QByteArray> before = libraryState();

        const QString lockedPath = locked.isEmpty() ? data() : data() + "/" + locked;
        bool lockTaken = false;
        int swapped = 0;
        LibrarySnapshot snapshot([](const QString &, int, int) {});
        snapshot.partSwapped = [&](const QString &) {
            if (++swapped == after)
                lockTaken = TestEnvironment::setFolderWritable(lockedPath, false);
        };
        const LibrarySnapshot::Outcome outcome = snapshot.importFrom(target);
        if (lockTaken)
            QVERIFY(TestEnvironment::setFolderWritable(lockedPath, true));
        else
            QSKIP("renames in the folder cannot be stopped here");

        QVERIFY(!outcome.ok);
        const auto &steps = LibrarySnapshot::steps();
        if (keptAside == 0) {
            QCOMPARE(outcome.error,
                     QStringLiteral("Snapshot import failed: the library could not be replaced; nothing was changed"));
            QCOMPARE(libraryState(), before);
        } else {
            QVERIFY2(outcome.error.contains("the library may be incomplete"), qPrintable(outcome.error));
            QVERIFY2(!outcome.error.contains("nothing was changed"), qPrintable(outcome.error));
            for (int i = 0; i < int(steps.size()); ++i) {
                const QString aside = data() + "/" + QLatin1String(steps[size_t(i)].subTree) + ".snapshot-retired";
                QCOMPARE(outcome.error.contains(QDir::toNativeSeparators(aside)), i < keptAside);
            }
            // Every old file is in its place or in its part's folder kept aside.
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                QString path = data() + "/" + it.key();
                for (int i = 0; i < keptAside; ++i) {
                    const QString sub = QLatin1String(steps[size_t(i)].subTree);
                    if (it.key().startsWith(sub + "/"))
                        path = data() + "/" + sub + ".snapshot-retired" + it.key().mid(sub.size());
                }
                QVERIFY2(QFileInfo::exists(path), qPrintable(path));
                QCOMPARE(read(path), it.value());
            }
        }
        // The next start makes the library whole: the old one, nothing of the swap left.
        LibrarySnapshot::settleInterruptedImport();
        QCOMPARE(libraryState(), before);
        QCOMPARE(swapLeftovers(), QStringList());
    }

    void oneSnapshotTaskAtATime()
    {
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("a.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        // The import's pool task is held inside its free-space question.
        QSemaphore entered, release;
        environment([&] {
            entered.release();
            release.acquire();
            return quint64(1) << 40;
        });
        QSignalSpy errors(controller, &Controller::error);
        controller->importAll(QUrl::fromLocalFile(target).toString());
        QVERIFY(entered.tryAcquire(1, 30000));
        QVERIFY(controller->isSnapshotTaskRunning());
        controller->exportSnapShot(out.filePath("b.TovrekCloudSnapshot"));
        controller->importSnapShot(target);
        release.release();
        QVERIFY(controller->waitForSnapshotTasks(60000));
        QTRY_COMPARE(errors.count(), 2);
        QVERIFY(!QFileInfo::exists(out.filePath("b.TovrekCloudSnapshot")));
        QVERIFY(!controller->isSnapshotTaskRunning());

        // An import during a cloud sync run is refused and changes nothing.
        environment();
        syncRunning = true;
        write(data() + "/Tovrek_Firmwares/extra.TovrekFirmware", "x");
        const QMap<QString, QByteArray> before = libraryState();
        errors.clear();
        controller->importSnapShot(target);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(libraryState(), before);
        // An export may run meanwhile.
        QCOMPARE(exportSnapshot(out.filePath("c.TovrekCloudSnapshot")), QString());

        // A task without a path ends before it takes the slot.
        syncRunning = false;
        controller->exportAll(QString());
        controller->importAll(QString());
        QVERIFY(controller->waitForSnapshotTasks(60000));
        QVERIFY(!controller->isSnapshotTaskRunning());
        QCOMPARE(exportSnapshot(out.filePath("d.TovrekCloudSnapshot")), QString());
        QVERIFY(QFileInfo::exists(out.filePath("d.TovrekCloudSnapshot")));
    }

    // Closing the program while a snapshot import runs: the close waits for it, within
    // its bound, so the library is the whole old one or the whole imported one; a task
    // that outlasts the bound is named in the log, and it had changed nothing yet.
    void closeWaitsForASnapshotImport()
    {
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("a.TovrekCloudSnapshot");
        QCOMPARE(exportSnapshot(target), QString());
        const QMap<QString, QByteArray> imported = snapshotPart(libraryState());
        write(data() + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "changed");
        const QMap<QString, QByteArray> before = libraryState();
        // The import's pool task is held inside its free-space question.
        QSemaphore entered, release;
        environment([&] {
            entered.release();
            release.acquire();
            return quint64(1) << 40;
        });
        TestLog::start();
        qint64 mark = TestLog::mark();
        QSignalSpy errors(controller, &Controller::error);
        controller->importAll(QUrl::fromLocalFile(target).toString());
        QVERIFY(entered.tryAcquire(1, 30000));
        // A close whose bound ends first returns, says so, and the library is untouched.
        ProgramClose(controller, nullptr, 100).finish();
        QVERIFY2(TestLog::since(mark).contains("Closing: the library snapshot task did not end in time"),
                 TestLog::since(mark).constData());
        QVERIFY(controller->isSnapshotTaskRunning());
        QCOMPARE(libraryState(), before);
        // A close with room to wait: the task, let go while the close waits, ends whole.
        mark = TestLog::mark();
        QTimer::singleShot(0, controller, [&release] { release.release(); });
        ProgramClose(controller, nullptr, 120000).finish();
        QVERIFY(!controller->isSnapshotTaskRunning());
        QVERIFY2(!TestLog::since(mark).contains("did not end in time"), TestLog::since(mark).constData());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(snapshotPart(libraryState()), imported);
        QCOMPARE(swapLeftovers(), QStringList());
        environment();
    }

    // Closing the program while a snapshot export runs: the close waits for it, and the
    // file the user had under that name is replaced by a whole snapshot, never a cut one.
    void closeWaitsForASnapshotExport()
    {
        makeLibrary();
        const QMap<QString, QByteArray> library = snapshotPart(libraryState());
        QTemporaryDir out;
        const QString target = out.filePath("a.TovrekCloudSnapshot");
        write(target, "the snapshot the user had");
        TestLog::start();
        const qint64 mark = TestLog::mark();
        QSignalSpy errors(controller, &Controller::error);
        controller->exportAll(QUrl::fromLocalFile(target).toString());
        ProgramClose(controller, nullptr, 120000).finish();
        QVERIFY(!controller->isSnapshotTaskRunning());
        QVERIFY2(!TestLog::since(mark).contains("did not end in time"), TestLog::since(mark).constData());
        QCOMPARE(errors.count(), 0);
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"a.TovrekCloudSnapshot"});
        // What is there now is a whole snapshot of the library.
        write(data() + "/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "changed");
        controller->importSnapShot(target);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(snapshotPart(libraryState()), library);
    }

    void exportWithoutRoomLeavesNoFile()
    {
        makeLibrary();
        QTemporaryDir out;
        const QString target = out.filePath("missing folder/x.TovrekCloudSnapshot");
        QVERIFY(!exportSnapshot(target).isEmpty());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(uncompressLeftovers().isEmpty());
        // An earlier snapshot of that name stays whole when a pack fails.
        const QString earlier = out.filePath("earlier.TovrekCloudSnapshot");
        write(earlier, "earlier snapshot");
        if (!TestEnvironment::setFolderWritable(out.path(), false))
            QSKIP("writes into the folder cannot be stopped here");
        const QString message = exportSnapshot(earlier);
        QVERIFY(TestEnvironment::setFolderWritable(out.path(), true));
        QVERIFY(!message.isEmpty());
        QCOMPARE(read(earlier), QByteArray("earlier snapshot"));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"earlier.TovrekCloudSnapshot"});
    }

    void gdtfExportReportsPercentsThenEnd()
    {
        makeLibrary();
        for (int i = 2; i <= 4; ++i)
            write(data() + QString("/Tovrek_GDTFs/Share/Maker@Spot@%1.gdtf").arg(i), QByteArray(100 * i, 'g'));
        write(data() + "/Tovrek_GDTFs/Share/readme.txt", "not a gdtf");
        QTemporaryDir out;
        write(out.filePath("gdtf/Maker@Spot@2.gdtf"), "older copy");
        QSignalSpy percents(controller, &Controller::filesExportedMessage);
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        controller->exportGDTFAll(QUrl::fromLocalFile(out.filePath("gdtf")).toString());
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        QList<int> seen;
        for (const QList<QVariant> &args : percents) {
            seen.append(args.at(0).toInt());
            QCOMPARE(args.at(1).toString(), QStringLiteral("Exporting All GDTF Files"));
        }
        QCOMPARE(seen, (QList<int>{0, 25, 50, 75}));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(done[0][0].toBool(), true);
        QCOMPARE(read(out.filePath("gdtf/Maker@Spot@2.gdtf")), QByteArray(200, 'g'));
        QVERIFY(!QFileInfo::exists(out.filePath("gdtf/readme.txt")));
        QCOMPARE(QDir(out.filePath("gdtf")).entryList(QDir::Files | QDir::Hidden).size(), 4);
    }

    // Closing the program while all GDTF files are being exported into the user's folder:
    // the process ends right after the close, which would cut the export where it stands
    // (a partial save file beside its target, the files after it never written). The
    // close lets it finish; its end still reaches the pages.
    void closeWaitsForAnExportOfAllGdtfFiles()
    {
        makeLibrary();
        for (int i = 2; i <= 9; ++i)
            write(data() + QString("/Tovrek_GDTFs/Share/Maker@Spot@%1.gdtf").arg(i), QByteArray(4096 * i, 'g'));
        QTemporaryDir out;
        TestLog::start();
        const qint64 mark = TestLog::mark();
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        controller->exportGDTFAll(QUrl::fromLocalFile(out.filePath("gdtf")).toString());
        QVERIFY(controller->gdtfExportRunning());
        ProgramClose(controller, nullptr, 120000).finish();
        QVERIFY(!controller->gdtfExportRunning());
        QVERIFY2(!TestLog::since(mark).contains("did not end in time"), TestLog::since(mark).constData());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done[0][0].toBool(), true);
        QCOMPARE(errors.count(), 0);
        const QStringList shared =
            QDir(data() + "/Tovrek_GDTFs/Share").entryList({"*.gdtf"}, QDir::Files, QDir::Name);
        QCOMPARE(QDir(out.filePath("gdtf")).entryList(QDir::Files | QDir::Hidden, QDir::Name), shared);
        for (int i = 2; i <= 9; ++i)
            QCOMPARE(read(out.filePath(QString("gdtf/Maker@Spot@%1.gdtf").arg(i))), QByteArray(4096 * i, 'g'));
    }

    // The process ends right after a confirmed close. A snapshot export, or an export
    // of all GDTF files, still copying into the user's folder when the close's wait is
    // over is stopped as failed: its hidden temporary file goes at once, even while the
    // copy is held in a write (the process would end there), no further file is
    // written, and the user's files in that folder stay as they were. Its end still
    // reaches the pages, as a failure.
    void closeStopsALibraryExportItCutsOff_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("library snapshot") << true;
        QTest::newRow("all GDTF files") << false;
    }
    void closeStopsALibraryExportItCutsOff()
    {
        QFETCH(bool, snapshot);
        makeLibrary();
        for (int i = 2; i <= 9; ++i)
            write(data() + QString("/Tovrek_GDTFs/Share/Maker@Spot@%1.gdtf").arg(i), QByteArray(4096 * i, 'g'));
        QTemporaryDir out;
        const QString folder = snapshot ? out.path() : out.filePath("gdtf");
        const QString mine = snapshot ? "a.TovrekCloudSnapshot" : "Maker@Spot@2.gdtf";
        write(folder + "/" + mine, "the user's earlier copy");
        // The copy is held after its first chunk until the close has given up.
        HeldExportCopy copy(controller, &Controller::waitForSnapshotTasks);
        const auto inFolder = [&] {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                          QDir::Name);
        };
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        if (snapshot)
            controller->exportAll(QUrl::fromLocalFile(out.filePath("a.TovrekCloudSnapshot")).toString());
        else
            controller->exportGDTFAll(QUrl::fromLocalFile(folder).toString());
        QVERIFY(copy.held());
        const QStringList writing = inFolder();
        QCOMPARE(writing.size(), 2);
        QVERIFY2(writing.first().startsWith(".") && writing.first().endsWith(".part"), qPrintable(writing.first()));

        TestLog::start();
        const qint64 mark = TestLog::mark();
        ProgramClose(controller, nullptr, 1).finish();
        QVERIFY2(TestLog::since(mark).contains("export copy(ies) stopped as failed"), TestLog::since(mark).constData());
        // Gone while the copy is still held where the close cut it.
        QCOMPARE(inFolder(), QStringList{mine});
        copy.release();
        QVERIFY(controller->waitForSnapshotTasks(60000));
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isSnapshotTaskRunning() && !controller->gdtfExportRunning(), 60000);
        QCOMPARE(inFolder(), QStringList{mine});
        QCOMPARE(read(folder + "/" + mine), QByteArray("the user's earlier copy"));
        QCOMPARE(errors.count(), 1);
        if (!snapshot) {
            QCOMPARE(done.count(), 1);
            QCOMPARE(done[0][0].toBool(), false);
        }
        QVERIFY(uncompressLeftovers().isEmpty());
    }

    // An export of all GDTF files runs from its start until its end is announced; a
    // second one asked meanwhile is refused and announces no end of its own.
    void gdtfExportRunsUntilItsEndIsAnnounced()
    {
        makeLibrary();
        QTemporaryDir out;
        QSignalSpy changes(controller, &Controller::gdtfExportRunningChanged);
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        QList<bool> runningAtEnd;
        auto watch = connect(controller, &Controller::allFilesExported, this,
                             [&runningAtEnd, this] { runningAtEnd.append(controller->gdtfExportRunning()); });
        QVERIFY(!controller->gdtfExportRunning());
        controller->exportGDTFAll(QUrl::fromLocalFile(out.filePath("gdtf")).toString());
        QVERIFY(controller->gdtfExportRunning());
        controller->exportGDTFAll(QUrl::fromLocalFile(out.filePath("second")).toString());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("The GDTF export is already running."));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        disconnect(watch);
        QCOMPARE(runningAtEnd, QList<bool>{false});
        QVERIFY(!controller->gdtfExportRunning());
        QCOMPARE(changes.count(), 2);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!QFileInfo::exists(out.filePath("second")));
    }

    // Nothing to export is no success: the user is told, and no empty folder is made.
    void gdtfExportWithoutFilesSaysSo_data()
    {
        QTest::addColumn<bool>("shareFolder");
        QTest::newRow("empty share folder") << true;
        QTest::newRow("no share folder") << false;
    }
    void gdtfExportWithoutFilesSaysSo()
    {
        QFETCH(bool, shareFolder);
        makeLibrary();
        const QString share = data() + "/Tovrek_GDTFs/Share";
        QVERIFY(QDir(share).removeRecursively());
        if (shareFolder) {
            QVERIFY(QDir().mkpath(share));
            write(share + "/readme.txt", "not a gdtf");
        }
        QTemporaryDir out;
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        controller->exportGDTFAll(out.filePath("gdtf"));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("No GDTF files to export."));
        QCOMPARE(done[0][0].toBool(), false);
        QVERIFY(!QFileInfo::exists(out.filePath("gdtf")));
    }

    // A relative folder would be made wherever the program runs: refused, nothing written.
    void gdtfExportRefusesARelativeFolder()
    {
        makeLibrary();
        QTemporaryDir work;
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        controller->exportGDTFAll("gdtf");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        const QStringList left = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QDir::setCurrent(cwd);
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(left, QStringList());
        QCOMPARE(done[0][0].toBool(), false);
    }

    // The file that could not be written is named; the files after it still go.
    void gdtfExportReportsFailedCopies()
    {
        makeLibrary();
        write(data() + "/Tovrek_GDTFs/Share/Maker@Wash@2.gdtf", "gdtf two");
        QTemporaryDir out;
        // A folder where a file should go cannot be replaced by it.
        QVERIFY(QDir().mkpath(out.filePath("gdtf/Maker@Spot@1.gdtf")));
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        controller->exportGDTFAll(out.filePath("gdtf"));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("1 of 2 GDTF files could not be exported: Maker@Spot@1.gdtf."));
        QCOMPARE(done[0][0].toBool(), false);
        QCOMPARE(read(out.filePath("gdtf/Maker@Wash@2.gdtf")), QByteArray("gdtf two"));
    }

    // Every file refused: the message names the first ten and counts the rest.
    void gdtfExportNamesAtMostTenFailures()
    {
        makeLibrary();
        QTemporaryDir out;
        QStringList names{"Maker@Spot@1.gdtf"};
        for (int i = 10; i < 22; ++i)
            names.append(QStringLiteral("Maker@Beam@%1.gdtf").arg(i));
        for (const QString &name : std::as_const(names)) {
            write(data() + "/Tovrek_GDTFs/Share/" + name, "gdtf");
            QVERIFY(QDir().mkpath(out.filePath("gdtf/" + name)));
        }
        QSignalSpy done(controller, &Controller::allFilesExported);
        QSignalSpy errors(controller, &Controller::error);
        controller->exportGDTFAll(out.filePath("gdtf"));
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        QTRY_COMPARE(errors.count(), 1);
        const QString text = errors[0][0].toString();
        QVERIFY2(text.startsWith(QStringLiteral("13 of 13 GDTF files could not be exported: ")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(" and 3 more.")), qPrintable(text));
        int named = 0;
        for (const QString &name : std::as_const(names))
            named += text.contains(name) ? 1 : 0;
        QCOMPARE(named, 10);
    }

    void defaultGdtfFolder_data()
    {
        QTest::addColumn<QList<StorageVolumes::Volume>>("volumes");
        QTest::addColumn<QString>("expected");
        const QString fallback = "/pd/MALightingTechnology/gma3_library/fixturetypes/gdtf";
        StorageVolumes::Volume root = FakeStorageVolumes::stick("/");
        root.isRoot = true;
        StorageVolumes::Volume readOnly = FakeStorageVolumes::stick("/media/u/RO");
        readOnly.readOnly = true;
        StorageVolumes::Volume notReady = FakeStorageVolumes::stick("/media/u/NR");
        notReady.ready = false;
        const StorageVolumes::Volume home = FakeStorageVolumes::stick("/home/u/mnt");
        QTest::newRow("system drive only") << QList<StorageVolumes::Volume>{root} << fallback;
        QTest::newRow("read-only, not ready, not below /media")
            << QList<StorageVolumes::Volume>{root, readOnly, notReady, home} << fallback;
        QTest::newRow("one stick") << QList<StorageVolumes::Volume>{root, FakeStorageVolumes::stick("/media/u/A")}
                                   << "/media/u/A/grandMA3/gma3_library/fixturetypes/gdtf";
        QTest::newRow("last stick wins")
            << QList<StorageVolumes::Volume>{FakeStorageVolumes::stick("/media/u/A"),
                                             FakeStorageVolumes::stick("/run/media/u/B/"), readOnly}
            << "/run/media/u/B/grandMA3/gma3_library/fixturetypes/gdtf";
    }
    void defaultGdtfFolder()
    {
        QFETCH(QList<StorageVolumes::Volume>, volumes);
        QFETCH(QString, expected);
        QCOMPARE(StorageVolumes::consoleLibraryFolder(volumes, "/pd"), expected);
    }

    void defaultPathIsAUrlOnlyWhenTheFolderExists()
    {
        auto volumes = std::make_shared<FakeStorageVolumes>();
        environment({}, volumes);
        const QString folder = qEnvironmentVariable("ProgramData") + "/MALightingTechnology/gma3_library/fixturetypes/gdtf";
        QDir(folder).removeRecursively();
        QCOMPARE(controller->getDefaultPath(), QString());
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(controller->getDefaultPath(), QUrl::fromLocalFile(folder).toString());
        QVERIFY(controller->getDefaultPath().startsWith("file:///"));
        // A stick without the console's folder gives nothing.
        volumes->volumes = {FakeStorageVolumes::stick("/media/nobody/NOSTICK")};
        QCOMPARE(controller->getDefaultPath(), QString());
    }

    void copyFilteredFilesStaysInsideTheDataFolder()
    {
        QTemporaryDir outside;
        write(outside.filePath("victim/keep.txt"), "keep");
        QSignalSpy progress(controller, &Controller::syncStatus);
        QVERIFY(!controller->copyFilteredFiles(data() + "/cloud", outside.filePath("victim"), {"*.json"}, "Packing Entries"));
        QCOMPARE(read(outside.filePath("victim/keep.txt")), QByteArray("keep"));
        QCOMPARE(progress.count(), 1);
    }
};

} // namespace tst_LibrarySnapshot

using tst_LibrarySnapshot::TestLibrarySnapshot;
QTEST_MAIN(TestLibrarySnapshot)
#include "tst_LibrarySnapshot.moc"
