/*
 * Carries RDM requests and replies over a USB cable by vendor control transfers, one to send and
 * one to fetch what the line brought back. A request is checked for size, given a transaction
 * number and sent; the reply must pass storeReply and then match the request's fixture, requester,
 * command class, sub-device and number. Several links may share one cable, so the exchange lock,
 * the numbers and the count of holders are static. The cable is closed, and RDM switched off by
 * the stop call, only when no other link holds it. An abort mark, tested before the message
 * transfers, ends a link's work, and its generation keeps a late abort from hitting a restarted
 * link.
 */
#include "rdm/transport/RDM_USB_Communication.h"

#include <QThread>

#include <cstring>

#include "LogMacros.h"
#include "communication/Communication.h"

TicketLock RDM_USB_Communication::s_exchangeMutex;
// This counter and the set of numbers below belong to all links together and are touched only
// under s_exchangeMutex.
uint8_t RDM_USB_Communication::s_nextTransaction = 0;
// Numbers of requests that expect a reply and have not had it matched yet. A new request passes
// over them, so that a late answer cannot carry the number of a newer request.
std::bitset<256> RDM_USB_Communication::s_numbersOnTheLine;
std::mutex RDM_USB_Communication::s_holdLock;
// How many links hold each cable. s_holdLock guards the map and each link's own m_holdsCable.
std::map<const Communication *, int> RDM_USB_Communication::s_holders;

namespace RDM_USB_CommunicationDetail {
constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kVendorIn = 0xC0;
constexpr uint8_t kRdmRequest = 0x1C;
constexpr uint8_t kDmxStartRequest = 0x17;
constexpr uint16_t kDmxStartIndex = 0x2000;
constexpr uint16_t kValueRdmOff = 0;
constexpr uint16_t kValueRdmOn = 1;
constexpr uint16_t kValueBroadcast = 3;
constexpr uint16_t kValueWithReply = 5;
constexpr uint16_t kValueDiscovery = 9;

// Reads four bytes whatever arrived. The callers pass buffers that were zeroed first, so a short
// transfer cannot match through leftovers.
bool isMarker(const uint8_t *data, uint8_t kind)
{
    return data[0] == 0xFF && data[1] == 0xFF && data[2] == 0xFF && data[3] == kind;
}
constexpr uint8_t kBusyMarker = 0x10;
constexpr uint8_t kTimeoutMarker = 0x20;

// All fixtures, or all of one manufacturer: no one fixture's reply is asked for.
bool isBroadcastUid(int64_t uid)
{
    // The low 32 bits are the device part: 0xFFFFFFFFFFFF and 0x7FF4FFFFFFFF are both broadcasts,
    // 0x7FF400000001 is not.
    return (uid & 0xFFFFFFFFLL) == 0xFFFFFFFFLL;
}

QString threadText()
{
    return QStringLiteral(" thread ") + QString::number(quintptr(QThread::currentThreadId()), 16);
}
} // namespace RDM_USB_CommunicationDetail

// Without a cable of its own the link works on the shared Communication instance. It closes the
// device at the end but does not delete the object.
RDM_USB_Communication::RDM_USB_Communication(QObject *parent, Communication *cable, RDM_USB_Timings timings)
    : QObject(parent), m_cable(cable ? cable : Communication::instance()), m_timings(timings)
{
    clearAbort();
}

RDM_USB_Communication::~RDM_USB_Communication()
{
    // Another link's exchanges go on: neither its cable nor its abort mark is ours.
    if (releaseCable())
        return;
    // Raised directly, without a generation to compare, and before the device closes, so that the
    // abort is already visible when the cable goes away.
    m_abort->raised.store(true);
    m_cable->closeDevice();
}

void RDM_USB_Communication::holdCable()
{
    std::lock_guard lock(s_holdLock);
    // Counts a link once however often it comes here: init_Device and a later
    // send_Start_RDM_Message both call this, and one release must undo them.
    if (!m_holdsCable) {
        m_holdsCable = true;
        ++s_holders[m_cable];
    }
}

