#include <QtTest>

#include <memory>

#include "DialogLog.h"
#include "firmware/rdm/RDMController.h"
#include "firmware/rdm/RDMFirmwareUpload.h"
#include "SimFirmwareLinkRig.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDMFirmwareUploadLinks {

namespace {
using Link = SimFirmwareLinkRig::Link;
constexpr uint16_t kModel = 0x0101;
constexpr uint16_t kBootModel = 0xB101;
constexpr uint32_t kNewVersion = 0x02010700;
const QList<qint64> kUids{0x7FF400000001LL, 0x7FF400000002LL, 0x7FF400000003LL};

// The final word of an upload that ended with fixtures not updated: its headline, then
// the fixtures updated and those that failed, each group in UID order.
QString outcomeText(const QString &headline, QList<qint64> updated, QList<qint64> failed)
{
    QString text = headline;
    for (auto [name, uids] : {std::pair<const char *, QList<qint64> *>{"Updated", &updated}, {"Failed", &failed}}) {
        if (uids->isEmpty())
            continue;
        std::sort(uids->begin(), uids->end());
        QStringList named;
        for (qint64 uid : std::as_const(*uids))
            named.append(QStringLiteral("0x%1").arg(uid, 0, 16));
        text += QStringLiteral("\n%1: %2 fixture(s) [%3]").arg(QLatin1String(name)).arg(uids->size()).arg(named.join(", "));
    }
    return text;
}

// The final word of an upload cut while three fixtures installed: in the batch
// (dropAt 1), or in the retry pass of the first fixture after the other two were
// updated (dropAt 2); `unknown` names the group of those installing.
QString lostWhileInstalling(int dropAt, const QString &unknown,
                            const QString &headline = QStringLiteral("Firmware upload stopped: connection lost"))
{
    QString text = headline;
    QList<qint64> installing = kUids;
    if (dropAt == 2) {
        QList<qint64> updated{kUids[1], kUids[2]};
        std::sort(updated.begin(), updated.end());
        text += QStringLiteral("\nUpdated: 2 fixture(s) [0x%1, 0x%2]").arg(updated[0], 0, 16).arg(updated[1], 0, 16);
        installing = {kUids[0]};
    }
    QStringList named;
    for (qint64 uid : std::as_const(installing))
        named.append(QStringLiteral("0x%1").arg(uid, 0, 16));
    return text + QStringLiteral("\n%1: %2 fixture(s) [%3]").arg(unknown).arg(installing.size()).arg(named.join(", "));
}

// The controller of one upload on either link, driven as the worker drives it: on
// the cable the whole upload on a thread of its own, on Art-Net from this thread's
// event loop with the controller's own tasks.
struct LinkUpload
{
    explicit LinkUpload(Link link) : rig(link)
    {
        info.deviceModelIDs = {kModel};
        info.bootLoaderDeviceModelIDs = {kBootModel};
        info.fixtureName = QStringLiteral("Spot");
        info.version = {2, 1, 7, 0};
        info.firmwareData = SimFirmwareTarget::imageOf(1001);
    }

    // Three fixtures; on Art-Net each is its own node, or all sit behind one node
    // that is none of them.
    void addThree(SimFirmwareTarget::Config config = {}, bool ownNodes = false)
    {
        for (int i = 0; i < kUids.size(); ++i)
            rig.add(kUids[i], config, kNewVersion, ownNodes ? i : 0, ownNodes);
    }

    // The short waits, but time for a loaded machine to deliver the session stop
    // before the version is read (a fixture is silent while it installs).
    static RDM_FirmwareUploadTimings timings()
    {
        RDM_FirmwareUploadTimings t = RDM_FirmwareUploadTimings::fast();
        t.verifySettleMs = 300;
        return t;
    }

    void makeController(RDM_FirmwareUploadTimings timings = LinkUpload::timings(), bool startLink = true)
    {
        if (startLink)
            QVERIFY(rig.start());
        controller = std::make_unique<RDMController>(rig.transport(), rig.isArtNet(), nullptr, timings);
        ctl = controller.get();
        controller->setDiscoveryRefresh([] {});
        if (rig.isArtNet()) {
            RDM_ARTNET_Communication *t = rig.artNet->transport.get();
            QObject::connect(t, &RDM_ARTNET_Communication::emitArtPollReply, controller.get(),
                             &RDMController::onArtPollReply, Qt::QueuedConnection);
            QObject::connect(t, &RDM_ARTNET_Communication::emitNewFixture, controller.get(),
                             &RDMController::onNewDiscovered, Qt::QueuedConnection);
        }
        QObject::connect(controller.get(), &RDMController::sendDialogMessageToTovrekRDM, controller.get(),
                         [this](QString t, QString m, QString m1, int p) { log.add(t, m, m1, p); },
                         Qt::DirectConnection);
    }

    // The page's answers, given from inside the dialog; `extra` may answer first
    // (true: answered, the usual answer is not given).
    void autoAnswer(std::function<bool(const QString &, const QString &)> extra = {})
    {
        QObject::connect(controller.get(), &RDMController::sendDialogMessageToTovrekRDM, controller.get(),
                         [c = ctl, extra](QString t, QString m, QString, int) {
                             if (extra && extra(t, m))
                                 return;
                             if (const QString a = DialogLog::pageAnswer(t); !a.isEmpty())
                                 c->recvMessageFromTovrekRDM(a);
                         },
                         Qt::DirectConnection);
    }

    void start()
    {
        if (rig.isArtNet()) {
            controller->start_Firmware_Upload(info); // returns once the nodes are polled
            return;
        }
        thread.reset(QThread::create([this] { controller->start_Firmware_Upload(info); }));
        thread->start();
    }

    // Until the upload ended, running this thread's event loop.
    bool finish(int ms = 30000)
    {
        if (!rig.isArtNet())
            return QTest::qWaitFor([&] { return thread->isFinished(); }, ms);
        return QTest::qWaitFor([&] { return controller->waitForTasks(0); }, ms);
    }

    int polls() const
    {
        int n = 0;
        for (SimArtNetNode *node : std::as_const(rig.artNet->nodes))
            n += node->receivedCount(0x2000);
        return n;
    }

    ~LinkUpload()
    {
        if (controller)
            controller->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
        if (thread)
            thread->wait();
        controller.reset();
    }

    SimFirmwareLinkRig rig;
    Firmware_Upload_Info info;
    std::unique_ptr<RDMController> controller;
    // The controller for callbacks, also while it is being destroyed.
    RDMController *ctl = nullptr;
    std::unique_ptr<QThread> thread;
    DialogLog log;
};

QList<int> updatedTargets(LinkUpload &u)
{
    QList<int> out;
    for (int i = 0; i < int(u.rig.targets.size()); ++i) {
        std::lock_guard lock(u.rig.mutexOf(i));
        if (u.rig.targets[size_t(i)]->lastImage == u.info.firmwareData)
            out.append(i);
    }
    return out;
}
} // namespace

