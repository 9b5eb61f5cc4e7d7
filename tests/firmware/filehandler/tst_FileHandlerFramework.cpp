#include <QtTest>

#include <functional>

#include "TestFamilyFileHandler.h"
#include "firmware/filehandler/BaseFileHandler.h"
#include "firmware/filehandler/FileHandlerFactory.h"

namespace {
// The shared read of a whole firmware file, as every family reaches it.
struct WholeFileReader : BaseFileHandler
{
    using BaseFileHandler::readFirmwareFile;
};
} // namespace

// The shared base of the firmware file handlers and the factory that makes them.
class TestFileHandlerFramework : public QObject
{
    Q_OBJECT
private slots:
    void factoryComparesExactly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("lower case") << QStringLiteral("tovrek");
        QTest::newRow("device type with blank") << QStringLiteral("Golden Sea");
        QTest::newRow("device type only") << QStringLiteral("RARO");
        QTest::newRow("empty") << QString();
        QTest::newRow("trailing blank") << QStringLiteral("TestFamily ");
    }
    void factoryComparesExactly()
    {
        QFETCH(QString, type);
        QVERIFY(!FileHandlerFactory().createFileHandler(type));
        const FileHandlerFactory withTestFamily(
            {{TestFamilyFileHandler::kType, [] { return std::make_shared<TestFamilyFileHandler>(); }}});
        QVERIFY(!withTestFamily.createFileHandler(type));
    }

    void factoryMakesANewHandlerPerCall()
    {
        int made = 0;
        const FileHandlerFactory factory({{QStringLiteral("Other"), [] { return std::make_shared<BaseFileHandler>(); }},
                                          {TestFamilyFileHandler::kType, [&made] {
                                               ++made;
                                               return std::make_shared<TestFamilyFileHandler>();
                                           }}});
        const auto first = factory.createFileHandler(QStringLiteral("TestFamily"));
        const auto second = factory.createFileHandler(QStringLiteral("TestFamily"));
        QVERIFY(first && second);
        QVERIFY(first != second);
        QCOMPARE(made, 2);
        QVERIFY(dynamic_cast<TestFamilyFileHandler *>(first.get()));
    }

    // Every operation a family leaves alone answers with its harmless default.
    void baseDefaults()
    {
        TestFamilyFileHandler h; // overrides only parsing, counting and the block getters
        const uint8_t *empty = BaseFileHandler::emptyData();
        uint8_t frame[32];
        std::memset(frame, 0xAB, sizeof frame);
        h.getBootModeHeader(frame, sizeof frame);
        QCOMPARE(frame[0], uint8_t(0xAB));
        const uint8_t *fileHeader = nullptr;
        const uint8_t *blockHeader = nullptr;
        h.getBlockHeader(1, &fileHeader, &blockHeader);
        QVERIFY(!fileHeader && !blockHeader);

        const QList<std::pair<const char *, std::function<bool()>>> table{
            {"getBlockDelay", [&] { return h.getBlockDelay(0) == 0; }},
            {"isNewFormat", [&] { return h.isNewFormat(); }},
            {"getPacketDelay", [&] { return h.getPacketDelay() == 0; }},
            {"getIdentificationPacket", [&] { return h.getIdentificationPacket() == empty; }},
            {"getResetPacket", [&] { return h.getResetPacket() == empty; }},
            {"getProductInfoPacket", [&] { return h.getProductInfoPacket() == empty; }},
            {"getStartDataTransferPacket", [&] { return h.getStartDataTransferPacket() == empty; }},
            {"getContinueTransferPacket", [&] { return h.getContinueTransferPacket() == empty; }},
            {"getDataPacket", [&] { return h.getDataPacket(3) == empty; }},
            {"getEndPacket", [&] { return h.getEndPacket() == empty; }},
            {"getFinishPacket", [&] { return h.getFinishPacket() == empty; }},
            {"getStartCommand", [&] { return h.getStartCommand() == empty; }},
            {"getBlockData", [&] { return h.getBlockData(1).isEmpty(); }},
            {"getFileData", [&] { return h.getFileData().isEmpty(); }},
            {"getIdentifierByte1", [&] { return h.getIdentifierByte1() == 0; }},
            {"getIdentifierByte2", [&] { return h.getIdentifierByte2() == 0; }},
            {"getProductId", [&] { return h.getProductId(1) == empty; }},
            {"getBlockTag", [&] { return h.getBlockTag(1) == 0; }},
            {"getBlockSubTag", [&] { return h.getBlockSubTag(1) == 0; }},
            {"getBlockCode", [&] { return h.getBlockCode(1) == 0; }},
            {"getFirstPacket", [&] { return h.getFirstPacket() == empty; }},
            {"getCompanyPacket", [&] { return h.getCompanyPacket() == empty; }},
            {"getVersionPacket", [&] { return h.getVersionPacket() == empty; }},
            {"getHeaderPacket", [&] { return h.getHeaderPacket() == empty; }},
            {"isDelayRequired", [&] { return h.isDelayRequired(); }},
            {"isNextICPresent", [&] { return h.isNextICPresent() == 0; }},
            {"computeTotalSize leaves the total", [&] {
                 QStringList none;
                 return h.computeTotalSize(none) && h.getTotalBlocks() == 0;
             }},
        };
        for (const auto &[name, holds] : table)
            QVERIFY2(holds(), name);

        BaseFileHandler base;
        QStringList none;
        QVERIFY(base.parseFirmwareFile(QStringLiteral("/nonexistent")));
        QCOMPARE(base.getBlockCount(), 0);
        QCOMPARE(base.getBufferLength(0), 0);
        QVERIFY(base.computeTotalBlocks(none));
        QCOMPARE(base.getTotalBlocks(), 0);
    }

    // A worker reads fixed packets of up to 261 bytes from the empty data.
    void emptyDataIsReadableInFull()
    {
        const uint8_t *empty = BaseFileHandler::emptyData();
        int sum = 0;
        for (int i = 0; i < BaseFileHandler::kEmptyDataSize; ++i)
            sum += empty[i];
        QCOMPARE(sum, 0);
        QVERIFY(BaseFileHandler::kEmptyDataSize >= 261);
    }

    // A file that cannot be read is an error of that call, never the end of the
    // program; the count of an upload with such a file is 0.
    void unreadableFilesAreErrors()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.bin"));
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(40, 'x'));
        f.close();
        const QString big = dir.filePath(QStringLiteral("big.bin"));
        QFile b(big);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(QByteArray(TestFamilyFileHandler::kMaxFileSize + 1, 'y'));
        b.close();
        const QString missing = dir.filePath(QStringLiteral("missing.bin"));

        TestFamilyFileHandler h;
        QStringList upload{good, good};
        QVERIFY(h.computeTotalBlocks(upload));
        QCOMPARE(h.getTotalBlocks(), 6);
        QStringList withMissing{good, missing};
        QVERIFY(!h.computeTotalBlocks(withMissing));
        QCOMPARE(h.getTotalBlocks(), 0);
        QStringList empty;
        QVERIFY(h.computeTotalBlocks(empty));
        QCOMPARE(h.getTotalBlocks(), 0);

        QVERIFY(!h.parseFirmwareFile(missing));
        QCOMPARE(h.getBlockCount(), 0);
        QVERIFY(!h.parseFirmwareFile(big));
        QCOMPARE(h.getBlockCount(), 0);
        QVERIFY(!h.parseFirmwareFile(dir.path())); // a folder
        QVERIFY(h.parseFirmwareFile(good));
        QCOMPARE(h.getBlockCount(), 3);
    }

    // A file is read whole in the memory it needs, however large the family's cap: a
    // small file never takes the cap. A file over the cap is refused as it always was,
    // before anything is read.
    void readsTakeWhatTheFileHolds_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("cap");
        constexpr qint64 large = qint64(64) << 20;
        QTest::newRow("1 KiB under a 64 MiB cap") << qint64(1024) << large;
        QTest::newRow("empty") << qint64(0) << large;
        QTest::newRow("at the cap") << qint64(4096) << qint64(4096);
        QTest::newRow("one byte over the cap") << qint64(4097) << qint64(4096);
        QTest::newRow("64 MiB over a 4 KiB cap") << large << qint64(4096);
    }
    void readsTakeWhatTheFileHolds()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, cap);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fw.bin"));
        QByteArray content;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (size <= cap) {
                content = QByteArray(qsizetype(size), Qt::Uninitialized);
                for (qsizetype i = 0; i < content.size(); ++i)
                    content[i] = char(i * 7);
                QCOMPARE(file.write(content), size);
            } else {
                QVERIFY(file.resize(size));  // sparse: nothing is written
            }
        }
        QByteArray bytes("left over");
        QString error;
        const bool read = WholeFileReader::readFirmwareFile(path, cap, bytes, &error);
        if (size > cap) {
            QVERIFY(!read);
            QCOMPARE(error, QStringLiteral("too large: %1 bytes, more than the %2 a firmware file may have")
                                .arg(size)
                                .arg(cap));
            QVERIFY(bytes.isEmpty());
            return;
        }
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(bytes, content);
        // (Allocation may round up; never to the cap.)
        QVERIFY2(bytes.capacity() <= 2 * size + 64,
                 qPrintable(QStringLiteral("%1 bytes held for a file of %2").arg(bytes.capacity()).arg(size)));
    }

    // Copies never pass the block, the request or the room the caller gave.
    void copiesAreBounded_data()
    {
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("copied");
        QTest::newRow("whole unit") << 0 << 0 << 16 << 64 << 16;
        QTest::newRow("room smaller") << 0 << 0 << 16 << 5 << 5;
        QTest::newRow("length past the block") << 0 << 10 << 100 << 64 << 6;
        QTest::newRow("short last unit") << 2 << 0 << 16 << 64 << 8;
        QTest::newRow("offset at the end") << 2 << 8 << 4 << 64 << 0;
        QTest::newRow("negative length") << 0 << 0 << -4 << 64 << 0;
        QTest::newRow("block out of range") << 9 << 0 << 16 << 64 << 0;
    }
    void copiesAreBounded()
    {
        QFETCH(int, block);
        QFETCH(int, offset);
        QFETCH(int, length);
        QFETCH(int, room);
        QFETCH(int, copied);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes;
        for (int i = 0; i < 40; ++i)
            bytes.append(char(i + 1));
        f.write(bytes);
        f.close();
        TestFamilyFileHandler h;
        QVERIFY(h.parseFirmwareFile(path));
        // The room is a heap block of exactly that size, so ASan sees any overrun.
        std::vector<uint8_t> out(size_t(room) + 0);
        std::vector<uint8_t> before = out;
        h.getBufferData(block, offset, length, out.data(), room);
        int changed = 0;
        for (int i = 0; i < room; ++i) {
            if (out[size_t(i)] != before[size_t(i)]) {
                ++changed;
                QCOMPARE(int(out[size_t(i)]), block * 16 + offset + i + 1);
            }
        }
        QCOMPARE(changed, copied);
    }
};

QTEST_MAIN(TestFileHandlerFramework)
#include "tst_FileHandlerFramework.moc"
