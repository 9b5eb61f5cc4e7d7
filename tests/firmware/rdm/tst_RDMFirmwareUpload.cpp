#include <QtTest>

#include <QMutex>
#include <QThread>

#include <memory>

#include "firmware/rdm/RDMController.h"
#include "firmware/rdm/RDMFirmwareUpload.h"
#include "firmware/rdm/RDM_FirmwareParameters.h"
#include "DialogLog.h"
#include "SimFirmwareTarget.h"
#include "SimRig.h"

namespace {
constexpr uint16_t kModel = 0x0101;
constexpr uint16_t kBootModel = 0xB101;
constexpr uint32_t kOldVersion = 0x01000000;
constexpr uint32_t kNewVersion = 0x02010700;

// The probes of the search as the cable saw them: (lower, upper) per DISC_UNIQUE_BRANCH.
QList<QPair<qint64, qint64>> probes(const SimulatedCable &cable)
{
    QList<QPair<qint64, qint64>> out;
    for (const SimulatedCable::Record &r : cable.records()) {
        if (r.kind != SimulatedCable::Control || r.requestType != 0x40 || r.request != 0x1C || r.value != 9)
            continue;
        const QByteArray d = r.data;
        qint64 lo = 0, hi = 0;
        for (int i = 0; i < 6; ++i) {
            lo = lo << 8 | uint8_t(d[23 + i]);
            hi = hi << 8 | uint8_t(d[29 + i]);
        }
        out.append({lo, hi});
    }
    return out;
}


// A cable rig with fixtures of the maker at the given UIDs, each a firmware target.
struct UploadRig
{
    explicit UploadRig(const QList<qint64> &uids, SimFirmwareTarget::Config config = {})
        : rig(0)
    {
        rig.bus.setCollisionModel(SimRdm::CollisionModel::Garble);
        for (qint64 uid : uids) {
            SimRdmResponder &r = rig.bus.add(uid);
            auto target = std::make_unique<SimFirmwareTarget>(r, config);
            target->setNewVersion(kNewVersion);
            targets.push_back(std::move(target));
        }
        info.deviceModelIDs = {kModel};
        info.bootLoaderDeviceModelIDs = {kBootModel};
        info.fixtureName = QStringLiteral("Spot");
        info.version = {2, 1, 7, 0};
        info.firmwareData = SimFirmwareTarget::imageOf(1001);
    }

    void makeController(RDM_FirmwareUploadTimings timings = RDM_FirmwareUploadTimings::fast())
    {
        QVERIFY(rig.start());
        controller = std::make_unique<RDMController>(rig.rdm.get(), false, nullptr, timings);
        controller->setDiscoveryRefresh([this] { refreshes.fetch_add(1); });
        QObject::connect(controller.get(), &RDMController::sendDialogMessageToTovrekRDM, controller.get(),
                         [this](QString t, QString m, QString m1, int p) { log.add(t, m, m1, p); },
                         Qt::DirectConnection);
    }

    // Answers the page would give, sent from inside the dialog (the marks are set
    // before the prompt is sent, so nothing is lost). At `stopAt` the upload is
    // aborted instead, or the link is lost.
    void autoAnswer(const QString &stopAt = QString(), bool linkLoss = false)
    {
        QObject::connect(controller.get(), &RDMController::sendDialogMessageToTovrekRDM, controller.get(),
                         [this, stopAt, linkLoss](QString t, QString, QString, int) {
                             if (!stopAt.isEmpty() && t == stopAt && !stopped.exchange(true)) {
                                 if (linkLoss)
                                     controller->update_Connection_Status(1);
                                 else
                                     controller->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
                                 return;
                             }
                             if (const QString a = DialogLog::pageAnswer(t); !a.isEmpty())
                                 controller->recvMessageFromTovrekRDM(a);
                         },
                         Qt::DirectConnection);
    }

    // The whole upload on its own thread, as the worker runs it.
    void startUpload()
    {
        thread.reset(QThread::create([this] { controller->start_Firmware_Upload(info); }));
        thread->start();
    }

    bool finish(int ms = 30000)
    {
        return !thread || thread->wait(QDeadlineTimer(ms));
    }

    ~UploadRig()
    {
        if (controller)
            controller->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
        if (thread)
            thread->wait();
    }