// Gives up this link's hold, if it has one, and tells whether another link still holds the cable.
// With two holders the first release leaves 1 and returns true, the second leaves 0 and returns
// false. A link that never held the cable gets the same answer without changing the count.
bool RDM_USB_Communication::releaseCable()
{
    std::lock_guard lock(s_holdLock);
    if (m_holdsCable) {
        m_holdsCable = false;
        // Erasing at zero leaves no key behind for a cable object that may be gone later.
        if (--s_holders[m_cable] == 0)
            s_holders.erase(m_cable);
    }
    const auto it = s_holders.find(m_cable);
    return it != s_holders.end() && it->second > 0;
}

bool RDM_USB_Communication::anotherLinkHoldsCable() const
{
    std::lock_guard lock(s_holdLock);
    const auto it = s_holders.find(m_cable);
    const int holders = it == s_holders.end() ? 0 : it->second;
    // The link's own hold is taken off: two holders including this one leave 1, which is true;
    // this one alone leaves 0.
    return holders - (m_holdsCable ? 1 : 0) > 0;
}

void RDM_USB_Communication::pauseMs(int ms) const
{
    // A negative time would turn into a huge one in the cast to ulong.
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

void RDM_USB_Communication::pause(uint16_t heldPid) const
{
    // Requests and replies with the data block PID follow each other without the gap; every other
    // PID waits it out.
    if (heldPid != kHeldDataBlockPid)
        pauseMs(m_timings.exchangeGapMs);
}

// Writes the request as the cable takes it, without the start code. `out` must have room for
// kTransferSize bytes; when the request is too long, `out` and `length` stay as they were.
bool RDM_USB_Communication::requestBytes(const RDM_Packet &packet, uint8_t *out, uint16_t *length)
{
    const int count = packet.messageLength() + 1; // sub-start code through the checksum
    // The message length counts the start code but not the two checksum bytes, hence the plus one:
    // a request without data has length 24 and sends 25 bytes.
    if (count > kTransferSize || packet.pdl() > kMaxCablePdl) {
        LOG_INFO(QStringLiteral("RDM request too long for the cable: PDL %1").arg(packet.pdl()));
        return false;
    }
    std::memcpy(out, packet.data() + 1, size_t(count));
    *length = uint16_t(count);
    return true;
}

// Picks the next free transaction number, writes the request with it into `out` and returns it for
// the later comparison. The caller must hold s_exchangeMutex and must have passed the packet
// through requestBytes before, as the result of the second call is not looked at.
uint8_t RDM_USB_Communication::numberedRequestBytes(const RDM_Packet &packet, uint8_t *out, uint16_t *length,
                                                    bool withReply)
{
    // The number goes into a copy, so the caller's packet keeps its own number and checksum.
    RDM_Packet sent = packet;
    // A line that left every number's answer unread holds nothing worth passing over.
    if (s_numbersOnTheLine.all())
        s_numbersOnTheLine.reset();
    uint8_t number = s_nextTransaction++;
    // The counter wraps from 255 to 0. If 5 and 6 still wait for an answer when it comes round to
    // 5, the request gets 7. The reset above guarantees a free number, without which this loop
    // would not end.
    while (s_numbersOnTheLine.test(number))
        number = s_nextTransaction++;
    // A request sent without a reply leaves no answer on the line, so its number is free again at
    // once.
    if (withReply)
        s_numbersOnTheLine.set(number);
    sent.stampTransactionNumber(number);
    requestBytes(sent, out, length);
    return number;
}

// Compares the reply's number with the one sent. On a mismatch the packet is emptied so that its
// value cannot be used, and the numbers still waiting stay marked. The caller must hold
// s_exchangeMutex.
bool RDM_USB_Communication::answersTransaction(RDM_Packet &packet, uint8_t sent)
{
    if (packet.transactionNumber() == sent) {
        // The line handed over the answer to the last request: nothing older waits on it.
        s_numbersOnTheLine.reset();
        return true;
    }
    // The cable hands over what its line last carried: an answer to an earlier request
    // that came late (or again) would be read as this request's value.
    LOG_INFO(QStringLiteral("Reply to an earlier request not taken: transaction %1, sent %2")
                 .arg(packet.transactionNumber())
                 .arg(sent));
    packet.clear();
    return false;
}

// Keeps what a reply must repeat, since the packet itself is overwritten by the reply or may
// change before it is fetched. A transaction of -1 means that no reply is awaited.
RDM_USB_Communication::Asked RDM_USB_Communication::Asked::of(const RDM_Packet &request, int transaction)
{
    return Asked{transaction,           request.destination(), request.source(),
                 request.commandClass(), request.subDevice(),   request.heldPid()};
}

// Decides whether a well-formed reply belongs to the request and empties the packet when it does
// not. `asked.transaction` must not be negative: -1 would be compared as 255.
bool RDM_USB_Communication::answersRequest(RDM_Packet &packet, const Asked &asked)
{
    using RDM_USB_CommunicationDetail::isBroadcastUid;
    // A broadcast names no single fixture, so any source passes for it; the reply must still be
    // addressed to the requester.
    if ((!isBroadcastUid(asked.fixture) && packet.source() != asked.fixture) || packet.destination() != asked.requester) {
        // The cable hands over what its line last carried: a reply another fixture sent
        // (kept from an earlier exchange), or one to another controller on the line,
        // would be read as the asked fixture's value.
        LOG_INFO(QStringLiteral("Reply from another fixture or to another controller not taken: asked %1, "
                                "answered by %2 to %3")
                     .arg(asked.fixture, 12, 16, QLatin1Char('0'))
                     .arg(packet.source(), 12, 16, QLatin1Char('0'))
                     .arg(packet.destination(), 12, 16, QLatin1Char('0')));
        packet.clear();
        return false;
    }
    if (!packet.repeatsRequest(asked.commandClass, asked.subDevice, asked.heldPid)) {
        // A fixture that answers for another sub-device (its root, whatever was asked) or
        // another command class answers another request: its value is not the one asked.
        LOG_INFO(QStringLiteral("Reply to another request not taken: command class %1, sub-device %2, asked %3, %4")
                     .arg(packet.commandClass(), 2, 16, QLatin1Char('0'))
                     .arg(packet.subDevice())
                     .arg(asked.commandClass, 2, 16, QLatin1Char('0'))
                     .arg(asked.subDevice));
        packet.clear();
        return false;
    }
    // The number comes last because a match clears all waiting numbers, which only a reply that
    // passed the other tests may do.
    return answersTransaction(packet, uint8_t(asked.transaction));
}

bool RDM_USB_Communication::sendModeRequest(uint8_t request, uint16_t value, uint16_t index)
{
    using namespace RDM_USB_CommunicationDetail;
    uint32_t transferred = 0;
    return m_cable->writeControlTransfer(kVendorOut, request, value, index, nullptr, 0, &transferred);
}

int RDM_USB_Communication::init_Device()
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_INFO(QString::fromLatin1(Q_FUNC_INFO) + threadText());
    const int result = m_cable->deviceInit();
    // A nonzero result counts as an opened cable; after a zero the link holds nothing and is not
    // counted.
    if (result != 0)
        holdCable();
    return result;
}

