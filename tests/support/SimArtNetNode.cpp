/*
 * Plays an Art-Net gateway with simulated RDM lines behind its ports, either on real UDP sockets
 * or in process through a loop socket. Both ways in meet in takeIn, which records the datagram,
 * has handle answer it by op code and then signals it. RDM requests reach the port's bus through
 * handleRdm, at once or after waiting in the queue that serveLine works off. The answers leave
 * through reply, the one place where the injected faults act. Habit flags, preset in groups by
 * become, decide how the node departs from plain behaviour.
 */
#include "SimArtNetNode.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstring>

#include "SimArtNetLoopSocket.h"
#include "SimFixtureModels.h"
#include "rdm/records/RDM_Pid.h"

namespace SimArtNetNodeDetail {
// Builds the common start of a datagram, the rest zero; size must be at least 12. Eight bytes are
// copied so that the terminating zero of the ID goes along, and the op code is little-endian:
// 0x2100 becomes 00 21. Byte 11 is the protocol version, 14.
QByteArray header(quint16 opCode, int size)
{
    QByteArray p(size, '\0');
    std::memcpy(p.data(), "Art-Net", 8);
    p[8] = char(opCode & 0xFF);
    p[9] = char(opCode >> 8);
    p[11] = 14;
    return p;
}

// Reading past the end gives 0, so the handlers can look at optional fields of a short datagram
// without checking its size first.
uint8_t at(const QByteArray &data, int i)
{
    return (i >= 0 && i < data.size()) ? uint8_t(data[i]) : 0;
}

// Missing or unreadable parts become 0. The caller makes sure that four bytes exist from the
// offset on.
void putIp(QByteArray &p, int offset, const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i)
        p[offset + i] = char(parts.value(i).toInt());
}
} // namespace SimArtNetNodeDetail

SimArtNetNode::SimArtNetNode(const QString &address, quint16 udpPort, QObject *parent)
    : QObject(parent), m_address(address), m_udpPort(udpPort)
{
    m_lineClock.start();
    m_lineTimer.setSingleShot(true);
    m_lineTimer.setTimerType(Qt::PreciseTimer);
    // The timer only wakes serveLine; how much line time has passed is read from m_lineClock, so a
    // late wake-up does no harm to the schedule.
    connect(&m_lineTimer, &QTimer::timeout, this, &SimArtNetNode::serveLine);
}

SimArtNetNode::~SimArtNetNode() = default;

// The probe socket closes on return, which frees the port for start() but does not reserve it. 0
// means that no port could be bound.
quint16 SimArtNetNode::freePort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::AnyIPv4, 0))
        return 0;
    return probe.localPort();
}

bool SimArtNetNode::start()
{
    // The unicast and broadcast sockets use the same port number, as do other nodes on the
    // machine, so the binds ask for sharing.
    const auto mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
    m_unicast = new QUdpSocket(this);
    if (!m_unicast->bind(QHostAddress(m_address), m_udpPort, mode)) {
        m_error = m_unicast->errorString();
        return false;
    }
    connect(m_unicast, &QUdpSocket::readyRead, this, [this] { readPending(m_unicast); });
    // Broadcasts reach only sockets bound to the broadcast (or any) address.
    m_broadcast = new QUdpSocket(this);
    if (!m_broadcast->bind(QHostAddress(broadcastAddress), m_udpPort, mode)) {
        m_error = m_broadcast->errorString();
        return false;
    }
    connect(m_broadcast, &QUdpSocket::readyRead, this, [this] { readPending(m_broadcast); });
    if (repliesFromOtherPort) {
        m_otherPort = new QUdpSocket(this);
        // Port 0 lets the system choose a port. The socket is for sending only, so its readyRead
        // is not connected.
        if (!m_otherPort->bind(QHostAddress(m_address), 0)) {
            m_error = m_otherPort->errorString();
            return false;
        }
    }
    return true;
}

SimRdmBus &SimArtNetNode::addPort(uint8_t bindIndex, uint8_t net, uint8_t subNet, uint8_t swOut)
{
    // The port's place within its poll reply: with four ports per reply the sixth port gets 5 % 4
    // = 1. portsPerReply therefore has to be set before the ports are added.
    const uint8_t index = uint8_t(m_ports.size() % qBound(1, portsPerReply, 4));
    m_ports.append(Port{bindIndex, net, subNet, swOut, std::make_shared<SimRdmBus>(), {}, index});
    // Remembers the address given here as the switch setting, to which an ArtAddress field of zero
    // returns the port.
    m_ports.last().switchNet = net;
    m_ports.last().switchSubNet = subNet;
    m_ports.last().switchOut = swOut;
    // The bus is held by a shared pointer, so the reference stays good when m_ports grows and
    // moves its entries.
    return *m_ports.last().bus;
}

// Not the whole set: IgnoresAddress, FixedAddress, EightBitAddress, EarlyShortReply, LongSearch
// and ArtNet3EightPorts are left out and have to be asked for by name.
QList<SimArtNetNode::Personality> SimArtNetNode::personalities()
{
    return {Personality::ArtNet4, Personality::ArtNet3, Personality::SeveralPorts, Personality::UnaskedTable,
            Personality::SmallBuffer, Personality::ShortReply, Personality::HighPortAddress,
            Personality::ManyBindIndexes, Personality::RdmOffPort, Personality::ElsewhereAddress,
            Personality::TargetedMode, Personality::EightPorts, Personality::TodNakFirst,
            Personality::OwnMaskBroadcast, Personality::NoAddressInReply, Personality::OtherSourcePort,
            Personality::PaddedTable, Personality::PagedReplies, Personality::TotalPortCount};
}

