#include <QtTest>

#include <atomic>
#include <thread>

#include "SimulatedCable.h"
#include "communication/Communication.h"

// The cable facade over the simulated cable: what it relays, how it opens, and
// how its transfers fail.
class TestCommunication : public QObject
{
    Q_OBJECT
private:
    enum BreakEnd { ByExit, ByUnplug, ByClose };

    struct Rig
    {
        SimulatedCable *cable;
        std::unique_ptr<Communication> facade;
        std::atomic<int> probes{0};

        explicit Rig(CableTimings timings = CableTimings{60000, 10})
        {
            auto device = std::make_unique<SimulatedCable>();
            cable = device.get();
            facade = std::make_unique<Communication>(std::move(device), timings);
            auto probe = cable->dfuProbe();
            facade->setDfuProbe([this, probe] {
                ++probes;
                return probe();
            });
        }
    };

    // On an open cable that refuses every break, a break runs on its own
    // thread; result turns from -1 to 1 (sent) or 0 (given up) when it returns.
    static std::thread refusedBreak(Rig &rig, std::atomic<int> &result)
    {
        rig.cable->failBreaks(-1);
        return std::thread([&rig, &result] {
            uint8_t buffer[3] = {};
            result.store(rig.facade->writeBreak(0, buffer) ? 1 : 0);
        });
    }

    static QList<int> values(QSignalSpy &spy)
    {
        QList<int> out;
        for (const QList<QVariant> &args : std::as_const(spy))
            out.append(args.at(0).toInt());
        spy.clear();
        return out;
    }

private slots:
    void init() { qRegisterMetaType<int>(); }

    // One sequence of presence polls and what reaches the rest of the program.
    void statusRelay()
    {
        Rig rig;
        QSignalSpy device(rig.facade.get(), &Communication::deviceStatus);
        QSignalSpy dfu(rig.facade.get(), &Communication::dfuStatus);
        CommunicationThread *poller = rig.facade->cableThread();

        enum Step { Present, Unplugged, Dfu, Replugged };
        struct Row
        {
            const char *what;
            Step step;
            QList<int> deviceSignals;
            QList<int> dfuSignals;
        };
        const QList<Row> table{
            {"present", Present, {0}, {9}},
            {"present again", Present, {}, {}},
            {"unplugged", Unplugged, {1}, {}},   // the DFU probe finds nothing: 9 again, not relayed
            {"DFU mode", Dfu, {}, {10}},
            {"re-plugged", Replugged, {0}, {9}},
        };
        for (const Row &row : table) {
            const int probesBefore = rig.probes.load();
            switch (row.step) {
            case Present:
                break;
            case Unplugged:
                rig.cable->setPresent(false);
                break;
            case Dfu:
                rig.cable->setPresent(true);
                rig.cable->setDfuMode(true);
                break;
            case Replugged:
                rig.cable->setDfuMode(false);
                break;
            }
            poller->queryDevice();
            if (row.step == Unplugged || row.step == Dfu) {
                // Two probe rounds have run: every emission of the first is posted.
                QTRY_VERIFY_WITH_TIMEOUT(rig.probes.load() >= probesBefore + 2, 5000);
            }
            if (row.step == Replugged)
                QTRY_VERIFY_WITH_TIMEOUT(!poller->isDfuPollRunning(), 5000);
            QCoreApplication::processEvents();
            QCOMPARE(values(device), row.deviceSignals);
            QCOMPARE(values(dfu), row.dfuSignals);
            QCOMPARE(rig.facade->isConnected(), row.step != Unplugged && row.step != Dfu);
        }
    }

    // A cable pulled and put back (or swapped for another) between two polls, while it
    // was open: the poll never saw it absent, but the handle held is dead. The loss is
    // reported and the handle let go; the next poll reports the cable that is there,
    // which opens as itself and takes transfers.
    void openCableGoneBetweenTwoPolls_data()
    {
        QTest::addColumn<bool>("otherCable");
        QTest::addColumn<bool>("throughDfu");
        QTest::newRow("the same cable put back") << false << false;
        QTest::newRow("another cable put in") << true << false;
        QTest::newRow("restarted in DFU mode and back") << false << true;
    }
    void openCableGoneBetweenTwoPolls()
    {
        QFETCH(bool, otherCable);
        QFETCH(bool, throughDfu);
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        CommunicationThread *poller = rig.facade->cableThread();
        QSignalSpy device(rig.facade.get(), &Communication::deviceStatus);
        poller->queryDevice();
        QCOMPARE(values(device), QList<int>{0});

        if (throughDfu) {
            rig.cable->setDfuMode(true);
            rig.cable->setDfuMode(false);
        } else {
            rig.cable->setPresent(false);
            if (otherCable)
                rig.cable->setIds(0x05FC, 0x0501, 0x0230);
            rig.cable->setPresent(true);
        }
        QVERIFY(rig.cable->isOpenHandleStale());
        poller->queryDevice();
        QCOMPARE(values(device), QList<int>{1});
        QVERIFY(!rig.cable->isOpen());
        QVERIFY(!rig.facade->isConnected());

        poller->queryDevice();
        QCOMPARE(values(device), QList<int>{0});
        rig.facade->closeDevice();
        QCOMPARE(rig.facade->deviceInit(), 1);
        QCOMPARE(rig.facade->getConnectedInterfaceType(), otherCable ? 2 : 1);
        QCOMPARE(rig.facade->getFWVersion(), otherCable ? 0x0230 : 0x0102);
        uint32_t transferred = 0;
        QVERIFY(rig.facade->writeControlTransfer(0x40, 0x1C, 1, 0, nullptr, 0, &transferred));
        QVERIFY(values(device).isEmpty());
    }