void RDM_USB_Communication::deinit_Device()
{
    LOG_FUNCTION();
    // Dropping the hold and asking for other holders happen under one lock, so of two links that
    // end together the last one closes the device.
    if (releaseCable()) {
        LOG_INFO("The cable stays open: another RDM link uses it");
        return;
    }
    m_cable->closeDevice();
}

bool RDM_USB_Communication::switchMode(const char *step, uint8_t request, uint16_t value, uint16_t index)
{
    if (!sendModeRequest(request, value, index)) {
        LOG_INFO(QStringLiteral(" %1 Cann't be sent, due to USB connection issue").arg(QLatin1String(step)));
        return false;
    }
    // The gap follows a request that went out; after a failed one there is nothing to wait for.
    pauseMs(m_timings.exchangeGapMs);
    return true;
}

bool RDM_USB_Communication::send_Start_DMX_Message()
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_FUNCTION();
    m_cable->setCurrentAlternateSetting(0);
    clearAbort();
    // RDM goes off before DMX starts. A failure here does not stop the DMX request, and the
    // returned value speaks for that second request alone.
    switchMode("send_Stop_RDM_Message", kRdmRequest, kValueRdmOff, 0);
    return switchMode("send_Start_DMX_Message", kDmxStartRequest, 0, kDmxStartIndex);
}