const char *SimArtNetNode::nameOf(Personality personality)
{
    switch (personality) {
    case Personality::ArtNet4:
        return "Art-Net 4, bind indexes 1-2";
    case Personality::ArtNet3:
        return "Art-Net 3, BindIndex 0, Port 1";
    case Personality::SeveralPorts:
        return "Art-Net 3, four ports in one reply";
    case Personality::UnaskedTable:
        return "table sent unasked";
    case Personality::SmallBuffer:
        return "small receive buffer";
    case Personality::ShortReply:
        return "poll reply of 207 bytes";
    case Personality::HighPortAddress:
        return "Net 18, Sub-Net 5";
    case Personality::ManyBindIndexes:
        return "Art-Net 4, bind indexes 1-6";
    case Personality::RdmOffPort:
        return "a port with RDM off";
    case Personality::ElsewhereAddress:
        return "poll reply naming another IP";
    case Personality::TargetedMode:
        return "Art-Net 4, targeted mode honoured";
    case Personality::IgnoresAddress:
        return "ArtAddress ignored";
    case Personality::FixedAddress:
        return "port-address set by switches";
    case Personality::EightPorts:
        return "eight ports, four per reply";
    case Personality::TodNakFirst:
        return "TodNak before its table";
    case Personality::OwnMaskBroadcast:
        return "replies to its own mask's broadcast address";
    case Personality::NoAddressInReply:
        return "poll reply naming 0.0.0.0";
    case Personality::OtherSourcePort:
        return "replies from another UDP port";
    case Personality::PaddedTable:
        return "table blocks padded to 200 UIDs";
    case Personality::PagedReplies:
        return "input and output in replies of their own";
    case Personality::TotalPortCount:
        return "eight ports, NumPorts 8 in each reply of four";
    case Personality::EightBitAddress:
        return "8-bit port-addresses only";
    case Personality::EarlyShortReply:
        return "poll reply ending before Status2, byte 18 not a Net";
    case Personality::LongSearch:
        return "long own search after a restart";
    case Personality::ArtNet3EightPorts:
        return "Art-Net 3, eight ports, BindIndex 0 in both replies";
    }
    return "";
}

// Presets the flags and ports for one habit. Only the ports are cleared first, so flags from an
// earlier call stay set; give each node one personality. Flags that addPort reads, such as
// portsPerReply, are set before the ports are added.
void SimArtNetNode::become(Personality personality)
{
    m_ports.clear();
    switch (personality) {
    case Personality::ArtNet4:
        addPort(1, 0, 0, 0);
        addPort(2, 0, 0, 1);
        break;
    case Personality::ArtNet3:
        artNet3 = true;
        addPort(0, 0, 0, 1);
        break;
    case Personality::SeveralPorts:
        artNet3 = true;
        portsPerReply = 4;
        tableForUnlistedUid = true;
        for (uint8_t universe = 1; universe <= 4; ++universe)
            addPort(0, 0, 0, universe);
        break;
    case Personality::UnaskedTable:
        unaskedTables = true;
        addPort(1, 0, 0, 2);
        break;
    case Personality::SmallBuffer:
        artNet3 = true;
        receiveBuffer = kSmallReceiveBuffer;
        lineMs = kSmallBufferLineMs;
        addPort(0, 0, 0, 1);
        break;
    case Personality::ShortReply:
        artNet3 = true;
        pollReplySize = 207;
        fifteenBitPortAddress = false; // older than Status2, so older than Net
        addPort(0, 0, 0, 3);
        break;
    case Personality::HighPortAddress:
        // In Art-Net's layout of Net, Sub-Net and universe this is port-address 0x1259, so a
        // controller that drops the Net would address 0x59 instead.
        addPort(1, 18, 5, 9);
        break;
    case Personality::ManyBindIndexes:
        for (uint8_t bind = 1; bind <= 6; ++bind)
            addPort(bind, 0, 1, uint8_t(bind - 1));
        break;
    case Personality::RdmOffPort:
        addPort(1, 0, 0, 4);
        m_ports.last().rdmOff = true;
        addPort(2, 0, 0, 5);
        break;
    case Personality::ElsewhereAddress:
        reportedAddress = QStringLiteral("192.168.77.10");
        addPort(1, 0, 0, 6);
        break;
    case Personality::TargetedMode:
        honoursTargetedMode = true;
        addPort(1, 0, 0, 7);
        break;
    case Personality::IgnoresAddress:
        addressHabit = AddressHabit::Ignores;
        addPort(1, 0, 0, 0);
        break;
    case Personality::FixedAddress:
        addressHabit = AddressHabit::Fixed;
        addPort(1, 0, 0, 0);
        break;
    case Personality::EightPorts:
        portsPerReply = 4;
        // Ports 0 to 3 get bind index 1 and ports 4 to 7 get 2, matching the groups of four that
        // handle puts into one reply.
        for (uint8_t i = 0; i < 8; ++i)
            addPort(uint8_t(1 + i / 4), 0, 3, i);
        break;
    case Personality::TotalPortCount:
        portsPerReply = 4;
        // Each reply still describes four ports; only the stated number covers the whole node.
        statedNumPorts = 8;
        for (uint8_t i = 0; i < 8; ++i)
            addPort(uint8_t(1 + i / 4), 0, 4, i);
        break;
    case Personality::TodNakFirst:
        todNaks = 1;
        addPort(1, 0, 0, 8);
        break;
    case Personality::OwnMaskBroadcast:
        broadcastReplies = true;
        replyBroadcastAddress = QStringLiteral("127.0.0.255");
        addPort(1, 0, 0, 9);
        break;
    case Personality::NoAddressInReply:
        reportedAddress = QStringLiteral("0.0.0.0");
        addPort(1, 0, 0, 10);
        break;
    case Personality::OtherSourcePort:
        repliesFromOtherPort = true;
        addPort(1, 0, 0, 11);
        break;
    case Personality::PaddedTable:
        padTodBlocks = true;
        addPort(1, 0, 0, 12);
        break;
    case Personality::PagedReplies:
        artNet3 = true;
        addPort(0, 0, 0, 7);
        // Applies to the port just added, so the first reply describes an input alone and the
        // second one a port with its output.
        m_ports.last().outputGone = true;
        addPort(0, 0, 0, 3);
        break;
    case Personality::EightBitAddress:
        artNet3 = true;
        fifteenBitPortAddress = false;
        // The Net of 3 shows up in the poll reply, but matchingPorts ignores it because the node
        // has no 15-bit addresses.
        addPort(0, 3, 2, 5);
        break;
    case Personality::EarlyShortReply:
        artNet3 = true;
        fifteenBitPortAddress = false;
        pollReplySize = 207;
        // 0x93 has bit 7 set and so lies outside the seven bits of a Net. The reply ends before
        // Status2, which leaves a reader no flag to tell it so.
        addPort(0, 0x93, 2, 5);
        break;
    case Personality::LongSearch:
        searchAfterRestart = kLongSearchTables;
        addPort(1, 0, 0, 13);
        break;
    case Personality::ArtNet3EightPorts:
        artNet3 = true;
        portsPerReply = 4;
        addressesFirstReplyOnly = true;
        // Both replies carry BindIndex 0 and universes 0 to 3; the Sub-Net, 5 in the first and 6
        // in the second, tells them apart.
        for (uint8_t i = 0; i < 8; ++i)
            addPort(0, 0, uint8_t(5 + i / 4), uint8_t(i % 4));
        break;
    }
}

