/*
 * Plays the USB cable in memory: transfers change the simulated state, return a result code and
 * leave a time-stamped record. An RDM request enters through controlTransfer(), goes to
 * vendorOut(), which asks the bus and parks the answer in m_pending under the request value, and a
 * later read fetches it through vendorIn(). Firmware data take the other path, through bulkWrite()
 * to the attached bootloader or into m_bulk. One non-recursive mutex, m_lock, guards the state;
 * latency, wire time, stalls and hooks run outside it, so bulkWrite() checks the cable again
 * afterwards. The setters arm faults that later transfers use up.
 */
#include "SimulatedCable.h"

#include <QScopeGuard>
#include <QThread>

#include <cstring>
#include <utility>

#include "SimRdmBus.h"
#include "SimRdmFrame.h"

namespace SimulatedCableDetail {
const QByteArray kBusy("\xFF\xFF\xFF\x10", 4);
const QByteArray kTimeout("\xFF\xFF\xFF\x20", 4);
// Values of request 0x1C. The last three also key m_pending, so an answer is read back under the
// value its request was sent with.
constexpr uint16_t kValueRdmOff = 0;
constexpr uint16_t kValueRdmOn = 1;
constexpr uint16_t kValueBroadcast = 3;
constexpr uint16_t kValueWithReply = 5;
constexpr uint16_t kValueDiscovery = 9;
// Needs at + 3 inside the array. The uint8_t casts keep a byte such as 0x90 from being
// sign-extended and spilling ones into the higher bytes.
inline uint32_t SimRdmDetail_be32(const QByteArray &d, int at)
{
    return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 | uint32_t(uint8_t(d[at + 2])) << 8
           | uint8_t(d[at + 3]);
}
// A copy with a buffer of its own, made under the cable's lock: a shared copy would be
// detached by the reader's first non-const access, outside the lock, while the thread
// using the cable appends to the original.
template <typename T>
QList<T> ownCopy(const QList<T> &list)
{
    // The iterator range forces new storage; a plain copy would only share the list's buffer.
    return QList<T>(list.cbegin(), list.cend());
}
} // namespace SimulatedCableDetail

using namespace SimulatedCableDetail;

SimulatedCable::SimulatedCable(SimRdmBus *bus) : m_bus(bus)
{
    m_clock.start();
}

// Needs m_lock held. It overwrites any time in r, so callers pass 0 there; a control transfer is
// thus stamped when it ends, after its latency.
void SimulatedCable::record(Record r)
{
    r.atNs = m_clock.nsecsElapsed();
    r.lastAtNs = r.atNs;
    m_records.append(std::move(r));
}

// Unlike record(), keeps the caller's time, which is the one the bootloader was given. Only the
// very last record can absorb a repeat: 150 equal packets in a row give one record with count 150,
// but a control transfer between them starts a new one.
void SimulatedCable::recordBulk(Record r)
{
    if (!m_records.isEmpty()) {
        Record &last = m_records.last();
        if (last.kind == BulkOut && last.value == r.value && last.result == r.result && last.data == r.data) {
            ++last.count;
            last.lastAtNs = r.atNs;
            return;
        }
    }
    r.lastAtNs = r.atNs;
    m_records.append(std::move(r));
}

// Needs m_lock held. m_open stays true, so the user still sees an open handle, now a dead one;
// without an open handle there is nothing to go stale. Unread answers and both output modes are
// lost with the cable.
void SimulatedCable::unplugLocked()
{
    m_present = false;
    m_stale = m_open;
    m_pending.clear();
    m_rdm = m_dmx = false;
}

bool SimulatedCable::isPresent()
{
    std::lock_guard lock(m_lock);
    return m_present && !m_dfu;
}

