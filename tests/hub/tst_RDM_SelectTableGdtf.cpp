#include <QtTest>

#include <QThreadPool>
#include <QUrl>
#include <QXmlStreamReader>

#include "GdtfBuilder.h"
#include "gdtf/GDTF_TableModel.h"
#include "gdtf/GdtfDescriptionReader.h"
#include "gdtf/GdtfLibrary.h"
#include "standalone/RDM_SelectTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "RdmRecordBuilder.h"
#include "StandAloneEditorFixtures.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "standalone/RDM_CreateTableModel.h"

// The fixture selection table's GDTF side: the viewer the GDTF page binds to through
// the table, the channel reading of scene-editor fixtures, the viewer reading with
// its link, and the mode descriptions of the information popup.
namespace {
constexpr qint64 kGdtfUid = 0x545200000200LL;

// Two modes; "Extended" (or the name given) has a 16-bit channel at offsets 3 and 4.
QByteArray twoModes(const QString &typeName, const QString &model, const QString &second = QStringLiteral("Extended"))
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GDTF DataVersion=\"1.1\">"
               "<FixtureType Name=\"%1\" Manufacturer=\"Maker\"><Wheels>"
               "<Wheel Name=\"Colour\"><Slot Name=\"White\" Color=\"0.3127,0.3290,100\"/>"
               "<Slot Name=\"Red\" Color=\"0.64,0.33,21.26\" MediaFileName=\"red\"/></Wheel></Wheels>"
               "<Geometries><Geometry Name=\"Base\"/></Geometries><DMXModes>"
               "<DMXMode Name=\"Basic\" Description=\"Basic text\" Geometry=\"Base\"><DMXChannels>"
               "<DMXChannel Offset=\"1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dimmer 1\" OriginalAttribute=\"Dimmer\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "</DMXChannels></DMXMode>"
               "<DMXMode Name=\"%3\" Description=\"Extended text\" Geometry=\"Base\"><DMXChannels>"
               "<DMXChannel Offset=\"1\" InitialFunction=\"Base_Dimmer.Dimmer.Dimmer 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Dimmer\"><ChannelFunction Name=\"Dimmer 1\" OriginalAttribute=\"Dimmer\" "
               "DMXFrom=\"0/1\" Default=\"0/1\"/></LogicalChannel></DMXChannel>"
               "<DMXChannel Offset=\"3,4\" InitialFunction=\"Base_Pan.Pan.Pan 1\" Geometry=\"Base\">"
               "<LogicalChannel Attribute=\"Pan\"><ChannelFunction Name=\"Pan 1\" OriginalAttribute=\"Pan\" "
               "DMXFrom=\"0/2\" Default=\"0/2\"><ChannelSet Name=\"Left\" DMXFrom=\"0/2\"/>"
               "<ChannelSet Name=\"Right\" DMXFrom=\"32768/2\"/></ChannelFunction></LogicalChannel></DMXChannel>"
               "</DMXChannels></DMXMode></DMXModes>"
               "<Protocols><FTRDM ManufacturerID=\"0x7FF4\" DeviceModelID=\"%2\"/></Protocols></FixtureType></GDTF>")
        .arg(typeName, model, second)
        .toUtf8();
}

// The personality descriptions name the description's modes ("Extended mode" is
// the mode EXTENDED); the information popup's names carry the channel counts.
RDM_ConfigParameters fixture(qint64 uid, quint16 model, quint8 personality,
                             const QStringList &descriptions = {QStringLiteral("Basic"), QStringLiteral("Extended mode")})
{
    RDM_ConfigParameters r = RdmRecordBuilder(uid, 0).modes(personality, descriptions, {1, 16});
    r.deviceModelId.setRead(model);
    return r;
}
} // namespace

class TestRDM_SelectTableGdtf : public QObject
{
    Q_OBJECT

