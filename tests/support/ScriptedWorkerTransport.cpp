/*
 * Records each request with its thread, waits while exchanges are held, then picks one reply: not
 * sent once stopped, else a responder's, a kept SET value, a scripted list's or the default. A
 * failing reply clears the packet and returns its code; a successful one is built into a frame
 * byte by byte and stored in the packet. Tests can script, hold and release while workers
 * exchange, so the tables share one mutex, and one condition variable tells both sides of changes.
 * The mutex is not recursive, so responders and calls to other locking methods run without it.
 */
#include "ScriptedWorkerTransport.h"

#include <chrono>

ScriptedWorkerTransport::ScriptedWorkerTransport(Link link) : m_link(link)
{
    // A Reply starts out as a successful ACK, so without this an unscripted request would be
    // answered instead of timing out.
    m_default.result = RDM_Packet::ResultTimeout;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::ack(const QByteArray &data, quint8 messageCount)
{
    Reply reply;
    reply.data = data;
    reply.messageCount = messageCount;
    return reply;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::ackTimer()
{
    Reply reply;
    reply.responseType = RDM_Packet::RESPONSE_TYPE_ACK_TIMER;
    reply.data = QByteArray::fromHex("0001");
    return reply;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::nack(quint16 reason)
{
    Reply reply;
    reply.responseType = RDM_Packet::RESPONSE_TYPE_NACK_REASON;
    reply.data.append(char(reason >> 8)).append(char(reason & 0xFF));
    return reply;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::failure(int result)
{
    Reply reply;
    reply.result = result;
    return reply;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::notSent()
{
    Reply reply;
    reply.result = RDM_Packet::ResultFailed;
    reply.notSent = true;
    return reply;
}

namespace {
// The transport whose latest exchange on this thread was refused, as the Art-Net link keeps it.
thread_local const ScriptedWorkerTransport *t_notSentOn = nullptr;
} // namespace

bool ScriptedWorkerTransport::lastExchangeNotSent() const
{
    return t_notSentOn == this;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::queued(quint16 wirePid, const QByteArray &data,
                                                               quint8 messageCount, int subDevice)
{
    Reply reply = ack(data, messageCount);
    // Overriding the PID makes the reply name the queued message's parameter instead of the one
    // that was asked for.
    reply.pid = wirePid;
    reply.subDevice = subDevice;
    return reply;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::otherPid(quint16 wirePid)
{
    Reply reply;
    reply.pid = wirePid;
    return reply;
}

void ScriptedWorkerTransport::script(qint64 uid, quint16 wirePid, const QList<Reply> &replies, quint8 commandClass)
{
    std::lock_guard guard(m_lock);
    // Replaces an earlier list for the key; an empty list counts as nothing scripted.
    m_replies[Key(uid, wirePid, commandClass)] = replies;
}

void ScriptedWorkerTransport::respond(qint64 uid, quint16 wirePid,
                                      std::function<Reply(const RDM_Packet &request)> responder)
{
    std::lock_guard guard(m_lock);
    m_responders[qMakePair(uid, wirePid)] = std::move(responder);
}

void ScriptedWorkerTransport::setDefaultReply(const Reply &reply)
{
    std::lock_guard guard(m_lock);
    m_default = reply;
}

void ScriptedWorkerTransport::keepSetValues()
{
    std::lock_guard guard(m_lock);
    m_keepSetValues = true;
}

bool ScriptedWorkerTransport::send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                                               int connectionType)
{
    std::lock_guard lock(m_lock);
    m_broadcasts.append(Broadcast{packet, expectReply, uids, connectionType, !m_refuseSends});
    return !m_refuseSends;
}

bool ScriptedWorkerTransport::sendToListed(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                                           int connectionType, UnsentFixtures &unsent)
{
    unsent = {};
    // Must come before the lock below, since it takes the same mutex. It records the whole list,
    // left-out UIDs included.
    const bool taken = send_RDM_Message(packet, expectReply, uids, connectionType);
    std::lock_guard lock(m_lock);
    for (qint64 uid : uids) {
        if (m_leftOut.noPort.contains(uid))
            unsent.noPort.append(uid);
        else if (m_leftOut.nodeSilent.contains(uid))
            unsent.nodeSilent.append(uid);
    }
    return taken;
}

void ScriptedWorkerTransport::leaveOut(const QList<qint64> &noPort, const QList<qint64> &nodeSilent)
{
    std::lock_guard lock(m_lock);
    m_leftOut = {noPort, nodeSilent};
}

void ScriptedWorkerTransport::refuseSends(bool refuse)
{
    std::lock_guard lock(m_lock);
    m_refuseSends = refuse;
}

QList<ScriptedWorkerTransport::Broadcast> ScriptedWorkerTransport::broadcasts() const
{
    std::lock_guard lock(m_lock);
    return m_broadcasts;
}

QList<ScriptedWorkerTransport::Call> ScriptedWorkerTransport::calls() const
{
    std::lock_guard guard(m_lock);
    return m_calls;
}

QList<ScriptedWorkerTransport::Call> ScriptedWorkerTransport::callsFor(quint16 wirePid) const
{
    QList<Call> found;
    for (const Call &call : calls()) {
        if (call.pid() == wirePid)
            found.append(call);
    }
    return found;
}

int ScriptedWorkerTransport::callCount() const
{
    std::lock_guard guard(m_lock);
    return int(m_calls.size());
}

void ScriptedWorkerTransport::clearCalls()
{
    std::lock_guard guard(m_lock);
    // Only the records of exchanges and Art-Net addresses go: scripts, kept SET values and
    // broadcasts stay.
    m_calls.clear();
    m_artAddresses.clear();
}

QList<QPair<qint64, quint16>> ScriptedWorkerTransport::artAddressCalls() const
{
    std::lock_guard guard(m_lock);
    return m_artAddresses;
}

void ScriptedWorkerTransport::hold()
{
    std::lock_guard guard(m_lock);
    m_held = true;
}

void ScriptedWorkerTransport::release()
{
    std::lock_guard guard(m_lock);
    m_held = false;
    m_changed.notify_all();
}

bool ScriptedWorkerTransport::waitUntilHeld(int count, int timeoutMs)
{
    std::unique_lock lock(m_lock);
    // Counts exchanges waiting at this moment, not those that have passed through; false means the
    // time ran out first.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_waiting >= count; });
}

bool ScriptedWorkerTransport::isScripted(qint64 uid, quint16 wirePid, quint8 commandClass) const
{
    // The exact command class is tried before 0, as in nextReply(). The caller must hold m_lock,
    // as neither method takes it.
    for (quint8 cc : {commandClass, quint8(0)})
        if (!m_replies.value(Key(uid, wirePid, cc)).isEmpty())
            return true;
    return false;
}

ScriptedWorkerTransport::Reply ScriptedWorkerTransport::nextReply(qint64 uid, quint16 wirePid, quint8 commandClass)
{
    for (quint8 cc : {commandClass, quint8(0)}) {
        auto it = m_replies.find(Key(uid, wirePid, cc));
        if (it == m_replies.end() || it->isEmpty())
            continue;
        // With {A, B} the calls get A, B, B and so on: the last entry is never removed.
        return it->size() > 1 ? it->takeFirst() : it->first();
    }
    return m_default;
}

void ScriptedWorkerTransport::store(RDM_Packet &packet, const Reply &reply, const RDM_Packet &request) const
{
    const int subDevice = reply.subDevice >= 0 ? reply.subDevice : request.subDevice();
    const quint16 pid = reply.pid >= 0 ? quint16(reply.pid) : RDM_Packet::swapPid(request.heldPid());
    const int pdl = int(reply.data.size());

    // The reply as the link delivers it: from the sub-start code through the checksum.
    QByteArray bytes;
    // The length counts the start code, which is not in these bytes: 23 of them plus that code
    // make 24 without data. It fills one byte, so the data may hold at most 231 bytes (24 + 231 =
    // 255).
    bytes.append(char(0x01)).append(char(24 + pdl));
    const qint64 source = request.source();
    for (int i = 5; i >= 0; --i)
        bytes.append(char(quint64(source) >> (8 * i)));
    const qint64 uid = request.destination();
    for (int i = 5; i >= 0; --i)
        bytes.append(char(quint64(uid) >> (8 * i)));
    bytes.append(char(0)).append(char(reply.responseType)).append(char(reply.messageCount));
    bytes.append(char(subDevice >> 8)).append(char(subDevice & 0xFF));
    // A response class is the request's plus one, such as GET_COMMAND 0x20 and its response 0x21.
    bytes.append(char(request.commandClass() + 1));
    bytes.append(char(pid >> 8)).append(char(pid & 0xFF));
    bytes.append(char(pdl)).append(reply.data);
    // The start code 0xCC belongs to the checksum but not to these bytes, so it is added here.
    const quint16 sum = quint16(0xCC + RDM_Packet::checksumOf(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                             int(bytes.size())));
    bytes.append(char(sum >> 8)).append(char(sum & 0xFF));

    packet.storeReply(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
    // Swapped only after the frame is stored: sub-device 5 goes from 00 05 to 05 00, which leaves
    // a sum of the bytes unchanged.
    if (m_link == Link::ArtNet)
        std::swap(packet[RDM_Packet::SubDevice], packet[RDM_Packet::SubDevice + 1]);
}

int ScriptedWorkerTransport::send_And_Receive_RDM_Message(RDM_Packet &packet)
{
    // The reply overwrites the packet, so the request is copied for the log, the kept values and
    // store().
    const RDM_Packet request = packet;
    Reply reply;
    std::function<Reply(const RDM_Packet &)> responder;
    t_notSentOn = nullptr;
    {
        std::unique_lock lock(m_lock);
        m_calls.append(Call{request, QThread::currentThread()});
        if (m_held) {
            ++m_waiting;
            m_changed.notify_all();
            // The wait gives up the lock, so release() and other calls get through. After 20 s the
            // exchange goes on even if still held, and stop() alone does not wake it.
            m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return !m_held; });
            --m_waiting;
        }
        const quint16 wirePid = RDM_Packet::swapPid(request.heldPid());
        // Read after the hold, so an exchange held when stop() is called ends as not sent once
        // released.
        if (!m_stopped.load())
            responder = m_responders.value(qMakePair(request.destination(), wirePid));
        // Kept values are told apart by sub-device too. One is used only when neither a responder
        // nor a script, the class 0 list included, covers the GET.
        const std::tuple<qint64, int, quint16> held{request.destination(), request.subDevice(), wirePid};
        if (m_stopped.load())
            reply = notSent();
        else if (!responder && m_keepSetValues && request.commandClass() == RDM_Packet::GET_COMMAND
            && !isScripted(request.destination(), wirePid, request.commandClass()) && m_setValues.contains(held))
            reply = ack(m_setValues.value(held));
        else if (!responder)
            reply = nextReply(request.destination(), wirePid, request.commandClass());
    }
    // Runs without the lock, so a responder may script, stop or query this transport.
    if (responder)
        reply = responder(request);
    // Only an acknowledged SET is kept; a NACK, an ACK_TIMER or a failure leaves the old value.
    if (request.commandClass() == RDM_Packet::SET_COMMAND && reply.result == RDM_Packet::ResultSuccess
        && reply.responseType == RDM_Packet::RESPONSE_TYPE_ACK) {
        std::lock_guard guard(m_lock);
        if (m_keepSetValues)
            m_setValues.insert({request.destination(), request.subDevice(), RDM_Packet::swapPid(request.heldPid())},
                               QByteArray(reinterpret_cast<const char *>(request.parameterData()), request.pdl()));
    }
    if (reply.result != RDM_Packet::ResultSuccess) {
        packet.clear();
        if (reply.notSent)
            t_notSentOn = this;
        return reply.result;
    }
    store(packet, reply, request);
    return RDM_Packet::ResultSuccess;
}

void ScriptedWorkerTransport::stop(bool byFailedWrite)
{
    // Set before the stop flag, so a thread that sees isAborted() after a failed write sees
    // sendFailed() too.
    if (byFailedWrite)
        m_sendFailed.store(true);
    m_stopped.store(true);
}

int ScriptedWorkerTransport::sendArtAddress(qint64 uid, quint16 universe)
{
    std::lock_guard guard(m_lock);
    m_artAddresses.append(qMakePair(uid, universe));
    return 0;
}
