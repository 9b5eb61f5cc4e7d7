#include <QtTest>

#include <memory>

#include "DeviceTrace.h"
#include "SimCableRig.h"
#include "SimVrennBootloader.h"
#include "SimulatedCable.h"
#include "VrennFileBuilder.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/Locker.h"
#include "firmware/device/VrennDevice.h"
#include "firmware/device/VrennDevicePrivate.h"

using VB = VrennFileBuilder;
using Files = QList<QList<VrennFileBuilder::Block>>;
Q_DECLARE_METATYPE(Files)

// The Vrenn upload: packets byte for byte, whole uploads over the simulated
// bootloader with the design's order, repeats and gaps (scaled), and the faults.
class TestVrennDevice : public QObject
{
    Q_OBJECT
private:
    static constexpr double kScale = 0.01;

    struct Rig
    {
        SimVrennBootloader boot;
        SimCableRig sim{&boot};
        SimulatedCable *cable = sim.cable;
        Locker &locker = sim.locker;

        QString file(const QList<VB::Block> &blocks) { return sim.write(VB::file(blocks, QByteArray::fromHex("A1B2C3"))); }
        QStringList files(const Files &all)
        {
            QStringList paths;
            for (const auto &blocks : all)
                paths << file(blocks);
            return paths;
        }
        std::unique_ptr<VrennDevice> device(VrennTimings timings = VrennTimings{}.scaled(kScale))
        {
            return std::make_unique<VrennDevice>(&locker, timings, sim.comm.get());
        }
    };

    static QByteArray padded(QByteArray packet)
    {
        QByteArray out;
        VrennDevicePrivate::padBytes(&packet, &out);
        return out;
    }

    static qint64 ns(std::chrono::microseconds t) { return std::chrono::nanoseconds(t).count(); }

    // Every gap the design sets, not shorter than its (scaled) value.
    static void checkGaps(const SimVrennBootloader::File &f, const VrennTimings &t)
    {
        auto runGaps = [](const QList<qint64> &at, qint64 gap, const char *what) {
            for (int i = 1; i < at.size(); ++i)
                QVERIFY2(at[i] - at[i - 1] >= gap, what);
        };
        runGaps(f.openingBurstAt, ns(t.packetGap), "opening burst");
        runGaps(f.closingBurstAt, ns(t.packetGap), "closing burst");
        qint64 last = f.openingBurstAt.last() + ns(t.packetGap + t.afterWakeUp);
        for (const auto &b : f.blocks) {
            if (!b.sendAt.isEmpty()) {
                QVERIFY(b.sendAt.first().first() - last >= ns(t.blockGap));
                runGaps(b.sendAt.first(), ns(t.packetGap), "first slice");
                last = b.sendAt.first().last() + ns(t.packetGap);
                for (int s = 1; s < b.sendAt.size(); ++s) {
                    QVERIFY(b.sendAt[s].first() - last >= ns(t.repeatGap));
                    runGaps(b.sendAt[s], ns(t.repeatGap), "later slice");
                    last = b.sendAt[s].last();
                }
            }
            QVERIFY(b.closingAt - last >= ns(t.blockGap));
            last = b.closingAt;
        }
    }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void factoryMakesTheFamily()
    {
        Locker locker;
        DeviceFactory factory(&locker);
        auto device = factory.createDevice(QStringLiteral("RARO"));
        QVERIFY(dynamic_cast<VrennDevice *>(device.get()));
        QCOMPARE(factory.createDevice(QStringLiteral("RARO")), device);
        QVERIFY(!factory.createDevice(QStringLiteral("Vrenn"))); // a handler type only
    }

    void emptyPacketPadded()
    {
        const QByteArray expected = QByteArray::fromHex("F900" "0601" "0101") + QByteArray::fromHex("0001").repeated(556)
                                    + QByteArray::fromHex("0001" "0101");
        QCOMPARE(padded(VrennDevicePrivate::buildPacket(VrennDevicePrivate::emptyContent())).toHex(), expected.toHex());
    }

    // A block of 1000 bytes: the second slice (offset 512, 488 bytes, 24 zeros) and
    // the closing packet with the size E8 03 00, the code and the subtag.
    void packetsOfA1000ByteBlock()
    {
        const QByteArray id = QByteArray::fromHex("010203");
        const QByteArray data = VB::data(1000, 4);
        const QByteArray second =
            VrennDevicePrivate::buildPacket(VrennDevicePrivate::dataContent(id, 0x10, 0x20, 512, data.mid(512)));
        QCOMPARE(second.left(14).toHex(), QByteArray("f90601" "010203" "10" "20" "00020000" "e801"));
        QCOMPARE(second.mid(14, 488), data.mid(512));
        QCOMPARE(second.mid(14 + 488, 24), QByteArray(24, '\0'));
        QCOMPARE(second.size(), 561);

        const QByteArray closing =
            VrennDevicePrivate::buildPacket(VrennDevicePrivate::closingContent(id, 0x10, 0x20, 1000, 0x0A0B0C0D));
        const QByteArray expected = QByteArray::fromHex("F90601" "010203" "10" "20" "FFFFFFFF" "0000")
                                    + QByteArray(504, '\0') + QByteArray::fromHex("E80300" "0D0C0B0A" "20")
                                    + QByteArray::fromHex("32") // header sum
                                    + QByteArray(31, '\0') + QByteArray::fromHex("39") // chunk sums
                                    + QByteArray::fromHex("6B06"); // 16-bit sum
        QCOMPARE(closing.toHex(), expected.toHex());
    }

