#include "rdm/workers/RDM_Parameters_Get.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QHash>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include "rdm/transport/RDM_Hex.h"
#include "LogMacros.h"
#include "rdm/workers/RDM_CollectionOrder.h"
#include "rdm/workers/RDM_DeferredSetOutcome.h"
#include "rdm/transport/RDM_Communication.h"
#include "rdm/records/RDM_LabelFilter.h"
#include "rdm/records/RDM_ModeListText.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/RDM_ChangeConversion.h"
#include "utility/RemoveNested.h"

namespace RDM_Parameters_GetDetail {

using RDM_Hex::hex;

// Bytes from `from` up to the first zero byte or the PDL.
QByteArray bytesUpToZero(const RDM_Packet &reply, int from)
{
    const int pdl = reply.pdl();
    int end = from;
    while (end < pdl && reply.parameterData()[end] != 0)
        ++end;
    if (end <= from)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(reply.parameterData() + from), end - from);
}

// The same as Latin-1 characters.
QString latin1UpToZero(const RDM_Packet &reply, int from)
{
    return QString::fromLatin1(bytesUpToZero(reply, from));
}

// A fixture's own names (label, maker, model): UTF-8, as the table writes a label back.
QString nameUpToZero(const RDM_Packet &reply, int from)
{
    return RDM_ConfigParameters::fromFixtureText(bytesUpToZero(reply, from));
}

bool isFixtureName(quint16 wirePid)
{
    return wirePid == RDM_Pid::DEVICE_LABEL || wirePid == RDM_Pid::MANUFACTURER_LABEL
           || wirePid == RDM_Pid::DEVICE_MODEL_DESCRIPTION;
}

// Bytes from `from` to PDL - 1 as Latin-1 characters, zero bytes included.
QString latin1ToPdl(const RDM_Packet &reply, int from)
{
    const int pdl = reply.pdl();
    if (pdl <= from)
        return QString();
    return QString::fromLatin1(reinterpret_cast<const char *>(reply.parameterData() + from), pdl - from);
}

quint16 be16(const RDM_Packet &reply, int at)
{
    return quint16(reply.parameterData()[at] << 8 | reply.parameterData()[at + 1]);
}

quint32 be32(const RDM_Packet &reply, int at)
{
    const quint8 *d = reply.parameterData() + at;
    return quint32(d[0]) << 24 | quint32(d[1]) << 16 | quint32(d[2]) << 8 | quint32(d[3]);
}

}  // namespace RDM_Parameters_GetDetail

namespace RDM_Parameters_GetNs = RDM_Parameters_GetDetail;

RDM_Parameters_Get::RDM_Parameters_Get(RDM_Communication *usbComm, RDM_Communication *artnetComm, QObject *parent,
                                       const RDM_ParametersGetTimings &timings, RDM_LatestFirmwareLookup latestFirmware)
    : QObject(parent), m_links(usbComm, artnetComm), m_latestFirmware(std::move(latestFirmware)), m_timings(timings)
{
    LOG_FUNCTION();
    m_recollectTimer = new QTimer();  // stays with the creating (hub's) thread
    connect(m_recollectTimer, &QTimer::timeout, this, &RDM_Parameters_Get::retryPending);
    // Every exchange blocks its thread, so the reader never works on the thread that
    // created it: it moves to its own thread at once (an object with a parent cannot).
    if (!parent) {
        m_worker.run(this);
        m_movedToThread = true;
    }
}

RDM_Parameters_Get::~RDM_Parameters_Get()
{
    LOG_FUNCTION();
    // A collection under way ends at its next check instead of running to its end.
    m_links.abortFlag(RDM_Links::Cable) = true;
    m_links.abortFlag(RDM_Links::Ethernet) = true;
    m_discoveryRefresh = true;
    if (m_recollectTimer) {
        m_recollectTimer->stop();
        delete m_recollectTimer;
    }
    m_worker.stop();
}

LatestVersion RDM_Parameters_Get::latestFirmware(quint16 deviceModelId) const
{
    return m_latestFirmware ? m_latestFirmware(deviceModelId) : LatestVersion();
}

RDM_Parameters_Get::FixtureMap RDM_Parameters_Get::knownDevices() const
{
    QMutexLocker lock(&m_mapsLock);
    return m_fixtureConnections;
}

RDM_Parameters_Get::UnreadHistory RDM_Parameters_Get::unreadHistory(qint64 devUID, int subDev) const
{
    QMutexLocker lock(&m_mapsLock);
    return m_unreadHistory.value({devUID, subDev});
}

QString RDM_Parameters_Get::lastRetryReason() const
{
    QMutexLocker lock(&m_mapsLock);
    return m_lastRetryReason;
}

RDM_Parameters_Get::FixtureMap RDM_Parameters_Get::pendingRetries() const
{
    QMutexLocker lock(&m_mapsLock);
    return m_pendingRetry;
}

// ---------------------------------------------------------------------------------
// The try loop and the typed requests
// ---------------------------------------------------------------------------------

bool RDM_Parameters_Get::connectionOf(qint64 devUID, int subDev, FixtureConnection &out) const
{
    QMutexLocker lock(&m_mapsLock);
    const auto fixture = m_fixtureConnections.constFind(devUID);
    if (fixture == m_fixtureConnections.constEnd() || fixture->isEmpty())
        return false;
    const auto device = fixture->constFind(subDev);
    out = device != fixture->constEnd() ? *device : fixture->first();
    return true;
}

bool RDM_Parameters_Get::isInterfaceAbort(qlonglong devUID, ushort subDev)
{
    {
        QMutexLocker lock(&m_mapsLock);
        const auto fixture = m_fixtureConnections.constFind(devUID);
        if (fixture != m_fixtureConnections.constEnd()) {
            const auto device = fixture->constFind(subDev);
            if (device != fixture->constEnd())
                return device->connectionType != USB_CABLE ? m_links.abortFlag(RDM_Links::Ethernet).load() : m_links.abortFlag(RDM_Links::Cable).load();
        }
    }
    return m_links.abortFlag(RDM_Links::Cable) || m_links.abortFlag(RDM_Links::Ethernet);
}

void RDM_Parameters_Get::logNack(const char *member, const RDM_Packet &reply, quint16 wirePid)
{
    m_nackReceived = true;
    m_lastNackReason = reply.nackReason();
    LOG_INFO(member, " NACK for PID", RDM_Parameters_GetNs::hex(wirePid), " reason",
             RDM_Parameters_GetNs::hex(reply.nackReason()), ": value not read");
}

void RDM_Parameters_Get::logShortReply(const char *member, const RDM_Packet &reply, quint16 wirePid)
{
    // Like a refusal: the cell shows "N/A" and the collection goes on.
    m_nackReceived = true;
    LOG_INFO(member, " reply does not hold the value of PID", RDM_Parameters_GetNs::hex(wirePid), " PDL",
             reply.pdl(), ": value not read");
}

void RDM_Parameters_Get::logForeignReply(quint16 replyWirePid, quint16 wirePid)
{
    LOG_INFO(" read error ", RDM_Parameters_GetNs::hex(replyWirePid), RDM_Parameters_GetNs::hex(wirePid));
    m_noAnswer = true;
}

void RDM_Parameters_Get::settleValueRead(const char *member, const TryResult &result, const RDM_Packet &reply,
                                         quint16 wirePid, bool foreignIsSilence)
{
    if (result.outcome == TryOutcome::Nack)
        logNack(member, reply, wirePid);
    if (result.failures >= kMaxTries - 1 || result.outcome == TryOutcome::Gone
        || (foreignIsSilence && result.outcome == TryOutcome::ForeignLimit))
        m_noAnswer = true;
}

void RDM_Parameters_Get::settleUnanswered(const char *member, const TryResult &result, const RDM_Packet &reply,
                                          quint16 wirePid)
{
    if (result.outcome == TryOutcome::Nack)
        logNack(member, reply, wirePid);
    else if (result.outcome != TryOutcome::NotSent)
        m_noAnswer = true;
}

const RDM_Parameters_Get::TryRules RDM_Parameters_Get::kUntilSilent{.stopOnNoAnswer = true, .stopOnAbort = true};
const RDM_Parameters_Get::TryRules RDM_Parameters_Get::kAskAgain{.askAgainOnForeign = true};

