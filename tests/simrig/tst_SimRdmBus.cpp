/*
 * Feeds raw RDM request frames to an in-memory bus and checks what comes back on the wire. Small
 * helpers build the frames; handle() gives an answer holding the merged wire bytes, the separate
 * replies behind them and a delay, and the wire bytes are parsed again or read at fixed offsets.
 * Each test builds its own bus, so nothing carries over between tests. Within a test the order of
 * requests matters, because muting, queued messages, split replies and fault counters live in the
 * responders.
 */
#include <QtTest>

#include "rdm/transport/RDM_Packet.h"
#include "SimRdmBus.h"

using namespace SimRdm;

// The simulated fixtures every RDM test relies on: correct answers, faults that
// hit only what they should, discovery and collisions as on a real line.
class TestSimRdmBus : public QObject
{
    Q_OBJECT
private:
    static constexpr qint64 kController = 0x7FF400000000LL;
    // A UID is 48 bits: the manufacturer in the upper 16, the device number in the lower 32. The
    // cast has to come before the shift, since a 32-bit shift needs the wider type. Device number
    // 1 is what the first fixture of addFixtures() must answer as; replies() compares the source
    // with it.
    static constexpr qint64 kUid = qint64(SimRdmBus::kDefaultManufacturer) << 32 | 1;

    // The 7 is the transaction number that replies() expects to find echoed in the reply.
    static QByteArray get(qint64 uid, uint16_t pid, const QByteArray &data = {}, uint16_t sub = 0)
    {
        return frame(uid, kController, 7, 1, 0, sub, GET_COMMAND, pid, data);
    }
    static QByteArray set(qint64 uid, uint16_t pid, const QByteArray &data, uint16_t sub = 0)
    {
        return frame(uid, kController, 7, 1, 0, sub, SET_COMMAND, pid, data);
    }
    // Sent to the broadcast UID, as the searcher does not yet know who is there. The 12 data bytes
    // are the two bounds, and both are inclusive: branch(u, u) still finds fixture u.
    static QByteArray branch(qint64 lower, qint64 upper)
    {
        return frame(kBroadcastUid, kController, 0, 1, 0, 0, DISCOVERY_COMMAND, DISC_UNIQUE_BRANCH,
                     uidBytes(lower) + uidBytes(upper));
    }
    static QByteArray disc(qint64 uid, uint16_t pid)
    {
        return frame(uid, kController, 0, 1, 0, 0, DISCOVERY_COMMAND, pid, {});
    }
    // Reply fields: a parsed reply is a frame like a request.
    static std::optional<Request> parsed(const QByteArray &wire) { return Request::parse(wire); }
    // Byte 16 holds the port in a request and the response type in a reply. There is no length
    // check here, so silent or shortened answers must be sorted out before the call.
    static uint8_t responseType(const QByteArray &wire) { return uint8_t(wire[16]); }

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("requestFrame");
        QTest::addColumn<int>("fault");    // -1 none
        QTest::addColumn<int>("faultPid"); // 0 all
        QTest::addColumn<int>("param");
        QTest::addColumn<QString>("expect"); // "ack", "nack", "silent", "pid", "checksum", "short", "slow"
        QTest::addColumn<int>("value");      // PDL, NACK reason, PID, length or delay

