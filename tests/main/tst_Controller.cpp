#include <QtTest>

#include "main/Controller.h"

class TestController : public QObject
{
    Q_OBJECT
private slots:
    void singletonFromTwoThreadsIsOne()
    {
        Controller *fromWorker = nullptr;
        QThread *worker = QThread::create([&fromWorker] { fromWorker = Controller::getInstance(); });
        Controller *fromHere = Controller::getInstance();
        worker->start();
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
        controller->setEraseTime(QStringLiteral("0"));
    }

    void authenticateNotifiesOnlyOnChange()
    {
        Controller *controller = Controller::getInstance();
        QSignalSpy spy(controller, &Controller::authenticateChanged);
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
        QCOMPARE(device.count(), 2);
        QCOMPARE(device.at(0).at(0).toInt(), 1);
        QCOMPARE(device.at(1).at(0).toInt(), 0);
        QCOMPARE(dfu.count(), 1);
        QCOMPARE(dfu.at(0).at(0).toInt(), 10);
    }
};

QTEST_MAIN(TestController)
#include "tst_Controller.moc"
