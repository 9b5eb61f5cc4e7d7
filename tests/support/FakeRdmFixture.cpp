/*
 * Plays an RDM fixture in memory: tests script replies per sub-device, PID and request data, and
 * answer() overwrites a request frame with the scripted response or reports a timeout. The
 * scripts, the message queue and the progress of multi-part replies share one lock, so a test may
 * change them while another thread asks. Deferred SETs link two requests: the SET gets an
 * ACK_TIMER, and its real answer comes out later through QUEUED_MESSAGE. Special cases are tried
 * before the general reply table, so their order in answer() decides which script wins.
 */
#include "FakeRdmFixture.h"

#include <QMutexLocker>

#include <algorithm>

#include "rdm/records/RDM_Pid.h"

FakeRdmFixture::FakeRdmFixture(qint64 uid) : m_uid(uid) {}

void FakeRdmFixture::addSubDevice(int sub)
{
    QMutexLocker lock(&m_lock);
    m_subDevices.insert(sub);
}

void FakeRdmFixture::removeSubDevice(int sub)
{
    QMutexLocker lock(&m_lock);
    m_subDevices.remove(sub);
}

void FakeRdmFixture::setAbsentSubDevicesNack(bool nack)
{
    QMutexLocker lock(&m_lock);
    m_absentNack = nack;
}

QString FakeRdmFixture::key(int sub, quint16 wirePid, const QByteArray &requestData)
{
    // Sub-device 2, PID 16 and request bytes 01 0A give "2/16/010a". Without request data the key
    // ends in the slash, and answer() uses that entry as the fallback for requests with no entry
    // of their own.
    return QStringLiteral("%1/%2/%3").arg(sub).arg(wirePid).arg(QString::fromLatin1(requestData.toHex()));
}

