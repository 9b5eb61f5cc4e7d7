#include "rdm/transport/RDM_ARTNET_Communication.h"

#include <QDeadlineTimer>
#include <QStringList>
#include <QNetworkDatagram>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "rdm/transport/RDM_Hex.h"
#include "rdm/transport/RDM_Links.h"
#include "LogMacros.h"
#include "rdm/transport/Fixture_ConnectionType.h"
#include "rdm/transport/RDM_LinkSettings.h"
#include "rdm/transport/UdpArtNetSocket.h"

TicketLock RDM_ARTNET_Communication::s_requestMutex;
std::atomic<uint8_t> RDM_ARTNET_Communication::s_nextTransaction{0};
QMutex RDM_ARTNET_Communication::s_packetMutex;
QMutex RDM_ARTNET_Communication::s_waitMutex;

namespace {
// The link whose latest exchange on this thread the network refused (lastExchangeNotSent).
thread_local const RDM_ARTNET_Communication *t_notSentOn = nullptr;
}

namespace RDM_ARTNET_CommunicationDetail {
const QString unknownAddress = QStringLiteral("x.x.x.x");
const QString addressNotAvailable = QStringLiteral("The address is not available");
const QString addressInUse = QStringLiteral("The bound address is already in use");
constexpr int kMaxRdmPart = 255;
constexpr int kMaxUidsPerTod = ArtNetPackets::kUidsPerTodBlock; // UIDs in one ArtTodData block
// Port records one node may hold (a node with 256 bind indexes of four ports has 1024).
constexpr int kMaxPortsPerNode = 1024;
// Address bytes in one ArtTodRequest.
constexpr int kMaxTodRequestAddresses = 32;

using RDM_Hex::hex;
inline uint8_t byteAt(const QByteArray &data, int i)
{
    return ArtNetPackets::byteAt(data, i);
}

QString uidMapText(const QMap<qint64, QString> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts.append(hex(it.key()) + QLatin1Char(':') + it.value());
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString threadText()
{
    return QStringLiteral(" thread ") + QString::number(quintptr(QThread::currentThreadId()), 16);
}

// The checked copy of an RDM reply (datagram bytes from 24 on) into the frame:
// 0xCC, the reply from the sub-start code through its last data byte, zero
// behind. Not good when the reply does not hold PDL + 25 bytes within 255, its
// header fields disagree (RDM_Packet::replyFramingAgrees) or its checksum is
// wrong; the frame is then left cleared.
enum class Check { Good, SizeMismatch, TooLong, BadFraming, BadChecksum };
Check copyReply(const QByteArray &rdm, RDM_Packet &frame, bool swapSubDevice)
{
    frame.clear();
    if (rdm.size() < 23)
        return Check::SizeMismatch;
    const int pdl = uint8_t(rdm[22]);
    if (pdl + 25 > kMaxRdmPart)
        return Check::TooLong;
    if (rdm.size() < pdl + 25)
        return Check::SizeMismatch;
    const auto *bytes = reinterpret_cast<const uint8_t *>(rdm.constData());
    if (!RDM_Packet::replyFramingAgrees(bytes))
        return Check::BadFraming;
    const uint16_t sum = uint16_t(0xCC + RDM_Packet::checksumOf(bytes, pdl + 23));
    if (uint8_t(sum >> 8) != bytes[pdl + 23] || uint8_t(sum & 0xFF) != bytes[pdl + 24])
        return Check::BadChecksum;
    frame[0] = 0xCC;
    std::memcpy(frame.data() + 1, bytes, size_t(pdl + 23));
    if (swapSubDevice)
        std::swap(frame[RDM_Packet::SubDevice], frame[RDM_Packet::SubDevice + 1]);
    return Check::Good;
}
} // namespace RDM_ARTNET_CommunicationDetail

ArtNetReplyStore::Request RDM_ARTNET_Communication::requestFor(const RDM_Packet &packet, const Target &target)
{
    ArtNetReplyStore::Request request{packet.destination(), target.ip};
    // An answer goes back to the controller that asked: one addressed to another
    // controller on the same network answers its request, not this one.
    request.requester = packet.source();
    // A request to a known node goes to one of its ports: only that port answers it.
    if (!target.ip.isEmpty())
        request.portAddress = target.port.portAddress();
    // The queued message a fixture hands out answers with its own PID, command class and
    // sub-device; any other answer repeats the request's sub-device and answers its
    // command class. A request to every sub-device is answered by none in particular.
    const uint16_t subDevice = uint16_t(packet[RDM_Packet::SubDevice] << 8 | packet[RDM_Packet::SubDevice + 1]);
    // Every answer, a queued message too, carries the number of the request it answers.
    request.transactionNumber = packet.transactionNumber();
    if (packet.heldPid() != kHeldQueuedMessage) {
        request.commandClass = packet.commandClass();
        if (subDevice != 0xFFFF)
            request.subDevice = subDevice;
    }
    return request;
}

ArtNetReplyStore::Request RDM_ARTNET_Communication::anyTransaction(ArtNetReplyStore::Request request)
{
    request.transactionNumber = -1;
    return request;
}

uint8_t RDM_ARTNET_Communication::nextTransactionNumber()
{
    return s_nextTransaction.fetch_add(1);
}


RDM_ARTNET_Communication::RDM_ARTNET_Communication(QObject *parent, RDM_LinkSettings *settings,
                                                   RDM_ARTNET_Timings timings, ArtNetDatagramSocket::Factory makeSocket)
    : QObject(parent), m_timings(timings), m_settings(settings), m_makeSocket(std::move(makeSocket))
{
    LOG_FUNCTION();
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(m_timings.bindRetryMs);
    m_addressClock.start();
    clearAbort();
    connect(&m_retryTimer, &QTimer::timeout, this, &RDM_ARTNET_Communication::timeoutHandle);
    m_io = new QObject;
    m_io->moveToThread(&m_ioThread);
    m_ioThread.setObjectName(QStringLiteral("Art-Net I/O"));
    m_ioThread.start();
    runOnIo([this] {
        m_readTurn = new QTimer(m_io);
        connect(m_readTurn, &QTimer::timeout, m_io, [this] { readTurn(); });
        m_readTurn->start(m_timings.readTurnMs);
    });
    if (m_settings) {
        connect(
            m_settings, &RDM_LinkSettings::ethernetStateChanged, this,
            [this] {
                const bool eth = ethernetUp();
                if (m_ethConnected.load() != eth)
                    m_ethConnected.store(eth);
            },
            Qt::DirectConnection);
    }
    connect(this, &RDM_ARTNET_Communication::emitProcessData, this, &RDM_ARTNET_Communication::processData,
            Qt::QueuedConnection);
    // Written on the I/O thread, in the order each thread asked.
    connect(this, &RDM_ARTNET_Communication::emitWrite, m_io,
            [this](const QString &ip, const QByteArray &data) { writeDatagramData(ip, data); });
}

RDM_ARTNET_Communication::~RDM_ARTNET_Communication()
{
    LOG_INFO(QStringLiteral("RDM_ARTNET_Communication deleting "));
    // Only this link's own waits end here: another link (the RDM page's, while a firmware
    // upload's link goes) may be at work.
    wakeWaiters(true);
    // The socket and the read turn go on their own thread, which then ends: nothing is
    // read or filed past this point.
    runOnIo([this] {
        if (m_socket) {
            if (m_socket->state() == QAbstractSocket::BoundState)
                m_socket->close();
            LOG_INFO(QStringLiteral("Socket closed "), m_socket->state());
            delete m_socket;
            m_socket = nullptr;
        }
        delete m_readTurn;
        m_readTurn = nullptr;
    });
    m_initStatus.store(false);
    m_ioThread.quit();
    m_ioThread.wait();
    delete m_io;
}

bool RDM_ARTNET_Communication::onIoThread() const
{
    return QThread::currentThread() == &m_ioThread;
}

void RDM_ARTNET_Communication::runOnIo(const std::function<void()> &work)
{
    if (onIoThread())
        work();
    else
        QMetaObject::invokeMethod(m_io, work, Qt::BlockingQueuedConnection);
}

void RDM_ARTNET_Communication::postToIo(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_io, std::move(work), Qt::QueuedConnection);
}

bool RDM_ARTNET_Communication::ethernetUp() const
{
    return m_settings && m_settings->ethernetUp();
}

void RDM_ARTNET_Communication::setEthernetReinitCall(std::function<void()> call)
{
    m_ethernetReinitCall = std::move(call);
}

// ---------------------------------------------------------------- packets

QString RDM_ARTNET_Communication::broadcastAddressFor(const QString &ip, const QString &mask)
{
    // The subnet's own broadcast address (the adapter's address with every host bit set):
    // every node of the subnet takes it in. An address outside the subnet, or one that
    // is a host of a wider subnet (a.b.c.255 on a /16), reaches no node, or only those
    // that share the adapter's a.b.c.
    const QStringList a = ip.split(QLatin1Char('.'));
    const QStringList m = mask.split(QLatin1Char('.'));
    const QHostAddress address(ip);
    const QHostAddress netmask(mask);
    bool addressIsV4 = false;
    bool maskIsV4 = false;
    const quint32 address4 = address.toIPv4Address(&addressIsV4);
    const quint32 mask4 = netmask.toIPv4Address(&maskIsV4);
    const quint32 hostBits = ~mask4;
    // A mask is leading ones then zeros; /31 and /32 have no broadcast address of their own.
    const bool isMask = maskIsV4 && m.size() == 4 && (hostBits & (hostBits + 1)) == 0 && hostBits >= 3;
    if (addressIsV4 && a.size() == 4 && isMask)
        return QHostAddress(address4 | hostBits).toString();
    // No usable mask: the first part of the address and 255 behind it.
    QString result = a.value(0) + QLatin1Char('.');
    if (m.size() >= 2 && m.at(1) == QLatin1String("255"))
        result += a.value(1) + QLatin1Char('.') + a.value(2) + QStringLiteral(".255");
    else
        result += QStringLiteral("255.255.255");
    return result;
}

// ---------------------------------------------------------------- binding

int RDM_ARTNET_Communication::init_Device()
{
    LOG_FUNCTION();
    if (!ethernetUp()) {
        LOG_INFO(QStringLiteral(" init_Device :: Ethernet status:"), ethernetUp());
        return 0;
    }
    const QString ip = m_settings->address();
    const QString sub = m_settings->mask();
    {
        std::lock_guard lock(m_stateMutex);
        m_currentIP = ip;
        m_currentSUB = sub;
    }
    if (ip.isEmpty() || sub.isEmpty() || ip.contains(RDM_ARTNET_CommunicationDetail::unknownAddress) || sub.contains(RDM_ARTNET_CommunicationDetail::unknownAddress)) {
        emit emitError(QStringLiteral("IP Address Invalid"), -1);
        LOG_INFO(QStringLiteral(" init_Device :: IP or SUB Not found "), ip, sub);
        return 0;
    }
    const QString broadcast = broadcastAddressFor(ip, sub);
    {
        std::lock_guard lock(m_stateMutex);
        m_broadcastIP = broadcast;
    }

    // The adapter's address must exist here: a bind to it tells (and gives the
    // platform's error text when it does not). The listening socket itself takes
    // every IPv4 address so that broadcasts reach it.
    QString error;
    bool bound = false;
    runOnIo([&] {
        if (m_socket) {
            m_socket->close();
        } else {
            m_socket = m_makeSocket ? m_makeSocket(m_io) : new UdpArtNetSocket(m_io);
            connect(m_socket, &ArtNetDatagramSocket::readyRead, m_io, [this] { processPendingDatagrams(); });
        }
        error = m_socket->checkLocalAddress(QHostAddress(ip));
        if (error.isEmpty()) {
            bound = m_socket->bindAnyIPv4(m_timings.udpPort);
            if (!bound)
                error = m_socket->errorString();
        }
        if (!bound)
            return;
        // With two adapters in one subnet the routing table, not the user, would pick
        // the adapter a broadcast leaves by, and both bring their nodes' broadcasts in:
        // datagrams go out and are taken in through the chosen adapter's interface only.
        m_interfaceIndex = m_socket->interfaceIndexOf(QHostAddress(ip));
        m_acceptedDestinations.clear();
        const QHostAddress address(ip);
        m_acceptedDestinations << address << QHostAddress(broadcast) << QHostAddress(QHostAddress::Broadcast);
        const QHostAddress netmask(sub);
        if (address.protocol() == QAbstractSocket::IPv4Protocol && netmask.protocol() == QAbstractSocket::IPv4Protocol)
            m_acceptedDestinations << QHostAddress(address.toIPv4Address() | ~netmask.toIPv4Address());
    });

    if (bound) {
        if (m_bindRetryCount > 0) {
            m_initStatus.store(true);
            emit startETH_RDM_AfterIpRebind();
        }
        emit emitError(QStringLiteral("Socket Binded success for IP(") + ip + QLatin1Char(')'), 1);
        LOG_INFO(QStringLiteral("Socket Binded success for IP : "), ip, QStringLiteral(" SUB : "), sub);
        m_bindRetryCount = 0;
        clearAbort();
        m_initStatus.store(true);
        return 1;
    }

    if (error == RDM_ARTNET_CommunicationDetail::addressNotAvailable) {
        if (m_bindRetryCount++ <= 5)
            m_retryTimer.start(m_timings.bindRetryMs);
    }
    LOG_INFO(QStringLiteral("Socket Binding failed "), error, m_bindRetryCount, ip);
    if (error == RDM_ARTNET_CommunicationDetail::addressInUse && !m_initStatus.load()) {
        if (m_bindRetryCount++ <= 5)
            m_retryTimer.start(m_timings.bindRetryMs);
    }
    m_initStatus.store(false);
    emit emitError(error, -1);
    return 0;
}

void RDM_ARTNET_Communication::timeoutHandle()
{
    LOG_FUNCTION();
    m_retryTimer.stop();
    if (!m_settings)
        return;
    const QString ip = m_settings->address();
    const QString sub = m_settings->mask();
    {
        std::lock_guard lock(m_stateMutex);
        m_currentIP = ip;
        m_currentSUB = sub;
    }
    if (!ip.isEmpty() && !sub.isEmpty()) {
        if (init_Device() != 0 && m_ethernetReinitCall)
            m_ethernetReinitCall();
    }
}

bool RDM_ARTNET_Communication::isRdmPageOrPopup(int page, int popup)
{
    return RDM_Links::isRdmPageOrPopup(page, popup);
}

void RDM_ARTNET_Communication::reInit_Device()
{
    QString oldIp;
    QString oldSub;
    {
        std::lock_guard lock(m_stateMutex);
        oldIp = m_currentIP;
        oldSub = m_currentSUB;
    }
    if (!m_settings)
        return;
    const QString newIp = m_settings->address();
    const QString newSub = m_settings->mask();
    LOG_INFO(Q_FUNC_INFO, oldIp, newIp, oldSub, newSub);
    const int page = m_currentPage.load();
    if (!isRdmPageOrPopup(page, m_currentPopup.load())) {
        LOG_INFO(QStringLiteral(" failed. Blocked due to non-rdm page "), page);
        return;
    }
    if (newIp.contains(RDM_ARTNET_CommunicationDetail::unknownAddress) || newSub.contains(RDM_ARTNET_CommunicationDetail::unknownAddress)) {
        LOG_INFO(QStringLiteral(" failed. IP or SUB Address is x.x.x.x"));
        return;
    }
    if (newIp == oldIp && newSub == oldSub) {
        LOG_INFO(QStringLiteral(" failed. Blocked due to current_IP already binded "));
        return;
    }
    m_bindRetryCount = 0;
    deinit_Device();
    emit emitAbort();
    {
        std::lock_guard lock(m_stateMutex);
        m_currentIP = newIp;
        m_currentSUB = newSub;
    }
    if (init_Device() != 0 && m_ethernetReinitCall)
        m_ethernetReinitCall();
}

