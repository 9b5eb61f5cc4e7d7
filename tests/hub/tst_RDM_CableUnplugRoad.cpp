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
#include <vector>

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
#include "rdm/table/RDM_Table_Parameters.h"
#include "standalone/RDM_SelectTableModel.h"
#include "templates/RDM_AutoIncrement.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/SettingsTemplateFile.h"
#include "utility/DocumentsFolder.h"
#include "QuietConnectionSettings.h"
#include "SimFixtureModels.h"
#include "SimRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"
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

struct PatchEntry
{
    const char *name;
    const char *value;
    bool autoIncrement = false;
};

// A template of the simulated fixtures' model with these "Patch" entries, stored under
// `name`; by default it sets fixture ID 42, start address 100 and moves each fixture's
// IP address into 10.x.y.z (a clear, a read-back, a move).
QString writeTemplate(const QString &model, const QString &name = QStringLiteral("Pull"),
                      const QList<PatchEntry> &entries = {{"Fixture ID", "42"},
                                                          {"DMX Start Address", "100"},
                                                          {"IP Address Mode", "1"}})
{
    QJsonObject doc = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), model, {}, 0, false);
    QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
    for (const PatchEntry &e : entries) {
        QJsonObject p = patch.value(QLatin1String(e.name)).toObject();
        p.insert(QStringLiteral("Apply"), true);
        p.insert(QStringLiteral("Support"), true);
        p.insert(QStringLiteral("Value"), QLatin1String(e.value));
        p.insert(QStringLiteral("Auto Increment Enable"), e.autoIncrement);
        patch.insert(QLatin1String(e.name), p);
    }
    doc.insert(QStringLiteral("Patch"), patch);
    const QString file = SettingsTemplateFile::storedFileName(QStringLiteral("Tovrek"), model, name);
    return SettingsTemplateFile::write(DocumentsFolder::path() + QLatin1Char('/') + file, doc) ? file : QString();
}

// One template run through the hub on every fixture of the template table, with what
// it reported: its result, the run's own report and the change records it sent.
struct TemplateRun
{
    bool finished = false;
    bool result = false;
    std::mutex lock;
    TemplateApplyReport report;  // taken when the run reports its end
    QList<ModifiedFixture> records;

    bool start(Road &road, const QString &file)
    {
        RDM_FixtureTemplateModel *table = road.hub()->templateTableModel();
        if (!QTest::qWaitFor([&] { return table->rowCount() == kFixtures; }, kWait))
            return false;
        for (int r = 0; r < kFixtures; ++r)
            table->valueChanged(r, 0, true);
        table->storeFixtureUID();
        QObject::connect(road.hub(), &RDM_Configuration::settingTemplateDone, road.controller.get(),
                         [this](bool ok) {
                             finished = true;
                             result = ok;
                         });
        if (!road.hub()->applySettingsTemplate(table->getFixtureModelName(0), file))
            return false;
        RDM_TemplateApply *run = road.hub()->templateRun();
        // The report as it stands when the run says it ended (the hub drops the run then).
        QObject::connect(
            run, &RDM_TemplateApply::sendSettingsTemplateCompleted, run,
            [this, run](bool) {
                std::lock_guard guard(lock);
                report = run->report();
            },
            Qt::DirectConnection);
        QObject::connect(run, &RDM_TemplateApply::sendModifiedFixture, road.controller.get(),
                         [this](ModifiedFixture m) { records << m; });
        return true;
    }
};