// Copies the identity and the reply format, not the faults or the other habits. The port entries
// are copies too, so an ArtAddress sent to one interface leaves the addresses of the other
// unchanged.
void SimArtNetNode::becomeSecondInterfaceOf(const SimArtNetNode &node)
{
    mac = node.mac;
    longName = node.longName;
    oem = node.oem;
    artNet3 = node.artNet3;
    portsPerReply = node.portsPerReply;
    pollReplySize = node.pollReplySize;
    fifteenBitPortAddress = node.fifteenBitPortAddress;
    m_ports = node.m_ports; // the lines are shared: the same fixtures behind both
}

void SimArtNetNode::addFault(const SimArtNetFault &fault)
{
    m_faults.append(fault);
}

void SimArtNetNode::clearFaults()
{
    m_faults.clear();
}

// Returns a copy taken under the lock, so a test can read it from its own thread while datagrams
// keep arriving.
QList<SimArtNetNode::Received> SimArtNetNode::received() const
{
    std::lock_guard lock(m_receivedMutex);
    return m_received;
}

int SimArtNetNode::receivedCount(quint16 opCode) const
{
    std::lock_guard lock(m_receivedMutex);
    int n = 0;
    for (const Received &r : m_received)
        n += r.opCode == opCode ? 1 : 0;
    return n;
}

void SimArtNetNode::clearReceived()
{
    std::lock_guard lock(m_receivedMutex);
    m_received.clear();
}

// Sends as is, past the faults in reply. Without a loop it needs a bound unicast socket and
// reports success only when the whole datagram was written.
bool SimArtNetNode::sendRaw(const QByteArray &datagram, const QString &to)
{
    if (m_loop) {
        m_loop->deliver(datagram, m_address, to);
        return true;
    }
    return m_unicast && m_unicast->writeDatagram(datagram, QHostAddress(to), m_udpPort) == datagram.size();
}

// The same seed gives the same datagrams, so a failure can be repeated. Each has a valid 12-byte
// start, which takes it past a check of ID and op code, then 0 to 1399 random bytes. The result is
// the number that could be sent.
int SimArtNetNode::sendGarbledTodData(const QString &to, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        QByteArray body(random.bounded(0, 1400), Qt::Uninitialized);
        for (char &c : body)
            c = char(random.bounded(256));
        QByteArray datagram = SimArtNetNodeDetail::header(0x8100, 12) + body;
        sent += sendRaw(datagram, to) ? 1 : 0;
    }
    return sent;
}

void SimArtNetNode::readPending(QUdpSocket *socket)
{
    // Works on the socket passed in, since an answer given in this loop can make moveTo replace
    // m_unicast.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket->receiveDatagram();
        if (!d.isValid())
            break;
        // Going through the IPv4 number gives the plain dotted form, which the comparison with
        // m_address needs.
        const QString sender = QHostAddress(d.senderAddress().toIPv4Address()).toString();
        if (sender == m_address)
            continue; // our own broadcasts
        takeIn(d.data(), sender, d.destinationAddress().toString());
    }
}