void RDM_ARTNET_Communication::deinit_Device()
{
    LOG_FUNCTION();
    bool hadSocket = false;
    runOnIo([this, &hadSocket] {
        if (!m_socket)
            return;
        hadSocket = true;
        if (m_socket->state() == QAbstractSocket::BoundState)
            m_socket->close();
        LOG_INFO(QStringLiteral("Socket closed "), m_socket->state());
    });
    if (hadSocket)
        m_initStatus.store(false);
}

// ---------------------------------------------------------------- send path

void RDM_ARTNET_Communication::writeDatagramData(QString IP, QByteArray Data)
{
    if (!onIoThread()) {
        postToIo([this, IP, Data] { writeDatagramData(IP, Data); });
        return;
    }
    LOG_INFO(Q_FUNC_INFO, IP);
    // Nothing here waits on the socket: it is read only from its read notification.
    // A wait for ready-read would take in a waiting datagram behind the notification's
    // back; the notification already on its way then finds nothing to read, and the
    // socket never reports a datagram again: the link goes deaf and every later
    // exchange fails. A UDP write is not buffered, so there is nothing to wait for
    // after it either.
    bool failed = m_abort.load() || !m_socket;
    if (!failed) {
        QNetworkDatagram datagram(Data, QHostAddress(IP), m_timings.udpPort);
        const QString source = currentIP();
        if (m_socket->state() == QAbstractSocket::BoundState && !source.isEmpty())
            datagram.setSender(QHostAddress(source));
        if (m_interfaceIndex > 0)
            datagram.setInterfaceIndex(uint(m_interfaceIndex));
        failed = m_socket->writeDatagram(datagram) < 0;
    }
    if (failed && !m_abort.load() && m_socket && !isToEveryNode(IP)) {
        // One node cannot be reached: the kernel has no route to it for the moment
        // ("Network is unreachable"). Only its own exchanges fail, by their waits; the
        // other nodes and discovery go on, and the node is reached again once a route to
        // it exists.
        LOG_INFO(QStringLiteral(" Failed for one node"), IP, m_socket->errorString());
        noteNotSent(Data);
        return;
    }
    if (failed) {
        LOG_INFO(QStringLiteral(" Failed"), m_abort.load());
        // Refused, or not written at all because the link was stopped first: it never left.
        noteNotSent(Data);
        // A write refused because the link was stopped already is no failure of its own.
        if (!m_abort.load())
            m_sendFailed.store(true);
        m_abort.store(true);
        wakeWaiters(true);
        return;
    }
}

void RDM_ARTNET_Communication::noteNotSent(const QByteArray &data)
{
    if (ArtNetPackets::opCode(data) != std::optional<quint16>(kOpRdm))
        return;
    // The request never left: its exchange need not wait for an answer, and tells its
    // caller so.
    QMutexLocker wait(&s_waitMutex);
    for (OpenBatch &open : m_batches) {
        for (BatchEntry &entry : open.entries) {
            if (entry.state != BatchEntry::Waiting || entry.sent != data)
                continue;
            entry.state = BatchEntry::Arrived;
            entry.notSent = true;
            entry.sent.clear();
            m_replyReady.wakeAll();
            return;
        }
    }
    if (m_refusedWrites.size() >= kMaxRefused)
        m_refusedWrites.removeFirst();
    m_refusedWrites.append(data);
    m_replyReady.wakeAll();
}

bool RDM_ARTNET_Communication::isToEveryNode(const QString &ip) const
{
    const QHostAddress to(ip);
    if (to == QHostAddress(QHostAddress::Broadcast) || ip == broadcastIP())
        return true;
    // The adapter's other broadcast address (from its mask); its own address is no node.
    return m_acceptedDestinations.contains(to) && ip != currentIP();
}

bool RDM_ARTNET_Communication::probe()
{
    // The socket belongs to the I/O thread, which waits on no other thread.
    bool written = false;
    runOnIo([this, &written] {
        written = m_socket
                  && m_socket->writeDatagram(QNetworkDatagram(artPoll(), QHostAddress(currentIP()), m_timings.udpPort))
                         >= 0;
    });
    return written;
}

// ---------------------------------------------------------------- receive path

void RDM_ARTNET_Communication::processPendingDatagrams()
{
    LOG_FUNCTION();
    // A busy network (a console's ArtDmx on many universes, a flood) can keep datagrams
    // coming as fast as they are read: a burst is read, then the event loop gets its turn
    // (timers, the user's clicks, the burst's own handling) before the next one, so the
    // loop always ends and the queue of unhandled datagrams stays one burst long.
    constexpr int kBurst = 256;
    int read = 0;
    const qint64 startedMs = m_addressClock.elapsed();
    while (m_socket && m_socket->hasPendingDatagrams()) {
        if (read++ == kBurst) {
            postToIo([this] { processPendingDatagrams(); });
            return;
        }
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        if (m_interfaceIndex > 0 && datagram.interfaceIndex() > 0 && datagram.interfaceIndex() != uint(m_interfaceIndex)) {
            LOG_DEBUG(QStringLiteral("Datagram from another adapter's interface dropped:"), int(datagram.interfaceIndex()));
            continue;
        }
        const QHostAddress to = datagram.destinationAddress();
        if (!to.isNull()) {
            bool ours = isBroadcastAroundAdapter(to);
            for (const QHostAddress &accepted : std::as_const(m_acceptedDestinations))
                ours = ours || to.isEqual(accepted, QHostAddress::ConvertV4MappedToIPv4);
            if (!ours) {
                LOG_DEBUG(QStringLiteral("Datagram for another address dropped:"), to.toString());
                continue;
            }
        }
        QHostAddress from = datagram.senderAddress();
        bool isV4 = false;
        const quint32 v4 = from.toIPv4Address(&isV4);
        if (isV4)
            from = QHostAddress(v4);
        takeIn(datagram.data(), from.toString());
    }
    // Read empty: what arrived before this read began has been read.
    if (m_socket && !m_socket->hasPendingDatagrams())
        noteReadThrough(startedMs);
}

void RDM_ARTNET_Communication::takeIn(const QByteArray &data, const QString &sender)
{
    // An RDM answer is filed here, where it is read: the request's wait, on a worker,
    // ends with it however long the GUI thread is held.
    const std::optional<quint16> opCode = ArtNetPackets::opCode(data);
    if (opCode == std::optional<quint16>(kOpRdm)) {
        if (hearFrom(sender)) {
            fileRdmReply(data, sender);
            QMetaObject::invokeMethod(this, [this] { settleOverdueMoves(); }, Qt::QueuedConnection);
        }
        return;
    }
    Arrived arrived{data, sender, m_addressClock.elapsed()};
    if (opCode == std::optional<quint16>(kOpPollReply))
        arrived.statedFiled = noteArrivedPollReply(data, sender, arrived.atMs, arrived.guiFiles);
    {
        QMutexLocker datagrams(&m_datagramMutex);
        m_datagrams.append(arrived);
    }
    emit emitProcessData();
}

bool RDM_ARTNET_Communication::noteArrivedPollReply(const QByteArray &data, const QString &sender, qint64 atMs,
                                                    bool &guiFiles)
{
    // Only what the GUI thread would file counts: a sane reply with an output, from the
    // adapter's subnet.
    if (!inAdapterSubnet(sender))
        return false;
    const std::optional<ArtNetPackets::PollReply> reply = ArtNetPackets::pollReply(data);
    if (!reply || !reply->fault.isEmpty() || (reply->ports.isEmpty() && reply->rdmOff.isEmpty()))
        return false;
    QMutexLocker wait(&s_waitMutex);
    bool filed = false;
    const auto awaited = m_nodeAwaits.find(sender);
    if (awaited != m_nodeAwaits.end()) {
        awaited->answeredAtMs = atMs;
        for (const ArtNetPortInfo &port : reply->ports)
            if (awaited->ports.size() < RDM_ARTNET_CommunicationDetail::kMaxPortsPerNode)
                awaited->ports.insert(port.key(), port);
    }
    {
        std::lock_guard lock(m_stateMutex);
        // A node not known yet is made one on the GUI thread, which files its port-addresses
        // there; its later replies wait behind those.
        if (m_nodeCycle.contains(sender) && !m_guiFiles.contains(sender)) {
            noteStatedAddresses(sender, *reply);
            filed = true;
        } else {
            ++m_guiFiles[sender];
            guiFiles = true;
        }
    }
    if (filed || awaited != m_nodeAwaits.end())
        m_replyReady.wakeAll();
    return filed;
}

void RDM_ARTNET_Communication::processData()
{
    Arrived arrived;
    {
        QMutexLocker datagrams(&m_datagramMutex);
        if (m_datagrams.isEmpty())
            return;
        arrived = m_datagrams.takeFirst();
    }
    handle(arrived);
    if (arrived.guiFiles) {
        // Handled: the sender's replies read behind this one are filed where they are read.
        QMutexLocker wait(&s_waitMutex);
        const auto count = m_guiFiles.find(arrived.sender);
        if (count != m_guiFiles.end() && --count.value() <= 0)
            m_guiFiles.erase(count);
    }
}

bool RDM_ARTNET_Communication::hearFrom(const QString &sender)
{
    // The socket hears every network of the machine: a node of another adapter's network
    // (answering another controller's poll by broadcast) would otherwise show here, its
    // fixtures reached through this adapter, where no datagram of ours gets to it.
    if (!inAdapterSubnet(sender)) {
        LOG_DEBUG(QStringLiteral("Datagram from outside the adapter's subnet dropped, from "), sender);
        return false;
    }
    // A silent node that sends anything (its poll reply, a table it announces after its
    // restart) is back: requests to its fixtures go out again.
    if (m_silentCount.load() > 0) {
        std::lock_guard lock(m_stateMutex);
        if (m_silentNodes.remove(sender)) {
            m_silentCount.store(int(m_silentNodes.size()));
            LOG_INFO(QStringLiteral("Node "), sender, QStringLiteral(" is heard again: requests to its fixtures go out"));
        }
    }
    return true;
}

void RDM_ARTNET_Communication::settleOverdueMoves()
{
    // Fixtures that wait for their node's answer in a cycle that is over now move first.
    if (m_pendingMoves.isEmpty())
        return;
    quint64 cycle = 0;
    {
        std::lock_guard lock(m_stateMutex);
        cycle = m_pollCycle;
    }
    if (m_pendingMoves.firstKey() < cycle)
        settleMoves(cycle - 1);
}

void RDM_ARTNET_Communication::fileRdmReply(const QByteArray &data, const QString &sender)
{
    if (sender == currentIP())
        return;
    const std::optional<ArtNetPackets::RdmReply> rdm = ArtNetPackets::rdmReply(data);
    if (!rdm) {
        LOG_DEBUG(QStringLiteral("ArtRdm packet too short or without the Art-Net ID, dropped, size="), data.size());
        return;
    }
    QMutexLocker wait(&s_waitMutex);
    const StoredReply reply{data,           sender,        rdm->sourceUid,          0,
                            rdm->portAddress, rdm->commandClass, rdm->subDevice, rdm->transactionNumber,
                            rdm->destinationUid};
    if (!deliverToBatch(rdm->heldPid, reply))
        m_replies.store(rdm->heldPid, reply);
    m_replyReady.wakeAll();
}

void RDM_ARTNET_Communication::handleDatagram(const QByteArray &data, const QString &sender)
{
    handle(Arrived{data, sender, m_addressClock.elapsed()});
}

