/*
 * Builds RDM frames in memory and checks how RDM_Packet lays out a request, judges a received
 * reply and decides whether that reply counts as an answer. Expected sums are added up again in
 * the tests, so the class is not measured against its own checksum code. The reply tests share two
 * static builders, whose arrays start at frame byte 1, because storeReply takes its input without
 * the 0xCC start code. Each test makes its own packet, so the tests can run in any order.
 */
#include <QtTest>

#include "rdm/transport/RDM_Packet.h"

class TestRDM_Packet : public QObject
{
    Q_OBJECT
private:
    // A reply as a responder sends it, from the sub-start code through the checksum.
    static QByteArray replyBytes(int pdl, uint16_t heldPid, uint8_t responseType, int checksumDelta = 0)
    {
        RDM_Packet p;
        p.setDestination(0x7FF400000000LL);
        // This writes straight into the frame, so it has to come before setParameterData, which
        // puts the checksum behind the data; a later write would leave the sum wrong.
        p[RDM_Packet::PortIdResponseType] = responseType;
        p.setCommandClass(RDM_Packet::GET_COMMAND_RESPONSE);
        p.setHeldPid(heldPid);
        QByteArray data(pdl, 0);
        for (int i = 0; i < pdl; ++i)
            data[i] = char(i + 1);
        // Sets the message length and checksum as well as the data, so it is called even for PDL
        // 0.
        p.setParameterData(reinterpret_cast<const uint8_t *>(data.constData()), pdl);
        const int len = p.messageLength();
        // The checksum sits at the index equal to the message length, high byte first. For PDL 4
        // that is bytes 28 and 29; a delta of 1 spoils the sum and nothing else.
        uint16_t sum = uint16_t((p[len] << 8 | p[len + 1]) + checksumDelta);
        p[len] = uint8_t(sum >> 8);
        p[len + 1] = uint8_t(sum);
        // Skips byte 0 and ends with the second checksum byte: PDL 4 gives 29 bytes, frame bytes 1
        // to 29.
        return QByteArray(reinterpret_cast<const char *>(p.data()) + 1, len + 1);
    }
    // A good reply with frame byte `offset` set to `value` and the checksum behind the
    // data made to add up again: only the disagreeing field tells it.
    static QByteArray replyWithByte(int offset, uint8_t value, int pdl = 4)
    {
        // The PDL is capped here because setParameterData refuses longer data.
        QByteArray reply = replyBytes(std::min(pdl, int(RDM_Packet::kMaxPdl)), 0x6000, 0);
        if (pdl > RDM_Packet::kMaxPdl) { // more than a frame may carry: built by hand
            // 23 header bytes, then the data and two places for the checksum: PDL 240 gives 265
            // bytes.
            reply = reply.left(23) + QByteArray(pdl + 2, '\x01');
            reply[22] = char(pdl);
        }
        // Frame byte n is at n - 1 in the array. The change comes before the summing, so the
        // checksum covers it.
        reply[offset - 1] = char(value);
        // The sum starts at 0xCC because the start code counts in the checksum but is absent from
        // the array.
        uint16_t sum = 0xCC;
        for (int i = 0; i < pdl + 23; ++i)
            sum = uint16_t(sum + uint8_t(reply[i]));
        reply[pdl + 23] = char(sum >> 8);
        reply[pdl + 24] = char(sum & 0xFF);
        return reply;
    }

private slots:
    void newFrame()
    {
        RDM_Packet p;
        QCOMPARE(p[0], 0xCC);
        QCOMPARE(p[1], 0x01);
        QCOMPARE(p.destination(), 0xFFFFFFFFFFFFLL);
        QCOMPARE(p.source(), 0x7FF400000000LL);
        QCOMPARE(p[RDM_Packet::PortIdResponseType], 1);
        // The length stays 0 until parameter data is set, even when there is none to carry.
        QCOMPARE(p.messageLength(), 0);
    }

