/*
 * Turns one fixture's raw sensor replies into display texts and hands them out through the
 * poller's sendUpdatedsensorData signal. trigger() names the fixture and clears what was known;
 * each read() then walks its sensors in number order, sending its GETs through request(). The
 * count, texts, definitions and refusals stay in the object between reads, so once the definitions
 * are in, a further read asks only for values. The exits of read() that return false go through
 * end() or superseded(), which note the state by way of tell().
 */
#include "rdm/workers/RDM_SensorPoll.h"

#include <array>
#include <optional>

#include "rdm/transport/RDM_Hex.h"
#include "LogMacros.h"
#include "rdm/transport/RDM_Packet.h"
#include "rdm/workers/RDM_ParametersPoll.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/records/RDM_SensorConversion.h"

namespace RDM_SensorPollDetail {


using RDM_Hex::hex;

// The seven texts of one sensor, in the order of the record's lists.
using SensorTexts = std::array<QString, 7>;

// The order here must match the initializer of SensorTexts in read(), which pairs texts and lists
// by index alone. The pointers lead into the given record and are valid only as long as it lives.
std::array<QStringList *, 7> listsOf(Sensors &sensors)
{
    return {&sensors.names, &sensors.values, &sensors.minValues, &sensors.maxValues,
            &sensors.normalStates, &sensors.types, &sensors.percentages};
}

} // namespace RDM_SensorPollDetail

namespace SensorDetail = RDM_SensorPollDetail;

RDM_SensorPoll::RDM_SensorPoll(RDM_ParametersPoll &poller) : m_poller(poller)
{
    m_sensorVocabulary.rdmSensorVocabularyInit();
}

// Publishes nothing itself: the cleared record goes out with the first change or state that read()
// tells.
void RDM_SensorPoll::trigger(qint64 devUID)
{
    m_sensorDevUID = devUID;
    // A count of 0 is what makes the next read() ask DEVICE_INFO.
    m_sensorData.sensorCount = 0;
    m_sensorData.readState = SensorReadState::Reading;
    for (QStringList *list : SensorDetail::listsOf(m_sensorData))
        list->clear();
    // Both caches are keyed by sensor number alone, so entries left from another fixture would be
    // taken for this one's.
    m_definitions.clear();
    m_refusedDefinitions.clear();
}

// The early return keeps a state that repeats on every read, such as NoSensors, from being
// published again.
void RDM_SensorPoll::tell(SensorReadState state)
{
    if (m_sensorData.readState == state)
        return;
    m_sensorData.readState = state;
    m_sensorData.devUID = m_sensorDevUID;
    emit m_poller.sendUpdatedsensorData(m_sensorData);
}

void RDM_SensorPoll::paused()
{
    // A fixture without sensors stays one: that outlasts the pause.
    if (m_sensorData.readState != SensorReadState::NoSensors)
        end(SensorReadState::Stopped);
}

// Returns false in every case, so that read() can log, tell the state and leave in one statement.
bool RDM_SensorPoll::end(SensorReadState state)
{
    if (state == SensorReadState::Unreachable)
        LOG_WARN(Q_FUNC_INFO, "no link leads to", SensorDetail::hex(m_sensorDevUID), "any more: sensor reading ended");
    else if (state == SensorReadState::NodeSilent)
        LOG_WARN(Q_FUNC_INFO, "the Art-Net node of", SensorDetail::hex(m_sensorDevUID),
                 "does not answer: sensor reading ended");
    else
        LOG_WARN(Q_FUNC_INFO, "sensor reading of", SensorDetail::hex(m_sensorDevUID),
                    "ended: the fixture stopped answering or polling paused");
    tell(state);
    return false;
}

bool RDM_SensorPoll::endUnreached(Outcome outcome)
{
    return end(outcome == Outcome::NodeSilent ? SensorReadState::NodeSilent : SensorReadState::Unreachable);
}

RDM_SensorPoll::Exchange RDM_SensorPoll::request(quint16 wirePid, int pdl, quint8 sensorNumber)
{
    RDM_PollExchange::Request asked;
    asked.devUID = m_sensorDevUID;
    asked.wirePid = wirePid;
    // With a pdl of 0 this is an empty request, as DEVICE_INFO needs; with 1 it is the sensor
    // number as a single byte.
    asked.data = QByteArray(pdl, char(sensorNumber));
    asked.interrupted = [this] {
        return m_poller.isPollPaused() || m_poller.isStopping() || m_poller.isInterfaceAbort(m_sensorDevUID, 0)
               || m_poller.isSensorRequestAnnounced();
    };
    // A definition or value of another sensor than the one asked belongs to another
    // exchange: it is never taken for this sensor's.
    if (wirePid != RDM_Pid::DEVICE_INFO) {
        // Asked for sensor 3, a reply starting with 4 is turned away, and so is one without data;
        // the length test comes first because byte 0 exists only then.
        asked.answersAnother = [sensorNumber](const RDM_Packet &reply) {
            return reply.pdl() < 1 || reply.parameterData()[0] != sensorNumber;
        };
    }
    // A refusal is the fixture's answer: asked again it would refuse again, and counted as
    // silence it would pause polling. A reply without data yet is asked again: its data
    // are no reading.
    const Exchange exchange = RDM_PollExchange::run(m_poller, asked);
    if (exchange.outcome == Outcome::Refused)
        LOG_INFO(Q_FUNC_INFO, "PID", SensorDetail::hex(wirePid), "sensor", sensorNumber, "refused, reason",
                 SensorDetail::hex(exchange.reply.nackReason()));
    return exchange;
}

bool RDM_SensorPoll::superseded()
{
    LOG_INFO(Q_FUNC_INFO, "sensor reading of", SensorDetail::hex(m_sensorDevUID),
             "ended: switched off or another fixture chosen");
    tell(SensorReadState::Stopped);
    return false;
}

