// ArtAddress against a real node (Debian's ola daemon with the RDM responders of its
// dummy plugin, OlaArtNetNode): what the node answers when the program moves the port
// of one of its fixtures to another port-address, and what the program makes of it.
#include <QJsonObject>
#include <QtTest>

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
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Packet.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/SettingsTemplateFile.h"

namespace tst_RDM_ArtNetRealNodeAddressDetail {
OlaArtNetNode::Setup fewResponders()
{
    OlaArtNetNode::Setup setup;
    setup.responders.dimmers = 0;
    setup.responders.movingLights = 0;
    setup.responders.advancedDimmers = 0;
    setup.responders.sensors = 0;
    setup.responders.networkDevices = 0;
    return setup;
}
} // namespace tst_RDM_ArtNetRealNodeAddressDetail

class TestRDM_ArtNetRealNodeAddress : public QObject
{
    Q_OBJECT

    static constexpr int kFindWait = 60000;
    static constexpr int kAnswerWait = 60000;
    static constexpr uint16_t kDeviceInfo = 0x0060;

    // Declared first, so destroyed last: olad ends and the namespaces go after the
    // program's objects.
    std::unique_ptr<OlaArtNetNode> m_node;
    std::unique_ptr<ConnectionSettings> m_settings;
    std::unique_ptr<RDM_ARTNET_Communication> m_transport;
    QList<qint64> m_listed;

    // Asked by ArtPoll, the node states `portAddress` for the fixture's port.
    bool nodeStates(qint64 uid, quint16 portAddress)
    {
        const quint64 pollMark = m_transport->portAddressMark();
        QSignalSpy replies(m_transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        if (!m_transport->sendArtPoll() || !QTest::qWaitFor([&] { return !replies.isEmpty(); }, kFindWait))
            return false;
        const QList<RDM_Communication::PortAddressAnswer> stated =
            m_transport->awaitPortAddresses({{uid, portAddress}}, pollMark);
        return stated.value(0).kind == RDM_Communication::PortAddressAnswer::Taken;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QString why;
        m_node = std::make_unique<OlaArtNetNode>(tst_RDM_ArtNetRealNodeAddressDetail::fewResponders());
        const OlaArtNetNode::Start started = m_node->start(&why);
        if (started == OlaArtNetNode::Start::Unavailable)
            QSKIP(qPrintable(QStringLiteral("Skipped: %1").arg(why)));
        QVERIFY2(started == OlaArtNetNode::Start::Running, qPrintable(why));
        QVERIFY2(m_node->programSide().enter(), qPrintable(m_node->programSide().error()));
        m_listed = m_node->listedUids();
        QVERIFY(!m_listed.isEmpty());

        m_settings = m_node->programSettings();
        m_transport = std::make_unique<RDM_ARTNET_Communication>(nullptr, ConnectionLinkSettings::of(m_settings.get()));
        QCOMPARE(m_transport->init_Device(), 1);
        QVERIFY(m_transport->send_Start_RDM_Message());

        RDM_Discovery_Thread d(nullptr, m_transport.get(), nullptr, {}, ConnectionLinkSettings::of(m_settings.get()));
        SimArtNetRig::connectDiscovery(m_transport.get(), &d);
        QVERIFY(m_transport->sendArtPoll());
        QTRY_VERIFY_WITH_TIMEOUT(m_transport->uidToIp().contains(m_listed.first()), kFindWait);
    }

    void cleanupTestCase()
    {
        m_transport.reset();
        if (m_node)
            m_node->stop();
    }

    // The program's verdict on an ArtAddress agrees with the node's own word: taken only
    // when the node states the new port-address for the fixture's port, and the fixture
    // is then asked where the node says its port is. (olad 0.10.9 drops ArtAddress as a
    // packet it does not know: no answer, its port stays, and the universe is reported
    // as not applied.)
    void verdictAgreesWithTheNode()
    {
        const qint64 uid = m_listed.first();
        const quint16 before = m_transport->uidToPort().value(uid).portAddress();
        QCOMPARE(before, m_node->portAddress());
        const quint16 wanted = quint16(before + 0x0123);
        QList<RDM_Communication::PortAddressAnswer> answers;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            const quint64 mark = m_transport->portAddressMark();
            m_transport->sendArtAddress(uid, wanted);
            answers = m_transport->awaitPortAddresses({{uid, wanted}}, mark);
            done = true;
        });
        QDeadlineTimer deadline(kAnswerWait);
        while (!done && !deadline.hasExpired())
            QTest::qWait(5);
        worker.join();
        QCOMPARE(answers.size(), 1);
        const RDM_Communication::PortAddressAnswer answer = answers.first();
        qInfo("olad's answer to the ArtAddress: %s",
              answer.kind == RDM_Communication::PortAddressAnswer::Taken          ? "new port-address stated"
              : answer.kind == RDM_Communication::PortAddressAnswer::OtherAddress ? "another port-address stated"
                                                                                  : "none");
        const quint16 kept = m_transport->uidToPort().value(uid).portAddress();
        QCOMPARE(kept, answer.kind == RDM_Communication::PortAddressAnswer::Taken ? wanted : before);