bool RDM_USB_Communication::send_Start_RDM_Message()
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_FUNCTION();
    clearAbort();
    // RDM is entered by way of DMX: RDM off, DMX start, then RDM on. Only the outcome of the last
    // step decides whether the start succeeded and the cable is held.
    send_Start_DMX_Message();
    const bool started = switchMode("send_Start_RDM_Message", kRdmRequest, kValueRdmOn, 0);
    if (started)
        holdCable();
    return started;
}

bool RDM_USB_Communication::send_Stop_RDM_Message()
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_FUNCTION();
    clearAbort();
    // RDM is the cable's mode, not this link's: switching it off would cut another
    // link's exchanges (a firmware upload's while the RDM page stops).
    if (anotherLinkHoldsCable()) {
        // Reported as success although nothing is sent, and this link's own hold remains until
        // deinit_Device or the destructor.
        LOG_INFO("RDM stays on: another RDM link uses the cable");
        return true;
    }
    return switchMode("send_Stop_RDM_Message", kRdmRequest, kValueRdmOff, 0);
}

// Sends only; the reply is fetched by a later recv_RDM_Message. False means the request was too
// long, the link was aborted or the transfer failed. The last two parameters have no use on a
// cable.
bool RDM_USB_Communication::send_RDM_Message(RDM_Packet &packet, bool expectReply, const QList<qint64> &,
                                             int)
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_FUNCTION();
    uint8_t buffer[kTransferSize] = {};
    uint16_t length = 0;
    // The size is checked before a number is taken, so a refused request uses none up.
    if (!requestBytes(packet, buffer, &length))
        return false;
    const uint16_t heldPid = packet.heldPid();
    {
        std::lock_guard lock(s_exchangeMutex);
        const uint8_t number = numberedRequestBytes(packet, buffer, &length, expectReply);
        // Remembered for recv_RDM_Message. With -1, for a request without a reply, that method
        // takes any well-formed frame without comparing it.
        m_awaited = Asked::of(packet, expectReply ? number : -1);
        uint32_t transferred = 0;
        if (isAborted()
            || !m_cable->writeControlTransfer(kVendorOut, kRdmRequest, expectReply ? kValueWithReply : kValueBroadcast,
                                              0, buffer, length, &transferred)) {
            LOG_INFO(QStringLiteral(" send_RDM_Message Cann't be sent, due to USB connection issue"));
            return false;
        }
    }
    // The gap is waited out after the lock is released, so other links are not held up by it.
    pause(heldPid);
    return true;
}

bool RDM_USB_Communication::recv_RDM_Message(RDM_Packet &packet)
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_FUNCTION();
    std::lock_guard lock(s_exchangeMutex);
    // Emptied first, so a failure further down leaves no old value in the packet.
    packet.clear();
    if (isAborted()) {
        LOG_INFO(QStringLiteral(" recv_RDM_Message Cann't be sent, due to USB connection issue"));
        return false;
    }
    uint8_t buffer[kTransferSize] = {};
    uint32_t transferred = 0;
    if (!m_cable->writeControlTransfer(kVendorIn, kRdmRequest, kValueWithReply, 0, buffer, kTransferSize,
                                       &transferred)) {
        LOG_INFO(QStringLiteral(" recv_RDM_Message Cann't be sent, due to USB connection issue"));
        return false;
    }
    // storeReply would refuse these markers too; testing them here gives the timeout its own log
    // line.
    if (isMarker(buffer, kBusyMarker) || isMarker(buffer, kTimeoutMarker)) {
        LOG_INFO(QStringLiteral("recv_RDM_Message Response timeout occured"));
        return false;
    }
    // The count is capped at the buffer size, so storeReply cannot read beyond the buffer.
    if (packet.storeReply(buffer, int(qMin<uint32_t>(transferred, kTransferSize))) != RDM_Packet::ResultSuccess)
        return false;
    if (m_awaited.transaction >= 0 && !answersRequest(packet, m_awaited))
        return false;
    pause(packet.heldPid());
    return true;
}