    // Qt Test pairs a slot ending in _data with the test of the same name and runs that test once
    // per row.
    void checksumPlacement_data()
    {
        QTest::addColumn<int>("pdl");
        QTest::newRow("0") << 0;
        QTest::newRow("12") << 12;
        // 24 + 230 puts the checksum in bytes 254 and 255.
        QTest::newRow("230") << 230;
    }
    void checksumPlacement()
    {
        QFETCH(int, pdl);
        RDM_Packet p;
        p.setDestination(0x123456789ABCLL);
        p.setHeldPid(0x6000);
        QByteArray data(pdl, char(0xAB));
        QVERIFY(p.setParameterData(reinterpret_cast<const uint8_t *>(data.constData()), pdl));
        QCOMPARE(p.messageLength(), 24 + pdl);
        uint16_t sum = 0;
        for (int i = 0; i < 24 + pdl; ++i)
            sum = uint16_t(sum + p[i]);
        QCOMPARE(p[24 + pdl], uint8_t(sum >> 8));
        QCOMPARE(p[25 + pdl], uint8_t(sum));
    }

    void prepareFillsRequest()
    {
        RDM_Packet p;
        p.bytes.fill(0x77); // a previous reply
        const uint8_t data[2] = {0x12, 0x34};
        // The held PID has its bytes swapped against the frame: 0x0100 appears as 0x00, 0x01 in
        // bytes 21 and 22. The last argument is the sub-device, in bytes 18 and 19.
        p.prepare(0x7FF412345678LL, RDM_Packet::SET_COMMAND, 0x0100 /* DMX_START_ADDRESS */, 2, data, 3);
        const uint8_t expectedHeader[] = {0xCC, 0x01, 26, 0x7F, 0xF4, 0x12, 0x34, 0x56, 0x78,
                                          0x7F, 0xF4, 0, 0, 0, 0, 0, 1, 0, 0x00, 0x03,
                                          0x30, 0x00, 0x01, 2, 0x12, 0x34};
        for (int i = 0; i < int(sizeof(expectedHeader)); ++i)
            QCOMPARE(p[i], expectedHeader[i]);
        // These 26 bytes add up to 1374, or 0x055E, so byte 26 is 0x05 and byte 27 is 0x5E.
        uint16_t sum = 0;
        for (int i = 0; i < 26; ++i)
            sum = uint16_t(sum + expectedHeader[i]);
        QCOMPARE(p[26], uint8_t(sum >> 8));
        QCOMPARE(p[27], uint8_t(sum));
        // Nothing of the 0x77 fill may survive behind the checksum.
        for (int i = 28; i < RDM_Packet::kSize; ++i)
            QCOMPARE(p[i], 0);
    }

    void tooLongPdlRefused()
    {
        RDM_Packet p;
        // 24 + 232 is 256, which no longer fits the one-byte message length.
        QByteArray data(232, 0);
        QVERIFY(!p.setParameterData(reinterpret_cast<const uint8_t *>(data.constData()), 232));
    }

