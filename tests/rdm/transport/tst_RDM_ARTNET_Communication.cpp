#include <QtTest>

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUdpSocket>

#include <atomic>
#include <chrono>
#include <thread>

#include "LogMacros.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "ArtNetReceiveHarness.h"
#include "OffThreadExchange.h"
#include "SimArtNetRig.h"
#include "SimRdmFrame.h"
#include "logger.h"
#include "ReplyHeaderFaults.h"

// RDM over Art-Net against simulated nodes on loopback UDP. The transport lives
// on the test thread (its GUI thread); exchanges run on worker threads while the
// test thread keeps the event loop going.
class TestRDM_ARTNET_Communication : public QObject
{
    Q_OBJECT

    QTemporaryDir m_logDir;
    QString m_logFile;
    qint64 m_logOffset = 0;

    static constexpr uint16_t kEchoPid = 0x8123;                       // plain value
    static constexpr uint16_t kHeldEchoPid = RDM_Packet::swapPid(kEchoPid); // as the program holds it
    static constexpr qint64 kOurUid = 0x7FF400000000LL;
    // How a request is made: an exchange, a batch of one, or sent with its reply read on its own.
    enum class Asked { Exchange, Batch, SendThenRead };

    // Joins worker threads however the test function ends (their exchanges are bounded).
    struct Joiner
    {
        QList<std::thread *> threads;
        ~Joiner()
        {
            for (std::thread *t : threads)
                if (t->joinable())
                    t->join();
        }
    };

