/*
 * Builds the cable line, the Art-Net node or both, and lets the other methods work without knowing
 * which exist. The constructor points m_bus at the cable's line if there is one and otherwise at
 * the line on the node's last port, and fixtures are added through that pointer. They belong on
 * the line before start(), which gives Art-Net discovery the number of UIDs present at that
 * moment.
 */
#include "SimLinkRig.h"

#include "SimFixtureModels.h"

SimLinkRig::SimLinkRig(Link which, RDM_USB_Timings usbTimings, RDM_ARTNET_Timings netTimings,
                       std::optional<SimArtNetNode::Personality> personality, SimArtNetRig::Wire wire)
    : link(which)
{
    if (link != Link::ArtNet) {
        cable = std::make_unique<SimRig>(0, usbTimings);
        m_bus = &cable->bus;
    }
    if (link != Link::Cable) {
        artNetRig = std::make_unique<SimArtNetRig>(netTimings, 0, wire);
        node = personality ? &artNetRig->addNode(10, *personality) : &artNetRig->addNode(10, 0);
        m_netBus = node->port(node->portCount() - 1).bus.get();
        // With both links m_bus already names the cable's line and keeps it; with Art-Net alone
        // both pointers name the same line.
        if (!m_bus)
            m_bus = m_netBus;
    }
}

SimRdmResponder &SimLinkRig::addFullFixtureOn(Link on, qint64 uid, int subDevices, int serial)
{
    SimRdmBus &bus = busOf(on);
    // Held across both steps so that no worker can reach the fixture before its model is
    // installed. add() locks the same mutex again, which works because it is recursive.
    std::lock_guard<std::recursive_mutex> lock(bus.mutex());
    SimRdmResponder &r = bus.add(uid, 0);
    SimFixtureModels::fullFeatured(r, subDevices, serial);
    return r;
}

SimLinkRig::~SimLinkRig() = default;

SimRdmResponder &SimLinkRig::addFullFixture(qint64 uid, int subDevices, int serial)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    SimRdmResponder &r = m_bus->add(uid, 0);
    SimFixtureModels::fullFeatured(r, subDevices, serial);
    return r;
}

void SimLinkRig::addPlainFixtures(int count, uint16_t manufacturer, uint32_t firstDevice)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    m_bus->addFixtures(count, manufacturer, firstDevice);
}

void SimLinkRig::makeNodeFixture(SimRdmResponder &fixture)
{
    if (node)
        SimFixtureModels::setMac(fixture, node->mac);
}

bool SimLinkRig::start()
{
    if (cable && !cable->start())
        return false;
    // uids() lists a shared UID once, so two fixtures with the same UID raise this count by one.
    return !artNetRig || (artNetRig->start() && artNetRig->discover(int(m_netBus->uids().size())));
}

RDM_Communication *SimLinkRig::usb() const
{
    return cable ? cable->rdm.get() : nullptr;
}

RDM_Communication *SimLinkRig::artNet() const
{
    return artNetRig ? artNetRig->transport.get() : nullptr;
}

Fixture_ConnectionType SimLinkRig::announcedType() const
{
    return link == Link::ArtNet ? ETHERNET_ARTNET : USB_CABLE;
}

ETH_Packet SimLinkRig::ethPacket() const
{
    ETH_Packet eth;
    if (!node)
        return eth;
    eth.MAC = node->mac;
    // Universes count from 1 here: port address 0 is reported as universe 1.
    eth.universe = quint16(node->port(node->portCount() - 1).portAddress() + 1);
    eth.OEM = qint16(node->oem);
    eth.UIDs = m_netBus->uids();
    eth.longName = node->longName;
    eth.IP = node->address();
    return eth;
}

QString SimLinkRig::nodeText() const
{
    return node ? QStringLiteral("%1 (%2)").arg(node->longName, node->address()) : QString();
}
