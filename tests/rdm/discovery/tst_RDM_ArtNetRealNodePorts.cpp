// Discovery over Art-Net against a real node (Debian's ola daemon with the RDM responders
// of its dummy plugin, OlaArtNetNode) with four output ports, the responders on the first:
// the simulated node's replies hold what the real node's hold, every responder is found
// and stays found over discovery's cycles, and when the node's port list changes between
// polls (its port moved to another universe, patched anew inside olad) the program
// follows it.
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "OffThreadExchange.h"
#include "OlaArtNetNode.h"
#include "SimArtNetNode.h"
#include "SimArtNetRig.h"
#include "communication/ConnectionSettings.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "rdm/transport/RDM_Packet.h"

class TestRDM_ArtNetRealNodePorts : public QObject
{
    Q_OBJECT

    static constexpr int kFindWait = 60000;
    static constexpr uint16_t kDeviceInfo = 0x0060;
    // The universe inside olad the port moves to (the node's further ports are on 2-4).
    static constexpr int kOtherUniverse = 5;
    static constexpr int kFurtherPorts = 3;
    static constexpr quint16 kOpPollReply = 0x2100;
    static constexpr quint16 kOpTodData = 0x8100;

    // Declared first, so destroyed last: olad ends and the namespaces go after the
    // program's objects.
    std::unique_ptr<OlaArtNetNode> m_node;
    std::unique_ptr<ConnectionSettings> m_settings;
    std::unique_ptr<RDM_ARTNET_Communication> m_transport;
    std::unique_ptr<RDM_Discovery_Thread> m_discovery;
    QList<qint64> m_listed;

