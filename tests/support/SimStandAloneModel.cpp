/*
 * Installs GET and SET handlers for six parameters on a simulated responder and keeps what they
 * store in one shared, mutex-guarded state. A handler takes the lock, logs the command, checks its
 * data and only then reads or changes the state, so refused commands are in the log too. Tests
 * work on the same state through the model's methods: they prepare modes, presets and failing
 * reads, and look at the result as copies. The manual output has either a fixed length or the
 * footprint of the current mode, refitted by fitToMode when a request for it arrives.
 */
#include "SimStandAloneModel.h"

namespace {
constexpr uint16_t kCapturePreset = 0x1030;
constexpr uint16_t kPresetPlayback = 0x1031;
constexpr uint16_t kStandAloneMode = 0x8101;
constexpr uint16_t kPresetPlaybackLimit = 0x810B;
constexpr uint16_t kDmxLostMode = 0x810C;
constexpr uint16_t kManualMode = 0x8220;
constexpr uint16_t kDataOutOfRange = 0x0006;
constexpr uint16_t kFormatError = 0x0001;

using SimRdm::be16;
// Reads two bytes, high byte first: 01 02 gives 0x0102, or 258. It does not check the length, so
// callers make sure that at + 1 lies inside the data. The casts to uint8_t keep a byte of 0x80 or
// more from being sign-extended into the high half.
uint16_t be16At(const QByteArray &b, int at)
{
    return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1]));
}
} // namespace

