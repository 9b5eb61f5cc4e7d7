#include <QtTest>

#include <atomic>
#include <thread>

#include "SimRdmFrame.h"
#include "SimRig.h"
#include "ReplyHeaderFaults.h"

// RDM over the cable against the simulated cable and fixtures.
class TestRDM_USB_Communication : public QObject
{
    Q_OBJECT
private:
    static constexpr qint64 kFirstUid = qint64(SimRdmBus::kDefaultManufacturer) << 32 | 1;

    static RDM_Packet request(qint64 uid, uint16_t pid, uint8_t commandClass = RDM_Packet::GET_COMMAND,
                              const QByteArray &data = {}, uint16_t subDevice = 0)
    {
        RDM_Packet p;
        p.setDestination(uid);
        p.setSubDevice(subDevice);
        p.setCommandClass(commandClass);
        p.setHeldPid(RDM_Packet::swapPid(pid));
        p.setParameterData(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()));
        return p;
    }

    // Reply data as the cable hands them over: from the sub-start code on.
    static QByteArray replyData(uint16_t pid, uint8_t responseType, const QByteArray &data)
    {
        return SimRdm::frame(0x7FF400000000LL, kFirstUid, 0, responseType, 0, 0, SimRdm::GET_COMMAND_RESPONSE, pid,
                             data)
            .mid(1);
    }

    static QList<SimulatedCable::Record> controls(const SimulatedCable &cable)
    {
        QList<SimulatedCable::Record> out;
        for (const auto &r : cable.records())
            if (r.kind == SimulatedCable::Control)
                out.append(r);
        return out;
    }

    // The RDM requests the cable carried (the data stage, from the sub-start code).
    static QList<QByteArray> requestsSent(const SimulatedCable &cable)
    {
        QList<QByteArray> out;
        for (const auto &r : controls(cable))
            if (r.requestType == 0x40 && r.request == 0x1C && r.data.size() > 14)
                out.append(r.data);
        return out;
    }
    static uint8_t lastNumberSent(const SimulatedCable &cable)
    {
        const QList<QByteArray> sent = requestsSent(cable);
        return sent.isEmpty() ? 0 : uint8_t(sent.last()[14]);
    }

    static bool isCleared(const RDM_Packet &p)
    {
        return std::all_of(p.bytes.begin(), p.bytes.end(), [](uint8_t b) { return b == 0; });
    }