void RDM_ARTNET_Communication::handle(const Arrived &arrived)
{
    LOG_FUNCTION();
    const QByteArray &data = arrived.data;
    const QString &sender = arrived.sender;
    const std::optional<quint16> opCode = ArtNetPackets::opCode(data);
    if (!opCode) {
        LOG_INFO(QStringLiteral(" rxData too short for opcode, size="), data.size());
        return;
    }
    if (!hearFrom(sender))
        return;
    settleOverdueMoves();
    switch (*opCode) {
    case kOpTodData: {
        // A table of devices is taken only whole, and only for a port its node reported
        // in an ArtPollReply. The port is what the table's sender and port-address (Net,
        // Sub-Net, Universe) name: BindIndex and Port are 0, 1 or 1-4 depending on the
        // node's Art-Net version and pick a port only where one node has several at the
        // same port-address. A garbled or foreign ArtTodData would leave phantom UIDs
        // behind that every later pass probes in vain.
        const std::optional<ArtNetPackets::TodData> tod = ArtNetPackets::todData(data);
        QString fault;
        if (!tod)
            fault = QStringLiteral("too short");
        else if (tod->nak)
            ; // lists nothing to check
        else if (tod->count > RDM_ARTNET_CommunicationDetail::kMaxUidsPerTod)
            fault = QStringLiteral("UID count above 200");
        else if (!tod->uidsComplete || !tod->lengthFits(data.size()))
            fault = QStringLiteral("length does not match its UID count");
        // Blocks hold up to 200 UIDs, fewer where a node's buffer is small: a block
        // follows as many blocks as its number, each of one UID at the least.
        else if (tod->block + tod->count > tod->total)
            fault = QStringLiteral("block beyond its UID total");
        std::optional<ArtNetPortInfo> record;
        if (fault.isEmpty()) {
            std::lock_guard lock(m_stateMutex);
            record = tablePort(sender, *tod);
            if (!record)
                fault = QStringLiteral("port not reported by the node's ArtPollReply");
        }
        if (!fault.isEmpty()) {
            LOG_DEBUG(QStringLiteral("ArtTodData dropped (") + fault + QStringLiteral("), size="), data.size(),
                      QStringLiteral(" from "), sender);
            return;
        }
        if (tod->nak) {
            // The node has no table for the port yet (its own discovery still runs): what
            // it lists is no table, and the port is asked again a moment later.
            LOG_INFO(QStringLiteral("Table of devices from ") + sender
                         + QStringLiteral(" not available yet (TodNak), port-address "),
                     record->portAddress());
            noteTableBlock(sender, *record, *tod);
            return;
        }
        QList<qint64> uids;
        uids.reserve(tod->uids.size());
        QSet<qint64> seen;
        for (qint64 uid : tod->uids) {
            // Neither no one nor everyone: a broadcast UID would reach every fixture.
            if (uid != 0 && (uid & 0xFFFFFFFFLL) != 0xFFFFFFFFLL && !seen.contains(uid)) {
                seen.insert(uid);
                uids.append(uid);
            }
        }
        // A UID another node still lists stays with that node: two fixtures sharing a
        // UID (or one wired to two nodes) would otherwise be reached through whichever
        // node's table came last, a different one from pass to pass, and not the one the
        // fixture list shows.
        QList<qint64> taken;
        // Per former address, the UIDs taken over from a node that answers with the
        // sender's MAC address: the same node at a new address (its lease renewed).
        QMap<QString, QList<qlonglong>> movedWithTheirNode;
        QStringList heldElsewhere;
        // Listings of a UID beside the one it is reached through, both in this poll cycle
        // (two fixtures share it), not told yet: (node, UID, port-address).
        QList<std::tuple<QString, qlonglong, quint16>> listedTwice;
        // Per node a UID is taken from, the UIDs whose row is another fixture's (told as
        // listed twice): that row goes before the fixture now reached is announced.
        QMap<QString, QList<qlonglong>> rowOfAnotherFixture;
        QString full; // the log line of a ceiling met, or of room made
        quint64 cycle = 0;
        {
            QMutexLocker wait(&s_waitMutex); // m_statedAddresses
            std::lock_guard lock(m_stateMutex);
            cycle = m_pollCycle;
            // Whether `uid`, filed through another port of the sender than this table's,
            // stays there: that port is still reported, and the node's latest reply states
            // no other port-address at its place (else the port moved and its old record
            // only waits to go stale).
            const auto heldByOtherPort = [this, &sender, &record](qint64 uid) {
                const ArtNetPortInfo held = m_uidToPort.value(uid);
                if (held.key() == record->key() || !m_nodePorts.value(sender).contains(held.key()))
                    return false;
                const auto stated = m_statedAddresses.constFind(sender);
                if (stated == m_statedAddresses.cend())
                    return true;
                // A node of several pages states the place once per page: the port is
                // still there when one of them states its port-address.
                const int pages = held.port == 0 ? m_statedPages.value(sender, 1) : 1;
                bool statedAtPlace = false;
                for (int page = 0; page < pages; ++page) {
                    const auto place = stated->constFind(statedPlace(page, held));
                    if (place == stated->cend())
                        continue;
                    if (place->portAddress == held.portAddress())
                        return true;
                    statedAtPlace = true;
                }
                return !statedAtPlace;
            };
            // A listing of `uid` at `ip`'s `port` beside the one it is reached through, in
            // the cycle its own node listed it: told once per other listing. An address
            // that gives the MAC address of the node it is reached through is that node
            // seen twice (two interfaces, a lease renewed), not a second fixture.
            const auto noteListedTwice = [this, &listedTwice](qint64 uid, const QString &ip,
                                                             const ArtNetPortInfo &port) {
                const QString holder = m_uidToIp.value(uid);
                const quint64 mac = m_macOfNode.value(ip);
                if (holder != ip && mac != 0 && m_macOfNode.value(holder) == mac)
                    return;
                const std::pair<QString, int> other{ip, port.key()};
                const auto told = m_toldTwice.constFind(uid);
                if (told != m_toldTwice.cend() && told.value() == other)
                    return;
                m_toldTwice.insert(uid, other);
                listedTwice.append({ip, uid, port.portAddress()});
            };
            // Whether `uid`, reached through `ip`, may be this table's fixture at the sender
            // seen from another address: `ip` answered with the sender's MAC address, and
            // not yet in this poll cycle, and the UID is at the same port there
            // (port-address, bind index, place). Silent for a whole cycle, `ip` is the
            // node's address before it changed: the fixture moves with its node at once.
            // Otherwise the node may answer from both (two interfaces), one address's table
            // coming before the other's poll reply: the fixture stays where it was found
            // while that address answers, and moves only if it does not answer in this
            // cycle (settleMoves). Nodes that merely share a MAC address (a MAC left at its
            // maker's default) keep their own fixtures.
            const quint64 senderMac = m_macOfNode.value(sender);
            const auto sameNodeElsewhere = [this, senderMac, &record](const QString &ip, qint64 uid) {
                return senderMac != 0 && m_macOfNode.value(ip) == senderMac && m_nodeCycle.value(ip) < m_pollCycle
                       && m_uidToPort.value(uid).key() == record->key();
            };
            for (qint64 uid : std::as_const(uids)) {
                const auto node = m_uidToIp.constFind(uid);
                const bool sameNode =
                    node != m_uidToIp.cend() && node.value() != sender && sameNodeElsewhere(node.value(), uid);
                const bool movedWithItsNode = sameNode && m_nodeCycle.value(node.value()) + 1 < m_pollCycle;
                if (node != m_uidToIp.cend() && node.value() != sender && !movedWithItsNode
                    && (sameNode || m_uidListedInCycle.value(uid) + 1 >= m_pollCycle)) {
                    m_otherListings.insert(uid, {sender, *record, m_pollCycle});
                    if (sameNode)
                        m_pendingMoves[m_pollCycle].insert(uid);
                    else if (m_uidListedInCycle.value(uid) == m_pollCycle)
                        noteListedTwice(uid, sender, *record);
                    heldElsewhere.append(RDM_ARTNET_CommunicationDetail::hex(uid) + QLatin1Char('@') + node.value());
                    continue;
                }
                // The same between two ports of one node, while the port the UID is
                // reached through is still the node's at that port-address.
                if (node != m_uidToIp.cend() && node.value() == sender
                    && m_uidListedInCycle.value(uid) + 1 >= m_pollCycle && heldByOtherPort(uid)) {
                    m_otherListings.insert(uid, {sender, *record, m_pollCycle});
                    if (m_uidListedInCycle.value(uid) == m_pollCycle)
                        noteListedTwice(uid, sender, *record);
                    heldElsewhere.append(RDM_ARTNET_CommunicationDetail::hex(uid) + QLatin1Char('@') + sender
                                         + QStringLiteral(" port-address ")
                                         + QString::number(m_uidToPort.value(uid).portAddress()));
                    continue;
                }
                if (node == m_uidToIp.cend() && m_uidToIp.size() >= kMaxUids) {
                    // Room only by a UID no table has listed for kStaleCycles cycles.
                    const auto oldest = m_uidsByCycle.cbegin();
                    if (oldest == m_uidsByCycle.cend() || !isStale(oldest->first)) {
                        if (ceilingMet(Ceiling::Uids))
                            full = QStringLiteral("fixture table full (%1 UIDs, none silent): new UIDs dropped, "
                                                  "first %2 from %3")
                                       .arg(kMaxUids)
                                       .arg(RDM_ARTNET_CommunicationDetail::hex(uid), sender);
                        continue; // a UID already held is still filed
                    }
                    if (ceilingMet(Ceiling::UidEvictions))
                        full = QStringLiteral("UIDs no table listed for %1 poll cycles forgotten to make room for new "
                                              "ones, first %2 for %3 from %4")
                                   .arg(kStaleCycles)
                                   .arg(RDM_ARTNET_CommunicationDetail::hex(oldest->second),
                                        RDM_ARTNET_CommunicationDetail::hex(uid), sender);
                    forgetUid(oldest->second);
                }
                if (movedWithItsNode)
                    movedWithTheirNode[node.value()].append(uid);
                const bool elsewhereBefore = node != m_uidToIp.cend()
                                             && (node.value() != sender || m_uidToPort.value(uid).key() != record->key());
                if (elsewhereBefore && m_toldTwice.remove(uid) && !movedWithItsNode) {
                    rowOfAnotherFixture[node.value()].append(uid);
                    m_rowsGoing.insert(uid, node.value());
                }
                fileUid(uid, sender, *record);
                setUidCycle(uid, m_pollCycle);
                taken.append(uid);
                // Its own node lists it again: another listing in this cycle is a second
                // fixture (the other table came first).
                const auto other = m_otherListings.constFind(uid);
                if (!elsewhereBefore && other != m_otherListings.cend() && other->cycle == m_pollCycle
                    && !m_pendingMoves.value(m_pollCycle).contains(uid))
                    noteListedTwice(uid, other->ip, other->port);
            }
        }
        if (!full.isEmpty())
            LOG_INFO(full);
        if (!heldElsewhere.isEmpty())
            LOG_INFO(QStringLiteral("UIDs listed by ") + sender + QStringLiteral(" stay with the node that lists them too: ")
                     + heldElsewhere.join(QStringLiteral(", ")));
        announceMovesWithTheirNode(sender, movedWithTheirNode);
        for (auto gone = rowOfAnotherFixture.cbegin(); gone != rowOfAnotherFixture.cend(); ++gone) {
            LOG_INFO(QStringLiteral("UIDs listed twice are reached through ") + sender
                     + QStringLiteral(" now, where the other fixture is: the row of the fixture at ") + gone.key()
                     + QStringLiteral(" goes"));
            emit emitFixturesGone(gone.key(), gone.value());
        }
        for (qint64 uid : std::as_const(taken))
            emit emitNewFixture(sender, uid, record->portAddress());
        for (const auto &[ip, uid, portAddress] : std::as_const(listedTwice)) {
            LOG_WARN(QStringLiteral("UID %1 is listed by %2 at port-address %3 too, beside where it is reached")
                         .arg(RDM_ARTNET_CommunicationDetail::hex(uid), ip)
                         .arg(portAddress));
            emit emitUidListedTwice(ip, uid, portAddress);
        }
        noteTableAnswer(sender, cycle);
        noteTableBlock(sender, *record, *tod);
        // The node the pending fixtures are reached through has until the end of its
        // wait, or of the cycle, to answer.
        const auto pending = m_pendingMoves.constFind(cycle);
        if (pending != m_pendingMoves.cend() && m_moveTimerCycle != cycle) {
            m_moveTimerCycle = cycle;
            QTimer::singleShot(m_timings.moveAnswerWaitMs, this, [this, cycle] { settleMoves(cycle); });
        }
        return;
    }
    case kOpRdm:
        fileRdmReply(data, sender);
        return;
    case kOpPollReply: {
        const std::optional<ArtNetPackets::PollReply> reply = ArtNetPackets::pollReply(data);
        if (!reply) {
            LOG_INFO(QStringLiteral(" ArtPollReply packet too short, size="), data.size());
            return;
        }
        // An insane reply changes nothing: it would overwrite the node's real ports.
        if (!reply->fault.isEmpty()) {
            LOG_DEBUG(QStringLiteral("ArtPollReply dropped (") + reply->fault + QStringLiteral(") from "), sender);
            return;
        }
        if (reply->ports.isEmpty() && reply->rdmOff.isEmpty()) {
            // No output port (NumPorts 0, or no port typed an output): a node known here has none at
            // this bind index any more (reconfigured, restarted without them), so neither
            // its ports there nor those kept aside after a removal are asked or taken a
            // table from. A peer never heard from (a controller, an input node) stays no
            // node of this link.
            PortRelease release;
            {
                QMutexLocker wait(&s_waitMutex);
                std::lock_guard lock(m_stateMutex);
                const uint8_t bindIndex = ArtNetPortInfo{reply->bindIndex}.bindIndex();
                if (!m_nodeCycle.contains(sender)) {
                    // Kept for this cycle only: the page that describes the peer's outputs
                    // may come next.
                    const auto unknown = m_unknownNoOutput.find(sender);
                    if (unknown != m_unknownNoOutput.end())
                        unknown->insert(bindIndex);
                    else if (m_unknownNoOutput.size() < kMaxNodes)
                        m_unknownNoOutput.insert(sender, {bindIndex});
                    LOG_DEBUG(QStringLiteral("ArtPollReply without an output port dropped from "), sender);
                    return;
                }
                // Such a reply may be another page of the node beside the one that
                // describes its outputs there, in either order: the ports there go only
                // once the node has left them out of a whole poll cycle (out of
                // kStaleCycles where it was seen to send such pages), never those reported
                // in this cycle.
                m_noOutputCycle[sender].insert(bindIndex, m_pollCycle);
                const QHash<int, quint64> cycles = m_portCycles.value(sender);
                const QMap<int, ArtNetPortInfo> reported = m_nodePorts.value(sender);
                // An output reply there earlier in this cycle: the node sends pages.
                for (auto port = reported.cbegin(); port != reported.cend(); ++port)
                    if (port->bindIndex() == bindIndex && cycles.value(port.key()) == m_pollCycle)
                        m_pagedBindIndexes[sender].insert(bindIndex);
                const bool paged = m_pagedBindIndexes.value(sender).contains(bindIndex);
                const auto gone = [this, paged](quint64 cycle) {
                    return cycle < m_pollCycle && (paged ? isStale(cycle) : cycle + 1 < m_pollCycle);
                };
                QSet<int> keys;
                int kept = 0;
                for (auto port = reported.cbegin(); port != reported.cend(); ++port) {
                    if (port->bindIndex() != bindIndex)
                        continue;
                    if (gone(cycles.value(port.key())))
                        keys.insert(port.key());
                    else
                        ++kept;
                }
                for (int key : std::as_const(keys))
                    removePort(sender, key);
                releasePortUids(sender, [&keys](const ArtNetPortInfo &port) { return keys.contains(port.key()); },
                                release);
                const auto former = m_formerPorts.find(sender);
                if (former != m_formerPorts.end()) {
                    for (auto port = former->begin(); port != former->end();)
                        port = port->first.bindIndex() == bindIndex && gone(port->second) ? former->erase(port)
                                                                                           : std::next(port);
                    if (former->isEmpty())
                        m_formerPorts.erase(former);
                }
                LOG_INFO(QStringLiteral("Node ") + sender + QStringLiteral(" reports no output port at bind index ")
                             + QString::number(bindIndex)
                             + QStringLiteral(": ports there unreported for a poll cycle dropped: "),
                         keys.size(), QStringLiteral(", ports reported lately kept: "), kept);
            }
            announceRelease(sender, release);
            return;
        }
        QStringList ceilings;
        QStringList gone; // nodes forgotten to make room
        bool admitted = false;
        PortRelease release;
        {
            // Each port described is filed under its own key; the node's other ports
            // (other replies, other bind indexes) stay as they are, until the node has
            // not reported them for kStaleCycles poll cycles.
            // A port not known before (a node's port reprogrammed by ArtAddress) may
            // have its table asked for once more in this cycle when the cycle's request
            // already went out without it; copies of known replies may not.
            // A port whose RDM the node switched off is not asked for its table, and a
            // table still coming from it is not taken.
            QMutexLocker wait(&s_waitMutex);
            std::lock_guard lock(m_stateMutex);
            admitted = admitNode(sender, gone);
            for (const QString &node : std::as_const(gone))
                forgetNode(node);
            if (!admitted) {
                if (ceilingMet(Ceiling::Nodes))
                    ceilings.append(QStringLiteral("node table full (%1 nodes, none silent): ArtPollReplies from new "
                                                   "nodes dropped, first from %2")
                                        .arg(kMaxNodes)
                                        .arg(sender));
            } else {
                m_pollReplyAtMs.insert(sender, arrived.atMs);
                if (reply->mac != 0)
                    m_macOfNode.insert(sender, reply->mac);
                // Filed already where it was read, unless the node was forgotten since.
                if (!arrived.statedFiled || !m_statedAddresses.contains(sender))
                    noteStatedAddresses(sender, *reply);
                if (m_statedCount >= kMaxPorts && ceilingMet(Ceiling::StatedAddresses))
                    ceilings.append(QStringLiteral("port-address records full (%1): new ports' port-addresses not "
                                                   "filed, first from %2")
                                        .arg(kMaxPorts)
                                        .arg(sender));
                QList<int> rdmOffKeys;
                for (const ArtNetPortInfo &port : reply->rdmOff) {
                    removePort(sender, port.key());
                    rdmOffKeys.append(port.key());
                }
                releasePortUids(
                    sender, [&rdmOffKeys](const ArtNetPortInfo &port) { return rdmOffKeys.contains(port.key()); },
                    release);
                // What the node reports now replaces what it reported before a removal.
                const auto former = m_formerPorts.find(sender);
                if (former != m_formerPorts.end()) {
                    for (const QList<ArtNetPortInfo> *ports : {&reply->ports, &reply->rdmOff})
                        for (const ArtNetPortInfo &port : *ports)
                            former->remove(port.key());
                    if (former->isEmpty())
                        m_formerPorts.erase(former);
                }
                m_nodePorts[sender]; // a node that reports no port (yet) is listed too
                // An output reply behind one without an output under the same bind index in
                // this cycle (from the node, or from the peer before this reply made it a
                // node): the node sends pages there.
                const uint8_t bindIndex = ArtNetPortInfo{reply->bindIndex}.bindIndex();
                const auto unknown = m_unknownNoOutput.constFind(sender);
                if (unknown != m_unknownNoOutput.cend()) {
                    for (uint8_t without : *unknown)
                        m_noOutputCycle[sender].insert(without, m_pollCycle);
                    m_unknownNoOutput.erase(unknown);
                }
                const auto noOutput = m_noOutputCycle.constFind(sender);
                if (!reply->ports.isEmpty() && noOutput != m_noOutputCycle.cend()
                    && noOutput->contains(bindIndex) && noOutput->value(bindIndex) == m_pollCycle)
                    m_pagedBindIndexes[sender].insert(bindIndex);
                for (const ArtNetPortInfo &port : reply->ports) {
                    // Looked up per port: making room below reshapes both tables.
                    QMap<int, ArtNetPortInfo> *ports = &m_nodePorts[sender];
                    if (ports->contains(port.key())) {
                        m_portCycles[sender].insert(port.key(), m_pollCycle);
                        continue;
                    }
                    if (ports->size() >= RDM_ARTNET_CommunicationDetail::kMaxPortsPerNode) {
                        if (ceilingMet(Ceiling::NodePorts))
                            ceilings.append(QStringLiteral("node %1 reports more than %2 ports: the rest dropped")
                                                .arg(sender)
                                                .arg(RDM_ARTNET_CommunicationDetail::kMaxPortsPerNode));
                        break;
                    }
                    if (m_portCount >= kMaxPorts) {
                        const qsizetype before = gone.size();
                        if (!dropStalestNode(sender, gone)) {
                            if (ceilingMet(Ceiling::Ports))
                                ceilings.append(QStringLiteral("port table full (%1 ports, no node silent): new "
                                                               "ports dropped, first from %2")
                                                    .arg(kMaxPorts)
                                                    .arg(sender));
                            break;
                        }
                        for (qsizetype i = before; i < gone.size(); ++i)
                            forgetNode(gone.at(i));
                        ports = &m_nodePorts[sender];
                    }
                    ports->insert(port.key(), port);
                    m_portCycles[sender].insert(port.key(), m_pollCycle);
                    ++m_portCount;
                    if (m_todRequested.value(sender, false))
                        m_todRequested.remove(sender);
                }
            }
            if (!gone.isEmpty() && ceilingMet(Ceiling::Evictions))
                ceilings.append(QStringLiteral("nodes silent for %1 poll cycles forgotten to make room for new ones, "
                                               "first %2 for %3")
                                    .arg(kStaleCycles)
                                    .arg(gone.first(), sender));
            m_replyReady.wakeAll();
        }
        for (const QString &line : std::as_const(ceilings))
            LOG_INFO(line);
        if (!admitted)
            return;
        emit emitArtPollReply(sender, reply->longName, qlonglong(reply->mac), reply->bindIndex, reply->oem);
        announceRelease(sender, release);
        return;
    }
    default:
        return;
    }
}