void FakeRdmFixture::setReply(int sub, quint16 wirePid, const QByteArray &data, const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.data = data;
    // insert() replaces whatever was scripted under this key, a NACK or a silence included.
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setNack(int sub, quint16 wirePid, quint16 reason, const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.kind = Kind::Nack;
    e.nackReason = reason;
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setSilent(int sub, quint16 wirePid, const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.kind = Kind::Silent;
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setForeignReply(int sub, quint16 wirePid, quint16 replyWirePid, const QByteArray &data,
                                     const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.kind = Kind::Foreign;
    e.replyPid = replyWirePid;
    e.data = data;
    m_entries.insert(key(sub, wirePid, requestData), e);
}

void FakeRdmFixture::setAckTimer(int sub, quint16 wirePid, int times, quint16 tenths, const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    // The count is kept apart from the reply, so a later setReply() leaves it standing. It takes
    // effect only where answer() also finds an entry for the request; otherwise the unknown-PID
    // NACK comes first.
    m_ackTimers.insert(key(sub, wirePid, requestData), qMakePair(times, tenths));
}

void FakeRdmFixture::deferSet(int sub, quint16 wirePid, Deferred outcome, quint16 tenths, int emptyAsksBefore,
                              quint16 nackReason)
{
    QMutexLocker lock(&m_lock);
    // Keyed without request data, so the next SET of this PID takes it whatever value it carries.
    // It serves one SET, and a second call before that replaces the first.
    m_deferrals.insert(key(sub, wirePid, {}), Deferral{outcome, tenths, emptyAsksBefore, nackReason});
}

void FakeRdmFixture::queueMessage(int sub, quint16 wirePid, const QByteArray &data)
{
    QMutexLocker lock(&m_lock);
    Message message;
    message.sub = sub;
    message.wirePid = wirePid;
    message.data = data;
    m_queue.append(message);
}

int FakeRdmFixture::queuedCount() const
{
    QMutexLocker lock(&m_lock);
    return int(m_queue.size());
}

void FakeRdmFixture::setOverflowReply(int sub, quint16 wirePid, const QByteArray &data, int partSize,
                                      const QByteArray &requestData)
{
    QMutexLocker lock(&m_lock);
    Entry e;
    e.data = data;
    e.partSize = partSize;
    m_entries.insert(key(sub, wirePid, requestData), e);
    // Starts the new data at its first part even if an earlier reply under this key was only
    // partly read.
    m_overflowSent.remove(key(sub, wirePid, requestData));
}

void FakeRdmFixture::setReportedStatus(int sub, const QByteArray &messages, int partSize)
{
    QMutexLocker lock(&m_lock);
    ReportedStatus r;
    r.waiting = messages;
    r.partSize = partSize;
    // Replaces the whole record, so what was sent last is forgotten too. partSize has to be above
    // 0, or the waiting bytes never get shorter.
    m_reportedStatus.insert(sub, r);
}

void FakeRdmFixture::setKeepsLastMessage(bool keeps)
{
    QMutexLocker lock(&m_lock);
    m_keepsLastMessage = keeps;
}

// Answers a GET of QUEUED_MESSAGE. Called by answer() with m_lock already held, so it takes no
// lock itself. A reply bears the PID and sub-device of the message it delivers, not those of the
// request.
int FakeRdmFixture::answerQueuedMessage(RDM_Packet &frame)
{
    // Read now, because writeReply() replaces the whole frame.
    const quint16 root = frame.subDevice();
    const auto send = [this, &frame](const Message &message) {
        writeReply(frame, m_uid, quint16(message.sub), message.responseType, message.wirePid, message.data);
        // writeReply() marks each frame as a GET response, but a deferred answer belongs to a SET.
        // The class and the count change after the frame is built, so finalize() must come last.
        frame.setCommandClass(message.commandClass);
        // The message being sent has already left the queue, so this counts those still waiting;
        // the field is one byte, hence the cap at 255.
        frame[RDM_Packet::MessageCount] = quint8(std::min<qsizetype>(m_queue.size(), 255));
        frame.finalize();
        return int(RDM_Packet::ResultSuccess);
    };
    constexpr quint8 kGetLastMessage = 0x01;
    // Asking for the last message repeats it without taking another from the queue or bringing
    // deferred answers nearer. Before any message was taken, the reply is an empty
    // STATUS_MESSAGES.
    if (frame.pdl() >= 1 && frame.parameterData()[0] == kGetLastMessage) {
        if (!m_keepsLastMessage) {
            writeReply(frame, m_uid, root, RDM_Packet::RESPONSE_TYPE_NACK_REASON, RDM_Pid::QUEUED_MESSAGE,
                       be16(RDM_Pid::NR_DATA_OUT_OF_RANGE));
            return RDM_Packet::ResultSuccess;
        }
        if (m_lastTaken)
            return send(*m_lastTaken);
        writeReply(frame, m_uid, root, RDM_Packet::RESPONSE_TYPE_ACK, RDM_Pid::STATUS_MESSAGES, {});
        return RDM_Packet::ResultSuccess;
    }
    // Deferred answers become due one ask at a time.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        // With asksLeft 2, the first two asks leave the answer pending and the third moves it to
        // the queue; with 0 the first ask does. Each such ask counts, even one that delivers
        // another message, and a due answer lines up behind those already queued.
        if (it->asksLeft-- > 0) {
            ++it;
            continue;
        }
        m_queue.append(*it);
        it = m_pending.erase(it);
    }
    if (m_queue.isEmpty()) {
        // Nothing queued: the status messages of the type asked for, here none.
        writeReply(frame, m_uid, root, RDM_Packet::RESPONSE_TYPE_ACK, RDM_Pid::STATUS_MESSAGES, {});
        return RDM_Packet::ResultSuccess;
    }
    // Kept before sending, so that a request for the last message can repeat it.
    m_lastTaken = m_queue.takeFirst();
    return send(*m_lastTaken);
}

// Scripts only the list a controller reads. answer() never consults it, so a PID listed here
// without a reply still gets the unknown-PID NACK, and one with a reply answers even when not
// listed.
void FakeRdmFixture::setSupported(int sub, const QList<quint16> &wirePids)
{
    QByteArray data;
    for (quint16 pid : wirePids)
        data += be16(pid);
    setReply(sub, RDM_Pid::SUPPORTED_PARAMETERS, data);
}

// High byte first, as RDM sends numbers: 5600 is 0x15E0 and becomes 15 E0.
QByteArray FakeRdmFixture::be16(quint16 v)
{
    QByteArray b;
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
    return b;
}

// The cast to quint16 keeps the low half: 1000 becomes 00 00 03 E8.
QByteArray FakeRdmFixture::be32(quint32 v) { return be16(quint16(v >> 16)) + be16(quint16(v)); }

// Builds the DEVICE_INFO data. Order and widths are fixed by RDM, 2+2+2+4+2+2+2+2+1 = 19 bytes, so
// a field left out or resized shifts all that follow.
QByteArray FakeRdmFixture::deviceInfo(quint16 model, quint16 category, quint32 softwareVersion,
                                      quint16 subDeviceCount, quint8 sensorCount)
{
    QByteArray d;
    d.append(char(1));
    d.append(char(0));  // protocol 1.0
    d += be16(model);
    d += be16(category);
    d += be32(softwareVersion);
    d += be16(8);   // footprint
    d += be16(0x0101);  // personality
    d += be16(1);   // start address
    d += be16(subDeviceCount);
    d.append(char(sensorCount));
    return d;  // 19 bytes
}

// Builds a fresh packet and copies it over the request, so nothing of the request survives.
// Callers must read the sub-device, PID and data they need beforehand.
void FakeRdmFixture::writeReply(RDM_Packet &frame, qint64 sourceUid, quint16 subDevice, quint8 responseType,
                                quint16 wirePid, const QByteArray &data)
{
    RDM_Packet reply;
    // A UID has 48 bits with the manufacturer in the upper 16, so the shift by 32 leaves the
    // device part 0.
    reply.setDestination(qint64(RDM_Packet::kSourceManufacturer) << 32);
    for (int i = 0; i < 6; ++i)
        reply[RDM_Packet::SourceUid + i] = uint8_t(quint64(sourceUid) >> (8 * (5 - i)));
    reply[RDM_Packet::PortIdResponseType] = responseType;
    reply.setSubDevice(subDevice);
    reply.setCommandClass(RDM_Packet::GET_COMMAND_RESPONSE);
    reply.setHeldPid(RDM_Pid::held(wirePid));
    reply.setParameterData(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()));
    frame = reply;
}

// Answers one request in place. A NACK is still ResultSuccess, since a response did arrive;
// ResultTimeout stands for no response and leaves the frame as it was. The checks run from the
// most special to the most general: absent sub-device, deferred SET, reported status, message
// queue, then the scripted entries.
int FakeRdmFixture::answer(RDM_Packet &frame)
{
    QMutexLocker lock(&m_lock);
    const quint16 sub = frame.subDevice();
    // The frame holds the PID in another form than the scripts, which are keyed by the wire value.
    const quint16 pid = RDM_Pid::wire(frame.heldPid());
    if (!m_subDevices.contains(sub)) {
        if (!m_absentNack)
            return RDM_Packet::ResultTimeout;
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_NACK_REASON, pid,
                   be16(RDM_Pid::NR_SUB_DEVICE_OUT_OF_RANGE));
        return RDM_Packet::ResultSuccess;
    }
    const QByteArray requestData(reinterpret_cast<const char *>(frame.parameterData()), frame.pdl());
    const quint8 commandClass = frame.commandClass();
    if (commandClass == RDM_Packet::SET_COMMAND) {
        if (const auto deferral = m_deferrals.find(key(sub, pid, {})); deferral != m_deferrals.end()) {
            // Copied out because erase() invalidates the iterator. Erasing makes the deferral
            // single-use: the next SET of this PID goes to the scripted entries.
            const Deferral d = deferral.value();
            m_deferrals.erase(deferral);
            // With Never the controller gets the ACK_TIMER, but no answer ever reaches the queue.
            if (d.outcome != Deferred::Never) {
                Message answer;
                answer.sub = sub;
                answer.wirePid = pid;
                answer.commandClass = RDM_Packet::SET_COMMAND_RESPONSE;
                answer.asksLeft = d.emptyAsksBefore;
                if (d.outcome == Deferred::Nack) {
                    answer.responseType = RDM_Packet::RESPONSE_TYPE_NACK_REASON;
                    answer.data = be16(d.nackReason);
                }
                m_pending.append(answer);
            }
            writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_ACK_TIMER, pid, be16(d.tenths));
            // The answer to a SET must not carry the GET class that writeReply() sets.
            frame.setCommandClass(RDM_Packet::SET_COMMAND_RESPONSE);
            frame.finalize();
            return RDM_Packet::ResultSuccess;
        }
    }
    // Takes precedence over a reply scripted for STATUS_MESSAGES, but only for a request with
    // exactly one byte, the status type.
    if (pid == RDM_Pid::STATUS_MESSAGES && commandClass == RDM_Packet::GET_COMMAND && m_reportedStatus.contains(sub)
        && requestData.size() == 1) {
        ReportedStatus &r = m_reportedStatus[sub];
        constexpr quint8 kGetLastMessage = 0x01;
        // Each ask takes the next part off the waiting bytes. With 27 waiting and partSize 18, the
        // first gets 18 as ACK_OVERFLOW, the second 9 as ACK and the third an empty ACK. A request
        // for the last message skips this and repeats the previous part with its response type.
        if (quint8(requestData[0]) != kGetLastMessage) {
            r.lastSent = r.waiting.left(r.partSize);
            r.waiting.remove(0, r.lastSent.size());
            r.lastType = r.waiting.isEmpty() ? RDM_Packet::RESPONSE_TYPE_ACK : RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW;
        }
        writeReply(frame, m_uid, sub, r.lastType, pid, r.lastSent);
        return RDM_Packet::ResultSuccess;
    }
    // A reply scripted for QUEUED_MESSAGE without request data turns the queue off for this
    // sub-device.
    if (pid == RDM_Pid::QUEUED_MESSAGE && commandClass == RDM_Packet::GET_COMMAND
        && !m_entries.contains(key(sub, pid, {})))
        return answerQueuedMessage(frame);
    // The exact request data is tried first, then the entry without any. GET and SET share these
    // entries, so a SET with a value normally ends at the fallback.
    auto it = m_entries.constFind(key(sub, pid, requestData));
    if (it == m_entries.constEnd())
        it = m_entries.constFind(key(sub, pid, {}));
    if (it == m_entries.constEnd()) {
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_NACK_REASON, pid, be16(RDM_Pid::NR_UNKNOWN_PID));
        return RDM_Packet::ResultSuccess;
    }
    auto timer = m_ackTimers.find(key(sub, pid, requestData));
    if (timer == m_ackTimers.end())
        timer = m_ackTimers.find(key(sub, pid, {}));
    // With times 2, two requests get an ACK_TIMER and the third the entry itself. The used-up
    // count stays at 0, and one stored for the exact data still hides a count stored without data.
    if (timer != m_ackTimers.end() && timer->first > 0) {
        --timer->first;
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_ACK_TIMER, pid, be16(timer->second));
        return RDM_Packet::ResultSuccess;
    }
    switch (it->kind) {
    case Kind::Reply:
        if (it->partSize > 0) {
            // Progress belongs to the entry's key, not the request's, so requests with different
            // data that fall back to one entry advance it together.
            int &sent = m_overflowSent[it.key()];
            const QByteArray part = it->data.mid(sent, it->partSize);
            sent += int(part.size());
            // Ten bytes in parts of 4 go out as 4 and 4 with ACK_OVERFLOW, then 2 with ACK. Going
            // back to 0 lets the next request read the data from the start.
            const bool last = sent >= it->data.size();
            if (last)
                sent = 0;
            writeReply(frame, m_uid, sub, last ? RDM_Packet::RESPONSE_TYPE_ACK : RDM_Packet::RESPONSE_TYPE_ACK_OVERFLOW,
                       pid, part);
            return RDM_Packet::ResultSuccess;
        }
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_ACK, pid, it->data);
        return RDM_Packet::ResultSuccess;
    case Kind::Nack:
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_NACK_REASON, pid, be16(it->nackReason));
        return RDM_Packet::ResultSuccess;
    case Kind::Foreign:
        // An ordinary ACK, but under another PID than the one asked for.
        writeReply(frame, m_uid, sub, RDM_Packet::RESPONSE_TYPE_ACK, it->replyPid, it->data);
        return RDM_Packet::ResultSuccess;
    case Kind::Silent:
        break;
    }
    return RDM_Packet::ResultTimeout;
}