// Records first, answers second and signals last, so a listener finds the datagram in received()
// and the undelayed answers already sent. The lock is released before handle, as a listener
// calling received() would otherwise block on it.
void SimArtNetNode::takeIn(const QByteArray &data, const QString &sender, const QString &destination)
{
    const quint16 op = quint16(SimArtNetNodeDetail::at(data, 8) | SimArtNetNodeDetail::at(data, 9) << 8);
    {
        std::lock_guard lock(m_receivedMutex);
        m_received.append(Received{op, data, sender, destination});
    }
    handle(data, sender);
    emit datagramReceived(op);
}

// Several ports can share an address, and each of them then answers. A node without 15-bit
// addresses compares the Sub-Net and universe byte alone, whatever Net was asked for.
QList<int> SimArtNetNode::matchingPorts(uint8_t net, uint8_t address) const
{
    QList<int> found;
    for (int i = 0; i < m_ports.size(); ++i) {
        if ((!fifteenBitPortAddress || m_ports[i].net == net) && m_ports[i].addressByte() == address)
            found.append(i);
    }
    return found;
}

void SimArtNetNode::handle(const QByteArray &data, const QString &sender)
{
    using SimArtNetNodeDetail::at;
    if (data.size() < 12 || !data.startsWith(QByteArray("Art-Net\0", 8)))
        return;
    const quint16 op = quint16(at(data, 8) | at(data, 9) << 8);
    switch (op) {
    case 0x2000: { // ArtPoll
        // Bytes 14 to 17 hold the top and bottom of the range, high byte first. One port inside it
        // is enough for the node to send all its replies; with none inside, it stays silent.
        if (honoursTargetedMode && (at(data, 12) & 0x20) != 0) {
            const int top = at(data, 14) << 8 | at(data, 15);
            const int bottom = at(data, 16) << 8 | at(data, 17);
            const bool targeted = std::any_of(m_ports.cbegin(), m_ports.cend(), [&](const Port &p) {
                return p.portAddress() >= bottom && p.portAddress() <= top;
            });
            if (!targeted)
                break;
        }
        const int perReply = qBound(1, portsPerReply, 4);
        // One reply for each group of ports, spaced in time: eight ports at four per reply give a
        // first reply at once and a second after pollReplySpacingMs.
        for (int first = 0; first < m_ports.size(); first += perReply)
            reply(pollReply(m_ports.mid(first, perReply)), sender, 0, first / perReply * pollReplySpacingMs);
        if (unaskedTables) {
            for (const Port &p : std::as_const(m_ports))
                sendTod(p, sender);
        }
        break;
    }
    case 0x8000: { // ArtTodRequest
        // A node that sends its tables along with the poll reply does not answer requests for
        // them.
        if (data.size() < 24 || unaskedTables)
            return;
        const bool waitsForFlush = tablesOnlyAfterFlush && !m_flushed;
        if (waitsForFlush && beforeFlush == SearchAnswer::NoTable)
            return;
        // The stated count is held to the addresses really present: a count of 32 in a 26-byte
        // datagram leaves 2.
        const int count = qMin(int(at(data, 23)), int(data.size()) - 24);
        for (int i = 0; i < count; ++i) {
            for (int index : matchingPorts(at(data, 21), at(data, 24 + i))) {
                // Until a flush has come, the port answers with a TodNak or with the table of a
                // temporary port on an empty bus. An empty table is a single block, so the first
                // one is all of it.
                if (waitsForFlush) {
                    if (beforeFlush == SearchAnswer::TodNak)
                        reply(todNak(m_ports[index]), sender);
                    else
                        reply(todData(Port{m_ports[index].bindIndex, m_ports[index].net, m_ports[index].subNet,
                                           m_ports[index].swOut, std::make_shared<SimRdmBus>(), {},
                                           m_ports[index].index})
                                  .first(),
                              sender);
                    continue;
                }
                // The counter belongs to the node, not to a port: with 1 and two ports asked, the
                // first refuses and the second sends its table.
                if (todNaks > 0) {
                    --todNaks;
                    reply(todNak(m_ports[index]), sender);
                    continue;
                }
                for (const QByteArray &block : tableAnswer(m_ports[index]))
                    reply(block, sender);
            }
        }
        break;
    }
    case 0x8200: // ArtTodControl
        if (data.size() < 24 || at(data, 22) != 0x01)
            return;
        // Set by any flush command, even when it names none of this node's ports. The fixtures are
        // not searched again; the table is sent straight away.
        m_flushed = true;
        for (int index : matchingPorts(at(data, 21), at(data, 23)))
            for (const QByteArray &block : tableAnswer(m_ports[index]))
                reply(block, sender);
        break;
    case 0x6000: { // ArtAddress
        if (data.size() < 107 || addressHabit == AddressHabit::Ignores)
            return;
        bool bound = false;
        // With addressesFirstReplyOnly, bind index 0 programs just the ports of the first reply.
        // The later ones share that index but keep their address.
        const int programmed = addressesFirstReplyOnly && at(data, 13) == 0 ? qBound(1, portsPerReply, 4)
                                                                            : int(m_ports.size());
        for (int i = 0; i < qMin(programmed, int(m_ports.size())); ++i) {
            Port &p = m_ports[i];
            if (p.bindIndex != at(data, 13))
                continue;
            // Set before the switch check, so a node with a fixed address still answers, showing
            // its unchanged address.
            bound = true;
            if (addressHabit == AddressHabit::Fixed)
                continue; // its switches set the port-address
            // Bit 7 programs the field, zero puts the switch setting back, anything
            // else (0x7F) leaves it.
            const auto take = [](uint8_t field, uint8_t &value, uint8_t switches, uint8_t mask) {
                // With the mask 0x0F, 0x85 sets 5 and 0x80 sets 0, which a plain zero could not
                // express.
                if (field & 0x80)
                    value = field & mask;
                else if (field == 0)
                    value = switches;
            };
            take(at(data, 12), p.net, p.switchNet, 0x7F);
            take(at(data, 104), p.subNet, p.switchSubNet, 0x0F);
            // Bytes 100 to 103 belong to the four ports of a reply, so the place within the reply
            // picks the byte.
            take(at(data, 100 + p.index), p.swOut, p.switchOut, 0x0F);
        }
        // The answer is the node's ArtPollReply for the bind index, as it answers an
        // ArtPoll: every port the reply describes, each at its own place.
        const int perReply = qBound(1, portsPerReply, 4);
        for (int first = 0; bound && first < m_ports.size(); first += perReply) {
            const QList<Port> group = m_ports.mid(first, perReply);
            if (group.first().bindIndex == at(data, 13))
                reply(pollReply(group), sender);
        }
        break;
    }
    case 0x8300:
        // Without a limited buffer the request is answered inside this call, with no line time.
        if (receiveBuffer <= 0) {
            handleRdm(data, sender);
            break;
        }
        serveLine(); // what the line finished by now has left the buffer
        // Only waiting requests count. The one on the line has left the queue, so a buffer of 2
        // holds three requests in all before one is dropped without an answer.
        if (m_rdmQueue.size() >= receiveBuffer) {
            ++m_dropped;
            break;
        }
        m_rdmQueue.append({data, sender});
        // Puts the request on the line at once if the line is idle.
        serveLine();
        break;
    default:
        break;
    }
}