bool RDM_ARTNET_Communication::ceilingMet(Ceiling ceiling)
{
    quint64 &logged = m_ceilingLogged[size_t(ceiling)];
    if (logged == m_pollCycle + 1)
        return false;
    logged = m_pollCycle + 1;
    return true;
}

bool RDM_ARTNET_Communication::admitNode(const QString &sender, QStringList &gone)
{
    const auto known = m_nodeCycle.find(sender);
    if (known != m_nodeCycle.end()) {
        if (known.value() == m_pollCycle)
            return true;
        // The node's first reply in this cycle: what it has not reported for a while
        // is no port of it any more (its port-addresses changed, a bind index went).
        m_nodesByCycle.erase({known.value(), sender});
        known.value() = m_pollCycle;
        m_nodesByCycle.insert({m_pollCycle, sender});
        const QHash<int, quint64> cycles = m_portCycles.value(sender);
        for (auto port = cycles.cbegin(); port != cycles.cend(); ++port)
            if (isStale(port.value()))
                removePort(sender, port.key());
        return true;
    }
    if (m_nodeCycle.size() >= kMaxNodes && !dropStalestNode(sender, gone))
        return false;
    m_nodeCycle.insert(sender, m_pollCycle);
    m_nodesByCycle.insert({m_pollCycle, sender});
    return true;
}

bool RDM_ARTNET_Communication::dropStalestNode(const QString &keep, QStringList &gone)
{
    for (auto it = m_nodesByCycle.cbegin(); it != m_nodesByCycle.cend() && isStale(it->first); ++it) {
        if (it->second == keep)
            continue;
        gone.append(it->second);
        m_nodeCycle.remove(it->second);
        m_nodesByCycle.erase(it);
        return true;
    }
    return false;
}

void RDM_ARTNET_Communication::forgetNode(const QString &ip)
{
    removeNodePorts(ip);
    const auto cycle = m_nodeCycle.constFind(ip);
    if (cycle != m_nodeCycle.cend()) {
        m_nodesByCycle.erase({cycle.value(), ip});
        m_nodeCycle.erase(cycle);
    }
    m_todRequested.remove(ip);
    m_tables.remove(ip);
    m_tableAsks.remove(ip);
    m_formerPorts.remove(ip);
    m_noOutputCycle.remove(ip);
    m_pagedBindIndexes.remove(ip);
    m_macOfNode.remove(ip);
    m_pollReplyAtMs.remove(ip);
    const auto stated = m_statedAddresses.constFind(ip);
    if (stated != m_statedAddresses.cend()) {
        m_statedCount -= int(stated->size());
        m_statedAddresses.erase(stated);
    }
    m_statedPages.remove(ip);
    m_pageCounts.remove(ip);
    m_addressAsks.remove(ip);
}

void RDM_ARTNET_Communication::removeNodePorts(const QString &ip)
{
    const auto node = m_nodePorts.constFind(ip);
    if (node != m_nodePorts.cend()) {
        m_portCount -= int(node->size());
        m_nodePorts.erase(node);
    }
    m_portCycles.remove(ip);
}

void RDM_ARTNET_Communication::removePort(const QString &ip, int key)
{
    const auto node = m_nodePorts.find(ip);
    if (node != m_nodePorts.end() && node->remove(key) > 0)
        --m_portCount;
    const auto cycles = m_portCycles.find(ip);
    if (cycles != m_portCycles.end())
        cycles->remove(key);
    const auto tables = m_tables.find(ip);
    if (tables != m_tables.end())
        tables->remove(key);
}

void RDM_ARTNET_Communication::setUidCycle(qint64 uid, quint64 cycle)
{
    const auto listed = m_uidListedInCycle.find(uid);
    if (listed != m_uidListedInCycle.end()) {
        m_uidsByCycle.erase({listed.value(), uid});
        listed.value() = cycle;
    } else {
        m_uidListedInCycle.insert(uid, cycle);
    }
    m_uidsByCycle.insert({cycle, uid});
}

void RDM_ARTNET_Communication::fileUid(qint64 uid, const QString &ip, const ArtNetPortInfo &port)
{
    const auto held = m_uidToIp.find(uid);
    if (held != m_uidToIp.end() && held.value() != ip) {
        const auto before = m_uidsOfNode.find(held.value());
        if (before != m_uidsOfNode.end()) {
            before->remove(uid);
            if (before->isEmpty())
                m_uidsOfNode.erase(before);
        }
    }
    m_uidToIp.insert(uid, ip);
    m_uidToPort.insert(uid, port);
    m_uidsOfNode[ip].insert(uid);
    // The port that listed it too is its own port now.
    const auto other = m_otherListings.constFind(uid);
    if (other != m_otherListings.cend() && other->ip == ip && other->port.key() == port.key())
        m_otherListings.erase(other);
}

void RDM_ARTNET_Communication::releasePortUids(const QString &ip,
                                               const std::function<bool(const ArtNetPortInfo &)> &portGone,
                                               PortRelease &release)
{
    const auto node = m_uidsOfNode.constFind(ip);
    if (node == m_uidsOfNode.cend())
        return;
    const QSet<qint64> uids = node.value(); // a copy: filing and forgetting change it
    for (qint64 uid : uids) {
        if (!portGone(m_uidToPort.value(uid)))
            continue;
        const auto other = m_otherListings.constFind(uid);
        if (other != m_otherListings.cend() && other->cycle + 1 >= m_pollCycle
            && !(other->ip == ip && portGone(other->port))
            && m_nodePorts.value(other->ip).contains(other->port.key())) {
            const OtherListing to = other.value();
            if (m_toldTwice.remove(uid)) {
                release.rowsGone.append(uid);
                m_rowsGoing.insert(uid, ip);
            }
            fileUid(uid, to.ip, to.port);
            setUidCycle(uid, m_pollCycle);
            release.moved[to.ip].append({uid, to.port.portAddress()});
        } else {
            forgetUid(uid);
            release.gone.append(uid);
        }
    }
}

void RDM_ARTNET_Communication::settleMoves(quint64 through)
{
    // Per new address, per former address, the fixtures that move; with their ports.
    QMap<QString, QMap<QString, QList<qlonglong>>> moved;
    QList<std::pair<qint64, OtherListing>> filed;
    {
        std::lock_guard lock(m_stateMutex);
        for (auto pending = m_pendingMoves.begin(); pending != m_pendingMoves.end() && pending.key() <= through;
             pending = m_pendingMoves.erase(pending)) {
            const quint64 cycle = pending.key();
            for (qint64 uid : std::as_const(pending.value())) {
                const auto other = m_otherListings.constFind(uid);
                const auto held = m_uidToIp.constFind(uid);
                if (other == m_otherListings.cend() || held == m_uidToIp.cend() || other->cycle != cycle)
                    continue;
                // Its node answered in that cycle (it still answers there), or the listing
                // no longer stands for the same node at the same port.
                const QString from = held.value();
                const quint64 mac = m_macOfNode.value(from);
                if (m_nodeCycle.value(from) >= cycle || mac == 0 || m_macOfNode.value(other->ip) != mac
                    || m_uidToPort.value(uid).key() != other->port.key()
                    || !m_nodePorts.value(other->ip).contains(other->port.key()))
                    continue;
                const OtherListing to = other.value();
                fileUid(uid, to.ip, to.port);
                setUidCycle(uid, to.cycle);
                moved[to.ip][from].append(uid);
                filed.append({uid, to});
            }
        }
    }
    for (auto to = moved.cbegin(); to != moved.cend(); ++to)
        announceMovesWithTheirNode(to.key(), to.value());
    for (const auto &[uid, to] : std::as_const(filed))
        emit emitNewFixture(to.ip, uid, to.port.portAddress());
}

void RDM_ARTNET_Communication::announceMovesWithTheirNode(const QString &to,
                                                         const QMap<QString, QList<qlonglong>> &moved)
{
    for (auto before = moved.cbegin(); before != moved.cend(); ++before) {
        LOG_INFO(QStringLiteral("Node ") + before.key() + QStringLiteral(" answers from ") + to
                     + QStringLiteral(" now (same MAC address): its fixtures move with it: "),
                 before->size());
        emit emitFixturesMoved(before.key(), to, before.value());
    }
}

void RDM_ARTNET_Communication::announceRelease(const QString &ip, const PortRelease &release)
{
    if (!release.gone.isEmpty()) {
        LOG_INFO(QStringLiteral("Node ") + ip + QStringLiteral(" reports a port gone for RDM: its fixtures go: "),
                 release.gone.size());
        emit emitFixturesGone(ip, release.gone);
    }
    if (!release.rowsGone.isEmpty()) {
        LOG_INFO(QStringLiteral("Node ") + ip + QStringLiteral(" reports a port gone for RDM: UIDs listed twice are "
                                                               "reached where the other fixture is, the rows go: "),
                 release.rowsGone.size());
        emit emitFixturesGone(ip, release.rowsGone);
    }
    const QSet<qlonglong> rowsGone(release.rowsGone.cbegin(), release.rowsGone.cend());
    for (auto to = release.moved.cbegin(); to != release.moved.cend(); ++to) {
        LOG_INFO(QStringLiteral("Node ") + ip + QStringLiteral(" reports a port gone for RDM: fixtures another port lists "
                                                               "too are reached through ")
                     + to.key() + QStringLiteral(": "),
                 to->size());
        QList<qlonglong> uids;
        for (const auto &[uid, portAddress] : *to)
            if (!rowsGone.contains(uid))
                uids.append(uid);
        if (to.key() != ip && !uids.isEmpty())
            emit emitFixturesMoved(ip, to.key(), uids);
        for (const auto &[uid, portAddress] : *to)
            emit emitNewFixture(to.key(), uid, portAddress);
    }
}

void RDM_ARTNET_Communication::forgetUid(qint64 uid)
{
    const auto held = m_uidToIp.constFind(uid);
    if (held != m_uidToIp.cend()) {
        const auto node = m_uidsOfNode.find(held.value());
        if (node != m_uidsOfNode.end()) {
            node->remove(uid);
            if (node->isEmpty())
                m_uidsOfNode.erase(node);
        }
    }
    m_otherListings.remove(uid);
    m_toldTwice.remove(uid);
    m_rowsGoing.remove(uid);
    m_uidToIp.remove(uid);
    m_uidToPort.remove(uid);
    const auto listed = m_uidListedInCycle.constFind(uid);
    if (listed != m_uidListedInCycle.cend()) {
        m_uidsByCycle.erase({listed.value(), uid});
        m_uidListedInCycle.erase(listed);
    }
}

bool RDM_ARTNET_Communication::isBroadcastAroundAdapter(const QHostAddress &to) const
{
    if (m_acceptedDestinations.isEmpty())
        return false;
    bool toIsV4 = false;
    bool adapterIsV4 = false;
    const quint32 to4 = to.toIPv4Address(&toIsV4);
    const quint32 adapter4 = m_acceptedDestinations.first().toIPv4Address(&adapterIsV4);
    if (!toIsV4 || !adapterIsV4)
        return false;
    // A node works its broadcast address out from its own mask (or its address class),
    // which need not be the adapter's: the broadcast address of a subnet of /24 or wider
    // that the adapter's address lies in reaches it. Narrower ones are left out: their
    // broadcast address may be another adapter's own address on the same interface.
    for (int hostBitCount = 8; hostBitCount < 32; ++hostBitCount) {
        const quint32 hostBits = (quint32(1) << hostBitCount) - 1;
        if ((to4 | hostBits) == to4 && (to4 & ~hostBits) == (adapter4 & ~hostBits))
            return true;
    }
    return false;
}

bool RDM_ARTNET_Communication::inAdapterSubnet(const QString &sender) const
{
    QString ip;
    QString mask;
    {
        std::lock_guard lock(m_stateMutex);
        ip = m_currentIP;
        mask = m_currentSUB;
    }
    bool ipIsV4 = false;
    bool maskIsV4 = false;
    bool senderIsV4 = false;
    const quint32 ip4 = QHostAddress(ip).toIPv4Address(&ipIsV4);
    const quint32 mask4 = QHostAddress(mask).toIPv4Address(&maskIsV4);
    const quint32 sender4 = QHostAddress(sender).toIPv4Address(&senderIsV4);
    // Without a subnet of its own (no mask, /31, /32) the poll goes to the address the
    // old rule gives, and every node that answers it is taken.
    const quint32 hostBits = ~mask4;
    if (!ipIsV4 || !maskIsV4 || (hostBits & (hostBits + 1)) != 0 || hostBits < 3)
        return true;
    return senderIsV4 && (sender4 & mask4) == (ip4 & mask4);
}

bool RDM_ARTNET_Communication::TableInProgress::complete() const
{
    qint64 read = 0;
    for (int count : blocks)
        read += count;
    return read >= total;
}

