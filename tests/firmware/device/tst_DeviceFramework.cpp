#include <QtTest>

#include <atomic>
#include <memory>

#include "SimTestBootloader.h"
#include "SimulatedCable.h"
#include "TestFamilyDevice.h"
#include "TestFamilyDevicePrivate.h"
#include "TestFamilyFileHandler.h"
#include "communication/Communication.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/device/CableDevice.h"
#include "firmware/device/CableDevicePrivate.h"
#include "firmware/device/DeviceFactory.h"
#include "firmware/device/Locker.h"

// The device framework driven through the test family over the simulated cable:
// counting, progress, the end of an upload, cancel, transfer faults and release.
class TestDeviceFramework : public QObject
{
    Q_OBJECT
private:
    struct Rig
    {
        SimulatedCable *cable;
        std::unique_ptr<Communication> comm;
        SimTestBootloader boot;
        Locker locker;
        QTemporaryDir dir;
        int files = 0;

        Rig()
        {
            auto device = std::make_unique<SimulatedCable>();
            cable = device.get();
            comm = std::make_unique<Communication>(std::move(device), CableTimings{600000, 600000});
            cable->attachBootloader(&boot);
        }
        ~Rig() { cable->attachBootloader(nullptr); }

        // A file of `bytes` bytes whose contents tell the file apart.
        QString file(int bytes)
        {
            const QString path = dir.filePath(QStringLiteral("fw%1.bin").arg(++files));
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            QByteArray content;
            for (int i = 0; i < bytes; ++i)
                content.append(char((i * 7 + files * 31) & 0xFF));
            f.write(content);
            return path;
        }
        static QByteArray contents(const QString &path)
        {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }
        std::unique_ptr<TestFamilyDevice> device(TestFamilyTimings timings = {})
        {
            return std::make_unique<TestFamilyDevice>(&locker, comm.get(), timings);
        }
    };

    // Everything a device tells, in order, as text: "p total/current", "s status", "end outcome".
    struct Trace
    {
        QStringList events;
        explicit Trace(BaseDevice *device)
        {
            QObject::connect(device, &BaseDevice::updateStatusForUplFirmwrDialog, device,
                             [this](long total, long current) { events << QStringLiteral("p %1/%2").arg(total).arg(current); });
            QObject::connect(device, &BaseDevice::deviceStatus, device,
                             [this](int status) { events << QStringLiteral("s %1").arg(status); });
            QObject::connect(device, &BaseDevice::uploadEnded, device,
                             [this](int outcome) { events << QStringLiteral("end %1").arg(outcome); });
        }
        int ends() const { return int(events.filter(QRegularExpression(QStringLiteral("^end "))).size()); }
        QStringList progress() const { return events.filter(QRegularExpression(QStringLiteral("^p "))); }
        // Every progress report keeps current within total and never goes back.
        bool progressSane() const
        {
            long last = -1;
            long lastTotal = -1;
            for (const QString &p : progress()) {
                const QStringList parts = p.mid(2).split(QLatin1Char('/'));
                const long total = parts.at(0).toLong();
                const long current = parts.at(1).toLong();
                if (current > total || current < 0)
                    return false;
                if (total == lastTotal && current < last)
                    return false;
                last = current;
                lastTotal = total;
            }
            return true;
        }
    };

    // A family whose step holds a bootloader phase whatever the stop flag says, as a
    // family that must not leave its bootloader mid-phase does; only the worker's
    // shutdown ends the hold. The family's own part tells when it goes, and the step
    // tells whether it was still running then.
    struct HoldingWorker : CableDevicePrivate
    {
        static inline std::atomic<bool> inHold{false};
        static inline std::atomic<bool> familyPartGone{false};
        static inline std::atomic<bool> stepOutlivedFamilyPart{false};

