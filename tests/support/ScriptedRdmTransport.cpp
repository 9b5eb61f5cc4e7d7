/*
 * Answers each request by running down a fixed order of causes: refusal, queued result, PID
 * failure, fail-all, then the fixture with that UID, whose answer may still be lost. An exchange
 * is recorded first, then shown to the hook, then decided. beginExchanges() sends its packets one
 * by one down that same path and keeps the outcomes until they are taken. One non-recursive mutex
 * guards the shared state, so it is let go before the hook, a fixture or another locking method
 * runs.
 */
#include "ScriptedRdmTransport.h"

#include <QMutexLocker>

#include "FakeRdmFixture.h"
#include "rdm/records/RDM_Pid.h"

void ScriptedRdmTransport::addFixture(FakeRdmFixture *fixture)
{
    QMutexLocker lock(&m_lock);
    m_fixtures.append(fixture);
}

void ScriptedRdmTransport::removeFixture(FakeRdmFixture *fixture)
{
    QMutexLocker lock(&m_lock);
    m_fixtures.removeAll(fixture);
}

void ScriptedRdmTransport::failNext(int count, int result)
{
    QMutexLocker lock(&m_lock);
    for (int i = 0; i < count; ++i)
        m_nextResults.append(result);
}

void ScriptedRdmTransport::loseNextAnswers(int count, int result)
{
    QMutexLocker lock(&m_lock);
    for (int i = 0; i < count; ++i)
        m_lostAnswers.append(result);
}

void ScriptedRdmTransport::failPid(quint16 wirePid, int count, int result)
{
    QMutexLocker lock(&m_lock);
    m_pidFailures.insert(wirePid, qMakePair(count, result));
}

void ScriptedRdmTransport::setFailAll(int result)
{
    QMutexLocker lock(&m_lock);
    m_failAll = result;
}

namespace {
// The transport whose latest exchange on this thread was refused, as the Art-Net link keeps it.
thread_local const ScriptedRdmTransport *t_refusedOn = nullptr;
} // namespace

void ScriptedRdmTransport::setRefuseAll(bool refuse)
{
    QMutexLocker lock(&m_lock);
    m_refuseAll = refuse;
}

bool ScriptedRdmTransport::lastExchangeNotSent() const
{
    return t_refusedOn == this;
}

void ScriptedRdmTransport::setBeforeExchange(std::function<void(int, const Request &)> hook)
{
    QMutexLocker lock(&m_lock);
    m_beforeExchange = std::move(hook);
}

QList<ScriptedRdmTransport::Request> ScriptedRdmTransport::requests() const
{
    QMutexLocker lock(&m_lock);
    return m_requests;
}

int ScriptedRdmTransport::exchangeCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_requests.size());
}

void ScriptedRdmTransport::clearRequests()
{
    QMutexLocker lock(&m_lock);
    m_requests.clear();
    // A batch holds an index into the request list, so both must be emptied together.
    m_batches.clear();
}

void ScriptedRdmTransport::setOverlapsExchanges(bool overlaps)
{
    QMutexLocker lock(&m_lock);
    m_overlaps = overlaps;
}

bool ScriptedRdmTransport::overlapsExchanges() const
{
    QMutexLocker lock(&m_lock);
    return m_overlaps;
}

QList<int> ScriptedRdmTransport::send_And_Receive_RDM_Messages(QList<RDM_Packet> &packets)
{
    {
        QMutexLocker lock(&m_lock);
        // The first index is the next one to be recorded: with 5 requests logged, a batch of 3 is
        // kept as {5, 3}.
        m_batches.append(Batch{int(m_requests.size()), int(packets.size())});
    }
    return RDM_Communication::send_And_Receive_RDM_Messages(packets);
}

quint64 ScriptedRdmTransport::beginExchanges(const QList<RDM_Packet> &packets)
{
    quint64 batch;
    {
        QMutexLocker lock(&m_lock);
        m_batches.append(Batch{int(m_requests.size()), int(packets.size())});
        batch = ++m_lastBatch;
        m_open.insert(batch, OpenBatch());
    }
    OpenBatch answered;
    for (int i = 0; i < packets.size(); ++i) {
        RDM_Packet packet = packets.at(i);
        const int result = send_And_Receive_RDM_Message(packet);
        // A refused request is handed over as not sent, a failed or timed-out one gives no reply
        // and only marks the batch as silent, and another result, such as a bad reply, is handed
        // over like an answer.
        if (result == RDM_Packet::ResultFailed && lastExchangeNotSent())
            answered.answers.append(BatchReply{i, result, packet, true});
        else if (result == RDM_Packet::ResultFailed || result == RDM_Packet::ResultTimeout)
            answered.silentLeft = true;
        else
            answered.answers.append(BatchReply{i, result, packet});
    }
    QMutexLocker lock(&m_lock);
    m_open[batch] = answered;
    return batch;
}

