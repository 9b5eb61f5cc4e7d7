#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "rdm/transport/RDM_ARTNET_Communication.h"
#include "SimArtNetLoopSocket.h"
#include "SimArtNetNode.h"
#include "communication/ConnectionSettings.h"

class RDM_Discovery_Thread;

// A whole simulated Art-Net set-up on loopback: connection settings that say
// Ethernet on 127.0.0.1/255.0.0.0 (broadcast 127.255.255.255), the Art-Net
// transport on a UDP port of its own, and simulated nodes at 127.0.0.N with
// fixtures behind their ports. Built and used on the thread that runs the event
// loop (the GUI thread of a test).
//
// With Wire::InProcess the nodes bind no sockets: the transport's socket is a
// SimArtNetLoopSocket wired to them, so nothing goes over the network.
class SimArtNetRig
{
public:
    enum class Wire { Udp, InProcess };

    explicit SimArtNetRig(RDM_ARTNET_Timings timings = fastTimings(), quint16 udpPort = 0, Wire wire = Wire::Udp);
    ~SimArtNetRig();

    // The exchange's waits and the wait for a node's answer before its fixtures move to
    // another of its addresses at a quarter (200/250/250/250 ms), bind retries every 50 ms;
    // the rig's own port replaces the default one.
    static RDM_ARTNET_Timings fastTimings();

    // A node at 127.0.0.<host> with `fixtures` fixtures on one port (bind index 1,
    // net 0, sub-net 0, universe `universe`), started.
    SimArtNetNode &addNode(int host, int fixtures = 1, uint8_t universe = 0, uint16_t manufacturer = 0x5452,
                           uint32_t firstDevice = 1);

    // A node at 127.0.0.<host> set up as `personality`, with `fixtures` fixtures on its
    // last port, started.
    SimArtNetNode &addNode(int host, SimArtNetNode::Personality personality, int fixtures = 0,
                           uint16_t manufacturer = 0x5452, uint32_t firstDevice = 1);

    // Wires discovery to the transport's poll replies and tables as the RDM page
    // controller does (direct connections).
    static void connectDiscovery(RDM_ARTNET_Communication *transport, RDM_Discovery_Thread *discovery);

    // Takes the fixture off the first port of `from` and puts it on the first port of `to`.
    static void moveFixture(qint64 uid, SimArtNetNode &from, SimArtNetNode &to);

    // In process only: a further transport over the same nodes and settings, made on
    // the caller's thread (an upload worker's). Its socket takes the nodes over.
    std::unique_ptr<RDM_ARTNET_Communication> makeTransport() const;

    // Binds the transport and starts RDM over it, as the RDM page does.
    bool start();
    // ArtPoll, then ArtTodRequest per port that answered, until `fixtures` UIDs are
    // known (or waitMs passed), as discovery does. Runs the event loop.
    bool discover(int fixtures, int waitMs = 60000);

    quint16 udpPort;
    std::unique_ptr<ConnectionSettings> settings;
    std::unique_ptr<RDM_ARTNET_Communication> transport;
    QList<SimArtNetNode *> nodes; // owned
    const Wire wire;
    SimArtNetLoopSocket *loop = nullptr; // in process: the transport's socket, once it made it

private:
    RDM_ARTNET_Timings m_timings;
};
