/*
 * Drives an RDM_Parameters_Get reader against one scripted fixture and checks what it asks, in
 * which order, and what it puts into the record. The fixture sits on a cable transport and an
 * Art-Net transport that log their requests, so a test can tell which link was used. Fresh objects
 * are built for each test; most tests then script replies, refusals or failures and call read(),
 * which enters the reader after its probe. fullTrace() enters at the announcement instead, and the
 * tests for a step's own reason call collectRequiredFixtureParameters() directly. The calls are
 * expected to finish before they return: signals are counted straight afterwards, with no event
 * loop run.
 */
#include <QtTest>

#include <memory>

#include "FakeRdmFixture.h"
#include "rdm/workers/RDM_CollectionOrder.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "rdm/records/RDM_Pid.h"
#include "ScriptedRdmTransport.h"
#include "library/FwFilehandler.h"

using P = RDM_Pid;

namespace {
// The upper 16 bits of an RDM UID are the manufacturer, here 7FF4, and the lower 32 the device,
// here 00000101. The manufacturer half is why fullTrace() expects isMakerFixture to be 1.
constexpr qint64 kUid = 0x7FF400000101LL;

// Builds the supported-parameter list in the text form the reader works with, so tests can name
// PIDs by constant and need not spell out the texts.
QStringList listOf(const QList<quint16> &wirePids)
{
    QStringList list;
    for (quint16 pid : wirePids)
        list << RDM_Pid::listText(pid);
    return list;
}

// "sub pid data" per request, PIDs in wire order.
QStringList trace(const ScriptedRdmTransport &transport)
{
    QStringList lines;
    // The PID is padded to four hex digits, so 0x0050 gives "0 0050". Without parameter data the
    // format leaves a trailing blank, which trimmed() removes; with data the line reads like "0
    // 0705 00000001".
    for (const auto &r : transport.requests())
        lines << QStringLiteral("%1 %2 %3")
                     .arg(r.subDevice)
                     .arg(r.wirePid, 4, 16, QLatin1Char('0'))
                     .arg(QString::fromLatin1(r.data.toHex()))
                     .trimmed();
    return lines;
}
} // namespace

// The reader asks the firmware library for the newest firmware, as the program wires it.
static RDM_LatestFirmwareLookup firmwareLibrary()
{
    // The singleton is consulted when the lookup is called, not when the reader is built. A
    // version stored after init() has made the reader is therefore still found, which fullTrace()
    // relies on.
    return [](quint16 model) { return FwFilehandler::getInstance()->getLatestVersion(model); };
}