    SimRig rig;
    std::vector<std::unique_ptr<SimFirmwareTarget>> targets;
    Firmware_Upload_Info info;
    std::unique_ptr<RDMController> controller;
    std::unique_ptr<QThread> thread;
    DialogLog log;
    std::atomic<int> refreshes{0};
    std::atomic<bool> stopped{false};
};
} // namespace

class TestRDMFirmwareUpload : public QObject
{
    Q_OBJECT
private:
    // Runs the cable search alone and returns the UIDs it evaluated.
    static QList<qlonglong> search(UploadRig &u)
    {
        u.controller->store_Firmware_Upload_Info(u.info);
        u.controller->startDiscovery();
        u.controller->start_Discovering_And_Store_Devices();
        return u.controller->allFound();
    }

private slots:
    void emptyLineIsOneProbe()
    {
        UploadRig u({});
        u.makeController();
        u.rig.cable->clearRecords();
        QVERIFY(search(u).isEmpty());
        QCOMPARE(probes(*u.rig.cable), (QList<QPair<qint64, qint64>>{{0, 0xFFFFFFFFFFFFLL}}));
        QCOMPARE(u.log.titles(), (QStringList{"Discovering", "No Fixtures Discovered"}));
        QCOMPARE(u.log.last("No Fixtures Discovered").msg, QStringLiteral("No  Spot  fixture(s) found"));
    }

    void oneFixtureExactTrace()
    {
        UploadRig u({0x7FF400000001LL});
        u.makeController();
        u.rig.cable->clearRecords();
        QCOMPARE(search(u), (QList<qlonglong>{0x7FF400000001LL}));
        QCOMPARE(probes(*u.rig.cable),
                 (QList<QPair<qint64, qint64>>{{0, 0xFFFFFFFFFFFFLL}, {0x800000000000LL, 0xFFFFFFFFFFFFLL}}));
        QCOMPARE(u.log.titles(), (QStringList{"Discovering", "Discovering", "Discovered Fixtures"}));
        QCOMPARE(u.log.items()[1].msg, QStringLiteral("1  Spot  found,  1  require(s) firmware update"));
    }

    void findsEverySet_data()
    {
        QTest::addColumn<QList<qint64>>("uids");
        QTest::newRow("maker IDs 1 and 2") << QList<qint64>{0x7FF400000001LL, 0x7FF400000002LL};
        QList<qint64> row;
        for (int i = 0; i < 40; ++i)
            row.append(0x7FF400001000LL + i);
        QTest::newRow("40 in a row") << row;
        for (quint32 seed : {1u, 7u, 42u}) {
            QList<qint64> below;
            for (qint64 uid : SimRdmBus::scenarioUids(25, seed))
                below.append(uid & 0x7FFFFFFFFFFFLL ? uid & 0x7FFFFFFFFFFFLL : 1);
            std::sort(below.begin(), below.end());
            below.erase(std::unique(below.begin(), below.end()), below.end());
            QTest::newRow(qPrintable(QStringLiteral("seeded %1").arg(seed))) << below;
        }
        QTest::newRow("responders above the bound no longer hide others")
            << QList<qint64>{0x000100000005LL, 0x900000000001LL, 0xA00000000002LL};
    }
    void findsEverySet()
    {
        QFETCH(QList<qint64>, uids);
        UploadRig u(uids);
        u.makeController();
        QList<qlonglong> found = search(u);
        std::sort(found.begin(), found.end());
        QList<qlonglong> expected(uids.begin(), uids.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(found, expected); // each evaluated once
        QCOMPARE(u.log.last("Discovered Fixtures").msg,
                 QStringLiteral("%1  Spot  found,  %1  require(s) firmware update").arg(uids.size()));
    }

    // Fixtures that answer branches but never mute, or whose answers never decode,
    // are given up after a few single-UID answers; the others are all found. One that
    // answers every branch until it is muted is found like any other. The search ends
    // well within its probe bound whatever the fault.
    void misbehavingResponders_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("foundOnce");
        QTest::addColumn<bool>("twin");     // a second responder with the same UID
        QTest::addColumn<ushort>("model");  // its model, 0: the package's
        QTest::newRow("acknowledges the mute but keeps answering")
            << int(SimFault::BranchNoMute) << 0 << true << false << ushort(0);
        QTest::newRow("refuses the mute") << int(SimFault::Nack) << int(SimRdm::DISC_MUTE) << false << false << ushort(0);
        QTest::newRow("garbles its answer")
            << int(SimFault::BadChecksum) << int(SimRdm::DISC_UNIQUE_BRANCH) << false << false << ushort(0);
        QTest::newRow("never answers its mute") << int(SimFault::Silent) << int(SimRdm::DISC_MUTE) << false << false
                                                << ushort(0);
        QTest::newRow("answers branches outside its UID until muted")
            << int(SimFault::BranchAnyRange) << 0 << true << false << ushort(0);
        QTest::newRow("duplicate UID colliding") << -1 << 0 << false << true << ushort(0);
        QTest::newRow("another model that keeps answering")
            << int(SimFault::BranchNoMute) << 0 << false << false << ushort(0x0202);
    }
    void misbehavingResponders()
    {
        QFETCH(int, fault);
        QFETCH(int, pid);
        QFETCH(bool, foundOnce);
        QFETCH(bool, twin);
        QFETCH(ushort, model);
        UploadRig u({0x7FF400000010LL, 0x7FF400000011LL, 0x7FF400000200LL});
        SimRdmResponder &faulty = u.rig.bus.responder(1);
        if (fault >= 0)
            faulty.addFault({SimFault::Kind(fault), uint16_t(pid), 0, 0});
        if (twin) {
            // Shifted answers, so that the two garble each other on the line.
            faulty.setDiscoveryPreamble(7);
            u.rig.bus.addDuplicate(1).setDiscoveryPreamble(2);
        }
        if (model)
            faulty.device(0).deviceModel = model;
        u.makeController();
        QList<qlonglong> found = search(u);
        std::sort(found.begin(), found.end());
        QList<qlonglong> expected{0x7FF400000010LL, 0x7FF400000200LL};
        if (foundOnce)
            expected.insert(1, 0x7FF400000011LL);
        QCOMPARE(found, expected);
        QVERIFY2(u.controller->probesOfLastSearch() < 2000, qPrintable(QString::number(u.controller->probesOfLastSearch())));
        QCOMPARE(u.log.count("Discovered Fixtures"), 1);
        QCOMPARE(u.log.last("Discovered Fixtures").msg,
                 QStringLiteral("%1  Spot  found,  %1  require(s) firmware update").arg(expected.size()));
    }