void RDM_ARTNET_Communication::noteTableBlock(const QString &sender, const ArtNetPortInfo &port,
                                              const ArtNetPackets::TodData &tod)
{
    quint64 cycle = 0;
    {
        std::lock_guard lock(m_stateMutex);
        cycle = m_pollCycle;
    }
    const int key = port.key();
    TableInProgress &table = m_tables[sender][key];
    // A TodNak holds no table: it begins none, and the first block read after it does.
    if (table.cycle != cycle || (!tod.nak && table.total != tod.total)) {
        // A new pass, or another table (fixtures came or went): its blocks are read afresh.
        const bool pending = table.checkPending;
        table = TableInProgress{};
        table.checkPending = pending;
        table.cycle = cycle;
        table.total = tod.nak ? -1 : tod.total;
    }
    // Blocks behind the one that completed the table (the rest of a table sent again)
    // change nothing, nor does a TodNak behind it.
    if (table.done)
        return;
    table.port = port;
    if (!tod.nak) {
        table.blocks.insert(tod.block, tod.count);
        if (table.complete()) {
            table.done = true;
            return;
        }
    }
    if (table.checkPending)
        return;
    table.checkPending = true;
    QTimer::singleShot(m_timings.todBlockWaitMs, this, [this, sender, key] { checkTable(sender, key); });
}

void RDM_ARTNET_Communication::checkTable(const QString &sender, int portKey)
{
    const auto node = m_tables.find(sender);
    if (node == m_tables.end())
        return;
    const auto table = node->find(portKey);
    if (table == node->end())
        return;
    table->checkPending = false;
    if (table->done)
        return;
    if (table->asksLeft <= 0) {
        LOG_INFO(QStringLiteral("Table of devices from ") + sender + QStringLiteral(" still incomplete after asking again"));
        table->done = true;
        return;
    }
    --table->asksLeft;
    LOG_INFO(QStringLiteral("Table of devices from ") + sender + QStringLiteral(" incomplete: asked for again, port-address "),
             table->port.portAddress());
    table->checkPending = true;
    const ArtNetPortInfo port = table->port;
    writeDatagramData(sender, ArtNetPackets::artTodRequest(port));
    QTimer::singleShot(m_timings.todBlockWaitMs, this, [this, sender, portKey] { checkTable(sender, portKey); });
}

std::optional<ArtNetPortInfo> RDM_ARTNET_Communication::tablePort(const QString &sender,
                                                                const ArtNetPackets::TodData &tod)
{
    const auto node = m_nodePorts.constFind(sender);
    if (node != m_nodePorts.cend()) {
        if (const std::optional<ArtNetPortInfo> reported = portFor(node.value(), tod))
            return reported;
    }
    // A port the node reported before a fixture's removal dropped its records: only from
    // a node still heard from, for a port reported within the stale count of cycles.
    const auto formerNode = m_formerPorts.find(sender);
    const auto nodeCycle = m_nodeCycle.constFind(sender);
    if (formerNode == m_formerPorts.end() || nodeCycle == m_nodeCycle.cend() || isStale(nodeCycle.value()))
        return std::nullopt;
    QMap<int, ArtNetPortInfo> former; // the ports at the table's port-address
    const int first = int(tod.portAddress()) << 10;
    for (auto port = formerNode->lowerBound(first); port != formerNode->end() && port.key() < first + (1 << 10); ++port)
        if (!isStale(port->second))
            former.insert(port.key(), port->first);
    const std::optional<ArtNetPortInfo> found = portFor(former, tod);
    if (!found)
        return std::nullopt;
    // Filed again, as its node's next ArtPollReply would file it: a flush reaches it.
    const auto cycle = formerNode->constFind(found->key());
    QMap<int, ArtNetPortInfo> &ports = m_nodePorts[sender];
    if (!ports.contains(found->key()) && ports.size() < RDM_ARTNET_CommunicationDetail::kMaxPortsPerNode
        && m_portCount < kMaxPorts) {
        ports.insert(found->key(), *found);
        m_portCycles[sender].insert(found->key(), cycle->second);
        ++m_portCount;
        formerNode->erase(cycle);
        if (formerNode->isEmpty())
            m_formerPorts.erase(formerNode);
    }
    return found;
}

std::optional<ArtNetPortInfo> RDM_ARTNET_Communication::portFor(const QMap<int, ArtNetPortInfo> &ports,
                                                              const ArtNetPackets::TodData &tod)
{
    // The ports at the table's port-address (keys begin with it); where there are
    // several, the one BindIndex (0 and 1 alike) and Port (1-4) name, else the first the
    // BindIndex names. A node that numbers no bind index fills 0 or 1 in its tables
    // whatever its replies say: such a table is for the first port there. A table naming
    // another bind index the node never reported at that port-address is for a port not
    // known here (its reply lost, or still to come): none of the ports known is its port.
    const uint8_t named = tod.bindIndex == 0 ? 1 : tod.bindIndex;
    const int first = int(tod.portAddress()) << 10;
    std::optional<ArtNetPortInfo> sameBind;
    std::optional<ArtNetPortInfo> firstThere;
    for (auto port = ports.lowerBound(first); port != ports.cend() && port.key() < first + (1 << 10); ++port) {
        const ArtNetPortInfo &candidate = port.value();
        const bool bindMatches = candidate.bindIndex() == named;
        const bool portMatches = tod.portField < 1 || tod.portField > 4 || candidate.index + 1 == tod.portField;
        if (bindMatches && portMatches)
            return candidate;
        if (bindMatches && !sameBind)
            sameBind = candidate;
        if (!firstThere)
            firstThere = candidate;
    }
    if (sameBind)
        return sameBind;
    return named == 1 ? firstThere : std::nullopt;
}

void RDM_ARTNET_Communication::onRemovedFixtureFromList(qlonglong devUID)
{
    LOG_INFO(Q_FUNC_INFO, RDM_ARTNET_CommunicationDetail::hex(devUID));
    std::lock_guard lock(m_stateMutex);
    const auto ip = m_uidToIp.constFind(devUID);
    const auto going = m_rowsGoing.constFind(devUID);
    if (going != m_rowsGoing.cend()) {
        const QString rowNode = going.value();
        m_rowsGoing.erase(going);
        // The row of the fixture that was at rowNode went; the other fixture with the
        // UID, reached elsewhere now, stays (its own row follows).
        if (ip != m_uidToIp.cend() && ip.value() != rowNode)
            return;
    }
    if (ip != m_uidToIp.cend()) {
        // The node's ports come back with its next ArtPollReply; a table it sends before
        // that for one of them is still taken (tablePort).
        const QString node = ip.value();
        const QMap<int, ArtNetPortInfo> ports = m_nodePorts.value(node);
        const QHash<int, quint64> cycles = m_portCycles.value(node);
        if (m_nodeCycle.contains(node) && !ports.isEmpty()) {
            QMap<int, std::pair<ArtNetPortInfo, quint64>> &former = m_formerPorts[node];
            for (auto port = former.begin(); port != former.end();)
                port = isStale(port->second) ? former.erase(port) : std::next(port);
            for (auto port = ports.cbegin(); port != ports.cend(); ++port) {
                const quint64 cycle = cycles.value(port.key());
                if (!isStale(cycle) && (former.contains(port.key())
                                        || former.size() < RDM_ARTNET_CommunicationDetail::kMaxPortsPerNode))
                    former.insert(port.key(), {port.value(), cycle});
            }
            if (former.isEmpty())
                m_formerPorts.remove(node);
        }
        removeNodePorts(node);
    }
    forgetUid(devUID);
}

void RDM_ARTNET_Communication::onUpdateCurrentPage(Main_PageNames::Page page)
{
    m_currentPage.store(page);
    if (!isRdmPageOrPopup(page, m_currentPopup.load()))
        wakeWaiters(true);
    LOG_INFO(QStringLiteral("Current page in Discovery"), int(page));
}

void RDM_ARTNET_Communication::onUpdateCurrentPopup(Main_PageNames::PopupName popup)
{
    LOG_INFO(Q_FUNC_INFO, int(popup));
    m_currentPopup.store(popup);
    if (!isRdmPageOrPopup(m_currentPage.load(), popup))
        wakeWaiters(true);
}

void RDM_ARTNET_Communication::wakeWaiters(bool endWaits)
{
    QMutexLocker wait(&s_waitMutex);
    if (endWaits)
        ++m_wakeGeneration;
    m_replyReady.wakeAll();
}

// ---------------------------------------------------------------- reply store

template<typename Predicate>
void RDM_ARTNET_Communication::waitFor(int ms, Predicate ready)
{
    QDeadlineTimer deadline(qMax(0, ms));
    const quint64 generation = m_wakeGeneration;
    while (!ready() && !m_abort.load() && generation == m_wakeGeneration) {
        if (!m_replyReady.wait(&s_waitMutex, deadline))
            break;
    }
}

// ---------------------------------------------------------------- RDM operations

RDM_ARTNET_Communication::Target RDM_ARTNET_Communication::targetFor(qint64 uid) const
{
    std::lock_guard lock(m_stateMutex);
    Target target{uid, {}, {}};
    if (!m_uidToIp.contains(uid)) {
        // A manufacturer's broadcast: its smallest known UID, the first at or behind the
        // manufacturer's first UID.
        const auto first = m_uidToIp.lowerBound(uid & ~0xFFFFFFFFLL);
        if (first != m_uidToIp.cend() && (first.key() | 0xFFFFFFFFLL) == uid)
            target.uid = first.key();
    }
    target.port = m_uidToPort.value(target.uid);
    target.ip = m_uidToIp.value(target.uid);
    target.nodeSilent = isSilentLocked(target.ip);
    return target;
}

void RDM_ARTNET_Communication::setSilentNodes(const QSet<QString> &nodes)
{
    QSet<QString> silent;
    {
        std::lock_guard lock(m_stateMutex);
        for (const QString &ip : nodes) {
            // Its answer to this cycle's poll came after discovery closed the cycle it missed.
            const auto cycle = m_nodeCycle.constFind(ip);
            if (cycle != m_nodeCycle.cend() && cycle.value() == m_pollCycle)
                continue;
            silent.insert(ip);
        }
        if (silent == m_silentNodes)
            return;
        m_silentNodes = silent;
        m_silentCount.store(int(m_silentNodes.size()));
    }
    LOG_INFO(QStringLiteral("Requests to the fixtures of these silent nodes end at once: "),
             QStringList(silent.cbegin(), silent.cend()).join(QLatin1Char(' ')));
}

QSet<QString> RDM_ARTNET_Communication::silentNodes() const
{
    std::lock_guard lock(m_stateMutex);
    return m_silentNodes;
}

bool RDM_ARTNET_Communication::pollReplySince(const QString &ip, qint64 sinceMs) const
{
    // Noted where it was read (while the address is awaited), or once handled.
    const auto awaited = m_nodeAwaits.constFind(ip);
    if (awaited != m_nodeAwaits.cend() && awaited->answeredAtMs >= sinceMs)
        return true;
    std::lock_guard lock(m_stateMutex);
    const auto at = m_pollReplyAtMs.constFind(ip);
    return at != m_pollReplyAtMs.cend() && at.value() >= sinceMs;
}

int RDM_ARTNET_Communication::exchangeThroughNode(RDM_Packet &packet, const QString &nodeIp, int waitMs)
{
    LOG_INFO(Q_FUNC_INFO, RDM_ARTNET_CommunicationDetail::hex(packet.destination()), nodeIp, waitMs);
    // The record is this request's, whichever way it ends: an earlier request's would
    // answer for it otherwise.
    t_notSentOn = nullptr;
    if (!m_initStatus.load())
        return notStarted(packet);
    bool isV4 = false;
    const quint32 address = QHostAddress(nodeIp).toIPv4Address(&isV4);
    // Only a node of the adapter's own network is heard (and no address that is no node:
    // the adapter's own, a broadcast).
    if (!isV4 || address == 0 || nodeIp == currentIP() || nodeIp == broadcastIP() || !inAdapterSubnet(nodeIp)) {
        LOG_INFO(QStringLiteral("No node can answer at "), nodeIp, QStringLiteral(" on this adapter's network"));
        packet.clear();
        return RDM_Packet::ResultFailed;
    }
    // A node whose network is coming up at the address misses the polls before: polled
    // again until it answers one sent in this wait, or the wait is over. Its answer is
    // noted as it is read: a GUI thread held meanwhile does not hide it.
    QDeadlineTimer deadline(qMax(0, waitMs));
    quint64 generation = 0;
    qint64 since = 0;
    {
        QMutexLocker wait(&s_waitMutex);
        generation = m_wakeGeneration;
        ++m_nodeAwaits[nodeIp].waiters;
        since = m_addressClock.elapsed();
    }
    const auto awaitEnds = qScopeGuard([this, &nodeIp] {
        QMutexLocker wait(&s_waitMutex);
        const auto awaited = m_nodeAwaits.find(nodeIp);
        if (awaited != m_nodeAwaits.end() && --awaited->waiters <= 0)
            m_nodeAwaits.erase(awaited);
    });
    const auto answered = [&] {
        QMutexLocker wait(&s_waitMutex);
        return pollReplySince(nodeIp, since);
    };
    while (!answered()) {
        if (deadline.hasExpired() || m_abort.load()) {
            LOG_INFO(QStringLiteral("No node answered a poll at "), nodeIp);
            packet.clear();
            return RDM_Packet::ResultFailed;
        }
        {
            // Not a new poll cycle: nodes that answer it are heard as ever, and nothing
            // counts as silent for it.
            QMutexLocker packets(&s_packetMutex);
            {
                std::lock_guard lock(m_stateMutex);
                m_pollAsk = ++m_pageAsks;
            }
            emit emitWrite(broadcastIP(), artPoll());
        }
        QMutexLocker wait(&s_waitMutex);
        QDeadlineTimer slice(qMin<qint64>(m_timings.nodePollGapMs, deadline.remainingTime()));
        while (!pollReplySince(nodeIp, since) && !m_abort.load() && generation == m_wakeGeneration) {
            if (!m_replyReady.wait(&s_waitMutex, slice))
                break;
        }
        if (generation != m_wakeGeneration) {
            // The user left the RDM pages, or the link went: the wait ends with them.
            packet.clear();
            return RDM_Packet::ResultFailed;
        }
    }
    // The ports its answers named, for a node the GUI thread has not taken in yet.
    QMap<int, ArtNetPortInfo> answeredPorts;
    {
        QMutexLocker wait(&s_waitMutex);
        answeredPorts = m_nodeAwaits.value(nodeIp).ports;
    }
    Target target{packet.destination(), {}, nodeIp};
    {
        std::lock_guard lock(m_stateMutex);
        // The fixture's own port (its node took another address, not other ports); one
        // no longer known is looked for at the node's first port.
        const auto port = m_uidToPort.constFind(target.uid);
        if (port != m_uidToPort.cend())
            target.port = port.value();
        else if (const QMap<int, ArtNetPortInfo> ports = m_nodePorts.value(nodeIp); !ports.isEmpty())
            target.port = ports.first();
        else if (!answeredPorts.isEmpty())
            target.port = answeredPorts.first();
    }
    QMutexLocker request(&s_requestMutex);
    return exchange(packet, target);
}

int RDM_ARTNET_Communication::send_And_Receive_RDM_Message(RDM_Packet &packet)
{
    LOG_FUNCTION();
    if (!m_initStatus.load())
        return notStarted(packet);
    QMutexLocker request(&s_requestMutex);

    return exchange(packet, targetFor(packet.destination()));
}

int RDM_ARTNET_Communication::notStarted(const RDM_Packet &packet)
{
    // A link not started writes nothing: the request never left, and its caller reads
    // that of this request, not what an earlier one on this thread left behind.
    LOG_INFO(QStringLiteral("Not sent, the link is not started: "),
             RDM_ARTNET_CommunicationDetail::hex(packet.destination()));
    t_notSentOn = this;
    return RDM_Packet::ResultFailed;
}

bool RDM_ARTNET_Communication::lastExchangeNotSent() const
{
    return t_notSentOn == this;
}

