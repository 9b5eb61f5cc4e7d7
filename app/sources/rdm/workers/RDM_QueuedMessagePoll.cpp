#include "rdm/workers/RDM_QueuedMessagePoll.h"

#include "rdm/transport/RDM_Hex.h"
#include "LogMacros.h"
#include "rdm/records/RDM_LabelFilter.h"
#include "rdm/records/RDM_ModeListText.h"
#include "rdm/workers/QueuedAnswerMemory.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/workers/RDM_SetReadBack.h"
#include "rdm/records/RDM_Pid.h"

namespace RDM_QueuedMessagePollDetail {

constexpr quint8 kStatusGetLastMessage = 0x01;
constexpr quint8 kStatusAdvisory = 0x02;
constexpr int kMaxFootprint = 512;
// A footprint this large is read apart from the pass.
constexpr int kSlotTaskFootprint = 50;
// Reads of the current address through the node at a moved fixture's address.
constexpr int kReadBackTries = 3;

using RDM_Hex::hex;

quint16 uint16At(const quint8 *data) { return quint16(data[0] << 8 | data[1]); }

// One character per byte, up to `length` or the first zero byte.
QString latin1Text(const quint8 *data, int length)
{
    QString text;
    for (int i = 0; i < length && data[i] != 0; ++i)
        text += QChar(data[i]);
    return text;
}

} // namespace RDM_QueuedMessagePollDetail

namespace QueuedDetail = RDM_QueuedMessagePollDetail;

RDM_QueuedMessagePoll::RDM_QueuedMessagePoll(RDM_ParametersPoll &poller, QueuedAnswerMemory &taken)
    : m_poller(poller), m_taken(taken)
{
}

QString RDM_QueuedMessagePoll::filterLabel(const QString &text)
{
    return RDM_LabelFilter::filtered(text);
}

int RDM_QueuedMessagePoll::namedSubDevice(const RDM_Packet &reply, Fixture_ConnectionType askedType)
{
    const int first = reply[RDM_Packet::SubDevice];
    const int second = reply[RDM_Packet::SubDevice + 1];
    return isEthernetConnection(askedType) ? (second << 8 | first) : (first << 8 | second);
}

RDM_QueuedMessagePoll::Exchange RDM_QueuedMessagePoll::request(qint64 devUID, int subDevice, quint16 wirePid,
                                                               const QByteArray &data, bool consultAbort)
{
    RDM_PollExchange::Request asked;
    asked.devUID = devUID;
    asked.subDevice = subDevice;
    asked.wirePid = wirePid;
    asked.data = data;
    asked.interrupted = [this, devUID, subDevice, consultAbort] {
        return m_poller.isPollPaused() || m_poller.isStopping()
               || (consultAbort && m_poller.isInterfaceAbort(devUID, subDevice));
    };
    Exchange exchange = RDM_PollExchange::run(m_poller, asked);
    // A silent node ends this reading as any link that gave up does.
    if (exchange.outcome == Outcome::NodeSilent)
        exchange.outcome = Outcome::GaveUp;
    return exchange;
}

