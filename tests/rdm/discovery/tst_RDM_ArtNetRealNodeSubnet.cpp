// Discovery against a real node (Debian's ola daemon, OlaArtNetNode) on a network wider
// than a /24: the computer at 10.1.2.3 and the node at 10.1.5.7, both with the mask
// 255.255.0.0. The ArtPoll must reach the node although it is outside the computer's
// own 10.1.2.x.
#include <QtTest>

#include <algorithm>
#include <memory>

#include "OlaArtNetNode.h"
#include "SimArtNetRig.h"
#include "communication/ConnectionSettings.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"

namespace tst_RDM_ArtNetRealNodeSubnetDetail {
OlaArtNetNode::Setup wideSubnet()
{
    OlaArtNetNode::Setup setup;
    setup.programAddress = QStringLiteral("10.1.2.3");
    setup.nodeAddress = QStringLiteral("10.1.5.7");
    setup.prefixLength = 16;
    return setup;
}
} // namespace tst_RDM_ArtNetRealNodeSubnetDetail

class TestRDM_ArtNetRealNodeSubnet : public QObject
{
    Q_OBJECT

    // Declared first, so destroyed last: olad ends and the namespaces go after the
    // program's objects.
    std::unique_ptr<OlaArtNetNode> m_node;
    std::unique_ptr<ConnectionSettings> m_settings;
    std::unique_ptr<RDM_ARTNET_Communication> m_transport;
    static constexpr int kFindWait = 60000;

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QString why;
        m_node = std::make_unique<OlaArtNetNode>(tst_RDM_ArtNetRealNodeSubnetDetail::wideSubnet());
        const OlaArtNetNode::Start started = m_node->start(&why);
        if (started == OlaArtNetNode::Start::Unavailable)
            QSKIP(qPrintable(QStringLiteral("Skipped: %1").arg(why)));
        QVERIFY2(started == OlaArtNetNode::Start::Running, qPrintable(why));
        QVERIFY2(m_node->programSide().enter(), qPrintable(m_node->programSide().error()));
        // Guard: the mask is the wide one.
        QCOMPARE(m_node->netmask(), QStringLiteral("255.255.0.0"));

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

    // The poll goes to the subnet's broadcast address: the node answers, and every
    // responder it lists is found under it.
    void nodeOutsideTheComputersOwnTwoFiftySixIsFound()
    {
        const QList<qint64> listed = m_node->listedUids();
        QVERIFY(!listed.isEmpty());
        RDM_Discovery_Thread d(nullptr, m_transport.get(), nullptr, {}, ConnectionLinkSettings::of(m_settings.get()));
        SimArtNetRig::connectDiscovery(m_transport.get(), &d);
        QSignalSpy replies(m_transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        auto found = [&d] {
            QList<qint64> list = d.fixtureList();
            std::sort(list.begin(), list.end());
            return list;
        };
        QVERIFY(m_transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(found(), listed, kFindWait);
        QVERIFY(!replies.isEmpty());
        QCOMPARE(replies.first().at(0).toString(), m_node->nodeAddress());
        const QMap<qint64, QString> ips = m_transport->uidToIp();
        for (qint64 uid : listed)
            QVERIFY2(ips.value(uid) == m_node->nodeAddress(), qPrintable(OlaArtNetNode::uidText(uid)));
    }
};

QTEST_MAIN(TestRDM_ArtNetRealNodeSubnet)
#include "tst_RDM_ArtNetRealNodeSubnet.moc"
