#include <QtTest>

#include <memory>

#include "DeviceTrace.h"
#include "SimAbleLightBootloader.h"
#include "SimCableRig.h"
#include "SimulatedCable.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/Locker.h"
#include "firmware/device/ablelight.h"
#include "firmware/filehandler/Ablelightfilehandler.h"

// The AbleLight upload over the simulated bootloader: syncs, the command phase,
// every data packet twice with its waits and the pauses after every 257th, the
// end and finish packets, the data as rebuilt, progress, one file per upload,
// and the faults.
class TestAbleLightDevice : public QObject
{
    Q_OBJECT
private:
    static constexpr double kScale = 0.01;

    struct Rig
    {
        SimAbleLightBootloader boot;
        SimCableRig sim{&boot};
        SimulatedCable *cable = sim.cable;
        Locker &locker = sim.locker;

        std::unique_ptr<ablelight> device(AbleLightTimings timings = AbleLightTimings{}.scaled(kScale))
        {
            return std::make_unique<ablelight>(&locker, timings, sim.comm.get());
        }
    };

    static QByteArray file(int size, int seed)
    {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b.append(char((i * 13 + seed * 29 + (i >> 8)) & 0xFF));
        return b;
    }
    static qint64 ns(std::chrono::microseconds t) { return std::chrono::nanoseconds(t).count(); }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void factoryMakesTheFamily()
    {
        Locker locker;
        DeviceFactory factory(&locker);
        QVERIFY(dynamic_cast<ablelight *>(factory.createDevice(QStringLiteral("AbleLight")).get()));
    }