int SimulatedCable::open(bool *noDevice)
{
    std::lock_guard lock(m_lock);
    if (noDevice)
        *noDevice = false;
    int rc = Ok;
    // An absent cable does not use up a refused open. noDevice is set for absence alone, which
    // lets the caller tell it from access denied.
    if (!m_present || m_dfu) {
        rc = ErrorNotFound;
        if (noDevice)
            *noDevice = true;
    } else if (m_failOpens > 0) {
        --m_failOpens;
        rc = ErrorAccess;
    }
    // A refused open also ends an earlier open state, and the stale mark goes either way: it
    // describes the previous handle.
    m_open = rc == Ok;
    m_stale = false;
    record({Open, 0, 0, 0, 0, 0, {}, rc});
    return rc;
}

bool SimulatedCable::isOpen() const
{
    std::lock_guard lock(m_lock);
    return m_open;
}

bool SimulatedCable::isOpenHandleStale() const
{
    std::lock_guard lock(m_lock);
    return m_open && m_stale;
}

void SimulatedCable::close()
{
    std::unique_lock lock(m_lock);
    // The wait lets go of m_lock, which the returning transfers need to lower m_inFlight. Only
    // bulk OUT transfers are counted there.
    if (m_closeWaits)
        m_transferEnded.wait(lock, [this] { return m_inFlight == 0; });
    if (m_open)
        record({Close, 0, 0, 0, 0, 0, {}, 0});
    m_open = false;
    m_stale = false;
}

// received must not be null, and descriptor needs room for kDeviceDescriptorSize bytes. On an
// error the buffer is left untouched and received is 0.
int SimulatedCable::readDeviceDescriptor(uint8_t *descriptor, int *received)
{
    std::lock_guard lock(m_lock);
    *received = 0;
    int rc = Ok;
    if (!m_open || m_stale || !m_present)
        rc = ErrorNoDevice;
    else if (m_descriptorFails)
        rc = ErrorPipe;
    if (rc == Ok) {
        // USB sends two-byte fields low byte first: vendor 0x05FC goes out as FC 05.
        const uint8_t d[kDeviceDescriptorSize] = {18, 1, 0x00, 0x02, 0xFF, 0, 0, 64,
                                                  uint8_t(m_vendor), uint8_t(m_vendor >> 8),
                                                  uint8_t(m_product), uint8_t(m_product >> 8),
                                                  uint8_t(m_bcdDevice), uint8_t(m_bcdDevice >> 8), 1, 2, 3, 1};
        std::memcpy(descriptor, d, sizeof d);
        *received = kDeviceDescriptorSize;
    }
    record({Descriptor, 0, 0x80, 6, 0x0100, 0, {}, rc});
    return rc;
}