// Tests reach into the reader's own state, such as m_fixtureConnections and m_links, to start from
// a known device without a discovery.
class TestRDM_CollectionOrder : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedRdmTransport> m_usb;
    // Carries the same fixture object as the cable transport, so a request that took the wrong
    // link would still be answered and shows up in the exchange counts.
    std::unique_ptr<ScriptedRdmTransport> m_artnet;
    // Both transports are handed a plain pointer to this object, so it has to be taken off them
    // before it is replaced, as makerFixtureFromUid() does.
    std::unique_ptr<FakeRdmFixture> m_fixture;
    // Works on plain pointers to the two transports. It is declared after them and so destroyed
    // before them.
    std::unique_ptr<RDM_Parameters_Get> m_reader;

    // Reads one known device of the fixture the way the reader does after its probe.
    RDM_ConfigParameters *read(QStringList list, int sub = 0, FixtureConnection entry = FixtureConnection())
    {
        // processNewFixture() is called here without the announcement that would enter the device,
        // so the entry is made by hand. A default entry makes the reader use the cable;
        // linkTypes() passes its own to choose Art-Net.
        m_reader->m_fixtureConnections[m_fixture->uid()][sub] = entry;
        RDM_ConfigParameters record;
        record.subDevice = quint16(sub);
        // The spy must exist before the call, because the record is emitted while
        // processNewFixture() runs.
        QSignalSpy records(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        m_reader->processNewFixture(m_fixture->uid(), list, record);
        // Null stands for anything but exactly one record: a collection that stopped emits none,
        // and a device reported twice would fail the caller's check as well.
        if (records.size() != 1)
            return nullptr;
        // The spy and its arguments die with this function, so the record is copied into a member.
        // The returned pointer stays usable until the next read() overwrites it.
        m_last = records.first().first().value<RDM_ConfigParameters>();
        return &m_last;
    }
    // Storage behind the pointer read() returns; it is not reset between tests, so it means
    // something only after a read() that did not return null.
    RDM_ConfigParameters m_last;

private slots:
    // QSignalSpy keeps signal arguments as QVariant, so the record and connection types must be
    // known to the meta-type system before the first spy is made.
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // Qt Test runs this before each test function and again before each data row, so request logs,
    // scripted failures and pending retries of one row do not reach the next.
    void init()
    {
        m_usb = std::make_unique<ScriptedRdmTransport>();
        m_artnet = std::make_unique<ScriptedRdmTransport>();
        m_fixture = std::make_unique<FakeRdmFixture>(kUid);
        m_usb->addFixture(m_fixture.get());
        m_artnet->addFixture(m_fixture.get());
        m_reader = std::make_unique<RDM_Parameters_Get>(m_usb.get(), m_artnet.get(), nullptr, RDM_ParametersGetTimings(), firmwareLibrary());
    }
    void cleanup()
    {
        // The reader goes first because the next init() replaces the transports it points to.
        m_reader.reset();
        // The library is a process-wide singleton. Without this, the version fullTrace() stores
        // would remain for the tests that run after it.
        FwFilehandler::getInstance()->clearLatestVersions();
    }

    // A step's number is its position plus one, so the table has no gaps or duplicates. Adding or
    // removing a step means renumbering those behind it and changing the total of 86.
    void stepsAreInOrder()
    {
        const auto &steps = RDM_CollectionOrder::steps();
        QCOMPARE(steps.size(), 86);
        for (int i = 0; i < steps.size(); ++i)
            QCOMPARE(steps.at(i).number, i + 1);
    }

    // A fixture that supports everything, from its announcement: the whole request
    // trace (order, sub-device, PID, parameter data and so PDL) and the record.
    void fullTrace()
    {
        // The model 0x0123 must equal the deviceModelID stored in the library below, or the lookup
        // finds nothing and the expected "2.2" stays empty.
        m_fixture->supportEverything(0, 0x0123);
        LatestVersion latest;
        latest.version = QStringLiteral("2.2");
        latest.deviceModelID = 0x0123;
        FwFilehandler::getInstance()->setLatestVersion(latest);
        QSignalSpy records(m_reader.get(), &RDM_Parameters_Get::emitNewFixtureParameters);
        QSignalSpy models(m_reader.get(), &RDM_Parameters_Get::emitSupportedFixtureParametersOfModel);

        // Entering at the announcement includes the probe, so the trace begins with 0050 and 0060.
        // Tests that go through read() begin with the model request 0080.
        m_reader->onNewFixtureDetected(kUid, USB_CABLE, ETH_Packet());

        // The comparison is exact, repeats included: 0705 is asked twice in a row, 0060 once in
        // the probe and again later, and 810c at two places. A new step has to be added here at
        // its place in the order.
        const QStringList expected = {
            "0 0050", "0 0060", "0 0080",                      // probe, DEVICE_INFO, model
            "0 0705 00000001", "0 0705 00000001", "0 0702 00000001", "0 0903 0000",
            "0 0081", "0 0082", "0 8003",
            "0 00e0", "0 00e1 01", "0 00e1 02", "0 0121 0000", "0 0121 0001",
            "0 0600", "0 0601", "0 0602", "0 00f0",
            "0 8010", "0 8011", "0 8013", "0 8014", "0 8017", "0 8019", "0 8018", "0 801a",
            "0 0030 02",
            "0 0400", "0 870a", "0 0403", "0 0401", "0 870b", "0 0402", "0 0405", "0 870c", "0 8700",
            "0 0060", "0 00c0",
            "0 8312", "0 8308", "0 0500", "0 0501", "0 8326", "0 8329", "0 1010",
            "0 8338 01", "0 8338 02", "0 8338 03", "0 8338 04",
            "0 8336", "0 8337", "0 8603",
            // test 2 refused as out of range is a gap; the refusal of the PID for 3 ends the list
            "0 1021 00", "0 1021 01", "0 1021 02", "0 1021 03",
            "0 0090", "0 8335", "0 810c", "0 8101", "0 8001", "0 8500", "0 8400", "0 8301",
            "0 8310",
            "0 8311", "0 833e", "0 832a", "0 832e", "0 8604", "0 833f", "0 832f", "0 8330", "0 0800", "0 0404",
            "0 8300", "0 8302", "0 8325", "0 8327", "0 8004", "0 8334", "0 8339", "0 833a", "0 8333", "0 8331",
            "0 832d", "0 833d",
            "0 8402", "0 8403", "0 8404", "0 8405", "0 8406",
            "0 810b", "0 810c", "0 833c"};
        QCOMPARE(trace(*m_usb), expected);
        for (const auto &r : m_usb->requests()) {
            QCOMPARE(r.destination, kUid);
            QCOMPARE(r.commandClass, quint8(RDM_Packet::GET_COMMAND));
            // The length byte is read through quint8 because QByteArray::at() gives a char, which
            // may be signed and would turn lengths above 127 negative. For "0 00e1 02" both sides
            // are 1.
            QCOMPARE(int(quint8(r.frame.at(RDM_Packet::Pdl))), int(r.data.size()));
        }

        QCOMPARE(records.size(), 1);
        const auto rec = records.first().first().value<RDM_ConfigParameters>();
        QCOMPARE(rec.devUID.value, kUid);
        QVERIFY(rec.devUID.valid());
        QCOMPARE(rec.isMakerFixture, quint8(1));
        QCOMPARE(rec.modelText(), QStringLiteral("Spot 500"));
        QCOMPARE(rec.manufacturerText(), QStringLiteral("Tovrek"));
        QCOMPARE(rec.label.value, QStringLiteral("Stage left"));
        QCOMPARE(rec.connection.value, QStringLiteral("Orbanis Cable"));
        QCOMPARE(rec.universe, quint16(7));
        QVERIFY(rec.universeFlags.valid());
        // The OEM code comes with the node's data, so a fixture read over the cable has none.
        QVERIFY(!rec.artNetOem.valid());
        QCOMPARE(rec.personality.value.modeText, QStringLiteral("2: Extended 2ch"));
        QCOMPARE(rec.dmxAddress.value, quint16(101));
        QCOMPARE(rec.antennaType.value, quint8(255));
        // One cell holds the version text and a hex number, joined by a line break.
        QCOMPARE(rec.firmwareVersion.value, QStringLiteral("2.1\n0x01020304"));
        QCOMPARE(rec.latestFirmware.version, QStringLiteral("2.2"));
        QVERIFY(rec.latestFirmware.flags.valid());
        QVERIFY(!rec.uidKey.valid());
        QCOMPARE(rec.displayLevel.value, quint16(100));
        QCOMPARE(rec.displayContrast.value, quint16(29));
        QCOMPARE(rec.dcOutput3.value, quint8(13));
        // Four description requests, 00 to 03, yield two texts, since the last two are refused.
        // The refusals do not make the cell invalid.
        QCOMPARE(rec.selfTest.value.descriptions, QStringList({"Lamp", "Pan motor"}));
        QVERIFY(rec.selfTest.valid());
        // The limits are signed, so a negative one has to keep its sign through decoding.
        QCOMPARE(rec.panLimitMin.value, -100);
        QCOMPARE(rec.tiltLimitMax.value, 50);
        QCOMPARE(rec.presetCount, quint16(5));
        QCOMPARE(rec.presetLimit, quint16(20));
        QVERIFY(rec.panTiltResetSupported.valid());
        QVERIFY(rec.capturePresetSupported.valid());
        QCOMPARE(rec.dimmerCurve.value.hasCurveList, quint8(0));
        QCOMPARE(rec.subnetMask.value, (RDM_ConfigParameters::Ipv4Bytes{255, 0, 0, 0}));
        // The model's list goes out before the collection and again with the DC outputs.
        QCOMPARE(models.size(), 2);
        const QStringList finalList = models.last().at(1).toStringList();
        for (const char *name : {"DC_OUTPUT_1", "DC_OUTPUT_2", "DC_OUTPUT_3", "DC_OUTPUT_4"})
            QVERIFY(finalList.contains(name));
        // The numbered names join the list once the outputs have been asked one by one, so the
        // list sent before the collection cannot hold them yet.
        QVERIFY(!models.first().at(1).toStringList().contains("DC_OUTPUT_1"));
    }

    // A sub-device's record: the network addresses are the root's, everything else the
    // sub-device's own.
    void subDeviceAddressing()
    {
        // The root needs its replies too: the address requests go to sub-device 0 even while
        // sub-device 2 is being read.
        m_fixture->supportEverything(0);
        m_fixture->supportEverything(2);
        // read() enters just the sub-device it is given, so the root's entry is added here.
        m_reader->m_fixtureConnections[kUid][0] = FixtureConnection();
        const RDM_ConfigParameters *rec = read(listOf(FakeRdmFixture::everythingPids()), 2);
        QVERIFY(rec);
        QCOMPARE(rec->subDevice, quint16(2));
        const QStringList lines = trace(*m_usb);
        QCOMPARE(lines.mid(0, 5), QStringList({"2 0080", "0 0705 00000001", "0 0705 00000001", "0 0702 00000001",
                                               "2 0903 0000"}));
        for (const QString &line : lines.mid(4))
            QVERIFY2(line.startsWith("2 "), qPrintable(line));
    }

    // The list names two parameters, yet five are asked: 00f0, 0030 and 00c0 are sent without
    // being listed, so they need replies here. The label is neither listed nor asked and stays
    // invalid.
    void minimalFixture()
    {
        m_fixture->setReply(0, P::DEVICE_MODEL_DESCRIPTION, "Mini");
        m_fixture->setReply(0, P::DMX_START_ADDRESS, FakeRdmFixture::be16(1));
        m_fixture->setReply(0, P::STATUS_MESSAGES, QByteArray());
        m_fixture->setReply(0, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(0x0777, 1, 1, 0, 0));
        m_fixture->setReply(0, P::SOFTWARE_VERSION_LABEL, "1.0");
        const RDM_ConfigParameters *rec = read(listOf({P::DEVICE_MODEL_DESCRIPTION, P::DEVICE_INFO}));
        QVERIFY(rec);
        // The order is that of the steps, not of the list.
        QCOMPARE(trace(*m_usb), QStringList({"0 0080", "0 00f0", "0 0030 02", "0 0060", "0 00c0"}));
        QCOMPARE(rec->connection.value, QStringLiteral("Orbanis Cable"));
        QCOMPARE(rec->universe, quint16(0));
        // A universe of 0 is also what an unread cell holds; the flags tell the two apart.
        QVERIFY(!rec->universeFlags.valid());
        QVERIFY(!rec->label.valid());
        // Not in the firmware library: no newer version, but the model is kept.
        QVERIFY(rec->latestFirmware.version.isEmpty());
        QVERIFY(!rec->latestFirmware.flags.valid());
    }

    // The first two rows carry the same digits at different places: 0x7FF400000001 shifted right
    // by 32 bits and 0x07FF40000001 shifted right by 28 both give 0x7FF4. In the second row the 4
    // belongs to the device number, so the manufacturer half alone, 07FF, does not show it.
    void makerFixtureFromUid_data()
    {
        QTest::addColumn<qint64>("uid");
        QTest::addColumn<int>("maker");
        QTest::newRow("7ff4 manufacturer") << qint64(0x7FF400000001LL) << 1;
        QTest::newRow("07ff manufacturer, device 4...") << qint64(0x07FF40000001LL) << 1;
        QTest::newRow("other maker") << qint64(0x414C00000001LL) << 0;
    }
    void makerFixtureFromUid()
    {
        QFETCH(qint64, uid);
        QFETCH(int, maker);
        // The old fixture is taken off both transports before the assignment below destroys it;
        // otherwise they would keep a dangling pointer.
        m_usb->removeFixture(m_fixture.get());
        m_artnet->removeFixture(m_fixture.get());
        m_fixture = std::make_unique<FakeRdmFixture>(uid);
        // The cable is enough, because read() is called with its default entry.
        m_usb->addFixture(m_fixture.get());
        m_fixture->setReply(0, P::DEVICE_MODEL_DESCRIPTION, "M");
        m_fixture->setReply(0, P::DMX_START_ADDRESS, FakeRdmFixture::be16(1));
        m_fixture->setReply(0, P::STATUS_MESSAGES, QByteArray());
        m_fixture->setReply(0, P::DEVICE_INFO, FakeRdmFixture::deviceInfo(1, 1, 1, 0, 0));
        m_fixture->setReply(0, P::SOFTWARE_VERSION_LABEL, "1.0");
        const RDM_ConfigParameters *rec = read(listOf({P::DEVICE_MODEL_DESCRIPTION}));
        QVERIFY(rec);
        QCOMPARE(int(rec->isMakerFixture), maker);
    }

    // Over Art-Net the type depends on comparing MAC addresses: a fixture whose MAC equals the
    // node's is the node itself, type 1, and otherwise it sits behind the node, type 2. The third
    // row has equal addresses but the fixture does not list the MAC parameter, so there is nothing
    // to compare and the result is 2. The cable gives 0.
    void linkTypes_data()
    {
        QTest::addColumn<int>("discovered");
        QTest::addColumn<bool>("listsMac");
        QTest::addColumn<qint64>("nodeMac");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("connection");
        QTest::newRow("the node itself") << int(ETHERNET_ARTNET) << true << qint64(0x020000000009LL) << 1
                                         << "Art-Net";
        QTest::newRow("behind a node") << int(ETHERNET_ARTNET) << true << qint64(0x02000000AAAALL) << 2
                                       << "Node A (10.0.0.5)";
        QTest::newRow("no MAC listed") << int(ETHERNET_ARTNET) << false << qint64(0x020000000009LL) << 2
                                       << "Node A (10.0.0.5)";
        QTest::newRow("cable") << int(USB_CABLE) << true << qint64(0) << 0 << "Orbanis Cable";
    }
    void linkTypes()
    {
        QFETCH(int, discovered);
        QFETCH(bool, listsMac);
        QFETCH(qint64, nodeMac);
        QFETCH(int, type);
        QFETCH(QString, connection);
        m_fixture->supportEverything(0);  // its MAC is 02:00:00:00:00:09
        QStringList list = listOf(FakeRdmFixture::everythingPids());
        if (!listsMac)
            list.removeAll(P::listText(P::INTERFACE_HARDWARE_ADDRESS_TYPE1));
        FixtureConnection entry;
        entry.connectionType = Fixture_ConnectionType(discovered);
        entry.eth.MAC = nodeMac;
        entry.eth.longName = QStringLiteral("Node A");
        entry.eth.IP = QStringLiteral("10.0.0.5");
        // Differs from the 7 the fixture itself would report, so the record shows which source was
        // used.
        entry.eth.universe = 3;
        entry.eth.OEM = 0x2B0;
        QSignalSpy types(m_reader.get(), &RDM_Parameters_Get::emitUpdateFixtureType);
        const RDM_ConfigParameters *rec = read(list, 0, entry);
        QVERIFY(rec);
        QCOMPARE(int(rec->connectionType), type);
        QCOMPARE(rec->connection.value, connection);
        // The corrected type is announced once per reading and matches the record.
        QCOMPARE(types.size(), 1);
        QCOMPARE(types.first().at(1).value<Fixture_ConnectionType>(), Fixture_ConnectionType(type));
        const bool artnet = discovered != USB_CABLE;
        // Together the two checks say that one link carried all the traffic and the other none.
        // The expected link follows from how the fixture was discovered, not from the type worked
        // out later.
        QCOMPARE(m_usb->exchangeCount() == 0, artnet);
        QCOMPARE(m_artnet->exchangeCount() == 0, !artnet);
        if (artnet) {
            QCOMPARE(rec->universe, quint16(3));
            QCOMPARE(rec->artNetOem.value, quint16(0x2B0));
            QVERIFY(rec->artNetOem.valid());
            // Over Art-Net the universe comes from the node; nothing asks the fixture.
            for (const auto &r : m_artnet->requests())
                QVERIFY(r.wirePid != P::ENDPOINT_TO_UNIVERSE);
        } else {
            QCOMPARE(rec->universe, quint16(7));
            QVERIFY(!rec->artNetOem.valid());
        }
    }

    void dcOutputsWithRefusals()
    {
        m_fixture->supportEverything(0);
        // The last argument ties the refusal to requests with that data byte, so outputs 2 and 4
        // are refused while 1 and 3 keep their replies.
        m_fixture->setNack(0, P::DC_OUTPUT, P::NR_DATA_OUT_OF_RANGE, QByteArray(1, '\x02'));
        m_fixture->setNack(0, P::DC_OUTPUT, P::NR_DATA_OUT_OF_RANGE, QByteArray(1, '\x04'));
        QSignalSpy models(m_reader.get(), &RDM_Parameters_Get::emitSupportedFixtureParametersOfModel);
        const RDM_ConfigParameters *rec = read(listOf(FakeRdmFixture::everythingPids()));
        QVERIFY(rec);
        QVERIFY(rec->dcOutput1.valid());
        QVERIFY(!rec->dcOutput2.valid());
        QVERIFY(rec->dcOutput3.valid());
        QVERIFY(!rec->dcOutput4.valid());
        QCOMPARE(rec->dcOutput3.value, quint8(13));
        // The names follow the answers: a refused output is left out of the model's list, and the
        // one after it is still asked.
        const QStringList list = models.last().at(1).toStringList();
        QVERIFY(list.contains("DC_OUTPUT_1"));
        QVERIFY(!list.contains("DC_OUTPUT_2"));
        QVERIFY(list.contains("DC_OUTPUT_3"));
        QVERIFY(!list.contains("DC_OUTPUT_4"));
    }

    // A refusal is not a value: the cell stays "N/A" and the collection goes on.
    void refusedCellsStayInvalid_data()
    {
        QTest::addColumn<int>("pid");
        QTest::newRow("label (text)") << int(P::DEVICE_LABEL);
        QTest::newRow("fixture id (16 bit)") << int(P::FIXTURE_ID);
        QTest::newRow("device hours (32 bit)") << int(P::DEVICE_HOURS);
        QTest::newRow("pan invert (8 bit)") << int(P::PAN_INVERT);
        QTest::newRow("factory defaults (flag)") << int(P::FACTORY_DEFAULTS);
        QTest::newRow("endpoint universe") << int(P::ENDPOINT_TO_UNIVERSE);
    }
    void refusedCellsStayInvalid()
    {
        QFETCH(int, pid);
        m_fixture->supportEverything(0);
        // The endpoint request carries two zero bytes ("0 0903 0000" in the full trace), so its
        // refusal has to match them. The other parameters in the table are asked without data.
        m_fixture->setNack(0, quint16(pid), P::NR_DATA_OUT_OF_RANGE, pid == P::ENDPOINT_TO_UNIVERSE ? QByteArray(2, 0) : QByteArray());
        const RDM_ConfigParameters *rec = read(listOf(FakeRdmFixture::everythingPids()));
        QVERIFY(rec);
        // Where the value is checked as well, it must still be empty or 0, so nothing from the
        // refusal has leaked into the cell.
        switch (pid) {
        case P::DEVICE_LABEL: QVERIFY(!rec->label.valid()); QVERIFY(rec->label.value.isEmpty()); break;
        case P::FIXTURE_ID: QVERIFY(!rec->fixtureId.valid()); QCOMPARE(rec->fixtureId.value, quint16(0)); break;
        case P::DEVICE_HOURS: QVERIFY(!rec->deviceHours.valid()); QCOMPARE(rec->deviceHours.value, 0u); break;
        case P::PAN_INVERT: QVERIFY(!rec->panInvert.valid()); break;
        case P::FACTORY_DEFAULTS: QVERIFY(!rec->factoryDefaults.valid()); break;
        case P::ENDPOINT_TO_UNIVERSE: QVERIFY(!rec->universeFlags.valid()); QCOMPARE(rec->universe, quint16(0)); break;
        }
        // One refusal must not spoil other cells: the label stays readable in all rows but its
        // own.
        QVERIFY(rec->label.valid() || pid == P::DEVICE_LABEL);
        QVERIFY(rec->fixtureLength.valid());  // the last step was reached
    }

    // A fixture without a label answers DEVICE_LABEL with no data: the label was read
    // and is empty (the page then offers its editor), not the "N/A" of a cell never read.
    void emptyLabelIsAnEmptyLabel()
    {
        m_fixture->supportEverything(0);
        // Set after supportEverything(), so that it replaces the label given there.
        m_fixture->setReply(0, P::DEVICE_LABEL, QByteArray());
        const RDM_ConfigParameters *rec = read(listOf(FakeRdmFixture::everythingPids()));
        QVERIFY(rec);
        // The text is as empty as after a refusal in refusedCellsStayInvalid(); valid() is what
        // separates the two cases.
        QVERIFY(rec->label.valid());
        QCOMPARE(rec->label.value, QString());
        QVERIFY(rec->fixtureLength.valid());  // the last step was reached
    }

    // A step whose request gets no answer ends the collection with that step's reason.
    void failureGivesStepReason_data()
    {
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("reason");  // empty: the collection goes on
        QTest::newRow("IPv4 address") << int(P::IPV4_CURRENT_ADDRESS) << 10 << "507";
        QTest::newRow("MAC") << int(P::INTERFACE_HARDWARE_ADDRESS_TYPE1) << 10 << "207";
        QTest::newRow("endpoint") << int(P::ENDPOINT_TO_UNIVERSE) << 10 << "309";
        QTest::newRow("manufacturer") << int(P::MANUFACTURER_LABEL) << 10 << "8100";
        QTest::newRow("personality") << int(P::DMX_PERSONALITY) << 10 << "e000";
        QTest::newRow("start address") << int(P::DMX_START_ADDRESS) << 10 << "f000";
        QTest::newRow("antenna") << int(P::ANTENNA_TYPE) << 10 << "1480";
        QTest::newRow("device info") << int(P::DEVICE_INFO) << 10 << "6000";
        QTest::newRow("all DC outputs") << int(P::DC_OUTPUT) << 40 << "3883";
        QTest::newRow("self tests") << int(P::SELF_TEST_DESCRIPTION) << 10 << "2010";
        QTest::newRow("factory defaults") << int(P::FACTORY_DEFAULTS) << 10 << "9000";
        QTest::newRow("dimmer curve") << int(P::DIMMER_CURVE) << 10 << "1083";
        QTest::newRow("pan limit") << int(P::PAN_LIMIT_MIN) << 10 << "384";
        QTest::newRow("preset limit") << int(P::PRESET_PLAYBACK_LIMIT) << 10 << "b81";
        QTest::newRow("last step") << int(P::FIXTURE_LENGTH) << 10 << "3c83";
        QTest::newRow("status messages: no test") << int(P::STATUS_MESSAGES) << 10 << "";
        QTest::newRow("stand-alone: no test") << int(P::STAND_ALONE_MODE) << 10 << "";
        QTest::newRow("first DC output only") << int(P::DC_OUTPUT) << 10 << "";
    }
    void failureGivesStepReason()
    {
        QFETCH(int, pid);
        QFETCH(int, failures);
        QFETCH(QString, reason);
        m_fixture->supportEverything(0);
        m_usb->failPid(quint16(pid), failures);
        QSignalSpy started(m_reader.get(), &RDM_Parameters_Get::emitDiscoveryStarted);
        QSignalSpy recollect(m_reader.get(), &RDM_Parameters_Get::emitRecollect);
        const RDM_ConfigParameters *rec = read(listOf(FakeRdmFixture::everythingPids()));
        // Expected in both branches below, so a failure that the collection survives sends it too.
        QCOMPARE(started.size(), 1);
        if (reason.isEmpty()) {
            QVERIFY(rec);
            QVERIFY(m_reader->pendingRetries().isEmpty());
            return;
        }
        QVERIFY(!rec);
        // Saved first with the step's reason, then once more by the reading as a whole.
        QCOMPARE(recollect.size(), 2);
        // The retry is kept under the UID and sub-device, and the device is dropped from the known
        // ones. After a discovery refresh, by contrast, it stays known.
        QCOMPARE(m_reader->pendingRetries().value(kUid).keys(), QList<int>({0}));
        QVERIFY(!m_reader->knownDevices().contains(kUid));
        const auto requests = m_usb->requests();
        // No step after the failed one was sent.
        QCOMPARE(requests.last().wirePid, quint16(pid));
        // The second save replaced the step's reason with a text for the whole reading, ending
        // here in "7ff400000101". That is why the step's reason needs the separate run below.
        QCOMPARE(m_reader->lastRetryReason(), QStringLiteral("Unable to collect RDM Param = ") + QString::number(kUid, 16));
        // The step's own reason is the first save: replay it with a fresh reader.
        m_reader = std::make_unique<RDM_Parameters_Get>(m_usb.get(), m_artnet.get(), nullptr, RDM_ParametersGetTimings(), firmwareLibrary());
        m_reader->m_fixtureConnections[kUid][0] = FixtureConnection();
        // Armed again because failures are counted and the first reading has used some up.
        m_usb->failPid(quint16(pid), failures);
        RDM_ConfigParameters record;
        QStringList list = listOf(FakeRdmFixture::everythingPids());
        // Called directly, so processNewFixture() cannot overwrite the step's reason with its own.
        QVERIFY(!m_reader->collectRequiredFixtureParameters(kUid, record, "Spot 500", FixtureConnection(), list));
        QCOMPARE(m_reader->lastRetryReason(), reason);
    }

    // An abort arriving during a step ends the collection there, with that step's reason.
    void abortDuringStep()
    {
        m_fixture->supportEverything(0);
        m_reader->m_fixtureConnections[kUid][0] = FixtureConnection();
        RDM_Parameters_Get *reader = m_reader.get();
        // The hook runs before the exchange, so the abort arrives while the step for LAMP_HOURS is
        // already under way. Its PID 0x0401 gives the reason "104", and the next request in the
        // full trace, 870b, is not sent.
        m_usb->setBeforeExchange([reader](int, const ScriptedRdmTransport::Request &r) {
            if (r.wirePid == P::LAMP_HOURS)
                reader->onAbortOperations(true);
        });
        RDM_ConfigParameters record;
        QStringList list = listOf(FakeRdmFixture::everythingPids());
        QVERIFY(!m_reader->collectRequiredFixtureParameters(kUid, record, "Spot 500", FixtureConnection(), list));
        QCOMPARE(m_reader->lastRetryReason(), QStringLiteral("104"));
        QCOMPARE(m_usb->requests().last().wirePid, quint16(P::LAMP_HOURS));
        // Art-Net work is not stopped by a cable abort.
        QVERIFY(!m_reader->m_links.abortFlag(RDM_Links::Ethernet));
    }

    // A discovery refresh in the middle: the collection stops at the next step that
    // tests for it, saves nothing and emits nothing; the device stays known.
    void refreshInTheMiddle()
    {
        m_fixture->supportEverything(0);
        RDM_Parameters_Get *reader = m_reader.get();
        // The refresh arrives during the DEVICE_HOURS request, 0400. That request still goes out,
        // but 870a, which follows it in the full trace, does not.
        m_usb->setBeforeExchange([reader](int, const ScriptedRdmTransport::Request &r) {
            if (r.wirePid == P::DEVICE_HOURS)
                reader->onDiscoveryRefresh(true);
        });
        QSignalSpy started(m_reader.get(), &RDM_Parameters_Get::emitDiscoveryStarted);
        QSignalSpy recollect(m_reader.get(), &RDM_Parameters_Get::emitRecollect);
        const RDM_ConfigParameters *rec = read(listOf(FakeRdmFixture::everythingPids()));
        QVERIFY(!rec);
        QCOMPARE(m_usb->requests().last().wirePid, quint16(P::DEVICE_HOURS));
        // Unlike a failed step, a refresh leaves no trace of a retry: no signal and nothing
        // pending.
        QCOMPARE(started.size(), 0);
        QCOMPARE(recollect.size(), 0);
        QVERIFY(m_reader->pendingRetries().isEmpty());
        QVERIFY(m_reader->knownDevices().value(kUid).contains(0));
    }

    // An empty list ends the collection before the first step, so even the parameters that
    // minimalFixture() sees asked without being listed are not sent.
    void sendsNothingWithoutList()
    {
        RDM_ConfigParameters record;
        QStringList empty;
        QVERIFY(!m_reader->collectRequiredFixtureParameters(kUid, record, "M", FixtureConnection(), empty));
        QCOMPARE(m_usb->exchangeCount(), 0);
    }
};

// The test needs no GUI, so a QCoreApplication is enough. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRDM_CollectionOrder)
#include "tst_RDM_CollectionOrder.moc"
