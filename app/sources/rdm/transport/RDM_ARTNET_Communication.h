#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "rdm/transport/ArtNetDatagramSocket.h"
#include "rdm/transport/ArtNetPackets.h"
#include "rdm/transport/ArtNetPortInfo.h"
#include "rdm/transport/ArtNetReplyStore.h"
#include "rdm/transport/RDM_ARTNET_Timings.h"
#include "rdm/transport/RDM_Communication.h"
#include "utility/Main_PageNames.h"
#include "utility/TicketLock.h"

class RDM_LinkSettings;

// RDM over Art-Net. The object and its timers live on the GUI thread; its socket
// lives on an I/O thread of its own, which waits on no other thread: every datagram
// is written there (the RDM operations, called from worker threads, hand theirs over
// through emitWrite) and read there. Received ArtRdm replies are filed there in a
// reply store that the waiting exchange reads, so a request's answer is taken however
// long the GUI thread is held. ArtPollReply and ArtTodData go on to the GUI thread
// (processData), where they fill the node and fixture maps and reach discovery. While
// the GUI thread is held up, those wait unhandled: repliesCaughtUp tells discovery
// so, and no node is judged silent for it. What a worker waits for from a poll reply
// is taken from it where it is read, with the time it arrived: the port-addresses a
// known node states (the answer to an ArtAddress), and the answer of a node awaited at
// an address (exchangeThroughNode).
//
// The socket listens on every IPv4 address of the Art-Net port (a socket bound to
// a unicast address gets no broadcasts here) and keeps only datagrams addressed
// to the chosen adapter, its broadcast address or 255.255.255.255, that came in
// through the chosen adapter's interface from a sender in its subnet; it sends with
// the adapter's address as source, out through the adapter's interface. Another
// adapter in the same subnet therefore neither carries nor brings this link's
// datagrams.
class RDM_ARTNET_Communication : public QObject, public RDM_Communication
{
    Q_OBJECT
public:
    static constexpr quint16 kOpPoll = ArtNetPackets::kOpPoll;
    static constexpr quint16 kOpPollReply = ArtNetPackets::kOpPollReply;
    static constexpr quint16 kOpAddress = ArtNetPackets::kOpAddress;
    static constexpr quint16 kOpTodRequest = ArtNetPackets::kOpTodRequest;
    static constexpr quint16 kOpTodData = ArtNetPackets::kOpTodData;
    static constexpr quint16 kOpTodControl = ArtNetPackets::kOpTodControl;
    static constexpr quint16 kOpRdm = ArtNetPackets::kOpRdm;
    static constexpr int kArtRdmHeader = ArtNetPackets::kArtRdmHeader;
    static constexpr uint16_t kHeldQueuedMessage = RDM_Packet::kHeldQueuedMessage;

    // What the node and fixture tables keep of what the network tells them. Anyone on the
    // network can send poll replies and tables without end (a flood, a node that keeps
    // changing its address or its ports), so every table filed from them has a ceiling,
    // set above anything a rig can hold: Art-Net has 32,768 port-addresses, so a rig that
    // gave every port-address a node of its own would have that many nodes; outputs may
    // share a universe, so twice as many ports; and as many UIDs as one port's table of
    // devices can count (its UID total is 16 bits), many times the fixtures of the
    // largest rigs. Beyond a ceiling, the newcomer is dropped, unless a node or UID has
    // been silent for kStaleCycles poll cycles: that one makes room (a node that moved
    // to another address leaves its old one silent).
    static constexpr int kMaxNodes = 32768;
    static constexpr int kMaxPorts = 2 * 32768;
    static constexpr int kMaxUids = 65536;
    // Poll cycles without a word after which a node, a port or a UID counts as gone. A
    // node answers a poll within three seconds, a little more than one of discovery's
    // cycles: three cycles without a word is at least one poll left unanswered outright.
    static constexpr quint64 kStaleCycles = 3;
    // How much the tables hold (what the tests and measures check against the ceilings).
    struct Held
    {
        int nodes = 0;
        int ports = 0;
        int uids = 0;
        int statedAddresses = 0;
        int tables = 0;
    };

    // settings: the link to follow (the adapter's address and mask, the Ethernet
    // state); without one there is no Ethernet link to bind to. makeSocket: the socket
    // to use (none: UDP).
    explicit RDM_ARTNET_Communication(QObject *parent = nullptr, RDM_LinkSettings *settings = nullptr,
                                      RDM_ARTNET_Timings timings = {},
                                      ArtNetDatagramSocket::Factory makeSocket = {});
    ~RDM_ARTNET_Communication() override;

