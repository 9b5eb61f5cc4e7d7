/*
 * Joins an Art-Net transport to simulated nodes that answer it, either over UDP on loopback or
 * through an in-process socket. The constructor builds the settings and the transport, addNode()
 * puts nodes on the same port, start() brings the transport up, and discover() polls while it runs
 * the event loop. The node list is shared between the socket factory, which attaches the nodes
 * already present, and addNode(), which attaches later ones itself.
 */
#include "SimArtNetRig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include "QuietConnectionSettings.h"
#include "rdm/discovery/RDM_Discovery_Thread.h"
#include "rdm/transport/ConnectionLinkSettings.h"
#include "communication/ConnectionSettingsEnvironment.h"

RDM_ARTNET_Timings SimArtNetRig::fastTimings()
{
    RDM_ARTNET_Timings t;
    t.firstWaitMs = 200;
    t.secondWaitMs = 250;
    t.emptyEntryWaitMs = 250;
    t.broadcastWaitMs = 50;
    t.bindRetryMs = 50;
    t.todGatherMs = 25;
    t.moveAnswerWaitMs = 250;
    return t;
}

SimArtNetRig::SimArtNetRig(RDM_ARTNET_Timings timings, quint16 port, Wire wireKind)
    : udpPort(port ? port : SimArtNetNode::freePort()), wire(wireKind)
{
    settings = QuietConnectionSettings::make();
    settings->set_IP(QStringLiteral("127.0.0.1"));
    settings->set_SUB(QStringLiteral("255.0.0.0"));
    // Overrides whatever port the caller's timings carried, so that the transport and the nodes
    // agree on one. The copy kept in m_timings is taken after this, which gives makeTransport()
    // the same port.
    timings.udpPort = udpPort;
    m_timings = timings;
    ArtNetDatagramSocket::Factory makeSocket;
    if (wire == Wire::InProcess) {
        // Runs when the transport asks for a socket, and reads the node list at that moment. It
        // captures the rig itself, so the transport must not outlive the rig.
        makeSocket = [this](QObject *parent) {
            loop = new SimArtNetLoopSocket(parent);
            for (SimArtNetNode *node : std::as_const(nodes))
                loop->attach(node);
            return loop;
        };
    }
    transport = std::make_unique<RDM_ARTNET_Communication>(nullptr, ConnectionLinkSettings::of(settings.get()), timings,
                                                           makeSocket);
    settings->set_EthSTS(true);
}

// The explicit reset is needed because members are destroyed only after this body, when the nodes
// would already be deleted.
SimArtNetRig::~SimArtNetRig()
{
    transport.reset(); // its socket, the loop, detaches the nodes
    qDeleteAll(nodes);
}

SimArtNetNode &SimArtNetRig::addNode(int host, int fixtures, uint8_t universe, uint16_t manufacturer,
                                     uint32_t firstDevice)
{
    auto *node = new SimArtNetNode(QStringLiteral("127.0.0.%1").arg(host), udpPort);
    node->longName = QStringLiteral("Sim node %1").arg(host);
    node->mac = 0x0002A1000000LL + host;
    SimRdmBus &bus = node->addPort(1, 0, 0, universe);
    if (fixtures > 0)
        bus.addFixtures(fixtures, manufacturer, firstDevice);
    // In process, a null loop means the transport has no socket yet; the node is then only listed,
    // and the factory attaches it when the socket is made.
    if (wire == Wire::Udp)
        node->start();
    else if (loop)
        loop->attach(node);
    nodes.append(node);
    return *node;
}