private slots:

    void startRdmSendsTheModeRequests()
    {
        SimRig rig;
        QCOMPARE(rig.rdm->init_Device(), 1);
        QCOMPARE(rig.rdm->getInterfaceType(), 1);
        rig.cable->clearRecords();
        QVERIFY(rig.rdm->send_Start_RDM_Message());
        QVERIFY(rig.cable->rdmMode());
        QVERIFY(rig.cable->dmxStarted());
        QList<QList<int>> seen;
        for (const auto &r : rig.cable->records())
            seen.append({int(r.kind), r.requestType, r.request, r.value, r.index});
        const QList<QList<int>> expected{
            {SimulatedCable::AlternateSetting, 0, 0, 0, 0},
            {SimulatedCable::Control, 0x40, 0x1C, 0, 0},      // RDM off
            {SimulatedCable::Control, 0x40, 0x17, 0, 0x2000}, // DMX start
            {SimulatedCable::Control, 0x40, 0x1C, 1, 0},      // RDM on
        };
        QCOMPARE(seen, expected);
        QVERIFY(rig.rdm->send_Stop_RDM_Message());
        QVERIFY(!rig.cable->rdmMode());
    }

    // What one exchange gives back for each kind of reply data.
    void scriptedReply_data()
    {
        QTest::addColumn<QByteArray>("inData");
        QTest::addColumn<int>("failReads");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("frame"); // "reply" or "cleared"
        const QByteArray good = replyData(0x0060, 0, QByteArray("\x01\x02\x03\x04", 4));
        QByteArray badSum = good;
        badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] + 1);
        QByteArray overClaim = good;
        overClaim[22] = char(240); // PDL beyond the 255 bytes read
        QTest::newRow("ack") << good << 0 << 0 << "reply";
        QTest::newRow("nack") << replyData(0x0060, 2, QByteArray("\x00\x06", 2)) << 0 << 0 << "reply";
        QTest::newRow("busy + junk") << QByteArray("\xFF\xFF\xFF\x10\xCC\x01\x18", 7) << 0 << 1 << "cleared";
        QTest::newRow("time-out + junk") << QByteArray("\xFF\xFF\xFF\x20\x01", 5) << 0 << 3 << "cleared";
        QTest::newRow("FF FF 10") << QByteArray("\xFF\xFF\x10\x00", 4) << 0 << 2 << "cleared";
        QTest::newRow("checksum off by one") << badSum << 0 << 2 << "cleared";
        QTest::newRow("PDL claims more than read") << overClaim << 0 << 2 << "cleared";
        QTest::newRow("all zero") << QByteArray() << 0 << 2 << "cleared";
        QTest::newRow("read fails") << good << 1 << -1 << "cleared";
        // A well-formed reply that another fixture sent (one the cable kept from an
        // earlier exchange): its value is not the asked fixture's.
        const QByteArray foreign = SimRdm::frame(0x7FF400000000LL, kFirstUid + 1, 0, 0, 0, 0,
                                                 SimRdm::GET_COMMAND_RESPONSE, 0x0060, QByteArray("\x01\x02\x03\x04", 4))
                                       .mid(1);
        QTest::newRow("another fixture's reply") << foreign << 0 << 2 << "cleared";
    }
    void scriptedReply()
    {
        QFETCH(QByteArray, inData);
        QFETCH(int, failReads);
        QFETCH(int, result);
        QFETCH(QString, frame);
        SimRig rig;
        QVERIFY(rig.start());
        rig.cable->scriptReply(inData);
        rig.cable->failReads(failReads);
        RDM_Packet p = request(kFirstUid, 0x0060);
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), result);
        if (frame == "cleared") {
            QVERIFY(isCleared(p));
        } else {
            QCOMPARE(p[0], 0xCC);
            const int end = 24 + p.pdl();
            // The fixture copied the request's transaction number into its answer.
            QByteArray answered = inData;
            answered[14] = char(lastNumberSent(*rig.cable));
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.data()) + 1, end - 1), answered.left(end - 1));
            for (int i = end; i < RDM_Packet::kSize; ++i)
                QCOMPARE(p[i], 0); // checksum not kept, zero behind
        }
    }

    // Exchanges that never reach the cable leave the frame as it was.
    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("not open") << "not open";
        QTest::newRow("aborted") << "aborted";
        QTest::newRow("PDL 231") << "pdl";
        QTest::newRow("write fails") << "write";
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, why);
        SimRig rig;
        if (why != "not open")
            QVERIFY(rig.start());
        RDM_Packet p = request(kFirstUid, 0x0060);
        if (why == "pdl")
            p = request(kFirstUid, 0x0082, RDM_Packet::SET_COMMAND, QByteArray(231, 'x'));
        if (why == "aborted")
            rig.rdm->abortOperations();
        if (why == "write")
            rig.cable->failTransfers(1);
        rig.cable->clearRecords();
        const RDM_Packet before = p;
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), -1);
        QCOMPARE(p.bytes, before.bytes);
        const int transfers = int(controls(*rig.cable).size());
        QCOMPARE(transfers, why == "write" ? 1 : 0);
        if (why == "pdl") {
            QVERIFY(!rig.rdm->send_RDM_Message(p, true, {}, 0));
            uint8_t response[255];
            QVERIFY(!rig.rdm->send_And_Receive_Discovery_Message(p, response));
            QVERIFY(controls(*rig.cable).isEmpty());
        }
    }

    void bytesOnTheWire_data()
    {
        QTest::addColumn<int>("pdl");
        QTest::addColumn<int>("sent");
        QTest::newRow("PDL 0") << 0 << 25;
        QTest::newRow("PDL 12") << 12 << 37;
        QTest::newRow("PDL 230") << 230 << 255;
    }
    void bytesOnTheWire()
    {
        QFETCH(int, pdl);
        QFETCH(int, sent);
        SimRig rig;
        QVERIFY(rig.start());
        rig.cable->clearRecords();
        QByteArray data(pdl, 0);
        for (int i = 0; i < pdl; ++i)
            data[i] = char(i);
        RDM_Packet p = request(kFirstUid, 0x8123, RDM_Packet::SET_COMMAND, data);
        RDM_Packet numbered = p;
        rig.rdm->send_And_Receive_RDM_Message(p);
        // The request as built, with its transaction number and the checksum over it.
        numbered.stampTransactionNumber(lastNumberSent(*rig.cable));
        const QByteArray expected(reinterpret_cast<const char *>(numbered.data()) + 1, sent);
        const auto records = controls(*rig.cable);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].requestType, 0x40);
        QCOMPARE(records[0].request, 0x1C);
        QCOMPARE(records[0].value, 5);
        QCOMPARE(records[0].data, expected);
        QCOMPARE(records[1].requestType, 0xC0);
        QCOMPARE(records[1].value, 5);
        QCOMPARE(records[1].data.size(), 255);
    }

    // Every request the cable carries, whichever way it is sent, has the next transaction
    // number (wrapping after 255) and a checksum over it; the fixture's answer carries the
    // number of the request it answers.
    void requestsAreNumberedInTurn()
    {
        SimRig rig(2);
        QVERIFY(rig.start());
        rig.cable->clearRecords();
        QList<int> answered; // the numbers the exchanges' answers carried
        for (int i = 0; i < 100; ++i) {
            RDM_Packet p = request(kFirstUid + i % 2, SimRdm::DEVICE_INFO);
            QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
            answered.append(p.transactionNumber());
            RDM_Packet broadcast = request(0xFFFFFFFFFFFFLL, SimRdm::IDENTIFY_DEVICE, RDM_Packet::SET_COMMAND,
                                           QByteArray(1, '\0'));
            QVERIFY(rig.rdm->send_RDM_Message(broadcast, false, {}, 0));
            RDM_Packet branch = request(0xFFFFFFFFFFFFLL, SimRdm::DISC_UNIQUE_BRANCH, RDM_Packet::DISCOVERY_COMMAND,
                                        SimRdm::uidBytes(0) + SimRdm::uidBytes(0xFFFFFFFFFFFELL));
            uint8_t response[255];
            QVERIFY(rig.rdm->send_And_Receive_Discovery_Message(branch, response));
        }
        const QList<QByteArray> sent = requestsSent(*rig.cable);
        QCOMPARE(sent.size(), 300);
        for (int i = 0; i < sent.size(); ++i) {
            const QByteArray &frame = sent.at(i);
            if (i > 0)
                QCOMPARE(uint8_t(frame[14]), uint8_t(sent.at(i - 1)[14] + 1));
            const int length = uint8_t(frame[1]);
            const uint16_t sum = uint16_t(0xCC + RDM_Packet::checksumOf(reinterpret_cast<const uint8_t *>(frame.constData()),
                                                                       length - 1));
            QCOMPARE(uint8_t(frame[length - 1]) << 8 | uint8_t(frame[length]), int(sum));
        }
        for (int i = 0; i < answered.size(); ++i)
            QCOMPARE(answered.at(i), int(uint8_t(sent.at(3 * i)[14])));
    }

    // The fixture answers a GET late: its exchange times out, but the answer stays on the
    // cable's line and is what the next read hands over. The user meanwhile changed the
    // value on the fixture's own menu: the late answer, the old value, is not the answer
    // to the next GET of the same parameter, on an exchange or on a read of its own (a
    // firmware block's acknowledgement). The one after gets the value as it is. Between
    // the two GETs go requests without reply (broadcasts, a discovery's branches); 255 of
    // them bring the transaction numbers round to the late answer's own.
    void lateAnswerToAnEarlierRequestIsNotTaken_data()
    {
        QTest::addColumn<bool>("separateRead");
        QTest::addColumn<int>("between");
        for (int between : {0, 1, 255}) {
            QTest::addRow("exchange, %d between", between) << false << between;
            QTest::addRow("send, then read, %d between", between) << true << between;
        }
    }
    void lateAnswerToAnEarlierRequestIsNotTaken()
    {
        QFETCH(bool, separateRead);
        QFETCH(int, between);
        SimRig rig;
        QVERIFY(rig.start());
        rig.cable->setLateAnswersKept(true);
        SimRdmResponder &fixture = rig.bus.responder(0);
        // The value read, -1 when the reply was not taken.
        const auto readAddress = [&] {
            RDM_Packet p = request(kFirstUid, SimRdm::DMX_START_ADDRESS);
            bool taken = false;
            if (separateRead) {
                taken = rig.rdm->send_RDM_Message(p, true, {}, 0) && rig.rdm->recv_RDM_Message(p);
            } else {
                taken = rig.rdm->send_And_Receive_RDM_Message(p) == RDM_Packet::ResultSuccess;
            }
            return taken && p.pdl() == 2 ? p[24] << 8 | p[25] : -1;
        };
        fixture.device().dmxAddress = 101;
        fixture.addFault({SimFault::SlowReply, SimRdm::DMX_START_ADDRESS, 50});
        QCOMPARE(readAddress(), -1); // timed out
        fixture.clearFaults();
        fixture.device().dmxAddress = 202;
        for (int i = 0; i < between; ++i) {
            RDM_Packet broadcast = request(0xFFFFFFFFFFFFLL, SimRdm::IDENTIFY_DEVICE, RDM_Packet::SET_COMMAND,
                                           QByteArray(1, '\0'));
            QVERIFY(rig.rdm->send_RDM_Message(broadcast, false, {}, 0));
        }
        QCOMPARE(readAddress(), -1); // the late answer to the first request
        QCOMPARE(readAddress(), 202);
    }

    // A reply that names another sub-device than the one asked, or answers another
    // command class (a GET answered as a SET), answers another request: its value is not
    // the one asked for. A queued message answers with its own PID, command class and
    // sub-device, and a request to every sub-device is answered by none in particular.
    void replyToAnotherSubDeviceOrClassIsNotTaken_data()
    {
        QTest::addColumn<bool>("separateRead");
        QTest::addColumn<int>("fault"); // -1: none
        QTest::addColumn<int>("param");
        QTest::addColumn<int>("commandClass");
        QTest::addColumn<int>("subDevice");
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("taken");
        const int get = RDM_Packet::GET_COMMAND;
        const int set = RDM_Packet::SET_COMMAND;
        const int address = SimRdm::DMX_START_ADDRESS;
        for (bool separateRead : {false, true}) {
            const char *path = separateRead ? "send, then read" : "exchange";
            QTest::addRow("%s: GET of sub-device 2", path) << separateRead << -1 << 0 << get << 2 << address << true;
            QTest::addRow("%s: GET of sub-device 2 answered for the root", path)
                << separateRead << int(SimFault::WrongSubDevice) << 0 << get << 2 << address << false;
            QTest::addRow("%s: GET of the root answered for sub-device 1", path)
                << separateRead << int(SimFault::WrongSubDevice) << 1 << get << 0 << address << false;
            QTest::addRow("%s: GET answered as a SET", path)
                << separateRead << int(SimFault::WrongCommandClass) << int(SimRdm::SET_COMMAND_RESPONSE) << get << 0
                << address << false;
            QTest::addRow("%s: SET answered as a GET", path)
                << separateRead << int(SimFault::WrongCommandClass) << int(SimRdm::GET_COMMAND_RESPONSE) << set << 0
                << address << false;
            QTest::addRow("%s: SET to every sub-device", path)
                << separateRead << int(SimFault::WrongSubDevice) << 0 << set << 0xFFFF << address << true;
            QTest::addRow("%s: queued message of sub-device 3", path)
                << separateRead << -1 << 0 << get << 0 << int(SimRdm::QUEUED_MESSAGE) << true;
        }
    }
    void replyToAnotherSubDeviceOrClassIsNotTaken()
    {
        QFETCH(bool, separateRead);
        QFETCH(int, fault);
        QFETCH(int, param);
        QFETCH(int, commandClass);
        QFETCH(int, subDevice);
        QFETCH(int, pid);
        QFETCH(bool, taken);
        SimRig rig;
        QVERIFY(rig.start());
        SimRdmResponder &fixture = rig.bus.responder(0);
        fixture.setSubDeviceCount(3);
        fixture.queueMessage({SimRdm::DMX_START_ADDRESS, 3, SimRdm::SET_COMMAND_RESPONSE, {}});
        if (fault >= 0)
            fixture.addFault({SimFault::Kind(fault), 0, param});
        const QByteArray data = commandClass == RDM_Packet::SET_COMMAND ? QByteArray("\x00\x21", 2)
                                : pid == SimRdm::QUEUED_MESSAGE          ? QByteArray(1, '\x04')
                                                                         : QByteArray();
        RDM_Packet p = request(kFirstUid, uint16_t(pid), uint8_t(commandClass), data, uint16_t(subDevice));
        bool answered = false;
        if (separateRead) {
            answered = rig.rdm->send_RDM_Message(p, true, {}, 0) && rig.rdm->recv_RDM_Message(p);
        } else {
            answered = rig.rdm->send_And_Receive_RDM_Message(p) == RDM_Packet::ResultSuccess;
        }
        QCOMPARE(answered, taken);
        if (!taken)
            QVERIFY(isCleared(p));
        else
            QCOMPARE(p.source(), kFirstUid);
    }

    // A reply is taken only when its header agrees with itself and with the request
    // (the faults of ReplyHeaderFaults.h). The fixture's checksum adds up in every row:
    // only the field tells the reply apart.
    void replyHeaderMustFitTheRequest_data()
    {
        QTest::addColumn<bool>("separateRead");
        QTest::addColumn<int>("offset"); // -1: the reply as the fixture sends it
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("taken");
        for (bool separateRead : {false, true}) {
            for (const ReplyHeaderFault &row : replyHeaderFaults())
                QTest::addRow("%s: %s", separateRead ? "send, then read" : "exchange", row.name)
                    << separateRead << row.offset << row.value << row.taken;
        }
    }
    void replyHeaderMustFitTheRequest()
    {
        QFETCH(bool, separateRead);
        QFETCH(int, offset);
        QFETCH(int, value);
        QFETCH(bool, taken);
        SimRig rig;
        QVERIFY(rig.start());
        SimRdmResponder &fixture = rig.bus.responder(0);
        fixture.device().dmxAddress = 300;
        if (offset >= 0)
            fixture.addFault({SimFault::HeaderByte, SimRdm::DMX_START_ADDRESS, offset << 8 | value});
        RDM_Packet p = request(kFirstUid, SimRdm::DMX_START_ADDRESS);
        bool answered = false;
        if (separateRead)
            answered = rig.rdm->send_RDM_Message(p, true, {}, 0) && rig.rdm->recv_RDM_Message(p);
        else
            answered = rig.rdm->send_And_Receive_RDM_Message(p) == RDM_Packet::ResultSuccess;
        QCOMPARE(answered, taken);
        if (taken) {
            QCOMPARE(p.pdl(), 2);
            QCOMPARE(p[24] << 8 | p[25], 300);
        } else {
            QVERIFY(isCleared(p));
        }
    }

    void exchangeWithFixture()
    {
        SimRig rig;
        QVERIFY(rig.start());
        rig.bus.responder(0).device().dmxAddress = 101;
        RDM_Packet p = request(kFirstUid, SimRdm::DMX_START_ADDRESS);
        const uint16_t sent = p.heldPid();
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
        QVERIFY(RDM_Packet::isAnswered(0, p, sent));
        QCOMPARE(p.source(), kFirstUid);
        QCOMPARE(p.pdl(), 2);
        QCOMPARE(p[24] << 8 | p[25], 101);

        p = request(kFirstUid, SimRdm::DMX_START_ADDRESS, RDM_Packet::SET_COMMAND, QByteArray("\x02\x01", 2));
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
        QCOMPARE(p.responseType(), RDM_Packet::RESPONSE_TYPE_NACK_REASON);
        QCOMPARE(p.nackReason(), SimRdm::NR_DATA_OUT_OF_RANGE);

        p = request(kFirstUid + 1, SimRdm::DEVICE_INFO); // nobody there
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 3);
    }

    // Two RDM links on one cable, the RDM page's and a firmware upload's, whichever
    // opened it: the one that ends first leaves the cable open and working for the
    // other, and the last one closes it.
    void anEndingLinkLeavesTheCableToTheOther_data()
    {
        QTest::addColumn<bool>("uploadOpens");
        QTest::newRow("the page opened the cable") << false;
        QTest::newRow("the upload opened the cable") << true;
    }
    void anEndingLinkLeavesTheCableToTheOther()
    {
        QFETCH(bool, uploadOpens);
        SimRig rig;
        auto upload = std::make_unique<RDM_USB_Communication>(nullptr, rig.communication.get(), SimRig::fastTimings());
        if (uploadOpens) {
            QCOMPARE(upload->init_Device(), 1);
            QVERIFY(upload->send_Start_RDM_Message());
            // the page finds the cable open and only starts RDM on it
            QVERIFY(rig.rdm->getDeviceInitStatus());
            QVERIFY(rig.rdm->send_Start_RDM_Message());
        } else {
            QVERIFY(rig.start());
            QVERIFY(upload->getDeviceInitStatus());
            QVERIFY(upload->send_Start_RDM_Message());
        }
        // the upload's end: its transport closed, then deleted
        upload->deinit_Device();
        upload.reset();
        QVERIFY(rig.rdm->getDeviceInitStatus());
        RDM_Packet p = request(kFirstUid, SimRdm::DEVICE_INFO);
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
        QCOMPARE(p.source(), kFirstUid);
        rig.rdm->deinit_Device();
        QVERIFY(!rig.rdm->getDeviceInitStatus());
    }

    // The RDM page's link stops (leaving the page) while a firmware upload's link on the
    // same cable has just started: the stop ends the page's own exchanges only, and the
    // upload's go on through the abort, the stop of RDM and the page letting go of the cable.
    void aStoppingLinkLeavesTheOthersExchangesWorking()
    {
        SimRig rig;
        QVERIFY(rig.start()); // the page's link
        auto upload = std::make_unique<RDM_USB_Communication>(nullptr, rig.communication.get(), SimRig::fastTimings());
        QVERIFY(upload->getDeviceInitStatus());
        QVERIFY(upload->send_Start_RDM_Message());
        const auto uploadExchanges = [&] {
            RDM_Packet p = request(kFirstUid, SimRdm::DEVICE_INFO);
            return upload->send_And_Receive_RDM_Message(p) == 0 && p.source() == kFirstUid;
        };

        rig.rdm->abortOperations();
        RDM_Packet own = request(kFirstUid, SimRdm::DEVICE_INFO);
        QVERIFY(rig.rdm->send_And_Receive_RDM_Message(own) != 0);
        QVERIFY(rig.rdm->isAborted());
        QVERIFY(!upload->isAborted());
        QVERIFY(uploadExchanges());

        QVERIFY(rig.rdm->send_Stop_RDM_Message());
        QVERIFY(uploadExchanges());

        rig.rdm->deinit_Device();
        QVERIFY(upload->getDeviceInitStatus());
        QVERIFY(uploadExchanges());

        // a late identify-off of the page's stop raises the page's mark only
        rig.rdm->setIdentifyOffHandoff([](std::function<void()> done) { done(); });
        rig.rdm->abortOperations();
        QVERIFY(uploadExchanges());
        upload->deinit_Device();
        QVERIFY(!rig.rdm->getDeviceInitStatus());
    }

    void sendThenReceive()
    {
        SimRig rig;
        QVERIFY(rig.start());
        RDM_Packet p = request(kFirstUid, SimRdm::DEVICE_INFO);
        QVERIFY(rig.rdm->send_RDM_Message(p, true, {}, 0));
        QVERIFY(rig.rdm->recv_RDM_Message(p));
        QCOMPARE(p.heldPid(), RDM_Packet::swapPid(SimRdm::DEVICE_INFO));
        QCOMPARE(p.pdl(), 19);

        // A time-out gives 3 from the exchange but false from the plain read.
        rig.cable->scriptReply(QByteArray("\xFF\xFF\xFF\x20", 4));
        QVERIFY(!rig.rdm->recv_RDM_Message(p));
        QVERIFY(isCleared(p));
    }

    void broadcastStatus_data()
    {
        QTest::addColumn<QByteArray>("inData");
        QTest::addColumn<bool>("cutShort");
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("lastPacket");
        QTest::newRow("packet 300") << QByteArray("\x00\x00\x01\x2C\x99\x98", 6) << false << 3 << 300u;
        QTest::newRow("busy") << QByteArray("\xFF\xFF\xFF\x10", 4) << false << 0 << 7u;
        QTest::newRow("a frame") << replyData(0x0060, 0, {}) << false << 1 << 7u;
        QTest::newRow("packet 300, the transfer just long enough")
            << QByteArray("\x00\x00\x01\x2C", 4) << true << 3 << 300u;
        // A transfer that ends before the four bytes of a packet number carries none: the
        // rest of the cleared buffer is no number the cable sent.
        QTest::newRow("three bytes") << QByteArray("\x00\x00\x01", 3) << true << -1 << 7u;
        QTest::newRow("nothing") << QByteArray() << true << -1 << 7u;
    }
    void broadcastStatus()
    {
        QFETCH(QByteArray, inData);
        QFETCH(bool, cutShort);
        QFETCH(int, result);
        QFETCH(uint, lastPacket);
        SimRig rig;
        QVERIFY(rig.start());
        if (cutShort)
            rig.cable->scriptShortReply(inData);
        else
            rig.cable->scriptReply(inData);
        RDM_Packet p;
        uint32_t last = 7;
        QCOMPARE(rig.rdm->recv_RDM_Brodcast_Response(p, last), result);
        QCOMPARE(last, lastPacket);
    }

    void broadcastCountsPackets()
    {
        SimRig rig(2);
        QVERIFY(rig.start());
        RDM_Packet p = request(SimRdm::kBroadcastUid, SimRdm::IDENTIFY_DEVICE, RDM_Packet::SET_COMMAND,
                               QByteArray(1, 1));
        QVERIFY(rig.rdm->send_RDM_Message(p, false, {}, 0));
        QVERIFY(rig.rdm->send_RDM_Message(p, false, {}, 0));
        QCOMPARE(controls(*rig.cable).last().value, 3);
        uint32_t last = 0;
        QCOMPARE(rig.rdm->recv_RDM_Brodcast_Response(p, last), 3);
        QCOMPARE(last, 2u);
        QVERIFY(rig.bus.responder(0).device().identify);
        QVERIFY(rig.bus.responder(1).device().identify);
    }

    void discoveryExchange()
    {
        SimRig rig(1);
        QVERIFY(rig.start());
        RDM_Packet p = request(SimRdm::kBroadcastUid, SimRdm::DISC_UNIQUE_BRANCH, RDM_Packet::DISCOVERY_COMMAND,
                               SimRdm::uidBytes(0) + SimRdm::uidBytes(0xFFFFFFFFFFFELL));
        uint8_t response[255];
        std::memset(response, 0x77, sizeof response);
        QVERIFY(rig.rdm->send_And_Receive_Discovery_Message(p, response));
        QVERIFY(isCleared(p));
        const auto uid = SimRdm::decodeDiscoveryResponse(QByteArray(reinterpret_cast<char *>(response), 255));
        QVERIFY(uid.has_value());
        QCOMPARE(*uid, kFirstUid);
        const auto records = controls(*rig.cable);
        QCOMPARE(records[records.size() - 2].value, 9);
        QCOMPARE(records.last().requestType, 0xC0);
        QCOMPARE(records.last().value, 9);

        rig.rdm->abortOperations();
        QVERIFY(!rig.rdm->send_And_Receive_Discovery_Message(p, response));
    }

    // Abort switches identify off first, then makes every exchange fail until RDM starts again.
    void abortSwitchesIdentifyOffFirst()
    {
        SimRig rig;
        QVERIFY(rig.start());
        int calls = 0;
        bool flagAtCall = true;
        rig.rdm->setIdentifyOffHandoff([&](std::function<void()> done) {
            ++calls;
            flagAtCall = rig.rdm->isAborted();
            done();
        });
        rig.rdm->abortOperations();
        QCOMPARE(calls, 1);
        QVERIFY(!flagAtCall);
        QVERIFY(rig.rdm->isAborted());
        RDM_Packet p = request(kFirstUid, SimRdm::DEVICE_INFO);
        QVERIFY(!rig.rdm->send_RDM_Message(p, true, {}, 0));
        QVERIFY(!rig.rdm->recv_RDM_Message(p));
        uint32_t last = 0;
        QCOMPARE(rig.rdm->recv_RDM_Brodcast_Response(p, last), -1);
        QVERIFY(rig.rdm->send_Start_RDM_Message());
        p = request(kFirstUid, SimRdm::DEVICE_INFO);
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
    }

    void unpluggedCableFails()
    {
        SimRig rig;
        QVERIFY(rig.start());
        QSignalSpy status(rig.communication.get(), &Communication::deviceStatus);
        rig.cable->setPresent(false);
        RDM_Packet p = request(kFirstUid, SimRdm::DEVICE_INFO);
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), -1);
        QVERIFY(status.size() >= 2);
        QCOMPARE(status.last().at(0).toInt(), 5);
    }

    // The product's pacing, checked loosely: the gap after request and reply, none
    // for the firmware data blocks, the wait before the discovery read.
    void gaps()
    {
        SimRig rig(1, RDM_USB_Timings{});
        QVERIFY(rig.start());
        rig.cable->clearRecords();
        RDM_Packet p = request(kFirstUid, SimRdm::DEVICE_INFO);
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
        p = request(kFirstUid, SimRdm::DEVICE_INFO);
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
        p = request(SimRdm::kBroadcastUid, SimRdm::DISC_UNIQUE_BRANCH, RDM_Packet::DISCOVERY_COMMAND,
                    SimRdm::uidBytes(0) + SimRdm::uidBytes(0xFFFFFFFFFFFELL));
        uint8_t response[255];
        QVERIFY(rig.rdm->send_And_Receive_Discovery_Message(p, response));
        const auto r = controls(*rig.cable);
        QCOMPARE(r.size(), 6);
        const qint64 ms = 1000000;
        QVERIFY2(r[1].atNs - r[0].atNs >= 29 * ms, "gap after the request");
        QVERIFY2(r[2].atNs - r[1].atNs >= 29 * ms, "gap after the reply");
        QVERIFY2(r[3].atNs - r[2].atNs >= 29 * ms, "gap after the request");
        QVERIFY2(r[5].atNs - r[4].atNs >= 21 * ms, "wait before the discovery read");
    }

    void noGapForDataBlocks()
    {
        // A long gap makes the missing pause obvious without timing the machine.
        SimRig rig(1, RDM_USB_Timings{400, 22});
        QVERIFY(rig.start());
        rig.bus.responder(0).addStoredPid(0xA203, {});
        rig.cable->clearRecords();
        RDM_Packet p = request(kFirstUid, 0xA203, RDM_Packet::SET_COMMAND, QByteArray(64, 'd'));
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
        p = request(kFirstUid, 0xA203, RDM_Packet::SET_COMMAND, QByteArray(64, 'e'));
        QCOMPARE(rig.rdm->send_And_Receive_RDM_Message(p), 0);
        const auto r = controls(*rig.cable);
        QCOMPARE(r.size(), 4);
        const qint64 ms = 1000000;
        QVERIFY(r[3].atNs - r[0].atNs < 400 * ms);
    }

    // Several threads share the cable: each reply answers its own request and no
    // request overtakes an unread reply.
    void threadsNeverInterleave()
    {
        SimRig rig(3);
        QVERIFY(rig.start());
        rig.cable->setTransferLatencyUs(50);
        for (int i = 0; i < 3; ++i)
            rig.bus.responder(i).device().dmxAddress = uint16_t(100 * (i + 1));
        const QList<qint64> uids = rig.bus.uids();
        rig.cable->clearRecords();
        constexpr int kExchanges = 60;
        std::atomic<int> mismatches{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < kExchanges; ++i) {
                    const bool info = (i + t) % 2;
                    RDM_Packet p = request(uids[t], info ? SimRdm::DEVICE_INFO : SimRdm::DMX_START_ADDRESS);
                    const uint16_t sent = p.heldPid();
                    if (rig.rdm->send_And_Receive_RDM_Message(p) != 0) {
                        ++failures;
                        continue;
                    }
                    const int address = info ? (p[38] << 8 | p[39]) : (p[24] << 8 | p[25]);
                    if (!RDM_Packet::isAnswered(0, p, sent) || p.source() != uids[t] || address != 100 * (t + 1))
                        ++mismatches;
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(mismatches.load(), 0);
        QCOMPARE(rig.cable->requestsOverUnreadReply(), 0);
        const auto r = controls(*rig.cable);
        QCOMPARE(r.size(), 3 * kExchanges * 2);
        for (int i = 0; i < r.size(); i += 2) {
            QCOMPARE(r[i].requestType, 0x40);
            QCOMPARE(r[i + 1].requestType, 0xC0);
        }
    }
};

QTEST_GUILESS_MAIN(TestRDM_USB_Communication)
#include "tst_RDM_USB_Communication.moc"