    int init_Device() override;
    void deinit_Device() override;
    bool send_Start_DMX_Message() override;
    bool send_Start_RDM_Message() override;
    bool send_Stop_RDM_Message() override;
    bool send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                         int connectionType) override;
    // A list send leaves out a UID no node has announced (its default record would be
    // port-address 0, where other fixtures listen) and a fixture whose node is silent
    // (as a request to it alone would), and names each in `unsent`. The others go out as
    // ever: one copy per port-address (and port, for type 2), to the broadcast address.
    bool sendToListed(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids, int connectionType,
                      UnsentFixtures &unsent) override;
    bool recv_RDM_Message(RDM_Packet &packet) override;
    int recv_RDM_Brodcast_Response(RDM_Packet &packet, uint32_t &lastPacketNumber) override;
    int send_And_Receive_RDM_Message(RDM_Packet &packet) override;
    // Replies are kept per responder, so requests to several fixtures can share one wait.
    bool overlapsExchanges() const override { return true; }
    // Sends every request, then waits the exchange's two waits once for all replies,
    // taking each as it arrives (beginExchanges, takeReplies, endExchanges).
    QList<int> send_And_Receive_RDM_Messages(QList<RDM_Packet> &packets) override;
    // A batch holds the link only while it sends: other exchanges go on during its wait,
    // except those to a fixture the batch still waits for, which wait for its answer or
    // the end of the batch's wait. Replies to the batch go to the batch itself, never to
    // the reply store, so no other exchange can take them and none is lost however long
    // the caller takes to collect them. The wait (the exchange's two waits) runs from the
    // last request sent; a page change away from the RDM pages or an abort ends it.
    quint64 beginExchanges(const QList<RDM_Packet> &packets) override;
    QList<BatchReply> takeReplies(quint64 batch, int waitMs, bool &over) override;
    void endExchanges(quint64 batch) override;
    // Sends nothing (0) for a fixture whose node is not known, or whose port a node
    // without bind indexes describes past its first reply (awaitPortAddresses then
    // answers Unaddressable).
    int sendArtAddress(qint64 uid, quint16 portAddress) override;
    quint64 portAddressMark() override;
    // The node's answer is what its ArtPollReplies from the fixture's node address state for
    // the fixture's port (bind index and place in the reply, and for a node without bind
    // indexes the reply's page); the last one counts. A port-address taken moves every
    // fixture of that port to it.
    using RDM_Communication::awaitPortAddresses;
    QList<PortAddressAnswer> awaitPortAddresses(const QList<std::pair<qint64, quint16>> &asked, quint64 since,
                                                PortAddressWait &wait) override;
    // Polls (a poll that begins no poll cycle) until a node at nodeIp answers, then
    // exchanges through it at the port the fixture was reached through (or, for a fixture
    // no longer known, the node's first port). An answer counts from when it arrived,
    // however long the GUI thread takes to handle it. An address outside the adapter's
    // subnet is never heard from: -1 at once.
    int exchangeThroughNode(RDM_Packet &packet, const QString &nodeIp, int waitMs) override;
    // A node of `nodes` that has answered the current poll cycle's poll already is not
    // taken in: discovery counted it silent before that answer came.
    void setSilentNodes(const QSet<QString> &nodes) override;
    QSet<QString> silentNodes() const;
    // On the transport's own thread: true (nothing can be waiting behind the caller).
    // Elsewhere: the latest ArtPoll left within readBehindMs of being asked, and every
    // datagram that arrived until readBehindMs ago has been read and handled (noted by
    // each read that empties the socket, and every readTurnMs while nothing waits).
    bool repliesCaughtUp() const override;
    bool send_And_Receive_Discovery_Message(RDM_Packet &packet, uint8_t *response) override;
    bool sendArtTodRequest(RDM_Packet &packet, const QString &ip, int portKey) override;
    int getDeviceInitStatus() override;
    bool isConnected() override;
    bool sendArtPoll() override;
    bool sendArtTodControl() override;
    int getInterfaceType() override;

    // A mark behind every datagram the caller's thread has handed this transport so
    // far: it reads true once they have all been written. Datagrams go out from the
    // I/O thread, so a send returns before they have left; a wait that must count from
    // their departure (a fixture's erase after an unacknowledged broadcast) waits for
    // the mark first.
    std::function<bool()> sentMark();

    // The RDM page controller plugs its ethernet_ReinitCalled in here: called after
    // a bind retry or a re-initialisation succeeded.
    void setEthernetReinitCall(std::function<void()> call);

    // This link's own abort mark: another link (a firmware upload's) keeps working.
    bool isAborted() const override { return m_abort.load(); }
    bool sendFailed() const override { return m_sendFailed.load(); }
    bool lastExchangeNotSent() const override;

    // Packet builders (complete UDP payloads), as ArtNetPackets builds them.
    static QByteArray artPoll() { return ArtNetPackets::artPoll(); }
    static QByteArray artTodRequest(const ArtNetPortInfo &port) { return ArtNetPackets::artTodRequest(port); }
    static QByteArray artTodControl(const ArtNetPortInfo &port) { return ArtNetPackets::artTodControl(port); }
    static QByteArray artAddress(uint16_t portAddress, uint8_t bindIndex)
    {
        return ArtNetPackets::artAddress(portAddress, bindIndex);
    }
    static QByteArray artRdm(const ArtNetPortInfo &port, const RDM_Packet &packet)
    {
        return ArtNetPackets::artRdm(port, packet);
    }
    // Broadcast address of an adapter address and mask, by the rule the nodes expect.
    static QString broadcastAddressFor(const QString &ip, const QString &mask);

    // The receive path for one datagram from `sender` (what processData does with
    // the oldest queued datagram). Every read is bounded by the datagram's size.
    void handleDatagram(const QByteArray &datagram, const QString &sender);

    // Snapshots of the maps, for the controller's views and the tests. nodePorts: per
    // node, its reported output ports by ArtNetPortInfo::key().
    QMap<qint64, QString> uidToIp() const;
    QMap<qint64, ArtNetPortInfo> uidToPort() const;
    QMap<QString, QMap<int, ArtNetPortInfo>> nodePorts() const;
    int storedReplyCount() const;
    Held held() const;
    QString currentIP() const;
    QString broadcastIP() const;

