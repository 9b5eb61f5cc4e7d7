#include <QtTest>

#include <memory>

#include "SimTovrekBootloader.h"
#include "SimulatedCable.h"
#include "TovrekImageBuilder.h"
#include "communication/Communication.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/Locker.h"
#include "firmware/device/TovrekDevice.h"

using B = TovrekImageBuilder;

// The Tovrek upload on the simulated cable and the maker's bootloader, with the
// design's waits scaled down a hundredfold (block delays come from the images).
class TestTovrekDevice : public QObject
{
    Q_OBJECT
private:
    static TovrekTimings timings() { return TovrekTimings{}.scaled(0.01); }

    struct Rig
    {
        SimulatedCable *cable;
        std::unique_ptr<Communication> comm;
        SimTovrekBootloader boot;
        Locker locker;
        QTemporaryDir dir;
        std::unique_ptr<TovrekDevice> device;
        QStringList events;
        int n = 0;

        Rig()
        {
            auto usb = std::make_unique<SimulatedCable>();
            cable = usb.get();
            cable->setBulkWireTime(std::chrono::nanoseconds(100));
            comm = std::make_unique<Communication>(std::move(usb), CableTimings{600000, 600000});
            cable->attachBootloader(&boot);
            device = std::make_unique<TovrekDevice>(&locker, timings(), comm.get());
            QObject::connect(device.get(), &BaseDevice::updateStatusForUplFirmwrDialog, device.get(),
                             [this](long t, long c) { events << QStringLiteral("p %1/%2").arg(t).arg(c); });
            QObject::connect(device.get(), &BaseDevice::deviceStatus, device.get(),
                             [this](int s) { events << QStringLiteral("s %1").arg(s); });
            QObject::connect(device.get(), &BaseDevice::uploadEnded, device.get(),
                             [this](int o) { events << QStringLiteral("end %1").arg(o); });
        }
        ~Rig()
        {
            device.reset();
            cable->attachBootloader(nullptr);
        }
        QString file(const QList<B::Block> &blocks)
        {
            const QString path = dir.filePath(QStringLiteral("fw%1.MU3").arg(++n));
            B::write(path, B::mu3(B::image(blocks)));
            return path;
        }
        bool init()
        {
            QSignalSpy ready(device.get(), &BaseDevice::initCompleted);
            device->init();
            return ready.count() > 0 || ready.wait(10000);
        }
        bool ended(int count = 1)
        {
            QElapsedTimer t;
            t.start();
            while (events.filter(QStringLiteral("end ")).size() < count && t.elapsed() < 30000)
                QTest::qWait(5);
            QTest::qWait(20); // anything late would arrive now
            return events.filter(QStringLiteral("end ")).size() == count;
        }
        QStringList progress() const { return events.filter(QStringLiteral("p ")); }
    };

    static QList<QPair<uint16_t, uint16_t>> normalWords()
    {
        return {{0, 0x2000}, {0, 0x2001}, {0, 0x1000}, {0, 0x1001}, {0xBB, 0}, {0xBB, 1}, {0, 0x2100}, {0, 0x2101}};
    }

private slots:
    void factoryMakesTheDevice()
    {
        Locker locker;
        DeviceFactory factory(&locker);
        auto first = factory.createDevice(QStringLiteral("Tovrek"));
        QVERIFY(dynamic_cast<TovrekDevice *>(first.get()));
        QCOMPARE(factory.createDevice(QStringLiteral("Tovrek")), first);
        QVERIFY(!factory.createDevice(QStringLiteral("tovrek")));
        QCOMPARE(factory.currentDevice(), first);
    }