        // Asked by ArtPoll, the node states the port-address the program now keeps.
        QVERIFY(nodeStates(uid, kept));

        // The responder answers there.
        RDM_Packet packet;
        packet.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
        QCOMPARE(offThreadExchange(*m_transport, packet, 30000), 0);
        QCOMPARE(packet.source(), uid);
    }

    // A template run that gives a fixture behind the node universe 5 reports what the
    // node did: applied only when the node afterwards states port-address 4 for the
    // fixture's port, else a failure of that fixture and of the run.
    void templateRunReportsWhatTheNodeDid()
    {
        const qint64 uid = m_listed.first();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A template of an Art-Net fixture supports the universe.
        QJsonObject doc = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"), {},
                                                                ETHERNET_ARTNET, false);
        QVERIFY(SettingsTemplateFile::setAttribute(doc, "Patch", "DMX Universe", "Apply", "true"));
        QVERIFY(SettingsTemplateFile::setAttribute(doc, "Patch", "DMX Universe", "Value", "5"));
        const QString file = QStringLiteral("Tovrek_Spot_Universe.json");
        QVERIFY(SettingsTemplateFile::write(folder.filePath(file), doc));

        RDM_TemplateApply run(nullptr, m_transport.get(), {ApplyFixture{ETHERNET_ARTNET, uid, 0, QStringLiteral("Tovrek"), QStringLiteral("Spot")}}, {}, 16,
                              folder.path(), QStringLiteral("Spot"), file);
        int completions = 0;
        bool success = false;
        connect(
            &run, &RDM_TemplateApply::sendSettingsTemplateCompleted, this,
            [&](bool ok) {
                ++completions;
                success = ok;
            },
            Qt::QueuedConnection);
        run.startThread();
        QTRY_COMPARE_WITH_TIMEOUT(completions, 1, kAnswerWait);

        const quint16 kept = m_transport->uidToPort().value(uid).portAddress();
        QVERIFY(nodeStates(uid, kept));
        const bool moved = kept == 4;
        const TemplateApplyReport report = run.report();
        qInfo("after the run: port-address %u, report \"%s\"", unsigned(kept), qPrintable(report.failureText()));
        QCOMPARE(report.outcomeOf(uid, 0) == TemplateApplyReport::Outcome::Applied, moved);
        QCOMPARE(success, moved);
        if (!moved)
            QCOMPARE(report.failureTextOf(uid, 0), TemplateApplyReport::fixtureText(uid, 0)
                                                       + QStringLiteral(": no answer to DMX Universe"));
    }
};

QTEST_MAIN(TestRDM_ArtNetRealNodeAddress)
#include "tst_RDM_ArtNetRealNodeAddress.moc"