signals:
    void emitProcessData();
    void emitWrite(QString IP, QByteArray Data);
    void emitArtPollReply(QString ip, QString longName, qlonglong mac, quint8 universe, quint16 oem);
    void emitNewFixture(QString ip, qlonglong uid, ushort universe);
    // The node at `ip` reported the port these fixtures were reached through gone for
    // RDM (RDM switched off there, or no output there any more): nothing reaches them
    // through it, and no other port lists them. Or these UIDs were listed twice
    // (emitUidListedTwice) and the fixture reached through `ip` is gone from its table:
    // each is reached through the other listing now, another fixture, announced next
    // with emitNewFixture.
    void emitFixturesGone(QString ip, QList<qlonglong> uids);
    // These fixtures are reached through the node at `to` from now on, not through
    // `from`: the node answers from a new address (same MAC address) and lists them
    // there, or their port went and another node lists them too. Followed by
    // emitNewFixture for each from `to`.
    void emitFixturesMoved(QString from, QString to, QList<qlonglong> uids);
    // Another node than the one `uid` is reached through, or another port of that node,
    // lists it in the same poll cycle as its own: two fixtures share the UID. `ip` and
    // `universe` (the port-address) name where the other one is listed. Said when that
    // other listing is new, not every cycle.
    void emitUidListedTwice(QString ip, qlonglong uid, ushort universe);
    void emitAbort();
    void emitError(QString msg, int errorCode);
    void startETH_RDM_AfterIpRebind();

public slots:
    void reInit_Device();
    void timeoutHandle();
    void writeDatagramData(QString IP, QByteArray Data);
    void processPendingDatagrams();
    void processData();
    void onRemovedFixtureFromList(qlonglong devUID);
    void onUpdateCurrentPage(Main_PageNames::Page page);
    void onUpdateCurrentPopup(Main_PageNames::PopupName popup);
    // Switches identify off through the parameter setter, then makes every
    // exchange fail until RDM is started or stopped again. The identify-off runs on
    // the setter's thread (it needs replies; the caller, the GUI thread, must not wait
    // for them); the flag goes up once it has run. Without a handoff the flag goes up
    // at once.
    void abortOperations();

