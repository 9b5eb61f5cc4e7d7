#include <QtTest>

#include <algorithm>
#include <memory>

#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/records/RDM_Pid.h"
#include "hub/RDM_MetaTypes.h"
#include "OffThreadExchange.h"
#include "QuietConnectionSettings.h"
#include "SimArtNetRig.h"
#include "SimRdmFrame.h"
#include "SimRig.h"
#include "TestLog.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "communication/ConnectionSettings.h"
#include "communication/ConnectionSettingsEnvironment.h"

namespace tst_RDM_Discovery_ThreadDetail {
QList<qint64> sortedUids(QList<qint64> uids)
{
    std::sort(uids.begin(), uids.end());
    return uids;
}

std::unique_ptr<ConnectionSettings> makeSettings()
{
    return QuietConnectionSettings::make();
}

// Discovery over the rig's transport with Art-Net usable, wired as the RDM page
// controller wires them: the transport's announcements reach discovery, discovery's
// removals reach the transport.
std::unique_ptr<RDM_Discovery_Thread> wiredDiscovery(SimArtNetRig &rig)
{
    RDM_ARTNET_Communication *transport = rig.transport.get();
    auto d = std::make_unique<RDM_Discovery_Thread>(nullptr, transport, nullptr, RDM_DiscoveryTimings{},
                                                    ConnectionLinkSettings::of(rig.settings.get()));
    SimArtNetRig::connectDiscovery(transport, d.get());
    QObject::connect(
        d.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList, transport,
        [transport](qlonglong uid, ushort) { transport->onRemovedFixtureFromList(uid); }, Qt::QueuedConnection);
    d->onDeviceConnectionStateChanged(false, true);
    return d;
}

// One Art-Net poll cycle of wired discovery: the check of the last cycle's answers, then
// a poll; when the nodes answer, it waits until `expected` more fixtures were announced.
bool pollCycle(RDM_Discovery_Thread &d, RDM_ARTNET_Communication *transport, const QSignalSpy &listed,
               qsizetype expected, bool answers)
{
    d.checkETHFixtures();
    const qsizetype before = listed.size();
    if (!transport->sendArtPoll())
        return false;
    return !answers || QTest::qWaitFor([&] { return listed.size() >= before + expected; }, 30000);
}

QString hex(qint64 uid)
{
    return QString::number(uid, 16);
}

qint64 uidAt(const QByteArray &d, int at)
{
    qint64 uid = 0;
    for (int i = 0; i < 6; ++i)
        uid = uid << 8 | uint8_t(d[at + i]);
    return uid;
}

// The discovery requests the cable carried, one text each: "UNMUTE", "MUTE <uid>",
// "BRANCH <lower>-<upper>". The data stage starts at the sub-start code.
QStringList trace(const SimulatedCable &cable)
{
    QStringList out;
    for (const SimulatedCable::Record &r : cable.records()) {
        if (r.kind != SimulatedCable::Control || r.requestType != 0x40 || r.request != 0x1C)
            continue;
        if (r.value != 3 && r.value != 5 && r.value != 9)
            continue;
        const QByteArray &d = r.data;
        if (d.size() < 23 || uint8_t(d[19]) != RDM_Packet::DISCOVERY_COMMAND)
            continue;
        const int pid = uint8_t(d[20]) << 8 | uint8_t(d[21]);
        if (pid == 3)
            out << QStringLiteral("UNMUTE");
        else if (pid == 2)
            out << QStringLiteral("MUTE ") + hex(uidAt(d, 2));
        else if (pid == 1)
            out << QStringLiteral("BRANCH %1-%2").arg(hex(uidAt(d, 23)), hex(uidAt(d, 29)));
    }
    return out;
}

// A cable rig with discovery over it, the cable marked usable; the steps are run by
// hand on the test's thread.
struct CableDiscovery
{
    explicit CableDiscovery(const QList<qint64> &uids, RDM_DiscoveryTimings timings = {})
        : rig(0, RDM_USB_Timings{0, 0}), settings(makeSettings())
    {
        RDM_MetaTypes::registerAll();
        rig.bus.addUids(uids);
        started = rig.start();
        discovery = std::make_unique<RDM_Discovery_Thread>(rig.rdm.get(), nullptr, nullptr, timings, ConnectionLinkSettings::of(settings.get()));
        discovery->onDeviceConnectionStateChanged(true, false);
        rig.cable->clearRecords();
    }
    void cycle()
    {
        discovery->unMuteAllDevices(false);
        discovery->checkUSBFixtures();
        discovery->findUSBFixtures();
    }
    QList<qint64> sortedFixtures() const
    {
        QList<qint64> list = discovery->fixtureList();
        std::sort(list.begin(), list.end());
        return list;
    }

    SimRig rig;
    std::unique_ptr<ConnectionSettings> settings;
    std::unique_ptr<RDM_Discovery_Thread> discovery;
    bool started = false;
};

// A discovery response buffer of 255 bytes: the encoded answer, zero behind.
QByteArray buffer(const QByteArray &raw)
{
    QByteArray out = raw.left(255);
    out.append(QByteArray(255 - out.size(), 0));
    return out;
}
} // namespace tst_RDM_Discovery_ThreadDetail

using namespace tst_RDM_Discovery_ThreadDetail;

