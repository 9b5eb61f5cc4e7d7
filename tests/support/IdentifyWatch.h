#pragma once

#include <QList>
#include <QMap>
#include <QPair>

class RDM_Configuration;
class SimLinkRig;

// Identify on the whole road, as a test of the pages' highlights sees it: waits until
// everything asked of the fixtures so far has been sent, and tells which simulated
// fixtures (or sub-devices) identify now and what the setter keeps in its identify
// selection. A value over the hub and the rig that the test keeps; used on the thread
// that runs the event loop.
class IdentifyWatch
{
public:
    using Device = QPair<qint64, int>;  // UID and sub-device
    static constexpr int kWaitMs = 30000;

    IdentifyWatch(RDM_Configuration &hub, SimLinkRig &rig) : m_hub(&hub), m_rig(&rig) {}

    // Everything asked of the fixtures so far has been sent: the tables' requests reach
    // the hub one turn later, then pass the setter's queue. False when the hub or the
    // setter did not get there within the wait.
    bool settled() const;
    // Those of `devices` that identify now, in the order given.
    QList<Device> flashing(const QList<Device> &devices) const;
    // Those of the fixtures `uids` whose root device identifies now, in the order given.
    QList<qint64> flashing(const QList<qint64> &uids) const;
    // The setter's identify selection: per fixture the sub-devices it would switch.
    QMap<qint64, QList<int>> selection() const;
    // The rows of a test that leaves a page with a highlight on: the link ("link", a
    // SimLinkRig::Link) and whether "Highlight All Fixture" ("all") or "Highlight
    // Fixture" is on when the page is left.
    static void addLeavingRows();

private:
    RDM_Configuration *m_hub;
    SimLinkRig *m_rig;
};
