#include <QtTest>

#include <memory>

#include "DeviceTrace.h"
#include "SimCableRig.h"
#include "SimPacket37Bootloader.h"
#include "SimulatedCable.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/Locker.h"
#include "firmware/filehandler/Packet37.h"
#include "firmware/device/ZIDDevice.h"
#include "firmware/filehandler/FileHandlerFactory.h"
#include "firmware/filehandler/ZIDFileHandler.h"

// The ZID upload over the simulated bootloader in ZID mode: breaks, the start of
// the transfer, eleven identification packets, the block numbers of the end,
// continue and finish packets, progress, gaps and faults.
class TestZIDDevice : public QObject
{
    Q_OBJECT
private:
    static constexpr double kScale = 0.01;

    struct Rig
    {
        SimPacket37Bootloader boot{SimPacket37Bootloader::Mode::ZID};
        SimCableRig sim{&boot};
        SimulatedCable *cable = sim.cable;
        Locker &locker = sim.locker;

        static QByteArray contents(int size, int seed)
        {
            QByteArray b;
            for (int i = 0; i < size; ++i)
                b.append(char((i * 23 + seed * 5 + (i >> 3)) & 0xFF));
            return b;
        }
        std::unique_ptr<ZIDDevice> device(ZIDTimings timings = ZIDTimings{}.scaled(kScale))
        {
            return std::make_unique<ZIDDevice>(&locker, timings, sim.comm.get());
        }
    };

    static qint64 ns(std::chrono::microseconds t) { return std::chrono::nanoseconds(t).count(); }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void factoriesMakeTheFamily()
    {
        Locker locker;
        DeviceFactory factory(&locker);
        QVERIFY(dynamic_cast<ZIDDevice *>(factory.createDevice(QStringLiteral("ZID")).get()));
        QVERIFY(dynamic_cast<ZIDFileHandler *>(FileHandlerFactory().createFileHandler(QStringLiteral("ZID")).get()));
    }

    void packets()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fw.zid"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Rig::contents(128 + 32 * 4, 1)); // 5 blocks
        f.close();
        ZIDFileHandler h;
        QVERIFY(h.parseFirmwareFile(path));
        const Packet37::Line start = Packet37::zidBytePadding(h.getStartDataTransferPacket());
        QByteArray expected = QByteArray::fromHex("9901AE01");
        for (int k = 0; k < 17; ++k)
            expected += QByteArray(1, char(0xAA + k)) + "\x01" + QByteArray::fromHex("A801");
        expected += QByteArray::fromHex("4101");
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(start.data()), Packet37::kLineSize).toHex(), expected.toHex());
        const uint8_t *end = h.getEndPacket();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(end), 4).toHex(), QByteArray("a9ab0004"));
        const uint8_t *next = h.getContinueTransferPacket();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(next), 4).toHex(), QByteArray("a9ad0004"));
    }

    void upload_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("progress");
        QTest::newRow("5 and 3 blocks") << QList<int>{128 + 32 * 4, 128 + 40}
                                        << QStringList{"p 0/0", "p 6/0", "p 6/1", "p 6/2", "p 6/3", "p 6/4", "p 6/5", "p 6/6"};
    }
    void upload()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, progress);
        Rig rig;
        const ZIDTimings timings = ZIDTimings{}.scaled(kScale);
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        QStringList paths;
        QList<QByteArray> contents;
        for (int i = 0; i < sizes.size(); ++i) {
            contents << Rig::contents(sizes[i], i);
            paths << rig.sim.write(contents.last());
        }
        device->setFirmwareFiles(paths);
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QCOMPARE(trace.progress(), progress);
        QVERIFY(trace.succeeded());
        const auto files = rig.boot.files();
        QCOMPARE(files.size(), sizes.size());
        for (int i = 0; i < files.size(); ++i) {
            const auto &f = files[i];
            QVERIFY2(f.complete(), qPrintable(f.faults.join(QStringLiteral("; "))));
            QCOMPARE(f.identificationAt.size(), 11);
            const QByteArray &file = contents[i];
            const uint8_t key = uint8_t(f.productInfo[0]) ^ uint8_t(file[96]);
            for (int j = 0; j < f.data.size(); ++j)
                QCOMPARE(uint8_t(f.data[j]), 128 + j < file.size() ? uint8_t(uint8_t(file[128 + j]) ^ key) : uint8_t(0));
            QList<qint64> at = f.identificationAt;
            at << f.productInfoAt << f.dataAt << f.endAt;
            for (int k = 1; k < at.size(); ++k)
                QVERIFY(at[k] - at[k - 1] >= ns(timings.packetGap));
        }
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("at"); // 1 start, 2-12 identification, 13 information, 14-17 data, 18 end, 19 finish
        QTest::addColumn<int>("outcome");
        using F = SimulatedCable::BulkFault;
        QTest::newRow("failed start") << int(F::Fail) << 1 << int(BaseDevice::Failed);
        QTest::newRow("failed product information") << int(F::Fail) << 13 << int(BaseDevice::Failed);
        QTest::newRow("unplugged at data packet 2") << int(F::Unplug) << 15 << int(BaseDevice::Failed);
        QTest::newRow("failed finish") << int(F::Fail) << 19 << int(BaseDevice::Failed);
        QTest::newRow("cancel in the identification") << int(F::Hook) << 5 << int(BaseDevice::Cancelled);
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, at);
        QFETCH(int, outcome);
        Rig rig;
        auto device = rig.device();
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        rig.cable->faultAtBulk(at, SimulatedCable::BulkFault(fault), 0, [&rig] { rig.locker.setExit(true); });
        device->setFirmwareFiles({rig.sim.write(Rig::contents(128 + 32 * 4, 1))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        QVERIFY2(trace.endedWithout4(outcome), qPrintable(trace.events.join(QStringLiteral(", "))));
        QCOMPARE(rig.cable->bulkTransfers(), at);
        if (outcome == BaseDevice::Cancelled) {
            QCOMPARE(rig.boot.files().first().endPackets, 0);
            QCOMPARE(rig.boot.files().first().finishPackets, 0);
        }
    }

    // A cancel that comes with the last packets: before the end packet has gone the
    // upload is cancelled; after it the fixture holds the whole image, and the finish
    // packet still goes so that it is not left waiting for it.
    void cancelNearTheEnd_data()
    {
        QTest::addColumn<int>("at"); // 1 start, 2-12 identification, 13 information, 14-17 data, 18 end, 19 finish
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("transfers");
        QTest::newRow("with the last data packet") << 17 << int(BaseDevice::Cancelled) << 17;
        QTest::newRow("with the end packet") << 18 << int(BaseDevice::Completed) << 19;
    }
    void cancelNearTheEnd()
    {
        QFETCH(int, at);
        QFETCH(int, outcome);
        QFETCH(int, transfers);
        Rig rig;
        auto device = rig.device();
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        rig.cable->faultAtBulk(at, SimulatedCable::BulkFault::Hook, 0, [&rig] { rig.locker.setExit(true); });
        device->setFirmwareFiles({rig.sim.write(Rig::contents(128 + 32 * 4, 1))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        QVERIFY2(trace.endedAs(outcome), qPrintable(trace.events.join(QStringLiteral(", "))));
        QCOMPARE(rig.cable->bulkTransfers(), transfers);
        const auto f = rig.boot.files().first();
        QCOMPARE(f.endPackets, at == transfers ? 0 : 1);
        QCOMPARE(f.finishPackets, outcome == BaseDevice::Completed ? 1 : 0);
    }
};

QTEST_MAIN(TestZIDDevice)
#include "tst_ZIDDevice.moc"