    // A failed version read closes the cable. Held open by another (the RDM page while
    // the page frame asks for the version), the holder's link is dead: the next poll
    // reports the cable lost once, then present, so that it is opened anew. Opened for
    // the read alone and closed by its reader, nothing is left to report.
    void failedVersionReadOfAHeldCable_data()
    {
        QTest::addColumn<bool>("closedByReader");
        QTest::addColumn<QList<int>>("polls");
        QTest::newRow("held by another") << false << QList<int>{1, 0};
        QTest::newRow("closed by its reader") << true << QList<int>{};
    }
    void failedVersionReadOfAHeldCable()
    {
        QFETCH(bool, closedByReader);
        QFETCH(QList<int>, polls);
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        CommunicationThread *poller = rig.facade->cableThread();
        QSignalSpy device(rig.facade.get(), &Communication::deviceStatus);
        poller->queryDevice();
        QCOMPARE(values(device), QList<int>{0});

        rig.cable->setDescriptorFails(true);
        QCOMPARE(rig.facade->getFWVersion(), 0);
        QVERIFY(!rig.cable->isOpen());
        rig.cable->setDescriptorFails(false);
        if (closedByReader)
            rig.facade->closeDevice();
        QList<int> seen;
        for (int i = 0; i < 3; ++i) {
            poller->queryDevice();
            seen += values(device);
        }
        QCOMPARE(seen, polls);
        QVERIFY(rig.facade->isConnected());
        rig.facade->closeDevice();
        QCOMPARE(rig.facade->deviceInit(), 1);
        uint32_t transferred = 0;
        QVERIFY(rig.facade->writeControlTransfer(0x40, 0x1C, 1, 0, nullptr, 0, &transferred));
    }

    void heldDfuPollProbesNothing()
    {
        Rig rig;
        rig.facade->holdDFUThread(1);
        rig.cable->setPresent(false);
        rig.facade->cableThread()->queryDevice();
        QVERIFY(!rig.facade->cableThread()->isDfuPollRunning());
        QCOMPARE(rig.probes.load(), 0);
        rig.facade->holdDFUThread(0);
        rig.facade->cableThread()->queryDevice();
        QTRY_VERIFY_WITH_TIMEOUT(rig.probes.load() >= 1, 5000);
    }

