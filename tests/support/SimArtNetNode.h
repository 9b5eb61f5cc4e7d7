#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <mutex>

#include "SimRdmBus.h"

class QUdpSocket;
class SimArtNetLoopSocket;

// What can go wrong with the datagrams a simulated node sends back.
struct SimArtNetFault
{
    enum Kind {
        Drop,         // the reply is not sent
        Delay,        // the reply goes out param milliseconds late
        Duplicate,    // the reply is sent twice
        ForeignReply, // an ArtRdm reply with the same PID from fixture foreignUid goes out first
        Truncate,     // the reply is cut to param bytes
        Corrupt,      // byte param of the reply is inverted
        Status,       // an ArtRdm reply's RDM part begins FF FF FF param (the interface status replies)
        Replay        // the node's previous ArtRdm reply goes out again at once, before this one
                      // (an earlier answer left in its buffer)
    };
    Kind kind = Drop;
    quint16 opCode = 0x8300; // the kind of reply concerned; 0: every reply
    uint16_t pid = 0;        // ArtRdm only: the RDM PID (plain protocol value); 0: every PID
    int param = 0;
    qint64 foreignUid = 0;
    int count = -1;          // how many replies it hits; -1: all
    int skip = 0;            // how many of the replies concerned it lets pass first
};

// An Art-Net node on real UDP at its own loopback address (127.0.0.N), with one or
// more ports, each a DMX line of simulated RDM fixtures (SimRdmBus). It answers
// ArtPoll (one ArtPollReply per port), ArtTodRequest and ArtTodControl flush
// (ArtTodData in blocks of at most 200 UIDs), ArtAddress (programs the ports of
// its bind index, answers with the ArtPollReply that describes them) and ArtRdm (routed by Net and Address to the
// port's line, the fixture's answer sent back as ArtRdm). Replies go to the
// sender's address, or to the broadcast address when broadcastReplies is set.
//
// Named personalities give the node the field values and habits real nodes were seen
// to have (become()).
//
// Lives on the thread that creates it; every datagram is handled there.
class SimArtNetNode : public QObject
{
    Q_OBJECT
public:
    enum class Personality {
        ArtNet4,      // bind indexes 1 and 2, one reply per bound port, tables name the bind index
        ArtNet3,      // BindIndex 0 everywhere, tables name Port 1, one port at port-address 1
        SeveralPorts, // Art-Net 3 style, four ports in one reply (port-addresses 1-4), Port 1-4
        UnaskedTable, // sends its table after its poll reply and answers no ArtTodRequest
        SmallBuffer,  // Art-Net 3 style; holds few ArtRdm requests while its line is busy, drops the rest
        ShortReply,   // an early-version node: its ArtPollReply ends after the MAC address (207 bytes),
                      // and it has 8-bit port-addresses
        HighPortAddress, // Art-Net 4, its port at a 15-bit port-address with Net and Sub-Net not 0
        ManyBindIndexes, // Art-Net 4 with six ports, one ArtPollReply per bind index
        RdmOffPort,      // a first port with RDM off (GoodOutputB) that still answers table requests
        ElsewhereAddress, // behind NAT: its ArtPollReply names an IP that is not the one it sends from
        TargetedMode,     // Art-Net 4 at port-address 7, honours an ArtPoll's targeted mode
        EightPorts,       // Art-Net 4 with eight ports, four per reply (bind indexes 1 and 2)
        TodNakFirst,      // answers its first table request with TodNak (its own discovery not done)
        OwnMaskBroadcast, // broadcasts its replies to the broadcast address of its own /24 mask
        NoAddressInReply, // its ArtPollReply names IP 0.0.0.0
        OtherSourcePort,  // Art-Net 4; sends every reply from a UDP port of its own, not the Art-Net port
        PaddedTable,      // Art-Net 4; sends each table block as long as a block of 200 UIDs, zeros
                          // behind its own UIDs (its fixed-size buffer, sent whole)
        PagedReplies,     // Art-Net 3 style (BindIndex 0 in every reply): answers each poll with two
                          // replies, first one that describes its input only, then one that
                          // describes its output (port-address 3)
        TotalPortCount,   // Art-Net 4 with eight ports, four per reply (bind indexes 1 and 2), yet
                          // NumPorts 8 in both replies: the node's total, not the reply's four
        // Nodes that find their fixtures like ArtNet4 with one port at port-address 0, and
        // do not take an ArtAddress (not in personalities(): discovery sees no difference).
        IgnoresAddress, // drops ArtAddress without an answer
        FixedAddress,   // answers ArtAddress with its ArtPollReply, its port-address unchanged
        // An early node with 8-bit port-addresses only (Status2 bit 3 clear): its byte 18
        // holds 3, which is no Net; it takes every request as for Net 0 and sends Net 0
        // (not in personalities(): it cannot take a port-address above 255).
        EightBitAddress,
        // An older node yet: its ArtPollReply ends after the MAC address, before Status2,
        // and its byte 18 holds 0x93, which is no Net; otherwise like EightBitAddress.
        EarlyShortReply,
        // Art-Net 4, one port at port-address 13, whose own search of its line after a
        // restart() takes several poll cycles: it answers polls at once, but its first
        // kLongSearchTables table answers are what whileSearching says (not in
        // personalities(): before its restart it is an ArtNet4 node).
        LongSearch,
        // Art-Net 3 with eight ports, four per reply, BindIndex 0 in both replies (port-addresses
        // 0x50-0x53 and 0x60-0x63): an ArtAddress, which cannot name a reply, programs the first
        // reply's ports, and is answered with both replies (not in personalities(): its later
        // ports cannot take a port-address).
        ArtNet3EightPorts
    };
    // What a node whose own search still runs answers a table request or a flush with.
    enum class SearchAnswer {
        EmptyTable, // a table of no UIDs
        NoTable,    // nothing
        TodNak      // a TodNak (no table available yet)
    };
    static constexpr int kLongSearchTables = 6;
    // How the node takes an ArtAddress.
    enum class AddressHabit { Takes, Ignores, Fixed };
    static QList<Personality> personalities();
    static const char *nameOf(Personality personality);
    // The ArtRdm requests a small-buffer node holds while its line is busy. A real node
    // kept 13 of a burst of 256 first probes.
    static constexpr int kSmallReceiveBuffer = 12;
    // The line time of one request at the small-buffer node (an RDM request with its
    // answer or its time-out).
    static constexpr int kSmallBufferLineMs = 3;