bool RDM_QueuedMessagePoll::crossCheckPreviousAndCurrentParameters(qint64 devUID, int subDevice,
                                                                   ModifiedFixture &record)
{
    if (RDM_ParametersPoll::isRdmRelated(m_poller.currentPage(), m_poller.currentPopup()))
        m_poller.setPollPaused(false);

    // A channel list that was not read whole is read again now, with the mode it
    // belongs to, though the fixture reports nothing new. A SET under way keeps the
    // link; the list waits for the next pass then.
    if (!m_poller.isUserRequestUnderWay(devUID, subDevice) && takeListToReadAgain(devUID, subDevice)) {
        LOG_INFO(Q_FUNC_INFO, "reading the channel list of", QueuedDetail::hex(devUID), subDevice, "again");
        if (!readBackPersonality(devUID, subDevice, record)) {
            QMutexLocker locker(&m_queueLock);
            if (m_poller.registeredConnectionType(devUID, subDevice))
                m_listsToReadAgain.insert(qMakePair(devUID, subDevice));
        }
    }

    const auto askedType = m_poller.registeredConnectionType(devUID, subDevice);
    const quint16 heldPid = RDM_Packet::swapPid(RDM_Pid::QUEUED_MESSAGE);
    const int maxMessages = m_poller.timings().maxQueuedMessagesPerPass;
    // A fixture takes a message from its queue when it answers; when that answer is lost
    // (late, garbled, a datagram gone), asking for the next message would lose the change
    // for good. After a failed exchange the next request asks for the last message again.
    QueueState state = queueState(devUID, subDevice);
    ModesRead modesRead;
    int failures = 0;
    int messages = 0;
    do {
        // A SET waiting for its queued answer takes the queue itself (and hands on what
        // else comes out of it); taken here, its answer would be lost to it.
        if (m_poller.isUserRequestUnderWay(devUID, subDevice)) {
            LOG_INFO(Q_FUNC_INFO, "a user request is under way on the link of", QueuedDetail::hex(devUID));
            break;
        }
        if (messages >= maxMessages) {
            LOG_INFO(
                Q_FUNC_INFO, "more queued messages than one pass takes from", QueuedDetail::hex(devUID), subDevice);
            break;
        }
        RDM_Packet frame;
        const bool askedLast = state.askLast;
        const quint8 status = askedLast ? QueuedDetail::kStatusGetLastMessage : QueuedDetail::kStatusAdvisory;
        frame.prepare(devUID, RDM_Packet::GET_COMMAND, heldPid, 1, &status, quint16(subDevice));
        const Fixture_ConnectionType namedType = askedType.value_or(USB_CABLE);
        int result = RDM_Packet::ResultFailed;
        // Asked for the last message when it was the request that got lost, the fixture
        // sends the one taken last (by a pass, or by a SET's wait for its answer): taken
        // again it could undo a change made since.
        bool takenBefore = false;
        {
            QueuedAnswerMemory::Turn turn(m_taken, devUID);
            result = m_poller.sendToFixture(devUID, subDevice, frame);
            if (result == RDM_Packet::ResultSuccess) {
                const int namedSub = namedSubDevice(frame, namedType);
                takenBefore = askedLast && turn.isLastTaken(frame, namedSub);
                turn.took(frame, namedSub);
            }
        }
        if (result != RDM_Packet::ResultSuccess)
            state.askLast = true;  // kept for the next pass when this one ends here
        if (m_poller.refusedOnTheSpot(devUID, subDevice, result))
            LOG_INFO(Q_FUNC_INFO, "not sent to", QueuedDetail::hex(devUID), subDevice, ": the network refused it");
        if (result == RDM_Packet::ResultFailed || result == RDM_Packet::ResultNodeSilent)
            break;
        if (result != RDM_Packet::ResultSuccess) {
            ++failures;
            LOG_INFO("crossCheckPreviousAndCurrentParameters failed ", result, failures,
                     askedType ? int(*askedType) : -1, subDevice);
            continue;
        }
        state.askLast = false;
        if (askedLast && frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON) {
            // A fixture that keeps no last message: the next one is asked for as usual.
            LOG_INFO(Q_FUNC_INFO, "the last queued message again refused by", QueuedDetail::hex(devUID), subDevice);
            continue;
        }
        ++messages;
        if (isIgnoredUniverse(frame, askedType))
            continue;  // the message count of the ignored message is not looked at
        if (takenBefore)
            LOG_INFO(Q_FUNC_INFO, "the last queued message of", QueuedDetail::hex(devUID), subDevice, "was taken before");
        else
            takeMessage(devUID, namedSubDevice(frame, namedType), frame, record, &modesRead);
        if (frame.messageCount() == 0)
            break;
    } while (failures < RDM_ParametersPoll::kMaxFailedTries && !m_poller.isPollPaused() && !m_poller.isStopping()
             && !m_poller.isInterfaceAbort(devUID, subDevice));
    storeQueueState(devUID, subDevice, state);

    if (record.modifiedParameters.isEmpty())
        return false;
    LOG_INFO("Cross Check Success ", record.modifiedParameters.size());
    return true;
}