bool RDM_SensorPoll::read()
{
    const qint64 uid = m_sensorDevUID;
    if (m_sensorData.sensorCount == 0) {
        const Exchange info = request(RDM_Pid::DEVICE_INFO, 0, 0);
        if (info.outcome == Outcome::GaveUp || info.outcome == Outcome::NodeSilent)
            return endUnreached(info.outcome);
        // Tested before the failures are counted, so that choosing another fixture during this
        // request does not pause polling.
        if (m_poller.isSensorRequestAnnounced())
            return superseded();
        // The sensor count is byte 18 of the DEVICE_INFO data, hence at least 19 bytes.
        if (info.outcome == Outcome::Answered && info.reply.pdl() > 18)
            m_sensorData.sensorCount = info.reply.parameterData()[18];
        if (info.failures >= RDM_ParametersPoll::kPausingFailures) {
            m_poller.setPollPaused(true);
            return end(SensorReadState::Stopped);
        }
        // A refusal does not end up here: the state stays as it was, and the next read asks for
        // the count again.
        if (info.outcome == Outcome::Answered && m_sensorData.sensorCount == 0)
            tell(SensorReadState::NoSensors);
    }
    const int count = m_sensorData.sensorCount;
    if (count == 0)
        return true;

    // Shared by the sensors of one read and started anew with the next, hence declared outside the
    // loop.
    RDM_SensorConversion::Numbering numbering;
    RDM_SensorConversion::Limits limits;
    for (int s = 0; s < count; ++s) {
        if (m_poller.isInterfaceAbort(uid, 0) || m_poller.isStopping()) {
            m_poller.setPollPaused(true);
            return end(SensorReadState::Stopped);
        }
        if (m_poller.isSensorRequestAnnounced())
            return superseded();
        // Rows are added before anything can skip the sensor, so row s belongs to sensor s in all
        // seven lists; a sensor that gives nothing keeps blank texts.
        for (QStringList *list : SensorDetail::listsOf(m_sensorData)) {
            while (list->size() <= s)
                list->append(QString());
        }
        // The first read ends with its last sensor: that sensor's record tells it.
        const bool lastOfFirstRead = s == count - 1 && m_sensorData.readState == SensorReadState::Reading;

        if (m_refusedDefinitions.contains(s))
            continue;
        if (!m_definitions.contains(s)) {
            const Exchange definition = request(RDM_Pid::SENSOR_DEFINITION, 1, quint8(s));
            if (definition.outcome == Outcome::GaveUp || definition.outcome == Outcome::NodeSilent)
                return endUnreached(definition.outcome);
            if (definition.failures >= RDM_ParametersPoll::kPausingFailures) {
                m_poller.setPollPaused(true);
                return end(SensorReadState::Stopped);
            }
            if (definition.outcome == Outcome::Refused)
                m_refusedDefinitions.insert(s);
            // Without an answer nothing is remembered, so the next read asks for this definition
            // again.
            if (definition.outcome != Outcome::Answered)
                continue;
            m_definitions.insert(
                s, QByteArray(reinterpret_cast<const char *>(definition.reply.parameterData()), definition.reply.pdl()));
        }
        if (m_poller.isSensorRequestAnnounced())
            return superseded();
        const QByteArray &definitionData = m_definitions[s];
        const auto texts = RDM_SensorConversion::decodeDefinition(
            m_sensorVocabulary, reinterpret_cast<const quint8 *>(definitionData.constData()),
            int(definitionData.size()), numbering, limits);

        const Exchange value = request(RDM_Pid::SENSOR_VALUE, 1, quint8(s));
        if (value.outcome == Outcome::GaveUp || value.outcome == Outcome::NodeSilent)
            return endUnreached(value.outcome);
        if (value.failures >= RDM_ParametersPoll::kPausingFailures)
            m_poller.setPollPaused(true);  // what was read is still published
        if (value.outcome != Outcome::Answered || value.reply.pdl() < 3)
            continue;
        // Byte 0 is the sensor number, bytes 1 and 2 the present value, high byte first and
        // signed: FF 9C is 65436 unsigned and becomes -100.
        const quint8 *valueData = value.reply.parameterData();
        const auto reading = RDM_SensorConversion::reading(
            texts.multiplier, texts.unit, qint16(quint16(valueData[1] << 8 | valueData[2])), limits);

        // A definition too short for a name or the range gives no publishable texts.
        if (!texts.name || !texts.typeText || !texts.minText || !texts.maxText)
            continue;
        const SensorDetail::SensorTexts entry{*texts.name,       reading.valueText, *texts.minText,   *texts.maxText,
                                reading.normalState, *texts.typeText,  reading.percentage};
        const auto lists = SensorDetail::listsOf(m_sensorData);
        bool changed = false;
        for (int i = 0; i < int(entry.size()); ++i) {
            // Writing by index relies on the row added at the top of the loop.
            if (lists[i]->value(s) != entry[i]) {
                (*lists[i])[s] = entry[i];
                changed = true;
            }
        }
        if (!changed)
            continue;
        // Set before the signal, so the last sensor's record already says Read and the tell()
        // after the loop finds nothing new to publish.
        if (lastOfFirstRead)
            m_sensorData.readState = SensorReadState::Read;
        m_sensorData.devUID = uid;
        LOG_INFO(Q_FUNC_INFO, "sensor", s, "of", SensorDetail::hex(uid), entry[0], entry[1], entry[4]);
        emit m_poller.sendUpdatedsensorData(m_sensorData);
    }
    // The last sensor gave nothing to publish: the end of the first read is told alone.
    tell(SensorReadState::Read);
    // True also when single sensors were skipped: reading goes on with the next call.
    return true;
}