// Returns 1 with a valid reply in the packet, 0 when the cable is busy, 3 with `lastPacketNumber`
// set, and -1 when the transfer failed, the link was aborted or too few bytes came.
// `lastPacketNumber` is written only for 3.
int RDM_USB_Communication::recv_RDM_Brodcast_Response(RDM_Packet &packet, uint32_t &lastPacketNumber)
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_INFO(QString::fromLatin1(Q_FUNC_INFO) + threadText());
    packet.clear();
    uint8_t buffer[kTransferSize] = {};
    uint32_t transferred = 0;
    if (isAborted()
        || !m_cable->writeControlTransfer(kVendorIn, kRdmRequest, kValueBroadcast, 0, buffer, kTransferSize,
                                          &transferred)) {
        LOG_INFO(QStringLiteral("Dicovery response message can't be sent, due to USB Error"));
        return -1;
    }
    if (packet.storeReply(buffer, int(qMin<uint32_t>(transferred, kTransferSize))) == RDM_Packet::ResultSuccess) {
        pause(packet.heldPid());
        return 1;
    }
    LOG_INFO(QStringLiteral("*************** Incorrect Check Sum m_pActual = %1*************").arg(transferred));
    // Must come before the number is read: FF FF FF 10 would otherwise pass as packet number
    // 4294967056.
    if (isMarker(buffer, kBusyMarker))
        return 0;
    if (transferred < 4) {
        // Too short for a packet number: the rest of the cleared buffer is none the cable sent.
        LOG_INFO(QStringLiteral("Broadcast status of %1 bytes: no packet number").arg(transferred));
        return -1;
    }
    // High byte first: 00 00 01 02 is packet 258.
    lastPacketNumber = uint32_t(buffer[0]) << 24 | uint32_t(buffer[1]) << 16 | uint32_t(buffer[2]) << 8 | buffer[3];
    LOG_INFO(QStringLiteral("Last Successfully sent packet num = %1").arg(lastPacketNumber));
    return 3;
}

int RDM_USB_Communication::send_And_Receive_RDM_Message(RDM_Packet &packet)
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_FUNCTION();
    if (!getDeviceInitStatus())
        return RDM_Packet::ResultFailed;
    uint8_t buffer[kTransferSize] = {};
    uint16_t length = 0;
    if (!requestBytes(packet, buffer, &length))
        return RDM_Packet::ResultFailed;
    const uint16_t sentPid = packet.heldPid();
    // The reply replaces the request in `packet`, so the comparison further down needs this copy.
    const RDM_Packet request = packet;

    // Held across sending and fetching, so no other link's request can come between a request and
    // its reply.
    std::lock_guard lock(s_exchangeMutex);
    const uint8_t number = numberedRequestBytes(packet, buffer, &length, true);
    uint32_t transferred = 0;
    if (isAborted()
        || !m_cable->writeControlTransfer(kVendorOut, kRdmRequest, kValueWithReply, 0, buffer, length, &transferred))
        return RDM_Packet::ResultFailed;
    pause(sentPid);

    packet.clear();
    // Removes the request's bytes, which would otherwise remain behind a short reply.
    std::memset(buffer, 0, sizeof buffer);
    if (isAborted()
        || !m_cable->writeControlTransfer(kVendorIn, kRdmRequest, kValueWithReply, 0, buffer, kTransferSize,
                                          &transferred))
        return RDM_Packet::ResultFailed;

    int result = packet.storeReply(buffer, int(qMin<uint32_t>(transferred, kTransferSize)));
    // A valid reply to something else counts as a bad one; answersRequest has emptied the packet
    // by then.
    if (result == RDM_Packet::ResultSuccess && !answersRequest(packet, Asked::of(request, number)))
        result = RDM_Packet::ResultBadReply;
    switch (result) {
    case RDM_Packet::ResultBusy:
        LOG_INFO(QStringLiteral("RDM DMX interface is busy"));
        break;
    case RDM_Packet::ResultTimeout:
        LOG_INFO(QStringLiteral("RDM Response timeout occured"));
        break;
    case RDM_Packet::ResultSuccess:
        pause(packet.heldPid());
        break;
    default:
        LOG_INFO(QStringLiteral("Invalid CheckSum or Non-RDM Packet Received"));
        break;
    }
    return result;
}