RDM_Parameters_Get::TryResult RDM_Parameters_Get::runTries(RDM_Packet &frame, qint64 devUID, ushort subDev,
                                                           quint16 wirePid, const QByteArray &data,
                                                           const TryRules &rules)
{
    TryResult result;
    int foreign = 0;
    int ackTimers = 0;
    const quint16 heldPid = RDM_Pid::held(wirePid);
    const QByteArray *sent = &data;
    m_lastRefused = false;
    for (;;) {
        int type = rules.forcedType;
        if (type < 0) {
            FixtureConnection entry;
            if (!connectionOf(devUID, subDev, entry)) {
                LOG_INFO(" device no longer known, nothing sent: ", RDM_Parameters_GetNs::hex(devUID), subDev, " PID",
                         RDM_Parameters_GetNs::hex(wirePid));
                result.outcome = TryOutcome::Gone;
                return result;
            }
            type = entry.connectionType;
        }
        result.connectionType = type;
        RDM_Communication *transport = m_links.transportFor(type);
        if (!transport) {
            result.outcome = TryOutcome::NotSent;
            return result;
        }
        frame.prepare(devUID, RDM_Packet::GET_COMMAND, heldPid, quint8(sent->size()),
                      reinterpret_cast<const uint8_t *>(sent->constData()), subDev);
        result.askedAgain = sent != &data;
        const int code = transport->send_And_Receive_RDM_Message(frame);
        if (code == RDM_Packet::ResultSuccess && result.failures > 0)
            m_answeredAfterSilence = true;
        if (code != RDM_Packet::ResultSuccess) {
            if (rules.againData)
                sent = rules.againData;
            if (transport->refusedOnTheSpot(code)) {
                // Never left: tried again as any failure, but no silence of the fixture.
                ++result.refused;
                LOG_INFO(" RDM request not sent, the network refused it, count", result.refused, " connection", type,
                         " PID", RDM_Parameters_GetNs::hex(wirePid), " to", RDM_Parameters_GetNs::hex(devUID));
            } else {
                ++result.failures;
                LOG_INFO(" RDM exchange failed, result", code, " count", result.failures, " connection", type, " PID",
                         RDM_Parameters_GetNs::hex(wirePid));
            }
            if (result.failures + result.refused >= rules.maxFailures || (rules.stopOnNoAnswer && m_noAnswer)
                || (rules.stopOnAbort && isInterfaceAbort(devUID, subDev))) {
                result.outcome = result.failures == 0 ? TryOutcome::NotSent : TryOutcome::Exhausted;
                m_lastRefused = result.failures == 0;
                return result;
            }
            continue;
        }
        if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_NACK_REASON && frame.heldPid() == heldPid) {
            result.outcome = TryOutcome::Nack;
            return result;
        }
        if (frame.responseType() == RDM_Packet::RESPONSE_TYPE_ACK_TIMER && frame.heldPid() == heldPid) {
            // The fixture has no value yet: its data are the time it needs, in tenths of a
            // second. Asked again after that time (capped), a bounded number of times.
            if (++ackTimers > kMaxAckTimers || (rules.stopOnAbort && isInterfaceAbort(devUID, subDev))) {
                LOG_INFO(" no value after", ackTimers - 1, " ACK_TIMER replies for PID",
                         RDM_Parameters_GetNs::hex(wirePid));
                // Settled as a fixture that stayed silent through every try.
                result.failures = qMax(result.failures, rules.maxFailures);
                result.outcome = TryOutcome::Exhausted;
                return result;
            }
            const int waitMs = RDM_DeferredSetOutcome::estimateMs(frame, m_timings.ackTimerCapMs);
            LOG_INFO(" ACK_TIMER for PID", RDM_Parameters_GetNs::hex(wirePid), " asking again in", waitMs, " ms");
            if (waitMs > 0)
                QThread::msleep(ulong(waitMs));
            continue;
        }
        if (!rules.askAgainOnForeign) {
            result.outcome = TryOutcome::Answered;
            return result;
        }
        if (frame.heldPid() == heldPid && frame.responseType() != RDM_Packet::RESPONSE_TYPE_NACK_REASON
            && (rules.acceptPdl < 0 || frame.pdl() == rules.acceptPdl)) {
            result.outcome = TryOutcome::Answered;
            return result;
        }
        if (rules.againData)
            sent = rules.againData;
        if (++foreign >= kMaxForeignReplies) {
            LOG_INFO(" gave up after", foreign, " replies with PID",
                     RDM_Parameters_GetNs::hex(RDM_Pid::wire(frame.heldPid())), " to PID",
                     RDM_Parameters_GetNs::hex(wirePid));
            result.outcome = TryOutcome::ForeignLimit;
            return result;
        }
    }
}

bool RDM_Parameters_Get::readOverflowParts(RDM_Packet &frame, qint64 devUID, ushort subDev, quint16 wirePid,
                                           const QByteArray &request, const TryRules &rules, int maxParts,
                                           QByteArray &data, bool *partLost)
{
    // A reply longer than one frame comes in parts: the fixture answers ACK_OVERFLOW and
    // keeps the rest for the next requests of the same PID. The rest is asked for here;
    // left behind, it would be lost and would answer the next request in its place.
    const quint16 heldPid = RDM_Pid::held(wirePid);
    const qsizetype maxBytes = qsizetype(maxParts) * RDM_Packet::kMaxPdl;
    for (int part = 1;; ++part) {
        if (frame.heldPid() != heldPid)
            return false;
        if (data.size() + frame.pdl() > maxBytes) {
            LOG_INFO(" PID", RDM_Parameters_GetNs::hex(wirePid), " reply longer than", maxBytes, " bytes from",
                     RDM_Parameters_GetNs::hex(devUID), subDev);
            return false;
        }
        data.append(reinterpret_cast<const char *>(frame.parameterData()), frame.pdl());
        if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW)
            return true;
        if (part >= maxParts) {
            LOG_INFO(" PID", RDM_Parameters_GetNs::hex(wirePid), " still overflowing after", part, " parts from",
                     RDM_Parameters_GetNs::hex(devUID), subDev);
            return false;
        }
        const TryResult next = runTries(frame, devUID, subDev, wirePid, request, rules);
        if (next.outcome != TryOutcome::Answered || frame.heldPid() != heldPid) {
            LOG_INFO(" PID", RDM_Parameters_GetNs::hex(wirePid), " part", part + 1, " not received from",
                     RDM_Parameters_GetNs::hex(devUID), subDev);
            if (partLost)
                *partLost = true;
            return false;
        }
    }
}

template <class Value, class Decode>
Value RDM_Parameters_Get::readValue(const char *member, qint64 devUID, quint16 pid, ushort subDev,
                                    const TryRules &rules, bool foreignIsSilence, Decode decode)
{
    clearReplyFlags();
    RDM_Packet frame;
    const TryResult r = runTries(frame, devUID, subDev, pid, {}, rules);
    Value value{};
    if (r.outcome == TryOutcome::Answered)
        value = decode(frame);
    settleValueRead(member, r, frame, pid, foreignIsSilence);
    LOG_INFO(" Data [", RDM_Parameters_GetNs::hex(pid), "] = ", value);
    return value;
}

bool RDM_Parameters_Get::getDataBool(qint64 &devUID, quint16 pid, ushort subDev)
{
    LOG_FUNCTION();
    const char *const member = Q_FUNC_INFO;
    return readValue<bool>(member, devUID, pid, subDev,
                           {.stopOnNoAnswer = true, .stopOnAbort = true, .askAgainOnForeign = true}, true,
                           [&](const RDM_Packet &frame) {
                               if (frame.pdl() < 1) {
                                   logShortReply(member, frame, pid);
                                   return false;
                               }
                               return frame.parameterData()[0] != 0;
                           });
}

quint8 RDM_Parameters_Get::getDataChar(qint64 &devUID, quint16 pid, ushort subDev, quint8 outputNumber)
{
    LOG_FUNCTION();
    clearReplyFlags();
    const bool dcOutput = pid == RDM_Pid::DC_OUTPUT;
    QByteArray data;
    if (dcOutput)
        data.append(char(outputNumber));
    RDM_Packet frame;
    const TryResult r = runTries(frame, devUID, subDev, pid, data, {.stopOnNoAnswer = true, .askAgainOnForeign = true});
    quint8 value = 0;
    const int at = dcOutput ? 1 : 0; // a DC output's value follows its number
    if (r.outcome == TryOutcome::Answered && frame.pdl() <= at) {
        // The cleared byte behind the data would read as a value of 0.
        logShortReply(Q_FUNC_INFO, frame, pid);
    } else if (r.outcome == TryOutcome::Answered) {
        value = frame.parameterData()[at];
    } else if (r.outcome == TryOutcome::Nack) {
        m_nackReceived = true;
        if (dcOutput)
            LOG_INFO(" DC Output -", outputNumber, " NACK");
        else
            logNack(Q_FUNC_INFO, frame, pid);
    }
    if (r.failures >= kMaxTries - 1 || r.outcome == TryOutcome::ForeignLimit || r.outcome == TryOutcome::Gone) {
        m_noAnswer = true;
        m_nackReceived = true;
    }
    LOG_INFO(" Data [", RDM_Parameters_GetNs::hex(pid), "] = ", value);
    return value;
}

quint16 RDM_Parameters_Get::getDataShort(qint64 &devUID, quint16 pid, ushort subDev)
{
    LOG_FUNCTION();
    const char *const member = Q_FUNC_INFO;
    return readValue<quint16>(member, devUID, pid, subDev, kUntilSilent, false, [&](const RDM_Packet &frame) {
        quint16 value = 0;
        const quint16 replyPid = frame.heldPid();
        if (replyPid != RDM_Pid::held(pid)) {
            // Another parameter's reply is no value of this one, whatever its own scaling.
            logForeignReply(RDM_Pid::wire(replyPid), pid);
            return value;
        }
        const int raw = frame.parameterData()[0];
        // The same scaling as the change records, so a raw contrast below 19 reads 0
        // here too instead of wrapping to 65475 and up.
        const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(pid);
        const auto conversion = entry ? entry->conversion : RDM_ParameterCatalog::Conversion::None;
        const bool scaled = conversion == RDM_ParameterCatalog::Conversion::DisplayLevel
                            || conversion == RDM_ParameterCatalog::Conversion::DisplayContrast;
        if (scaled && frame.pdl() >= 1) {
            value = quint16(RDM_ParameterCatalog::shownFromRaw(conversion, quint8(raw)));
        } else if (!scaled && frame.pdl() == 2) {
            value = RDM_Parameters_GetNs::be16(frame, 0);
        } else {
            // The parameter's reply, but not its two bytes: no value, which the cell
            // shows, rather than a fixture taken as unanswered and read again for ever.
            logShortReply(member, frame, pid);
        }
        return value;
    });
}

quint32 RDM_Parameters_Get::getDataInt(qint64 &devUID, quint16 pid, ushort subDev)
{
    LOG_FUNCTION();
    const char *const member = Q_FUNC_INFO;
    return readValue<quint32>(member, devUID, pid, subDev, kUntilSilent, false, [&](const RDM_Packet &frame) {
        quint32 value = 0;
        const quint16 replyWire = RDM_Pid::wire(frame.heldPid());
        if (replyWire != pid) {
            // Another parameter's reply (another axis's limit among them) is no value of this one.
            logForeignReply(replyWire, pid);
            return value;
        }
        // A reply too short for its number is no value: its missing bytes would read as
        // zeros and shift the ones it has into the high end.
        const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(pid);
        const bool isLimit = entry && entry->conversion == RDM_ParameterCatalog::Conversion::LimitOffset;
        if (isLimit && frame.pdl() >= 2) {
            value =
                quint32(RDM_ParameterCatalog::shownFromRaw(entry->conversion, RDM_Parameters_GetNs::be16(frame, 0)));
        } else if (!isLimit && frame.pdl() >= 4) {
            value = RDM_Parameters_GetNs::be32(frame, 0);
        } else {
            logShortReply(member, frame, pid);
        }
        return value;
    });
}

