// Discovery and an exchange over Art-Net against a real node (Debian's ola daemon with
// the RDM responders of its dummy plugin, OlaArtNetNode) whose port sits at a 15-bit
// port-address with Net and Sub-Net not 0, and whose table of devices is longer than
// one ArtTodData: it comes in blocks of 200 to the broadcast address. Then discovery's
// own cycles while the node's fixtures leave and come back, and after the node restarts
// at the same address with another table of devices: every fixture is listed once while
// the node lists it, and nothing stays listed that the node no longer lists.
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "OffThreadExchange.h"
#include "OlaArtNetNode.h"
#include "SimArtNetRig.h"
#include "communication/ConnectionSettings.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Packet.h"

namespace tst_RDM_ArtNetRealNodeTableDetail {
constexpr int kNet = 3;
constexpr int kSubNet = 5;
constexpr int kFindWait = 60000;
constexpr uint16_t kDeviceInfo = 0x0060;

OlaArtNetNode::Setup longTableAtHighAddress()
{
    OlaArtNetNode::Setup setup;
    setup.responders.dummy = 240; // with the other kinds, two blocks of the table
    setup.net = kNet;
    setup.subNet = kSubNet;
    return setup;
}
constexpr int kCyclesWait = 90000;

QList<qint64> sortedFixtures(const RDM_Discovery_Thread &discovery)
{
    QList<qint64> list = discovery.fixtureList();
    std::sort(list.begin(), list.end());
    return list;
}

RDM_DiscoveryTimings quickCycles()
{
    RDM_DiscoveryTimings timings;
    timings.firstCycleMs = 10;
    timings.artnetCycleMs = 800;
    return timings;
}

// Discovery running its own Art-Net cycles over the transport, connected as the RDM
// page controller connects it; every announcement recorded per UID, in order: +1 added,
// -1 removed.
struct RunningDiscovery
{
    RunningDiscovery(RDM_ARTNET_Communication *transport, ConnectionSettings *settings,
                     RDM_DiscoveryTimings timings = quickCycles())
        : discovery(nullptr, transport, nullptr, timings, ConnectionLinkSettings::of(settings))
    {
        SimArtNetRig::connectDiscovery(transport, &discovery);
        QObject::connect(transport, &RDM_ARTNET_Communication::emitAbort, &discovery,
                         &RDM_Discovery_Thread::onETH_Aborted, Qt::DirectConnection);
        QObject::connect(
            &discovery, &RDM_Discovery_Thread::emitRemovedFixtureFromList, transport,
            [transport](qlonglong uid, ushort) { transport->onRemovedFixtureFromList(uid); }, Qt::QueuedConnection);
        QObject::connect(&discovery, &RDM_Discovery_Thread::emitAddedNewFixtureToList, &discovery,
                         [this](qlonglong uid, Fixture_ConnectionType, ETH_Packet) { note(uid, +1); },
                         Qt::DirectConnection);
        QObject::connect(&discovery, &RDM_Discovery_Thread::emitRemovedFixtureFromList, &discovery,
                         [this](qlonglong uid, ushort) { note(uid, -1); }, Qt::DirectConnection);
        discovery.onDeviceConnectionStateChanged(false, true);
        QMetaObject::invokeMethod(&discovery, &RDM_Discovery_Thread::onStartedRDM, Qt::QueuedConnection);
    }
    ~RunningDiscovery()
    {
        QMetaObject::invokeMethod(&discovery, [this] { discovery.onStopedRDM(false); }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!discovery.isArtNetTimerActive(), 30000);
    }