void SimArtNetNode::handleRdm(const QByteArray &data, const QString &sender)
{
    using SimArtNetNodeDetail::at;
    // 24 bytes of ArtRdm header and the shortest RDM message without its start code: 23 header
    // bytes and the two-byte checksum.
    if (data.size() < 24 + 25)
        return;
    // ArtRdm carries the message without its start code, while the bus expects it. Offsets into
    // data are therefore one lower than in the frame: the PID at 21 in the frame is at 24 + 20
    // here.
    const QByteArray frame = QByteArray(1, char(0xCC)) + data.mid(24);
    const uint16_t pid = uint16_t(at(data, 24 + 20) << 8 | at(data, 24 + 21));
    qint64 destination = 0;
    for (int i = 0; i < 6; ++i)
        destination = destination << 8 | at(data, 24 + 2 + i);
    // A broadcast to every device, or to every device of one manufacturer.
    const bool broadcast = (destination & 0xFFFFFFFFLL) == 0xFFFFFFFFLL;
    QList<int> lines = matchingPorts(at(data, 21), at(data, 23));
    if (rdmToEveryPort) {
        // Walking down while prepending keeps the added ports in ascending order ahead of the
        // addressed one: with four ports and port 2 addressed, the order is 0, 1, 3, 2.
        for (int i = int(m_ports.size()) - 1; i >= 0; --i)
            if (!lines.contains(i))
                lines.prepend(i);
    }
    for (int index : std::as_const(lines)) {
        // A copy, because the Net may be cleared below for the reply; the bus behind it is still
        // the shared one.
        Port p = m_ports[index];
        if (p.rdmOff)
            continue;
        if (!fifteenBitPortAddress)
            p.net = 0;
        // A UID that is not on the line is answered with the port's table instead of being passed
        // on. Silent UIDs are exempt, since they stand in that table although no responder may
        // exist for them. Broadcasts go to the line as usual.
        if (tableForUnlistedUid && !broadcast && !p.silentUids.contains(destination)) {
            bool listed = false;
            {
                std::lock_guard<std::recursive_mutex> lock(p.bus->mutex());
                listed = p.bus->find(destination) != nullptr;
            }
            if (!listed) {
                sendTod(p, sender);
                continue;
            }
        }
        const SimRdmBus::Answer answer = p.bus->handle(frame);
        // Asked after the bus has handled the request, because that request may have been the one
        // that changed the fixture's address.
        const QString fixtureNow = fixtureAddress();
        const bool moves = !fixtureNow.isEmpty() && fixtureNow != m_address;
        if (!answer.silent() && !answer.wire.isEmpty() && !(moves && answerLostOnMove)) {
            // A gateway hands on the whole line answer, start code removed.
            reply(artRdmReply(p, answer.wire.mid(1)), sender, pid, answer.delayMs);
        }
        // The move comes after the answer, so an undelayed answer still leaves from the old
        // address. The remaining ports are not served.
        if (moves) {
            moveTo(fixtureNow);
            return;
        }
    }
}

