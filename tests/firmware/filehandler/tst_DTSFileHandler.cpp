#include <QtTest>

#include "firmware/filehandler/DTSPacket.h"
#include "firmware/filehandler/DTSFileHandler.h"
#include "firmware/filehandler/FileHandlerFactory.h"

// DTS firmware files and the frames built from them: the header's identifier
// bytes, the sizes a file may have, the start command and data packets byte for
// byte as the bootloader expects them.
class TestDTSFileHandler : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_n = 0;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("fw%1.dts").arg(++m_n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    static QByteArray file(int size, uint8_t id1, uint8_t id2)
    {
        QByteArray bytes(size, char(0xA5));
        if (size > 300) {
            bytes[299] = char(id1);
            bytes[300] = char(id2);
        }
        return bytes;
    }

private slots:
    void factoryMakesTheHandler()
    {
        FileHandlerFactory factory;
        QVERIFY(dynamic_cast<DTSFileHandler *>(factory.createFileHandler(QStringLiteral("DTS")).get()));
        QVERIFY(!factory.createFileHandler(QStringLiteral("dts")));
    }

    void sizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        QTest::newRow("header only") << 512 << QStringLiteral("file of 512 bytes holds only its header and no firmware data");
        QTest::newRow("1000 bytes") << 1000 << QString();
        QTest::newRow("largest") << 16 * 1024 * 1024 - 1 << QString();
        QTest::newRow("shorter than the header") << 511 << QStringLiteral("file of 511 bytes is shorter than its 512-byte header");
        QTest::newRow("empty") << 0 << QStringLiteral("file of 0 bytes is shorter than its 512-byte header");
        QTest::newRow("16 MiB") << 16 * 1024 * 1024
                                << QStringLiteral("file of 16777216 bytes is larger than the 16777215 bytes the "
                                                  "upload's offsets can address");
    }
    void sizes()
    {
        QFETCH(int, size);
        QFETCH(QString, error);
        const QByteArray bytes = file(size, 0x05, 0x41);
        QCOMPARE(DTSFileHandler::check(bytes), error);

        DTSFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(file(600, 1, 2))));
        const QString path = write(bytes);
        QCOMPARE(h.parseFirmwareFile(path), error.isEmpty());
        QCOMPARE(h.lastError(), error);
        QCOMPARE(h.getFileData(), error.isEmpty() ? bytes : QByteArray());
        QCOMPARE(h.getIdentifierByte1(), uint8_t(error.isEmpty() ? 0x05 : 0));
        QCOMPARE(h.getIdentifierByte2(), uint8_t(error.isEmpty() ? 0x41 : 0));
        QStringList files{path};
        QCOMPARE(h.computeTotalSize(files), error.isEmpty());
        QCOMPARE(h.getTotalBlocks(), error.isEmpty() ? size : 0);
    }

    void countingSumsTheFilesAndLeavesTheParsedOne()
    {
        DTSFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(file(700, 7, 8))));
        QStringList files{write(file(1000, 1, 1)), write(file(520, 1, 1))};
        QVERIFY(h.computeTotalSize(files));
        QCOMPARE(h.getTotalBlocks(), 1520);
        QCOMPARE(h.getFileData().size(), 700);
        QCOMPARE(h.getIdentifierByte1(), uint8_t(7));
        files.append(m_dir.filePath(QStringLiteral("absent.dts")));
        QVERIFY(!h.computeTotalSize(files));
        QCOMPARE(h.getTotalBlocks(), 0);
        // Defaults of the operations the family does not use.
        QCOMPARE(h.getBlockCount(), 0);
        QVERIFY(h.getBlockData(1).isEmpty());
    }

    // The identifier bytes go out as they are, even those that need escaping elsewhere.
    void startCommand()
    {
        const QByteArray expected = QByteArray::fromHex("335445C2" "0541" "02000032" "5500AAFF" "03" "33");
        QCOMPARE(DTSPacket::startCommand(0x05, 0x41), expected);
        DTSFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(file(600, 0x05, 0x41))));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.getStartCommand()), 16), expected);
    }

    void dataPackets_data()
    {
        QTest::addColumn<quint32>("offset");
        QTest::addColumn<QByteArray>("slice");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray zeros(96, '\0');
        // 0x10 and 0x02 of the offset escaped; the sum from byte 7 over the escaped bytes.
        QTest::newRow("offset 0x0210") << quint32(0x0210) << zeros
                                       << QByteArray::fromHex("335445C0" "0541" "02000030" "1010" "1002" "60" "00")
                                              + zeros + QByteArray::fromHex("03" "C5");
        QByteArray withThree = zeros;
        withThree[0] = 0x03;
        QTest::newRow("data byte 03") << quint32(0) << withThree
                                      << QByteArray::fromHex("335445C0" "0541" "02000030" "00" "00" "60" "00" "1003")
                                             + QByteArray(95, '\0') + QByteArray::fromHex("03" "A6");
        QByteArray all(96, char(0x05));
        QTest::newRow("every byte escaped, third offset byte too")
            << quint32(0x10FF60) << all
            << QByteArray::fromHex("335445C0" "0541" "02000030" "60" "FF" "60" "1010")
                   + QByteArray::fromHex("1005").repeated(96) + QByteArray::fromHex("03" "F2");
    }
    void dataPackets()
    {
        QFETCH(quint32, offset);
        QFETCH(QByteArray, slice);
        QFETCH(QByteArray, expected);
        QCOMPARE(DTSPacket::dataPacket(0x05, 0x41, offset, reinterpret_cast<const uint8_t *>(slice.constData())).toHex(),
                 expected.toHex());
    }
};

QTEST_MAIN(TestDTSFileHandler)
#include "tst_DTSFileHandler.moc"