SimStandAloneModel::SimStandAloneModel(SimRdmResponder &fixture, int maxPresets, int channels)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->state.maxPresets = maxPresets;
    m_shared->state.output = QByteArray(channels, '\0');
    using Reply = SimRdmResponder::Reply;
    using Request = SimRdm::Request;
    // The handlers capture this shared pointer and not the model, so the state stays alive as long
    // as either of them does.
    std::shared_ptr<Shared> s = m_shared;
    // Expects the lock to be held already. The handlers call it before their checks, which is why
    // a command answered with a NACK is logged as well.
    auto logged = [s](const Request &q) {
        s->state.log.append(Command{q.commandClass, q.pid, q.subDevice, q.data});
    };

    fixture.setHandlers(kCapturePreset, {[s, logged](SimRdmResponder &, const Request &q) {
                                             std::lock_guard lock(s->lock);
                                             logged(q);
                                             if (q.data.size() != 2)
                                                 return Reply::nack(kFormatError);
                                             const int scene = be16At(q.data, 0);
                                             // Looked up before the stored presets, so a scene
                                             // marked by failPresetRead fails even though its data
                                             // is there.
                                             if (s->state.unreadable.contains(scene))
                                                 return s->state.unreadable.value(scene)
                                                            ? Reply::noReply()
                                                            : Reply::nack(kDataOutOfRange);
                                             if (!s->state.presets.contains(scene))
                                                 return Reply::nack(kDataOutOfRange);
                                             return Reply::ack(s->state.presets.value(scene));
                                         },
                                         [s, logged](SimRdmResponder &, const Request &q) {
                                             std::lock_guard lock(s->lock);
                                             logged(q);
                                             // The scene number is in the first two bytes, but
                                             // anything shorter than the 8-byte header is refused.
                                             // Channel values may be absent: exactly 8 bytes is
                                             // accepted.
                                             if (q.data.size() < 8)
                                                 return Reply::nack(kFormatError);
                                             const int scene = be16At(q.data, 0);
                                             // Scenes count from 1. With maxPresets 20, both 0 and
                                             // 21 are out of range.
                                             if (scene < 1 || scene > s->state.maxPresets)
                                                 return Reply::nack(kDataOutOfRange);
                                             // The whole block is kept, header included, so that a
                                             // GET returns exactly what was set. Capturing the
                                             // same scene again replaces it.
                                             s->state.presets.insert(scene, q.data);
                                             return Reply::ack();
                                         }});
    fixture.setHandlers(kPresetPlaybackLimit,
                        {[s, logged](SimRdmResponder &, const Request &q) {
                             std::lock_guard lock(s->lock);
                             logged(q);
                             // The available count comes first and the largest count second; a SET
                             // carries only the first of them.
                             return Reply::ack(be16(s->state.available) + be16(uint16_t(s->state.maxPresets)));
                         },
                         [s, logged](SimRdmResponder &, const Request &q) {
                             std::lock_guard lock(s->lock);
                             logged(q);
                             if (q.data.size() != 2)
                                 return Reply::nack(kFormatError);
                             const uint16_t count = be16At(q.data, 0);
                             // Zero is accepted, and so is a count equal to the maximum. The count
                             // is not compared with the number of presets actually stored.
                             if (count > s->state.maxPresets)
                                 return Reply::nack(kDataOutOfRange);
                             s->state.available = count;
                             return Reply::ack();
                         }});
    fixture.setHandlers(kManualMode, {[s, logged](SimRdmResponder &r, const Request &q) {
                                          std::lock_guard lock(s->lock);
                                          logged(q);
                                          // The mode can have changed since the last request, so
                                          // the output is fitted before it is read.
                                          fitToMode(*s, r, q.subDevice);
                                          return Reply::ack(QByteArray(1, char(s->state.manual ? 1 : 0))
                                                            + s->state.output);
                                      },
                                      [s, logged](SimRdmResponder &r, const Request &q) {
                                          std::lock_guard lock(s->lock);
                                          logged(q);
                                          fitToMode(*s, r, q.subDevice);
                                          if (q.data.isEmpty())
                                              return Reply::nack(kFormatError);
                                          // The first byte is the flag, and any nonzero value
                                          // turns manual mode on. Turning it off leaves the
                                          // channel values in place.
                                          s->state.manual = q.data[0] != 0;
                                          const QByteArray values = q.data.mid(1);
                                          // Overwrites from the first channel without changing the
                                          // output's length. With 6 channels, 2 values change the
                                          // first two and leave four as they were, while 8 values
                                          // lose their last two. A request with the flag alone
                                          // changes no channel.
                                          s->state.output.replace(0, qMin(values.size(), s->state.output.size()),
                                                                  values.left(s->state.output.size()));
                                          return Reply::ack();
                                      }});
    fixture.setHandlers(kPresetPlayback, {[s, logged](SimRdmResponder &, const Request &q) {
                                              std::lock_guard lock(s->lock);
                                              logged(q);
                                              // A GET gives at most three bytes, even after a SET
                                              // of nine; the full data remains visible through
                                              // state(). Before the first SET the answer is empty.
                                              return Reply::ack(s->state.playback.left(3));
                                          },
                                          [s, logged](SimRdmResponder &, const Request &q) {
                                              std::lock_guard lock(s->lock);
                                              logged(q);
                                              if (q.data.size() != 3 && q.data.size() != 9)
                                                  return Reply::nack(kFormatError);
                                              s->state.playback = q.data;
                                              return Reply::ack();
                                          }});
    // The mode the request's sub-device holds: its own when it has one, else the root's.
    using SubModes = QMap<uint16_t, uint8_t> State::*;
    // Builds the GET and SET pair for a one-byte parameter. The member pointers choose which root
    // value and which sub-device map the pair works on, so both modes share this code.
    auto byteParameter = [s, logged](uint8_t State::*member, SubModes subMember, uint8_t highest) {
        // Returns a reference into the shared state, so the SET handler can assign through it; use
        // it only under the lock. A sub-device without an entry resolves to the root's value, so a
        // SET sent to it changes the root. A SET to the root leaves sub-devices with entries
        // untouched.
        auto held = [s, member, subMember](uint16_t subDevice) -> uint8_t & {
            QMap<uint16_t, uint8_t> &own = s->state.*subMember;
            return subDevice != 0 && own.contains(subDevice) ? own[subDevice] : s->state.*member;
        };
        return SimRdmResponder::PidHandlers{[s, logged, held](SimRdmResponder &, const Request &q) {
                                                std::lock_guard lock(s->lock);
                                                logged(q);
                                                return Reply::ack(QByteArray(1, char(held(q.subDevice))));
                                            },
                                            [s, logged, held, highest](SimRdmResponder &, const Request &q) {
                                                std::lock_guard lock(s->lock);
                                                logged(q);
                                                if (q.data.size() != 1)
                                                    return Reply::nack(kFormatError);
                                                // Compared as unsigned: as a signed char, 0xFF would
                                                // be -1 and slip under the limit.
                                                if (uint8_t(q.data[0]) > highest)
                                                    return Reply::nack(kDataOutOfRange);
                                                held(q.subDevice) = uint8_t(q.data[0]);
                                                return Reply::ack();
                                            }};
    };
    // The last argument is the highest value accepted: 0 to 3 here, 0 to 2 for the stand-alone
    // mode below.
    fixture.setHandlers(kDmxLostMode, byteParameter(&State::dmxLostMode, &State::subDmxLostMode, 3));
    fixture.setHandlers(kStandAloneMode, byteParameter(&State::standAloneMode, &State::subStandAloneMode, 2));
}