RDM_QueuedMessagePoll::QueueState RDM_QueuedMessagePoll::queueState(qint64 devUID, int subDevice) const
{
    QMutexLocker locker(&m_queueLock);
    return m_queueStates.value(qMakePair(devUID, subDevice));
}

void RDM_QueuedMessagePoll::storeQueueState(qint64 devUID, int subDevice, const QueueState &state)
{
    QMutexLocker locker(&m_queueLock);
    // A pass that ends after its fixture left keeps nothing: the fixture's state was
    // dropped when it left (after it was unregistered), and must not come back with it.
    if (!m_poller.registeredConnectionType(devUID, subDevice))
        return;
    m_queueStates.insert(qMakePair(devUID, subDevice), state);
}

void RDM_QueuedMessagePoll::forgetQueue(qint64 devUID, std::optional<int> subDevice)
{
    QMutexLocker locker(&m_queueLock);
    for (auto it = m_queueStates.begin(); it != m_queueStates.end();) {
        if (it.key().first == devUID && (!subDevice || it.key().second == *subDevice))
            it = m_queueStates.erase(it);
        else
            ++it;
    }
    m_listsToReadAgain.removeIf([&](const QPair<qint64, int> &key) {
        return key.first == devUID && (!subDevice || key.second == *subDevice);
    });
}

void RDM_QueuedMessagePoll::listNotRead(qint64 devUID, int subDevice)
{
    emit m_poller.sendModifiedModeList(QString::number(devUID), RDM_ModeListText::unfinished(), QString(),
                                       ushort(subDevice));
    // Whatever mode the fixture reports next, its list is read then.
    m_poller.exchangeCurrentPersonality(devUID, subDevice, 0);
    if (!m_poller.registeredConnectionType(devUID, subDevice))
        return;
    QMutexLocker locker(&m_queueLock);
    m_listsToReadAgain.insert(qMakePair(devUID, subDevice));
}

bool RDM_QueuedMessagePoll::takeListToReadAgain(qint64 devUID, int subDevice)
{
    QMutexLocker locker(&m_queueLock);
    return m_listsToReadAgain.remove(qMakePair(devUID, subDevice));
}

bool RDM_QueuedMessagePoll::isIgnoredUniverse(const RDM_Packet &reply, std::optional<Fixture_ConnectionType> type)
{
    // Art-Net fixtures take their universe from the node.
    return RDM_Packet::swapPid(reply.heldPid()) == RDM_Pid::ENDPOINT_TO_UNIVERSE && type && isEthernetConnection(*type);
}

void RDM_QueuedMessagePoll::takeMessage(qint64 devUID, int namedSub, const RDM_Packet &reply, ModifiedFixture &record,
                                        ModesRead *modesRead)
{
    const auto type = m_poller.registeredConnectionType(devUID, namedSub);
    if (!type)
        return;
    if (isIgnoredUniverse(reply, type))
        return;
    const quint16 wirePid = RDM_Packet::swapPid(reply.heldPid());
    if (wirePid == RDM_Pid::STATUS_MESSAGES || reply.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON)
        return;
    handleMessage(devUID, namedSub, reply, record, modesRead);
}

void RDM_QueuedMessagePoll::appendCell(ModifiedFixture &record, qint64 devUID, int subDevice,
                                       const SetRDMParameter &cell)
{
    record.devUID = devUID;
    record.hasChanges = 1;
    record.modifiedParameters[subDevice].append(cell);
}

