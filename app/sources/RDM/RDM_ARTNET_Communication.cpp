/*
 * Carries RDM over Art-Net: it builds the UDP packets, sends them through one socket and matches
 * the replies to the requests. The socket lives on this object's thread, where datagrams are read,
 * queued and decoded. Poll replies fill the port table, device tables map UIDs to nodes and ports,
 * and RDM replies go into a store that calling threads wait on. init_Device() has to bind the
 * socket before send_And_Receive_RDM_Message() will send. A failed write or an abort sets a flag
 * shared by all instances, which stops traffic and waits until clearAbort() resets it.
 */
#include "RDM_ARTNET_Communication.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QPointer>
#include <QThread>
#include <QUdpSocket>

#include <cstring>

#include "LogMacros.h"
#include "RDM/Fixture_ConnectionType.h"
#include "communication/ConnectionSettings.h"

// Held for a whole request and reply, so that two exchanges cannot take each other's stored
// replies. Inside it s_waitMutex is taken for short stretches; keep that order.
TicketLock RDM_ARTNET_Communication::s_requestMutex;
// Serialises the senders that do not wait for a reply. They take m_stateMutex inside it.
QMutex RDM_ARTNET_Communication::s_packetMutex;
// Guards m_replies and m_wakeGeneration, and is the mutex that m_replyReady waits with. It must be
// free when emitWrite is emitted, because a failed write locks it in wakeWaiters().
QMutex RDM_ARTNET_Communication::s_waitMutex;
std::atomic<bool> RDM_ARTNET_Communication::s_abort{false};
// Numbers the aborts and restarts, so that an abort which completes late can tell that it has been
// overtaken.
std::atomic<quint64> RDM_ARTNET_Communication::s_abortGeneration{0};