QString RDM_Parameters_Get::getDataString(qint64 &devUID, quint16 pid, ushort subDev, quint8 selfTestNumber)
{
    LOG_FUNCTION();
    clearReplyFlags();
    QByteArray data;
    if (pid == RDM_Pid::SELF_TEST_DESCRIPTION)
        data.append(char(selfTestNumber));
    RDM_Packet frame;
    const TryResult r = runTries(frame, devUID, subDev, pid, data, kUntilSilent);
    QString text;
    if (r.outcome == TryOutcome::Answered) {
        if (frame.pdl() == 0)
            text = QStringLiteral("N/A");
        const quint16 replyWire = RDM_Pid::wire(frame.heldPid());
        // Only the parameter asked is decoded: another one's reply read as this one would
        // show a software label as a device label, or, a DEVICE_INFO that answers the
        // software label's request, ask for that label again without end.
        if (replyWire != pid) {
            logForeignReply(replyWire, pid);
        } else if (replyWire == RDM_Pid::DEVICE_INFO && frame.pdl() < kDeviceInfoSoftwareVersionEnd) {
            // Without its software version ID: the missing bytes would read as zeros.
            logShortReply(Q_FUNC_INFO, frame, pid);
            text.clear();
        } else if (replyWire == RDM_Pid::DEVICE_INFO) {
            const QString id = QStringLiteral("\n0x")
                               + QString::number(RDM_Parameters_GetNs::be32(frame, 6), 16).rightJustified(8, '0');
            LOG_INFO(" DEVICE_INFO read done - ", id);
            LOG_INFO(" Next reading SOFTWARE_VERSION_LABEL = ");
            const int failures = r.failures;
            const QString label = getDataString(devUID, RDM_Pid::SOFTWARE_VERSION_LABEL, subDev, 0);
            text = label.isEmpty() ? QString() : label + id;
            if (failures >= kMaxTries - 1)
                m_noAnswer = true;
        } else if (replyWire == RDM_Pid::SOFTWARE_VERSION_LABEL) {
            text += RDM_Parameters_GetNs::latin1UpToZero(frame, 0).split(QLatin1Char(' ')).last();
        } else if (replyWire == RDM_Pid::SERIAL_NUMBER) {
            if (frame.pdl() != 0) {
                const QByteArray bytes(reinterpret_cast<const char *>(frame.parameterData()), frame.pdl());
                const int zero = bytes.indexOf('\0');
                text = QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
            }
        } else if (replyWire == RDM_Pid::SELF_TEST_DESCRIPTION) {
            if (frame.pdl() >= 2)
                text = RDM_Parameters_GetNs::latin1UpToZero(frame, 1);
        } else if (frame.pdl() != 0) {
            text = RDM_Parameters_GetNs::isFixtureName(pid) ? RDM_Parameters_GetNs::nameUpToZero(frame, 0)
                                                             : RDM_Parameters_GetNs::latin1UpToZero(frame, 0);
        }
    }
    settleValueRead(Q_FUNC_INFO, r, frame, pid, false);
    if (pid != RDM_Pid::SERIAL_NUMBER && pid != RDM_Pid::DEVICE_INFO && pid != RDM_Pid::SOFTWARE_VERSION_LABEL
        && text != QLatin1String("N/A"))
        text = RDM_LabelFilter::filtered(text);
    LOG_INFO(" Data [", RDM_Parameters_GetNs::hex(pid), "] = ", text);
    return text;
}

void RDM_Parameters_Get::getDeviceInfoParameters(qint64 &devUID, RDM_ConfigParameters &record,
                                                 Fixture_ConnectionType type, ushort subDev)
{
    LOG_FUNCTION();
    m_nackReceived = false;
    RDM_Packet frame;
    const TryResult r =
        runTries(frame, devUID, subDev, RDM_Pid::DEVICE_INFO, {}, {.askAgainOnForeign = true, .forcedType = int(type)});
    if (r.outcome == TryOutcome::Answered && frame.pdl() < kDeviceInfoPdl) {
        // Decoded, the missing fields would be marked read with zeros, a sub-device
        // count 0 among them.
        logShortReply(Q_FUNC_INFO, frame, RDM_Pid::DEVICE_INFO);
    } else if (r.outcome == TryOutcome::Answered) {
        record.protocolVersion.setRead({frame.parameterData()[0], quint8('.'), frame.parameterData()[1]});
        record.deviceModelId.setRead(RDM_Parameters_GetNs::be16(frame, 2));
        LOG_INFO(" Device Model value ", RDM_Parameters_GetNs::hex(record.deviceModelId.value));
        record.productCategory.setRead(RDM_Parameters_GetNs::be16(frame, 4));
        record.subDeviceCount = RDM_Parameters_GetNs::be16(frame, 16);
        record.subDeviceFlags.setValid(true);
        record.sensors.sensorCount = frame.parameterData()[18];
        record.sensors.flags.setValid(true);
    } else if (r.outcome == TryOutcome::Nack) {
        logNack(Q_FUNC_INFO, frame, RDM_Pid::DEVICE_INFO);
    } else if (r.failures >= kMaxTries || r.outcome == TryOutcome::ForeignLimit) {
        m_noAnswer = true;
    }
}

void RDM_Parameters_Get::getDeviceMode(qint64 &devUID, quint8 &currentPersonality, quint8 &personalityCount,
                                       QStringList &descriptions, quint16 &footprint, QList<quint16> &footprints,
                                       ushort subDev)
{
    LOG_FUNCTION();
    clearReplyFlags();
    m_slotsBrokenOff = false;
    RDM_Packet frame;
    TryResult r =
        runTries(frame, devUID, subDev, RDM_Pid::DMX_PERSONALITY, {}, {.askAgainOnForeign = true, .acceptPdl = 2});
    if (r.outcome == TryOutcome::Nack) {
        logNack(Q_FUNC_INFO, frame, RDM_Pid::DMX_PERSONALITY);
        return;
    }
    if (r.outcome == TryOutcome::Exhausted || r.outcome == TryOutcome::ForeignLimit || r.outcome == TryOutcome::Gone) {
        m_noAnswer = true;
        return;
    }
    if (r.outcome == TryOutcome::Answered) {
        currentPersonality = frame.parameterData()[0];
        personalityCount = frame.parameterData()[1];
    }
    LOG_INFO(" currentPersonality:totalPersonality = ", currentPersonality, " : ", personalityCount);

    for (int n = 1; n <= personalityCount; ++n) {
        r = runTries(frame, devUID, subDev, RDM_Pid::DMX_PERSONALITY_DESCRIPTION, QByteArray(1, char(n)), kAskAgain);
        if (r.outcome == TryOutcome::Exhausted || r.outcome == TryOutcome::ForeignLimit
            || r.outcome == TryOutcome::Gone) {
            LOG_INFO(" DMX_PERSONALITY_DESCRIPTION read error ", n);
            m_noAnswer = true;
            return;
        }
        // Personality n keeps place n - 1 in both lists: a description not read leaves
        // its place empty, or every later mode would be shown under the number before it.
        if (r.outcome == TryOutcome::Nack) {
            LOG_INFO(" DMX_PERSONALITY_DESCRIPTION NACK for personality", n, " reason",
                     RDM_Parameters_GetNs::hex(frame.nackReason()));
            footprints.append(0);
            descriptions.append(QString());
            continue;
        }
        if (r.outcome != TryOutcome::Answered || frame.pdl() < 3) {
            LOG_INFO(" DMX_PERSONALITY_DESCRIPTION without its fields for personality", n, " PDL", frame.pdl());
            footprints.append(0);
            descriptions.append(QString());
            continue;
        }
        const quint16 print = RDM_Parameters_GetNs::be16(frame, 1);
        if (frame.parameterData()[0] == currentPersonality)
            footprint = print;
        footprints.append(print);
        const QString description = RDM_Parameters_GetNs::latin1ToPdl(frame, 3);
        descriptions.append(description);
        LOG_INFO(" DMX_PERSONALITY_DESCRIPTION len ", frame.pdl());
        LOG_INFO(" DMX_PERSONALITY_DESCRIPTION modeType ", description);
    }
    getSlotDescription(devUID, qint16(footprint), subDev);
}

void RDM_Parameters_Get::getSlotDescription(qint64 &devUID, qint16 footprint, ushort subDev)
{
    LOG_FUNCTION();
    m_noAnswer = false;
    if (footprint < 1 || footprint > 512)
        return;
    const QString uidText = QString::number(devUID);
    QString channels;
    RDM_Packet frame;
    for (int s = 0; s < footprint; ++s) {
        QByteArray data;
        data.append(char(s >> 8));
        data.append(char(s & 0xFF));
        const TryResult r = runTries(frame, devUID, subDev, RDM_Pid::SLOT_DESCRIPTION, data,
                                     {.stopOnNoAnswer = true, .askAgainOnForeign = true});
        if (r.outcome == TryOutcome::Answered) {
            const QString description = RDM_Parameters_GetNs::latin1ToPdl(frame, 2);
            channels += RDM_ModeListText::channelLine(s, description);
            emit sendModifiedModeList(uidText, channels, description, subDev);
        } else if (r.outcome == TryOutcome::Nack) {
            // The slot keeps its line, or every later channel would take its number.
            LOG_INFO(" SLOT_DESCRIPTION NACK for slot", s, " reason", RDM_Parameters_GetNs::hex(frame.nackReason()));
            channels += RDM_ModeListText::refusedLine(s);
            emit sendModifiedModeList(uidText, channels, QString(), subDev);
        }
        const bool silent =
            r.failures >= kMaxTries - 1 || r.outcome == TryOutcome::ForeignLimit || r.outcome == TryOutcome::Gone;
        if (silent || (r.outcome != TryOutcome::Answered && r.outcome != TryOutcome::Nack)) {
            // The lines sent so far are not the mode's channels.
            LOG_INFO(" SLOT_DESCRIPTION reading broken off at slot", s, " of", footprint);
            if (silent) {
                m_noAnswer = true;
                m_slotsBrokenOff = true;
            }
            emit sendModifiedModeList(uidText, RDM_ModeListText::unfinished(), QString(), subDev);
            return;
        }
    }
    channels += RDM_ModeListText::closing();
    LOG_INFO(" SLOT_DESCRIPTION  ", channels);
    emit sendModifiedModeList(uidText, channels, QString(), subDev);
}