    QString newLog()
    {
        QFile file(m_logFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        if (file.size() < m_logOffset)
            m_logOffset = 0; // the file was rotated
        file.seek(m_logOffset);
        const QByteArray bytes = file.readAll();
        m_logOffset += bytes.size();
        return QString::fromUtf8(bytes);
    }

    static QByteArray hexBytes(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }
    static QByteArray bytesOf(const RDM_Packet &p) { return QByteArray(reinterpret_cast<const char *>(p.data()), RDM_Packet::kSize); }

    // Every fixture on the line answers kEchoPid with its UID and the sub-device asked.
    static void installEcho(SimRdmBus &bus)
    {
        for (int i = 0; i < bus.size(); ++i) {
            SimRdmResponder &r = bus.responder(i);
            r.setSubDeviceCount(2);
            r.setHandlers(kEchoPid, {[](SimRdmResponder &self, const SimRdm::Request &q) {
                                         return SimRdmResponder::Reply::ack(SimRdm::uidBytes(self.uid())
                                                                            + SimRdm::be16(q.subDevice));
                                     },
                                     {}});
        }
    }
    // What the frame holds after the echo reply: 0xCC, the reply through its last
    // data byte, sub-device bytes exchanged, zero behind.
    // The transaction number, copied from the request it answers.
    static QByteArray echoFrame(qint64 uid, uint16_t subDevice, uint8_t transaction)
    {
        const QByteArray wire = SimRdm::frame(kOurUid, uid, transaction, SimRdm::ACK, 0, subDevice, SimRdm::GET_COMMAND_RESPONSE,
                                              kEchoPid, SimRdm::uidBytes(uid) + SimRdm::be16(subDevice));
        QByteArray frame(RDM_Packet::kSize, '\0');
        frame.replace(0, wire.size() - 2, wire.left(wire.size() - 2));
        std::swap(frame[18], frame[19]);
        return frame;
    }
    static qint64 uidAt(const QByteArray &data, int offset)
    {
        qint64 uid = 0;
        for (int i = 0; i < 6; ++i)
            uid = uid << 8 | ArtNetPackets::byteAt(data, offset + i);
        return uid;
    }
    // The transaction number of the last ArtRdm `node` took in: what its fixture's answer carries.
    static uint8_t lastNumberTo(const SimArtNetNode &node)
    {
        const QList<SimArtNetNode::Received> received = node.received();
        for (auto it = received.crbegin(); it != received.crend(); ++it)
            if (it->opCode == RDM_ARTNET_Communication::kOpRdm)
                return ArtNetPackets::byteAt(it->data, RDM_ARTNET_Communication::kArtRdmHeader + 14);
        return 0;
    }
    static RDM_Packet echoRequest(qint64 uid, uint16_t subDevice = 0)
    {
        RDM_Packet p;
        p.prepare(uid, RDM_Packet::GET_COMMAND, kHeldEchoPid, 0, nullptr, subDevice);
        return p;
    }
    static RDM_Packet echoRequest(qint64 uid, uint8_t commandClass, uint16_t subDevice)
    {
        RDM_Packet p;
        p.prepare(uid, commandClass, kHeldEchoPid, 0, nullptr, subDevice);
        return p;
    }
    // The same exchange as a batch of one, from a worker thread.
    static int batchExchange(RDM_ARTNET_Communication &transport, RDM_Packet &packet)
    {
        std::atomic<bool> done{false};
        QList<RDM_Packet> packets{packet};
        QList<int> results;
        std::thread worker([&] {
            results = transport.send_And_Receive_RDM_Messages(packets);
            done = true;
        });
        QDeadlineTimer deadline(15000);
        while (!done && !deadline.hasExpired())
            QTest::qWait(2);
        worker.join();
        packet = packets.value(0);
        return results.value(0, 99);
    }
    // The fixture's DMX start address, asked for directly or handed out as a queued message.
    static void holdStartAddress(SimRdmResponder &fixture, bool queued, uint16_t address)
    {
        if (queued)
            fixture.queueMessage({SimRdm::DMX_START_ADDRESS, 0, SimRdm::GET_COMMAND_RESPONSE, SimRdm::be16(address)});
        else
            fixture.device().dmxAddress = address;
    }
    static RDM_Packet startAddressRequest(qint64 uid, bool queued)
    {
        RDM_Packet p;
        if (queued) {
            const uint8_t statusType = 0x02; // STATUS_ERROR
            p.prepare(uid, RDM_Packet::GET_COMMAND, RDM_ARTNET_Communication::kHeldQueuedMessage, 1, &statusType, 0);
        } else {
            p.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(SimRdm::DMX_START_ADDRESS), 0, nullptr, 0);
        }
        return p;
    }
    // The request made `how`, on the calling thread (a worker's): its result, 0 for a reply
    // read on its own.
    static int askOnce(Asked how, RDM_ARTNET_Communication &transport, RDM_Packet &packet)
    {
        if (how == Asked::Exchange)
            return transport.send_And_Receive_RDM_Message(packet);
        if (how == Asked::Batch) {
            QList<RDM_Packet> packets{packet};
            const int result = transport.send_And_Receive_RDM_Messages(packets).value(0, 99);
            packet = packets.value(0);
            return result;
        }
        const bool sent = transport.send_RDM_Message(packet, true, {}, Fixture_ConnectionType::ETHERNET);
        return sent && transport.recv_RDM_Message(packet) ? 0 : -1;
    }
    // The request made `how`, from a worker thread: its result, 0 for a reply read on its own.
    static int askAs(Asked how, RDM_ARTNET_Communication &transport, RDM_Packet &packet)
    {
        if (how == Asked::Batch)
            return batchExchange(transport, packet);
        if (how == Asked::Exchange)
            return exchange(transport, packet);
        std::atomic<bool> done{false};
        int result = 99;
        std::thread worker([&] {
            result = askOnce(how, transport, packet);
            done = true;
        });
        QDeadlineTimer deadline(15000);
        while (!done && !deadline.hasExpired())
            QTest::qWait(2);
        worker.join();
        return result;
    }
    // `nodes` nodes at 127.1.x.y each report one port, and the first two list `uids` UIDs
    // in tables for it, as a flood would.
    static void floodNodesAndUids(RDM_ARTNET_Communication &transport, int nodes, int uids)
    {
        const quint32 first = QHostAddress(QStringLiteral("127.1.0.0")).toIPv4Address();
        const QByteArray reply = ArtNetReceiveHarness::pollReply();
        for (int n = 0; n < nodes; ++n)
            transport.handleDatagram(reply, QHostAddress(first + quint32(n)).toString());
        constexpr int kPerBlock = ArtNetPackets::kUidsPerTodBlock;
        const int perNode = (uids + 1) / 2;
        for (int n = 0; n < 2; ++n) {
            const qint64 firstUid = 0x7A7A00000000LL + qint64(n) * 0x1000000LL;
            for (int block = 0; block * kPerBlock < perNode; ++block) {
                const int count = qMin(kPerBlock, perNode - block * kPerBlock);
                transport.handleDatagram(
                    ArtNetReceiveHarness::todData(block, count, perNode, firstUid + block * kPerBlock),
                    QHostAddress(first + quint32(n)).toString());
            }
        }
    }
    static void verifyWithinCeilings(const RDM_ARTNET_Communication &transport)
    {
        const RDM_ARTNET_Communication::Held held = transport.held();
        QVERIFY(held.nodes <= RDM_ARTNET_Communication::kMaxNodes);
        QVERIFY(held.ports <= RDM_ARTNET_Communication::kMaxPorts);
        QVERIFY(held.uids <= RDM_ARTNET_Communication::kMaxUids);
        QVERIFY(held.statedAddresses <= RDM_ARTNET_Communication::kMaxPorts);
        QVERIFY(held.tables <= RDM_ARTNET_Communication::kMaxPorts);
        QCOMPARE(held.nodes, int(transport.nodePorts().size()));
        int ports = 0;
        for (const auto &node : transport.nodePorts())
            ports += int(node.size());
        QCOMPARE(held.ports, ports);
        QCOMPARE(held.uids, int(transport.uidToIp().size()));
    }
    // One node at that address whose first port's fixtures answer the echo PID, started
    // and found by discovery.
    static bool startEchoNode(SimArtNetRig &rig, int address, int fixtures)
    {
        SimArtNetNode &node = rig.addNode(address, fixtures);
        installEcho(*node.port(0).bus);
        return rig.start() && rig.discover(fixtures);
    }
    // Two nodes of one echo fixture each, found by discovery: 0x545200000001 behind
    // 127.0.0.42, to which the kernel has no route for the moment, and 0x545200000002
    // behind 127.0.0.43.
    static bool startWithAnUnreachableNode(SimArtNetRig &rig)
    {
        installEcho(*rig.addNode(42, 1, 0, 0x5452, 1).port(0).bus);
        installEcho(*rig.addNode(43, 1, 0, 0x5452, 2).port(0).bus);
        if (!rig.start() || !rig.discover(2) || !rig.loop)
            return false;
        rig.loop->unreachable.insert(QStringLiteral("127.0.0.42"));
        return true;
    }
    // One exchange on a worker thread while this thread runs the event loop.
    static int exchange(RDM_ARTNET_Communication &transport, RDM_Packet &packet, qint64 *elapsedMs = nullptr)
    {
        return offThreadExchange(transport, packet, 15000, elapsedMs);
    }
    // An ArtRdm datagram carrying an RDM reply of the echo PID.
    static QByteArray artRdmWith(const QByteArray &rdmWithoutStartCode)
    {
        SimArtNetNode::Port port;
        return SimArtNetNode::artRdmReply(port, rdmWithoutStartCode);
    }
    static QByteArray echoReplyRdm(qint64 uid, int pdl)
    {
        const QByteArray wire = SimRdm::frame(kOurUid, uid, 0, SimRdm::ACK, 0, 0, SimRdm::GET_COMMAND_RESPONSE, kEchoPid,
                                              QByteArray(pdl, char(0x5A)));
        return wire.mid(1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        Logger::instance()->initialize(1, {{"LogStoragePath", m_logDir.path()},
                                           {"LogFileName", "/Logs/ArtNet"},
                                           {"AppLogInfo", "ArtNetTest"},
                                           {"MaxFileSize", "100"}});
        QVERIFY(Logger::instance()->backend());
        m_logFile = Logger::instance()->backend()->currentLogFilePath();
    }

    // ------------------------------------------------------------ packet layouts

    void goldenPackets_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        const char *id = "41 72 74 2D 4E 65 74 00";
        const ArtNetPortInfo port{0x85, 0x12, 0x03, 0x04};
        // Flags 0: bit 5 would ask for targeted mode, which this 14-byte poll gives no range for.
        QTest::newRow("ArtPoll") << RDM_ARTNET_Communication::artPoll()
                                 << hexBytes(QByteArray(id).append(" 00 20 00 0E 00 00").constData());
        QTest::newRow("ArtTodRequest")
            << RDM_ARTNET_Communication::artTodRequest(port)
            << hexBytes(QByteArray(id).append(" 00 80 00 0E 000000000000000000 12 00 01 34").constData());
        QTest::newRow("ArtTodControl")
            << RDM_ARTNET_Communication::artTodControl(port)
            << hexBytes(QByteArray(id).append(" 00 82 00 0E 000000000000000000 12 01 34").constData());
        QByteArray address = hexBytes(QByteArray(id).append(" 00 60 00 0E 81 85").constData());
        address += QByteArray(82, '\0');
        address += hexBytes("7F7F7F7F 83 7F7F7F 82 00 06");
        QTest::newRow("ArtAddress 0x0123, bind index 0x85")
            << RDM_ARTNET_Communication::artAddress(0x0123, 0x85) << address;
        RDM_Packet get;
        get.prepare(0x545200000001LL, RDM_Packet::GET_COMMAND, 0x6000, 0, nullptr, 0);
        // Sum: CC+01+18+54+52+01+7F+F4+01+20+60 = 0x0380.
        QTest::newRow("ArtRdm GET DEVICE_INFO")
            << RDM_ARTNET_Communication::artRdm(ArtNetPortInfo{2, 0x01, 0x02, 0x03}, get)
            << hexBytes(QByteArray(id)
                            .append(" 00 83 00 0E 01 0000000000000000 01 00 23"
                                    " 01 18 545200000001 7FF400000000 00 01 00 0000 20 0060 00 0380")
                            .constData());
    }
    void goldenPackets()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(built.toHex(' '), expected.toHex(' '));
    }

    void broadcastAddress_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("broadcast");
        // The subnet's own broadcast address, which every node of the subnet takes in:
        // nodes at the Art-Net addresses 2.x and 10.x and on any other subnet.
        QTest::newRow("2.x /8") << "2.3.4.5" << "255.0.0.0" << "2.255.255.255";
        QTest::newRow("10.x /8") << "10.9.8.7" << "255.0.0.0" << "10.255.255.255";
        QTest::newRow("/16") << "10.1.2.3" << "255.255.0.0" << "10.1.255.255";
        QTest::newRow("/24") << "192.168.1.20" << "255.255.255.0" << "192.168.1.255";
        QTest::newRow("/12") << "172.16.5.4" << "255.240.0.0" << "172.31.255.255";
        QTest::newRow("/20") << "10.1.2.3" << "255.255.240.0" << "10.1.15.255";
        QTest::newRow("/25, lower half") << "192.168.1.20" << "255.255.255.128" << "192.168.1.127";
        QTest::newRow("/30") << "192.168.1.21" << "255.255.255.252" << "192.168.1.23";
        // A mask that is no mask keeps the first-part rule.
        QTest::newRow("mask without second part") << "10.9.8.7" << "255" << "10.255.255.255";
        QTest::newRow("mask with a gap") << "10.9.8.7" << "255.0.255.0" << "10.255.255.255";
    }
    void broadcastAddress()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, broadcast);
        QCOMPARE(RDM_ARTNET_Communication::broadcastAddressFor(ip, mask), broadcast);
    }

    // On a subnet wider than a /24 the poll reaches a node outside the computer's own
    // a.b.c: the node at 127.0.5.7 beside the computer at 127.0.0.1, both /16, takes in
    // only what goes to itself or to its subnet's broadcast address.
    void pollReachesTheWholeSubnet()
    {
        SimArtNetRig rig;
        rig.settings->set_SUB(QStringLiteral("255.255.0.0"));
        auto *node = new SimArtNetNode(QStringLiteral("127.0.5.7"), rig.udpPort);
        rig.nodes.append(node);
        node->broadcastAddress = QStringLiteral("127.0.255.255");
        node->addPort(1, 0, 0, 1).addFixtures(2);
        QVERIFY2(node->start(), qPrintable(node->errorString()));
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        QCOMPARE(rig.transport->uidToIp().value(0x545200000002LL), node->address());
    }

    // ------------------------------------------------------------ receive path

    // A network that keeps datagrams coming as fast as they are read (a console's ArtDmx
    // on many universes, a flood) must not hold the program in its read loop: timers and
    // the user's clicks get their turn between bursts, and a node's reply after the flood
    // is still taken.
    void floodOfDatagramsLeavesTheEventLoopItsTurn()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(rig.start());
        QVERIFY(rig.loop);
        const QString from = QStringLiteral("127.0.0.9");
        QNetworkDatagram dmx(QByteArray("Art-Net\0\x00\x50\x00\x0E", 12));
        dmx.setSender(QHostAddress(from), 6454);
        rig.loop->floodDatagram = dmx;
        const int total = 20000;
        rig.loop->flood = total;
        int leftWhenTheLoopRan = -1;
        QTimer::singleShot(0, rig.transport.get(), [&] { leftWhenTheLoopRan = rig.loop->flood; });
        emit rig.loop->readyRead();
        QTRY_VERIFY_WITH_TIMEOUT(leftWhenTheLoopRan >= 0, 60000);
        QVERIFY2(leftWhenTheLoopRan > 0, "the whole flood was read before the event loop ran");
        QTRY_COMPARE_WITH_TIMEOUT(rig.loop->flood.load(), 0, 120000);

        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        SimArtNetNode node(from, 1);
        SimArtNetNode::Port port{1, 0, 0, 7, std::make_shared<SimRdmBus>(), {}};
        rig.loop->deliver(node.pollReply(port), from);
        QTRY_COMPARE_WITH_TIMEOUT(polls.count(), 1, 60000);
    }

    void parser_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("pollReplies");
        QTest::addColumn<int>("newFixtures");
        QTest::addColumn<int>("storedReplies");
        QTest::addColumn<int>("addressOfPort1"); // -1: no port record for the sender
        QTest::addColumn<QString>("log");

        SimArtNetNode node(QStringLiteral("127.0.0.9"), 1);
        SimArtNetNode::Port port{1, 0, 0, 7, std::make_shared<SimRdmBus>(), {}};
        const QString from = QStringLiteral("127.0.0.9");

        QTest::newRow("9 bytes") << QByteArray("Art-Net\0\x00", 9) << from << 0 << 0 << 0 << -1
                                 << " rxData too short for opcode, size= 9";
        QTest::newRow("unknown opcode") << QByteArray("Art-Net\0\x00\x50\x00\x0E", 12) << from << 0 << 0 << 0 << -1 << "";

        const QByteArray poll = node.pollReply(port);
        // Replies end after the MAC address at the least (207 bytes, as nodes of the
        // protocol's early versions send them); fields behind it count as zero.
        QTest::newRow("ArtPollReply 206 bytes") << poll.left(206) << from << 0 << 0 << 0 << -1
                                                << " ArtPollReply packet too short, size= 206";
        QTest::newRow("ArtPollReply 207 bytes") << poll.left(207) << from << 1 << 0 << 0 << 7 << "";
        QTest::newRow("ArtPollReply 211 bytes") << poll.left(211) << from << 1 << 0 << 0 << 7 << "";
        QTest::newRow("ArtPollReply 212 bytes") << poll.left(212) << from << 1 << 0 << 0 << 7 << "";

        const QByteArray rdm = artRdmWith(echoReplyRdm(0x545200000001LL, 4));
        QTest::newRow("ArtRdm 45 bytes") << rdm.left(45) << from << 0 << 0 << 0 << -1 << "";
        QTest::newRow("ArtRdm 46 bytes") << rdm.left(46) << from << 0 << 0 << 1 << -1 << "";
        QTest::newRow("ArtRdm from our own address") << rdm << QStringLiteral("127.0.0.1") << 0 << 0 << 0 << -1 << "";
        // The OpCode alone does not make an Art-Net packet: without the ID in front, the
        // datagram is anyone's traffic on the port, never a fixture's reply.
        QByteArray foreign = rdm;
        foreign.replace(0, 8, QByteArray("Art-Nxt\0", 8));
        QTest::newRow("ArtRdm without the Art-Net ID") << foreign << from << 0 << 0 << 0 << -1 << "";
        QByteArray unterminated = rdm;
        unterminated[7] = ' ';
        QTest::newRow("ArtRdm with an unterminated ID") << unterminated << from << 0 << 0 << 0 << -1 << "";
    }
    void parser()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, sender);
        QFETCH(int, pollReplies);
        QFETCH(int, newFixtures);
        QFETCH(int, storedReplies);
        QFETCH(int, addressOfPort1);
        QFETCH(QString, log);

        SimArtNetRig rig;
        QVERIFY(rig.start()); // our own address is 127.0.0.1
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        newLog();
        rig.transport->handleDatagram(datagram, sender);

        QCOMPARE(polls.count(), pollReplies);
        QCOMPARE(fixtures.count(), newFixtures);
        QCOMPARE(rig.transport->storedReplyCount(), storedReplies);
        const auto nodes = rig.transport->nodePorts();
        if (addressOfPort1 < 0)
            QVERIFY(!nodes.contains(sender));
        else
            QCOMPARE(nodes.value(sender).values(),
                     (QList<ArtNetPortInfo>{ArtNetPortInfo{ArtNetPackets::byteAt(datagram, 211), 0, 0,
                                                           uint8_t(addressOfPort1), 0}}));
        if (!log.isEmpty()) {
            const QString text = newLog();
            QVERIFY2(text.contains(log), qPrintable(text));
        }
        if (pollReplies > 0) {
            // The name ends at its first NUL: the field's padding is no part of it.
            QCOMPARE(polls.first().at(1).toString(), QStringLiteral("Sim Art-Net Node"));
        }
    }

    // A table of devices is taken only whole and only for a port-address its sender
    // reported; anything else adds no UID (a garbled one would leave phantoms behind).
    // BindIndex and Port (0, 1 or 1-4 by the node's Art-Net version) do not decide.
    void todDataTakenOnlyWhole_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("newFixtures");

        SimArtNetNode node(QStringLiteral("127.0.0.9"), 1);
        SimArtNetNode::Port port{1, 0, 0, 3, std::make_shared<SimRdmBus>(), {}};
        const QString from = QStringLiteral("127.0.0.9");
        const QByteArray tod0 = node.todData(port).first();
        QCOMPARE(tod0.size(), 28);
        port.bus->addFixtures(250);
        const QList<QByteArray> blocks = node.todData(port);
        QCOMPARE(blocks.size(), 2);
        const QByteArray tod200 = blocks.first();
        QCOMPARE(tod200.size(), 1228);
        auto with = [](QByteArray p, int offset, int value) {
            p[offset] = char(value);
            return p;
        };

        QTest::newRow("200 UIDs") << tod200 << from << 200;
        QTest::newRow("second block, 50 UIDs") << blocks.at(1) << from << 50;
        QTest::newRow("UID count 0") << tod0 << from << 0;
        QTest::newRow("27 bytes") << tod0.left(27) << from << 0;
        QTest::newRow("short by one byte") << tod200.left(1227) << from << 0;
        QTest::newRow("long by one byte") << tod200 + QByteArray(1, '\0') << from << 0;
        QTest::newRow("count not matching the length") << with(tod200, 27, 199) << from << 0;
        QByteArray over = with(tod200, 27, 201) + QByteArray(6, '\x01');
        over = with(over, 24, 1);
        QTest::newRow("count above 200") << with(over, 25, 201 - 256) << from << 0;
        // Block 1 follows a block of at least one UID: its 50 UIDs lie beyond a total of 50.
        QTest::newRow("block beyond the total") << with(blocks.at(1), 25, 50) << from << 0;
        // A real node sends the last block of a long table as long as the whole table.
        const QByteArray leftovers = tod200.mid(28 + 6 * 50, 6 * 150) + QByteArray(6 * 50, '\0');
        QTest::newRow("last block as long as the whole table") << blocks.at(1) + leftovers << from << 50;
        QTest::newRow("last block longer than the whole table") << blocks.at(1) + leftovers + '\0' << from << 0;
        QTest::newRow("first block as long as the whole table") << tod200 + leftovers.left(6 * 50) << from << 0;
        // A node that sends its fixed-size block buffer whole pads a short table with
        // zeros up to 200 UIDs; a block padded beyond that is no block.
        SimArtNetNode padding(QStringLiteral("127.0.0.9"), 1);
        padding.padTodBlocks = true;
        SimArtNetNode::Port few{1, 0, 0, 3, std::make_shared<SimRdmBus>(), {}};
        few.bus->addFixtures(3);
        const QByteArray padded = padding.todData(few).first();
        QCOMPARE(padded.size(), 1228);
        QTest::newRow("3 UIDs padded to a full block") << padded << from << 3;
        QTest::newRow("3 UIDs and two bytes of padding") << padded.left(28 + 6 * 3 + 2) << from << 3;
        QTest::newRow("3 UIDs padded beyond a full block") << padded + '\0' << from << 0;
        QTest::newRow("3 UIDs padded, count above 200") << with(padded, 27, 201 - 256) << from << 0;
        QTest::newRow("Art-Net 3: BindIndex 0, Port 1") << with(with(tod200, 13, 1), 20, 0) << from << 200;
        QTest::newRow("Art-Net 4: BindIndex 1, Port 0") << with(with(tod200, 13, 0), 20, 1) << from << 200;
        // A bind index the node never reported is a port not known here: its UIDs are not
        // filed under the one port that is. A Port field alone names no port of a node that
        // numbers its ports by bind index.
        QTest::newRow("BindIndex and Port of no reported port") << with(with(tod200, 13, 4), 20, 9) << from << 0;
        QTest::newRow("Port of no reported port, BindIndex 0") << with(with(tod200, 13, 4), 20, 0) << from << 200;
        QTest::newRow("universe the node did not report") << with(tod200, 23, 7) << from << 0;
        QTest::newRow("Net the node did not report") << with(tod200, 21, 1) << from << 0;
        QTest::newRow("Sub-Net the node did not report") << with(tod200, 23, 0x13) << from << 0;
        QTest::newRow("node that did not answer") << tod200 << QStringLiteral("127.0.0.8") << 0;
    }
    void todDataTakenOnlyWhole()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, sender);
        QFETCH(int, newFixtures);

        SimArtNetRig rig;
        QVERIFY(rig.start());
        SimArtNetNode node(QStringLiteral("127.0.0.9"), 1);
        SimArtNetNode::Port polled{1, 0, 0, 3, std::make_shared<SimRdmBus>(), {}};
        rig.transport->handleDatagram(node.pollReply(polled), QStringLiteral("127.0.0.9"));
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        rig.transport->handleDatagram(datagram, sender);

        QCOMPARE(fixtures.count(), newFixtures);
        QCOMPARE(rig.transport->uidToIp().size(), newFixtures);
        const auto nodes = rig.transport->nodePorts();
        QVERIFY(!nodes.contains(QStringLiteral("127.0.0.8")));
        // A table never changes the port the node reported.
        QCOMPARE(nodes.value(QStringLiteral("127.0.0.9")).values(), QList<ArtNetPortInfo>{(ArtNetPortInfo{1, 0, 0, 3, 0})});
        if (newFixtures > 0) {
            // In packet order, each with the sender and its port-address.
            QCOMPARE(fixtures.first().at(0).toString(), sender);
            QCOMPARE(fixtures.first().at(2).value<ushort>(), ushort(3));
            QCOMPARE(rig.transport->uidToIp().value(fixtures.last().at(1).toLongLong()), sender);
        }
    }

    // Where one node has several ports at the same port-address, BindIndex (0 and 1 both
    // the root device) and Port (1-4) pick the table's port. A node that numbers no bind
    // index (0 or 1 in its tables) has its table at the first port there; a table naming
    // a bind index the node never reported is for a port not known here (its reply not
    // in yet): none of its UIDs is filed under another port. A node with one port at the
    // port-address is taken at its word the same way.
    void tableForOneOfPortsSharingAPortAddress_data()
    {
        QTest::addColumn<bool>("artNet3"); // the node's two ports share one reply
        QTest::addColumn<int>("ports");    // ports at port-address 5 (bind indexes 1, 2)
        QTest::addColumn<int>("portField");
        QTest::addColumn<int>("bindIndex");
        QTest::addColumn<int>("expectedBind"); // -1: not filed
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("Art-Net 3, Port 2") << true << 2 << 2 << 0 << 0 << 1;
        QTest::newRow("Art-Net 3, Port 1") << true << 2 << 1 << 0 << 0 << 0;
        QTest::newRow("Art-Net 4, BindIndex 2") << false << 2 << 1 << 2 << 2 << 0;
        QTest::newRow("Art-Net 4, BindIndex 1") << false << 2 << 1 << 1 << 1 << 0;
        QTest::newRow("Art-Net 4, BindIndex 0 is the root") << false << 2 << 1 << 0 << 1 << 0;
        QTest::newRow("Art-Net 4, BindIndex 2 with Port 2") << false << 2 << 2 << 2 << 2 << 0;
        QTest::newRow("Art-Net 4, BindIndex 7 of no port") << false << 2 << 1 << 7 << -1 << 0;
        QTest::newRow("one port, BindIndex 0") << false << 1 << 1 << 0 << 1 << 0;
        QTest::newRow("one port, BindIndex 2 of no port") << false << 1 << 1 << 2 << -1 << 0;
        QTest::newRow("Art-Net 3 node, BindIndex 1") << true << 1 << 1 << 1 << 0 << 0;
        QTest::newRow("Art-Net 3 node, BindIndex 3 of no port") << true << 2 << 1 << 3 << -1 << 0;
    }
    void tableForOneOfPortsSharingAPortAddress()
    {
        QFETCH(bool, artNet3);
        QFETCH(int, ports);
        QFETCH(int, portField);
        QFETCH(int, bindIndex);
        QFETCH(int, expectedBind);
        QFETCH(int, expectedIndex);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        SimArtNetNode node(QStringLiteral("127.0.0.9"), 1);
        node.artNet3 = artNet3;
        node.portsPerReply = artNet3 ? 2 : 1;
        for (int i = 0; i < ports; ++i)
            node.addPort(artNet3 ? 0 : uint8_t(1 + i), 0, 0, 5);
        if (artNet3) {
            QList<SimArtNetNode::Port> all;
            for (int i = 0; i < ports; ++i)
                all.append(node.port(i));
            rig.transport->handleDatagram(node.pollReply(all), "127.0.0.9");
        } else {
            for (int i = 0; i < ports; ++i)
                rig.transport->handleDatagram(node.pollReply(node.port(i)), "127.0.0.9");
        }
        QCOMPARE(rig.transport->nodePorts().value("127.0.0.9").size(), ports);
        node.port(0).bus->add(0x545200000042LL);
        QByteArray tod = node.todData(node.port(0)).first();
        tod[13] = char(portField);
        tod[20] = char(bindIndex);
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        rig.transport->handleDatagram(tod, "127.0.0.9");
        if (expectedBind < 0) {
            QVERIFY(!rig.transport->uidToPort().contains(0x545200000042LL));
            QCOMPARE(fixtures.count(), 0);
            return;
        }
        QCOMPARE(fixtures.count(), 1);
        const ArtNetPortInfo port = rig.transport->uidToPort().value(0x545200000042LL);
        QCOMPARE(int(port.portAddress()), 5);
        QCOMPARE(int(port.bindIndex()), expectedBind == 0 ? 1 : expectedBind);
        QCOMPARE(int(port.port), expectedBind);
        QCOMPARE(int(port.index), expectedIndex);
    }

    // Two nodes list the same UID (two fixtures sharing it, or one fixture wired to both):
    // the fixture stays with the node that listed it first, and its requests go there,
    // while that node still lists it, one cycle's lost table included. Only the node it
    // is with announces it. Both listing it in one poll cycle is said once, naming the
    // other node and its port-address. Once the first node has not listed it for a whole
    // poll cycle, the other node's table takes it over; the row of the fixture first
    // found is said gone first, since what the row was read from is not what is reached.
    void uidListedByTwoNodesStaysWithTheFirst()
    {
        SimArtNetRig rig;
        QVERIFY(rig.start());
        RDM_ARTNET_Communication &transport = *rig.transport;
        const qint64 uid = 0x545200000042LL;
        SimArtNetNode first(QStringLiteral("127.0.0.33"), 1);
        SimArtNetNode second(QStringLiteral("127.0.0.34"), 1);
        second.mac = first.mac + 1; // two nodes, each with a MAC address of its own
        first.addPort(1, 0, 0, 1).add(uid);
        second.addPort(1, 0, 0, 2).add(uid);
        for (SimArtNetNode *node : {&first, &second})
            transport.handleDatagram(node->pollReply(node->port(0)), node->address());
        QSignalSpy fixtures(&transport, &RDM_ARTNET_Communication::emitNewFixture);
        QSignalSpy listedTwice(&transport, &RDM_ARTNET_Communication::emitUidListedTwice);
        QSignalSpy gone(&transport, &RDM_ARTNET_Communication::emitFixturesGone);
        const auto tables = [&transport](SimArtNetNode &node) {
            for (const QByteArray &block : node.todData(node.port(0)))
                transport.handleDatagram(block, node.address());
        };
        const auto reachedAt = [&transport, uid] {
            return transport.uidToIp().value(uid) + QLatin1Char('/')
                   + QString::number(transport.uidToPort().value(uid).portAddress());
        };
        const QString atFirst = QStringLiteral("127.0.0.33/1");

        tables(first);
        tables(second);
        QCOMPARE(reachedAt(), atFirst);
        QVERIFY(transport.sendArtPoll());
        tables(second); // before the first node's table of this cycle
        QCOMPARE(reachedAt(), atFirst);
        tables(first);
        QVERIFY(transport.sendArtPoll());
        tables(second); // the first node's table of this cycle is lost
        QCOMPARE(reachedAt(), atFirst);
        QCOMPARE(fixtures.count(), 2);
        for (const QList<QVariant> &announced : std::as_const(fixtures))
            QCOMPARE(announced.at(0).toString(), first.address());
        QCOMPARE(listedTwice.count(), 1);
        QCOMPARE(listedTwice.first().at(0).toString(), second.address());
        QCOMPARE(listedTwice.first().at(1).toLongLong(), uid);
        QCOMPARE(listedTwice.first().at(2).value<ushort>(), ushort(2));
        QCOMPARE(gone.count(), 0);

        QVERIFY(transport.sendArtPoll());
        QSignalSpy order(&transport, &RDM_ARTNET_Communication::emitNewFixture);
        QObject::connect(&transport, &RDM_ARTNET_Communication::emitFixturesGone, &transport,
                         [&order] { QCOMPARE(order.count(), 0); });
        tables(second); // the first node has not listed it for a whole cycle
        QCOMPARE(reachedAt(), QStringLiteral("127.0.0.34/2"));
        QCOMPARE(fixtures.count(), 3);
        QCOMPARE(fixtures.last().at(0).toString(), second.address());
        QCOMPARE(fixtures.last().at(2).value<ushort>(), ushort(2));
        QCOMPARE(gone.count(), 1);
        QCOMPARE(gone.first().at(0).toString(), first.address());
        QCOMPARE(gone.first().at(1).value<QList<qlonglong>>(), QList<qlonglong>{uid});
        QCOMPARE(listedTwice.count(), 1);
    }

    // Two nodes list one UID in one poll cycle (two fixtures), and the node the row's
    // fixture is reached through switches RDM off on its port: the other fixture is
    // reached from now on, and the row read from the first goes rather than moving to it.
    void uidListedTwiceWhosePortGoes()
    {
        SimArtNetRig rig;
        QVERIFY(rig.start());
        RDM_ARTNET_Communication &transport = *rig.transport;
        const qint64 uid = 0x545200000043LL;
        SimArtNetNode first(QStringLiteral("127.0.0.37"), 1);
        SimArtNetNode second(QStringLiteral("127.0.0.38"), 1);
        second.mac = first.mac + 1;
        first.addPort(1, 0, 0, 1).add(uid);
        second.addPort(1, 0, 0, 2).add(uid);
        for (SimArtNetNode *node : {&first, &second}) {
            transport.handleDatagram(node->pollReply(node->port(0)), node->address());
            for (const QByteArray &block : node->todData(node->port(0)))
                transport.handleDatagram(block, node->address());
        }
        QCOMPARE(transport.uidToIp().value(uid), first.address());
        QSignalSpy gone(&transport, &RDM_ARTNET_Communication::emitFixturesGone);
        QSignalSpy moved(&transport, &RDM_ARTNET_Communication::emitFixturesMoved);
        QSignalSpy fixtures(&transport, &RDM_ARTNET_Communication::emitNewFixture);
        first.port(0).rdmOff = true;
        transport.handleDatagram(first.pollReply(first.port(0)), first.address());
        QCOMPARE(transport.uidToIp().value(uid), second.address());
        QCOMPARE(moved.count(), 0);
        QCOMPARE(gone.count(), 1);
        QCOMPARE(gone.first().at(0).toString(), first.address());
        QCOMPARE(gone.first().at(1).value<QList<qlonglong>>(), QList<qlonglong>{uid});
        QCOMPARE(fixtures.count(), 1);
        QCOMPARE(fixtures.first().at(0).toString(), second.address());
        // The first row's removal coming back leaves the fixture now reached alone.
        transport.onRemovedFixtureFromList(uid);
        QCOMPARE(transport.uidToIp().value(uid), second.address());
    }

    // A node answers from two addresses (two network ports, or a link-local address
    // beside its leased one): one MAC address, the same ports, the same fixtures, and its
    // replies come in any order, one address's table before the other's poll reply. Its
    // fixtures stay at the address they were found at while that address answers polls,
    // whichever address's replies come first in a cycle; once it has been silent for a
    // whole poll cycle they move, with their node, to the other address, and stay there.
    void nodeAnsweringFromTwoAddressesKeepsItsFixturesAtOne()
    {
        SimArtNetRig rig;
        QVERIFY(rig.start());
        RDM_ARTNET_Communication &transport = *rig.transport;
        SimArtNetNode first(QStringLiteral("127.0.0.35"), 1);
        first.become(SimArtNetNode::Personality::ArtNet4);
        first.port(1).bus->addFixtures(2, 0x5452, 0x600);
        SimArtNetNode second(QStringLiteral("127.0.0.36"), 1);
        second.becomeSecondInterfaceOf(first);
        const QList<qint64> uids = first.port(1).bus->uids();
        QSignalSpy moved(&transport, &RDM_ARTNET_Communication::emitFixturesMoved);
        // One node at two addresses lists its fixtures at both: no second fixture.
        QSignalSpy listedTwice(&transport, &RDM_ARTNET_Communication::emitUidListedTwice);
        QSignalSpy gone(&transport, &RDM_ARTNET_Communication::emitFixturesGone);
        // "P1": the first address's poll replies, "T2": the second one's tables.
        const auto cycle = [&](const QStringList &answers) {
            if (!transport.sendArtPoll())
                return false;
            for (const QString &answer : answers) {
                SimArtNetNode &node = answer.at(1) == QLatin1Char('1') ? first : second;
                for (int i = 0; i < node.portCount(); ++i) {
                    if (answer.at(0) == QLatin1Char('P')) {
                        transport.handleDatagram(node.pollReply(node.port(i)), node.address());
                        continue;
                    }
                    for (const QByteArray &block : node.todData(node.port(i)))
                        transport.handleDatagram(block, node.address());
                }
            }
            return true;
        };
        const auto reachedAt = [&transport, &uids](const QString &ip) {
            for (qint64 uid : uids)
                if (transport.uidToIp().value(uid) != ip || transport.uidToPort().value(uid).portAddress() != 1)
                    return false;
            return true;
        };

        QVERIFY(cycle({"P1", "T1", "P2", "T2"}));
        QVERIFY(reachedAt(first.address()));
        for (int round = 0; round < 3; ++round) {
            QVERIFY(cycle({"P2", "T2", "P1", "T1"}));
            QVERIFY(reachedAt(first.address()));
            QVERIFY(cycle({"P1", "T1", "P2", "T2"}));
            QVERIFY(reachedAt(first.address()));
        }
        QCOMPARE(moved.size(), 0);

        // The first address falls silent (its interface unplugged).
        QVERIFY(cycle({"P2", "T2"}));
        QVERIFY(reachedAt(first.address()));
        QVERIFY(cycle({"P2", "T2"}));
        QVERIFY(reachedAt(second.address()));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().at(0).toString(), first.address());
        QCOMPARE(moved.first().at(1).toString(), second.address());
        // It answers again: the fixtures stay where they are now.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(cycle({"P1", "T1", "P2", "T2"}));
            QVERIFY(cycle({"P2", "T2", "P1", "T1"}));
            QVERIFY(reachedAt(second.address()));
        }
        QCOMPARE(moved.size(), 1);
        QCOMPARE(listedTwice.size(), 0);
        QCOMPARE(gone.size(), 0);
    }

    // Two separate nodes left at one maker-default MAC address, with their own fixtures
    // at the same port-address: each fixture stays reached through its own node, its
    // requests sent there, whatever order the two answer in within a cycle, also while
    // one of them restarts (silent for whole poll cycles, then a table before its poll
    // reply). Neither node's fixtures move to the other, go, or are told as listed twice.
    void nodesSharingAMacAddressKeepTheirOwnFixtures()
    {
        SimArtNetRig rig;
        SimArtNetNode &first = rig.addNode(44, 2, 0, 0x5452, 0x440);
        SimArtNetNode &second = rig.addNode(45, 2, 0, 0x5452, 0x450);
        second.mac = first.mac;
        for (SimArtNetNode *node : {&first, &second})
            installEcho(*node->port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(4));
        RDM_ARTNET_Communication &transport = *rig.transport;
        QSignalSpy moved(&transport, &RDM_ARTNET_Communication::emitFixturesMoved);
        QSignalSpy gone(&transport, &RDM_ARTNET_Communication::emitFixturesGone);
        QSignalSpy listedTwice(&transport, &RDM_ARTNET_Communication::emitUidListedTwice);
        const auto reachedRight = [&] {
            for (SimArtNetNode *node : {&first, &second})
                for (qint64 uid : node->port(0).bus->uids())
                    if (transport.uidToIp().value(uid) != node->address())
                        return false;
            return true;
        };
        QVERIFY(reachedRight());
        // "P1": the first node's poll reply, "T2": the second one's table.
        const auto cycle = [&](const QStringList &answers) {
            if (!transport.sendArtPoll())
                return false;
            for (const QString &answer : answers) {
                SimArtNetNode &node = answer.at(1) == QLatin1Char('1') ? first : second;
                if (answer.at(0) == QLatin1Char('P'))
                    transport.handleDatagram(node.pollReply(node.port(0)), node.address());
                else
                    for (const QByteArray &block : node.todData(node.port(0)))
                        transport.handleDatagram(block, node.address());
            }
            return true;
        };
        for (const QStringList &answers : {QStringList{"P1", "T1", "P2", "T2"}, QStringList{"T2", "P1", "T1", "P2"},
                                           QStringList{"P2"}, QStringList{"P2", "T2"}, QStringList{"P2", "T2"},
                                           QStringList{"T1", "P2", "T2", "P1"}, QStringList{"P1", "T1", "P2", "T2"}}) {
            QVERIFY(cycle(answers));
            QVERIFY2(reachedRight(), qPrintable(answers.join(QLatin1Char(' '))));
        }
        QTest::qWait(3 * SimArtNetRig::fastTimings().moveAnswerWaitMs);
        QVERIFY(reachedRight());
        QCOMPARE(moved.size(), 0);
        QCOMPARE(gone.size(), 0);
        QCOMPARE(listedTwice.size(), 0);
        for (SimArtNetNode *node : {&first, &second})
            for (qint64 uid : node->port(0).bus->uids()) {
                RDM_Packet packet = echoRequest(uid);
                QCOMPARE(exchange(transport, packet), 0);
                QCOMPARE(packet.source(), uid);
            }
    }

    // A few seconds of garbled tables from a node's address leave no phantom UID.
    void garbledTablesAddNoUid()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(24, 2);
        node.port(0).silentUids = {0x545200000901LL};
        QVERIFY(rig.start());
        QVERIFY(rig.discover(3));
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        for (int burst = 1; burst <= 20; ++burst) {
            // Bursts small enough for the socket's receive buffer.
            QCOMPARE(node.sendGarbledTodData(QStringLiteral("127.0.0.1"), 50, quint32(burst)), 50);
            // Datagrams are handled in arrival order: once this one is, so are the others.
            QVERIFY(node.sendRaw(node.pollReply(node.port(0)), QStringLiteral("127.0.0.1")));
            QTRY_COMPARE_WITH_TIMEOUT(polls.count(), burst, 30000);
        }
        QCOMPARE(rig.transport->uidToIp().keys(),
                 (QList<qint64>{0x545200000001LL, 0x545200000002LL, 0x545200000901LL}));
    }

    // A poll reply files only the ports it describes, each under its port-address, and
    // only when its fields are sane: random reply bodies from the node's own address,
    // each with a Sub-Net or a Net out of range, leave its real ports as they were. Any
    // random body is read as at most the four ports its arrays hold. However many
    // replies a node sends in one poll cycle, it is asked for its tables once, for every
    // port it reported.
    void pollRepliesFileOnlyTheirOwnPorts()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(25, SimArtNetNode::Personality::ArtNet4);
        QVERIFY(rig.start());
        const QString from = node.address();
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        for (int i = 0; i < node.portCount(); ++i)
            rig.transport->handleDatagram(node.pollReply(node.port(i)), from);
        const QList<ArtNetPortInfo> real{ArtNetPortInfo{1, 0, 0, 0, 0}, ArtNetPortInfo{2, 0, 0, 1, 0}};
        QCOMPARE(rig.transport->nodePorts().value(from).values(), real);

        QRandomGenerator random(53);
        const QByteArray header = node.pollReply(node.port(0)).left(10);
        for (int i = 0; i < 3000; ++i) {
            QByteArray body(random.bounded(202, 400), Qt::Uninitialized);
            for (char &c : body)
                c = char(random.bounded(256));
            const std::optional<ArtNetPackets::PollReply> any = ArtNetPackets::pollReply(header + body);
            QVERIFY(any);
            QVERIFY(any->ports.size() + any->rdmOff.size() <= 4);
            // Byte 19 is the SubSwitch; byte 18 the Net where Status2 (byte 212) says so.
            if (i % 2 == 0 || body.size() <= 202) {
                body[9] = char(random.bounded(16, 256));
            } else {
                body[8] = char(random.bounded(128, 256));
                body[202] = char(body[202] | 0x08);
            }
            rig.transport->handleDatagram(header + body, from);
        }
        QCOMPARE(rig.transport->nodePorts().value(from).values(), real);
        QCOMPARE(polls.count(), node.portCount());

        // On the wire: a poll, then the node's replies and a flood of copies and garbage.
        node.clearReceived();
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_COMPARE(polls.count(), 2 * node.portCount());
        for (int i = 0; i < 100; ++i) {
            QVERIFY(node.sendRaw(node.pollReply(node.port(i % 2)), QStringLiteral("127.0.0.1")));
            RDM_Packet scratch;
            rig.transport->sendArtTodRequest(scratch, from, 1);
        }
        QTRY_COMPARE(polls.count(), 2 * node.portCount() + 100);
        QTRY_COMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 1);
        QTest::qWait(4 * SimArtNetRig::fastTimings().todGatherMs); // no second request follows
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 1);
        const QByteArray request = [&node] {
            for (const auto &r : node.received())
                if (r.opCode == RDM_ARTNET_Communication::kOpTodRequest)
                    return r.data;
            return QByteArray();
        }();
        QCOMPARE(request, RDM_ARTNET_Communication::artTodRequest(ArtNetPortInfo{}).left(23) + QByteArray("\x02\x00\x01", 3));
        // The next cycle asks again.
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_COMPARE(polls.count(), 2 * node.portCount() + 102);
        RDM_Packet scratch;
        rig.transport->sendArtTodRequest(scratch, from, 2);
        QTRY_COMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 2);
    }

    // Well-formed tables of devices with random port-addresses and UIDs from a node's own
    // address add no UID: only a table for a port the node reported is taken.
    void wellFormedRandomTablesAddNoUid()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(26, SimArtNetNode::Personality::ArtNet3, 2);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        const QList<qint64> real = rig.transport->uidToIp().keys();
        const QMap<int, ArtNetPortInfo> ports = rig.transport->nodePorts().value(node.address());
        QRandomGenerator random(50);
        const QByteArray header = node.todData(node.port(0)).first().left(12);
        for (int i = 0; i < 2000; ++i) {
            const int count = random.bounded(1, 201);
            QByteArray body(16 + 6 * count, Qt::Uninitialized);
            for (char &c : body)
                c = char(random.bounded(256));
            body[12] = 0;            // UidTotal: the count
            body[13] = char(count);
            body[14] = 0;            // block 0
            body[15] = char(count);
            rig.transport->handleDatagram(header + body, node.address());
        }
        QCOMPARE(rig.transport->uidToIp().keys(), real);
        QCOMPARE(rig.transport->nodePorts().value(node.address()), ports);
    }

    // Requests to several fixtures share one wait: every one reaches the node while the
    // batch is still waiting, each answering fixture's reply lands in its own packet,
    // the silent UIDs (the node's dead entries) fail, and the link serves other
    // exchanges meanwhile.
    void batchSharesOneWait()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.firstWaitMs = 1500;
        timings.secondWaitMs = 1500;
        SimArtNetRig rig(timings);
        SimArtNetNode &node = rig.addNode(47, 3);
        const QList<qint64> silent{0x545200000A01LL, 0x545200000A02LL, 0x545200000A03LL, 0x545200000A04LL};
        node.port(0).silentUids = silent;
        QVERIFY(rig.start());
        QVERIFY(rig.discover(7));
        const qint64 outside = 0x545200000003LL; // not in the batch
        const QList<qint64> order{silent[0], silent[1], 0x545200000001LL, silent[2], silent[3], 0x545200000002LL};
        QList<RDM_Packet> packets;
        for (qint64 uid : order)
            packets.append(echoRequest(uid));
        std::atomic<bool> done{false};
        int arrivedWhileWaiting = 0;
        connect(&node, &SimArtNetNode::datagramReceived, this, [&](quint16 opCode) {
            if (opCode == RDM_ARTNET_Communication::kOpRdm && !done.load())
                ++arrivedWhileWaiting;
        });
        node.clearReceived();
        QList<int> results;
        std::thread worker([&] {
            results = rig.transport->send_And_Receive_RDM_Messages(packets);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(node.receivedCount(RDM_ARTNET_Communication::kOpRdm) == order.size(), 30000);
        // While the batch waits out its silent entries the link is free: an exchange to
        // another fixture, and one to a fixture of the batch that has answered, end before
        // the batch; one to a fixture the batch still waits for goes out only once the
        // batch's wait is over. None takes a reply of the batch.
        auto deviceInfo = [](qint64 uid) {
            RDM_Packet p;
            p.prepare(uid, RDM_Packet::GET_COMMAND, RDM_Packet::swapPid(0x0060), 0, nullptr, 0);
            return p;
        };
        RDM_Packet toOutside = deviceInfo(outside);
        RDM_Packet toAnswered = deviceInfo(0x545200000001LL);
        RDM_Packet toSilent = deviceInfo(silent[3]);
        std::atomic<int> outsideResult{99}, answeredResult{99}, silentResult{99};
        std::atomic<bool> outsideBeforeBatch{false}, answeredBeforeBatch{false}, silentAfterBatch{false},
            otherDone{false};
        std::thread other([&] {
            outsideResult = rig.transport->send_And_Receive_RDM_Message(toOutside);
            outsideBeforeBatch = !done.load();
            answeredResult = rig.transport->send_And_Receive_RDM_Message(toAnswered);
            answeredBeforeBatch = !done.load();
            silentResult = rig.transport->send_And_Receive_RDM_Message(toSilent);
            silentAfterBatch = done.load();
            otherDone = true;
        });
        Joiner joiner{{&worker, &other}};
        QTRY_VERIFY_WITH_TIMEOUT(done.load() && otherDone.load(), 30000);
        worker.join();
        other.join();
        QCOMPARE(outsideResult.load(), int(RDM_Packet::ResultSuccess));
        QVERIFY(outsideBeforeBatch.load());
        QCOMPARE(toOutside.source(), outside);
        QCOMPARE(answeredResult.load(), int(RDM_Packet::ResultSuccess));
        QVERIFY(answeredBeforeBatch.load());
        QCOMPARE(toAnswered.source(), 0x545200000001LL);
        QCOMPARE(toAnswered.heldPid(), RDM_Packet::swapPid(0x0060));
        QCOMPARE(silentResult.load(), int(RDM_Packet::ResultFailed));
        QVERIFY(silentAfterBatch.load());
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpRdm), int(order.size()) + 3);
        QCOMPARE(results.size(), order.size());
        for (int i = 0; i < order.size(); ++i) {
            if (silent.contains(order[i])) {
                QCOMPARE(results[i], int(RDM_Packet::ResultFailed));
                QCOMPARE(bytesOf(packets[i]), QByteArray(RDM_Packet::kSize, '\0'));
            } else {
                QCOMPARE(results[i], int(RDM_Packet::ResultSuccess));
                QCOMPARE(packets[i].source(), order[i]);
                QCOMPARE(packets[i].heldPid(), kHeldEchoPid);
                QCOMPARE(int(packets[i].commandClass()), int(RDM_Packet::GET_COMMAND_RESPONSE));
            }
        }
        // The batch's, the outside one and the answered fixture's; the silent fixture's
        // goes out as the batch's wait ends.
        QVERIFY2(arrivedWhileWaiting >= int(order.size()) + 2 && arrivedWhileWaiting <= int(order.size()) + 3,
                 qPrintable(QString::number(arrivedWhileWaiting)));
        QCOMPARE(rig.transport->storedReplyCount(), 0);
    }

    // Taken apart, a batch hands over each answer as it comes, long before its wait for
    // the silent entries is over; a reply that arrives while its caller does something
    // else (here an exchange of the same PID to another fixture) is kept for the batch.
    void batchHandsOverEachAnswerAsItArrives()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.firstWaitMs = 60000; // the silent entries' wait never ends in this test
        timings.secondWaitMs = 60000;
        SimArtNetRig rig(timings);
        SimArtNetNode &node = rig.addNode(48, 3);
        const qint64 silentUid = 0x545200000A01LL;
        node.port(0).silentUids = {silentUid};
        QVERIFY(rig.start());
        QVERIFY(rig.discover(4));
        const QList<qint64> order{silentUid, 0x545200000001LL, 0x545200000002LL};
        QList<RDM_Packet> packets;
        for (qint64 uid : order)
            packets.append(echoRequest(uid));
        std::atomic<bool> finished{false};
        quint64 batch = 0;
        QList<RDM_Communication::BatchReply> replies;
        bool overSeen = false;
        int outsideResult = 99;
        RDM_Packet toOutside = echoRequest(0x545200000003LL);
        std::thread worker([&] {
            batch = rig.transport->beginExchanges(packets);
            // Same PID as the batch: its reply must not be confused with the batch's.
            outsideResult = rig.transport->send_And_Receive_RDM_Message(toOutside);
            QDeadlineTimer deadline(30000);
            while (replies.size() < 2 && !deadline.hasExpired()) {
                bool over = false;
                replies += rig.transport->takeReplies(batch, 1000, over);
                overSeen = overSeen || over;
            }
            rig.transport->endExchanges(batch);
            finished = true;
        });
        Joiner joiner{{&worker}};
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 30000);
        worker.join();
        QVERIFY(batch != 0);
        QCOMPARE(outsideResult, int(RDM_Packet::ResultSuccess));
        QCOMPARE(toOutside.source(), 0x545200000003LL);
        QVERIFY(!overSeen); // the silent entry still waited
        QCOMPARE(replies.size(), 2);
        std::sort(replies.begin(), replies.end(),
                  [](const RDM_Communication::BatchReply &a, const RDM_Communication::BatchReply &b) { return a.index < b.index; });
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(replies.at(i).index, i + 1);
            QCOMPARE(replies.at(i).result, int(RDM_Packet::ResultSuccess));
            QCOMPARE(replies.at(i).reply.source(), order.at(i + 1));
            QCOMPARE(replies.at(i).reply.heldPid(), kHeldEchoPid);
        }
        // Ended, the batch is gone and left nothing in the store.
        QCOMPARE(rig.transport->storedReplyCount(), 0);
        bool over = false;
        QVERIFY(rig.transport->takeReplies(batch, 0, over).isEmpty());
        QVERIFY(over);
    }

    // Bind indexes and OEM codes from 0x80 and 0x8000 on stay what they are.
    void highBindIndexAndOem()
    {
        SimArtNetRig rig;
        QVERIFY(rig.start());
        SimArtNetNode node(QStringLiteral("127.0.0.9"), 1);
        node.oem = 0x8001;
        SimArtNetNode::Port port{200, 0x05, 0x0A, 0x0B, std::make_shared<SimRdmBus>(), {}};
        port.bus->add(0x545200000042LL);
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        rig.transport->handleDatagram(node.pollReply(port), "127.0.0.9");
        rig.transport->handleDatagram(node.todData(port).first(), "127.0.0.9");
        QCOMPARE(polls.count(), 1);
        QCOMPARE(polls.first().at(3).value<quint8>(), quint8(200));
        QCOMPARE(polls.first().at(4).value<quint16>(), quint16(0x8001));
        QCOMPARE(polls.first().at(2).toLongLong(), node.mac);
        QCOMPARE(rig.transport->uidToPort().value(0x545200000042LL), (ArtNetPortInfo{200, 0x05, 0x0A, 0x0B}));
        QCOMPARE(fixtures.first().at(2).value<ushort>(), ushort(0x05AB));
    }

    // Datagrams reach us also as broadcasts; one addressed to another host is not ours.
    void broadcastsAreReceived()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(21, 3);
        node.broadcastReplies = true;
        QVERIFY(rig.start());
        QVERIFY(rig.discover(3));
        QCOMPARE(rig.transport->uidToIp().value(0x545200000002LL), QString("127.0.0.21"));
        for (const auto &r : node.received()) {
            if (r.opCode == RDM_ARTNET_Communication::kOpPoll)
                QCOMPARE(r.destination, QString("127.255.255.255"));
        }

        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QVERIFY(node.sendRaw(node.pollReply(node.port(0)), "127.0.0.77"));
        QVERIFY(node.sendRaw(node.pollReply(node.port(0)), "127.0.0.1"));
        QTRY_COMPARE(polls.count(), 1);
        QTest::qWait(50);
        QCOMPARE(polls.count(), 1);
    }

    // A write that runs while a datagram waits unread (a queued write handled in the
    // same turn of the event loop as the socket's read notification, as happens on a
    // loaded machine) must not leave the socket deaf: every later datagram is taken in.
    void writeWhileADatagramWaitsKeepsReceiving()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(23, 1);
        QVERIFY(rig.start());
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        RDM_ARTNET_Communication *transport = rig.transport.get();
        for (int round = 1; round <= 20; ++round) {
            QMetaObject::invokeMethod(
                transport,
                [transport] { transport->writeDatagramData(QStringLiteral("127.0.0.23"), QByteArray("not Art-Net")); },
                Qt::QueuedConnection);
            QVERIFY(node.sendRaw(node.pollReply(node.port(0)), QStringLiteral("127.0.0.1")));
            QCoreApplication::processEvents();
            QTRY_COMPARE_WITH_TIMEOUT(polls.count(), round, 5000);
        }
    }

    // A port the node marks with RDM disabled (GoodOutputB, in replies long enough to
    // carry it) is not filed, and one filed before goes: its stale table adds no UID.
    void rdmOffPortsAreNotFiled_data()
    {
        QTest::addColumn<int>("replyBytes");
        QTest::addColumn<bool>("rdmOff");
        QTest::addColumn<bool>("filed");
        QTest::newRow("RDM on") << 239 << false << true;
        QTest::newRow("RDM off") << 239 << true << false;
        QTest::newRow("RDM off, reply ends after GoodOutputB") << 217 << true << false;
        QTest::newRow("reply ends inside GoodOutputB: says nothing") << 216 << true << true;
        QTest::newRow("reply without GoodOutputB") << 212 << true << true;
    }
    void rdmOffPortsAreNotFiled()
    {
        QFETCH(int, replyBytes);
        QFETCH(bool, rdmOff);
        QFETCH(bool, filed);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        const QString from = QStringLiteral("127.0.0.9");
        SimArtNetNode node(from, 1);
        SimArtNetNode::Port port{1, 0, 2, 3, std::make_shared<SimRdmBus>(), {}};
        SimArtNetNode::Port other{1, 0, 2, 4, std::make_shared<SimRdmBus>(), {}, 1};
        port.bus->addFixtures(2);
        other.bus->addFixtures(1, 0x5452, 9);
        rig.transport->handleDatagram(node.pollReply(QList<SimArtNetNode::Port>{port, other}), from);
        QCOMPARE(rig.transport->nodePorts().value(from).size(), 2);

        port.rdmOff = rdmOff;
        rig.transport->handleDatagram(node.pollReply(QList<SimArtNetNode::Port>{port, other}).left(replyBytes), from);
        const QList<ArtNetPortInfo> ports = rig.transport->nodePorts().value(from).values();
        const ArtNetPortInfo asFiled{1, 0, 2, 3, 0};
        QCOMPARE(ports.contains(asFiled), filed);
        QVERIFY(ports.contains((ArtNetPortInfo{1, 0, 2, 4, 1})));

        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        rig.transport->handleDatagram(node.todData(port).first(), from);
        rig.transport->handleDatagram(node.todData(other).first(), from);
        QCOMPARE(fixtures.count(), filed ? 3 : 1);
        QCOMPARE(rig.transport->uidToIp().contains(0x545200000001LL), filed);
    }

    // A fixture's removal drops its node's port records until the node's next ArtPollReply.
    // A table the node sends meanwhile for a port it reported (unasked, after a flush or a
    // restart) is still the node's and is taken; a table from anyone else, for a port-address
    // the node never reported, or from a node silent for the stale count of poll cycles is not.
    void tableAfterAFixtureRemoval_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<int>("universe");
        QTest::addColumn<int>("silentCycles");
        // What the node's ArtPollReply says between the removal and the table.
        QTest::addColumn<int>("thenReports");
        QTest::addColumn<bool>("taken");
        enum { Nothing, NoPort, PortRdmOff, ThePort };
        QTest::newRow("the node, a port it reported") << "127.0.0.9" << 3 << 0 << int(Nothing) << true;
        QTest::newRow("the node, a cycle later") << "127.0.0.9" << 3 << 1 << int(Nothing) << true;
        QTest::newRow("the node, a port-address it never reported") << "127.0.0.9" << 4 << 0 << int(Nothing) << false;
        QTest::newRow("the node, silent for the stale count")
            << "127.0.0.9" << 3 << int(RDM_ARTNET_Communication::kStaleCycles) << int(Nothing) << false;
        QTest::newRow("a peer that answered no poll") << "127.0.0.10" << 3 << 0 << int(Nothing) << false;
        QTest::newRow("a peer outside the adapter's subnet") << "10.0.0.9" << 3 << 0 << int(Nothing) << false;
        QTest::newRow("the node, after it reported no port") << "127.0.0.9" << 3 << 0 << int(NoPort) << false;
        QTest::newRow("the node, a cycle after it reported no port") << "127.0.0.9" << 3 << 1 << int(NoPort) << false;
        QTest::newRow("the node, after it reported the port RDM-off") << "127.0.0.9" << 3 << 0 << int(PortRdmOff) << false;
        QTest::newRow("the node, after it reported the port again") << "127.0.0.9" << 3 << 0 << int(ThePort) << true;
    }
    void tableAfterAFixtureRemoval()
    {
        QFETCH(QString, sender);
        QFETCH(int, universe);
        QFETCH(int, silentCycles);
        QFETCH(int, thenReports);
        QFETCH(bool, taken);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        const QString from = QStringLiteral("127.0.0.9");
        SimArtNetNode node(from, 1);
        SimArtNetNode::Port port{1, 0, 0, 3, std::make_shared<SimRdmBus>(), {}};
        port.bus->addFixtures(2, 0x5452, 0x20);
        rig.transport->handleDatagram(node.pollReply(port), from);
        rig.transport->handleDatagram(node.todData(port).first(), from);
        const QList<qint64> uids = port.bus->uids();
        QCOMPARE(rig.transport->uidToIp().keys(), uids);
        rig.transport->onRemovedFixtureFromList(uids.first());
        QVERIFY(!rig.transport->nodePorts().contains(from));
        if (thenReports == 1) {
            // A reply without the port in the cycle that reported it may be another page of
            // the node: this one comes after the node's replies left the port out of a
            // whole poll cycle.
            QVERIFY(rig.transport->sendArtPoll());
            QVERIFY(rig.transport->sendArtPoll());
            rig.transport->handleDatagram(node.pollReply(QList<SimArtNetNode::Port>{}), from);
        } else if (thenReports >= 2) {
            SimArtNetNode::Port reported = port;
            reported.rdmOff = thenReports == 2;
            rig.transport->handleDatagram(node.pollReply(reported), from);
        }
        for (int cycle = 0; cycle < silentCycles; ++cycle)
            QVERIFY(rig.transport->sendArtPoll());

        SimArtNetNode::Port listed{1, 0, 0, uint8_t(universe), std::make_shared<SimRdmBus>(), {}};
        listed.bus->addFixtures(1, 0x5452, 0x20);
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        rig.transport->handleDatagram(SimArtNetNode(sender, 1).todData(listed).first(), sender);
        QCOMPARE(fixtures.count(), taken ? 1 : 0);
        QCOMPARE(rig.transport->uidToIp().value(uids.first()), taken ? sender : QString());
        QVERIFY(rig.transport->uidToPort().value(uids.first()) == (taken ? ArtNetPortInfo{1, 0, 0, 3, 0} : ArtNetPortInfo{}));
        // The port taken back is the node's again: a flush reaches it.
        QCOMPARE(rig.transport->nodePorts().value(from).contains(ArtNetPortInfo{1, 0, 0, 3, 0}.key()), taken);
    }

    // A node whose reply now describes no output port (NumPorts 0), and whose replies
    // have left its port out of a whole poll cycle, has none at that bind index (0 and 1
    // alike: the root device): its ports there go, no table
    // request goes to them and no table from them is taken. Its ports at other bind
    // indexes stay. A peer never heard from with no output port (a controller, an input
    // node) is no node of this link.
    void replyWithoutOutputPort_data()
    {
        QTest::addColumn<bool>("knownBefore");
        QTest::addColumn<int>("replyBindIndex");
        QTest::addColumn<bool>("portKept");
        QTest::newRow("known node, NumPorts 0 at its bind index") << true << 1 << false;
        QTest::newRow("known node, NumPorts 0 at bind index 0") << true << 0 << false;
        QTest::newRow("known node, NumPorts 0 at another bind index") << true << 2 << true;
        QTest::newRow("peer never heard, NumPorts 0") << false << 1 << false;
    }
    void replyWithoutOutputPort()
    {
        QFETCH(bool, knownBefore);
        QFETCH(int, replyBindIndex);
        QFETCH(bool, portKept);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        const QString from = QStringLiteral("127.0.0.9");
        SimArtNetNode node(from, 1);
        SimArtNetNode::Port port{1, 0, 0, 3, std::make_shared<SimRdmBus>(), {}};
        port.bus->addFixtures(2, 0x5452, 0x20);
        if (knownBefore) {
            rig.transport->handleDatagram(node.pollReply(port), from);
            // The node's replies have left the port out of a whole poll cycle since.
            QVERIFY(rig.transport->sendArtPoll());
            QVERIFY(rig.transport->sendArtPoll());
        }

        QByteArray none = node.pollReply(port);
        none[211] = char(replyBindIndex);
        none[173] = char(0);
        QSignalSpy polled(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        rig.transport->handleDatagram(none, from);
        QCOMPARE(polled.count(), 0);
        QCOMPARE(rig.transport->nodePorts().value(from).contains(ArtNetPortInfo{1, 0, 0, 3, 0}.key()), portKept);
        QCOMPARE(rig.transport->nodePorts().contains(from), knownBefore);

        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        rig.transport->handleDatagram(node.todData(port).first(), from);
        QCOMPARE(fixtures.count(), portKept ? 2 : 0);
        QCOMPARE(rig.transport->uidToIp().isEmpty(), !portKept);
    }

    // A node with more ports than one ArtPollReply describes, of the kind that numbers no
    // bind index (BindIndex 0 in every reply), answers each poll with several replies:
    // here one that describes its inputs only, beside the one that describes its output.
    // The reply without an output is another page of the same node, not the output gone:
    // whichever page comes first, and with one output page lost on the way (in the node's
    // second poll too, before both pages of one poll were ever read, or followed by a poll
    // whose pages arrive the other way round), the output's fixtures stay filed poll after
    // poll. A node whose only reply there describes no output any more has lost it: its
    // fixtures go once it has left the output out of a whole poll cycle.
    void pagesWithoutAnOutput_data()
    {
        QTest::addColumn<bool>("inputPageFirst");
        QTest::addColumn<int>("outputPageLostInCycle"); // -1: none lost
        QTest::addColumn<bool>("outputPageSent");       // the output page still comes with each poll
        QTest::addColumn<int>("swappedInCycle");        // the poll whose pages arrive swapped; -1: none
        QTest::newRow("input page first") << true << -1 << true << -1;
        QTest::newRow("input page last") << false << -1 << true << -1;
        QTest::newRow("input page first, one output page lost") << true << 4 << true << -1;
        QTest::newRow("input page last, one output page lost") << false << 4 << true << -1;
        QTest::newRow("input page first, the second poll's output page lost") << true << 2 << true << -1;
        QTest::newRow("input page last, the second poll's output page lost") << false << 2 << true << -1;
        QTest::newRow("input page last, one output page lost, the next poll's pages swapped")
            << false << 4 << true << 5;
        QTest::newRow("only the input page any more") << true << -1 << false << -1;
    }
    void pagesWithoutAnOutput()
    {
        QFETCH(bool, inputPageFirst);
        QFETCH(int, outputPageLostInCycle);
        QFETCH(bool, outputPageSent);
        QFETCH(int, swappedInCycle);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        const QString from = QStringLiteral("127.0.0.9");
        SimArtNetNode node(from, 1);
        node.artNet3 = true;
        SimArtNetNode::Port output{1, 0, 0, 3, std::make_shared<SimRdmBus>(), {}, 0};
        output.bus->addFixtures(2, 0x5452, 0x40);
        SimArtNetNode::Port input{1, 0, 0, 7, std::make_shared<SimRdmBus>(), {}, 0};
        input.outputGone = true;
        QList<qint64> uids = output.bus->uids();
        std::sort(uids.begin(), uids.end());
        const auto poll = [&](bool withOutput, bool swapped) {
            rig.transport->sendArtPoll();
            const bool inputFirst = inputPageFirst != swapped;
            if (inputFirst)
                rig.transport->handleDatagram(node.pollReply(input), from);
            if (withOutput)
                rig.transport->handleDatagram(node.pollReply(output), from);
            if (!inputFirst)
                rig.transport->handleDatagram(node.pollReply(input), from);
        };
        poll(true, false);
        for (const QByteArray &block : node.todData(output))
            rig.transport->handleDatagram(block, from);
        QCOMPARE(rig.transport->uidToIp().keys(), uids);

        QSignalSpy gone(rig.transport.get(), &RDM_ARTNET_Communication::emitFixturesGone);
        for (int cycle = 2; cycle <= 6; ++cycle)
            poll(outputPageSent && cycle != outputPageLostInCycle, cycle == swappedInCycle);
        const int outputKey = ArtNetPortInfo{0, 0, 0, 3, 0}.key();
        if (outputPageSent) {
            QCOMPARE(gone.count(), 0);
            QCOMPARE(rig.transport->uidToIp().keys(), uids);
            QVERIFY(rig.transport->nodePorts().value(from).contains(outputKey));
        } else {
            QCOMPARE(gone.count(), 1);
            QList<qlonglong> goneUids = gone.first().at(1).value<QList<qlonglong>>();
            std::sort(goneUids.begin(), goneUids.end());
            QCOMPARE(goneUids, uids);
            QVERIFY(rig.transport->uidToIp().isEmpty());
            QVERIFY(!rig.transport->nodePorts().value(from).contains(outputKey));
        }
    }

    // The same over the wire, with the simulated node that sends its input page first in
    // answer to every poll: the output page of its second poll lost, its fixtures stay
    // filed through the polls that follow.
    void pagedNodeLosesTheOutputPageOfItsSecondPoll()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(33, SimArtNetNode::Personality::PagedReplies, 2);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        const QMap<qint64, QString> found = rig.transport->uidToIp();
        node.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpPollReply, 0, 0, 0, 1, 1});
        QSignalSpy polled(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QSignalSpy gone(rig.transport.get(), &RDM_ARTNET_Communication::emitFixturesGone);
        for (int cycle = 2, outputPages = 0; cycle <= 6; ++cycle) {
            QVERIFY(rig.transport->sendArtPoll());
            // The node's pages arrive in order: the output page read says its input page
            // (and every page before) was read too.
            if (cycle != 2) {
                ++outputPages;
                QTRY_COMPARE(int(polled.count()), outputPages);
            }
        }
        QCOMPARE(gone.count(), 0);
        QCOMPARE(rig.transport->uidToIp(), found);
    }

    // A UID two ports of one node list (a stale table on one, a node listing it twice)
    // stays with the port it was first found on while that port is still the node's at
    // the same port-address: it would otherwise be reached through whichever table came
    // last, a different port from pass to pass. Once the node no longer has that port
    // there (moved, RDM switched off), the other port's table takes it at once.
    void uidListedByTwoPortsOfOneNode_data()
    {
        QTest::addColumn<int>("firstPortNow"); // the first port's universe now; -1: RDM off
        QTest::addColumn<int>("reachedAt");    // the universe the UID is reached at after
        QTest::addColumn<bool>("listedTwice"); // both ports list it in one poll cycle
        QTest::newRow("both ports still the node's") << 3 << 3 << true;
        QTest::newRow("the first port moved to another universe") << 5 << 4 << false;
        QTest::newRow("RDM switched off on the first port") << -1 << 4 << false;
    }
    void uidListedByTwoPortsOfOneNode()
    {
        QFETCH(int, firstPortNow);
        QFETCH(int, reachedAt);
        QFETCH(bool, listedTwice);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        const QString from = QStringLiteral("127.0.0.9");
        SimArtNetNode node(from, 1);
        const qint64 uid = 0x545200000031LL;
        SimArtNetNode::Port first{1, 0, 0, 3, std::make_shared<SimRdmBus>(), {uid}, 0};
        SimArtNetNode::Port second{1, 0, 0, 4, std::make_shared<SimRdmBus>(), {uid}, 1};
        rig.transport->handleDatagram(node.pollReply(QList<SimArtNetNode::Port>{first, second}), from);
        rig.transport->handleDatagram(node.todData(first).first(), from);
        QCOMPARE(rig.transport->uidToPort().value(uid).address, uint8_t(3));

        SimArtNetNode::Port now = first;
        now.rdmOff = firstPortNow < 0;
        if (firstPortNow >= 0)
            now.swOut = uint8_t(firstPortNow);
        QVERIFY(rig.transport->sendArtPoll());
        rig.transport->handleDatagram(node.pollReply(QList<SimArtNetNode::Port>{now, second}), from);
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        QSignalSpy twice(rig.transport.get(), &RDM_ARTNET_Communication::emitUidListedTwice);
        rig.transport->handleDatagram(node.todData(second).first(), from);
        if (firstPortNow == 3)
            rig.transport->handleDatagram(node.todData(first).first(), from);

        QCOMPARE(rig.transport->uidToPort().value(uid).address, uint8_t(reachedAt));
        QCOMPARE(rig.transport->uidToIp().value(uid), from);
        // Announced at most once, at the universe it is reached at.
        QVERIFY(fixtures.count() <= 1);
        for (const QList<QVariant> &fixture : std::as_const(fixtures))
            QCOMPARE(fixture.at(2).value<ushort>(), ushort(reachedAt));
        if (reachedAt != 3)
            QCOMPARE(fixtures.count(), 1);
        // Told once, naming the port it is not reached at, however often both list it.
        rig.transport->handleDatagram(node.todData(second).first(), from);
        QCOMPARE(twice.count(), listedTwice ? 1 : 0);
        if (listedTwice) {
            QCOMPARE(twice.first().at(0).toString(), from);
            QCOMPARE(twice.first().at(2).value<ushort>(), ushort(4));
        }
    }

    // A node with eight ports states its total port count in NumPorts (8) in each of its
    // two replies of four: every fixture is found at its own port on either page, and
    // answers there.
    void nodeStatingItsTotalPortCount()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(26, SimArtNetNode::Personality::TotalPortCount);
        QCOMPARE(node.portCount(), 8);
        QMap<qint64, ArtNetPortInfo> expected;
        for (int i = 0; i < node.portCount(); ++i) {
            const SimArtNetNode::Port &p = node.port(i);
            p.bus->addFixtures(1, 0x5452, uint32_t(0x20 + i));
            installEcho(*p.bus);
            for (qint64 uid : p.bus->uids())
                expected.insert(uid, ArtNetPortInfo{p.bindIndex, p.net, p.subNet, p.swOut, p.index});
        }
        QVERIFY(rig.start());
        QVERIFY(rig.discover(int(expected.size())));
        QCOMPARE(rig.transport->uidToPort(), expected);
        for (int i : {0, 3, 4, 7}) {
            const qint64 uid = node.port(i).bus->uids().first();
            RDM_Packet packet = echoRequest(uid);
            QCOMPARE(exchange(*rig.transport, packet), 0);
            QCOMPARE(packet.source(), uid);
        }
    }

    // A node that sends its ArtPollReplies apart, one per bind index, further apart than
    // the program gathers them before it asks: every port's table is asked for in the
    // same poll cycle, and each fixture keeps the port its own table named.
    void pacedRepliesOfManyBindIndexes()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(27, SimArtNetNode::Personality::ManyBindIndexes);
        node.pollReplySpacingMs = 3 * SimArtNetRig::fastTimings().todGatherMs;
        QMap<qint64, ArtNetPortInfo> expected;
        for (int i = 0; i < node.portCount(); ++i) {
            const SimArtNetNode::Port &p = node.port(i);
            p.bus->addFixtures(2, 0x5452, uint32_t(0x10 * (i + 1)));
            for (qint64 uid : p.bus->uids())
                expected.insert(uid, ArtNetPortInfo{p.bindIndex, p.net, p.subNet, p.swOut, 0});
        }
        QVERIFY(rig.start());
        QVERIFY(rig.discover(int(expected.size())));
        QCOMPARE(rig.transport->uidToPort(), expected);
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpPoll), 1);
    }

    // A node sends its table unasked when it changed: taken while the link is idle, and
    // while an exchange waits for its reply, which still gets its own answer.
    // The ports an ArtPollReply describes, as nodes of every age fill it: Net counts only
    // where the node has 15-bit port-addresses (Status2 bit 3); a reply that ends before
    // Status2 comes from a node older than those: its Status2 counts as zero, and its byte
    // 18, whatever it holds, is no Net.
    void pollReplyPorts_data()
    {
        QTest::addColumn<int>("numPorts");
        QTest::addColumn<int>("byte18");
        QTest::addColumn<int>("status2");
        QTest::addColumn<int>("replyBytes");
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("net");
        QTest::addColumn<int>("portTypes"); // every port's PortTypes byte (-1: as the node fills it)
        QTest::newRow("15-bit port-addresses") << 4 << 3 << 0x08 << 239 << 4 << 3 << -1;
        QTest::newRow("NumPorts 2 of four typed") << 2 << 3 << 0x08 << 239 << 2 << 3 << -1;
        QTest::newRow("8-bit port-addresses: byte 18 is no Net") << 4 << 3 << 0x00 << 239 << 4 << 0 << -1;
        QTest::newRow("8-bit port-addresses, byte 18 above 127") << 4 << 0x93 << 0x00 << 239 << 4 << 0 << -1;
        QTest::newRow("every other Status2 bit") << 4 << 3 << 0xF7 << 239 << 4 << 0 << -1;
        QTest::newRow("reply ending with Status2") << 4 << 3 << 0x00 << 213 << 4 << 0 << -1;
        QTest::newRow("reply ending before Status2") << 4 << 3 << 0x08 << 212 << 4 << 0 << -1;
        QTest::newRow("reply ending before Status2, byte 18 above 127") << 4 << 0x93 << 0x08 << 212 << 4 << 0 << -1;
        // A node that marks no port's direction has its one port in SwOut[0]; one that
        // types its ports as inputs only has no output port at all.
        QTest::newRow("no port's type marked") << 4 << 3 << 0x08 << 239 << 1 << 3 << 0x00;
        QTest::newRow("every port an input only") << 4 << 3 << 0x08 << 239 << 0 << 3 << 0x40;
        // A node with more ports than one reply holds may state its total in NumPorts
        // while each reply still describes the four in its arrays: those four are read,
        // nothing behind the arrays.
        QTest::newRow("NumPorts 8, the node's total") << 8 << 3 << 0x08 << 239 << 4 << 3 << -1;
        QTest::newRow("NumPorts 255") << 255 << 3 << 0x08 << 239 << 4 << 3 << -1;
        QTest::newRow("NumPorts 8, reply ending before Status2") << 8 << 3 << 0x08 << 212 << 4 << 0 << -1;
        // NumPorts is a 16-bit field of which only the low byte counts (the high byte is
        // kept for later use, zero today): a high byte set is neither read as more ports
        // than the low byte states nor taken as a broken reply.
        QTest::newRow("NumPortsHi 1, NumPortsLo 2") << 0x0102 << 3 << 0x08 << 239 << 2 << 3 << -1;
        QTest::newRow("NumPortsHi 0xFF, NumPortsLo 1") << 0xFF01 << 3 << 0x08 << 239 << 1 << 3 << -1;
        QTest::newRow("NumPortsHi 1, NumPortsLo 0") << 0x0100 << 3 << 0x08 << 239 << 0 << 3 << -1;
    }
    void pollReplyPorts()
    {
        QFETCH(int, numPorts);
        QFETCH(int, byte18);
        QFETCH(int, status2);
        QFETCH(int, replyBytes);
        QFETCH(int, ports);
        QFETCH(int, net);
        QFETCH(int, portTypes);
        SimArtNetNode node(QStringLiteral("127.0.0.9"), 1);
        QList<SimArtNetNode::Port> described;
        for (uint8_t i = 0; i < 4; ++i)
            described.append(SimArtNetNode::Port{2, 3, 1, uint8_t(4 + i), {}, {}, i});
        QByteArray reply = node.pollReply(described);
        if (portTypes >= 0)
            for (int i = 0; i < 4; ++i)
                reply[174 + i] = char(portTypes);
        reply[18] = char(byte18);
        reply[172] = char(numPorts >> 8);
        reply[173] = char(numPorts & 0xFF);
        reply[212] = char(status2);
        const std::optional<ArtNetPackets::PollReply> parsed = ArtNetPackets::pollReply(reply.left(replyBytes));
        QVERIFY(parsed);
        QCOMPARE(parsed->fault, QString());
        QCOMPARE(int(parsed->ports.size()), ports);
        for (int i = 0; i < ports; ++i)
            QCOMPARE(parsed->ports.at(i), (ArtNetPortInfo{2, uint8_t(net), 1, uint8_t(4 + i), uint8_t(i)}));
    }

    // A node with 8-bit port-addresses only takes every request as for Net 0 and sends
    // Net 0 in its tables and answers, whatever its reply's byte 18 holds: its fixtures
    // are found at the port-address the node has, and they answer there. An early node
    // says so by Status2 bit 3 clear, or by a reply that ends before Status2.
    void nodeWithEightBitPortAddresses_data()
    {
        QTest::addColumn<int>("personality");
        QTest::addColumn<int>("byte18");
        for (auto personality : {SimArtNetNode::Personality::EightBitAddress, SimArtNetNode::Personality::EarlyShortReply})
            QTest::newRow(SimArtNetNode::nameOf(personality)) << int(personality) << 0;
        // Byte 18 within the range of a Net, in a reply that ends before Status2.
        QTest::newRow("poll reply ending before Status2, byte 18 of 3")
            << int(SimArtNetNode::Personality::EarlyShortReply) << 3;
    }
    void nodeWithEightBitPortAddresses()
    {
        QFETCH(int, personality);
        QFETCH(int, byte18);
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(29, SimArtNetNode::Personality(personality), 2);
        if (byte18 != 0)
            node.port(0).net = uint8_t(byte18); // only its reply's byte 18: the node takes Net as 0
        installEcho(*node.port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2, 15000));
        const QList<qint64> uids = node.port(0).bus->uids();
        for (qint64 uid : uids)
            QCOMPARE(rig.transport->uidToPort().value(uid).portAddress(), quint16(0x25));
        RDM_Packet packet = echoRequest(uids.last(), 1);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(bytesOf(packet), echoFrame(uids.last(), 1, lastNumberTo(node)));
    }

    // A node whose own discovery is not done answers a table request with TodNak. That
    // lists no fixture: the port is asked again until its table comes, and a node that
    // never has one is asked again only a bounded number of times.
    void tableNotAvailableYet_data()
    {
        QTest::addColumn<int>("naks");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("found");
        QTest::newRow("TodNak once") << 1 << 2 << 2;
        QTest::newRow("TodNak twice") << 2 << 3 << 2;
        QTest::newRow("TodNak always") << 1000 << 3 << 0;
    }
    void tableNotAvailableYet()
    {
        QFETCH(int, naks);
        QFETCH(int, requests);
        QFETCH(int, found);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(30, 2);
        node.todNaks = naks;
        QVERIFY(rig.start());
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        newLog();
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_VERIFY(polls.count() >= 1);
        RDM_Packet scratch;
        QVERIFY(rig.transport->sendArtTodRequest(scratch, node.address(), 1));
        QString log;
        if (found > 0) {
            QTRY_COMPARE(int(rig.transport->uidToIp().size()), found);
        } else {
            QTRY_VERIFY((log += newLog()).contains(QStringLiteral("still incomplete after asking again")));
            QVERIFY(rig.transport->uidToIp().isEmpty());
        }
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), requests);
    }

    // A node that works its broadcast address out from its own mask (a /24 where the
    // adapter has a /8, or a /16) reaches the program; a datagram to another host's
    // address in the subnet does not.
    void broadcastOfANodesOwnMaskIsTaken()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(31, 1);
        QVERIFY(rig.start());
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        const QByteArray reply = node.pollReply(node.port(0));
        QVERIFY(node.sendRaw(reply, QStringLiteral("127.0.0.200")));
        QVERIFY(node.sendRaw(reply, QStringLiteral("127.0.0.3")));
        QVERIFY(node.sendRaw(reply, QStringLiteral("127.0.0.255")));
        QVERIFY(node.sendRaw(reply, QStringLiteral("127.0.255.255")));
        node.longName = QStringLiteral("last");
        QVERIFY(node.sendRaw(node.pollReply(node.port(0)), QStringLiteral("127.0.0.1")));
        // Datagrams are handled in the order they came: the last one's reply comes last.
        QTRY_VERIFY(!polls.isEmpty() && polls.last().at(1).toString() == QStringLiteral("last"));
        QCOMPARE(polls.count(), 3);
        QVERIFY(rig.transport->nodePorts().contains(node.address()));
    }

    void tablesSentUnasked()
    {
        SimArtNetRig rig(RDM_ARTNET_Timings{}); // the product's waits
        SimArtNetNode &node = rig.addNode(28, 2);
        installEcho(*node.port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));

        node.port(0).bus->add(0x545200000003LL);
        node.announceTables();
        QTRY_VERIFY(rig.transport->uidToIp().contains(0x545200000003LL));
        QCOMPARE(rig.transport->uidToPort().value(0x545200000003LL), rig.transport->uidToPort().value(0x545200000001LL));

        // The reply goes out a while after the request; the changed table at once.
        node.addFault({SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpRdm, 0, 300, 0, 1});
        QObject context;
        QObject::connect(&node, &SimArtNetNode::datagramReceived, &context, [&](quint16 op) {
            if (op != RDM_ARTNET_Communication::kOpRdm)
                return;
            node.port(0).bus->add(0x545200000004LL);
            node.announceTables();
        });
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        RDM_Packet packet = echoRequest(0x545200000002LL, 1);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(bytesOf(packet), echoFrame(0x545200000002LL, 1, lastNumberTo(node)));
        QVERIFY(rig.transport->uidToIp().contains(0x545200000004LL));
        QCOMPARE(fixtures.count(), 4); // the changed table lists all four
    }

    // A node that searches its lines only when a flush tells it to answers a table request
    // before one with nothing, or with a TodNak: polls and requests alone never show its
    // fixtures. Once it has left the requests of two poll cycles without a table it is
    // flushed, and its fixtures are found. It is flushed again only after it answered
    // requests again and then stopped (restarted); a node that answers is never flushed.
    void nodeAnsweringTableRequestsOnlyAfterAFlush_data()
    {
        QTest::addColumn<int>("beforeFlush");
        QTest::newRow("no answer") << int(SimArtNetNode::SearchAnswer::NoTable);
        QTest::newRow("TodNak") << int(SimArtNetNode::SearchAnswer::TodNak);
    }
    void nodeAnsweringTableRequestsOnlyAfterAFlush()
    {
        QFETCH(int, beforeFlush);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &quiet = rig.addNode(57, 3, 1);
        quiet.tablesOnlyAfterFlush = true;
        quiet.beforeFlush = SimArtNetNode::SearchAnswer(beforeFlush);
        SimArtNetNode &plain = rig.addNode(58, 2, 2, 0x5452, 0x10);
        const QList<qint64> quietUids = quiet.port(0).bus->uids();
        QVERIFY(rig.start());
        RDM_ARTNET_Communication *transport = rig.transport.get();
        QObject context;
        QObject::connect(transport, &RDM_ARTNET_Communication::emitArtPollReply, &context,
                         [transport](QString ip, QString, qlonglong, quint8 bindIndex, quint16) {
                             RDM_Packet scratch;
                             transport->sendArtTodRequest(scratch, ip, bindIndex);
                         });
        const auto flushes = [](const SimArtNetNode &node) {
            return node.receivedCount(RDM_ARTNET_Communication::kOpTodControl);
        };
        // One poll cycle: the poll, and a table request to the quiet node behind it.
        const auto askedSincePoll = [&quiet] {
            const QList<SimArtNetNode::Received> received = quiet.received();
            for (auto it = received.crbegin(); it != received.crend(); ++it) {
                if (it->opCode == RDM_ARTNET_Communication::kOpTodRequest)
                    return true;
                if (it->opCode == RDM_ARTNET_Communication::kOpPoll)
                    return false;
            }
            return false;
        };
        const auto pollCycle = [&] {
            const int polls = quiet.receivedCount(RDM_ARTNET_Communication::kOpPoll);
            QVERIFY(transport->sendArtPoll());
            QTRY_VERIFY_WITH_TIMEOUT(quiet.receivedCount(RDM_ARTNET_Communication::kOpPoll) > polls && askedSincePoll(),
                                     20000);
        };
        for (int cycle = 0; cycle < 10 && transport->uidToIp().size() < 5; ++cycle)
            pollCycle();
        QTRY_COMPARE_WITH_TIMEOUT(transport->uidToIp().size(), 5, 20000);
        for (qint64 uid : quietUids)
            QCOMPARE(transport->uidToIp().value(uid), quiet.address());
        QCOMPARE(flushes(quiet), 1);

        // Answering its requests now, it is not flushed again.
        for (int cycle = 0; cycle < 4; ++cycle)
            pollCycle();
        QCOMPARE(flushes(quiet), 1);

        // Restarted, it waits for a flush again: it gets one.
        quiet.restart();
        for (int cycle = 0; cycle < 10 && flushes(quiet) < 2; ++cycle)
            pollCycle();
        QCOMPARE(flushes(quiet), 2);
        QCOMPARE(flushes(plain), 0);
        for (qint64 uid : quietUids)
            QCOMPARE(transport->uidToIp().value(uid), quiet.address());
    }

    // A long table arrives in blocks (of 200, or fewer where a node's buffer is small),
    // each sent the way some real node sends it: every fixture is found, on its port.
    void longTableInBlocks_data()
    {
        QTest::addColumn<int>("perBlock");
        QTest::addColumn<bool>("lastBlockFirst");
        QTest::addColumn<bool>("lastBlockCountsWholeTable");
        QTest::addColumn<int>("blocks");
        QTest::newRow("in order") << 200 << false << false << 3;
        QTest::newRow("last block first") << 200 << true << false << 3;
        QTest::newRow("last block as long as the whole table") << 200 << false << true << 3;
        QTest::newRow("blocks of 64") << 64 << false << false << 8;
        QTest::newRow("blocks of 64, last block first") << 64 << true << false << 8;
    }
    void longTableInBlocks()
    {
        QFETCH(int, perBlock);
        QFETCH(bool, lastBlockFirst);
        QFETCH(bool, lastBlockCountsWholeTable);
        QFETCH(int, blocks);
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(29, 450, 4);
        node.maxUidsPerTod = perBlock;
        node.tableLastBlockFirst = lastBlockFirst;
        node.lastBlockCountsWholeTable = lastBlockCountsWholeTable;
        QCOMPARE(node.todData(node.port(0)).size(), blocks);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(450));
        const QMap<qint64, ArtNetPortInfo> ports = rig.transport->uidToPort();
        QCOMPARE(ports.size(), 450);
        for (qint64 uid : node.port(0).bus->uids())
            QCOMPARE(ports.value(uid), (ArtNetPortInfo{1, 0, 0, 4}));
    }

    // A table of devices longer than one ArtTodData arrives in blocks of 200.
    void longTableOfDevices()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(22, 250, 2);
        QVERIFY(rig.start());
        QSignalSpy fixtures(rig.transport.get(), &RDM_ARTNET_Communication::emitNewFixture);
        QVERIFY(rig.discover(250));
        QCOMPARE(node.todData(node.port(0)).size(), 2);
        QCOMPARE(rig.transport->uidToPort().value(0x5452000000FALL), (ArtNetPortInfo{1, 0, 0, 2}));
        QVERIFY(fixtures.count() >= 250);
    }

    // Anyone on the network can send poll replies and tables of devices without end: what
    // the transport keeps of them stays within its ceilings, each ceiling met is logged
    // once, and the node and fixtures found before the flood are still reached.
    void floodOfNodesAndUidsStaysBounded()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(60, 2);
        installEcho(*node.port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        RDM_ARTNET_Communication &transport = *rig.transport;
        newLog();
        floodNodesAndUids(transport, RDM_ARTNET_Communication::kMaxNodes + 200, RDM_ARTNET_Communication::kMaxUids + 1000);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(transport.nodePorts().size() <= RDM_ARTNET_Communication::kMaxNodes);
        QVERIFY(transport.uidToIp().size() <= RDM_ARTNET_Communication::kMaxUids);
        QVERIFY(transport.uidToPort().size() <= RDM_ARTNET_Communication::kMaxUids);
        verifyWithinCeilings(transport);
        if (QTest::currentTestFailed())
            return;
        const QString log = newLog();
        QCOMPARE(log.count("node table full"), 1);
        QCOMPARE(log.count("fixture table full"), 1);

        QVERIFY(transport.nodePorts().contains(node.address()));
        for (qint64 uid : node.port(0).bus->uids()) {
            QCOMPARE(transport.uidToIp().value(uid), node.address());
            RDM_Packet packet = echoRequest(uid);
            QCOMPARE(exchange(transport, packet), 0);
            QCOMPARE(uidAt(bytesOf(packet), 24), uid);
        }
    }

    // A fixture that is its own node, asked to take another address, is asked through the
    // node at that address: the request goes there once a node there answers a poll, and
    // only there; the way the fixture is reached stays as discovery filed it (a node
    // answering at an address is no proof that the fixture is there). No node there, or
    // an address outside the adapter's network: no answer, and no request goes out.
    void exchangeThroughTheNodeAtAnAddress()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startEchoNode(rig, 81, 1));
        SimArtNetNode &before = *rig.nodes.first();
        const qint64 uid = before.port(0).bus->uids().first();
        RDM_ARTNET_Communication &transport = *rig.transport;
        const auto throughNode = [&transport](RDM_Packet &packet, const QString &ip, int waitMs) {
            std::atomic<bool> done{false};
            int result = 99;
            std::thread worker([&] {
                result = transport.exchangeThroughNode(packet, ip, waitMs);
                done = true;
            });
            QDeadlineTimer deadline(waitMs + 15000);
            while (!done && !deadline.hasExpired())
                QTest::qWait(2);
            worker.join();
            return result;
        };
        const auto artRdmWritten = [&rig] {
            int n = 0;
            const QList<QNetworkDatagram> written = rig.loop->written();
            for (const QNetworkDatagram &d : written)
                n += ArtNetPackets::opCode(d.data()) == RDM_ARTNET_Communication::kOpRdm ? 1 : 0;
            return n;
        };

        // Nobody at the address: polled for, no request.
        RDM_Packet packet = echoRequest(uid);
        QCOMPARE(throughNode(packet, QStringLiteral("127.0.0.82"), 300), -1);
        QCOMPARE(artRdmWritten(), 0);
        // Outside the adapter's network nothing is heard: nothing goes out at all.
        const std::function<bool()> polled = rig.transport->sentMark();
        QTRY_VERIFY_WITH_TIMEOUT(polled(), 60000);
        const qsizetype written = rig.loop->written().size();
        packet = echoRequest(uid);
        QCOMPARE(throughNode(packet, QStringLiteral("192.168.7.20"), 60000), -1);
        QCOMPARE(rig.loop->written().size(), written);

        // The node answers at the new address (the same line of fixtures).
        SimArtNetNode &after = rig.addNode(82, 0);
        after.port(0).bus = before.port(0).bus;
        after.mac = before.mac;
        before.clearReceived();
        packet = echoRequest(uid);
        QCOMPARE(throughNode(packet, after.address(), 60000), 0);
        QCOMPARE(uidAt(bytesOf(packet), 24), uid);
        QCOMPARE(before.receivedCount(RDM_ARTNET_Communication::kOpRdm), 0);
        QCOMPARE(after.receivedCount(RDM_ARTNET_Communication::kOpRdm), 1);
        QCOMPARE(transport.uidToIp().value(uid), before.address());
    }

    // Once the tables are full, what has been silent for a few poll cycles makes room: a
    // node that turns up at a new address is found with its fixtures, while the node that
    // kept answering keeps its own.
    void silentNodesMakeRoomOnceTheTablesAreFull()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &answering = rig.addNode(61, 2);
        installEcho(*answering.port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        RDM_ARTNET_Communication &transport = *rig.transport;
        floodNodesAndUids(transport, RDM_ARTNET_Communication::kMaxNodes, RDM_ARTNET_Communication::kMaxUids);
        QCOMPARE(int(transport.uidToIp().size()), RDM_ARTNET_Communication::kMaxUids);
        // The flood falls silent; the node keeps answering every poll.
        for (quint64 cycle = 0; cycle < RDM_ARTNET_Communication::kStaleCycles; ++cycle) {
            QVERIFY(transport.sendArtPoll());
            transport.handleDatagram(answering.pollReply(answering.port(0)), answering.address());
            for (const QByteArray &block : answering.todData(answering.port(0)))
                transport.handleDatagram(block, answering.address());
        }
        newLog();
        SimArtNetNode &moved = rig.addNode(62, 2, 3, 0x5452, 0x100);
        installEcho(*moved.port(0).bus);
        const QList<qint64> movedUids = moved.port(0).bus->uids();
        QVERIFY(transport.sendArtPoll());
        transport.handleDatagram(moved.pollReply(moved.port(0)), moved.address());
        for (const QByteArray &block : moved.todData(moved.port(0)))
            transport.handleDatagram(block, moved.address());

        verifyWithinCeilings(transport);
        if (QTest::currentTestFailed())
            return;
        const QString log = newLog();
        QCOMPARE(log.count("nodes silent for"), 1);
        QCOMPARE(log.count("UIDs no table listed for"), 1);
        for (SimArtNetNode *node : {&answering, &moved}) {
            QVERIFY(transport.nodePorts().contains(node->address()));
            for (qint64 uid : node->port(0).bus->uids()) {
                QCOMPARE(transport.uidToIp().value(uid), node->address());
                RDM_Packet packet = echoRequest(uid);
                QCOMPARE(exchange(transport, packet), 0);
                QCOMPARE(uidAt(bytesOf(packet), 24), uid);
            }
        }
    }

    // A node whose ports change between polls (reprogrammed, a bind index given up) keeps
    // only the ports it still reports: those it stopped reporting are not kept for ever,
    // and its fixtures are found at the port it reports now.
    void portsANodeStopsReportingAreDropped()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication &transport = *rig.transport;
        SimArtNetNode node(QStringLiteral("127.0.0.63"), rig.udpPort);
        SimArtNetNode::Port port{1, 0, 0, 0, std::make_shared<SimRdmBus>(), {}};
        port.bus->add(0x545200000042LL);
        constexpr int kPolls = 40;
        for (int poll = 0; poll < kPolls; ++poll) {
            QVERIFY(transport.sendArtPoll());
            port.net = uint8_t(poll / 16);
            port.swOut = uint8_t(poll % 16);
            transport.handleDatagram(node.pollReply(port), node.address());
            for (const QByteArray &block : node.todData(port))
                transport.handleDatagram(block, node.address());
            QVERIFY2(transport.nodePorts().value(node.address()).size() <= int(RDM_ARTNET_Communication::kStaleCycles),
                     qPrintable(QString::number(transport.nodePorts().value(node.address()).size())));
            QCOMPARE(transport.uidToPort().value(0x545200000042LL).portAddress(), port.portAddress());
        }
        QVERIFY(transport.nodePorts().value(node.address()).contains((ArtNetPortInfo{1, port.net, 0, port.swOut}).key()));
    }

    // A node that answers a poll with one reply per bind index, the replies in any order,
    // and moves the port of one bind index between polls: the other bind index's port
    // stays (its own reply reports it every poll), the moved port is followed, and the
    // port-address it left goes once the node has not reported it for a few polls.
    void portOfOneBindIndexMovesBetweenPolls()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(rig.start());
        RDM_ARTNET_Communication &transport = *rig.transport;
        SimArtNetNode node(QStringLiteral("127.0.0.64"), rig.udpPort);
        SimArtNetNode::Port first{1, 0, 0, 1, std::make_shared<SimRdmBus>(), {}};
        SimArtNetNode::Port second{2, 0, 0, 2, std::make_shared<SimRdmBus>(), {}};
        first.bus->add(0x545200000051LL);
        second.bus->add(0x545200000052LL);
        const ArtNetPortInfo firstPort{1, 0, 0, 1};
        const quint16 left = second.portAddress();
        const int polls = int(RDM_ARTNET_Communication::kStaleCycles) + 3;
        for (int poll = 0; poll < polls; ++poll) {
            QVERIFY(transport.sendArtPoll());
            if (poll == 2)
                second.swOut = 3; // moved before the third poll
            // The replies come in either order, poll by poll.
            for (const SimArtNetNode::Port *port : poll % 2 ? QList{&second, &first} : QList{&first, &second})
                transport.handleDatagram(node.pollReply(*port), node.address());
            for (const SimArtNetNode::Port *port : {&first, &second})
                for (const QByteArray &block : node.todData(*port))
                    transport.handleDatagram(block, node.address());
            const QMap<int, ArtNetPortInfo> ports = transport.nodePorts().value(node.address());
            QVERIFY(ports.contains(firstPort.key()));
            QCOMPARE(transport.uidToPort().value(0x545200000051LL), firstPort);
            QCOMPARE(transport.uidToPort().value(0x545200000052LL).portAddress(), second.portAddress());
            const bool leftKept = std::any_of(ports.cbegin(), ports.cend(),
                                              [&](const ArtNetPortInfo &p) { return p.portAddress() == left; });
            // Reported last before the third poll: kept for as many polls as it takes to
            // count as gone.
            QCOMPARE(leftKept, poll < 1 + int(RDM_ARTNET_Communication::kStaleCycles));
        }
    }

    // A block of a table lost on the way: the node is asked for the table again in the
    // same pass, and the table is read whole, whichever block was lost.
    void lostTableBlockIsAskedForAgain_data()
    {
        QTest::addColumn<int>("lostBlock");
        QTest::newRow("first block") << 0;
        QTest::newRow("middle block") << 1;
        QTest::newRow("last block") << 2;
    }
    void lostTableBlockIsAskedForAgain()
    {
        QFETCH(int, lostBlock);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(56, 450, 1);
        QCOMPARE(node.todData(node.port(0)).size(), 3);
        node.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpTodData, 0, 0, 0, 1, lostBlock});
        QVERIFY(rig.start());
        QVERIFY(rig.discover(450, 15000));
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 2);
        const QByteArray again = node.received().last().data;
        QCOMPARE(again, ArtNetPackets::artTodRequest(ArtNetPortInfo{1, 0, 0, 1}));
    }

    // A node on another network (answering every ArtPoll it hears, by broadcast) reaches
    // the socket, which listens on every address: it is not this adapter's node, and
    // neither it nor its fixtures are taken.
    void nodeOnAnotherNetworkIsNotTaken()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &ours = rig.addNode(57, 2, 0, 0x5452, 1);
        auto *foreign = new SimArtNetNode(QStringLiteral("10.0.0.7"), rig.udpPort);
        rig.nodes.append(foreign);
        foreign->addPort(1, 0, 0, 0).addFixtures(2, 0x5452, 0x10);
        foreign->broadcastReplies = true;
        foreign->broadcastAddress = QStringLiteral("255.255.255.255");
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        QTRY_VERIFY(foreign->receivedCount(RDM_ARTNET_Communication::kOpPoll) >= 1);
        QVERIFY(ours.receivedCount(RDM_ARTNET_Communication::kOpTodRequest) >= 1);
        QVERIFY(!rig.transport->nodePorts().contains(foreign->address()));
        for (const QList<QVariant> &poll : std::as_const(polls))
            QCOMPARE(poll.at(0).toString(), ours.address());
        QCOMPARE(foreign->receivedCount(RDM_ARTNET_Communication::kOpTodRequest), 0);
        QCOMPARE(rig.transport->uidToIp().keys(), ours.port(0).bus->uids());
    }

    // An adapter without a subnet of its own (a /32 or /31 address): the poll goes to
    // its a.b.c.255, and the nodes that answer it are taken.
    void nodeBehindAnAdapterWithoutASubnetIsTaken_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::newRow("/32") << QStringLiteral("255.255.255.255");
        QTest::newRow("/31") << QStringLiteral("255.255.255.254");
    }
    void nodeBehindAnAdapterWithoutASubnetIsTaken()
    {
        QFETCH(QString, mask);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        rig.settings->set_SUB(mask);
        SimArtNetNode &node = rig.addNode(57, 2, 0, 0x5452, 1);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        QVERIFY(rig.transport->nodePorts().contains(node.address()));
        QCOMPARE(rig.transport->uidToIp().keys(), node.port(0).bus->uids());
    }

    // Two adapters of the machine in one subnet, the routing table preferring the one not
    // chosen: the link's datagrams still leave through the chosen adapter, and the nodes
    // cabled to the other one (their broadcasts reach the socket too) are not taken.
    void datagramsStayOnTheChosenAdapter()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &ours = rig.addNode(58, 2, 0, 0x5452, 1);
        SimArtNetNode &other = rig.addNode(59, 2, 0, 0x5452, 0x20);
        other.broadcastReplies = true;
        QVERIFY(rig.start());
        rig.loop->localInterfaces = {{QStringLiteral("127.0.0.1"), 2}, {QStringLiteral("127.0.0.200"), 3}};
        rig.loop->nodeInterface = {{ours.address(), 2}, {other.address(), 3}};
        rig.loop->routedInterface = 3;
        QCOMPARE(rig.transport->init_Device(), 1); // bound again, the adapters now known
        const std::function<bool()> sentBefore = rig.transport->sentMark();
        QTRY_VERIFY_WITH_TIMEOUT(sentBefore(), 60000);
        const qsizetype before = rig.loop->written().size();
        QSignalSpy polls(rig.transport.get(), &RDM_ARTNET_Communication::emitArtPollReply);
        QVERIFY(rig.discover(2, 15000));

        // What the other adapter's node broadcasts on its own, then a reply of ours behind it.
        other.announceTables();
        QVERIFY(other.sendRaw(other.pollReply(other.port(0)), QStringLiteral("127.255.255.255")));
        QVERIFY(ours.sendRaw(ours.pollReply(ours.port(0)), QStringLiteral("127.0.0.1")));
        QTRY_VERIFY(std::count_if(polls.cbegin(), polls.cend(), [](const QList<QVariant> &poll) {
                        return poll.at(0).toString() == QStringLiteral("127.0.0.58");
                    }) >= 2);

        QCOMPARE(other.receivedCount(RDM_ARTNET_Communication::kOpPoll), 0);
        QVERIFY(ours.receivedCount(RDM_ARTNET_Communication::kOpPoll) >= 1);
        for (qsizetype i = before; i < rig.loop->written().size(); ++i)
            QCOMPARE(int(rig.loop->written().at(i).interfaceIndex()), 2);
        for (const QList<QVariant> &poll : std::as_const(polls))
            QCOMPARE(poll.at(0).toString(), ours.address());
        QVERIFY(!rig.transport->nodePorts().contains(other.address()));
        QCOMPARE(rig.transport->uidToIp().keys(), ours.port(0).bus->uids());
    }

    // ------------------------------------------------------------ the exchange

    void exchange_data()
    {
        QTest::addColumn<int>("faultKind"); // -1: none
        QTest::addColumn<int>("faultParam");
        QTest::addColumn<int>("responderFault"); // -1: none
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("absentLog");

        // Timings of the rows: 800 / 1500 / 500 ms, so that every delayed reply lands
        // more than a second inside or outside its window, also on a loaded machine.
        QTest::newRow("answered") << -1 << 0 << -1 << 0 << "" << "Not received";
        QTest::newRow("dropped") << int(SimArtNetFault::Drop) << 0 << -1 << -1 << "Still not received " << "";
        QTest::newRow("delayed within the first wait") << int(SimArtNetFault::Delay) << 60 << -1 << 0 << "" << "Not received";
        QTest::newRow("delayed into the second wait") << int(SimArtNetFault::Delay) << 1100 << -1 << 0
                                                      << "Not received. Waiting 1s...., " << "Still";
        QTest::newRow("delayed beyond both waits") << int(SimArtNetFault::Delay) << 3500 << -1 << -1
                                                   << "Still not received " << "";
        QTest::newRow("duplicated") << int(SimArtNetFault::Duplicate) << 0 << -1 << 0 << "" << "Not received";
        QTest::newRow("same PID from another fixture first")
            << int(SimArtNetFault::ForeignReply) << 0 << -1 << 0 << "" << "Invalid";
        QTest::newRow("checksum off by one") << -1 << 0 << int(SimFault::BadChecksum) << 2
                                             << " Invalid CheckSum or Non-RDM Packet Received" << "";
        QTest::newRow("23 RDM bytes") << int(SimArtNetFault::Truncate) << 24 + 23 << -1 << -1 << " Cann't recv " << "";
        QTest::newRow("PDL claims more than arrived") << int(SimArtNetFault::Truncate) << 24 + 30 << -1 << 2
                                                      << " rxData Size mismatch" << "";
        QTest::newRow("interface busy") << int(SimArtNetFault::Status) << 0x10 << -1 << 1 << "RDM DMX interface is busy" << "";
        QTest::newRow("response time-out") << int(SimArtNetFault::Status) << 0x20 << -1 << 3
                                           << "RDM Response timeout occured" << "";
        QTest::newRow("malformed datagram") << int(SimArtNetFault::Corrupt) << 24 + 25 << -1 << 2
                                            << " Invalid CheckSum or Non-RDM Packet Received" << "";
    }
    void exchange() { runExchange(SimArtNetRig::Wire::Udp); }
    // The same rows with the transport in process, on the simulated wire.
    void exchangeInProcess_data() { exchange_data(); }
    void exchangeInProcess() { runExchange(SimArtNetRig::Wire::InProcess); }

