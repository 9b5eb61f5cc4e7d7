#include <QtTest>

#include <memory>

#include "DeviceTrace.h"
#include "SimCableRig.h"
#include "SimPacket37Bootloader.h"
#include "SimulatedCable.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/GoldenSea.h"
#include "firmware/device/Locker.h"

// The GoldenSea upload over the simulated 37-byte-packet bootloader: packet order
// and counts, the data as the fixture rebuilds them, progress, the gaps, and the
// faults (cancel in the identification phase, transfers, a failed finish packet).
class TestGoldenSeaDevice : public QObject
{
    Q_OBJECT
private:
    static constexpr double kScale = 0.01;

    struct Rig
    {
        SimPacket37Bootloader boot;
        SimCableRig sim{&boot};
        SimulatedCable *cable = sim.cable;
        Locker &locker = sim.locker;

        static QByteArray contents(int size, int seed)
        {
            QByteArray b;
            for (int i = 0; i < size; ++i)
                b.append(char((i * 31 + seed * 11 + (i >> 4)) & 0xFF));
            return b;
        }
        std::unique_ptr<GoldenSea> device(GoldenSeaTimings timings = GoldenSeaTimings{}.scaled(kScale))
        {
            return std::make_unique<GoldenSea>(&locker, timings, sim.comm.get());
        }
    };

    // One identification packet only, so that every later transfer has a known number.
    static GoldenSeaTimings oneIdentification()
    {
        GoldenSeaTimings t = GoldenSeaTimings{}.scaled(kScale);
        t.identificationPhase = t.identificationGap;
        return t;
    }

    static qint64 ns(std::chrono::microseconds t) { return std::chrono::nanoseconds(t).count(); }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void factoryMakesTheFamily()
    {
        Locker locker;
        DeviceFactory factory(&locker);
        auto device = factory.createDevice(QStringLiteral("Golden Sea"));
        QVERIFY(dynamic_cast<GoldenSea *>(device.get()));
        QVERIFY(!factory.createDevice(QStringLiteral("GoldenSea")));
    }