        HoldingWorker(Locker *locker, Communication *cable)
            : CableDevicePrivate(locker, TestFamilyFileHandler::kType, 532, CableUploadTimings{}, cable,
                                 FileHandlerFactory({{TestFamilyFileHandler::kType,
                                                      [] { return std::make_shared<TestFamilyFileHandler>(); }}}))
        {
        }
        ~HoldingWorker() override { familyPartGone.store(true); }

    protected:
        Step uploadCurrentFile() override
        {
            inHold.store(true);
            holdFor(std::chrono::minutes(5));
            stepOutlivedFamilyPart.store(familyPartGone.load());
            return failedOrStopped();
        }
    };
    struct HoldingDevice : CableDevice
    {
        HoldingDevice(Locker *locker, Communication *cable) : CableDevice(new HoldingWorker(locker, cable)) {}
    };

    static bool initAndWait(BaseDevice *device)
    {
        QSignalSpy ready(device, &BaseDevice::initCompleted);
        device->init();
        return ready.count() > 0 || ready.wait(10000);
    }

    static bool waitForEnd(const Trace &trace, int ends = 1)
    {
        QElapsedTimer t;
        t.start();
        while (trace.ends() < ends && t.elapsed() < 20000)
            QTest::qWait(5);
        return trace.ends() == ends;
    }

private slots:
    void initTestCase() { qRegisterMetaType<quint64>("quint64"); }

    void threeFilesReportEveryUnitOnceAndEndAtTheTotal()
    {
        Rig rig;
        auto device = rig.device();
        Trace trace(device.get());
        const QStringList files{rig.file(160), rig.file(320), rig.file(80)}; // 10, 20 and 5 units
        QVERIFY(initAndWait(device.get()));
        device->setFirmwareFiles(files);
        device->writeData();
        QVERIFY(waitForEnd(trace));

        QStringList expected{QStringLiteral("p 0/0"), QStringLiteral("p 35/0")};
        for (int i = 1; i <= 35; ++i)
            expected << QStringLiteral("p 35/%1").arg(i);
        expected << QStringLiteral("s 4") << QStringLiteral("end %1").arg(BaseDevice::Completed);
        QCOMPARE(trace.events, expected);

        QCOMPARE(rig.boot.completeFiles(),
                 (QList<QByteArray>{Rig::contents(files[0]), Rig::contents(files[1]), Rig::contents(files[2])}));
        QCOMPARE(rig.boot.protocolErrors(), 0);
        const auto settings = rig.cable->lineSettings();
        QCOMPARE(settings.size(), 3);
        QCOMPARE(settings.first().baud, quint32(250000));
        QCOMPARE(settings.first().dataBits, uint8_t(8));
        QCOMPARE(settings.first().raw.toHex(), QByteArray("0003d090000008" "0002"));
        QCOMPARE(rig.cable->breakIndexes(), (QList<uint16_t>{1, 1, 1}));
        QCOMPARE(rig.cable->controlWords().count({0, 0x2000}), 3);
        // Unit i of a file leaves no earlier than i gaps after the file's start marker.
        const TestFamilyTimings timings;
        for (const SimTestBootloader::File &f : rig.boot.files()) {
            for (int i = 1; i < f.unitAtNs.size(); ++i)
                QVERIFY(f.unitAtNs[i] - f.startAtNs >= std::chrono::nanoseconds(timings.unitGap * i).count());
        }
        QCOMPARE(device->current(), 35L);
    }

    void initTwiceAnswersAtOnceTheSecondTime()
    {
        Rig rig;
        auto device = rig.device();
        QVERIFY(initAndWait(device.get()));
        QSignalSpy ready(device.get(), &BaseDevice::initCompleted);
        device->init();
        QCOMPARE(ready.count(), 1); // before init returned
        int opens = 0;
        for (const auto &r : rig.cable->records())
            opens += r.kind == SimulatedCable::Open ? 1 : 0;
        QCOMPARE(opens, 2);
    }