    struct Port
    {
        uint8_t bindIndex = 1;
        uint8_t net = 0;
        uint8_t subNet = 0;
        uint8_t swOut = 0;
        std::shared_ptr<SimRdmBus> bus;
        // Listed in the port's table of devices, never answering (a node's dead
        // entries).
        QList<qint64> silentUids;
        uint8_t index = 0; // the port's place in its ArtPollReply (0-3)
        // RDM switched off on the port (GoodOutputB bit 7): its line takes no ArtRdm, yet
        // it answers table requests with the table it had (a node's stale table).
        bool rdmOff = false;
        // The port no longer outputs (reconfigured as an input): its reply types it
        // input only, so the reply describes no output port.
        bool outputGone = false;
        // The node's physical switch setting: what a zero byte in an ArtAddress puts
        // back (addPort sets it to the port-address the port starts with).
        uint8_t switchNet = 0;
        uint8_t switchSubNet = 0;
        uint8_t switchOut = 0;
        uint8_t addressByte() const { return uint8_t((subNet << 4 | swOut) & 0xFF); }
        uint16_t portAddress() const { return uint16_t(net << 8 | subNet << 4 | swOut); }
    };
    struct Received
    {
        quint16 opCode = 0;
        QByteArray data;
        QString sender;
        QString destination;
    };

    SimArtNetNode(const QString &address, quint16 udpPort, QObject *parent = nullptr);
    ~SimArtNetNode() override;

    // Binds the node's unicast and broadcast sockets; false with errorString() set.
    bool start();
    QString errorString() const { return m_error; }
    QString address() const { return m_address; }
    quint16 udpPort() const { return m_udpPort; }

    // A port with an empty line of fixtures; returns the line. Its place in its poll
    // reply follows portsPerReply.
    SimRdmBus &addPort(uint8_t bindIndex, uint8_t net = 0, uint8_t subNet = 0, uint8_t swOut = 0);
    // The personality's habits and ports (no fixtures yet; give them to the last port).
    void become(Personality personality);
    Port &port(int index) { return m_ports[index]; }
    int portCount() const { return int(m_ports.size()); }

    void addFault(const SimArtNetFault &fault);
    void clearFaults();