QList<quint16> FakeRdmFixture::everythingPids()
{
    using P = RDM_Pid;
    // The order matters: supportEverything() derives default values from it, so a PID inserted in
    // the middle changes the answers of those after it.
    return {P::DEVICE_MODEL_DESCRIPTION, P::DEVICE_INFO, P::SOFTWARE_VERSION_LABEL, P::IPV4_CURRENT_ADDRESS,
            P::IPV4_STATIC_ADDRESS, P::INTERFACE_APPLY_CONFIGURATION, P::INTERFACE_HARDWARE_ADDRESS_TYPE1,
            P::ENDPOINT_TO_UNIVERSE, P::MANUFACTURER_LABEL, P::DEVICE_LABEL, P::FIXTURE_ID, P::DMX_PERSONALITY,
            P::DMX_PERSONALITY_DESCRIPTION, P::SLOT_DESCRIPTION, P::PAN_INVERT, P::TILT_INVERT, P::PAN_TILT_SWAP,
            P::DMX_START_ADDRESS, P::SHOW_ID, P::SHOW_KEY, P::RF_OUTPUT_POWER, P::ANTENNA_TYPE,
            P::UCM_CONNECTION_STATE, P::MODULE_MANUFACTURER, P::MODULE_MODEL, P::MODULE_FIRMWARE,
            P::STATUS_MESSAGES, P::DEVICE_HOURS, P::DEVICE_HOURS_TOTAL, P::LAMP_STATE, P::LAMP_HOURS,
            P::LAMP_HOURS_TOTAL, P::LAMP_STRIKES, P::DEVICE_POWER_CYCLES, P::POWER_CYCLES_TOTAL, P::SERIAL_NUMBER,
            P::DISPLAY_AUTO_OFF, P::DISPLAY_SHOW_ERRORS, P::DISPLAY_INVERT, P::DISPLAY_LEVEL, P::DISPLAY_CONTRAST,
            P::HIBERNATION, P::POWER_STATE, P::DC_OUTPUT, P::AUTO_EMPTY_WATER, P::OUTDOOR_ACTION, P::FAN_CLEAN,
            P::PERFORM_SELFTEST, P::SELF_TEST_DESCRIPTION, P::FACTORY_DEFAULTS, P::POWER_LIMIT, P::DMX_LOST_MODE,
            P::STAND_ALONE_MODE, P::RESET_VIA_DMX, P::FOLLOW_SPOT_MODE, P::PAN_TILT_SPEED, P::EFFECTS_SPEED,
            P::DIMMER_CURVE, P::CURVE, P::CURVE_DESCRIPTION, P::FOCUS_TRACKING, P::FRAMING_MODE, P::TUNGSTEN_MODE,
            P::HYPER_ZOOM, P::COOLING_MODE, P::BEAM_SHAPER, P::PIXEL_FLIP_MODE, P::STUDIO_MODE,
            P::LAMP_OFF_VIA_DMX, P::LAMP_ON_MODE, P::EXTRA_BLACKOUT, P::EFFECTS_SHORTCUTS, P::VIDEO_TRACKING,
            P::STROBE_BEHAVIOR, P::COLOR_MODE, P::COLOR_OUTPUT_MODE, P::MANUAL_CTC, P::MANUAL_TINT,
            P::COMPACT_MODE_ZINT, P::KEYLIGHT_CALIBRATION, P::GOBO_CT_CORRECTION, P::END_COMPENSATION,
            P::PAN_TILT_RESET, P::PAN_TILT_LIMITS_ENABLED, P::PAN_LIMIT_MIN, P::PAN_LIMIT_MAX, P::TILT_LIMIT_MIN,
            P::TILT_LIMIT_MAX, P::MANUAL_MODE, P::CAPTURE_PRESET, P::PRESET_PLAYBACK, P::PRESET_PLAYBACK_LIMIT,
            P::FIXTURE_LENGTH};
}

