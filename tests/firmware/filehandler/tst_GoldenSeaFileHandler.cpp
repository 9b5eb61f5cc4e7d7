#include <QtTest>

#include "firmware/filehandler/Packet37.h"
#include "firmware/filehandler/FileHandlerFactory.h"
#include "firmware/filehandler/GoldenSeaFileHandler.h"
#include "firmware/filehandler/Packet37File.h"

// The 37-byte packets of the GoldenSea family and the files they come from: fixed
// packets byte for byte, the block count by size, the sizes a file may have, and
// the key's form (one XOR constant per file) without restating its derivation.
class TestGoldenSeaFileHandler : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_n = 0;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("fw%1.gs").arg(++m_n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray file(int size, int seed)
    {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b.append(char((i * 29 + seed * 7 + (i >> 5)) & 0xFF));
        return b;
    }
    static QByteArray bytes(const uint8_t *p, int n = Packet37::kSize)
    {
        return QByteArray(reinterpret_cast<const char *>(p), n);
    }

private slots:
    void factoryMakesTheHandler()
    {
        FileHandlerFactory factory;
        QVERIFY(dynamic_cast<GoldenSeaFileHandler *>(factory.createFileHandler(QStringLiteral("GoldenSea")).get()));
        QVERIFY(!factory.createFileHandler(QStringLiteral("Golden Sea")));
    }

    void fixedPackets()
    {
        GoldenSeaFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(file(300, 1))));
        QCOMPARE(bytes(h.getIdentificationPacket()).toHex(),
                 QByteArray("a9a8" "aaa8aba8aca8ada8aea8afa8b0a8b1a8b2a8b3a8b4a8b5a8b6a8b7a8b8a8b9a8baa8" "4b"));
        QCOMPARE(bytes(h.getEndPacket()).toHex(), (QByteArray::fromHex("A9AB") + QByteArray(34, '\0') + "\x54").toHex());
        QCOMPARE(bytes(h.getFinishPacket()).toHex(), (QByteArray::fromHex("A9AC") + QByteArray(34, '\0') + "\x55").toHex());
        const Packet37::Line line = Packet37::bytePadding(h.getFinishPacket());
        QCOMPARE(bytes(line.data(), Packet37::kLineSize).toHex(),
                 (QByteArray::fromHex("A900AC01") + QByteArray::fromHex("0001").repeated(34) + QByteArray::fromHex("5501"))
                     .toHex());
        // The other encoding puts 01 after the start byte too.
        const Packet37::Bytes start = Packet37::withPattern(Packet37::kStartAlternate, Packet37::StartOrReset);
        QCOMPARE(bytes(Packet37::zidBytePadding(start.data()).data(), 8).toHex(), QByteArray("9901ae01aa01a801"));
        QCOMPARE(start[36], uint8_t(0x41));
    }

    void blockCounts_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("blocks"); // -1: refused
        QTest::newRow("header and product information only") << 128 << -1;
        QTest::newRow("one byte of data") << 129 << 2;
        QTest::newRow("four whole blocks") << 256 << 5;
        QTest::newRow("largest") << 128 + 32 * 65535 << 65536;
        QTest::newRow("one block too many") << 128 + 32 * 65535 + 1 << -1;
        QTest::newRow("shorter than the header") << 127 << -1;
        QTest::newRow("empty") << 0 << -1;
    }
    void blockCounts()
    {
        QFETCH(int, size);
        QFETCH(int, blocks);
        const QByteArray bytes = file(size, 2);
        QCOMPARE(Packet37File::check(bytes).isEmpty(), blocks > 0);
        GoldenSeaFileHandler h;
        const QString path = write(bytes);
        QCOMPARE(h.parseFirmwareFile(path), blocks > 0);
        QCOMPARE(h.getBlockCount(), qMax(0, blocks));
        QStringList files{path};
        QCOMPARE(h.computeTotalBlocks(files), blocks > 0);
        QCOMPARE(h.getTotalBlocks(), qMax(0, blocks - 1));
        if (blocks <= 0)
            QVERIFY(!h.lastError().isEmpty());
    }

    // Data packet 1 of a 129-byte file: byte 128 descrambled, then 31 zeros (not
    // scrambled); every byte the packets carry is the file byte XOR one constant.
    void keyIsOneConstantPerFile()
    {
        for (int seed : {1, 2, 3}) {
            const QByteArray bytes = file(129 + 32 * seed, seed);
            GoldenSeaFileHandler h;
            QVERIFY(h.parseFirmwareFile(write(bytes)));
            const QByteArray info = this->bytes(h.getProductInfoPacket());
            QCOMPARE(info.left(4), QByteArray::fromHex("A9A90000"));
            const uint8_t key = uint8_t(info[4]) ^ uint8_t(bytes[96]);
            for (int j = 0; j < 32; ++j)
                QCOMPARE(uint8_t(info[4 + j]) ^ uint8_t(bytes[96 + j]), key);
            const int count = h.getBlockCount();
            QCOMPARE(count, 2 + seed);
            for (int block = 1; block < count; ++block) {
                const QByteArray p = this->bytes(h.getDataPacket(block));
                QCOMPARE(p.left(4), QByteArray::fromHex("A9AA") + char(block >> 8) + char(block));
                for (int j = 0; j < 32; ++j) {
                    const int at = 96 + 32 * block + j;
                    QCOMPARE(uint8_t(p[4 + j]), at < bytes.size() ? uint8_t(uint8_t(bytes[at]) ^ key) : uint8_t(0));
                }
                QCOMPARE(uint8_t(p[36]), Packet37::sum(reinterpret_cast<const uint8_t *>(p.constData())));
            }
        }
    }

    void totalOfTwoFiles()
    {
        GoldenSeaFileHandler h;
        QStringList files{write(file(128 + 32 * 10, 1)), write(file(128 + 32 * 5, 2))}; // 11 and 6 blocks
        QVERIFY(h.computeTotalBlocks(files));
        QCOMPARE(h.getTotalBlocks(), 15);
    }
};

QTEST_MAIN(TestGoldenSeaFileHandler)
#include "tst_GoldenSeaFileHandler.moc"