// Runs under m_lock, called by controlTransfer(). data begin at the sub-start code, so the start
// code 0xCC is put back in front wherever a whole frame is needed. The answer is not returned here
// but left in m_pending for vendorIn().
int SimulatedCable::vendorOut(uint16_t value, const QByteArray &data)
{
    if (value == kValueRdmOn || value == kValueRdmOff) {
        m_rdm = value == kValueRdmOn;
        return Ok;
    }
    // Unknown values leave before any unread answer is dropped.
    if (value != kValueWithReply && value != kValueBroadcast && value != kValueDiscovery)
        return ErrorPipe; // the cable stalls requests it does not know
    // An unread broadcast status does not count as an overrun. The check must come before the two
    // erases, which would hide it.
    if (m_pending.count(kValueWithReply) || m_pending.count(kValueDiscovery))
        ++m_overUnread;
    m_pending.erase(kValueWithReply);
    m_pending.erase(kValueDiscovery);

    // The data stage is the frame from the sub-start code; its second byte is the
    // message length, so a well-formed stage is exactly message length + 1 bytes.
    const bool wellFormed = data.size() >= 2 && data.size() == uint8_t(data[1]) + 1;
    // Remembered so that a scripted reply can later be given the number of the request it answers.
    if (wellFormed && value == kValueWithReply && data.size() > 14)
        m_lastTransaction = uint8_t(data[14]);
    // Bytes 20 and 21 hold the PID. The size of at least 28 covers the four index bytes read at 24
    // to 27.
    const bool dataBlock = value == kValueBroadcast && wellFormed && data.size() >= 28 && uint8_t(data[20]) == 0xA2
                           && uint8_t(data[21]) == 0x03;
    const qint64 blockIndex = dataBlock ? qint64(SimRdmDetail_be32(data, 24)) : -1;
    // The index is unsigned and widened to 64 bits, so even FF FF FF FF becomes 4294967295 and
    // never equals the -1 that stands for no block to lose.
    const bool lost = dataBlock && blockIndex == m_loseDataBlock;
    if (lost)
        m_loseDataBlock = -1;
    // match is asked last, so it sees well-formed requests with reply and nothing else.
    const bool pullHere = m_pullMatch && value == kValueWithReply && wellFormed
                          && m_pullMatch(QByteArray(1, char(0xCC)) + data);
    if (pullHere) {
        // Cleared before the cable goes, so the pull fires once even if the same request is sent
        // again after replugging.
        m_pullMatch = nullptr;
        m_pulled = true;
        if (m_pullPoint == PullPoint::BeforeLine) {
            unplugLocked();
            return ErrorNoDevice;
        }
    }
    SimRdmBus::Answer answer;
    // The bus is asked only in RDM mode and for a well-formed frame that was not lost; otherwise
    // answer stays as constructed.
    if (m_rdm && wellFormed && m_bus && !lost)
        answer = m_bus->handle(QByteArray(1, char(0xCC)) + data);
    // Must follow the bus call, so that the fixture has acted. The caller sees success here and
    // meets "no device" at its next transfer.
    if (pullHere) {
        unplugLocked();
        return Ok;  // the request left; the answer goes with the cable
    }
    // A lost block leaves m_lastDataBlock at the one before, which is how the sender can notice
    // the gap. The busy polls start afresh for a lost block too.
    if (dataBlock) {
        if (!lost)
            m_lastDataBlock = blockIndex;
        m_statusBusyLeft = m_statusBusyPolls;
    }
    // With the window at 3 ms, an answer after 3 ms is in time and one after 4 ms is late. The
    // wait is the window, not the full delay, and it holds m_lock, so other callers wait as well.
    const bool late = answer.delayMs > m_responseWindowMs;
    if (late)
        QThread::msleep(ulong(m_responseWindowMs));

    if (value == kValueBroadcast) {
        if (m_rdm && wellFormed)
            ++m_packetsSent;
        // The status is, in order of preference, a real answer without its start code, the index
        // of the last data block carried, or the count of broadcasts sent. Once a data block has
        // been carried, the count is no longer stored here.
        if (!answer.silent() && !late)
            m_pending[value] = answer.wire.mid(1);
        else if (m_lastDataBlock >= 0)
            m_pending[value] = SimRdm::be32(uint32_t(m_lastDataBlock));
        else
            m_pending[value] = SimRdm::be32(m_packetsSent);
    } else if (value == kValueDiscovery) {
        // Kept whole: a discovery response has no start code to strip.
        m_pending[value] = answer.silent() || late ? kTimeout : answer.wire;
    } else if (!m_lateAnswer.isEmpty()) {
        // The kept answer displaces this request's own, which is dropped. If A is late, A reads a
        // time-out, B reads A's answer, and C gets its own again.
        m_pending[value] = m_lateAnswer;
        m_lateAnswer.clear();
    } else {
        m_pending[value] = answer.silent() || late ? kTimeout : answer.wire.mid(1);
        if (late && !answer.silent() && m_lateAnswersKept)
            m_lateAnswer = answer.wire.mid(1);
    }
    return Ok;
}

// Arming again replaces an earlier match and resets pulled(). An empty match disarms.
void SimulatedCable::pullAt(std::function<bool(const QByteArray &frame)> match, PullPoint point)
{
    std::lock_guard lock(m_lock);
    m_pullMatch = std::move(match);
    m_pullPoint = point;
    m_pulled = false;
}

