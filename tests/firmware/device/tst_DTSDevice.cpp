#include <QtTest>

#include <memory>

#include "DeviceTrace.h"
#include "SimCableRig.h"
#include "SimDtsBootloader.h"
#include "SimulatedCable.h"
#include "firmware/device/DTSDevice.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/Locker.h"

// The DTS upload over the simulated bootloader: the set-up, the start command, the
// wait for the fixture, every packet with its breaks, the rebuilt file, progress,
// and the faults (transfers, breaks, cancel in the long wait).
class TestDTSDevice : public QObject
{
    Q_OBJECT
private:
    static constexpr double kScale = 0.01;

    struct Rig
    {
        SimDtsBootloader boot;
        SimCableRig sim{&boot};
        SimulatedCable *cable = sim.cable;
        Locker &locker = sim.locker;

        // Identifier bytes 0x05 and 0x41; every other byte needs escaping now and then.
        static QByteArray contents(int size, int seed)
        {
            QByteArray bytes;
            for (int i = 0; i < size; ++i)
                bytes.append(char((i * 7 + seed * 13) % 251 + 1));
            bytes[299] = 0x05;
            bytes[300] = 0x41;
            return bytes;
        }
        QString file(const QByteArray &bytes) { return sim.write(bytes); }
        std::unique_ptr<DTSDevice> device(DTSTimings timings = DTSTimings{}.scaled(kScale))
        {
            return std::make_unique<DTSDevice>(&locker, timings, sim.comm.get());
        }
    };

    static qint64 ns(std::chrono::microseconds t) { return std::chrono::nanoseconds(t).count(); }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void factoryMakesTheFamily()
    {
        Locker locker;
        DeviceFactory factory(&locker);
        auto device = factory.createDevice(QStringLiteral("DTS"));
        QVERIFY(dynamic_cast<DTSDevice *>(device.get()));
        QCOMPARE(factory.createDevice(QStringLiteral("DTS")), device);
        QVERIFY(!factory.createDevice(QStringLiteral("dts")));
    }