// The Art-Net half of the fixture discovery, the whole upload over simulated nodes,
// and the faults and prompts of the session on both links.
class TestRDMFirmwareUploadLinks : public QObject
{
    Q_OBJECT
private slots:
    // Nothing answers: four quiet check cycles, four polls, then the summary.
    void artNetQuietDiscovery()
    {
        LinkUpload u(Link::ArtNet);
        u.rig.node(0);
        u.makeController();
        u.autoAnswer();
        const int before = u.polls();
        u.start();
        QVERIFY(u.log.waitFor("No Fixtures Discovered", 1, 60000));
        QCOMPARE(u.log.titles(), (QStringList{"Discovering", "No Fixtures Discovered"}));
        QCOMPARE(u.log.last("No Fixtures Discovered").msg, QStringLiteral("No  Spot  fixture(s) found"));
        QCOMPARE(u.polls() - before, 4);
        QVERIFY(!u.controller->isDiscoveryRunning());
        // No more polls once the discovery is over; a trigger then uploads nothing.
        QTest::qWait(200);
        QCOMPARE(u.polls() - before, 4);
        u.controller->recvMessageFromTovrekRDM(QStringLiteral("TRIGGER"));
        QVERIFY(u.finish());
        QCOMPARE(u.log.count("Preparing Fixtures Begin"), 0);
    }

    // Each fixture is evaluated once, though its node lists it at every poll; only
    // fixtures of the package's models count; the summary waits for the evaluations.
    void artNetDiscoverySorts()
    {
        LinkUpload u(Link::ArtNet);
        SimFirmwareTarget::Config current;
        current.version = kNewVersion;
        u.rig.add(kUids[0], {}, kNewVersion, 0, true);
        u.rig.add(kUids[1], current, kNewVersion, 0, true);
        SimFirmwareTarget::Config other;
        other.appModel = 0x0999;
        u.rig.add(kUids[2], other, kNewVersion, 1, true);
        u.makeController();
        u.start();
        QVERIFY(u.log.waitFor("Discovered Fixtures", 1, 60000));
        // The start, then one dialog per evaluation ("Can Skip" once anything qualified).
        QCOMPARE(u.log.count("Can Skip") + u.log.count("Discovering"), 4);
        QVERIFY(u.log.count("Can Skip") >= 2);
        QCOMPARE(u.log.last("Discovered Fixtures").msg, QStringLiteral("2  Spot  found,  1  require(s) firmware update"));
        QVERIFY(u.polls() >= 5);
        QCOMPARE(u.controller->runningEvaluations(), 0);
        QCOMPARE(u.info.devicesToUpdate, (QList<qlonglong>{kUids[0]}));
        // Both behind their own node: connection type 1, the maker's broadcast UID too.
        QCOMPARE(u.info.connectionTypes.value(kUids[0]), 1);
        QCOMPARE(u.info.connectionTypes.value(0x7FF4FFFFFFFFLL), 1);
    }

    // "Discovery Skipped" ends the polling at once and answers what the page does next.
    void artNetSkip_data()
    {
        QTest::addColumn<QString>("skipAt");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("uploads");
        QTest::newRow("one needs the update") << "Can Skip" << false << "TRIGGER" << true;
        QTest::newRow("none needs it") << "Can Skip" << true << "No Need Firmware Update" << false;
        QTest::newRow("nothing found yet") << "Discovering" << false << "TRIGGER" << false;
    }
    void artNetSkip()
    {
        QFETCH(QString, skipAt);
        QFETCH(bool, current);
        QFETCH(QString, answer);
        QFETCH(bool, uploads);
        LinkUpload u(Link::ArtNet);
        SimFirmwareTarget::Config config;
        if (current)
            config.version = kNewVersion;
        u.rig.add(kUids[0], config, kNewVersion);
        u.makeController();
        u.autoAnswer([&u, skipAt](const QString &t, const QString &m) {
            if (t == skipAt && u.log.count("Discovery Skipped") == 0) {
                u.ctl->recvMessageFromTovrekRDM(QStringLiteral("Discovery Skipped"));
                return true;
            }
            if (t == QLatin1String("Discovery Skipped") && m == QLatin1String("TRIGGER"))
                u.ctl->recvMessageFromTovrekRDM(QStringLiteral("TRIGGER"));
            return false;
        });
        u.start();
        QVERIFY(u.log.waitFor("Discovery Skipped", 1, 60000));
        QCOMPARE(u.log.last("Discovery Skipped").msg, answer);
        if (answer != QLatin1String("TRIGGER"))
            u.controller->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
        QVERIFY(u.finish());
        const int polls = u.polls();
        QTest::qWait(200);
        QCOMPARE(u.polls(), polls);
        QVERIFY(!u.controller->isDiscoveryRunning());
        for (const char *summary : {"Discovered Fixtures", "No Need Firmware Update", "No Fixtures Discovered"})
            QCOMPARE(u.log.count(summary), 0);
        QCOMPARE(u.log.count("COMPLETED"), uploads ? 1 : 0);
        QCOMPARE(updatedTargets(u), uploads ? QList<int>{0} : QList<int>{});
    }

    // A transport that is not open: no discovery and no dialog; the trigger wait
    // still ends on "ABORT OR STOP".
    void artNetTransportClosed()
    {
        LinkUpload u(Link::ArtNet);
        u.rig.add(kUids[0], {}, kNewVersion);
        u.makeController(LinkUpload::timings(), false);
        u.start();
        QTest::qWait(300);
        QVERIFY(u.log.items().isEmpty());
        QCOMPARE(u.polls(), 0);
        u.controller->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
        QVERIFY(u.finish(10000));
    }