    void cableType_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<bool>("descriptorFails");
        QTest::addColumn<int>("initResult");
        QTest::addColumn<int>("interfaceType");
        QTest::newRow("05FC:0500") << 0x0500 << false << 1 << 1;
        QTest::newRow("05FC:0501") << 0x0501 << false << 1 << 2;
        QTest::newRow("failed descriptor") << 0x0500 << true << 0 << 0;
    }
    void cableType()
    {
        QFETCH(int, product);
        QFETCH(bool, descriptorFails);
        QFETCH(int, initResult);
        QFETCH(int, interfaceType);
        Rig rig;
        rig.cable->setIds(0x05FC, uint16_t(product));
        rig.cable->setDescriptorFails(descriptorFails);
        QCOMPARE(rig.facade->getConnectedInterfaceType(), 0);
        QCOMPARE(rig.facade->deviceInit(), initResult);
        QCOMPARE(rig.facade->getConnectedInterfaceType(), interfaceType);
        QCOMPARE(rig.facade->getDeviceInitStatus(), initResult);
        QCOMPARE(rig.cable->isOpen(), initResult == 1); // a failed open leaves nothing open
    }

    void absentCableDoesNotOpen()
    {
        Rig rig;
        rig.cable->setPresent(false);
        QCOMPARE(rig.facade->deviceInit(), 0);
        QCOMPARE(rig.facade->getDeviceInitStatus(), 0);
    }

    void alternateSetting_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("selected");
        for (int s : {0, 1, 2, 3})
            QTest::addRow("%d", s) << s << s;
        QTest::newRow("7") << 7 << 0;
        QTest::newRow("-1") << -1 << 0;
    }
    void alternateSetting()
    {
        QFETCH(int, requested);
        QFETCH(int, selected);
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        rig.cable->setAlternateSetting(selected == 3 ? 0 : 3); // start elsewhere
        QCOMPARE(rig.facade->setCurrentAlternateSetting(requested), 0);
        QCOMPARE(rig.cable->alternateSetting(), selected);
    }

    void failedTransfer_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("bulk");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("control, cable present") << true << false << QList<int>{0, 5};
        QTest::newRow("control, cable gone") << false << false << QList<int>{1, 5};
        QTest::newRow("bulk, cable present") << true << true << QList<int>{0, 5};
    }
    void failedTransfer()
    {
        QFETCH(bool, present);
        QFETCH(bool, bulk);
        QFETCH(QList<int>, expected);
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        QSignalSpy device(rig.facade.get(), &Communication::deviceStatus);
        rig.cable->failTransfers(1);
        rig.cable->setPresent(present);
        uint8_t buffer[4] = {1, 2, 3, 4};
        uint32_t transferred = 0;
        const bool ok = bulk ? rig.facade->writeData(2, buffer, 4, &transferred)
                             : rig.facade->writeControlTransfer(0x40, 0x1C, 1, 0, nullptr, 0, &transferred);
        QVERIFY(!ok);
        QCOMPARE(values(device), expected);
        // A second failure is reported again: the poll's value came in between.
        rig.cable->failTransfers(1);
        QVERIFY(!rig.facade->writeControlTransfer(0x40, 0x1C, 1, 0, nullptr, 0, &transferred));
        QCOMPARE(values(device), expected);
    }

    void bulkWriteGoesToPipe2()
    {
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        const QByteArray block(512, char(0x5A));
        uint32_t transferred = 0;
        QVERIFY(rig.facade->writeData(2, reinterpret_cast<const uint8_t *>(block.constData()), 512, &transferred));
        QCOMPARE(transferred, 512u);
        QCOMPARE(rig.cable->bulkData(), block);
    }

    void firmwareVersionAndFailedRead()
    {
        Rig rig;
        rig.cable->setIds(0x05FC, 0x0500, 0x0215);
        QCOMPARE(rig.facade->deviceInit(), 1);
        QCOMPARE(rig.facade->getFWVersion(), 0x0215);
        rig.cable->setDescriptorFails(true);
        QCOMPARE(rig.facade->getFWVersion(), 0);
        QVERIFY(!rig.cable->isOpen()); // the cable was closed
        uint32_t transferred = 0;
        QVERIFY(!rig.facade->writeControlTransfer(0x40, 0x1C, 1, 0, nullptr, 0, &transferred));
    }

    void breakRepeatsUntilItSucceeds()
    {
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        rig.cable->failBreaks(3);
        uint8_t buffer[3] = {};
        QVERIFY(rig.facade->writeBreak(0, buffer));
        QCOMPARE(rig.cable->breakCount(), 1);
    }

    void breakEndedFromAnotherThread_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("exitThread(true)") << int(ByExit);
        QTest::newRow("cable unplugged") << int(ByUnplug);
        // Closed without the exit flag (a failed descriptor read does that): the
        // break can never succeed any more.
        QTest::newRow("cable closed") << int(ByClose);
    }
    void breakEndedFromAnotherThread()
    {
        QFETCH(int, how);
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        std::atomic<int> result{-1};
        std::thread breaker = refusedBreak(rig, result);
        QTRY_VERIFY_WITH_TIMEOUT(rig.cable->records().size() > 10, 5000); // it is repeating
        QCOMPARE(result.load(), -1);
        if (how == ByUnplug)
            rig.cable->setPresent(false);
        else if (how == ByClose)
            rig.facade->closeDevice();
        else
            rig.facade->exitThread(true);
        QTRY_VERIFY_WITH_TIMEOUT(result.load() != -1, 5000);
        breaker.join();
        QCOMPARE(result.load(), 0);
        QCOMPARE(rig.cable->breakCount(), 0);
    }

    // A break the cable keeps refusing while it stays present and open is not
    // repeated for ever: its caller gets false once the bound has passed, and the
    // cable stays usable.
    void breakRefusedForeverGivesUp()
    {
        Rig rig(CableTimings{60000, 10, 200});
        QCOMPARE(rig.facade->deviceInit(), 1);
        std::atomic<int> result{-1};
        std::thread breaker = refusedBreak(rig, result);
        const bool ended = QTest::qWaitFor([&] { return result.load() != -1; }, 30000);
        if (!ended)
            rig.facade->exitThread(true); // lets the thread end, so that the failure is reported
        breaker.join();
        QVERIFY(ended);
        QCOMPARE(result.load(), 0);
        QCOMPARE(rig.cable->breakCount(), 0);
        QVERIFY(rig.cable->isOpen());
        rig.cable->failBreaks(0);
        uint8_t buffer[3] = {};
        QVERIFY(rig.facade->writeBreak(0, buffer));
        QCOMPARE(rig.cable->breakCount(), 1);
    }

    void closeDuringTransfersIsSafe()
    {
        Rig rig;
        QCOMPARE(rig.facade->deviceInit(), 1);
        rig.cable->setTransferLatencyUs(200);
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            uint32_t transferred = 0;
            while (!stop.load())
                rig.facade->writeControlTransfer(0x40, 0x1C, 1, 0, nullptr, 0, &transferred);
        });
        for (int i = 0; i < 20; ++i) {
            rig.facade->closeDevice();
            QCOMPARE(rig.facade->deviceInit(), 1);
        }
        stop.store(true);
        worker.join();
        QCOMPARE(rig.facade->getDeviceInitStatus(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCommunication)
#include "tst_Communication.moc"