bool SimulatedCable::pulled() const
{
    std::lock_guard lock(m_lock);
    return m_pulled;
}

// busyPolls takes effect with the next data block, since the running count is set when a block
// arrives.
void SimulatedCable::setDataBlockStatus(int busyPolls, int lose, int aheadOnce)
{
    std::lock_guard lock(m_lock);
    m_statusBusyPolls = busyPolls;
    m_loseDataBlock = lose;
    m_statusAhead = aheadOnce;
}

// Runs under m_lock. The order of the branches is the priority: scripted data win over busy
// answers, and these over what is pending. A scripted read therefore uses up no busy count, but it
// does discard the pending answer for its value.
QByteArray SimulatedCable::vendorIn(uint16_t value)
{
    QByteArray out;
    bool padded = true;
    if (!m_scripted.empty()) {
        out = m_scripted.front();
        // Both queues must be popped together, or a later reply would take the padding choice of
        // another one.
        m_scripted.pop_front();
        padded = !m_scriptedShort.front();
        m_scriptedShort.pop_front();
        m_pending.erase(value);
        // From the sub-start code: the message length at 1, the transaction number at 14,
        // the checksum at message length - 1 and message length.
        const int length = out.size() >= 2 ? uint8_t(out[1]) : 0;
        if (m_lastTransaction >= 0 && length >= 24 && out.size() > length && uint8_t(out[0]) == 0x01) {
            // Changing one byte moves the additive checksum by the same amount. With last request
            // 7 and a scripted 2, delta is 5 and a sum of 0x0420 becomes 0x0425. A negative delta
            // works too, as the sum wraps at 16 bits.
            const int delta = m_lastTransaction - uint8_t(out[14]);
            out[14] = char(m_lastTransaction);
            const uint16_t sum = uint16_t((uint8_t(out[length - 1]) << 8 | uint8_t(out[length])) + delta);
            out[length - 1] = char(sum >> 8);
            out[length] = char(sum & 0xFF);
        }
    } else if (m_busy > 0 && value != kValueBroadcast) {
        // Broadcast status reads skip this count; they have their own in m_statusBusyLeft.
        --m_busy;
        out = kBusy; // the answer stays pending
    } else if (value == kValueBroadcast && m_statusBusyLeft > 0) {
        --m_statusBusyLeft;
        out = kBusy;
    } else if (value == kValueBroadcast && m_statusAhead > 0 && m_lastDataBlock >= 0) {
        // With block 7 last on the line and aheadOnce 2, the status says 9, once. Before the first
        // data block the setting waits.
        out = SimRdm::be32(uint32_t(m_lastDataBlock + m_statusAhead));
        m_statusAhead = 0;
        m_pending.erase(value);
    } else if (value == kValueBroadcast) {
        const auto it = m_pending.find(value);
        // A status read with nothing pending still gets the packet count, whereas the other values
        // get the time-out code.
        out = it != m_pending.end() ? it->second : SimRdm::be32(m_packetsSent);
        m_pending.erase(value);
    } else {
        const auto it = m_pending.find(value);
        out = it != m_pending.end() ? it->second : kTimeout;
        m_pending.erase(value);
    }
    // Longer data are cut at 255 bytes first, so the padding size below cannot be negative.
    out = out.left(kInSize);
    if (padded)
        out.append(QByteArray(kInSize - out.size(), 0));
    return out;
}