void RDM_Parameters_Get::getEndPointUniverse(qint64 &devUID, quint16 pid, quint16 *endpoint, quint16 *universe,
                                             ushort subDev)
{
    LOG_FUNCTION();
    clearReplyFlags();
    RDM_Packet frame;
    const TryResult r = runTries(frame, devUID, subDev, pid, QByteArray(2, '\0'), kUntilSilent);
    if (r.outcome == TryOutcome::Answered) {
        if (frame.heldPid() == RDM_Pid::held(RDM_Pid::ENDPOINT_TO_UNIVERSE) && frame.pdl() < 4) {
            logShortReply(Q_FUNC_INFO, frame, pid);
        } else if (frame.heldPid() == RDM_Pid::held(RDM_Pid::ENDPOINT_TO_UNIVERSE)) {
            if (endpoint)
                *endpoint = RDM_Parameters_GetNs::be16(frame, 0);
            if (universe)
                *universe = RDM_Parameters_GetNs::be16(frame, 2);
        } else {
            logForeignReply(RDM_Pid::wire(frame.heldPid()), pid);
        }
    }
    settleValueRead(Q_FUNC_INFO, r, frame, pid, false);
}

namespace RDM_Parameters_GetDetail {
const QByteArray &firstInterface()
{
    static const QByteArray data("\x00\x00\x00\x01", 4);
    return data;
}
}  // namespace RDM_Parameters_GetDetail

bool RDM_Parameters_Get::deviceAnswers(qint64 devUID, ushort subDev)
{
    RDM_Packet frame;
    const TryResult r =
        runTries(frame, devUID, subDev, RDM_Pid::DEVICE_INFO, {}, {.stopOnAbort = true, .askAgainOnForeign = true});
    LOG_INFO(" DEVICE_INFO of", RDM_Parameters_GetNs::hex(devUID), subDev,
             r.outcome == TryOutcome::Answered || r.outcome == TryOutcome::Nack ? " answered" : " not answered");
    return r.outcome == TryOutcome::Answered || r.outcome == TryOutcome::Nack;
}

bool RDM_Parameters_Get::askFirstInterface(const char *member, RDM_Packet &frame, qint64 devUID, ushort subDev,
                                           quint16 wirePid)
{
    clearReplyFlags();
    const TryResult r = runTries(frame, devUID, subDev, wirePid, RDM_Parameters_GetNs::firstInterface(), kAskAgain);
    if (r.outcome == TryOutcome::Answered)
        return true;
    settleUnanswered(member, r, frame, wirePid);
    return false;
}

bool RDM_Parameters_Get::readInterfaceBytes(const char *member, qint64 devUID, ushort subDev, quint16 wirePid,
                                            quint8 *out, int count)
{
    RDM_Packet frame;
    if (!askFirstInterface(member, frame, devUID, subDev, wirePid))
        return false;
    // The reply starts with the interface's 32-bit identifier.
    for (int i = 0; i < count && 4 + i < frame.pdl(); ++i)
        out[i] = frame.parameterData()[4 + i];
    return true;
}

void RDM_Parameters_Get::getIP(qint64 &devUID, quint8 *address, ushort subDev)
{
    LOG_FUNCTION();
    if (!readInterfaceBytes(Q_FUNC_INFO, devUID, subDev, RDM_Pid::IPV4_CURRENT_ADDRESS, address, 4))
        return;
    LOG_INFO(" IP Address ", address[0], address[1], address[2], address[3]);
}

void RDM_Parameters_Get::getSubMask(qint64 &devUID, quint8 *mask, ushort subDev)
{
    LOG_FUNCTION();
    RDM_Packet frame;
    if (!askFirstInterface(Q_FUNC_INFO, frame, devUID, subDev, RDM_Pid::IPV4_CURRENT_ADDRESS))
        return;
    if (frame.pdl() > 8) {
        const RDM_ChangeConversion::Ipv4Bytes bytes =
            RDM_ChangeConversion::maskFromPrefixLength(frame.parameterData()[8]);
        std::copy(bytes.begin(), bytes.end(), mask);
    }
    LOG_INFO(" Subnet Addr ", mask[0], mask[1], mask[2], mask[3]);
}

void RDM_Parameters_Get::getMacAddress(qint64 &devUID, quint8 *mac, ushort subDev)
{
    LOG_FUNCTION();
    if (!readInterfaceBytes(Q_FUNC_INFO, devUID, subDev, RDM_Pid::INTERFACE_HARDWARE_ADDRESS_TYPE1, mac, 6))
        return;
    LOG_INFO(" MAC Address : ", QByteArray(reinterpret_cast<const char *>(mac), 6).toHex(':'));
}

void RDM_Parameters_Get::getPresetPlaybackLimit(qint64 &devUID, quint16 &first, quint16 &second, ushort subDev)
{
    LOG_FUNCTION();
    clearReplyFlags();
    RDM_Packet frame;
    const TryResult r = runTries(frame, devUID, subDev, RDM_Pid::PRESET_PLAYBACK_LIMIT, {}, kAskAgain);
    if (r.outcome == TryOutcome::Answered && frame.pdl() < 4) {
        logShortReply(Q_FUNC_INFO, frame, RDM_Pid::PRESET_PLAYBACK_LIMIT);
    } else if (r.outcome == TryOutcome::Answered) {
        first = RDM_Parameters_GetNs::be16(frame, 0);
        second = RDM_Parameters_GetNs::be16(frame, 2);
    } else {
        settleUnanswered(Q_FUNC_INFO, r, frame, RDM_Pid::PRESET_PLAYBACK_LIMIT);
    }
}

RDM_Parameters_Get::TryResult RDM_Parameters_Get::readStatusPart(RDM_Packet &frame, qint64 devUID, ushort subDev,
                                                                 const QByteArray &before, bool &dropped)
{
    static const QByteArray advisory(1, '\x02');    // STATUS_ADVISORY: advisories, warnings, errors
    static const QByteArray getLast(1, '\x01');     // STATUS_GET_LAST_MESSAGE
    TryRules rules = kAskAgain;
    rules.againData = &getLast;
    constexpr int kRounds = 3;
    for (int round = 1;; ++round) {
        TryResult r = runTries(frame, devUID, subDev, RDM_Pid::STATUS_MESSAGES, advisory, rules);
        if (r.outcome != TryOutcome::Answered || !r.askedAgain)
            return r;
        const QByteArray got(reinterpret_cast<const char *>(frame.parameterData()), frame.pdl());
        if (!got.isEmpty() && got != before)
            return r;  // the lost answer, asked for again
        // The answer before, or the lost answer was the same: not told apart.
        LOG_INFO(" STATUS_MESSAGES: last answer again may be the one before, asked again; round", round);
        if (round >= kRounds) {
            if (got.isEmpty())
                return r;  // nothing to show twice
            dropped = true;
            r.outcome = TryOutcome::Exhausted;
            return r;
        }
        if (!got.isEmpty())
            dropped = true;
    }
}

void RDM_Parameters_Get::getStatusOfDevice(qint64 &devUID, Status &status, ushort subDev)
{
    LOG_FUNCTION();
    m_nackReceived = false;
    RDM_Packet frame;
    const QPair<qint64, quint16> device{devUID, subDev};
    bool dropped = false;
    TryResult r = readStatusPart(frame, devUID, subDev, m_lastStatusPart.value(device), dropped);
    if (r.outcome != TryOutcome::Answered) {
        if (dropped)
            status.incomplete = true;
        settleUnanswered(Q_FUNC_INFO, r, frame, RDM_Pid::STATUS_MESSAGES);
        return;
    }
    // More messages than one frame holds (25) come in parts (ACK_OVERFLOW).
    QByteArray data;
    bool incomplete = false;
    for (int part = 1;; ++part) {
        const QByteArray got(reinterpret_cast<const char *>(frame.parameterData()), frame.pdl());
        m_lastStatusPart.insert(device, got);
        data += got;
        if (frame.responseType() != RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW)
            break;
        if (part >= kMaxStatusMessageParts) {
            LOG_INFO(" STATUS_MESSAGES still overflowing after", part, " parts from",
                     RDM_Parameters_GetNs::hex(devUID), subDev);
            incomplete = true;
            break;
        }
        r = readStatusPart(frame, devUID, subDev, got, dropped);
        if (r.outcome != TryOutcome::Answered) {
            LOG_INFO(" STATUS_MESSAGES part", part + 1, " not received from", RDM_Parameters_GetNs::hex(devUID),
                     subDev);
            incomplete = true;
            break;
        }
    }
    status.incomplete = incomplete || dropped;
    status.hasMessages = data.isEmpty() ? 0 : 1;
    if (data.size() % kStatusMessageSize != 0)
        LOG_WARN(Q_FUNC_INFO, "status messages of", data.size(), "bytes: the part-message at the end is left out");
    const auto *bytes = reinterpret_cast<const quint8 *>(data.constData());
    for (qsizetype k = 0; k + kStatusMessageSize <= data.size(); k += kStatusMessageSize) {
        StatusEntry entry;
        // The root answers for its sub-devices too: each message names its device
        // (high byte first, on Art-Net as on the cable: only the frame's own
        // sub-device field is turned by the transport).
        entry.subDevice = quint16(bytes[k] << 8 | bytes[k + 1]);
        entry.type = bytes[k + 2];
        entry.messageId = quint16(bytes[k + 3] << 8 | bytes[k + 4]);
        status.messages.append(entry);
    }
}

void RDM_Parameters_Get::getAlternateCurve(qint64 &devUID, quint8 &currentCurve, quint8 &curveCount,
                                           QStringList &descriptions, ushort subDev)
{
    LOG_FUNCTION();
    clearReplyFlags();
    RDM_Packet frame;
    const TryRules once{.maxFailures = 1};
    const TryResult r = runTries(frame, devUID, subDev, RDM_Pid::CURVE, {}, once);
    if (r.outcome == TryOutcome::Answered && frame.heldPid() == RDM_Pid::held(RDM_Pid::CURVE) && frame.pdl() == 2) {
        currentCurve = frame.parameterData()[0];
        curveCount = frame.parameterData()[1];
    } else if (r.outcome == TryOutcome::Nack) {
        logNack(Q_FUNC_INFO, frame, RDM_Pid::CURVE);
    }
    descriptions.clear();
    LOG_INFO(" Curve Count ", curveCount);
    int failures = 0;
    for (int n = 1; n <= curveCount; ++n) {
        const TryResult d = runTries(frame, devUID, subDev, RDM_Pid::CURVE_DESCRIPTION, QByteArray(1, char(n)), once);
        if (d.outcome == TryOutcome::NotSent || d.outcome == TryOutcome::Gone)
            break;
        if (d.outcome == TryOutcome::Exhausted) {
            ++failures;
            continue;
        }
        if (d.outcome == TryOutcome::Answered && frame.heldPid() == RDM_Pid::held(RDM_Pid::CURVE_DESCRIPTION)) {
            const QString text = RDM_Parameters_GetNs::latin1ToPdl(frame, 1);
            descriptions.append(text);
            LOG_INFO(" Curve ", text);
        }
    }
    if (failures >= kMaxTries)
        m_noAnswer = true;
}

