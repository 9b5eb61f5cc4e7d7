/*
 * Builds firmware targets on either a simulated cable or simulated Art-Net nodes and hides the
 * difference behind one interface. The link chosen in the constructor decides which of the two
 * rigs exists, and later calls branch on it. add() puts a responder on the matching bus and
 * records target, bus and responder at the same index.
 */
#include "SimFirmwareLinkRig.h"

SimFirmwareLinkRig::SimFirmwareLinkRig(Link l, RDM_USB_Timings cableTimings) : link(l)
{
    if (link == Link::Cable) {
        cable = std::make_unique<SimRig>(0, cableTimings);
        cable->bus.setCollisionModel(SimRdm::CollisionModel::Garble);
    } else {
        artNet = std::make_unique<SimArtNetRig>(SimArtNetRig::fastTimings(), 0, SimArtNetRig::Wire::InProcess);
    }
}

SimFirmwareLinkRig::~SimFirmwareLinkRig() = default;

SimArtNetNode &SimFirmwareLinkRig::node(int index)
{
    // Fills every gap up to the index: asking for node 2 first makes nodes numbered 2, 3 and 4.
    while (artNet->nodes.size() <= index)
        artNet->addNode(int(artNet->nodes.size()) + 2, 0);
    return *artNet->nodes[index];
}

SimFirmwareTarget &SimFirmwareLinkRig::add(qint64 uid, SimFirmwareTarget::Config config, uint32_t newVersion, int index,
                                           bool ownNode)
{
    SimRdmBus *bus = nullptr;
    if (link == Link::Cable) {
        bus = &cable->bus;
    } else {
        SimArtNetNode &n = node(index);
        bus = n.port(0).bus.get();
        // The offset changes the top byte of the six-byte address, so it differs from this node's
        // own.
        config.mac = ownNode ? n.mac : n.mac + 0x010000000000LL;
    }
    SimRdmResponder &r = bus->add(uid);
    auto target = std::make_unique<SimFirmwareTarget>(r, config);
    target->setNewVersion(newVersion);
    targets.push_back(std::move(target));
    m_buses.push_back(bus);
    m_responders.push_back(&r);
    return *targets.back();
}

bool SimFirmwareLinkRig::start()
{
    return link == Link::Cable ? cable->start() : artNet->start();
}

RDM_Communication *SimFirmwareLinkRig::transport() const
{
    if (link == Link::Cable)
        return cable->rdm.get();
    return artNet->transport.get();
}

std::function<std::unique_ptr<RDM_Communication>()> SimFirmwareLinkRig::transportFactory()
{
    if (link == Link::Cable) {
        // The returned function keeps a plain pointer, so it must not outlive the rig.
        Communication *c = cable->communication.get();
        return [c]() -> std::unique_ptr<RDM_Communication> {
            return std::make_unique<RDM_USB_Communication>(nullptr, c, SimRig::fastTimings());
        };
    }
    SimArtNetRig *rig = artNet.get();
    return [rig]() -> std::unique_ptr<RDM_Communication> { return rig->makeTransport(); };
}