    void note(qint64 uid, int step)
    {
        QMutexLocker locker(&mutex);
        announced[uid].append(step);
    }
    QMap<qint64, QList<int>> announcements() const
    {
        QMutexLocker locker(&mutex);
        return announced;
    }
    QList<qint64> found() const { return sortedFixtures(discovery); }
    // Each UID's announcements alternate, an addition first; a UID listed now was
    // added once more than removed, one not listed as often removed as added.
    QString unbalanced(const QList<qint64> &listed) const
    {
        const QMap<qint64, QList<int>> all = announcements();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            int sum = 0;
            for (int step : it.value()) {
                sum += step;
                if (sum != 0 && sum != 1)
                    return OlaArtNetNode::uidText(it.key()) + QStringLiteral(" announced twice in a row");
            }
            if (sum != (listed.contains(it.key()) ? 1 : 0))
                return OlaArtNetNode::uidText(it.key()) + QStringLiteral(" left listed or missing");
        }
        for (qint64 uid : listed)
            if (!all.contains(uid))
                return OlaArtNetNode::uidText(uid) + QStringLiteral(" never announced");
        return {};
    }

    RDM_Discovery_Thread discovery;
    mutable QMutex mutex;
    QMap<qint64, QList<int>> announced;
};
} // namespace tst_RDM_ArtNetRealNodeTableDetail

using namespace tst_RDM_ArtNetRealNodeTableDetail;

class TestRDM_ArtNetRealNodeTable : public QObject
{
    Q_OBJECT

    // Declared first, so destroyed last: olad ends and the namespaces go after the
    // program's objects.
    std::unique_ptr<OlaArtNetNode> m_node;
    std::unique_ptr<ConnectionSettings> m_settings;
    std::unique_ptr<RDM_ARTNET_Communication> m_transport;
    QList<qint64> m_listed;

    // What the node lists now, and that neither discovery nor the transport lists more.
    void checkListedExactly(const RunningDiscovery &d, const QList<qint64> &listed)
    {
        QTRY_COMPARE_WITH_TIMEOUT(d.found(), listed, kCyclesWait);
        QCOMPARE(int(d.discovery.fixtureList().size()), int(listed.size()));
        QCOMPARE(d.unbalanced(listed), QString());
        QList<qint64> onNode = d.discovery.nodeTable().value(m_node->nodeAddress()).UIDs;
        std::sort(onNode.begin(), onNode.end());
        QCOMPARE(onNode, listed);
        for (qint64 uid : m_transport->uidToIp().keys())
            QTRY_VERIFY2_WITH_TIMEOUT(listed.contains(uid) || !m_transport->uidToIp().contains(uid),
                                      qPrintable(OlaArtNetNode::uidText(uid)), kCyclesWait);
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QString why;
        m_node = std::make_unique<OlaArtNetNode>(longTableAtHighAddress());
        const OlaArtNetNode::Start started = m_node->start(&why);
        if (started == OlaArtNetNode::Start::Unavailable)
            QSKIP(qPrintable(QStringLiteral("Skipped: %1").arg(why)));
        QVERIFY2(started == OlaArtNetNode::Start::Running, qPrintable(why));
        QVERIFY2(m_node->programSide().enter(), qPrintable(m_node->programSide().error()));
        m_listed = m_node->listedUids();
        // Guard: the node's table needs more than one ArtTodData.
        QVERIFY(m_listed.size() > 200);

        m_settings = m_node->programSettings();
        m_transport = std::make_unique<RDM_ARTNET_Communication>(nullptr, ConnectionLinkSettings::of(m_settings.get()));
        QCOMPARE(m_transport->init_Device(), 1);
        QVERIFY(m_transport->send_Start_RDM_Message());
    }

    void cleanupTestCase()
    {
        m_transport.reset();
        if (m_node)
            m_node->stop();
    }