QStringList RDM_Parameters_Get::getSelfTestDescriptions(qint64 &devUID, ushort subDev, QList<quint8> *numbers)
{
    LOG_FUNCTION();
    // A fixture has no way to list its test numbers: they are asked one by one. A number
    // it has no test for is refused as out of range (or described as nothing); such gaps
    // are passed over until this many in a row say the tests are over. 0xFF means "all
    // tests" and is no test of its own.
    constexpr int kGapAfterLastTest = 8;
    constexpr int kLastTestNumber = 0xFE;
    QStringList texts;
    QList<quint8> found;
    bool refused = false;
    int gap = 0;
    for (int n = 0; n <= kLastTestNumber && gap < kGapAfterLastTest; ++n) {
        m_nackReceived = false;
        const QString text = getDataString(devUID, RDM_Pid::SELF_TEST_DESCRIPTION, subDev, quint8(n));
        if (!text.isEmpty() && text != QLatin1String("N/A") && text != QLatin1String("None")) {
            texts.append(text);
            found.append(quint8(n));
            gap = 0;
            continue;
        }
        const bool outOfRange = m_nackReceived && m_lastNackReason == RDM_Pid::NR_DATA_OUT_OF_RANGE;
        const bool describedAsNothing = !m_nackReceived && !m_noAnswer && !text.isEmpty();
        refused = refused || m_nackReceived;
        // Silence, an answer for another parameter or any other refusal ends the list.
        if (!outOfRange && !describedAsNothing)
            break;
        ++gap;
    }
    // Only a fixture that described no test at all has no self tests.
    m_nackReceived = texts.isEmpty() && refused;
    if (numbers)
        *numbers = found;
    return texts;
}

bool RDM_Parameters_Get::getSupportedParameters(qint64 devUID, QStringList &pidList, ushort subDev, bool probeOnly)
{
    LOG_FUNCTION();
    m_nackReceived = false;
    RDM_Packet frame;
    const TryRules once{.maxFailures = 1};
    const TryResult r = runTries(frame, devUID, subDev, RDM_Pid::SUPPORTED_PARAMETERS, {}, once);
    if (r.outcome == TryOutcome::NotSent || r.outcome == TryOutcome::Gone || r.outcome == TryOutcome::Exhausted)
        return false;
    if (r.outcome == TryOutcome::Nack) {
        m_nackReceived = true;
        // A compliant root refuses a sub-device it does not have: that device is absent.
        if (frame.nackReason() == RDM_Pid::NR_SUB_DEVICE_OUT_OF_RANGE) {
            LOG_INFO(" sub-device", subDev, " of", RDM_Parameters_GetNs::hex(devUID),
                     " is absent (NACK SUB_DEVICE_OUT_OF_RANGE)");
            return false;
        }
        LOG_INFO(" SUPPORTED_PARAMETERS NACK reason", RDM_Parameters_GetNs::hex(frame.nackReason()), " for",
                 RDM_Parameters_GetNs::hex(devUID), subDev);
        return true;
    }
    QByteArray data;
    bool partLost = false;
    const bool whole = readOverflowParts(frame, devUID, subDev, RDM_Pid::SUPPORTED_PARAMETERS, {}, once,
                                         kMaxSupportedParameterParts, data, &partLost);
    if (!whole && !partLost) {
        // A list that did not end within the bound (a fixture that answers ACK_OVERFLOW
        // without end): what came is not the list the fixture holds, and taken, the
        // parameters behind the bound would show as not supported. Read again on a retry.
        LOG_WARN(" SUPPORTED_PARAMETERS list of", RDM_Parameters_GetNs::hex(devUID), subDev,
                 " did not end within", kMaxSupportedParameterParts, " parts: not taken (read error)");
        return true;
    }
    if (partLost) {
        // The device answered, but the list it holds is not the one that came: taken, the
        // parameters of the lost part would show as not supported. An empty list has the
        // device read again on a retry pass.
        LOG_INFO(" SUPPORTED_PARAMETERS list of", RDM_Parameters_GetNs::hex(devUID), subDev,
                 " lost a part: not taken");
        return true;
    }
    if (!probeOnly) {
        for (qsizetype i = 0; i + 1 < data.size(); i += 2) {
            const quint16 held = quint16(quint8(data[i]) | quint8(data[i + 1]) << 8);
            pidList.append(QString::number(held, 16));
        }
        LOG_INFO("Supported parameter : ", pidList.join(QLatin1Char(',')));
    }
    return true;
}

// ---------------------------------------------------------------------------------
// The flow
// ---------------------------------------------------------------------------------

void RDM_Parameters_Get::restartRecollectTimer(bool isJustStop)
{
    LOG_FUNCTION();
    if (m_recollectTimer->isActive())
        m_recollectTimer->stop();
    if (!isJustStop)
        m_recollectTimer->start(m_timings.retryIntervalMs);
}

void RDM_Parameters_Get::onStartedRDM()
{
    LOG_FUNCTION();
    m_links.abortFlag(RDM_Links::Cable) = false;
    m_links.abortFlag(RDM_Links::Ethernet) = false;
    m_noAnswer = false;
    if (m_movedToThread || !parent()) {
        m_worker.run(this);
        m_movedToThread = true;
    }
    bool waiting;
    {
        QMutexLocker lock(&m_mapsLock);
        waiting = !m_pendingRetry.isEmpty();
    }
    if (waiting)
        retryPending();
}

void RDM_Parameters_Get::onStopedRDM(bool isUSB)
{
    LOG_FUNCTION();
    LOG_INFO(" isUSB = ", isUSB);
    (isUSB ? m_links.abortFlag(RDM_Links::Cable) : m_links.abortFlag(RDM_Links::Ethernet)) = true;
}

void RDM_Parameters_Get::onAbortOperations(bool isUSB)
{
    (isUSB ? m_links.abortFlag(RDM_Links::Cable) : m_links.abortFlag(RDM_Links::Ethernet)) = true;
}

void RDM_Parameters_Get::onDiscoveryRefresh(bool state)
{
    LOG_FUNCTION();
    LOG_INFO(" state ", state, " refresh ", m_discoveryRefresh.load(), " known ", knownDevices().keys());
    m_discoveryRefresh = state;
    ++m_refreshGeneration;
    m_links.abortFlag(RDM_Links::Cable) = false;
    m_links.abortFlag(RDM_Links::Ethernet) = false;
}

void RDM_Parameters_Get::removeDevice(FixtureMap &map, qint64 devUID, int subDev)
{
    auto fixture = map.find(devUID);
    if (fixture == map.end())
        return;
    fixture->remove(subDev);
    if (subDev == 0 || fixture->isEmpty())
        map.erase(fixture);
}

void RDM_Parameters_Get::onExistingFixtureRemoved(qlonglong devUID, ushort subDev)
{
    LOG_FUNCTION();
    LOG_INFO("onExistingFixtureRemoved get removed", RDM_Parameters_GetNs::hex(devUID), subDev);
    QMutexLocker lock(&m_mapsLock);
    removeDevice(m_fixtureConnections, devUID, subDev);
    removeDevice(m_pendingRetry, devUID, subDev);
    if (subDev == 0) {
        m_silentPasses.remove(devUID);
        m_missingSubDevicePasses.remove(devUID);
        m_unreadHistory.removeIf([devUID](const auto &entry) { return entry.key().first == devUID; });
        m_rereadAfterSilence.removeIf([devUID](const QPair<qint64, int> &device) { return device.first == devUID; });
    } else {
        m_unreadHistory.remove({devUID, subDev});
        m_rereadAfterSilence.remove({devUID, subDev});
    }
    if (devUID == m_readingUid)
        m_removedWhileReading.insert(subDev);
}

void RDM_Parameters_Get::beginReading(qint64 devUID)
{
    QMutexLocker lock(&m_mapsLock);
    m_readingUid = devUID;
    m_removedWhileReading.clear();
}

void RDM_Parameters_Get::endReading()
{
    QMutexLocker lock(&m_mapsLock);
    m_readingUid = -1;
    m_removedWhileReading.clear();
}

// Removing the root device removes the whole fixture.
bool RDM_Parameters_Get::removedWhileReading(int subDev) const
{
    QMutexLocker lock(&m_mapsLock);
    return m_removedWhileReading.contains(0) || m_removedWhileReading.contains(subDev);
}

bool RDM_Parameters_Get::isKnownDevice(qint64 devUID, int subDev) const
{
    QMutexLocker lock(&m_mapsLock);
    const auto fixture = m_fixtureConnections.constFind(devUID);
    return fixture != m_fixtureConnections.constEnd() && fixture->contains(subDev);
}

void RDM_Parameters_Get::saveFixtureForRetryReCollectingParameters(const qlonglong &devUID, QString reason,
                                                                   ushort subDev)
{
    LOG_FUNCTION();
    LOG_INFO(" Failed : Retry Saved fixture for ", RDM_Parameters_GetNs::hex(devUID), subDev);
    LOG_INFO(" Error Msg : ", reason);
    LOG_INFO(" Failed ", m_noAnswer.load(), m_links.abortFlag(RDM_Links::Cable).load(), m_links.abortFlag(RDM_Links::Ethernet).load());
    {
        QMutexLocker lock(&m_mapsLock);
        m_lastRetryReason = reason;
        const auto fixture = m_fixtureConnections.constFind(devUID);
        if (fixture != m_fixtureConnections.cend() && fixture->contains(subDev)) {
            m_pendingRetry[devUID].insert(subDev, fixture->value(subDev));
            removeNested(m_fixtureConnections, devUID, subDev);
        }
    }
    emit emitRecollect(false);
}