    // One poll, and the node's first reply to it (its further replies follow at once).
    // False when the node never answered.
    bool poll(QSignalSpy *replies = nullptr)
    {
        QSignalSpy own(m_transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QSignalSpy &spy = replies ? *replies : own;
        spy.clear();
        return m_transport->sendArtPoll() && QTest::qWaitFor([&] { return !spy.isEmpty(); }, kFindWait);
    }
    // The node's ports the program keeps, by port-address.
    QList<quint16> keptPortAddresses() const
    {
        QList<quint16> kept;
        for (const ArtNetPortInfo &port : m_transport->nodePorts().value(m_node->nodeAddress()))
            if (!kept.contains(port.portAddress()))
                kept.append(port.portAddress());
        return kept;
    }
    // olad's number of the device whose line of ola_dev_info names `kind`; -1: none.
    int deviceNumber(const QString &kind) const
    {
        const ProcessRun::Result info = m_node->client(QStringLiteral("ola_dev_info"), {});
        const QRegularExpression device(QStringLiteral("^Device (\\d+): (.*)$"), QRegularExpression::MultilineOption);
        for (auto it = device.globalMatch(info.output); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            if (match.captured(2).contains(kind, Qt::CaseInsensitive))
                return match.captured(1).toInt();
        }
        return -1;
    }
    bool patch(int device, bool input, int universe, bool unpatch)
    {
        QStringList arguments{unpatch ? QStringLiteral("--unpatch") : QStringLiteral("--patch"),
                              QStringLiteral("--device"), QString::number(device), QStringLiteral("--port"),
                              QStringLiteral("0"), QStringLiteral("--universe"), QString::number(universe)};
        if (input)
            arguments.append(QStringLiteral("--input"));
        const ProcessRun::Result result = m_node->client(QStringLiteral("ola_patch"), arguments);
        if (!result.ok())
            qWarning("ola_patch %s: %s", qPrintable(arguments.join(' ')), qPrintable(result.describe()));
        return result.ok();
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QString why;
        OlaArtNetNode::Setup setup;
        setup.net = 1;
        setup.subNet = 2;
        setup.furtherPorts = kFurtherPorts;
        m_node = std::make_unique<OlaArtNetNode>(setup);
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
        m_discovery = std::make_unique<RDM_Discovery_Thread>(nullptr, m_transport.get(), nullptr, RDM_Discovery_Thread::Timings{},
                                                             ConnectionLinkSettings::of(m_settings.get()));
        SimArtNetRig::connectDiscovery(m_transport.get(), m_discovery.get());
    }

    void cleanupTestCase()
    {
        m_discovery.reset();
        m_transport.reset();
        if (m_node)
            m_node->stop();
    }

    // The fields of olad's ArtPollReply and ArtTodData that say what its ports are and
    // how its tables come, against the simulated node's (the personality of a node with
    // four ports in one reply, at the same port-addresses, with the same responders):
    // the simulator must send what the real node sends.
    void simulatedNodeSendsWhatTheRealNodeSends()
    {
        struct Field
        {
            const char *name;
            int offset;
            int size; // -1: to the end of the datagram
        };
        static const Field pollReplyFields[] = {
            {"NetSwitch", 18, 1},   {"SubSwitch", 19, 1},  {"NumPorts", 172, 2}, {"PortTypes", 174, 4},
            {"GoodInput", 178, 4},  {"GoodOutputA", 182, 4}, {"SwIn", 186, 4},  {"SwOut", 190, 4},
            {"Style", 200, 1},      {"BindIndex", 211, 1}, {"Status2", 212, 1}, {"GoodOutputB", 213, 4},
        };
        static const Field todFields[] = {
            {"RdmVer", 12, 1},  {"Port", 13, 1},       {"Spare", 14, 6},       {"BindIndex", 20, 1},
            {"Net", 21, 1},     {"Command", 22, 1},    {"Address", 23, 1},     {"UidTotal", 24, 2},
            {"BlockCount", 26, 1}, {"UidCount", 27, 1}, {"ToD", 28, -1},
        };

        // What the node broadcasts, heard beside the transport's socket.
        QUdpSocket capture;
        QVERIFY2(capture.bind(QHostAddress::AnyIPv4, 6454, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint),
                 qPrintable(capture.errorString()));
        QByteArray reply;
        QMap<quint8, QByteArray> tables; // by Address
        QObject::connect(&capture, &QUdpSocket::readyRead, &capture, [&] {
            while (capture.hasPendingDatagrams()) {
                const QNetworkDatagram d = capture.receiveDatagram();
                const QByteArray data = d.data();
                if (QHostAddress(d.senderAddress().toIPv4Address()).toString() != m_node->nodeAddress() || data.size() < 28)
                    continue;
                const quint16 op = quint16(uint8_t(data[8]) | uint8_t(data[9]) << 8);
                if (op == kOpPollReply && reply.isEmpty())
                    reply = data;
                else if (op == kOpTodData && uint8_t(data[26]) == 0 && !tables.contains(uint8_t(data[23])))
                    tables.insert(uint8_t(data[23]), data);
            }
        });
        QVERIFY(poll());
        const QList<quint16> addresses = m_node->portAddresses();
        QTRY_VERIFY_WITH_TIMEOUT(!reply.isEmpty() && tables.size() >= addresses.size(), kFindWait);

        SimArtNetNode sim(QStringLiteral("127.0.0.1"), 0);
        sim.become(SimArtNetNode::Personality::SeveralPorts);
        QCOMPARE(sim.portCount(), addresses.size());
        QList<SimArtNetNode::Port> ports;
        for (int i = 0; i < sim.portCount(); ++i) {
            SimArtNetNode::Port &port = sim.port(i);
            port.net = uint8_t(addresses.at(i) >> 8);
            port.subNet = uint8_t(addresses.at(i) >> 4 & 0x0F);
            port.swOut = uint8_t(addresses.at(i) & 0x0F);
            ports.append(port);
        }
        sim.port(0).bus->addUids(m_listed);

        QStringList differences;
        const auto compare = [&](const QString &packet, const QByteArray &real, const QByteArray &simulated,
                                 const Field *fields, size_t count) {
            if (real.size() != simulated.size())
                differences.append(QStringLiteral("%1 length: olad %2, simulator %3")
                                       .arg(packet)
                                       .arg(real.size())
                                       .arg(simulated.size()));
            for (size_t i = 0; i < count; ++i) {
                const Field &f = fields[i];
                const QByteArray a = f.size < 0 ? real.mid(f.offset) : real.mid(f.offset, f.size);
                const QByteArray b = f.size < 0 ? simulated.mid(f.offset) : simulated.mid(f.offset, f.size);
                if (a != b)
                    differences.append(QStringLiteral("%1 %2: olad %3, simulator %4")
                                           .arg(packet, QLatin1String(f.name), QString::fromLatin1(a.toHex(' ')),
                                                QString::fromLatin1(b.toHex(' '))));
            }
        };
        compare(QStringLiteral("ArtPollReply"), reply, sim.pollReply(ports), pollReplyFields, std::size(pollReplyFields));
        for (int i = 0; i < sim.portCount(); ++i) {
            const QByteArray real = tables.value(sim.port(i).addressByte());
            QVERIFY2(!real.isEmpty(), qPrintable(QStringLiteral("no table for port %1").arg(i + 1)));
            compare(QStringLiteral("ArtTodData of port %1").arg(i + 1), real, sim.todData(sim.port(i)).value(0), todFields,
                    std::size(todFields));
        }
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    // Discovery's own checks between the polls, over the node's four ports: every
    // responder is found once, at its port's port-address, every port is filed, and
    // nothing leaves while the node lists it, through more cycles than a silent
    // fixture is kept.
    void everyResponderOfASeveralPortNodeStaysFound()
    {
        const qsizetype knownBefore = m_discovery->fixtureList().size();
        QSignalSpy added(m_discovery.get(), &RDM_Discovery_Thread::emitAddedNewFixtureToList);
        QSignalSpy removed(m_discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        QSignalSpy listed(m_transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        for (int cycle = 0; cycle < 8; ++cycle) {
            m_discovery->checkETHFixtures();
            listed.clear();
            QVERIFY(poll());
            QTRY_VERIFY_WITH_TIMEOUT(listed.size() >= m_listed.size(), kFindWait);
        }
        QVERIFY2(removed.isEmpty(), qPrintable(QString::number(removed.size())));
        QList<qint64> found = m_discovery->fixtureList();
        std::sort(found.begin(), found.end());
        QCOMPARE(found, m_listed);
        QCOMPARE(int(added.size()), int(m_listed.size() - knownBefore)); // each once, none again
        for (qint64 uid : std::as_const(m_listed))
            QCOMPARE(m_transport->uidToPort().value(uid).portAddress(), m_node->portAddress());
        for (quint16 address : m_node->portAddresses())
            QVERIFY2(keptPortAddresses().contains(address), qPrintable(QString::number(address, 16)));
    }

    // Whatever replies the node sends to one poll (one per bind index, or one for all its
    // ports), every responder is found at the port-address of its port, and a poll again
    // changes nothing.
    void everyReplyOfAPollFilesItsPorts()
    {
        QSignalSpy replies(m_transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QVERIFY(poll(&replies));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(m_listed.cbegin(), m_listed.cend(),
                                             [this](qint64 uid) { return m_transport->uidToIp().contains(uid); }),
                                 kFindWait);
        QStringList bindIndexes;
        for (const QList<QVariant> &reply : std::as_const(replies))
            bindIndexes.append(QString::number(reply.at(3).toUInt()));
        qInfo("olad's replies to one poll, by bind index: %s", qPrintable(bindIndexes.join(QStringLiteral(", "))));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(m_listed.cbegin(), m_listed.cend(),
                                             [this](qint64 uid) { return m_transport->uidToIp().contains(uid); }),
                                 kFindWait);
        QVERIFY(keptPortAddresses().contains(m_node->portAddress()));
        for (qint64 uid : std::as_const(m_listed))
            QCOMPARE(m_transport->uidToPort().value(uid).portAddress(), m_node->portAddress());
        const QMap<int, ArtNetPortInfo> before = m_transport->nodePorts().value(m_node->nodeAddress());
        QVERIFY(poll(&replies));
        QTRY_COMPARE_WITH_TIMEOUT(int(replies.size()), int(bindIndexes.size()), kFindWait);
        QCOMPARE(m_transport->nodePorts().value(m_node->nodeAddress()), before);
    }

    // A request for a UID the node does not list (the program holds a table of the node's
    // that no longer holds): olad sends no RDM answer, only its port's table of devices,
    // which lists its responders and not that UID (the simulator's olad-like personality
    // does the same). The program's request ends as no answer, having reached the node
    // once, with nothing taken as the device's answer; the UID leaves the list within
    // discovery's usual cycles, and every responder stays.
    void requestForAUidTheNodeDoesNotList()
    {
        const qint64 phantom = 0x7A7000ABCDEFLL;
        QVERIFY(!m_listed.contains(phantom));
        QVERIFY(poll());
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(m_listed.cbegin(), m_listed.cend(),
                                             [this](qint64 uid) { return m_transport->uidToIp().contains(uid); }),
                                 kFindWait);
        // The stale table: the node's responders and one UID more, at the responders' port.
        SimArtNetNode sim(QStringLiteral("127.0.0.1"), 0);
        sim.become(SimArtNetNode::Personality::SeveralPorts);
        QVERIFY(sim.tableForUnlistedUid);
        SimArtNetNode::Port &port = sim.port(0);
        port.net = uint8_t(m_node->portAddress() >> 8);
        port.subNet = uint8_t(m_node->portAddress() >> 4 & 0x0F);
        port.swOut = uint8_t(m_node->portAddress() & 0x0F);
        port.bus->addUids(m_listed + QList<qint64>{phantom});
        for (const QByteArray &block : sim.todData(port))
            m_transport->handleDatagram(block, m_node->nodeAddress());
        QCOMPARE(m_transport->uidToIp().value(phantom), m_node->nodeAddress());
        QTRY_VERIFY_WITH_TIMEOUT(m_discovery->fixtureList().contains(phantom), kFindWait);

        QSignalSpy listed(m_transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        const auto requestsSeen = [this] {
            return int(m_node->log().count(QStringLiteral("Can't find UID %1").arg(OlaArtNetNode::uidText(phantom))));
        };
        const int seenBefore = requestsSeen();
        RDM_Packet packet;
        packet.prepare(phantom, RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
        const int result = offThreadExchange(*m_transport, packet, 60000);
        QVERIFY2(result == RDM_Packet::ResultTimeout || result == RDM_Packet::ResultFailed,
                 qPrintable(QString::number(result)));
        QVERIFY(!RDM_Packet::isAnswered(result, packet, RDM_Packet::swapPid(kDeviceInfo)));
        // No poll went out meanwhile: the table that came is olad's answer to the request.
        QTRY_VERIFY_WITH_TIMEOUT(listed.size() >= m_listed.size(), kFindWait);
        QList<qint64> inAnswer;
        for (const QList<QVariant> &entry : std::as_const(listed))
            if (!inAnswer.contains(entry.at(1).toLongLong()))
                inAnswer.append(entry.at(1).toLongLong());
        std::sort(inAnswer.begin(), inAnswer.end());
        QCOMPARE(inAnswer, m_listed);
        QTRY_COMPARE_WITH_TIMEOUT(requestsSeen(), seenBefore + 1, kFindWait);

        QSignalSpy removed(m_discovery.get(), &RDM_Discovery_Thread::emitRemovedFixtureFromList);
        for (int cycle = 0; cycle < 5 && removed.isEmpty(); ++cycle) {
            m_discovery->checkETHFixtures();
            listed.clear();
            QVERIFY(poll());
            QTRY_VERIFY_WITH_TIMEOUT(listed.size() >= m_listed.size(), kFindWait);
        }
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toLongLong(), phantom);
        QList<qint64> found = m_discovery->fixtureList();
        std::sort(found.begin(), found.end());
        QCOMPARE(found, m_listed);
        QCOMPARE(requestsSeen(), seenBefore + 1);
    }

    // The node's port moves to another universe between polls: its responders are found
    // at the new port-address and answer there, and once the node has not reported the
    // old port-address for a few polls, the program keeps it no longer.
    void portMovedBetweenPollsIsFollowed()
    {
        const int dummy = deviceNumber(QStringLiteral("Dummy"));
        const int artNet = deviceNumber(QStringLiteral("ArtNet"));
        QVERIFY2(dummy >= 0 && artNet >= 0, "olad lists no dummy or no Art-Net device");
        const quint16 before = m_node->portAddress();
        const quint16 after = quint16((before & ~0x0F) | kOtherUniverse);
        QVERIFY(patch(dummy, false, OlaArtNetNode::kUniverse, true));
        QVERIFY(patch(artNet, true, OlaArtNetNode::kUniverse, true));
        QVERIFY(patch(dummy, false, kOtherUniverse, false));
        QVERIFY(patch(artNet, true, kOtherUniverse, false));

        const qint64 uid = m_listed.first();
        QDeadlineTimer deadline(kFindWait);
        while (m_transport->uidToPort().value(uid).portAddress() != after && !deadline.hasExpired()) {
            QVERIFY(poll());
            QTest::qWait(100);
        }
        QCOMPARE(m_transport->uidToPort().value(uid).portAddress(), after);
        QVERIFY(keptPortAddresses().contains(after));

        RDM_Packet packet;
        packet.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(kDeviceInfo), 0, nullptr, 0);
        QCOMPARE(offThreadExchange(*m_transport, packet, 30000), 0);
        QCOMPARE(packet.source(), uid);

        for (quint64 i = 0; i < RDM_ARTNET_Communication::kStaleCycles; ++i)
            QVERIFY(poll());
        QVERIFY2(!keptPortAddresses().contains(before), qPrintable(QString::number(keptPortAddresses().size())));
    }
};

QTEST_GUILESS_MAIN(TestRDM_ArtNetRealNodePorts)
#include "tst_RDM_ArtNetRealNodePorts.moc"