// Sleeps the latency without the lock, then settles the transfer in one locked step. The order of
// the branches decides which fault is met first and which counter pays for it. transferred may be
// null.
int SimulatedCable::controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                    uint8_t *data, uint16_t length, uint32_t *transferred)
{
    if (transferred)
        *transferred = 0;
    int latency = 0;
    {
        std::lock_guard lock(m_lock);
        latency = m_latencyUs;
    }
    if (latency > 0)
        QThread::usleep(ulong(latency));

    // Declared before the lock: it runs after the lock has been let go.
    std::function<void()> breakHook;
    const auto runBreakHook = qScopeGuard([&breakHook] {
        if (breakHook)
            breakHook();
    });
    std::lock_guard lock(m_lock);
    Record r{Control, 0, requestType, request, value, index, {}, Ok};
    const bool in = requestType & 0x80;
    if (!in && data && length)
        r.data = QByteArray(reinterpret_cast<const char *>(data), length);

    // Checked first, so transfers on a dead handle use up none of the armed failures.
    if (!m_open || m_stale || !m_present || m_dfu) {
        r.result = ErrorNoDevice;
    } else if (request == 0x23 && requestType == 0x40) {
        // Breaks are settled before the general failures, so failTransfers() does not touch them.
        // A negative count is never lowered and lasts until it is set to 0.
        if (m_failBreaks != 0) {
            if (m_failBreaks > 0)
                --m_failBreaks;
            r.result = ErrorPipe;
        } else {
            ++m_breaks;
            m_breakIndexes.append(index);
            // Only breaks that succeed count down. The hook is moved out, so it runs once, and
            // waits in breakHook until the lock is gone.
            if (m_breakHookCountdown > 0 && --m_breakHookCountdown == 0)
                breakHook = std::exchange(m_breakHook, nullptr);
            if (m_bootloader)
                m_bootloader->breakWithData(index, r.data, m_clock.nsecsElapsed());
        }
    } else if (m_failTransfers != 0) {
        if (m_failTransfers > 0)
            --m_failTransfers;
        r.result = ErrorIo;
    } else if (in && m_failReads > 0) {
        --m_failReads;
        r.result = ErrorIo;
    } else if (requestType == 0x40 && request == 0x17 && length == 0) {
        if (value == 0 && index == 0x2000)
            m_dmx = true;
        m_controlWords.append({value, index});
        if (m_bootloader)
            m_bootloader->controlWord(value, index, m_clock.nsecsElapsed());
    } else if (requestType == 0x40 && request == 0x20 && value == 0 && index == 0) {
        if (r.data.size() != 9) {
            r.result = ErrorPipe;
        } else {
            const auto *b = reinterpret_cast<const uint8_t *>(r.data.constData());
            SimBootloader::LineSettings settings;
            // The bytes 00 03 D0 90 give 0x0003D090, which is 250000 baud.
            settings.baud = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3];
            settings.dataBits = b[6];
            settings.raw = r.data;
            m_lineSettings.append(settings);
            // From here on bulk transfers count towards a fault that was armed with
            // afterLineSettings.
            m_faultWaitsForLine = false;
            if (m_bootloader)
                m_bootloader->lineSettings(settings, m_clock.nsecsElapsed());
        }
    } else if (requestType == 0x40 && request == 0x1C) {
        r.result = vendorOut(value, r.data);
    } else if (requestType == 0xC0 && request == 0x1C) {
        if (value != kValueWithReply && value != kValueBroadcast && value != kValueDiscovery) {
            r.result = ErrorPipe;
        } else {
            const QByteArray answer = vendorIn(value);
            // A shorter buffer gets the front of the answer; the rest is gone, because vendorIn()
            // has already taken it from m_pending.
            const int n = qMin(int(length), int(answer.size()));
            if (data)
                std::memcpy(data, answer.constData(), size_t(n));
            if (transferred)
                *transferred = uint32_t(n);
            r.data = answer.left(n);
        }
    } else {
        r.result = ErrorPipe;
    }
    // Reads have set their own count above; a successful OUT transfer reports its full length.
    if (r.result == Ok && !in && transferred)
        *transferred = length;
    record(r);
    return r.result;
}

