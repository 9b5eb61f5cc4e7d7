#include <QtTest>

#include "firmware/filehandler/Ablelightfilehandler.h"
#include "firmware/filehandler/FileHandlerFactory.h"

// The AbleLight file handler: fixed packets byte for byte, the block count by
// size, the sizes a file may have, the data packet layout and the key's form (one
// XOR constant per file) without restating its derivation, the end packet of a
// file without data, and the extra-wait flag.
class TestAblelightfilehandler : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_n = 0;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("fw%1.bin").arg(++m_n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray file(int size, int seed)
    {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b.append(char((i * 41 + seed * 3 + (i >> 6)) & 0xFF));
        return b;
    }
    static QByteArray bytes(const uint8_t *p, int n = Ablelightfilehandler::kCommandSize)
    {
        return QByteArray(reinterpret_cast<const char *>(p), n);
    }
    // The key of a parsed file, read off its header packet.
    static uint8_t keyOf(Ablelightfilehandler &h, const QByteArray &file)
    {
        return h.getHeaderPacket()[3] ^ uint8_t(file[112]);
    }

private slots:
    void factoryMakesTheHandler()
    {
        QVERIFY(qobject_cast<Ablelightfilehandler *>(
            FileHandlerFactory().createFileHandler(QStringLiteral("AbleLight")).get()));
    }

    void fixedPackets()
    {
        Ablelightfilehandler h;
        QVERIFY(h.parseFirmwareFile(write(file(300, 1))));
        // 00 02 00, the 32 characters, their sum plus 0x55 = 0x0B8F, high byte first.
        QCOMPARE(bytes(h.getCompanyPacket()).toHex(),
                 (QByteArray::fromHex("000200") + "Ablelite International Co., Ltd." + QByteArray::fromHex("0B8F")).toHex());
        QCOMPARE(bytes(h.getVersionPacket()).toHex(),
                 (QByteArray::fromHex("000300") + "Software Updata Online Ver=1.0  " + QByteArray::fromHex("0B00")).toHex());
        const QByteArray first = bytes(h.getFirstPacket());
        QCOMPARE(first.left(33), QByteArray::fromHex("000100") + "ABLELITE INTERNATIONAL CO.,LTD");
    }

    void blockCounts_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("blocks"); // -1: refused
        QTest::newRow("header only") << qint64(144) << -1;
        QTest::newRow("one data byte") << qint64(145) << 2;
        QTest::newRow("one whole block") << qint64(400) << 2;
        QTest::newRow("one byte more") << qint64(401) << 3;
        QTest::newRow("largest") << Ablelightfilehandler::kMaxSize << 65521;
        QTest::newRow("one packet too many") << Ablelightfilehandler::kMaxSize + 1 << -1;
        QTest::newRow("shorter than the header") << qint64(143) << -1;
        QTest::newRow("empty") << qint64(0) << -1;
    }
    void blockCounts()
    {
        QFETCH(qint64, size);
        QFETCH(int, blocks);
        const QByteArray bytes = file(int(size), 2);
        QCOMPARE(Ablelightfilehandler::check(bytes).isEmpty(), blocks > 0);
        Ablelightfilehandler h;
        const QString path = write(bytes);
        QCOMPARE(h.parseFirmwareFile(path), blocks > 0);
        QCOMPARE(h.getBlockCount(), qMax(0, blocks));
        QStringList files{path};
        QCOMPARE(h.computeTotalBlocks(files), blocks > 0);
        QCOMPARE(h.getTotalBlocks(), qMax(0, blocks - 1));
        if (blocks <= 0)
            QVERIFY(!h.lastError().isEmpty());
        if (blocks == 65521) {
            // The last packet still has a sequence number of its own: 65535.
            for (int i = 1; i < blocks - 1; ++i)
                h.getDataPacket(i);
            const uint8_t *last = h.getDataPacket(blocks - 1);
            QCOMPARE(last[1] | last[2] << 8, 0xFFFF);
        }
    }

    // A 145-byte file: sequence 16, byte 144 descrambled, then the key byte, then
    // zeros; every header byte the packets carry is the file byte XOR one constant.
    void dataPacketAndKey()
    {
        for (int seed : {1, 2, 3}) {
            const QByteArray bytes = file(145 + 256 * (seed - 1), seed);
            Ablelightfilehandler h;
            QVERIFY(h.parseFirmwareFile(write(bytes)));
            const uint8_t key = keyOf(h, bytes);
            for (int j = 0; j < 32; ++j)
                QCOMPARE(h.getHeaderPacket()[3 + j] ^ uint8_t(bytes[112 + j]), int(key));
            QCOMPARE(h.getFirstPacket()[33] ^ uint8_t(bytes[128]), int(key));
            QCOMPARE(h.getFirstPacket()[34] ^ uint8_t(bytes[129]), int(key));
            const int count = h.getBlockCount();
            QCOMPARE(count, seed + 1);
            for (int i = 1; i < count; ++i) {
                const QByteArray p = this->bytes(h.getDataPacket(i), Ablelightfilehandler::kDataPacketSize);
                QCOMPARE(p.left(3), QByteArray::fromHex("00") + char(15 + i) + '\0');
                for (int j = 0; j < 256; ++j) {
                    const int at = 144 + 256 * (i - 1) + j;
                    const uint8_t want = at < bytes.size() ? uint8_t(uint8_t(bytes[at]) ^ key)
                                                           : at == bytes.size() ? key : uint8_t(0);
                    QCOMPARE(uint8_t(p[3 + j]), want);
                }
                uint32_t sum = 0x55;
                for (int j = 0; j < 259; ++j)
                    sum += uint8_t(p[j]);
                QCOMPARE(uint8_t(p[259]) << 8 | uint8_t(p[260]), int(sum & 0xFFFF));
            }
            // The end packet repeats the first 32 bytes of the last data packet.
            const QByteArray end = this->bytes(h.getEndPacket());
            QCOMPARE(end.left(3), QByteArray::fromHex("000500"));
            QCOMPARE(end.mid(3, 32), this->bytes(h.getDataPacket(count - 1), 35).mid(3));
        }
    }

    // A file without data (refused) after one with: its end packet carries zeros,
    // nothing of the earlier file; the next file's sequence starts again at 16.
    void nothingSurvivesTheNextParse()
    {
        Ablelightfilehandler h;
        QVERIFY(h.parseFirmwareFile(write(file(600, 4))));
        h.getDataPacket(1);
        h.getDataPacket(2);
        QVERIFY(!h.parseFirmwareFile(write(file(144, 5))));
        QCOMPARE(bytes(h.getFinishPacket()).mid(3, 32), QByteArray(32, '\0'));
        QCOMPARE(bytes(h.getFinishPacket()).left(3), QByteArray::fromHex("000600"));
        QVERIFY(h.parseFirmwareFile(write(file(300, 6))));
        QCOMPARE(h.getDataPacket(1)[1], uint8_t(16));
        QVERIFY(!h.parseFirmwareFile(write(file(100, 7))));
        QCOMPARE(h.getBlockCount(), 0);
    }

    void extraWait_data()
    {
        QTest::addColumn<int>("at130"); // descrambled
        QTest::addColumn<int>("at131");
        QTest::addColumn<bool>("required");
        QTest::newRow("1, 11") << 1 << 11 << true;
        QTest::newRow("1, 10") << 1 << 10 << false;
        QTest::newRow("2, 50") << 2 << 50 << false;
        QTest::newRow("1, 0x90 (negative)") << 1 << 0x90 << false;
    }
    void extraWait()
    {
        QFETCH(int, at130);
        QFETCH(int, at131);
        QFETCH(bool, required);
        QByteArray bytes = file(200, 3);
        Ablelightfilehandler probe;
        QVERIFY(probe.parseFirmwareFile(write(bytes)));
        const uint8_t key = keyOf(probe, bytes);
        bytes[130] = char(at130 ^ key);
        bytes[131] = char(at131 ^ key);
        Ablelightfilehandler h;
        QVERIFY(h.parseFirmwareFile(write(bytes)));
        QCOMPARE(h.isDelayRequired(), required);
        // The next-IC flag reads the stored byte as it is.
        QCOMPARE(h.isNextICPresent(), (uint8_t(bytes[131]) & 0x80) ? -1 : 0);
    }
};

QTEST_MAIN(TestAblelightfilehandler)
#include "tst_Ablelightfilehandler.moc"