    void upload_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("progress");
        QStringList two{"p 0/0", "p 15/0"};
        for (int k = 1; k <= 15; ++k)
            two << QStringLiteral("p 15/%1").arg(k);
        QTest::newRow("11 and 6 blocks") << QList<int>{128 + 32 * 10, 128 + 32 * 5} << two;
        QTest::newRow("short last block") << QList<int>{129} << QStringList{"p 0/0", "p 1/0", "p 1/1"};
    }
    void upload()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, progress);
        Rig rig;
        const GoldenSeaTimings timings = GoldenSeaTimings{}.scaled(kScale);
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
        QCOMPARE(trace.events.mid(trace.events.size() - 2),
                 (QStringList{"s 4", QStringLiteral("end %1").arg(BaseDevice::Completed)}));

        const auto files = rig.boot.files();
        QCOMPARE(files.size(), sizes.size());
        for (int i = 0; i < files.size(); ++i) {
            const auto &f = files[i];
            QVERIFY2(f.complete(), qPrintable(f.faults.join(QStringLiteral("; "))));
            // About 40 identification packets, never closer than the gap.
            QVERIFY(!f.identificationAt.isEmpty() && f.identificationAt.size() <= 40);
            for (int k = 1; k < f.identificationAt.size(); ++k)
                QVERIFY(f.identificationAt[k] - f.identificationAt[k - 1] >= ns(timings.identificationGap));
            // The identification phase is timed from just after the line set-up: the
            // first identification packet may leave late under load, so the phase is
            // measured from the line settings, and the last identification packet is
            // still followed by a full gap.
            QVERIFY(f.productInfoAt - f.lineSettingsAt >= ns(timings.identificationPhase));
            QVERIFY(f.productInfoAt - f.identificationAt.last() >= ns(timings.identificationGap));
            // The data the fixture gets: the file XOR one constant, zeros past its end.
            const QByteArray &file = contents[i];
            const uint8_t key = uint8_t(f.productInfo[0]) ^ uint8_t(file[96]);
            QByteArray rebuilt;
            for (int j = 0; j < f.data.size(); ++j)
                rebuilt.append(128 + j < file.size() ? char(uint8_t(f.data[j]) ^ key) : f.data[j]);
            QCOMPARE(rebuilt.left(file.size() - 128), file.mid(128));
            QCOMPARE(rebuilt.mid(file.size() - 128), QByteArray(int(rebuilt.size()) - (file.size() - 128), '\0'));
            QCOMPARE(f.dataAt.size(), (file.size() - 128 + 31) / 32);
            qint64 last = f.productInfoAt;
            for (qint64 at : f.dataAt) {
                QVERIFY(at - last >= ns(timings.packetGap));
                last = at;
            }
            QVERIFY(f.endAt - last >= ns(2 * timings.packetGap));
        }
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("at"); // bulk transfer: 1 identification, 2 product information, 3... data
        QTest::addColumn<int>("outcome");
        using F = SimulatedCable::BulkFault;
        // File 1: 5 data packets (transfers 3 to 7), end 8; file 2: id 9, info 10, data 11-12, end 13, finish 14.
        QTest::newRow("failed product information") << int(F::Fail) << 2 << int(BaseDevice::Failed);
        QTest::newRow("unplugged at data packet 3") << int(F::Unplug) << 5 << int(BaseDevice::Failed);
        QTest::newRow("short write at data packet 4") << int(F::Short) << 6 << int(BaseDevice::Failed);
        QTest::newRow("failed end packet") << int(F::Fail) << 8 << int(BaseDevice::Failed);
        QTest::newRow("failed finish packet") << int(F::Fail) << 14 << int(BaseDevice::Failed);
        QTest::newRow("cancel at data packet 2") << int(F::Hook) << 4 << int(BaseDevice::Cancelled);
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, at);
        QFETCH(int, outcome);
        Rig rig;
        auto device = rig.device(oneIdentification());
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        rig.cable->faultAtBulk(at, SimulatedCable::BulkFault(fault), 0, [&rig] { rig.locker.setExit(true); });
        device->setFirmwareFiles({rig.sim.write(Rig::contents(128 + 32 * 5, 1)), rig.sim.write(Rig::contents(180, 2))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        QVERIFY2(trace.endedWithout4(outcome), qPrintable(trace.events.join(QStringLiteral(", "))));
        QCOMPARE(rig.cable->bulkTransfers(), at);
    }

    // A cancel that comes with a packet near the end: up to the end packet of the last
    // file the upload is cancelled; once that has gone the fixture holds the whole
    // image, and the finish packet still goes so that it is not left waiting for it.
    void cancelNearTheEnd_data()
    {
        QTest::addColumn<int>("at"); // as in faults: 8 end of file 1, 11-12 data, 13 end, 14 finish
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("transfers");
        QTest::newRow("with the end packet of the first file") << 8 << int(BaseDevice::Cancelled) << 8;
        QTest::newRow("with the last data packet") << 12 << int(BaseDevice::Cancelled) << 12;
        QTest::newRow("with the end packet of the last file") << 13 << int(BaseDevice::Completed) << 14;
    }
    void cancelNearTheEnd()
    {
        QFETCH(int, at);
        QFETCH(int, outcome);
        QFETCH(int, transfers);
        Rig rig;
        auto device = rig.device(oneIdentification());
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        rig.cable->faultAtBulk(at, SimulatedCable::BulkFault::Hook, 0, [&rig] { rig.locker.setExit(true); });
        device->setFirmwareFiles({rig.sim.write(Rig::contents(128 + 32 * 5, 1)), rig.sim.write(Rig::contents(180, 2))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        QVERIFY2(trace.endedAs(outcome), qPrintable(trace.events.join(QStringLiteral(", "))));
        QCOMPARE(rig.cable->bulkTransfers(), transfers);
        const auto files = rig.boot.files();
        QCOMPARE(files.last().finishPackets, outcome == BaseDevice::Completed ? 1 : 0);
        QCOMPARE(files.size() == 2 && files.last().complete(), outcome == BaseDevice::Completed);
    }

    // A cancel in the identification phase: no product information, end or finish.
    void cancelInTheIdentificationPhase()
    {
        Rig rig;
        GoldenSeaTimings timings = GoldenSeaTimings{}.scaled(kScale);
        timings.identificationPhase = std::chrono::seconds(30);
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        device->setFirmwareFiles({rig.sim.write(Rig::contents(300, 1))});
        device->writeData();
        QTRY_VERIFY_WITH_TIMEOUT(rig.boot.packetsReceived() >= 3, 10000);
        rig.locker.setExit(true);
        QVERIFY(trace.waitForEnd(1, 20000));
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(BaseDevice::Cancelled));
        const auto f = rig.boot.files().first();
        QCOMPARE(f.productInfoPackets, 0);
        QCOMPARE(f.endPackets, 0);
        QCOMPARE(f.finishPackets, 0);
        QCOMPARE(rig.boot.packetsReceived(), int(f.identificationAt.size()));
    }
};

QTEST_MAIN(TestGoldenSeaDevice)
#include "tst_GoldenSeaDevice.moc"