int RDM_ARTNET_Communication::exchange(RDM_Packet &packet, const Target &target)
{
    const qint64 asked = packet.destination();
    t_notSentOn = nullptr;
    if (target.nodeSilent) {
        // Its node answers no poll (restarting, or gone): the request and its tries would
        // only wait out their time-outs. Said as what it is, not as the fixture's silence.
        LOG_INFO(QStringLiteral("Not sent, node "), target.ip, QStringLiteral(" does not answer: "),
                 RDM_ARTNET_CommunicationDetail::hex(asked));
        packet.clear();
        return RDM_Packet::ResultNodeSilent;
    }
    // A UID no node announced keeps port ID 0, as its default record has no port.
    packet[RDM_Packet::PortIdResponseType] = target.ip.isEmpty() ? 0 : target.port.rdmPortId();
    packet.stampTransactionNumber(nextTransactionNumber());
    QString ip = target.ip;
    if (ip.isEmpty()) {
        ip = broadcastIP();
        LOG_INFO(QStringLiteral("Using broadcast ip "), RDM_ARTNET_CommunicationDetail::hex(target.uid), QStringLiteral(" In Map "), RDM_ARTNET_CommunicationDetail::uidMapText(uidToIp()));
    }
    const ArtNetReplyStore::Request expected = requestFor(packet, target);
    const uint16_t sentKey = packet.heldPid();
    {
        QMutexLocker wait(&s_waitMutex);
        // A batch still waiting for this fixture's reply goes first: this exchange's own
        // reply could otherwise be filed with the batch.
        waitFor(int(qMin<qint64>(batchWaitLeftMs(asked), m_timings.firstWaitMs + m_timings.secondWaitMs)),
                [&] { return batchWaitLeftMs(asked) == 0; });
        // A reply left over from an earlier exchange must not answer this one (its number
        // tells it apart; it goes, so that none pile up).
        const ArtNetReplyStore::Request leftOver = anyTransaction(expected);
        if (sentKey == kHeldQueuedMessage) {
            m_replies.removeAll(leftOver);
        } else {
            while (m_replies.find(sentKey, leftOver))
                m_replies.remove(sentKey, leftOver);
        }
    }
    const QByteArray datagram = artRdm(target.port, packet);
    {
        // A refusal of the same datagram long ago (its transaction number came round) is
        // not this one's.
        QMutexLocker wait(&s_waitMutex);
        m_refusedWrites.removeAll(datagram);
    }
    emit emitWrite(ip, datagram);
    // Queued behind the write: once set, the I/O thread has written the request or
    // refused it (the write's own thread waits on no one).
    auto handled = std::make_shared<bool>(false);
    postToIo([handled, this] {
        QMutexLocker wait(&s_waitMutex);
        *handled = true;
        m_replyReady.wakeAll();
    });

    QMutexLocker wait(&s_waitMutex);
    uint16_t key = sentKey;
    bool refused = false;
    const auto takeRefused = [&] {
        const qsizetype at = m_refusedWrites.indexOf(datagram);
        if (at >= 0) {
            m_refusedWrites.removeAt(at);
            refused = true;
        }
        return refused;
    };
    waitFor(m_timings.firstWaitMs, [&] {
        if (takeRefused())
            return true;
        return key == kHeldQueuedMessage ? m_replies.smallestKeyFrom(expected) >= 0 : m_replies.find(key, expected) != nullptr;
    });
    if (!refused && m_abort.load()) {
        // A stop may have come before the I/O thread got to the write, which then wrote
        // nothing: whether the request left decides what the caller is told.
        QDeadlineTimer settle(kWriteSettleMs);
        while (!*handled && m_replyReady.wait(&s_waitMutex, settle)) {
        }
        takeRefused();
    }
    if (refused) {
        // Nothing can answer a request that never left.
        LOG_INFO(QStringLiteral("Not sent (refused by the network, or the link stopped first), node "), ip, QStringLiteral(": "),
                 RDM_ARTNET_CommunicationDetail::hex(asked));
        packet.clear();
        t_notSentOn = this;
        return RDM_Packet::ResultFailed;
    }
    if (key == kHeldQueuedMessage) {
        const int smallest = m_replies.smallestKeyFrom(expected);
        if (smallest >= 0)
            key = uint16_t(smallest);
    }
    packet.clear();
    if (m_abort.load()) {
        m_replies.remove(key, expected);
        LOG_INFO(QStringLiteral(" abortOperation"));
        return RDM_Packet::ResultFailed;
    }
    return resultOf(receiveReply(key, expected, packet, exchangeLog()));
}

bool RDM_ARTNET_Communication::batchOver(const OpenBatch &batch) const
{
    return batch.deadline.hasExpired() || m_abort.load() || batch.wakeGeneration != m_wakeGeneration;
}

qint64 RDM_ARTNET_Communication::batchWaitLeftMs(qint64 asked) const
{
    qint64 left = 0;
    for (const OpenBatch &batch : m_batches) {
        if (batchOver(batch))
            continue;
        for (const BatchEntry &entry : batch.entries) {
            if (entry.state == BatchEntry::Waiting
                && (ArtNetReplyStore::sourceMatches(entry.request.uid, asked)
                    || ArtNetReplyStore::sourceMatches(asked, entry.request.uid)))
                left = qMax(left, batch.deadline.isForever() ? qint64(m_timings.firstWaitMs + m_timings.secondWaitMs)
                                                             : qMax<qint64>(1, batch.deadline.remainingTime()));
        }
    }
    return left;
}

bool RDM_ARTNET_Communication::deliverToBatch(uint16_t key, const StoredReply &reply)
{
    for (OpenBatch &batch : m_batches) {
        if (batchOver(batch))
            continue; // late: the batch no longer waits for it
        for (BatchEntry &entry : batch.entries) {
            if (entry.state == BatchEntry::Waiting && entry.key == key
                && ArtNetReplyStore::answers(reply, entry.request)) {
                entry.state = BatchEntry::Arrived;
                entry.datagram = reply.datagram;
                return true;
            }
        }
    }
    return false;
}

int RDM_ARTNET_Communication::resultOf(Received received)
{
    switch (received) {
    case Received::Frame:
        return RDM_Packet::ResultSuccess;
    case Received::Busy:
        return RDM_Packet::ResultBusy;
    case Received::Timeout:
        return RDM_Packet::ResultTimeout;
    case Received::BadReply:
        return RDM_Packet::ResultBadReply;
    case Received::Failed:
        break;
    }
    return RDM_Packet::ResultFailed;
}

QList<int> RDM_ARTNET_Communication::send_And_Receive_RDM_Messages(QList<RDM_Packet> &packets)
{
    LOG_FUNCTION();
    QList<int> results(packets.size(), int(RDM_Packet::ResultFailed));
    const quint64 batch = beginExchanges(packets);
    for (RDM_Packet &packet : packets)
        packet.clear();
    if (batch == 0)
        return results;
    for (bool over = false; !over;) {
        for (BatchReply &reply : takeReplies(batch, m_timings.firstWaitMs + m_timings.secondWaitMs, over)) {
            results[reply.index] = reply.result;
            packets[reply.index] = reply.reply;
        }
    }
    endExchanges(batch);
    return results;
}

quint64 RDM_ARTNET_Communication::beginExchanges(const QList<RDM_Packet> &packets)
{
    LOG_FUNCTION();
    if (!m_initStatus.load() || packets.isEmpty())
        return 0;
    QMutexLocker request(&s_requestMutex);
    quint64 batch;
    {
        QMutexLocker wait(&s_waitMutex);
        // A batch whose wait is over with nothing left to take has nothing more to give
        // (one whose caller went away without ending it, too).
        m_batches.removeIf([this](const std::pair<const quint64 &, OpenBatch &> open) {
            return batchOver(open.second)
                   && std::none_of(open.second.entries.cbegin(), open.second.entries.cend(),
                                   [](const BatchEntry &e) { return e.state == BatchEntry::Arrived; });
        });
        batch = ++m_lastBatch;
        m_batches[batch].wakeGeneration = m_wakeGeneration;
    }
    for (RDM_Packet packet : packets) {
        const qint64 asked = packet.destination();
        const Target target = targetFor(asked);
        // A UID no node announced keeps port ID 0, as its default record has no port.
    packet[RDM_Packet::PortIdResponseType] = target.ip.isEmpty() ? 0 : target.port.rdmPortId();
        packet.stampTransactionNumber(nextTransactionNumber());
        const QString ip = target.ip.isEmpty() ? broadcastIP() : target.ip;
        const uint16_t key = packet.heldPid();
        const ArtNetReplyStore::Request expected = requestFor(packet, target);
        if (target.nodeSilent) {
            // Answered at once as not sent (see exchange).
            LOG_INFO(QStringLiteral("Not sent, node "), target.ip, QStringLiteral(" does not answer: "),
                     RDM_ARTNET_CommunicationDetail::hex(asked));
            QMutexLocker wait(&s_waitMutex);
            BatchEntry entry{expected, key, BatchEntry::Arrived, {}};
            entry.nodeSilent = true;
            m_batches[batch].entries.append(entry);
            continue;
        }
        const QByteArray datagram = artRdm(target.port, packet);
        {
            // A reply left over from an earlier exchange must not answer this one, nor a
            // refusal of the same datagram long ago (its transaction number came round).
            QMutexLocker wait(&s_waitMutex);
            const ArtNetReplyStore::Request leftOver = anyTransaction(expected);
            while (m_replies.find(key, leftOver))
                m_replies.remove(key, leftOver);
            m_refusedWrites.removeAll(datagram);
            BatchEntry entry{expected, key, BatchEntry::Waiting, {}};
            entry.sent = datagram;
            m_batches[batch].entries.append(entry);
        }
        emit emitWrite(ip, datagram);
    }
    QMutexLocker wait(&s_waitMutex);
    m_batches[batch].deadline.setRemainingTime(m_timings.firstWaitMs + m_timings.secondWaitMs);
    // The link is free for other exchanges (a user's SET) while the batch waits out its
    // silent entries.
    return batch;
}

QList<RDM_Communication::BatchReply> RDM_ARTNET_Communication::takeReplies(quint64 batch, int waitMs, bool &over)
{
    QList<BatchReply> replies;
    QMutexLocker wait(&s_waitMutex);
    auto it = m_batches.find(batch);
    if (it == m_batches.end()) {
        over = true;
        return replies;
    }
    // Looked up anew after every wake: the map may have changed while the wait let go of
    // the lock (another caller's batch begun, or this one dropped once over).
    auto arrived = [&] {
        const auto open = m_batches.constFind(batch);
        return open == m_batches.cend()
               || std::any_of(open->entries.cbegin(), open->entries.cend(),
                              [](const BatchEntry &e) { return e.state == BatchEntry::Arrived; });
    };
    const qint64 left = batchOver(*it) ? 0 : it->deadline.remainingTime();
    waitFor(int(left < 0 ? qint64(waitMs) : qMin<qint64>(waitMs, left)), arrived);
    it = m_batches.find(batch);
    if (it == m_batches.end()) {
        over = true;
        return replies;
    }
    bool waiting = false;
    for (int i = 0; i < it->entries.size(); ++i) {
        BatchEntry &entry = it->entries[i];
        if (entry.state == BatchEntry::Waiting)
            waiting = true;
        if (entry.state != BatchEntry::Arrived)
            continue;
        BatchReply reply;
        reply.index = i;
        if (entry.notSent) {
            // Nothing can answer a request that never left.
            LOG_INFO(QStringLiteral("Not sent, the network refused the request to node "), entry.request.sentTo,
                     QStringLiteral(": "), RDM_ARTNET_CommunicationDetail::hex(entry.request.uid));
            reply.notSent = true;
            reply.result = RDM_Packet::ResultFailed;
        } else {
            reply.result = entry.nodeSilent
                               ? int(RDM_Packet::ResultNodeSilent)
                               : resultOf(readDatagram(entry.datagram, entry.key, reply.reply, exchangeLog()));
        }
        entry.state = BatchEntry::Taken;
        entry.datagram.clear();
        replies.append(reply);
    }
    over = !waiting || batchOver(*it);
    return replies;
}

void RDM_ARTNET_Communication::endExchanges(quint64 batch)
{
    QMutexLocker wait(&s_waitMutex);
    const auto it = m_batches.constFind(batch);
    if (it == m_batches.cend())
        return;
    int answered = 0;
    for (const BatchEntry &entry : it->entries)
        answered += entry.state == BatchEntry::Waiting ? 0 : 1;
    if (m_abort.load())
        LOG_INFO(QStringLiteral(" abortOperation"));
    LOG_INFO(QStringLiteral("Answered "), answered, QStringLiteral(" of "), int(it->entries.size()));
    m_batches.erase(it);
    m_replyReady.wakeAll(); // exchanges that waited for this batch go on
}

bool RDM_ARTNET_Communication::recv_RDM_Message(RDM_Packet &packet)
{
    LOG_FUNCTION();
    const uint16_t key = packet.heldPid();
    ArtNetReplyStore::Request request{packet.destination(), QString()}; // from any node
    packet.clear();
    QMutexLocker wait(&s_waitMutex);
    // The answer repeats the sub-device and answers the command class of the request sent,
    // and goes to its source.
    request.commandClass = m_awaitedShape.commandClass;
    request.subDevice = m_awaitedShape.subDevice;
    request.requester = m_awaitedShape.requester;
    request.oneOfTransactions = m_awaitedTransactions;
    request.storedAfter = m_awaitedAfter;
    return receiveReply(key, request, packet, readLog()) == Received::Frame;
}

const RDM_ARTNET_Communication::ReceiveLog &RDM_ARTNET_Communication::exchangeLog()
{
    using RDM_ARTNET_CommunicationDetail::hex;
    static const ReceiveLog log{
        [](uint16_t key) { LOG_INFO(QStringLiteral("Not received. Waiting 1s...., "), hex(key)); },
        [](uint16_t key) { LOG_INFO(QStringLiteral("Still not received "), hex(key)); },
        [](uint16_t key) { LOG_INFO(QStringLiteral("Received somedata but size is 0 "), hex(key)); },
        QStringLiteral("Still size is 0"),
        [](uint16_t key, int size) { LOG_INFO(QStringLiteral(" Cann't recv "), hex(key), size); },
        QStringLiteral("RDM DMX interface is busy"),
        QStringLiteral("RDM Response timeout occured"),
        [](int size) { LOG_INFO(QStringLiteral(" rxData Size mismatch"), size); },
        [](int size) { LOG_INFO(QStringLiteral(" rcvBuff Size mismatch"), size); }};
    return log;
}

const RDM_ARTNET_Communication::ReceiveLog &RDM_ARTNET_Communication::readLog()
{
    static const ReceiveLog log{
        [](uint16_t key) { LOG_INFO(QStringLiteral(" Not received. Waiting 1s...., "), key); },
        [](uint16_t key) { LOG_INFO(QStringLiteral(" Still not received "), key); },
        [](uint16_t) { LOG_INFO(QStringLiteral(" Received somedata but size is 0 ")); },
        QStringLiteral(" Still size is 0"),
        [](uint16_t key, int) { LOG_INFO(QStringLiteral(" Unable to recv data for PID = "), key); },
        QStringLiteral(" RDM DMX interface is busy"),
        QStringLiteral(" RDM Response timeout occured"),
        [](int) { LOG_INFO(QStringLiteral(" rxData Size mismatch")); },
        [](int) { LOG_INFO(QStringLiteral(" rcvBuff Size mismatch")); }};
    return log;
}

