// The interface cable kicked out and plugged back while the RDM page works with it:
// the real page controller, discovery, hub and workers over the simulated cable, its
// presence poll running, and the cable's state carried to the controller the way the
// page frame carries it (presence 1 / 0 -> the connection settings -> the controller).
// What the user must meet: the fixtures behind the cable leave the table instead of
// showing values they no longer give, nothing hangs, and once the cable is back the
// program finds it and its fixtures again on its own, on one fresh handle.
#include <QtTest>

#include <limits>
#include <memory>
#include <mutex>

#include "communication/Communication.h"
#include "communication/ConnectionSettings.h"
#include "communication/DfuModel.h"
#include "hub/RDM_Configuration.h"
#include "hub/RDM_Controller.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/records/ModifiedFixture.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/SetRDMParameter.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "QuietConnectionSettings.h"
#include "SimFixtureModels.h"
#include "SimRig.h"
#include "TestLog.h"

namespace tst_RDM_CableUnplugRoad {

constexpr qint64 kUids[] = {0x7FF4000000A1LL, 0x7FF4000000A2LL, 0x7FF4000000A3LL};
constexpr int kFixtures = 3;
constexpr int kWait = 60000;
// How the cable link failed before the hub goes.
enum CableFault { Pulled, TransfersFail, StaysBusy, AbsentFromTheStart, OpensRefused };

// One SET of that parameter to every fixture behind the cable.
SetRDMParameter toEveryFixture(quint16 pid, const QByteArray &data)
{
    SetRDMParameter request;
    request.pid = RDM_Pid::held(pid);
    request.length = quint8(data.size());
    for (int i = 0; i < data.size(); ++i)
        request.data[i] = quint8(data.at(i));
    for (qint64 uid : kUids)
        request.addTarget(uid, 0, USB_CABLE);
    return request;
}

struct Road
{
    SimRig rig{0, RDM_USB_Timings{1, 1}, CableTimings{50, 20}};
    std::unique_ptr<ConnectionSettings> settings = QuietConnectionSettings::make();
    QTemporaryDir appFolder; // no cable images shipped
    std::unique_ptr<DfuModel> dfu;
    std::unique_ptr<RDM_Controller> controller;
    QList<qint64> recorded; // UIDs whose records reached the hub, in order
    QList<QString> labels;  // the label of each of those records
    QList<qint64> removed;

    explicit Road(int closeWaitMs = RDM_ConfigurationTimings().closeWaitMs)
    {
        for (int i = 0; i < kFixtures; ++i) {
            std::lock_guard lock(rig.bus.mutex());
            SimFixtureModels::fullFeatured(rig.bus.add(kUids[i]), 0, i + 1);
        }
        RDM_ControllerTimings controllerTimings;
        controllerTimings.stopPauseMs = 1;
        controllerTimings.identifyOffWaitMs = 5000;
        controllerTimings.cableOpenRetryMs = 50;
        RDM_DiscoveryTimings discovery;
        discovery.firstCycleMs = 10;
        discovery.cableCycleMs = 200;
        RDM_ConfigurationTimings workers;
        workers.reader.retryIntervalMs = 100;
        workers.poller.pollIntervalMs = 600000;
        workers.poller.newFixtureWindowMs = 600000;
        workers.closeWaitMs = closeWaitMs;
        controller = std::make_unique<RDM_Controller>(rig.rdm.get(), nullptr, settings.get(), controllerTimings,
                                                      discovery, workers);
        DfuModel::Environment environment;
        environment.applicationFolder = appFolder.path();
        environment.presenceCheck = rig.cable->dfuProbe();
        dfu = std::make_unique<DfuModel>(environment);
        Communication *cable = rig.communication.get();
        dfu->setFirmwareVersionReader([cable] { return DfuModel::readCableVersion(*cable); });
        // The page frame: the cable's presence into the settings, the settings into
        // the controller; a cable found is asked for its firmware version.
        ConnectionSettings *s = settings.get();
        DfuModel *model = dfu.get();
        QObject::connect(cable, &Communication::deviceStatus, s, [s, model](int status) {
            if (status == 1) {
                s->set_USBSTS(true);
            } else if (status == 0) {
                s->set_USBSTS(false);
                model->getFWVersion();
            }
        });
        RDM_Controller *c = controller.get();
        QObject::connect(s, &ConnectionSettings::currentUSBSTSChanged, c,
                         [c, s] { c->update_USBConnectionState(!s->isUSB(), true); });
        QObject::connect(hub(), &RDM_Configuration::emitNewFixtureParameters, c,
                         [this](RDM_ConfigParameters record) {
                             recorded << record.devUID.value;
                             labels << record.label.value;
                         });
        QObject::connect(hub(), &RDM_Configuration::emitExistingFixtureRemoved, c,
                         [this](qlonglong uid, ushort) { removed << uid; });
    }
    ~Road()
    {
        controller.reset();
    }