    // Blocks of 512, 513 and 100 bytes go out as 512; 512, 1; 100; then the closing
    // 512 zero bytes, after the flood, the boot header and the line settings.
    void oneFileEndToEnd()
    {
        Rig rig;
        const QList<B::Block> blocks{{B::blockBytes(512, 1), 0}, {B::blockBytes(513, 2), 0}, {B::blockBytes(100, 3), 0}};
        QVERIFY(rig.init());
        rig.device->setFirmwareFiles({rig.file(blocks)});
        rig.device->writeData();
        QVERIFY(rig.ended());
        QCOMPARE(rig.events, (QStringList{"p 0/0", "p 3/0", "p 3/1", "p 3/2", "p 3/3", "s 4", "end 0"}));

        QCOMPARE(rig.boot.errors(), 0);
        const auto files = rig.boot.files();
        QCOMPARE(files.size(), 1);
        const auto &f = files.first();
        QCOMPARE(f.words, normalWords());
        QVERIFY(f.lineSettingsOk);
        QVERIFY(f.zeroFrames[0] > 0 && f.headerFrames[0] > 0);
        QCOMPARE(f.zeroFrames[0], f.zeroFrames[1]); // always in pairs
        QCOMPARE(f.headerFrames[0], f.headerFrames[1]);
        QCOMPARE(f.bootHeader, QByteArray::fromHex("404142434445464748494a4b4c4d4e4f"));
        QList<int> sizes;
        for (const QByteArray &t : f.transfers)
            sizes << int(t.size());
        QCOMPARE(sizes, (QList<int>{512, 512, 1, 100}));
        QCOMPARE(f.data(), blocks[0].bytes + blocks[1].bytes + blocks[2].bytes);
        QVERIFY(f.closed);
        // The first block leaves no earlier than the first-block wait after the frames.
        QVERIFY(f.transferAt.first() - f.lastFrameAt >= std::chrono::nanoseconds(timings().firstBlock).count());
        QVERIFY(f.lineSettingsAt >= f.lastFrameAt);
    }

    // Block delays: the second block waits for the first's delay; the closing zeros
    // follow the last block at once.
    void blockDelays()
    {
        Rig rig;
        const QList<B::Block> blocks{{B::blockBytes(64, 1), 100}, {B::blockBytes(64, 2), 3000}};
        QVERIFY(rig.init());
        rig.device->setFirmwareFiles({rig.file(blocks)});
        rig.device->writeData();
        QVERIFY(rig.ended());
        QCOMPARE(rig.events.last(), QStringLiteral("end 0"));
        const auto f = rig.boot.files().first();
        QCOMPARE(f.transfers.size(), 2);
        const qint64 ms = 1000000;
        const qint64 firstBlockNs = std::chrono::nanoseconds(timings().firstBlock).count();
        QVERIFY(f.transferAt[1] - f.lastFrameAt >= firstBlockNs + 100 * ms);
        QVERIFY(f.closedAt - f.transferAt[1] < 3000 * ms); // the last delay is not waited for
    }