private:
    void runExchange(SimArtNetRig::Wire wire)
    {
        QFETCH(int, faultKind);
        QFETCH(int, faultParam);
        QFETCH(int, responderFault);
        QFETCH(int, result);
        QFETCH(QString, log);
        QFETCH(QString, absentLog);

        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.firstWaitMs = 800;
        timings.secondWaitMs = 1500;
        timings.emptyEntryWaitMs = 500;
        SimArtNetRig rig(timings, 0, wire);
        SimArtNetNode &node = rig.addNode(31, 2);
        installEcho(node.port(0).bus.operator*());
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        const qint64 uid = 0x545200000002LL;
        if (faultKind >= 0)
            node.addFault({SimArtNetFault::Kind(faultKind), RDM_ARTNET_Communication::kOpRdm, 0, faultParam,
                           0x545200000001LL, 1});
        if (responderFault >= 0)
            node.port(0).bus->find(uid)->addFault({SimFault::Kind(responderFault), 0, 0, 0});

        newLog();
        RDM_Packet packet = echoRequest(uid, 2);
        QCOMPARE(exchange(*rig.transport, packet), result);
        const QString text = newLog();
        if (!log.isEmpty())
            QVERIFY2(text.contains(log), qPrintable(text));
        if (!absentLog.isEmpty())
            QVERIFY2(!text.contains(absentLog), qPrintable(text));
        if (result == 0)
            QCOMPARE(bytesOf(packet).toHex(' '), echoFrame(uid, 2, lastNumberTo(node)).toHex(' '));
        else
            QCOMPARE(bytesOf(packet), QByteArray(RDM_Packet::kSize, '\0'));

        // What went out: the request to the fixture's node and port.
        const auto rdmSent = node.received().last();
        QCOMPARE(rdmSent.opCode, RDM_ARTNET_Communication::kOpRdm);
        QCOMPARE(rdmSent.destination, QString("127.0.0.31"));
        QCOMPARE(uint8_t(rdmSent.data[24 + 15]), uint8_t(1)); // port ID = the port key

        // Whatever came late or twice, the next exchange gets its own answer.
        node.clearFaults();
        node.port(0).bus->find(uid)->clearFaults();
        QTest::qWait(faultKind == int(SimArtNetFault::Delay) ? faultParam : 0);
        RDM_Packet again = echoRequest(uid, 2);
        QCOMPARE(exchange(*rig.transport, again), 0);
        QCOMPARE(bytesOf(again), echoFrame(uid, 2, lastNumberTo(node)));
    }

    // Holds this thread (the transport's GUI thread) as a blocking call does, handling no
    // event, until `done`. The deadline only keeps a hang from holding the test run.
    static bool holdUntil(const std::atomic<bool> &done)
    {
        QDeadlineTimer hold(60000);
        while (!done && !hold.hasExpired())
            QThread::usleep(500);
        return done;
    }

    // Runs an object on a thread of its own, and hands it back to this thread at the end.
    struct OwnThread
    {
        explicit OwnThread(QObject &object) : object(object)
        {
            thread.start();
            object.moveToThread(&thread);
        }
        ~OwnThread()
        {
            QObject *home = QCoreApplication::instance();
            QMetaObject::invokeMethod(
                &object, [this, home] { object.moveToThread(home->thread()); }, Qt::BlockingQueuedConnection);
            thread.quit();
            thread.wait();
        }
        QObject &object;
        QThread thread;
    };