    void upload_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("packets");
        QTest::addColumn<QStringList>("progress");
        QStringList thousand{"p 0/0", "p 1000/0"};
        for (int k = 1; k <= 10; ++k)
            thousand << QStringLiteral("p 1000/%1").arg(96 * k);
        thousand << "p 1000/1000";
        QTest::newRow("1000 bytes") << QList<int>{1000} << QList<int>{11} << thousand;
        QStringList exact{"p 0/0", "p 576/0"};
        for (int k = 1; k <= 5; ++k)
            exact << QStringLiteral("p 576/%1").arg(96 * k);
        exact << "p 576/576";
        QTest::newRow("whole packets") << QList<int>{576} << QList<int>{6} << exact;
        QStringList two{"p 0/0", "p 1120/0"};
        for (int k = 1; k <= 11; ++k)
            two << QStringLiteral("p 1120/%1").arg(96 * k);
        two << "p 1120/1120";
        QTest::newRow("two files") << QList<int>{520, 600} << QList<int>{6, 7} << two;
    }
    void upload()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, packets);
        QFETCH(QStringList, progress);
        Rig rig;
        const DTSTimings timings = DTSTimings{}.scaled(kScale);
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        QStringList paths;
        QList<QByteArray> contents;
        for (int i = 0; i < sizes.size(); ++i) {
            contents << Rig::contents(sizes[i], i);
            paths << rig.file(contents.last());
        }
        device->setFirmwareFiles(paths);
        device->writeData();
        QVERIFY(trace.waitForEnd());

        QCOMPARE(trace.progress(), progress);
        QCOMPARE(trace.events.mid(trace.events.size() - 2),
                 (QStringList{"s 4", QStringLiteral("end %1").arg(BaseDevice::Completed)}));
        QVERIFY(rig.boot.strayFaults().isEmpty());
        const auto files = rig.boot.files();
        QCOMPARE(files.size(), sizes.size());
        for (int i = 0; i < files.size(); ++i) {
            const SimDtsBootloader::File &f = files[i];
            QVERIFY2(f.faults.isEmpty(), qPrintable(f.faults.join(QStringLiteral("; "))));
            QCOMPARE(f.id1, uint8_t(0x05));
            QCOMPARE(f.id2, uint8_t(0x41));
            QCOMPARE(f.words, (QList<QPair<uint16_t, uint16_t>>{{0, 0x2100}, {0, 0x2101}}));
            QCOMPARE(f.packets(), packets[i]);
            // The file as sent, then zeros to the end of the last packet.
            QCOMPARE(f.data.left(sizes[i]), contents[i]);
            QCOMPARE(f.data.mid(sizes[i]), QByteArray(96 * packets[i] - sizes[i], '\0'));
            QVERIFY(f.packetAt.first() - f.startAt >= ns(timings.prepare));
            for (int k = 1; k < f.packets(); ++k)
                QVERIFY(f.packetAt[k] - f.packetAt[k - 1] >= ns(timings.packetGap));
        }
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("at"); // bulk transfer: 1 is the start command
        QTest::addColumn<int>("outcome");
        using F = SimulatedCable::BulkFault;
        QTest::newRow("failed start command") << int(F::Fail) << 1 << int(BaseDevice::Failed);
        QTest::newRow("unplugged at packet 4") << int(F::Unplug) << 5 << int(BaseDevice::Failed);
        QTest::newRow("short write at packet 7") << int(F::Short) << 8 << int(BaseDevice::Failed);
        QTest::newRow("cancel at packet 3") << int(F::Hook) << 4 << int(BaseDevice::Cancelled);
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
        device->setFirmwareFiles({rig.file(Rig::contents(1000, 1)), rig.file(Rig::contents(600, 2))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        QVERIFY2(trace.endedWithout4(outcome), qPrintable(trace.events.join(QStringLiteral(", "))));
        QCOMPARE(rig.cable->bulkTransfers(), at);
        QVERIFY(rig.boot.files().size() <= 1);
    }

    // A cancel with a break or the data of a packet. Before the packet's data have
    // gone it keeps the packet back; once they have gone, the packet is closed by its
    // break whatever came with it, so the fixture is never left inside a packet. After
    // the last packet and its closing break the fixture has the whole file, and the
    // pause that follows paces nothing more.
    void cancelAtTheLastPacketsBreaks_data()
    {
        QTest::addColumn<int>("atBreak"); // one before the start command, then three per packet
        QTest::addColumn<int>("atBulk");  // 1 is the start command, then one per packet
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("packets");
        QTest::addColumn<int>("breaks");
        // 1000 bytes: 11 packets, 34 breaks.
        QTest::newRow("the first break of the last packet") << 32 << 0 << int(BaseDevice::Cancelled) << 10 << 32;
        QTest::newRow("the second break of the last packet") << 33 << 0 << int(BaseDevice::Cancelled) << 10 << 33;
        QTest::newRow("the data of the last packet") << 0 << 12 << int(BaseDevice::Completed) << 11 << 34;
        QTest::newRow("the break after the last packet") << 34 << 0 << int(BaseDevice::Completed) << 11 << 34;
        QTest::newRow("the data of packet 5") << 0 << 6 << int(BaseDevice::Cancelled) << 5 << 16;
    }
    void cancelAtTheLastPacketsBreaks()
    {
        QFETCH(int, atBreak);
        QFETCH(int, atBulk);
        QFETCH(int, outcome);
        QFETCH(int, packets);
        QFETCH(int, breaks);
        Rig rig;
        auto device = rig.device();
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        const auto cancel = [&rig] { rig.locker.setExit(true); };
        if (atBreak > 0)
            rig.cable->hookAtBreak(atBreak, cancel);
        if (atBulk > 0)
            rig.cable->faultAtBulk(atBulk, SimulatedCable::BulkFault::Hook, 0, cancel);
        device->setFirmwareFiles({rig.file(Rig::contents(1000, 1))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(outcome));
        QCOMPARE(trace.ends(), 1);
        QVERIFY(trace.progressSane());
        QCOMPARE(trace.progress().last() == QStringLiteral("p 1000/1000"), outcome == BaseDevice::Completed);
        QCOMPARE(rig.boot.packetsReceived(), packets);
        QCOMPARE(rig.cable->breakCount(), breaks);
        // Every packet that went was framed as the bootloader asks.
        QCOMPARE(rig.boot.files().size(), 1);
        const SimDtsBootloader::File f = rig.boot.files().first();
        QVERIFY2(f.faults.isEmpty(), qPrintable(f.faults.join(QStringLiteral("; "))));
    }

    // Breaks the cable does not take: a few refusals are tried past, a break that
    // never goes through ends the upload as failed after a bounded number of tries.
    void breaks_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("two refusals") << 2 << true;
        QTest::newRow("never taken") << -1 << false;
    }
    void breaks()
    {
        QFETCH(int, refusals);
        QFETCH(bool, succeeds);
        Rig rig;
        DTSTimings timings = DTSTimings{}.scaled(kScale);
        timings.common.breakTries = 5;
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(Rig::contents(700, 3))});
        rig.cable->failBreaks(refusals);
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QCOMPARE(trace.succeeded(), succeeds);
        QCOMPARE(trace.events.last(),
                 QStringLiteral("end %1").arg(succeeds ? BaseDevice::Completed : BaseDevice::Failed));
        if (succeeds) {
            QCOMPARE(rig.boot.files().size(), 1);
            QVERIFY(rig.boot.files().first().faults.isEmpty());
            return;
        }
        int tries = 0;
        for (const auto &r : rig.cable->records())
            tries += r.kind == SimulatedCable::Control && r.request == 0x23 ? 1 : 0;
        QCOMPARE(tries, 5);
        QCOMPARE(rig.cable->bulkTransfers(), 0); // not even the start command
    }

    // A cancel while the fixture prepares is acted on in the wait: no packet follows.
    void cancelWhileTheFixturePrepares()
    {
        Rig rig;
        DTSTimings timings = DTSTimings{}.scaled(kScale);
        timings.prepare = std::chrono::seconds(30);
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(Rig::contents(1000, 4))});
        device->writeData();
        QTRY_COMPARE_WITH_TIMEOUT(rig.boot.files().size(), 1, 10000);
        QElapsedTimer t;
        t.start();
        rig.locker.setExit(true);
        QVERIFY(trace.waitForEnd(1, 20000));
        QVERIFY(t.elapsed() < 20000);
        QTest::qWait(20);
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(BaseDevice::Cancelled));
        QCOMPARE(rig.boot.packetsReceived(), 0);
        QCOMPARE(rig.cable->bulkTransfers(), 1);
    }

    // Files the upload cannot send are refused before anything goes out.
    void refusedFiles()
    {
        Rig rig;
        auto device = rig.device();
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(Rig::contents(1000, 1)), rig.file(QByteArray(100, 'x'))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QCOMPARE(trace.events, (QStringList{"p 0/0", QStringLiteral("end %1").arg(BaseDevice::FileRefused)}));
        QCOMPARE(rig.cable->bulkTransfers(), 0);
    }
};

QTEST_MAIN(TestDTSDevice)
#include "tst_DTSDevice.moc"