    void replyCheck_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("result");
        QTest::newRow("good pdl 4") << replyBytes(4, 0x6000, 0) << 0;
        // Status replies are told by three 0xFF bytes and a code, and bytes after the code are
        // ignored. Result 1 is busy, 3 a time-out, 2 an unusable reply and 0 a good one.
        QTest::newRow("busy") << QByteArray("\xFF\xFF\xFF\x10\x01\x02", 6) << 1;
        QTest::newRow("timeout") << QByteArray("\xFF\xFF\xFF\x20\x55", 5) << 3;
        QTest::newRow("FF FF 10 is a frame") << QByteArray("\xFF\xFF\x10\x00\x00\x00", 6) << 2;
        QTest::newRow("checksum off by one") << replyBytes(4, 0x6000, 0, 1) << 2;
        // 24 bytes hold the header and one data byte, while the PDL still says 4.
        QTest::newRow("pdl claims too much") << replyBytes(4, 0x6000, 0).left(24) << 2;
        QTest::newRow("short") << QByteArray("\x01\x02", 2) << 2;
        // The header fields must agree with each other: a message length that is not
        // 24 + PDL puts the checksum somewhere else than the PDL does.
        QTest::newRow("sub-start code 0x02") << replyWithByte(RDM_Packet::SubStartCode, 0x02) << 2;
        QTest::newRow("sub-start code 0x00") << replyWithByte(RDM_Packet::SubStartCode, 0x00) << 2;
        QTest::newRow("message length short of the data") << replyWithByte(RDM_Packet::MessageLength, 24) << 2;
        QTest::newRow("message length past the data") << replyWithByte(RDM_Packet::MessageLength, 30) << 2;
        // 28 is the correct length for PDL 4, so this row shows that the builder itself does not
        // cause the refusals.
        QTest::newRow("message length as the data") << replyWithByte(RDM_Packet::MessageLength, 28) << 0;
        QTest::newRow("response type ACK_TIMER") << replyWithByte(RDM_Packet::PortIdResponseType, 1) << 0;
        QTest::newRow("response type ACK_OVERFLOW") << replyWithByte(RDM_Packet::PortIdResponseType, 3) << 0;
        QTest::newRow("response type 4") << replyWithByte(RDM_Packet::PortIdResponseType, 4) << 2;
        QTest::newRow("response type 0xFF") << replyWithByte(RDM_Packet::PortIdResponseType, 0xFF) << 2;
        // PDL 240 in 265 bytes, the message length wrapped round to 264 - 256.
        QTest::newRow("PDL beyond 231") << replyWithByte(RDM_Packet::MessageLength, 8, 240) << 2;
        QTest::newRow("empty") << QByteArray() << 2;
    }
    void replyCheck()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        RDM_Packet p;
        QCOMPARE(p.storeReply(reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size())), result);
        // A new packet already holds 0xCC and a source, so zeros throughout prove that a refused
        // reply clears the frame.
        if (result != 0) {
            for (int i = 0; i < RDM_Packet::kSize; ++i)
                QCOMPARE(p[i], 0);
        }
    }

    void replyStoredWithZeroTail()
    {
        const QByteArray reply = replyBytes(4, 0x6000, 0);
        RDM_Packet p;
        p.bytes.fill(0x5A);
        QCOMPARE(p.storeReply(reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size())), 0);
        QCOMPARE(p[0], 0xCC);
        QCOMPARE(p.pdl(), 4);
        QCOMPARE(p[27], 4);
        // Bytes 28 and 29 carried the checksum in the reply; it is checked but not kept, so the
        // zeros begin right behind the data.
        for (int i = 28; i < RDM_Packet::kSize; ++i)
            QCOMPARE(p[i], 0);
    }

    void answeredRule_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("responseType");
        QTest::addColumn<int>("replyPid");
        QTest::addColumn<bool>("answered");
        QTest::newRow("ack") << 0 << 0 << 0x6000 << true;
        QTest::newRow("nack") << 0 << 2 << 0x6000 << false;
        QTest::newRow("other pid") << 0 << 0 << 0x8000 << false;
        // The stored reply is good here; the failed result alone must make it unanswered.
        QTest::newRow("failed") << 3 << 0 << 0x6000 << false;
    }
    void answeredRule()
    {
        QFETCH(int, result);
        QFETCH(int, responseType);
        QFETCH(int, replyPid);
        QFETCH(bool, answered);
        const QByteArray reply = replyBytes(0, uint16_t(replyPid), uint8_t(responseType));
        RDM_Packet p;
        // The return value is not used, since the row supplies the result that isAnswered judges.
        p.storeReply(reinterpret_cast<const uint8_t *>(reply.constData()), int(reply.size()));
        QCOMPARE(RDM_Packet::isAnswered(result, p, 0x6000), answered);
    }
};

// Runs the slots under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRDM_Packet)
#include "tst_RDM_Packet.moc"
