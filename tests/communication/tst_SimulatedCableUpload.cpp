#include <QtTest>

#include "SimBootloader.h"
#include "SimulatedCable.h"

// The upload side of the simulated cable that the device-family tests stand on:
// control words, line settings, indexed breaks, bulk OUT on pipes 2 and 4 to an
// attached bootloader, aggregation of repeated transfers and the faults.
class TestSimulatedCableUpload : public QObject
{
    Q_OBJECT
private:
    struct Recorder : SimBootloader
    {
        QList<QPair<int, QByteArray>> bulk;
        QList<qint64> at;
        QList<QPair<uint16_t, uint16_t>> words;
        QList<uint16_t> breaks;
        void controlWord(uint16_t value, uint16_t index, qint64) override { words.append({value, index}); }
        void breakSent(uint16_t index, qint64) override { breaks.append(index); }
        void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override
        {
            bulk.append({pipe, data});
            at.append(atNs);
        }
    };

    struct Rig
    {
        SimulatedCable cable;
        Recorder boot;
        Rig()
        {
            bool none = false;
            cable.open(&none);
            cable.attachBootloader(&boot);
        }
        int bulk(uint8_t pipe, const QByteArray &data, uint32_t *done = nullptr)
        {
            uint32_t local = 0;
            return cable.bulkWrite(pipe, reinterpret_cast<const uint8_t *>(data.constData()), uint32_t(data.size()),
                                   done ? done : &local);
        }
    };

private slots:
    // What the cable hands a test thread is that thread's own: a list sharing its buffer
    // with the cable's would be copied out (detached) by the test's first non-const
    // access, outside the cable's lock, while the worker thread of an upload appends to
    // the cable's list under it.
    void readingsOwnTheirStorage()
    {
        SimulatedCable cable;
        bool none = false;
        cable.open(&none);
        uint32_t done = 0;
        QCOMPARE(cable.controlTransfer(0x40, 0x17, 0, 0x2000, nullptr, 0, &done), 0);
        uint8_t settings[9] = {0x00, 0x01, 0xE8, 0x48, 0, 0, 8, 0, 0x1E};
        QCOMPARE(cable.controlTransfer(0x40, 0x20, 0, 0, settings, 9, &done), 0);
        uint8_t brk[3] = {1, 2, 3};
        QCOMPARE(cable.controlTransfer(0x40, 0x23, 0, 7, brk, 3, &done), 0);
        const QByteArray data("\x01\x02\x03", 3);
        QCOMPARE(cable.bulkWrite(2, reinterpret_cast<const uint8_t *>(data.constData()), 3, &done), 0);

        const auto records = cable.records();
        const auto words = cable.controlWords();
        const auto lines = cable.lineSettings();
        const auto breaks = cable.breakIndexes();
        const QByteArray bulk = cable.bulkData();
        QVERIFY(!records.isEmpty() && !words.isEmpty() && !lines.isEmpty() && !breaks.isEmpty());
        QCOMPARE(bulk, data);
        QVERIFY(records.isDetached());
        QVERIFY(words.isDetached());
        QVERIFY(lines.isDetached());
        QVERIFY(breaks.isDetached());
        QVERIFY(bulk.isDetached());
    }

    void controlWordsAndLineSettings()
    {
        Rig rig;
        uint32_t done = 0;
        QCOMPARE(rig.cable.controlTransfer(0x40, 0x17, 0, 0x2000, nullptr, 0, &done), 0);
        QCOMPARE(rig.cable.controlTransfer(0x40, 0x17, 0xBB, 1, nullptr, 0, &done), 0);
        uint8_t settings[9] = {0x00, 0x01, 0xE8, 0x48, 0, 0, 8, 0, 0x1E};
        QCOMPARE(rig.cable.controlTransfer(0x40, 0x20, 0, 0, settings, 9, &done), 0);
        QCOMPARE(done, 9u);
        QVERIFY(rig.cable.controlTransfer(0x40, 0x20, 0, 0, settings, 8, &done) != 0); // not 9 bytes
        uint8_t brk[3] = {1, 2, 3};
        QCOMPARE(rig.cable.controlTransfer(0x40, 0x23, 0, 7, brk, 3, &done), 0);

        const QList<QPair<uint16_t, uint16_t>> words{{0, 0x2000}, {0xBB, 1}};
        QCOMPARE(rig.cable.controlWords(), words);
        QCOMPARE(rig.boot.words, words);
        QVERIFY(rig.cable.dmxStarted());
        QCOMPARE(rig.cable.lineSettings().size(), 1);
        QCOMPARE(rig.cable.lineSettings().first().baud, quint32(125000));
        QCOMPARE(rig.cable.lineSettings().first().dataBits, uint8_t(8));
        QCOMPARE(uint8_t(rig.cable.lineSettings().first().raw.at(8)), uint8_t(30));
        QCOMPARE(rig.cable.breakIndexes(), QList<uint16_t>{7});
        QCOMPARE(rig.boot.breaks, QList<uint16_t>{7});
    }