void RDM_QueuedMessagePoll::handleMessage(qint64 devUID, int namedSub, const RDM_Packet &reply,
                                          ModifiedFixture &record, ModesRead *modesRead)
{
    const quint16 heldPid = reply.heldPid();
    const quint16 wirePid = RDM_Packet::swapPid(heldPid);
    const quint8 *data = reply.parameterData();
    const int pdl = reply.pdl();

    switch (wirePid) {
    case RDM_Pid::DEVICE_INFO: {
        if (pdl < 18)
            return;
        const int devices = QueuedDetail::uint16At(data + 16) + 1;
        LOG_INFO("DEV INFO ", QueuedDetail::hex(devUID), devices);
        emit m_poller.subDevChanged(devUID, devices);
        return;
    }
    case RDM_Pid::DMX_PERSONALITY: {
        if (pdl < 2)
            return;
        const quint64 mode = modeKey(namedSub, data[0], data[1]);
        std::optional<quint16> known;
        if (modesRead && modesRead->contains(mode))
            known = modesRead->value(mode);
        const quint16 footprint = readPersonalityFootprint(devUID, data[0], data[1], namedSub, known);
        // Only a footprint read through stands for the next notice of the same mode.
        if (modesRead && !known && !m_poller.isPollPaused() && !m_poller.isStopping())
            modesRead->insert(mode, footprint);
        appendCell(record, devUID, namedSub, RDM_ChangeConversion::personalityCell(data[0], footprint));
        return;
    }
    case RDM_Pid::IPV4_STATIC_ADDRESS: {
        for (const SetRDMParameter &cell : staticAddressCells(devUID, data, pdl))
            appendCell(record, devUID, namedSub, cell);
        return;
    }
    default:
        break;
    }

    auto cell = RDM_ChangeConversion::fromReply(heldPid, data, pdl);
    if (!cell)
        return;
    if (wirePid == RDM_Pid::PRESET_PLAYBACK_LIMIT)
        LOG_INFO("PRESET_PLAYBACK_LIMIT ", QueuedDetail::uint16At(cell->data.data()),
            QueuedDetail::uint16At(cell->data.data() + 2));
    if (RDM_ChangeConversion::ruleFor(heldPid).kind == RDM_ChangeConversion::Kind::Text) {
        // A label is UTF-8 both ways (the table decodes it so); other texts are Latin-1.
        const bool label = wirePid == RDM_Pid::DEVICE_LABEL;
        const QString raw =
            label ? RDM_ConfigParameters::fromFixtureText(
                        QByteArray(reinterpret_cast<const char *>(cell->data.data()), cell->length))
                  : QueuedDetail::latin1Text(cell->data.data(), cell->length);
        const QString text = filterLabel(raw);
        if (text.isEmpty())
            return;
        const QByteArray bytes = label ? text.toUtf8() : text.toLatin1();
        cell->data.fill(0);
        const int kept = int(std::min<qsizetype>(bytes.size(), SetRDMParameter::kDataSize));
        std::copy_n(bytes.begin(), kept, cell->data.begin());
        cell->length = quint8(kept);
    }
    appendCell(record, devUID, namedSub, *cell);
}