    // Files handed over before the worker was ready are still counted and sent.
    void filesHandedOverBeforeReadyAreCounted()
    {
        Rig rig;
        auto device = rig.device();
        Trace trace(device.get());
        const QStringList files{rig.file(48), rig.file(20)};
        device->init();
        device->setFirmwareFiles(files);
        device->writeData();
        QVERIFY(waitForEnd(trace));
        QCOMPARE(trace.progress().last(), QStringLiteral("p 5/5"));
        QVERIFY(trace.events.contains(QStringLiteral("s 4")));
        QCOMPARE(rig.boot.completeFiles().size(), 2);
    }

    // The stop flag raised while unit k goes out: unit k is the last transfer and
    // nothing of the upload is reported afterwards but its end.
    void cancelAtUnitEndsAtOnce()
    {
        Rig rig;
        auto device = rig.device();
        Trace trace(device.get());
        QVERIFY(initAndWait(device.get()));
        const int k = 5;
        // Transfer 1 is the start marker; transfer k + 1 carries unit k.
        rig.cable->faultAtBulk(k + 1, SimulatedCable::BulkFault::Hook, 0, [&rig] { rig.locker.setExit(true); });
        device->setFirmwareFiles({rig.file(320), rig.file(64)});
        device->writeData();
        QVERIFY(waitForEnd(trace));
        QTest::qWait(50); // anything late would arrive now
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(BaseDevice::Cancelled));
        QVERIFY(!trace.events.contains(QStringLiteral("s 4")));
        QVERIFY(trace.progressSane());
        // Unit k is never reported; reports still queued when the flag rose are dropped.
        for (const QString &p : trace.progress())
            QVERIFY2(p.section(QLatin1Char('/'), 1).toInt() < k, qPrintable(p));
        QCOMPARE(rig.cable->bulkTransfers(), k + 1);
        QCOMPARE(rig.boot.unitsReceived(), k);
        QCOMPARE(trace.ends(), 1);
    }

    // Cancel and a new upload at once: the old one stops, the new one sends only its
    // own files and alone reports.
    void uploadStartedRightAfterCancelSendsOnlyItsFiles()
    {
        Rig rig;
        auto device = rig.device();
        Trace trace(device.get());
        QVERIFY(initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(16 * 2000)});
        device->writeData();
        QTRY_VERIFY_WITH_TIMEOUT(rig.boot.unitsReceived() >= 3, 10000);

        rig.locker.setExit(true);
        rig.locker.setExit(false);
        const QString next = rig.file(100);
        trace.events.clear();
        device->setFirmwareFiles({next});
        device->writeData();
        QVERIFY(waitForEnd(trace));
        QTest::qWait(50);

        QStringList expected{QStringLiteral("p 0/0"), QStringLiteral("p 7/0")};
        for (int i = 1; i <= 7; ++i)
            expected << QStringLiteral("p 7/%1").arg(i);
        expected << QStringLiteral("s 4") << QStringLiteral("end %1").arg(BaseDevice::Completed);
        QCOMPARE(trace.events, expected);
        QCOMPARE(rig.boot.completeFiles(), QList<QByteArray>{Rig::contents(next)});
        const auto received = rig.boot.files();
        QCOMPARE(received.size(), 2);
        QVERIFY(!received.first().complete);
        QVERIFY(received.first().bytes.size() < 16 * 2000);
    }

    // A stop that comes once the last file has gone whole (with its closing transfer,
    // or in the pause before the end report) cannot take back what the fixture has:
    // the upload ends as completed, its progress at the total. One that comes with an
    // earlier file's closing transfer still cancels the files after it.
    void stopAfterTheLastFileWentIsNoCancel_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("stopAtTransfer"); // 0: once the bootloader holds every file
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("complete");
        // A file of n units takes n + 2 transfers: its start marker, its units, its end marker.
        QTest::newRow("one file, with its closing transfer") << QList<int>{64} << 6 << int(BaseDevice::Completed) << 1;
        QTest::newRow("two files, with the last one's closing transfer")
            << QList<int>{64, 64} << 12 << int(BaseDevice::Completed) << 2;
        QTest::newRow("two files, in the pause before the end report")
            << QList<int>{64, 64} << 0 << int(BaseDevice::Completed) << 2;
        QTest::newRow("two files, with the first one's closing transfer")
            << QList<int>{64, 64} << 6 << int(BaseDevice::Cancelled) << 1;
    }
    void stopAfterTheLastFileWentIsNoCancel()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, stopAtTransfer);
        QFETCH(int, outcome);
        QFETCH(int, complete);
        Rig rig;
        TestFamilyTimings timings;
        timings.common.finalPause = std::chrono::minutes(10); // only a stop ends it
        auto device = rig.device(timings);
        Trace trace(device.get());
        QVERIFY(initAndWait(device.get()));
        if (stopAtTransfer > 0)
            rig.cable->faultAtBulk(stopAtTransfer, SimulatedCable::BulkFault::Hook, 0,
                                   [&rig] { rig.locker.setExit(true); });
        QStringList files;
        int units = 0;
        for (int size : std::as_const(sizes)) {
            files << rig.file(size);
            units += size / TestFamilyFileHandler::kUnitSize;
        }
        device->setFirmwareFiles(files);
        device->writeData();
        if (stopAtTransfer == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.boot.completeFiles().size(), sizes.size(), 20000);
            rig.locker.setExit(true);
        }
        QVERIFY(waitForEnd(trace));
        QTest::qWait(50); // anything late would arrive now
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(outcome));
        QCOMPARE(trace.ends(), 1);
        QCOMPARE(rig.boot.completeFiles().size(), complete);
        QVERIFY(trace.progressSane());
        QCOMPARE(trace.progress().last() == QStringLiteral("p %1/%1").arg(units), outcome == BaseDevice::Completed);
    }

    // A cancel while the worker waits for its next step still ends the upload once.
    void cancelWhileIdleEndsTheUpload()
    {
        Rig rig;
        auto device = rig.device();
        Trace trace(device.get());
        QVERIFY(initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(32)});
        QTRY_COMPARE_WITH_TIMEOUT(trace.progress().size(), 2, 10000); // counted, waiting for writeData
        rig.locker.setExit(true);
        QVERIFY(waitForEnd(trace));
        device->writeData(); // too late: nothing is sent
        QTest::qWait(50);
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(BaseDevice::Cancelled));
        QCOMPARE(rig.cable->bulkTransfers(), 0);
    }

    void failedTransfersEndWithoutSuccess_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("cableReports5");
        QTest::newRow("failed") << int(SimulatedCable::BulkFault::Fail) << true;
        QTest::newRow("timed out") << int(SimulatedCable::BulkFault::Timeout) << true;
        QTest::newRow("short") << int(SimulatedCable::BulkFault::Short) << false;
        QTest::newRow("unplugged") << int(SimulatedCable::BulkFault::Unplug) << true;
    }
    void failedTransfersEndWithoutSuccess()
    {
        QFETCH(int, fault);
        QFETCH(bool, cableReports5);
        Rig rig;
        auto device = rig.device();
        Trace trace(device.get());
        QSignalSpy cableStatus(rig.comm.get(), &Communication::deviceStatus);
        QVERIFY(initAndWait(device.get()));
        rig.cable->faultAtBulk(4, SimulatedCable::BulkFault(fault), 30);
        device->setFirmwareFiles({rig.file(160), rig.file(16)});
        device->writeData();
        QVERIFY(waitForEnd(trace));
        QTest::qWait(30);
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(BaseDevice::Failed));
        QVERIFY(!trace.events.contains(QStringLiteral("s 4")));
        QVERIFY(trace.progressSane());
        QCOMPARE(rig.cable->bulkTransfers(), 4);
        QVERIFY(rig.boot.completeFiles().isEmpty());
        bool saw5 = false;
        for (const auto &args : std::as_const(cableStatus))
            saw5 = saw5 || args.at(0).toInt() == BaseDevice::UpdateFailed;
        QCOMPARE(saw5, cableReports5);
    }

    // A file that cannot be read stops the upload before anything of it is sent,
    // and the program goes on.
    void unreadableFileIsRefused()
    {
        Rig rig;
        auto device = rig.device();
        Trace trace(device.get());
        QVERIFY(initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(32), rig.dir.filePath(QStringLiteral("absent.bin"))});
        device->writeData();
        QVERIFY(waitForEnd(trace));
        QCOMPARE(trace.events, (QStringList{QStringLiteral("p 0/0"), QStringLiteral("end %1").arg(BaseDevice::FileRefused)}));
        QCOMPARE(rig.cable->bulkTransfers(), 0);

        // A file that goes away after counting: the files before it are sent, it is not.
        trace.events.clear();
        const QString first = rig.file(32);
        const QString second = rig.file(32);
        rig.cable->faultAtBulk(2, SimulatedCable::BulkFault::Hook, 0, [second] { QFile::remove(second); });
        device->setFirmwareFiles({first, second});
        device->writeData();
        QVERIFY(waitForEnd(trace));
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(BaseDevice::FileRefused));
        QVERIFY(!trace.events.contains(QStringLiteral("s 4")));
        QCOMPARE(rig.boot.completeFiles(), QList<QByteArray>{Rig::contents(first)});
        QCOMPARE(rig.boot.files().size(), 1);
    }

    // A break the cable never takes is tried a bounded number of times, and the stop
    // flag ends the tries at once.
    void breakIsBounded()
    {
        Rig rig;
        rig.cable->failBreaks(-1);
        TestFamilyTimings timings;
        timings.common.breakTries = 7;
        auto device = rig.device(timings);
        Trace trace(device.get());
        QVERIFY(initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(32)});
        device->writeData();
        QVERIFY(waitForEnd(trace));
        QCOMPARE(trace.events.last(), QStringLiteral("end %1").arg(BaseDevice::Failed));
        int breaks = 0;
        for (const auto &r : rig.cable->records())
            breaks += r.kind == SimulatedCable::Control && r.request == 0x23 ? 1 : 0;
        QCOMPARE(breaks, 7);
        QCOMPARE(rig.cable->bulkTransfers(), 0);

        TestFamilyTimings endless;
        endless.common.breakTries = std::numeric_limits<int>::max();
        auto stubborn = rig.device(endless);
        Trace stubbornTrace(stubborn.get());
        QVERIFY(initAndWait(stubborn.get()));
        stubborn->setFirmwareFiles({rig.file(32)});
        stubborn->writeData();
        QTRY_VERIFY_WITH_TIMEOUT(rig.cable->records().size() > 200, 10000);
        rig.locker.setExit(true);
        QVERIFY(waitForEnd(stubbornTrace));
        QCOMPARE(stubbornTrace.events.last(), QStringLiteral("end %1").arg(BaseDevice::Cancelled));
    }

    // Destroying a device in the middle of an upload stops and joins its worker.
    void destroyingMidUploadJoinsTheWorker()
    {
        Rig rig;
        auto device = rig.device();
        QVERIFY(initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(16 * 1000)});
        device->writeData();
        QTRY_VERIFY_WITH_TIMEOUT(rig.boot.unitsReceived() >= 3, 10000);
        QPointer<QThread> thread = device->worker()->workerThread();
        device.reset();
        QVERIFY(!thread);
        const int sent = rig.cable->bulkTransfers();
        QTest::qWait(30);
        QCOMPARE(rig.cable->bulkTransfers(), sent);
        QVERIFY(!rig.cable->isOpen());
    }

    // A device released while its worker's thread is inside a step: the step ends and
    // the thread is joined before any part of the worker goes. A step still running
    // then would use its family's members after their destruction, or call a family
    // function through an object that is no longer of the family (an abort).
    void releasedMidStepEndsTheStepBeforeTheWorkerGoes()
    {
        Rig rig;
        HoldingWorker::inHold.store(false);
        HoldingWorker::familyPartGone.store(false);
        HoldingWorker::stepOutlivedFamilyPart.store(false);
        auto device = std::make_unique<HoldingDevice>(&rig.locker, rig.comm.get());
        QVERIFY(initAndWait(device.get()));
        device->setFirmwareFiles({rig.file(64)});
        device->writeData();
        QTRY_VERIFY_WITH_TIMEOUT(HoldingWorker::inHold.load(), 10000);
        device.reset();
        QVERIFY(HoldingWorker::familyPartGone.load());
        QVERIFY(!HoldingWorker::stepOutlivedFamilyPart.load());
    }

    void factoryKeepsOneDevicePerFamily()
    {
        Rig rig;
        int made = 0;
        auto maker = [&rig, &made](Locker *locker) -> std::shared_ptr<BaseDevice> {
            ++made;
            return std::make_shared<TestFamilyDevice>(locker, rig.comm.get());
        };
        DeviceFactory factory(&rig.locker, {{QStringLiteral("TestFamily"), maker}, {QStringLiteral("Other"), maker}});
        auto first = factory.createDevice(QStringLiteral("TestFamily"));
        QVERIFY(first);
        QCOMPARE(factory.createDevice(QStringLiteral("TestFamily")), first);
        QVERIFY(!factory.createDevice(QStringLiteral("testfamily")));
        QVERIFY(!factory.createDevice(QString()));
        QCOMPARE(factory.currentDevice(), first);
        QCOMPARE(made, 1);

        // Another family replaces it; the old device goes with its last holder, and
        // the application goes on.
        std::weak_ptr<BaseDevice> old = first;
        QVERIFY(initAndWait(first.get()));
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            auto other = factory.createDevice(QStringLiteral("Other"));
            QVERIFY(other && other != first);
            first.reset();
        });
        QTimer::singleShot(100, &loop, [&loop] { loop.exit(42); });
        QCOMPARE(loop.exec(), 42); // a quit request would have ended the loop with 0
        QVERIFY(old.expired());
        QCOMPARE(made, 2);
    }

    void productTablesKnowNoTestTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("lower case") << QStringLiteral("tovrek");
        QTest::newRow("handler type") << QStringLiteral("GoldenSea");
        QTest::newRow("empty") << QString();
    }
    void productTablesKnowNoTestTypes()
    {
        QFETCH(QString, type);
        Locker locker;
        DeviceFactory factory(&locker);
        QVERIFY(!factory.createDevice(type));
        QVERIFY(!factory.currentDevice());
    }

    void lockerGenerations()
    {
        Locker locker;
        QSignalSpy raised(&locker, &Locker::exitRequested);
        const quint64 before = locker.generation();
        QVERIFY(!locker.isCancelled(before));
        locker.setExit(true);
        QVERIFY(locker.isExit());
        QVERIFY(locker.isCancelled(before));
        locker.setExit(false);
        QVERIFY(locker.isCancelled(before)); // a cleared flag does not revive it
        QVERIFY(!locker.isCancelled(locker.generation()));
        QCOMPARE(raised.count(), 1);
    }

    void timingsScaleKeepsEveryGap()
    {
        using namespace std::chrono;
        QCOMPARE(scaledDuration(microseconds(milliseconds(500)), 0.01), microseconds(5000));
        QCOMPARE(scaledDuration(milliseconds(6000), 0.0001), milliseconds(1)); // 0.6 ms is not 0
        QCOMPARE(scaledDuration(milliseconds(0), 0.5), milliseconds(0));
        QCOMPARE(CableUploadTimings{}.finalPause, microseconds(milliseconds(500)));
        QCOMPARE(CableUploadTimings{}.scaled(0.1).finalPause, microseconds(milliseconds(50)));
    }
};

QTEST_MAIN(TestDeviceFramework)
#include "tst_DeviceFramework.moc"