        QTest::newRow("DEVICE_INFO") << get(kUid, DEVICE_INFO) << -1 << 0 << 0 << "ack" << 19;
        QTest::newRow("unknown PID") << get(kUid, 0x7777) << -1 << 0 << 0 << "nack" << int(NR_UNKNOWN_PID);
        // The data is empty as well, yet the wrong command class is what must be reported.
        QTest::newRow("SET of a GET-only PID")
            << set(kUid, DEVICE_INFO, {}) << -1 << 0 << 0 << "nack" << int(NR_UNSUPPORTED_COMMAND_CLASS);
        QTest::newRow("no such sub-device")
            << get(kUid, DEVICE_INFO, {}, 3) << -1 << 0 << 0 << "nack" << int(NR_SUB_DEVICE_OUT_OF_RANGE);
        // DMX addresses end at 512, so 600 is well formed but out of range; the next row sends one
        // byte where the address takes two, which is a format error instead.
        QTest::newRow("address out of range")
            << set(kUid, DMX_START_ADDRESS, be16(600)) << -1 << 0 << 0 << "nack" << int(NR_DATA_OUT_OF_RANGE);
        QTest::newRow("malformed SET") << set(kUid, DMX_START_ADDRESS, QByteArray(1, 1)) << -1 << 0 << 0 << "nack"
                                       << int(NR_FORMAT_ERROR);
        QTest::newRow("other fixture") << get(kUid + 5, DEVICE_INFO) << -1 << 0 << 0 << "silent" << 0;
        // RDM fixtures do not reply to broadcast requests, as several would talk at once.
        QTest::newRow("broadcast SET") << set(kBroadcastUid, IDENTIFY_DEVICE, QByteArray(1, 1)) << -1 << 0 << 0
                                       << "silent" << 0;
        QTest::newRow("silent") << get(kUid, DEVICE_INFO) << int(SimFault::Silent) << 0 << 0 << "silent" << 0;
        // The same fault as in the row before, but tied to another PID, so this request must be
        // answered as usual.
        QTest::newRow("silent on another PID")
            << get(kUid, DEVICE_INFO) << int(SimFault::Silent) << int(DMX_START_ADDRESS) << 0 << "ack" << 19;
        QTest::newRow("NACK fault") << get(kUid, DEVICE_INFO) << int(SimFault::Nack) << int(DEVICE_INFO)
                                    << int(NR_HARDWARE_FAULT) << "nack" << int(NR_HARDWARE_FAULT);
        QTest::newRow("wrong PID") << get(kUid, DEVICE_INFO) << int(SimFault::WrongPid) << 0 << 0 << "pid"
                                   << int(DEVICE_INFO + 1);
        QTest::newRow("bad checksum") << get(kUid, DEVICE_INFO) << int(SimFault::BadChecksum) << 0 << 0 << "checksum"
                                      << 0;
        QTest::newRow("short reply") << get(kUid, DEVICE_INFO) << int(SimFault::ShortReply) << 0 << 10 << "short"
                                     << 10;
        QTest::newRow("slow reply") << get(kUid, DEVICE_INFO) << int(SimFault::SlowReply) << 0 << 50 << "slow" << 50;
    }
    void replies()
    {
        QFETCH(QByteArray, requestFrame);
        QFETCH(int, fault);
        QFETCH(int, faultPid);
        QFETCH(int, param);
        QFETCH(QString, expect);
        QFETCH(int, value);
        SimRdmBus bus;
        bus.addFixtures(1);
        // A row with fault -1 leaves the responder as it is; 0 cannot mean "none" because the
        // value is cast straight to a fault kind.
        if (fault >= 0)
            bus.responder(0).addFault(SimFault{SimFault::Kind(fault), uint16_t(faultPid), param, 0});
        const SimRdmBus::Answer answer = bus.handle(requestFrame);
        // Silent, short and corrupted answers return early: the checks further down need a frame
        // that parses.
        if (expect == "silent") {
            QVERIFY(answer.silent());
            return;
        }
        QCOMPARE(answer.replies.size(), 1);
        const QByteArray &wire = answer.wire;
        if (expect == "short") {
            QCOMPARE(wire.size(), value);
            return;
        }
        if (expect == "checksum") {
            QVERIFY(!parsed(wire));
            RDM_Packet p;
            // storeReply() is handed the frame without its first byte, the start code, hence the +
            // 1 and the size less one. It must return 2 for this frame.
            QCOMPARE(p.storeReply(reinterpret_cast<const uint8_t *>(wire.constData()) + 1, int(wire.size() - 1)), 2);
            return;
        }
        const auto reply = parsed(wire);
        QVERIFY(reply);
        QCOMPARE(reply->destination, kController);
        QCOMPARE(reply->source, kUid);
        QCOMPARE(reply->transaction, 7);
        // Byte 20 is the command class, and RDM numbers each response one above its request: GET
        // 0x20 is answered by 0x21, SET 0x30 by 0x31.
        QCOMPARE(reply->commandClass, uint8_t(uint8_t(requestFrame[20]) + 1));
        if (expect == "ack" || expect == "slow") {
            QCOMPARE(responseType(wire), ACK);
            if (expect == "ack")
                QCOMPARE(reply->data.size(), value);
            else
                QCOMPARE(answer.delayMs, value);
        } else if (expect == "nack") {
            QCOMPARE(responseType(wire), NACK_REASON);
            QCOMPARE(reply->data, be16(uint16_t(value)));
        } else if (expect == "pid") {
            QCOMPARE(int(reply->pid), value);
        }
    }

    void failFirstTries()
    {
        SimRdmBus bus;
        bus.addFixtures(1);
        // The third field is the number of requests to swallow: two stay silent and the third is
        // answered. The count checked at the end is 3, so swallowed requests are counted too.
        bus.responder(0).addFault(SimFault{SimFault::FailFirstN, DEVICE_INFO, 2, 0});
        QVERIFY(bus.handle(get(kUid, DEVICE_INFO)).silent());
        QVERIFY(bus.handle(get(kUid, DEVICE_INFO)).silent());
        QVERIFY(!bus.handle(get(kUid, DEVICE_INFO)).silent());
        QCOMPARE(bus.responder(0).requestCount(DEVICE_INFO), 3);
    }

    void dataDrivenParameters()
    {
        SimRdmBus bus;
        SimRdmResponder &r = bus.add(kUid, 2);
        r.device().sensors = {SimSensor{}, SimSensor{}};
        r.device().sensors[1].value = -12;
        r.device().personality = 2;
        r.device().dmxAddress = 77;
        auto info = parsed(bus.handle(get(kUid, DEVICE_INFO)).wire);
        QVERIFY(info);
        const QByteArray d = info->data;
        // Two-byte fields are big-endian. Each byte goes through uint8_t first, because a plain
        // char of 0x80 or more could be negative and would spoil the upper bits.
        QCOMPARE(uint16_t(uint8_t(d[10]) << 8 | uint8_t(d[11])), 24); // footprint of personality 2
        QCOMPARE(int(d[12]), 2);
        QCOMPARE(int(d[13]), 2);
        QCOMPARE(uint16_t(uint8_t(d[14]) << 8 | uint8_t(d[15])), 77);
        QCOMPARE(uint16_t(uint8_t(d[16]) << 8 | uint8_t(d[17])), 2); // sub-devices
        QCOMPARE(int(d[18]), 2);                                       // sensors

        // Sensors are numbered from 0, so request byte 1 means sensors[1]. The reply repeats the
        // sensor number before the value, which is why the value starts at offset 1; -12 travels
        // as 0xFFF4.
        auto value = parsed(bus.handle(get(kUid, SENSOR_VALUE, QByteArray(1, 1))).wire);
        QCOMPARE(value->data.mid(1, 2), be16(uint16_t(-12)));
        // Three bytes precede the text: the personality number and its two-byte footprint.
        // Personality 1 is asked for while 2 is active, so the description follows the request and
        // not the current setting.
        auto personality = parsed(bus.handle(get(kUid, DMX_PERSONALITY_DESCRIPTION, QByteArray(1, 1))).wire);
        QCOMPARE(personality->data.mid(3), QByteArray("Standard"));

        // A SET to sub-device 2 must change that label alone; the root device, index 0, keeps its
        // empty one.
        QVERIFY(parsed(bus.handle(set(kUid, DEVICE_LABEL, "Sub two", 2)).wire));
        QCOMPARE(r.device(2).label, QString("Sub two"));
        QCOMPARE(r.device(0).label, QString());

        auto supported = parsed(bus.handle(get(kUid, SUPPORTED_PARAMETERS)).wire);
        QVERIFY(supported->data.size() % 2 == 0);
        QVERIFY(supported->data.contains(be16(DMX_START_ADDRESS)));
    }

    void ackTimerThenQueuedMessage()
    {
        SimRdmBus bus;
        SimRdmResponder &r = bus.add(kUid);
        r.device().label = "Later";
        r.setAckTimer(DEVICE_LABEL, 5);
        const QByteArray first = bus.handle(get(kUid, DEVICE_LABEL)).wire;
        QCOMPARE(responseType(first), ACK_TIMER);
        QCOMPARE(parsed(first)->data, be16(5));
        // Byte 17 is the message count: 1 announces that the postponed answer is waiting, and it
        // must drop to 0 once that answer is fetched.
        QCOMPARE(int(first[17]), 1); // message count

        const QByteArray queued = bus.handle(get(kUid, QUEUED_MESSAGE, QByteArray(1, 4))).wire;
        // The reply to QUEUED_MESSAGE carries the PID of the postponed request, not its own. With
        // the queue empty, it comes back as STATUS_MESSAGES without data.
        QCOMPARE(parsed(queued)->pid, uint16_t(DEVICE_LABEL));
        QCOMPARE(parsed(queued)->data, QByteArray("Later"));
        QCOMPARE(int(queued[17]), 0);
        const QByteArray empty = bus.handle(get(kUid, QUEUED_MESSAGE, QByteArray(1, 4))).wire;
        QCOMPARE(parsed(empty)->pid, uint16_t(STATUS_MESSAGES));
        QVERIFY(parsed(empty)->data.isEmpty());
    }

    void ackOverflow()
    {
        SimRdmBus bus;
        SimRdmResponder &r = bus.add(kUid);
        // One RDM frame carries at most 231 data bytes, so 300 need two replies; repeating the
        // same GET fetches the rest. The pattern i * 7 repeats only after 256 bytes, so a lost or
        // doubled piece shows up in the comparison.
        QByteArray big(300, 0);
        for (int i = 0; i < big.size(); ++i)
            big[i] = char(i * 7);
        r.addStoredPid(0x8001, big, false);
        const QByteArray first = bus.handle(get(kUid, 0x8001)).wire;
        QCOMPARE(responseType(first), ACK_OVERFLOW);
        const QByteArray second = bus.handle(get(kUid, 0x8001)).wire;
        QCOMPARE(responseType(second), ACK);
        QCOMPARE(parsed(first)->data + parsed(second)->data, big);
    }

    // A long supported-parameter list is split between two PIDs, never inside one.
    void ackOverflowKeepsWholePids()
    {
        SimRdmBus bus;
        SimRdmResponder &r = bus.add(kUid);
        // 130 PIDs make 260 bytes. Filling the first frame to its 231 bytes would cut the 116th
        // PID in half, so the first part must have an even length.
        QList<uint16_t> pids;
        for (uint16_t pid = 0x8000; pid < 0x8000 + 130; ++pid)
            pids << pid;
        r.setSupportedParameters(pids);
        const auto first = parsed(bus.handle(get(kUid, SUPPORTED_PARAMETERS)).wire);
        const auto second = parsed(bus.handle(get(kUid, SUPPORTED_PARAMETERS)).wire);
        QCOMPARE(first->data.size() % 2, 0);
        QByteArray all;
        for (uint16_t pid : pids)
            all += be16(pid);
        QCOMPARE(first->data + second->data, all);
    }

    void discovery()
    {
        SimRdmBus bus;
        bus.addFixtures(3);
        const QList<qint64> uids = bus.uids();

        // The upper bound is one below the all-ones broadcast UID, so the range covers every
        // fixture address.
        SimRdmBus::Answer all = bus.handle(branch(0, 0xFFFFFFFFFFFELL));
        QCOMPARE(all.replies.size(), 3);
        QVERIFY(!decodeDiscoveryResponse(all.wire)); // three answers garble each other
        for (const QByteArray &one : std::as_const(all.replies))
            QVERIFY(decodeDiscoveryResponse(one));

        SimRdmBus::Answer single = bus.handle(branch(uids[1], uids[1]));
        QCOMPARE(decodeDiscoveryResponse(single.wire), std::optional<qint64>(uids[1]));
        // Seven preamble bytes, one separator, the six UID bytes and the two checksum bytes, the
        // last two groups sent as two bytes for each one.
        QCOMPARE(single.wire.size(), 7 + 1 + 12 + 4);

        const QByteArray muted = bus.handle(disc(uids[1], DISC_MUTE)).wire;
        QCOMPARE(parsed(muted)->commandClass, uint8_t(DISCOVERY_COMMAND_RESPONSE));
        QCOMPARE(parsed(muted)->data.size(), 2);
        // The muted fixture stays out of the search, leaving two replies. The broadcast un-mute
        // that follows is silent but still takes effect: the next search gets three again.
        QCOMPARE(bus.handle(branch(0, 0xFFFFFFFFFFFELL)).replies.size(), 2);

        QVERIFY(bus.handle(disc(kBroadcastUid, DISC_UN_MUTE)).silent());
        QCOMPARE(bus.handle(branch(0, 0xFFFFFFFFFFFELL)).replies.size(), 3);

        // On a dominant-high line the fixture whose UID covers the others' bits wins.
        bus.setCollisionModel(CollisionModel::WiredOr);
        QCOMPARE(decodeDiscoveryResponse(bus.handle(branch(0, 0xFFFFFFFFFFFELL)).wire),
                 std::optional<qint64>(uids[2]));
    }

    void branchAnsweredButNeverMuted()
    {
        SimRdmBus bus;
        bus.addFixtures(1);
        // A search that trusts the mute reply alone would keep finding this fixture.
        bus.responder(0).addFault(SimFault{SimFault::BranchNoMute, 0, 0, 0});
        QVERIFY(!bus.handle(disc(kUid, DISC_MUTE)).silent()); // it says yes...
        QVERIFY(!bus.handle(branch(0, 0xFFFFFFFFFFFELL)).silent()); // ...and still answers
    }

    void duplicateUid()
    {
        SimRdmBus bus;
        bus.addFixtures(1);
        SimRdmResponder &twin = bus.addDuplicate(0);
        QCOMPARE(bus.uids().size(), 1);
        // Identical answers overlay cleanly: discovery cannot tell the two apart.
        SimRdmBus::Answer found = bus.handle(branch(kUid, kUid));
        QCOMPARE(found.replies.size(), 2);
        QCOMPARE(decodeDiscoveryResponse(found.wire), std::optional<qint64>(kUid));
        // Different answers to a GET collide into a frame that does not check.
        twin.device().dmxAddress = 300;
        // The addresses must differ, 300 against 12, since it is the differing bytes that garble
        // the merged frame.
        bus.responder(0).device().dmxAddress = 12;
        SimRdmBus::Answer garbled = bus.handle(get(kUid, DMX_START_ADDRESS));
        QVERIFY(garbled.collision());
        QVERIFY(!parsed(garbled.wire));
    }
};

QTEST_GUILESS_MAIN(TestSimRdmBus)
#include "tst_SimRdmBus.moc"