    void pipesTwoAndFourInOrderWithRepeatsAggregated()
    {
        Rig rig;
        const QByteArray frame(532, '\0');
        QCOMPARE(rig.bulk(2, frame), 0);
        QCOMPARE(rig.bulk(2, frame), 0);
        QCOMPARE(rig.bulk(2, frame), 0);
        QCOMPARE(rig.bulk(4, frame), 0);
        QCOMPARE(rig.bulk(2, "abc"), 0);
        QCOMPARE(rig.bulk(3, "abc"), int(UsbDevice::ErrorNotFound));

        QCOMPARE(rig.boot.bulk.size(), 5);
        QCOMPARE(rig.boot.bulk.at(3).first, 4);
        QCOMPARE(rig.boot.bulk.at(4).second, QByteArray("abc"));
        for (int i = 1; i < rig.boot.at.size(); ++i)
            QVERIFY(rig.boot.at[i] >= rig.boot.at[i - 1]);

        QList<QPair<int, int>> bulkRecords; // (pipe, count)
        for (const auto &r : rig.cable.records()) {
            if (r.kind == SimulatedCable::BulkOut)
                bulkRecords.append({r.value, r.count});
        }
        QCOMPARE(bulkRecords, (QList<QPair<int, int>>{{2, 3}, {4, 1}, {2, 1}, {3, 1}}));
        QCOMPARE(rig.cable.bulkTransfers(), 6);
    }

    void faultsAtTheKthTransfer_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("taken");
        QTest::addColumn<bool>("presentAfter");
        using F = SimulatedCable::BulkFault;
        QTest::newRow("fail") << int(F::Fail) << int(UsbDevice::ErrorIo) << 0 << true;
        QTest::newRow("time-out") << int(F::Timeout) << int(UsbDevice::ErrorTimeout) << 0 << true;
        QTest::newRow("short") << int(F::Short) << 0 << 50 << true;
        QTest::newRow("unplug") << int(F::Unplug) << int(UsbDevice::ErrorNoDevice) << 0 << false;
        QTest::newRow("hook") << int(F::Hook) << 0 << 100 << true;
    }
    void faultsAtTheKthTransfer()
    {
        QFETCH(int, fault);
        QFETCH(int, result);
        QFETCH(int, taken);
        QFETCH(bool, presentAfter);
        Rig rig;
        bool hooked = false;
        rig.cable.faultAtBulk(3, SimulatedCable::BulkFault(fault), 40, [&hooked] { hooked = true; });
        const QByteArray data(100, 'd');
        QCOMPARE(rig.bulk(2, data), 0);
        QCOMPARE(rig.bulk(4, data), 0);
        QElapsedTimer t;
        t.start();
        uint32_t done = 12345;
        QCOMPARE(rig.bulk(2, data, &done), result);
        QCOMPARE(int(done), taken);
        QCOMPARE(hooked, SimulatedCable::BulkFault(fault) == SimulatedCable::BulkFault::Hook);
        if (SimulatedCable::BulkFault(fault) == SimulatedCable::BulkFault::Timeout)
            QVERIFY(t.elapsed() >= 40);
        QCOMPARE(rig.boot.bulk.size(), taken > 0 ? 3 : 2);
        if (taken > 0)
            QCOMPARE(rig.boot.bulk.last().second.size(), taken);
        QCOMPARE(rig.cable.isPresent(), presentAfter);
        // Only the k-th transfer meets the fault.
        QCOMPARE(rig.bulk(2, data) == 0, presentAfter);
    }

    void wireTimeDelaysEachTransfer()
    {
        Rig rig;
        rig.cable.setBulkWireTime(std::chrono::microseconds(20));
        QElapsedTimer t;
        t.start();
        QCOMPARE(rig.bulk(2, QByteArray(1000, 'w')), 0);
        QVERIFY(t.elapsed() >= 20);
    }
};

QTEST_MAIN(TestSimulatedCableUpload)
#include "tst_SimulatedCableUpload.moc"