int RDM_Parameters_Get::readSubDeviceID(qlonglong devUID, QStringList &list, Fixture_ConnectionType type,
                                        ETH_Packet eth)
{
    LOG_FUNCTION();
    m_rootSilent = false;
    m_rootNotSent = false;
    // A device's reading starts here: its DEVICE_INFO, model and collection follow.
    m_answeredAfterSilence = false;
    for (int n = 0; n <= kHighestProbedSubDevice; ++n) {
        {
            QMutexLocker lock(&m_mapsLock);
            if (devUID == m_readingUid && (m_removedWhileReading.contains(0) || m_removedWhileReading.contains(n)))
                continue;  // removed during this reading: not probed back in
            DeviceMap &devices = m_fixtureConnections[devUID];
            if (devices.contains(n))
                continue;
            devices.insert(n, FixtureConnection{eth, type});
        }
        // A root that gave no answer to the shared first probe is not asked again now.
        const bool screenedSilent = n == 0 && m_screenedSilent == devUID;
        if (screenedSilent)
            m_nackReceived = false;
        else if (getSupportedParameters(devUID, list, ushort(n), false))
            return n;
        // A responder that gives no answer at all at its root gives none for its
        // sub-devices either: probing them would cost 31 more waits for nothing.
        const bool rootSilent = n == 0 && !m_nackReceived;
        {
            QMutexLocker lock(&m_mapsLock);
            removeNested(m_fixtureConnections, devUID, n);
        }
        if (rootSilent && !screenedSilent && m_lastRefused) {
            // The network refused the request on the spot: the fixture was not asked,
            // and its sub-devices would not be either.
            LOG_INFO(" root of", RDM_Parameters_GetNs::hex(devUID),
                     " not sent, the network refused the request: kept for retry, not counted as silent");
            m_rootNotSent = true;
            return -1;
        }
        if (rootSilent) {
            LOG_INFO(" root of", RDM_Parameters_GetNs::hex(devUID), " gives no answer: sub-devices not probed");
            m_rootSilent = true;
            return -1;
        }
    }
    // Only a device that answered now counts: handing back one that is already known
    // would read and emit it a second time.
    return -1;
}

void RDM_Parameters_Get::onNewFixtureDetected(qlonglong devUID, Fixture_ConnectionType type, ETH_Packet eth)
{
    LOG_FUNCTION();
    if (m_discoveryRefresh) {
        LOG_ERROR(" Discovery refresh in progress, unable process new fixture ", RDM_Parameters_GetNs::hex(devUID));
        m_discoveryRefresh = false;
        return;
    }
    if (!m_inRetryPass) {
        RDM_Communication *link = m_links.transportFor(type);
        if (link && link->overlapsExchanges()) {
            // Taken together with the others announced in the same breath (a node's
            // table of devices arrives as a run of announcements).
            m_announced.append(Announcement{devUID, type, eth, m_refreshGeneration.load(),
                                            m_announcedPerNode[eth.IP]++});
            m_announcedOrdered = false;
            queueProbeStep();
            return;
        }
    }
    readFixture(devUID, type, eth);
}

void RDM_Parameters_Get::queueProbeStep()
{
    if (m_probeStepQueued)
        return;
    m_probeStepQueued = true;
    QMetaObject::invokeMethod(this, [this] { probeAnnounced(); }, Qt::QueuedConnection);
}

void RDM_Parameters_Get::dropFirstProbes()
{
    for (const FirstProbes &probes : std::as_const(m_firstProbes))
        if (probes.batch != 0)
            probes.link->endExchanges(probes.batch);
    m_firstProbes.clear();
}

void RDM_Parameters_Get::probeAnnounced()
{
    m_probeStepQueued = false;
    const quint64 generation = m_refreshGeneration.load();
    // A discovery refresh drops what was announced before it, as the hub drops the
    // calls still on their way.
    m_announced.removeIf([generation](const Announcement &a) { return a.generation != generation; });
    if (m_announced.isEmpty())
        m_announcedPerNode.clear();
    if (!m_firstProbes.isEmpty() && m_firstProbes.first().fixtures.first().generation != generation)
        dropFirstProbes();

    // Fixtures announced meanwhile are probed at once, whatever waits already: one burst
    // per step, the bursts a short gap apart.
    if (!m_announced.isEmpty()
        && (!m_lastProbeBurst.isValid() || m_lastProbeBurst.hasExpired(kFirstProbeBurstGapMs))) {
        orderAnnounced();
        FirstProbes probes;
        probes.link = m_links.transportFor(m_announced.first().type);
        // A user's request (SET, identify) on the link goes first: no burst joins it in
        // the node's buffer, where it would wait behind the whole burst.
        const bool userFirst = probes.link && probes.link->userRequestsWaiting();
        // An announcement of a fixture whose probe still waits or whose reading is still
        // to come is served by that probe; one whose reading is over (a fixture unplugged
        // while it was read and announced again) gets its own.
        QSet<qint64> probed;
        for (const FirstProbes &open : std::as_const(m_firstProbes))
            for (int i = 0; i < open.fixtures.size(); ++i)
                if (open.states.at(i) != FirstProbes::Read)
                    probed.insert(open.fixtures.at(i).uid);
        QHash<QString, int> perNode; // a node takes only so many at once
        for (auto it = m_announced.begin();
             !userFirst && it != m_announced.end() && probes.fixtures.size() < kMaxFirstProbeBatch;) {
            if (m_links.transportFor(it->type) != probes.link) {
                ++it;
                continue;
            }
            if (!probed.contains(it->uid)) {
                if (!it->eth.IP.isEmpty()) {
                    int &sent = perNode[it->eth.IP];
                    if (sent >= kMaxFirstProbesPerNode) {
                        ++it;
                        continue;
                    }
                    ++sent;
                }
                probed.insert(it->uid);
                probes.fixtures.append(*it);
            }
            it = m_announced.erase(it);
        }
        if (m_announced.isEmpty())
            m_announcedPerNode.clear();
        // Within a burst the table's order holds: its answers are read in that order, and
        // a table that fits one burst is read just as it is listed.
        std::stable_sort(probes.fixtures.begin(), probes.fixtures.end(),
                         [](const Announcement &l, const Announcement &r) { return l.place < r.place; });
        if (!probes.fixtures.isEmpty()) {
            QList<RDM_Packet> requests(probes.fixtures.size());
            for (int i = 0; i < probes.fixtures.size(); ++i)
                requests[i].prepare(probes.fixtures.at(i).uid, RDM_Packet::GET_COMMAND,
                                    RDM_Pid::held(RDM_Pid::DEVICE_INFO), 0, nullptr, 0);
            probes.batch = probes.link ? probes.link->beginExchanges(requests) : 0;
            probes.states.fill(FirstProbes::Waiting, probes.fixtures.size());
            // Nothing sent (the link is down): none of them can answer now.
            probes.over = probes.batch == 0;
            LOG_INFO(" first probe of", probes.fixtures.size(), " announced fixtures sent:", probes.batch != 0);
            m_lastProbeBurst.start();
            m_firstProbes.append(probes);
        }
    }

    // The answers that came in.
    auto take = [](FirstProbes &probes, int waitMs) {
        if (probes.over)
            return;
        bool over = false;
        for (const RDM_Communication::BatchReply &reply : probes.link->takeReplies(probes.batch, waitMs, over)) {
            // Nothing came back, or the node reported that the fixture did not answer;
            // a refusal or a garbled reply still tells that a responder is there. A probe
            // the network refused on the spot was not asked at all.
            const bool silent = reply.result == RDM_Packet::ResultFailed || reply.result == RDM_Packet::ResultTimeout
                                || reply.result == RDM_Packet::ResultNodeSilent;
            if (reply.index >= 0 && reply.index < probes.states.size())
                probes.states[reply.index] = reply.notSent ? FirstProbes::NotSent
                                             : silent      ? FirstProbes::Silent
                                                           : FirstProbes::Answered;
        }
        probes.over = over;
    };
    for (FirstProbes &probes : m_firstProbes)
        take(probes, 0);

    // The first fixture that answered is read now, whatever still waits.
    for (FirstProbes &probes : m_firstProbes) {
        const int i = int(probes.states.indexOf(FirstProbes::Answered));
        if (i < 0)
            continue;
        probes.states[i] = FirstProbes::Read;
        const Announcement a = probes.fixtures.at(i);
        m_probeAnswered = true;
        readFixture(a.uid, a.type, a.eth);
        m_probeAnswered = false;
        queueProbeStep();
        return;
    }

    // Probes whose wait is over: those without an answer go to retry with no further probe.
    for (auto it = m_firstProbes.begin(); it != m_firstProbes.end();) {
        if (!it->over) {
            ++it;
            continue;
        }
        const FirstProbes probes = *it;
        it = m_firstProbes.erase(it);
        if (probes.batch != 0)
            probes.link->endExchanges(probes.batch);
        int silent = 0;
        int notSent = 0;
        for (int i = 0; i < probes.fixtures.size(); ++i) {
            if (probes.states.at(i) == FirstProbes::Read)
                continue;
            if (m_refreshGeneration.load() != generation)
                return;
            const Announcement &a = probes.fixtures.at(i);
            // One whose probe never left is asked itself: its silence is not known.
            if (probes.states.at(i) == FirstProbes::NotSent) {
                ++notSent;
                readFixture(a.uid, a.type, a.eth);
                continue;
            }
            ++silent;
            m_screenedSilent = a.uid;
            readFixture(a.uid, a.type, a.eth);
            m_screenedSilent.reset();
        }
        LOG_INFO(" first probe of", probes.fixtures.size(), " announced fixtures:", silent, " gave no answer,",
                 notSent, " not sent (the network refused them)");
    }

    if (!m_firstProbes.isEmpty() || !m_announced.isEmpty()) {
        // Only waiting probes (or the next burst) are left: wait a slice for answers, then
        // look again (also for fixtures announced meanwhile).
        if (!m_firstProbes.isEmpty())
            take(m_firstProbes.first(), kFirstProbeSliceMs);
        else
            QThread::msleep(kFirstProbeSliceMs);
        queueProbeStep();
    }
}

quint32 RDM_Parameters_Get::spreadPlace(quint32 n)
{
    quint32 reversed = 0;
    for (int bit = 0; bit < 32; ++bit, n >>= 1)
        reversed = reversed << 1 | (n & 1);
    return reversed;
}