class TestRDM_CableUnplugRoad : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        // Template files go to the documents folder of a home of this test's own.
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
    }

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

    // The cable pulled at some point of a template run: before the first fixture got
    // anything, between two fixtures, while a fixture's entry takes several exchanges
    // (its address cleared, the change applied), during the address read-back, or once a
    // fixture took a SET whose answer went with the cable. The run ends; a fixture that
    // did not take every entry, or whose answer was lost, is named as failed, once, and
    // never shown as applied, and what the user reads names the cable's disconnection
    // for it, once; one that did not answer while the cable was in is named for that
    // alone. The change records claim only values the fixtures hold; and once the cable
    // is back, the same template reaches every fixture.
    void templateRunPulled_data()
    {
        QTest::addColumn<quint16>("pid");      // the request the pull happens at; 0: any
        QTest::addColumn<quint8>("command");
        QTest::addColumn<int>("fixture");      // to this fixture
        QTest::addColumn<int>("point");        // SimulatedCable::PullPoint
        QTest::addColumn<QList<int>>("applied"); // fixtures that took everything before
        QTest::addColumn<int>("silent");       // a fixture that leaves Fixture ID unanswered; -1: none
        using PP = SimulatedCable::PullPoint;
        const quint8 set = SimRdm::SET_COMMAND;
        const quint8 get = SimRdm::GET_COMMAND;
        QTest::newRow("before the first fixture") << quint16(0) << set << 0 << int(PP::BeforeLine) << QList<int>{} << -1;
        QTest::newRow("between two fixtures")
            << quint16(RDM_Pid::FIXTURE_ID) << set << 1 << int(PP::BeforeLine) << QList<int>{} << -1;
        QTest::newRow("answer of a taken SET lost")
            << quint16(RDM_Pid::DMX_START_ADDRESS) << set << 1 << int(PP::AfterFixture) << QList<int>{} << -1;
        QTest::newRow("within a fixture's address step")
            << quint16(RDM_Pid::INTERFACE_APPLY_CONFIGURATION) << set << 0 << int(PP::BeforeLine) << QList<int>{} << -1;
        QTest::newRow("address cleared, answer lost")
            << quint16(RDM_Pid::IPV4_STATIC_ADDRESS) << set << 0 << int(PP::AfterFixture) << QList<int>{} << -1;
        QTest::newRow("during the address read-back")
            << quint16(RDM_Pid::IPV4_CURRENT_ADDRESS) << get << 1 << int(PP::BeforeLine) << QList<int>{0} << -1;
        QTest::newRow("after a fixture silent with the cable in")
            << quint16(RDM_Pid::IPV4_CURRENT_ADDRESS) << get << 2 << int(PP::BeforeLine) << QList<int>{1} << 0;
    }
    void templateRunPulled()
    {
        QFETCH(quint16, pid);
        QFETCH(quint8, command);
        QFETCH(int, fixture);
        QFETCH(int, point);
        QFETCH(QList<int>, applied);
        QFETCH(int, silent);
        Road road;
        QVERIFY(road.open());
        const QString file = writeTemplate(road.hub()->templateTableModel()->getFixtureModelName(0));
        QVERIFY(!file.isEmpty());
        if (silent >= 0) {
            std::lock_guard lock(road.rig.bus.mutex());
            road.rig.bus.find(kUids[silent])->addFault(SimFault{SimFault::Silent, RDM_Pid::FIXTURE_ID, 0, 0});
        }
        const qint64 target = kUids[fixture];
        road.rig.cable->pullAt(
            [pid, command, target](const QByteArray &frame) {
                const std::optional<SimRdm::Request> q = SimRdm::Request::parse(frame);
                return q && (pid == 0 || q->pid == pid) && q->commandClass == command && q->destination == target;
            },
            SimulatedCable::PullPoint(point));
        TemplateRun run;
        QVERIFY(run.start(road, file));
        QTRY_VERIFY_WITH_TIMEOUT(run.finished, kWait);
        QVERIFY(road.rig.cable->pulled());
        QVERIFY(!run.result);
        QVERIFY2(road.hub()->settingsTemplateProgressMsg().startsWith(QStringLiteral("Failed To Apply Settings Template To ")),
                 qPrintable(road.hub()->settingsTemplateProgressMsg()));

        std::lock_guard guard(run.lock);
        QCOMPARE(run.report.fixtureCount(), kFixtures);
        const QString told = road.hub()->settingsTemplateProgressMsg();
        const QString cable = TemplateApplyReport::cableDisconnectedText();
        for (int i = 0; i < kFixtures; ++i) {
            const qint64 uid = kUids[i];
            SimSubDevice held;
            {
                std::lock_guard lock(road.rig.bus.mutex());
                held = road.rig.bus.find(uid)->device(0);
            }
            const bool holdsAll = held.values.value(RDM_Pid::FIXTURE_ID) == QByteArray("\x00\x2a", 2)
                                  && held.dmxAddress == 100
                                  && held.values.value(RDM_Pid::IPV4_STATIC_ADDRESS).left(1) == QByteArray(1, 10);
            const TemplateApplyReport::Outcome outcome = run.report.outcomeOf(uid, 0);
            const QString why = QStringLiteral("%1: outcome %2, holds all %3; %4")
                                    .arg(TemplateApplyReport::fixtureText(uid, 0))
                                    .arg(int(outcome))
                                    .arg(holdsAll)
                                    .arg(run.report.failureText());
            const QString named = TemplateApplyReport::fixtureText(uid, 0) + QStringLiteral(": ");
            if (applied.contains(i)) {
                // Done before the pull: reported as done.
                QVERIFY2(outcome == TemplateApplyReport::Outcome::Applied && holdsAll, qPrintable(why));
                QVERIFY(!told.contains(TemplateApplyReport::fixtureText(uid, 0)));
            } else if (i == silent) {
                // Silent while the cable was in: that, and no cable.
                QVERIFY2(told.contains(named + QStringLiteral("no answer to Fixture ID;")), qPrintable(told));
                QCOMPARE(told.count(TemplateApplyReport::fixtureText(uid, 0)), 1);
            } else {
                // Not done, or not known to be done: never reported as done, and named
                // once, the cable's disconnection with it.
                QVERIFY2(outcome != TemplateApplyReport::Outcome::Applied, qPrintable(why));
                QCOMPARE(told.count(TemplateApplyReport::fixtureText(uid, 0)), 1);
                QVERIFY2(told.contains(named + cable + QStringLiteral(", ")), qPrintable(told));
            }
            // A change record shows only what the fixture holds.
            for (const ModifiedFixture &m : std::as_const(run.records)) {
                if (m.devUID != uid)
                    continue;
                for (const SetRDMParameter &c : m.modifiedParameters.value(0)) {
                    if (c.nack != 0)
                        continue;
                    const QByteArray value(reinterpret_cast<const char *>(c.data.data()), c.length);
                    if (c.pid == RDM_Pid::held(RDM_Pid::FIXTURE_ID))
                        QCOMPARE(value, held.values.value(RDM_Pid::FIXTURE_ID));
                    if (c.pid == RDM_Pid::held(RDM_Pid::DMX_START_ADDRESS))
                        QCOMPARE(value, QByteArray(1, char(held.dmxAddress >> 8)) + char(held.dmxAddress & 0xFF));
                }
            }
        }
        // One cable, pulled once: named once for each fixture it cut short.
        QCOMPARE(int(told.count(cable)), kFixtures - int(applied.size()) - (silent >= 0 ? 1 : 0));
        // Back in: the fixtures return and the same template reaches each of them.
        QTRY_VERIFY_WITH_TIMEOUT(!road.controller->isUsbRdmStarted(), kWait);
        if (silent >= 0) {
            std::lock_guard lock(road.rig.bus.mutex());
            road.rig.bus.find(kUids[silent])->clearFaults();
        }
        road.rig.cable->setPresent(true);
        QTRY_VERIFY_WITH_TIMEOUT(road.controller->isUsbRdmStarted(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), kFixtures, kWait);
        TemplateRun again;
        QVERIFY(again.start(road, file));
        QTRY_VERIFY_WITH_TIMEOUT(again.finished, kWait);
        QVERIFY2(again.result, qPrintable(road.hub()->settingsTemplateProgressMsg()));
        std::lock_guard lock(road.rig.bus.mutex());
        for (qint64 uid : kUids) {
            QCOMPARE(road.rig.bus.find(uid)->device(0).dmxAddress, quint16(100));
            QCOMPARE(road.rig.bus.find(uid)->device(0).values.value(RDM_Pid::IPV4_STATIC_ADDRESS).left(1),
                     QByteArray(1, 10));
        }
    }

    // The cable pulled while the auto-increment page writes a row into the lit fixture:
    // before the row's first value reaches it, once it took a value whose answer went
    // with the cable, or between two of the row's values. The write ends, the row is
    // not done and says which fixture failed, no bar claims a value the fixture does
    // not hold, and the page takes clicks again. Once the cable is back and the fixture
    // with it, a click on the row writes it.
    void autoIncrementWritePulled_data()
    {
        QTest::addColumn<quint16>("pid"); // the SET the pull happens at
        QTest::addColumn<int>("point");   // SimulatedCable::PullPoint
        QTest::addColumn<QStringList>("notTaken"); // the entries the row names as not taken
        using PP = SimulatedCable::PullPoint;
        const QStringList both{QStringLiteral("DMX Start Address"), QStringLiteral("Fixture ID")};
        QTest::newRow("before the row reaches the fixture")
            << quint16(RDM_Pid::DMX_START_ADDRESS) << int(PP::BeforeLine) << both;
        QTest::newRow("answer of a taken value lost")
            << quint16(RDM_Pid::DMX_START_ADDRESS) << int(PP::AfterFixture) << both;
        QTest::newRow("between two of the row's values")
            << quint16(RDM_Pid::FIXTURE_ID) << int(PP::BeforeLine) << QStringList{QStringLiteral("Fixture ID")};
    }
    void autoIncrementWritePulled()
    {
        QFETCH(quint16, pid);
        QFETCH(int, point);
        QFETCH(QStringList, notTaken);
        using C = RDM_Table_Parameters;
        Road road;
        QVERIFY(road.open());
        const QString file = writeTemplate(road.hub()->templateTableModel()->getFixtureModelName(0), QStringLiteral("Rows"),
                                           {{"DMX Start Address", "201", true}, {"Fixture ID", "300", true}});
        QVERIFY(!file.isEmpty());
        QSignalSpy opened(road.hub(), &RDM_Configuration::openAICPage);
        TemplateRun run;
        QVERIFY(run.start(road, file));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, kWait);
        RDM_AutoIncrement *page = road.hub()->autoIncrTableModel();
        QVERIFY(page);
        page->visibilityChange(true);
        RDM_TemplateApply *applier = road.hub()->templateRun();
        QVERIFY(applier);
        const int fixture = page->getLastRowIndex();
        QVERIFY(fixture >= 0 && fixture < applier->fixtures().size());
        const qint64 target = applier->fixtures()[fixture].uid;
        const QString named = TemplateApplyReport::fixtureText(target, 0);
        road.rig.cable->pullAt(
            [pid, target](const QByteArray &frame) {
                const std::optional<SimRdm::Request> q = SimRdm::Request::parse(frame);
                return q && q->pid == pid && q->commandClass == SimRdm::SET_COMMAND && q->destination == target;
            },
            SimulatedCable::PullPoint(point));
        QSignalSpy refused(page, &RDM_AutoIncrement::writeRefused);

        page->clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!page->updateStatus(), kWait);
        QVERIFY(road.rig.cable->pulled());
        QVERIFY(!applier->autoIncrementRows()[0].done);
        QVERIFY(!applier->fixtures()[fixture].done);
        QVERIFY(!page->data(page->index(0, C::AINC_DONE_ID), RDM_AutoIncrement::ParameterValueRole).toBool());
        QCOMPARE(refused.size(), 1);
        const QString told = refused[0][0].toString();
        // Unanswered, or left during it when the leave is heard first: never refused, and
        // said to be the cable's doing, once.
        const QString failure = page->data(page->index(0, C::AINC_DONE_ID), RDM_AutoIncrement::WriteFailureRole).toString();
        QCOMPARE(told, QStringLiteral("Row 1 not written: ") + failure);
        const QString cable = TemplateApplyReport::cableDisconnectedText();
        QVERIFY2(failure.startsWith(named + QStringLiteral(": ") + cable + QStringLiteral(", "))
                     && !failure.contains(QStringLiteral("refused")),
                 qPrintable(failure));
        QCOMPARE(failure.count(cable), 1);
        for (const char *entry : {"DMX Start Address", "Fixture ID"})
            QVERIFY2(failure.contains(QLatin1String(entry)) == notTaken.contains(QLatin1String(entry)),
                     qPrintable(failure));
        quint16 heldAddress = 0;
        {
            std::lock_guard lock(road.rig.bus.mutex());
            heldAddress = road.rig.bus.find(target)->device(0).dmxAddress;
        }
        // A full bar only for an address the fixture holds.
        if (page->data(page->index(0, C::AINC_START_ADDRESS_ID), RDM_AutoIncrement::ProgressValueRole).toInt() == 100)
            QCOMPARE(heldAddress, quint16(201));
        QVERIFY(!road.hub()->settingsTemplateRunning());

        // Back in: the fixture returns, and the same row goes into it.
        QTRY_VERIFY_WITH_TIMEOUT(!road.controller->isUsbRdmStarted(), kWait);
        road.rig.cable->setPresent(true);
        QTRY_VERIFY_WITH_TIMEOUT(road.controller->isUsbRdmStarted(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(road.shown(), kFixtures, kWait);
        QCOMPARE(road.hub()->autoIncrTableModel(), page);
        QCOMPARE(page->getLastRowIndex(), fixture);
        page->clickedOnCell(0);
        QTRY_VERIFY_WITH_TIMEOUT(!page->updateStatus(), kWait);
        QVERIFY2(applier->autoIncrementRows()[0].done, qPrintable(page->lastRefusal()));
        QCOMPARE(refused.size(), 1);
        std::lock_guard lock(road.rig.bus.mutex());
        QCOMPARE(road.rig.bus.find(target)->device(0).dmxAddress, quint16(201));
        QCOMPARE(road.rig.bus.find(target)->device(0).values.value(RDM_Pid::FIXTURE_ID), QByteArray("\x01\x2c", 2));
    }

    // The cable pulled as the stand-alone page's erase starts on the first of the ticked
    // fixtures (at its first request): the erase ends, none is told as erased, and each fixture it could not
    // erase is named in each of its sentences once, with the cable's disconnection as why.
    void eraseCablePulled()
    {
        Road road;
        std::vector<std::unique_ptr<SimStandAloneModel>> scenes;
        {
            std::lock_guard lock(road.rig.bus.mutex());
            for (qint64 uid : kUids)
                scenes.push_back(std::make_unique<SimStandAloneModel>(*road.rig.bus.find(uid), 5, 3));
        }
        QVERIFY(road.open());
        RDM_SelectTableModel *table = road.hub()->selectTableModel();
        QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), kFixtures, kWait);
        for (int row = 0; row < kFixtures; ++row)
            table->valueChanged(row, 0, true);
        QVERIFY(StandAloneEditorFixtures::settleLanes(*table, kWait));
        road.rig.cable->pullAt(
            [](const QByteArray &frame) {
                const std::optional<SimRdm::Request> q = SimRdm::Request::parse(frame);
                return q && q->pid == RDM_Pid::PRESET_PLAYBACK_LIMIT && q->commandClass == SimRdm::SET_COMMAND;
            },
            SimulatedCable::PullPoint::BeforeLine);
        QSignalSpy messages(table, &RDM_SelectTableModel::emitSceneDeleteMessage);
        QSignalSpy deleted(table, &RDM_SelectTableModel::emitSceneDeleted);
        QSignalSpy failed(table, &RDM_SelectTableModel::emitCreateEditFailedMessage);
        table->eraseFixture(0);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty() && messages.last().at(0).toString() == QStringLiteral(" Completed "),
                                 kWait);
        QVERIFY(road.rig.cable->pulled());
        QCOMPARE(deleted.size(), 0);
        QCOMPARE(failed.size(), 1);
        const QString told = failed.first().first().toString();
        QVERIFY2(told.startsWith(QStringLiteral("Scene(s) could not be erased in fixture(s) ")), qPrintable(told));
        for (qint64 uid : kUids) {
            const QString named = QStringLiteral("(%1)").arg(QString::number(uid, 16));
            QVERIFY2(told.contains(named), qPrintable(told));
            QCOMPARE(told.count(named), told.count(named + QStringLiteral(" (the Orbanis Cable was disconnected)")));
            for (const QString &sentence : told.split(QStringLiteral(". ")))
                QVERIFY2(sentence.count(named) <= 1, qPrintable(told));
        }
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