RDM_ARTNET_Communication::Received RDM_ARTNET_Communication::receiveReply(uint16_t key,
                                                                          const ArtNetReplyStore::Request &request,
                                                                          RDM_Packet &packet, const ReceiveLog &log)
{
    if (!m_replies.find(key, request)) {
        log.notReceived(key);
        waitFor(m_timings.secondWaitMs, [&] { return m_replies.find(key, request) != nullptr; });
        if (!m_replies.find(key, request)) {
            log.stillNotReceived(key);
            return Received::Failed;
        }
    }
    if (m_replies.find(key, request)->datagram.isEmpty()) {
        log.sizeZero(key);
        waitFor(m_timings.emptyEntryWaitMs, [&] { return m_replies.hasFresh(key, request, true); });
        if (!m_replies.hasFresh(key, request, true)) {
            LOG_INFO(log.stillSizeZero);
            m_replies.remove(key, request);
            return Received::Failed;
        }
    }
    const QByteArray datagram = m_replies.find(key, request)->datagram;
    m_replies.remove(key, request);
    return readDatagram(datagram, key, packet, log);
}

RDM_ARTNET_Communication::Received RDM_ARTNET_Communication::readDatagram(const QByteArray &datagram, uint16_t key,
                                                                          RDM_Packet &packet, const ReceiveLog &log) const
{
    packet.clear();
    const QByteArray rdm = datagram.mid(kArtRdmHeader);
    if (m_abort.load() || rdm.size() < 24) {
        log.unreadable(key, int(rdm.size()));
        return Received::Failed;
    }
    if (uint8_t(rdm[0]) == 0xFF && uint8_t(rdm[1]) == 0xFF && uint8_t(rdm[2]) == 0xFF) {
        if (uint8_t(rdm[3]) == 0x10) {
            LOG_INFO(log.busy);
            return Received::Busy;
        }
        if (uint8_t(rdm[3]) == 0x20) {
            LOG_INFO(log.timeout);
            return Received::Timeout;
        }
    }
    switch (RDM_ARTNET_CommunicationDetail::copyReply(rdm, packet, true)) {
    case RDM_ARTNET_CommunicationDetail::Check::Good:
        return Received::Frame;
    case RDM_ARTNET_CommunicationDetail::Check::SizeMismatch:
        log.sizeMismatch(int(rdm.size()));
        return Received::BadReply;
    case RDM_ARTNET_CommunicationDetail::Check::TooLong:
        log.tooLong(int(rdm.size()));
        return Received::BadReply;
    case RDM_ARTNET_CommunicationDetail::Check::BadFraming:
        LOG_INFO(QStringLiteral(" RDM reply whose header fields disagree (sub-start code, message length, PDL, "
                                "response type), size "),
                 int(rdm.size()));
        return Received::BadReply;
    case RDM_ARTNET_CommunicationDetail::Check::BadChecksum:
        break;
    }
    LOG_INFO(QStringLiteral(" Invalid CheckSum or Non-RDM Packet Received"));
    return Received::BadReply;
}

int RDM_ARTNET_Communication::recv_RDM_Brodcast_Response(RDM_Packet &packet, uint32_t &lastPacketNumber)
{
    LOG_INFO(QString::fromLatin1(Q_FUNC_INFO) + RDM_ARTNET_CommunicationDetail::threadText());
    const uint16_t key = packet.heldPid();
    const qint64 asked = packet.destination();
    const QString anyNode;
    QMutexLocker wait(&s_waitMutex);
    waitFor(m_timings.broadcastWaitMs, [&] { return m_replies.hasFresh(key, asked, anyNode, true); });
    if (m_abort.load()) {
        LOG_INFO(QStringLiteral(" send_And_Receive_RDM_Message Cann't be sent, due to ETH connection issue"));
        return -1;
    }
    StoredReply *found = m_replies.find(key, asked, anyNode);
    if (!found || found->datagram.isEmpty())
        return -1;
    StoredReply &entry = *found;
    const QByteArray rdm = entry.datagram.mid(kArtRdmHeader);
    entry.datagram.clear(); // read once; the entry itself stays
    if (m_abort.load() || rdm.isEmpty()) {
        LOG_INFO(QStringLiteral(" recv_RDM_Brodcast_Response Cann't be sent, due to ETH connection issue "));
        return -1;
    }
    if (RDM_ARTNET_CommunicationDetail::copyReply(rdm, packet, false) == RDM_ARTNET_CommunicationDetail::Check::Good)
        return 1;
    LOG_INFO(QStringLiteral("*************** Incorrect Check Sum m_pActual = "), 0, QStringLiteral("*************"));
    for (int i = 0; i < qMin(50, int(rdm.size())); ++i)
        LOG_INFO(QString::number(uint8_t(rdm[i]), 16));
    if (RDM_ARTNET_CommunicationDetail::byteAt(rdm, 0) == 0xFF && RDM_ARTNET_CommunicationDetail::byteAt(rdm, 1) == 0xFF && RDM_ARTNET_CommunicationDetail::byteAt(rdm, 2) == 0xFF && RDM_ARTNET_CommunicationDetail::byteAt(rdm, 3) == 0x10)
        return 0;
    lastPacketNumber = uint32_t(RDM_ARTNET_CommunicationDetail::byteAt(rdm, 0)) << 24 | uint32_t(RDM_ARTNET_CommunicationDetail::byteAt(rdm, 1)) << 16
                       | uint32_t(RDM_ARTNET_CommunicationDetail::byteAt(rdm, 2)) << 8 | RDM_ARTNET_CommunicationDetail::byteAt(rdm, 3);
    LOG_INFO(QStringLiteral("Last Successfully sent packet num = "), lastPacketNumber);
    return 3;
}

bool RDM_ARTNET_Communication::send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                                                int connectionType)
{
    UnsentFixtures unsent;
    return sendToListed(packet, expectReply, uids, connectionType, unsent);
}

bool RDM_ARTNET_Communication::sendToListed(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                                            int connectionType, UnsentFixtures &unsent)
{
    LOG_FUNCTION();
    unsent = {};
    QMutexLocker packets(&s_packetMutex);
    const qint64 dest = packet.destination();
    QList<qint64> targets;
    bool listMode = false;
    QMap<qint64, QString> ips;
    QMap<qint64, ArtNetPortInfo> ports;
    QString broadcast;
    QSet<QString> silent;
    {
        std::lock_guard lock(m_stateMutex);
        ips = m_uidToIp;
        ports = m_uidToPort;
        broadcast = m_broadcastIP;
        silent = m_silentNodes;
    }
    if (ips.contains(dest)) {
        targets.append(dest);
    } else {
        targets = uids;
        listMode = true;
    }
    QList<uint16_t> sentAddresses;
    QList<uint8_t> usedPorts;
    {
        // A reply read on its own answers one of the copies about to go out: none kept
        // from before them, whatever number it carries.
        QMutexLocker wait(&s_waitMutex);
        m_awaitedTransactions.reset();
        m_awaitedAfter = m_replies.lastArrival();
        m_awaitedShape = requestFor(packet, Target{});
    }
    for (qint64 t : std::as_const(targets)) {
        // A UID no node announced has no port record; its default would be
        // port-address 0, where it would reach whatever fixtures listen there.
        if (listMode && !ports.contains(t)) {
            LOG_INFO(QStringLiteral(" send_RDM_Message skips unknown UID"), QString::number(t, 16));
            unsent.noPort.append(t);
            continue;
        }
        // Its node answers no poll: nothing is known to reach the fixture there.
        if (listMode && silent.contains(ips.value(t))) {
            LOG_INFO(QStringLiteral(" send_RDM_Message skips UID of silent node "), ips.value(t),
                     QString::number(t, 16));
            unsent.nodeSilent.append(t);
            continue;
        }
        const ArtNetPortInfo rec = ports.value(t);
        const uint16_t pa = rec.portAddress();
        if (listMode) {
            const bool addressSent = sentAddresses.contains(pa);
            if (connectionType == Fixture_ConnectionType::ETHERNET && addressSent)
                continue;
            if (connectionType == Fixture_ConnectionType::ETHERNET_ARTNET && addressSent && usedPorts.contains(rec.port))
                continue;
        }
        sentAddresses.append(pa);
        usedPorts.append(rec.port);
        packet[RDM_Packet::PortIdResponseType] = rec.rdmPortId();
        const uint8_t number = nextTransactionNumber();
        packet.stampTransactionNumber(number);
        if (expectReply) {
            QMutexLocker wait(&s_waitMutex);
            m_awaitedTransactions.set(number);
        }
        QString ip = listMode ? broadcast : ips.value(t);
        if (ip.isEmpty())
            ip = broadcast;
        emit emitWrite(ip, artRdm(rec, packet));
        if (m_abort.load()) {
            LOG_INFO(QStringLiteral(" send_RDM_Message Cann't be sent, due to ETH connection issue"));
            return false;
        }
    }
    return true;
}

bool RDM_ARTNET_Communication::probeFor(const char *step)
{
    if (!probe()) {
        LOG_INFO(QStringLiteral(" %1 Cann't be sent, due to ETH connection issue").arg(QLatin1String(step)));
        return false;
    }
    return true;
}

bool RDM_ARTNET_Communication::send_Stop_RDM_Message()
{
    LOG_FUNCTION();
    clearAbort();
    return probeFor("send_Stop_RDM_Message");
}

bool RDM_ARTNET_Communication::send_Start_DMX_Message()
{
    LOG_FUNCTION();
    send_Stop_RDM_Message();
    return probeFor("send_Start_DMX_Message");
}

bool RDM_ARTNET_Communication::send_Start_RDM_Message()
{
    LOG_FUNCTION();
    clearAbort();
    send_Start_DMX_Message();
    return probeFor("send_Start_RDM_Message");
}

bool RDM_ARTNET_Communication::sendArtPoll()
{
    LOG_FUNCTION();
    // A poll asked while another one is still being written (by another thread) is not
    // written a second time: it begins no second cycle.
    if (m_pollWaiting.exchange(true)) {
        LOG_INFO(QStringLiteral("ArtPoll not asked again: the previous one has not gone out yet"));
        return !m_abort.load();
    }
    m_pollAskedMs.store(m_addressClock.elapsed());
    QMutexLocker packets(&s_packetMutex);
    {
        std::lock_guard lock(m_stateMutex);
        m_todRequested.clear(); // a new poll cycle
        m_unknownNoOutput.clear();
        ++m_pollCycle;
        m_pollAsk = ++m_pageAsks;
    }
    const QString to = broadcastIP();
    // Written before the call returns: the I/O thread waits on no one, and a poll asked
    // right after this one begins a cycle of its own.
    runOnIo([this, to] {
        writeDatagramData(to, artPoll());
        m_pollLeftMs.store(m_addressClock.elapsed());
        m_pollWaiting.store(false);
    });
    return !m_abort.load();
}

void RDM_ARTNET_Communication::readTurn()
{
    // Nothing waiting: whatever came before now has been read. Something waiting: its
    // read notification is on its way, and that read notes the time once it has read
    // the socket empty (a busy network keeps datagrams waiting at most moments).
    if (!m_socket || !m_socket->hasPendingDatagrams())
        noteReadThrough(m_addressClock.elapsed());
}

void RDM_ARTNET_Communication::noteReadThrough(qint64 atMs)
{
    // The datagrams read so far are handled by the events queued before this one: the
    // time counts once they have been.
    QMetaObject::invokeMethod(
        this, [this, atMs] { m_readThroughMs.store(atMs); }, Qt::QueuedConnection);
}

bool RDM_ARTNET_Communication::repliesCaughtUp() const
{
    if (QThread::currentThread() == thread())
        return true;
    const qint64 behind = m_timings.readBehindMs;
    if (m_pollWaiting.load())
        return false;
    const qint64 asked = m_pollAskedMs.load();
    const qint64 left = m_pollLeftMs.load();
    if (asked >= 0 && left - asked > behind)
        return false;
    const qint64 read = m_readThroughMs.load();
    return read >= 0 && m_addressClock.elapsed() - read <= behind;
}

bool RDM_ARTNET_Communication::sendArtTodRequest(RDM_Packet &packet, const QString &ip, int portKey)
{
    LOG_INFO(Q_FUNC_INFO, ip, portKey);
    packet.clear();
    // One request per node and poll cycle, whatever number of replies (bind indexes,
    // garbage) the node sent: it goes out a moment after the first reply asked for it,
    // listing every port the node's replies reported by then.
    {
        std::lock_guard lock(m_stateMutex);
        if (m_todRequested.contains(ip)) {
            LOG_DEBUG(QStringLiteral("ArtTodRequest already asked this cycle from "), ip);
            return !m_abort.load();
        }
        m_todRequested.insert(ip, false);
    }
    QPointer<RDM_ARTNET_Communication> self(this);
    const int gatherMs = m_timings.todGatherMs;
    QMetaObject::invokeMethod(
        this,
        [self, ip, gatherMs] {
            QTimer::singleShot(gatherMs, self.data(), [self, ip] {
                if (self)
                    self->writeTodRequests(ip);
            });
        },
        Qt::QueuedConnection);
    return !m_abort.load();
}

void RDM_ARTNET_Communication::writeTodRequests(const QString &ip)
{
    QMap<int, QList<uint8_t>> addressesPerNet;
    QList<ArtNetPortInfo> asked;
    quint64 cycle = 0;
    {
        std::lock_guard lock(m_stateMutex);
        if (m_todRequested.contains(ip))
            m_todRequested[ip] = true; // sent
        cycle = m_pollCycle;
        const QMap<int, ArtNetPortInfo> ports = m_nodePorts.value(ip);
        for (const ArtNetPortInfo &port : ports) {
            QList<uint8_t> &addresses = addressesPerNet[port.net];
            if (!addresses.contains(port.addressByte()))
                addresses.append(port.addressByte());
            asked.append(port);
        }
    }
    for (auto net = addressesPerNet.cbegin(); net != addressesPerNet.cend(); ++net) {
        for (int first = 0; first < net->size(); first += RDM_ARTNET_CommunicationDetail::kMaxTodRequestAddresses)
            writeDatagramData(ip, ArtNetPackets::artTodRequest(
                                      uint8_t(net.key()), net->mid(first, RDM_ARTNET_CommunicationDetail::kMaxTodRequestAddresses)));
    }
    if (!asked.isEmpty())
        noteTableAsk(ip, cycle, asked);
}

void RDM_ARTNET_Communication::noteTableAsk(const QString &ip, quint64 cycle, const QList<ArtNetPortInfo> &ports)
{
    TableAsks &asks = m_tableAsks[ip];
    if (asks.cycle == cycle)
        return; // asked again in the same cycle (a port more, a block lost): one cycle
    if (asks.cycle != 0)
        asks.unanswered = asks.answered ? 0 : asks.unanswered + 1;
    asks.cycle = cycle;
    asks.answered = false;
    if (asks.unanswered < kUnansweredCyclesBeforeFlush || asks.flushCycle != 0)
        return;
    asks.flushCycle = cycle;
    LOG_INFO(QStringLiteral("Node ") + ip + QStringLiteral(" sent no table of devices for the requests of "),
             asks.unanswered, QStringLiteral(" poll cycles: its ports are flushed so that it searches its lines"));
    // One flush per port-address: every port of the node there searches on it.
    QSet<int> flushed;
    for (const ArtNetPortInfo &port : ports) {
        const int portAddress = port.net << 8 | port.addressByte();
        if (flushed.contains(portAddress))
            continue;
        flushed.insert(portAddress);
        writeDatagramData(ip, ArtNetPackets::artTodControl(port));
    }
}

void RDM_ARTNET_Communication::noteTableAnswer(const QString &sender, quint64 cycle)
{
    const auto asks = m_tableAsks.find(sender);
    if (asks == m_tableAsks.end())
        return;
    asks->answered = true;
    asks->unanswered = 0;
    // A table in a later cycle than the flush answers a request: the node searches on
    // its own again, and a silence after this is a restart that needs a flush of its own.
    if (asks->flushCycle != 0 && cycle > asks->flushCycle)
        asks->flushCycle = 0;
}