    // Three files of four blocks: eleven reports during the blocks, the twelfth at
    // the end, then success.
    void threeFilesReportEachBlockOnce()
    {
        Rig rig;
        QStringList files;
        QList<QByteArray> expected;
        for (int i = 0; i < 3; ++i) {
            QList<B::Block> blocks;
            QByteArray all;
            for (int b = 0; b < 4; ++b) {
                blocks.append({B::blockBytes(30 + b, i * 4 + b), 0});
                all += blocks.last().bytes;
            }
            files << rig.file(blocks);
            expected << all;
        }
        QVERIFY(rig.init());
        rig.device->setFirmwareFiles(files);
        rig.device->writeData();
        QVERIFY(rig.ended());
        QStringList want{"p 0/0", "p 12/0"};
        for (int i = 1; i <= 12; ++i)
            want << QStringLiteral("p 12/%1").arg(i);
        want << "s 4" << "end 0";
        QCOMPARE(rig.events, want);
        const auto received = rig.boot.files();
        QCOMPARE(received.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(received[i].data(), expected[i]);
    }

    // Boot mode: set-up without frames; the blocks start the boot-mode wait after
    // the page's go; a second file goes the full way.
    void bootMode()
    {
        Rig rig;
        const QList<B::Block> blocks{{B::blockBytes(40, 1), 0}, {B::blockBytes(40, 2), 0}};
        QVERIFY(rig.init());
        rig.device->setFirmwareFiles({rig.file(blocks), rig.file(blocks)});
        rig.device->writeBootModeControl();
        QTRY_COMPARE_WITH_TIMEOUT(rig.cable->lineSettings().size(), 1, 10000);
        QTest::qWait(30);
        QCOMPARE(rig.cable->bulkTransfers(), 0);
        const qint64 goAt = QDateTime::currentMSecsSinceEpoch();
        rig.device->writeBootModeData();
        QVERIFY(rig.ended());
        QCOMPARE(rig.events.last(), QStringLiteral("end 0"));
        QVERIFY(rig.events.contains("s 4"));
        QVERIFY(QDateTime::currentMSecsSinceEpoch() - goAt >= 20);
        const auto files = rig.boot.files();
        QCOMPARE(files.size(), 2);
        QCOMPARE(files[0].words, normalWords());
        QCOMPARE(files[0].frames(), 0);
        QCOMPARE(files[0].transfers.size(), 2);
        QVERIFY(files[0].transferAt.first() - files[0].lineSettingsAt >=
                std::chrono::nanoseconds(timings().bootModeFirstBlock).count());
        QVERIFY(files[1].frames() > 0);
        QCOMPARE(files[1].transfers.size(), 2);
        QCOMPARE(rig.boot.errors(), 0);
    }

    // The stop flag raised during the flood: at most the partner frame of the pair
    // follows, and nothing is reported but the end. The very first frame is chosen
    // because the flood is timed: a loaded machine may send only a few frames in it,
    // and a later frame could then fall after the upload's end.
    void cancelInTheFlood()
    {
        Rig rig;
        const int k = 1; // the first frame of the first pair
        rig.cable->faultAtBulk(k, SimulatedCable::BulkFault::Hook, 0, [&rig] { rig.locker.setExit(true); });
        QVERIFY(rig.init());
        rig.device->setFirmwareFiles({rig.file({{B::blockBytes(40, 1), 0}})});
        rig.device->writeData();
        QVERIFY(rig.ended());
        QVERIFY(rig.cable->bulkTransfers() <= k + 1);
        QCOMPARE(rig.events.last(), QStringLiteral("end 2"));
        QVERIFY(!rig.events.contains("s 4"));
        for (const QString &p : rig.progress())
            QVERIFY(p.endsWith(QStringLiteral("/0")));
    }

    void transferFaultAtABlock_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("unplugged") << int(SimulatedCable::BulkFault::Unplug);
        QTest::newRow("short write") << int(SimulatedCable::BulkFault::Short);
    }
    void transferFaultAtABlock()
    {
        QFETCH(int, fault);
        Rig rig;
        QVERIFY(rig.init());
        // The second block's transfer meets the fault.
        rig.cable->faultAtBulk(2, SimulatedCable::BulkFault(fault), 0, {}, true);
        rig.device->setFirmwareFiles({rig.file({{B::blockBytes(40, 1), 0}, {B::blockBytes(40, 2), 0}, {B::blockBytes(40, 3), 0}})});
        rig.device->writeData();
        QVERIFY(rig.ended());
        QCOMPARE(rig.events.last(), QStringLiteral("end 1"));
        QVERIFY(!rig.events.contains("s 4"));
        QVERIFY(!rig.boot.files().first().closed);
        QCOMPARE(rig.boot.files().first().transfers.size(), fault == int(SimulatedCable::BulkFault::Short) ? 2 : 1);
        for (const QString &p : rig.progress())
            QVERIFY2(p.section(QLatin1Char('/'), 1).toInt() <= 1, qPrintable(p));
    }
};

QTEST_MAIN(TestTovrekDevice)
#include "tst_TovrekDevice.moc"