    RDM_Configuration *hub() const { return controller->getRDMConfiguration(); }
    int shown() const { return hub()->getParameterVM()->orbanisCableDeviceDiscoveredCount(); }
    bool everyFixtureRecordedSince(int from) const
    {
        for (qint64 uid : kUids)
            if (!recorded.mid(from).contains(uid))
                return false;
        return true;
    }
    int opens() const
    {
        int n = 0;
        for (const SimulatedCable::Record &r : rig.cable->records())
            n += r.kind == SimulatedCable::Open && r.result == 0 ? 1 : 0;
        return n;
    }

    // The RDM page with its fixtures read.
    bool open()
    {
        controller->updateCurrentPage(Main_PageNames::RDM);
        return QTest::qWaitFor([this] { return controller->isUsbRdmStarted(); }, kWait)
               && QTest::qWaitFor([this] { return shown() == kFixtures && everyFixtureRecordedSince(0); }, kWait);
    }
};

class TestRDM_CableUnplugRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // Pulled for a while (the poll sees the cable gone) or pulled and put straight
    // back between two polls (the poll never sees it gone, but the handle held belongs
    // to the cable that went). Either way the fixtures leave the table, the program
    // opens the cable that is back once, and its fixtures return with fresh records.
    void pulledAndPutBack_data()
    {
        QTest::addColumn<bool>("betweenPolls");
        QTest::addColumn<bool>("otherCable");
        QTest::newRow("pulled for a while") << false << false;
        QTest::newRow("put back between two polls") << true << false;
        QTest::newRow("another cable, after a while") << false << true;
        QTest::newRow("another cable, between two polls") << true << true;
    }
    void pulledAndPutBack()
    {
        QFETCH(bool, betweenPolls);
        QFETCH(bool, otherCable);
        Road road;
        QVERIFY(road.open());
        QCOMPARE(road.dfu->dfuVersion(), QStringLiteral("102"));
        QThread *discoveryThread = road.controller->getDiscoveryThread()->workerThread();
        const int opensBefore = road.opens();
        const int recordedBefore = int(road.recorded.size());

        if (betweenPolls) {
            road.rig.cable->setPresent(false);
            if (otherCable)
                road.rig.cable->setIds(0x05FC, 0x0500, 0x0231);
            road.rig.cable->setPresent(true);
        } else {
            road.rig.cable->setPresent(false);
            QTRY_VERIFY_WITH_TIMEOUT(!road.controller->isUsbRdmStarted(), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(road.shown(), 0, kWait);
            for (qint64 uid : kUids)
                QVERIFY(road.removed.contains(uid));
            QVERIFY(!road.rig.communication->getDeviceInitStatus());
            // Renamed at the fixture while the cable is out: the table must not come
            // back with the label read before.
            {
                std::lock_guard lock(road.rig.bus.mutex());
                road.rig.bus.find(kUids[0])->device(0).label = QStringLiteral("Renamed");
            }
            if (otherCable)
                road.rig.cable->setIds(0x05FC, 0x0500, 0x0231);
            road.rig.cable->setPresent(true);
        }

        QTRY_VERIFY_WITH_TIMEOUT(road.everyFixtureRecordedSince(recordedBefore), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), kFixtures, kWait);
        QVERIFY(road.controller->isUsbRdmStarted());
        // The version shown is the one of the cable that is there.
        QTRY_COMPARE_WITH_TIMEOUT(road.dfu->dfuVersion(), otherCable ? QStringLiteral("231") : QStringLiteral("102"),
                                  kWait);
        if (!betweenPolls) {
            const int last = int(road.recorded.lastIndexOf(kUids[0]));
            QVERIFY(last >= recordedBefore);
            QCOMPARE(road.labels.at(last), QStringLiteral("Renamed"));
        }
        for (qint64 uid : kUids)
            QVERIFY(road.removed.contains(uid)); // gone from the table in between
        // One fresh open of the cable that is there, and its handle is the live one.
        QCOMPARE(road.opens(), opensBefore + 1);
        QVERIFY(!road.rig.cable->isOpenHandleStale());
        QVERIFY(road.rig.cable->rdmMode());
        // The same discovery thread goes on: no second one was started.
        QCOMPARE(road.controller->getDiscoveryThread()->workerThread(), discoveryThread);
        QVERIFY(discoveryThread->isRunning());
    }