// Makes the fixture with this UID and the node one device: same MAC and same address. From then on
// handleRdm follows the address of the fixture. The first port that has the UID is used; if none
// has it, nothing changes.
void SimArtNetNode::becomeFixtureNode(qint64 uid, int prefixLength)
{
    for (const Port &port : std::as_const(m_ports)) {
        std::lock_guard<std::recursive_mutex> lock(port.bus->mutex());
        SimRdmResponder *fixture = port.bus->find(uid);
        if (!fixture)
            continue;
        QByteArray address(5, '\0');
        SimArtNetNodeDetail::putIp(address, 0, m_address);
        address[4] = char(prefixLength);
        SimFixtureModels::setMac(*fixture, mac);
        SimFixtureModels::setCurrentAddress(*fixture, address);
        fixture->device(0).values.insert(RDM_Pid::IPV4_STATIC_ADDRESS, address);
        m_fixtureNodeUid = uid;
        return;
    }
}

// Empty when the node follows no fixture, the fixture is not found or its address is too short;
// handleRdm takes that as no move.
QString SimArtNetNode::fixtureAddress() const
{
    if (m_fixtureNodeUid == 0)
        return {};
    for (const Port &port : m_ports) {
        std::lock_guard<std::recursive_mutex> lock(port.bus->mutex());
        if (SimRdmResponder *fixture = port.bus->find(m_fixtureNodeUid)) {
            const QByteArray current = SimFixtureModels::currentAddress(*fixture);
            if (current.size() < 4)
                return {};
            return QHostAddress(quint32(uint8_t(current[0])) << 24 | quint32(uint8_t(current[1])) << 16
                                | quint32(uint8_t(current[2])) << 8 | uint8_t(current[3]))
                .toString();
        }
    }
    return {};
}

void SimArtNetNode::moveTo(const QString &address)
{
    m_address = address;
    m_movedTo.append(address);
    if (!m_unicast)
        return; // in process: the loop finds the node by its address
    // The old socket may be the one whose datagram moved the node: it goes once its
    // read is over.
    m_unicast->disconnect(this);
    m_unicast->close();
    m_unicast->deleteLater();
    m_unicast = new QUdpSocket(this);
    if (!m_unicast->bind(QHostAddress(m_address), m_udpPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        // Not an address of this machine: the node is gone from the network here.
        m_error = m_unicast->errorString();
        // This socket is new and not connected to anything, so it can be deleted directly, unlike
        // the old one above.
        delete m_unicast;
        m_unicast = nullptr;
        // With the broadcast socket closed too, the node no longer hears polls.
        if (m_broadcast)
            m_broadcast->close();
        return;
    }
    connect(m_unicast, &QUdpSocket::readyRead, this, [this] { readPending(m_unicast); });
}

// Models a line that carries one request at a time: m_inService holds at most one entry, and it is
// handled when its line time ends. With 20 ms per request and two queued at 0, a wake-up at 45
// finishes the first as of 20 and the second as of 40.
void SimArtNetNode::serveLine()
{
    const qint64 now = m_lineClock.elapsed();
    // Finish every request whose line time has passed; the next one started when the
    // previous one ended, not when this thread woke up.
    while (!m_inService.isEmpty() && m_serviceEndsMs <= now) {
        const QPair<QByteArray, QString> done = m_inService.takeFirst();
        handleRdm(done.first, done.second);
        if (!m_rdmQueue.isEmpty()) {
            m_inService.append(m_rdmQueue.takeFirst());
            m_serviceEndsMs += qMax(0, lineMs);
        }
    }
    // An idle line starts from the present, since no previous end exists to count from.
    if (m_inService.isEmpty() && !m_rdmQueue.isEmpty()) {
        m_inService.append(m_rdmQueue.takeFirst());
        m_serviceEndsMs = now + qMax(0, lineMs);
    }
    // Restarts the timer for the current request. A time already past gives 0, which fires on the
    // next turn of the event loop.
    if (!m_inService.isEmpty())
        m_lineTimer.start(int(qMax<qint64>(0, m_serviceEndsMs - now)));
}

// Sends the real table even while tableAnswer would still hold it back for a search.
void SimArtNetNode::sendTod(const Port &port, const QString &to)
{
    for (const QByteArray &block : todData(port))
        reply(block, to);
}

void SimArtNetNode::announceTables()
{
    for (const Port &p : std::as_const(m_ports))
        sendTod(p, broadcastAddress);
}

// Applies the faults in the order they were added, each one working on what the earlier ones left
// of the datagram, then sends the result. Parts of the answer that go out first are collected in
// before and replayed.
void SimArtNetNode::reply(QByteArray datagram, const QString &to, uint16_t pid, int delayMs)
{
    using SimArtNetNodeDetail::at;
    const quint16 op = quint16(at(datagram, 8) | at(datagram, 9) << 8);
    const QString replyBroadcast = replyBroadcastAddress.isEmpty() ? broadcastAddress : replyBroadcastAddress;
    // RDM answers go to the asker even when the other replies are broadcast.
    const QString destination = broadcastReplies && op != 0x8300 ? replyBroadcast : to;
    int copies = 1;
    QList<QByteArray> before;
    QByteArray replayed;
    for (SimArtNetFault &f : m_faults) {
        // An op code or PID of 0 in the fault matches any, and the PID is compared for RDM answers
        // alone. A count of 0 is used up, while a negative one is not counted down and lasts.
        if (f.count == 0 || (f.opCode != 0 && f.opCode != op) || (op == 0x8300 && f.pid != 0 && f.pid != pid))
            continue;
        // Matching replies pass untouched until skip runs out: with skip 2 and count 1 only the
        // third is hit.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        if (f.count > 0)
            --f.count;
        switch (f.kind) {
        case SimArtNetFault::Drop:
            return;
        case SimArtNetFault::Delay:
            delayMs += f.param;
            break;
        case SimArtNetFault::Duplicate:
            copies = 2;
            break;
        case SimArtNetFault::ForeignReply:
            if (op == 0x8300 && datagram.size() >= 24 + 24) {
                // The same answer as if another fixture had sent it.
                QByteArray wire = QByteArray(1, char(0xCC)) + datagram.mid(24);
                // With the start code back in front, the source UID is at bytes 9 to 14. The old
                // checksum is cut off and summed anew, so the forged answer differs by its sender
                // and not by a checksum error. It goes out ahead of the real one.
                const QByteArray uid = SimRdm::uidBytes(f.foreignUid);
                wire.replace(9, 6, uid);
                wire.chop(2);
                uint16_t sum = 0;
                for (char c : std::as_const(wire))
                    sum = uint16_t(sum + uint8_t(c));
                wire += SimRdm::be16(sum);
                before.append(datagram.left(24) + wire.mid(1));
            }
            break;
        case SimArtNetFault::Truncate:
            datagram.truncate(qMax(0, f.param));
            break;
        case SimArtNetFault::Status:
            if (op == 0x8300 && datagram.size() >= 28) {
                datagram[24] = datagram[25] = datagram[26] = char(0xFF);
                datagram[27] = char(f.param);
            }
            break;
        case SimArtNetFault::Replay:
            if (op == 0x8300)
                replayed = m_lastRdmReply;
            break;
        case SimArtNetFault::Corrupt:
            // Inverting the byte makes sure that it changes, whatever it held.
            if (f.param >= 0 && f.param < datagram.size())
                datagram[f.param] = char(~uint8_t(datagram[f.param]));
            break;
        }
    }
    // Stored after the faults have run, so a replay has already picked up the previous answer and
    // not this one.
    if (op == 0x8300)
        m_lastRdmReply = datagram;
    // Sent at once, even when the answer itself is delayed. For the first RDM answer there is
    // nothing to replay.
    if (!replayed.isEmpty()) {
        if (m_loop)
            m_loop->deliver(replayed, m_address, destination);
        else if (replySocket())
            replySocket()->writeDatagram(replayed, QHostAddress(destination), m_udpPort);
    }
    // The datagrams are captured by value, but the address and the socket are looked up when it
    // runs, so a delayed answer leaves from wherever the node is by then.
    auto send = [this, destination, before, datagram, copies] {
        if (m_loop) {
            for (const QByteArray &b : before)
                m_loop->deliver(b, m_address, destination);
            for (int i = 0; i < copies; ++i)
                m_loop->deliver(datagram, m_address, destination);
            return;
        }
        QUdpSocket *socket = replySocket();
        if (!socket)
            return;
        for (const QByteArray &b : before)
            socket->writeDatagram(b, QHostAddress(destination), m_udpPort);
        for (int i = 0; i < copies; ++i)
            socket->writeDatagram(datagram, QHostAddress(destination), m_udpPort);
    };
    // With the node as context, the timer is dropped if the node is destroyed before it fires.
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, send);
    else
        send();
}