void RDM_Parameters_Get::orderAnnounced()
{
    QSet<quint16> makers;
    {
        QMutexLocker lock(&m_mapsLock);
        for (qint64 uid : std::as_const(m_answered))
            makers.insert(quint16(uid >> 32));
    }
    if (m_announcedOrdered && makers == m_orderedMakers)
        return;
    m_announcedOrdered = true;
    m_orderedMakers = makers;
    // A node takes only a few first probes per burst, so the order decides how long an
    // answering fixture waits behind dead entries: its table is in UID order, and the
    // dead ones may all sort first. The probes are spread over each node's table, and
    // the UIDs of a maker one of whose fixtures answered go ahead of the rest: a rig's
    // working fixtures come in families of one maker, usually of neighbouring serial
    // numbers, so once one of them answers its family follows in the next burst. A
    // fixture without a node's address is not paced (its first probe goes out in the
    // next burst anyway) and keeps the order announced.
    const auto rank = [&makers](const Announcement &a) {
        if (a.eth.IP.isEmpty())
            return std::pair<int, quint32>(0, a.place);
        return std::pair<int, quint32>(makers.contains(quint16(a.uid >> 32)) ? 1 : 2, spreadPlace(a.place));
    };
    std::stable_sort(m_announced.begin(), m_announced.end(),
                     [&rank](const Announcement &l, const Announcement &r) { return rank(l) < rank(r); });
}

void RDM_Parameters_Get::readFixture(qint64 devUID, Fixture_ConnectionType type, const ETH_Packet &eth)
{
    const bool announced = !m_inRetryPass;
    if (announced) {
        // Announced (anew) by discovery: a UID given up as silent is probed again.
        QMutexLocker lock(&m_mapsLock);
        m_silentPasses.remove(devUID);
    }
    bool answeredBefore = m_probeAnswered;
    {
        QMutexLocker lock(&m_mapsLock);
        if (m_probeAnswered)
            m_answered.insert(devUID);
        answeredBefore = answeredBefore || m_answered.contains(devUID);
    }
    RDM_ConfigParameters record;
    int count = 0;
    bool askedAgain = false;
    beginReading(devUID);
    for (int i = 0; i <= count; ++i) {
        if (removedWhileReading(0)) {
            LOG_INFO(" fixture removed during its reading ", RDM_Parameters_GetNs::hex(devUID));
            break;
        }
        QStringList list;
        int sub = readSubDeviceID(devUID, list, type, eth);
        if (sub == -1 && m_rootSilent && answeredBefore && !askedAgain) {
            // One lost reply does not make a fixture that answered silent (a node's full
            // receive buffer drops requests): its root is asked once more before it
            // waits for a retry pass.
            askedAgain = true;
            LOG_INFO(" root of", RDM_Parameters_GetNs::hex(devUID), " answered before: asked once more");
            const std::optional<qint64> screened = std::exchange(m_screenedSilent, std::nullopt);
            list.clear();
            sub = readSubDeviceID(devUID, list, type, eth);
            m_screenedSilent = screened;
        }
        if (sub == 0) {
            QMutexLocker lock(&m_mapsLock);
            m_answered.insert(devUID);
        }
        record.subDevice = quint16(sub);
        if (sub != 0)
            record.subDeviceCount = 0;
        if (sub == -1 && m_rootSilent && givenUpAsSilent(devUID, announced))
            break;
        if (sub == -1 && !m_rootSilent && !m_rootNotSent && missingSubDevicesGivenUp(devUID, announced))
            break;
        if (sub == -1) {
            QList<int> known;
            {
                QMutexLocker lock(&m_mapsLock);
                known = m_fixtureConnections.value(devUID).keys();
                DeviceMap &devices = m_fixtureConnections[devUID];
                if (!devices.contains(kPlaceholderSubDevice))
                    devices.insert(kPlaceholderSubDevice, FixtureConnection{eth, type});
            }
            LOG_INFO("SubDev fetch failed. Saving to retry ", known);
            saveFixtureForRetryReCollectingParameters(
                devUID, QStringLiteral("Unable to find Subdev ") + RDM_Parameters_GetNs::hex(devUID),
                ushort(kPlaceholderSubDevice));
            // Every further search would probe the same numbers again with the same result.
            break;
        }
        qint64 uid = devUID;
        getDeviceInfoParameters(uid, record, type, ushort(sub));
        LOG_INFO("Device Model  : 0x", RDM_Parameters_GetNs::hex(record.deviceModelId.value));
        LOG_INFO("SubDevice cnt : ", record.subDeviceCount);
        if (i == 0)
            count = qint16(record.subDeviceCount);
        processNewFixture(devUID, list, record);
    }
    endReading();
    m_discoveryRefresh = false;
}

bool RDM_Parameters_Get::missingSubDevicesGivenUp(qint64 devUID, bool announced)
{
    QMutexLocker lock(&m_mapsLock);
    const int passes = announced ? 0 : m_missingSubDevicePasses.value(devUID) + 1;
    m_missingSubDevicePasses.insert(devUID, passes);
    if (passes < kSilentRetryPasses)
        return false;
    // Each pass probes every number not known yet: looked for no longer, its devices
    // that answered stay as read. A fixture announced anew is looked through again,
    // and one that reports another sub-device count is asked for the new ones.
    removeDevice(m_pendingRetry, devUID, kPlaceholderSubDevice);
    LOG_INFO(" UID", RDM_Parameters_GetNs::hex(devUID), " declares sub-devices not found in", passes,
             " retry passes: no longer looked for until it is announced again");
    return true;
}

bool RDM_Parameters_Get::givenUpAsSilent(qint64 devUID, bool announced)
{
    QMutexLocker lock(&m_mapsLock);
    if (m_fixtureConnections.contains(devUID))
        return false; // some device of it answered
    const int passes = announced ? 0 : m_silentPasses.value(devUID) + 1;
    if (passes < kSilentRetryPasses) {
        m_silentPasses.insert(devUID, passes);
        return false;
    }
    // Still listed, but no longer probed until discovery announces it anew.
    m_silentPasses.insert(devUID, passes);
    removeDevice(m_pendingRetry, devUID, 0);
    LOG_INFO(" UID", RDM_Parameters_GetNs::hex(devUID), " never answered in", passes,
             " retry passes: no longer probed until it is announced again");
    return true;
}

void RDM_Parameters_Get::processNewFixture(qlonglong devUID, QStringList support_pidList,
                                           RDM_ConfigParameters parameters)
{
    LOG_FUNCTION();
    const ushort subDev = parameters.subDevice;
    const QString modelPid = RDM_Pid::listText(RDM_Pid::DEVICE_MODEL_DESCRIPTION);
    if (!support_pidList.contains(modelPid)) {
        LOG_INFO(" failed, DEVICE_MODEL_DESCRIPTION not supported ", RDM_Parameters_GetNs::hex(devUID));
        saveFixtureForRetryReCollectingParameters(devUID, modelPid, subDev);
        return;
    }
    parameters.model.flags.setValid(true);
    qint64 uid = devUID;
    const QString text = getDataString(uid, RDM_Pid::DEVICE_MODEL_DESCRIPTION, subDev, 0);
    parameters.setModelText(text);
    if (m_noAnswer || isInterfaceAbort(devUID, subDev)) {
        saveFixtureForRetryReCollectingParameters(devUID, modelPid, subDev);
        return;
    }
    if (text.isEmpty()) {
        LOG_INFO(" failed, DEVICE_MODEL_DESCRIPTION ack empty ", RDM_Parameters_GetNs::hex(devUID));
        saveFixtureForRetryReCollectingParameters(devUID, modelPid, subDev);
        return;
    }
    LOG_INFO("\n\nModel : ", text, " for device ", RDM_Parameters_GetNs::hex(devUID), " subdev = ", subDev);
    emit emitSupportedFixtureParametersOfModel(text, support_pidList);
    if (isInterfaceAbort(devUID, subDev)) {
        saveFixtureForRetryReCollectingParameters(
            devUID, QStringLiteral("USB&ETH aborted ") + RDM_Parameters_GetNs::hex(devUID), subDev);
        return;
    }
    FixtureConnection entry;
    {
        QMutexLocker lock(&m_mapsLock);
        const auto fixture = m_fixtureConnections.constFind(devUID);
        if (fixture == m_fixtureConnections.constEnd() || !fixture->contains(subDev))
            return;
        entry = fixture->value(subDev);
    }
    parameters.connectionType = entry.connectionType;
    const bool collected = collectRequiredFixtureParameters(devUID, parameters, text, entry, support_pidList);
    if (m_discoveryRefresh)
        return;
    if (collected && !isKnownDevice(devUID, subDev)) {
        // Removed while it was read: its record would bring back a fixture that is gone.
        LOG_INFO(" device removed during its reading, record dropped ", RDM_Parameters_GetNs::hex(devUID), subDev);
        emit emitDiscoveryStarted(false);
        return;
    }
    if (collected && rereadAfterSilence(devUID, subDev, parameters)) {
        emit emitDiscoveryStarted(false);
        return;
    }
    if (collected) {
        const RDM_CollectionOrder::Result &result = m_lastCollection;
        {
            QMutexLocker lock(&m_mapsLock);
            m_rereadAfterSilence.remove({devUID, subDev});
            removeDevice(m_pendingRetry, devUID, subDev);
            // Kept while parameters stay unread: a later reading of the device goes on
            // past them at once.
            if (result.unreadSteps.isEmpty())
                m_unreadHistory.remove({devUID, subDev});
            else
                m_unreadHistory[{devUID, subDev}].unreadSteps.unite(result.unreadSteps);
        }
        if (!result.unread.isEmpty())
            LOG_WARN("collectRequiredFixtureParameters listed ", RDM_Parameters_GetNs::hex(devUID), " subDev ", subDev,
                     " with parameters not read: ", result.unread.join(QStringLiteral(", ")));
        emit emitSupportedFixtureParametersOfModel(text, support_pidList);
        LOG_INFO("collectRequiredFixtureParameters success", RDM_Parameters_GetNs::hex(devUID),
                 parameters.connectionType, subDev);
        emit emitNewFixtureParameters(parameters);
        emit emitDiscoveryStarted(false);
        return;
    }
    LOG_INFO("collectRequiredFixtureParameters failed", RDM_Parameters_GetNs::hex(devUID), parameters.connectionType,
             subDev);
    if (!m_lastCollection.stoppedAt.isEmpty()) {
        // The device answered and a parameter did not: counted towards listing it without.
        QMutexLocker lock(&m_mapsLock);
        UnreadHistory &history = m_unreadHistory[{devUID, subDev}];
        ++history.failedReadings;
        history.unreadSteps.insert(m_lastCollection.stoppedAt);
        history.unreadSteps.unite(m_lastCollection.unreadSteps);
    }
    saveFixtureForRetryReCollectingParameters(
        devUID, QStringLiteral("Unable to collect RDM Param = ") + RDM_Parameters_GetNs::hex(devUID), subDev);
    emit emitDiscoveryStarted(false);
}

