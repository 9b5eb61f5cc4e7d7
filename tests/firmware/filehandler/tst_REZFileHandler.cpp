#include <QtTest>

#include "firmware/filehandler/Packet37.h"
#include "firmware/filehandler/FileHandlerFactory.h"
#include "firmware/filehandler/REZFileHandler.h"

// The REZ file handler: its reset packet byte for byte and the variant read from
// the descrambled product information (the letters are placed through the key the
// product-information packet shows, without restating its derivation).
class TestREZFileHandler : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_n = 0;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("fw%1.rez").arg(++m_n));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    static QByteArray file(int size)
    {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b.append(char((i * 37 + 11 + (i >> 3)) & 0xFF));
        return b;
    }

private slots:
    void factoryMakesTheHandler()
    {
        QVERIFY(qobject_cast<REZFileHandler *>(FileHandlerFactory().createFileHandler(QStringLiteral("REZ")).get()));
    }

    void resetPacket()
    {
        REZFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(file(200))));
        const Packet37::Line line = Packet37::zidBytePadding(h.getResetPacket());
        QByteArray expected = QByteArray::fromHex("9901AE01");
        for (int k = 0; k < 17; ++k)
            expected += QByteArray(1, char(0xAA + k)) + "\x01" + QByteArray::fromHex("A801");
        expected += QByteArray::fromHex("4101");
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(line.data()), Packet37::kLineSize).toHex(),
                 expected.toHex());
    }

    void variants_data()
    {
        QTest::addColumn<QByteArray>("letters"); // descrambled positions 11, 13 and 20; '-' leaves the byte
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("delay");
        QTest::newRow("K N S") << QByteArray("KNS") << true << 3800;
        QTest::newRow("K N M") << QByteArray("KNM") << true << 5700;
        QTest::newRow("K N other") << QByteArray("KNx") << true << 9500;
        QTest::newRow("K without N") << QByteArray("KxS") << false << 300;
        QTest::newRow("N without K") << QByteArray("xNS") << false << 300;
        QTest::newRow("lower case") << QByteArray("knm") << false << 300;
    }
    void variants()
    {
        QFETCH(QByteArray, letters);
        QFETCH(bool, isNew);
        QFETCH(int, delay);
        QByteArray bytes = file(128 + 64);
        REZFileHandler probe;
        QVERIFY(probe.parseFirmwareFile(write(bytes)));
        const uint8_t key = probe.getProductInfoPacket()[4] ^ uint8_t(bytes[96]);
        const int positions[3] = {11, 13, 20};
        for (int k = 0; k < 3; ++k)
            bytes[96 + positions[k]] = char(uint8_t(letters[k]) ^ key);
        REZFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(bytes)));
        QCOMPARE(h.getProductInfoPacket()[4 + 11], uint8_t(letters[0]));
        QCOMPARE(h.isNewFormat(), isNew);
        QCOMPARE(h.getPacketDelay(), delay);
        // The variant belongs to the file parsed last.
        QVERIFY(h.parseFirmwareFile(write(file(129))));
        QCOMPARE(h.isNewFormat(), REZFileHandler::variantOf(h.getProductInfoPacket() + 4) != REZTimings::Variant::Old);
        QVERIFY(!h.parseFirmwareFile(write(file(100))));
        QVERIFY(!h.isNewFormat());
    }
};

QTEST_MAIN(TestREZFileHandler)
#include "tst_REZFileHandler.moc"