    void probeBoundEndsTheSearch()
    {
        UploadRig u({0x7FF400000010LL, 0x7FF400000011LL});
        for (int i = 0; i < 2; ++i)
            u.rig.bus.responder(i).addFault({SimFault::BranchNoMute, 0, 0, 0});
        RDM_FirmwareUploadTimings t = RDM_FirmwareUploadTimings::fast();
        t.maxProbesPerSearch = 30;
        t.singleUidStrikes = 1000;
        u.makeController(t);
        search(u);
        QVERIFY(u.controller->probesOfLastSearch() <= 31);
        QCOMPARE(u.log.count("No Fixtures Discovered"), 1);
        // The search did not look through every UID: the summary does not claim that
        // there are none.
        QVERIFY2(u.log.last("No Fixtures Discovered").msg.contains(QStringLiteral("fixtures may be missing")),
                 qPrintable(u.log.last("No Fixtures Discovered").msg));
    }

    // "ABORT OR STOP" ends a search that would never end by itself.
    void abortDuringEndlessSearch()
    {
        UploadRig u({0x7FF400000010LL, 0x7FF400000011LL});
        for (int i = 0; i < 2; ++i)
            u.rig.bus.responder(i).addFault({SimFault::BranchNoMute, 0, 0, 0});
        RDM_FirmwareUploadTimings t = RDM_FirmwareUploadTimings::fast();
        t.maxProbesPerSearch = 1 << 30;
        t.singleUidStrikes = 1 << 30;
        u.makeController(t);
        u.startUpload();
        QVERIFY(QTest::qWaitFor([&] { return u.controller->probesOfLastSearch() > 50; }, 60000));
        u.controller->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
        QVERIFY(u.finish(10000));
        QCOMPARE(u.log.count("No Fixtures Discovered"), 0);
    }