    // Every responder is found, under the node and at its port's port-address.
    void everyResponderFoundAtItsPortAddress()
    {
        RDM_Discovery_Thread d(nullptr, m_transport.get(), nullptr, {}, ConnectionLinkSettings::of(m_settings.get()));
        SimArtNetRig::connectDiscovery(m_transport.get(), &d);
        QSignalSpy added(&d, &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        auto found = [&d] { return sortedFixtures(d); };
        QVERIFY(m_transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(found(), m_listed, kFindWait);
        QCOMPARE(int(added.size()), int(m_listed.size()));
        const QMap<qint64, ArtNetPortInfo> ports = m_transport->uidToPort();
        for (const QList<QVariant> &a : std::as_const(added)) {
            const qint64 uid = a.at(0).toLongLong();
            const QString what = OlaArtNetNode::uidText(uid);
            const ETH_Packet eth = a.at(2).value<ETH_Packet>();
            QVERIFY2(eth.IP == m_node->nodeAddress(), qPrintable(what));
            QVERIFY2(eth.universe == quint16(m_node->portAddress() + 1), qPrintable(what));
            QVERIFY2(ports.value(uid).portAddress() == m_node->portAddress(), qPrintable(what));
        }
    }

    // A request reaches the node's port through Net and Address: the responder listed
    // last (in the table's second block) answers it.
    void exchangeReachesTheLastListedResponder()
    {
        QVERIFY(m_transport->uidToIp().contains(m_listed.last()));
        RDM_Packet packet;
        packet.prepare(m_listed.last(), RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
        QCOMPARE(offThreadExchange(*m_transport, packet, 30000), 0);
        QCOMPARE(packet.source(), m_listed.last());
        QCOMPARE(packet.heldPid(), RDM_Packet::swapPid(kDeviceInfo));
    }

    // A request whose reply is read on its own (a firmware block's acknowledgement): the
    // node's answer carries the request's own transaction number and comes after the
    // request went out, so it is taken, request after request (the numbers go round).
    void replyReadOnItsOwnIsTaken()
    {
        const qint64 uid = m_listed.first();
        QVERIFY(m_transport->uidToIp().contains(uid));
        for (int i = 0; i < 3; ++i) {
            RDM_Packet request;
            request.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
            RDM_Packet reply;
            reply.prepare(0xFFFFFFFFFFFFLL, 0, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
            std::atomic<bool> done{false};
            bool taken = false;
            std::thread worker([&] {
                taken = m_transport->send_RDM_Message(request, true, m_listed, ETHERNET)
                        && m_transport->recv_RDM_Message(reply);
                done = true;
            });
            QDeadlineTimer deadline(60000);
            while (!done && !deadline.hasExpired())
                QTest::qWait(2);
            worker.join();
            QVERIFY(taken);
            QCOMPARE(reply.source(), uid);
            QCOMPARE(reply.heldPid(), RDM_Packet::swapPid(kDeviceInfo));
            QCOMPARE(reply.transactionNumber(), request.transactionNumber());
        }
    }

    // A refresh flushes the node's table and forgets every fixture; the node runs its
    // discovery over again and sends its new table unasked. That table brings every
    // fixture back without another poll, and each is reached through the node again.
    void refreshTakesTheTableTheNodeSendsAfterItsFlush()
    {
        RDM_Discovery_Thread d(nullptr, m_transport.get(), nullptr, {}, ConnectionLinkSettings::of(m_settings.get()));
        SimArtNetRig::connectDiscovery(m_transport.get(), &d);
        RDM_ARTNET_Communication *transport = m_transport.get();
        QObject::connect(
            &d, &RDM_Discovery_Thread::emitRemovedFixtureFromList, transport,
            [transport](qlonglong uid, ushort) { transport->onRemovedFixtureFromList(uid); }, Qt::QueuedConnection);
        d.onDeviceConnectionStateChanged(false, true);
        auto found = [&d] { return sortedFixtures(d); };
        QVERIFY(m_transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(found(), m_listed, kFindWait);

        d.setRefreshing(true);
        d.onDiscoveryRefresh();
        d.setRefreshing(false);
        QVERIFY(d.fixtureList().isEmpty());
        // No poll goes out from here on: only the table the node sends of itself can
        // bring the fixtures back.
        QTRY_COMPARE_WITH_TIMEOUT(found(), m_listed, kFindWait);
        for (qint64 uid : std::as_const(m_listed))
            QTRY_VERIFY2_WITH_TIMEOUT(m_transport->uidToIp().value(uid) == m_node->nodeAddress(),
                                      qPrintable(OlaArtNetNode::uidText(uid)), kFindWait);
        RDM_Packet packet;
        packet.prepare(m_listed.last(), RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
        QCOMPARE(offThreadExchange(*m_transport, packet, 30000), 0);
        QCOMPARE(packet.source(), m_listed.last());
    }

    // The node's table empties (its responders' port unpatched) and fills again: every
    // fixture leaves once and is found again once; the node itself, still answering
    // polls, stays in the node list.
    void fixturesLeaveAndComeBack()
    {
        const QList<qint64> listed = m_node->listedUids();
        QVERIFY(listed.size() > 1);
        RunningDiscovery d(m_transport.get(), m_settings.get());
        checkListedExactly(d, listed);

        QString why;
        QVERIFY2(m_node->patchResponders(false, &why), qPrintable(why));
        checkListedExactly(d, {});
        QTRY_VERIFY_WITH_TIMEOUT(d.discovery.nodeTable().contains(m_node->nodeAddress()), kCyclesWait);

        QVERIFY2(m_node->patchResponders(true, &why), qPrintable(why));
        checkListedExactly(d, listed);
        for (qint64 uid : listed)
            QCOMPARE(d.announcements().value(uid), (QList<int>{+1, -1, +1}));
    }

    // The node restarts at the same address with another table: the fixtures it no
    // longer lists leave, the new ones are found, none twice.
    void restartedNodeWithAnotherTable()
    {
        const QList<qint64> before = m_node->listedUids();
        RunningDiscovery d(m_transport.get(), m_settings.get());
        checkListedExactly(d, before);

        OlaArtNetNode::Responders responders = m_node->responders();
        responders.dummy = 5;
        responders.movingLights = 0;
        QString why;
        QVERIFY2(m_node->restart(responders, &why), qPrintable(why));
        const QList<qint64> after = m_node->listedUids();
        QVERIFY(after != before);
        checkListedExactly(d, after);
        // Its name and address are those of the restarted node.
        QCOMPARE(d.discovery.nodeTable().value(m_node->nodeAddress()).IP, m_node->nodeAddress());
    }

    // The node comes back from a restart at another address (its lease changed), with its
    // MAC address and its table: every fixture is listed, reached at the new address. The
    // product's cycle length: the node's restart, its own search of its line included,
    // fits in the grace a silent node has. A restart that left kRestartCycles polls or
    // more unanswered takes the fixtures out once, all of them, to be found and read anew
    // (what is behind the node may have changed); a shorter one keeps them as they are.
    void nodeAtANewAddressKeepsItsFixtures()
    {
        const QList<qint64> listed = m_node->listedUids();
        RDM_DiscoveryTimings timings = quickCycles();
        timings.artnetCycleMs = RDM_DiscoveryTimings{}.artnetCycleMs;
        RunningDiscovery d(m_transport.get(), m_settings.get(), timings);
        checkListedExactly(d, listed);

        const QString before = m_node->nodeAddress();
        QString why;
        QVERIFY2(m_node->moveTo(QStringLiteral("2.0.0.3"), &why), qPrintable(why));
        QVERIFY(m_node->nodeAddress() != before);
        for (qint64 uid : listed)
            QTRY_VERIFY2_WITH_TIMEOUT(m_transport->uidToIp().value(uid) == m_node->nodeAddress(),
                                      qPrintable(OlaArtNetNode::uidText(uid)), kCyclesWait);
        checkListedExactly(d, listed);
        const QList<int> first = d.announcements().value(listed.first());
        QVERIFY2(first == QList<int>{+1} || first == (QList<int>{+1, -1, +1}), qPrintable(QString::number(first.size())));
        for (qint64 uid : listed)
            QCOMPARE(d.announcements().value(uid), first);
        RDM_Packet packet;
        packet.prepare(listed.last(), RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
        QCOMPARE(offThreadExchange(*m_transport, packet, 30000), 0);
        QCOMPARE(packet.source(), listed.last());
    }
};

QTEST_MAIN(TestRDM_ArtNetRealNodeTable)
#include "tst_RDM_ArtNetRealNodeTable.moc"
