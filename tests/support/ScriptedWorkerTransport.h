#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMap>
#include <QPair>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <tuple>

#include "rdm/transport/RDM_Communication.h"
#include "rdm/transport/RDM_Packet.h"

// A transport double for the RDM workers: answers each request from per-UID tables of
// scripted replies keyed by PID (and optionally command class), builds real reply
// frames through RDM_Packet::storeReply, and records every request with the thread it
// ran on. As the Art-Net transport does, it can store the reply's sub-device bytes low
// byte first. Exchanges can be held to test what happens while one is under way.
class ScriptedWorkerTransport : public RDM_Communication
{
public:
    enum class Link { Cable, ArtNet };

    struct Reply
    {
        int result = 0;          // not 0: returned as it is, the frame is cleared
        quint8 responseType = RDM_Packet::RESPONSE_TYPE_ACK;
        quint8 messageCount = 0;
        int subDevice = -1;      // -1: the request's
        int pid = -1;            // wire PID; -1: the request's
        QByteArray data;
        bool notSent = false;    // the network refused the request on the spot (see notSent())
    };
    static Reply ack(const QByteArray &data = QByteArray(), quint8 messageCount = 0);
    static Reply ackTimer();
    static Reply nack(quint16 reason);
    static Reply failure(int result);
    // The network refused the request on the spot (no route to the fixture's node): the
    // exchange ends at once with -1, and lastExchangeNotSent() says so on the calling thread.
    static Reply notSent();
    // A reply to QUEUED_MESSAGE carrying a message for `wirePid`.
    static Reply queued(quint16 wirePid, const QByteArray &data, quint8 messageCount, int subDevice = -1);
    static Reply otherPid(quint16 wirePid);

    struct Call
    {
        RDM_Packet request;
        QThread *thread = nullptr;
        qint64 uid() const { return request.destination(); }
        quint16 pid() const { return RDM_Packet::swapPid(request.heldPid()); }
        int subDevice() const { return request.subDevice(); }
        QByteArray data() const
        {
            return QByteArray(reinterpret_cast<const char *>(request.parameterData()), request.pdl());
        }
    };

    explicit ScriptedWorkerTransport(Link link = Link::Cable);

    // Replies for requests of `wirePid` to `uid`: taken in order, the last one stays.
    // commandClass 0 answers any command class not scripted on its own.
    void script(qint64 uid, quint16 wirePid, const QList<Reply> &replies, quint8 commandClass = 0);
    // Replies made from the request (for answers that depend on its data); takes
    // precedence over scripted lists. Called without the transport's lock held.
    void respond(qint64 uid, quint16 wirePid, std::function<Reply(const RDM_Packet &request)> responder);
    // The reply to anything not scripted (at first a response time-out, result 3).
    void setDefaultReply(const Reply &reply);
    // A fixture that holds what it takes: a GET with nothing scripted or responding for
    // it answers ACK with the data of the last SET of the PID to that fixture and
    // sub-device that was answered ACK (the default reply while there is none). Off at first.
    void keepSetValues();

    QList<Call> calls() const;
    // The frames sent without a reply read (send_RDM_Message), with its arguments.
    struct Broadcast
    {
        RDM_Packet frame;
        bool expectReply = false;
        QList<qint64> uids;
        int connectionType = -1;
        bool taken = true; // false: refused (see refuseSends)
    };
    QList<Broadcast> broadcasts() const;
    // The interface is gone for frames sent without a reply read: each is recorded and
    // refused (send_RDM_Message returns false) until cleared with false.
    void refuseSends(bool refuse);
    // A send to a list leaves out the listed UIDs among these and names them, as a link
    // does for a fixture no node announced (noPort) or one behind a silent node.
    void leaveOut(const QList<qint64> &noPort, const QList<qint64> &nodeSilent);
    QList<Call> callsFor(quint16 wirePid) const;
    int callCount() const;
    void clearCalls();
    QList<QPair<qint64, quint16>> artAddressCalls() const;

    // While held, every exchange waits (at most 20 s) until release().
    void hold();
    void release();
    // Waits until at least `count` exchanges are waiting in hold.
    bool waitUntilHeld(int count, int timeoutMs = 5000);

    // From now on the link is stopped, as the Art-Net link is by abortOperations (the
    // user's stop, the hub's close) or, with `byFailedWrite`, by a write of its own that
    // failed for good: it writes nothing, so every later exchange ends at once with -1,
    // told as not sent, whatever is scripted; isAborted() and sendFailed() say so. An
    // exchange whose responder stops the link still gets the responder's reply (it left
    // before the stop). Any thread.
    void stop(bool byFailedWrite = false);
    bool isAborted() const override { return m_stopped.load(); }
    bool sendFailed() const override { return m_sendFailed.load(); }

    int init_Device() override { return 1; }
    void deinit_Device() override {}
    bool send_Start_DMX_Message() override { return true; }
    bool send_Start_RDM_Message() override { return true; }
    bool send_Stop_RDM_Message() override { return true; }
    // Recorded (see broadcasts()); taken as sent unless refuseSends.
    bool send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                          int connectionType) override;
    bool sendToListed(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids, int connectionType,
                      UnsentFixtures &unsent) override;
    bool recv_RDM_Message(RDM_Packet &) override { return false; }
    int recv_RDM_Brodcast_Response(RDM_Packet &, uint32_t &) override { return -1; }
    int send_And_Receive_RDM_Message(RDM_Packet &packet) override;
    int sendArtAddress(qint64 uid, quint16 universe) override;
    bool send_And_Receive_Discovery_Message(RDM_Packet &, uint8_t *) override { return false; }
    bool sendArtTodRequest(RDM_Packet &, const QString &, int) override { return false; }
    int getDeviceInitStatus() override { return 1; }
    bool isConnected() override { return true; }
    bool sendArtPoll() override { return false; }
    bool sendArtTodControl() override { return false; }
    int getInterfaceType() override { return m_link == Link::Cable ? 1 : 2; }
    bool lastExchangeNotSent() const override;

private:
    using Key = std::tuple<qint64, quint16, quint8>;
    Reply nextReply(qint64 uid, quint16 wirePid, quint8 commandClass);
    bool isScripted(qint64 uid, quint16 wirePid, quint8 commandClass) const;
    void store(RDM_Packet &packet, const Reply &reply, const RDM_Packet &request) const;

    const Link m_link;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QMap<Key, QList<Reply>> m_replies;
    QMap<QPair<qint64, quint16>, std::function<Reply(const RDM_Packet &)>> m_responders;
    Reply m_default;
    bool m_keepSetValues = false;
    bool m_refuseSends = false;
    UnsentFixtures m_leftOut;
    QMap<std::tuple<qint64, int, quint16>, QByteArray> m_setValues;
    QList<Call> m_calls;
    QList<Broadcast> m_broadcasts;
    QList<QPair<qint64, quint16>> m_artAddresses;
    bool m_held = false;
    int m_waiting = 0;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_sendFailed{false};
};

// Scripted replies as a column of a test's data table.
Q_DECLARE_METATYPE(QList<ScriptedWorkerTransport::Reply>)