    // Three fixtures over Art-Net: each its own node (broadcast mode), or all behind
    // one node that is none of them; every fixture ends with the image byte for byte.
    void artNetEndToEnd_data()
    {
        QTest::addColumn<bool>("ownNodes");
        QTest::newRow("broadcast mode: three single-fixture nodes") << true;
        QTest::newRow("behind one foreign node") << false;
    }
    void artNetEndToEnd()
    {
        QFETCH(bool, ownNodes);
        LinkUpload u(Link::ArtNet);
        u.addThree({}, ownNodes);
        u.makeController();
        u.autoAnswer();
        u.start();
        QVERIFY(u.finish());
        QCOMPARE(u.info.isBroadcast, ownNodes);
        QStringList titles = u.log.titles();
        titles.removeDuplicates();
        // In broadcast mode nothing acknowledges the session start: a ready check
        // that overtakes the fixture's erase window is answered "not ready" and asked again.
        if (ownNodes)
            titles.removeAll(QStringLiteral("Not Responding"));
        QCOMPARE(titles, (QStringList{"Discovering", "Can Skip", "Discovered Fixtures", "eraseTime", "fractionTime",
                                      "installationTime", "Preparing Fixtures Begin", "Preparing Fixtures End",
                                      "Firmware Uploading", "Firmware Uploading Done", "Installing Firmware Begin",
                                      "Installing Firmware End", "Verifying Firmware Begin", "Verifying Firmware End",
                                      "Update Status", "COMPLETED"}));
        QCOMPARE(u.log.count("Can Skip"), 3);
        QCOMPARE(u.log.last("Discovered Fixtures").msg, QStringLiteral("3  Spot  found,  3  require(s) firmware update"));
        QCOMPARE(u.log.last("Update Status").msg, QStringLiteral("All the fixture(s) are updated succesfully"));
        QCOMPARE(updatedTargets(u), (QList<int>{0, 1, 2}));
        for (int i = 0; i < 3; ++i) {
            std::lock_guard lock(u.rig.mutexOf(i));
            QCOMPARE(u.rig.targets[size_t(i)]->uploadsCompleted, 1);
        }
    }

    // In broadcast mode nothing acknowledges the session start, and an Art-Net
    // transport puts its datagrams out from its own thread. The erase wait counts
    // from when the starts went out, not from when they were handed over: with that
    // thread held back (as a loaded machine holds it) while the starts wait to go,
    // every fixture has ended its erase when it is checked, and none is dropped.
    void broadcastEraseWaitCountsFromTheSend()
    {
        LinkUpload u(Link::ArtNet);
        SimFirmwareTarget::Config config;
        config.eraseMs = 300;
        u.addThree(config, true);
        u.makeController();
        RDM_ARTNET_Communication *link = u.rig.artNet->transport.get();
        std::atomic<bool> held{false};
        u.autoAnswer([&](const QString &title, const QString &) {
            // on the session's task, before the starts are handed over
            if (title == QLatin1String("Preparing Fixtures Begin") && !held.exchange(true))
                QMetaObject::invokeMethod(link, [] { QThread::msleep(700); }, Qt::QueuedConnection);
            return false;
        });
        u.start();
        QVERIFY(u.finish(60000));
        QVERIFY(held.load());
        QVERIFY(u.info.isBroadcast);
        QCOMPARE(u.log.messages("Not Responding"), QStringList());
        QCOMPARE(u.log.last("Update Status").msg, QStringLiteral("All the fixture(s) are updated succesfully"));
        QCOMPARE(updatedTargets(u), (QList<int>{0, 1, 2}));
    }

