#include <QtTest>

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickWidget>
#include <QSettings>

#include <functional>

#include "BlobEmulator.h"
#include "GdtfBuilder.h"
#include "gdtf/GDTF_TableModel.h"
#include "gdtf/GdtfLibrary.h"
#include "hub/RDM_Configuration.h"
#include "standalone/RDM_SelectTableModel.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_USB_Communication.h"
#include "hub/RDM_Controller.h"
#include "communication/ConnectionSettings.h"
#include "communication/DfuModel.h"
#include "communication/NetworkChecker.h"
#include "main/AppInitializer.h"
#include "main/Controller.h"
#include "main/ProgramComposition.h"
#include "library/models/FWSeriesModel.h"
#include "library/models/FirmwareListSources.h"
#include "cloud/CloudCredential.h"
#include "cloud/Downloader.h"
#include "cloud/DownloaderPrivate.h"
#include "library/FwFilehandler.h"
#include "library/FwToken.h"
#include "utility/LibraryPaths.h"
#include "library/ParseXML.h"
#include "library/PartsFinderController.h"
#include "library/PfFileHandler.h"
#include "library/TfFilehandler.h"

// The program as `main` composes it (ProgramComposition::compose, then the context
// properties QML sees), with the blob emulator as its cloud and the isolated data
// folder as its folders; nothing else is replaced. One cloud sync brings a firmware
// package, a fixture file and a GDTF file, and the pages' sources show them; a GDTF
// archive the user put into the library's User folder before the start is unpacked
// and listed; a GDTF file the cloud list drops is unloaded from the library.
//
// Elsewhere the tests hand doubles to these objects at their seams; the table in
// `composedSeams` (seam, double used elsewhere, real object checked here) shows that
// the composed program passes the real object at each. It runs last: one of its rows
// reads what the start and the sync gave the GDTF library.

namespace {
const QString Container = QStringLiteral("orbanis");

QByteArray listDocument(const QString &listKey, const QJsonObject &entries, const QJsonValue &mapping = QJsonValue())
{
    QJsonObject root{{listKey, entries}, {"Last-Modified", "Sat, 12 Dec 2026 10:00:00 GMT"}};
    if (!mapping.isUndefined() && !mapping.isNull())
        root.insert("parametermappingfile", mapping);
    return QJsonDocument(root).toJson();
}

// A fixture type with one DMX mode of two channels, known to RDM as model `model`.
QByteArray gdtfDescription(const QString &typeName, const QString &model)
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
               "<FixtureType Name=\"%1\" Manufacturer=\"Maker\"><Wheels/>"
               "<Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes>"
               "<DMXMode Name=\"Standard\" Description=\"Standard text\" Geometry=\"Base\"><DMXChannels>"
               "<DMXChannel Offset=\"1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dimmer 1\" OriginalAttribute=\"Dimmer\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "<DMXChannel Offset=\"2\" InitialFunction=\"Base_Gobo.Gobo.Gobo 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Gobo1\"><ChannelFunction Name=\"Gobo 1\" OriginalAttribute=\"Gobo1\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "</DMXChannels></DMXMode></DMXModes>"
               "<Protocols><FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"%2\"/></Protocols></FixtureType></GDTF>")
        .arg(typeName, model)
        .toUtf8();
}

QByteArray gdtfArchive(const QString &typeName, const QString &model)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gdtf"));
    if (!GdtfBuilder().description(gdtfDescription(typeName, model)).write(path))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList seriesNames(const QList<Series> &tree)
{
    QStringList names;
    for (const Series &series : tree)
        for (const SeriesFixture &fixture : series.fixtures)
            names << series.name + QLatin1Char('/') + fixture.name;
    return names;
}
} // namespace

class TestProgramComposition : public QObject
{
    Q_OBJECT

    BlobEmulator m_emulator;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<AppInitializer> m_initializer;
    std::unique_ptr<QQuickWidget> m_splash;
    QObject m_utils;
    std::optional<ProgramComposition> m_objects;
    QStringList m_statuses;
    QStringList m_errors;

    bool syncComplete() const { return m_statuses.contains(QStringLiteral("Synchronization Complete -1/-1")); }
    // A sync asked for while a run is under way (the program's own, started by the
    // network coming up) follows that run: the run that answers the request is the one
    // that starts after it (statuses cleared at the request).
    bool askedSyncComplete() const
    {
        const qsizetype start = m_statuses.indexOf(QStringLiteral("Checking for Updates... -1/-1"));
        return start >= 0 && m_statuses.indexOf(QStringLiteral("Synchronization Complete -1/-1"), start) > start;
    }

