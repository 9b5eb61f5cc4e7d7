/*
 * Builds small firmware images in memory and checks how VrennFileHandler splits them into blocks,
 * which ones it refuses and with what message. Most images pass through a table: each row is
 * parsed straight from its bytes, then written to a temporary file and parsed again through a
 * handler, and both ways must agree. The remaining tests cover the factory lookup, read errors,
 * the getters and the byte count over several files. The block getters depend on the last
 * parseFirmwareFile call, while computeTotalSize keeps a separate count that leaves those blocks
 * untouched.
 */
#include <QtTest>

#include "VrennFileBuilder.h"
#include "firmware/filehandler/FileHandlerFactory.h"
#include "firmware/filehandler/VrennFileHandler.h"

using VB = VrennFileBuilder;

// Vrenn firmware files: the block walk with every header and size checked, the
// 1-based getters and the count of an upload's bytes.
class TestVrennFileHandler : public QObject
{
    Q_OBJECT
private:
    // Shared by all tests of the class; the directory and the files in it are removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Incremented before use, so the first file is fw1.bin. Distinct names matter because a test
    // may write a second file and then read the first one again.
    int m_n = 0;

    QString write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("fw%1.bin").arg(++m_n));
        VB::write(path, bytes);
        return path;
    }

    static QByteArray twoBlocks()
    {
        // Laid out as 41 header bytes, 13 + 600 for the first block and 13 + 10 for the second,
        // 677 in all. Tags, subtags, codes and sizes differ between the blocks, so a getter that
        // reads the wrong block is noticed.
        return VB::file({{0x10, 0x20, 0x0A0B0C0D, VB::data(600, 1)}, {0x11, 0x21, 0x01020304, VB::data(10, 2)}},
                        QByteArray::fromHex("A1B2C3"));
    }