SimArtNetNode &SimArtNetRig::addNode(int host, SimArtNetNode::Personality personality, int fixtures,
                                     uint16_t manufacturer, uint32_t firstDevice)
{
    auto *node = new SimArtNetNode(QStringLiteral("127.0.0.%1").arg(host), udpPort);
    node->longName = QStringLiteral("Sim node %1").arg(host);
    node->mac = 0x0002A1000000LL + host;
    node->become(personality);
    // The ports come from become(), so it has to run first, and a personality used with fixtures
    // must provide at least one port, or the index would be -1.
    if (fixtures > 0)
        node->port(node->portCount() - 1).bus->addFixtures(fixtures, manufacturer, firstDevice);
    if (wire == Wire::Udp)
        node->start();
    else if (loop)
        loop->attach(node);
    nodes.append(node);
    return *node;
}

// With direct connections the discovery slots run on the thread that emits, before the emit
// returns, whichever thread the discovery object belongs to.
void SimArtNetRig::connectDiscovery(RDM_ARTNET_Communication *transport, RDM_Discovery_Thread *discovery)
{
    QObject::connect(transport, &RDM_ARTNET_Communication::emitArtPollReply, discovery,
                     &RDM_Discovery_Thread::onArtPollReply, Qt::DirectConnection);
    QObject::connect(transport, &RDM_ARTNET_Communication::emitNewFixture, discovery,
                     &RDM_Discovery_Thread::onNewDiscovered, Qt::DirectConnection);
    QObject::connect(transport, &RDM_ARTNET_Communication::emitFixturesGone, discovery,
                     &RDM_Discovery_Thread::onFixturesGone, Qt::DirectConnection);
    QObject::connect(transport, &RDM_ARTNET_Communication::emitFixturesMoved, discovery,
                     &RDM_Discovery_Thread::onFixturesMoved, Qt::DirectConnection);
    QObject::connect(transport, &RDM_ARTNET_Communication::emitUidListedTwice, discovery,
                     &RDM_Discovery_Thread::onUidListedTwice, Qt::DirectConnection);
}

void SimArtNetRig::moveFixture(qint64 uid, SimArtNetNode &from, SimArtNetNode &to)
{
    from.port(0).bus->remove(uid);
    // Only the UID is handed over: the target bus adds a fixture from it, not the responder that
    // the other bus had.
    to.port(0).bus->add(uid);
}

std::unique_ptr<RDM_ARTNET_Communication> SimArtNetRig::makeTransport() const
{
    // A copy, so the factory doesn't need the rig's list, but nodes added later are not attached
    // to this socket. The nodes still belong to the rig, which must outlive the socket. The loop
    // member keeps pointing at the first transport's socket.
    const QList<SimArtNetNode *> attached = nodes;
    ArtNetDatagramSocket::Factory makeSocket = [attached](QObject *parent) {
        auto *socket = new SimArtNetLoopSocket(parent);
        for (SimArtNetNode *node : attached)
            socket->attach(node);
        return socket;
    };
    return std::make_unique<RDM_ARTNET_Communication>(nullptr, ConnectionLinkSettings::of(settings.get()), m_timings,
                                                      makeSocket);
}

bool SimArtNetRig::start()
{
    return transport->init_Device() == 1 && transport->send_Start_RDM_Message();
}

bool SimArtNetRig::discover(int fixtures, int waitMs)
{
    // Lives for this call only, so the connection ends on every return path. Without it, a second
    // discover() would send each table request twice.
    QObject context;
    QObject::connect(transport.get(), &RDM_ARTNET_Communication::emitArtPollReply, &context,
                     [this](QString ip, QString, qlonglong, quint8 bindIndex, quint16) {
                         RDM_Packet scratch;
                         transport->sendArtTodRequest(scratch, ip, bindIndex);
                     });
    if (!transport->sendArtPoll())
        return false;
    // Only a hang ends the wait: the nodes answer from this thread's event loop, which a
    // loaded machine may leave waiting for seconds.
    QDeadlineTimer deadline(waitMs);
    while (transport->uidToIp().size() < fixtures && !deadline.hasExpired())
        QTest::qWait(5);
    // Counts again because the last table may arrive just as the deadline passes. More UIDs than
    // asked for also count as success.
    return transport->uidToIp().size() >= fixtures;
}