    // The session's faults and prompts, on both links. On Art-Net the fixtures sit
    // behind one node that is none of them, so every start is a unicast request.
    void faultTable_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("status");     // empty: no "COMPLETED"
        QTest::addColumn<QList<int>>("updated"); // targets holding the image
        // An upload that ends with fixtures not updated names them, and the ones updated.
        const QString secondNotUpdated = outcomeText(QStringLiteral("1  fixture(s) are not updated"),
                                                     {kUids[0], kUids[2]}, {kUids[1]});
        for (Link link : {Link::Cable, Link::ArtNet}) {
            const char *name = link == Link::Cable ? "cable" : "Art-Net";
            auto row = [&](const char *r, const QString &status, QList<int> updated) {
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(name, r)))
                    << int(link) << QString::fromLatin1(r) << status << updated;
            };
            row("area information silent", QString(), {});
            // What the bootloader said is told with the fixture's outcome.
            row("session start refused",
                secondNotUpdated + QStringLiteral("\n0x7ff400000002: refused the session (data out of range, NACK reason 0x0006)"),
                {0, 2});
            // A block the fixture refuses each time leaves it in its bootloader, which
            // it answers with when its version is read: it needs a new upload.
            row("block refused throughout",
                outcomeText(QStringLiteral("1  fixture(s) are not updated"), {kUids[1], kUids[2]}, {kUids[0]})
                    + QStringLiteral("\n0x7ff400000001: left in its bootloader, it needs a new upload"),
                {1, 2});
            row("unicast block refused", "All the fixture(s) are updated succesfully", {0, 1, 2});
            row("unicast block lost", "All the fixture(s) are updated succesfully", {0, 1, 2});
            row("hold and resume", "All the fixture(s) are updated succesfully", {0, 1, 2});
            row("retry pass fail/ok/fail", "2  fixture(s) are not updated", {0, 1, 2});
            row("never ready", secondNotUpdated, {0, 1, 2});
        }
    }
    void faultTable()
    {
        QFETCH(int, link);
        QFETCH(QString, row);
        QFETCH(QString, status);
        QFETCH(QList<int>, updated);
        LinkUpload u{Link(link)};
        SimFirmwareTarget::Config config;
        if (row == QLatin1String("hold and resume")) {
            config.fractionMs = 150; // eleven blocks, long enough to answer in between
            u.info.firmwareData = SimFirmwareTarget::imageOf(2001);
        }
        u.addThree(config);
        if (row == QLatin1String("area information silent")) {
            for (int i = 0; i < 3; ++i)
                u.rig.responder(i).addFault({SimFault::Silent, 0xA200, 0, 0});
        } else if (row == QLatin1String("session start refused")) {
            u.rig.responder(1).addFault({SimFault::Nack, 0xA201, 6, 0});
        } else if (row == QLatin1String("block refused throughout")) {
            u.rig.targets[0]->faults.nackBlock = 2;
            u.rig.targets[0]->faults.nackBlockTimes = 1000;
        } else if (row == QLatin1String("unicast block refused")) {
            // Block 2 is refused in the batch (the fixture stays in its bootloader)
            // and once more in the retry pass, where it is sent again.
            u.rig.targets[0]->faults.nackBlock = 2;
            u.rig.targets[0]->faults.nackBlockTimes = 2;
        } else if (row == QLatin1String("unicast block lost")) {
            u.rig.targets[0]->faults.loseBlock = 3;
            u.rig.targets[0]->faults.loseBlockTimes = 2;
        } else if (row == QLatin1String("never ready")) {
            u.rig.targets[1]->faults.notReadyTimes = 1000;
        }
        u.makeController();
        std::atomic<bool> resumed{false};
        std::atomic<int> uploadingAtResume{0};
        QList<qlonglong> order; // the fixtures in the order discovery listed them
        u.autoAnswer([&](const QString &t, const QString &) {
            if (row == QLatin1String("retry pass fail/ok/fail") && t == QLatin1String("Discovered Fixtures")) {
                // All three keep the old version after the batch; in the retry pass
                // the first and the last fail again.
                order = u.info.devicesToUpdate;
                for (int i = 0; i < 3; ++i) {
                    const int at = int(order.indexOf(kUids[i]));
                    std::lock_guard lock(u.rig.mutexOf(i));
                    u.rig.targets[size_t(i)]->faults.keepOldVersionTimes = at == 1 ? 1 : 2;
                }
                return false;
            }
            if (row == QLatin1String("hold and resume") && t == QLatin1String("Firmware Uploading")
                && u.log.count("Firmware Uploading") == 1) {
                u.ctl->recvMessageFromTovrekRDM(QStringLiteral("HOLD"));
                return true;
            }
            return false;
        });
        u.start();
        if (row == QLatin1String("hold and resume")) {
            // Held: the blocks go on without progress dialogs until the page resumes.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    std::lock_guard lock(u.rig.mutexOf(0));
                    return u.rig.targets[0]->blocksTaken >= 3;
                },
                60000));
            uploadingAtResume = u.log.count("Firmware Uploading");
            resumed = true;
            u.controller->recvMessageFromTovrekRDM(QStringLiteral("RESUME"));
        }
        QVERIFY(u.finish());
        QCOMPARE(u.log.count("COMPLETED"), status.isEmpty() ? 0 : 1);
        if (status.isEmpty())
            QCOMPARE(u.log.last("Communication Issue").msg,
                     QStringLiteral("Firmware Upload Failed due to communication issue with the device"));
        else if (row == QLatin1String("retry pass fail/ok/fail"))  // names fixtures in discovery order: below
            QVERIFY(u.log.last("Update Status").msg.startsWith(status + QLatin1Char('\n')));
        else
            QCOMPARE(u.log.last("Update Status").msg, status);
        QCOMPARE(updatedTargets(u), updated);

        if (row == QLatin1String("session start refused")) {
            // A refused start is told as such on both links, not as a fixture to wait for.
            QCOMPARE(u.log.last("Continue FW Upload").msg,
                     QStringLiteral("Unable to start session for 1  fixture(s) .Update to  2 available fixture(s) ?"));
            QCOMPARE(u.log.count("Not Responding"), 0);
        } else if (row == QLatin1String("block refused throughout")) {
            QCOMPARE(u.log.messages("Retry Firmware Upload"), QStringList{"Retry  1  remaining fixture(s) ?"});
            QCOMPARE(u.log.last("Verifying Firmware End").msg,
                     QStringLiteral("Update to  2  fixture(s) completed, 1  fixture(s) failed"));
            std::lock_guard lock(u.rig.mutexOf(0));
            QVERIFY(u.rig.targets[0]->inBootloader());
        } else if (row == QLatin1String("never ready")) {
            QCOMPARE(u.log.count("Not Responding"), 6);
            QCOMPARE(u.log.last("Not Responding").msg, QStringLiteral("Fixture [0x7ff400000002] not ready for Fw update"));
        } else if (row.startsWith(QLatin1String("unicast block"))) {
            QCOMPARE(u.log.messages("Retry Firmware Upload"), QStringList{"Retry  1  remaining fixture(s) ?"});
            QCOMPARE(u.log.last("Verifying Firmware End").msg, QStringLiteral("Update to 1 fixture completed"));
            std::lock_guard lock(u.rig.mutexOf(0));
            QVERIFY(!u.rig.targets[0]->inBootloader());
        } else if (row == QLatin1String("hold and resume")) {
            QCOMPARE(uploadingAtResume.load(), 1);
            QVERIFY(u.log.count("Firmware Uploading") > 1);
            QVERIFY(u.log.count("Firmware Uploading") < 11);
            QCOMPARE(u.log.count("Firmware Uploading Done"), 1);
        } else if (row == QLatin1String("retry pass fail/ok/fail")) {
            // Each fixture is offered once; the numbers count those still to try.
            QCOMPARE(u.log.last("Update Status").msg,
                     outcomeText(QStringLiteral("2  fixture(s) are not updated"), {order[1]}, {order[0], order[2]}));
            QCOMPARE(u.log.messages("Retry Firmware Upload"),
                     (QStringList{"Retry  3  remaining fixture(s) ?", "Retry  2  remaining fixture(s) ?"}));
            QCOMPARE(u.log.messages("Continue Firmware Upload"), QStringList{"Continue with  1  remaining fixture(s) ?"});
            QCOMPARE(u.log.messages("Verifying Firmware End"),
                     (QStringList{"Update to  0  fixture(s) completed, 3  fixture(s) failed", "Update to 1 fixture failed",
                                  "Update to 1 fixture completed", "Update to 1 fixture failed"}));
            QCOMPARE(u.info.devicesToUpdate, (QList<qlonglong>{order[0], order[2]}));
            for (int i = 0; i < 3; ++i) {
                std::lock_guard lock(u.rig.mutexOf(i));
                QCOMPARE(u.rig.targets[size_t(i)]->uploadsCompleted, 2);
            }
        }
    }

    // The package is a release candidate of the number the fixtures run as a release:
    // the discovery chose them because those versions differ. A fixture that comes back
    // from each upload on the release it ran before did not take the package, and is
    // not reported updated; the others are.
    void oldReleaseKeptAfterACandidateUpload_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void oldReleaseKeptAfterACandidateUpload()
    {
        QFETCH(int, link);
        LinkUpload u{Link(link)};
        u.info.version = {2, 1, 7, 0x41};
        SimFirmwareTarget::Config config;
        config.version = 0x02010700;
        for (const qint64 uid : kUids)
            u.rig.add(uid, config, 0x02010741);
        u.rig.targets[0]->faults.keepOldVersionTimes = 1000;
        u.makeController();
        u.autoAnswer();
        u.start();
        QVERIFY(u.finish(60000));
        QCOMPARE(u.log.messages("Verifying Firmware End"),
                 (QStringList{"Update to  2  fixture(s) completed, 1  fixture(s) failed", "Update to 1 fixture failed"}));
        QCOMPARE(u.log.last("Update Status").msg,
                 outcomeText(QStringLiteral("1  fixture(s) are not updated"), {kUids[1], kUids[2]}, {kUids[0]}));
        QCOMPARE(u.log.count("COMPLETED"), 1);
    }

    // Fixtures of two models, each its own Art-Net node: every fixture gets a session
    // start of its own. One refuses it: nothing can go on, and the outcome names it
    // as failed with what it answered (its firmware is what it was), the others as
    // interrupted after their sessions began.
    void artNetOwnNodesOneRefusesItsSession()
    {
        LinkUpload u{Link::ArtNet};
        u.info.deviceModelIDs = {kModel, 0x0102};
        SimFirmwareTarget::Config second;
        second.appModel = 0x0102;
        for (int i = 0; i < kUids.size(); ++i)
            u.rig.add(kUids[i], i == 2 ? second : SimFirmwareTarget::Config(), kNewVersion, i, true);
        u.rig.responder(1).addFault({SimFault::Nack, 0xA201, 6, 0});
        u.makeController();
        u.autoAnswer();
        u.start();
        QVERIFY(u.finish(60000));
        QVERIFY(u.info.isBroadcast);
        QCOMPARE(u.log.count("COMPLETED"), 0);
        QCOMPARE(u.log.last("Update Status").msg,
                 QStringLiteral("Firmware upload stopped: communication issue with the device"
                                "\nFailed: 1 fixture(s) [0x7ff400000002]"
                                "\nInterrupted, may be left without working firmware: 2 fixture(s) [0x7ff400000001, 0x7ff400000003]"
                                "\n0x7ff400000002: refused the session (data out of range, NACK reason 0x0006)"));
    }

    // Two fixtures keep the old version after the batch and are retried one by one;
    // the first of them goes silent (unplugged) before its retry or while its blocks
    // go out, or refuses its new session, or never says it is ready for the blocks.
    // Its failure is its own: the other fixture is still retried and the outcome names
    // the one fixture not updated. The page answers a "Communication Issue" by stopping
    // the upload, as it does.
    void retryPassFixtureVanishes_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<QString>("when");
        for (Link link : {Link::Cable, Link::ArtNet}) {
            const char *name = link == Link::Cable ? "cable" : "Art-Net";
            for (const char *when : {"before its retry", "during its blocks", "refuses its session", "never ready"})
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(name, when))) << int(link)
                                                                                   << QString::fromLatin1(when);
        }
    }
    void retryPassFixtureVanishes()
    {
        QFETCH(int, link);
        QFETCH(QString, when);
        LinkUpload u{Link(link)};
        u.addThree();
        u.makeController();
        QList<qlonglong> order;
        std::atomic<bool> silenced{false};
        const auto silence = [&] {
            const int target = int(kUids.indexOf(order[0]));
            std::lock_guard lock(u.rig.mutexOf(target));
            if (when == QLatin1String("refuses its session"))
                u.rig.responder(target).addFault({SimFault::Nack, 0xA201, 0, 0});
            else if (when == QLatin1String("never ready"))
                u.rig.targets[size_t(target)]->faults.notReadyTimes = 1000;
            else
                u.rig.responder(target).addFault({SimFault::Silent, 0, 0, 0});
            silenced = true;
        };
        u.autoAnswer([&](const QString &t, const QString &m) {
            if (t == QLatin1String("Discovered Fixtures")) {
                order = u.info.devicesToUpdate;
                for (int i = 0; i < 3; ++i) {
                    std::lock_guard lock(u.rig.mutexOf(i));
                    u.rig.targets[size_t(i)]->faults.keepOldVersionTimes = kUids[i] == order[1] ? 0 : 1;
                }
                return false;
            }
            if (t == QLatin1String("Communication Issue")) {
                u.ctl->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
                return true;
            }
            if (silenced)
                return false;
            if (!when.startsWith(QLatin1String("during")) && t == QLatin1String("Retry Firmware Upload"))
                silence();
            if (when == QLatin1String("during its blocks") && t == QLatin1String("Firmware Uploading")
                && m.startsWith(QLatin1String("Firmware Uploading to 1 fixture")))
                silence();
            return false;
        });
        u.start();
        QVERIFY(u.finish(60000));
        QVERIFY(silenced);
        QCOMPARE(u.log.count("Communication Issue"), 0);
        QCOMPARE(u.log.messages("Retry Firmware Upload"),
                 (QStringList{"Retry  2  remaining fixture(s) ?", "Retry  1  remaining fixture(s) ?"}));
        QCOMPARE(u.log.last("Verifying Firmware End").msg, QStringLiteral("Update to 1 fixture completed"));
        QString outcome = outcomeText(QStringLiteral("1  fixture(s) are not updated"), {order[1], order[2]}, {order[0]});
        if (when == QLatin1String("refuses its session"))
            outcome += QStringLiteral("\n0x%1: refused the session (unknown PID, NACK reason 0x0000)").arg(order[0], 0, 16);
        QCOMPARE(u.log.last("Update Status").msg, outcome);
        QCOMPARE(u.log.count("COMPLETED"), 1);
        QCOMPARE(u.info.devicesToUpdate, QList<qlonglong>{order[0]});
        const int last = int(kUids.indexOf(order[2]));
        std::lock_guard lock(u.rig.mutexOf(last));
        QCOMPARE(u.rig.targets[size_t(last)]->uploadsCompleted, 2);
    }

    // A rig as it comes, walked through as the page answers, on either link: two
    // models of the package, one fixture already at its version, one found in its
    // bootloader while the user takes the normal update (the page's Cancel on the
    // bootloader question), one silent while the fixtures are searched, one heard in
    // the search that never tells its model, two that keep their old version through
    // the batch, the second of them unplugged while the first is retried, and the user
    // cancelling before its turn. Each fixture's outcome is told as it happened; one
    // never sent anything is neither updated nor failed, and nobody is asked whether
    // to go on without it. The summary names every fixture the search heard of: the
    // one already at the version, and those that gave no answer (on the cable a
    // fixture silent to the search itself is not on the line as far as anyone knows;
    // on Art-Net its node lists it).
    void aRigAsItComes_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void aRigAsItComes()
    {
        QFETCH(int, link);
        LinkUpload u{Link(link)};
        const QList<qint64> uids =
            kUids + QList<qint64>{0x7FF400000004LL, 0x7FF400000005LL, 0x7FF400000006LL, 0x7FF400000007LL};
        constexpr uint16_t kSecondModel = 0x0102;
        for (int i = 0; i < uids.size(); ++i) {
            SimFirmwareTarget::Config config;
            if (i == 1)
                config.appModel = kSecondModel;
            if (i == 2)
                config.version = kNewVersion;
            u.rig.add(uids[i], config, kNewVersion, 0, false);
        }
        u.info.deviceModelIDs = {kModel, kSecondModel};
        u.rig.responder(3).device(0).deviceModel = kBootModel;
        u.rig.targets[1]->faults.keepOldVersionOnce = true;
        u.rig.targets[4]->faults.keepOldVersionOnce = true;
        u.rig.responder(5).addFault({SimFault::Silent, 0, 0, 0});
        u.rig.responder(6).addFault({SimFault::Silent, 0x0060, 0, 0}); // DEVICE_INFO
        u.makeController();
        QList<qlonglong> retried; // in the order of the retry pass
        int unplugged = -1;
        u.autoAnswer([&](const QString &t, const QString &m) {
            if (t == QLatin1String("Bootloader Discovered Fixtures")) {
                u.ctl->recvMessageFromTovrekRDM(QStringLiteral("TRIGGER"));
                return true;
            }
            if (t == QLatin1String("Preparing Fixtures Begin") && unplugged < 0) {
                // the search is over: the silent ones are back
                for (int i : {5, 6}) {
                    std::lock_guard lock(u.rig.mutexOf(i));
                    u.rig.responder(i).clearFaults();
                }
            }
            if (t == QLatin1String("Retry Firmware Upload"))
                retried = u.info.devicesToUpdate;
            if (t == QLatin1String("Preparing Fixtures Begin") && m == QLatin1String("Preparing 1 fixture")
                && unplugged < 0 && retried.size() == 2) {
                unplugged = int(uids.indexOf(retried[1]));
                std::lock_guard lock(u.rig.mutexOf(unplugged));
                u.rig.responder(unplugged).addFault({SimFault::Silent, 0, 0, 0});
            }
            if (t == QLatin1String("Continue Firmware Upload")) {
                u.ctl->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
                return true;
            }
            return false;
        });
        u.start();
        QVERIFY(u.finish(60000));
        QCOMPARE(u.log.last("Bootloader Discovered Fixtures").msg1,
                 QStringLiteral("5  Spot  found,  4  require(s) firmware update"));
        QCOMPARE(u.log.count("Continue FW Upload"), 0);
        QCOMPARE(u.log.count("COMPLETED"), 0);
        QCOMPARE(u.log.count("Update Status"), 1);
        QCOMPARE(retried.size(), 2);
        QList<qlonglong> updated{uids[0], retried[0]};
        std::sort(updated.begin(), updated.end());
        QCOMPARE(u.log.last("Update Status").msg,
                 QStringLiteral("Firmware upload stopped before it finished\n"
                                "Updated: 2 fixture(s) [0x%1, 0x%2]\n"
                                "Failed: 1 fixture(s) [0x%3]\n"
                                "Not started, firmware unchanged: 1 fixture(s) [0x7ff400000004]\n"
                                "Not started, already at this version: 1 fixture(s) [0x7ff400000003]\n"
                                "Not started, no answer during the search: %4")
                     .arg(updated[0], 0, 16)
                     .arg(updated[1], 0, 16)
                     .arg(retried[1], 0, 16)
                     .arg(u.rig.isArtNet() ? QStringLiteral("2 fixture(s) [0x7ff400000006, 0x7ff400000007]")
                                           : QStringLiteral("1 fixture(s) [0x7ff400000007]")));
        const int first = int(uids.indexOf(retried[0]));
        for (int i = 0; i < uids.size(); ++i) {
            std::lock_guard lock(u.rig.mutexOf(i));
            const int sessions = i == first ? 2 : (i == 0 || i == unplugged) ? 1 : 0;
            QVERIFY2(u.rig.targets[size_t(i)]->sessionsStarted == sessions,
                     qPrintable(QStringLiteral("target %1: %2 sessions").arg(i).arg(u.rig.targets[size_t(i)]->sessionsStarted)));
        }
    }

    // An upload that ran to its end names the fixtures of the package's model it was
    // not given, on either link: one already at the version (all the others updated,
    // that is still success), and one heard in the search that never told its model
    // (not updated: it may be of this model, and nothing was sent to it).
    void completedSummaryNamesFixturesLeftOut_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("silentInSearch");
        QTest::addColumn<QString>("status");
        const QString atVersion = QStringLiteral("\nNot started, already at this version: 1 fixture(s) [0x7ff400000002]");
        for (Link link : {Link::Cable, Link::ArtNet}) {
            const char *name = link == Link::Cable ? "cable" : "Art-Net";
            QTest::newRow(qPrintable(QStringLiteral("%1: one at the version").arg(name)))
                << int(link) << false << QStringLiteral("All the fixture(s) are updated succesfully") + atVersion;
            QTest::newRow(qPrintable(QStringLiteral("%1: and one silent to the search").arg(name)))
                << int(link) << true
                << QStringLiteral("1  fixture(s) are not updated\nUpdated: 1 fixture(s) [0x7ff400000001]") + atVersion
                       + QStringLiteral("\nNot started, no answer during the search: 1 fixture(s) [0x7ff400000003]");
        }
    }
    void completedSummaryNamesFixturesLeftOut()
    {
        QFETCH(int, link);
        QFETCH(bool, silentInSearch);
        QFETCH(QString, status);
        LinkUpload u{Link(link)};
        SimFirmwareTarget::Config current;
        current.version = kNewVersion;
        u.rig.add(kUids[0], {}, kNewVersion, 0, false);
        u.rig.add(kUids[1], current, kNewVersion, 0, false);
        if (silentInSearch) {
            u.rig.add(kUids[2], {}, kNewVersion, 0, false);
            u.rig.responder(2).addFault({SimFault::Silent, 0x0060, 0, 0}); // DEVICE_INFO
        }
        u.makeController();
        u.autoAnswer([&](const QString &t, const QString &) {
            if (silentInSearch && t == QLatin1String("Discovered Fixtures")) {
                std::lock_guard lock(u.rig.mutexOf(2));
                u.rig.responder(2).clearFaults();
            }
            return false;
        });
        u.start();
        QVERIFY(u.finish(60000));
        QCOMPARE(u.log.last("Discovered Fixtures").msg, QStringLiteral("2  Spot  found,  1  require(s) firmware update"));
        QCOMPARE(u.log.last("Update Status").msg, status);
        QCOMPARE(u.log.count("COMPLETED"), 1);
        for (int i = 1; i < int(u.rig.targets.size()); ++i) {
            std::lock_guard lock(u.rig.mutexOf(i));
            QCOMPARE(u.rig.targets[size_t(i)]->sessionsStarted, 0);
        }
    }

    // A fixture that answers the cable's search without staying muted: one whose model
    // was read is what its model says (updated when of the package's model, not named
    // at all when of another); one never muted, so never asked its model, is named as
    // silent to the search. An Art-Net node lists its fixtures whatever they do with
    // the mute: each is asked its model and goes the ordinary way.
    void summaryOfFixturesThatNeverMute_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("otherModel");
        QTest::addColumn<QString>("status");
        const QString all = QStringLiteral("All the fixture(s) are updated succesfully");
        const QString secondSilent = QStringLiteral("1  fixture(s) are not updated\n"
                                                    "Updated: 1 fixture(s) [0x7ff400000001]\n"
                                                    "Not started, no answer during the search: 1 fixture(s) "
                                                    "[0x7ff400000002]");
        struct Row
        {
            const char *name;
            SimFault::Kind fault;
            uint16_t pid;
            bool otherModel;
            bool silentOnCable;
        };
        const Row rows[] = {
            {"package's model, keeps answering after its mute", SimFault::BranchNoMute, 0, false, false},
            {"another model, keeps answering after its mute", SimFault::BranchNoMute, 0, true, false},
            {"never answers its mute", SimFault::Silent, SimRdm::DISC_MUTE, false, true},
            {"refuses its mute", SimFault::Nack, SimRdm::DISC_MUTE, false, true},
        };
        for (Link link : {Link::Cable, Link::ArtNet})
            for (const Row &r : rows)
                QTest::newRow(qPrintable(QStringLiteral("%1: %2")
                                             .arg(link == Link::Cable ? QStringLiteral("cable") : QStringLiteral("Art-Net"),
                                                  QLatin1String(r.name))))
                    << int(link) << int(r.fault) << int(r.pid) << r.otherModel
                    << (link == Link::Cable && r.silentOnCable ? secondSilent : all);
    }
    void summaryOfFixturesThatNeverMute()
    {
        QFETCH(int, link);
        QFETCH(int, fault);
        QFETCH(int, pid);
        QFETCH(bool, otherModel);
        QFETCH(QString, status);
        LinkUpload u{Link(link)};
        SimFirmwareTarget::Config other;
        if (otherModel)
            other.appModel = 0x0202;
        u.rig.add(kUids[0], {}, kNewVersion, 0, false);
        u.rig.add(kUids[1], other, kNewVersion, 0, false);
        u.rig.responder(1).addFault({SimFault::Kind(fault), uint16_t(pid), 0, 0});
        u.makeController();
        u.autoAnswer();
        u.start();
        QVERIFY(u.finish(60000));
        QCOMPARE(u.log.count("COMPLETED"), 1);
        QCOMPARE(u.log.last("Update Status").msg, status);
        const bool secondUpdated = status.startsWith(QStringLiteral("All")) && !otherModel;
        for (int i = 0; i < 2; ++i) {
            std::lock_guard lock(u.rig.mutexOf(i));
            QCOMPARE(u.rig.targets[size_t(i)]->uploadsCompleted, i == 0 || secondUpdated ? 1 : 0);
        }
    }

    // "ABORT OR STOP", link loss or the controller destroyed in each phase on
    // Art-Net: everything ends in bounded time, no task outlives the controller.
    void artNetStop_data()
    {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("how"); // 0 abort, 1 link lost, 2 controller destroyed
        for (const char *phase : {"Discovering", "Can Skip", "Discovered Fixtures", "Preparing Fixtures Begin",
                                  "Firmware Uploading", "Installing Firmware Begin", "Verifying Firmware End",
                                  "Retry Firmware Upload"}) {
            QTest::newRow(qPrintable(QStringLiteral("abort: %1").arg(phase))) << QString::fromLatin1(phase) << 0;
            QTest::newRow(qPrintable(QStringLiteral("link lost: %1").arg(phase))) << QString::fromLatin1(phase) << 1;
            QTest::newRow(qPrintable(QStringLiteral("destroyed: %1").arg(phase))) << QString::fromLatin1(phase) << 2;
        }
    }
    void artNetStop()
    {
        QFETCH(QString, phase);
        QFETCH(int, how);
        LinkUpload u(Link::ArtNet);
        SimFirmwareTarget::Config config;
        config.installMs = 300;
        u.addThree(config);
        u.rig.targets[0]->faults.keepOldVersionOnce = true;
        RDM_FirmwareUploadTimings t = LinkUpload::timings();
        t.completedLingerMs = 60000; // only the stop ends it
        u.makeController(t);
        std::atomic<bool> hit{false};
        u.autoAnswer([&](const QString &title, const QString &) {
            if (title != phase || hit.exchange(true))
                return false;
            if (how == 1)
                u.ctl->update_Connection_Status(1);
            else if (how == 0)
                u.ctl->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
            return true; // destroyed: left waiting in this phase
        });
        u.start();
        QVERIFY(QTest::qWaitFor([&] { return hit.load(); }, 60000));
        // A link lost while the fixtures install is not given up at once on Art-Net
        // (a fixture that is its own node drops it while it reboots), but one still
        // down when the installation ends is a lost connection like any other.
        QElapsedTimer timer;
        timer.start();
        if (how == 2)
            u.controller.reset();
        else
            QVERIFY(u.finish(15000));
        QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(u.log.count("COMPLETED"), 0);
        if (how == 1)
            QCOMPARE(u.log.last("Communication Issue").msg, QStringLiteral("Firmware Upload Failed due to connection issue"));
        // A stopped upload that had begun says so, once, with what it did per fixture.
        const bool triggered = !QStringList{"Discovering", "Can Skip", "Discovered Fixtures"}.contains(phase);
        QCOMPARE(u.log.count("Update Status"), triggered ? 1 : 0);
        if (triggered) {
            const QString report = u.log.last("Update Status").msg;
            QVERIFY2(report.startsWith(how == 1 ? QStringLiteral("Firmware upload stopped: connection lost\n")
                                                : QStringLiteral("Firmware upload stopped before it finished\n")),
                     qPrintable(report));
            QCOMPARE(report.count(QStringLiteral("0x7ff4")), 3); // every fixture, once
        }
    }

    // The link goes down while the fixtures install (each is its own node and drops
    // it while it reboots). Back before the installation time is over, the upload
    // goes on; still down then, nothing can answer the version check: the outcome is
    // the lost connection, not a silent fixture, and the version check is not run.
    void artNetLinkDownWhileInstalling_data()
    {
        QTest::addColumn<int>("dropAt");  // the installation (1: the batch, 2: the retry pass) the link drops in
        QTest::addColumn<bool>("back");   // the link is back before that installation ends
        QTest::newRow("batch: back before the end") << 1 << true;
        QTest::newRow("batch: still down at the end") << 1 << false;
        QTest::newRow("retry pass: back before the end") << 2 << true;
        QTest::newRow("retry pass: still down at the end") << 2 << false;
    }
    void artNetLinkDownWhileInstalling()
    {
        QFETCH(int, dropAt);
        QFETCH(bool, back);
        LinkUpload u(Link::ArtNet);
        SimFirmwareTarget::Config config;
        config.installMs = 300;
        u.addThree(config, true);
        u.rig.targets[0]->faults.keepOldVersionOnce = true; // the retry pass has one to do
        u.makeController();
        // The batch installs three fixtures at once, the retry pass one.
        const QString who = dropAt == 1 ? QStringLiteral("Installing Firmware in 3  fixture(s) (")
                                        : QStringLiteral("Installing Firmware in 1 fixture (");
        std::atomic<int> ticksDown{0};
        u.autoAnswer([&](const QString &title, const QString &msg) {
            if (title != QLatin1String("Installing Firmware Begin") || !msg.startsWith(who))
                return false;
            const int tick = ++ticksDown;
            if (tick == 1)
                u.ctl->update_Connection_Status(1);
            else if (tick == 3 && back)
                u.ctl->update_Connection_Status(0);
            return false;
        });
        u.start();
        QVERIFY(u.finish(60000));
        QVERIFY(ticksDown.load() >= 3);
        const QString report = u.log.last("Update Status").msg;
        if (back) {
            QCOMPARE(u.log.count("Communication Issue"), 0);
            QCOMPARE(report, QStringLiteral("All the fixture(s) are updated succesfully"));
            QCOMPARE(u.log.count("COMPLETED"), 1);
            return;
        }
        QCOMPARE(u.log.count("COMPLETED"), 0);
        QCOMPARE(u.log.last("Communication Issue").msg, QStringLiteral("Firmware Upload Failed due to connection issue"));
        // No version check after the lost installation: nothing could answer it.
        QCOMPARE(u.log.count("Verifying Firmware Begin"), dropAt - 1);
        QCOMPARE(report, lostWhileInstalling(dropAt, QStringLiteral("Connection lost after the installation, firmware unknown")));
        QCOMPARE(u.log.count("Update Status"), 1);
    }

    // The cable is pulled, or the user stops the upload, while the fixtures install
    // (in the batch, or in the retry pass): the upload stops at once, but every
    // fixture installing had taken the whole image and its session stop. None of them
    // is told as interrupted: their firmware is unknown, and those updated before
    // stay updated.
    void cableLostWhileInstalling_data()
    {
        QTest::addColumn<int>("dropAt"); // the installation (1: the batch, 2: the retry pass) the cable goes in
        QTest::addColumn<bool>("userStops"); // the user's stop instead of the cable pulled
        QTest::newRow("batch") << 1 << false;
        QTest::newRow("retry pass") << 2 << false;
        QTest::newRow("batch, the user stops") << 1 << true;
        QTest::newRow("retry pass, the user stops") << 2 << true;
    }
    void cableLostWhileInstalling()
    {
        QFETCH(int, dropAt);
        QFETCH(bool, userStops);
        LinkUpload u(Link::Cable);
        SimFirmwareTarget::Config config;
        config.installMs = 300;
        u.addThree(config);
        u.rig.targets[0]->faults.keepOldVersionOnce = true; // the retry pass has one to do
        u.makeController();
        const QString who = dropAt == 1 ? QStringLiteral("Installing Firmware in 3  fixture(s) (")
                                        : QStringLiteral("Installing Firmware in 1 fixture (");
        std::atomic<bool> dropped{false};
        u.autoAnswer([&](const QString &title, const QString &msg) {
            if (title == QLatin1String("Installing Firmware Begin") && msg.startsWith(who) && !dropped.exchange(true)) {
                if (userStops)
                    u.ctl->recvMessageFromTovrekRDM(QStringLiteral("ABORT OR STOP"));
                else
                    u.ctl->update_Connection_Status(1);
            }
            return false;
        });
        u.start();
        QVERIFY(u.finish(60000));
        QVERIFY(dropped.load());
        QCOMPARE(u.log.count("COMPLETED"), 0);
        if (userStops) {
            QCOMPARE(u.log.count("Communication Issue"), 0);
            QCOMPARE(u.log.last("Update Status").msg,
                     lostWhileInstalling(dropAt, QStringLiteral("Stopped while installing, firmware unknown"),
                                         QStringLiteral("Firmware upload stopped before it finished")));
        } else {
            QCOMPARE(u.log.last("Communication Issue").msg,
                     QStringLiteral("Firmware Upload Failed due to connection issue"));
            QCOMPARE(u.log.last("Update Status").msg,
                     lostWhileInstalling(dropAt, QStringLiteral("Connection lost while installing, firmware unknown")));
        }
        QCOMPARE(u.log.count("Update Status"), 1);
    }

    // A rig whose fixtures each go their own way, on either link: the first one the
    // session would read its area from falls silent once the search is over, one
    // refuses its session, one falls silent in the middle of the data, one takes the
    // image, and one is of another model. The silent first fixture fails alone (the
    // others are still updated), and the final word names every fixture of the
    // package's model with what it got; the other model's is neither named nor sent
    // anything.
    void everyFixtureNamedWithItsOutcome_data()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }
    void everyFixtureNamedWithItsOutcome()
    {
        QFETCH(int, link);
        LinkUpload u{Link(link)};
        const QList<qint64> uids = kUids + QList<qint64>{0x7FF400000004LL, 0x7FF400000005LL};
        for (int i = 0; i < uids.size(); ++i) {
            SimFirmwareTarget::Config config;
            if (i == 4)
                config.appModel = 0x0202;
            u.rig.add(uids[i], config, kNewVersion, 0, false);
        }
        u.info.firmwareData = SimFirmwareTarget::imageOf(2001); // eleven blocks
        u.makeController();
        QList<qlonglong> order; // the session's list, as the search left it
        const auto silence = [&](qlonglong uid) {
            const int i = int(uids.indexOf(uid));
            std::lock_guard lock(u.rig.mutexOf(i));
            u.rig.responder(i).addFault({SimFault::Silent, 0, 0, 0});
        };
        u.autoAnswer([&](const QString &t, const QString &) {
            if (t == QLatin1String("Discovered Fixtures")) {
                order = u.info.devicesToUpdate;
                if (order.size() != 4)
                    return false;
                silence(order[0]);
                const int refusing = int(uids.indexOf(order[1]));
                std::lock_guard lock(u.rig.mutexOf(refusing));
                u.rig.responder(refusing).addFault({SimFault::Nack, 0xA201, 6, 0});
            }
            if (t == QLatin1String("Firmware Uploading") && u.log.count("Firmware Uploading") == 3 && order.size() == 4)
                silence(order[2]);
            return false;
        });
        u.start();
        QVERIFY(u.finish(120000));
        QCOMPARE(order.size(), 4);
        QCOMPARE(u.log.count("COMPLETED"), 1);
        const auto hex = [](qlonglong uid) { return QStringLiteral("0x%1").arg(uid, 0, 16); };
        QCOMPARE(u.log.last("Update Status").msg,
                 QStringLiteral("2  fixture(s) are not updated, 1  fixture(s) did not answer the version check"
                                "\nUpdated: 1 fixture(s) [%1]"
                                "\nFailed: 1 fixture(s) [%2]"
                                "\nNo answer to the version check, firmware unknown: 1 fixture(s) [%3]"
                                "\nNo answer before the upload, firmware unchanged: 1 fixture(s) [%4]"
                                "\n%2: refused the session (data out of range, NACK reason 0x0006)")
                     .arg(hex(order[3]), hex(order[1]), hex(order[2]), hex(order[0])));
        QCOMPARE(updatedTargets(u), QList<int>{int(uids.indexOf(order[3]))});
        std::lock_guard lock(u.rig.mutexOf(4));
        QCOMPARE(u.rig.targets[4]->sessionsStarted, 0);
    }
};

} // namespace tst_RDMFirmwareUploadLinks

using tst_RDMFirmwareUploadLinks::TestRDMFirmwareUploadLinks;
QTEST_GUILESS_MAIN(TestRDMFirmwareUploadLinks)
#include "tst_RDMFirmwareUploadLinks.moc"
