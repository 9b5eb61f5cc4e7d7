/*
 * Owns the fixtures of one line, puts each request to all of them and merges their answers. Each
 * fixture has its own heap object, so a reference or pointer to it survives later additions and
 * ends when remove() deletes the fixture. The methods lock only for their own duration; whoever
 * goes on using a returned fixture while another thread calls handle() must hold mutex().
 */
#include "SimRdmBus.h"

#include <QRandomGenerator>

#include <algorithm>

SimRdmResponder &SimRdmBus::add(qint64 uid, int subDevices)
{
    std::lock_guard lock(m_mutex);
    m_responders.push_back(std::make_unique<SimRdmResponder>(uid, subDevices));
    return *m_responders.back();
}

void SimRdmBus::addFixtures(int count, uint16_t manufacturer, uint32_t firstDevice, int subDevices)
{
    // The manufacturer fills the top 16 of the 48 bits: 5452 and device 1 give 545200000001.
    for (int i = 0; i < count; ++i)
        add(qint64(manufacturer) << 32 | qint64(firstDevice + uint32_t(i)), subDevices);
}

void SimRdmBus::addUids(const QList<qint64> &uids, int subDevices)
{
    for (qint64 uid : uids)
        add(uid, subDevices);
}

QList<qint64> SimRdmBus::scenarioUids(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<qint64> out;
    auto usable = [&out](qint64 uid) {
        const quint32 device = quint32(uid & 0xFFFFFFFF);
        // Rejects zero, broadcast addresses and repeats. A rejected draw is simply drawn again, so
        // the neighbour of a UID ending in FFFFFFFE never gets in.
        return uid > 0 && uid < 0xFFFFFFFFFFFFLL && device != 0xFFFFFFFFu && !out.contains(uid);
    };
    while (out.size() < count) {
        qint64 uid = 0;
        switch (random.bounded(6)) {
        case 0: // next to one already there
            uid = out.isEmpty() ? 0x545200000001LL : out.at(random.bounded(int(out.size()))) + 1;
            break;
        case 1:
            uid = random.bounded(2) ? 0x000000000001LL : 0xFFFFFFFFFFFELL;
            break;
        default:
            uid = qint64(random.generate64() & 0xFFFFFFFFFFFFULL);
            break;
        }
        if (usable(uid))
            out.append(uid);
    }
    return out;
}

SimRdmResponder &SimRdmBus::addDuplicate(int index)
{
    std::lock_guard lock(m_mutex);
    // The duplicate goes to the end of the list, so find() still returns the earlier fixture,
    // while remove() takes both.
    return add(m_responders.at(size_t(index))->uid());
}

void SimRdmBus::remove(qint64 uid)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_responders, [uid](const auto &r) { return r->uid() == uid; });
}

int SimRdmBus::size() const
{
    std::lock_guard lock(m_mutex);
    return int(m_responders.size());
}

SimRdmResponder &SimRdmBus::responder(int index)
{
    std::lock_guard lock(m_mutex);
    return *m_responders.at(size_t(index));
}

SimRdmResponder *SimRdmBus::find(qint64 uid)
{
    std::lock_guard lock(m_mutex);
    for (auto &r : m_responders)
        if (r->uid() == uid)
            return r.get();
    return nullptr;
}

QList<qint64> SimRdmBus::uids() const
{
    std::lock_guard lock(m_mutex);
    QList<qint64> out;
    for (const auto &r : m_responders)
        if (!out.contains(r->uid()))
            out.append(r->uid());
    std::sort(out.begin(), out.end());
    return out;
}

SimRdmBus::Answer SimRdmBus::handle(const QByteArray &requestFrame)
{
    std::lock_guard lock(m_mutex);
    Answer answer;
    for (auto &r : m_responders) {
        if (const auto out = r->respond(requestFrame)) {
            answer.replies.append(out->wire);
            answer.delayMs = std::max(answer.delayMs, out->delayMs);
        }
    }
    // No replies give an empty wire, and a single reply passes through unchanged.
    answer.wire = SimRdm::collide(answer.replies, m_collisionModel);
    return answer;
}
