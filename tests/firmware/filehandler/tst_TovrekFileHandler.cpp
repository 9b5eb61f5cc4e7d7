#include <QtTest>

#include "TovrekImageBuilder.h"
#include "firmware/filehandler/FileHandlerFactory.h"
#include "firmware/filehandler/TovrekFileHandler.h"

using B = TovrekImageBuilder;

// ".MU3" files inflated into ".XU3" images and the images parsed with every
// offset checked.
class TestTovrekFileHandler : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    int m_n = 0;

    QString path(const QString &name) { return m_dir.filePath(name); }
    // A fresh folder per case.
    QString folder()
    {
        const QString f = m_dir.filePath(QStringLiteral("case%1").arg(++m_n));
        QDir().mkpath(f);
        return f;
    }

private slots:
    void factoryMakesTheHandler()
    {
        QVERIFY(dynamic_cast<TovrekFileHandler *>(FileHandlerFactory().createFileHandler(QStringLiteral("Tovrek")).get()));
    }

    void mu3InflatesBesideItself()
    {
        const QString dir = folder();
        const QByteArray image = B::image({{B::blockBytes(700, 1), 0}});
        QVERIFY(B::write(dir + "/fw.MU3", B::mu3(image)));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/fw.MU3"));
        QFile xu3(dir + "/fw.XU3");
        QVERIFY(xu3.open(QIODevice::ReadOnly));
        QCOMPARE(xu3.readAll(), image);
        QCOMPARE(h.getBlockCount(), 1);
        QCOMPARE(h.getBufferLength(0), 700);
    }

    void namesTakeTheFileNamesExtension_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("xu3");
        QTest::newRow("two dots") << "/a/b/fw.v1.MU3" << "/a/b/fw.v1.XU3";
        QTest::newRow("no dot in the name") << "/a/1.2.0/fw" << "/a/1.2.0/fw.XU3";
        QTest::newRow("lower case") << "/a/fw.mu3" << "/a/fw.XU3";
        QTest::newRow("hidden name") << "/a/.fw" << "/a/.fw.XU3";
    }
    void namesTakeTheFileNamesExtension()
    {
        QFETCH(QString, given);
        QFETCH(QString, xu3);
        QCOMPARE(TovrekFileHandler::withExtension(given, QStringLiteral(".XU3")), xu3);
    }

    // A dotless file name in a folder with dots: both files stay in that folder.
    void dotlessNameStaysInItsFolder()
    {
        const QString dir = folder() + "/1.2.0";
        QDir().mkpath(dir);
        const QByteArray image = B::image({{B::blockBytes(10, 2), 0}});
        QVERIFY(B::write(dir + "/fw.MU3", B::mu3(image)));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/fw"));
        QVERIFY(QFile::exists(dir + "/fw.XU3"));
        QVERIFY(!QFile::exists(dir + "/1.2.XU3"));
    }

    // A broken ".MU3" is refused and leaves no image to be sent: not a partial one,
    // not an older one of the same name.
    void brokenStreamsAreRefused_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("truncated") << 0;
        QTest::newRow("corrupt") << 1;
        QTest::newRow("not zlib") << 2;
    }
    void brokenStreamsAreRefused()
    {
        QFETCH(int, damage);
        const QString dir = folder();
        const QByteArray image = B::image({{B::blockBytes(40000, 3), 0}});
        QByteArray mu3 = B::mu3(image);
        if (damage == 0)
            mu3.chop(mu3.size() / 2);
        else if (damage == 1)
            mu3[mu3.size() / 2] = char(mu3[mu3.size() / 2] ^ 0x5A), mu3[mu3.size() / 2 + 1] = char(0xFF);
        else
            mu3 = QByteArray("plain text, not a stream");
        const QByteArray older = B::image({{B::blockBytes(10, 4), 0}});
        QVERIFY(B::write(dir + "/fw.XU3", older));
        QVERIFY(B::write(dir + "/fw.MU3", mu3));
        TovrekFileHandler h;
        QVERIFY(!h.parseFirmwareFile(dir + "/fw.MU3"));
        QCOMPARE(h.getBlockCount(), 0);
        QStringList files{dir + "/fw.MU3"};
        QVERIFY(!h.computeTotalBlocks(files));
        QFile xu3(dir + "/fw.XU3");
        QVERIFY(xu3.open(QIODevice::ReadOnly));
        QCOMPARE(xu3.readAll(), older); // not replaced by a partial image
    }

    void xu3AloneIsReadWhenThereIsNoMu3()
    {
        const QString dir = folder();
        QVERIFY(B::write(dir + "/fw.XU3", B::image({{B::blockBytes(5, 5), 0}, {B::blockBytes(6, 6), 0}})));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/fw.MU3"));
        QCOMPARE(h.getBlockCount(), 2);
        QVERIFY(!h.parseFirmwareFile(dir + "/absent.MU3"));
    }

    // The design's example: three blocks of 512, 89 and 1 bytes.
    void blockTable()
    {
        const QString dir = folder();
        QByteArray image = B::image({{B::blockBytes(512, 7), 10}, {B::blockBytes(89, 8), 20}, {B::blockBytes(1, 9), 30}});
        QVERIFY(B::write(dir + "/fw.XU3", image));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/fw.XU3"));
        QCOMPARE(h.getBlockCount(), 3);
        QCOMPARE(h.getBufferLength(0), 512);
        QCOMPARE(h.getBufferLength(1), 89);
        QCOMPARE(h.getBufferLength(2), 1);
        QCOMPARE(h.getBlockDelay(1), 20);
        QCOMPARE(h.getBlockDelay(3), 0);
        QCOMPARE(h.getBufferLength(-1), 0);
        std::vector<uint8_t> out(600, 0xCC);
        h.getBufferData(0, 512, 0, out.data(), int(out.size()));
        QCOMPARE(out[0], uint8_t(0xCC));
        h.getBufferData(0, 500, 100, out.data(), int(out.size())); // only 12 bytes left in the block
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), 12), B::blockBytes(512, 7).mid(500));
        QCOMPARE(out[12], uint8_t(0xCC));
        h.getBufferData(1, 0, 89, out.data(), 10); // room of 10
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out.data()), 10), B::blockBytes(89, 8).left(10));
        QCOMPARE(out[12], uint8_t(0xCC));
    }

    // Delays right at both bounds still make a valid image.
    void delaysAtTheBoundsAreKept()
    {
        const QString dir = folder();
        const int count = int(TovrekFileHandler::kMaxTotalDelayMs / TovrekFileHandler::kMaxBlockDelayMs);
        QList<B::Block> blocks;
        for (int i = 0; i < count; ++i)
            blocks.append({B::blockBytes(2, i), TovrekFileHandler::kMaxBlockDelayMs});
        QVERIFY(B::write(dir + "/fw.XU3", B::image(blocks)));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/fw.XU3"));
        QCOMPARE(h.getBlockCount(), count);
        QCOMPARE(h.getBlockDelay(count - 1), int(TovrekFileHandler::kMaxBlockDelayMs));
    }

    void bootHeaderTakesLowBytes()
    {
        const QString dir = folder();
        std::array<quint32, 16> boot{};
        boot[0] = 0x1FF;
        for (int i = 1; i < 16; ++i)
            boot[size_t(i)] = quint32(i + 1);
        QVERIFY(B::write(dir + "/fw.XU3", B::image({{B::blockBytes(4, 1), 0}}, boot)));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/fw.XU3"));
        uint8_t frame[532] = {};
        h.getBootModeHeader(frame, sizeof frame);
        QCOMPARE(frame[2], uint8_t(0xFF));
        QCOMPARE(frame[3], uint8_t(0x02));
        QCOMPARE(frame[17], uint8_t(16));
        QCOMPARE(frame[18], uint8_t(0));
        uint8_t small[6] = {};
        h.getBootModeHeader(small, sizeof small); // never past the room given
        QCOMPARE(small[5], uint8_t(0x04));
    }

    void countingAddsBlocks()
    {
        const QString dir = folder();
        QList<B::Block> seven, five;
        for (int i = 0; i < 7; ++i)
            seven.append({B::blockBytes(3, i), 0});
        for (int i = 0; i < 5; ++i)
            five.append({B::blockBytes(3, i), 0});
        QVERIFY(B::write(dir + "/a.MU3", B::mu3(B::image(seven))));
        QVERIFY(B::write(dir + "/b.XU3", B::image(five)));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/b.XU3"));
        QStringList files{dir + "/a.MU3", dir + "/b.MU3"};
        QVERIFY(h.computeTotalBlocks(files));
        QCOMPARE(h.getTotalBlocks(), 12);
        QCOMPARE(h.getBlockCount(), 5); // the parsed file's state is untouched
    }

    // Images whose numbers point outside them are refused as a whole.
    void malformedImagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("image");
        const QByteArray good = B::image({{B::blockBytes(20, 1), 0}, {B::blockBytes(20, 2), 0}});
        QTest::newRow("shorter than the header") << good.left(90);
        QByteArray table = good;
        B::putLe32(table, 26, 0x10000000); // a table far past the end
        QTest::newRow("table past the end") << table;
        QByteArray record = good;
        B::putLe32(record, 50, quint32(good.size() - 100));
        QTest::newRow("record past the end") << record;
        QByteArray wrapped = good;
        B::putLe32(wrapped, 50, 0xFFFFFFF0); // 32-bit arithmetic would wrap here
        QTest::newRow("record offset near 4 GiB") << wrapped;
        QByteArray backwards = good;
        B::putLe32(backwards, 91 + 4, 5); // end before start
        QTest::newRow("block ends before it starts") << backwards;
        QByteArray past = good;
        B::putLe32(past, 91 + 32 + 4, quint32(good.size()));
        QTest::newRow("block past the end") << past;
        // A 1 MB image whose 100 entries each name all of it: 100 MB to upload.
        QList<B::Block> blocks{{B::blockBytes(1 << 20, 1), 0}};
        for (int i = 1; i < 100; ++i)
            blocks.append({B::blockBytes(1, 2), 0});
        QByteArray overlapping = B::image(blocks);
        for (int i = 0; i < 100; ++i) {
            B::putLe32(overlapping, 91 + 32 * i, 0);
            B::putLe32(overlapping, 91 + 32 * i + 4, quint32(overlapping.size() - 1));
        }
        QTest::newRow("blocks naming the whole image over and over") << overlapping;
        // Block delays beyond any real image would hold the cable for days.
        QByteArray longDelay = good;
        B::putLe32(longDelay, 91 + 32 + 8, 0xFFFFFFFFu);
        QTest::newRow("block delay of 2^32 - 1 ms") << longDelay;
        QByteArray overBound = good;
        B::putLe32(overBound, 91 + 8, TovrekFileHandler::kMaxBlockDelayMs + 1);
        QTest::newRow("block delay just over the bound") << overBound;
        // Each delay allowed, together more than the upload may pause for.
        QList<B::Block> slow;
        for (qint64 total = 0; total <= TovrekFileHandler::kMaxTotalDelayMs; total += TovrekFileHandler::kMaxBlockDelayMs)
            slow.append({B::blockBytes(1, 3), TovrekFileHandler::kMaxBlockDelayMs});
        QTest::newRow("many delays at the bound") << B::image(slow);
        // A small ".MU3" can inflate into a table of a million one-byte blocks: each
        // one logged, counted on the GUI thread and sent by a transfer of its own.
        // Far more blocks than any real image has are refused.
        QList<B::Block> tiny;
        for (int i = 0; i < 4097; ++i)
            tiny.append({B::blockBytes(1, i), 0});
        QTest::newRow("4097 blocks") << B::image(tiny);
    }
    void malformedImagesAreRefused()
    {
        QFETCH(QByteArray, image);
        const QString dir = folder();
        QVERIFY(B::write(dir + "/fw.XU3", image));
        TovrekFileHandler h;
        QVERIFY(!h.parseFirmwareFile(dir + "/fw.XU3"));
        QCOMPARE(h.getBlockCount(), 0);
        QStringList files{dir + "/fw.XU3"};
        QVERIFY(!h.computeTotalBlocks(files));
    }

    // The most blocks an image may have are taken, one by one.
    void mostBlocksAreTaken()
    {
        QList<B::Block> blocks;
        for (int i = 0; i < TovrekFileHandler::kMaxBlocks; ++i)
            blocks.append({B::blockBytes(1, i), 0});
        const QString dir = folder();
        QVERIFY(B::write(dir + "/fw.XU3", B::image(blocks)));
        TovrekFileHandler h;
        QVERIFY(h.parseFirmwareFile(dir + "/fw.XU3"));
        QCOMPARE(h.getBlockCount(), TovrekFileHandler::kMaxBlocks);
        QCOMPARE(h.getBufferLength(TovrekFileHandler::kMaxBlocks - 1), 1);
    }

    // A small ".MU3" that would inflate past the limit is stopped.
    void inflationIsBounded()
    {
        const QString dir = folder();
        const QByteArray huge(int(TovrekFileHandler::kMaxImageSize) + 1024, '\0');
        QVERIFY(B::write(dir + "/fw.MU3", B::mu3(huge)));
        QVERIFY(QFileInfo(dir + "/fw.MU3").size() < 1024 * 1024);
        TovrekFileHandler h;
        QCOMPARE(h.MU3toXU3(dir + "/fw.MU3", dir + "/fw.XU3"), -1);
        QVERIFY(!QFile::exists(dir + "/fw.XU3"));
    }
};

QTEST_MAIN(TestTovrekFileHandler)
#include "tst_TovrekFileHandler.moc"