// Works in three steps: claim a due fault under the lock, wait or run the hook without it, then
// lock again and settle the result from the state as it is by then.
int SimulatedCable::bulkWrite(uint8_t pipe, const uint8_t *data, uint32_t length, uint32_t *transferred)
{
    if (transferred)
        *transferred = 0;
    bool faulted = false;
    BulkFault fault = BulkFault::Fail;
    int delayMs = 0;
    std::function<void()> hook;
    std::chrono::nanoseconds wire{0};
    {
        std::lock_guard lock(m_lock);
        ++m_bulkTransfers;
        // With k = 3, two transfers pass and the third brings the count to 0 and meets the fault.
        // The 0 also disarms it. While the fault waits for line settings, the count stands still.
        if (m_faultCountdown > 0 && !m_faultWaitsForLine && --m_faultCountdown == 0) {
            faulted = true;
            fault = m_fault;
            delayMs = m_faultDelayMs;
            hook = std::move(m_faultHook);
            m_faultHook = nullptr;
        }
        wire = m_wirePerByte * qint64(length);
        ++m_inFlight;
    }
    // Must be declared before the final lock: locals are destroyed in reverse order, so that lock
    // is released before this guard takes m_lock. The other way round the thread would block
    // itself.
    const auto cameBack = qScopeGuard([this] {
        std::lock_guard lock(m_lock);
        --m_inFlight;
        m_transferEnded.notify_all();
    });
    // Waits and hooks run without the lock, as a real transfer would let others in.
    if (faulted && fault == BulkFault::Hook && hook)
        hook();
    if (faulted && fault == BulkFault::Stall) {
        std::unique_lock lock(m_lock);
        m_stalled = true;
        // Reset at the start of each stall, so a releaseStall() made earlier has no effect on this
        // one.
        m_stallReleased = false;
        m_transferEnded.wait_for(lock, std::chrono::milliseconds(delayMs), [this] { return m_stallReleased; });
        m_stalled = false;
    }
    if (faulted && fault == BulkFault::Timeout && delayMs > 0)
        QThread::msleep(ulong(delayMs));
    // Transfers that take nothing spend no wire time. Short and Hook do, for the full length.
    const bool refused = faulted
                         && (fault == BulkFault::Fail || fault == BulkFault::Timeout || fault == BulkFault::Unplug
                             || fault == BulkFault::Stall);
    // At 44000 ns per byte, 512 bytes take 22528 µs. Results below a microsecond are raised to 1.
    if (wire.count() > 0 && !refused)
        QThread::usleep(ulong(std::max<qint64>(1, std::chrono::duration_cast<std::chrono::microseconds>(wire).count())));

    std::lock_guard lock(m_lock);
    Record r{BulkOut, m_clock.nsecsElapsed(), 0, 0, pipe, 0,
             QByteArray(reinterpret_cast<const char *>(data), int(length)), Ok};
    // Done before the checks, so this very transfer already ends with "no device".
    if (faulted && fault == BulkFault::Unplug)
        unplugLocked();
    if (!m_open || m_stale || !m_present || m_dfu)
        r.result = ErrorNoDevice;
    else if (pipe != 2 && pipe != 4)
        r.result = ErrorNotFound;
    else if (faulted && fault == BulkFault::Fail)
        r.result = ErrorIo;
    else if (faulted && (fault == BulkFault::Timeout || fault == BulkFault::Stall))
        r.result = ErrorTimeout;
    else if (m_failTransfers != 0) {
        if (m_failTransfers > 0)
            --m_failTransfers;
        r.result = ErrorIo;
    }
    if (r.result == Ok) {
        // A short transfer still returns Ok: of 512 bytes 256 are taken, and transferred alone
        // tells the caller. The record keeps all the bytes offered.
        const uint32_t taken = faulted && fault == BulkFault::Short ? length / 2 : length;
        const QByteArray wireData = r.data.left(int(taken));
        // A bootloader hears both pipes; without one, only pipe 2 is kept for bulkData().
        if (m_bootloader)
            m_bootloader->bulkOut(pipe, wireData, r.atNs);
        else if (pipe == 2)
            m_bulk += wireData;
        if (transferred)
            *transferred = taken;
    }
    const int result = r.result;
    recordBulk(std::move(r));
    return result;
}