quint16 RDM_QueuedMessagePoll::readPersonalityFootprint(qint64 devUID, quint8 currentPersonality,
                                                        quint8 personalityCount, int subDevice,
                                                        std::optional<quint16> known)
{
    quint16 footprint = known.value_or(0);
    for (int number = 1; !known && number <= personalityCount; ++number) {
        if (m_poller.isStopping())
            return footprint;
        const Exchange exchange =
            request(devUID, subDevice, RDM_Pid::DMX_PERSONALITY_DESCRIPTION, QByteArray(1, char(number)), true);
        if (exchange.outcome == Outcome::Answered && exchange.reply.pdl() >= 3
            && exchange.reply.parameterData()[0] == currentPersonality)
            footprint = QueuedDetail::uint16At(exchange.reply.parameterData() + 1);
        if (exchange.failures >= RDM_ParametersPoll::kPausingFailures) {
            m_poller.setPollPaused(true);
            // A new mode whose list cannot be read now: the tables must not keep the
            // old mode's channels for it.
            if (m_poller.currentPersonality(devUID, subDevice) != currentPersonality)
                listNotRead(devUID, subDevice);
            return footprint;
        }
    }

    const quint8 previous = m_poller.exchangeCurrentPersonality(devUID, subDevice, currentPersonality);
    if (previous != currentPersonality) {
        LOG_INFO(Q_FUNC_INFO, "personality of", QueuedDetail::hex(devUID), subDevice, "changed from", previous, "to",
                 currentPersonality, "footprint", footprint);
        if (footprint < QueuedDetail::kSlotTaskFootprint)
            readSlotDescriptions(devUID, footprint, subDevice);
        else
            m_poller.startPoolTask([this, devUID, footprint, subDevice] {
                readSlotDescriptions(devUID, footprint, subDevice);
            });
    }
    return footprint;
}

bool RDM_QueuedMessagePoll::readBackPersonality(qint64 devUID, int subDevice, ModifiedFixture &record)
{
    const Exchange exchange = request(devUID, subDevice, RDM_Pid::DMX_PERSONALITY, QByteArray(), true);
    if (exchange.outcome != Outcome::Answered || exchange.reply.pdl() < 2)
        return false;
    handleMessage(devUID, subDevice, exchange.reply, record);
    return !record.modifiedParameters.isEmpty();
}

void RDM_QueuedMessagePoll::readSlotDescriptions(qint64 devUID, quint16 footprint, int subDevice)
{
    const QString uidText = QString::number(devUID);
    if (footprint < 1 || footprint > QueuedDetail::kMaxFootprint) {
        // The new mode has no list to read: the old mode's is not its list either.
        emit m_poller.sendModifiedModeList(uidText, RDM_ModeListText::unfinished(), QString(), ushort(subDevice));
        return;
    }
    QString text;
    // A reading that ends before the last slot leaves no list: the lines sent so far
    // are not the mode's channels. It is read again on the fixture's next pass.
    const auto brokenOff = [&] { listNotRead(devUID, subDevice); };
    for (int slot = 0; slot < footprint; ++slot) {
        // A poller that goes, or a link that is aborted, ends the reading.
        if (m_poller.isStopping() || m_poller.isInterfaceAbort(devUID, subDevice)) {
            brokenOff();
            return;
        }
        QByteArray number;
        number.append(char(slot >> 8)).append(char(slot & 0xFF));
        const Exchange exchange = request(devUID, subDevice, RDM_Pid::SLOT_DESCRIPTION, number, false);
        if (exchange.outcome == Outcome::Answered) {
            const int pdl = exchange.reply.pdl();
            const QString description =
                pdl > 2 ? QueuedDetail::latin1Text(exchange.reply.parameterData() + 2, pdl - 2) : QString();
            // Numbered from 1 like the reader's lines, the empty ones too: a slot has
            // one number in the mode list whoever read it.
            text += RDM_ModeListText::channelLine(slot, description);
            emit m_poller.sendModifiedModeList(uidText, text, description, ushort(subDevice));
        } else if (exchange.outcome == Outcome::Refused) {
            // The slot keeps its line, or every later channel would take its number.
            text += RDM_ModeListText::refusedLine(slot);
            emit m_poller.sendModifiedModeList(uidText, text, QString(), ushort(subDevice));
        }
        if (exchange.failures >= RDM_ParametersPoll::kPausingFailures)
            m_poller.setPollPaused(true);
        // A refused slot has no description; a slot given up on (a failed link, replies
        // for other parameters, silence) ends the reading.
        if (exchange.failures >= RDM_ParametersPoll::kPausingFailures
            || (exchange.outcome != Outcome::Answered && exchange.outcome != Outcome::Refused)) {
            brokenOff();
            return;
        }
    }
    text += RDM_ModeListText::closing();
    emit m_poller.sendModifiedModeList(uidText, text, QString(), ushort(subDevice));
}