    void putManifest()
    {
        const QString xml =
            QStringLiteral("<Quarvo><Revision Version=\"2.1.0\" SoftwareDownloadUrl=\"https://example.invalid/get\" "
                           "FirmwareEntries_v220Url=\"%1/lists/FirmwareEntries.json\" "
                           "FixtureEntriesUrl=\"%1/lists/FixtureEntries.json\" "
                           "GDTFEntriesUrl=\"%1/lists/GDTFEntries.json\" "
                           "PartsFinderEntriesUrl=\"%1/lists/PartsFinderEntries.json\" "
                           "FirmwareBasePath=\"Firmwares\" FixtureBasePath=\"Fixtures\" "
                           "PartsFinderBasePath=\"PartsFinders\" GDTFBasePath=\"GDTFs\"/></Quarvo>")
                .arg(m_emulator.endpoint().containerUrl().toString());
        QVERIFY(m_emulator.putBlob(Container, "Quarvo.xml", xml.toUtf8()));
    }

    // Which range the library lists a fixture under, and where.
    struct Place
    {
        int range = -1;
        int fixture = -1;
        int version = -1;
    };
    Place placeOf(const QString &range, const QString &fixture) const
    {
        const GdtfLibrary::Library &library = m_objects->gdtfLibrary->library();
        Place place;
        place.range = int(library.keys().indexOf(range));
        if (place.range < 0)
            return place;
        place.fixture = int(library.value(range).fixtureNames.indexOf(fixture));
        place.version = place.fixture < 0 ? -1 : 0;
        return place;
    }
    RDM_SelectTableModel *selectTable() const
    {
        return m_objects->rdm->getRDMConfiguration()->selectTableModel();
    }

private slots:
    void initTestCase()
    {
        QString whyNot;
        QVERIFY2(m_emulator.start(&whyNot), qPrintable(QStringLiteral("blob emulator: ") + whyNot));
        QVERIFY(m_emulator.setPublicRead(Container));
        // The program syncs only where it sees a network; the emulator is on loopback,
        // but the program's own checker is asked.
        if (!NetworkChecker::instance()->reachability())
            QSKIP("no network adapter is up: the program does not sync here");

        // Both sync modes chosen: the worker starts with the program.
        QSettings settings(QStringLiteral("Pellam"), QStringLiteral("Kordane"));
        settings.setValue(QStringLiteral("firmwarefiles_SyncMode"), QStringLiteral("Auto-Download All"));
        settings.setValue(QStringLiteral("partsfinderfiles_SyncMode"), QStringLiteral("Auto-Download All"));
        settings.sync();

        // The cloud: one firmware package, one fixture file with its mapping file, one
        // GDTF file, no parts-finder package.
        putManifest();
        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.0.TovrekFirmware",
                                                                   "/S/F/1.0|note|0|Tovrek|1|0|0|0|0|0x0101"}})));
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json",
                                   listDocument("fixturefiles", {{"T_1.0.TovrekFixture", "/S/T|1|0x0102|0|0|0"}},
                                                "Map.xml|1")));
        QVERIFY(m_emulator.putBlob(Container, "lists/GDTFEntries.json",
                                   listDocument("gdtffiles", {{"Maker@Wash_Zoom@2.0.gdtf", "/any|1"}})));
        QVERIFY(m_emulator.putBlob(Container, "lists/PartsFinderEntries.json", listDocument("partsfinderfiles", {})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware", "fw 1.0"));
        QVERIFY(m_emulator.putBlob(Container, "Fixtures/S/T/T_1.0.TovrekFixture", "fixture"));
        QVERIFY(m_emulator.putBlob(Container, "Fixtures/Map.xml", "<map/>"));
        const QByteArray wash = gdtfArchive(QStringLiteral("Wash"), QStringLiteral("0xB4"));
        QVERIFY(!wash.isEmpty());
        QVERIFY(m_emulator.putBlob(Container, "GDTFs/Maker@Wash_Zoom@2.0.gdtf", wash));

        // The start-up steps of `main` before the composition, in its order.
        m_engine = new QQmlApplicationEngine(this);
        m_initializer = std::make_unique<AppInitializer>(qobject_cast<QGuiApplication *>(QCoreApplication::instance()),
                                                         m_engine, [] { return false; });
        m_initializer->registerQmlTypes();
        m_initializer->createAppDataFolder();
        // A GDTF archive the user placed in the library's User folder before the start.
        QVERIFY(GdtfBuilder()
                    .description(gdtfDescription(QStringLiteral("Spot"), QStringLiteral("0xA3")))
                    .write(GdtfLibrary::userFolder() + QStringLiteral("/Maker@Beam_Spot@1.2.gdtf")));
        m_splash = std::make_unique<QQuickWidget>();

        m_objects = ProgramComposition::compose(m_emulator.endpoint());
        connect(m_objects->downloader, &Downloader::syncStatus, this,
                [this](const QString &text, int count, int total) {
                    m_statuses << QStringLiteral("%1 %2/%3").arg(text).arg(count).arg(total);
                });
        connect(m_objects->downloader, &Downloader::error, this, [this](const QString &text) { m_errors << text; });
        m_initializer->setContextProperties(m_engine->rootContext(), *m_objects, m_splash.get(), &m_utils);
    }

    void cleanupTestCase()
    {
        // The program's objects live until the process ends, as in the program; the
        // worker is stopped so that no run is cut by the emulator going away.
        if (m_objects)
            m_objects->downloader->stopSync();
    }

    // The archive in the User folder is unpacked and listed at the start.
    void userArchiveListedAtStart()
    {
        QTRY_VERIFY_WITH_TIMEOUT(placeOf(QStringLiteral("Beam"), QStringLiteral("Beam Spot")).fixture >= 0, 120000);
        QVERIFY(QFileInfo::exists(GdtfLibrary::convertedFolder() + QStringLiteral("/Maker@Beam_Spot@1.2/description.xml")));
        QVERIFY(m_objects->gdtfLibrary->isLoaded());
    }

    // One sync: the firmware page, the GDTF page and the fixture-file list show what it
    // brought.
    void syncReachesThePages()
    {
        QTRY_VERIFY_WITH_TIMEOUT(syncComplete() || !m_errors.isEmpty(), 180000);
        QCOMPARE(m_errors, QStringList());
        QVERIFY2(syncComplete(), qPrintable(m_statuses.join(QLatin1Char('\n'))));

        // The firmware page's series model, built as the page builds it.
        QTRY_VERIFY(seriesNames(m_objects->controller->seriesList()).contains(QStringLiteral("S/F")));
        FWSeriesModel firmwareSeries;
        firmwareSeries.refreshSeriesView();
        QCOMPARE(firmwareSeries.rowCount(), 1);
        QCOMPARE(firmwareSeries.data(firmwareSeries.index(0), FWSeriesModel::SeriesNameRole).toString(), QStringLiteral("S"));
        QCOMPARE(m_objects->controller->fwFilesCount(), 1);

        // The fixture-file entry (its series is the first word of the fixture's name).
        QTRY_VERIFY(seriesNames(FirmwareListSources::fixtureFiles()()).contains(QStringLiteral("T/T")));
        QVERIFY(QFileInfo::exists(LibraryPaths::dataFolder() + QStringLiteral("/Tovrek_Fixtures/S/T/T_1.0.TovrekFixture")));

        // The GDTF page: the synced fixture beside the user's one, and its modes.
        QTRY_VERIFY(placeOf(QStringLiteral("Wash"), QStringLiteral("Wash Zoom")).fixture >= 0);
        QTRY_COMPARE(m_objects->gdtfLibrary->pendingWork(), 0);
        QVERIFY(placeOf(QStringLiteral("Beam"), QStringLiteral("Beam Spot")).fixture >= 0);
        // The page reads the library through the selection table.
        QTRY_VERIFY(selectTable()->fixtureList().contains(QStringLiteral("Wash")));
        const Place wash = placeOf(QStringLiteral("Wash"), QStringLiteral("Wash Zoom"));
        selectTable()->setCurrentIndex(wash.range, wash.fixture, wash.version);
        QTRY_COMPARE(selectTable()->selectedFixture(), QStringLiteral("Wash Zoom"));
        GDTF_TableModel *modes = selectTable()->dmxTableModel();
        QVERIFY(modes);
        QTRY_COMPARE(modes->rowCount(), 1);
        QCOMPARE(modes->data(modes->index(0, 0), GDTF_TableModel::ParameterValueRole).toString(), QStringLiteral("Standard"));
        QCOMPARE(modes->data(modes->index(0, 1), GDTF_TableModel::ParameterValueRole).toInt(), 2);
        QVERIFY(QFileInfo::exists(GdtfLibrary::shareFolder() + QStringLiteral("/Maker@Wash_Zoom@2.0.gdtf")));
    }

    // The relink after a snapshot import (the controller's reparse) reaches the same
    // library: a shared file whose unpacked folder went missing is unpacked again.
    void snapshotRelinkReachesTheLibrary()
    {
        const QString wash = GdtfLibrary::convertedFolder() + QStringLiteral("/Maker@Wash_Zoom@2.0");
        QVERIFY(QFileInfo::exists(wash + QStringLiteral("/description.xml")));
        QVERIFY(QDir(wash).removeRecursively());
        m_objects->controller->reparseAll();
        QTRY_VERIFY(QFileInfo::exists(wash + QStringLiteral("/description.xml")));
        QTRY_COMPARE(m_objects->gdtfLibrary->pendingWork(), 0);
        QVERIFY(placeOf(QStringLiteral("Wash"), QStringLiteral("Wash Zoom")).fixture >= 0);
    }

    // The cloud list drops the GDTF file: the next sync removes it and the library
    // unloads it; the user's own file stays.
    void droppedGdtfFileUnloaded()
    {
        QVERIFY(placeOf(QStringLiteral("Wash"), QStringLiteral("Wash Zoom")).fixture >= 0);
        QVERIFY(m_emulator.putBlob(Container, "lists/GDTFEntries.json", listDocument("gdtffiles", {})));
        m_statuses.clear();
        m_objects->downloader->forceNewSync();
        QTRY_VERIFY_WITH_TIMEOUT(askedSyncComplete() || !m_errors.isEmpty(), 180000);
        QCOMPARE(m_errors, QStringList());
        QTRY_VERIFY_WITH_TIMEOUT(placeOf(QStringLiteral("Wash"), QStringLiteral("Wash Zoom")).fixture < 0, 120000);
        QTRY_VERIFY_WITH_TIMEOUT(!selectTable()->fixtureList().contains(QStringLiteral("Wash")), 120000);
        QVERIFY(!QFileInfo::exists(GdtfLibrary::shareFolder() + QStringLiteral("/Maker@Wash_Zoom@2.0.gdtf")));
        QVERIFY(placeOf(QStringLiteral("Beam"), QStringLiteral("Beam Spot")).fixture >= 0);
        // The firmware package is untouched by the GDTF removal.
        QCOMPARE(m_objects->controller->fwFilesCount(), 1);
    }

    // The cloud replaces a package by a newer version in the firmware and fixture-file
    // libraries and adds one to the parts finder, while the user has added a firmware
    // package of their own: after the next sync each library holds the cloud's new
    // packages, recorded as downloaded, and not the replaced ones; the user's package,
    // its file and entry stay; the mapping file the cloud still lists stays; every
    // package the run set out to fetch was counted as brought in.
    void removalAndUpdateReachTheLibraries()
    {
        const QString data = LibraryPaths::dataFolder();
        const QString local = LibraryPaths::localRoot(LibraryPaths::Library::Firmware)
                              + QStringLiteral("/S/L/1.0/S_L_1.0.TovrekFirmware");
        QVERIFY(QDir().mkpath(QFileInfo(local).path()));
        {
            QFile file(local);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write("mine"), 4);
        }
        FwToken mine = FwToken::fromEntry(QStringLiteral("S_L_1.0.TovrekFirmware"),
                                          QStringLiteral("/S/L/1.0|note|0|Tovrek|0|0|0|0|0|0x0103"));
        mine.fileSource = Enums::LOCAL;
        QStringList refused;
        QCOMPARE(m_objects->firmwareFiles->addAllToEntries({{QStringLiteral("S_L_1.0.TovrekFirmware"), mine}}, &refused),
                 int(FwFilehandler::Written));
        QCOMPARE(refused, QStringList());

        QVERIFY(m_emulator.putBlob(Container, "lists/FirmwareEntries.json",
                                   listDocument("firmwarefiles", {{"S_F_1.1.TovrekFirmware",
                                                                   "/S/F/1.1|note|0|Tovrek|1|0|0|0|0|0x0101"}})));
        QVERIFY(m_emulator.putBlob(Container, "Firmwares/S/F/1.1/S_F_1.1.TovrekFirmware", "fw 1.1"));
        QVERIFY(m_emulator.putBlob(Container, "lists/FixtureEntries.json",
                                   listDocument("fixturefiles", {{"T_1.1.TovrekFixture", "/S/T|1|0x0102|0|0|0"}},
                                                "Map.xml|1")));
        QVERIFY(m_emulator.putBlob(Container, "Fixtures/S/T/T_1.1.TovrekFixture", "fixture 1.1"));
        QVERIFY(m_emulator.putBlob(Container, "lists/PartsFinderEntries.json",
                                   listDocument("partsfinderfiles", {{"R_P_C.TovrekPartsFinder", "/R/P/C|author|0x0101|bin|1"}})));
        QVERIFY(m_emulator.putBlob(Container, "PartsFinders/R/P/C/R_P_C.TovrekPartsFinder", "pf"));
        m_statuses.clear();
        m_objects->downloader->forceNewSync();
        QTRY_VERIFY_WITH_TIMEOUT(askedSyncComplete() || !m_errors.isEmpty(), 180000);
        QCOMPARE(m_errors, QStringList());
        QVERIFY(m_statuses.contains(QStringLiteral("FIRMWARE 1/1")));
        QVERIFY(m_statuses.contains(QStringLiteral("FIXTURE 1/1")));

        const auto bytes = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<absent>");
        };
        const auto list = [](LibraryPaths::Library library, const QString &key) {
            QFile file(LibraryPaths::indexFile(library));
            if (!file.open(QIODevice::ReadOnly))
                return QJsonObject();
            return QJsonDocument::fromJson(file.readAll()).object().value(key).toObject();
        };
        // Firmware: the newer version in, the replaced one gone, the user's own kept.
        QCOMPARE(bytes(data + QStringLiteral("/Tovrek_Firmwares/S/F/1.1/S_F_1.1.TovrekFirmware")), QByteArray("fw 1.1"));
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/Tovrek_Firmwares/S/F/1.0/S_F_1.0.TovrekFirmware")));
        QCOMPARE(bytes(local), QByteArray("mine"));
        const QJsonObject firmware = list(LibraryPaths::Library::Firmware, QStringLiteral("firmwarefiles"));
        QCOMPARE(firmware.keys(), (QStringList{"S_F_1.1.TovrekFirmware", "S_L_1.0.TovrekFirmware"}));
        QCOMPARE(firmware.value("S_F_1.1.TovrekFirmware").toString().section('|', 4, 4), QString::number(Enums::DOWNLOADED));
        QCOMPARE(firmware.value("S_L_1.0.TovrekFirmware").toString().section('|', 4, 4), QString::number(Enums::LOCAL));
        QTRY_COMPARE(m_objects->controller->fwFilesCount(), 2);
        QTRY_VERIFY(seriesNames(m_objects->controller->seriesList()).contains(QStringLiteral("S/L")));
        // Fixture files: the same, the mapping file kept.
        QCOMPARE(bytes(data + QStringLiteral("/Tovrek_Fixtures/S/T/T_1.1.TovrekFixture")), QByteArray("fixture 1.1"));
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/Tovrek_Fixtures/S/T/T_1.0.TovrekFixture")));
        QCOMPARE(bytes(data + QStringLiteral("/Tovrek_Fixtures/Map.xml")), QByteArray("<map/>"));
        const QJsonObject fixtures = list(LibraryPaths::Library::Fixture, QStringLiteral("fixturefiles"));
        QCOMPARE(fixtures.keys(), QStringList{"T_1.1.TovrekFixture"});
        QCOMPARE(fixtures.value("T_1.1.TovrekFixture").toString().section('|', 1, 1), QString::number(Enums::DOWNLOADED));
        // Parts finder: the new package in.
        QCOMPARE(bytes(data + QStringLiteral("/Tovrek_PartsFinders/R/P/C/R_P_C.TovrekPartsFinder")), QByteArray("pf"));
        const QJsonObject parts = list(LibraryPaths::Library::PartsFinder, QStringLiteral("partsfinderfiles"));
        QCOMPARE(parts.value("R_P_C.TovrekPartsFinder").toString().section('|', 4, 4), QString::number(Enums::DOWNLOADED));
    }

    // Where tests elsewhere hand in a double, the composed program passes the real object.
    void composedSeams()
    {
        struct Seam
        {
            const char *seam;
            const char *doubleElsewhere;
            std::function<bool(const ProgramComposition &)> realHere;
        };
        const Seam seams[] = {
            {"cloud sync worker: GDTF library link", "RecordingGdtfLibrary (tst_Downloader, tst_DownloaderRun)",
             [](const ProgramComposition &o) {
                 GdtfLibraryLink *link = o.downloader->worker()->gdtfLibrary();
                 return link == GdtfLibrary::instance() && link == o.gdtfLibrary
                        && qobject_cast<GdtfLibrary *>(link) != nullptr;
             }},
            {"controller: cloud download object", "none: the controller built its own, with a log-only GDTF link",
             [](const ProgramComposition &o) {
                 return o.controller == Controller::getInstance() && o.controller->downloader() == o.downloader
                        && o.downloader->parent() == o.controller;
             }},
            {"controller: snapshot relink (LibraryEnvironment::relinkGdtf)",
             "recorded relink functions (tst_LibrarySnapshot, tst_ControllerExport)",
             // The controller's own relink goes to the link of its sync worker (and reaches
             // the library: snapshotRelinkReachesTheLibrary).
             [](const ProgramComposition &o) { return o.controller->downloader()->worker()->gdtfLibrary() == o.gdtfLibrary; }},
            {"cloud endpoint of the sync and of the account document", "CloudEndpoint::injected (every cloud test)",
             [this](const ProgramComposition &o) {
                 return o.endpoint.serviceUrl() == m_emulator.endpoint().serviceUrl()
                        && m_emulator.endpoint().contains(o.credential->documentUrl());
             }},
            {"network checker", "NetworkChecker over FakeReachability (tst_Downloader, tst_DownloaderRun)",
             [](const ProgramComposition &o) { return o.network == NetworkChecker::instance(); }},
            {"RDM configuration: transports", "scripted transports and simulated buses (RDM and page tests)",
             [](const ProgramComposition &o) {
                 RDM_Configuration *hub = o.rdm->getRDMConfiguration();
                 return o.rdm == RDM_Controller::instance()
                        && dynamic_cast<RDM_USB_Communication *>(hub->getUSBCommunication()) != nullptr
                        && dynamic_cast<RDM_ARTNET_Communication *>(hub->getETHCommunication()) != nullptr;
             }},
            {"GDTF page and stand-alone selection table: GDTF library", "a library loaded by hand (tst_GdtfPage)",
             // The table the GDTF page reads lists what the start and the sync gave the library.
             [](const ProgramComposition &o) {
                 const QStringList ranges = o.rdm->getRDMConfiguration()->selectTableModel()->fixtureList();
                 return ranges.contains(QStringLiteral("Beam")) && ranges == o.gdtfLibrary->fixtureList();
             }},
            {"QML context objects", "Stub*.qml stand-ins (tests/qml/stubs)",
             [this](const ProgramComposition &o) {
                 const QList<QPair<const char *, QObject *>> expected{
                     {"Settings", o.settings},
                     {"Controller", o.controller},
                     {"PF_Controller", o.partsFinder},
                     {"syncWithCloud", o.downloader},
                     {"FwFilehandler", o.firmwareFiles},
                     {"TfFilehandler", o.fixtureFiles},
                     {"pfFilehandler", o.partsFinderFiles},
                     {"XMLParse", o.xmlParser},
                     {"DfuModel", o.dfu},
                     {"RDM_ControllerObj", o.rdm},
                     {"RDM_ConfigureObj", o.rdm->getRDMConfiguration()},
                 };
                 QQmlContext *root = m_engine->rootContext();
                 for (const auto &[name, object] : expected)
                     if (!object || root->contextProperty(QLatin1String(name)).value<QObject *>() != object)
                         return false;
                 return true;
             }},
        };
        QStringList failed;
        for (const Seam &seam : seams)
            if (!seam.realHere(*m_objects))
                failed << QStringLiteral("%1 (elsewhere: %2)").arg(QLatin1String(seam.seam), QLatin1String(seam.doubleElsewhere));
        QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestProgramComposition)
#include "tst_ProgramComposition.moc"