    // Pulled while one change goes to three fixtures: each fixture's outcome is
    // reported once, as it happened. Applied only where the fixture holds the new
    // address; where the change or its answer did not arrive, not answered; none shown
    // as set that was not, and the change ends although the cable stays out.
    void pulledDuringAChange()
    {
        Road road;
        QVERIFY(road.open());
        QList<ModifiedFixture> outcomes;
        QObject::connect(road.hub()->parameterSetter(), &RDM_ParametersSet::sendModifiedFixture,
                         road.controller.get(), [&outcomes](ModifiedFixture m) { outcomes << m; });
        constexpr quint16 kAddress = 300;
        SetRDMParameter change;
        change.pid = RDM_Pid::held(RDM_Pid::DMX_START_ADDRESS);
        change.length = 2;
        change.data[0] = quint8(kAddress >> 8);
        change.data[1] = quint8(kAddress & 0xFF);
        for (qint64 uid : kUids)
            change.addTarget(uid, 0, USB_CABLE);
        road.rig.cable->setTransferLatencyUs(20000); // room to pull between two fixtures
        road.hub()->onSetRDMParameter(change);
        QTRY_VERIFY_WITH_TIMEOUT(!outcomes.isEmpty(), kWait);
        road.rig.cable->setPresent(false);
        QTRY_COMPARE_WITH_TIMEOUT(outcomes.size(), kFixtures, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!road.controller->isUsbRdmStarted(), kWait);

        int applied = 0;
        for (qint64 uid : kUids) {
            const auto it = std::find_if(outcomes.cbegin(), outcomes.cend(),
                                         [uid](const ModifiedFixture &m) { return m.devUID == uid; });
            QVERIFY(it != outcomes.cend());
            const QList<SetRDMParameter> cells = it->modifiedParameters.value(0);
            QCOMPARE(cells.size(), 1);
            bool holds = false;
            {
                std::lock_guard lock(road.rig.bus.mutex());
                holds = road.rig.bus.find(uid)->device(0).dmxAddress == kAddress;
            }
            // Shown as set only where the fixture holds the value; a fixture whose
            // answer the pull cut off may hold it and still be reported unanswered.
            const int nack = cells.first().nack;
            QVERIFY2(nack == 2 || (nack == 0 && holds), qPrintable(QStringLiteral("nack %1, holds %2").arg(nack).arg(holds)));
            applied += nack == 0 ? 1 : 0;
        }
        QVERIFY(applied >= 1);
        QTest::qWait(50);
        QCOMPARE(outcomes.size(), kFixtures); // one outcome each
    }

    // Pulled while the fixtures identify: the identify-off that the stop sends cannot
    // reach them, and the user is told which fixtures may be left flashing.
    void pulledWhileIdentifying()
    {
        Road road;
        QVERIFY(road.open());
        QSignalSpy notTaken(road.hub(), &RDM_Configuration::identifyNotTaken);
        SetRDMParameter select;
        select.pid = RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE);
        select.length = 1;
        select.data[0] = 1;
        for (qint64 uid : kUids)
            select.addTarget(uid, 0, USB_CABLE);
        road.hub()->onSetRDMParameter(select);
        road.controller->notifyFixtureIdentifyModeChange(true);
        auto identifying = [&road] {
            std::lock_guard lock(road.rig.bus.mutex());
            int n = 0;
            for (qint64 uid : kUids)
                n += road.rig.bus.find(uid)->device(0).identify ? 1 : 0;
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(identifying(), kFixtures, kWait);
        QCOMPARE(notTaken.size(), 0);

        road.rig.cable->setPresent(false);
        QTRY_VERIFY_WITH_TIMEOUT(!road.controller->isUsbRdmStarted(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!notTaken.isEmpty(), kWait);
        const QList<QVariant> report = notTaken.last();
        QCOMPARE(report.at(0).toBool(), false);
        // Named by UID, in whatever form the table writes it: its twelve hex digits.
        QStringList named;
        for (const QVariant &entry : report.at(2).toList())
            named << entry.toMap().value(QStringLiteral("uid")).toString().toLower().remove(QStringLiteral("0x")).remove(
                QRegularExpression(QStringLiteral("[^0-9a-f]")));
        for (qint64 uid : kUids)
            QVERIFY2(named.contains(QStringLiteral("%1").arg(uid, 12, 16, QLatin1Char('0'))), qPrintable(named.join(',')));
        QCOMPARE(identifying(), kFixtures); // nothing claims they stopped
    }

    // A cable that stays present but answers every exchange "busy": the fixtures it
    // no longer lets through leave the table within the check's bounded tries, nothing
    // is shown as read meanwhile, and once the cable answers again they come back.
    void cableStaysBusy()
    {
        Road road;
        QVERIFY(road.open());
        road.rig.cable->queueBusy(std::numeric_limits<int>::max());
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), 0, kWait);
        for (qint64 uid : kUids)
            QVERIFY(road.removed.contains(uid));
        const int recordedWhileBusy = int(road.recorded.size());
        QTest::qWait(500);
        QCOMPARE(int(road.recorded.size()), recordedWhileBusy);
        QVERIFY(road.controller->isUsbRdmStarted());