    // Three fixtures on the cable: the whole dialog sequence, and every fixture
    // holds the package's image byte for byte and reports the new version.
    void cableEndToEnd()
    {
        UploadRig u({0x7FF400000001LL, 0x7FF400000002LL, 0x7FF400000003LL});
        u.makeController();
        u.startUpload();
        QVERIFY(u.log.waitFor("Discovered Fixtures"));
        u.controller->recvMessageFromTovrekRDM(QStringLiteral("TRIGGER"));
        QVERIFY(u.log.waitFor("Verifying Firmware End"));
        QCOMPARE(u.log.last("Verifying Firmware End").msg, QStringLiteral("Update to  3  fixture(s) completed"));
        u.controller->recvMessageFromTovrekRDM(QStringLiteral("RESUME"));
        QVERIFY(u.finish());
        QStringList titles = u.log.titles();
        titles.removeDuplicates();
        QCOMPARE(titles, (QStringList{"Discovering", "Discovered Fixtures", "eraseTime", "fractionTime",
                                      "installationTime", "Preparing Fixtures Begin", "Preparing Fixtures End",
                                      "Firmware Uploading", "Firmware Uploading Done", "Installing Firmware Begin",
                                      "Installing Firmware End", "Verifying Firmware Begin", "Verifying Firmware End",
                                      "Update Status", "COMPLETED"}));
        QCOMPARE(u.log.count("Firmware Uploading"), 6);
        QCOMPARE(u.log.last("Update Status").msg, QStringLiteral("All the fixture(s) are updated succesfully"));
        QCOMPARE(u.log.last("eraseTime").msg, QStringLiteral("0"));
        std::lock_guard lock(u.rig.bus.mutex());
        for (const auto &t : u.targets) {
            QCOMPARE(t->lastImage, u.info.firmwareData);
            QCOMPARE(t->uploadsCompleted, 1);
        }
        QVERIFY(u.info.devicesToUpdate.isEmpty());
    }

