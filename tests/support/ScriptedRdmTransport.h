#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QWaitCondition>

#include "rdm/transport/RDM_Communication.h"

class FakeRdmFixture;

// A transport double for the RDM workers' tests. Every request frame is recorded; a
// request is then answered, in this order, by: the queue of scripted results for the
// next exchanges, the scripted failures of its PID, the fake fixture with its
// destination UID, else a response time-out (3). Callable from any thread.
class ScriptedRdmTransport : public RDM_Communication
{
public:
    // One recorded request.
    struct Request
    {
        qint64 destination = 0;
        quint16 subDevice = 0;
        quint8 commandClass = 0;
        quint16 wirePid = 0;
        QByteArray data;   // parameter data
        QByteArray frame;  // bytes 0 through the checksum
    };

    void addFixture(FakeRdmFixture *fixture);
    void removeFixture(FakeRdmFixture *fixture);
    // The next `count` exchanges, whatever they ask, end with `result` (non-zero).
    void failNext(int count, int result = RDM_Packet::ResultBadReply);
    // The next `count` exchanges reach their fixture, which acts on them as on any, but
    // their answers are lost (late, garbled, a datagram gone): they end with `result`.
    void loseNextAnswers(int count, int result = RDM_Packet::ResultTimeout);
    // The next `count` requests of this PID end with `result`.
    void failPid(quint16 wirePid, int count, int result = RDM_Packet::ResultTimeout);
    // Every exchange ends with `result` (0: stop doing so).
    void setFailAll(int result);
    // The network refuses every request on the spot (no route to the fixture's node):
    // each ends at once with -1 and lastExchangeNotSent() says so on the calling thread;
    // a batch hands each over at once as not sent. False: stop doing so.
    void setRefuseAll(bool refuse);
    bool lastExchangeNotSent() const override;
    // Runs before each exchange with its index (from 0) and request, on the caller's thread.
    void setBeforeExchange(std::function<void(int, const Request &)> hook);

    QList<Request> requests() const;
    int exchangeCount() const;
    void clearRequests();

    int send_And_Receive_RDM_Message(RDM_Packet &packet) override;

    // As a link whose replies are told apart by source (Art-Net): requests sent
    // together share one wait. Each request of a batch is answered as above.
    void setOverlapsExchanges(bool overlaps);
    bool overlapsExchanges() const override;
    QList<int> send_And_Receive_RDM_Messages(QList<RDM_Packet> &packets) override;
    // A batch is answered when it is sent; its answers are handed over on the first
    // take. Those that fail count as still waiting while silent ones are held (then the
    // batch stays open until released), else the batch is over at once.
    quint64 beginExchanges(const QList<RDM_Packet> &packets) override;
    QList<BatchReply> takeReplies(quint64 batch, int waitMs, bool &over) override;
    void endExchanges(quint64 batch) override;
    void setHoldSilent(bool hold);
    // Batches begun and not ended.
    int openBatchCount() const;
    // The batches sent together: the index of the first request and their number.
    struct Batch
    {
        int first = 0;
        int count = 0;
    };
    QList<Batch> batches() const;

    int init_Device() override { return 0; }
    void deinit_Device() override {}
    bool send_Start_DMX_Message() override { return true; }
    bool send_Start_RDM_Message() override { return true; }
    bool send_Stop_RDM_Message() override { return true; }
    bool send_RDM_Message(RDM_Packet &, bool, const QList<qint64> &, int) override { return false; }
    bool recv_RDM_Message(RDM_Packet &) override { return false; }
    int recv_RDM_Brodcast_Response(RDM_Packet &, uint32_t &) override { return -1; }
    int sendArtAddress(qint64, quint16) override { return -1; }
    bool send_And_Receive_Discovery_Message(RDM_Packet &, uint8_t *) override { return false; }
    bool sendArtTodRequest(RDM_Packet &, const QString &, int) override { return false; }
    int getDeviceInitStatus() override { return 0; }
    bool isConnected() override { return true; }
    bool sendArtPoll() override { return false; }
    bool sendArtTodControl() override { return false; }
    int getInterfaceType() override { return 1; }

private:
    mutable QMutex m_lock;
    QList<Request> m_requests;
    QList<int> m_nextResults;
    QList<int> m_lostAnswers;  // results of answers to lose, in order
    QHash<quint16, QPair<int, int>> m_pidFailures;  // PID -> (count left, result)
    int m_failAll = 0;
    bool m_refuseAll = false;
    bool m_overlaps = false;
    QList<Batch> m_batches;
    struct OpenBatch
    {
        QList<BatchReply> answers; // not taken yet
        bool silentLeft = false;
    };
    QMap<quint64, OpenBatch> m_open;
    quint64 m_lastBatch = 0;
    bool m_holdSilent = false;
    QWaitCondition m_released;
    QList<FakeRdmFixture *> m_fixtures;
    std::function<void(int, const Request &)> m_beforeExchange;
};
