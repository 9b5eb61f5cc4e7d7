#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <mutex>
#include <vector>

#include "SimRdmResponder.h"

// A DMX line with simulated RDM fixtures on it, independent of how requests reach
// it (the simulated cable here; an Art-Net node can route ArtRdm to it the same
// way). One request frame in, every fixture's answer out, and what the line
// carries when several answer at once.
class SimRdmBus
{
public:
    struct Answer
    {
        QList<QByteArray> replies; // one per answering fixture, in bus order
        QByteArray wire;           // what the line carries: the replies collided
        int delayMs = 0;           // the slowest answer's delay
        bool collision() const { return replies.size() > 1; }
        bool silent() const { return replies.isEmpty(); }
    };

    static constexpr uint16_t kDefaultManufacturer = 0x5452;

    SimRdmBus() = default;
    SimRdmBus(const SimRdmBus &) = delete;
    SimRdmBus &operator=(const SimRdmBus &) = delete;

    SimRdmResponder &add(qint64 uid, int subDevices = 0);
    // n fixtures with consecutive device IDs of one manufacturer.
    void addFixtures(int count, uint16_t manufacturer = kDefaultManufacturer, uint32_t firstDevice = 1,
                     int subDevices = 0);
    // One fixture per UID.
    void addUids(const QList<qint64> &uids, int subDevices = 0);
    // `count` distinct UIDs for discovery scenarios, fixed by the seed: random ones
    // mixed with runs of adjacent UIDs and the extremes 0000:00000001 and
    // FFFF:FFFFFFFE (never a broadcast address).
    static QList<qint64> scenarioUids(int count, quint32 seed);
    // A second fixture answering to the UID of fixture `index` (a duplicate UID).
    SimRdmResponder &addDuplicate(int index);
    // Takes every fixture with this UID off the line.
    void remove(qint64 uid);

    int size() const;
    SimRdmResponder &responder(int index);
    SimRdmResponder *find(qint64 uid);
    // The distinct UIDs on the line, sorted.
    QList<qint64> uids() const;

    Answer handle(const QByteArray &requestFrame);

    void setCollisionModel(SimRdm::CollisionModel model) { m_collisionModel = model; }

    // Held while tests change fixtures that another thread may be talking to.
    std::recursive_mutex &mutex() { return m_mutex; }

private:
    mutable std::recursive_mutex m_mutex;
    std::vector<std::unique_ptr<SimRdmResponder>> m_responders;
    SimRdm::CollisionModel m_collisionModel = SimRdm::CollisionModel::Garble;
};