QList<RDM_Communication::BatchReply> ScriptedRdmTransport::takeReplies(quint64 batch, int waitMs, bool &over)
{
    QMutexLocker lock(&m_lock);
    auto it = m_open.find(batch);
    if (it == m_open.end()) {
        over = true;
        return {};
    }
    // Waits only when there is nothing to hand over and silent requests are held; if the time runs
    // out, the list is empty and the batch is not over.
    if (it->answers.isEmpty() && it->silentLeft && m_holdSilent)
        m_released.wait(&m_lock, QDeadlineTimer(waitMs));
    it = m_open.find(batch);
    const QList<BatchReply> answers = it->answers;
    it->answers.clear();
    over = !it->silentLeft || !m_holdSilent;
    return answers;
}

void ScriptedRdmTransport::endExchanges(quint64 batch)
{
    QMutexLocker lock(&m_lock);
    m_open.remove(batch);
}

void ScriptedRdmTransport::setHoldSilent(bool hold)
{
    QMutexLocker lock(&m_lock);
    m_holdSilent = hold;
    m_released.wakeAll();
}

int ScriptedRdmTransport::openBatchCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_open.size());
}

QList<ScriptedRdmTransport::Batch> ScriptedRdmTransport::batches() const
{
    QMutexLocker lock(&m_lock);
    return m_batches;
}

int ScriptedRdmTransport::send_And_Receive_RDM_Message(RDM_Packet &packet)
{
    Request request;
    request.destination = packet.destination();
    request.subDevice = packet.subDevice();
    request.commandClass = packet.commandClass();
    request.wirePid = RDM_Pid::wire(packet.heldPid());
    request.data = QByteArray(reinterpret_cast<const char *>(packet.parameterData()), packet.pdl());
    // The message length leaves out the two checksum bytes, so they are added: a request without
    // data has length 24 and a frame of 26 bytes.
    request.frame = QByteArray(reinterpret_cast<const char *>(packet.data()), packet.messageLength() + 2);

    std::function<void(int, const Request &)> hook;
    int index;
    {
        QMutexLocker lock(&m_lock);
        index = int(m_requests.size());
        m_requests.append(request);
        // Copied under the lock but run outside it, so the hook may script this transport; what it
        // sets already counts for this exchange.
        hook = m_beforeExchange;
    }
    if (hook)
        hook(index, request);

    FakeRdmFixture *target = nullptr;
    // Cleared at the start so that an earlier refusal on this thread is not taken for this
    // exchange's.
    t_refusedOn = nullptr;
    {
        QMutexLocker lock(&m_lock);
        // Comes before the scripted results, so a refused exchange uses none of them up.
        if (m_refuseAll) {
            t_refusedOn = this;
            packet.clear();
            return RDM_Packet::ResultFailed;
        }
        if (!m_nextResults.isEmpty()) {
            packet.clear();
            return m_nextResults.takeFirst();
        }
        auto failure = m_pidFailures.find(request.wirePid);
        // failPid(pid, 2) counts 2, 1, 0: two requests fail and the third passes on, though the
        // entry stays.
        if (failure != m_pidFailures.end() && failure->first > 0) {
            --failure->first;
            packet.clear();
            return failure->second;
        }
        if (m_failAll != 0) {
            packet.clear();
            return m_failAll;
        }
        // The search runs to the end, so of two fixtures with one UID the one added last answers.
        for (FakeRdmFixture *fixture : m_fixtures) {
            if (fixture->uid() == request.destination)
                target = fixture;
        }
    }
    if (!target) {
        packet.clear();
        return RDM_Packet::ResultTimeout;
    }
    const int result = target->answer(packet);
    QMutexLocker lock(&m_lock);
    // The fixture has acted by now, so a SET it took stays in effect though its answer is lost;
    // exchanges that ended earlier use up no lost answer.
    if (m_lostAnswers.isEmpty())
        return result;
    packet.clear();
    return m_lostAnswers.takeFirst();
}
