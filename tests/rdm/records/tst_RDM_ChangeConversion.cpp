#include <QtTest>

#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/transport/RDM_Packet.h"

using Conv = RDM_ChangeConversion;

class TestRDM_ChangeConversion : public QObject
{
    Q_OBJECT
private:
    static quint16 held(quint16 wire) { return RDM_Packet::swapPid(wire); }
    static QByteArray cellBytes(const SetRDMParameter &cell)
    {
        return QByteArray(reinterpret_cast<const char *>(cell.data.data()), cell.length);
    }

private slots:
    void displayLevel_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("level");
        QTest::newRow("0") << 0 << 10;
        QTest::newRow("128") << 128 << 56;
        QTest::newRow("254") << 254 << 100;
        QTest::newRow("255") << 255 << 100;
    }
    void displayLevel()
    {
        QFETCH(int, raw);
        QFETCH(int, level);
        QCOMPARE(int(Conv::displayLevelFromRaw(quint8(raw))), level);
    }

    void displayContrast_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("contrast");
        QTest::newRow("20") << 20 << 3;
        QTest::newRow("28") << 28 << 29;
        QTest::newRow("50") << 50 << 100;
        QTest::newRow("19") << 19 << 0;
        QTest::newRow("0 does not wrap") << 0 << 0;
    }
    void displayContrast()
    {
        QFETCH(int, raw);
        QFETCH(int, contrast);
        QCOMPARE(int(Conv::displayContrastFromRaw(quint8(raw))), contrast);
    }

    void prefixLengths_data()
    {
        QTest::addColumn<int>("prefix");
        QTest::addColumn<QString>("mask");
        QTest::newRow("0") << 0 << "0.0.0.0";
        QTest::newRow("8") << 8 << "255.0.0.0";
        QTest::newRow("20") << 20 << "255.255.240.0";
        QTest::newRow("24") << 24 << "255.255.255.0";
        QTest::newRow("32") << 32 << "255.255.255.255";
        QTest::newRow("above 32") << 40 << "255.255.255.255";
    }
    void prefixLengths()
    {
        QFETCH(int, prefix);
        QFETCH(QString, mask);
        const auto bytes = Conv::maskFromPrefixLength(prefix);
        QCOMPARE(QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]), mask);
        QCOMPARE(Conv::prefixLengthFromMask(bytes), std::min(prefix, 32));
    }

    void gappedMaskHasNoPrefixLength()
    {
        QCOMPARE(Conv::prefixLengthFromMask({255, 0, 255, 0}), -1);
    }

    // The poller's cells, built from the reply data of each kind of parameter.
    void pollerCells_data()
    {
        QTest::addColumn<int>("wirePid");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("start address") << 0x00F0 << QByteArray::fromHex("01ff") << true << QByteArray::fromHex("01ff");
        QTest::newRow("dc output") << 0x8338 << QByteArray::fromHex("0301") << true << QByteArray::fromHex("0301");
        QTest::newRow("level 128") << 0x0501 << QByteArray::fromHex("80") << true << QByteArray::fromHex("0038");
        QTest::newRow("contrast 50") << 0x8326 << QByteArray::fromHex("32") << true << QByteArray::fromHex("0064");
        QTest::newRow("pan limit 0x0000") << 0x8403 << QByteArray::fromHex("0000") << true
                                          << QByteArray::fromHex("ffff8001");
        QTest::newRow("pan limit 0x7fff") << 0x8404 << QByteArray::fromHex("7fff") << true
                                          << QByteArray::fromHex("00000000");
        QTest::newRow("tilt limit 0xffff") << 0x8406 << QByteArray::fromHex("ffff") << true
                                           << QByteArray::fromHex("00008000");
        QTest::newRow("lamp strikes") << 0x0402 << QByteArray::fromHex("00010203") << true
                                      << QByteArray::fromHex("00010203");
        QTest::newRow("label, zero padded") << 0x0082 << QByteArray("Spot 1\0\0", 8) << true << QByteArray("Spot 1");
        QTest::newRow("model") << 0x0080 << QByteArray("Beam") << true << QByteArray("Beam");
        QTest::newRow("endpoint universe") << 0x0903 << QByteArray::fromHex("00000005") << true
                                           << QByteArray::fromHex("00000005");
        QTest::newRow("preset limit") << 0x810B << QByteArray::fromHex("00030010") << true
                                      << QByteArray::fromHex("00030010");
        QTest::newRow("self test") << 0x1020 << QByteArray::fromHex("01") << true << QByteArray::fromHex("01");
        QTest::newRow("one byte") << 0x8604 << QByteArray::fromHex("02") << true << QByteArray::fromHex("02");
        QTest::newRow("set only") << 0x8409 << QByteArray::fromHex("01") << false << QByteArray();
        QTest::newRow("unknown") << 0x0060 << QByteArray(19, 0) << false << QByteArray();
        QTest::newRow("short reply") << 0x0400 << QByteArray::fromHex("0001") << false << QByteArray();
    }
    void pollerCells()
    {
        QFETCH(int, wirePid);
        QFETCH(QByteArray, reply);
        QFETCH(bool, reported);
        QFETCH(QByteArray, cell);
        const auto result = Conv::fromReply(held(quint16(wirePid)),
                                            reinterpret_cast<const quint8 *>(reply.constData()), int(reply.size()));
        QCOMPARE(result.has_value(), reported);
        if (!reported)
            return;
        QCOMPARE(result->pid, held(quint16(wirePid)));
        QCOMPARE(result->nack, 0);
        QCOMPARE(cellBytes(*result), cell);
        QVERIFY(result->deviceList.isEmpty());
    }

    void personalityCell()
    {
        const SetRDMParameter cell = Conv::personalityCell(2, 50);
        QCOMPARE(cell.pid, quint16(0xE000));
        QCOMPARE(cellBytes(cell), QByteArray::fromHex("020032"));
    }

    // The setter's cells: the request's length and data, converted where needed.
    void setterCells_data()
    {
        QTest::addColumn<int>("wirePid");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<QByteArray>("cell");
        QTest::newRow("label") << 0x0082 << QByteArray("Wash") << true << QByteArray("Wash");
        // The one raw byte the fixture took becomes the 16-bit percentage, length 2: a
        // cell of length 1 would be dropped by the tables as too short for its value.
        QTest::newRow("level from its one byte") << 0x0501 << QByteArray::fromHex("ff") << true << QByteArray::fromHex("0064");
        QTest::newRow("contrast from its one byte") << 0x8326 << QByteArray::fromHex("32") << true << QByteArray::fromHex("0064");
        QTest::newRow("contrast") << 0x8326 << QByteArray::fromHex("1400") << true << QByteArray::fromHex("0003");
        QTest::newRow("self test") << 0x1020 << QByteArray::fromHex("03") << true << QByteArray();
        QTest::newRow("tilt limit") << 0x8405 << QByteArray::fromHex("8000") << true << QByteArray::fromHex("00000001");
        QTest::newRow("reset") << 0x1001 << QByteArray::fromHex("01") << true << QByteArray::fromHex("01");
        QTest::newRow("identify") << 0x1000 << QByteArray::fromHex("01") << false << QByteArray();
        QTest::newRow("poller only") << 0x0402 << QByteArray::fromHex("00000001") << false << QByteArray();
    }
    void setterCells()
    {
        QFETCH(int, wirePid);
        QFETCH(QByteArray, request);
        QFETCH(bool, reported);
        QFETCH(QByteArray, cell);
        SetRDMParameter r;
        r.pid = held(quint16(wirePid));
        std::copy(request.begin(), request.end(), r.data.begin());
        r.length = quint8(request.size());
        r.addTarget(1, 0, USB_CABLE);
        const auto result = Conv::fromAcceptedRequest(r);
        QCOMPARE(result.has_value(), reported);
        if (!reported)
            return;
        QCOMPARE(cellBytes(*result), cell);
        if (wirePid == 0x0501)
            QCOMPARE(result->data[1], quint8(100));
        QVERIFY(result->deviceList.isEmpty());
        QVERIFY(result->connectionTypes.isEmpty());
    }

    void ipv4ChangeGivesAddressThenMask()
    {
        const auto cells = Conv::ipv4Cells({192, 168, 1, 20}, 20);
        QCOMPARE(cells.size(), 2);
        QCOMPARE(cells[0].pid, quint16(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS));
        QCOMPARE(cellBytes(cells[0]), QByteArray::fromHex("c0a80114"));
        QCOMPARE(cells[1].pid, quint16(SetRDMParameter::PSEUDO_PID_SUBNET_MASK));
        QCOMPARE(cellBytes(cells[1]), QByteArray::fromHex("fffff000"));
    }

    void refusedCells()
    {
        const SetRDMParameter label = Conv::refused(0x8200, 0x0004);
        QCOMPARE(label.pid, quint16(0x8200));
        QCOMPARE(label.nack, 1);
        QCOMPARE(label.nackReason, quint16(0x0004));
        QCOMPARE(label.length, quint8(0));
        QCOMPARE(label.data[0], quint8(0));
        QCOMPARE(Conv::refused(SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, 0).length, quint8(1));
    }
};

QTEST_GUILESS_MAIN(TestRDM_ChangeConversion)
#include "tst_RDM_ChangeConversion.moc"