class TestRDM_Discovery_Thread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        // Every cable started here writes its alternate setting to the debug output:
        // hundreds of rigs would bury a failure's lines under those.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // ------------------------------------------------------------ the cable search

    void cableRequestSequence_data()
    {
        QTest::addColumn<QList<qint64>>("uids");
        QTest::addColumn<QStringList>("expected");
        const QString all = QStringLiteral("BRANCH 0-ffffffffffff");
        QTest::newRow("no fixture") << QList<qint64>{} << QStringList{QStringLiteral("UNMUTE"), all};
        QTest::newRow("one fixture") << QList<qint64>{0x545200000007LL}
                                     << QStringList{QStringLiteral("UNMUTE"), all,
                                                    QStringLiteral("MUTE 545200000007"), all};
        // The collision sends the probes down the upper halves to [2, 3], where the
        // upper fixture answers alone; the saved whole range then yields the other.
        QStringList two{QStringLiteral("UNMUTE"), all};
        for (int k = 47; k >= 1; --k)
            two << QStringLiteral("BRANCH %1-%2").arg(hex(qint64(1) << k), hex((qint64(1) << (k + 1)) - 1));
        two << QStringLiteral("MUTE 2") << QStringLiteral("BRANCH 2-3") << QStringLiteral("BRANCH 1-ffffffffffff")
            << QStringLiteral("MUTE 1") << QStringLiteral("BRANCH 1-ffffffffffff");
        QTest::newRow("two fixtures") << QList<qint64>{1, 2} << two;
    }

    void cableRequestSequence()
    {
        QFETCH(QList<qint64>, uids);
        QFETCH(QStringList, expected);
        CableDiscovery d(uids);
        QVERIFY(d.started);
        QSignalSpy added(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy indicator(d.discovery.get(), &RDM_Discovery_Thread::emitDiscoveryStarted);
        d.cycle();
        QCOMPARE(trace(*d.rig.cable), expected);
        QCOMPARE(added.size(), uids.size());
        for (const QList<QVariant> &a : std::as_const(added)) {
            QVERIFY(uids.contains(a.at(0).toLongLong()));
            QCOMPARE(a.at(1).value<Fixture_ConnectionType>(), USB_CABLE);
            QCOMPARE(a.at(2).value<ETH_Packet>(), ETH_Packet());
        }
        if (!uids.isEmpty()) {
            QCOMPARE(indicator.first().at(0).toBool(), true);
            QCOMPARE(indicator.last().at(0).toBool(), false);
        }

        // The next cycle: one un-mute, one mute per known fixture, one silent probe.
        d.rig.cable->clearRecords();
        d.cycle();
        QStringList next{QStringLiteral("UNMUTE")};
        for (qint64 uid : d.discovery->fixtureList())
            next << QStringLiteral("MUTE ") + hex(uid);
        next << QStringLiteral("BRANCH 0-ffffffffffff");
        QCOMPARE(trace(*d.rig.cable), next);
        QCOMPARE(added.size(), uids.size());
    }

    // Random rigs: every fixture found exactly once, nothing else, within a probe bound.
    void randomRigs()
    {
        int worstPerFixture = 0;
        for (quint32 seed = 1; seed <= 300; ++seed) {
            const int count = 1 + int(seed % 40);
            const QList<qint64> uids = SimRdmBus::scenarioUids(count, seed);
            CableDiscovery d(uids);
            if (seed % 3 == 0)
                d.rig.bus.setCollisionModel(SimRdm::CollisionModel::CableMarker);
            else if (seed % 3 == 1)
                d.rig.bus.setCollisionModel(SimRdm::CollisionModel::WiredOr);
            QSignalSpy added(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
            d.cycle();
            QList<qint64> expected = uids;
            std::sort(expected.begin(), expected.end());
            if (d.sortedFixtures() != expected)
                QFAIL(qPrintable(QStringLiteral("seed %1: found %2 of %3").arg(seed).arg(d.discovery->fixtureList().size()).arg(count)));
            QCOMPARE(added.size(), count);
            const int probes = d.discovery->lastSearchProbes();
            worstPerFixture = std::max(worstPerFixture, probes / count);
            QVERIFY2(probes <= 4 + 60 * count, qPrintable(QStringLiteral("seed %1: %2 probes").arg(seed).arg(probes)));
        }
        qInfo() << "worst probes per fixture" << worstPerFixture;
    }

    // Rigs of hundreds of fixtures, their answers colliding as each kind of line makes
    // them collide: every fixture found once, no UID that only a collision named (a
    // wired-OR of two answers may check), and the search ends well inside its limit.
    void largeRigs_data()
    {
        QTest::addColumn<QList<qint64>>("uids");
        QTest::addColumn<int>("model");
        QList<qint64> run;
        for (qint64 device = 1; device <= 400; ++device)
            run << (0x545200000000LL | device);
        const QList<qint64> mixed = SimRdmBus::scenarioUids(500, 4242);
        const QList<int> models{int(SimRdm::CollisionModel::Garble), int(SimRdm::CollisionModel::WiredOr),
                                int(SimRdm::CollisionModel::CableMarker)};
        const char *names[] = {"garbled", "wired-OR", "cable marker"};
        for (int m = 0; m < models.size(); ++m) {
            QTest::addRow("400 consecutive, %s", names[m]) << run << models.at(m);
            QTest::addRow("500 mixed, %s", names[m]) << mixed << models.at(m);
        }
    }

    void largeRigs()
    {
        QFETCH(QList<qint64>, uids);
        QFETCH(int, model);
        CableDiscovery d(uids);
        d.rig.bus.setCollisionModel(SimRdm::CollisionModel(model));
        QSignalSpy added(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy told(d.discovery.get(), &RDM_Discovery_Thread::cableSearchUnresolved);
        d.cycle();
        QCOMPARE(d.sortedFixtures(), sortedUids(uids));
        QCOMPARE(int(added.size()), int(uids.size()));
        QCOMPARE(d.discovery->lastGivenUp(), QList<qint64>{});
        QCOMPARE(told.size(), 0);
        QVERIFY2(d.discovery->lastSearchProbes() < RDM_DiscoveryTimings{}.maxProbesPerCycle,
                 qPrintable(QString::number(d.discovery->lastSearchProbes())));
    }

    void responseDecoding_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("lower");
        QTest::addColumn<qint64>("upper");
        QTest::addColumn<int>("result");
        const qint64 uid = 0x545212345678LL;
        const qint64 max = RDM_Discovery_Thread::kMaxUid;
        for (int preamble = 0; preamble <= 7; ++preamble)
            QTest::addRow("preamble %d", preamble) << SimRdm::encodeDiscoveryResponse(uid, preamble) << qint64(0) << max << 2;
        QByteArray late = QByteArray(15, char(0xFE)) + SimRdm::encodeDiscoveryResponse(uid, 0);
        QTest::newRow("separator at 15") << late << qint64(0) << max << 0;
        QByteArray atFourteen = QByteArray(14, char(0xFE)) + SimRdm::encodeDiscoveryResponse(uid, 0);
        QTest::newRow("separator at 14") << atFourteen << qint64(0) << max << 2;
        QTest::newRow("other bytes before the separator")
            << QByteArray("\x12\x34", 2) + SimRdm::encodeDiscoveryResponse(uid, 0) << qint64(0) << max << 2;
        QTest::newRow("no separator") << QByteArray(20, char(0xFE)) << qint64(0) << max << 0;
        QTest::newRow("nothing") << QByteArray() << qint64(0) << max << 0;
        QTest::newRow("cable time-out") << QByteArray("\xFF\xFF\xFF\x20", 4) << qint64(0) << max << 0;
        QTest::newRow("collision marker with a valid answer")
            << QByteArray("\xFF\xFF\xFF\x80", 4) + SimRdm::encodeDiscoveryResponse(uid, 3) << qint64(0) << max << 1;
        QTest::newRow("out of range above") << SimRdm::encodeDiscoveryResponse(uid, 7) << qint64(0) << uid - 1 << 1;
        QTest::newRow("out of range below") << SimRdm::encodeDiscoveryResponse(uid, 7) << uid + 1 << max << 1;
        QTest::newRow("range of the UID alone") << SimRdm::encodeDiscoveryResponse(uid, 7) << uid << uid << 2;
        QByteArray offByOne = SimRdm::encodeDiscoveryResponse(uid, 7);
        int sum = 0;
        for (int i = 8; i < 20; ++i)
            sum += uint8_t(offByOne[i]);
        ++sum;
        offByOne[20] = char((sum >> 8) | 0xAA);
        offByOne[21] = char((sum >> 8) | 0x55);
        offByOne[22] = char((sum & 0xFF) | 0xAA);
        offByOne[23] = char((sum & 0xFF) | 0x55);
        QTest::newRow("checksum off by one") << offByOne << qint64(0) << max << 1;
        QByteArray garbled = SimRdm::collide({SimRdm::encodeDiscoveryResponse(uid), SimRdm::encodeDiscoveryResponse(uid + 1)});
        QTest::newRow("two answers garbled") << garbled << qint64(0) << max << 1;
        // An answer the cable handed over cut short: something answered in the range,
        // but what is missing must not be read as zero bytes (a UID of zeros with a
        // checksum of zeros checks).
        const QByteArray whole = SimRdm::encodeDiscoveryResponse(uid, 7);
        QTest::newRow("cut after the separator") << whole.left(8) << qint64(0) << max << 1;
        QTest::newRow("cut inside the UID") << whole.left(14) << qint64(0) << max << 1;
        QTest::newRow("cut inside the checksum") << whole.left(22) << qint64(0) << max << 1;
        QTest::newRow("cut before the last checksum byte") << whole.left(23) << qint64(0) << max << 1;
        // Garbled answers whose 16-bit sum still checks: a byte that is not its value
        // ORed with 0xAA (first of its pair) or 0x55 (second) is noise, and the UID it
        // decodes to (7FF4:1234EE60, 7FB4:123456C0) no fixture's.
        QTest::newRow("second byte of a pair without its 0x55 bits")
            << QByteArray::fromHex("aaff7ffef5ba57be75feef627daa5dabd5") << qint64(0) << max << 1;
        QTest::newRow("first byte of a pair without its 0xAA bits")
            << QByteArray::fromHex("fefefefefefefeaaff7fb6f5ba57be75fe57fac5aa5dabd5") << qint64(0) << max << 1;
    }

    void responseDecoding()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, lower);
        QFETCH(qint64, upper);
        QFETCH(int, result);
        const QByteArray buf = buffer(data);
        qint64 found = -1;
        QCOMPARE(RDM_Discovery_Thread::validateDiscoveryResponse(
                     lower, upper, reinterpret_cast<const uint8_t *>(buf.constData()), found),
                 result);
        if (result == 2)
            QCOMPARE(found, 0x545212345678LL);
    }

    // ------------------------------------------------------------ mute faults

    void knownFixtureThatStopsAnswering_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("muteRequests");
        QTest::newRow("silent") << int(SimFault::Silent) << 18;
        QTest::newRow("refuses the mute") << int(SimFault::Nack) << 3;
    }

    void knownFixtureThatStopsAnswering()
    {
        QFETCH(int, fault);
        QFETCH(int, muteRequests);
        const qint64 gone = 0x545200000001LL;
        CableDiscovery d({gone, 0x545200000002LL});
        d.cycle();
        QCOMPARE(d.discovery->fixtureList().size(), 2);
        SimRdmResponder *fixture = d.rig.bus.find(gone);
        fixture->addFault(SimFault{SimFault::Kind(fault), SimRdm::DISC_MUTE, SimRdm::NR_UNKNOWN_PID, 0});
        const int before = fixture->requestCount(SimRdm::DISC_MUTE);
        QSignalSpy removed(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        d.discovery->checkUSBFixtures();
        QCOMPARE(fixture->requestCount(SimRdm::DISC_MUTE) - before, muteRequests);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toLongLong(), gone);
        QCOMPARE(removed.first().at(1).toInt(), 0);
        QCOMPARE(d.discovery->fixtureList(), QList<qint64>{0x545200000002LL});
    }

    // Away from the RDM pages, a fixture whose transport failed is excused once.
    void transportFailureExcusedOnceAwayFromRdm()
    {
        CableDiscovery d({0x545200000001LL, 0x545200000002LL});
        d.cycle();
        d.discovery->onUpdateCurrentPage(Main_PageNames::FIRMWARE);
        d.discovery->onUpdatePopupPage(Main_PageNames::NONE);
        QSignalSpy removed(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        d.rig.cable->failTransfers(-1);
        d.discovery->checkUSBFixtures();
        QCOMPARE(removed.size(), 0);
        QCOMPARE(d.discovery->fixtureList().size(), 2);
        d.discovery->checkUSBFixtures();
        QCOMPARE(removed.size(), 2);
        d.rig.cable->failTransfers(0);
    }

    // On an RDM page the same failure is no excuse.
    void transportFailureOnRdmPageRemoves()
    {
        CableDiscovery d({0x545200000001LL});
        d.cycle();
        d.discovery->onUpdateCurrentPage(Main_PageNames::RDM);
        QSignalSpy removed(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        d.rig.cable->failTransfers(-1);
        d.discovery->checkUSBFixtures();
        QCOMPARE(removed.size(), 1);
        d.rig.cable->failTransfers(0);
    }

    // The cable pulled in the middle of a search (at a mute, or between probes): the
    // search ends at once, the loss takes the cable's rows, and once the cable is back
    // the next cycle finds every fixture again, each announced once.
    void cablePulledMidSearch_data()
    {
        QTest::addColumn<int>("atMute");
        QTest::addColumn<int>("point");
        QTest::newRow("before the 5th mute reaches the line") << 5 << int(SimulatedCable::PullPoint::BeforeLine);
        QTest::newRow("with the 9th mute's answer") << 9 << int(SimulatedCable::PullPoint::AfterFixture);
    }

    void cablePulledMidSearch()
    {
        QFETCH(int, atMute);
        QFETCH(int, point);
        const QList<qint64> uids = SimRdmBus::scenarioUids(20, 5);
        CableDiscovery d(uids);
        int mutes = 0;
        d.rig.cable->pullAt(
            [&mutes, atMute](const QByteArray &frame) {
                return frame.size() > 22 && uint8_t(frame[20]) == RDM_Packet::DISCOVERY_COMMAND && uint8_t(frame[21]) == 0
                       && uint8_t(frame[22]) == SimRdm::DISC_MUTE && ++mutes == atMute;
            },
            SimulatedCable::PullPoint(point));
        QSignalSpy added(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QThread *runner = QThread::create([&d] { d.cycle(); });
        runner->start();
        const bool ended = runner->wait(60000);
        if (!ended) {
            d.discovery->onUSBAbortOperations();
            runner->wait();
        }
        delete runner;
        QVERIFY2(ended, "the search did not end when the cable went");
        QVERIFY(d.rig.cable->pulled());
        QVERIFY(d.discovery->fixtureList().size() < uids.size());

        d.discovery->onDeviceConnectionStateChanged(false, false);
        QVERIFY(d.discovery->fixtureList().isEmpty());
        d.rig.cable->setPresent(true);
        QVERIFY(d.rig.start());
        d.discovery->onDeviceConnectionStateChanged(true, false);
        added.clear();
        d.cycle();
        QCOMPARE(d.sortedFixtures(), sortedUids(uids));
        QCOMPARE(int(added.size()), int(uids.size()));
        d.cycle();
        QCOMPARE(int(added.size()), int(uids.size()));
    }

    // A fixture that leaves the line between its answer and its mute, and one that joins
    // in the middle of the search: the one that left is not listed and not told of as a
    // fixture that does not keep quiet; the one that joined is found by the next cycle at
    // the latest; every other fixture is found once.
    void fixturesLeaveAndJoinMidSearch()
    {
        const QList<qint64> uids = SimRdmBus::scenarioUids(20, 9);
        const qint64 joining = 0x545200ABCDEFLL;
        CableDiscovery d(uids);
        int mutes = 0;
        qint64 left = -1;
        SimRdmBus &bus = d.rig.bus;
        // Called for every request with reply before the line carries it; never pulls.
        d.rig.cable->pullAt(
            [&](const QByteArray &frame) {
                // A mute may name a UID no fixture has (a collision decoded to it): the
                // fixture that leaves is the one muted at the 5th mute of a fixture there.
                if (left < 0 && frame.size() > 22 && uint8_t(frame[20]) == RDM_Packet::DISCOVERY_COMMAND
                    && uint8_t(frame[21]) == 0 && uint8_t(frame[22]) == SimRdm::DISC_MUTE
                    && uids.contains(uidAt(frame, 3)) && ++mutes == 5) {
                    left = uidAt(frame, 3);
                    bus.remove(left);
                    bus.add(joining);
                }
                return false;
            },
            SimulatedCable::PullPoint::BeforeLine);
        QSignalSpy told(d.discovery.get(), &RDM_Discovery_Thread::cableSearchUnresolved);
        QSignalSpy added(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        d.cycle();
        QVERIFY(uids.contains(left));
        QVERIFY(!d.discovery->fixtureList().contains(left));
        d.cycle();
        QList<qint64> present = uids;
        present.removeAll(left);
        present.append(joining);
        QCOMPARE(d.sortedFixtures(), sortedUids(present));
        QCOMPARE(int(added.size()), int(present.size()));
        QCOMPARE(told.size(), 0);
        QVERIFY(d.discovery->lastGivenUp().isEmpty());
    }

    // A stop in the middle of the check removes nothing.
    void abortedCheckKeepsFixtures()
    {
        CableDiscovery d({0x545200000001LL});
        d.cycle();
        d.rig.bus.find(0x545200000001LL)->addFault(SimFault{SimFault::Silent, SimRdm::DISC_MUTE, 0, 0});
        QSignalSpy removed(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        d.discovery->onUSBAbortOperations();
        d.discovery->checkUSBFixtures();
        QCOMPARE(removed.size(), 0);
    }

    // Fixtures that can never be resolved end the search; the others are still found.
    void searchEndsUnderWatchdog_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("never acknowledges its mute") << QStringLiteral("nomute");
        QTest::newRow("does not stay muted") << QStringLiteral("unmuted");
        QTest::newRow("duplicate UID colliding") << QStringLiteral("duplicate");
        QTest::newRow("answers with a bad checksum") << QStringLiteral("checksum");
        QTest::newRow("answers branches outside its UID until muted") << QStringLiteral("anyrange");
        QTest::newRow("answers cut after the separator") << QStringLiteral("short");
        // It keeps quiet once told, but the cable never reads its answer to the mute.
        QTest::newRow("answers its mute late") << QStringLiteral("latemute");
        QTest::newRow("answers its mute with a bad checksum") << QStringLiteral("badmute");
    }

    void searchEndsUnderWatchdog()
    {
        QFETCH(QString, fault);
        const qint64 bad = 0x545200000010LL;
        QList<qint64> good = SimRdmBus::scenarioUids(12, 77);
        good.removeAll(bad);
        CableDiscovery d(good);
        SimRdmResponder &faulty = d.rig.bus.add(bad);
        if (fault == QLatin1String("nomute")) {
            faulty.addFault(SimFault{SimFault::Silent, SimRdm::DISC_MUTE, 0, 0});
        } else if (fault == QLatin1String("unmuted")) {
            faulty.addFault(SimFault{SimFault::BranchNoMute, 0, 0, 0});
        } else if (fault == QLatin1String("checksum")) {
            faulty.addFault(SimFault{SimFault::BadChecksum, SimRdm::DISC_UNIQUE_BRANCH, 0, 0});
        } else if (fault == QLatin1String("anyrange")) {
            faulty.addFault(SimFault{SimFault::BranchAnyRange, 0, 0, 0});
        } else if (fault == QLatin1String("latemute")) {
            faulty.addFault(SimFault{SimFault::SlowReply, SimRdm::DISC_MUTE, 50, 0});
        } else if (fault == QLatin1String("badmute")) {
            faulty.addFault(SimFault{SimFault::BadChecksum, SimRdm::DISC_MUTE, 0, 0});
        } else if (fault == QLatin1String("short")) {
            faulty.addFault(SimFault{SimFault::ShortReply, SimRdm::DISC_UNIQUE_BRANCH, 8, 0});
        } else {
            faulty.setDiscoveryPreamble(7);
            d.rig.bus.add(bad).setDiscoveryPreamble(2);
        }
        QSignalSpy told(d.discovery.get(), &RDM_Discovery_Thread::cableSearchUnresolved);
        // Two cycles: what the first tells is not told again by the next.
        QThread *runner = QThread::create([&d] {
            d.cycle();
            d.cycle();
        });
        runner->start();
        const bool ended = runner->wait(120000);
        if (!ended) {
            d.discovery->onUSBAbortOperations();
            runner->wait();
        }
        delete runner;
        QVERIFY2(ended, "the search did not end");
        for (qint64 uid : std::as_const(good))
            QVERIFY2(d.discovery->fixtureList().contains(uid), qPrintable(hex(uid)));
        QVERIFY(d.discovery->lastSearchProbes() < 5000);
        if (fault == QLatin1String("anyrange")) {
            // It answers clean and takes its mute: a fixture like the others.
            QVERIFY(d.discovery->fixtureList().contains(bad));
            QVERIFY(!d.discovery->lastGivenUp().contains(bad));
            QCOMPARE(told.size(), 0);
            return;
        }
        // The user is told of it, once.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).value<QList<qlonglong>>(), QList<qlonglong>{bad});
        QCOMPARE(told.first().at(1).toBool(), false);
        // Only the faulty fixture is given up: no UID a collision or a cut answer
        // seemed to name.
        QCOMPARE(d.discovery->lastGivenUp(), QList<qint64>{bad});
        if (fault != QLatin1String("unmuted"))
            QVERIFY(!d.discovery->fixtureList().contains(bad));
    }

    // A search that stops at its probe limit has not looked through the whole UID space:
    // the list may lack fixtures, and the log says so once, until a search is complete
    // again. A complete search says nothing of the kind.
    void searchStoppedAtItsProbeLimitSaysSo_data()
    {
        QTest::addColumn<bool>("jammed"); // two fixtures answer every branch, never muted
        QTest::newRow("stopped at the probe limit") << true;
        QTest::newRow("complete") << false;
    }
    void searchStoppedAtItsProbeLimitSaysSo()
    {
        QFETCH(bool, jammed);
        TestLog::start();
        // Far above what two fixtures that behave need, never reached by a search that
        // ends; nothing is given up, so the jammed search runs to its limit.
        RDM_DiscoveryTimings timings;
        timings.maxProbesPerCycle = 400;
        timings.giveUpAfter = 1 << 30;
        CableDiscovery d({0x545200000010LL, 0x545200000011LL}, timings);
        if (jammed) {
            for (int i = 0; i < 2; ++i)
                d.rig.bus.responder(i).addFault(SimFault{SimFault::BranchNoMute, 0, 0, 0});
        }
        const qint64 mark = TestLog::mark();
        QSignalSpy told(d.discovery.get(), &RDM_Discovery_Thread::cableSearchUnresolved);
        d.cycle();
        d.cycle();
        const QByteArray log = TestLog::since(mark);
        QCOMPARE(int(log.count("fixtures on the cable may be missing from the list")), jammed ? 1 : 0);
        // The user is told too, once.
        QCOMPARE(told.size(), jammed ? 1 : 0);
        if (jammed) {
            QCOMPARE(told.first().at(0).value<QList<qlonglong>>(), QList<qlonglong>{});
            QCOMPARE(told.first().at(1).toBool(), true);
        }
        if (!jammed)
            return;
        // Once the line behaves, the next search is complete again and says so.
        for (int i = 0; i < 2; ++i)
            d.rig.bus.responder(i).clearFaults();
        const qint64 again = TestLog::mark();
        d.cycle();
        QVERIFY(TestLog::since(again).contains("Cable discovery searched the whole UID space again"));
        QCOMPARE(d.sortedFixtures(), (QList<qint64>{0x545200000010LL, 0x545200000011LL}));
    }

    // ------------------------------------------------------------ Art-Net tables

    void artNetRemovalOnFourthMissedCycle()
    {
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        const QString ip = QStringLiteral("10.0.0.5");
        d.onNewDiscovered(ip, 0x545200000001LL, 0);
        d.onNewDiscovered(ip, 0x545200000002LL, 0);
        // The second fixture is listed again before every cycle: it stays.
        for (int cycle = 1; cycle <= 3; ++cycle) {
            d.checkETHFixtures();
            d.onNewDiscovered(ip, 0x545200000002LL, 0);
        }
        QCOMPARE(removed.size(), 0);
        QCOMPARE(d.missCount(0x545200000001LL), 3);
        d.checkETHFixtures();
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toLongLong(), 0x545200000001LL);
        QCOMPARE(d.fixtureList(), QList<qint64>{0x545200000002LL});
        QCOMPARE(d.nodeTable().value(ip).UIDs, QList<qint64>{0x545200000002LL});
        QCOMPARE(d.missCount(0x545200000002LL), 1);
    }

    void artNetFixtureMovingBetweenNodes()
    {
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        const qint64 uid = 0x545200000009LL;
        d.onArtPollReply(QStringLiteral("10.0.0.1"), QStringLiteral("A"), 0x1, 1, 0x2B0F);
        d.onArtPollReply(QStringLiteral("10.0.0.2"), QStringLiteral("B"), 0x2, 1, 0x2B0F);
        d.onNewDiscovered(QStringLiteral("10.0.0.1"), uid, 0);
        QCOMPARE(added.size(), 1);
        // Now only node B lists it, and the link announces it from there (it reaches it
        // through B now): its row follows it, nothing removed, nothing added again.
        QSignalSpy updated(&d, &RDM_Discovery_Thread::emitUpdateEthPacket);
        for (int cycle = 0; cycle < 4; ++cycle) {
            d.checkETHFixtures();
            d.onArtPollReply(QStringLiteral("10.0.0.2"), QStringLiteral("B"), 0x2, 1, 0x2B0F);
            d.onNewDiscovered(QStringLiteral("10.0.0.2"), uid, 0);
        }
        QCOMPARE(removed.size(), 0);
        QCOMPARE(added.size(), 1);
        QVERIFY(!updated.isEmpty());
        const ETH_Packet record = updated.first().at(1).value<ETH_Packet>();
        QCOMPARE(record.IP, QStringLiteral("10.0.0.2"));
        QCOMPARE(record.MAC, qint64(0x2));
        QCOMPARE(d.uidsPerIp().value(QStringLiteral("10.0.0.2")), QList<qint64>{uid});
        QVERIFY(!d.uidsPerIp().contains(QStringLiteral("10.0.0.1")));
    }

    // A node whose fixtures are listed restarts (after a universe or firmware change):
    // it answers no poll at all for many cycles, then answers again, with a new lease or
    // at its old address, searching its line a few cycles more before its table lists
    // them. Its fixtures keep their rows while it is silent (nothing removed), and the user
    // hears once that it does not answer and once that it answers again. What they show
    // was read before the node went away, and the fixtures behind it may have changed
    // meanwhile: once it answers again they leave the list, each once, and its next table
    // brings them back, to be read anew. A node that missed a single poll was not away:
    // its fixtures stay as they are. A node that stays silent past the grace loses its
    // fixtures, and the user hears that. Another node that answers keeps its fixtures
    // throughout.
    void nodeSilentThroughItsRestartKeepsItsFixtures_data()
    {
        QTest::addColumn<int>("silentCycles");
        QTest::addColumn<bool>("newLease");
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<bool>("removedMeanwhile"); // the user's refresh took them meanwhile
        QTest::newRow("back after one unanswered poll") << 2 << false << true << false;
        // Polls answered late on a busy network take nothing out; the silence the user is
        // told of is a restart.
        QTest::newRow("back just before the user is told")
            << RDM_Discovery_Thread::kSilentTellCycles << false << true << false;
        QTest::newRow("back once the user was told")
            << RDM_Discovery_Thread::kSilentTellCycles + 1 << false << true << false;
        QTest::newRow("back after 8 cycles") << 8 << false << true << false;
        QTest::newRow("back after 8 cycles at a new address") << 8 << true << true << false;
        QTest::newRow("back just within the grace")
            << RDM_Discovery_Thread::kSilentNodeCycles << false << true << false;
        QTest::newRow("never back") << RDM_Discovery_Thread::kSilentNodeCycles + 4 << false << false << false;
        QTest::newRow("back after its fixtures were removed") << 8 << false << true << true;
    }
    void nodeSilentThroughItsRestartKeepsItsFixtures()
    {
        QFETCH(int, silentCycles);
        QFETCH(bool, newLease);
        QFETCH(bool, comesBack);
        QFETCH(bool, removedMeanwhile);
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        QSignalSpy notAnswering(&d, &RDM_Discovery_Thread::nodeNotAnswering);
        QSignalSpy over(&d, &RDM_Discovery_Thread::nodeSilenceOver);
        const QString restarting = QStringLiteral("10.0.0.21");
        const QString lease = QStringLiteral("10.0.0.29");
        const QString other = QStringLiteral("10.0.0.22");
        const QList<qint64> uids{0x545200000021LL, 0x545200000022LL};
        const qint64 otherUid = 0x545200000023LL;
        const auto answer = [&](const QString &ip, const QList<qint64> &listed) {
            d.onArtPollReply(ip, ip == other ? QStringLiteral("Other") : QStringLiteral("Truss left"), 0x21, 1, 0x2B0F);
            for (qint64 uid : listed)
                d.onNewDiscovered(ip, uid, 3);
        };
        answer(restarting, uids);
        answer(other, {otherUid});
        QCOMPARE(added.size(), 3);
        int checks = 0;
        for (; checks < silentCycles; ++checks) {
            d.checkETHFixtures();
            answer(other, {otherUid});
            // The first check closes the cycle the node answered in.
            const bool inGrace = checks < RDM_Discovery_Thread::kSilentNodeCycles;
            QCOMPARE(removed.size(), inGrace ? 0 : 2);
        }
        // Polls the node left unanswered, each closed by a check.
        const int unanswered = silentCycles - 1;
        const bool told = unanswered >= RDM_Discovery_Thread::kSilentTellCycles;
        const bool away = unanswered >= RDM_Discovery_Thread::kRestartCycles;
        QCOMPARE(notAnswering.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(notAnswering.first().at(0).toString(), restarting);
            QCOMPARE(notAnswering.first().at(1).toString(), QStringLiteral("Truss left"));
            QCOMPARE(notAnswering.first().at(2).toInt(), 2);
            QVERIFY(notAnswering.first().at(3).toInt() > 0);
        }
        if (!comesBack) {
            QCOMPARE(sortedUids(d.fixtureList()), QList<qint64>{otherUid});
            QCOMPARE(over.size(), 1);
            QCOMPARE(over.first().at(0).toString(), restarting);
            QCOMPARE(over.first().at(2).toInt(), 2);
            QVERIFY(!d.nodeTable().contains(restarting));
            return;
        }
        QCOMPARE(over.size(), 0);
        QCOMPARE(sortedUids(d.fixtureList()), sortedUids(uids + QList<qint64>{otherUid}));
        if (removedMeanwhile) {
            // Nothing stayed that the node's answer could be said to keep.
            for (qint64 uid : uids)
                d.removeFixture(uid);
            answer(restarting, {});
            QCOMPARE(over.size(), 0);
            return;
        }
        // Back: its own search runs two cycles, its table empty meanwhile. At its old
        // address its fixtures leave once the cycle it answered in is closed.
        const QString back = newLease ? lease : restarting;
        for (int i = 0; i < 2; ++i) {
            answer(back, {});
            d.checkETHFixtures();
            answer(other, {otherUid});
            QCOMPARE(removed.size(), away && !newLease ? 2 : 0);
        }
        if (newLease)
            d.onFixturesMoved(restarting, lease, {uids.first(), uids.last()});
        answer(back, uids);
        d.checkETHFixtures();
        answer(other, {otherUid});
        // At a new address they leave once the node lists them there; its next table
        // brings them back.
        answer(back, uids);
        d.checkETHFixtures();
        QCOMPARE(removed.size(), away ? 2 : 0);
        QCOMPARE(added.size(), away ? 5 : 3);
        if (away) {
            QSet<qint64> left;
            for (const QList<QVariant> &r : std::as_const(removed))
                left.insert(r.at(0).toLongLong());
            QCOMPARE(left, QSet<qint64>(uids.cbegin(), uids.cend()));
            for (int i = 3; i < 5; ++i) {
                QVERIFY(uids.contains(added.at(i).at(0).toLongLong()));
                QCOMPARE(added.at(i).at(2).value<ETH_Packet>().IP, back);
            }
        }
        QCOMPARE(notAnswering.size(), told ? 1 : 0);
        QCOMPARE(over.size(), told ? 1 : 0);
        if (told) {
            QCOMPARE(over.first().at(0).toString(), restarting);
            QCOMPARE(over.first().at(2).toInt(), 0);
        }
        for (qint64 uid : uids)
            QCOMPARE(d.missCount(uid), 1);
        QCOMPARE(d.uidsPerIp().value(back), uids);
        QCOMPARE(d.uidsPerIp().value(other), QList<qint64>{otherUid});
    }

    // A fixture leaves a node's line while the program still lists it, and a request goes
    // to it. A node that answers a request for a UID it does not list with its table of
    // devices in place of an RDM answer (olad's habit) leaves the request unanswered: it
    // ends as no answer, sent once, with nothing taken as the fixture's answer; the table
    // that came instead is taken as any table is, and the fixture leaves the list within
    // the usual cycles. The fixture still on the line stays and answers.
    void requestToAUidTheNodeNoLongerListsEndsUnanswered()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(83, SimArtNetNode::Personality::SeveralPorts, 2, 0x5452, 0x800);
        QVERIFY(node.tableForUnlistedUid);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        const std::unique_ptr<RDM_Discovery_Thread> wired = wiredDiscovery(rig);
        RDM_Discovery_Thread &d = *wired;
        QSignalSpy listed(transport, &RDM_ARTNET_Communication::emitNewFixture);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        SimArtNetNode::Port &port = node.port(node.portCount() - 1);
        const QList<qint64> uids = sortedUids(port.bus->uids());
        QVERIFY(pollCycle(d, transport, listed, uids.size(), true));
        QCOMPARE(sortedUids(d.fixtureList()), uids);
        const qint64 gone = uids.first();
        const qint64 staying = uids.last();
        {
            std::lock_guard<std::recursive_mutex> lock(port.bus->mutex());
            port.bus->remove(gone);
        }
        node.clearReceived();
        listed.clear();
        const auto ask = [&](qint64 uid, RDM_Packet &frame) {
            frame.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::DEVICE_INFO), 0, nullptr, 0);
            return offThreadExchange(*transport, frame, 60000);
        };
        RDM_Packet frame;
        const int result = ask(gone, frame);
        QVERIFY2(result == RDM_Packet::ResultTimeout || result == RDM_Packet::ResultFailed,
                 qPrintable(QString::number(result)));
        QVERIFY(!RDM_Packet::isAnswered(result, frame, RDM_Pid::held(RDM_Pid::DEVICE_INFO)));
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpRdm), 1);
        // The node's table came in its place, listing the fixture still on the line.
        QTRY_VERIFY_WITH_TIMEOUT(!listed.isEmpty(), 30000);
        QCOMPARE(listed.first().at(1).toLongLong(), staying);
        QCOMPARE(removed.size(), 0);

        for (int cycle = 0; cycle < 4 && removed.isEmpty(); ++cycle)
            QVERIFY(pollCycle(d, transport, listed, 1, true));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toLongLong(), gone);
        QCOMPARE(d.fixtureList(), QList<qint64>{staying});
        RDM_Packet answered;
        QCOMPARE(ask(staying, answered), int(RDM_Packet::ResultSuccess));
        QCOMPARE(answered.source(), staying);
    }

    // The same on the wire: a node that sends nothing back for eight poll cycles keeps its
    // fixtures, reached through it as before once it answers again.
    void silentNodeOnTheWireKeepsItsFixtures()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(76, 2);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        const std::unique_ptr<RDM_Discovery_Thread> wired = wiredDiscovery(rig);
        RDM_Discovery_Thread &d = *wired;
        QSignalSpy listed(transport, &RDM_ARTNET_Communication::emitNewFixture);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        QSignalSpy notAnswering(&d, &RDM_Discovery_Thread::nodeNotAnswering);
        QSignalSpy over(&d, &RDM_Discovery_Thread::nodeSilenceOver);
        const QList<qint64> uids = sortedUids(node.port(0).bus->uids());
        const auto cycle = [&](bool answers) { return pollCycle(d, transport, listed, uids.size(), answers); };
        QVERIFY(cycle(true));
        QCOMPARE(sortedUids(d.fixtureList()), uids);
        node.addFault(SimArtNetFault{SimArtNetFault::Drop, 0});
        for (int i = 0; i < 8; ++i)
            QVERIFY(cycle(false));
        QCOMPARE(removed.size(), 0);
        QCOMPARE(notAnswering.size(), 1);
        node.clearFaults();
        QVERIFY(cycle(true));
        QCOMPARE(over.size(), 1);
        QCOMPARE(over.first().at(2).toInt(), 0);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(sortedUids(d.fixtureList()), uids);
        for (qint64 uid : uids)
            QCOMPARE(transport->uidToIp().value(uid), node.address());
    }

    // Once the user has been told that a node does not answer, what is asked of its
    // fixtures (one request, or a batch of them) ends at once as the node's silence, not
    // as theirs, and nothing goes out to it: a table of many parameters on many fixtures
    // would otherwise wait out every request's tries. Off the RDM pages no cycle tells a
    // silent node from one that is back, and requests go out as ever. Once the node
    // answers again, its fixtures are asked and answer as before.
    void requestsToASilentNodesFixturesEndAtOnce()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(77, 2);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        const std::unique_ptr<RDM_Discovery_Thread> wired = wiredDiscovery(rig);
        RDM_Discovery_Thread &d = *wired;
        QSignalSpy listed(transport, &RDM_ARTNET_Communication::emitNewFixture);
        QSignalSpy notAnswering(&d, &RDM_Discovery_Thread::nodeNotAnswering);
        QSignalSpy over(&d, &RDM_Discovery_Thread::nodeSilenceOver);
        const QList<qint64> uids = sortedUids(node.port(0).bus->uids());
        const auto cycle = [&](bool answers) { return pollCycle(d, transport, listed, uids.size(), answers); };
        const auto request = [](qint64 uid) {
            RDM_Packet frame;
            frame.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::DEVICE_INFO), 0, nullptr, 0);
            return frame;
        };
        const auto ask = [&](qint64 uid) {
            RDM_Packet frame = request(uid);
            return offThreadExchange(*transport, frame, 60000);
        };
        QVERIFY(cycle(true));
        QCOMPARE(ask(uids.first()), int(RDM_Packet::ResultSuccess));
        node.addFault(SimArtNetFault{SimArtNetFault::Drop, 0});
        for (int i = 0; i < RDM_Discovery_Thread::kSilentNodeCycles && notAnswering.isEmpty(); ++i)
            QVERIFY(cycle(false));
        QCOMPARE(notAnswering.size(), 1);
        node.clearReceived();
        for (qint64 uid : uids)
            QCOMPARE(ask(uid), int(RDM_Packet::ResultNodeSilent));
        QList<RDM_Packet> batch;
        for (qint64 uid : uids)
            batch.append(request(uid));
        const quint64 number = transport->beginExchanges(batch);
        QVERIFY(number != 0);
        bool batchOver = false;
        const QList<RDM_Communication::BatchReply> replies = transport->takeReplies(number, 0, batchOver);
        transport->endExchanges(number);
        QVERIFY(batchOver);
        QCOMPARE(replies.size(), uids.size());
        for (const RDM_Communication::BatchReply &reply : replies)
            QCOMPARE(reply.result, int(RDM_Packet::ResultNodeSilent));
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpRdm), 0);
        // Another page: no cycle runs, the requests would go out.
        d.onUpdateCurrentPage(Main_PageNames::FIRMWARE);
        QVERIFY(transport->silentNodes().isEmpty());
        d.onUpdateCurrentPage(Main_PageNames::RDM);
        QVERIFY(cycle(false));
        QCOMPARE(transport->silentNodes(), QSet<QString>{node.address()});
        // Back: its first answer ends the silence, before discovery's next cycle.
        node.clearFaults();
        QVERIFY(cycle(true));
        QVERIFY(transport->silentNodes().isEmpty());
        QCOMPARE(over.size(), 1);
        QCOMPARE(over.first().at(2).toInt(), 0);
        for (qint64 uid : uids)
            QCOMPARE(ask(uid), int(RDM_Packet::ResultSuccess));
    }

    // The link reads its socket on the GUI thread. A GUI thread held for longer than the
    // user is given to hear of a silent node (a long relayout, a modal dialog) leaves the
    // node's replies and the polls waiting: that is no silence, and nothing is told or
    // refused for it, during the hold or once it is over. A node that really stops
    // answering while the GUI thread is free is still told of, and its fixtures refused.
    // Discovery runs its cycles on its own thread, as in the program.
    void heldGuiThreadIsNoNodeSilence_data()
    {
        QTest::addColumn<bool>("holdGuiThread");
        QTest::addColumn<bool>("nodeAnswers");
        QTest::newRow("GUI thread held, node answering") << true << true;
        QTest::newRow("GUI thread free, node unplugged") << false << false;
    }
    void heldGuiThreadIsNoNodeSilence()
    {
        QFETCH(bool, holdGuiThread);
        QFETCH(bool, nodeAnswers);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(80, 2);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        RDM_DiscoveryTimings timings;
        timings.firstCycleMs = 10;
        timings.artnetCycleMs = 300;
        // Before discovery: its thread may still report while it is torn down.
        std::atomic<int> cycles{0};
        std::atomic<int> notAnswering{0};
        std::atomic<int> removed{0};
        auto d = std::make_unique<RDM_Discovery_Thread>(nullptr, transport, nullptr, timings,
                                                        ConnectionLinkSettings::of(rig.settings.get()));
        SimArtNetRig::connectDiscovery(transport, d.get());
        d->onDeviceConnectionStateChanged(false, true);
        QObject::connect(d.get(), &RDM_Discovery_Thread::cycleFinished, d.get(),
                         [&](bool isUSB) { cycles += isUSB ? 0 : 1; }, Qt::DirectConnection);
        QObject::connect(d.get(), &RDM_Discovery_Thread::nodeNotAnswering, d.get(),
                         [&] { ++notAnswering; }, Qt::DirectConnection);
        QObject::connect(d.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList, d.get(),
                         [&] { ++removed; }, Qt::DirectConnection);
        QMetaObject::invokeMethod(d.get(), &RDM_Discovery_Thread::onStartedRDM, Qt::QueuedConnection);
        const QList<qint64> uids = sortedUids(node.port(0).bus->uids());
        QTRY_COMPARE_WITH_TIMEOUT(sortedUids(d->fixtureList()), uids, 60000);
        const auto ask = [&](qint64 uid) {
            RDM_Packet frame;
            frame.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::DEVICE_INFO), 0, nullptr, 0);
            return offThreadExchange(*transport, frame, 60000);
        };
        const int enough = RDM_Discovery_Thread::kSilentTellCycles + 3;
        if (!nodeAnswers)
            node.addFault(SimArtNetFault{SimArtNetFault::Drop, 0});
        if (holdGuiThread) {
            // Held in this event loop turn while discovery's cycles go on.
            const int from = cycles.load();
            QDeadlineTimer deadline(120000);
            while (cycles.load() < from + enough && !deadline.hasExpired())
                QThread::usleep(1000);
            QVERIFY(cycles.load() >= from + enough);
            QCOMPARE(notAnswering.load(), 0);
            QCOMPARE(transport->silentNodes(), QSet<QString>{});
        }
        const int after = cycles.load();
        QTRY_VERIFY_WITH_TIMEOUT(cycles.load() >= after + enough && (nodeAnswers || notAnswering.load() > 0), 120000);
        if (nodeAnswers) {
            QCOMPARE(notAnswering.load(), 0);
            QCOMPARE(removed.load(), 0);
            QCOMPARE(transport->silentNodes(), QSet<QString>{});
            for (qint64 uid : uids)
                QCOMPARE(ask(uid), int(RDM_Packet::ResultSuccess));
        } else {
            QCOMPARE(notAnswering.load(), 1);
            QCOMPARE(removed.load(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(transport->silentNodes(), QSet<QString>{node.address()}, 60000);
            QCOMPARE(ask(uids.first()), int(RDM_Packet::ResultNodeSilent));
        }
        d.reset();
    }

    // A fixture re-cabled from one node to another: the first node leaves it out of its
    // table from one cycle on, the second lists it from the next. Its row follows it to
    // the second node (no removal, no second row, nothing told as two fixtures sharing a
    // UID) and it is reached there.
    void fixtureRecabledToAnotherNodeKeepsItsRow()
    {
        SimArtNetRig rig;
        SimArtNetNode &first = rig.addNode(78, 2);
        SimArtNetNode &second = rig.addNode(79, 1, 0, 0x5452, 100);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        const std::unique_ptr<RDM_Discovery_Thread> wired = wiredDiscovery(rig);
        RDM_Discovery_Thread &d = *wired;
        QSignalSpy listed(transport, &RDM_ARTNET_Communication::emitNewFixture);
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        QSignalSpy twice(&d, &RDM_Discovery_Thread::uidOnTwoLinks);
        // A cycle is over once both nodes' tables came (a table that lists the moving
        // fixture while the first node still holds it announces only its other fixture).
        const auto cycle = [&] {
            d.checkETHFixtures();
            const qsizetype before = listed.size();
            const auto bothTables = [&] {
                QSet<QString> from;
                for (qsizetype i = before; i < listed.size(); ++i)
                    from.insert(listed.at(i).at(0).toString());
                return from.size() == 2;
            };
            return transport->sendArtPoll() && QTest::qWaitFor(bothTables, 30000);
        };
        QVERIFY(cycle());
        QCOMPARE(added.size(), 3);
        const qint64 moving = sortedUids(first.port(0).bus->uids()).last();
        {
            std::lock_guard<std::recursive_mutex> lock(first.port(0).bus->mutex());
            first.port(0).bus->remove(moving);
        }
        {
            std::lock_guard<std::recursive_mutex> lock(second.port(0).bus->mutex());
            second.port(0).bus->add(moving);
        }
        for (int i = 0; i < 6; ++i)
            QVERIFY(cycle());
        QCOMPARE(removed.size(), 0);
        QCOMPARE(added.size(), 3);
        QCOMPARE(twice.size(), 0);
        QCOMPARE(transport->uidToIp().value(moving), second.address());
        QVERIFY(d.uidsPerIp().value(second.address()).contains(moving));
        QVERIFY(!d.uidsPerIp().value(first.address()).contains(moving));
        RDM_Packet frame;
        frame.prepare(moving, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::DEVICE_INFO), 0, nullptr, 0);
        QCOMPARE(offThreadExchange(*transport, frame, 60000), int(RDM_Packet::ResultSuccess));
    }

    // A node that answers polls but lists no fixture, and one whose fixtures went with
    // it: a node unheard for three poll cycles leaves the node list in the cycle that
    // would remove its fixtures, one that answers stays, and one that comes back is
    // listed again. A silent node whose fixtures are listed stays in it while they do
    // (they are kept while it may be restarting), and leaves with them.
    void silentNodesLeaveTheNodeList()
    {
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        const QString empty = QStringLiteral("10.0.0.11");
        const QString withFixture = QStringLiteral("10.0.0.12");
        const QString answering = QStringLiteral("10.0.0.13");
        const qint64 uid = 0x545200000011LL;
        d.onArtPollReply(empty, QStringLiteral("Empty"), 0x11, 1, 0x2B0F);
        d.onArtPollReply(withFixture, QStringLiteral("Full"), 0x12, 1, 0x2B0F);
        d.onNewDiscovered(withFixture, uid, 0);
        d.onArtPollReply(answering, QStringLiteral("Answering"), 0x13, 1, 0x2B0F);
        const auto listed = [&] {
            QStringList nodes = d.nodeTable().keys();
            nodes.sort();
            return nodes;
        };
        for (int cycle = 1; cycle <= 3; ++cycle) {
            d.checkETHFixtures();
            d.onArtPollReply(answering, QStringLiteral("Answering"), 0x13, 1, 0x2B0F);
            QCOMPARE(listed(), (QStringList{empty, withFixture, answering}));
        }
        d.checkETHFixtures();
        QCOMPARE(listed(), (QStringList{withFixture, answering}));
        QCOMPARE(d.fixtureList(), QList<qint64>{uid});
        for (int cycle = 5; cycle <= RDM_Discovery_Thread::kSilentNodeCycles + 1; ++cycle) {
            d.checkETHFixtures();
            d.onArtPollReply(answering, QStringLiteral("Answering"), 0x13, 1, 0x2B0F);
        }
        QCOMPARE(listed(), QStringList{answering});
        QVERIFY(d.fixtureList().isEmpty());
        // The node is back: it is found again, with its name.
        d.onArtPollReply(empty, QStringLiteral("Empty again"), 0x11, 1, 0x2B0F);
        QCOMPARE(listed(), (QStringList{empty, answering}));
        QCOMPARE(d.nodeTable().value(empty).longName, QStringLiteral("Empty again"));
        for (int cycle = 1; cycle <= 8; ++cycle) {
            d.checkETHFixtures();
            d.onArtPollReply(empty, QStringLiteral("Empty again"), 0x11, 1, 0x2B0F);
            d.onArtPollReply(answering, QStringLiteral("Answering"), 0x13, 1, 0x2B0F);
        }
        QCOMPARE(listed(), (QStringList{empty, answering}));
    }

    // The records announced with the fixtures of a large node are kept by their
    // receivers (the reader queues each fixture with its record): together they hold
    // about as many UIDs as the node lists, not a copy of its growing list each. Each
    // still lists its own fixture.
    void announcedRecordsHoldNoCopiesOfTheNodeList()
    {
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        QList<ETH_Packet> kept;
        QObject::connect(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList, &d,
                         [&](qlonglong, Fixture_ConnectionType, ETH_Packet eth) { kept.append(eth); },
                         Qt::DirectConnection);
        const int fixtures = 2000;
        for (int i = 0; i < fixtures; ++i)
            d.onNewDiscovered(QStringLiteral("10.0.0.20"), 0x545200100000LL + i, 0);
        QCOMPARE(int(kept.size()), fixtures);
        qint64 held = 0;
        for (int i = 0; i < fixtures; ++i) {
            held += kept.at(i).UIDs.size();
            QVERIFY(kept.at(i).UIDs.contains(0x545200100000LL + i));
        }
        QVERIFY2(held <= fixtures, qPrintable(QStringLiteral("%1 UIDs held by %2 records").arg(held).arg(fixtures)));
        QCOMPARE(d.nodeTable().value(QStringLiteral("10.0.0.20")).UIDs.size(), fixtures);
    }

    // Every road a fixture leaves by keeps the others in the order they were found: the
    // fixture list, each address's list and each node's list.
    void removalsKeepTheOrderFound()
    {
        CableDiscovery d({0x545200000001LL, 0x545200000002LL});
        d.discovery->onDeviceConnectionStateChanged(true, true);
        const QString a = QStringLiteral("10.0.0.31");
        const QString b = QStringLiteral("10.0.0.32");
        QList<qint64> order;
        for (int i = 0; i < 12; ++i) {
            const qint64 uid = 0x545200000100LL + (i * 7) % 12; // not found in ascending order
            d.discovery->onNewDiscovered(i % 2 ? b : a, uid, 0);
            order.append(uid);
            if (i == 5) {
                d.cycle();
                QList<qint64> cable = d.discovery->fixtureList().mid(order.size());
                QCOMPARE(cable.size(), 2);
                order += cable;
            }
        }
        QCOMPARE(d.discovery->fixtureList(), order);
        const auto onNode = [&](const QString &ip) {
            QList<qint64> out;
            for (int i = 0; i < 12; ++i)
                if (bool(i % 2) == (ip == b) && order.contains(0x545200000100LL + (i * 7) % 12))
                    out.append(0x545200000100LL + (i * 7) % 12);
            return out;
        };
        // The hub removes one; a node's table leaves two out; the cable loses one.
        d.discovery->removeFixture(order.at(4));
        order.removeAt(4);
        const QList<qint64> leftOut{order.at(1), order.at(8)};
        for (int cycle = 0; cycle < 4; ++cycle) {
            d.discovery->checkETHFixtures();
            for (int i = 0; i < 12; ++i) {
                const qint64 uid = 0x545200000100LL + (i * 7) % 12;
                if (order.contains(uid) && !leftOut.contains(uid))
                    d.discovery->onNewDiscovered(i % 2 ? b : a, uid, 0);
            }
        }
        for (qint64 uid : leftOut)
            order.removeAll(uid);
        QCOMPARE(d.discovery->fixtureList(), order);
        QCOMPARE(d.discovery->uidsPerIp().value(a), onNode(a));
        QCOMPARE(d.discovery->uidsPerIp().value(b), onNode(b));
        QCOMPARE(d.discovery->nodeTable().value(a).UIDs, onNode(a));
        QCOMPARE(d.discovery->nodeTable().value(b).UIDs, onNode(b));
        {
            std::lock_guard lock(d.rig.bus.mutex());
            d.rig.bus.remove(0x545200000001LL);
        }
        d.cycle();
        order.removeAll(0x545200000001LL);
        QCOMPARE(d.discovery->fixtureList(), order);
        // The Art-Net link goes: the cable fixture stays.
        d.discovery->onDeviceConnectionStateChanged(true, false);
        QCOMPARE(d.discovery->fixtureList(), QList<qint64>{0x545200000002LL});
        QVERIFY(d.discovery->nodeTable().isEmpty());
        QVERIFY(d.discovery->uidsPerIp().value(QString()) == QList<qint64>{0x545200000002LL});
    }

    void artNetNodeRecordUpdateOnce()
    {
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        QSignalSpy updates(&d, &RDM_Discovery_Thread::emitUpdateEthPacket);
        const QString ip = QStringLiteral("10.0.0.7");
        const qint64 uid = 0x545200000003LL;
        d.onArtPollReply(ip, QStringLiteral("Node"), 0xA1B2C3D4E5F6LL, 1, 0x2B0F);
        d.onNewDiscovered(ip, uid, 0x12);
        QCOMPARE(updates.size(), 1); // universe and OEM learnt: one update
        d.onNewDiscovered(ip, uid, 0x12);
        QCOMPARE(updates.size(), 1);
        d.onNewDiscovered(ip, uid, 0x13);
        QCOMPARE(updates.size(), 2);
        const ETH_Packet record = updates.last().at(1).value<ETH_Packet>();
        QCOMPARE(record.universe, quint16(0x14));
        QCOMPARE(quint16(record.OEM), quint16(0x2B0F));
        QCOMPARE(record.longName, QStringLiteral("Node"));
    }

    // Through the real transport and a simulated node: an OEM code with the top bit
    // set and a bind index above 127 arrive unchanged, and the fixture is found.
    void artNetHighOemAndBindIndex()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(61, 0);
        node.oem = 0x8123;
        node.addPort(200, 1, 2, 3).addFixtures(2, 0x5452, 0x40);
        QVERIFY(rig.start());
        RDM_Discovery_Thread d(nullptr, rig.transport.get(), nullptr, {}, ConnectionLinkSettings::of(rig.settings.get()));
        SimArtNetRig::connectDiscovery(rig.transport.get(), &d);
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 2, 5000);
        for (const QList<QVariant> &a : std::as_const(added)) {
            QCOMPARE(a.at(1).value<Fixture_ConnectionType>(), ETHERNET_ARTNET);
            const ETH_Packet record = a.at(2).value<ETH_Packet>();
            QCOMPARE(record.IP, node.address());
            QCOMPARE(quint16(record.OEM), quint16(0x8123));
            QCOMPARE(record.universe, quint16((1 << 8 | 2 << 4 | 3) + 1));
            QCOMPARE(record.MAC, node.mac);
        }
        QVERIFY(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest) >= 1);
    }

    // Real nodes number their ports and send their tables each their own way: discovery
    // finds every fixture behind each personality of node, on every port with RDM on,
    // with the port-address of its port and the node's name as it reads. A port with
    // RDM off is not asked for its table: what it lists would never answer.
    void artNetNodePersonalities_data()
    {
        QTest::addColumn<int>("personality");
        for (SimArtNetNode::Personality p : SimArtNetNode::personalities())
            QTest::newRow(SimArtNetNode::nameOf(p)) << int(p);
    }
    void artNetNodePersonalities()
    {
        QFETCH(int, personality);
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(62, SimArtNetNode::Personality(personality), 3, 0x5452, 0x70);
        QMap<qint64, quint16> universeOf; // what discovery must report: port-address + 1
        QList<uint8_t> rdmOffAddresses;
        for (int i = 0; i < node.portCount(); ++i) {
            if (i + 1 < node.portCount())
                node.port(i).bus->addFixtures(1, 0x5452, uint32_t(0x80 + i));
            if (node.port(i).rdmOff) {
                rdmOffAddresses.append(node.port(i).addressByte());
                continue;
            }
            if (node.port(i).outputGone)
                continue; // an input: no table of devices

            for (qint64 uid : node.port(i).bus->uids())
                universeOf.insert(uid, quint16(node.port(i).portAddress() + 1));
        }
        // A node whose own discovery is not done answers TodNak first: it is asked again.
        const int naks = node.todNaks;
        QVERIFY(rig.start());
        RDM_Discovery_Thread d(nullptr, rig.transport.get(), nullptr, {}, ConnectionLinkSettings::of(rig.settings.get()));
        SimArtNetRig::connectDiscovery(rig.transport.get(), &d);
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(int(added.size()), int(universeOf.size()), 10000);
        for (const QList<QVariant> &a : std::as_const(added)) {
            const qint64 uid = a.at(0).toLongLong();
            QVERIFY(universeOf.contains(uid));
            const ETH_Packet record = a.at(2).value<ETH_Packet>();
            QCOMPARE(record.IP, node.address());
            QCOMPARE(record.universe, universeOf.value(uid));
            QCOMPARE(record.longName, QStringLiteral("Sim node 62"));
        }
        // One request for the node's tables, whatever number of replies it sent, and one
        // more after each TodNak.
        QTRY_COMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 1 + naks);
        for (const SimArtNetNode::Received &r : node.received()) {
            if (r.opCode != RDM_ARTNET_Communication::kOpTodRequest)
                continue;
            const QByteArray asked = r.data.mid(24, uint8_t(r.data.at(23)));
            for (uint8_t off : std::as_const(rdmOffAddresses))
                QVERIFY2(!asked.contains(char(off)), "a port with RDM off was asked for its table");
        }
        QCOMPARE(int(added.size()), int(universeOf.size()));
    }

    // A refresh flushes every node's table and forgets every fixture; each node runs its
    // own discovery over again and then sends its new table unasked. That table brings
    // the fixtures back at once, not only after the next poll: no poll and no table
    // request goes out in between, each fixture is reached through its node again, and
    // each is announced with its node's name, MAC address and OEM code as before.
    void artNetRefreshTakesTheTableSentAfterTheFlush_data() { artNetNodePersonalities_data(); }
    void artNetRefreshTakesTheTableSentAfterTheFlush()
    {
        QFETCH(int, personality);
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(63, SimArtNetNode::Personality(personality), 3, 0x5452, 0x170);
        QList<qint64> reachable;
        for (int i = 0; i < node.portCount(); ++i) {
            if (i + 1 < node.portCount())
                node.port(i).bus->addFixtures(1, 0x5452, uint32_t(0x180 + i));
            if (!node.port(i).rdmOff && !node.port(i).outputGone)
                reachable += node.port(i).bus->uids();
        }
        std::sort(reachable.begin(), reachable.end());
        QVERIFY(rig.start());
        RDM_Discovery_Thread d(nullptr, rig.transport.get(), nullptr, {}, ConnectionLinkSettings::of(rig.settings.get()));
        SimArtNetRig::connectDiscovery(rig.transport.get(), &d);
        // As the RDM page controller wires the removals to the transport.
        RDM_ARTNET_Communication *transport = rig.transport.get();
        QObject::connect(
            &d, &RDM_Discovery_Thread::emitRemovedFixtureFromList, transport,
            [transport](qlonglong uid, ushort) { transport->onRemovedFixtureFromList(uid); }, Qt::QueuedConnection);
        d.onDeviceConnectionStateChanged(false, true);
        const auto found = [&d] {
            QList<qint64> list = d.fixtureList();
            std::sort(list.begin(), list.end());
            return list;
        };
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(found(), reachable, 20000);
        QMap<qint64, ETH_Packet> firstNode;
        for (const QList<QVariant> &a : std::as_const(added))
            firstNode.insert(a.at(0).toLongLong(), a.at(2).value<ETH_Packet>());
        added.clear();

        // The node's own discovery takes a while after the flush: its new table comes
        // after the program has forgotten the fixtures.
        node.addFault({SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpTodData, 0, 1000, 0, -1, 0});
        // The table request the first poll's reply asked for leaves a moment after that
        // reply (the unasked table may list the fixtures before it): it is not the
        // refresh's.
        QTRY_VERIFY_WITH_TIMEOUT(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest) >= 1, 20000);
        node.clearReceived();
        d.setRefreshing(true);
        d.onDiscoveryRefresh();
        d.setRefreshing(false);
        QVERIFY(d.fixtureList().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(node.receivedCount(RDM_ARTNET_Communication::kOpTodControl) > 0, 20000);

        QTRY_COMPARE_WITH_TIMEOUT(found(), reachable, 20000);
        for (qint64 uid : std::as_const(reachable))
            QTRY_COMPARE_WITH_TIMEOUT(rig.transport->uidToIp().value(uid), node.address(), 20000);
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpPoll), 0);
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 0);
        QCOMPARE(int(added.size()), int(reachable.size()));
        for (const QList<QVariant> &a : std::as_const(added)) {
            const ETH_Packet before = firstNode.value(a.at(0).toLongLong());
            const ETH_Packet after = a.at(2).value<ETH_Packet>();
            QVERIFY(before.MAC != 0);
            QCOMPARE(after.MAC, before.MAC);
            QCOMPARE(after.longName, before.longName);
            QCOMPARE(after.OEM, before.OEM);
            QCOMPARE(after.IP, node.address());
        }
    }

    // Two Art-Net nodes list one UID in the same poll cycle: two fixtures share it. The
    // table keeps one row, reached through the node whose table came first; the user is
    // told once, as for a UID on the cable and behind a node, naming both nodes and
    // universes. Once the fixture of the row is gone (its node no longer lists it), the
    // row is not handed to the other fixture with what was read from the first: it goes,
    // and the other fixture comes as a row of its own, reached through its own node. A
    // fixture moved from one node to the other is one fixture: nothing is told.
    void artNetUidListedByTwoNodes_data()
    {
        QTest::addColumn<bool>("cloned");
        QTest::newRow("two fixtures share the UID") << true;
        QTest::newRow("one fixture moved between the nodes") << false;
    }
    void artNetUidListedByTwoNodes()
    {
        QFETCH(bool, cloned);
        SimArtNetRig rig;
        SimArtNetNode &a = rig.addNode(67, 0, 1);
        SimArtNetNode &b = rig.addNode(68, 0, 3);
        const qint64 uid = 0x545200000E01LL;
        a.port(0).bus->add(uid);
        if (cloned)
            b.port(0).bus->add(uid);
        QVERIFY(rig.start());
        std::unique_ptr<RDM_Discovery_Thread> d = wiredDiscovery(rig);
        QSignalSpy added(d.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy removed(d.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        QSignalSpy told(d.get(), &RDM_Discovery_Thread::uidOnTwoLinks);
        RDM_ARTNET_Communication *transport = rig.transport.get();
        // One poll cycle: both nodes' tables are in (or the other node's has come and gone).
        const auto cycle = [&] {
            const int tables = a.receivedCount(RDM_ARTNET_Communication::kOpTodRequest)
                               + b.receivedCount(RDM_ARTNET_Communication::kOpTodRequest);
            if (!transport->sendArtPoll())
                return false;
            QTest::qWait(300);
            return QTest::qWaitFor(
                [&] {
                    return a.receivedCount(RDM_ARTNET_Communication::kOpTodRequest)
                               + b.receivedCount(RDM_ARTNET_Communication::kOpTodRequest)
                           >= tables + 2;
                },
                20000);
        };
        const QString atA = QStringLiteral("Art-Net node 127.0.0.67, universe 2");
        const QString atB = QStringLiteral("Art-Net node 127.0.0.68, universe 4");
        QVERIFY(cycle());
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 1, 20000);
        if (!cloned) {
            SimArtNetRig::moveFixture(uid, a, b);
            for (int i = 0; i < 4; ++i)
                QVERIFY(cycle());
            QTRY_COMPARE_WITH_TIMEOUT(transport->uidToIp().value(uid), b.address(), 20000);
            QTest::qWait(300);
            QCOMPARE(told.size(), 0);
            QCOMPARE(removed.size(), 0);
            QCOMPARE(d->fixtureList(), QList<qint64>{uid});
            return;
        }
        for (int i = 0; i < 2; ++i)
            QVERIFY(cycle());
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 1, 20000);
        const QString shownIp = transport->uidToIp().value(uid);
        const bool shownAtA = shownIp == a.address();
        QVERIFY(shownAtA || shownIp == b.address());
        QCOMPARE(told.first().at(0).toLongLong(), uid);
        QCOMPARE(told.first().at(1).toString(), shownAtA ? atA : atB);
        QCOMPARE(told.first().at(2).toString(), shownAtA ? atB : atA);
        QCOMPARE(added.first().at(2).value<ETH_Packet>().IP, shownIp);

        // The fixture of the row is unplugged; the other one stays.
        SimArtNetNode &shown = shownAtA ? a : b;
        SimArtNetNode &other = shownAtA ? b : a;
        shown.port(0).bus->remove(uid);
        for (int i = 0; i < 3; ++i)
            QVERIFY(cycle());
        QTRY_COMPARE_WITH_TIMEOUT(transport->uidToIp().value(uid), other.address(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 2, 20000);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toLongLong(), uid);
        QCOMPARE(added.last().at(2).value<ETH_Packet>().IP, other.address());
        QCOMPARE(told.size(), 1);
    }

    // A node restarts with its port moved and another name, or another node takes its
    // address over: the next poll cycle shows the fixture at its new port-address, with
    // the name and MAC address the node now answers with.
    void nodeAfterItsRestart()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(64, SimArtNetNode::Personality::ArtNet4, 1, 0x5452, 0x90);
        const qint64 uid = node.port(1).bus->uids().first();
        QVERIFY(rig.start());
        RDM_Discovery_Thread d(nullptr, rig.transport.get(), nullptr, {}, ConnectionLinkSettings::of(rig.settings.get()));
        SimArtNetRig::connectDiscovery(rig.transport.get(), &d);
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy updates(&d, &RDM_Discovery_Thread::emitUpdateEthPacket);
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_COMPARE(added.size(), 1);
        QCOMPARE(d.nodeTable().value(node.address()).longName, QStringLiteral("Sim node 64"));

        node.longName = QStringLiteral("Renamed node");
        node.mac = 0x0002A1FFFFFFLL;
        node.port(1).swOut = 6;
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_VERIFY(!updates.isEmpty() && updates.last().at(1).value<ETH_Packet>().longName == node.longName);
        const ETH_Packet record = updates.last().at(1).value<ETH_Packet>();
        QCOMPARE(updates.last().at(0).toLongLong(), uid);
        QCOMPARE(record.MAC, node.mac);
        QCOMPARE(record.universe, quint16(6 + 1));
        QCOMPARE(rig.transport->uidToPort().value(uid).portAddress(), quint16(6));
        QCOMPARE(d.nodeTable().value(node.address()).longName, node.longName);
        QCOMPARE(d.nodeTable().value(node.address()).MAC, node.mac);
        QCOMPARE(added.size(), 1);
    }

    // A node reports one of its ports gone for RDM (RDM switched off there, or the port
    // no longer an output and left out of its replies for a whole poll cycle): the port's
    // fixtures leave the fixture list as soon as the node says so, not cycles later while
    // every request to them waits out its time-out. The
    // node's other port keeps its fixtures, and a fixture another node lists too stays,
    // reached through that node from then on.
    void portGoneForRdmTakesItsFixturesAtOnce_data()
    {
        QTest::addColumn<bool>("outputGone");
        QTest::addColumn<bool>("alsoListedElsewhere");
        QTest::newRow("RDM switched off") << false << false;
        QTest::newRow("no longer an output") << true << false;
        QTest::newRow("RDM switched off, a fixture another node lists too") << false << true;
        QTest::newRow("no longer an output, a fixture another node lists too") << true << true;
    }
    void portGoneForRdmTakesItsFixturesAtOnce()
    {
        QFETCH(bool, outputGone);
        QFETCH(bool, alsoListedElsewhere);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(71, 2, 0, 0x5452, 0x300);
        node.addPort(2, 0, 0, 1).addFixtures(3, 0x5452, 0x310);
        const QList<qint64> staying = sortedUids(node.port(0).bus->uids());
        const QList<qint64> leaving = sortedUids(node.port(1).bus->uids());
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        const std::unique_ptr<RDM_Discovery_Thread> wired = wiredDiscovery(rig);
        RDM_Discovery_Thread &d = *wired;
        QVERIFY(transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(sortedUids(d.fixtureList()), sortedUids(staying + leaving), 10000);

        const qint64 shared = leaving.first();
        QList<qint64> gone = leaving;
        QList<qint64> kept = staying;
        QString sharedAt = node.address();
        // A second node lists one of the port's fixtures too, in the same poll cycle: two
        // fixtures share the UID. It stays with the node it was found on first; once that
        // port goes, the row read from that fixture goes and the other fixture comes as a
        // row of its own, reached through the second node.
        SimArtNetNode *other = alsoListedElsewhere ? &rig.addNode(72, 0) : nullptr;
        const auto otherNodeSends = [&] {
            if (!other)
                return;
            transport->handleDatagram(other->pollReply(other->port(0)), other->address());
            for (const QByteArray &block : other->todData(other->port(0)))
                transport->handleDatagram(block, other->address());
        };
        if (alsoListedElsewhere) {
            other->port(0).silentUids.append(shared);
            otherNodeSends();
            QCOMPARE(transport->uidToIp().value(shared), node.address());
            gone.removeOne(shared);
            kept.append(shared);
            sharedAt = other->address();
        }
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        if (outputGone) {
            // A reply without an output may be another page of the node: the port counts
            // as gone once the node's replies have left it out of a whole poll cycle, as
            // in these two: each brings the reply for the node's other port, the tables it
            // still sends for both ports, and the other node's table.
            node.port(1).outputGone = true;
            for (int cycle = 0; cycle < 2; ++cycle) {
                QVERIFY(transport->sendArtPoll());
                transport->handleDatagram(node.pollReply(node.port(0)), node.address());
                for (int port = 0; port < 2; ++port)
                    for (const QByteArray &block : node.todData(node.port(port)))
                        transport->handleDatagram(block, node.address());
                otherNodeSends();
            }
        } else {
            node.port(1).rdmOff = true;
        }
        transport->handleDatagram(node.pollReply(node.port(1)), node.address());

        QList<qint64> removedUids;
        for (const QList<QVariant> &r : std::as_const(removed))
            removedUids.append(r.at(0).toLongLong());
        QCOMPARE(sortedUids(removedUids), sortedUids(alsoListedElsewhere ? gone + QList<qint64>{shared} : gone));
        QCOMPARE(sortedUids(d.fixtureList()), sortedUids(kept));
        for (qint64 uid : std::as_const(gone))
            QVERIFY(!transport->uidToIp().contains(uid));
        for (qint64 uid : std::as_const(staying))
            QCOMPARE(transport->uidToIp().value(uid), node.address());
        QCOMPARE(transport->uidToIp().value(shared, QString()), alsoListedElsewhere ? sharedAt : QString());
        if (alsoListedElsewhere)
            QVERIFY(d.uidsPerIp().value(sharedAt).contains(shared));
    }

    // A node's address changes (a DHCP lease renewed) while it stays the same node: same
    // MAC address, same ports, same fixtures. Its fixtures stay in the list, moved to the
    // new address with its first table from there, instead of being dropped a few cycles
    // later and found again (rows flickering, open edits and running jobs lost).
    void nodeAtANewAddressKeepsItsFixtures()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &before = rig.addNode(73, 3, 0, 0x5452, 0x400);
        const QList<qint64> uids = sortedUids(before.port(0).bus->uids());
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        const std::unique_ptr<RDM_Discovery_Thread> wired = wiredDiscovery(rig);
        RDM_Discovery_Thread &d = *wired;
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        QSignalSpy updates(&d, &RDM_Discovery_Thread::emitUpdateEthPacket);
        QVERIFY(transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(sortedUids(d.fixtureList()), uids, 10000);

        SimArtNetNode &after = rig.addNode(74, 0);
        after.port(0).bus = before.port(0).bus;
        after.mac = before.mac;
        after.longName = before.longName;
        before.addFault({SimArtNetFault::Drop, 0, 0, 0, 0, -1, 0});
        const auto allReadThisCycle = [&] {
            for (qint64 uid : uids)
                if (d.missCount(uid) != 0)
                    return false;
            return true;
        };
        for (int cycle = 0; cycle < 6; ++cycle) {
            d.checkETHFixtures();
            QVERIFY(transport->sendArtPoll());
            QTRY_VERIFY_WITH_TIMEOUT(allReadThisCycle(), 10000);
        }
        QCOMPARE(removed.size(), 0);
        QCOMPARE(added.size(), 3);
        QCOMPARE(sortedUids(d.uidsPerIp().value(after.address())), uids);
        QVERIFY(!d.nodeTable().contains(before.address()));
        QCOMPARE(d.nodeTable().value(after.address()).MAC, after.mac);
        QSet<qint64> announcedAtNewAddress;
        for (const QList<QVariant> &u : std::as_const(updates))
            if (u.at(1).value<ETH_Packet>().IP == after.address())
                announcedAtNewAddress.insert(u.at(0).toLongLong());
        for (qint64 uid : uids) {
            QCOMPARE(transport->uidToIp().value(uid), after.address());
            QVERIFY(announcedAtNewAddress.contains(uid));
        }
    }

    // A node restarts: silent for a poll cycle, then it answers polls at once while its
    // own search of its line runs for several cycles more, its table empty, missing or a
    // TodNak meanwhile. Its fixtures stay in the list, neither removed nor announced
    // again, and its table lists them once its search is over. A node that lost them
    // (unplugged while it was off) still frees them: within kSearchCycles poll cycles
    // while it lists nothing, and in the usual three once its table lists other fixtures.
    void nodeStillSearchingAfterItsRestartKeepsItsFixtures_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("empty table") << int(SimArtNetNode::SearchAnswer::EmptyTable);
        QTest::newRow("no table") << int(SimArtNetNode::SearchAnswer::NoTable);
        QTest::newRow("TodNak") << int(SimArtNetNode::SearchAnswer::TodNak);
    }
    void nodeStillSearchingAfterItsRestartKeepsItsFixtures()
    {
        QFETCH(int, answer);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        const std::unique_ptr<RDM_Discovery_Thread> wired = wiredDiscovery(rig);
        RDM_Discovery_Thread &d = *wired;
        // The node's datagrams are read as it would send them, in order, one poll cycle
        // after the other.
        SimArtNetNode node(QStringLiteral("127.0.0.75"), rig.udpPort);
        node.become(SimArtNetNode::Personality::LongSearch);
        node.whileSearching = SimArtNetNode::SearchAnswer(answer);
        SimArtNetNode::Port &port = node.port(0);
        port.bus->addFixtures(3, 0x5452, 0x500);
        const QList<qint64> uids = sortedUids(port.bus->uids());
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        const auto cycle = [&](bool nodeOn) {
            d.checkETHFixtures();
            transport->sendArtPoll();
            if (!nodeOn)
                return;
            transport->handleDatagram(node.pollReply(port), node.address());
            for (const QByteArray &block : node.tableAnswer(port))
                transport->handleDatagram(block, node.address());
        };
        for (int i = 0; i < 3; ++i)
            cycle(true);
        QCOMPARE(sortedUids(d.fixtureList()), uids);
        QCOMPARE(added.size(), 3);

        node.restart();
        cycle(false);
        int searching = 0;
        for (; node.searchingTables > 0; ++searching)
            cycle(true);
        QVERIFY(searching > 3);
        cycle(true);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(added.size(), 3);
        for (qint64 uid : uids)
            QCOMPARE(d.missCount(uid), 0);

        // Restarted with its fixtures gone: its search finds none.
        port.bus = std::make_shared<SimRdmBus>();
        node.restart();
        int cycles = 0;
        for (; removed.size() < 3 && cycles <= RDM_Discovery_Thread::kSearchCycles + 1; ++cycles)
            cycle(true);
        QCOMPARE(removed.size(), 3);
        QVERIFY2(cycles > searching, qPrintable(QString::number(cycles)));
        QVERIFY2(cycles <= RDM_Discovery_Thread::kSearchCycles + 1, qPrintable(QString::number(cycles)));
        QVERIFY(d.fixtureList().isEmpty());

        // Found again, then restarted with one fixture swapped for another: once its
        // table lists the new one, the missing one goes on the fourth cycle without it.
        port.bus->addUids(uids);
        cycle(true);
        QCOMPARE(sortedUids(d.fixtureList()), uids);
        node.restart();
        port.bus->remove(uids.first());
        port.bus->add(0x545200000599LL);
        while (node.searchingTables > 0)
            cycle(true);
        const qsizetype before = removed.size();
        for (int i = 0; i < 3; ++i)
            cycle(true);
        QCOMPARE(removed.size(), before);
        cycle(true);
        QCOMPARE(removed.size(), before + 1);
        QCOMPARE(removed.last().at(0).toLongLong(), uids.first());
        QCOMPARE(sortedUids(d.fixtureList()), sortedUids(uids.mid(1) + QList<qint64>{0x545200000599LL}));
    }

    // A table of more than 200 UIDs comes in blocks, here last block first. A block lost
    // on the way costs its fixtures nothing: the node is asked for the table again in
    // the same pass, which reads every fixture.
    void lostTableBlockRemovesNoFixture()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(63, 450, 1);
        node.tableLastBlockFirst = true;
        QList<qint64> uids = node.port(0).bus->uids();
        std::sort(uids.begin(), uids.end());
        const QList<qint64> lostBlock = uids.mid(200, 200);
        const qint64 firstOfLastBlock = uids.at(400);
        const qint64 firstOfFirstBlock = uids.first();
        QVERIFY(rig.start());
        RDM_Discovery_Thread d(nullptr, rig.transport.get(), nullptr, {}, ConnectionLinkSettings::of(rig.settings.get()));
        SimArtNetRig::connectDiscovery(rig.transport.get(), &d);
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        // One Art-Net pass as the cycle runs it: count a miss for every fixture, then poll.
        auto pass = [&] {
            d.checkETHFixtures();
            return rig.transport->sendArtPoll();
        };
        auto readAgain = [&](qint64 uid) { return d.missCount(uid) == 0; };

        // The middle block is lost in the first pass: the table is asked for again, and
        // the pass reads every fixture.
        node.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpTodData, 0, 0, 0, 1, 1});
        QVERIFY(pass());
        QTRY_COMPARE_WITH_TIMEOUT(int(d.fixtureList().size()), 450, 10000);
        QVERIFY(d.fixtureList().contains(lostBlock.first()));
        QVERIFY(d.fixtureList().contains(firstOfLastBlock));
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 2);

        // Once known, a fixture of a lost block is read again in the same pass: no miss.
        node.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpTodData, 0, 0, 0, 1, 1});
        QVERIFY(pass());
        QTRY_VERIFY_WITH_TIMEOUT(readAgain(firstOfLastBlock) && readAgain(firstOfFirstBlock)
                                     && readAgain(lostBlock.first()) && readAgain(lostBlock.last()),
                                 10000);
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 4);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(int(d.fixtureList().size()), 450);
    }

    // The RDM page's stop while a node's table is still on its way: discovery stops its
    // cycles, its indicator goes off and it adds nothing from the late table; a new start
    // finds every fixture.
    void artNetCancelAndRescan()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &quick = rig.addNode(65, 2, 1, 0x5452, 0x900);
        SimArtNetNode &slow = rig.addNode(66, 450, 2);
        slow.addFault({SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpTodData, 0, 2000, 0, -1, 0});
        QVERIFY(rig.start());
        RDM_DiscoveryTimings timings;
        timings.firstCycleMs = 10;
        RDM_Discovery_Thread d(nullptr, rig.transport.get(), nullptr, timings, ConnectionLinkSettings::of(rig.settings.get()));
        SimArtNetRig::connectDiscovery(rig.transport.get(), &d);
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy started(&d, &RDM_Discovery_Thread::emitDiscoveryStarted);
        d.onDeviceConnectionStateChanged(false, true);
        QMetaObject::invokeMethod(&d, &RDM_Discovery_Thread::onStartedRDM, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(added.size() == 2 && slow.receivedCount(RDM_ARTNET_Communication::kOpTodRequest) >= 1,
                                 10000);
        QVERIFY(started.last().at(0).toBool()); // the indicator shows discovery at work

        QMetaObject::invokeMethod(&d, [&d] { d.onStopedRDM(false); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(d.isEthernetAborted() && !d.isArtNetTimerActive(), 10000);
        QTRY_VERIFY(!started.last().at(0).toBool());
        const int polls = slow.receivedCount(RDM_ARTNET_Communication::kOpPoll);
        // The slow table arrives after the stop: the transport files it, discovery takes
        // none of it.
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.transport->uidToIp().size()), 452, 15000);
        QCOMPARE(int(added.size()), 2);
        QCOMPARE(int(d.fixtureList().size()), 2);
        QVERIFY(!started.last().at(0).toBool());
        QCOMPARE(slow.receivedCount(RDM_ARTNET_Communication::kOpPoll), polls);

        QMetaObject::invokeMethod(&d, &RDM_Discovery_Thread::onStartedRDM, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(int(added.size()), 452, 20000);
        QList<qint64> found = d.fixtureList();
        std::sort(found.begin(), found.end());
        QList<qint64> all = quick.port(0).bus->uids() + slow.port(0).bus->uids();
        std::sort(all.begin(), all.end());
        QCOMPARE(found, all);
    }

    // ------------------------------------------------------------ links, refresh, pages

    void refreshForgetsEveryFixture()
    {
        CableDiscovery d({0x545200000001LL, 0x545200000002LL});
        d.cycle();
        d.discovery->onNewDiscovered(QStringLiteral("10.0.0.1"), 0x545200000005LL, 0);
        QSignalSpy removed(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        d.rig.cable->clearRecords();
        d.discovery->setRefreshing(true);
        d.discovery->onDiscoveryRefresh();
        d.discovery->setRefreshing(false);
        QCOMPARE(removed.size(), 3);
        QVERIFY(d.discovery->fixtureList().isEmpty());
        QVERIFY(d.discovery->nodeTable().isEmpty());
        QCOMPARE(trace(*d.rig.cable), QStringList{QStringLiteral("UNMUTE")});
        d.cycle();
        QCOMPARE(d.discovery->fixtureList().size(), 2);
    }

    // Receivers connected directly may call back into discovery: no lock is held
    // while it announces anything.
    void announcementsHoldNoLock()
    {
        CableDiscovery d({0x545200000001LL, 0x545200000002LL});
        int seenInSlots = 0;
        auto readBack = [&] { seenInSlots += int(d.discovery->fixtureList().size()) + int(d.discovery->typeTable().size()); };
        QObject::connect(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList, d.discovery.get(), readBack,
                         Qt::DirectConnection);
        QObject::connect(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList, d.discovery.get(),
                         readBack, Qt::DirectConnection);
        QObject::connect(d.discovery.get(), &RDM_Discovery_Thread::emitUpdateEthPacket, d.discovery.get(), readBack,
                         Qt::DirectConnection);
        QThread *runner = QThread::create([&] {
            d.cycle();
            d.discovery->onNewDiscovered(QStringLiteral("10.0.0.1"), 0x545200000005LL, 3);
            d.discovery->removeFixture(0x545200000001LL);
            d.discovery->onUSB_Disconnected(false, false);
        });
        runner->start();
        QVERIFY2(runner->wait(20000), "discovery locked itself out");
        delete runner;
        QVERIFY(seenInSlots > 0);
        QVERIFY(d.discovery->fixtureList().isEmpty());
    }

    // A removal asked for by the hub is announced even for a UID discovery does not
    // list, as long as it knows any fixture.
    void removalRequests()
    {
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        QSignalSpy removed(&d, &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        d.removeFixture(0x1111);
        QCOMPARE(removed.size(), 0);
        d.onNewDiscovered(QStringLiteral("10.0.0.1"), 0x545200000005LL, 0);
        d.removeFixture(0x1111);
        QCOMPARE(removed.size(), 1);
        d.removeFixture(0x545200000005LL);
        QCOMPARE(removed.size(), 2);
        QVERIFY(d.fixtureList().isEmpty());
        QVERIFY(d.nodeTable().isEmpty());
    }

    void linkLossRemovesThatLinksFixtures()
    {
        CableDiscovery d({0x545200000001LL});
        d.cycle();
        d.discovery->onDeviceConnectionStateChanged(true, true);
        d.discovery->onNewDiscovered(QStringLiteral("10.0.0.1"), 0x545200000005LL, 0);
        QSignalSpy removed(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        d.discovery->onDeviceConnectionStateChanged(true, false);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toLongLong(), 0x545200000005LL);
        d.discovery->onDeviceConnectionStateChanged(false, false);
        QCOMPARE(removed.size(), 2);
        QVERIFY(d.discovery->fixtureList().isEmpty());
    }

    // One UID answers on the cable and is listed by an Art-Net node too: two fixtures
    // share it (a cloned UID). The table keeps one row per UID, so the fixture found first
    // keeps it and is the one the row's requests reach; the user is told once, naming the
    // UID and both links, while the conflict lasts. What the node states for the other
    // fixture (its universe) does not reach the row of the first.
    void oneUidOnTwoLinksIsToldOnce_data()
    {
        QTest::addColumn<bool>("cableFirst");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("other");
        const QString cable = QStringLiteral("the USB cable");
        const QString node = QStringLiteral("Art-Net node 10.0.0.1, universe 4");
        QTest::newRow("found on the cable first") << true << cable << node;
        QTest::newRow("listed by the node first") << false << node << cable;
    }
    void oneUidOnTwoLinksIsToldOnce()
    {
        QFETCH(bool, cableFirst);
        QFETCH(QString, shown);
        QFETCH(QString, other);
        const qint64 cloned = 0x545200000001LL;
        CableDiscovery d({cloned});
        d.discovery->onDeviceConnectionStateChanged(true, true);
        QSignalSpy added(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy conflict(d.discovery.get(), &RDM_Discovery_Thread::uidOnTwoLinks);
        QSignalSpy ethUpdates(d.discovery.get(), &RDM_Discovery_Thread::emitUpdateEthPacket);
        auto nodeLists = [&d, cloned] {
            d.discovery->onArtPollReply(QStringLiteral("10.0.0.1"), QStringLiteral("A"), 0x1, 1, 0x2B0F);
            d.discovery->onNewDiscovered(QStringLiteral("10.0.0.1"), cloned, 3);
        };
        for (int cycle = 0; cycle < 2; ++cycle) {
            if (cableFirst) {
                d.cycle();
                nodeLists();
            } else {
                nodeLists();
                d.cycle();
            }
        }
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().at(1).value<Fixture_ConnectionType>(), cableFirst ? USB_CABLE : ETHERNET_ARTNET);
        QCOMPARE(conflict.size(), 1);
        QCOMPARE(conflict.first().at(0).toLongLong(), cloned);
        QCOMPARE(conflict.first().at(1).toString(), shown);
        QCOMPARE(conflict.first().at(2).toString(), other);
        if (cableFirst)
            QCOMPARE(ethUpdates.size(), 0);
        QCOMPARE(d.discovery->typeTable().value(cloned), cableFirst ? USB_CABLE : ETHERNET_ARTNET);
    }

    // The Ethernet link goes down, or the socket moves to another address: the nodes
    // behind it leave the node list at once, with their fixtures, whether they listed
    // fixtures or not, and whether any fixture was known at all. The cable's going
    // leaves them.
    void linkLossTakesTheNodesBehindIt_data()
    {
        QTest::addColumn<bool>("withFixture");
        QTest::newRow("a node with a fixture and an empty one") << true;
        QTest::newRow("only empty nodes") << false;
    }

    void linkLossTakesTheNodesBehindIt()
    {
        QFETCH(bool, withFixture);
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        d.onDeviceConnectionStateChanged(true, true);
        const QString empty = QStringLiteral("10.0.0.31");
        const QString full = QStringLiteral("10.0.0.32");
        d.onArtPollReply(empty, QStringLiteral("Empty"), 0x31, 1, 0x2B0F);
        d.onArtPollReply(full, QStringLiteral("Full"), 0x32, 1, 0x2B0F);
        if (withFixture)
            d.onNewDiscovered(full, 0x545200000031LL, 0);
        d.onDeviceConnectionStateChanged(false, true);
        QCOMPARE(d.nodeTable().size(), 2);
        d.onDeviceConnectionStateChanged(false, false);
        QVERIFY(d.fixtureList().isEmpty());
        QVERIFY2(d.nodeTable().isEmpty(), qPrintable(QStringList(d.nodeTable().keys()).join(QLatin1Char(' '))));
        // Back up: the nodes are listed again as they answer.
        d.onDeviceConnectionStateChanged(false, true);
        d.onArtPollReply(empty, QStringLiteral("Empty"), 0x31, 1, 0x2B0F);
        QCOMPARE(d.nodeTable().keys(), QStringList{empty});
        // The socket moves to another address: the nodes heard on the old one leave too.
        d.onETH_Aborted();
        QVERIFY(d.nodeTable().isEmpty());
    }

    void pageBlocking_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("popup");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("firmware") << int(Main_PageNames::FIRMWARE) << int(Main_PageNames::NONE) << true;
        QTest::newRow("firmware with connection settings") << int(Main_PageNames::FIRMWARE)
                                                           << int(Main_PageNames::CONNECTION_SETTINGS) << false;
        QTest::newRow("rdm") << int(Main_PageNames::RDM) << int(Main_PageNames::NONE) << false;
        QTest::newRow("settings template") << int(Main_PageNames::SETTINGS_TEMPLATE) << int(Main_PageNames::NONE) << false;
        QTest::newRow("stand-alone") << int(Main_PageNames::STAND_ALONE) << int(Main_PageNames::NONE) << false;
        QTest::newRow("password") << int(Main_PageNames::PASSWORD) << int(Main_PageNames::NONE) << true;
    }

    void pageBlocking()
    {
        QFETCH(int, page);
        QFETCH(int, popup);
        QFETCH(bool, blocked);
        auto settings = makeSettings();
        RDM_Discovery_Thread d(nullptr, nullptr, nullptr, {}, ConnectionLinkSettings::of(settings.get()));
        QVERIFY(!d.isBlocked()); // until the first report
        d.onUpdateCurrentPage(Main_PageNames::Page(page));
        d.onUpdatePopupPage(Main_PageNames::PopupName(popup));
        QCOMPARE(d.isBlocked(), blocked);
    }

    // ------------------------------------------------------------ the thread

    // A rising cable edge or a cycle call before the thread runs, or on the GUI
    // thread, sends nothing.
    void noCycleBeforeTheThreadNorOnTheGuiThread()
    {
        CableDiscovery d({0x545200000001LL});
        QSignalSpy cycles(d.discovery.get(), &RDM_Discovery_Thread::cycleFinished);
        d.discovery->onDeviceConnectionStateChanged(false, false);
        d.discovery->onDeviceConnectionStateChanged(true, true);
        d.discovery->onStartETH_RDM_AfterIpRebind();
        d.discovery->startRDM_USBFixturesDiscovery();
        d.discovery->startRDM_ETHFixturesDiscovery();
        QTest::qWait(50);
        QCOMPARE(cycles.size(), 0);
        QVERIFY(trace(*d.rig.cable).isEmpty());
    }

    void cyclesRunOnTheDiscoveryThread()
    {
        RDM_DiscoveryTimings timings;
        timings.firstCycleMs = 10;
        timings.cableCycleMs = 50;
        CableDiscovery d({0x545200000001LL, 0x545200000002LL}, timings);
        QThread *cycleThread = nullptr;
        QObject::connect(d.discovery.get(), &RDM_Discovery_Thread::cycleFinished, d.discovery.get(),
                         [&](bool isUSB) {
                             if (isUSB)
                                 cycleThread = QThread::currentThread();
                         }, Qt::DirectConnection);
        QSignalSpy added(d.discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QMetaObject::invokeMethod(d.discovery.get(), &RDM_Discovery_Thread::onStartedRDM, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 2, 5000);
        QTRY_VERIFY(cycleThread != nullptr);
        QCOMPARE(cycleThread, d.discovery->workerThread());
        QVERIFY(d.discovery->isCableTimerActive());
        // A stop stops the link's timer; the next start runs it again.
        QMetaObject::invokeMethod(d.discovery.get(), [&] { d.discovery->onStopedRDM(true); }, Qt::QueuedConnection);
        QTRY_VERIFY(!d.discovery->isCableTimerActive());
        QVERIFY(d.discovery->isCableAborted());
        QMetaObject::invokeMethod(d.discovery.get(), &RDM_Discovery_Thread::onStartedRDM, Qt::QueuedConnection);
        QTRY_VERIFY(d.discovery->isCableTimerActive());
        // A new fixture appears and is found by a later cycle; one that leaves is removed.
        QSignalSpy removed(d.discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        {
            std::lock_guard lock(d.rig.bus.mutex());
            d.rig.bus.add(0x545200000003LL);
            d.rig.bus.remove(0x545200000001LL);
        }
        QTRY_COMPARE_WITH_TIMEOUT(added.size(), 3, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(removed.size(), 1, 5000);
        QCOMPARE(removed.first().at(0).toLongLong(), 0x545200000001LL);
    }
};

QTEST_MAIN(TestRDM_Discovery_Thread)
#include "tst_RDM_Discovery_Thread.moc"