private slots:
    // The GUI thread may itself wait for a worker (a page or the program closing ends its
    // workers and waits for them). A request made meanwhile to a node that cannot answer
    // then (it runs on this thread) must still end within its own waits, as no answer: a
    // wait that lasted until the GUI thread is free would hold both threads for good.
    void requestEndsWhileGuiThreadWaitsForItsWorker_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("exchange") << int(Asked::Exchange) << int(RDM_Packet::ResultFailed);
        QTest::newRow("batch") << int(Asked::Batch) << int(RDM_Packet::ResultFailed);
        QTest::newRow("send then read") << int(Asked::SendThenRead) << -1;
    }
    void requestEndsWhileGuiThreadWaitsForItsWorker()
    {
        QFETCH(int, how);
        QFETCH(int, result);
        SimArtNetRig rig;
        const qint64 uid = 0x545200000001LL;
        QVERIFY(startEchoNode(rig, 34, 1));
        std::atomic<bool> done{false};
        int got = 99;
        RDM_Packet packet = echoRequest(uid);
        std::thread worker([&] {
            got = askOnce(Asked(how), *rig.transport, packet);
            done = true;
        });
        Joiner joiner{{&worker}};
        // Waits for the worker as a closing page does: no event is handled here meanwhile.
        // The deadline only keeps a hang from holding the test run.
        QDeadlineTimer deadline(20000);
        while (!done && !deadline.hasExpired())
            QThread::usleep(500);
        QVERIFY2(done, "the request waited for the thread that waits for it");
        worker.join();
        QCOMPARE(got, result);
        // The link still answers once the GUI thread is free.
        RDM_Packet again = echoRequest(uid);
        QCOMPARE(exchange(*rig.transport, again), int(RDM_Packet::ResultSuccess));
    }

    // The GUI thread is held for seconds by a long relayout or a blocking call, or waits
    // for a worker itself. A request made meanwhile leaves and has its answer taken as
    // ever: however long the hold, it ends with the node's answer within the callers'
    // tries; a silent fixture still ends as no answer after the request's own waits.
    void heldGuiThreadIsNoFixtureSilence_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("heldOnceSent"); // held from the node's taking the request in, else from the start
        QTest::addColumn<bool>("answers");
        QTest::addColumn<int>("result");
        const int answer = RDM_Packet::ResultSuccess;
        const int none = RDM_Packet::ResultFailed;
        QTest::newRow("exchange, held before it leaves") << int(Asked::Exchange) << false << true << answer;
        QTest::newRow("exchange, held while answered") << int(Asked::Exchange) << true << true << answer;
        QTest::newRow("batch, held before it leaves") << int(Asked::Batch) << false << true << answer;
        QTest::newRow("batch, held while answered") << int(Asked::Batch) << true << true << answer;
        QTest::newRow("send then read, held before it leaves") << int(Asked::SendThenRead) << false << true << 0;
        QTest::newRow("send then read, held while answered") << int(Asked::SendThenRead) << true << true << 0;
        QTest::newRow("exchange, fixture silent") << int(Asked::Exchange) << true << false << none;
        QTest::newRow("batch, fixture silent") << int(Asked::Batch) << true << false << none;
    }
    void heldGuiThreadIsNoFixtureSilence()
    {
        QFETCH(int, how);
        QFETCH(bool, heldOnceSent);
        QFETCH(bool, answers);
        QFETCH(int, result);
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        // An eighth of the product's waits.
        timings.firstWaitMs = 100;
        timings.secondWaitMs = 125;
        timings.emptyEntryWaitMs = 125;
        SimArtNetRig rig(timings);
        const qint64 uid = 0x545200000001LL;
        QVERIFY(startEchoNode(rig, 33, 1));
        SimArtNetNode &node = *rig.nodes.first();
        // The answer comes within the shortest of the request's waits, and after the hold began.
        node.addFault(answers ? SimArtNetFault{SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpRdm, 0, 60}
                              : SimArtNetFault{SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpRdm});
        // A node answers whatever this program's threads do.
        OwnThread nodeThread(node);
        const int requestsBefore = node.receivedCount(RDM_ARTNET_Communication::kOpRdm);
        // Tried as the callers try a request, for as long as nothing came back.
        constexpr int kTries = 10;
        std::atomic<bool> done{false};
        int got = 99;
        RDM_Packet reply;
        std::thread worker([&] {
            for (int i = 0; i < kTries && got != result; ++i) {
                reply = echoRequest(uid);
                got = askOnce(Asked(how), *rig.transport, reply);
            }
            done = true;
        });
        Joiner joiner{{&worker}};
        if (heldOnceSent) {
            QDeadlineTimer sent(60000);
            while (node.receivedCount(RDM_ARTNET_Communication::kOpRdm) == requestsBefore && !sent.hasExpired()) {
                QCoreApplication::processEvents();
                QThread::usleep(200);
            }
            QVERIFY(node.receivedCount(RDM_ARTNET_Communication::kOpRdm) > requestsBefore);
        }
        // Held: no event handled here, as under a blocking call on the GUI thread, until
        // the worker is done. The deadline only keeps a hang from holding the test run.
        QDeadlineTimer hold(120000);
        while (!done && !hold.hasExpired())
            QThread::usleep(500);
        QVERIFY2(done, "the request waited for the held GUI thread");
        worker.join();
        QCOMPARE(got, result);
        if (answers)
            QCOMPARE(bytesOf(reply), echoFrame(uid, 0, lastNumberTo(node)));
    }

    // A node answers an ArtAddress within the answer wait while the window is held for
    // longer: its answer counts by when it arrived, and the fixture is reached at the
    // new port-address; nothing waits for the held thread.
    void universeChangeAnsweredWhileGuiThreadHeld()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 3000;
        SimArtNetRig rig(timings, 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startEchoNode(rig, 47, 1));
        const qint64 uid = rig.transport->uidToIp().firstKey();
        const quint16 wanted = quint16((rig.transport->uidToPort().value(uid).portAddress() + 0x0123) & 0x7FFF);
        QList<RDM_Communication::PortAddressAnswer> answers;
        RDM_Communication::PortAddressWait wait;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            const quint64 mark = rig.transport->portAddressMark();
            rig.transport->sendArtAddress(uid, wanted);
            answers = rig.transport->awaitPortAddresses({{uid, wanted}}, mark, wait);
            done = true;
        });
        Joiner joiner{{&worker}};
        QVERIFY2(holdUntil(done), "the wait for the node's answer waited for the held GUI thread");
        worker.join();
        QCOMPARE(answers.size(), 1);
        QCOMPARE(int(answers[0].kind), int(RDM_Communication::PortAddressAnswer::Taken));
        QCOMPARE(wait.silentNodes, QSet<QString>{});
        QCOMPARE(rig.transport->uidToPort().value(uid).portAddress(), wanted);
        QCOMPARE(rig.nodes.first()->port(0).portAddress(), wanted);
        // Once the window is free the node's replies are taken in as ever.
        RDM_Packet packet = echoRequest(uid);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(packet.source(), uid);
    }

    // A fixture that is its own node took a new address; the node answers the polls there
    // while the window is held for longer than the search: the request goes to it, by
    // the fixture's own port, or (a fixture no longer known) by the first port the node's
    // answer names.
    void nodeAtANewAddressFoundWhileGuiThreadHeld_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("fixture known") << true;
        QTest::newRow("fixture not known") << false;
    }
    void nodeAtANewAddressFoundWhileGuiThreadHeld()
    {
        QFETCH(bool, known);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startEchoNode(rig, 83, 1));
        SimArtNetNode &before = *rig.nodes.first();
        qint64 uid = before.port(0).bus->uids().first();
        // Not known: a fixture at another universe, which no request at port-address 0 reaches.
        SimArtNetNode &after = rig.addNode(84, known ? 0 : 1, known ? 0 : 3, 0x5452, 9);
        if (known) {
            after.port(0).bus = before.port(0).bus;
            after.mac = before.mac;
        } else {
            installEcho(*after.port(0).bus);
            uid = after.port(0).bus->uids().first();
            QVERIFY(!rig.transport->uidToIp().contains(uid));
        }
        before.clearReceived();
        RDM_Packet packet = echoRequest(uid);
        std::atomic<bool> done{false};
        int result = 99;
        std::thread worker([&] {
            result = rig.transport->exchangeThroughNode(packet, after.address(), 10000);
            done = true;
        });
        Joiner joiner{{&worker}};
        QVERIFY2(holdUntil(done), "the search for the node waited for the held GUI thread");
        worker.join();
        QCOMPARE(result, 0);
        QCOMPARE(uidAt(bytesOf(packet), 24), uid);
        QCOMPARE(before.receivedCount(RDM_ARTNET_Communication::kOpRdm), 0);
        QCOMPARE(after.receivedCount(RDM_ARTNET_Communication::kOpRdm), 1);
    }

    // The first wait ends as soon as the reply is in.
    void fastReplyEndsTheWait()
    {
        SimArtNetRig rig(RDM_ARTNET_Timings{}); // the product's 800 ms
        QVERIFY(startEchoNode(rig, 32, 1));
        for (int i = 0; i < 5; ++i) {
            RDM_Packet packet = echoRequest(0x545200000001LL);
            qint64 elapsed = -1;
            QCOMPARE(exchange(*rig.transport, packet, &elapsed), 0);
            QVERIFY2(elapsed < 700, qPrintable(QString::number(elapsed)));
        }
    }

    // The kernel refuses datagrams to a node it has no route to for the moment. A request
    // to that node's fixtures ends at once as not sent; the other nodes' fixtures still
    // answer, discovery still polls, and the node is reached once a route to it exists.
    void unreachableNodeFailsOnlyItsOwnExchanges()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startWithAnUnreachableNode(rig));
        SimArtNetNode &unreachable = *rig.nodes.at(0);
        SimArtNetNode &stays = *rig.nodes.at(1);

        // Refused on the spot: the request never left, and the caller is told so.
        const auto exchangeNoting = [&rig](RDM_Packet &packet, bool &notSent) {
            std::atomic<bool> done{false};
            int result = 99;
            std::thread worker([&] {
                result = rig.transport->send_And_Receive_RDM_Message(packet);
                notSent = rig.transport->lastExchangeNotSent();
                done = true;
            });
            QDeadlineTimer deadline(15000);
            while (!done && !deadline.hasExpired())
                QTest::qWait(2);
            worker.join();
            return result;
        };
        bool notSent = false;
        RDM_Packet toUnreachable = echoRequest(0x545200000001LL);
        QCOMPARE(exchangeNoting(toUnreachable, notSent), int(RDM_Packet::ResultFailed));
        QVERIFY(notSent);
        QCOMPARE(unreachable.receivedCount(RDM_ARTNET_Communication::kOpRdm), 0);
        QVERIFY(!rig.transport->isAborted());
        RDM_Packet toOther = echoRequest(0x545200000002LL);
        QCOMPARE(exchangeNoting(toOther, notSent), 0);
        QVERIFY(!notSent);
        QCOMPARE(bytesOf(toOther), echoFrame(0x545200000002LL, 0, lastNumberTo(stays)));
        const int polls = stays.receivedCount(RDM_ARTNET_Communication::kOpPoll);
        QVERIFY(rig.transport->sendArtPoll());
        QTRY_COMPARE_WITH_TIMEOUT(stays.receivedCount(RDM_ARTNET_Communication::kOpPoll), polls + 1, 5000);

        rig.loop->unreachable.clear();
        RDM_Packet back = echoRequest(0x545200000001LL);
        QCOMPARE(exchange(*rig.transport, back), 0);
        QCOMPARE(bytesOf(back), echoFrame(0x545200000001LL, 0, lastNumberTo(unreachable)));
    }

    // A request on a link not started never leaves: it ends at once with -1, and what the
    // calling thread reads of it is that it was not sent, whatever the request before
    // it on that thread did (also through a node at a given address).
    void aRequestOnALinkNotStartedIsToldNotSent_data()
    {
        QTest::addColumn<bool>("earlierLeft"); // the thread's request before it was answered, else refused
        QTest::addColumn<bool>("throughNode");
        QTest::newRow("after an answered request") << true << false;
        QTest::newRow("after a refused request") << false << false;
        QTest::newRow("through a node, after an answered request") << true << true;
        QTest::newRow("through a node, after a refused request") << false << true;
    }
    void aRequestOnALinkNotStartedIsToldNotSent()
    {
        QFETCH(bool, earlierLeft);
        QFETCH(bool, throughNode);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startWithAnUnreachableNode(rig));
        SimArtNetNode &stays = *rig.nodes.at(1);
        // Both requests on one thread, the link closed between them.
        std::atomic<int> step{0};
        int earlier = 99;
        bool earlierNotSent = !earlierLeft;
        int later = 99;
        bool laterNotSent = false;
        std::thread worker([&] {
            RDM_Packet first = echoRequest(earlierLeft ? 0x545200000002LL : 0x545200000001LL);
            earlier = rig.transport->send_And_Receive_RDM_Message(first);
            earlierNotSent = rig.transport->lastExchangeNotSent();
            step = 1;
            // Bounded: a test that failed before the link was closed still ends.
            const QDeadlineTimer closed(30000);
            while (step.load() != 2 && !closed.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RDM_Packet second = echoRequest(0x545200000002LL);
            later = throughNode ? rig.transport->exchangeThroughNode(second, stays.address(), 0)
                                : rig.transport->send_And_Receive_RDM_Message(second);
            laterNotSent = rig.transport->lastExchangeNotSent();
            step = 3;
        });
        Joiner joiner{{&worker}};
        QTRY_COMPARE_WITH_TIMEOUT(step.load(), 1, 15000);
        QCOMPARE(earlier, earlierLeft ? 0 : int(RDM_Packet::ResultFailed));
        QCOMPARE(earlierNotSent, !earlierLeft);
        const int rdmBefore = stays.receivedCount(RDM_ARTNET_Communication::kOpRdm);
        rig.transport->deinit_Device();
        QCOMPARE(rig.transport->getDeviceInitStatus(), 0);
        step = 2;
        QTRY_COMPARE_WITH_TIMEOUT(step.load(), 3, 15000);
        worker.join();
        QCOMPARE(later, int(RDM_Packet::ResultFailed));
        QVERIFY(laterNotSent);
        QCOMPARE(stays.receivedCount(RDM_ARTNET_Communication::kOpRdm), rdmBefore);
    }

    // A batch's request that the network refuses on the spot is handed over at once as
    // not sent, while the request to the other node is answered: the batch does not wait
    // out its answer wait for it.
    void aBatchRequestTheNetworkRefusesIsHandedOverAsNotSent()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.firstWaitMs = 60000; // only the refusal can end the wait in this test
        timings.secondWaitMs = 60000;
        SimArtNetRig rig(timings, 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startWithAnUnreachableNode(rig));
        SimArtNetNode &unreachable = *rig.nodes.at(0);
        const QList<qint64> order{0x545200000001LL, 0x545200000002LL};
        QList<RDM_Packet> packets;
        for (qint64 uid : order)
            packets.append(echoRequest(uid));
        std::atomic<bool> finished{false};
        QList<RDM_Communication::BatchReply> replies;
        bool overSeen = false;
        std::thread worker([&] {
            const quint64 batch = rig.transport->beginExchanges(packets);
            QDeadlineTimer deadline(30000);
            while (batch != 0 && !overSeen && !deadline.hasExpired()) {
                bool over = false;
                replies += rig.transport->takeReplies(batch, 1000, over);
                overSeen = over;
            }
            rig.transport->endExchanges(batch);
            finished = true;
        });
        Joiner joiner{{&worker}};
        QTRY_VERIFY_WITH_TIMEOUT(finished.load(), 30000);
        worker.join();
        QVERIFY(overSeen);
        QCOMPARE(replies.size(), 2);
        std::sort(replies.begin(), replies.end(),
                  [](const RDM_Communication::BatchReply &a, const RDM_Communication::BatchReply &b) { return a.index < b.index; });
        QCOMPARE(replies.at(0).result, int(RDM_Packet::ResultFailed));
        QVERIFY(replies.at(0).notSent);
        QCOMPARE(unreachable.receivedCount(RDM_ARTNET_Communication::kOpRdm), 0);
        QCOMPARE(replies.at(1).result, int(RDM_Packet::ResultSuccess));
        QVERIFY(!replies.at(1).notSent);
        QCOMPARE(replies.at(1).reply.source(), order.at(1));
        QVERIFY(!rig.transport->isAborted());
    }

    // The firmware upload keeps an Art-Net link of its own and deletes it when the
    // upload ends, while the RDM page's link may already be at work: that deletion
    // must not stop the other link's exchanges.
    void deletingAnotherLinkLeavesThisOneWorking()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startEchoNode(rig, 44, 1));

        delete new RDM_ARTNET_Communication;
        QVERIFY(!rig.transport->isAborted());
        RDM_Packet packet = echoRequest(0x545200000001LL);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(bytesOf(packet), echoFrame(0x545200000001LL, 0, lastNumberTo(*rig.nodes[0])));
    }

    // The RDM page's link stops (its abort) while the firmware upload's own link works, or
    // the upload's link is made while the page's stop is on its way: each link's abort
    // ends that link's exchanges only.
    void anotherLinksAbortLeavesThisOneWorking()
    {
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        QVERIFY(startEchoNode(rig, 44, 1));

        auto other = std::make_unique<RDM_ARTNET_Communication>();
        other->abortOperations();
        QVERIFY(other->isAborted());
        QVERIFY(!rig.transport->isAborted());
        RDM_Packet packet = echoRequest(0x545200000001LL);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(bytesOf(packet), echoFrame(0x545200000001LL, 0, lastNumberTo(*rig.nodes[0])));

        rig.transport->abortOperations();
        other = std::make_unique<RDM_ARTNET_Communication>();
        QVERIFY(rig.transport->isAborted());
        QVERIFY(!other->isAborted());
        packet = echoRequest(0x545200000001LL);
        QVERIFY(exchange(*rig.transport, packet) != 0);
    }

    void unknownUidGoesToBroadcast()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(33, 1);
        installEcho(*node.port(0).bus);
        QVERIFY(rig.start());
        newLog();
        RDM_Packet packet = echoRequest(0x545200000001LL);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QVERIFY(newLog().contains("Using broadcast ip "));
        const auto sent = node.received().last();
        QCOMPARE(sent.destination, QString("127.255.255.255"));
        QCOMPARE(uint8_t(sent.data[21]), uint8_t(0));      // Net
        QCOMPARE(uint8_t(sent.data[23]), uint8_t(0));      // Address
        QCOMPARE(uint8_t(sent.data[24 + 15]), uint8_t(0)); // port ID
        // Reading the maps for an unknown UID leaves no entry behind.
        QVERIFY(rig.transport->uidToIp().isEmpty());
        QVERIFY(rig.transport->uidToPort().isEmpty());
    }

    void manufacturerBroadcastGoesToTheSmallestUid()
    {
        SimArtNetRig rig;
        rig.addNode(34, 0);
        SimArtNetNode &second = rig.addNode(35, 0, 5);
        rig.nodes[0]->port(0).bus->add(0x545200000009LL);
        second.port(0).bus->add(0x545200000003LL);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        RDM_Packet packet = echoRequest(0x5452FFFFFFFFLL);
        QCOMPARE(exchange(*rig.transport, packet), -1); // broadcasts are not answered
        const auto sent = second.received().last();
        QCOMPARE(sent.opCode, RDM_ARTNET_Communication::kOpRdm);
        QCOMPARE(sent.destination, QString("127.0.0.35"));
        QCOMPARE(uint8_t(sent.data[23]), uint8_t(5));
        QCOMPARE(sent.data.mid(24 + 2, 6), SimRdm::uidBytes(0x5452FFFFFFFFLL)); // destination unchanged
        QCOMPARE(rig.nodes[0]->receivedCount(RDM_ARTNET_Communication::kOpRdm), 0);
    }

    // QUEUED_MESSAGE takes the asked fixture's reply with the smallest PID, never
    // another fixture's reply that happens to have a smaller PID.
    void queuedMessageTakesTheAskedFixturesReply()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(36, 2);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        const qint64 asked = 0x545200000001LL;
        node.port(0).bus->find(asked)->queueMessage({SimRdm::DMX_START_ADDRESS, 0, SimRdm::GET_COMMAND_RESPONSE,
                                                     SimRdm::be16(17)});
        const QByteArray other = SimRdm::frame(kOurUid, 0x545200000002LL, 0, SimRdm::ACK, 0, 0,
                                               SimRdm::GET_COMMAND_RESPONSE, SimRdm::DEVICE_INFO, QByteArray(19, 'x'));
        rig.transport->handleDatagram(artRdmWith(other.mid(1)), "127.0.0.36");

        RDM_Packet packet;
        packet.prepare(asked, RDM_Packet::GET_COMMAND, RDM_ARTNET_Communication::kHeldQueuedMessage, 1, nullptr, 0);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(packet.source(), asked);
        QCOMPARE(packet.heldPid(), RDM_Packet::swapPid(SimRdm::DMX_START_ADDRESS));
        QCOMPARE(packet.pdl(), 2);
        QCOMPARE(packet[25], uint8_t(17));
        QCOMPARE(rig.transport->storedReplyCount(), 1); // the other fixture's reply is left alone
    }

    // A node that hands every ArtRdm to all its lines, the addressed one last: the fixture
    // with the same UID on the node's other universe answers first. Only the answer from
    // the port the request went to is the fixture's.
    void replyFromAnotherPortIsNotTaken_data()
    {
        QTest::addColumn<bool>("batch");
        QTest::newRow("exchange") << false;
        QTest::newRow("batch") << true;
    }
    void replyFromAnotherPortIsNotTaken()
    {
        QFETCH(bool, batch);
        SimArtNetRig rig(RDM_ARTNET_Timings{}, 0, SimArtNetRig::Wire::InProcess);
        const qint64 uid = 0x545200000001LL;
        SimArtNetNode &node = rig.addNode(54, 1, 1);
        installEcho(*node.port(0).bus);
        node.addPort(2, 0, 0, 2);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        QCOMPARE(rig.transport->uidToPort().value(uid).portAddress(), 1);
        SimRdmBus &other = *node.port(1).bus;
        other.add(uid).setHandlers(kEchoPid, {[](SimRdmResponder &self, const SimRdm::Request &) {
                                                  return SimRdmResponder::Reply::ack(SimRdm::uidBytes(self.uid())
                                                                                     + SimRdm::be16(0xBEEF));
                                              },
                                              {}});
        node.rdmToEveryPort = true;
        node.addFault({SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpRdm, 0, 300, 0, 1, 1});

        RDM_Packet packet = echoRequest(uid);
        QCOMPARE(batch ? batchExchange(*rig.transport, packet) : exchange(*rig.transport, packet), 0);
        QCOMPARE(bytesOf(packet), echoFrame(uid, 0, lastNumberTo(node)));
    }

    // The node sends an earlier answer of the fixture again, right before the answer to
    // the next request with the same PID: an answer for another sub-device or command
    // class is not the answer to this request.
    void earlierAnswerSentAgainIsNotTaken_data()
    {
        QTest::addColumn<int>("firstCommandClass");
        QTest::addColumn<int>("firstSubDevice");
        QTest::addColumn<bool>("batch");
        for (bool batch : {false, true}) {
            const char *how = batch ? "batch" : "exchange";
            QTest::addRow("other sub-device, %s", how) << int(RDM_Packet::GET_COMMAND) << 1 << batch;
            QTest::addRow("other command class, %s", how) << int(RDM_Packet::SET_COMMAND) << 0 << batch;
        }
    }
    void earlierAnswerSentAgainIsNotTaken()
    {
        QFETCH(int, firstCommandClass);
        QFETCH(int, firstSubDevice);
        QFETCH(bool, batch);
        SimArtNetRig rig(RDM_ARTNET_Timings{}, 0, SimArtNetRig::Wire::InProcess);
        const qint64 uid = 0x545200000001LL;
        SimArtNetNode &node = rig.addNode(55, 1, 0);
        installEcho(*node.port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        RDM_Packet first = echoRequest(uid, uint8_t(firstCommandClass), uint16_t(firstSubDevice));
        QCOMPARE(exchange(*rig.transport, first), 0);
        QCOMPARE(int(first.commandClass()), firstCommandClass + 1);

        node.addFault({SimArtNetFault::Replay, RDM_ARTNET_Communication::kOpRdm, 0, 0, 0, 1, 0});
        node.addFault({SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpRdm, 0, 300, 0, 1, 0});
        RDM_Packet second = echoRequest(uid);
        QCOMPARE(batch ? batchExchange(*rig.transport, second) : exchange(*rig.transport, second), 0);
        QCOMPARE(bytesOf(second), echoFrame(uid, 0, lastNumberTo(node)));
    }

    // The node sends the answer to the fixture's previous request again, right before the
    // answer to the next, identical request; meanwhile the user changed the value on the
    // fixture's own menu. Only the answer that carries the next request's transaction
    // number answers it: the old value is not shown as the fixture's value now. A queued
    // message answers under another PID, and still by the number of its request. A request
    // whose reply is read on its own (a firmware block's acknowledgement) likewise.
    void earlierAnswerToTheSameRequestIsNotTaken_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<int>("how");
        QTest::newRow("GET, exchange") << false << int(Asked::Exchange);
        QTest::newRow("GET, batch") << false << int(Asked::Batch);
        QTest::newRow("GET, send then read") << false << int(Asked::SendThenRead);
        QTest::newRow("QUEUED_MESSAGE, exchange") << true << int(Asked::Exchange);
    }
    void earlierAnswerToTheSameRequestIsNotTaken()
    {
        QFETCH(bool, queued);
        QFETCH(int, how);
        SimArtNetRig rig(RDM_ARTNET_Timings{}, 0, SimArtNetRig::Wire::InProcess);
        const qint64 uid = 0x545200000001LL;
        SimArtNetNode &node = rig.addNode(56, 1, 0);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        SimRdmResponder &fixture = *node.port(0).bus->find(uid);
        // The fixture's DMX start address, asked for directly or handed out as a queued message.
        const auto holds = [&](uint16_t address) { holdStartAddress(fixture, queued, address); };
        const auto ask = [&] { return startAddressRequest(uid, queued); };
        holds(101);
        RDM_Packet first = ask();
        QCOMPARE(exchange(*rig.transport, first), 0);
        QCOMPARE(first.heldPid(), RDM_Packet::swapPid(SimRdm::DMX_START_ADDRESS));
        QCOMPARE(first[24] << 8 | first[25], 101);

        holds(202);
        node.addFault({SimArtNetFault::Replay, RDM_ARTNET_Communication::kOpRdm, 0, 0, 0, 1, 0});
        node.addFault({SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpRdm, 0, 300, 0, 1, 0});
        RDM_Packet second = ask();
        QCOMPARE(askAs(Asked(how), *rig.transport, second), 0);
        QCOMPARE(second.heldPid(), RDM_Packet::swapPid(SimRdm::DMX_START_ADDRESS));
        QCOMPARE(second[24] << 8 | second[25], 202);
        QCOMPARE(second.transactionNumber(), lastNumberTo(node));
        QVERIFY(second.transactionNumber() != first.transactionNumber());
    }

    // The node's busy or time-out status for the fixture's previous request comes again
    // (left in its buffer) right before the answer to the next request. That status
    // answered the previous request, whose number it carries: it is not the next
    // request's outcome, which is the fixture's own answer, however the request was made.
    void leftOverStatusIsNotTheNextAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("firstResult");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<int>("how");
        const struct
        {
            const char *name;
            int status;
            int result;
        } statuses[] = {{"busy", 0x10, 1}, {"time-out", 0x20, 3}};
        for (const auto &s : statuses) {
            QTest::addRow("%s, GET, exchange", s.name) << s.status << s.result << false << int(Asked::Exchange);
            QTest::addRow("%s, GET, batch", s.name) << s.status << s.result << false << int(Asked::Batch);
            QTest::addRow("%s, GET, send then read", s.name) << s.status << s.result << false << int(Asked::SendThenRead);
            QTest::addRow("%s, QUEUED_MESSAGE, exchange", s.name) << s.status << s.result << true << int(Asked::Exchange);
        }
    }
    void leftOverStatusIsNotTheNextAnswer()
    {
        QFETCH(int, status);
        QFETCH(int, firstResult);
        QFETCH(bool, queued);
        QFETCH(int, how);
        SimArtNetRig rig(RDM_ARTNET_Timings{}, 0, SimArtNetRig::Wire::InProcess);
        const qint64 uid = 0x545200000001LL;
        SimArtNetNode &node = rig.addNode(57, 1, 0);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        SimRdmResponder &fixture = *node.port(0).bus->find(uid);
        const auto holds = [&](uint16_t address) { holdStartAddress(fixture, queued, address); };
        const auto ask = [&] { return startAddressRequest(uid, queued); };
        holds(101);
        node.addFault({SimArtNetFault::Status, RDM_ARTNET_Communication::kOpRdm, 0, status, 0, 1, 0});
        RDM_Packet first = ask();
        QCOMPARE(exchange(*rig.transport, first), firstResult);

        holds(202);
        node.addFault({SimArtNetFault::Replay, RDM_ARTNET_Communication::kOpRdm, 0, 0, 0, 1, 0});
        node.addFault({SimArtNetFault::Delay, RDM_ARTNET_Communication::kOpRdm, 0, 300, 0, 1, 0});
        RDM_Packet second = ask();
        QCOMPARE(askAs(Asked(how), *rig.transport, second), 0);
        QCOMPARE(second.heldPid(), RDM_Packet::swapPid(SimRdm::DMX_START_ADDRESS));
        QCOMPARE(second[24] << 8 | second[25], 202);
        QCOMPARE(second.transactionNumber(), lastNumberTo(node));
    }

    // A request whose reply is read on its own (a firmware block's acknowledgement) is
    // answered only by a reply that came after it went out, under the number of a copy
    // sent for it. The node sent the answer to an earlier request of the same kind once
    // more, late; the new request goes unanswered. That answer is not taken for it: not
    // when the request went out as copies to every port-address of a list (its fixture
    // in no node's table), nor when 255 requests in between brought the numbers round to
    // that answer's own. A fixture that does answer still has its answer taken.
    // A reply is taken only when its header agrees with itself and with the request
    // (the faults of ReplyHeaderFaults.h). The fixture's checksum adds up in every row:
    // only the field tells the reply apart.
    void replyHeaderMustFitTheRequest_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<int>("offset"); // -1: the reply as the fixture sends it
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("taken");
        const std::pair<Asked, const char *> ways[] = {
            {Asked::Exchange, "exchange"}, {Asked::Batch, "batch"}, {Asked::SendThenRead, "send, then read"}};
        for (const auto &[how, way] : ways) {
            for (const ReplyHeaderFault &row : replyHeaderFaults())
                QTest::addRow("%s: %s", way, row.name) << int(how) << row.offset << row.value << row.taken;
        }
    }
    void replyHeaderMustFitTheRequest()
    {
        QFETCH(int, how);
        QFETCH(int, offset);
        QFETCH(int, value);
        QFETCH(bool, taken);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &node = rig.addNode(63, 1, 0);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        const qint64 uid = 0x545200000001LL;
        SimRdmResponder &fixture = *node.port(0).bus->find(uid);
        fixture.device().dmxAddress = 300;
        if (offset >= 0)
            fixture.addFault({SimFault::HeaderByte, SimRdm::DMX_START_ADDRESS, offset << 8 | value});
        RDM_Packet p = startAddressRequest(uid, false);
        const int result = askAs(Asked(how), *rig.transport, p);
        QCOMPARE(result == 0, taken);
        if (taken) {
            QCOMPARE(p.pdl(), 2);
            QCOMPARE(p[24] << 8 | p[25], 300);
        } else {
            QVERIFY(std::all_of(p.bytes.cbegin(), p.bytes.cend(), [](uint8_t b) { return b == 0; }));
        }
    }

    void replyReadOnItsOwnIsTheRequestsOwn_data()
    {
        QTest::addColumn<bool>("copies");
        QTest::addColumn<int>("between");
        QTest::newRow("one request") << false << 0;
        QTest::newRow("copies to two port-addresses") << true << 0;
        QTest::newRow("one request, numbers come round") << false << 255;
    }
    void replyReadOnItsOwnIsTheRequestsOwn()
    {
        QFETCH(bool, copies);
        QFETCH(int, between);
        SimArtNetRig rig(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
        SimArtNetNode &a = rig.addNode(61, 1, 0);
        SimArtNetNode &b = rig.addNode(62, 1, 1, 0x5452, 2);
        installEcho(*a.port(0).bus);
        installEcho(*b.port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        const qint64 uid = 0x545200000001LL;
        const QList<qint64> listed = rig.transport->uidToIp().keys();
        RDM_Packet first = echoRequest(uid);
        QCOMPARE(exchange(*rig.transport, first), 0);
        const uint8_t answered = lastNumberTo(a);
        const QByteArray again = SimRdm::frame(kOurUid, uid, answered, SimRdm::ACK, 0, 0, SimRdm::GET_COMMAND_RESPONSE,
                                               kEchoPid, SimRdm::uidBytes(uid) + SimRdm::be16(0));
        rig.transport->handleDatagram(SimArtNetNode::artRdmReply(a.port(0), again.mid(1)), a.address());
        QCOMPARE(rig.transport->storedReplyCount(), 1);
        for (int i = 0; i < between; ++i) {
            RDM_Packet identify;
            identify.prepare(0xFFFFFFFFFFFFLL, RDM_Packet::SET_COMMAND, RDM_Packet::swapPid(SimRdm::IDENTIFY_DEVICE), 0,
                             nullptr, 0);
            QVERIFY(rig.transport->send_RDM_Message(identify, false, {listed.last()}, ETHERNET));
        }
        // Copies go to a fixture no table lists yet (none answers); one request goes to
        // the listed fixture, whose node drops it.
        const qint64 asked = copies ? 0x545200000077LL : uid;
        if (!copies)
            a.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpRdm, 0, 0, 0, 1, 0});
        // The request sent and its reply read on a worker thread; the reply's frame, empty
        // when none was taken.
        const auto sendThenRead = [&] {
            RDM_Packet request = echoRequest(asked);
            RDM_Packet reply = echoRequest(0xFFFFFFFFFFFFLL);
            std::atomic<bool> done{false};
            bool taken = false;
            std::thread worker([&] {
                taken = rig.transport->send_RDM_Message(request, true, listed, ETHERNET)
                        && rig.transport->recv_RDM_Message(reply);
                done = true;
            });
            QDeadlineTimer deadline(15000);
            while (!done && !deadline.hasExpired())
                QTest::qWait(2);
            worker.join();
            return taken ? bytesOf(reply) : QByteArray();
        };
        QCOMPARE(sendThenRead(), QByteArray());
        if (between > 0)
            QCOMPARE(lastNumberTo(a), answered); // the numbers came round
        if (copies) {
            a.port(0).bus->add(asked);
            installEcho(*a.port(0).bus);
        }
        const QByteArray answer = sendThenRead();
        // The number of the copy for a's port (both nodes hear every copy).
        uint8_t number = 0;
        for (const SimArtNetNode::Received &r : a.received())
            if (r.opCode == RDM_ARTNET_Communication::kOpRdm && ArtNetPackets::byteAt(r.data, 23) == a.port(0).addressByte())
                number = ArtNetPackets::byteAt(r.data, RDM_ARTNET_Communication::kArtRdmHeader + 14);
        QCOMPARE(answer, echoFrame(asked, 0, number));
    }

    // Reads of the store without sending.
    void recvRdmMessage_data()
    {
        QTest::addColumn<QByteArray>("rdm");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("log");
        QTest::newRow("PDL 4") << echoReplyRdm(0x545200000001LL, 4) << true << "";
        QTest::newRow("PDL 230, 255 bytes") << echoReplyRdm(0x545200000001LL, 230) << true << "";
        QTest::newRow("PDL 231") << echoReplyRdm(0x545200000001LL, 231) << false << " rcvBuff Size mismatch";
        QByteArray cut = echoReplyRdm(0x545200000001LL, 10);
        cut.chop(1);
        QTest::newRow("one byte short") << cut << false << " rxData Size mismatch";
        QTest::newRow("another fixture's reply") << echoReplyRdm(0x545200000002LL, 4) << false << " Still not received ";
    }
    void recvRdmMessage()
    {
        QFETCH(QByteArray, rdm);
        QFETCH(bool, ok);
        QFETCH(QString, log);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        rig.transport->handleDatagram(artRdmWith(rdm), "127.0.0.9");
        RDM_Packet packet = echoRequest(0x545200000001LL);
        newLog();
        QCOMPARE(rig.transport->recv_RDM_Message(packet), ok);
        if (!log.isEmpty()) {
            const QString text = newLog();
            QVERIFY2(text.contains(log), qPrintable(text));
        }
        if (ok) {
            QCOMPARE(packet[0], 0xCC);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(packet.data()) + 1, rdm.size() - 2), rdm.left(rdm.size() - 2));
            QCOMPARE(packet[rdm.size() - 1], 0); // checksum not kept
        }
    }

    void recvBroadcastResponse_data()
    {
        QTest::addColumn<QByteArray>("rdm");
        QTest::addColumn<int>("result");
        QTest::addColumn<uint>("packetNumber");
        QTest::addColumn<QString>("log");
        QTest::newRow("reply") << echoReplyRdm(0x545200000001LL, 4) << 1 << 0u << "";
        QByteArray busy = echoReplyRdm(0x545200000001LL, 4);
        busy.replace(0, 4, hexBytes("FFFFFF10"));
        QTest::newRow("busy") << busy << 0 << 0u << "*************** Incorrect Check Sum m_pActual = ";
        QByteArray number = echoReplyRdm(0x545200000001LL, 4);
        number.replace(0, 4, hexBytes("00012345"));
        QTest::newRow("packet number") << number << 3 << 0x12345u << "Last Successfully sent packet num = ";
    }
    void recvBroadcastResponse()
    {
        QFETCH(QByteArray, rdm);
        QFETCH(int, result);
        QFETCH(uint, packetNumber);
        QFETCH(QString, log);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        rig.transport->handleDatagram(artRdmWith(rdm), "127.0.0.9");
        RDM_Packet packet = echoRequest(0xFFFFFFFFFFFFLL);
        uint32_t number = 0;
        newLog();
        QCOMPARE(rig.transport->recv_RDM_Brodcast_Response(packet, number), result);
        QCOMPARE(number, packetNumber);
        if (!log.isEmpty()) {
            const QString text = newLog();
            QVERIFY2(text.contains(log), qPrintable(text));
        }
        // Read once: the entry stays but is empty.
        QCOMPARE(rig.transport->storedReplyCount(), 1);
        QCOMPARE(rig.transport->recv_RDM_Brodcast_Response(packet, number), -1);
    }

    // ------------------------------------------------------------ node management

    void nodeManagementPackets()
    {
        SimArtNetRig rig;
        SimArtNetNode &a = rig.addNode(41, 1, 3);
        SimArtNetNode &b = rig.addNode(42, 1, 4, 0x5452, 2);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        a.clearReceived();
        b.clearReceived();

        QVERIFY(rig.transport->sendArtTodControl());
        QTRY_COMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpTodControl), 1);
        QTRY_COMPARE(b.receivedCount(RDM_ARTNET_Communication::kOpTodControl), 1);
        QCOMPARE(a.received().first().data, RDM_ARTNET_Communication::artTodControl(ArtNetPortInfo{1, 0, 0, 3}));

        // ArtAddress only to the fixture's own node.
        QCOMPARE(rig.transport->sendArtAddress(0x545200000001LL, 0x0123), 1);
        QTRY_COMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpAddress), 1);
        QTRY_COMPARE(a.port(0).portAddress(), uint16_t(0x0123));
        QCOMPARE(b.port(0).portAddress(), uint16_t(4));

        // Unknown UID: refused, nothing sent, no map entry made.
        newLog();
        QCOMPARE(rig.transport->sendArtAddress(0x5452000000FFLL, 0x0001), 0);
        QVERIFY(newLog().contains("sendArtAddress refused"));
        QTest::qWait(50);
        QCOMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpAddress), 1);
        QCOMPARE(b.receivedCount(RDM_ARTNET_Communication::kOpAddress), 0);
        QVERIFY(!rig.transport->uidToIp().contains(0x5452000000FFLL));

        // Removing a fixture drops its node's port records, the other node keeps its own.
        rig.transport->onRemovedFixtureFromList(0x545200000001LL);
        QVERIFY(!rig.transport->nodePorts().contains("127.0.0.41"));
        QVERIFY(rig.transport->nodePorts().contains("127.0.0.42"));
        QCOMPARE(rig.transport->uidToIp().value(0x545200000002LL), QString("127.0.0.42"));
    }

    // A node with several output ports under one bind index: a fixture's universe change
    // moves only that fixture's port. The node's other ports keep what they were set to,
    // even where that is not their switch setting.
    void artAddressLeavesTheOtherPorts()
    {
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(46, 1, 3);
        node.portsPerReply = 4;
        node.addPort(1, 0, 0, 5);
        node.port(1).switchOut = 2; // set to 5 from elsewhere, its switches say 2
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        const qint64 uid = rig.transport->uidToIp().firstKey();
        QCOMPARE(rig.transport->uidToPort().value(uid).portAddress(), uint16_t(3));
        QVERIFY(rig.transport->sendArtAddress(uid, 0x0007));
        QTRY_COMPARE(node.port(0).portAddress(), uint16_t(7));
        QCOMPARE(node.port(1).portAddress(), uint16_t(5));
    }

    // A flush names a port-address, not a port: a node whose ports share one (several bind
    // indexes on one universe) is flushed once for it, so that its discovery there does
    // not start over a second time, and once for each of its other port-addresses.
    void flushOncePerPortAddress()
    {
        SimArtNetRig rig;
        QVERIFY(rig.start());
        SimArtNetNode node(QStringLiteral("127.0.0.43"), 1);
        node.addPort(1, 0, 0, 5);
        node.addPort(2, 0, 0, 5);
        node.addPort(3, 0, 0, 6);
        for (int i = 0; i < node.portCount(); ++i)
            rig.transport->handleDatagram(node.pollReply(node.port(i)), node.address());
        QCOMPARE(rig.transport->nodePorts().value(node.address()).size(), 3);

        QSignalSpy writes(rig.transport.get(), &RDM_ARTNET_Communication::emitWrite);
        QVERIFY(rig.transport->sendArtTodControl());
        // The flushes leave from the transport's own thread, all in one turn of its loop.
        const auto flushes = [&writes, &node] {
            QList<QByteArray> found;
            for (const QList<QVariant> &write : std::as_const(writes)) {
                const QByteArray datagram = write.at(1).toByteArray();
                if (write.at(0).toString() == node.address()
                    && ArtNetPackets::opCode(datagram) == RDM_ARTNET_Communication::kOpTodControl)
                    found.append(datagram);
            }
            return found;
        };
        QTRY_COMPARE(flushes(), (QList<QByteArray>{RDM_ARTNET_Communication::artTodControl(ArtNetPortInfo{1, 0, 0, 5}),
                                                   RDM_ARTNET_Communication::artTodControl(ArtNetPortInfo{3, 0, 0, 6})}));
        for (const QList<QVariant> &write : std::as_const(writes))
            QCOMPARE(write.at(0).toString(), node.address());
    }

    // A node answers an ArtAddress with the ArtPollReply of the bind index programmed: a
    // port-address counts as taken only when that reply states it for the fixture's own
    // port (bind index, place in the reply), and the fixture is then reached there. A node
    // that drops the ArtAddress states nothing; one whose switches hold the port states
    // the port-address it kept.
    void portAddressAnsweredByTheNode_data()
    {
        QTest::addColumn<int>("personality");
        QTest::addColumn<int>("answer");
        for (SimArtNetNode::Personality p : SimArtNetNode::personalities())
            QTest::newRow(SimArtNetNode::nameOf(p)) << int(p) << int(RDM_Communication::PortAddressAnswer::Taken);
        QTest::newRow("ArtAddress ignored") << int(SimArtNetNode::Personality::IgnoresAddress)
                                            << int(RDM_Communication::PortAddressAnswer::NoAnswer);
        QTest::newRow("port-address set by switches") << int(SimArtNetNode::Personality::FixedAddress)
                                                      << int(RDM_Communication::PortAddressAnswer::OtherAddress);
    }
    void portAddressAnsweredByTheNode()
    {
        QFETCH(int, personality);
        QFETCH(int, answer);
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(45, SimArtNetNode::Personality(personality), 1);
        installEcho(*node.port(node.portCount() - 1).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        const qint64 uid = rig.transport->uidToIp().firstKey();
        const ArtNetPortInfo before = rig.transport->uidToPort().value(uid);
        // A node with 8-bit port-addresses is asked for one it can have.
        const quint16 wanted = node.fifteenBitPortAddress ? quint16((before.portAddress() + 0x0123) & 0x7FFF)
                                                          : quint16((before.portAddress() + 0x23) & 0xFF);
        QList<RDM_Communication::PortAddressAnswer> answers;
        RDM_Communication::PortAddressWait wait;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            const quint64 mark = rig.transport->portAddressMark();
            rig.transport->sendArtAddress(uid, wanted);
            answers = rig.transport->awaitPortAddresses({{uid, wanted}}, mark, wait);
            done = true;
        });
        Joiner joiner{{&worker}};
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(int(answers[0].kind), answer);
        // Only a node that let the whole answer wait pass is not waited for again.
        const QSet<QString> silent =
            answer == RDM_Communication::PortAddressAnswer::NoAnswer ? QSet<QString>{rig.transport->uidToIp().value(uid)}
                                                                     : QSet<QString>{};
        QCOMPARE(wait.silentNodes, silent);
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpAddress), 1);
        const SimArtNetNode::Port &port = node.port(node.portCount() - 1);
        if (answer == RDM_Communication::PortAddressAnswer::OtherAddress)
            QCOMPARE(answers[0].stated, before.portAddress());
        const quint16 now = answer == RDM_Communication::PortAddressAnswer::Taken ? wanted : before.portAddress();
        QCOMPARE(port.portAddress(), now);
        QCOMPARE(rig.transport->uidToPort().value(uid).portAddress(), now);
        RDM_Packet packet = echoRequest(uid);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(packet.source(), uid);
    }

    // An Art-Net 3 node with eight ports answers with two replies, both BindIndex 0, so
    // each place in a reply names two ports, one per reply. An ArtAddress, which cannot
    // name a reply, programs its first reply's ports, and it answers with both replies:
    // the second reply's word on the same place must not count for a port of the first.
    // A change for a port of the second reply would move the first reply's port at the
    // same place instead: it is not sent at all, and is answered as one the node cannot
    // take; no port of the node moves.
    void portAddressOfAnArtNet3NodeWithTwoReplies_data()
    {
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("answer");
        QTest::newRow("first port, taken") << 0 << int(RDM_Communication::PortAddressAnswer::Taken);
        QTest::newRow("fifth port, not sent") << 4 << int(RDM_Communication::PortAddressAnswer::Unaddressable);
    }
    void portAddressOfAnArtNet3NodeWithTwoReplies()
    {
        QFETCH(int, portIndex);
        QFETCH(int, answer);
        SimArtNetRig rig;
        SimArtNetNode &node = rig.addNode(48, SimArtNetNode::Personality::ArtNet3EightPorts, 0);
        node.port(0).bus->addFixtures(1, SimRdmBus::kDefaultManufacturer, 1);
        node.port(4).bus->addFixtures(1, SimRdmBus::kDefaultManufacturer, 2);
        installEcho(*node.port(0).bus);
        installEcho(*node.port(4).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        const qint64 uid = node.port(portIndex).bus->responder(0).uid();
        const ArtNetPortInfo before = rig.transport->uidToPort().value(uid);
        QCOMPARE(before.portAddress(), node.port(portIndex).portAddress());
        QList<quint16> portsBefore;
        for (int i = 0; i < node.portCount(); ++i)
            portsBefore.append(node.port(i).portAddress());
        // Out 7: no other port of the first reply has it once Net and Sub-Net move along.
        const quint16 wanted = 0x0127;
        QList<RDM_Communication::PortAddressAnswer> answers;
        RDM_Communication::PortAddressWait wait;
        std::atomic<bool> done{false};
        int sent = -1;
        std::thread worker([&] {
            const quint64 mark = rig.transport->portAddressMark();
            sent = rig.transport->sendArtAddress(uid, wanted);
            answers = rig.transport->awaitPortAddresses({{uid, wanted}}, mark, wait);
            done = true;
        });
        Joiner joiner{{&worker}};
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(int(answers[0].kind), answer);
        QCOMPARE(wait.silentNodes, QSet<QString>{});
        const bool taken = answer == int(RDM_Communication::PortAddressAnswer::Taken);
        const quint16 now = taken ? wanted : before.portAddress();
        QCOMPARE(sent, taken ? 1 : 0);
        QCOMPARE(node.receivedCount(RDM_ARTNET_Communication::kOpAddress), taken ? 1 : 0);
        QCOMPARE(node.port(portIndex).portAddress(), now);
        QCOMPARE(rig.transport->uidToPort().value(uid).portAddress(), now);
        if (!taken) {
            for (int i = 0; i < node.portCount(); ++i)
                QCOMPARE(node.port(i).portAddress(), portsBefore.at(i));
            const qint64 first = node.port(0).bus->responder(0).uid();
            QCOMPARE(rig.transport->uidToPort().value(first).portAddress(), portsBefore.at(0));
        }
        RDM_Packet packet = echoRequest(uid);
        QCOMPARE(exchange(*rig.transport, packet), 0);
        QCOMPARE(packet.source(), uid);
    }

    // A port-address wait that would outlast the test ends at once when the caller
    // cancels, when the fixture's node already left an ArtAddress unanswered, or when the
    // caller heard the fixture leave: nothing stated counts as no answer, and a cancelled
    // wait, or one for a fixture gone, does not mark the node silent.
    void portAddressWaitEndsEarly_data()
    {
        QTest::addColumn<bool>("knownSilent");
        QTest::addColumn<bool>("gone");
        QTest::newRow("cancelled") << false << false;
        QTest::newRow("node silent before") << true << false;
        QTest::newRow("fixture gone") << false << true;
    }
    void portAddressWaitEndsEarly()
    {
        QFETCH(bool, knownSilent);
        QFETCH(bool, gone);
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.addressAnswerWaitMs = 60000;
        SimArtNetRig rig(timings);
        SimArtNetNode &node = rig.addNode(46, SimArtNetNode::Personality::IgnoresAddress, 1);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        const qint64 uid = rig.transport->uidToIp().firstKey();
        const QString ip = rig.transport->uidToIp().value(uid);
        std::atomic<bool> cancel{false};
        RDM_Communication::PortAddressWait wait;
        wait.cancelled = [&cancel] { return cancel.load(); };
        if (knownSilent)
            wait.silentNodes.insert(ip);
        std::atomic<bool> left{false};
        wait.gone = [&left](int) { return left.load(); };
        QList<RDM_Communication::PortAddressAnswer> answers;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            const quint64 mark = rig.transport->portAddressMark();
            rig.transport->sendArtAddress(uid, 5);
            answers = rig.transport->awaitPortAddresses({{uid, 5}}, mark, wait);
            done = true;
        });
        Joiner joiner{{&worker}};
        // A failed check below ends the wait it can (the cancel); the answer wait, twice the
        // checks' own, bounds the rest.
        const auto release = qScopeGuard([&cancel] { cancel = true; });
        QTRY_COMPARE_WITH_TIMEOUT(node.receivedCount(RDM_ARTNET_Communication::kOpAddress), 1, 30000);
        if (gone)
            left = true;
        else if (!knownSilent)
            cancel = true;
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(int(answers[0].kind), int(RDM_Communication::PortAddressAnswer::NoAnswer));
        QCOMPARE(wait.silentNodes, knownSilent ? QSet<QString>{ip} : QSet<QString>{});
    }

    void sendToListOfFixtures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("packets");
        QTest::newRow("type 1: one per port-address") << 1 << 2;
        QTest::newRow("type 2: one per port-address and port") << 2 << 3;
    }
    void sendToListOfFixtures()
    {
        QFETCH(int, type);
        QFETCH(int, packets);
        SimArtNetRig rig;
        SimArtNetNode &a = rig.addNode(43, 2, 0);
        a.addPort(2, 0, 0, 0).add(0x545200000010LL); // a second port on the same port-address
        rig.addNode(44, 1, 1, 0x5452, 3);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(4));
        a.clearReceived();
        RDM_Packet packet;
        packet.prepare(0xFFFFFFFFFFFFLL, RDM_Packet::SET_COMMAND, RDM_Packet::swapPid(SimRdm::IDENTIFY_DEVICE), 0,
                       nullptr, 0);
        QVERIFY(rig.transport->send_RDM_Message(packet, false, rig.transport->uidToIp().keys(), type));
        QTRY_COMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpRdm), packets);
        for (const auto &r : a.received())
            QCOMPARE(r.destination, QString("127.255.255.255"));
    }

    // A UID in the list that no node announced goes nowhere: its default record would
    // be port-address 0, where the node's universe-0 fixtures listen.
    void listSkipsUnknownUids()
    {
        SimArtNetRig rig;
        SimArtNetNode &a = rig.addNode(45, 1, 0);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        a.clearReceived();
        RDM_Packet packet;
        packet.prepare(0x5452FFFFFFFFLL, RDM_Packet::SET_COMMAND, RDM_Packet::swapPid(SimRdm::IDENTIFY_DEVICE), 0,
                       nullptr, 0);
        rig.transport->send_RDM_Message(packet, false, {0x7FF400000099LL}, ETHERNET_ARTNET);
        QTest::qWait(100);
        QCOMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpRdm), 0);
        // With a known UID beside it, only the known one's port is addressed.
        QVERIFY(rig.transport->send_RDM_Message(packet, false, {0x7FF400000099LL, rig.transport->uidToIp().firstKey()},
                                                ETHERNET_ARTNET));
        QTRY_COMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpRdm), 1);
    }

    // A list send names each fixture it left out, and why: a UID no node announced, a
    // fixture behind a node that does not answer (nothing goes out for it, as for a
    // request to it alone). The fixtures sent to are not named.
    void listSendNamesTheFixturesLeftOut()
    {
        SimArtNetRig rig;
        SimArtNetNode &a = rig.addNode(48, 1, 0, 0x5452, 1);
        SimArtNetNode &b = rig.addNode(49, 1, 1, 0x5452, 3);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(2));
        const qint64 uidA = 0x545200000001LL;
        const qint64 uidB = 0x545200000003LL;
        const qint64 unknown = 0x7FF400000099LL;
        QCOMPARE(rig.transport->uidToIp().value(uidB), b.address());
        b.addFault(SimArtNetFault{SimArtNetFault::Drop, 0});
        QVERIFY(rig.transport->sendArtPoll()); // a poll cycle it leaves unanswered
        rig.transport->setSilentNodes({b.address()});
        QCOMPARE(rig.transport->silentNodes(), QSet<QString>{b.address()});
        a.clearReceived();
        RDM_Packet packet;
        packet.prepare(0x5452FFFFFFFFLL, RDM_Packet::SET_COMMAND, RDM_Packet::swapPid(SimRdm::IDENTIFY_DEVICE), 0,
                       nullptr, 0);
        RDM_Communication::UnsentFixtures unsent;
        QVERIFY(rig.transport->sendToListed(packet, false, {unknown, uidB}, ETHERNET_ARTNET, unsent));
        QCOMPARE(unsent.noPort, QList<qint64>{unknown});
        QCOMPARE(unsent.nodeSilent, QList<qint64>{uidB});
        QVERIFY(rig.transport->sendToListed(packet, false, {uidB, uidA}, ETHERNET_ARTNET, unsent));
        QVERIFY(unsent.noPort.isEmpty());
        QCOMPARE(unsent.nodeSilent, QList<qint64>{uidB});
        // Every node hears each broadcast, in the order sent: the one ArtRdm is A's, so
        // nothing went out for B, neither alone nor beside A.
        QTRY_COMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpRdm), 1);
        QVERIFY(rig.transport->sendToListed(packet, false, {uidA}, ETHERNET_ARTNET, unsent));
        QVERIFY(unsent.isEmpty());
        QTRY_COMPARE(a.receivedCount(RDM_ARTNET_Communication::kOpRdm), 2);
    }

    // ------------------------------------------------------------ binding

    void bindRetryWhenTheAddressAppearsLate()
    {
        RDM_ARTNET_Timings timings = SimArtNetRig::fastTimings();
        timings.bindRetryMs = 200;
        SimArtNetRig rig(timings);
        rig.settings->set_IP("10.254.253.1"); // not an address of this computer
        int reinitCalls = 0;
        rig.transport->setEthernetReinitCall([&] { ++reinitCalls; });
        QSignalSpy errors(rig.transport.get(), &RDM_ARTNET_Communication::emitError);
        QSignalSpy rebound(rig.transport.get(), &RDM_ARTNET_Communication::startETH_RDM_AfterIpRebind);
        QCOMPARE(rig.transport->init_Device(), 0);
        QCOMPARE(errors.first().at(0).toString(), QString("The address is not available"));
        QCOMPARE(errors.first().at(1).toInt(), -1);
        QTRY_VERIFY(errors.count() >= 2); // retried
        rig.settings->set_IP("127.0.0.1");
        QTRY_COMPARE(rebound.count(), 1);
        QCOMPARE(reinitCalls, 1);
        QCOMPARE(rig.transport->getDeviceInitStatus(), 1);
        QCOMPARE(errors.last().at(1).toInt(), 1);

        // A first attempt that succeeds announces no rebind.
        rig.transport->deinit_Device();
        QCOMPARE(rig.transport->init_Device(), 1);
        QCOMPARE(rebound.count(), 1);
    }

    // The socket closed (the adapter lost its link): the read turns that go on find
    // nothing to read and say nothing of it.
    void closedSocketReadQuietly()
    {
        SimArtNetRig rig;
        QCOMPARE(rig.transport->init_Device(), 1);
        rig.transport->deinit_Device();
        QTest::failOnWarning(QRegularExpression(QStringLiteral("hasPendingDatagrams")));
        // Several read turns, each of which would have looked at the closed socket.
        QTest::qWait(10 * SimArtNetRig::fastTimings().readTurnMs);
        QCOMPARE(rig.transport->getDeviceInitStatus(), 0);
    }

    void bindRetriesEndAfterSix()
    {
        SimArtNetRig rig;
        rig.settings->set_IP("10.254.253.1");
        QSignalSpy errors(rig.transport.get(), &RDM_ARTNET_Communication::emitError);
        QCOMPARE(rig.transport->init_Device(), 0);
        QTRY_COMPARE(errors.count(), 7);
        QTest::qWait(300);
        QCOMPARE(errors.count(), 7);
    }

    void initRefusals()
    {
        SimArtNetRig rig;
        QSignalSpy errors(rig.transport.get(), &RDM_ARTNET_Communication::emitError);
        rig.settings->set_EthSTS(false);
        QCOMPARE(rig.transport->init_Device(), 0);
        QCOMPARE(errors.count(), 0);
        QVERIFY(!rig.transport->isConnected());
        rig.settings->set_EthSTS(true);
        QVERIFY(rig.transport->isConnected());
        rig.settings->set_IP("x.x.x.x");
        QCOMPARE(rig.transport->init_Device(), 0);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).toString(), QString("IP Address Invalid"));
        QCOMPARE(rig.transport->getDeviceInitStatus(), 0);
    }

    void reinitialisationGating_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("popup");
        QTest::addColumn<QString>("newIp");
        QTest::addColumn<bool>("rebinds");
        QTest::addColumn<QString>("log");
        using P = Main_PageNames;
        QTest::newRow("RDM page") << int(P::RDM) << int(P::NONE) << "127.0.0.2" << true << "";
        QTest::newRow("settings template page") << int(P::SETTINGS_TEMPLATE) << int(P::NONE) << "127.0.0.2" << true << "";
        QTest::newRow("stand-alone page") << int(P::STAND_ALONE) << int(P::NONE) << "127.0.0.2" << true << "";
        QTest::newRow("firmware page, connection popup") << int(P::FIRMWARE) << int(P::CONNECTION_SETTINGS)
                                                         << "127.0.0.2" << true << "";
        QTest::newRow("firmware page") << int(P::FIRMWARE) << int(P::NONE) << "127.0.0.2" << false
                                       << " failed. Blocked due to non-rdm page ";
        QTest::newRow("GDTF page") << int(P::GDTF) << int(P::NONE) << "127.0.0.2" << false
                                   << " failed. Blocked due to non-rdm page ";
        QTest::newRow("unknown address") << int(P::RDM) << int(P::NONE) << "x.x.x.x" << false
                                         << " failed. IP or SUB Address is x.x.x.x";
        QTest::newRow("unchanged address") << int(P::RDM) << int(P::NONE) << "127.0.0.1" << false
                                           << " failed. Blocked due to current_IP already binded ";
    }
    void reinitialisationGating()
    {
        QFETCH(int, page);
        QFETCH(int, popup);
        QFETCH(QString, newIp);
        QFETCH(bool, rebinds);
        QFETCH(QString, log);
        SimArtNetRig rig;
        QVERIFY(rig.start());
        rig.transport->onUpdateCurrentPage(Main_PageNames::Page(page));
        rig.transport->onUpdateCurrentPopup(Main_PageNames::PopupName(popup));
        QSignalSpy aborts(rig.transport.get(), &RDM_ARTNET_Communication::emitAbort);
        int reinitCalls = 0;
        rig.transport->setEthernetReinitCall([&] { ++reinitCalls; });
        rig.settings->set_IP(newIp);
        newLog();
        rig.transport->reInit_Device();
        QCOMPARE(aborts.count(), rebinds ? 1 : 0);
        QCOMPARE(reinitCalls, rebinds ? 1 : 0);
        QCOMPARE(rig.transport->currentIP(), rebinds ? newIp : QString("127.0.0.1"));
        QCOMPARE(rig.transport->getDeviceInitStatus(), 1);
        if (!log.isEmpty()) {
            const QString text = newLog();
            QVERIFY2(text.contains(log), qPrintable(text));
        }
    }

    // Leaving the RDM pages ends a wait in progress.
    void pageChangeEndsTheFirstWait()
    {
        SimArtNetRig rig(RDM_ARTNET_Timings{});
        SimArtNetNode &node = rig.addNode(45, 1);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        node.addFault({SimArtNetFault::Drop, RDM_ARTNET_Communication::kOpRdm, 0, 0, 0, -1});
        rig.transport->onUpdateCurrentPage(Main_PageNames::RDM);
        rig.transport->onUpdateCurrentPopup(Main_PageNames::NONE);
        std::atomic<bool> done{false};
        std::atomic<int> result{99};
        RDM_Packet packet = echoRequest(0x545200000001LL);
        newLog();
        std::thread worker([&] {
            result = rig.transport->send_And_Receive_RDM_Message(packet);
            done = true;
        });
        Joiner joiner{{&worker}};
        QTRY_VERIFY(node.receivedCount(RDM_ARTNET_Communication::kOpRdm) == 1);
        rig.transport->onUpdateCurrentPage(Main_PageNames::GDTF);
        // The first wait ended: the second one has begun long before 800 ms.
        QString seen;
        QTRY_VERIFY2_WITH_TIMEOUT((seen += newLog()).contains("Not received. Waiting 1s"), qPrintable(seen), 600);
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        QCOMPARE(result.load(), -1);
    }

    // ------------------------------------------------------------ abort

    void abortWithoutHandoff()
    {
        SimArtNetRig rig;
        QVERIFY(rig.start());
        rig.transport->abortOperations();
        QVERIFY(rig.transport->isAborted());
        newLog();
        QVERIFY(!rig.transport->sendArtPoll());
        QVERIFY(newLog().contains(" Failed"));
        QVERIFY(rig.transport->send_Start_RDM_Message());
        QVERIFY(rig.transport->sendArtPoll());
    }

    // Identify goes off on the setter's thread; the GUI thread never waits for it,
    // and the flag goes up only after it ran.
    void abortHandsIdentifyOffToTheSetterThread()
    {
        SimArtNetRig rig(RDM_ARTNET_Timings{});
        SimArtNetNode &node = rig.addNode(46, 1);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(1));
        SimRdmResponder *fixture = node.port(0).bus->find(0x545200000001LL);
        fixture->device().identify = true;

        QThread setterThread;
        QObject setter;
        setter.moveToThread(&setterThread);
        setterThread.start();
        std::atomic<int> identifyResult{99};
        RDM_ARTNET_Communication *transport = rig.transport.get();
        transport->setIdentifyOffHandoff([&](std::function<void()> done) {
            QMetaObject::invokeMethod(&setter, [&, done] {
                RDM_Packet off;
                const uint8_t zero = 0;
                off.prepare(0x545200000001LL, RDM_Packet::SET_COMMAND, RDM_Packet::swapPid(SimRdm::IDENTIFY_DEVICE), 1,
                            &zero, 0);
                identifyResult = transport->send_And_Receive_RDM_Message(off);
                done();
            });
        });

        transport->abortOperations();
        // Returned at once: the identify-off has not been answered yet, nothing aborted.
        QVERIFY(!rig.transport->isAborted());
        QTRY_VERIFY(rig.transport->isAborted());
        QCOMPARE(identifyResult.load(), 0);
        QVERIFY(!fixture->device().identify);

        // A start between the request and its completion keeps the link usable.
        QVERIFY(transport->send_Start_RDM_Message());
        transport->setIdentifyOffHandoff([&](std::function<void()> done) {
            QMetaObject::invokeMethod(&setter, [done] {
                QThread::msleep(100);
                done();
            });
        });
        transport->abortOperations();
        QVERIFY(transport->send_Start_RDM_Message());
        QTest::qWait(300);
        QVERIFY(!rig.transport->isAborted());

        setterThread.quit();
        setterThread.wait();
    }

    // ------------------------------------------------------------ concurrency

    void workersExchangeAtOnce()
    {
        SimArtNetRig rig(RDM_ARTNET_Timings{});
        SimArtNetNode &a = rig.addNode(51, 3, 0);
        SimArtNetNode &b = rig.addNode(52, 3, 1, 0x5452, 4);
        installEcho(*a.port(0).bus);
        installEcho(*b.port(0).bus);
        QVERIFY(rig.start());
        QVERIFY(rig.discover(6));

        constexpr int kThreads = 6;
        constexpr int kRounds = 15;
        std::atomic<int> finished{0};
        std::atomic<int> failures{0};
        std::vector<QList<uint8_t>> answeredNumbers(kThreads); // each thread its own
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            workers.emplace_back([&, t] {
                const qint64 uid = 0x545200000001LL + t;
                for (int i = 0; i < kRounds; ++i) {
                    const uint16_t sub = uint16_t(i % 3);
                    RDM_Packet packet = echoRequest(uid, sub);
                    const int result = rig.transport->send_And_Receive_RDM_Message(packet);
                    answeredNumbers[t].append(packet[RDM_Packet::TransactionNumber]);
                    if (result != 0 || bytesOf(packet) != echoFrame(uid, sub, packet[RDM_Packet::TransactionNumber]))
                        ++failures;
                }
                ++finished;
            });
        }
        Joiner joiner;
        for (auto &w : workers)
            joiner.threads.append(&w);
        QTRY_VERIFY_WITH_TIMEOUT(finished.load() == kThreads, 60000);
        QCOMPARE(failures.load(), 0);
        QCOMPARE(rig.transport->storedReplyCount(), 0);
        // Every answer carries the number of a request sent to its fixture, and no two
        // requests shared one.
        QHash<qint64, QSet<uint8_t>> sentNumbers;
        for (const SimArtNetNode *node : {&a, &b})
            for (const SimArtNetNode::Received &r : node->received())
                if (r.opCode == RDM_ARTNET_Communication::kOpRdm)
                    sentNumbers[uidAt(r.data, RDM_ARTNET_Communication::kArtRdmHeader + 2)].insert(ArtNetPackets::byteAt(r.data, RDM_ARTNET_Communication::kArtRdmHeader + 14));
        QSet<uint8_t> all;
        for (int t = 0; t < kThreads; ++t) {
            for (uint8_t number : answeredNumbers[t]) {
                QVERIFY(sentNumbers.value(0x545200000001LL + t).contains(number));
                all.insert(number);
            }
        }
        QCOMPARE(int(all.size()), kThreads * kRounds);
    }
};

QTEST_MAIN(TestRDM_ARTNET_Communication)
#include "tst_RDM_ARTNET_Communication.moc"