RDM_Packet RDM_QueuedMessagePoll::readCurrentAddressReply(qint64 devUID, bool &answered, int &failures)
{
    const Exchange exchange
        = request(devUID, 0, RDM_Pid::IPV4_CURRENT_ADDRESS, QByteArray::fromHex("00000001"), false);
    failures = exchange.failures;
    answered = exchange.outcome == Outcome::Answered;
    return exchange.reply;
}

RDM_ChangeConversion::Ipv4Bytes RDM_QueuedMessagePoll::readCurrentIPAddress(qint64 devUID)
{
    bool answered = false;
    int failures = 0;
    const RDM_Packet reply = readCurrentAddressReply(devUID, answered, failures);
    if (failures >= RDM_ParametersPoll::kPausingFailures)
        m_poller.setPollPaused(true);
    if (!answered || reply.pdl() < 8)
        return {0, 0, 0, 0};
    const quint8 *data = reply.parameterData();
    return {data[4], data[5], data[6], data[7]};
}

RDM_ChangeConversion::Ipv4Bytes RDM_QueuedMessagePoll::readCurrentSubnetMask(qint64 devUID)
{
    bool answered = false;
    int failures = 0;
    const RDM_Packet reply = readCurrentAddressReply(devUID, answered, failures);
    if (failures >= RDM_ParametersPoll::kPausingFailures)
        m_poller.setPollPaused(true);
    if (!answered || reply.pdl() < 9)
        return {0, 0, 0, 0};
    return RDM_ChangeConversion::maskFromPrefixLength(reply.parameterData()[8]);
}

QList<SetRDMParameter> RDM_QueuedMessagePoll::staticAddressCells(qint64 devUID, const quint8 *data, int pdl)
{
    bool answered = false;
    int failures = 0;
    const RDM_Packet reply = readCurrentAddressReply(devUID, answered, failures);
    if (!answered && pdl >= 9) {
        // The message: interface (4 bytes), the static address (4), its prefix length (1).
        // A fixture that is its own node and applied that address answers only there; it
        // is read there before its silence at the old address pauses polling.
        const QByteArray named(reinterpret_cast<const char *>(data) + 4, 5);
        if (const std::optional<QByteArray> current = currentAddressWhereItMoved(devUID, named))
            return RDM_SetReadBack::currentAddressCells(current);
    }
    if (failures >= RDM_ParametersPoll::kPausingFailures)
        m_poller.setPollPaused(true);
    RDM_ChangeConversion::Ipv4Bytes address{0, 0, 0, 0};
    if (answered && reply.pdl() >= 8) {
        const quint8 *held = reply.parameterData();
        address = {held[4], held[5], held[6], held[7]};
    }
    return RDM_ChangeConversion::ipv4CellsWithMask(address, readCurrentSubnetMask(devUID));
}

std::optional<QByteArray> RDM_QueuedMessagePoll::currentAddressWhereItMoved(qint64 devUID, const QByteArray &named)
{
    const auto type = m_poller.registeredConnectionType(devUID, 0);
    RDM_Communication *link = m_poller.linkOf(devUID, 0);
    if (!type || !isEthernetConnection(*type) || !link || m_poller.isInterfaceAbort(devUID, 0)
        || m_poller.isStopping() || RDM_SetReadBack::isAddressReset(named))
        return std::nullopt;
    const std::optional<QByteArray> current = RDM_SetReadBack::currentAddressAt(
        *link, devUID, 0, named, m_poller.timings().movedNodeWaitMs, QueuedDetail::kReadBackTries);
    LOG_INFO(Q_FUNC_INFO, QueuedDetail::hex(devUID),
             current ? QStringLiteral("answers at the address of its static-address message")
                     : QStringLiteral("silent at the address of its static-address message too"));
    return current;
}
