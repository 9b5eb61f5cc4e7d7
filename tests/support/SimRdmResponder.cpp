/*
 * Turns one request frame from the wire into the answer a simulated fixture would send, or into
 * silence. respond() parses and counts the request, lets matching faults step in, then hands it to
 * discovery() or dispatch() and frames the Reply that comes back. dispatch() looks the PID up in a
 * table of handlers, which receive the responder as an argument and read or change its
 * sub-devices. Mute state, queued messages, unfinished long answers and fault counters live in the
 * responder between requests, so the same frame sent twice can get different answers. The faults
 * applied after the handler run in a fixed order, since later ones work on the bytes left by
 * earlier ones.
 */
#include "SimRdmResponder.h"

using namespace SimRdm;

namespace SimRdmResponderDetail {
// The cut comes after the conversion, so the limit of 32 counts bytes as sent, which is the
// longest text an RDM label may carry.
QByteArray text(const QString &value)
{
    return value.toLatin1().left(32);
}

// The cast keeps the two's complement bits, so -40 goes out as FF D8.
QByteArray s16(int16_t value)
{
    return be16(uint16_t(value));
}

// Needs offset + 1 inside the data, so callers check the size first. The uint8_t casts matter
// where char is signed: 01 C8 must read as 456, and without the cast the sign bits of C8 would
// overwrite the high byte.
uint16_t readBe16(const QByteArray &data, int offset)
{
    return uint16_t(uint8_t(data[offset]) << 8 | uint8_t(data[offset + 1]));
}

// The largest part of an overflowing answer that holds whole items (a list of PIDs is
// split between two PIDs, a list of status messages between two messages).
int partSize(uint16_t pid)
{
    // With kMaxPdl at 231, a PID list gets 230 bytes (115 PIDs of 2 bytes) and a status list 225
    // bytes (25 messages of 9 bytes). Other PIDs have an item size of 1 and use the full 231.
    const int item = pid == SUPPORTED_PARAMETERS ? 2 : pid == STATUS_MESSAGES ? 9 : 1;
    return kMaxPdl - kMaxPdl % item;
}

// Reads six bytes, most significant first, so the results compare as numbers in the range test of
// discovery(). The caller makes sure that offset + 5 is inside the data.
qint64 readUid(const QByteArray &data, int offset)
{
    qint64 uid = 0;
    for (int i = 0; i < 6; ++i)
        uid = (uid << 8) | uint8_t(data[offset + i]);
    return uid;
}
} // namespace SimRdmResponderDetail

using namespace SimRdmResponderDetail;

SimRdmResponder::SimRdmResponder(qint64 uid, int subDevices) : m_uid(uid)
{
    setSubDeviceCount(subDevices);
    installStandardParameters();
}

// The extra entry is the root at index 0, so a count of 2 gives entries 0, 1 and 2. Existing
// entries keep their data when the list grows; new ones start with the defaults of SimSubDevice.
// Resizing can move the entries, so don't hold a reference from device() across this call.
void SimRdmResponder::setSubDeviceCount(int count)
{
    m_devices.resize(count + 1);
}

SimSubDevice &SimRdmResponder::device(uint16_t subDevice)
{
    return m_devices[hasSubDevice(subDevice) ? subDevice : 0];
}

// Replaces both handlers of a PID that is already in the table. Leaving get or set empty makes
// dispatch() refuse that command class with NR_UNSUPPORTED_COMMAND_CLASS.
void SimRdmResponder::setHandlers(uint16_t pid, PidHandlers handlers)
{
    m_handlers.insert(pid, std::move(handlers));
}

// Later requests for the PID get NR_UNKNOWN_PID. It also drops out of supportedParameters(),
// unless that list was set explicitly.
void SimRdmResponder::removePid(uint16_t pid)
{
    m_handlers.remove(pid);
}

// The initial value goes into the sub-devices that exist now. Ones added later hold no entry and
// read as empty bytes until a SET, so set the sub-device count first.
void SimRdmResponder::addStoredPid(uint16_t pid, const QByteArray &initial, bool settable)
{
    for (SimSubDevice &d : m_devices)
        d.values.insert(pid, initial);
    PidHandlers h;
    // The lambda captures the PID by value and takes the responder as a parameter, so it holds no
    // pointer to a particular fixture.
    h.get = [pid](SimRdmResponder &r, const Request &q) { return Reply::ack(r.device(q.subDevice).values.value(pid)); };
    if (settable)
        h.set = [pid](SimRdmResponder &r, const Request &q) {
            r.device(q.subDevice).values.insert(pid, q.data);
            return Reply::ack();
        };
    setHandlers(pid, h);
}