private:
    using StoredReply = ArtNetReplyStore::StoredReply;
    // How a stored reply was read: a frame, nothing, or the node's busy or time-out status.
    enum class Received { Frame, Failed, Busy, Timeout, BadReply };
    // The log lines of the receive tail, which the exchange and the plain read word
    // their own way.
    struct ReceiveLog
    {
        std::function<void(uint16_t key)> notReceived;
        std::function<void(uint16_t key)> stillNotReceived;
        std::function<void(uint16_t key)> sizeZero;
        QString stillSizeZero;
        std::function<void(uint16_t key, int size)> unreadable;
        QString busy;
        QString timeout;
        std::function<void(int size)> sizeMismatch;
        std::function<void(int size)> tooLong;
    };
    struct Target
    {
        qint64 uid = 0;
        ArtNetPortInfo port;
        QString ip; // empty: the broadcast address
        bool nodeSilent = false; // its node is one of the silent nodes: nothing is sent
    };

    Target targetFor(qint64 uid) const;
    // One exchange of `packet` with `target` (send_And_Receive_RDM_Message's body).
    int exchange(RDM_Packet &packet, const Target &target);
    // The end of an exchange asked of a link not started: -1, told as not sent.
    int notStarted(const RDM_Packet &packet);
    // Whether a node at `ip` answered a poll after `sinceMs` (m_addressClock), by when
    // its answer arrived. Expects s_waitMutex held.
    bool pollReplySince(const QString &ip, qint64 sinceMs) const;
    // What a reply to `packet`, sent to `target`, must carry.
    static ArtNetReplyStore::Request requestFor(const RDM_Packet &packet, const Target &target);
    // The same request answered under any transaction number: what an earlier exchange
    // left behind for it.
    static ArtNetReplyStore::Request anyTransaction(ArtNetReplyStore::Request request);
    // The transaction number of the next request sent, on any link (wraps after 255).
    static uint8_t nextTransactionNumber();
    // The port of a node's `ports` a table of devices is for.
    static std::optional<ArtNetPortInfo> portFor(const QMap<int, ArtNetPortInfo> &ports,
                                                 const ArtNetPackets::TodData &tod);
    // The port a table from `sender` is for: one its ArtPollReplies reported, or one it
    // reported before a fixture's removal dropped its records while it is still a node
    // that is not stale (that port is filed again). Expects m_stateMutex held.
    std::optional<ArtNetPortInfo> tablePort(const QString &sender, const ArtNetPackets::TodData &tod);
    // The ArtTodRequests for every port `ip` reported (one per Net). GUI thread.
    void writeTodRequests(const QString &ip);
    // Whether `sender` lies in the adapter's subnet (any sender while none is bound): a
    // node on another network is not this adapter's, whichever way its datagram came.
    bool inAdapterSubnet(const QString &sender) const;
    // Whether `to` is the broadcast address of a subnet around the adapter's address (of
    // any mask from /1 to /24): a node's broadcast to the adapter. I/O thread.
    bool isBroadcastAroundAdapter(const QHostAddress &to) const;
    // A table block from `sender` for `port` was read. A table whose blocks do not add up
    // to its UID total a moment after its last block came lost one on the way, and a
    // TodNak (the node has no table yet) brought none: the node is asked for it again, at
    // most kTableAsksAgain times. GUI thread.
    void noteTableBlock(const QString &sender, const ArtNetPortInfo &port, const ArtNetPackets::TodData &tod);
    void checkTable(const QString &sender, int portKey);
    static bool isRdmPageOrPopup(int page, int popup);
    // Whether `ip` is a broadcast address of the adapter (a datagram to every node). I/O thread.
    bool isToEveryNode(const QString &ip) const;
    bool probe();
    // probe(), a failure logged with the step's name.
    bool probeFor(const char *step);
    void raiseAbort(quint64 generation);
    void wakeWaiters(bool endWaits);
    void clearAbort();
    // The one receive tail: waits for the reply to `key` that answers `request`, takes it
    // from the store and checks it into `packet`. Expects s_waitMutex to be held.
    Received receiveReply(uint16_t key, const ArtNetReplyStore::Request &request, RDM_Packet &packet,
                          const ReceiveLog &log);
    // The reply part of a received datagram checked into `packet` (the end of receiveReply).
    Received readDatagram(const QByteArray &datagram, uint16_t key, RDM_Packet &packet,
                          const ReceiveLog &log) const;
    // The exchange's result code for how a reply was read.
    static int resultOf(Received received);
    static const ReceiveLog &exchangeLog();
    static const ReceiveLog &readLog();
    // Waits at most ms for the predicate under s_waitMutex (held by the caller);
    // ends early on abort and on the wakes that must end every wait.
    template<typename Predicate>
    void waitFor(int ms, Predicate ready);

    RDM_ARTNET_Timings m_timings;
    RDM_LinkSettings *m_settings;
    bool ethernetUp() const;

    ArtNetReplyStore m_replies; // guarded by s_waitMutex
    std::atomic<int> m_currentPage{Main_PageNames::FIRMWARE};
    std::atomic<int> m_currentPopup{Main_PageNames::NONE};
    int m_bindRetryCount = 0;
    QWaitCondition m_replyReady;
    quint64 m_wakeGeneration = 0; // guarded by s_waitMutex; bumped by the wakes that end waits
    // The open batches of requests. Guarded by s_waitMutex.
    struct BatchEntry
    {
        ArtNetReplyStore::Request request; // its sentTo empty: sent to every node
        uint16_t key = 0;
        enum State { Waiting, Arrived, Taken } state = Waiting;
        QByteArray datagram; // once arrived
        bool nodeSilent = false; // not sent: its node is silent (Arrived at once, no datagram)
        // The ArtRdm datagram sent, while waiting: a refusal of it on the spot answers the
        // entry as not sent (Arrived, notSent, no datagram).
        QByteArray sent;
        bool notSent = false;
    };
    struct OpenBatch
    {
        QList<BatchEntry> entries;
        QDeadlineTimer deadline{QDeadlineTimer::Forever}; // set once every request is out
        quint64 wakeGeneration = 0;
    };
    QMap<quint64, OpenBatch> m_batches;
    // What ArtAddress sends and node answers came, numbered in one sequence. Guarded by
    // s_waitMutex. Per node address, per port place (statedPlace: the reply's page, then
    // portPlace), the port-address its latest ArtPollReply stated; per fixture its latest
    // ArtAddress.
    struct StatedAddress
    {
        quint16 portAddress = 0;
        quint64 sequence = 0;
    };
    struct AddressSent
    {
        quint64 sequence = 0;
        qint64 atMs = 0;
        bool refused = false; // no node known, or unaddressable: nothing went out
        int page = 0;         // the page of the reply that stated the fixture's port
        bool unaddressable = false; // its port is on a page past the first: an ArtAddress cannot name it
    };
    quint64 m_addressSequence = 0;
    QHash<QString, QHash<int, StatedAddress>> m_statedAddresses;
    QHash<qint64, AddressSent> m_addressesSent;
    QElapsedTimer m_addressClock;
    // What repliesCaughtUp reads (m_addressClock times; -1: not yet). The read turn runs
    // on the I/O thread, and the time it notes counts once the GUI thread has handled
    // what was read before; the poll times are set by sendArtPoll (its asking) and by
    // the I/O thread (its leaving). m_pollWaiting: a poll asked has not left.
    QTimer *m_readTurn = nullptr; // I/O thread
    std::atomic<qint64> m_readThroughMs{-1};
    std::atomic<qint64> m_pollAskedMs{-1};
    std::atomic<qint64> m_pollLeftMs{-1};
    std::atomic<bool> m_pollWaiting{false};
    void readTurn();
    // Every datagram that arrived before atMs has been read: once the events queued now
    // (their handling) have run, m_readThroughMs says so.
    void noteReadThrough(qint64 atMs);
    static int portPlace(const ArtNetPortInfo &port) { return port.bindIndex() << 2 | (port.index & 3); }
    // A node that numbers no bind index (BindIndex 0) and has more ports than one reply
    // describes answers with several replies, all under bind index 0, each with the same
    // four places: the places of its replies would collide. Such a node's replies are
    // told apart by their order, counted afresh after every ArtPoll and every ArtAddress
    // to it (its page, from 0); a copy of a reply already counted keeps its page. A node
    // with bind indexes has every reply at page 0.
    static constexpr int kMaxPages = 64;
    static int statedPlace(int page, const ArtNetPortInfo &port) { return page << 10 | portPlace(port); }
    // Per node, the pages filed for it (1 when it has none above 0). Guarded by s_waitMutex.
    QHash<QString, int> m_statedPages;
    // The page whose latest reply states `port` (its place, its port-address); 0 when none
    // does. Expects s_waitMutex held.
    int pageOf(const QString &ip, const ArtNetPortInfo &port) const;
    // The latest ArtPoll or ArtAddress that asks every page of a node anew: a number from
    // one sequence for the latest ArtPoll, and per node for its latest ArtAddress. Guarded
    // by m_stateMutex.
    quint64 m_pageAsks = 0;
    quint64 m_pollAsk = 0;
    QHash<QString, quint64> m_addressAsks;
    // Per node, the ask its pages are counted from and the ports of each page counted
    // since. Guarded by s_waitMutex and m_stateMutex (both held to change it).
    struct PageCount
    {
        quint64 ask = 0;
        QList<QList<ArtNetPortInfo>> pages;
    };
    QHash<QString, PageCount> m_pageCounts;
    // The page of a BindIndex 0 reply from `sender` with `ports`; -1 past kMaxPages.
    // Expects s_waitMutex and m_stateMutex held.
    int replyPage(const QString &sender, const QList<ArtNetPortInfo> &ports);
    // Files the port-addresses of a sane ArtPollReply from `sender`, a node with a place in
    // the node table. Expects s_waitMutex and m_stateMutex held.
    void noteStatedAddresses(const QString &sender, const ArtNetPackets::PollReply &reply);
    int m_statedCount = 0; // places in m_statedAddresses, over every node
    quint64 m_lastBatch = 0;
    bool batchOver(const OpenBatch &batch) const;
    // Files an arriving reply with the batch entry it answers; false for none.
    bool deliverToBatch(uint16_t key, const StoredReply &reply);
    // How long an exchange to `asked` must still wait for a batch (0: not at all).
    qint64 batchWaitLeftMs(qint64 asked) const;
    ArtNetDatagramSocket::Factory m_makeSocket;
    // The I/O thread and its objects: m_io (a context living there) parents the socket
    // and the read turn, made and deleted there. It takes s_waitMutex and leaf locks
    // only, and waits on no other thread, so any thread may wait for it (runOnIo).
    QThread m_ioThread;
    QObject *m_io = nullptr;
    ArtNetDatagramSocket *m_socket = nullptr; // I/O thread
    bool onIoThread() const;
    // Runs `work` on the I/O thread and returns once it has run (at once there).
    void runOnIo(const std::function<void()> &work);
    // Queues `work` to the I/O thread, behind what this thread queued there before.
    void postToIo(std::function<void()> work);
    // A datagram read from `sender` (I/O thread): an ArtRdm reply is filed at once, the
    // rest go to the GUI thread (processData) in the order read.
    void takeIn(const QByteArray &data, const QString &sender);
    // Whether a datagram from `sender` is taken at all (it lies in the adapter's subnet);
    // a silent node heard from is silent no more. Any thread.
    bool hearFrom(const QString &sender);
    // Files an ArtRdm reply with the batch or the exchange waiting for it. Any thread.
    void fileRdmReply(const QByteArray &data, const QString &sender);
    // Moves the fixtures whose node's answer was awaited in a poll cycle that is over.
    // GUI thread.
    void settleOverdueMoves();
    QTimer m_retryTimer;

    // Guarded by m_stateMutex (a leaf lock: nothing else is taken or emitted under it).
    mutable std::mutex m_stateMutex;
    QString m_currentIP;
    QString m_currentSUB;
    QString m_broadcastIP;
    QMap<qint64, QString> m_uidToIp;
    QMap<qint64, ArtNetPortInfo> m_uidToPort;
    // Per node, the UIDs reached through it (m_uidToIp turned round): what a node's word
    // about its ports or its address concerns, found without a scan of every UID.
    QHash<QString, QSet<qint64>> m_uidsOfNode;
    // Per UID, the latest other port that listed it while it stayed where it was found
    // first: where it is reached once its own port goes.
    struct OtherListing
    {
        QString ip;
        ArtNetPortInfo port;
        quint64 cycle = 0;
    };
    QHash<qint64, OtherListing> m_otherListings;
    // Per UID listed twice in one poll cycle (emitUidListedTwice), the other listing last
    // told (its node and port key): told again only when it changes. Its row is another
    // fixture's once the other listing takes the UID over. Only UIDs held here.
    QHash<qint64, std::pair<QString, int>> m_toldTwice;
    // Per UID whose row was said gone (emitFixturesGone) because the other fixture with
    // its UID is reached now, the node of the row's fixture: the row's removal coming back
    // (onRemovedFixtureFromList) concerns that fixture, not the one now reached.
    QHash<qint64, QString> m_rowsGoing;
    // Per poll cycle, the UIDs an address that gave the MAC address of the node they are
    // reached through listed at the same port while that node had not answered the
    // cycle's poll yet: each moves there (its m_otherListings entry) unless its node
    // answers in that cycle, within moveAnswerWaitMs. GUI thread only.
    QMap<quint64, QSet<qint64>> m_pendingMoves;
    quint64 m_moveTimerCycle = 0; // the cycle whose moveAnswerWaitMs runs; GUI thread only
    // Per node, the MAC address its latest ArtPollReply gave: a node that takes over the
    // fixtures of an address that answered with the same MAC is that node at a new
    // address.
    QHash<QString, quint64> m_macOfNode;
    // Per node, its reported output ports by ArtNetPortInfo::key().
    QMap<QString, QMap<int, ArtNetPortInfo>> m_nodePorts;
    // The nodes discovery counts silent (setSilentNodes), less those heard from since;
    // m_silentCount mirrors its size so that a datagram is checked against it without the
    // lock while it is empty.
    QSet<QString> m_silentNodes;
    std::atomic<int> m_silentCount{0};
    // Whether requests to `ip` end at once as ResultNodeSilent. Expects m_stateMutex held.
    bool isSilentLocked(const QString &ip) const { return !ip.isEmpty() && m_silentNodes.contains(ip); }
    // Per node, when (m_addressClock) its latest ArtPollReply came.
    QHash<QString, qint64> m_pollReplyAtMs;
    // Per node, the ports a fixture's removal took out of m_nodePorts, with the cycle each
    // was last reported in, until its ArtPollReplies report them again or they go stale.
    // A node announces a new table of devices unasked (after a flush, after a restart),
    // often before its next ArtPollReply: such a table is still the node's.
    QHash<QString, QMap<int, std::pair<ArtNetPortInfo, quint64>>> m_formerPorts;
    // A node that numbers no bind index answers a poll with several replies under one
    // bind index when it has more ports than one reply describes: one may describe no
    // output beside another that describes its outputs. Per node and bind index, the
    // cycle of its latest reply without an output there; and the bind indexes at which
    // both came in one cycle, in either order (such pages seen): a reply without an output
    // there takes away only ports unreported for kStaleCycles cycles.
    QHash<QString, QHash<uint8_t, quint64>> m_noOutputCycle;
    QHash<QString, QSet<uint8_t>> m_pagedBindIndexes;
    // Per peer not (yet) a node, the bind indexes of its replies without an output in this
    // poll cycle: a node's first page may come before the one that makes it a node, and
    // its pages are then seen in its first poll already. Emptied with each new cycle, and
    // at most kMaxNodes peers.
    QHash<QString, QSet<uint8_t>> m_unknownNoOutput;
    // Nodes asked for their tables in this poll cycle; true once the request went out.
    QMap<QString, bool> m_todRequested;
    // Poll cycles begun, and per UID the cycle in which the node it is reached through
    // last listed it: another node's table listing the same UID takes it over only once
    // that node has left it out for a whole cycle.
    quint64 m_pollCycle = 0;
    QHash<qint64, quint64> m_uidListedInCycle;
    // The same by cycle: the UID listed longest ago is found without a scan.
    std::set<std::pair<quint64, qint64>> m_uidsByCycle;
    // Per node, the poll cycle of its last ArtPollReply, and the nodes by that cycle; per
    // node and port key, the cycle the port was last reported in. What has been silent
    // longest is found without a scan.
    QHash<QString, quint64> m_nodeCycle;
    std::set<std::pair<quint64, QString>> m_nodesByCycle;
    QHash<QString, QHash<int, quint64>> m_portCycles;
    int m_portCount = 0; // ports in m_nodePorts, over every node
    // The ceilings, and per ceiling the poll cycle it was last logged in: one log line
    // per ceiling and cycle, however many datagrams it turns away.
    enum class Ceiling { Nodes, Ports, NodePorts, StatedAddresses, Uids, Evictions, UidEvictions, Count };
    std::array<quint64, size_t(Ceiling::Count)> m_ceilingLogged{}; // the cycle + 1; 0: never
    // Whether `ceiling` is met the first time in this cycle (its log line is due).
    bool ceilingMet(Ceiling ceiling);
    bool isStale(quint64 cycle) const { return m_pollCycle >= cycle + kStaleCycles; }
    // The node table's side of an ArtPollReply from `sender`: its place (made if new, by
    // the longest-silent node's when the table is full and that one is stale), its ports'
    // cycles, and the ports it has not reported for kStaleCycles cycles gone. False: no
    // place. `gone` gets the nodes that made room. Expects m_stateMutex held.
    bool admitNode(const QString &sender, QStringList &gone);
    // Makes room by the longest-silent node other than `keep`, if it is stale.
    bool dropStalestNode(const QString &keep, QStringList &gone);
    // Every record of a node; expects s_waitMutex and m_stateMutex held, GUI thread.
    void forgetNode(const QString &ip);
    void removeNodePorts(const QString &ip);
    void removePort(const QString &ip, int key);
    // A UID's listing cycle, in both its records.
    void setUidCycle(qint64 uid, quint64 cycle);
    void forgetUid(qint64 uid);
    // Files `uid` as reached through `port` of the node at `ip`. Expects m_stateMutex held.
    void fileUid(qint64 uid, const QString &ip, const ArtNetPortInfo &port);
    // Moves the fixtures of m_pendingMoves listed in cycle `through` or before whose node
    // did not answer in that cycle; the others stay. GUI thread, no lock held.
    void settleMoves(quint64 through);
    // Announces fixtures that moved with their node from each former address to `to`
    // (no lock held).
    void announceMovesWithTheirNode(const QString &to, const QMap<QString, QList<qlonglong>> &moved);
    // What became of the fixtures of ports a node reported gone for RDM.
    struct PortRelease
    {
        QList<qlonglong> gone;
        // UIDs listed twice (two fixtures) whose other listing is reached now: the row of
        // the fixture reached until now goes, and the other fixture comes as a new one.
        QList<qlonglong> rowsGone;
        // Per node that lists them too, the fixtures now reached through it, with their port-addresses.
        QMap<QString, QList<std::pair<qlonglong, quint16>>> moved;
    };
    // The fixtures `ip` reaches through a port `portGone` names: each moves to the other
    // port that listed it last (within the last poll cycle, a port still reported), or
    // is forgotten. Expects m_stateMutex held.
    void releasePortUids(const QString &ip, const std::function<bool(const ArtNetPortInfo &)> &portGone,
                         PortRelease &release);
    // Announces a release (no lock held).
    void announceRelease(const QString &ip, const PortRelease &release);

    // A datagram read on the I/O thread, handled on the GUI thread.
    struct Arrived
    {
        QByteArray data;
        QString sender;
        qint64 atMs = 0;          // when it was read (m_addressClock)
        bool statedFiled = false; // a poll reply whose port-addresses the I/O thread filed
        bool guiFiles = false;    // a poll reply counted in m_guiFiles
    };
    // Guarded by m_datagramMutex (a leaf lock).
    QList<Arrived> m_datagrams;
    QMutex m_datagramMutex;
    // The receive path for one datagram (handleDatagram's body).
    void handle(const Arrived &arrived);
    // On the I/O thread, what workers wait for from a poll reply just read: the node's
    // stated port-addresses when it is a known node (true: filed here), and its answer
    // when a node is awaited at its address.
    bool noteArrivedPollReply(const QByteArray &data, const QString &sender, qint64 atMs, bool &guiFiles);
    // Per sender, its sane poll replies read while it was no known node (or behind such a
    // one) and not handled on the GUI thread yet: those file its port-addresses there, and
    // the ones read behind them wait their turn, so that a node's pages are counted in the
    // order they came. Guarded by s_waitMutex; a key only while its count is above 0.
    QHash<QString, int> m_guiFiles;
    // The addresses exchangeThroughNode waits at: how many wait there, when the latest
    // answer from there arrived (-1: none since the first waiter came) and the output ports
    // it named (at most kMaxPortsPerNode). Guarded by s_waitMutex; a key only while waited at.
    struct NodeAwait
    {
        int waiters = 0;
        qint64 answeredAtMs = -1;
        QMap<int, ArtNetPortInfo> ports;
    };
    QHash<QString, NodeAwait> m_nodeAwaits;
    // The tables of devices read in the current poll cycle, per node and port key. GUI
    // thread only.
    static constexpr int kTableAsksAgain = 2;
    struct TableInProgress
    {
        ArtNetPortInfo port;
        quint64 cycle = 0;
        int total = 0;
        QMap<int, int> blocks; // block number -> UIDs in it
        int asksLeft = kTableAsksAgain;
        bool checkPending = false;
        bool done = false; // read whole, or given up for this cycle
        bool complete() const;
    };
    QHash<QString, QHash<int, TableInProgress>> m_tables;
    // Some nodes search their lines only when a flush tells them to (after their start
    // too): until then they answer no table request, and polls alone never show their
    // fixtures. A node asked for its tables in kUnansweredCyclesBeforeFlush poll cycles
    // without sending one is flushed. Once: again only after it has sent a table in a
    // later cycle than the flush (it answers requests again, so a later silence is a
    // restart), never every few cycles for a node whose tables do not come at all. A
    // TodNak is no table. GUI thread only; a place per node of the node table.
    static constexpr int kUnansweredCyclesBeforeFlush = 2;
    struct TableAsks
    {
        quint64 cycle = 0;       // the poll cycle of the latest request; 0: none yet
        bool answered = false;   // a table came since that request
        int unanswered = 0;      // poll cycles in a row whose requests brought no table
        quint64 flushCycle = 0;  // the cycle of the flush still unanswered by a later table; 0: none
    };
    QHash<QString, TableAsks> m_tableAsks;
    // Notes the table requests of this cycle to `ip` and flushes its ports when it left
    // those of kUnansweredCyclesBeforeFlush cycles without a table.
    void noteTableAsk(const QString &ip, quint64 cycle, const QList<ArtNetPortInfo> &ports);
    // A table came from `sender` (not a TodNak).
    void noteTableAnswer(const QString &sender, quint64 cycle);
    QList<QHostAddress> m_acceptedDestinations;   // I/O thread only
    int m_interfaceIndex = 0; // the adapter's interface (0: not known); I/O thread only
    std::atomic<bool> m_initStatus{false};
    std::atomic<bool> m_ethConnected{false};

    std::function<void()> m_ethernetReinitCall;

    // One exchange at a time on the link, handed out in the order asked for.
    static TicketLock s_requestMutex;
    // One sequence of transaction numbers for every link, so that two links asking the
    // same fixture the same thing never send the same number close together.
    static std::atomic<uint8_t> s_nextTransaction;
    // What a reply that recv_RDM_Message reads on its own must carry: the number of one
    // of the copies this link's last send_RDM_Message sent for a reply (none: the send
    // wanted none), and arrival after that send began. Guarded by s_waitMutex.
    std::bitset<256> m_awaitedTransactions;
    quint64 m_awaitedAfter = 0;
    // What the request sent for a reply read on its own asked (its command class,
    // sub-device and source UID): the frame handed to the read holds its PID alone.
    ArtNetReplyStore::Request m_awaitedShape;
    static QMutex s_packetMutex;
    static QMutex s_waitMutex;
    // This link's own: the RDM page's stop ends its exchanges, never those of a firmware
    // upload's link at work meanwhile.
    std::atomic<bool> m_abort{false};
    // Bumped by every abort request and every clear: a late identify-off completion
    // raises the flag only when nothing cleared it meanwhile.
    std::atomic<quint64> m_abortGeneration{0};
    // The abort mark went up because a write failed for good, not by a stop.
    std::atomic<bool> m_sendFailed{false};
    // ArtRdm datagrams the network refused on the spot (no route to their node), for the
    // exchange that waits for their answer; the newest kMaxRefused. Guarded by s_waitMutex.
    static constexpr int kMaxRefused = 16;
    QList<QByteArray> m_refusedWrites;
    // Notes an ArtRdm datagram that did not leave (refused, or the link stopped before
    // its write): a batch's entry waiting for it is answered as not sent, else it goes to
    // m_refusedWrites for its exchange; other datagrams are not waited for.
    void noteNotSent(const QByteArray &data);
    // How long a stopped exchange waits for the I/O thread to have handled its write
    // (that thread waits on no one: a bound against a thread that is not scheduled).
    static constexpr int kWriteSettleMs = 2000;
};