namespace RDM_ARTNET_CommunicationDetail {
// The length is given explicitly because the identifier's closing zero byte is part of the packet;
// a plain C string would end before it.
const QByteArray artNetId("Art-Net\0", 8);
const QString unknownAddress = QStringLiteral("x.x.x.x");
const QString addressNotAvailable = QStringLiteral("The address is not available");
const QString addressInUse = QStringLiteral("The bound address is already in use");
// Replies kept per PID (one per fixture); a flood of foreign sources cannot grow it further.
constexpr int kMaxRepliesPerKey = 64;
constexpr int kMaxRdmPart = 255;
constexpr int kMaxUidsPerTod = 200; // UIDs in one ArtTodData block

// Starts a zero-filled packet of the given size, which must be at least 12. The opcode goes in low
// byte first, while the protocol version behind it, 14, is high byte first. Bytes that a builder
// does not set stay zero.
QByteArray header(quint16 opCode, int size)
{
    QByteArray p(size, '\0');
    std::memcpy(p.data(), artNetId.constData(), 8);
    p[8] = char(opCode & 0xFF);
    p[9] = char(opCode >> 8);
    p[10] = 0x00;
    p[11] = 0x0E;
    return p;
}

// Reads outside the data give 0, so packet fields can be picked out before the length has been
// checked. The caller still has to check it before it relies on a value.
uint8_t byteAt(const QByteArray &data, int i)
{
    return (i >= 0 && i < data.size()) ? uint8_t(data[i]) : 0;
}

QString hex(qint64 value)
{
    return QString::number(value, 16);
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
// behind. False when the reply does not hold PDL + 25 bytes within 255 or its
// checksum is wrong; the frame is then left cleared.
enum class Check { Good, SizeMismatch, TooLong, BadChecksum };
Check copyReply(const QByteArray &rdm, RDM_Packet &frame, bool swapSubDevice)
{
    frame.clear();
    // Byte 22 holds the parameter data length, so 23 bytes are needed to read it.
    if (rdm.size() < 23)
        return Check::SizeMismatch;
    // The reply lacks its start code, so 23 header bytes come before the data and 2 checksum bytes
    // after it. A length of 4 needs 29 bytes, and 230 is the largest that fits into 255. Further
    // bytes behind the checksum are ignored.
    const int pdl = uint8_t(rdm[22]);
    if (pdl + 25 > kMaxRdmPart)
        return Check::TooLong;
    if (rdm.size() < pdl + 25)
        return Check::SizeMismatch;
    const auto *bytes = reinterpret_cast<const uint8_t *>(rdm.constData());
    // RDM counts the start code 0xCC in its checksum, but Art-Net does not transmit it, so it is
    // added here. For a data length of 4 the sum covers bytes 0 to 26 and is compared with bytes
    // 27 and 28, high byte first.
    const uint16_t sum = uint16_t(0xCC + RDM_Packet::checksumOf(bytes, pdl + 23));
    if (uint8_t(sum >> 8) != bytes[pdl + 23] || uint8_t(sum & 0xFF) != bytes[pdl + 24])
        return Check::BadChecksum;
    frame[0] = 0xCC;
    // Shifted by one to make room for the start code. The checksum is not copied.
    std::memcpy(frame.data() + 1, bytes, size_t(pdl + 23));
    // The wire has the high byte first; after the swap the low byte is first. Sub-device 1 arrives
    // as 00 01 and is left as 01 00.
    if (swapSubDevice)
        std::swap(frame[RDM_Packet::SubDevice], frame[RDM_Packet::SubDevice + 1]);
    return Check::Good;
}
} // namespace RDM_ARTNET_CommunicationDetail


RDM_ARTNET_Communication::RDM_ARTNET_Communication(QObject *parent, ConnectionSettings *settings,
                                                   RDM_ARTNET_Timings timings)
    : QObject(parent), m_timings(timings), m_settings(settings ? settings : ConnectionSettings::getInstance())
{
    LOG_FUNCTION();
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setInterval(m_timings.bindRetryMs);
    // The flag is static and may still be set by an earlier instance whose destructor raised it.
    clearAbort();
    connect(&m_retryTimer, &QTimer::timeout, this, &RDM_ARTNET_Communication::timeoutHandle);
    // The direct connection runs the lambda in the thread that emits the change, which is why
    // m_ethConnected is atomic.
    connect(
        m_settings, &ConnectionSettings::currentEthSTSChanged, this,
        [this] {
            const bool eth = m_settings->isEth();
            if (m_ethConnected.load() != eth)
                m_ethConnected.store(eth);
        },
        Qt::DirectConnection);
    // Queued, so the socket is drained first and decoding follows in later turns, one datagram for
    // each signal.
    connect(this, &RDM_ARTNET_Communication::emitProcessData, this, &RDM_ARTNET_Communication::processData,
            Qt::QueuedConnection);
    // The automatic connection type matters: from a worker thread the write is queued to the
    // socket's thread, while on that thread it runs at once, inside the emit.
    connect(this, &RDM_ARTNET_Communication::emitWrite, this, &RDM_ARTNET_Communication::writeDatagramData);
}

RDM_ARTNET_Communication::~RDM_ARTNET_Communication()
{
    LOG_INFO(QStringLiteral("RDM_ARTNET_Communication deleting "));
    // Raised before the socket goes, so that threads waiting for a reply leave their wait instead
    // of sitting out the time.
    s_abort.store(true);
    wakeWaiters(true);
    if (m_socket) {
        if (m_socket->state() == QAbstractSocket::BoundState)
            m_socket->close();
        LOG_INFO(QStringLiteral("Socket closed "), m_socket->state());
        m_initStatus.store(false);
    }
}

// The hand-off receives a callback and has to run it when identify is off. Until then
// abortOperations() has not raised the abort.
void RDM_ARTNET_Communication::setIdentifyOffHandoff(IdentifyOffHandoff handoff)
{
    m_identifyOffHandoff = std::move(handoff);
}

// Called when a bind succeeds in timeoutHandle() or reInit_Device(), but not after a direct call
// of init_Device().
void RDM_ARTNET_Communication::setEthernetReinitCall(std::function<void()> call)
{
    m_ethernetReinitCall = std::move(call);
}

// ---------------------------------------------------------------- packets

QByteArray RDM_ARTNET_Communication::artPoll()
{
    QByteArray p = RDM_ARTNET_CommunicationDetail::header(kOpPoll, 14);
    p[12] = 0x20;
    p[13] = 0x00;
    return p;
}

// Asks for the device table of one port address. Byte 23 is the number of addresses that follow,
// here one, in byte 24.
QByteArray RDM_ARTNET_Communication::artTodRequest(const ArtNetPortInfo &port)
{
    QByteArray p = RDM_ARTNET_CommunicationDetail::header(kOpTodRequest, 25);
    p[21] = char(port.net);
    p[22] = 0x00;
    p[23] = 0x01;
    p[24] = char(port.addressByte());
    return p;
}

// Tells the node to flush its device table for this port address and to discover its fixtures
// again.
QByteArray RDM_ARTNET_Communication::artTodControl(const ArtNetPortInfo &port)
{
    QByteArray p = RDM_ARTNET_CommunicationDetail::header(kOpTodControl, 24);
    p[21] = char(port.net);
    p[22] = 0x01;
    p[23] = char(port.addressByte());
    return p;
}

// Splits the port address into net, sub-net and universe. The top bit of each part tells the node
// to take the value over; without it the value is ignored. Port address 0x123 gives 0x81 in byte
// 12, 0x83 in byte 100 and 0x82 in byte 104.
QByteArray RDM_ARTNET_Communication::artAddress(uint16_t portAddress, uint8_t bindIndex)
{
    QByteArray p = RDM_ARTNET_CommunicationDetail::header(kOpAddress, 107);
    p[12] = char(((portAddress >> 8) | 0x80) & 0xFF);
    p[13] = char(bindIndex);
    p[100] = char((portAddress & 0x0F) | 0x80);
    p[104] = char(((portAddress >> 4) & 0x0F) | 0x80);
    p[106] = 0x06;
    return p;
}

QByteArray RDM_ARTNET_Communication::artRdm(const ArtNetPortInfo &port, const RDM_Packet &packet)
{
    // The RDM message length counts from the start code to the last data byte. Leaving out the
    // start code and adding the two checksum bytes makes one more: a message without data has
    // length 24 and carries 25 bytes. The checksum must already be written into the packet.
    const int carried = packet.messageLength() + 1; // sub-start code .. low checksum byte
    QByteArray p = RDM_ARTNET_CommunicationDetail::header(kOpRdm, kArtRdmHeader);
    p[12] = 0x01;
    p[21] = char(port.net);
    p[22] = 0x00;
    p[23] = char(port.addressByte());
    p.append(reinterpret_cast<const char *>(packet.data()) + 1, carried);
    return p;
}

QString RDM_ARTNET_Communication::broadcastAddressFor(const QString &ip, const QString &mask)
{
    const QStringList a = ip.split(QLatin1Char('.'));
    const QStringList m = mask.split(QLatin1Char('.'));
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
    // Without an Ethernet link there is no error signal and no retry.
    if (!m_settings->isEth()) {
        LOG_INFO(QStringLiteral(" init_Device :: Ethernet status:"), m_settings->isEth());
        return 0;
    }
    const QString ip = m_settings->current_IP();
    const QString sub = m_settings->current_SUB();
    {
        // The addresses are also read from worker threads through currentIP() and broadcastIP(),
        // so they are stored under the lock.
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

    // The socket object is reused over rebinds. A new one is made and connected just once, since a
    // second connection would call the reader twice for each notification.
    if (m_socket) {
        m_socket->close();
    } else {
        m_socket = new QUdpSocket(this);
        connect(m_socket, &QUdpSocket::readyRead, this, &RDM_ARTNET_Communication::processPendingDatagrams);
    }

    // The adapter's address must exist here: a bind to it tells (and gives the
    // platform's error text when it does not). The listening socket itself takes
    // every IPv4 address so that broadcasts reach it.
    QString error;
    bool bound = false;
    {
        // Port 0 lets the system choose a free port, so this bind tests the address alone. The
        // scope closes the test socket before the real bind.
        QUdpSocket addressCheck;
        if (!addressCheck.bind(QHostAddress(ip), 0))
            error = addressCheck.errorString();
    }
    if (error.isEmpty()) {
        // Sharing lets other Art-Net programs on the same machine use the port too.
        bound = m_socket->bind(QHostAddress::AnyIPv4, m_timings.udpPort,
                               QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
        if (!bound)
            error = m_socket->errorString();
    }

    if (bound) {
        // Rebuilt on each bind, because a socket on every address also receives traffic for other
        // adapters. processPendingDatagrams() drops what is not addressed to an entry of this
        // list.
        m_acceptedDestinations.clear();
        const QHostAddress address(ip);
        m_acceptedDestinations << address << QHostAddress(broadcast) << QHostAddress(QHostAddress::Broadcast);
        const QHostAddress netmask(sub);
        if (address.protocol() == QAbstractSocket::IPv4Protocol && netmask.protocol() == QAbstractSocket::IPv4Protocol)
            m_acceptedDestinations << QHostAddress(address.toIPv4Address() | ~netmask.toIPv4Address());
        // A count above zero means that earlier tries failed, so listeners are told that the link
        // has come up late. The status is set first, so a handler can already use the link.
        if (m_bindRetryCount > 0) {
            m_initStatus.store(true);
            emit startETH_RDM_AfterIpRebind();
        }
        emit emitError(QStringLiteral("Socket Binded success for IP(") + ip + QLatin1Char(')'), 1);
        LOG_INFO(QStringLiteral("Socket Binded success for IP : "), ip, QStringLiteral(" SUB : "), sub);
        // A later failure starts again with the full number of retries.
        m_bindRetryCount = 0;
        clearAbort();
        m_initStatus.store(true);
        return 1;
    }

    if (error == RDM_ARTNET_CommunicationDetail::addressNotAvailable) {
        // The count is tested before it is raised: values 0 to 5 start the timer, which makes six
        // retries, and the seventh failure in a row starts none. A successful bind or
        // reInit_Device() resets the count.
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
    // The settings are read again because the adapter may have received another address while the
    // timer ran.
    const QString ip = m_settings->current_IP();
    const QString sub = m_settings->current_SUB();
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

// Either condition is enough: the connection settings popup keeps RDM allowed on top of a page
// that is not an RDM page.
bool RDM_ARTNET_Communication::isRdmPageOrPopup(int page, int popup)
{
    return page == Main_PageNames::RDM || page == Main_PageNames::SETTINGS_TEMPLATE
           || page == Main_PageNames::STAND_ALONE || popup == Main_PageNames::CONNECTION_SETTINGS;
}

// Moves the link to the address now in the settings. It does nothing off the RDM pages, while the
// address is still unknown, or when neither address nor mask has changed.
void RDM_ARTNET_Communication::reInit_Device()
{
    QString oldIp;
    QString oldSub;
    {
        std::lock_guard lock(m_stateMutex);
        oldIp = m_currentIP;
        oldSub = m_currentSUB;
    }
    const QString newIp = m_settings->current_IP();
    const QString newSub = m_settings->current_SUB();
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
    // The new address gets the full number of retries.
    m_bindRetryCount = 0;
    // Closing comes first: with the init status false, a new exchange is refused while listeners
    // handle the abort. A successful init_Device() below then clears the abort state for the new
    // link.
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
    if (!m_socket)
        return;
    // The socket object is kept for the next init_Device(), which binds it again.
    if (m_socket->state() == QAbstractSocket::BoundState)
        m_socket->close();
    LOG_INFO(QStringLiteral("Socket closed "), m_socket->state());
    m_initStatus.store(false);
}

// ---------------------------------------------------------------- send path

void RDM_ARTNET_Communication::writeDatagramData(QString IP, QByteArray Data)
{
    LOG_INFO(Q_FUNC_INFO, IP);
    // Nothing here waits on the socket: it is read only from its read notification.
    // A wait for ready-read would take in a waiting datagram behind the notification's
    // back; the notification already on its way then finds nothing to read, and the
    // socket never reports a datagram again: the link goes deaf and every later
    // exchange fails. A UDP write is not buffered, so there is nothing to wait for
    // after it either.
    bool failed = s_abort.load() || !m_socket;
    if (!failed) {
        QNetworkDatagram datagram(Data, QHostAddress(IP), m_timings.udpPort);
        const QString source = currentIP();
        // The socket listens on every address, so the sender is named explicitly. Otherwise the
        // system would choose the adapter, and with it the source address.
        if (m_socket->state() == QAbstractSocket::BoundState && !source.isEmpty())
            datagram.setSender(QHostAddress(source));
        failed = m_socket->writeDatagram(datagram) < 0;
    }
    if (failed) {
        LOG_INFO(QStringLiteral(" Failed"), s_abort.load());
        // One failed write stops the whole link: later writes fail too, and waiting threads return
        // at once instead of running into their time limit. clearAbort() ends this state.
        s_abort.store(true);
        wakeWaiters(true);
        return;
    }
}

bool RDM_ARTNET_Communication::probe()
{
    // The socket belongs to the GUI thread; a probe from elsewhere is run there.
    if (QThread::currentThread() != thread()) {
        bool written = false;
        // Blocks the calling thread until the write has been tried, so the object's thread must
        // not be waiting for the caller at that moment. The thread test above is needed because a
        // blocking call to the own thread would deadlock.
        QMetaObject::invokeMethod(this, [this, &written] { written = probe(); }, Qt::BlockingQueuedConnection);
        return written;
    }
    if (!m_socket)
        return false;
    // Sends a poll to the own address and reports just whether the socket took it. Unlike
    // writeDatagramData() it neither looks at the abort flag nor raises it.
    return m_socket->writeDatagram(artPoll(), QHostAddress(currentIP()), m_timings.udpPort) >= 0;
}

// ---------------------------------------------------------------- receive path

void RDM_ARTNET_Communication::processPendingDatagrams()
{
    LOG_FUNCTION();
    // Reads until the socket is empty, because one notification can stand for several datagrams.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        const QHostAddress to = datagram.destinationAddress();
        // A platform may not report the destination; such a datagram is accepted.
        if (!to.isNull()) {
            bool ours = false;
            // The conversion makes an IPv4 address equal to its form mapped into IPv6.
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
        m_datagrams.append({datagram.data(), from.toString()});
        emit emitProcessData();
    }
}

void RDM_ARTNET_Communication::processData()
{
    if (m_datagrams.isEmpty())
        return;
    // Taken out of the list before it is handled, in order of arrival.
    const auto [datagram, sender] = m_datagrams.takeFirst();
    handleDatagram(datagram, sender);
}

void RDM_ARTNET_Communication::handleDatagram(const QByteArray &data, const QString &sender)
{
    LOG_FUNCTION();
    // The opcode is in bytes 8 and 9, low byte first.
    if (data.size() < 10) {
        LOG_INFO(QStringLiteral(" rxData too short for opcode, size="), data.size());
        return;
    }
    const quint16 opCode = quint16(RDM_ARTNET_CommunicationDetail::byteAt(data, 8) | RDM_ARTNET_CommunicationDetail::byteAt(data, 9) << 8);
    switch (opCode) {
    case kOpTodData: {
        // A table of devices is taken only whole, and only from a node that reported
        // the port in its ArtPollReply: a garbled or foreign ArtTodData would leave
        // phantom UIDs behind that every later pass probes in vain.
        const uint8_t portKey = RDM_ARTNET_CommunicationDetail::byteAt(data, 13);
        const uint8_t address = RDM_ARTNET_CommunicationDetail::byteAt(data, 23);
        // The total covers the whole table, while count covers this block. A table of 250 UIDs
        // comes as block 0 with 200 and block 1 with 50; for the second, 1 * 200 + 50 = 250 still
        // fits the total.
        const int total = RDM_ARTNET_CommunicationDetail::byteAt(data, 24) << 8 | RDM_ARTNET_CommunicationDetail::byteAt(data, 25);
        const int block = RDM_ARTNET_CommunicationDetail::byteAt(data, 26);
        const int count = RDM_ARTNET_CommunicationDetail::byteAt(data, 27);
        bool portReported = false;
        {
            // The port is looked up under the same node address and key that the ArtPollReply
            // branch stores.
            std::lock_guard lock(m_stateMutex);
            const auto node = m_nodePorts.constFind(sender);
            portReported = node != m_nodePorts.cend() && node.value().contains(portKey);
        }
        QString fault;
        if (data.size() < 28)
            fault = QStringLiteral("too short");
        else if (count > RDM_ARTNET_CommunicationDetail::kMaxUidsPerTod)
            fault = QStringLiteral("UID count above 200");
        else if (data.size() != 28 + 6 * count)
            fault = QStringLiteral("length does not match its UID count");
        else if (block * RDM_ARTNET_CommunicationDetail::kMaxUidsPerTod + count > total)
            fault = QStringLiteral("block beyond its UID total");
        else if (!portReported)
            fault = QStringLiteral("port not reported by the node's ArtPollReply");
        if (!fault.isEmpty()) {
            LOG_DEBUG(QStringLiteral("ArtTodData dropped (") + fault + QStringLiteral("), size="), data.size(),
                      QStringLiteral(" from "), sender);
            return;
        }
        ArtNetPortInfo record;
        {
            std::lock_guard lock(m_stateMutex);
            ArtNetPortInfo &stored = m_nodePorts[sender][portKey];
            // The address byte of the device table replaces the one from the poll reply; the rest
            // of the record stays as reported. The copy is used below without the lock.
            stored.address = address;
            record = stored;
        }
        record.port = portKey;
        QList<qint64> uids;
        uids.reserve(count);
        for (int i = 0; i < count; ++i) {
            // A UID is 6 bytes, high byte first: the upper 16 bits name the manufacturer and the
            // lower 32 the device. The first starts at byte 28 and the second at byte 34.
            quint64 uid = 0;
            for (int b = 0; b < 6; ++b)
                uid = uid << 8 | RDM_ARTNET_CommunicationDetail::byteAt(data, 28 + 6 * i + b);
            uids.append(qint64(uid));
        }
        {
            std::lock_guard lock(m_stateMutex);
            for (qint64 uid : std::as_const(uids)) {
                m_uidToIp.insert(uid, sender);
                m_uidToPort.insert(uid, record);
            }
        }
        // Signalled after the lock is released and both maps are filled, so a slot that runs at
        // once can call uidToIp() or uidToPort() and find the whole block.
        for (qint64 uid : std::as_const(uids))
            emit emitNewFixture(sender, uid, record.portAddress());
        return;
    }
    case kOpRdm: {
        // Our own broadcasts come back to this socket and would otherwise be stored as replies.
        if (sender == currentIP())
            return;
        // The parameter ID ends at byte 45, so 46 bytes are the least that can be filed.
        if (data.size() < 46) {
            LOG_DEBUG(QStringLiteral("ArtRdm packet too short, dropped, size="), data.size());
            return;
        }
        // Built with the bytes swapped: parameter ID 0x0060 is on the wire as 00 60 and gives key
        // 0x6000. The key has to match heldPid() of the request, so both must keep the same byte
        // order.
        const uint16_t key = uint16_t(RDM_ARTNET_CommunicationDetail::byteAt(data, 45) << 8 | RDM_ARTNET_CommunicationDetail::byteAt(data, 44));
        quint64 source = 0;
        for (int b = 0; b < 6; ++b)
            source = source << 8 | RDM_ARTNET_CommunicationDetail::byteAt(data, kArtRdmHeader + 8 + b);
        StoredReply reply{data, sender, qint64(source)};
        QMutexLocker wait(&s_waitMutex);
        QList<StoredReply> &entries = m_replies[key];
        bool replaced = false;
        // One entry per fixture and node: a newer reply takes the place of the older one, even if
        // nobody has read that.
        for (StoredReply &entry : entries) {
            if (entry.sourceUid == reply.sourceUid && entry.sender == reply.sender) {
                entry = reply;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // At the limit the oldest entry makes room.
            if (entries.size() >= RDM_ARTNET_CommunicationDetail::kMaxRepliesPerKey)
                entries.removeFirst();
            entries.append(reply);
        }
        // Waiting threads may look for different keys or fixtures, so each is woken and tests its
        // own condition.
        m_replyReady.wakeAll();
        return;
    }
    case kOpPollReply: {
        // The last field used is byte 211, the port key.
        if (data.size() < 212) {
            LOG_INFO(QStringLiteral(" ArtPollReply packet too short, size="), data.size());
            return;
        }
        ArtNetPortInfo record{RDM_ARTNET_CommunicationDetail::byteAt(data, 211), RDM_ARTNET_CommunicationDetail::byteAt(data, 18), RDM_ARTNET_CommunicationDetail::byteAt(data, 19), RDM_ARTNET_CommunicationDetail::byteAt(data, 190)};
        QString longName;
        longName.reserve(64);
        // The fixed field of 64 bytes is taken whole, so a shorter name keeps its zero bytes at
        // the end.
        for (int i = 44; i <= 107; ++i)
            longName.append(QChar(char16_t(RDM_ARTNET_CommunicationDetail::byteAt(data, i))));
        quint64 mac = 0;
        for (int i = 201; i <= 206; ++i)
            mac = mac << 8 | RDM_ARTNET_CommunicationDetail::byteAt(data, i);
        const quint16 oem = quint16(RDM_ARTNET_CommunicationDetail::byteAt(data, 20) << 8 | RDM_ARTNET_CommunicationDetail::byteAt(data, 21));
        {
            std::lock_guard lock(m_stateMutex);
            // Ports are kept per node and key, so a node that sends one reply for each port builds
            // up its list over several datagrams.
            m_nodePorts[sender][record.port] = record;
        }
        emit emitArtPollReply(sender, longName, qlonglong(mac), record.port, oem);
        return;
    }
    default:
        return;
    }
}

// Also forgets the ports of the fixture's node. Device tables from that node are then dropped
// until a new ArtPollReply reports its ports.
void RDM_ARTNET_Communication::onRemovedFixtureFromList(qlonglong devUID)
{
    LOG_INFO(Q_FUNC_INFO, RDM_ARTNET_CommunicationDetail::hex(devUID));
    std::lock_guard lock(m_stateMutex);
    const auto ip = m_uidToIp.constFind(devUID);
    if (ip != m_uidToIp.cend())
        m_nodePorts.remove(ip.value());
    m_uidToIp.remove(devUID);
    m_uidToPort.remove(devUID);
}

void RDM_ARTNET_Communication::onUpdateCurrentPage(Main_PageNames::Page page)
{
    m_currentPage.store(page);
    // Leaving the RDM pages ends the running waits but does not raise the abort flag, so the link
    // itself stays usable.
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

// With endWaits the generation changes, and a thread inside waitFor() gives up. Without it the
// threads merely test their condition again. The caller must not hold s_waitMutex.
void RDM_ARTNET_Communication::wakeWaiters(bool endWaits)
{
    QMutexLocker wait(&s_waitMutex);
    if (endWaits)
        ++m_wakeGeneration;
    m_replyReady.wakeAll();
}

// ---------------------------------------------------------------- reply store

bool RDM_ARTNET_Communication::sourceMatches(qint64 source, qint64 asked)
{
    if (asked == 0xFFFFFFFFFFFFLL)
        return true;
    if ((asked & 0xFFFFFFFFLL) == 0xFFFFFFFFLL)
        return (source >> 32) == (asked >> 32);
    return source == asked;
}

// Three 0xFF bytes where an RDM reply has its sub-start code and length mark a message from the
// node itself. An emptied datagram reads as zeros and so does not count as one.
bool RDM_ARTNET_Communication::isStatusReply(const QByteArray &datagram)
{
    return RDM_ARTNET_CommunicationDetail::byteAt(datagram, kArtRdmHeader) == 0xFF && RDM_ARTNET_CommunicationDetail::byteAt(datagram, kArtRdmHeader + 1) == 0xFF
           && RDM_ARTNET_CommunicationDetail::byteAt(datagram, kArtRdmHeader + 2) == 0xFF;
}

// Gives the first entry that answers the request, or -1. An empty sentTo means the request went to
// every node, so a status reply from any of them is accepted.
int RDM_ARTNET_Communication::indexOfReply(const QList<StoredReply> &entries, qint64 asked, const QString &sentTo)
{
    for (int i = 0; i < entries.size(); ++i) {
        const StoredReply &entry = entries.at(i);
        // A status reply names no fixture: it counts when it comes from the node asked.
        const bool accepted = isStatusReply(entry.datagram) ? (sentTo.isEmpty() || entry.sender == sentTo)
                                                            : sourceMatches(entry.sourceUid, asked);
        if (accepted)
            return i;
    }
    return -1;
}

// The pointer leads into the store: it holds only while s_waitMutex is locked and no entry is
// added or removed.
const RDM_ARTNET_Communication::StoredReply *
RDM_ARTNET_Communication::findReply(uint16_t key, qint64 asked, const QString &sentTo) const
{
    const auto it = m_replies.constFind(key);
    if (it == m_replies.cend())
        return nullptr;
    const int index = indexOfReply(it.value(), asked, sentTo);
    return index < 0 ? nullptr : &it.value().at(index);
}

bool RDM_ARTNET_Communication::hasFreshReply(uint16_t key, qint64 asked, const QString &sentTo, bool needData) const
{
    const StoredReply *entry = findReply(key, asked, sentTo);
    return entry && (!needData || !entry->datagram.isEmpty());
}

// Removes at most one entry, so a caller that wants all of them gone has to repeat the call. A key
// without entries is dropped.
void RDM_ARTNET_Communication::removeReply(uint16_t key, qint64 asked, const QString &sentTo)
{
    const auto it = m_replies.find(key);
    if (it == m_replies.end())
        return;
    const int index = indexOfReply(it.value(), asked, sentTo);
    if (index >= 0)
        it.value().removeAt(index);
    if (it.value().isEmpty())
        m_replies.erase(it);
}

// Used when the reply's parameter ID cannot be known beforehand. -1 is free as the sign for none,
// because keys are 16-bit values.
int RDM_ARTNET_Communication::smallestKeyFrom(qint64 asked, const QString &sentTo) const
{
    for (auto it = m_replies.cbegin(); it != m_replies.cend(); ++it) {
        if (findReply(it.key(), asked, sentTo))
            return it.key();
    }
    return -1;
}

// The caller holds s_waitMutex; the wait releases it while sleeping, so that replies can be
// stored. It can also end by time, abort or a changed generation, so the caller must test its
// condition again afterwards.
template<typename Predicate>
void RDM_ARTNET_Communication::waitFor(int ms, Predicate ready)
{
    // A negative time would mean waiting forever, hence the lower limit. One deadline covers all
    // wake-ups, so replies for others do not lengthen the wait.
    QDeadlineTimer deadline(qMax(0, ms));
    const quint64 generation = m_wakeGeneration;
    while (!ready() && !s_abort.load() && generation == m_wakeGeneration) {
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
        for (auto it = m_uidToIp.cbegin(); it != m_uidToIp.cend(); ++it) {
            if ((it.key() | 0xFFFFFFFFLL) == uid) {
                target.uid = it.key();
                break;
            }
        }
    }
    target.port = m_uidToPort.value(target.uid);
    target.ip = m_uidToIp.value(target.uid);
    return target;
}

// Sends one request and waits for its reply, which replaces the request in the packet; after a
// failure the packet is left cleared once the request has gone out. It must not run on the
// object's own thread, since replies are taken in there and could not arrive during the wait.
int RDM_ARTNET_Communication::send_And_Receive_RDM_Message(RDM_Packet &packet)
{
    LOG_FUNCTION();
    if (!m_initStatus.load())
        return RDM_Packet::ResultFailed;
    QMutexLocker request(&s_requestMutex);

    const qint64 asked = packet.destination();
    const Target target = targetFor(asked);
    // The port number is part of the checksum, so it has to be set first.
    packet[RDM_Packet::PortIdResponseType] = target.port.port;
    packet.writeChecksum();
    QString ip = target.ip;
    if (ip.isEmpty()) {
        ip = broadcastIP();
        LOG_INFO(QStringLiteral("Using broadcast ip "), RDM_ARTNET_CommunicationDetail::hex(target.uid), QStringLiteral(" In Map "), RDM_ARTNET_CommunicationDetail::uidMapText(uidToIp()));
    }
    const QString sentTo = target.ip; // empty: sent to every node
    const uint16_t sentKey = packet.heldPid();
    {
        // A reply left over from an earlier exchange must not answer this one.
        QMutexLocker wait(&s_waitMutex);
        // A queued-message request is answered with whatever parameter the fixture has waiting. So
        // each stored reply from this fixture could be mistaken for the answer, and all of them
        // go.
        if (sentKey == kHeldQueuedMessage) {
            for (int key = smallestKeyFrom(asked, sentTo); key >= 0; key = smallestKeyFrom(asked, sentTo))
                removeReply(uint16_t(key), asked, sentTo);
        } else {
            while (findReply(sentKey, asked, sentTo))
                removeReply(sentKey, asked, sentTo);
        }
    }
    // Emitted with s_waitMutex released. A reply that arrives before the lock is taken again is
    // not lost, because waitFor() looks at the store before it sleeps.
    emit emitWrite(ip, artRdm(target.port, packet));

    QMutexLocker wait(&s_waitMutex);
    uint16_t key = sentKey;
    waitFor(m_timings.firstWaitMs, [&] {
        return key == kHeldQueuedMessage ? smallestKeyFrom(asked, sentTo) >= 0 : findReply(key, asked, sentTo) != nullptr;
    });
    // From here on the exchange follows the parameter that actually came in.
    if (key == kHeldQueuedMessage) {
        const int smallest = smallestKeyFrom(asked, sentTo);
        if (smallest >= 0)
            key = uint16_t(smallest);
    }
    // From here the packet is the reply buffer; the destination and the key were saved above.
    packet.clear();
    if (s_abort.load()) {
        removeReply(key, asked, sentTo);
        LOG_INFO(QStringLiteral(" abortOperation"));
        return RDM_Packet::ResultFailed;
    }
    if (!findReply(key, asked, sentTo)) {
        LOG_INFO(QStringLiteral("Not received. Waiting 1s...., "), RDM_ARTNET_CommunicationDetail::hex(key));
        waitFor(m_timings.secondWaitMs, [&] { return findReply(key, asked, sentTo) != nullptr; });
        if (!findReply(key, asked, sentTo)) {
            LOG_INFO(QStringLiteral("Still not received "), RDM_ARTNET_CommunicationDetail::hex(key));
            return RDM_Packet::ResultFailed;
        }
    }
    // An empty datagram marks an entry that recv_RDM_Brodcast_Response() has already read. A newer
    // reply from the same fixture and node fills it again.
    if (findReply(key, asked, sentTo)->datagram.isEmpty()) {
        LOG_INFO(QStringLiteral("Received somedata but size is 0 "), RDM_ARTNET_CommunicationDetail::hex(key));
        waitFor(m_timings.emptyEntryWaitMs, [&] { return hasFreshReply(key, asked, sentTo, true); });
        if (!hasFreshReply(key, asked, sentTo, true)) {
            LOG_INFO(QStringLiteral("Still size is 0"));
            removeReply(key, asked, sentTo);
            return RDM_Packet::ResultFailed;
        }
    }
    // Copied before the entry is removed, since the pointer from findReply() ends with it.
    const QByteArray rdm = findReply(key, asked, sentTo)->datagram.mid(kArtRdmHeader);
    removeReply(key, asked, sentTo);
    if (s_abort.load() || rdm.size() < 24) {
        LOG_INFO(QStringLiteral(" Cann't recv "), RDM_ARTNET_CommunicationDetail::hex(key), rdm.size());
        return RDM_Packet::ResultFailed;
    }
    // The node answered in place of the fixture. Busy and timeout get their own results so that
    // the caller can react differently; another code falls through to the frame check.
    if (uint8_t(rdm[0]) == 0xFF && uint8_t(rdm[1]) == 0xFF && uint8_t(rdm[2]) == 0xFF) {
        if (uint8_t(rdm[3]) == 0x10) {
            LOG_INFO(QStringLiteral("RDM DMX interface is busy"));
            return RDM_Packet::ResultBusy;
        }
        if (uint8_t(rdm[3]) == 0x20) {
            LOG_INFO(QStringLiteral("RDM Response timeout occured"));
            return RDM_Packet::ResultTimeout;
        }
    }
    switch (RDM_ARTNET_CommunicationDetail::copyReply(rdm, packet, true)) {
    case RDM_ARTNET_CommunicationDetail::Check::Good:
        return RDM_Packet::ResultSuccess;
    case RDM_ARTNET_CommunicationDetail::Check::SizeMismatch:
        LOG_INFO(QStringLiteral(" rxData Size mismatch"), rdm.size());
        return RDM_Packet::ResultBadReply;
    case RDM_ARTNET_CommunicationDetail::Check::TooLong:
        LOG_INFO(QStringLiteral(" rcvBuff Size mismatch"), rdm.size());
        return RDM_Packet::ResultBadReply;
    case RDM_ARTNET_CommunicationDetail::Check::BadChecksum:
        break;
    }
    LOG_INFO(QStringLiteral(" Invalid CheckSum or Non-RDM Packet Received"));
    return RDM_Packet::ResultBadReply;
}

// Waits for the reply to a packet sent earlier and sends nothing itself. The packet supplies the
// destination and parameter ID to look for and then receives the reply; on false it is left
// cleared. A reply from any node is accepted.
bool RDM_ARTNET_Communication::recv_RDM_Message(RDM_Packet &packet)
{
    LOG_FUNCTION();
    const uint16_t key = packet.heldPid();
    const qint64 asked = packet.destination();
    const QString anyNode;
    packet.clear();
    QMutexLocker wait(&s_waitMutex);
    if (!findReply(key, asked, anyNode)) {
        LOG_INFO(QStringLiteral(" Not received. Waiting 1s...., "), key);
        waitFor(m_timings.secondWaitMs, [&] { return findReply(key, asked, anyNode) != nullptr; });
        if (!findReply(key, asked, anyNode)) {
            LOG_INFO(QStringLiteral(" Still not received "), key);
            return false;
        }
    }
    if (findReply(key, asked, anyNode)->datagram.isEmpty()) {
        LOG_INFO(QStringLiteral(" Received somedata but size is 0 "));
        waitFor(m_timings.emptyEntryWaitMs, [&] { return hasFreshReply(key, asked, anyNode, true); });
        if (!hasFreshReply(key, asked, anyNode, true)) {
            LOG_INFO(QStringLiteral(" Still size is 0"));
            removeReply(key, asked, anyNode);
            return false;
        }
    }
    const QByteArray rdm = findReply(key, asked, anyNode)->datagram.mid(kArtRdmHeader);
    removeReply(key, asked, anyNode);
    if (s_abort.load() || rdm.size() < 24) {
        LOG_INFO(QStringLiteral(" Unable to recv data for PID = "), key, s_abort.load());
        return false;
    }
    if (uint8_t(rdm[0]) == 0xFF && uint8_t(rdm[1]) == 0xFF && uint8_t(rdm[2]) == 0xFF) {
        if (uint8_t(rdm[3]) == 0x10) {
            LOG_INFO(QStringLiteral(" RDM DMX interface is busy"));
            return false;
        }
        if (uint8_t(rdm[3]) == 0x20) {
            LOG_INFO(QStringLiteral(" RDM Response timeout occured"));
            return false;
        }
    }
    switch (RDM_ARTNET_CommunicationDetail::copyReply(rdm, packet, true)) {
    case RDM_ARTNET_CommunicationDetail::Check::Good:
        return true;
    case RDM_ARTNET_CommunicationDetail::Check::TooLong:
        LOG_INFO(QStringLiteral(" rcvBuff Size mismatch"));
        return false;
    case RDM_ARTNET_CommunicationDetail::Check::SizeMismatch:
        LOG_INFO(QStringLiteral(" rxData Size mismatch"));
        return false;
    case RDM_ARTNET_CommunicationDetail::Check::BadChecksum:
        break;
    }
    LOG_INFO(QStringLiteral(" Invalid CheckSum or Non-RDM Packet Received"));
    return false;
}

// Returns 1 for a good reply, 0 when the node is busy, 3 when the data holds a packet number, and
// -1 when nothing came or the link was aborted. With -1 the packet still holds the request, so the
// same call can be repeated; with the other results it has been overwritten or cleared.
int RDM_ARTNET_Communication::recv_RDM_Brodcast_Response(RDM_Packet &packet, uint32_t &lastPacketNumber)
{
    LOG_INFO(QString::fromLatin1(Q_FUNC_INFO) + RDM_ARTNET_CommunicationDetail::threadText());
    const uint16_t key = packet.heldPid();
    const qint64 asked = packet.destination();
    const QString anyNode;
    QMutexLocker wait(&s_waitMutex);
    waitFor(m_timings.broadcastWaitMs, [&] { return hasFreshReply(key, asked, anyNode, true); });
    if (s_abort.load()) {
        LOG_INFO(QStringLiteral(" send_And_Receive_RDM_Message Cann't be sent, due to ETH connection issue"));
        return -1;
    }
    const auto it = m_replies.find(key);
    // Searched again after the wait, which may have ended without a reply.
    const int index = it == m_replies.end() ? -1 : indexOfReply(it.value(), asked, anyNode);
    if (index < 0 || it.value().at(index).datagram.isEmpty())
        return -1;
    StoredReply &entry = it.value()[index];
    const QByteArray rdm = entry.datagram.mid(kArtRdmHeader);
    entry.datagram.clear(); // read once; the entry itself stays
    if (s_abort.load() || rdm.isEmpty()) {
        LOG_INFO(QStringLiteral(" recv_RDM_Brodcast_Response Cann't be sent, due to ETH connection issue "));
        return -1;
    }
    // The sub-device bytes stay in wire order here, unlike in the other two receive methods.
    if (RDM_ARTNET_CommunicationDetail::copyReply(rdm, packet, false) == RDM_ARTNET_CommunicationDetail::Check::Good)
        return 1;
    LOG_INFO(QStringLiteral("*************** Incorrect Check Sum m_pActual = "), 0, QStringLiteral("*************"));
    for (int i = 0; i < qMin(50, int(rdm.size())); ++i)
        LOG_INFO(QString::number(uint8_t(rdm[i]), 16));
    if (RDM_ARTNET_CommunicationDetail::byteAt(rdm, 0) == 0xFF && RDM_ARTNET_CommunicationDetail::byteAt(rdm, 1) == 0xFF && RDM_ARTNET_CommunicationDetail::byteAt(rdm, 2) == 0xFF && RDM_ARTNET_CommunicationDetail::byteAt(rdm, 3) == 0x10)
        return 0;
    // Four bytes, high byte first: 00 00 01 2C gives 300. Missing bytes count as zero.
    lastPacketNumber = uint32_t(RDM_ARTNET_CommunicationDetail::byteAt(rdm, 0)) << 24 | uint32_t(RDM_ARTNET_CommunicationDetail::byteAt(rdm, 1)) << 16
                       | uint32_t(RDM_ARTNET_CommunicationDetail::byteAt(rdm, 2)) << 8 | RDM_ARTNET_CommunicationDetail::byteAt(rdm, 3);
    LOG_INFO(QStringLiteral("Last Successfully sent packet num = "), lastPacketNumber);
    return 3;
}

// Sends without waiting for a reply. A known destination goes to its own node; otherwise the ports
// of the listed fixtures are served by broadcast. From a worker thread the writes are merely
// queued, so true means handed over and not delivered. An empty list sends nothing and also gives
// true.
bool RDM_ARTNET_Communication::send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &uids,
                                                int connectionType)
{
    Q_UNUSED(expectReply);
    LOG_FUNCTION();
    QMutexLocker packets(&s_packetMutex);
    const qint64 dest = packet.destination();
    QList<qint64> targets;
    bool listMode = false;
    QMap<qint64, QString> ips;
    QMap<qint64, ArtNetPortInfo> ports;
    QString broadcast;
    {
        std::lock_guard lock(m_stateMutex);
        // Copies are used because the write may run inside the emit and takes m_stateMutex itself
        // in currentIP().
        ips = m_uidToIp;
        ports = m_uidToPort;
        broadcast = m_broadcastIP;
    }
    if (ips.contains(dest)) {
        targets.append(dest);
    } else {
        targets = uids;
        listMode = true;
    }
    QList<uint16_t> sentAddresses;
    QList<uint8_t> usedPorts;
    for (qint64 t : std::as_const(targets)) {
        const ArtNetPortInfo rec = ports.value(t);
        const uint16_t pa = rec.portAddress();
        // One broadcast reaches every fixture on a port address, so repeats are left out. With
        // ETHERNET, three fixtures on addresses 1, 1 and 2 cause two packets. ETHERNET_ARTNET
        // skips a repeat only if its port key has been used as well.
        if (listMode) {
            const bool addressSent = sentAddresses.contains(pa);
            if (connectionType == Fixture_ConnectionType::ETHERNET && addressSent)
                continue;
            if (connectionType == Fixture_ConnectionType::ETHERNET_ARTNET && addressSent && usedPorts.contains(rec.port))
                continue;
        }
        sentAddresses.append(pa);
        usedPorts.append(rec.port);
        // The same packet is reused for each target, so the port and then the checksum are written
        // anew each time.
        packet[RDM_Packet::PortIdResponseType] = rec.port;
        packet.writeChecksum();
        QString ip = listMode ? broadcast : ips.value(t);
        if (ip.isEmpty())
            ip = broadcast;
        emit emitWrite(ip, artRdm(rec, packet));
        if (s_abort.load()) {
            LOG_INFO(QStringLiteral(" send_RDM_Message Cann't be sent, due to ETH connection issue"));
            return false;
        }
    }
    return true;
}

// Puts no RDM message on the wire: it clears the abort and tests with a probe that the socket can
// write.
bool RDM_ARTNET_Communication::send_Stop_RDM_Message()
{
    LOG_FUNCTION();
    clearAbort();
    if (!probe()) {
        LOG_INFO(QStringLiteral(" send_Stop_RDM_Message Cann't be sent, due to ETH connection issue"));
        return false;
    }
    return true;
}

bool RDM_ARTNET_Communication::send_Start_DMX_Message()
{
    LOG_FUNCTION();
    // Its result is not needed, because the probe below decides. The call matters for clearing the
    // abort.
    send_Stop_RDM_Message();
    if (!probe()) {
        LOG_INFO(QStringLiteral(" send_Start_DMX_Message Cann't be sent, due to ETH connection issue"));
        return false;
    }
    return true;
}

// Runs the DMX start, which runs the stop, so three probes go out in all. The last one gives the
// result.
bool RDM_ARTNET_Communication::send_Start_RDM_Message()
{
    LOG_FUNCTION();
    clearAbort();
    send_Start_DMX_Message();
    if (!probe()) {
        LOG_INFO(QStringLiteral(" send_Start_RDM_Message Cann't be sent, due to ETH connection issue"));
        return false;
    }
    return true;
}

bool RDM_ARTNET_Communication::sendArtPoll()
{
    LOG_FUNCTION();
    QMutexLocker packets(&s_packetMutex);
    emit emitWrite(broadcastIP(), artPoll());
    return !s_abort.load();
}

// A node or port that is not known leaves the record at its defaults, and the request is still
// sent. The packet is just cleared for the caller; nothing from it is sent.
bool RDM_ARTNET_Communication::sendArtTodRequest(RDM_Packet &packet, const QString &ip, int portKey)
{
    LOG_INFO(Q_FUNC_INFO, ip, portKey);
    QMutexLocker packets(&s_packetMutex);
    ArtNetPortInfo rec;
    {
        std::lock_guard lock(m_stateMutex);
        const auto node = m_nodePorts.constFind(ip);
        if (node != m_nodePorts.cend())
            rec = node.value().value(portKey);
    }
    emit emitWrite(ip, artTodRequest(rec));
    packet.clear();
    return !s_abort.load();
}

bool RDM_ARTNET_Communication::sendArtTodControl()
{
    LOG_FUNCTION();
    QMutexLocker packets(&s_packetMutex);
    // Works on a copy, so the table can change while the packets go out. Without known nodes
    // nothing is sent and the result is true.
    const QMap<QString, QMap<int, ArtNetPortInfo>> nodes = nodePorts();
    for (auto node = nodes.cbegin(); node != nodes.cend(); ++node) {
        for (auto port = node.value().cbegin(); port != node.value().cend(); ++port) {
            emit emitWrite(node.key(), artTodControl(port.value()));
            if (s_abort.load())
                return false;
        }
    }
    return true;
}

// Gives the fixture's port a new port address. 1 means that the packet was handed over; the node's
// acceptance is not checked.
int RDM_ARTNET_Communication::sendArtAddress(qint64 uid, quint16 portAddress)
{
    LOG_INFO(Q_FUNC_INFO, RDM_ARTNET_CommunicationDetail::hex(uid), portAddress);
    QMutexLocker packets(&s_packetMutex);
    ArtNetPortInfo rec;
    QString ip;
    {
        std::lock_guard lock(m_stateMutex);
        rec = m_uidToPort.value(uid);
        ip = m_uidToIp.value(uid);
    }
    // Without a known node an ArtAddress would go to every node and reprogram
    // their ports: refuse instead.
    if (ip.isEmpty()) {
        LOG_INFO(QStringLiteral("sendArtAddress refused: no node known for UID "), RDM_ARTNET_CommunicationDetail::hex(uid));
        return 0;
    }
    LOG_INFO(QStringLiteral("BindIndex "), RDM_ARTNET_CommunicationDetail::hex(uid), rec.port);
    emit emitWrite(ip, artAddress(portAddress, rec.port));
    return s_abort.load() ? 0 : 1;
}

// Leaves both arguments untouched and reports failure: over Art-Net the nodes search for fixtures
// themselves, and their UIDs arrive through ArtTodData.
bool RDM_ARTNET_Communication::send_And_Receive_Discovery_Message(RDM_Packet &packet, uint8_t *response)
{
    Q_UNUSED(packet);
    Q_UNUSED(response);
    LOG_FUNCTION();
    return false;
}

// Tells whether the socket is bound, while isConnected() gives the Ethernet state last signalled
// by the settings. The two can differ, for example while a bind is being retried.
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

int RDM_ARTNET_Communication::getInterfaceType()
{
    LOG_FUNCTION();
    return 2;
}

// ---------------------------------------------------------------- abort

void RDM_ARTNET_Communication::clearAbort()
{
    // Counted up before the flag is cleared, so an abort still on its way carries an old number
    // and is ignored by raiseAbort().
    ++s_abortGeneration;
    s_abort.store(false);
}

void RDM_ARTNET_Communication::raiseAbort(quint64 generation)
{
    if (s_abortGeneration.load() != generation)
        return; // RDM was started or stopped again meanwhile
    s_abort.store(true);
    wakeWaiters(true);
}

// With a hand-off the abort is raised later. If this call takes number 8 and RDM is started again
// meanwhile, clearAbort() makes it 9, and the callback with 8 has no effect. A second abort
// overtakes the first in the same way.
void RDM_ARTNET_Communication::abortOperations()
{
    LOG_FUNCTION();
    const quint64 generation = ++s_abortGeneration;
    if (!m_identifyOffHandoff) {
        raiseAbort(generation);
        return;
    }
    // Identify goes off on the setter's thread while the link still works (its
    // replies come in here, on the GUI thread, which therefore must not wait).
    QPointer<RDM_ARTNET_Communication> self(this);
    m_identifyOffHandoff([self, generation] {
        if (RDM_ARTNET_Communication *transport = self.data())
            QMetaObject::invokeMethod(
                transport, [transport, generation] { transport->raiseAbort(generation); }, Qt::QueuedConnection);
    });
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

// Counts entries, including those whose datagram has been read and emptied.
int RDM_ARTNET_Communication::storedReplyCount() const
{
    QMutexLocker wait(&s_waitMutex);
    int count = 0;
    for (const auto &entries : m_replies)
        count += int(entries.size());
    return count;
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