// Art-Net has no counterpart on the cable: this and the other Art-Net calls below send nothing and
// return 0 or false.
int RDM_USB_Communication::sendArtAddress(qint64, quint16)
{
    LOG_FUNCTION();
    return 0;
}

// Sends a discovery request and hands the raw answer over in `response`, unchecked, since the
// packet is only emptied. `response` must hold kTransferSize bytes: it first carries the outgoing
// request and is zeroed before the answer is read. The lock stays held through the wait between
// the two transfers.
bool RDM_USB_Communication::send_And_Receive_Discovery_Message(RDM_Packet &packet, uint8_t *response)
{
    using namespace RDM_USB_CommunicationDetail;
    LOG_FUNCTION();
    std::lock_guard lock(s_exchangeMutex);
    std::memset(response, 0, kTransferSize);
    uint16_t length = 0;
    uint32_t transferred = 0;
    const bool fits = requestBytes(packet, response, &length);
    // A discovery answer is not matched by number, so the number is not marked as waiting.
    if (fits)
        numberedRequestBytes(packet, response, &length, false);
    if (!fits || isAborted()
        || !m_cable->writeControlTransfer(kVendorOut, kRdmRequest, kValueDiscovery, 0, response, length,
                                          &transferred)) {
        LOG_INFO(QStringLiteral("Not able to send Discovery message, due to USB connection issue."));
        return false;
    }
    packet.clear();
    std::memset(response, 0, kTransferSize);
    pauseMs(m_timings.discoveryResponseWaitMs);
    if (isAborted()
        || !m_cable->writeControlTransfer(kVendorIn, kRdmRequest, kValueDiscovery, 0, response, kTransferSize,
                                          &transferred)) {
        qDebug("send_And_Receive_Discovery_Message Discovery msg was not received");
        return false;
    }
    return true;
}

bool RDM_USB_Communication::sendArtTodRequest(RDM_Packet &, const QString &, int)
{
    LOG_FUNCTION();
    return false;
}

int RDM_USB_Communication::getDeviceInitStatus()
{
    return m_cable->getDeviceInitStatus();
}

bool RDM_USB_Communication::isConnected()
{
    return m_cable->isConnected();
}

bool RDM_USB_Communication::sendArtPoll()
{
    return false;
}

bool RDM_USB_Communication::sendArtTodControl()
{
    return false;
}

int RDM_USB_Communication::getInterfaceType()
{
    return m_cable->getConnectedInterfaceType();
}

void RDM_USB_Communication::AbortMark::clear()
{
    std::lock_guard guard(lock);
    // A new generation makes any abort still on its way void: if that abort took 4 and this makes
    // it 5, its raise(4) does nothing.
    ++generation;
    raised.store(false);
}

void RDM_USB_Communication::AbortMark::raise(quint64 expected)
{
    std::lock_guard guard(lock);
    // Compared and raised under the same lock as clear, so a restart cannot slip in between the
    // two steps.
    if (generation != expected)
        return; // RDM was started or stopped again meanwhile
    raised.store(true);
}

void RDM_USB_Communication::abortOperations()
{
    LOG_FUNCTION();
    quint64 generation = 0;
    {
        std::lock_guard guard(m_abort->lock);
        // Taking a new generation also voids an earlier abort whose handoff has not finished.
        generation = ++m_abort->generation;
    }
    // Identify must go off while the link still works, so before the mark. A
    // handoff runs it on another thread and raises the mark when it is done.
    const std::shared_ptr<AbortMark> mark = m_abort;
    // The mark is captured as a shared pointer, so it outlives this link if the handoff ends after
    // the link is destroyed.
    const bool handed = identifyOff().switchIdentifyOffThen([mark, generation] { mark->raise(generation); });
    // Without a handoff nobody else raises the mark, so it is done here.
    if (!handed)
        mark->raise(generation);
}