    void upload_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<bool>("extraWait"); // the header asks for the extra wait (one long wait less)
        QTest::newRow("one byte of data") << QList<int>{145} << QStringList{"p 0/0", "p 1/0", "p 1/1"} << false;
        QTest::newRow("three packets") << QList<int>{144 + 256 * 2 + 7}
                                       << QStringList{"p 0/0", "p 3/0", "p 3/1", "p 3/2", "p 3/3"} << false;
        QTest::newRow("extra wait asked") << QList<int>{144 + 256 * 2 + 7}
                                          << QStringList{"p 0/0", "p 3/0", "p 3/1", "p 3/2", "p 3/3"} << true;
    }
    void upload()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QStringList, progress);
        QFETCH(bool, extraWait);
        Rig rig;
        const AbleLightTimings t = AbleLightTimings{}.scaled(kScale);
        auto device = rig.device(t);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        QStringList paths;
        QList<QByteArray> contents;
        for (int i = 0; i < sizes.size(); ++i) {
            contents << file(sizes[i], i);
            // Descrambled bytes 130 and 131 decide the extra wait: 1 and above 10 ask for it.
            const QString probe = rig.sim.write(contents.last());
            Ablelightfilehandler h;
            QVERIFY(h.parseFirmwareFile(probe));
            const uint8_t key = h.getHeaderPacket()[3] ^ uint8_t(contents.last()[112]);
            contents.last()[130] = char((extraWait ? 1 : 0) ^ key);
            contents.last()[131] = char(20 ^ key);
            paths << rig.sim.write(contents.last());
        }
        device->setFirmwareFiles(paths);
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QCOMPARE(trace.progress(), progress);
        QCOMPARE(trace.events.mid(trace.events.size() - 2),
                 (QStringList{"s 4", QStringLiteral("end %1").arg(BaseDevice::Completed)}));

        const auto files = rig.boot.files();
        QCOMPARE(files.size(), 1);
        const auto &f = files.first();
        QVERIFY2(f.complete(), qPrintable(f.faults.join(QStringLiteral("; "))));
        const QByteArray &bytes = contents.first();
        const int packets = (bytes.size() - 144 + 255) / 256;
        QCOMPARE(f.dataSends(), 2 * packets);
        QCOMPARE(f.packets.size(), 7 + 2 * packets);
        // The data the fixture gets: the file XOR one constant, the key right after
        // the last byte, zeros after that.
        const uint8_t key = uint8_t(f.headerPayload[0]) ^ uint8_t(bytes[112]);
        QCOMPARE(f.data.size(), 256 * packets);
        for (int j = 0; j < f.data.size(); ++j) {
            const int at = 144 + j;
            QCOMPARE(uint8_t(f.data[j]),
                     at < bytes.size() ? uint8_t(uint8_t(bytes[at]) ^ key) : at == bytes.size() ? key : uint8_t(0));
        }
        QCOMPARE(uint8_t(f.firstPayload[30]), uint8_t(uint8_t(bytes[128]) ^ key));

        // No wait shorter than the design's: between a sync and its packet, and
        // between a packet and the next sync.
        for (int k = 0; k < f.packets.size(); ++k) {
            const auto &p = f.packets[k];
            const int dataIndex = p.command == 0 ? (k - 5) / 2 + 1 : 0;
            const auto before = p.command == 1 || p.command == 5 ? t.shortWait
                                : p.command == 0 && dataIndex > t.slowPackets ? t.shortWait
                                                                               : t.longWait;
            QVERIFY2(p.at - p.syncAt >= ns(before), qPrintable(QStringLiteral("packet %1").arg(k)));
            if (k > 0) {
                const auto &q = f.packets[k - 1];
                const auto after = q.command == 1 ? t.longWait : q.command == 3 ? (extraWait ? 1 : 2) * t.longWait
                                   : q.command == 4 && p.command == 0 ? t.beforeData
                                                                      : t.shortWait;
                QVERIFY2(p.syncAt - q.at >= ns(after), qPrintable(QStringLiteral("gap before packet %1").arg(k)));
            }
        }
    }

    // Packets 257 and 514 are each followed by two long pauses, 256 is not.
    void pausesAfterEvery257th()
    {
        Rig rig;
        AbleLightTimings t = AbleLightTimings{}.scaled(kScale);
        t.slowPackets = 0;
        t.shortWait = std::chrono::microseconds(50);
        auto device = rig.device(t);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        device->setFirmwareFiles({rig.sim.write(file(144 + 256 * 515, 1))});
        device->writeData();
        QVERIFY(trace.waitForEnd(1, 120000));
        QVERIFY(trace.succeeded());
        const auto f = rig.boot.files().first();
        QVERIFY2(f.complete(), qPrintable(f.faults.join(QStringLiteral("; "))));
        const QList<qint64> at = f.dataAt();
        QCOMPARE(at.size(), 2 * 515);
        // Packet i's sends are at 2(i-1) and 2(i-1)+1.
        auto pauses = [&](int i) {
            return int(at[2 * (i - 1) + 1] - at[2 * (i - 1)] >= ns(t.longWait))
                   + int(at[2 * i] - at[2 * (i - 1) + 1] >= ns(t.longWait));
        };
        QCOMPARE(pauses(257), 2);
        QCOMPARE(pauses(514), 2);
    }

    // An upload carries one file. A package of more is refused before the fixture is
    // woken: reporting it updated would hide the files that never went.
    void packageOfTwoFilesIsRefused()
    {
        Rig rig;
        auto device = rig.device();
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        device->setFirmwareFiles({rig.sim.write(file(144 + 256 * 2, 1)), rig.sim.write(file(144 + 256 * 5, 2))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QVERIFY2(trace.endedWithout4(BaseDevice::FileRefused), qPrintable(trace.events.join(QLatin1Char(','))));
        QCOMPARE(rig.cable->bulkTransfers(), 0);
        QCOMPARE(rig.cable->lineSettings().size(), 0);
        QVERIFY(rig.boot.files().isEmpty());
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        // 1 sync, 2 first, 3 sync, 4 company, 5 sync, 6 version, 7-10 the headers,
        // data packet i at 11 + 4(i - 1) (sync, send, sync, send); three packets: end 23-24, finish 25-26.
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("outcome");
        using F = SimulatedCable::BulkFault;
        QTest::newRow("failed company packet") << int(F::Fail) << 4 << int(BaseDevice::Failed);
        QTest::newRow("failed first sync of data packet 1") << int(F::Fail) << 11 << int(BaseDevice::Failed);
        QTest::newRow("unplugged at data packet 2") << int(F::Unplug) << 16 << int(BaseDevice::Failed);
        QTest::newRow("short write at the repeat of data packet 3") << int(F::Short) << 22 << int(BaseDevice::Failed);
        QTest::newRow("failed end packet") << int(F::Fail) << 24 << int(BaseDevice::Failed);
        QTest::newRow("failed finish packet") << int(F::Fail) << 26 << int(BaseDevice::Failed);
        QTest::newRow("cancel in the command phase") << int(F::Hook) << 6 << int(BaseDevice::Cancelled);
        QTest::newRow("cancel at data packet 2") << int(F::Hook) << 16 << int(BaseDevice::Cancelled);
        // The finish packet went: the fixture has the whole upload, a cancel now takes nothing back.
        QTest::newRow("cancel with the finish packet") << int(F::Hook) << 26 << int(BaseDevice::Completed);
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
        device->setFirmwareFiles({rig.sim.write(file(144 + 256 * 2 + 1, 1))});
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QTest::qWait(20);
        if (outcome == BaseDevice::Completed)
            QVERIFY2(trace.ends() == 1 && trace.events.last() == QStringLiteral("end %1").arg(outcome)
                         && trace.progress().last() == QStringLiteral("p 3/3") && trace.progressSane(),
                     qPrintable(trace.events.join(QStringLiteral(", "))));
        else
            QVERIFY2(trace.endedWithout4(outcome), qPrintable(trace.events.join(QStringLiteral(", "))));
        QCOMPARE(rig.cable->bulkTransfers(), at);
        if (outcome == BaseDevice::Cancelled) {
            QCOMPARE(rig.boot.files().first().commands(5), 0);
            QCOMPARE(rig.boot.files().first().commands(6), 0);
        }
    }
};

QTEST_MAIN(TestAbleLightDevice)
#include "tst_AbleLightDevice.moc"
