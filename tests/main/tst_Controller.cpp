/*
 * Checks how Controller passes state on to its listeners and how it shuts down while an upload
 * runs. Up to the status test, the slots work on the one instance from getInstance(), so a value
 * set in one slot is still there in the next, and their order matters. They attach a QSignalSpy,
 * call a setter or sender, then compare the number of signals and their arguments. The last slot
 * builds a Controller of its own over a simulated cable and deletes it mid-upload.
 */
#include <QtTest>

#include "SimTestBootloader.h"
#include "SimulatedCable.h"
#include "TestFamilyDevice.h"
#include "communication/Communication.h"
#include "firmware/device/BaseDevice.h"
#include "firmware/device/CableDevice.h"
#include "firmware/device/CableDevicePrivate.h"
#include "firmware/device/Locker.h"
#include "main/Controller.h"

class TestController : public QObject
{
    Q_OBJECT
private slots:
    void singletonFromTwoThreadsIsOne()
    {
        Controller *fromWorker = nullptr;
        QThread *worker = QThread::create([&fromWorker] { fromWorker = Controller::getInstance(); });
        // This call completes before the worker starts, so the worker asks for an instance that
        // already exists.
        Controller *fromHere = Controller::getInstance();
        worker->start();
        // Joining the worker also makes its write to fromWorker visible to this thread.
        QVERIFY(worker->wait(5000));
        delete worker;
        QCOMPARE(fromWorker, fromHere);
    }

    void timesStartAtZeroAndEqualValuesAreSilent()
    {
        Controller *controller = Controller::getInstance();
        QCOMPARE(controller->eraseTime(), QStringLiteral("0"));
        QCOMPARE(controller->fractionTime(), QStringLiteral("0"));
        QCOMPARE(controller->installationTime(), QStringLiteral("0"));
        QSignalSpy erase(controller, &Controller::eraseTimeChanged);
        controller->setEraseTime(QStringLiteral("0"));
        QCOMPARE(erase.count(), 0);
        controller->setEraseTime(QStringLiteral("12"));
        QCOMPARE(erase.count(), 1);
        // Puts the shared instance back to its starting value for whatever runs later.
        controller->setEraseTime(QStringLiteral("0"));
    }

    void authenticateNotifiesOnlyOnChange()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy spy(controller, &Controller::authenticateChanged);
        // The count of 1 needs the shared instance to be false here: the first call changes it,
        // the second finds it equal.
        controller->setAuthenticate(true);
        controller->setAuthenticate(true);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QVERIFY(controller->authenticate());
    }

    void updateFWEnableAlwaysNotifies()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy spy(controller, &Controller::updateFWEnableChanged);
        controller->setUpdateFWEnable(false);
        controller->setUpdateFWEnable(false);
        // Unlike the setters above, two equal calls give two signals.
        QCOMPARE(spy.count(), 2);
    }

    void cableStatesReachQmlUnchanged()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy device(controller, &Controller::deviceStatus);
        QSignalSpy dfu(controller, &Controller::dfuStatus);
        controller->sendStatus(1);
        controller->sendStatus(0);
        controller->sendDFUStatus(10);
        // Read without running the event loop, so the signals must be emitted before the send
        // calls return.
        QCOMPARE(device.count(), 2);
        QCOMPARE(device.at(0).at(0).toInt(), 1);
        QCOMPARE(device.at(1).at(0).toInt(), 0);
        QCOMPARE(dfu.count(), 1);
        QCOMPARE(dfu.at(0).at(0).toInt(), 10);
    }

    // The controller going while a worker is in the middle of an upload: the stop
    // flag ends the upload, the device's worker is joined before the Locker it
    // reads goes, and nothing is sent afterwards.
    void destroyedMidUploadJoinsTheWorker()
    {
        auto usb = std::make_unique<SimulatedCable>();
        SimulatedCable *cable = usb.get();
        Communication comm(std::move(usb), CableTimings{600000, 600000});
        SimTestBootloader boot;
        cable->attachBootloader(&boot);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("fw.bin"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(16 * 2000, 'u'));
        f.close();

        auto *controller = new Controller({{QStringLiteral("TestFamily"), [&comm](Locker *locker) {
                                                return std::make_shared<TestFamilyDevice>(locker, &comm);
                                            }}});
        // A weak pointer, so that the test does not keep the device alive and expired() can show
        // that the controller let it go.
        std::weak_ptr<BaseDevice> device = controller->deviceFactory()->createDevice(QStringLiteral("TestFamily"));
        QVERIFY(!device.expired());
        auto *cableDevice = static_cast<CableDevice *>(device.lock().get());
        // QPointer becomes null when the thread object is destroyed, which is checked after the
        // delete.
        QPointer<QThread> thread = cableDevice->worker()->workerThread();
        {
            QSignalSpy ready(cableDevice, &BaseDevice::initCompleted);
            cableDevice->init();
            // init() may signal before it returns, and wait() sees only later emissions, so the
            // count is checked first.
            QVERIFY(ready.count() > 0 || ready.wait(10000));
        }
        cableDevice->setFirmwareFiles({file});
        cableDevice->writeData();
        QTRY_VERIFY_WITH_TIMEOUT(boot.unitsReceived() >= 3, 10000);

        delete controller;
        QVERIFY(device.expired());
        QVERIFY(!thread);
        const int sent = cable->bulkTransfers();
        QTest::qWait(30);
        QCOMPARE(cable->bulkTransfers(), sent);
        // An empty list shows that the delete interrupted the upload rather than following its
        // normal end.
        QVERIFY(boot.completeFiles().isEmpty());
        // boot is declared after comm and so is destroyed first; detaching it keeps the cable from
        // holding a dangling pointer.
        cable->attachBootloader(nullptr);
    }
};

QTEST_MAIN(TestController)
#include "tst_Controller.moc"
