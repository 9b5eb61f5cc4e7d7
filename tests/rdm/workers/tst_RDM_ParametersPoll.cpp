#include <QtTest>

#include <atomic>
#include <thread>

#include "PollerRecorder.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "ScriptedWorkerTransport.h"
#include "library/FwFilehandler.h"

using Transport = ScriptedWorkerTransport;
using Recorder = PollerRecorder;

namespace {

constexpr quint16 kQueuedMessage = 0x0020;
constexpr quint16 kStatusMessages = 0x0030;
constexpr qint64 kUidA = 0x7FF400000100;
constexpr qint64 kUidB = 0x7FF400000050;  // below A

} // namespace

class TestRDM_ParametersPoll : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<Transport> m_usb;
    std::unique_ptr<Transport> m_artnet;
    std::unique_ptr<RDM_ParametersPoll> m_poller;
    std::unique_ptr<Recorder> m_recorder;

    void make(const RDM_ParametersPoll::Timings &timings, bool wirePasses = false)
    {
        m_poller = std::make_unique<RDM_ParametersPoll>(
            m_usb.get(), m_artnet.get(), nullptr, timings,
            [](quint16 model) { return FwFilehandler::getInstance()->getLatestVersion(model); });
        m_recorder = std::make_unique<Recorder>(m_poller.get());
        if (wirePasses) {
            // What the configuration hub does with startPoll.
            RDM_ParametersPoll *poller = m_poller.get();
            connect(
                poller, &RDM_ParametersPoll::startPoll, poller, [poller](bool isUSB) { poller->startPollPass(isUSB); });
        }
    }
    static RDM_ParametersPoll::Timings quietTimings()
    {
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 60000;
        timings.newFixtureWindowMs = 60000;
        return timings;
    }
    void closeWindow()
    {
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::onPollerThread(poller, [poller] { poller->onFixtureDetectingCheck(); });
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void init()
    {
        m_usb = std::make_unique<Transport>(Transport::Link::Cable);
        m_artnet = std::make_unique<Transport>(Transport::Link::ArtNet);
        m_usb->setDefaultReply(Transport::queued(kStatusMessages, {}, 0));
        m_artnet->setDefaultReply(Transport::queued(kStatusMessages, {}, 0));
    }

    void cleanup()
    {
        m_usb->release();
        m_artnet->release();
        m_poller.reset();
        m_recorder.reset();
        m_usb.reset();
        m_artnet.reset();
        FwFilehandler::getInstance()->clearLatestVersions();
    }

    void registration()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        QVERIFY(poller->isNewFixtureWindowOpen());
        closeWindow();
        QVERIFY(!poller->isNewFixtureWindowOpen());

        // The same fixture and sub-device again: registered once, the window stays closed.
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        QCOMPARE(poller->registeredSubDevices(), (QMap<qint64, QList<int>>{{kUidA, {0}}}));
        QVERIFY(!poller->isNewFixtureWindowOpen());

        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 1, USB_CABLE));
        QCOMPARE(poller->registeredSubDevices(), (QMap<qint64, QList<int>>{{kUidA, {0, 1}}}));
        QVERIFY(poller->isNewFixtureWindowOpen());
        QCOMPARE(poller->registeredConnectionType(kUidA, 1), std::optional<Fixture_ConnectionType>(USB_CABLE));
    }

    void timersStartOnlyWhileStarted()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        QVERIFY(!poller->isPollTimerActive(true));
        Recorder::startRdm(poller);
        QVERIFY(poller->isStarted());
        QVERIFY(poller->isPollTimerActive(true));
        QVERIFY(!poller->isPollTimerActive(false));  // no fixture on Art-Net
        Recorder::registerFixture(poller, Recorder::fixture(kUidB, 0, ETHERNET_ARTNET));
        QVERIFY(poller->isPollTimerActive(false));
    }

    void noPassStartsInsideTheNewFixtureWindow()
    {
        RDM_ParametersPoll::Timings timings = quietTimings();
        timings.pollIntervalMs = 20;
        make(timings);
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::startRdm(poller);
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        QTest::qWait(300);  // the poll timer fires again and again meanwhile
        QVERIFY(m_recorder->startPolls.isEmpty());
        QVERIFY(poller->isPollTimerActive(true));

        closeWindow();
        QTRY_VERIFY(!m_recorder->startPolls.isEmpty());
        QCOMPARE(m_recorder->startPolls.first(), true);
        // A link waits for its pass: its timer is stopped until the pass re-arms it.
        QVERIFY(!poller->isPollTimerActive(true));
    }

    void passesFollowEachOtherOnThePool()
    {
        RDM_ParametersPoll::Timings timings;
        timings.pollIntervalMs = 20;
        timings.newFixtureWindowMs = 50;
        make(timings, true);
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        Recorder::startRdm(poller);
        // The window closes by itself, then pass after pass asks the fixture.
        QTRY_VERIFY(m_usb->callsFor(kQueuedMessage).size() >= 3);
        for (const auto &call : m_usb->callsFor(kQueuedMessage)) {
            QCOMPARE(call.uid(), kUidA);
            QVERIFY(call.thread != poller->workerThread());
            QCOMPARE(call.data(), QByteArray(1, char(0x02)));
            QCOMPARE(call.request.messageLength(), 25);
        }
        QCOMPARE(m_artnet->callCount(), 0);
    }

    void onePassPerLinkAtATime()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        Recorder::startRdm(poller);
        m_usb->hold();
        QVERIFY(poller->startPollPass(true));
        QVERIFY(m_usb->waitUntilHeld(1));
        poller->pollThread(true);  // refused while the first pass runs
        QCOMPARE(m_usb->callCount(), 1);
        m_usb->release();
    }

    void pauseFollowsPageAndPopup_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("popup");
        QTest::addColumn<bool>("paused");
        QTest::newRow("RDM, none") << int(Main_PageNames::RDM) << int(Main_PageNames::NONE) << false;
        QTest::newRow("settings template, none")
            << int(Main_PageNames::SETTINGS_TEMPLATE) << int(Main_PageNames::NONE) << false;
        QTest::newRow("stand-alone, none") << int(Main_PageNames::STAND_ALONE) << int(Main_PageNames::NONE) << false;
        QTest::newRow("GDTF, connection settings")
            << int(Main_PageNames::GDTF) << int(Main_PageNames::CONNECTION_SETTINGS) << false;
        QTest::newRow("firmware, connection settings")
            << int(Main_PageNames::FIRMWARE) << int(Main_PageNames::CONNECTION_SETTINGS) << false;
        QTest::newRow("system, none") << int(Main_PageNames::SYSTEM) << int(Main_PageNames::NONE) << true;
        QTest::newRow("GDTF, none") << int(Main_PageNames::GDTF) << int(Main_PageNames::NONE) << true;
        QTest::newRow("firmware, none") << int(Main_PageNames::FIRMWARE) << int(Main_PageNames::NONE) << true;
        QTest::newRow("admin, none") << int(Main_PageNames::ADMIN) << int(Main_PageNames::NONE) << true;
    }
    void pauseFollowsPageAndPopup()
    {
        QFETCH(int, page);
        QFETCH(int, popup);
        QFETCH(bool, paused);
        make(quietTimings());
        // Reported in both orders, as the page frame may.
        m_poller->onUpdateCurrentPage(Main_PageNames::Page(page));
        m_poller->onUpdateCurrentPopup(Main_PageNames::PopupName(popup));
        QCOMPARE(m_poller->isPollPaused(), paused);
        m_poller->onUpdateCurrentPopup(Main_PageNames::NONE);
        m_poller->onUpdateCurrentPopup(Main_PageNames::PopupName(popup));
        m_poller->onUpdateCurrentPage(Main_PageNames::Page(page));
        QCOMPARE(m_poller->isPollPaused(), paused);
    }

    void bothLinksMustStop()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::startRdm(poller);
        Recorder::onPollerThread(poller, [poller] { poller->onStopRDM(true); });
        QVERIFY(poller->isStarted());
        QVERIFY(!poller->isPollPaused());
        QVERIFY(poller->isInterfaceAbort(kUidA, 0));  // unknown fixture: either link aborted
        Recorder::onPollerThread(poller, [poller] { poller->onStopRDM(false); });
        QVERIFY(!poller->isStarted());
        QVERIFY(poller->isPollPaused());
        Recorder::startRdm(poller);
        QVERIFY(poller->isStarted());
        QVERIFY(!poller->isInterfaceAbort(kUidA, 0));
    }

    void removingTheRootForgetsTheFixture()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        for (int sub : {0, 1, 2})
            Recorder::registerFixture(poller, Recorder::fixture(kUidA, sub, USB_CABLE));
        Recorder::registerFixture(poller, Recorder::fixture(kUidB, 0, ETHERNET_ARTNET));
        Recorder::startRdm(poller);
        QVERIFY(poller->isPollTimerActive(false));

        Recorder::onPollerThread(poller, [poller] { poller->onExistingFixtureDisconnected(kUidA, 1); });
        QCOMPARE(poller->registeredSubDevices().value(kUidA), (QList<int>{0, 2}));
        QVERIFY(poller->latestVersions().value(kUidA).contains(2));
        Recorder::onPollerThread(poller, [poller] { poller->onExistingFixtureDisconnected(kUidA, 0); });
        QVERIFY(!poller->registeredSubDevices().contains(kUidA));
        QVERIFY(!poller->latestVersions().contains(kUidA));
        QVERIFY(!poller->registeredConnectionType(kUidA, 2));
        QVERIFY(!poller->isPollTimerActive(true));  // no fixture left on the cable

        Recorder::onPollerThread(poller, [poller] { poller->onExistingFixtureDisconnected(kUidB); });
        QVERIFY(poller->registeredSubDevices().isEmpty());
        QVERIFY(!poller->isPollTimerActive(false));
    }

    void newerFirmwareIsReportedOnce()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE, 0x0101));
        Recorder::registerFixture(poller, Recorder::fixture(kUidB, 0, ETHERNET_ARTNET, 0x0202));
        Recorder::startRdm(poller);
        poller->pollThread(true);
        QCoreApplication::sendPostedEvents();
        QVERIFY(m_recorder->versions.isEmpty());  // nothing newer in the library yet

        LatestVersion a;
        a.version = "2.1";
        a.deviceModelID = 0x0101;
        a.seriesIndex = 3;
        a.fixtureIndex = 4;
        a.versionIndex = 5;
        FwFilehandler::getInstance()->setLatestVersion(a);
        LatestVersion b = a;
        b.version = "1.5";
        b.deviceModelID = 0x0202;
        FwFilehandler::getInstance()->setLatestVersion(b);

        // Both links' passes at once, then more passes: one notice per fixture.
        QVERIFY(poller->startPollPass(true));
        QVERIFY(poller->startPollPass(false));
        QTRY_COMPARE(m_recorder->versions.size(), 2);
        poller->pollThread(true);
        poller->pollThread(false);
        QTest::qWait(50);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_recorder->versions.size(), 2);
        for (const auto &[uid, subDevice, version] : m_recorder->versions) {
            QCOMPARE(subDevice, ushort(0));
            QVERIFY(version.flags.valid());
            if (uid == kUidA) {
                QCOMPARE(version.version, QString("2.1"));
                QCOMPARE(version.deviceModelID, quint16(0x0101));
                QCOMPARE(version.versionIndex, 5);
            } else {
                QCOMPARE(uid, kUidB);
                QCOMPARE(version.version, QString("1.5"));
            }
        }
    }

    // The library's newest package for a model may move in the tree with its version
    // unchanged (a series added in front, a package of the same version taken out):
    // the fixture's row learns the new position, or its link would lead to another
    // package than the one offered.
    void newestPackageMovedIsReported()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE, 0x0101));
        Recorder::startRdm(poller);
        LatestVersion a;
        a.version = "2.1";
        a.deviceModelID = 0x0101;
        a.seriesIndex = 3;
        a.fixtureIndex = 4;
        a.versionIndex = 5;
        FwFilehandler::getInstance()->setLatestVersion(a);
        poller->pollThread(true);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_recorder->versions.size(), 1);
        a.seriesIndex = 4;
        a.versionIndex = 6;
        FwFilehandler::getInstance()->setLatestVersion(a);
        poller->pollThread(true);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_recorder->versions.size(), 2);
        const LatestVersion moved = std::get<2>(m_recorder->versions.last());
        QCOMPARE(moved.version, QString("2.1"));
        QCOMPARE(moved.seriesIndex, 4);
        QCOMPARE(moved.fixtureIndex, 4);
        QCOMPARE(moved.versionIndex, 6);
        poller->pollThread(true);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_recorder->versions.size(), 2);
    }

    void oneAbortedLinkDoesNotStopTheOther()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidB, 0, ETHERNET_ARTNET));
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        Recorder::startRdm(poller);
        poller->onAbortOperations(false);
        poller->pollThread(true);
        QCOMPARE(m_usb->callsFor(kQueuedMessage).size(), 1);
        QCOMPARE(m_artnet->callCount(), 0);
        // The aborted link's own pass ends at its first fixture.
        poller->pollThread(false);
        QCOMPARE(m_artnet->callCount(), 0);
    }

    void deletingThePollerDuringAPass()
    {
        make(quietTimings());
        RDM_ParametersPoll *poller = m_poller.get();
        Recorder::registerFixture(poller, Recorder::fixture(kUidA, 0, USB_CABLE));
        Recorder::registerFixture(poller, Recorder::fixture(kUidA + 1, 0, USB_CABLE));
        Recorder::startRdm(poller);
        m_usb->hold();
        QVERIFY(poller->startPollPass(true));
        QVERIFY(m_usb->waitUntilHeld(1));

        std::atomic<bool> deleted{false};
        m_recorder.reset();
        std::thread deleter([&] {
            m_poller.reset();
            deleted = true;
        });
        QTest::qWait(100);
        QVERIFY(!deleted.load());  // waits for the pass under way
        m_usb->release();
        deleter.join();
        QVERIFY(deleted.load());
        // The pass ended at the next fixture: nothing else was asked.
        QCOMPARE(m_usb->callCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRDM_ParametersPoll)
#include "tst_RDM_ParametersPoll.moc"