    // Every datagram the node took in, in arrival order.
    QList<Received> received() const;
    int receivedCount(quint16 opCode) const;
    void clearReceived();

    // In process instead of on UDP: the node answers through `loop` (null: UDP again).
    void attachLoop(SimArtNetLoopSocket *loop) { m_loop = loop; }
    // One datagram from `sender` to `destination`, as the node's sockets take it in.
    void takeIn(const QByteArray &data, const QString &sender, const QString &destination);

    // Sends any bytes as one datagram from the node's address (malformed packets).
    bool sendRaw(const QByteArray &datagram, const QString &to);
    // `count` datagrams with the ArtTodData op-code and random bodies of random
    // length, fixed by the seed (garbled tables of devices).
    int sendGarbledTodData(const QString &to, int count, quint32 seed);

    // Node-side packets. pollReply(ports): one reply describing several ports of the
    // same Net and Sub-Net.
    QByteArray pollReply(const Port &port) const;
    QByteArray pollReply(const QList<Port> &ports) const;
    QList<QByteArray> todData(const Port &port) const;
    // An ArtTodData with TodNak for the port: its table is not available.
    QByteArray todNak(const Port &port) const;
    // What the node sends now for a table request or flush of the port: its table, or,
    // while its own search runs, what whileSearching says (one of searchingTables used).
    QList<QByteArray> tableAnswer(const Port &port);
    // The node restarts: its own search of its lines runs again, for searchAfterRestart
    // table answers.
    void restart()
    {
        searchingTables = searchAfterRestart;
        m_flushed = false;
    }
    // This node is another interface of `node` (a second network port, or a link-local
    // address beside its leased one): the same MAC address, name, habits and ports, the
    // same lines of fixtures behind them, answering from its own address.
    void becomeSecondInterfaceOf(const SimArtNetNode &node);
    // The node's table changed: it sends every port's table unasked, to the broadcast
    // address.
    void announceTables();
    static QByteArray artRdmReply(const Port &port, const QByteArray &rdmWire);

    // A UDP port nobody uses right now, for one test's transport and nodes.
    static quint16 freePort();

    QString longName = QStringLiteral("Sim Art-Net Node");
    quint16 oem = 0x2B0F;
    qint64 mac = 0x0002A1B2C3D4LL;
    QString broadcastAddress = QStringLiteral("127.255.255.255");
    bool broadcastReplies = false;
    // Where broadcast replies go (empty: broadcastAddress, where the node also listens).
    QString replyBroadcastAddress;
    int maxUidsPerTod = 200;
    bool tableLastBlockFirst = false; // a table of several blocks goes out last block first
    // The last block of a table of several blocks is as long as the whole table: behind
    // its own UIDs follow those left in the node's buffer from the block before (a real
    // node's habit).
    bool lastBlockCountsWholeTable = false;
    // Every block goes out as long as a full block of 200 UIDs: zeros follow its own
    // UIDs (a node that sends its fixed-size buffer whole).
    bool padTodBlocks = false;
    bool artNet3 = false;       // BindIndex 0 in poll replies and tables
    int portsPerReply = 1;      // ports one ArtPollReply describes (up to four)
    int statedNumPorts = 0;     // NumPorts in every ArtPollReply (0: the ports it describes)
    bool unaskedTables = false; // tables follow the poll replies; ArtTodRequest goes unanswered
    // The node searches its lines only when a flush tells it to: until it has had an
    // ArtTodControl flush it answers an ArtTodRequest with what beforeFlush says (nothing
    // or a TodNak); it answers the flush with its table, and every request after it. A
    // restart() makes it wait for a flush again.
    bool tablesOnlyAfterFlush = false;
    SearchAnswer beforeFlush = SearchAnswer::NoTable;
    int receiveBuffer = 0;      // ArtRdm requests held while the line is busy (0: no limit)
    int lineMs = 0;             // line time of one ArtRdm request when receiveBuffer is set
    int pollReplySize = 239;    // bytes of an ArtPollReply (207: it ends after the MAC address)
    int pollReplySpacingMs = 0; // between the ArtPollReplies of one ArtPoll
    QString reportedAddress;    // the IP its ArtPollReply names (empty: its own)
    // Status2 bit 3 set: 15-bit port-addresses. Clear: the node has 8-bit port-addresses,
    // takes Net as 0 whatever a request says and sends Net 0 in its tables and answers.
    bool fifteenBitPortAddress = true;
    int todNaks = 0;            // table requests still to be answered with TodNak
    int searchingTables = 0;    // table answers still given as whileSearching (its own search runs)
    int searchAfterRestart = 0; // searchingTables after a restart()
    SearchAnswer whileSearching = SearchAnswer::EmptyTable;
    // An ArtPoll with Flags bit 5 (targeted mode) is answered only when a port lies
    // within its TargetPortAddressBottom..Top (bytes 16-17 and 14-15, high byte first),
    // each read as 0 when the ArtPoll ends before it, as an Art-Net 4 node does.
    bool honoursTargetedMode = false;
    AddressHabit addressHabit = AddressHabit::Takes;
    // An ArtAddress with BindIndex 0 programs only the ports of the node's first reply.
    bool addressesFirstReplyOnly = false;
    // An ArtRdm goes to the line of every port, whatever its Net and Address say, the
    // addressed ports last; each line's answer carries its own port's Net and Address.
    bool rdmToEveryPort = false;
    // Replies go out from a socket bound to another UDP port (set before start()); they
    // still go to the Art-Net port.
    bool repliesFromOtherPort = false;
    // An ArtRdm to a UID the addressed port does not list in its table (not a broadcast)
    // reaches no line and gets no RDM answer: the node sends that port's table of devices
    // back instead, once per such request, as olad does (SeveralPorts, the personality
    // that imitates it, has it).
    bool tableForUnlistedUid = false;
    // ArtRdm requests dropped because the receive buffer was full.
    int dropped() const { return m_dropped; }