QByteArray SimArtNetNode::pollReply(const Port &port) const
{
    return pollReply(QList<Port>{port});
}

// The fields that occur once, such as Net, Sub-Net and BindIndex, come from the first port, so the
// ports of a group should agree on them. At most four ports are described.
QByteArray SimArtNetNode::pollReply(const QList<Port> &ports) const
{
    QByteArray p = SimArtNetNodeDetail::header(0x2100, 239);
    if (ports.isEmpty())
        return p;
    const Port &port = ports.first();
    p[10] = 0; // IP and port follow; the header's version bytes are not part of ArtPollReply
    p[11] = 0;
    const QString named = reportedAddress.isEmpty() ? m_address : reportedAddress;
    SimArtNetNodeDetail::putIp(p, 10, named);
    // Together 0x1936, port 6454, low byte first. It is the standard port, whatever port the node
    // is bound to.
    p[14] = char(0x36);
    p[15] = char(0x19);
    p[18] = char(port.net);
    p[19] = char(port.subNet);
    p[20] = char(oem >> 8);
    p[21] = char(oem & 0xFF);
    // At most 63 characters go into the long name and 17 into the short one, which leaves the
    // terminating zero in their fields of 64 and 18 bytes.
    const QByteArray name = longName.toLatin1().left(63);
    std::memcpy(p.data() + 26, name.constData(), size_t(qMin(17, int(name.size()))));
    std::memcpy(p.data() + 44, name.constData(), size_t(name.size()));
    const int count = int(qMin<qsizetype>(ports.size(), 4));
    const int stated = statedNumPorts > 0 ? statedNumPorts : count;
    p[172] = char(stated >> 8);
    p[173] = char(stated & 0xFF);
    // As a real node fills them: each port can output and input DMX, its input is
    // disabled, its output is sending; SwIn and SwOut carry the Sub-Net in their high
    // nibble beside the port's universe in the low one.
    for (int i = 0; i < count; ++i) {
        const Port &described = ports.at(i);
        p[174 + i] = char(described.outputGone ? 0x40 : 0xC0);    // PortTypes: output and input, DMX512
        p[178 + i] = char(0x08);                                   // GoodInput: input disabled
        p[182 + i] = char(0x80);                                   // GoodOutputA: data sent
        // Sub-Net 3 with universe 5 gives 0x30 here and 0x35 in SwOut.
        p[186 + i] = char(described.subNet << 4);                  // SwIn
        p[190 + i] = char(described.subNet << 4 | described.swOut); // SwOut
        p[213 + i] = char(described.rdmOff ? 0x80 : 0x00);         // GoodOutputB: RDM disabled
    }
    // Highest byte first: the shift runs from 40 down to 0.
    for (int i = 0; i < 6; ++i)
        p[201 + i] = char(uint64_t(mac) >> (8 * (5 - i)));
    SimArtNetNodeDetail::putIp(p, 207, named);
    p[211] = char(artNet3 ? 0 : port.bindIndex);
    p[212] = char(fifteenBitPortAddress ? 0x08 : 0x00); // Status2 bit 3: 15-bit port-addresses
    // The floor of 10 keeps the ID and the op code. A size of 207 cuts off the bind address,
    // BindIndex and Status2.
    return p.left(qBound(10, pollReplySize, int(p.size())));
}