private slots:
    void factoryMakesTheHandler()
    {
        FileHandlerFactory factory;
        QVERIFY(dynamic_cast<VrennFileHandler *>(factory.createFileHandler(QStringLiteral("Vrenn")).get()));
        QVERIFY(!factory.createFileHandler(QStringLiteral("RARO"))); // a device type only
        // The lookup is case-sensitive: a name in another case gives a null handler.
        QVERIFY(!factory.createFileHandler(QStringLiteral("vrenn")));
    }

    void walk_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The expected block count, where -1 marks a file that must be refused; walk() derives
        // both the success flag and the count of 0 from it.
        QTest::addColumn<int>("blocks");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("error");
        const QByteArray header = VB::header();
        // Declared blocks that carry no data at all are refused, however many there are,
        // and so is a file without a block.
        QTest::newRow("header only") << header << -1 << qint64(0)
                                     << QStringLiteral("file of 41 bytes holds only its header and no firmware data");
        QTest::newRow("600 and 10") << twoBlocks() << 2 << qint64(610) << QString();
        QTest::newRow("block without data")
            << header + VB::blockHeader(1, 2, 0, 3) << -1 << qint64(0) << QStringLiteral("its 1 blocks carry no data");
        // An empty block is accepted once another block carries data, and it still counts: 2
        // blocks, 4 bytes.
        QTest::newRow("an empty block beside data")
            << header + VB::blockHeader(1, 2, 0, 3) + VB::blockHeader(2, 2, 4, 3) + VB::data(4, 2) << 2 << qint64(4)
            << QString();
        // 0xFFFFFF, or 16777215 bytes, is the upper limit and must still pass; the "16 MiB block"
        // row is one byte above it.
        QTest::newRow("largest block")
            << header + VB::blockHeader(1, 2, 0xFFFFFF, 3) + QByteArray(0xFFFFFF, 'x') << 1 << qint64(0xFFFFFF)
            << QString();
        // The first block is complete, yet the expected total is 0: an error further on discards
        // the blocks already walked.
        QTest::newRow("truncated last block")
            << header + VB::blockHeader(1, 1, 20, 0) + VB::data(20, 1) + VB::blockHeader(2, 2, 100, 0) + VB::data(60, 2)
            << -1 << qint64(0) << QStringLiteral("block 2 announces 100 bytes of data but only 60 follow");
        QTest::newRow("12-byte tail") << header + VB::blockHeader(1, 1, 5, 0) + VB::data(5, 1) + QByteArray(12, '\1')
                                      << -1 << qint64(0)
                                      << QStringLiteral("block 2: its 13-byte header does not fit in the 12 bytes left");
        // 41 + 13 + 0xFFFFFFF3 wraps to 41 in 32 bits: the walk would come back here.
        QTest::newRow("wrapping size") << header + VB::blockHeader(1, 1, 0xFFFFFFF3, 0) + VB::data(64, 1) << -1
                                       << qint64(0)
                                       << QStringLiteral("block 1 announces 4294967283 bytes of data but only 64 follow");
        // All the announced data is present, so the size limit alone can refuse this file, not the
        // check for missing bytes.
        QTest::newRow("16 MiB block") << header + VB::blockHeader(1, 2, 0x1000000, 3) + QByteArray(0x1000000, 'x')
                                      << -1 << qint64(0)
                                      << QStringLiteral("block 1 of 16777216 bytes is larger than the 16777215 bytes "
                                                        "a block may have");
        // Every block costs the upload its waits, whatever it carries: a small file of
        // tiny blocks, far more than any real file has, would keep the fixtures in their
        // bootloader for days while the progress hardly moves.
        QByteArray most = header;
        for (int i = 0; i < 4096; ++i)
            most += VB::blockHeader(1, 2, 1, 3) + VB::data(1, i);
        QTest::newRow("4096 blocks") << most << 4096 << qint64(4096) << QString();
        // The extra block has a complete header and announces no data, so nothing but the block
        // count can be the reason for refusal.
        QTest::newRow("4097 blocks") << most + VB::blockHeader(1, 2, 0, 3) << -1 << qint64(0)
                                     << QStringLiteral("block 4097: a file holds at most 4096 blocks");
        // One byte short of a header; "header only" has exactly 41 bytes and gets a different
        // message.
        QTest::newRow("under 41 bytes") << header.left(40) << -1 << qint64(0)
                                        << QStringLiteral("file of 40 bytes is shorter than its 41-byte header");
        QTest::newRow("empty") << QByteArray() << -1 << qint64(0)
                               << QStringLiteral("file of 0 bytes is shorter than its 41-byte header");
    }
    void walk()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, blocks);
        QFETCH(qint64, total);
        QFETCH(QString, error);
        const VrennFileHandler::Parsed parsed = VrennFileHandler::parse(bytes);
        QCOMPARE(parsed.error, error);
        QCOMPARE(parsed.ok, blocks >= 0);
        // qMax turns the -1 of a refused row into the 0 blocks that the parser must return.
        QCOMPARE(int(parsed.blocks.size()), qMax(0, blocks));
        QCOMPARE(parsed.totalSize, total);

        // The same through a file: a refused file leaves nothing to send.
        const QString path = write(bytes);
        VrennFileHandler h;
        // Loads a good file first, so that the handler holds two blocks. Without this, a refused
        // file that failed to clear the earlier blocks would go unnoticed.
        QVERIFY(h.parseFirmwareFile(write(twoBlocks())));
        QCOMPARE(h.parseFirmwareFile(path), blocks >= 0);
        QCOMPARE(h.getBlockCount(), qMax(0, blocks));
        QCOMPARE(h.lastError(), error);
        QStringList files{path};
        QCOMPARE(h.computeTotalSize(files), blocks >= 0);
        // Despite its name, getTotalBlocks returns bytes: the "600 and 10" row expects 610, not 2.
        QCOMPARE(qint64(h.getTotalBlocks()), total);
        if (blocks < 0)
            QVERIFY(h.getBlockData(1).isEmpty());
    }

    // The user is told why a file is refused, not only that it could not be read.
    void readFailuresNameTheirReason()
    {
        const QString big = m_dir.filePath(QStringLiteral("big.bin"));
        QFile file(big);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte above the limit is enough to be refused, and the message must give both the
        // actual size and the limit.
        QVERIFY(file.resize(VrennFileHandler::kMaxFileSize + 1));  // sparse: nothing is written
        file.close();
        VrennFileHandler h;
        QVERIFY(!h.parseFirmwareFile(big));
        QCOMPARE(h.lastError(), QStringLiteral("too large: %1 bytes, more than the %2 a firmware file may have")
                                    .arg(VrennFileHandler::kMaxFileSize + 1)
                                    .arg(VrennFileHandler::kMaxFileSize));
        QVERIFY(!h.parseFirmwareFile(m_dir.filePath(QStringLiteral("missing.bin"))));
        // Only the start of the message is compared, as the reason after it is left open. It must
        // also have replaced the "too large" text of the previous failure on the same handler.
        QVERIFY2(h.lastError().startsWith(QStringLiteral("cannot be opened: ")), qPrintable(h.lastError()));
    }

    void gettersAreOneBased()
    {
        const QByteArray bytes = twoBlocks();
        VrennFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(bytes)));
        QCOMPARE(h.getBlockCount(), 2);
        QCOMPARE(h.getBlockData(1), VB::data(600, 1));
        QCOMPARE(h.getBlockData(2), VB::data(10, 2));
        QCOMPARE(h.getBufferLength(1), 600);
        QCOMPARE(h.getBufferLength(2), 10);
        QCOMPARE(h.getBlockTag(2), uint8_t(0x11));
        QCOMPARE(h.getBlockSubTag(2), uint8_t(0x21));
        QCOMPARE(h.getBlockCode(1), qint32(0x0A0B0C0D));
        // getProductId returns a bare pointer, so the length of 3 has to be given here.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(h.getProductId(1)), 3), QByteArray::fromHex("A1B2C3"));

        const uint8_t *fileHeader = nullptr;
        const uint8_t *blockHeader = nullptr;
        h.getBlockHeader(2, &fileHeader, &blockHeader);
        QVERIFY(fileHeader && blockHeader);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(fileHeader), 41), bytes.left(41));
        // The second block's header starts after the file header, the first block's header and its
        // data: 41 + 13 + 600 = 654.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(blockHeader), 13), bytes.mid(41 + 13 + 600, 13));

        // No block 0 and none past the last.
        for (int i : {0, 3, -1}) {
            QCOMPARE(h.getBufferLength(i), 0);
            QVERIFY(h.getBlockData(i).isEmpty());
            // An index out of range gives a null pointer here, so callers have to check before
            // reading the three bytes.
            QVERIFY(!h.getProductId(i));
            QCOMPARE(h.getBlockTag(i), uint8_t(0));
            QCOMPARE(h.getBlockSubTag(i), uint8_t(0));
            QCOMPARE(h.getBlockCode(i), 0);
        }
        // The address of h serves merely as a recognisable non-null marker and is never read
        // through. Asking for block 3 of 2 must leave the caller's block header pointer as it was,
        // not set it to null.
        const uint8_t *untouched = reinterpret_cast<const uint8_t *>(&h);
        h.getBlockHeader(3, &fileHeader, &untouched);
        QCOMPARE(untouched, reinterpret_cast<const uint8_t *>(&h));

        // Defaults of the operations the family does not use.
        QCOMPARE(h.getBlockDelay(1), 0);
        QVERIFY(h.isNewFormat());
    }

    // Counting sums every file's blocks and leaves the parsed file alone.
    void countingLeavesTheParsedFile()
    {
        VrennFileHandler h;
        QVERIFY(h.parseFirmwareFile(write(twoBlocks())));
        // 70000 bytes do not fit in 16 bits, so a size or sum cut to that width would show up in
        // the total.
        const QString other = write(VB::file({{1, 1, 1, VB::data(70000, 3)}}));
        // The same path is listed twice on purpose: duplicates are counted each time, giving
        // 140000 + 610 = 140610 bytes.
        QStringList files{other, other, write(twoBlocks())};
        QVERIFY(h.computeTotalSize(files));
        QCOMPARE(h.getTotalBlocks(), 2 * 70000 + 610);
        QCOMPARE(h.getBlockCount(), 2);
        QCOMPARE(h.getBufferLength(1), 600);

        // An empty list is a success with a total of 0, which also shows that the previous sum is
        // not carried over.
        QStringList none;
        QVERIFY(h.computeTotalSize(none));
        QCOMPARE(h.getTotalBlocks(), 0);
        QStringList missing{m_dir.filePath(QStringLiteral("absent.bin"))};
        // A file that cannot be read makes the whole count fail.
        QVERIFY(!h.computeTotalSize(missing));
        QVERIFY(!h.parseFirmwareFile(missing.first()));
        // Unlike counting, a failed parse does drop the two blocks loaded at the start.
        QCOMPARE(h.getBlockCount(), 0);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included below
// it; otherwise its meta-object code would be missing at link time.
QTEST_MAIN(TestVrennFileHandler)
#include "tst_VrennFileHandler.moc"