    // The node is the network side of fixture `uid` on one of its lines (a fixture that is
    // its own node): the fixture reports the node's MAC and the node's address as its
    // static and current address, with `prefixLength`. Once the fixture uses another
    // address (a configuration applied), the node answers there: on UDP it binds that
    // address, and an address it cannot bind leaves it silent. The answer to the request
    // that moved it is lost when answerLostOnMove is set (its network went down before
    // the answer went out), else it goes out from the old address first.
    void becomeFixtureNode(qint64 uid, int prefixLength);
    bool answerLostOnMove = true;
    // Addresses the node has moved to, in order.
    QStringList movedTo() const { return m_movedTo; }

signals:
    void datagramReceived(quint16 opCode);

private:
    void readPending(QUdpSocket *socket);
    void handle(const QByteArray &data, const QString &sender);
    void handleRdm(const QByteArray &data, const QString &sender);
    void reply(QByteArray datagram, const QString &to, uint16_t pid = 0, int delayMs = 0);
    void sendTod(const Port &port, const QString &to);
    QList<int> matchingPorts(uint8_t net, uint8_t address) const;
    void serveLine();
    // The address the fixture this node belongs to uses (empty: none, or no such fixture).
    QString fixtureAddress() const;
    void moveTo(const QString &address);

    QString m_address;
    quint16 m_udpPort;
    QString m_error;
    QUdpSocket *m_unicast = nullptr;
    QUdpSocket *m_broadcast = nullptr;
    QUdpSocket *m_otherPort = nullptr; // repliesFromOtherPort
    QUdpSocket *replySocket() const { return m_otherPort ? m_otherPort : m_unicast; }
    SimArtNetLoopSocket *m_loop = nullptr;
    QList<Port> m_ports;
    QList<SimArtNetFault> m_faults;
    mutable std::mutex m_receivedMutex;
    QList<Received> m_received;
    // The line keeps the node's own clock: a request in service ends lineMs after it
    // started, however late this thread gets to it, so that a loaded test machine does
    // not make the node slower than the device it imitates.
    QList<QPair<QByteArray, QString>> m_rdmQueue; // waiting for the line
    QList<QPair<QByteArray, QString>> m_inService; // empty or the one on the line
    qint64 m_serviceEndsMs = 0;
    QElapsedTimer m_lineClock;
    QTimer m_lineTimer{this}; // a child, so that it moves with the node to its thread
    int m_dropped = 0;
    bool m_flushed = false; // an ArtTodControl flush came (tablesOnlyAfterFlush)
    QByteArray m_lastRdmReply; // the last ArtRdm reply sent (Replay)
    qint64 m_fixtureNodeUid = 0;  // becomeFixtureNode; 0: none
    QStringList m_movedTo;
};