QList<QByteArray> SimArtNetNode::todData(const Port &port) const
{
    // Silent UIDs are listed although they need no responder on the bus. Sorting fixes which UID
    // falls into which block.
    QList<qint64> uids = port.bus->uids() + port.silentUids;
    std::sort(uids.begin(), uids.end());
    const int perBlock = qBound(1, maxUidsPerTod, 200);
    QList<QByteArray> blocks;
    int blockCount = 0;
    // Also runs once for an empty table, which is sent as one block with a count of 0. 450 UIDs at
    // 200 per block make blocks of 200, 200 and 50, numbered 0 to 2, each stating the total of
    // 450.
    for (int start = 0; start < uids.size() || (start == 0 && blocks.isEmpty()); start += perBlock) {
        const int n = qMin(perBlock, int(uids.size()) - start);
        QByteArray p = SimArtNetNodeDetail::header(0x8100, 28);
        p[12] = 0x01;
        p[13] = char(port.index + 1); // Port 1-4
        p[20] = char(artNet3 ? 0 : port.bindIndex);
        p[21] = char(fifteenBitPortAddress ? port.net : 0);
        p[22] = 0x00; // TodFull
        p[23] = char(port.addressByte());
        p[24] = char(uids.size() >> 8);
        p[25] = char(uids.size() & 0xFF);
        p[26] = char(blockCount++);
        p[27] = char(qMax(0, n));
        for (int i = 0; i < n; ++i)
            p += SimRdm::uidBytes(uids[start + i]);
        // Makes the last block as long as the whole table, while its count stays at n. With 5 UIDs
        // and 2 per block, the last block holds UID 4, then UID 3 left from the block before, then
        // three zero entries: five in all.
        if (lastBlockCountsWholeTable && start > 0 && start + n == uids.size()) {
            for (int i = n; i < perBlock; ++i)
                p += SimRdm::uidBytes(uids[start - perBlock + i]);
            p += QByteArray(6 * (start + n - perBlock), '\0');
        }
        // Fills up to 1228 bytes with zeros; only the count in byte 27 tells which entries are
        // real.
        if (padTodBlocks && p.size() < 28 + 6 * 200)
            p += QByteArray(28 + 6 * 200 - p.size(), '\0');
        blocks.append(p);
        if (uids.isEmpty())
            break;
    }
    // The blocks keep their numbers, so the highest arrives first.
    if (tableLastBlockFirst)
        std::reverse(blocks.begin(), blocks.end());
    return blocks;
}

// Takes the header of the port's table, then zeroes the total, block number and count. That also
// makes it the same whichever block comes first.
QByteArray SimArtNetNode::todNak(const Port &port) const
{
    QByteArray p = todData(port).value(0).left(28);
    p[22] = char(0xFF); // TodNak
    p[24] = p[25] = p[26] = p[27] = 0;
    return p;
}

// While searchingTables is above 0, each call uses one up and gives the substitute answer: with 3,
// the fourth call is the first to return the real table.
QList<QByteArray> SimArtNetNode::tableAnswer(const Port &port)
{
    if (searchingTables <= 0)
        return todData(port);
    --searchingTables;
    switch (whileSearching) {
    case SearchAnswer::EmptyTable: {
        // The copy gets a bus of its own before it is emptied, so the fixtures on the real line
        // stay.
        Port searching = port;
        searching.bus = std::make_shared<SimRdmBus>();
        searching.silentUids.clear();
        return todData(searching);
    }
    case SearchAnswer::NoTable:
        return {};
    case SearchAnswer::TodNak:
        return {todNak(port)};
    }
    return {};
}

// Expects the message without its start code, as handleRdm cuts it off. The Net comes from the
// port passed in, which handleRdm has already cleared for a node without 15-bit addresses.
QByteArray SimArtNetNode::artRdmReply(const Port &port, const QByteArray &rdmWire)
{
    QByteArray p = SimArtNetNodeDetail::header(0x8300, 24);
    p[12] = 0x01;
    p[21] = char(port.net);
    p[22] = 0x00;
    p[23] = char(port.addressByte());
    return p + rdmWire;
}