// Returns at once, without waiting for a time-out, and never writes to the buffer.
int SimulatedCable::bulkRead(uint8_t pipe, uint8_t *, uint32_t, uint32_t *transferred)
{
    std::lock_guard lock(m_lock);
    if (transferred)
        *transferred = 0;
    // The cable has no IN pipe with data for the host.
    const int rc = (!m_open || m_stale || !m_present || m_dfu) ? ErrorNoDevice : ErrorTimeout;
    record({BulkIn, 0, 0, 0, pipe, 0, {}, rc});
    return rc;
}

int SimulatedCable::setAlternateSetting(int setting)
{
    std::lock_guard lock(m_lock);
    int rc = Ok;
    if (!m_open || m_stale || !m_present || m_dfu)
        rc = ErrorNoDevice;
    else if (setting < 0 || setting > 3)
        rc = ErrorNotFound;
    else
        m_alternate = setting;
    record({AlternateSetting, 0, 0, 0, uint16_t(setting), 0, {}, rc});
    return rc;
}

// The bus is not owned and is called under m_lock: it must outlive its use here and must not call
// back into the cable.
void SimulatedCable::setBus(SimRdmBus *bus)
{
    std::lock_guard lock(m_lock);
    m_bus = bus;
}

// Plugging in again does not clear m_stale; only open() or close() does.
void SimulatedCable::setPresent(bool present)
{
    std::lock_guard lock(m_lock);
    m_present = present;
    if (!present)
        unplugLocked();
}

void SimulatedCable::setDfuMode(bool dfu)
{
    std::lock_guard lock(m_lock);
    // Only entering the mode kills the handle. Leaving it does not revive one, so the user has to
    // open again.
    if (dfu && !m_dfu)
        m_stale = m_open;
    m_dfu = dfu;
}

bool SimulatedCable::isDfuMode() const
{
    std::lock_guard lock(m_lock);
    return m_dfu;
}

// The returned function holds a bare this pointer and must not be called after the cable is
// destroyed.
std::function<bool()> SimulatedCable::dfuProbe()
{
    return [this] {
        std::lock_guard lock(m_lock);
        return m_present && m_dfu;
    };
}

void SimulatedCable::setIds(uint16_t vendor, uint16_t product, uint16_t bcdDevice)
{
    std::lock_guard lock(m_lock);
    m_vendor = vendor;
    m_product = product;
    m_bcdDevice = bcdDevice;
}

void SimulatedCable::setDescriptorFails(bool fails)
{
    std::lock_guard lock(m_lock);
    m_descriptorFails = fails;
}

void SimulatedCable::failTransfers(int count)
{
    std::lock_guard lock(m_lock);
    m_failTransfers = count;
}

void SimulatedCable::failReads(int count)
{
    std::lock_guard lock(m_lock);
    m_failReads = count;
}

void SimulatedCable::failBreaks(int count)
{
    std::lock_guard lock(m_lock);
    m_failBreaks = count;
}

void SimulatedCable::setCloseWaitsForTransfers(bool waits)
{
    std::lock_guard lock(m_lock);
    m_closeWaits = waits;
}

bool SimulatedCable::stalled() const
{
    std::lock_guard lock(m_lock);
    return m_stalled;
}

// notify_all is needed because close() can wait on the same condition; each waiter checks its own
// predicate.
void SimulatedCable::releaseStall()
{
    std::lock_guard lock(m_lock);
    m_stallReleased = true;
    m_transferEnded.notify_all();
}

// Replaces an earlier hook. A k of 0 or less leaves the hook unarmed.
void SimulatedCable::hookAtBreak(int k, std::function<void()> hook)
{
    std::lock_guard lock(m_lock);
    m_breakHookCountdown = qMax(0, k);
    m_breakHook = std::move(hook);
}

void SimulatedCable::failOpens(int count)
{
    std::lock_guard lock(m_lock);
    m_failOpens = count;
}

void SimulatedCable::queueBusy(int count)
{
    std::lock_guard lock(m_lock);
    m_busy = count;
}