    static void writeArchive(const QString &name, const QByteArray &xml)
    {
        GdtfBuilder builder;
        builder.description(xml)
            .file("thumbnail.png", GdtfBuilder::picture())
            .file("wheels/red.png", GdtfBuilder::picture(16, 16));
        QString error;
        QVERIFY2(builder.write(GdtfLibrary::userFolder() + "/" + name, &error), qPrintable(error));
    }

    static bool settled(GdtfLibrary &library)
    {
        QCoreApplication::sendPostedEvents(&library);
        return QTest::qWaitFor([&] { return library.pendingWork() == 0; }, 20000);
    }

    // A library with "Maker@Spot@1" (model 0xA3) imported, and a table over it.
    struct Rig
    {
        GdtfLibrary library;
        RDM_SelectTableModel table{nullptr, nullptr};
        Rig() { table.setGdtfLibrary(&library); }
    };

    static QString spotFolder() { return GdtfLibrary::convertedFolder() + QStringLiteral("/Maker@Spot@1"); }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        QDir(GdtfLibrary::gdtfFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(GdtfLibrary::userFolder()));
        QVERIFY(QDir().mkpath(GdtfLibrary::shareFolder()));
        writeArchive(QStringLiteral("Maker@Spot@1.gdtf"), twoModes(QStringLiteral("Spot"), QStringLiteral("0xA3")));
    }

    // The GDTF page binds to the table: every viewer property and signal reaches it.
    void viewerThroughTheTable()
    {
        Rig rig;
        QSignalSpy wheels(&rig.table, &RDM_SelectTableModel::selectedWheelsChanged);
        QSignalSpy ranges(&rig.table, &RDM_SelectTableModel::fixtureListChanged);
        QSignalSpy progress(&rig.table, &RDM_SelectTableModel::syncStatus);
        QSignalSpy count(&rig.table, &RDM_SelectTableModel::gdtfFilesCountChanged);
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(count.size(), 1);
        QCOMPARE(rig.table.gdtfFilesCount(), 1);
        QVERIFY(!ranges.isEmpty());
        QCOMPARE(rig.table.dmxTableModel(), rig.library.dmxTableModel());

        rig.table.setCurrentIndex(0, 0, 0);
        QVERIFY(wheels.size() >= 2);
        QCOMPARE(rig.table.fixtureList(), QStringList{"Spot"});
        QCOMPARE(rig.table.seriesList(), QStringList{"Spot"});
        QCOMPARE(rig.table.versionList(), QStringList{"1"});
        QCOMPARE(rig.table.selectedRange(), QString("Spot"));
        QCOMPARE(rig.table.selectedFixture(), QString("Spot"));
        QCOMPARE(rig.table.selectedFileVersion(), QString("1"));
        QCOMPARE(rig.table.selectedDevModel(), QString("0x00A3"));
        QCOMPARE(rig.table.selectedTopImage(), QUrl::fromLocalFile(spotFolder() + "/thumbnail.png").toString());
        QCOMPARE(rig.table.wheelsName(), QStringList{"Colour"});
        QCOMPARE(rig.table.wheelSlotsName(0), QStringList({"White", "Red"}));
        QCOMPARE(rig.table.wheelSlotsColor(0), QStringList({"#ffffff", "#ff0000"}));
        QCOMPARE(rig.table.wheelSlotsImage(0),
                 QStringList({QString(), QUrl::fromLocalFile(spotFolder() + "/wheels/red.png").toString()}));
        QCOMPARE(rig.table.dmxTableModel()->rowCount(), 2);

        // The search box of the page goes through the table too.
        rig.table.performSearchFilterOperation(QStringLiteral("zzz"));
        QVERIFY(rig.table.fixtureList().isEmpty());
        QCOMPARE(rig.table.dmxTableModel()->rowCount(), 0);
        rig.table.performSearchFilterOperation(QStringLiteral("sP"));
        QCOMPARE(rig.table.fixtureList(), QStringList{"Spot"});

        QSignalSpy status(&rig.table, &RDM_SelectTableModel::gdtfDownloadSts);
        rig.table.setCurrentIndex(0, 4, 0);
        rig.table.exportGDTF(QStringLiteral("file:///nowhere"));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QString("GDTF File Export Failed"));
    }

    // Each announcement of the library reaches the pages through the table's signal,
    // once, also when the library is set again; a library that was replaced is heard
    // no more.
    void libraryAnnouncementsReachTheTableOnce_data()
    {
        QTest::addColumn<QByteArray>("librarySignal");
        QTest::addColumn<QByteArray>("tableSignal");
        for (const char *same : {"gdtfFilesCountChanged()", "fwTopImageChanged()", "gdtfReadComplete()",
                                 "prepareGDTFViews()", "fixtureIndexChanged()", "seriesIndexChanged()",
                                 "versionIndexChanged()", "fixtureListChanged()", "seriesListChanged()",
                                 "versionListChanged()", "selectedRangeChanged()", "selectedFixtureChanged()",
                                 "selectedFileVersionChanged()", "selectedDevModChanged()",
                                 "selectedTopImageChanged()", "selectedBotImageChanged()", "selectedWheelsChanged()"})
            QTest::newRow(same) << QByteArray(same) << QByteArray(same);
        QTest::newRow("refusedFilesChanged()") << QByteArray("refusedFilesChanged()")
                                               << QByteArray("refusedGdtfFilesChanged()");
    }

    void libraryAnnouncementsReachTheTableOnce()
    {
        QFETCH(QByteArray, librarySignal);
        QFETCH(QByteArray, tableSignal);
        GdtfLibrary library;
        GdtfLibrary other;
        RDM_SelectTableModel table(nullptr, nullptr);
        const auto emitOn = [&](GdtfLibrary &from) {
            const int at = from.metaObject()->indexOfSignal(librarySignal.constData());
            QVERIFY(at >= 0);
            QVERIFY(from.metaObject()->method(at).invoke(&from, Qt::DirectConnection));
        };
        const int own = table.metaObject()->indexOfSignal(tableSignal.constData());
        QVERIFY(own >= 0);
        QSignalSpy heard(&table, table.metaObject()->method(own));

        table.setGdtfLibrary(&library);
        table.setGdtfLibrary(&library);
        emitOn(library);
        QCOMPARE(heard.size(), 1);

        table.setGdtfLibrary(&other);
        emitOn(library);
        QCOMPARE(heard.size(), 1);
        emitOn(other);
        QCOMPARE(heard.size(), 2);
    }

    void withoutALibraryEverythingIsEmpty()
    {
        RDM_SelectTableModel table(nullptr, nullptr);
        QVERIFY(table.fixtureList().isEmpty());
        QVERIFY(table.wheelSlotsName(0).isEmpty());
        QVERIFY(!table.dmxTableModel());
        QVERIFY(!table.unzipGDTF(QStringLiteral("Maker@Spot@1.gdtf"), GdtfLibrary::userFolder()));
        QSignalSpy status(&table, &RDM_SelectTableModel::gdtfDownloadSts);
        table.exportGDTF(QStringLiteral("/tmp"));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toString(), QString("GDTF File Export Failed"));
    }

    // The scene jobs read a fixture's current mode from its linked description.
    void extractGdtfDmxFillsTheEditorFixture()
    {
        Rig rig;
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        QSignalSpy count(&rig.table, &RDM_SelectTableModel::selectionCountChanged);
        RDM_ConfigParameters linked = fixture(kGdtfUid, 0xA3, 2);
        rig.library.linkRecord(linked, true);
        QCOMPARE(linked.gdtfLink.value.gdtfFolder, spotFolder());
        rig.table.setEditorContent({linked, fixture(kGdtfUid + 1, 0x1F04, 1)}, {});  // the second has no description
        QCOMPARE(rig.table.selectionCount(), 2);
        QCOMPARE(count.size(), 1);

        rig.table.ExtractGDTFDMX(0);
        rig.table.ExtractGDTFDMX(1);
        rig.table.ExtractGDTFDMX(2);   // outside: nothing
        rig.table.ExtractGDTFDMX(-1);
        const QList<RDM_ConfigParameters> editor = rig.table.editorFixtures();
        QCOMPARE(editor.size(), 2);
        const GdtfLinkInfo &area = editor.at(0).gdtfLink.value;
        QCOMPARE(area.gdtfAvailable, quint8(1));
        QCOMPARE(area.gdtfFolder, spotFolder());
        QCOMPARE(area.modeGeometry, QString("Base"));
        // Channel 1, a gap copy at 2, Pan coarse at 3 and its fine copy at 4.
        QCOMPARE(area.channels.size(), 4);
        QCOMPARE(area.channels.at(2).channelName, QString("Pan"));
        QCOMPARE(area.fineChannels.value(2), 3);
        QCOMPARE(editor.at(1).gdtfLink.value, GdtfLinkInfo());

        // A personality that names no description clears what was read before.
        RDM_ConfigParameters invalid = editor.at(0);
        invalid.personality.value.current = 7;
        RDM_SelectTableModel::readGdtfArea(invalid);
        QCOMPARE(invalid.gdtfLink.value.gdtfAvailable, quint8(0));
        QVERIFY(invalid.gdtfLink.value.channels.isEmpty());
        QCOMPARE(invalid.gdtfLink.value.gdtfFolder, spotFolder());
    }

    // A fixture ticked into the scene editor before its description arrived, and whose
    // description is then unloaded: the scene jobs work with the link its row has now,
    // not with the one it had when it was ticked (nor with channels read from a
    // description that is gone).
    void aTickedFixtureFollowsItsLink()
    {
        Rig rig;
        RDM_ConfigParameters r = StandAloneEditorFixtures::fixture(kGdtfUid);
        r.deviceModelId.setRead(0x1F04);
        r.personality.value.descriptions = {QStringLiteral("Basic"), QStringLiteral("Extended mode")};
        rig.table.onNewFixtureParametersReceived(r);
        QCOMPARE(rig.table.rowCount(), 1);
        rig.table.valueChanged(0, 0, true);
        QVERIFY(StandAloneEditorFixtures::settleLanes(rig.table));
        QCOMPARE(rig.table.editorFixtures().size(), 1);
        QCOMPARE(rig.table.editorFixtures().at(0).gdtfLink.value.gdtfFolder, QString());

        writeArchive(QStringLiteral("Maker@Wash@1.gdtf"), twoModes(QStringLiteral("Wash"), QStringLiteral("0x1F04")));
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        const QString wash = GdtfLibrary::convertedFolder() + QStringLiteral("/Maker@Wash@1");
        QCOMPARE(rig.table.record(0).gdtfLink.value.gdtfFolder, wash);
        QCOMPARE(rig.table.editorFixtures().at(0).gdtfLink.value.gdtfFolder, wash);
        rig.table.ExtractGDTFDMX(0);
        QCOMPARE(rig.table.editorFixtures().at(0).gdtfLink.value.gdtfAvailable, quint8(1));

        rig.table.unloadFile(QStringLiteral("Maker@Wash@1"));
        QVERIFY(settled(rig.library));
        QCOMPARE(rig.table.record(0).gdtfLink.value.gdtfFolder, QString());
        QCOMPARE(rig.table.editorFixtures().at(0).gdtfLink.value, GdtfLinkInfo());
    }

    // Pool threads read channels while the GUI thread reads views: each reading keeps
    // its own geometry maps, so neither sees the other's (checked under the sanitizers).
    void extractOnPoolThreadsBesideTheViewer()
    {
        Rig rig;
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        QList<RDM_ConfigParameters> editorRows;
        for (int i = 0; i < 8; ++i) {
            RDM_ConfigParameters f = fixture(kGdtfUid + i, 0xA3, 2);
            rig.library.linkRecord(f, true);
            editorRows.append(f);
        }
        rig.table.setEditorContent(editorRows, {});
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (int round = 0; round < 5; ++round) {
            for (int row = 0; row < 8; ++row)
                pool.start([&rig, row] { rig.table.ExtractGDTFDMX(row); });
            gdtfModelViewStruct view;
            view.name = QStringLiteral("Maker@Spot@1");
            rig.table.ExtractGDTF_View(&view, true, false);
            QCOMPARE(view.modeNames, QStringList({"Basic", "Extended"}));
        }
        QVERIFY(pool.waitForDone(60000));
        for (const RDM_ConfigParameters &f : rig.table.editorFixtures())
            QCOMPARE(f.gdtfLink.value.channels.size(), 4);
    }

    // A rig of one model: the fixtures in one mode of one description share a single
    // reading of it, also when pool threads read them at once, so what they hold does
    // not grow with their number. Another mode is a reading of its own; a description
    // unpacked anew or removed is read anew.
    void fixturesInOneModeShareOneReading()
    {
        Rig rig;
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        constexpr int kFixtures = 50;
        QList<RDM_ConfigParameters> editorRows;
        for (int i = 0; i < kFixtures; ++i) {
            // Spelled as fixtures spell it: the same mode either way.
            RDM_ConfigParameters f = fixture(kGdtfUid + i, 0xA3, 2,
                                             {QStringLiteral("Basic"), i % 2 ? QStringLiteral("EXTENDED MODE")
                                                                              : QStringLiteral("Extended mode")});
            rig.library.linkRecord(f, true);
            editorRows.append(f);
        }
        RDM_ConfigParameters basic = fixture(kGdtfUid + kFixtures, 0xA3, 1);
        rig.library.linkRecord(basic, true);
        editorRows.append(basic);
        rig.table.setEditorContent(editorRows, {});

        const qint64 before = GdtfDescriptionReader::dmxModeReadings();
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (int row = 0; row < kFixtures; ++row)
            pool.start([&rig, row] { rig.table.ExtractGDTFDMX(row); });
        QVERIFY(pool.waitForDone(60000));
        QCOMPARE(GdtfDescriptionReader::dmxModeReadings() - before, 1);
        QList<RDM_ConfigParameters> editor = rig.table.editorFixtures();
        const GdtfLinkInfo first = editor.at(0).gdtfLink.value;
        QCOMPARE(first.channels.size(), 4);
        QCOMPARE(first.fineChannels.value(2), 3);
        for (int row = 1; row < kFixtures; ++row) {
            const GdtfLinkInfo &area = editor.at(row).gdtfLink.value;
            QCOMPARE(area, first);
            QCOMPARE(area.channels.constData(), first.channels.constData());  // one copy between them
        }

        rig.table.ExtractGDTFDMX(kFixtures);
        QCOMPARE(GdtfDescriptionReader::dmxModeReadings() - before, 2);
        QCOMPARE(rig.table.editorFixtures().at(kFixtures).gdtfLink.value.channels.size(), 1);
        // The show loading and the scene jobs read through the same path.
        RDM_ConfigParameters again = editorRows.at(7);
        RDM_SelectTableModel::readGdtfArea(again);
        QCOMPARE(GdtfDescriptionReader::dmxModeReadings() - before, 2);
        QCOMPARE(again.gdtfLink.value, first);

        // The archive changes: its folder is unpacked anew, and what the fixtures
        // read next is what it holds now (the mode is gone from it).
        writeArchive(QStringLiteral("Maker@Spot@1.gdtf"),
                     twoModes(QStringLiteral("Spot"), QStringLiteral("0xA3"), QStringLiteral("Other")));
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        rig.table.ExtractGDTFDMX(0);
        rig.table.ExtractGDTFDMX(1);
        QCOMPARE(GdtfDescriptionReader::dmxModeReadings() - before, 3);
        editor = rig.table.editorFixtures();
        QCOMPARE(editor.at(0).gdtfLink.value.gdtfAvailable, quint8(0));
        QVERIFY(editor.at(1).gdtfLink.value.channels.isEmpty());
        QCOMPARE(editor.at(2).gdtfLink.value, first);  // not read again: kept as read

        RDM_ConfigParameters kept = basic;
        RDM_SelectTableModel::readGdtfArea(kept);
        RDM_SelectTableModel::readGdtfArea(kept);
        QCOMPARE(GdtfDescriptionReader::dmxModeReadings() - before, 4);
        QCOMPARE(kept.gdtfLink.value.channels.size(), 1);

        // Removed from the library: nothing read from it is kept for its fixtures (a
        // record that still names the folder, whose files are still there, reads it anew).
        rig.table.unloadFile(QStringLiteral("Maker@Spot@1"));
        QVERIFY(settled(rig.library));
        QVERIFY(QFile::exists(spotFolder() + QStringLiteral("/description.xml")));
        RDM_SelectTableModel::readGdtfArea(kept);
        QCOMPARE(GdtfDescriptionReader::dmxModeReadings() - before, 5);
        QCOMPARE(kept.gdtfLink.value.channels.size(), 1);
    }

    // The viewer reading fills the structure and the maps; with isPreparing it links.
    void extractViewAndItsLink()
    {
        Rig rig;
        QVERIFY(rig.table.unzipGDTF(QStringLiteral("Maker@Spot@1.gdtf"), GdtfLibrary::userFolder()));
        QVERIFY(rig.library.linkedFolder(0xA3).isEmpty());
        QSignalSpy top(&rig.table, &RDM_SelectTableModel::selectedTopImageChanged);
        gdtfModelViewStruct view;
        view.name = QStringLiteral("Maker@Spot@1");
        rig.table.ExtractGDTF_View(&view, false, false);
        QCOMPARE(view.name, QString("Maker@Spot@1"));
        QCOMPARE(view.deviceModel, QString("0xA3"));
        QCOMPARE(view.channelCounts, QList<qint32>({1, 4}));
        QCOMPARE(view.channelNumbers.value("Extended"), QStringList({"001", "003"}));
        QCOMPARE(top.size(), 0);
        QVERIFY(rig.library.linkedFolder(0xA3).isEmpty());
        QCOMPARE(rig.library.modeDescriptionMap().value(0xA3).value("EXTENDED"), QString("Extended text"));

        rig.table.ExtractGDTF_View(&view, true, true);
        QCOMPARE(top.size(), 1);
        QCOMPARE(rig.table.selectedTopImage(), QUrl::fromLocalFile(spotFolder() + "/thumbnail.png").toString());
        QCOMPARE(rig.library.linkedFolder(0xA3), spotFolder());

        // A row added now is linked; LinkGDTF(false) keeps a link, LinkGDTF(true) redoes it.
        rig.table.addDiscoverdFixture(fixture(kGdtfUid, 0xA3, 1));
        QCOMPARE(rig.table.record(0).gdtfLink.value.gdtfFolder, spotFolder());

        // A name that climbs out of the converted folder is not read.
        gdtfModelViewStruct outside;
        outside.name = QStringLiteral("../User");
        rig.table.ExtractGDTF_View(&outside);
        QVERIFY(outside.modeNames.isEmpty());
        rig.table.ExtractGDTF_View(nullptr);
    }

    void geometriesAndWheelSlots()
    {
        QXmlStreamReader reader(QByteArray(
            "<Geometries><Geometry Name=\"Body\"><GeometryReference Name=\"Pixel 1\" Geometry=\"Pixel\">"
            "<Break DMXOffset=\"5\"/></GeometryReference></Geometry><Geometry Name=\"Pixel\"/></Geometries>"));
        reader.readNextStartElement();
        const GdtfGeometryMaps maps = RDM_SelectTableModel::getGeometries(reader);
        QCOMPARE(maps.references.value("Body").value("Pixel 1"), qMakePair(QString("Pixel"), 5));
        QCOMPARE(maps.reverse.value("Body").value("Pixel"), QStringList{"Pixel 1"});
        QVERIFY(reader.isEndElement());

        QXmlStreamReader slot(QByteArray("<Slot Name=\"Orange\" Color=\"0.5,0.4,50\" MediaFileName=\"orange\"/>"));
        slot.readNextStartElement();
        const Slots read = RDM_SelectTableModel::getWheelSlots(slot);
        QCOMPARE(read.name, QString("Orange"));
        QCOMPARE(read.colour, QString("#ff9d48"));
        QVERIFY(read.image.isEmpty());
    }

    // The information popup's description of a mode.
    void getDes_data()
    {
        QTest::addColumn<int>("isSelectTable");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("personality");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("selection view: Extended 16ch is EXTENDED") << 1 << 0 << 2 << QString() << "Extended text";
        QTest::newRow("selection view: Basic 1ch") << 1 << 0 << 1 << QString() << "Basic text";
        QTest::newRow("selection view: no personality") << 1 << 0 << 0 << QString() << QString();
        QTest::newRow("scene editor: the mode given") << 0 << 0 << 1 << "extended" << "Extended text";
        QTest::newRow("scene editor: unknown mode") << 0 << 0 << 1 << "Pixel" << QString();
        QTest::newRow("row outside") << 1 << 3 << 2 << QString() << QString();
    }

    void getDes()
    {
        QFETCH(int, isSelectTable);
        QFETCH(int, row);
        QFETCH(int, personality);
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        Rig rig;
        RDM_ConfigParameters r =
            fixture(kGdtfUid, 0xA3, quint8(personality), {QStringLiteral("Basic 1ch"), QStringLiteral("Extended 16ch")});
        rig.table.addDiscoverdFixture(r);
        QVERIFY(rig.table.getDes(1, 0, 0, QString()).isEmpty());  // nothing read yet
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        QCOMPARE(rig.table.getDes(isSelectTable, row, short(0xA3), mode), expected);
    }

    // A mode named by two words: the RDM page's table, the scene editor and the
    // selection view each name it as the description does, so every information popup
    // finds its text.
    void multiWordModeOnEveryPage()
    {
        writeArchive(QStringLiteral("Maker@Wash@1.gdtf"),
                     twoModes(QStringLiteral("Wash"), QStringLiteral("0xA4"), QStringLiteral("Extended 16bit")));
        Rig rig;
        rig.table.unzipAndReparseGdtf(GdtfLibrary::userFolder());
        QVERIFY(settled(rig.library));
        RDM_ConfigParameters r =
            fixture(kGdtfUid, 0xA4, 2, {QStringLiteral("Basic"), QStringLiteral("Extended 16bit")});
        StandAloneEditorFixtures::ready(r, 0, 1, 5);
        const QString name = QStringLiteral("Extended 16bit");
        const QString text = QStringLiteral("Extended text");

        rig.table.addDiscoverdFixture(r);
        QCOMPARE(rig.table.getDes(1, 0, 0, QString()), text);

        RDM_ParameterTableModel rdmPage;
        rdmPage.onNewFixtureParametersReceived(r);
        QCOMPARE(rdmPage.getMode(0), name);
        QCOMPARE(rig.table.getDes(0, 0, rdmPage.getModel(0), rdmPage.getMode(0)), text);

        RDM_CreateTableModel editor(&rig.table);
        StandAlone_SceneStore store;
        store[QString::number(kGdtfUid)][0].scenes =
            StandAloneEditorFixtures::scenes(StandAloneEditorFixtures::rawChannels({1}), 1);
        rig.table.setEditorContent({r}, store);
        editor.onNewFixtureParametersReceived();
        rig.table.waitForJobs();
        editor.onModifiedListsReceived();
        QCOMPARE(editor.getMode(0), name);
        QCOMPARE(rig.table.getDes(0, 0, short(editor.getModel(0)), editor.getMode(0)), text);
    }
};

QTEST_MAIN(TestRDM_SelectTableGdtf)
#include "tst_RDM_SelectTableGdtf.moc"