    // Faults of the fixtures and the line; every row ends without help and says
    // truthfully what happened.
    void faultTable_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QList<int>>("updated"); // targets holding the new image
        // An upload that cannot begin still says that no fixture was touched.
        const QString untouched = QStringLiteral("Firmware upload stopped: communication issue with the device\n"
                                                 "Not started, firmware unchanged: 3 fixture(s) [0x7ff400000001, "
                                                 "0x7ff400000002, 0x7ff400000003]");
        // None answers when asked for the area: each is named for its silence.
        QTest::newRow("area information silent")
            << 0 << false
            << QStringLiteral("Firmware upload stopped: communication issue with the device\n"
                              "No answer before the upload, firmware unchanged: 3 fixture(s) [0x7ff400000001, "
                              "0x7ff400000002, 0x7ff400000003]")
            << QList<int>{};
        // An upload that ends with a fixture not updated names it, and the ones updated.
        const QString secondNotUpdated = QStringLiteral("1  fixture(s) are not updated\n"
                                                        "Updated: 2 fixture(s) [0x7ff400000001, 0x7ff400000003]\n"
                                                        "Failed: 1 fixture(s) [0x7ff400000002]");
        // The fixture that never said ready still hears the broadcast blocks; it is
        // reported as not updated because nobody checked it.
        QTest::newRow("one fixture never ready") << 1 << true << secondNotUpdated << QList<int>{0, 1, 2};
        QTest::newRow("block lost on the line") << 2 << true << "All the fixture(s) are updated succesfully"
                                                << QList<int>{0, 1, 2};
        QTest::newRow("broadcast status lags") << 3 << true << "All the fixture(s) are updated succesfully"
                                               << QList<int>{0, 1, 2};
        QTest::newRow("broadcast status ahead") << 4 << true << "All the fixture(s) are updated succesfully"
                                                << QList<int>{0, 1, 2};
        QTest::newRow("old version once: retry pass") << 5 << true << "All the fixture(s) are updated succesfully"
                                                      << QList<int>{0, 1, 2};
        QTest::newRow("session forgotten") << 6 << true << secondNotUpdated << QList<int>{0, 2};
        // The image does not fit the second fixture's memory: it refuses the session, is
        // named as not updated with what it answered, and is not waited for as one
        // getting ready; the others take the image.
        QTest::newRow("image larger than one fixture's memory")
            << 11 << true
            << secondNotUpdated + QStringLiteral("\n0x7ff400000002: refused the session (data out of range, NACK reason 0x0006)")
            << QList<int>{0, 2};
        QTest::newRow("block size 0") << 7 << false << untouched << QList<int>{};
        QTest::newRow("block size above the cable's frame") << 8 << false << untouched << QList<int>{};
        // A package whose version text reads as 0.0.0 (a text of another shape): the
        // fixture that stays silent after its installation is not counted as updated,
        // nor as failed: it took the image, and nobody knows what it runs.
        QTest::newRow("silent after installing, version 0.0.0")
            << 9 << true
            << QStringLiteral("1  fixture(s) did not answer the version check\n"
                              "Updated: 2 fixture(s) [0x7ff400000001, 0x7ff400000003]\n"
                              "No answer to the version check, firmware unknown: 1 fixture(s) [0x7ff400000002]")
            << QList<int>{0, 1, 2};
        // No fixture ever says ready: nothing is left to update, and the report says the
        // fixtures failed, not that the user stopped the upload.
        QTest::newRow("none ever ready")
            << 10 << false
            << QStringLiteral("Firmware upload stopped: communication issue with the device\n"
                              "Failed: 3 fixture(s) [0x7ff400000001, 0x7ff400000002, 0x7ff400000003]")
            << QList<int>{};
    }
    void faultTable()
    {
        QFETCH(int, row);
        QFETCH(bool, completes);
        QFETCH(QString, status);
        QFETCH(QList<int>, updated);
        SimFirmwareTarget::Config config;
        if (row == 7)
            config.blockSize = 0;
        if (row == 8)
            config.blockSize = 222;
        UploadRig u({0x7FF400000001LL, 0x7FF400000002LL, 0x7FF400000003LL}, config);
        switch (row) {
        case 0:
            for (int i = 0; i < 3; ++i)
                u.rig.bus.responder(i).addFault({SimFault::Silent, 0xA200, 0, 0});
            break;
        case 1: u.targets[1]->faults.notReadyTimes = 1000; break;
        case 2: u.rig.cable->setDataBlockStatus(0, 2); break;
        case 3: u.rig.cable->setDataBlockStatus(3); break;
        case 4: u.rig.cable->setDataBlockStatus(0, -1, 3); break;
        case 5: u.targets[0]->faults.keepOldVersionOnce = true; break;
        case 6: u.targets[1]->faults.forgetSession = true; break;
        case 11: u.targets[1]->faults.memoryBytes = u.info.firmwareData.size() - 1; break;
        case 10:
            for (const auto &t : u.targets)
                t->faults.notReadyTimes = 1000;
            break;
        case 9:
            u.info.version = Firmware_Upload_Info::parseVersion(QStringLiteral("2.1"));
            QCOMPARE(u.info.version, (std::array<uint8_t, 4>{}));
            for (const auto &t : u.targets)
                t->setNewVersion(0);
            break;
        }
        u.makeController();
        if (row == 9) {
            // Fixture 2 does not come back from its first installation.
            QObject::connect(u.controller.get(), &RDMController::sendDialogMessageToTovrekRDM, u.controller.get(),
                             [&u](QString t, QString, QString, int) {
                                 if (t != QLatin1String("Installing Firmware End"))
                                     return;
                                 std::lock_guard lock(u.rig.bus.mutex());
                                 u.rig.bus.responder(1).addFault({SimFault::Silent, 0x0060, 0, 0});
                             },
                             Qt::DirectConnection);
        }
        u.autoAnswer();
        u.startUpload();
        QVERIFY(u.finish());
        QCOMPARE(u.log.count("COMPLETED"), completes ? 1 : 0);
        if (!completes)
            QCOMPARE(u.log.last("Communication Issue").msg,
                     row == 10 ? QStringLiteral("3 Fixture(s) not ready Please try again later")
                               : QStringLiteral("Firmware Upload Failed due to communication issue with the device"));
        QCOMPARE(u.log.count("Update Status"), 1);
        QCOMPARE(u.log.last("Update Status").msg, status);
        if (row == 1)
            QCOMPARE(u.log.count("Not Responding"), 6);
        if (row == 11) {
            QCOMPARE(u.log.count("Not Responding"), 0);
            QCOMPARE(u.log.last("Continue FW Upload").msg,
                     QStringLiteral("Unable to start session for 1  fixture(s) .Update to  2 available fixture(s) ?"));
        }
        if (row == 10) {
            QCOMPARE(u.log.count("Not Responding"), 18);
            QCOMPARE(u.log.count("Continue FW Upload"), 0);
        }
        if (row == 5)
            QCOMPARE(u.log.last("Retry Firmware Upload").msg, QStringLiteral("Retry  1  remaining fixture(s) ?"));
        if (row == 9)
            QCOMPARE(u.log.messages("Verifying Firmware End"),
                     (QStringList{"Update to  2  fixture(s) completed, 1  fixture(s) did not answer the version check",
                                  "Update to 1 fixture not confirmed: no answer to the version check"}));
        std::lock_guard lock(u.rig.bus.mutex());
        for (int i = 0; i < 3; ++i) {
            const bool has = u.targets[i]->lastImage == u.info.firmwareData;
            QVERIFY2(has == updated.contains(i), qPrintable(QStringLiteral("target %1").arg(i)));
        }
    }

    // "ABORT OR STOP" (or the cable lost) in every phase: the upload returns in
    // bounded time without "COMPLETED", and a new search finds the whole rig. Once
    // the upload was triggered, its last word says what it did to each fixture:
    // fixture 1 keeps its old version through the batch, the others take the new one.
    void stopInEveryPhase_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("linkLoss");
        QTest::addColumn<QStringList>("outcome"); // the lines after the headline; empty: no report
        const QStringList none;
        const QStringList notStarted{"Not started, firmware unchanged: 3 fixture(s) [0x7ff400000001, 0x7ff400000002, "
                                     "0x7ff400000003]"};
        const QStringList interrupted{"Interrupted, may be left without working firmware: 3 fixture(s) [0x7ff400000001, "
                                      "0x7ff400000002, 0x7ff400000003]"};
        const QStringList verified{"Updated: 2 fixture(s) [0x7ff400000002, 0x7ff400000003]",
                                   "Failed: 1 fixture(s) [0x7ff400000001]"};
        const QList<QPair<const char *, QStringList>> phases{{"Discovering", none},
                                                            {"Discovered Fixtures", none},
                                                            {"Preparing Fixtures Begin", notStarted},
                                                            {"Preparing Fixtures End", interrupted},
                                                            {"Firmware Uploading", interrupted},
                                                            {"Firmware Uploading Done", interrupted},
                                                            {"Installing Firmware Begin", interrupted},
                                                            {"Verifying Firmware Begin", none},
                                                            {"Verifying Firmware End", verified},
                                                            {"Retry Firmware Upload", verified}};
        // A stop or the cable lost once the fixtures have taken the whole image and their
        // session stop cuts nothing they were sent: while they install, or after it
        // before their versions are read.
        const auto unknown = [](const char *what) {
            return QStringList{QLatin1String(what)
                               + QLatin1String(": 3 fixture(s) [0x7ff400000001, 0x7ff400000002, 0x7ff400000003]")};
        };
        const QMap<QString, QPair<QStringList, QStringList>> installed{
            {"Installing Firmware Begin",
             {unknown("Stopped while installing, firmware unknown"),
              unknown("Connection lost while installing, firmware unknown")}},
            {"Verifying Firmware Begin",
             {unknown("Stopped after the installation, firmware unknown"),
              unknown("Connection lost after the installation, firmware unknown")}}};
        for (const auto &[phase, outcome] : phases) {
            const auto cut = installed.constFind(QLatin1String(phase));
            const bool beforeInstalled = cut == installed.cend();
            QTest::newRow(phase) << QString::fromLatin1(phase) << false << (beforeInstalled ? outcome : cut->first);
            QTest::newRow(qPrintable(QStringLiteral("link lost: %1").arg(phase)))
                << QString::fromLatin1(phase) << true << (beforeInstalled ? outcome : cut->second);
        }
    }
    void stopInEveryPhase()
    {
        QFETCH(QString, phase);
        QFETCH(bool, linkLoss);
        QFETCH(QStringList, outcome);
        SimFirmwareTarget::Config config;
        config.eraseMs = 200;
        config.installMs = 300;
        UploadRig u({0x7FF400000001LL, 0x7FF400000002LL, 0x7FF400000003LL}, config);
        u.targets[0]->faults.keepOldVersionOnce = true;
        RDM_FirmwareUploadTimings t = RDM_FirmwareUploadTimings::fast();
        t.completedLingerMs = 60000; // only the stop ends it
        u.makeController(t);
        u.autoAnswer(phase, linkLoss);
        u.startUpload();
        QVERIFY(u.finish(15000));
        QVERIFY(u.stopped.load());
        QCOMPARE(u.log.count("COMPLETED"), 0);
        if (linkLoss)
            QCOMPARE(u.log.last("Communication Issue").msg, QStringLiteral("Firmware Upload Failed due to connection issue"));
        if (outcome.isEmpty()) {
            QCOMPARE(u.log.count("Update Status"), 0);
        } else {
            QCOMPARE(u.log.count("Update Status"), 1);
            const QString headline = linkLoss ? QStringLiteral("Firmware upload stopped: connection lost")
                                              : QStringLiteral("Firmware upload stopped before it finished");
            QCOMPARE(u.log.last("Update Status").msg.split(QLatin1Char('\n')), QStringList{headline} + outcome);
            QCOMPARE(u.log.titles().last(), QStringLiteral("installationTime")); // then only the time texts go back
        }
        // The installation ends by itself; then a new search finds every fixture.
        QTest::qWait(config.installMs + 50);
        RDMController fresh(u.rig.rdm.get(), false, nullptr, RDM_FirmwareUploadTimings::fast());
        Firmware_Upload_Info info = u.info;
        fresh.store_Firmware_Upload_Info(info);
        fresh.startDiscovery();
        fresh.start_Discovering_And_Store_Devices();
        QCOMPARE(fresh.allFound().size(), 3);
    }

    // "FORCE FW RELOAD" then "TRIGGER" updates fixtures already at the version;
    // "BOOTLOADER TRIGGER" only the fixtures found in their bootloader. A reload whose
    // blocks one fixture refuses leaves it in its bootloader, still telling the
    // version it had, which is the package's: it is not updated, and is named so.
    void triggers_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("refused");
        QTest::newRow("force reload") << true << false;
        QTest::newRow("bootloader trigger") << false << false;
        QTest::newRow("force reload, blocks refused by one") << true << true;
    }
    void triggers()
    {
        QFETCH(bool, force);
        QFETCH(bool, refused);
        SimFirmwareTarget::Config config;
        if (force)
            config.version = kNewVersion;
        UploadRig u({0x7FF400000001LL, 0x7FF400000002LL, 0x7FF400000003LL}, config);
        if (!force)
            u.rig.bus.responder(1).device(0).deviceModel = kBootModel;
        if (refused) {
            u.targets[1]->faults.nackBlock = 2;
            u.targets[1]->faults.nackBlockTimes = 1000;
        }
        u.makeController();
        u.autoAnswer();
        QObject::connect(u.controller.get(), &RDMController::sendDialogMessageToTovrekRDM, u.controller.get(),
                         [&u](QString t) {
                             if (t == QLatin1String("No Need Firmware Update")) {
                                 u.controller->recvMessageFromTovrekRDM(QStringLiteral("FORCE FW RELOAD"));
                                 u.controller->recvMessageFromTovrekRDM(QStringLiteral("TRIGGER"));
                             }
                         },
                         Qt::DirectConnection);
        u.startUpload();
        QVERIFY(u.finish());
        QCOMPARE(u.log.count("COMPLETED"), 1);
        if (!force)
            QCOMPARE(u.log.last("Bootloader Discovered Fixtures").msg1,
                     QStringLiteral("3  Spot  found,  3  require(s) firmware update"));
        std::lock_guard lock(u.rig.bus.mutex());
        if (refused) {
            QVERIFY(u.targets[1]->inBootloader());
            QCOMPARE(u.log.last("Update Status").msg,
                     QStringLiteral("1  fixture(s) are not updated\n"
                                    "Updated: 2 fixture(s) [0x7ff400000001, 0x7ff400000003]\n"
                                    "Failed: 1 fixture(s) [0x7ff400000002]\n"
                                    "0x7ff400000002: left in its bootloader, it needs a new upload"));
            return;
        }
        for (int i = 0; i < 3; ++i) {
            // Broadcast blocks reach every fixture with an open session: only those started.
            const bool expected = force || i == 1;
            QCOMPARE(u.targets[i]->sessionsStarted, expected ? 1 : 0);
            QCOMPARE(u.targets[i]->lastImage == u.info.firmwareData, expected);
        }
        QCOMPARE(u.log.last("Update Status").msg, QStringLiteral("All the fixture(s) are updated succesfully"));
    }
};

QTEST_GUILESS_MAIN(TestRDMFirmwareUpload)
#include "tst_RDMFirmwareUpload.moc"