// Both queues grow together, here and in scriptShortReply(), so that their fronts belong to the
// same reply.
void SimulatedCable::scriptReply(const QByteArray &inData)
{
    std::lock_guard lock(m_lock);
    m_scripted.push_back(inData);
    m_scriptedShort.push_back(false);
}

void SimulatedCable::scriptShortReply(const QByteArray &inData)
{
    std::lock_guard lock(m_lock);
    m_scripted.push_back(inData);
    m_scriptedShort.push_back(true);
}

void SimulatedCable::setLateAnswersKept(bool kept)
{
    std::lock_guard lock(m_lock);
    m_lateAnswersKept = kept;
    // Otherwise an answer kept earlier would still turn up at the next request.
    if (!kept)
        m_lateAnswer.clear();
}

void SimulatedCable::setResponseWindowMs(int ms)
{
    std::lock_guard lock(m_lock);
    m_responseWindowMs = ms;
}

void SimulatedCable::setTransferLatencyUs(int us)
{
    std::lock_guard lock(m_lock);
    m_latencyUs = us;
}

// The bootloader is called with m_lock held, so it must not call the cable. Detach it before it is
// destroyed.
void SimulatedCable::attachBootloader(SimBootloader *bootloader)
{
    std::lock_guard lock(m_lock);
    m_bootloader = bootloader;
}

// Holds one fault at a time: a new call replaces the armed one, and a k of 0 or less disarms it.
void SimulatedCable::faultAtBulk(int k, BulkFault fault, int delayMs, std::function<void()> hook,
                                 bool afterLineSettings)
{
    std::lock_guard lock(m_lock);
    m_faultWaitsForLine = afterLineSettings;
    m_faultCountdown = qMax(0, k);
    m_fault = fault;
    m_faultDelayMs = delayMs;
    m_faultHook = std::move(hook);
}

void SimulatedCable::setBulkWireTime(std::chrono::nanoseconds perByte)
{
    std::lock_guard lock(m_lock);
    m_wirePerByte = perByte;
}

QList<QPair<uint16_t, uint16_t>> SimulatedCable::controlWords() const
{
    std::lock_guard lock(m_lock);
    return ownCopy(m_controlWords);
}

QList<SimBootloader::LineSettings> SimulatedCable::lineSettings() const
{
    std::lock_guard lock(m_lock);
    return ownCopy(m_lineSettings);
}

QList<uint16_t> SimulatedCable::breakIndexes() const
{
    std::lock_guard lock(m_lock);
    return ownCopy(m_breakIndexes);
}

int SimulatedCable::bulkTransfers() const
{
    std::lock_guard lock(m_lock);
    return m_bulkTransfers;
}

QList<SimulatedCable::Record> SimulatedCable::records() const
{
    std::lock_guard lock(m_lock);
    return ownCopy(m_records);
}

// Clears the records alone; the counters and the lists of control words, line settings and breaks
// go on.
void SimulatedCable::clearRecords()
{
    std::lock_guard lock(m_lock);
    m_records.clear();
}

int SimulatedCable::requestsOverUnreadReply() const
{
    std::lock_guard lock(m_lock);
    return m_overUnread;
}

int SimulatedCable::breakCount() const
{
    std::lock_guard lock(m_lock);
    return m_breaks;
}

bool SimulatedCable::rdmMode() const
{
    std::lock_guard lock(m_lock);
    return m_rdm;
}

bool SimulatedCable::dmxStarted() const
{
    std::lock_guard lock(m_lock);
    return m_dmx;
}

int SimulatedCable::alternateSetting() const
{
    std::lock_guard lock(m_lock);
    return m_alternate;
}

uint32_t SimulatedCable::packetsSent() const
{
    std::lock_guard lock(m_lock);
    return m_packetsSent;
}

// Copies the bytes rather than sharing them, for the reason given at ownCopy().
QByteArray SimulatedCable::bulkData() const
{
    std::lock_guard lock(m_lock);
    return QByteArray(m_bulk.constData(), m_bulk.size());
}
