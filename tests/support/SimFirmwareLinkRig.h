#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "SimArtNetRig.h"
#include "SimFirmwareTarget.h"
#include "SimRig.h"

class RDM_Communication;

// Fixtures of the maker that take firmware over RDM, on one link: the simulated
// cable, or simulated Art-Net nodes in process (no network). On Art-Net each
// fixture hangs behind a node of its own choosing and reports either that node's
// hardware address (the fixture is its own node) or another one.
class SimFirmwareLinkRig
{
public:
    enum class Link { Cable, ArtNet };

    // cableTimings: the cable transport's gaps (the product's for benchmarks).
    explicit SimFirmwareLinkRig(Link link, RDM_USB_Timings cableTimings = SimRig::fastTimings());
    ~SimFirmwareLinkRig();

    // A fixture at `uid` reporting `newVersion` once an upload was installed; on
    // Art-Net behind node number `node` (made when first named).
    SimFirmwareTarget &add(qint64 uid, SimFirmwareTarget::Config config, uint32_t newVersion, int node = 0,
                           bool ownNode = true);

    // Opens the link and starts RDM, as the RDM page does.
    bool start();
    // The rig's transport (lives on the thread that made the rig).
    RDM_Communication *transport() const;
    // Makes a further transport on the caller's thread over the same fixtures, as an
    // upload worker does.
    std::function<std::unique_ptr<RDM_Communication>()> transportFactory();
    bool isArtNet() const { return link == Link::ArtNet; }
    // The line of target i, whose mutex guards the target's state.
    std::recursive_mutex &mutexOf(int target) { return m_buses[size_t(target)]->mutex(); }
    SimRdmResponder &responder(int target) { return *m_responders[size_t(target)]; }
    SimArtNetNode &node(int index);

    const Link link;
    std::unique_ptr<SimRig> cable;
    std::unique_ptr<SimArtNetRig> artNet;
    std::vector<std::unique_ptr<SimFirmwareTarget>> targets;

private:
    std::vector<SimRdmBus *> m_buses;
    std::vector<SimRdmResponder *> m_responders;
};