        road.rig.cable->queueBusy(0);
        QTRY_VERIFY_WITH_TIMEOUT(road.everyFixtureRecordedSince(recordedWhileBusy), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), kFixtures, kWait);
    }

    void hubGoesPromptlyAfterTheCableFailed_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("identify");
        QTest::addColumn<bool>("change");
        QTest::newRow("pulled, identify on") << int(Pulled) << true << false;
        QTest::newRow("pulled, change queued") << int(Pulled) << false << true;
        QTest::newRow("transfers fail, identify on") << int(TransfersFail) << true << false;
        QTest::newRow("transfers fail, change queued") << int(TransfersFail) << false << true;
        QTest::newRow("busy, identify on") << int(StaysBusy) << true << false;
        QTest::newRow("busy, change queued") << int(StaysBusy) << false << true;
        QTest::newRow("absent from the start") << int(AbsentFromTheStart) << false << false;
        QTest::newRow("opens refused") << int(OpensRefused) << false << false;
    }
    // The page is left (or the program closed) after the cable link failed, with
    // identify on or a change still queued: nothing can answer any more, so the hub's
    // close waits for the queued work, the identify-off and the leftovers end as soon
    // as the work has failed, never at their limit. The close wait is made far longer
    // than anything here may take: a wait that ran out would show as a close that
    // took that long, and it logs its warning.
    void hubGoesPromptlyAfterTheCableFailed()
    {
        QFETCH(int, fault);
        QFETCH(bool, identify);
        QFETCH(bool, change);
        constexpr int kCloseWaitMs = 300000;
        QVERIFY(!TestLog::start().isEmpty());
        Road road(kCloseWaitMs);
        if (fault == AbsentFromTheStart || fault == OpensRefused) {
            QSignalSpy presence(road.rig.communication.get(), &Communication::deviceStatus);
            if (fault == AbsentFromTheStart)
                road.rig.cable->setPresent(false);
            else
                road.rig.cable->failOpens(std::numeric_limits<int>::max());
            road.controller->updateCurrentPage(Main_PageNames::RDM);
            QTRY_VERIFY_WITH_TIMEOUT(!presence.isEmpty(), kWait);
            if (fault == OpensRefused)
                QTRY_VERIFY_WITH_TIMEOUT(road.rig.cable->records().size() > 1, kWait);
            QVERIFY(!road.controller->isUsbRdmStarted());
        } else {
            QVERIFY(road.open());
        }
        if (fault == TransfersFail)
            road.rig.cable->failTransfers(-1);
        else if (fault == StaysBusy)
            road.rig.cable->queueBusy(std::numeric_limits<int>::max());
        if (identify) {
            road.hub()->onSetRDMParameter(toEveryFixture(RDM_Pid::IDENTIFY_DEVICE, QByteArray(1, char(1))));
            road.controller->notifyFixtureIdentifyModeChange(true);
        }
        if (fault == Pulled) {
            road.rig.cable->setPresent(false);
            QTRY_VERIFY_WITH_TIMEOUT(!road.controller->isUsbRdmStarted(), kWait);
        }
        if (change)
            road.hub()->onSetRDMParameter(toEveryFixture(RDM_Pid::DMX_START_ADDRESS, QByteArray("\x00\x07", 2)));

        const qint64 mark = TestLog::mark();
        QElapsedTimer closing;
        closing.start();
        road.controller.reset();
        const qint64 took = closing.elapsed();
        const QByteArray log = TestLog::since(mark);
        QVERIFY2(took < kCloseWaitMs, qPrintable(QStringLiteral("the close took %1 ms").arg(took)));
        QVERIFY2(!log.contains("not finished in time"), log.right(3000).constData());
        QVERIFY2(!log.contains("identify off not confirmed"), log.right(3000).constData());
    }

    // Pulled and put back many times in quick succession: some changes fall between two
    // polls, some while the program still stops or starts RDM on the cable, some while
    // the fixtures are being read. Once it stays in, the program ends on one live
    // handle with RDM on, and every fixture is read afresh from the cable that is there.
    void rapidReplugs()
    {
        Road road;
        QVERIFY(road.open());
        QRandomGenerator random(73);
        int recordedAtLastPull = 0;
        for (int i = 0; i < 24; ++i) {
            const bool present = i % 2 == 1;
            if (!present)
                recordedAtLastPull = int(road.recorded.size());
            road.rig.cable->setPresent(present);
            QTest::qWait(int(random.bounded(150)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(road.everyFixtureRecordedSince(recordedAtLastPull), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), kFixtures, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(road.controller->isUsbRdmStarted(), kWait);
        QVERIFY(road.rig.cable->isOpen());
        QVERIFY(!road.rig.cable->isOpenHandleStale());
        QVERIFY(road.rig.cable->rdmMode());
        QVERIFY(road.rig.communication->getDeviceInitStatus());
        QTRY_COMPARE_WITH_TIMEOUT(road.dfu->dfuVersion(), QStringLiteral("102"), kWait);
    }

    // The cable stays in, but one read of its firmware version fails (the page frame
    // asks for it each time the cable is reported; a cable slow to answer lets it time
    // out). The failed read lets go of the handle the RDM page works on: the page must
    // not go on with a link that can never answer again. The fixtures leave the table
    // and, once the cable answers again, come back on one fresh open, with the version
    // of the cable shown again.
    void versionReadFailsWhileThePageWorks()
    {
        Road road;
        QVERIFY(road.open());
        const int opensBefore = road.opens();
        const int recordedBefore = int(road.recorded.size());
        road.rig.cable->setDescriptorFails(true);
        road.dfu->getFWVersion(); // as the page frame does when the cable is reported
        QVERIFY(!road.rig.cable->isOpen());
        QCOMPARE(road.dfu->dfuVersion(), QString()); // no version claimed for it
        road.rig.cable->setDescriptorFails(false);

        QTRY_VERIFY_WITH_TIMEOUT(road.everyFixtureRecordedSince(recordedBefore), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), kFixtures, kWait);
        for (qint64 uid : kUids)
            QVERIFY(road.removed.contains(uid)); // gone from the table in between
        QVERIFY(road.controller->isUsbRdmStarted());
        QVERIFY(road.rig.cable->isOpen());
        QVERIFY(road.rig.cable->rdmMode());
        QCOMPARE(road.opens(), opensBefore + 1);
        QTRY_COMPARE_WITH_TIMEOUT(road.dfu->dfuVersion(), QStringLiteral("102"), kWait);
    }

    // Put back, but the first opens are refused (the system has not yet given the
    // program its rights to the new device): the presence poll reports the cable only
    // once, so the program tries the open again by itself, and the fixtures come back.
    void firstOpensRefusedAfterPutBack()
    {
        Road road;
        QVERIFY(road.open());
        road.rig.cable->setPresent(false);
        QTRY_VERIFY_WITH_TIMEOUT(!road.controller->isUsbRdmStarted(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), 0, kWait);
        const int recordedBefore = int(road.recorded.size());
        road.rig.cable->failOpens(3);
        road.rig.cable->setPresent(true);
        QTRY_VERIFY_WITH_TIMEOUT(road.controller->isUsbRdmStarted(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(road.everyFixtureRecordedSince(recordedBefore), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), kFixtures, kWait);
    }
};

} // namespace tst_RDM_CableUnplugRoad

using tst_RDM_CableUnplugRoad::TestRDM_CableUnplugRoad;
QTEST_MAIN(TestRDM_CableUnplugRoad)
#include "tst_RDM_CableUnplugRoad.moc"