bool RDM_Parameters_Get::rereadAfterSilence(qint64 devUID, ushort subDev, const RDM_ConfigParameters &record)
{
    // Only on the cable: nothing but a broken line keeps its answers away, while an
    // Art-Net node drops replies of fixtures that never left (a full receive buffer).
    if (!m_answeredAfterSilence || !isCableConnection(record.connectionType))
        return false;
    {
        QMutexLocker lock(&m_mapsLock);
        if (m_rereadAfterSilence.contains({devUID, subDev}))
            return false;
        m_rereadAfterSilence.insert({devUID, subDev});
    }
    LOG_WARN(" ", RDM_Parameters_GetNs::hex(devUID), " subDev ", subDev,
             " gave no answer for a while during its reading and answers again: read whole once more before it is listed");
    saveFixtureForRetryReCollectingParameters(
        devUID, QStringLiteral("Silent during its reading ") + RDM_Parameters_GetNs::hex(devUID), subDev);
    return true;
}

bool RDM_Parameters_Get::collectRequiredFixtureParameters(qlonglong devUID, RDM_ConfigParameters &record, QString model,
                                                          FixtureConnection entry, QStringList &list)
{
    return RDM_CollectionOrder::collect(*this, devUID, record, model, entry, list);
}

void RDM_Parameters_Get::retryPending()
{
    LOG_FUNCTION();
    LOG_INFO(" pending UIDs ", pendingRetries().size(), m_noAnswer.load(), m_links.abortFlag(RDM_Links::Cable).load(), m_links.abortFlag(RDM_Links::Ethernet).load());
    if (m_retryPassRunning) {
        LOG_INFO(" a retry pass is under way");
        return;
    }
    m_noAnswer = false;
    emit emitRecollect(true);
    m_retryPassRunning = true;
    retryNextFixture(std::nullopt, true);
}

// One fixture of the pass per call; the next one is queued behind whatever work
// arrived meanwhile, so a newly found fixture is read before the pass goes on and
// waits for at most one fixture of it, however many silent ones wait for retry.
void RDM_Parameters_Get::retryNextFixture(std::optional<qint64> after, bool answeredFirst)
{
    qint64 uid;
    {
        // First the UIDs that answered before (a lost reply), then those that never did
        // (a node's dead entries), each in UID order.
        QMutexLocker lock(&m_mapsLock);
        auto next = after ? m_pendingRetry.upperBound(*after) : m_pendingRetry.begin();
        while (next != m_pendingRetry.end() && m_answered.contains(next.key()) != answeredFirst)
            ++next;
        if (next == m_pendingRetry.end() && answeredFirst) {
            answeredFirst = false;
            next = m_pendingRetry.begin();
            while (next != m_pendingRetry.end() && m_answered.contains(next.key()))
                ++next;
        }
        if (next == m_pendingRetry.end()) {
            m_retryPassRunning = false;
            return;
        }
        uid = next.key();
        // A user's request waits for the link: the pass goes on once it is done.
        const auto devices = m_pendingRetry.value(uid);
        RDM_Communication *link = devices.isEmpty() ? nullptr : m_links.transportFor(devices.first().connectionType);
        if (link && link->userRequestsWaiting()) {
            QTimer::singleShot(kFirstProbeSliceMs, this,
                               [this, after, answeredFirst] { retryNextFixture(after, answeredFirst); });
            return;
        }
    }
    m_inRetryPass = true;
    const auto done = qScopeGuard([this] { m_inRetryPass = false; });
    // A root that never answered (a node's dead entry) is asked without holding the link.
    bool neverAnswered = false;
    FixtureConnection placeholder;
    {
        QMutexLocker lock(&m_mapsLock);
        const auto fixture = m_pendingRetry.constFind(uid);
        neverAnswered = fixture != m_pendingRetry.constEnd() && fixture->size() == 1
                        && fixture->contains(kPlaceholderSubDevice) && !m_answered.contains(uid);
        if (neverAnswered)
            placeholder = fixture->value(kPlaceholderSubDevice);
    }
    RDM_Communication *rootLink = neverAnswered ? m_links.transportFor(placeholder.connectionType) : nullptr;
    if (rootLink && rootLink->overlapsExchanges()) {
        if (m_noAnswer || isInterfaceAbort(uid, ushort(kPlaceholderSubDevice))) {
            m_retryPassRunning = false;
            return;
        }
        if (!rootAnswers(uid, rootLink)) {
            // Silent again: counted as a pass without a further probe.
            m_screenedSilent = uid;
            onNewFixtureDetected(uid, placeholder.connectionType, placeholder.eth);
            m_screenedSilent.reset();
            QMetaObject::invokeMethod(
                this, [this, uid, answeredFirst] { retryNextFixture(uid, answeredFirst); }, Qt::QueuedConnection);
            return;
        }
    }
    for (int n = 0;; ++n) {
        int sub;
        FixtureConnection entry;
        {
            QMutexLocker lock(&m_mapsLock);
            const auto fixture = m_pendingRetry.constFind(uid);
            if (fixture == m_pendingRetry.constEnd() || n >= fixture->size())
                break;
            const auto device = std::next(fixture->constBegin(), n);
            sub = device.key();
            entry = device.value();
        }
        if (m_noAnswer || isInterfaceAbort(uid, ushort(sub))) {
            m_retryPassRunning = false;
            return;
        }
        onNewFixtureDetected(uid, entry.connectionType, entry.eth);
    }
    QMetaObject::invokeMethod(
        this, [this, uid, answeredFirst] { retryNextFixture(uid, answeredFirst); }, Qt::QueuedConnection);
}

bool RDM_Parameters_Get::stillPresent(qint64 devUID, ushort subDev)
{
    for (int tries = 0; tries < kMaxTries; ++tries) {
        QStringList unused;
        if (getSupportedParameters(devUID, unused, subDev, true))
            return true;
        if (m_nackReceived)
            return false; // refused by its root as out of range
        if (m_lastRefused) {
            // The network refused the probe on the spot: not asked, nothing is known of it.
            LOG_INFO(" sub-device", subDev, " of", RDM_Parameters_GetNs::hex(devUID),
                     " not probed, the network refused the request: kept");
            return true;
        }
        if (isInterfaceAbort(devUID, subDev))
            return true; // not asked: nothing is known of it
    }
    return false;
}

bool RDM_Parameters_Get::rootAnswers(qint64 devUID, RDM_Communication *link)
{
    QList<RDM_Packet> request(1);
    request[0].prepare(devUID, RDM_Packet::GET_COMMAND, RDM_Pid::held(RDM_Pid::DEVICE_INFO), 0, nullptr, 0);
    const quint64 batch = link->beginExchanges(request);
    if (batch == 0)
        return false;
    bool answered = false;
    bool over = false;
    while (!over && !answered && !m_noAnswer && !isInterfaceAbort(devUID, 0)) {
        // A probe the network refused on the spot is no silence: the root is asked itself.
        for (const RDM_Communication::BatchReply &reply : link->takeReplies(batch, kFirstProbeSliceMs, over))
            answered = answered || reply.notSent
                       || !(reply.result == RDM_Packet::ResultFailed || reply.result == RDM_Packet::ResultTimeout
                            || reply.result == RDM_Packet::ResultNodeSilent);
    }
    link->endExchanges(batch);
    return answered;
}

void RDM_Parameters_Get::subDevChanged(qlonglong UID, int cnt)
{
    LOG_FUNCTION();
    FixtureMap known = knownDevices();
    LOG_INFO(" UID ", RDM_Parameters_GetNs::hex(UID), " cnt ", cnt, " known ", known.contains(UID));
    if (!known.contains(UID)) {
        LOG_CRITICAL(" subDevChanged root device (subdev=0) unavailable ", RDM_Parameters_GetNs::hex(UID), cnt,
                     known.keys());
        return;
    }
    int m = known.value(UID).size();
    beginReading(UID);
    const auto done = qScopeGuard([this] { endReading(); });
    // Each round either adds a device, removes at least one, or ends.
    for (int round = 0; round <= kHighestProbedSubDevice + 1; ++round) {
        if (m < cnt) {
            const DeviceMap devices = knownDevices().value(UID);
            LOG_INFO(" Sub-dev adding ", RDM_Parameters_GetNs::hex(UID), devices.keys());
            if (devices.isEmpty())
                return;
            const FixtureConnection root = devices.contains(0) ? devices.value(0) : devices.first();
            QStringList list;
            const int result = readSubDeviceID(UID, list, root.connectionType, root.eth);
            if (result == 0 || result == -1) {
                LOG_CRITICAL(" Unable to fetch Sub-Devices ID");
                return;
            }
            RDM_ConfigParameters record;
            qint64 uid = UID;
            getDeviceInfoParameters(uid, record, root.connectionType, ushort(result));
            record.subDevice = quint16(result);
            record.subDeviceCount = 0;
            processNewFixture(UID, list, record);
            ++m;
        } else if (m == cnt) {
            LOG_INFO(" No change ", RDM_Parameters_GetNs::hex(UID));
            return;
        } else {
            const QList<int> numbers = knownDevices().value(UID).keys();
            LOG_INFO(" Sub-dev removing ", numbers.size(), cnt);
            bool removed = false;
            for (int number : numbers) {
                if (stillPresent(UID, ushort(number)))
                    continue;
                LOG_INFO(" Sub-dev ", number, " removed ");
                emit removeExistingFixture(UID, ushort(number));
                --m;
                removed = true;
            }
            // Every known device still answers: asking again would find the same.
            if (!removed)
                return;
        }
    }
}
