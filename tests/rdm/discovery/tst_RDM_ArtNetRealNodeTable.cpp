// Discovery and an exchange over Art-Net against a real node (Debian's ola daemon with
// the RDM responders of its dummy plugin, OlaArtNetNode) whose port sits at a 15-bit
// port-address with Net and Sub-Net not 0, and whose table of devices is longer than
// one ArtTodData: it comes in blocks of 200 to the broadcast address.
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
        auto found = [&d] {
            QList<qint64> list = d.fixtureList();
            std::sort(list.begin(), list.end());
            return list;
        };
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
};

QTEST_MAIN(TestRDM_ArtNetRealNodeTable)
#include "tst_RDM_ArtNetRealNodeTable.moc"