bool RDM_ARTNET_Communication::sendArtTodControl()
{
    LOG_FUNCTION();
    QMutexLocker packets(&s_packetMutex);
    const QMap<QString, QMap<int, ArtNetPortInfo>> nodes = nodePorts();
    for (auto node = nodes.cbegin(); node != nodes.cend(); ++node) {
        // The flush names a port-address, not a port: every port of the node at that
        // port-address starts its discovery over. Once per port-address, or ports that
        // share one (several bind indexes on one universe) would start it over again.
        QSet<int> flushed;
        for (auto port = node.value().cbegin(); port != node.value().cend(); ++port) {
            const int portAddress = port.value().net << 8 | port.value().addressByte();
            if (flushed.contains(portAddress))
                continue;
            flushed.insert(portAddress);
            // A node answers a flush with its new table at once. The flush goes out from
            // behind what this object's thread was handed before (a refresh forgets the
            // fixtures it flushes right after it): that table is then taken after them.
            const QString ip = node.key();
            const QByteArray flush = artTodControl(port.value());
            QMetaObject::invokeMethod(
                this, [this, ip, flush] { emit emitWrite(ip, flush); }, Qt::QueuedConnection);
            if (m_abort.load())
                return false;
        }
    }
    return true;
}

int RDM_ARTNET_Communication::sendArtAddress(qint64 uid, quint16 portAddress)
{
    LOG_INFO(Q_FUNC_INFO, RDM_ARTNET_CommunicationDetail::hex(uid), portAddress);
    bool refused = false;
    ArtNetPortInfo rec;
    QString ip;
    int page = 0;
    {
        // The page of the fixture's port is known before the node's answer may change it;
        // the node's answer counts its pages afresh.
        QMutexLocker wait(&s_waitMutex);
        std::lock_guard lock(m_stateMutex);
        rec = m_uidToPort.value(uid);
        ip = m_uidToIp.value(uid);
        if (!ip.isEmpty()) {
            page = pageOf(ip, rec);
            // Only an ArtAddress that goes out makes the node answer with its pages anew.
            if (page == 0)
                m_addressAsks.insert(ip, ++m_pageAsks);
        }
    }
    // A node without bind indexes describes its ports past the fourth in further replies,
    // and an ArtAddress cannot name the reply it is for: the node takes it for its first
    // reply's ports. Sent for a port of a later reply, it would move another port (and
    // the fixtures behind it) while this one stays: nothing is sent.
    const bool unaddressable = !ip.isEmpty() && page > 0;
    {
        QMutexLocker packets(&s_packetMutex);
        // Without a known node an ArtAddress would go to every node and reprogram
        // their ports: refuse instead.
        refused = ip.isEmpty() || unaddressable;
        if (unaddressable) {
            LOG_INFO(QStringLiteral("sendArtAddress refused: the port of UID %1 is described by reply %2 of node %3, "
                                    "which an ArtAddress cannot name")
                         .arg(RDM_ARTNET_CommunicationDetail::hex(uid))
                         .arg(page + 1)
                         .arg(ip));
        } else if (refused) {
            LOG_INFO(QStringLiteral("sendArtAddress refused: no node known for UID "),
                     RDM_ARTNET_CommunicationDetail::hex(uid));
        } else {
            LOG_INFO(QStringLiteral("BindIndex "), RDM_ARTNET_CommunicationDetail::hex(uid), rec.port);
            emit emitWrite(ip, ArtNetPackets::artAddress(portAddress, rec.port, rec.index));
        }
    }
    {
        // Whoever waits for the node's answer now knows the ArtAddress is out (or never
        // will be); its answer wait runs from here.
        QMutexLocker wait(&s_waitMutex);
        m_addressesSent.insert(uid, AddressSent{++m_addressSequence, m_addressClock.elapsed(), refused, page, unaddressable});
        m_replyReady.wakeAll();
    }
    return refused || m_abort.load() ? 0 : 1;
}

quint64 RDM_ARTNET_Communication::portAddressMark()
{
    QMutexLocker wait(&s_waitMutex);
    return m_addressSequence;
}

void RDM_ARTNET_Communication::noteStatedAddresses(const QString &sender, const ArtNetPackets::PollReply &reply)
{
    const int page = reply.bindIndex == 0 ? replyPage(sender, reply.ports + reply.rdmOff) : 0;
    if (page < 0)
        return;
    const quint64 sequence = ++m_addressSequence;
    QHash<int, StatedAddress> &stated = m_statedAddresses[sender];
    if (page > 0 && m_statedPages.value(sender, 1) <= page)
        m_statedPages.insert(sender, page + 1);
    for (const QList<ArtNetPortInfo> *ports : {&reply.ports, &reply.rdmOff})
        for (const ArtNetPortInfo &port : *ports) {
            const auto place = stated.find(statedPlace(page, port));
            if (place != stated.end()) {
                place.value() = StatedAddress{port.portAddress(), sequence};
                continue;
            }
            if (m_statedCount >= kMaxPorts)
                continue;
            stated.insert(statedPlace(page, port), StatedAddress{port.portAddress(), sequence});
            ++m_statedCount;
        }
}

int RDM_ARTNET_Communication::replyPage(const QString &sender, const QList<ArtNetPortInfo> &ports)
{
    PageCount &count = m_pageCounts[sender];
    const quint64 ask = qMax(m_pollAsk, m_addressAsks.value(sender));
    if (count.ask != ask)
        count = PageCount{ask, {}};
    const qsizetype copy = count.pages.indexOf(ports);
    if (copy >= 0)
        return int(copy);
    if (count.pages.size() >= kMaxPages)
        return -1;
    count.pages.append(ports);
    return int(count.pages.size() - 1);
}

int RDM_ARTNET_Communication::pageOf(const QString &ip, const ArtNetPortInfo &port) const
{
    if (port.port != 0)
        return 0;
    const auto stated = m_statedAddresses.constFind(ip);
    if (stated == m_statedAddresses.cend())
        return 0;
    const int pages = m_statedPages.value(ip, 1);
    for (int page = 0; page < pages; ++page) {
        const auto place = stated->constFind(statedPlace(page, port));
        if (place != stated->cend() && place->portAddress == port.portAddress())
            return page;
    }
    return 0;
}

QList<RDM_Communication::PortAddressAnswer>
RDM_ARTNET_Communication::awaitPortAddresses(const QList<std::pair<qint64, quint16>> &asked, quint64 since,
                                             PortAddressWait &wait)
{
    QList<Target> targets;
    targets.reserve(asked.size());
    for (const auto &[uid, portAddress] : asked)
        targets.append(targetFor(uid));
    QList<PortAddressAnswer> answers(asked.size());
    // The ArtAddress that went out for fixture i after the mark; null: none (yet).
    const auto sentFor = [&](int i) -> const AddressSent * {
        const auto sent = m_addressesSent.constFind(targets[i].uid);
        return sent == m_addressesSent.cend() || sent->sequence <= since ? nullptr : &sent.value();
    };
    // What fixture i's node stated last for its port (on the page its ArtAddress was
    // for) after the mark; null: nothing yet.
    const auto statedFor = [&](int i) -> const StatedAddress * {
        if (targets[i].ip.isEmpty())
            return nullptr;
        const auto node = m_statedAddresses.constFind(targets[i].ip);
        if (node == m_statedAddresses.cend())
            return nullptr;
        const AddressSent *sent = sentFor(i);
        const int page = sent ? sent->page : pageOf(targets[i].ip, targets[i].port);
        const auto port = node->constFind(statedPlace(page, targets[i].port));
        return port == node->cend() || port->sequence <= since ? nullptr : &port.value();
    };
    const auto taken = [&](int i) {
        const StatedAddress *stated = statedFor(i);
        return stated && stated->portAddress == asked[i].second;
    };
    // A node that left an ArtAddress unanswered once is not waited for again: behind a
    // node that never answers, every fixture would wait the whole answer wait.
    QSet<QString> passedOver;
    for (int i = 0; i < asked.size(); ++i)
        if (wait.silentNodes.contains(targets[i].ip) && !passedOver.contains(targets[i].ip)) {
            passedOver.insert(targets[i].ip);
            LOG_INFO(QStringLiteral("ArtAddress answer not awaited: node %1 left one unanswered before")
                         .arg(targets[i].ip));
        }
    const auto gone = [&wait](int i) { return wait.gone && wait.gone(i); };
    // How long fixture i may still be waited for (0: no longer): its ArtAddress must go
    // out within the send wait from now, and the node answer within the answer wait after.
    const qint64 startMs = m_addressClock.elapsed();
    const auto leftMs = [&](int i) -> qint64 {
        if (targets[i].ip.isEmpty() || passedOver.contains(targets[i].ip) || taken(i) || gone(i))
            return 0;
        const AddressSent *sent = sentFor(i);
        if (!sent)
            return qMax<qint64>(0, startMs + m_timings.addressSendWaitMs - m_addressClock.elapsed());
        if (sent->refused)
            return 0;
        return qMax<qint64>(0, sent->atMs + m_timings.addressAnswerWaitMs - m_addressClock.elapsed());
    };
    // Nothing wakes the wait when the caller cancels or hears a fixture leave: both are
    // asked at short intervals.
    constexpr qint64 kCancelCheckMs = 50;
    bool endedEarly = false;
    QStringList nowSilent;
    {
        QMutexLocker locker(&s_waitMutex);
        for (;;) {
            endedEarly = m_abort.load() || (wait.cancelled && wait.cancelled());
            if (endedEarly)
                break;
            qint64 longest = 0;
            for (int i = 0; i < asked.size(); ++i)
                longest = qMax(longest, leftMs(i));
            if (longest == 0)
                break;
            m_replyReady.wait(&s_waitMutex, QDeadlineTimer(wait.cancelled || wait.gone ? qMin(longest, kCancelCheckMs)
                                                                                       : longest));
        }
        for (int i = 0; i < asked.size(); ++i) {
            // Not sent: what the node states for that port is none of this change's doing.
            if (const AddressSent *sent = sentFor(i); sent && sent->unaddressable) {
                answers[i] = PortAddressAnswer{PortAddressAnswer::Unaddressable, 0};
                continue;
            }
            if (const StatedAddress *stated = statedFor(i)) {
                answers[i] = PortAddressAnswer{stated->portAddress == asked[i].second ? PortAddressAnswer::Taken
                                                                                        : PortAddressAnswer::OtherAddress,
                                               stated->portAddress};
                continue;
            }
            // Its ArtAddress went out and the node stated nothing for the whole answer
            // wait: the node is silent for this caller from now on.
            const AddressSent *sent = sentFor(i);
            if (!endedEarly && sent && !sent->refused && !passedOver.contains(targets[i].ip) && !gone(i)
                && !wait.silentNodes.contains(targets[i].ip)) {
                wait.silentNodes.insert(targets[i].ip);
                nowSilent.append(targets[i].ip);
            }
        }
    }
    for (const QString &node : std::as_const(nowSilent))
        LOG_INFO(QStringLiteral("Node %1 left an ArtAddress unanswered").arg(node));
    // The node moved the port: its fixtures are reached at the new port-address from now on.
    std::lock_guard lock(m_stateMutex);
    for (int i = 0; i < asked.size(); ++i) {
        if (answers[i].kind != PortAddressAnswer::Taken)
            continue;
        const ArtNetPortInfo before = targets[i].port;
        ArtNetPortInfo after = before;
        after.net = uint8_t(asked[i].second >> 8 & 0x7F);
        after.subNet = uint8_t(asked[i].second >> 4 & 0x0F);
        after.address = uint8_t(asked[i].second & 0x0F);
        for (auto it = m_uidToPort.begin(); it != m_uidToPort.end(); ++it)
            if (it.value() == before && m_uidToIp.value(it.key()) == targets[i].ip)
                it.value() = after;
    }
    return answers;
}

bool RDM_ARTNET_Communication::send_And_Receive_Discovery_Message(RDM_Packet &packet, uint8_t *response)
{
    Q_UNUSED(packet);
    Q_UNUSED(response);
    LOG_FUNCTION();
    return false;
}

int RDM_ARTNET_Communication::getDeviceInitStatus()
{
    LOG_FUNCTION();
    return m_initStatus.load() ? 1 : 0;
}

bool RDM_ARTNET_Communication::isConnected()
{
    LOG_FUNCTION();
    return m_ethConnected.load();
}

std::function<bool()> RDM_ARTNET_Communication::sentMark()
{
    if (onIoThread())
        return [] { return true; };
    // Queued behind the writes this thread asked for: the I/O thread reaches it only
    // after them. A transport gone first leaves the mark unset.
    auto sent = std::make_shared<std::atomic<bool>>(false);
    postToIo([sent] { sent->store(true); });
    return [sent] { return sent->load(); };
}

int RDM_ARTNET_Communication::getInterfaceType()
{
    LOG_FUNCTION();
    return 2;
}

// ---------------------------------------------------------------- abort

void RDM_ARTNET_Communication::clearAbort()
{
    ++m_abortGeneration;
    m_abort.store(false);
    m_sendFailed.store(false);
}

void RDM_ARTNET_Communication::raiseAbort(quint64 generation)
{
    if (m_abortGeneration.load() != generation)
        return; // RDM was started or stopped again meanwhile
    m_abort.store(true);
    wakeWaiters(true);
}

void RDM_ARTNET_Communication::abortOperations()
{
    LOG_FUNCTION();
    const quint64 generation = ++m_abortGeneration;
    // Identify goes off on the setter's thread while the link still works (its
    // replies come in here, on the GUI thread, which therefore must not wait). The
    // flag goes up at once when no hand-off is set.
    QPointer<RDM_ARTNET_Communication> self(this);
    const bool handed = identifyOff().switchIdentifyOffThen([self, generation] {
        if (RDM_ARTNET_Communication *transport = self.data())
            QMetaObject::invokeMethod(
                transport, [transport, generation] { transport->raiseAbort(generation); }, Qt::QueuedConnection);
    });
    if (!handed)
        raiseAbort(generation);
}

// ---------------------------------------------------------------- snapshots

QMap<qint64, QString> RDM_ARTNET_Communication::uidToIp() const
{
    std::lock_guard lock(m_stateMutex);
    return m_uidToIp;
}

QMap<qint64, ArtNetPortInfo> RDM_ARTNET_Communication::uidToPort() const
{
    std::lock_guard lock(m_stateMutex);
    return m_uidToPort;
}

QMap<QString, QMap<int, ArtNetPortInfo>> RDM_ARTNET_Communication::nodePorts() const
{
    std::lock_guard lock(m_stateMutex);
    return m_nodePorts;
}

int RDM_ARTNET_Communication::storedReplyCount() const
{
    QMutexLocker wait(&s_waitMutex);
    return m_replies.count();
}

RDM_ARTNET_Communication::Held RDM_ARTNET_Communication::held() const
{
    Held held;
    {
        QMutexLocker wait(&s_waitMutex);
        held.statedAddresses = m_statedCount;
    }
    std::lock_guard lock(m_stateMutex);
    held.nodes = int(m_nodeCycle.size());
    held.ports = m_portCount;
    held.uids = int(m_uidToIp.size());
    // m_tables belongs to the GUI thread: counted only there.
    if (QThread::currentThread() == thread())
        for (const auto &node : m_tables)
            held.tables += int(node.size());
    return held;
}

QString RDM_ARTNET_Communication::currentIP() const
{
    std::lock_guard lock(m_stateMutex);
    return m_currentIP;
}

QString RDM_ARTNET_Communication::broadcastIP() const
{
    std::lock_guard lock(m_stateMutex);
    return m_broadcastIP;
}