// Scripts a sub-device that answers each PID of everythingPids(). The one-byte defaults are set
// first and the calls below overwrite them, so a specific reply placed before the loop would be
// lost. Each call locks on its own, so a request made meanwhile can see a half-filled fixture.
void FakeRdmFixture::supportEverything(int sub, quint16 model)
{
    using P = RDM_Pid;
    addSubDevice(sub);
    const QList<quint16> pids = everythingPids();
    setSupported(sub, pids);
    // One-byte parameters answer their position in the list; the rest below.
    for (int i = 0; i < pids.size(); ++i)
        setReply(sub, pids[i], QByteArray(1, char(i + 1)));
    const auto b = [](std::initializer_list<int> v) {
        QByteArray out;
        for (int x : v)
            out.append(char(x));
        return out;
    };
    setReply(sub, P::DEVICE_MODEL_DESCRIPTION, "Spot 500");
    setReply(sub, P::DEVICE_INFO, deviceInfo(model, 0x0101, 0x01020304, 0, 2));
    setReply(sub, P::SOFTWARE_VERSION_LABEL, "Firmware 2.1");
    setReply(sub, P::IPV4_CURRENT_ADDRESS, b({0, 0, 0, 1, 10, 0, 0, 9, 8}));
    setReply(sub, P::INTERFACE_HARDWARE_ADDRESS_TYPE1, b({0, 0, 0, 1, 2, 0, 0, 0, 0, 9}));
    setReply(sub, P::ENDPOINT_TO_UNIVERSE, b({0, 0, 0, 7}));
    setReply(sub, P::MANUFACTURER_LABEL, "Tovrek");
    setReply(sub, P::DEVICE_LABEL, "Stage left");
    setReply(sub, P::FIXTURE_ID, be16(17));
    setReply(sub, P::DMX_PERSONALITY, b({2, 2}));
    // The last argument is the request data that picks the reply. Another index falls back to the
    // default byte: personality 3 would get the single byte 13, this PID's place in the list.
    setReply(sub, P::DMX_PERSONALITY_DESCRIPTION, b({1, 0, 1}) + "Basic", b({1}));
    setReply(sub, P::DMX_PERSONALITY_DESCRIPTION, b({2, 0, 2}) + "Extended", b({2}));
    setReply(sub, P::SLOT_DESCRIPTION, b({0, 0}) + "Dimmer", b({0, 0}));
    setReply(sub, P::SLOT_DESCRIPTION, b({0, 1}) + "Pan", b({0, 1}));
    setReply(sub, P::DMX_START_ADDRESS, be16(101));
    setReply(sub, P::SHOW_ID, be16(3));
    setReply(sub, P::SHOW_KEY, be16(4));
    setReply(sub, P::ANTENNA_TYPE, b({0}));
    setReply(sub, P::MODULE_MANUFACTURER, "Radio Co");
    setReply(sub, P::MODULE_MODEL, "R1");
    setReply(sub, P::MODULE_FIRMWARE, "77");
    setReply(sub, P::STATUS_MESSAGES, QByteArray());
    setReply(sub, P::DEVICE_HOURS, be32(1000));
    setReply(sub, P::DEVICE_HOURS_TOTAL, be32(2000));
    setReply(sub, P::LAMP_HOURS, be32(300));
    setReply(sub, P::LAMP_HOURS_TOTAL, be32(400));
    setReply(sub, P::LAMP_STRIKES, be32(50));
    setReply(sub, P::DEVICE_POWER_CYCLES, be32(60));
    setReply(sub, P::POWER_CYCLES_TOTAL, be32(70));
    setReply(sub, P::SERIAL_NUMBER, "SN-0042");
    setReply(sub, P::DISPLAY_LEVEL, b({255}));
    setReply(sub, P::DISPLAY_CONTRAST, b({28}));
    // The reply repeats the output asked for and adds its value: asking for 3 gives 3, 13.
    for (int k = 1; k <= 4; ++k)
        setReply(sub, P::DC_OUTPUT, b({k, 10 + k}), b({k}));
    setReply(sub, P::SELF_TEST_DESCRIPTION, b({0}) + "Lamp", b({0}));
    setReply(sub, P::SELF_TEST_DESCRIPTION, b({1}) + "Pan motor", b({1}));
    // Ends the list for a controller that counts upwards; without this NACK, test 2 would get the
    // one-byte default.
    setNack(sub, P::SELF_TEST_DESCRIPTION, P::NR_DATA_OUT_OF_RANGE, b({2}));
    setReply(sub, P::FACTORY_DEFAULTS, b({1}));
    setReply(sub, P::CURVE, b({1, 2}));
    setReply(sub, P::CURVE_DESCRIPTION, b({1}) + "Linear", b({1}));
    setReply(sub, P::CURVE_DESCRIPTION, b({2}) + "Square", b({2}));
    setReply(sub, P::MANUAL_CTC, be16(5600));
    // The limits lie evenly around 0x7FFF (32767): pan from 32667 to 32867, tilt from 32717 to
    // 32817.
    setReply(sub, P::PAN_LIMIT_MIN, be16(0x7FFF - 100));
    setReply(sub, P::PAN_LIMIT_MAX, be16(0x7FFF + 100));
    setReply(sub, P::TILT_LIMIT_MIN, be16(0x7FFF - 50));
    setReply(sub, P::TILT_LIMIT_MAX, be16(0x7FFF + 50));
    // Two numbers in one reply: 00 05 00 14.
    setReply(sub, P::PRESET_PLAYBACK_LIMIT, be16(5) + be16(20));
}
