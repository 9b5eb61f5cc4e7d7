#pragma once

#include <QList>

#include <memory>
#include <mutex>
#include <optional>

#include "rdm/records/ETH_Packet.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "SimArtNetRig.h"
#include "SimRig.h"

class RDM_Communication;

// Simulated fixtures on either link behind one face, for tests and benchmarks that
// run the RDM workers end to end: on the cable (SimRig) or behind one simulated
// Art-Net node at 127.0.0.10 (SimArtNetRig), or both links at once (Both: each has
// its own line of fixtures; the plain accessors then speak of the cable's). Built and
// used on the thread that runs the event loop; the workers exchange from their own
// threads.
class SimLinkRig
{
public:
    enum class Link { Cable, ArtNet, Both };

    // personality: the Art-Net node's (none: one port, bind index 1, universe 0). The
    // fixtures go on the node's last port. wire: real UDP on loopback, or the in-process
    // socket (whose writes a test can make fail).
    explicit SimLinkRig(Link link, RDM_USB_Timings usbTimings = SimRig::fastTimings(),
                        RDM_ARTNET_Timings netTimings = SimArtNetRig::fastTimings(),
                        std::optional<SimArtNetNode::Personality> personality = std::nullopt,
                        SimArtNetRig::Wire wire = SimArtNetRig::Wire::Udp);
    ~SimLinkRig();

    // A full-featured fixture (SimFixtureModels) with `subDevices` sub-devices.
    SimRdmResponder &addFullFixture(qint64 uid, int subDevices, int serial);
    // `count` fixtures with the responder's standard parameters only.
    void addPlainFixtures(int count, uint16_t manufacturer, uint32_t firstDevice);
    // On Art-Net: the fixture is the node itself (its RDM MAC is the node's).
    void makeNodeFixture(SimRdmResponder &fixture);

    // With both links: a full-featured fixture on one of them (Cable or ArtNet).
    SimRdmResponder &addFullFixtureOn(Link on, qint64 uid, int subDevices, int serial);
    SimRdmBus &busOf(Link on) { return on == Link::ArtNet ? *m_netBus : *m_bus; }
    static Fixture_ConnectionType typeOf(Link on) { return on == Link::ArtNet ? ETHERNET_ARTNET : USB_CABLE; }

    // Starts RDM on the link; on Art-Net also finds every fixture as discovery does.
    bool start();

    RDM_Communication *usb() const;
    RDM_Communication *artNet() const;
    // What discovery reports for a fixture of this link.
    Fixture_ConnectionType announcedType() const;
    ETH_Packet ethPacket() const;
    QString nodeText() const; // "long name (ip)" of the node

    SimRdmBus &bus() { return *m_bus; }
    SimRdmResponder *find(qint64 uid) { return m_bus->find(uid); }
    QList<qint64> uids() const { return m_bus->uids(); }
    // Held while a test changes fixtures a worker may be talking to.
    std::recursive_mutex &mutex() { return m_bus->mutex(); }

    const Link link;
    std::unique_ptr<SimRig> cable;
    std::unique_ptr<SimArtNetRig> artNetRig;
    SimArtNetNode *node = nullptr;

private:
    SimRdmBus *m_bus = nullptr;
    SimRdmBus *m_netBus = nullptr;
};
