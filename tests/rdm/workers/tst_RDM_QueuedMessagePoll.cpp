#include <QtTest>

#include <QElapsedTimer>

#include "PollerRecorder.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/workers/RDM_QueuedMessagePoll.h"
#include "FakeRdmFixture.h"
#include "ScriptedWorkerTransport.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"

#include <atomic>
#include <thread>

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_QueuedMessagePoll {

using Transport = ScriptedWorkerTransport;
using Recorder = PollerRecorder;
using Reply = ScriptedWorkerTransport::Reply;

namespace {

constexpr quint16 kQueuedMessage = 0x0020;
constexpr quint16 kStatusMessages = 0x0030;
constexpr quint16 kDeviceInfo = 0x0060;
constexpr quint16 kPersonality = 0x00E0;
constexpr quint16 kPersonalityDescription = 0x00E1;
constexpr quint16 kSlotDescription = 0x0121;
constexpr quint16 kCurrentAddress = 0x0705;
constexpr qint64 kUid = 0x7FF400000200;

QByteArray cellBytes(const SetRDMParameter &cell)
{
    return QByteArray(reinterpret_cast<const char *>(cell.data.data()), cell.length);
}

} // namespace

class TestRDM_QueuedMessagePoll : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Transport> m_usb;
    std::unique_ptr<Transport> m_artnet;
    std::unique_ptr<RDM_ParametersPoll> m_poller;
    std::unique_ptr<Recorder> m_recorder;

    void make(int maxMessages = 32)
    {
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 60000;
        timings.newFixtureWindowMs = 60000;
        timings.maxQueuedMessagesPerPass = maxMessages;
        m_poller = std::make_unique<RDM_ParametersPoll>(m_usb.get(), m_artnet.get(), nullptr, timings);
        m_recorder = std::make_unique<Recorder>(m_poller.get());
        m_poller->onUpdateCurrentPage(Main_PageNames::RDM);
        Recorder::startRdm(m_poller.get());
    }
    void registerFixture(int subDevice, Fixture_ConnectionType type = USB_CABLE)
    {
        Recorder::registerFixture(m_poller.get(), Recorder::fixture(kUid, subDevice, type));
    }
    ModifiedFixture crossCheck(int subDevice = 0, bool *changed = nullptr)
    {
        ModifiedFixture record;
        const bool result = m_poller->crossCheckPreviousAndCurrentParameters(kUid, subDevice, record);
        if (changed)
            *changed = result;
        QCoreApplication::sendPostedEvents();
        return record;
    }
    static QByteArray personalityDescription(int number, int footprint)
    {
        QByteArray data;
        data.append(char(number)).append(char(footprint >> 8)).append(char(footprint & 0xFF));
        return data + "Mode";
    }
    void scriptPersonality(Transport &link, quint8 current, quint8 count, int namedSub = -1)
    {
        link.script(kUid, kQueuedMessage,
            {Transport::queued(kPersonality, QByteArray().append(char(current)).append(char(count)), 0, namedSub),
                Transport::queued(kStatusMessages, {}, 0)});
        link.script(kUid, kPersonalityDescription,
                    {Transport::ack(personalityDescription(1, 12)), Transport::ack(personalityDescription(2, 50)),
                     Transport::ack(personalityDescription(3, 7))});
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_usb = std::make_unique<Transport>(Transport::Link::Cable);
        m_artnet = std::make_unique<Transport>(Transport::Link::ArtNet);
        for (Transport *link : {m_usb.get(), m_artnet.get()})
            link->setDefaultReply(Transport::queued(kStatusMessages, {}, 0));
    }

    void cleanup()
    {
        m_poller.reset();
        m_recorder.reset();
        m_usb.reset();
        m_artnet.reset();
    }

    void anEmptyQueueCostsOneExchange()
    {
        make();
        registerFixture(0);
        bool changed = true;
        crossCheck(0, &changed);
        QVERIFY(!changed);
        QCOMPARE(m_usb->callCount(), 1);
        QCOMPARE(m_usb->calls().first().pid(), kQueuedMessage);
    }

    // A SET waiting for its queued answer fetches the fixture's queue itself: a pass
    // leaves the queue alone meanwhile, else it would take the SET's answer away.
    void aPassLeavesTheQueueToAUserRequest()
    {
        make();
        registerFixture(0);
        m_usb->beginUserRequest();
        bool changed = true;
        crossCheck(0, &changed);
        QVERIFY(!changed);
        QCOMPARE(m_usb->callCount(), 0);
        m_usb->endUserRequest();
        crossCheck(0);
        QCOMPARE(m_usb->callCount(), 1);
    }

    // A queued message another worker took from a fixture is taken in as a pass takes
    // its own: a parameter becomes a cell of a change record, the rest is left out.
    void aMessageTakenElsewhereIsTakenIn_data()
    {
        QTest::addColumn<int>("namedSub");
        QTest::addColumn<int>("pid");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<int>("cut");  // bytes left off the end of the frame
        QTest::addColumn<QByteArray>("expectedCell");  // empty: no record
        QTest::newRow("label") << 0 << 0x0082 << int(RDM_Packet::RESPONSE_TYPE_ACK) << 0 << QByteArray("Foyer");
        QTest::newRow("start address of sub-device 1")
            << 1 << 0x00F0 << int(RDM_Packet::RESPONSE_TYPE_ACK) << 0 << QByteArray::fromHex("002A");
        QTest::newRow("sub-device not registered")
            << 7 << 0x0082 << int(RDM_Packet::RESPONSE_TYPE_ACK) << 0 << QByteArray();
        QTest::newRow("status messages") << 0 << int(kStatusMessages) << int(RDM_Packet::RESPONSE_TYPE_ACK) << 0
                                         << QByteArray();
        QTest::newRow("refusal") << 0 << 0x0082 << int(RDM_Packet::RESPONSE_TYPE_NACK_REASON) << 0 << QByteArray();
        QTest::newRow("frame cut inside its data")
            << 0 << 0x0082 << int(RDM_Packet::RESPONSE_TYPE_ACK) << 6 << QByteArray();
    }
    void aMessageTakenElsewhereIsTakenIn()
    {
        QFETCH(int, namedSub);
        QFETCH(int, pid);
        QFETCH(int, responseType);
        QFETCH(int, cut);
        QFETCH(QByteArray, expectedCell);
        make();
        registerFixture(0);
        registerFixture(1);
        const QByteArray data = pid == 0x0082 ? QByteArray("Foyer") : QByteArray::fromHex("002A");
        RDM_Packet reply;
        FakeRdmFixture::writeReply(reply, kUid, quint16(namedSub), quint8(responseType), quint16(pid), data);
        const QByteArray frame(reinterpret_cast<const char *>(reply.data()), reply.messageLength() + 2 - cut);
        QMetaObject::invokeMethod(
            m_poller.get(), [poller = m_poller.get(), namedSub, frame] { poller->onQueuedMessageTaken(kUid, namedSub, frame); },
            Qt::QueuedConnection);
        if (!expectedCell.isEmpty())
            QTRY_COMPARE(m_recorder->records.size(), 1);
        // The poller waits for its pool tasks as it goes; what it reported has arrived then.
        m_poller.reset();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_recorder->records.size(), expectedCell.isEmpty() ? 0 : 1);
        QCOMPARE(m_usb->callCount(), 0);
        if (expectedCell.isEmpty())
            return;
        const ModifiedFixture record = m_recorder->records.first();
        QCOMPARE(record.devUID, kUid);
        QCOMPARE(record.hasChanges, quint8(1));
        QCOMPARE(record.modifiedParameters.keys(), QList<int>{namedSub});
        const SetRDMParameter cell = record.modifiedParameters.value(namedSub).value(0);
        QCOMPARE(cell.pid, RDM_Packet::swapPid(quint16(pid)));
        QCOMPARE(cellBytes(cell), expectedCell);
    }

    void threeMessagesGiveThreeCellsInOrder()
    {
        make();
        registerFixture(0);
        m_usb->script(kUid, kQueuedMessage,
                      {Transport::queued(0x00F0, QByteArray::fromHex("002A"), 2),
                       Transport::queued(0x0082, "Wash 1", 1), Transport::queued(0x0403, QByteArray(1, char(1)), 0)});
        bool changed = false;
        const ModifiedFixture record = crossCheck(0, &changed);
        QVERIFY(changed);
        QCOMPARE(m_usb->callCount(), 3);
        QCOMPARE(record.devUID, kUid);
        QCOMPARE(record.hasChanges, quint8(1));
        const auto cells = record.modifiedParameters.value(0);
        QCOMPARE(cells.size(), 3);
        QCOMPARE(cells[0].pid, RDM_Packet::swapPid(0x00F0));
        QCOMPARE(cellBytes(cells[0]), QByteArray::fromHex("002A"));
        QCOMPARE(cells[1].pid, RDM_Packet::swapPid(0x0082));
        QCOMPARE(cellBytes(cells[1]), QByteArray("Wash 1"));
        QCOMPARE(cells[2].pid, RDM_Packet::swapPid(0x0403));
        QCOMPARE(cellBytes(cells[2]), QByteArray(1, char(1)));
    }

    void labelsAreFiltered_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("plain") << QByteArray("Beam 2") << QByteArray("Beam 2");
        QTest::newRow("punctuation") << QByteArray("Wash-1!") << QByteArray("Wash1");
        QTest::newRow("guillemets") << QByteArray("\xABSpot\xBB") << QByteArray("Spot");
        QTest::newRow("zero ends the text") << QByteArray("Key\0xyz", 7) << QByteArray("Key");
        QTest::newRow("filtered to nothing") << QByteArray("--..!!") << QByteArray();
    }
    void labelsAreFiltered()
    {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, cell);
        make();
        registerFixture(0);
        m_usb->script(kUid, kQueuedMessage, {Transport::queued(0x0082, label, 0)});
        bool changed = false;
        const ModifiedFixture record = crossCheck(0, &changed);
        QCOMPARE(changed, !cell.isEmpty());
        if (!cell.isEmpty())
            QCOMPARE(cellBytes(record.modifiedParameters.value(0).value(0)), cell);
    }

    void deviceInfoAnnouncesTheSubDeviceCount()
    {
        make();
        registerFixture(0);
        QByteArray info(19, char(0));
        info[17] = 3;
        m_usb->script(kUid, kQueuedMessage, {Transport::queued(kDeviceInfo, info, 0)});
        bool changed = true;
        crossCheck(0, &changed);
        QVERIFY(!changed);
        QCOMPARE(m_recorder->subDeviceCounts, (QList<QPair<qlonglong, int>>{{kUid, 4}}));
    }

    void endpointUniverseOnlyFromTheCable_data()
    {
        QTest::addColumn<int>("connectionType");
        QTest::newRow("cable") << int(USB_CABLE);
        QTest::newRow("art-net") << int(ETHERNET_ARTNET);
    }
    void endpointUniverseOnlyFromTheCable()
    {
        QFETCH(int, connectionType);
        make();
        registerFixture(0, Fixture_ConnectionType(connectionType));
        Transport &link = connectionType == USB_CABLE ? *m_usb : *m_artnet;
        link.script(kUid, kQueuedMessage,
            {Transport::queued(0x0903, QByteArray::fromHex("00010007"), 0), Transport::queued(kStatusMessages, {}, 0)});
        bool changed = false;
        const ModifiedFixture record = crossCheck(0, &changed);
        if (connectionType == USB_CABLE) {
            QVERIFY(changed);
            QCOMPARE(cellBytes(record.modifiedParameters.value(0).value(0)), QByteArray::fromHex("00010007"));
            QCOMPARE(link.callCount(), 1);
        } else {
            QVERIFY(!changed);
            QCOMPARE(link.callCount(), 2);  // the message count of the ignored message is not looked at
        }
    }

    void changedPersonalityReadsItsSlots()
    {
        make();
        registerFixture(0);
        scriptPersonality(*m_usb, 1, 3);
        m_usb->script(kUid, kSlotDescription, {Transport::ack(QByteArray::fromHex("0000") + "Dim")});
        const ModifiedFixture record = crossCheck();
        QCOMPARE(cellBytes(record.modifiedParameters.value(0).value(0)), QByteArray::fromHex("01000C"));
        QCOMPARE(m_usb->callsFor(kPersonalityDescription).size(), 3);

        const auto slotCalls = m_usb->callsFor(kSlotDescription);
        QCOMPARE(slotCalls.size(), 12);
        for (int slot = 0; slot < 12; ++slot) {
            QCOMPARE(slotCalls[slot].data(), QByteArray().append(char(0)).append(char(slot)));
            QCOMPARE(slotCalls[slot].request.messageLength(), 26);
        }
        QCOMPARE(m_recorder->modeLists.size(), 13);
        QString expected;
        for (int n = 1; n <= 12; ++n)
            expected += QString(n <= 9 ? "Channel 0%1 : Dim\n" : "Channel %1 : Dim\n").arg(n);
        const auto &[uid, text, raw, subDevice] = m_recorder->modeLists.last();
        QCOMPARE(uid, QString::number(kUid));
        QCOMPARE(text, expected + "\n**End**");
        QCOMPARE(raw, QString());
        QCOMPARE(subDevice, ushort(0));
        QCOMPARE(std::get<2>(m_recorder->modeLists.first()), QString("Dim"));

        // The same personality again: the descriptions are read, the slots are not.
        scriptPersonality(*m_usb, 1, 3);
        crossCheck();
        QCOMPARE(m_usb->callsFor(kPersonalityDescription).size(), 6);
        QCOMPARE(m_usb->callsFor(kSlotDescription).size(), 12);
    }

    // A fixture that floods its queue with one mode notice: the mode's footprint is read
    // once a pass, not once a notice; a notice of another mode reads that one. Each notice
    // still gives its cell, with the footprint.
    void repeatedModeNoticesReadTheModeOnceAPass()
    {
        make(8);
        registerFixture(0);
        const QByteArray modeOne = QByteArray::fromHex("0103");
        const QByteArray modeThree = QByteArray::fromHex("0303");
        QList<Reply> flood;
        for (int n = 0; n < 6; ++n)
            flood.append(Transport::queued(kPersonality, modeOne, 5));
        flood.append(Transport::queued(kPersonality, modeThree, 5));
        flood.append(Transport::queued(kPersonality, modeThree, 5));
        m_usb->script(kUid, kQueuedMessage, flood);
        QList<Reply> descriptions;
        for (int pass = 0; pass < 3; ++pass)
            descriptions << Transport::ack(personalityDescription(1, 12)) << Transport::ack(personalityDescription(2, 50))
                         << Transport::ack(personalityDescription(3, 7));
        m_usb->script(kUid, kPersonalityDescription, descriptions);
        m_usb->script(kUid, kSlotDescription, {Transport::ack(QByteArray::fromHex("0000") + "Dim")});
        const ModifiedFixture record = crossCheck();
        QCOMPARE(m_usb->callsFor(kQueuedMessage).size(), 8);
        QCOMPARE(m_usb->callsFor(kPersonalityDescription).size(), 6);
        const QList<SetRDMParameter> cells = record.modifiedParameters.value(0);
        QCOMPARE(cells.size(), 8);
        for (int n = 0; n < 8; ++n)
            QCOMPARE(cellBytes(cells[n]), QByteArray::fromHex(n < 6 ? "01000C" : "030007"));

        // The next pass reads the mode of its first notice again.
        m_usb->script(kUid, kQueuedMessage, {Transport::queued(kPersonality, modeThree, 0)});
        crossCheck();
        QCOMPARE(m_usb->callsFor(kPersonalityDescription).size(), 9);
    }

    // The same lines as the reader's: an empty description keeps its slot's number, and
    // so does a slot the fixture refuses to describe; each goes out as its own line.
    void slotLinesNumberEverySlotFromOne_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("second");
        QTest::newRow("empty description") << false << QStringLiteral("Channel 2 : Empty Received\n");
        QTest::newRow("description refused") << true << QStringLiteral("Channel 02 : Not described by the fixture\n");
    }
    void slotLinesNumberEverySlotFromOne()
    {
        QFETCH(bool, refused);
        QFETCH(QString, second);
        make();
        registerFixture(0);
        m_usb->script(kUid, kQueuedMessage,
            {Transport::queued(kPersonality, QByteArray::fromHex("0101"), 0), Transport::queued(kStatusMessages, {}, 0)});
        m_usb->script(kUid, kPersonalityDescription, {Transport::ack(personalityDescription(1, 3))});
        m_usb->script(kUid, kSlotDescription,
            {Transport::ack(QByteArray::fromHex("0000") + "Dimmer"),
                refused ? Transport::nack(0x0006) : Transport::ack(QByteArray::fromHex("0001")),
                Transport::ack(QByteArray::fromHex("0002") + "Pan")});
        crossCheck();
        QCOMPARE(m_recorder->modeLists.size(), 4);
        QCOMPARE(std::get<1>(m_recorder->modeLists.at(1)), "Channel 01 : Dimmer\n" + second);
        QCOMPARE(std::get<2>(m_recorder->modeLists.at(1)), QString());
        QCOMPARE(std::get<1>(m_recorder->modeLists.last()),
            "Channel 01 : Dimmer\n" + second + "Channel 03 : Pan\n\n**End**");
    }

    // A mode whose channel list could not be read whole (the fixture answered for other
    // parameters or fell silent partway, or its modes could not be read) is not left so:
    // the tables are told the list is not read, and the fixture's next pass reads its
    // mode back and the list again, though the fixture reports nothing new.
    void aListNotReadWholeIsReadAgainOnTheNextPass_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("linesBefore");
        QTest::newRow("answers for other parameters partway") << 0 << 1;
        QTest::newRow("falls silent partway") << 1 << 1;
        QTest::newRow("mode descriptions unanswered") << 2 << 0;
    }
    void aListNotReadWholeIsReadAgainOnTheNextPass()
    {
        QFETCH(int, fault);
        QFETCH(int, linesBefore);
        make();
        registerFixture(0);
        auto healed = std::make_shared<std::atomic<bool>>(false);
        m_usb->script(kUid, kQueuedMessage,
            {Transport::queued(kPersonality, QByteArray::fromHex("0101"), 0), Transport::queued(kStatusMessages, {}, 0)});
        m_usb->script(kUid, kPersonality, {Transport::ack(QByteArray::fromHex("0101"))});
        m_usb->respond(kUid, kPersonalityDescription, [healed, fault](const RDM_Packet &) {
            if (fault == 2 && !healed->load())
                return Transport::failure(3);
            return Transport::ack(personalityDescription(1, 3));
        });
        m_usb->respond(kUid, kSlotDescription, [healed, fault](const RDM_Packet &request) {
            const int slot = request.parameterData()[0] << 8 | request.parameterData()[1];
            if (slot >= 1 && !healed->load())
                return fault == 0 ? Transport::otherPid(0x0082) : Transport::failure(3);
            return Transport::ack(QByteArray().append(char(0)).append(char(slot)) + "Dim");
        });
        crossCheck();
        QCOMPARE(m_recorder->modeLists.size(), linesBefore + 1);
        QCOMPARE(std::get<1>(m_recorder->modeLists.last()), QString());

        healed->store(true);
        bool changed = false;
        const ModifiedFixture record = crossCheck(0, &changed);
        QVERIFY(changed);
        QCOMPARE(cellBytes(record.modifiedParameters.value(0).value(0)), QByteArray::fromHex("010003"));
        QCOMPARE(std::get<1>(m_recorder->modeLists.last()),
            QString("Channel 01 : Dim\nChannel 02 : Dim\nChannel 03 : Dim\n\n**End**"));
        // Read whole, it is not read again.
        const int slotCalls = int(m_usb->callsFor(kSlotDescription).size());
        crossCheck();
        QCOMPARE(int(m_usb->callsFor(kSlotDescription).size()), slotCalls);
    }

    void aLargeFootprintIsReadApartFromThePass()
    {
        make();
        registerFixture(0);
        scriptPersonality(*m_usb, 2, 3);
        m_usb->script(kUid, kSlotDescription, {Transport::ack(QByteArray::fromHex("0000") + "Pan")});
        const ModifiedFixture record = crossCheck();
        QCOMPARE(cellBytes(record.modifiedParameters.value(0).value(0)), QByteArray::fromHex("020032"));
        QTRY_COMPARE(m_recorder->modeLists.size(), 51);
        QVERIFY(std::get<1>(m_recorder->modeLists.last()).endsWith("Channel 50 : Pan\n\n**End**"));
        const auto slotCalls = m_usb->callsFor(kSlotDescription);
        QCOMPARE(slotCalls.size(), 50);
        for (const auto &call : slotCalls)
            QVERIFY(call.thread != QThread::currentThread());
    }

    // A fixture queues no message for a mode the setter changed: an accepted mode in
    // the setter's record is read back, nothing else is.
    void aModeTheSetterChangedIsReadBack_data()
    {
        QTest::addColumn<quint8>("leading");
        QTest::addColumn<quint16>("wirePid");
        QTest::addColumn<int>("refused");
        QTest::addColumn<bool>("readBack");
        QTest::newRow("accepted mode") << quint8(0) << kPersonality << 0 << true;
        QTest::newRow("refused mode") << quint8(0) << kPersonality << 1 << false;
        QTest::newRow("a poll's record") << quint8(1) << kPersonality << 0 << false;
        QTest::newRow("a label") << quint8(0) << quint16(0x0082) << 0 << false;
    }
    void aModeTheSetterChangedIsReadBack()
    {
        QFETCH(quint8, leading);
        QFETCH(quint16, wirePid);
        QFETCH(int, refused);
        QFETCH(bool, readBack);
        make();
        registerFixture(0);
        m_usb->script(kUid, kPersonality, {Transport::ack(QByteArray::fromHex("0103"))});
        m_usb->script(kUid, kPersonalityDescription,
                      {Transport::ack(personalityDescription(1, 3)), Transport::ack(personalityDescription(2, 8)),
                       Transport::ack(personalityDescription(3, 7))});
        m_usb->script(kUid, kSlotDescription, {Transport::ack(QByteArray::fromHex("0000") + "Dim")});
        SetRDMParameter cell;
        cell.pid = RDM_Packet::swapPid(wirePid);
        cell.data[0] = 1;
        cell.length = 1;
        cell.nack = refused;
        ModifiedFixture set;
        set.hasChanges = leading;
        set.devUID = kUid;
        set.modifiedParameters[0].append(cell);
        m_poller->onParameterSetAccepted(set);
        if (!readBack) {
            // Nothing was started: no exchange at all, no record.
            QCoreApplication::sendPostedEvents();
            QCOMPARE(m_usb->callCount(), 0);
            QVERIFY(m_recorder->records.isEmpty());
            return;
        }
        // The footprint and the channel list come before the record that confirms the mode.
        QTRY_COMPARE(m_recorder->records.size(), 1);
        const ModifiedFixture record = m_recorder->records.first();
        QCOMPARE(record.hasChanges, quint8(1));
        QCOMPARE(record.devUID, kUid);
        QCOMPARE(record.modifiedParameters.value(0).value(0).pid, RDM_Packet::swapPid(kPersonality));
        QCOMPARE(cellBytes(record.modifiedParameters.value(0).value(0)), QByteArray::fromHex("010003"));
        QCOMPARE(m_recorder->modeLists.size(), 4);
        QVERIFY(std::get<1>(m_recorder->modeLists.last()).endsWith("**End**"));
    }

    // A read-back the fixture does not answer at first is asked again: on the cable a
    // time-out, over Art-Net no reply in time (-1). A fixture that never answers ends it
    // after the bound of tries; a failed transfer on the cable ends it at once.
    void anUnansweredReadBackIsAskedAgain_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("readBack");
        QTest::newRow("cable, one time-out") << int(USB_CABLE) << 3 << 1 << 2 << true;
        QTest::newRow("Art-Net, one reply lost") << int(ETHERNET_ARTNET) << -1 << 1 << 2 << true;
        QTest::newRow("Art-Net, three replies late") << int(ETHERNET_ARTNET) << -1 << 3 << 4 << true;
        QTest::newRow("Art-Net, never answered") << int(ETHERNET_ARTNET) << -1 << 10 << 10 << false;
        QTest::newRow("cable, transfer failed") << int(USB_CABLE) << -1 << 1 << 1 << false;
    }
    void anUnansweredReadBackIsAskedAgain()
    {
        QFETCH(int, type);
        QFETCH(int, result);
        QFETCH(int, unanswered);
        QFETCH(int, asked);
        QFETCH(bool, readBack);
        make();
        registerFixture(0, Fixture_ConnectionType(type));
        Transport &link = isEthernetConnection(type) ? *m_artnet : *m_usb;
        link.script(kUid, kPersonality,
                    QList<Reply>(unanswered, Transport::failure(result)) << Transport::ack(QByteArray::fromHex("0203")));
        link.script(kUid, kPersonalityDescription,
                    {Transport::ack(personalityDescription(1, 3)), Transport::ack(personalityDescription(2, 2)),
                     Transport::ack(personalityDescription(3, 7))});
        link.script(kUid, kSlotDescription, {Transport::ack(QByteArray::fromHex("0000") + "Dim")});
        SetRDMParameter cell;
        cell.pid = RDM_Packet::swapPid(kPersonality);
        cell.data[0] = 2;
        cell.length = 1;
        ModifiedFixture set;
        set.devUID = kUid;
        set.modifiedParameters[0].append(cell);
        m_poller->onParameterSetAccepted(set);
        QTRY_COMPARE(int(link.callsFor(kPersonality).size()), asked);
        // The poller waits for its read-back as it goes; what it reported has arrived then.
        m_poller.reset();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(int(link.callsFor(kPersonality).size()), asked);
        QCOMPARE(m_recorder->records.size(), readBack ? 1 : 0);
        if (readBack)
            QCOMPARE(cellBytes(m_recorder->records.first().modifiedParameters.value(0).value(0)),
                     QByteArray::fromHex("020002"));
    }

    void personalityIsKeptPerSubDevice()
    {
        make();
        registerFixture(0);
        registerFixture(1);
        scriptPersonality(*m_usb, 1, 3);
        m_usb->script(kUid, kSlotDescription, {Transport::ack(QByteArray::fromHex("0000") + "Dim")});
        crossCheck(0);
        QCOMPARE(m_usb->callsFor(kSlotDescription).size(), 12);
        // Sub-device 1 in the same personality is new: its slots are read too.
        scriptPersonality(*m_usb, 1, 3, 1);
        const ModifiedFixture record = crossCheck(0);
        QCOMPARE(record.modifiedParameters.keys(), QList<int>{1});
        QCOMPARE(m_usb->callsFor(kSlotDescription).size(), 24);
        QCOMPARE(m_usb->callsFor(kSlotDescription).last().subDevice(), 1);
        QCOMPARE(std::get<3>(m_recorder->modeLists.last()), ushort(1));
    }

    void staticAddressIsReadBack()
    {
        make();
        registerFixture(0);
        m_usb->script(kUid, kQueuedMessage, {Transport::queued(0x0706, QByteArray::fromHex("00000001C0A8000A18"), 0)});
        m_usb->script(kUid, kCurrentAddress, {Transport::ack(QByteArray::fromHex("00000001C0A8000A1800"))});
        const ModifiedFixture record = crossCheck();
        const auto cells = record.modifiedParameters.value(0);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
        QCOMPARE(cellBytes(cells[0]), QByteArray::fromHex("C0A8000A"));
        QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
        QCOMPARE(cellBytes(cells[1]), QByteArray::fromHex("FFFFFF00"));
        const auto reads = m_usb->callsFor(kCurrentAddress);
        QCOMPARE(reads.size(), 2);
        QCOMPARE(reads[0].data(), QByteArray::fromHex("00000001"));
        QCOMPARE(reads[0].request.messageLength(), 28);
        QCOMPARE(reads[0].subDevice(), 0);
    }

    // A fixture that is its own Art-Net node took a new static address on its own menu
    // and applied it: it answers at that address from then on, and no longer where the
    // program reached it. The message that tells of it still came from the old address;
    // the address it uses is read back through the node at the address the message
    // names. A node there that is not the fixture proves nothing: its address stays
    // unread (zero, as for a refused read) and polling pauses, as when nothing answers.
    void staticAddressOfAMovedNodeFixtureIsReadWhereItMoved_data()
    {
        QTest::addColumn<bool>("fixtureIsNode");
        QTest::addColumn<QByteArray>("address");  // address and mask the cells show
        QTest::addColumn<bool>("paused");
        QTest::newRow("the fixture moved") << true << QByteArray::fromHex("7F000014FF000000") << false;
        QTest::newRow("another node at the address") << false << QByteArray(8, '\0') << true;
    }
    void staticAddressOfAMovedNodeFixtureIsReadWhereItMoved()
    {
        QFETCH(bool, fixtureIsNode);
        QFETCH(QByteArray, address);
        QFETCH(bool, paused);
        constexpr qint64 kNodeUid = 0x7FF440000071LL;
        SimLinkRig rig(SimLinkRig::Link::ArtNet, SimRig::fastTimings(), SimArtNetRig::fastTimings());
        SimRdmResponder &fixture = rig.addFullFixture(kNodeUid, 0, 1);
        SimArtNetNode &node = *rig.node;
        if (fixtureIsNode) {
            node.becomeFixtureNode(kNodeUid, 8);
            node.answerLostOnMove = false;  // the queued message still goes out from the old address
        }
        QVERIFY(rig.start());
        if (!fixtureIsNode) {
            // The fixture behind the node falls silent; another node answers at the address.
            node.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpRdm, kCurrentAddress, 0, 0, -1, 0});
            rig.artNetRig->addNode(20, 1, 0, 0x5452, 0x77);
        }
        const QByteArray moved = QByteArray::fromHex("7F000014") + QByteArray(1, char(8));  // 127.0.0.20/8
        {
            std::lock_guard<std::recursive_mutex> lock(rig.mutex());
            QVERIFY(SimFixtureModels::changeOnFixture(fixture, 0, RDM_Pid::IPV4_STATIC_ADDRESS,
                                                      SimFixtureModels::interfaceId() + moved));
            SimFixtureModels::setCurrentAddress(fixture, moved);
        }
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 60000;
        timings.newFixtureWindowMs = 60000;
        // Generous: a slow machine's node is waited for; the wait ends when it answers.
        timings.movedNodeWaitMs = 60000;
        RDM_ParametersPoll poller(rig.usb(), rig.artNet(), nullptr, timings);
        poller.onUpdateCurrentPage(Main_PageNames::RDM);
        Recorder::startRdm(&poller);
        Recorder::registerFixture(&poller, Recorder::fixture(kNodeUid, 0, ETHERNET_ARTNET));

        // The node answers through this thread's event loop: the pass runs on a worker.
        ModifiedFixture record;
        std::atomic<bool> done{false};
        std::thread pass([&] {
            poller.crossCheckPreviousAndCurrentParameters(kNodeUid, 0, record);
            done = true;
        });
        QDeadlineTimer deadline(180000);
        while (!done && !deadline.hasExpired())
            QTest::qWait(5);
        pass.join();
        QVERIFY(done);
        if (fixtureIsNode)
            QCOMPARE(node.movedTo().value(0), QStringLiteral("127.0.0.20"));
        const auto cells = record.modifiedParameters.value(0);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
        QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
        QCOMPARE(cellBytes(cells[0]) + cellBytes(cells[1]), address);
        QCOMPARE(poller.isPollPaused(), paused);
    }

    void theReplyNamesTheSubDevice_data()
    {
        QTest::addColumn<int>("connectionType");
        QTest::addColumn<int>("namedSub");
        QTest::addColumn<bool>("cell");
        QTest::newRow("cable, sub-device 1") << int(USB_CABLE) << 1 << true;
        QTest::newRow("art-net, sub-device 1") << int(ETHERNET_ARTNET) << 1 << true;
        QTest::newRow("cable, sub-device 258") << int(USB_CABLE) << 258 << true;
        QTest::newRow("art-net, sub-device 258") << int(ETHERNET_ARTNET) << 258 << true;
        QTest::newRow("cable, not registered") << int(USB_CABLE) << 5 << false;
    }
    void theReplyNamesTheSubDevice()
    {
        QFETCH(int, connectionType);
        QFETCH(int, namedSub);
        QFETCH(bool, cell);
        make();
        const auto type = Fixture_ConnectionType(connectionType);
        registerFixture(0, type);
        registerFixture(1, type);
        registerFixture(258, type);
        Transport &link = connectionType == USB_CABLE ? *m_usb : *m_artnet;
        link.script(kUid, kQueuedMessage, {Transport::queued(0x00F0, QByteArray::fromHex("0011"), 0, namedSub)});
        const ModifiedFixture record = crossCheck(0);
        if (!cell) {
            QVERIFY(record.modifiedParameters.isEmpty());
            return;
        }
        QCOMPARE(record.modifiedParameters.keys(), QList<int>{namedSub});
        QCOMPARE(cellBytes(record.modifiedParameters.value(namedSub).value(0)), QByteArray::fromHex("0011"));
    }

    // The fixture takes a message from its queue when it answers: after a failed exchange
    // the next request asks for the last message again (also in the next pass, as on
    // Art-Net, where an unanswered request ends the pass's draining), and for the next one
    // when the fixture refuses that. A last message that is the one already taken (the
    // request was lost, not the answer) is not taken again.
    void aLostAnswerIsAskedForAgain_data()
    {
        const Reply label = Transport::queued(0x0082, "Wash", 0);
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("passes");
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<QByteArray>("statuses");  // what each request asked for
        QTest::addColumn<QList<QByteArray>>("cells");
        QTest::newRow("cable, answer timed out")
            << int(USB_CABLE) << 1 << QList<Reply>{Transport::failure(3), label} << QByteArray::fromHex("0201")
            << QList<QByteArray>{"Wash"};
        QTest::newRow("Art-Net, answer lost: asked in the next pass")
            << int(ETHERNET_ARTNET) << 2 << QList<Reply>{Transport::failure(-1), label} << QByteArray::fromHex("0201")
            << QList<QByteArray>{"Wash"};
        QTest::newRow("the rest of the queue follows")
            << int(USB_CABLE) << 1
            << QList<Reply>{Transport::failure(3), Transport::queued(0x0082, "Wash", 1),
                            Transport::queued(0x00F0, QByteArray::fromHex("002A"), 0)}
            << QByteArray::fromHex("020102") << QList<QByteArray>{"Wash", QByteArray::fromHex("002A")};
        QTest::newRow("last message refused: the next one asked for")
            << int(USB_CABLE) << 1 << QList<Reply>{Transport::failure(3), Transport::nack(0x0006), label}
            << QByteArray::fromHex("020102") << QList<QByteArray>{"Wash"};
        QTest::newRow("again after another failure")
            << int(USB_CABLE) << 1 << QList<Reply>{Transport::failure(3), Transport::failure(3), label}
            << QByteArray::fromHex("020101") << QList<QByteArray>{"Wash"};
        QTest::newRow("the request was lost: the message taken before is not taken again")
            << int(USB_CABLE) << 2 << QList<Reply>{label, Transport::failure(3), label}
            << QByteArray::fromHex("020201") << QList<QByteArray>{"Wash"};
        // Status messages (an empty queue) are no queued message: a fixture asked for its
        // last message sends the one it handed out before them.
        QTest::newRow("the request was lost after an empty queue's answer")
            << int(USB_CABLE) << 3
            << QList<Reply>{label, Transport::queued(kStatusMessages, QByteArray(), 0), Transport::failure(3), label}
            << QByteArray::fromHex("02020201") << QList<QByteArray>{"Wash"};
    }
    void aLostAnswerIsAskedForAgain()
    {
        QFETCH(int, type);
        QFETCH(int, passes);
        QFETCH(QList<Reply>, replies);
        QFETCH(QByteArray, statuses);
        QFETCH(QList<QByteArray>, cells);
        make();
        registerFixture(0, Fixture_ConnectionType(type));
        Transport &link = isEthernetConnection(type) ? *m_artnet : *m_usb;
        link.script(kUid, kQueuedMessage, replies);
        QList<QByteArray> taken;
        for (int pass = 0; pass < passes; ++pass)
            for (const SetRDMParameter &cell : crossCheck().modifiedParameters.value(0))
                taken.append(cellBytes(cell));
        QByteArray asked;
        for (const Transport::Call &call : link.callsFor(kQueuedMessage))
            asked += call.data();
        QCOMPARE(asked.toHex(), statuses.toHex());
        QCOMPARE(taken, cells);
    }

    // A fixture that leaves (unplugged, a refresh) and comes back was likely power-cycled:
    // its queue starts anew, and its first message may equal the last one taken before.
    // That message is new: it is asked for and taken as any other, not dropped as a
    // resend of the message taken before it left.
    void aFixtureThatCameBackStartsWithANewQueue_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("leavingSub");  // the sub-device that leaves; 0: the whole fixture
        QTest::newRow("Art-Net fixture") << int(ETHERNET_ARTNET) << 0;
        QTest::newRow("cable fixture") << int(USB_CABLE) << 0;
        QTest::newRow("the sub-device alone") << int(USB_CABLE) << 2;
    }
    void aFixtureThatCameBackStartsWithANewQueue()
    {
        QFETCH(int, type);
        QFETCH(int, leavingSub);
        make();
        registerFixture(0, Fixture_ConnectionType(type));
        if (leavingSub != 0)
            registerFixture(leavingSub, Fixture_ConnectionType(type));
        Transport &link = isEthernetConnection(type) ? *m_artnet : *m_usb;
        const Reply label = Transport::queued(0x0082, "Wash", 0, leavingSub);
        // Taken; then the link fails before the fixture leaves, which would have the next
        // pass ask for the last message again.
        link.script(kUid, kQueuedMessage, {label, Transport::failure(-1), label});
        QList<QByteArray> taken;
        const auto pass = [&] {
            for (const SetRDMParameter &cell : crossCheck(leavingSub).modifiedParameters.value(leavingSub))
                taken.append(cellBytes(cell));
        };
        pass();
        pass();
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::onPollerThread(poller, [poller, leavingSub] {
            poller->onExistingFixtureDisconnected(kUid, ushort(leavingSub));
        });
        registerFixture(0, Fixture_ConnectionType(type));
        registerFixture(leavingSub, Fixture_ConnectionType(type));
        pass();
        QByteArray asked;
        for (const Transport::Call &call : link.callsFor(kQueuedMessage))
            asked += call.data();
        // The new queue's first message is asked for as the next one, not as the last.
        QCOMPARE(asked.toHex(), QByteArray("020202"));
        QCOMPARE(taken, (QList<QByteArray>{"Wash", "Wash"}));
    }

    void drainingIsBoundedPerPass()
    {
        make(8);
        registerFixture(0);
        m_usb->script(kUid, kQueuedMessage, {Transport::queued(0x0082, "Loop", 5)});
        const ModifiedFixture record = crossCheck();
        QCOMPARE(m_usb->callCount(), 8);
        QCOMPARE(record.modifiedParameters.value(0).size(), 8);
    }

    void failedExchanges_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("tries");
        QTest::newRow("time-outs") << 3 << false << 10;
        QTest::newRow("time-outs while paused") << 3 << true << 1;
        QTest::newRow("link failure") << -1 << false << 1;
    }
    void failedExchanges()
    {
        QFETCH(int, result);
        QFETCH(bool, paused);
        QFETCH(int, tries);
        make();
        registerFixture(0);
        m_usb->setDefaultReply(Transport::failure(result));
        if (paused)
            m_poller->onUpdateCurrentPage(Main_PageNames::SYSTEM);
        bool changed = true;
        crossCheck(0, &changed);
        QVERIFY(!changed);
        QCOMPARE(m_usb->callCount(), tries);
    }

    // Over Art-Net a -1 is a missed answer: enough of them pause polling as the fixture's
    // silence. A read the network refused on the spot (no route to the fixture's node)
    // never left: tried as often, it is no silence and pauses nothing.
    void onlyTheFixturesSilencePausesPolling_data()
    {
        QTest::addColumn<bool>("refusedByTheNetwork");
        QTest::addColumn<bool>("paused");
        QTest::newRow("missed answers") << false << true;
        QTest::newRow("refused by the network") << true << false;
    }
    void onlyTheFixturesSilencePausesPolling()
    {
        QFETCH(bool, refusedByTheNetwork);
        QFETCH(bool, paused);
        make();
        registerFixture(0, ETHERNET_ARTNET);
        m_artnet->script(kUid, kQueuedMessage,
            {Transport::queued(kPersonality, QByteArray::fromHex("0101"), 0), Transport::queued(kStatusMessages, {}, 0)});
        m_artnet->script(kUid, kPersonalityDescription,
                         {refusedByTheNetwork ? Transport::notSent() : Transport::failure(RDM_Packet::ResultFailed)});
        crossCheck();
        // As many tries either way: the wire does not change.
        QVERIFY2(m_artnet->callsFor(kPersonalityDescription).size() >= 10,
                 qPrintable(QString::number(m_artnet->callsFor(kPersonalityDescription).size())));
        QCOMPARE(m_poller->isPollPaused(), paused);
    }

    void foreignRepliesAreBoundedAndNotCounted()
    {
        make();
        registerFixture(0);
        // A personality of one slot whose description request only ever meets replies
        // for another PID: the slot is given up after the bound, polling is not paused.
        m_usb->script(kUid, kQueuedMessage,
            {Transport::queued(kPersonality, QByteArray::fromHex("0101"), 0), Transport::queued(kStatusMessages, {}, 0)});
        m_usb->script(kUid, kPersonalityDescription, {Transport::ack(personalityDescription(1, 1))});
        m_usb->script(kUid, kSlotDescription, {Transport::otherPid(0x00F0)});
        crossCheck();
        QCOMPARE(m_usb->callsFor(kSlotDescription).size(), 10);
        QVERIFY(!m_poller->isPollPaused());
        // No list comes for the mode: the reading ended without its one slot.
        QCOMPARE(m_recorder->modeLists.size(), 1);
        QCOMPARE(std::get<1>(m_recorder->modeLists.first()), QString());
    }

    // A fixture that needs time for a value answers ACK_TIMER with the time it needs:
    // it is asked again once that time passed (and its answer taken), not at once, and
    // given up after a few such answers. Its answers are no silence: polling does not
    // pause for them.
    void anAckTimerAnswerIsAskedAgainAfterItsTime_data()
    {
        QTest::addColumn<bool>("answersLater");
        QTest::newRow("answers after a second") << true;
        QTest::newRow("never answers") << false;
    }
    void anAckTimerAnswerIsAskedAgainAfterItsTime()
    {
        QFETCH(bool, answersLater);
        make();
        registerFixture(0);
        m_usb->script(kUid, kQueuedMessage,
            {Transport::queued(kPersonality, QByteArray::fromHex("0101"), 0), Transport::queued(kStatusMessages, {}, 0)});
        auto firstAsk = std::make_shared<QElapsedTimer>();
        m_usb->respond(kUid, kPersonalityDescription, [firstAsk, answersLater](const RDM_Packet &) {
            if (!firstAsk->isValid())
                firstAsk->start();
            if (answersLater && firstAsk->elapsed() >= 1000)
                return Transport::ack(personalityDescription(1, 12));
            Reply later = Transport::ackTimer();
            later.data = QByteArray::fromHex(answersLater ? "000A" : "0001");  // tenths of a second
            return later;
        });
        m_usb->script(kUid, kSlotDescription, {Transport::ack(QByteArray::fromHex("0000") + "Dim")});
        const ModifiedFixture record = crossCheck();
        QVERIFY(!m_poller->isPollPaused());
        const int asks = int(m_usb->callsFor(kPersonalityDescription).size());
        if (answersLater) {
            QVERIFY2(asks >= 2 && asks <= 3, qPrintable(QString::number(asks)));
            QCOMPARE(cellBytes(record.modifiedParameters.value(0).value(0)), QByteArray::fromHex("01000C"));
        } else {
            QCOMPARE(asks, RDM_ParametersPoll::kMaxAckTimers + 1);
        }
    }

    void aRefusedReadGivesNoData()
    {
        make();
        registerFixture(0);
        m_usb->script(kUid, kQueuedMessage, {Transport::queued(0x0706, {}, 0)});
        m_usb->script(kUid, kCurrentAddress, {Transport::nack(0x0005)});
        const ModifiedFixture record = crossCheck();
        const auto cells = record.modifiedParameters.value(0);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cellBytes(cells[0]), QByteArray(4, char(0)));
        QCOMPARE(cellBytes(cells[1]), QByteArray(4, char(0)));
        QCOMPARE(m_usb->callsFor(kCurrentAddress).size(), 2);  // one try each: a refusal is final
    }

    void anUnregisteredFixtureIsNotAsked()
    {
        make();
        bool changed = true;
        crossCheck(0, &changed);
        QVERIFY(!changed);
        QCOMPARE(m_usb->callCount() + m_artnet->callCount(), 0);
    }

    void filterLabelKeepsLettersDigitsAndBlanks()
    {
        QCOMPARE(RDM_QueuedMessagePoll::filterLabel(QString::fromUtf8("A`~!@#$%^&*()_-+=|:;<>,.?/{}'\"\\[]b 1")),
            QString("Ab 1"));
        QCOMPARE(
            RDM_QueuedMessagePoll::filterLabel(QString::fromUtf8("x\u2014y\u20ACz\u201D\u00C2\u00E2")), QString("xyz"));
    }
};

} // namespace tst_RDM_QueuedMessagePoll

using tst_RDM_QueuedMessagePoll::TestRDM_QueuedMessagePoll;
QTEST_GUILESS_MAIN(TestRDM_QueuedMessagePoll)
#include "tst_RDM_QueuedMessagePoll.moc"
