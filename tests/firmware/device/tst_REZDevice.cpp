#include <QtTest>

#include <atomic>
#include <memory>

#include "DeviceTrace.h"
#include "SimCableRig.h"
#include "SimPacket37Bootloader.h"
#include "SimulatedCable.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/Locker.h"
#include "firmware/device/REZDevice.h"
#include "firmware/filehandler/REZFileHandler.h"

// The REZ upload over the simulated bootloader in REZ mode: breaks and resets for
// the first file only, identification, the doubled product information, the
// variant's wait and gap, the data as rebuilt, progress, and the faults (a cancel
// in the long wait is acted on after it).
class TestREZDevice : public QObject
{
    Q_OBJECT
private:
    static constexpr double kScale = 0.01;

    struct Rig
    {
        SimPacket37Bootloader boot{SimPacket37Bootloader::Mode::REZ};
        SimCableRig sim{&boot};
        SimulatedCable *cable = sim.cable;
        Locker &locker = sim.locker;

        std::unique_ptr<REZDevice> device(REZTimings timings = REZTimings{}.scaled(kScale))
        {
            return std::make_unique<REZDevice>(&locker, timings, sim.comm.get());
        }
    };

    // A file whose descrambled product information has these letters at 11, 13, 20.
    static QByteArray file(int size, int seed, const QByteArray &letters)
    {
        QByteArray b;
        for (int i = 0; i < size; ++i)
            b.append(char((i * 19 + seed * 13 + (i >> 2)) & 0xFF));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("probe"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(b);
        f.close();
        REZFileHandler h;
        if (!h.parseFirmwareFile(path))
            return {};
        const uint8_t key = h.getProductInfoPacket()[4] ^ uint8_t(b[96]);
        const int positions[3] = {11, 13, 20};
        for (int k = 0; k < 3; ++k)
            b[96 + positions[k]] = char(uint8_t(letters[k]) ^ key);
        return b;
    }

    static qint64 ns(std::chrono::microseconds t) { return std::chrono::nanoseconds(t).count(); }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void factoryMakesTheFamily()
    {
        Locker locker;
        DeviceFactory factory(&locker);
        QVERIFY(dynamic_cast<REZDevice *>(factory.createDevice(QStringLiteral("REZ")).get()));
    }

    void upload_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<QByteArray>>("letters");
        QTest::addColumn<QList<int>>("variants"); // REZTimings::Variant per file
        QTest::addColumn<QStringList>("progress");
        QStringList twoParts{"p 0/0", "p 15/0"};
        for (int k = 1; k <= 15; ++k)
            twoParts << QStringLiteral("p 15/%1").arg(k);
        QTest::newRow("old variant") << QList<int>{128 + 32 * 3} << QList<QByteArray>{"xNS"}
                                     << QList<int>{int(REZTimings::Variant::Old)}
                                     << QStringList{"p 0/0", "p 3/0", "p 3/1", "p 3/2", "p 3/3"};
        QTest::newRow("new M") << QList<int>{128 + 40} << QList<QByteArray>{"KNM"}
                               << QList<int>{int(REZTimings::Variant::NewM)}
                               << QStringList{"p 0/0", "p 2/0", "p 2/1", "p 2/2"};
        // Two part files of a split package: 11 and 6 blocks, new S then new other.
        QTest::newRow("two parts") << QList<int>{128 + 32 * 10, 128 + 32 * 5} << QList<QByteArray>{"KNS", "KN?"}
                                   << QList<int>{int(REZTimings::Variant::NewS), int(REZTimings::Variant::NewOther)}
                                   << twoParts;
    }
    void upload()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<QByteArray>, letters);
        QFETCH(QList<int>, variants);
        QFETCH(QStringList, progress);
        Rig rig;
        const REZTimings timings = REZTimings{}.scaled(kScale);
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        QStringList paths;
        QList<QByteArray> contents;
        for (int i = 0; i < sizes.size(); ++i) {
            contents << file(sizes[i], i, letters[i]);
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
            QCOMPARE(f.startPackets, i == 0 ? 5 : 0);
            QCOMPARE(f.identificationAt.size(), 5);
            QCOMPARE(f.productInfoPackets, 2);
            const QByteArray &bytes = contents[i];
            const uint8_t key = uint8_t(f.productInfo[0]) ^ uint8_t(bytes[96]);
            QCOMPARE(f.data.size(), ((bytes.size() - 128 + 31) / 32) * 32);
            for (int j = 0; j < f.data.size(); ++j)
                QCOMPARE(uint8_t(f.data[j]), 128 + j < bytes.size() ? uint8_t(uint8_t(bytes[128 + j]) ^ key) : uint8_t(0));

            // The waits: resets and identifications a gap apart, the long wait before the
            // identification (after the resets, or after the previous file), the variant's.
            QList<qint64> quick = f.startAt;
            for (int k = 1; k < quick.size(); ++k)
                QVERIFY(quick[k] - quick[k - 1] >= ns(timings.packetGap));
            for (int k = 1; k < f.identificationAt.size(); ++k)
                QVERIFY(f.identificationAt[k] - f.identificationAt[k - 1] >= ns(timings.packetGap));
            const qint64 before = i == 0 ? f.startAt.last() : files[i - 1].endAt;
            QVERIFY(f.identificationAt.first() - before >= ns(timings.beforeIdentification));
            QVERIFY(f.productInfoAt - f.identificationAt.last() >= ns(timings.packetGap));
            const auto variant = REZTimings::Variant(variants[i]);
            qint64 last = f.productInfoAt + ns(timings.productInfoWait(variant)) - ns(timings.dataGap(variant));
            for (qint64 at : f.dataAt) {
                QVERIFY(at - last >= ns(timings.dataGap(variant)));
                last = at;
            }
            if (f.dataAt.isEmpty())
                last = f.productInfoAt + ns(timings.productInfoWait(variant));
            else
                last += ns(timings.dataGap(variant));
            QVERIFY(f.endAt - last >= ns(timings.packetGap));
        }
    }

    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("at"); // 1-5 reset, 6-10 identification, 11-12 information, 13-16 data, 17 end, 18 finish
        QTest::addColumn<int>("outcome");
        using F = SimulatedCable::BulkFault;
        QTest::newRow("failed reset") << int(F::Fail) << 3 << int(BaseDevice::Failed);
        QTest::newRow("failed second product information") << int(F::Fail) << 12 << int(BaseDevice::Failed);
        QTest::newRow("unplugged at data packet 2") << int(F::Unplug) << 14 << int(BaseDevice::Failed);
        QTest::newRow("short write at data packet 4") << int(F::Short) << 16 << int(BaseDevice::Failed);
        QTest::newRow("failed end") << int(F::Fail) << 17 << int(BaseDevice::Failed);
        QTest::newRow("failed finish") << int(F::Fail) << 18 << int(BaseDevice::Failed);
        QTest::newRow("cancel at a reset") << int(F::Hook) << 2 << int(BaseDevice::Cancelled);
        QTest::newRow("cancel in the identification") << int(F::Hook) << 7 << int(BaseDevice::Cancelled);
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
        device->setFirmwareFiles({rig.sim.write(file(128 + 32 * 4, 1, "KNS"))});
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

    // A split package whose second part fails on the line ends failed, with nothing of
    // that part closed; the retry on the same device starts the package over from its
    // breaks and resets and ends completed, both parts whole, progress at the total.
    void retryAfterAPartFailed()
    {
        Rig rig;
        auto device = rig.device();
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        const QList<QByteArray> contents{file(128 + 32 * 4, 1, "KNS"), file(128 + 32 * 3, 2, "xNS")};
        const QStringList paths{rig.sim.write(contents[0]), rig.sim.write(contents[1])};
        // Part 1: 5 resets, 5 identifications, 2 product informations, 4 data, end (17);
        // part 2: 5 identifications, 2 product informations, then its second data packet.
        rig.cable->faultAtBulk(17 + 5 + 2 + 2, SimulatedCable::BulkFault::Fail);
        device->setFirmwareFiles(paths);
        device->writeData();
        QVERIFY(trace.waitForEnd());
        QVERIFY2(trace.endedWithout4(BaseDevice::Failed), qPrintable(trace.events.join(QStringLiteral(", "))));
        QCOMPARE(rig.boot.files().size(), 2);
        QVERIFY(rig.boot.files().at(0).complete());
        QCOMPARE(rig.boot.files().at(1).endPackets, 0);
        QCOMPARE(rig.boot.files().at(1).finishPackets, 0);

        // The fixture's bootloader starts over with the retry.
        SimPacket37Bootloader again{SimPacket37Bootloader::Mode::REZ};
        rig.cable->attachBootloader(&again);
        device->setFirmwareFiles(paths);
        device->writeData();
        QVERIFY(trace.waitForEnd(2));
        rig.cable->attachBootloader(&rig.boot);
        QCOMPARE(trace.events.mid(trace.events.size() - 3),
                 (QStringList{"p 7/7", "s 4", QStringLiteral("end %1").arg(BaseDevice::Completed)}));
        QVERIFY(trace.progressSane());
        const auto files = again.files();
        QCOMPARE(files.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const auto &f = files[i];
            QVERIFY2(f.complete(), qPrintable(f.faults.join(QStringLiteral("; "))));
            QCOMPARE(f.startPackets, i == 0 ? 5 : 0);
            QCOMPARE(f.breaks.size(), i == 0 ? 2 : 0);
            const uint8_t key = uint8_t(f.productInfo[0]) ^ uint8_t(contents[i][96]);
            QByteArray expected;
            for (qsizetype j = 128; j < contents[i].size(); ++j)
                expected.append(char(uint8_t(contents[i][j]) ^ key));
            QCOMPARE(f.data, expected);
        }
        QCOMPARE(files[1].finishPackets, 1);
    }

    // A cancel during the wait after the product information is acted on only when
    // that wait is over; nothing follows the product information.
    void cancelInTheLongWait()
    {
        Rig rig;
        REZTimings timings = REZTimings{}.scaled(kScale);
        timings.waitNewOther = std::chrono::milliseconds(1500);
        auto device = rig.device(timings);
        DeviceTrace trace(device.get());
        QVERIFY(DeviceTrace::initAndWait(device.get()));
        QElapsedTimer clock;
        clock.start();
        std::atomic<qint64> cancelledAt{-1};
        rig.cable->faultAtBulk(12, SimulatedCable::BulkFault::Hook, 0, [&] {
            cancelledAt = clock.nsecsElapsed();
            rig.locker.setExit(true);
        });
        device->setFirmwareFiles({rig.sim.write(file(128 + 32 * 4, 1, "KN?"))});
        device->writeData();
        QVERIFY(trace.waitForEnd(1, 20000));
        QVERIFY(cancelledAt >= 0);
        QVERIFY(clock.nsecsElapsed() - cancelledAt >= ns(timings.waitNewOther));
        QVERIFY2(trace.endedWithout4(BaseDevice::Cancelled), qPrintable(trace.events.join(QStringLiteral(", "))));
        const auto f = rig.boot.files().first();
        QCOMPARE(f.productInfoPackets, 2);
        QVERIFY(f.dataAt.isEmpty());
        QCOMPARE(f.endPackets, 0);
        QCOMPARE(f.finishPackets, 0);
    }

    // A cancel that comes with the last packets: before the end packet has gone the
    // upload is cancelled; after it the fixture holds the whole image, and the finish
    // packet still goes so that it is not left waiting for it.
    void cancelNearTheEnd_data()
    {
        QTest::addColumn<int>("at"); // 1-5 reset, 6-10 identification, 11-12 information, 13-16 data, 17 end, 18 finish
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("transfers");
        QTest::newRow("with the last data packet") << 16 << int(BaseDevice::Cancelled) << 16;
        QTest::newRow("with the end packet") << 17 << int(BaseDevice::Completed) << 18;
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
        device->setFirmwareFiles({rig.sim.write(file(128 + 32 * 4, 1, "KNS"))});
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

QTEST_MAIN(TestREZDevice)
#include "tst_REZDevice.moc"
