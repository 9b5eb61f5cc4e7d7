/*
 * Checks the controller that starts and stops RDM on two links, a USB cable and Art-Net, as pages
 * change, popups open and the cable comes and goes. The table-driven test and the smaller ones
 * give it recording links whose exchanges fail, then compare logged calls, signals and user
 * messages. Two tests run it against simulated buses and nodes instead, so that discovery, reading
 * and identify work on real exchanges. Stops after leaving a page and reports from other threads
 * arrive through the event loop, so tests wait for them before checking. Links and settings are
 * declared before the controller that points to them, so that it is destroyed first.
 */
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>

#include "hub/RDM_Configuration.h"
#include "hub/RDM_Controller.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "rdm/workers/RDM_ParametersSet.h"
#include "RdmRecordBuilder.h"
#include "QuietConnectionSettings.h"
#include "RecordingRdmLink.h"
#include "SimArtNetRig.h"
#include "SimRdmFrame.h"
#include "SimRig.h"
#include "communication/ConnectionSettings.h"
#include "communication/ConnectionSettingsEnvironment.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_Controller {

namespace tst_RDM_ControllerDetail {
// The caller owns the settings and hands the controller a bare pointer, so the returned object has
// to outlive the controller.
std::unique_ptr<ConnectionSettings> makeSettings()
{
    return QuietConnectionSettings::make();
}

using CallLog = RecordingRdmLink::CallLog;

// Shortens the pause of a stop to 1 ms, so that a table of many stops runs quickly, but leaves 3 s
// for the identify-off. A test that wants the stop to give up waiting lowers that second value
// itself.
RDM_ControllerTimings fastControllerTimings()
{
    RDM_ControllerTimings t;
    t.stopPauseMs = 1;
    t.identifyOffWaitMs = 3000;
    return t;
}
} // namespace tst_RDM_ControllerDetail

using namespace tst_RDM_ControllerDetail;

// A link the controller starts and stops; every RDM exchange fails at once.
using FakeLink = RecordingRdmLink;