    void upload_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("progress");
        const VB::Block a{0x10, 0x20, 0x0A0B0C0D, VB::data(600, 1)};
        const VB::Block b{0x11, 0x21, 0x01020304, VB::data(10, 2)};
        // 512 ≤ 610 after the first slice only; the end brings current to the total.
        QTest::newRow("600 + 10") << Files{{a, b}}
                                  << QStringList{"p 0/0", "p 610/0", "p 610/512", "p 610/610"};
        const VB::Block c{0x01, 0x02, 7, VB::data(1000, 3)};
        const VB::Block d{0x03, 0x04, 8, VB::data(512, 4)};
        const VB::Block e{0x05, 0x06, 9, {}};
        QTest::newRow("two files, a block without data")
            << Files{{c}, {d, e}} << QStringList{"p 0/0", "p 1512/0", "p 1512/512", "p 1512/1024", "p 1512/1512"};
    }
    void upload()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, progress);
        Rig rig;
        const VrennTimings timings = VrennTimings{}.scaled(kScale);
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        device->setFirmwareFiles(rig.files(files));
        device->writeData();
        QVERIFY(trace.waitForEnd());

        QCOMPARE(trace.progress(), progress);
        QVERIFY(trace.progressSane());
        QCOMPARE(trace.events.mid(trace.events.size() - 2),
                 (QStringList{"s 4", QStringLiteral("end %1").arg(BaseDevice::Completed)}));

        const auto received = rig.boot.files();
        QCOMPARE(received.size(), files.size());
        int packets = 0;
        for (int i = 0; i < files.size(); ++i) {
            const SimVrennBootloader::File &f = received[i];
            QVERIFY2(f.complete(), qPrintable(f.faults.join(QStringLiteral("; "))));
            QVERIFY(f.lineSettingsOk);
            QCOMPARE(f.blocks.size(), files[i].size());
            for (int k = 0; k < files[i].size(); ++k) {
                QCOMPARE(f.blocks[k].data, files[i][k].data);
                QCOMPARE(f.blocks[k].tag, files[i][k].tag);
                QCOMPARE(f.blocks[k].subtag, files[i][k].subtag);
                QCOMPARE(f.blocks[k].code, files[i][k].code);
                QCOMPARE(f.blocks[k].productId, QByteArray::fromHex("A1B2C3"));
                packets += 1 + (files[i][k].data.isEmpty() ? 0 : 81 + 3 * int((files[i][k].data.size() - 1) / 512));
            }
            checkGaps(f, timings);
            packets += 300;
        }
        QCOMPARE(rig.boot.packetsReceived(), packets);
        QCOMPARE(rig.cable->bulkTransfers(), packets);
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("anyData");
        using F = SimulatedCable::BulkFault;
        QTest::newRow("failed send in the wake-up burst") << int(F::Fail) << 40 << int(BaseDevice::Failed) << false;
        QTest::newRow("unplugged in the first slice") << int(F::Unplug) << 200 << int(BaseDevice::Failed) << true;
        QTest::newRow("short write of a later slice") << int(F::Short) << 233 << int(BaseDevice::Failed) << true;
        QTest::newRow("cancel in the first slice") << int(F::Hook) << 180 << int(BaseDevice::Cancelled) << true;
        QTest::newRow("cancel in the closing burst") << int(F::Hook) << 340 << int(BaseDevice::Cancelled) << true;
        // The closing burst of the last file went whole: the fixture has the whole upload.
        QTest::newRow("cancel with the last transfer, one file")
            << int(F::Hook) << 385 << int(BaseDevice::Completed) << true;
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(int, at);
        QFETCH(int, outcome);
        QFETCH(bool, anyData);
        Rig rig;
        auto device = rig.device();
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        rig.cable->faultAtBulk(at, SimulatedCable::BulkFault(fault), 0, [&rig] { rig.locker.setExit(true); });
        // 150 + 81 + 3 + 1 + 150 packets; a second file follows, but for the row that
        // ends with the last transfer of the only file.
        const bool whole = outcome == BaseDevice::Completed;
        QStringList files{rig.file({{1, 2, 3, VB::data(600, 1)}})};
        if (!whole)
            files << rig.file({{1, 2, 3, VB::data(10, 2)}});
        device->setFirmwareFiles(files);
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        if (whole)
            QVERIFY2(trace.ends() == 1 && trace.events.last() == QStringLiteral("end %1").arg(outcome)
                         && trace.progressSane(),
                     qPrintable(trace.events.join(QStringLiteral(", "))));
        else
            QVERIFY2(trace.endedWithout4(outcome), qPrintable(trace.events.join(QStringLiteral(", "))));
        // Nothing leaves after the transfer that met the fault.
        QCOMPARE(rig.cable->bulkTransfers(), at);
        QCOMPARE(rig.boot.dataPacketsReceived() > 0, anyData);
        QCOMPARE(rig.boot.files().first().complete(), whole);
        QCOMPARE(rig.boot.files().size(), 1);
    }
};

QTEST_MAIN(TestVrennDevice)
#include "tst_VrennDevice.moc"