// Delegates with zero channels and then sizes the output from the root's mode. The handlers are
// already installed at that point, so the flag is set and the output fitted under the lock.
SimStandAloneModel::SimStandAloneModel(SimRdmResponder &fixture, int maxPresets)
    : SimStandAloneModel(fixture, maxPresets, 0)
{
    std::lock_guard lock(m_shared->lock);
    m_shared->followsMode = true;
    fitToMode(*m_shared, fixture, 0);
}

// The caller must hold the lock, which is not recursive. There is one output for the whole
// fixture, so a request to a sub-device with another footprint resizes that same output. Shrinking
// drops the tail: going from 6 channels to 4 and back to 6 leaves the last two at 0.
void SimStandAloneModel::fitToMode(Shared &shared, SimRdmResponder &fixture, uint16_t subDevice)
{
    if (!shared.followsMode)
        return;
    // A number the fixture has no sub-device for, such as a broadcast, is measured by the root's
    // mode.
    const SimSubDevice &device = fixture.device(fixture.hasSubDevice(subDevice) ? subDevice : 0);
    // Personalities are numbered from 1 and the list from 0. A number outside the list leaves the
    // output as it is.
    const int mode = device.personality - 1;
    if (mode < 0 || mode >= device.personalities.size())
        return;
    shared.state.output.resize(device.personalities.at(mode).footprint, '\0');
}

// Empty while manual mode is off. The output is not refitted here, so after a change of mode it
// keeps its old length until the next manual-output request.
QByteArray SimStandAloneModel::shownOutput() const
{
    std::lock_guard lock(m_shared->lock);
    return m_shared->state.manual ? m_shared->state.output : QByteArray();
}

// Returns a copy made under the lock, so commands that arrive later do not alter it.
SimStandAloneModel::State SimStandAloneModel::state() const
{
    std::lock_guard lock(m_shared->lock);
    return m_shared->state;
}

void SimStandAloneModel::setModes(uint8_t dmxLostMode, uint8_t standAloneMode, uint16_t subDevice)
{
    std::lock_guard lock(m_shared->lock);
    // Sub-device 0 is the root and never gets a map entry. Other numbers get entries in both maps
    // together, and from then on the root's modes no longer apply to them.
    if (subDevice == 0) {
        m_shared->state.dmxLostMode = dmxLostMode;
        m_shared->state.standAloneMode = standAloneMode;
        return;
    }
    m_shared->state.subDmxLostMode.insert(subDevice, dmxLostMode);
    m_shared->state.subStandAloneMode.insert(subDevice, standAloneMode);
}

void SimStandAloneModel::storePreset(int scene, const QByteArray &data)
{
    std::lock_guard lock(m_shared->lock);
    m_shared->state.presets.insert(scene, data);
}

// The mark stays for the life of the state: storing the scene again does not clear it, and a
// second call only changes the kind of failure.
void SimStandAloneModel::failPresetRead(int scene, bool silent)
{
    std::lock_guard lock(m_shared->lock);
    m_shared->state.unreadable.insert(scene, silent);
}