// Qt Test runs the private slots in the order of their declaration. The tests share no state: each
// builds its own links, settings and controller, so one can be changed or run alone.
class TestRDM_Controller : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test. Queued signals and the QVariants of a QSignalSpy can carry
    // a custom type only when the meta-type system knows it.
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    // ------------------------------------------------------------ page, popup and link events

    void events_data()
    {
        // Events are short texts of a word and a number, such as "page 4" or "cable 1", which the
        // lambda in events() turns into controller calls. The setup column brings the controller
        // into its starting state and is not measured.
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("events");
        // Holds the exact sequence of link calls caused by the events column, so a change in the
        // order of a start or stop fails the row even when the same calls are made.
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("started");
        QTest::addColumn<int>("stopped");
        QTest::addColumn<int>("pageEntered");

        // The order matters: Ethernet is brought up completely before the cable is touched, and
        // init comes before start on both.
        const QStringList startBoth{"eth:init", "eth:start", "usb:init", "usb:start"};
        const QStringList onRdm{"cable 1", "page 1"};
        QTest::newRow("firmware to RDM: Ethernet first, then the cable")
            << QStringList{"cable 1"} << QStringList{"page 1"} << startBoth << 2 << 0 << 1;
        QTest::newRow("RDM to settings template keeps RDM")
            << onRdm << QStringList{"page 2"} << QStringList{} << 0 << 0 << 0;
        // Both links are aborted first, so that neither keeps the other waiting on a running
        // exchange. Then the cable is stopped and deinitialised before Ethernet, with a second
        // pair of aborts between the two. The "settle" is needed because this stop goes through
        // the pool and the event loop.
        QTest::newRow("RDM to GDTF stops both links")
            << onRdm << QStringList{"page 4", "settle"}
            << QStringList{"usb:abort", "eth:abort", "usb:stop", "usb:deinit", "usb:abort", "eth:abort", "eth:stop",
                           "eth:deinit"}
            << 0 << 2 << 0;
        // Here "popup 0" opens the connection settings, which need RDM although the page below
        // does not, and "popup 1" takes their place. The one rdmPageEntered shows that opening the
        // popup counts as entering an RDM page.
        QTest::newRow("connection settings popup on GDTF starts, closing stops")
            << QStringList{"cable 1", "page 4"} << QStringList{"popup 0", "popup 1", "settle"}
            << startBoth + QStringList{"usb:abort", "eth:abort", "usb:stop", "usb:deinit", "usb:abort", "eth:abort",
                                       "eth:stop", "eth:deinit"}
            << 2 << 2 << 1;
        // The links already run because of the popup. Neither page 1, which uses RDM, nor page 5,
        // which does not, may start, stop or announce anything while it stays open.
        QTest::newRow("page changes under the open popup change nothing")
            << QStringList{"cable 1", "page 4", "popup 0"} << QStringList{"page 1", "page 5", "settle"}
            << QStringList{} << 0 << 0 << 0;
        // There is no "settle" in this row: the controller has to finish the cable's stop within
        // the call itself. Ethernet stays up, hence one stop and no call with "eth".
        QTest::newRow("cable unplugged on RDM")
            << onRdm << QStringList{"cable 0"} << QStringList{"usb:abort", "usb:stop", "usb:deinit"} << 0 << 1 << 0;
        // Page 5 does not use RDM, so the cable's arrival is noted without starting its link.
        QTest::newRow("cable evaluation on parts finder")
            << QStringList{"page 5"} << QStringList{"cable 1"} << QStringList{} << 0 << 0 << 0;
        // The setup without a cable has already started Ethernet, so the plug-in adds the cable's
        // two calls and one start, not a second start of Ethernet.
        QTest::newRow("cable plugged in on RDM")
            << QStringList{"page 1"} << QStringList{"cable 1"} << QStringList{"usb:init", "usb:start"} << 1 << 0 << 0;
        // The event loop does not run between the two page changes, so the stop asked for by page
        // 4 is still waiting when page 1 withdraws it. The links see no call, yet the page counts
        // as entered once.
        QTest::newRow("leave and return within one turn keeps RDM")
            << onRdm << QStringList{"page 4", "page 1", "settle"} << QStringList{} << 0 << 0 << 1;
        // The return cancels the first stop but must not cancel the second. One stop sequence is
        // expected, not two, which shows that the cancelled request does not come back to life.
        QTest::newRow("leave, return and leave again stops")
            << onRdm << QStringList{"page 4", "page 1", "page 4", "settle"}
            << QStringList{"usb:abort", "eth:abort", "usb:stop", "usb:deinit", "usb:abort", "eth:abort", "eth:stop",
                           "eth:deinit"}
            << 0 << 2 << 1;
        // The "settle" between leaving and returning lets the stop complete, so the return needs a
        // full start. Without it the row would be the same as leaving and returning within one
        // turn.
        QTest::newRow("password page stops, coming back starts again")
            << onRdm << QStringList{"page 8", "settle", "page 1"}
            << QStringList{"usb:abort", "eth:abort", "usb:stop", "usb:deinit", "usb:abort", "eth:abort", "eth:stop",
                           "eth:deinit"}
                   + startBoth
            << 2 << 2 << 1;
    }

    // Plays the setup, throws away what it caused, then plays the events and compares the link
    // calls and the three signal counts with the row.
    void events()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, events);
        QFETCH(QStringList, calls);
        QFETCH(int, started);
        QFETCH(int, stopped);
        QFETCH(int, pageEntered);

        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        // Ethernet is enabled for all rows, so the presence of the cable is the one link condition
        // that the events vary.
        settings->set_EthSTS(true);
        RDM_Controller controller(&usb, &eth, settings.get(), fastControllerTimings());
        auto run = [&](const QString &event) {
            // An event without a number, such as "settle", gives the value 0, because value(1)
            // yields an empty string beyond the end of the list.
            const QStringList parts = event.split(QLatin1Char(' '));
            const int value = parts.value(1).toInt();
            if (parts.at(0) == QLatin1String("page")) {
                controller.updateCurrentPage(value);
            } else if (parts.at(0) == QLatin1String("popup")) {
                controller.updateCurrentPopup(value);
            } else if (parts.at(0) == QLatin1String("cable")) {
                // The flag is inverted: false means that the cable is present. "cable 1" therefore
                // sets false here and passes true to the controller, and both have to agree before
                // the controller evaluates the cable.
                settings->set_USBSTS(value == 0);
                controller.update_USBConnectionState(value != 0, true);
            } else if (parts.at(0) == QLatin1String("settle")) {
                // Every stop request from the pool has been posted, then handled.
                QTRY_COMPARE(controller.pendingStopTasks(), 0);
                // A pending count of zero says only that the pool tasks are through. The stop
                // requests they posted still wait in this thread's event queue and are handled
                // here.
                QCoreApplication::processEvents();
            }
        };
        for (const QString &event : std::as_const(setup))
            run(event);
        // Lets whatever the setup queued run now, so that late calls and signals are not counted
        // as the result of the events.
        QCoreApplication::processEvents();
        // Empties the log of the setup's calls. The spies are created after this point for the
        // same reason, so their counts start from zero.
        log.take();
        QSignalSpy startedSpy(&controller, &RDM_Controller::emitStartedRDM);
        QSignalSpy stoppedSpy(&controller, &RDM_Controller::emitStopedRDM);
        QSignalSpy enteredSpy(&controller, &RDM_Controller::rdmPageEntered);
        for (const QString &event : std::as_const(events))
            run(event);
        QCOMPARE(log.take(), calls);
        QCOMPARE(startedSpy.size(), started);
        QCOMPARE(stoppedSpy.size(), stopped);
        QCOMPARE(enteredSpy.size(), pageEntered);
    }

    // The two modes relay differently. A repeated identify request is dropped, so two calls give
    // one signal on the controller and one on the hub, while discovery mode is passed on at both
    // calls.
    void identifyAndDiscoveryModeRelays()
    {
        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        RDM_Controller controller(&usb, &eth, settings.get(), fastControllerTimings());
        QSignalSpy identify(&controller, &RDM_Controller::emitFixtureIdentifyModeChange);
        QSignalSpy hubIdentify(controller.getRDMConfiguration(), &RDM_Configuration::emitFixtureIdentifyMode);
        QSignalSpy discoveryMode(&controller, &RDM_Controller::emitFixtureDiscoveryModeChange);
        controller.notifyFixtureIdentifyModeChange(true);
        controller.notifyFixtureIdentifyModeChange(true);
        QCOMPARE(identify.size(), 1);
        QCOMPARE(hubIdentify.size(), 1);
        controller.notifyFixtureDiscoveryModeChange(true);
        controller.notifyFixtureDiscoveryModeChange(true);
        QCOMPARE(discoveryMode.size(), 2);
        controller.notifyFixtureDiscoveryModeChange(false);
        // The switch has to reach the discovery thread object itself, not just the signal that the
        // user interface listens to.
        QVERIFY(!controller.getDiscoveryThread()->isDiscoveryEnabled());
    }

    // The discovery indicator is a QML property: it changes on the GUI thread only,
    // whichever thread reports.
    void indicatorChangesOnTheGuiThreadOnly()
    {
        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        RDM_Controller controller(&usb, &eth, settings.get(), fastControllerTimings());
        QThread *changedOn = nullptr;
        // A direct connection runs the lambda on the thread that emits, although its context
        // object lives on the GUI thread. A queued one would report the GUI thread whatever
        // happened, and the test would prove nothing.
        connect(&controller, &RDM_Controller::isDiscoveryStartedChanged, this,
                [&] { changedOn = QThread::currentThread(); }, Qt::DirectConnection);
        // Emits the discovery thread's signal from a thread that is neither the GUI's nor the
        // discovery's own, to stand for a report from elsewhere.
        QThread *reporter = QThread::create([&] { emit controller.getDiscoveryThread()->emitDiscoveryStarted(true); });
        reporter->start();
        reporter->wait();
        delete reporter;
        // The report arrives as a queued event, and the QTRY macro spins the event loop that
        // delivers it.
        QTRY_VERIFY(controller.isDiscoveryStarted());
        QCOMPARE(changedOn, QThread::currentThread());
    }

    // A failure, passed with -1, is shown as its text and reported as a link that is down. A
    // success, passed with 1, clears the status: its text is not shown to the user. Both calls
    // change the status, hence two ethStatusChanged.
    void ethernetStatus()
    {
        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        RDM_Controller controller(&usb, &eth, settings.get(), fastControllerTimings());
        QSignalSpy changed(&controller, &RDM_Controller::ethStatusChanged);
        QSignalSpy links(&controller, &RDM_Controller::emitDeviceConnectionState);
        controller.setEthIndication(QStringLiteral("The address is not available"), -1);
        QCOMPARE(controller.ethernetStatus(), QStringLiteral("The address is not available"));
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().at(1).toBool(), false);
        controller.setEthIndication(QStringLiteral("Socket Binded success for IP(1.2.3.4)"), 1);
        QVERIFY(controller.ethernetStatus().isEmpty());
        QCOMPARE(changed.size(), 2);
    }

    // ------------------------------------------------------------ both links end to end

    void endToEndBothLinks()
    {
        // Runs discovery, the record reader, a stop and restart, and the move of a fixture between
        // nodes over simulated links. The rigs come before the controller, whose threads use their
        // buses until it is destroyed.
        SimRig cable(0, RDM_USB_Timings{0, 0});
        cable.bus.addUids({0x545200000101LL, 0x545200000102LL, 0x000000000001LL});
        SimArtNetRig artnet;
        // Adds two fixtures numbered from 0x201. A UID holds the manufacturer in its upper 16 bits
        // and the device in its lower 32, so 0x5452 and 0x201 make 0x545200000201.
        SimArtNetNode &nodeA = artnet.addNode(71, 2, 0, 0x5452, 0x201);
        SimArtNetNode &nodeB = artnet.addNode(72, 0);
        // This value has its top bit set, which tests the OEM code's way through the record:
        // 0x9001 is 36865 unsigned, but -28671 as a signed 16-bit number.
        nodeB.oem = 0x9001;
        nodeB.addPort(150, 0, 1, 5).addFixtures(2, 0x5452, 0x301);

        RDM_DiscoveryTimings discoveryTimings;
        // Short cycles let discovery find the fixtures within the timeouts. The poll interval
        // below is a full minute, so that regular polling adds little traffic.
        discoveryTimings.firstCycleMs = 10;
        discoveryTimings.cableCycleMs = 200;
        discoveryTimings.artnetCycleMs = 500;
        RDM_ConfigurationTimings workerTimings;
        workerTimings.reader.retryIntervalMs = 200;
        workerTimings.poller.pollIntervalMs = 60000;
        workerTimings.poller.newFixtureWindowMs = 60000;
        RDM_Controller controller(cable.rdm.get(), artnet.transport.get(), artnet.settings.get(),
                                  fastControllerTimings(), discoveryTimings, workerTimings);
        RDM_Configuration *hub = controller.getRDMConfiguration();
        artnet.settings->set_USBSTS(false); // the cable is present
        QSignalSpy announced(hub, &RDM_Configuration::emitNewFixtureDetected);
        QSignalSpy records(hub, &RDM_Configuration::emitNewFixtureParameters);
        QSignalSpy started(&controller, &RDM_Controller::emitStartedRDM);
        QSignalSpy stopped(&controller, &RDM_Controller::emitStopedRDM);

        controller.updateCurrentPage(Main_PageNames::RDM);
        // Starting happens inside the page change, so both links are up without a wait. Stopping,
        // further down, has to be waited for.
        QCOMPARE(started.size(), 2);
        // Under load a late table of devices may make a fixture go and come again:
        // count each UID once.
        auto announcedUids = [&] {
            QMap<qint64, QPair<int, ETH_Packet>> seen;
            // Inserting a known UID replaces its entry, so the map holds the link and the Art-Net
            // record of the latest announcement.
            for (const QList<QVariant> &a : std::as_const(announced))
                seen.insert(a.at(0).toLongLong(), {a.at(1).toInt(), a.at(2).value<ETH_Packet>()});
            return seen;
        };
        // Three fixtures on the cable and two behind each of the two nodes make seven.
        QTRY_COMPARE_WITH_TIMEOUT(announcedUids().size(), 7, 20000);
        const QMap<qint64, QPair<int, ETH_Packet>> seen = announcedUids();
        for (qint64 uid : cable.bus.uids()) {
            QCOMPARE(seen.value(uid).first, int(USB_CABLE));
            // A cable fixture has no node behind it, so its Art-Net record has to equal a
            // default-constructed one.
            QCOMPARE(seen.value(uid).second, ETH_Packet());
        }
        for (SimArtNetNode *node : {&nodeA, &nodeB}) {
            // Takes the last port because the fixtures of the second node were put on the port
            // added to it afterwards.
            const SimArtNetNode::Port &port = node->port(node->portCount() - 1);
            for (qint64 uid : port.bus->uids()) {
                QVERIFY(seen.contains(uid));
                QCOMPARE(seen.value(uid).first, int(ETHERNET_ARTNET));
                const ETH_Packet record = seen.value(uid).second;
                QCOMPARE(record.IP, node->address());
                QCOMPARE(record.MAC, node->mac);
                // The cast compares the codes as unsigned 16-bit numbers. Without it, a code with
                // the top bit set could differ by sign extension alone.
                QCOMPARE(quint16(record.OEM), node->oem);
                // The record counts universes from one and the port address counts from zero: port
                // address 20 is shown as universe 21.
                QCOMPARE(record.universe, quint16(port.portAddress() + 1));
                QVERIFY(record.UIDs.contains(uid));
            }
        }
        // Every newly found fixture yields its full record through the reader.
        auto recordedUids = [&] {
            QSet<qint64> recorded;
            for (const QList<QVariant> &r : std::as_const(records))
                recorded.insert(r.at(0).value<RDM_ConfigParameters>().devUID.value);
            return recorded;
        };
        QTRY_COMPARE_WITH_TIMEOUT(recordedUids().size(), 7, 120000);
        for (const QList<QVariant> &r : std::as_const(records))
            QVERIFY(!r.at(0).value<RDM_ConfigParameters>().modelText().isEmpty());
        QVERIFY(recordedUids().contains(0x545200000101LL));
        QVERIFY(recordedUids().contains(0x545200000301LL));

        // Stop RDM by leaving the RDM pages, then start it again.
        controller.updateCurrentPage(Main_PageNames::GDTF);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 2, 10000);
        QVERIFY(!controller.isUsbRdmStarted());
        QVERIFY(!controller.isEthRdmStarted());
        controller.updateCurrentPage(Main_PageNames::RDM);
        // The spy has counted since the first start: two links then and two now make four.
        QCOMPARE(started.size(), 4);
        QVERIFY(controller.isUsbRdmStarted());
        QVERIFY(controller.isEthRdmStarted());
        // Discovery runs again: a fixture plugged in meanwhile on each link is found.
        {
            // Discovery is running again on its own thread and may be using the bus, so the
            // fixture is added under the bus's mutex.
            std::lock_guard lock(cable.bus.mutex());
            cable.bus.add(0x545200000103LL);
        }
        nodeA.port(0).bus->add(0x545200000209LL);
        // Seven known fixtures and one new one on each link make nine. The map ignores that known
        // fixtures may be announced again after the restart.
        QTRY_COMPARE_WITH_TIMEOUT(announcedUids().size(), 9, 20000);

        // A fixture moves from one node to another (re-cabled): its row follows it to the
        // second node, with whatever the user has under way in it, instead of leaving the
        // table and coming back as a new row.
        QSignalSpy removed(hub, &RDM_Configuration::emitExistingFixtureRemoved);
        QSignalSpy updated(hub, &RDM_Configuration::emitUpdateEthPacket);
        // The discovery thread ends its cycles on its own thread: they are counted here on
        // this one (a spy would append while this thread reads it).
        int artNetCycleCount = 0;
        // Lives on this thread and gives the queued connection its target, so the counter is read
        // and written on one thread. Declared after the counter, it is destroyed first, which ends
        // the connection before the counter goes out of scope.
        QObject cycleCounter;
        QObject::connect(
            controller.getDiscoveryThread(), &RDM_Discovery_Thread::cycleFinished, &cycleCounter,
            [&artNetCycleCount](bool isUSB) {
                if (!isUSB)
                    ++artNetCycleCount;
            },
            Qt::QueuedConnection);
        // The moved fixture was announced when it was first found. The later check therefore looks
        // only at announcements from this position on.
        const int before = int(announced.size());
        const auto isMoved = [](const QList<QVariant> &r) { return r.at(0).toLongLong() == 0x545200000201LL; };
        SimArtNetRig::moveFixture(0x545200000201LL, nodeA, nodeB);
        // Waits for an update that names both the moved UID and the second node's address, since
        // other fixtures, or the old node, may cause updates as well.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(updated.cbegin(), updated.cend(),
                                             [&](const QList<QVariant> &u) {
                                                 return isMoved(u) && u.at(1).value<ETH_Packet>().IP == nodeB.address();
                                             }),
                                 20000);
        // Several Art-Net cycles later (the old node's misses would have removed it by
        // then) it is still the same row.
        const int cyclesAtMove = artNetCycleCount;
        // Counts cycles instead of time, so a slow machine cannot pass by having run too few of
        // them. At 500 ms a cycle, five take a few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(artNetCycleCount >= cyclesAtMove + 5, 60000);
        QVERIFY(std::none_of(removed.cbegin(), removed.cend(), isMoved));
        QVERIFY(std::none_of(announced.cbegin() + before, announced.cend(), isMoved));
        controller.updateCurrentPage(Main_PageNames::GDTF);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 4, 10000);
    }

    // A stop that gives up waiting for the identify-off names the fixtures that may be
    // left flashing; the identify-off that goes out later reports its own outcome.
    void stopBeforeTheIdentifyOffNamesTheSelection()
    {
        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        RDM_ControllerTimings timings = fastControllerTimings();
        // Well below the usual 3 s of these tests: the stop is meant to run out of time here, and
        // this is how long it blocks the test.
        timings.identifyOffWaitMs = 100;
        RDM_Controller controller(&usb, &eth, settings.get(), timings);
        RDM_Configuration *hub = controller.getRDMConfiguration();
        settings->set_USBSTS(false);
        controller.update_USBConnectionState(true, true);
        controller.updateCurrentPage(Main_PageNames::RDM);
        QVERIFY(controller.isUsbRdmStarted());

        constexpr qint64 kUid = 0x545200000701LL;
        SetRDMParameter select;
        select.pid = RDM_Packet::swapPid(SimRdm::IDENTIFY_DEVICE);
        // One data byte of 1 asks for identify on. Sub-device 0 in the target is the root device,
        // the fixture itself.
        select.data[0] = 1;
        select.length = 1;
        select.addTarget(kUid, 0, USB_CABLE);
        hub->onSetRDMParameter(select);
        QSignalSpy notTaken(hub, &RDM_Configuration::identifyNotTaken);
        // The third argument of the report is a list of maps, one per fixture, with a "uid" text
        // and a "reason" number. Comparing the whole list of reasons also checks that one fixture
        // is named and no more.
        auto reasonsOf = [](const QList<QVariant> &report) {
            QList<int> reasons;
            for (const QVariant &entry : report.at(2).toList())
                reasons << entry.toMap().value(QStringLiteral("reason")).toInt();
            return reasons;
        };
        controller.notifyFixtureIdentifyModeChange(true);
        // Every exchange of this link fails: the switch-on is not taken.
        QTRY_COMPARE_WITH_TIMEOUT(notTaken.size(), 1, 20000);
        QCOMPARE(reasonsOf(notTaken.takeFirst()), QList<int>{IdentifyMiss::NoAnswer});

        // The setter is busy until released: the identify-off the aborting transport
        // hands over cannot go out before the stop ends its wait.
        std::atomic<bool> release{false};
        // A failing check returns from the test at once. Without this guard the setter's thread
        // would then spin for ever while the controller is being destroyed; the guard is declared
        // after the controller and so runs before that.
        const auto released = qScopeGuard([&] { release = true; });
        // Queued to the setter, the loop occupies its thread and holds back later events there,
        // among them the identify-off.
        QMetaObject::invokeMethod(
            hub->parameterSetter(), [&] { while (!release.load()) QThread::msleep(1); }, Qt::QueuedConnection);
        // Plays the part of the transport, which hands over an identify-off when it is aborted.
        // The result true says that the request was accepted, not that it has been sent.
        QVERIFY(usb.identifyOff().switchIdentifyOffThen([] {}));
        controller.stopRDM_Protocol(true);
        // The report has to be there when the stop returns, so no wait is allowed. NotConfirmed
        // means that the outcome is still open, unlike NoAnswer, which the later attempt reports.
        QCOMPARE(notTaken.size(), 1);
        QList<QVariant> report = notTaken.takeFirst();
        QCOMPARE(report.at(0).toBool(), false);
        QCOMPARE(report.at(2).toList().value(0).toMap().value(QStringLiteral("uid")).toString(),
                 QStringLiteral("0x545200000701"));
        QCOMPARE(reasonsOf(report), QList<int>{IdentifyMiss::NotConfirmed});

        // Now the held identify-off goes out and fails like every exchange of this link. The
        // pending count still returns to zero, so a failed request does not stay counted.
        release = true;
        QTRY_COMPARE_WITH_TIMEOUT(hub->pendingIdentifyOff(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(notTaken.size(), 1, 20000);
        report = notTaken.takeFirst();
        QCOMPARE(report.at(0).toBool(), false);
        QCOMPARE(reasonsOf(report), QList<int>{IdentifyMiss::NoAnswer});
    }

    // Stopping RDM switches identify off on both links from the setter's thread; the
    // GUI thread sends nothing.
    void stopSwitchesIdentifyOffFromTheSetterThread()
    {
        SimRig cable(0, RDM_USB_Timings{0, 0});
        const qint64 cableUid = 0x545200000501LL;
        // This fixture gets its own handlers so that the test can see which thread sends to it.
        // The counter is atomic because they run on whichever thread drives the cable.
        SimRdmResponder &cableFixture = cable.bus.add(cableUid);
        QThread *guiThread = QThread::currentThread();
        std::atomic<int> identifyFromGui{0};
        cableFixture.setHandlers(SimRdm::IDENTIFY_DEVICE,
                                 SimRdmResponder::PidHandlers{
                                     [](SimRdmResponder &r, const SimRdm::Request &q) {
                                         return SimRdmResponder::Reply::ack(QByteArray(1, char(r.device(q.subDevice).identify)));
                                     },
                                     [&](SimRdmResponder &r, const SimRdm::Request &q) {
                                         if (QThread::currentThread() == guiThread)
                                             ++identifyFromGui;
                                         // Any non-zero first byte switches identify on; a zero or
                                         // an empty request switches it off.
                                         r.device(q.subDevice).identify = !q.data.isEmpty() && q.data.at(0) != 0;
                                         return SimRdmResponder::Reply::ack();
                                     }});
        SimArtNetRig artnet;
        SimArtNetNode &node = artnet.addNode(81, 1, 0, 0x5452, 0x601);
        const qint64 artnetUid = 0x545200000601LL;

        RDM_DiscoveryTimings discoveryTimings;
        discoveryTimings.firstCycleMs = 10;
        discoveryTimings.cableCycleMs = 200;
        discoveryTimings.artnetCycleMs = 500;
        RDM_ConfigurationTimings workerTimings;
        workerTimings.poller.newFixtureWindowMs = 60000;
        workerTimings.poller.pollIntervalMs = 60000;
        RDM_Controller controller(cable.rdm.get(), artnet.transport.get(), artnet.settings.get(),
                                  fastControllerTimings(), discoveryTimings, workerTimings);
        RDM_Configuration *hub = controller.getRDMConfiguration();
        artnet.settings->set_USBSTS(false); // the cable is present
        QSignalSpy announced(hub, &RDM_Configuration::emitNewFixtureDetected);
        controller.updateCurrentPage(Main_PageNames::RDM);
        // One fixture on the cable and one behind the node: both have to be known before they can
        // be selected.
        QTRY_VERIFY_WITH_TIMEOUT(announced.size() >= 2, 20000);

        SetRDMParameter select;
        select.pid = RDM_Packet::swapPid(SimRdm::IDENTIFY_DEVICE);
        select.data[0] = 1;
        select.length = 1;
        select.addTarget(cableUid, 0, USB_CABLE);
        select.addTarget(artnetUid, 0, ETHERNET_ARTNET);
        hub->onSetRDMParameter(select);
        controller.notifyFixtureIdentifyModeChange(true);
        SimRdmResponder *artnetFixture = node.port(0).bus->find(artnetUid);
        // Both fixtures must really be flashing first, or the checks after the stop would pass
        // without an identify-off having been sent.
        QTRY_VERIFY_WITH_TIMEOUT(cableFixture.device().identify && artnetFixture->device().identify, 10000);

        // Leaving the RDM pages stops both links.
        QSignalSpy stopped(&controller, &RDM_Controller::emitStopedRDM);
        controller.updateCurrentPage(Main_PageNames::FIRMWARE);
        QTRY_COMPARE_WITH_TIMEOUT(stopped.size(), 2, 10000);
        // Read without a wait: the identify-off has to reach both fixtures before the stop of the
        // links is announced, because a stopped link can no longer carry it.
        QVERIFY(!cableFixture.device().identify);
        QVERIFY(!artnetFixture->device().identify);
        // Covers the switch-on as well as the switch-off, since the handler counts identify
        // requests of both kinds.
        QCOMPARE(identifyFromGui.load(), 0);
        QVERIFY(!hub->parameterSetter()->isIdentifyEnabled());
        QCOMPARE(hub->pendingIdentifyOff(), 0);
    }

    // Discovery finds a second fixture with a known UID on the other link: the user is
    // told, in words naming the row's label and UID, the link the row shows and reaches,
    // and the link of the fixture nothing reaches.
    void aUidOnTwoLinksIsToldToTheUser()
    {
        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        RDM_Controller controller(&usb, &eth, settings.get(), fastControllerTimings());
        RDM_Configuration *hub = controller.getRDMConfiguration();
        constexpr qint64 kCloned = 0x545200000001LL;
        // Puts a row with a label straight into the table, without a link or the reader, so that
        // the message has a name to show beside the UID.
        hub->getParameterVM()->onNewFixtureParametersReceived(
            RdmRecordBuilder(kCloned).text(RDM_Table_Parameters::LABEL_ID, QStringLiteral("Front wash")));
        QSignalSpy told(hub, &RDM_Configuration::uidConflict);
        // Emits the discovery thread's signal directly, so the wording is tested without building
        // the conflict on two buses. The first text is the link the row shows, the second the one
        // nothing reaches.
        emit controller.getDiscoveryThread()->uidOnTwoLinks(kCloned, QStringLiteral("the USB cable"),
                                                            QStringLiteral("Art-Net node 10.0.0.1, universe 4"));
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 30000);
        QCOMPARE(told.first().at(0).toString(),
                 QStringLiteral("Two fixtures answer to the same UID Front wash (0x545200000001): one on the USB "
                                "cable, one on Art-Net node 10.0.0.1, universe 4. The table shows only the one on "
                                "the USB cable, and only that one is reached by what is asked of its row; the one on "
                                "Art-Net node 10.0.0.1, universe 4 is not shown, and nothing asked of the row reaches "
                                "it. Give one of them another UID."));
    }

    // An Art-Net node that answers no poll: the user is told which node (its address and
    // name), how many of its fixtures stay in the table and for how long, and then that
    // it answers again or that its fixtures left the table.
    void anArtNetNodeThatDoesNotAnswerIsToldToTheUser()
    {
        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        RDM_Controller controller(&usb, &eth, settings.get(), fastControllerTimings());
        RDM_Configuration *hub = controller.getRDMConfiguration();
        QSignalSpy told(hub, &RDM_Configuration::artNetNodeSilence);
        RDM_Discovery_Thread *discovery = controller.getDiscoveryThread();
        // The last two values are the number of fixtures and the time left in milliseconds: 52500
        // ms is 52.5 s and is told as "about 53 s".
        emit discovery->nodeNotAnswering(QStringLiteral("2.0.0.21"), QStringLiteral("Truss left"), 2, 52500);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 30000);
        QCOMPARE(told.last().at(0).toString(),
                 QStringLiteral("Art-Net node 2.0.0.21 (Truss left) does not answer. Its 2 fixtures stay in the "
                                "table for about 53 s more, in case it is restarting; what is asked of them "
                                "meanwhile is not sent, until the node answers again."));
        // A count of 0 means that no fixture left the table, so the node is reported as answering
        // again.
        emit discovery->nodeSilenceOver(QStringLiteral("2.0.0.21"), QStringLiteral("Truss left"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 30000);
        QCOMPARE(told.last().at(0).toString(),
                 QStringLiteral("Art-Net node 2.0.0.21 (Truss left) answers again; its fixtures are read again."));
        // A count above 0 is the number of fixtures that left; with 1 the sentence is in the
        // singular. The empty name also drops the brackets after the address.
        emit discovery->nodeSilenceOver(QStringLiteral("2.0.0.22"), QString(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 3, 30000);
        QCOMPARE(told.last().at(0).toString(),
                 QStringLiteral("Art-Net node 2.0.0.22 did not answer again: its fixture left the table."));
    }

    // The cable search could not take in fixtures that answer it: the user is told which,
    // by the label and UID of a row the table shows, by the UID alone of one it does not,
    // and that the search stopped short when it did.
    void aCableSearchThatCannotTakeInFixturesIsToldToTheUser()
    {
        CallLog log;
        FakeLink usb(QStringLiteral("usb"), &log);
        FakeLink eth(QStringLiteral("eth"), &log);
        auto settings = makeSettings();
        RDM_Controller controller(&usb, &eth, settings.get(), fastControllerTimings());
        RDM_Configuration *hub = controller.getRDMConfiguration();
        constexpr qint64 kShown = 0x545200000001LL;
        // Has no row in the table, so the message names it by its UID alone and adds that nothing
        // asked of the table reaches it.
        constexpr qint64 kUnshown = 0x545200000010LL;
        hub->getParameterVM()->onNewFixtureParametersReceived(
            RdmRecordBuilder(kShown).text(RDM_Table_Parameters::LABEL_ID, QStringLiteral("Front wash")));
        QSignalSpy told(hub, &RDM_Configuration::cableSearchTrouble);
        // The flag says that the search stopped at its limit. Together with the list it gives both
        // parts of the message, the fixtures first and the limit last.
        emit controller.getDiscoveryThread()->cableSearchUnresolved({kShown, kUnshown}, true);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 30000);
        QCOMPARE(told.first().at(0).toString(),
                 QStringLiteral("These fixtures on the USB cable answer the search for fixtures, but the search "
                                "cannot settle them: they do not keep quiet when told to, or their answer to it "
                                "comes late or garbled:\n"
                                "Front wash (0x545200000001): shown in the table.\n"
                                "0x545200000010: not shown in the table, and nothing asked of the table reaches "
                                "it.\n"
                                "The search goes on around them. Such a fixture has a fault, or shares its UID "
                                "with another fixture on the cable: take it off the line, or give one of them "
                                "another UID.\n"
                                "The search for fixtures on the USB cable stopped at its limit before it had "
                                "looked through every UID: fixtures on the cable may be missing from the table."));
        // With an empty list the part about the fixtures is left out altogether, and the text is
        // just the sentence about the limit.
        emit controller.getDiscoveryThread()->cableSearchUnresolved({}, true);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 30000);
        QCOMPARE(told.last().at(0).toString(),
                 QStringLiteral("The search for fixtures on the USB cable stopped at its limit before it had "
                                "looked through every UID: fixtures on the cable may be missing from the table."));
    }
};

} // namespace tst_RDM_Controller

using tst_RDM_Controller::TestRDM_Controller;
// The class is defined in a source file, so the moc output is included after it; without that
// include its meta-object would be missing at link time.
QTEST_MAIN(TestRDM_Controller)
#include "tst_RDM_Controller.moc"