// An explicit list is returned as it is, in its own order, and has no effect on what dispatch()
// accepts. That lets a fixture list a PID it then refuses, or answer one it does not list.
QList<uint16_t> SimRdmResponder::supportedParameters() const
{
    if (m_supported)
        return *m_supported;
    QList<uint16_t> pids = m_handlers.keys();
    pids.removeAll(SUPPORTED_PARAMETERS);
    // QHash returns its keys in no fixed order; sorting makes the answer repeatable.
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Fills the table for a new fixture. The discovery PIDs are absent because discovery() handles
// them without the table, which also keeps them out of supportedParameters().
void SimRdmResponder::installStandardParameters()
{
    auto getOnly = [](Handler get) { return PidHandlers{std::move(get), nullptr}; };

    setHandlers(SUPPORTED_PARAMETERS, getOnly([](SimRdmResponder &r, const Request &) {
        QByteArray out;
        for (uint16_t pid : r.supportedParameters())
            out += be16(pid);
        return Reply::ack(out);
    }));
    setHandlers(DEVICE_INFO, getOnly([](SimRdmResponder &r, const Request &q) {
        const SimSubDevice &d = r.device(q.subDevice);
        // Clamps the 1-based personality into the list before indexing: with two personalities, 0
        // gives index 0 and 3 gives index 1. An empty list also gives index 0, so the next line
        // has to test for that before it reads an entry. The personality byte itself is sent
        // unclamped.
        const int index = qBound(1, int(d.personality), qMax(1, int(d.personalities.size()))) - 1;
        const uint16_t footprint = d.personalities.isEmpty() ? 0 : d.personalities[index].footprint;
        QByteArray out = be16(0x0100) + be16(d.deviceModel) + be16(d.productCategory) + be32(d.softwareVersion)
                         + be16(footprint);
        out.append(char(d.personality));
        out.append(char(d.personalities.size()));
        out += be16(d.dmxAddress);
        // Only the root reports how many sub-devices there are; a sub-device reports 0.
        out += be16(uint16_t(q.subDevice == 0 ? r.subDeviceCount() : 0));
        out.append(char(d.sensors.size()));
        return Reply::ack(out);
    }));
    setHandlers(DEVICE_MODEL_DESCRIPTION, getOnly([](SimRdmResponder &r, const Request &q) {
        return Reply::ack(text(r.device(q.subDevice).modelDescription));
    }));
    setHandlers(MANUFACTURER_LABEL, getOnly([](SimRdmResponder &r, const Request &q) {
        return Reply::ack(text(r.device(q.subDevice).manufacturerLabel));
    }));
    setHandlers(SOFTWARE_VERSION_LABEL, getOnly([](SimRdmResponder &r, const Request &q) {
        return Reply::ack(text(r.device(q.subDevice).softwareLabel));
    }));
    setHandlers(DEVICE_LABEL, PidHandlers{[](SimRdmResponder &r, const Request &q) {
                                               return Reply::ack(text(r.device(q.subDevice).label));
                                           },
                                           [](SimRdmResponder &r, const Request &q) {
                                               // Too long a label is refused here and not
                                               // shortened, so the stored label stays unchanged.
                                               // Empty data is accepted and clears the label.
                                               if (q.data.size() > 32)
                                                   return Reply::nack(NR_FORMAT_ERROR);
                                               r.device(q.subDevice).label = QString::fromLatin1(q.data);
                                               return Reply::ack();
                                           }});
    setHandlers(DMX_START_ADDRESS, PidHandlers{[](SimRdmResponder &r, const Request &q) {
                                                   return Reply::ack(be16(r.device(q.subDevice).dmxAddress));
                                               },
                                               [](SimRdmResponder &r, const Request &q) {
                                                   if (q.data.size() != 2)
                                                       return Reply::nack(NR_FORMAT_ERROR);
                                                   // The size test above has to come first, as
                                                   // readBe16() does no bounds check of its own.
                                                   const uint16_t address = readBe16(q.data, 0);
                                                   if (address < 1 || address > 512)
                                                       return Reply::nack(NR_DATA_OUT_OF_RANGE);
                                                   r.device(q.subDevice).dmxAddress = address;
                                                   return Reply::ack();
                                               }});
    setHandlers(DMX_PERSONALITY, PidHandlers{[](SimRdmResponder &r, const Request &q) {
                                                 const SimSubDevice &d = r.device(q.subDevice);
                                                 QByteArray out;
                                                 out.append(char(d.personality));
                                                 out.append(char(d.personalities.size()));
                                                 return Reply::ack(out);
                                             },
                                             [](SimRdmResponder &r, const Request &q) {
                                                 if (q.data.size() != 1)
                                                     return Reply::nack(NR_FORMAT_ERROR);
                                                 SimSubDevice &d = r.device(q.subDevice);
                                                 // Read as unsigned, so FF becomes 255 and fails the
                                                 // range test instead of turning negative where char
                                                 // is signed.
                                                 const int wanted = uint8_t(q.data[0]);
                                                 if (wanted < 1 || wanted > d.personalities.size())
                                                     return Reply::nack(NR_DATA_OUT_OF_RANGE);
                                                 d.personality = uint8_t(wanted);
                                                 return Reply::ack();
                                             }});
    setHandlers(DMX_PERSONALITY_DESCRIPTION, getOnly([](SimRdmResponder &r, const Request &q) {
        const SimSubDevice &d = r.device(q.subDevice);
        if (q.data.size() != 1)
            return Reply::nack(NR_FORMAT_ERROR);
        const int wanted = uint8_t(q.data[0]);
        // Personalities count from 1, so 0 is refused and wanted - 1 below is a valid index.
        if (wanted < 1 || wanted > d.personalities.size())
            return Reply::nack(NR_DATA_OUT_OF_RANGE);
        QByteArray out;
        out.append(char(wanted));
        out += be16(d.personalities[wanted - 1].footprint);
        out += text(d.personalities[wanted - 1].description);
        return Reply::ack(out);
    }));
    setHandlers(SENSOR_DEFINITION, getOnly([](SimRdmResponder &r, const Request &q) {
        const SimSubDevice &d = r.device(q.subDevice);
        if (q.data.size() != 1)
            return Reply::nack(NR_FORMAT_ERROR);
        const int n = uint8_t(q.data[0]);
        // Sensors count from 0, unlike personalities: with two sensors, 0 and 1 are valid and 2 is
        // refused. A device without sensors refuses every number.
        if (n >= d.sensors.size())
            return Reply::nack(NR_DATA_OUT_OF_RANGE);
        const SimSensor &s = d.sensors[n];
        QByteArray out;
        out.append(char(n));
        out.append(char(s.type));
        out.append(char(s.unit));
        out.append(char(s.prefix));
        out += s16(s.rangeMin) + s16(s.rangeMax) + s16(s.normalMin) + s16(s.normalMax);
        out.append(char(s.recordSupported ? 0x03 : 0x00));
        out += text(s.description);
        return Reply::ack(out);
    }));
    setHandlers(SENSOR_VALUE, PidHandlers{[](SimRdmResponder &r, const Request &q) {
                                              const SimSubDevice &d = r.device(q.subDevice);
                                              if (q.data.size() != 1)
                                                  return Reply::nack(NR_FORMAT_ERROR);
                                              const int n = uint8_t(q.data[0]);
                                              if (n >= d.sensors.size())
                                                  return Reply::nack(NR_DATA_OUT_OF_RANGE);
                                              const SimSensor &s = d.sensors[n];
                                              QByteArray out;
                                              out.append(char(n));
                                              out += s16(s.value) + s16(s.lowest) + s16(s.highest) + s16(s.recorded);
                                              return Reply::ack(out);
                                          },
                                          [](SimRdmResponder &r, const Request &q) {
                                              // Resets the recorded values of one sensor, or of all (0xFF).
                                              SimSubDevice &d = r.device(q.subDevice);
                                              if (q.data.size() != 1)
                                                  return Reply::nack(NR_FORMAT_ERROR);
                                              const int n = uint8_t(q.data[0]);
                                              // 0xFF has to be let through before the range test,
                                              // since it stands for all sensors. On a device
                                              // without sensors it is acknowledged and the loop
                                              // below changes nothing.
                                              if (n != 0xFF && n >= d.sensors.size())
                                                  return Reply::nack(NR_DATA_OUT_OF_RANGE);
                                              for (int i = 0; i < d.sensors.size(); ++i)
                                                  if (n == 0xFF || i == n)
                                                      d.sensors[i].lowest = d.sensors[i].highest =
                                                          d.sensors[i].recorded = d.sensors[i].value;
                                              return Reply::ack();
                                          }});
    setHandlers(IDENTIFY_DEVICE, PidHandlers{[](SimRdmResponder &r, const Request &q) {
                                                 return Reply::ack(QByteArray(1, char(r.device(q.subDevice).identify)));
                                             },
                                             [](SimRdmResponder &r, const Request &q) {
                                                 if (q.data.size() != 1 || uint8_t(q.data[0]) > 1)
                                                     return Reply::nack(NR_FORMAT_ERROR);
                                                 r.device(q.subDevice).identify = q.data[0] != 0;
                                                 return Reply::ack();
                                             }});
    // Hands out the oldest queued message and removes it. The pid, subDevice and commandClass set
    // in the Reply make respond() label the frame as the answer to the earlier request and not as
    // one to QUEUED_MESSAGE.
    setHandlers(QUEUED_MESSAGE, getOnly([](SimRdmResponder &r, const Request &q) {
        Reply reply;
        reply.pid = STATUS_MESSAGES; // nothing queued: an empty status-message answer
        // The last answer again, for a controller that lost it; nothing is taken from the queue.
        if (q.data.size() == 1 && uint8_t(q.data[0]) == STATUS_GET_LAST_MESSAGE)
            return r.m_lastQueuedReply.value_or(reply);
        if (!r.m_queue.isEmpty()) {
            const SimQueuedMessage m = r.m_queue.takeFirst();
            reply.pid = m.pid;
            reply.subDevice = m.subDevice;
            reply.commandClass = m.commandClass;
            reply.data = m.data;
            reply.responseType = m.responseType;
        }
        // Stored for an empty answer as well, so a repeat request after the queue ran dry returns
        // that empty answer and not an older message.
        r.m_lastQueuedReply = reply;
        return reply;
    }));
    setHandlers(STATUS_MESSAGES, getOnly([](SimRdmResponder &, const Request &) { return Reply::ack(); }));
}

// Returns the first match in the order the faults were added. The pointer lets callers raise hits
// in place and holds until m_faults changes. A fault with pid 0 has a single counter for all PIDs:
// with param 2, one DEVICE_INFO and one DISC_MUTE request use it up.
SimFault *SimRdmResponder::activeFault(SimFault::Kind kind, uint16_t pid)
{
    for (SimFault &f : m_faults)
        if (f.kind == kind && (f.pid == 0 || f.pid == pid))
            return &f;
    return nullptr;
}

// Answers the three discovery PIDs from the UID and the mute flag. A controller finds fixtures by
// asking for a range of UIDs, muting the one it found and asking again, so a muted fixture has to
// stay silent to DISC_UNIQUE_BRANCH.
SimRdmResponder::Reply SimRdmResponder::discovery(const Request &q, bool muteAllowed)
{
    switch (q.pid) {
    case DISC_UNIQUE_BRANCH: {
        // The data is the lower and the upper UID, six bytes each. Both bounds belong to the
        // range, so a range whose two ends equal this UID still gets an answer.
        if (q.data.size() != 12 || m_muted)
            return Reply::noReply();
        const qint64 lower = readUid(q.data, 0);
        const qint64 upper = readUid(q.data, 6);
        if ((m_uid < lower || m_uid > upper) && !activeFault(SimFault::BranchAnyRange, q.pid))
            return Reply::noReply();
        Reply raw;
        raw.responseType = 0xFF; // marks the raw encoded answer
        raw.data = encodeDiscoveryResponse(m_uid, m_discoveryPreamble);
        return raw;
    }
    case DISC_MUTE:
        // With muting not allowed the request is still acknowledged, so the controller believes
        // the fixture is muted while it goes on answering branches.
        if (muteAllowed)
            m_muted = true;
        return Reply::ack(be16(0));
    case DISC_UN_MUTE:
        m_muted = false;
        return Reply::ack(be16(0));
    default:
        return Reply::nack(NR_UNKNOWN_PID);
    }
}

// Runs a request through the handler table. The order matters: the sub-device is checked before a
// handler can use it, a waiting remainder goes before a fresh answer, and a deferred answer is
// queued before the length is looked at.
SimRdmResponder::Reply SimRdmResponder::dispatch(const Request &q)
{
    if (q.subDevice != 0 && q.subDevice != 0xFFFF && !hasSubDevice(q.subDevice))
        return Reply::nack(NR_SUB_DEVICE_OUT_OF_RANGE);
    // The rest of an answer that did not fit one frame comes first.
    if (q.commandClass == GET_COMMAND && m_overflow.contains(q.pid)) {
        // The remainder is kept by PID and sent without calling the handler again. An ordinary
        // answer of 500 bytes goes out as 231 and 231 with ACK_OVERFLOW, then 38 with ACK. A
        // remainder that exactly fills a part is the last one.
        QByteArray rest = m_overflow.take(q.pid);
        const int part = partSize(q.pid);
        Reply reply = Reply::ack(rest.left(part));
        if (rest.size() > part) {
            reply.responseType = ACK_OVERFLOW;
            m_overflow.insert(q.pid, rest.mid(part));
        }
        return reply;
    }
    const auto it = m_handlers.constFind(q.pid);
    if (it == m_handlers.constEnd())
        return Reply::nack(NR_UNKNOWN_PID);
    // The handler is copied, so it stays alive even if it replaces or removes its own table entry
    // while running. A command class other than GET or SET ends up with an empty handler.
    const Handler handler = q.commandClass == GET_COMMAND ? it->get : q.commandClass == SET_COMMAND ? it->set : nullptr;
    if (!handler)
        return Reply::nack(NR_UNSUPPORTED_COMMAND_CLASS);
    Reply reply = handler(*this, q);
    // The handler has already run, so a deferred SET takes effect now and only its answer waits.
    // take() makes the timer work once; a timer for SET only is left in place by a GET.
    if (m_ackTimer.contains(q.pid) && (!m_ackTimerSetOnly.contains(q.pid) || q.commandClass == SET_COMMAND)) {
        const uint16_t tenths = m_ackTimer.take(q.pid);
        m_ackTimerSetOnly.remove(q.pid);
        // The queued entry keeps the response type, so a NACK from the handler is still a NACK
        // when fetched. The command class plus 1 is the matching response class, such as 0x30 to
        // 0x31 for a SET.
        if (!reply.none)
            m_queue.append(SimQueuedMessage{reply.pid.value_or(q.pid), q.subDevice, uint8_t(q.commandClass + 1),
                                            reply.data, reply.responseType});
        return Reply{false, ACK_TIMER, be16(tenths), {}, {}, {}};
    }
    if (reply.responseType == ACK && reply.data.size() > kMaxPdl) {
        // A list of 120 PIDs is 240 bytes: 230 go out now and the last 10 wait for the next GET of
        // this PID.
        const int part = partSize(q.pid);
        m_overflow.insert(q.pid, reply.data.mid(part));
        reply.data = reply.data.left(part);
        reply.responseType = ACK_OVERFLOW;
    }
    return reply;
}

// Takes the raw frame through parsing, faults, the handler and framing. Whether a fault returns
// before or after the handler decides if the fixture's state changes.
std::optional<SimRdmResponder::Output> SimRdmResponder::respond(const QByteArray &wire)
{
    const std::optional<Request> parsed = Request::parse(wire);
    if (!parsed || !addresses(parsed->destination, m_uid))
        return std::nullopt;
    const Request &q = *parsed;
    // Counted before any fault is looked at, so tests also see the requests the fixture ignored.
    m_requestCounts[q.pid] += 1;
    // The PID sits above the 8 bits of the command class, so a GET of DEVICE_INFO counts under
    // 0x6020. requestCount() builds the same key.
    m_classCounts[uint32_t(q.pid) << 8 | q.commandClass] += 1;
    if (m_recording)
        m_requests.append(q);

    if (activeFault(SimFault::Silent, q.pid))
        return std::nullopt;
    // With param 2 the first two matching requests raise hits to 1 and 2 and get no answer; the
    // third goes through. Returning here leaves the fixture's state untouched.
    if (SimFault *f = activeFault(SimFault::FailFirstN, q.pid); f && f->hits < f->param) {
        ++f->hits;
        return std::nullopt;
    }

    Reply reply;
    const SimFault *nack = activeFault(SimFault::Nack, q.pid);
    // A Nack fault for all PIDs leaves discovery working, so the fixture can still be found. One
    // that names the discovery PID refuses it, and the mute flag then stays as it was.
    if (q.commandClass == DISCOVERY_COMMAND && !(nack && nack->pid == q.pid))
        reply = discovery(q, !activeFault(SimFault::BranchNoMute, q.pid));
    else if (SimFault *f = activeFault(SimFault::Nack, q.pid))
        reply = Reply::nack(uint16_t(f->param));
    else if (SimFault *busy = activeFault(SimFault::BusyForever, q.pid)) {
        // The handler is not called and nothing is queued, so a later QUEUED_MESSAGE finds no
        // answer to this request.
        ++busy->hits;
        reply = Reply{false, ACK_TIMER, be16(uint16_t(busy->param)), {}, {}, {}};
    } else
        reply = dispatch(q);

    // Broadcasts are acted on but never answered (DISC_UNIQUE_BRANCH is meant for all).
    if (reply.none || (q.pid != DISC_UNIQUE_BRANCH && isBroadcast(q.destination)))
        return std::nullopt;
    // Tested after the handler ran, so a SET has taken effect although no answer arrives.
    // Broadcasts returned above and do not use up a hit.
    if (SimFault *f = activeFault(SimFault::LoseAnswerFirstN, q.pid); f && f->hits < f->param) {
        ++f->hits;
        return std::nullopt;
    }

    Output out;
    if (q.commandClass == DISCOVERY_COMMAND && q.pid == DISC_UNIQUE_BRANCH) {
        out.wire = reply.data;
    } else {
        uint16_t pid = reply.pid.value_or(q.pid);
        // Without a param the next PID is used: DEVICE_INFO 0x0060 is answered as 0x0061.
        if (SimFault *f = activeFault(SimFault::WrongPid, q.pid))
            pid = f->param ? uint16_t(f->param) : uint16_t(q.pid + 1);
        uint16_t subDevice = reply.subDevice.value_or(q.subDevice);
        if (SimFault *f = activeFault(SimFault::WrongSubDevice, q.pid))
            subDevice = uint16_t(f->param);
        uint8_t commandClass = reply.commandClass.value_or(uint8_t(q.commandClass + 1));
        if (SimFault *f = activeFault(SimFault::WrongCommandClass, q.pid))
            commandClass = uint8_t(f->param);
        // The message count is taken after the handler ran: a message just fetched is no longer in
        // it, while an answer just deferred is. It has one byte on the wire, so 300 waiting
        // messages are reported as 255.
        out.wire = frame(q.source, m_uid, q.transaction, reply.responseType, uint8_t(qMin(255, int(m_queue.size()))),
                         subDevice, commandClass, pid, reply.data);
    }
    // A frame without data has 24 bytes of header and 2 of checksum, so 26 is the shortest. The
    // raw discovery answer is 24 bytes with a preamble of 7 and is left alone.
    if (SimFault *f = activeFault(SimFault::HeaderByte, q.pid); f && out.wire.size() >= 26) {
        out.wire[f->param >> 8] = char(f->param & 0xFF);
        // Byte 23 holds the data length, so this is where the checksum starts. A DEVICE_INFO
        // answer carries 19 bytes, which puts it at 43 in a frame of 45.
        const int end = 24 + uint8_t(out.wire[23]);
        uint16_t sum = 0;
        for (int i = 0; i < end; ++i)
            sum = uint16_t(sum + uint8_t(out.wire[i]));
        out.wire.replace(end, 2, be16(sum));
    }
    // Has to follow the header change, which would otherwise write a matching checksum over the
    // spoiled one. The uint8_t arithmetic lets FF wrap to 00.
    if (activeFault(SimFault::BadChecksum, q.pid) && !out.wire.isEmpty())
        out.wire[out.wire.size() - 1] = char(uint8_t(out.wire[out.wire.size() - 1]) + 1);
    // Cuts the finished bytes, checksum included. Without a param, 45 bytes become 22.
    if (SimFault *f = activeFault(SimFault::ShortReply, q.pid))
        out.wire.truncate(f->param > 0 ? f->param : int(out.wire.size() / 2));
    // The delay is only reported to the caller; nothing waits here.
    if (SimFault *f = activeFault(SimFault::SlowReply, q.pid))
        out.delayMs = f->param;
    return out;
}
