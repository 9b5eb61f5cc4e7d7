/*
 * Turns a plain simulated responder into a detailed fixture with sub-devices, stored values,
 * sensors, network settings and checks on what may be set. The state lives in the responder's
 * devices, and the GET and SET handlers read and change it there. fullFeatured() builds the base
 * in a fixed order: device fields, stored parameters, then special handlers, with the range checks
 * last. The functions whose names begin with "make" then swap or wrap single handlers to give
 * other behaviour, so they belong after it. getData() and changeOnFixture() go through the
 * responder with complete frames, as a controller would.
 */
#include "SimFixtureModels.h"

#include <algorithm>

#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"

namespace SimFixtureModelsDetail {
using P = RDM_Pid;
using Reply = SimRdmResponder::Reply;
using Handlers = SimRdmResponder::PidHandlers;

// Source address of the frames that exchange() builds.
constexpr qint64 kController = 0x7FF400000000LL;

// slotDescription() reuses these names with a number once a slot lies past the end of the list.
const char *const kSlotNames[] = {"Dimmer", "Dimmer fine", "Pan", "Pan fine", "Tilt", "Tilt fine",
                                  "Red", "Green", "Blue", "White", "Zoom", "Focus",
                                  "Gobo", "Gobo rotation", "Prism", "Shutter"};
// The position is the self-test number, counted from 0.
const char *const kSelfTests[] = {"Lamp", "Pan motor", "Tilt motor"};
// Curves are numbered from 1, so curve n is entry n - 1. The count stored as the second byte of
// CURVE must not exceed the length of this list, because CURVE_DESCRIPTION checks against that
// count before it indexes here.
const char *const kCurves[] = {"Linear", "Square", "Inverse square", "S curve"};

// The caller must have checked that two bytes exist from the offset.
uint16_t readBe16(const QByteArray &data, int offset)
{
    return uint16_t(uint8_t(data[offset]) << 8 | uint8_t(data[offset + 1]));
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Only the first four bytes are compared, so data that follows the interface number does not
// matter. Handlers that need an exact length test it themselves.
bool isInterfaceOne(const SimRdm::Request &q)
{
    return q.data.size() >= 4 && q.data.left(4) == SimFixtureModels::interfaceId();
}

// One frame in, the PDL bytes and response type of the answer out.
struct Exchange
{
    // Stays false when the responder is silent or its frame is too short, and the other two fields
    // then keep their defaults.
    bool answered = false;
    uint8_t responseType = 0;
    QByteArray data;
};

// Sends one request straight into the responder, without a bus or transport, and takes the answer
// apart. Since respond() runs the real handlers, a request made here has the same effects on the
// fixture as one from a controller.
Exchange exchange(SimRdmResponder &r, uint16_t subDevice, uint8_t commandClass, uint16_t pid, const QByteArray &data)
{
    Exchange out;
    const auto answer =
        r.respond(SimRdm::frame(r.uid(), kController, 0, 1, 0, subDevice, commandClass, pid, data));
    // The smallest whole RDM frame has 24 header bytes and 2 checksum bytes. The test also keeps
    // the fixed offsets below inside the array.
    if (!answer || answer->wire.size() < 26)
        return out;
    const QByteArray &wire = answer->wire;
    // Byte 23 holds the length of the parameter data, which starts at byte 24. Byte 16, read
    // below, holds the response type in an answer.
    const int pdl = uint8_t(wire[23]);
    out.answered = true;
    out.responseType = uint8_t(wire[16]);
    out.data = wire.mid(24, pdl);
    return out;
}

// Registers the parameters of the network interface. Those about addresses use the root device's
// values whichever sub-device was asked, as the fixture has one interface. ENDPOINT_TO_UNIVERSE
// uses the addressed device.
void installNetwork(SimRdmResponder &r)
{
    // INTERFACE_HARDWARE_ADDRESS_TYPE1: interface, then the six MAC bytes.
    r.setHandlers(P::INTERFACE_HARDWARE_ADDRESS_TYPE1,
                  Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                               if (!isInterfaceOne(q))
                                   return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                               return Reply::ack(SimFixtureModels::interfaceId()
                                                 + s.device(0).values.value(P::INTERFACE_HARDWARE_ADDRESS_TYPE1));
                           },
                           nullptr});
    // IPV4_CURRENT_ADDRESS: interface, address, prefix length, DHCP status (inactive).
    r.setHandlers(P::IPV4_CURRENT_ADDRESS, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                                        if (!isInterfaceOne(q))
                                                            return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                                        return Reply::ack(SimFixtureModels::interfaceId()
                                                                          + SimFixtureModels::currentAddress(s)
                                                                          + QByteArray(1, char(0)));
                                                    },
                                                    nullptr});
    // IPV4_STATIC_ADDRESS: SET stores the address that the next apply makes current.
    r.setHandlers(P::IPV4_STATIC_ADDRESS,
                  Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                               if (!isInterfaceOne(q))
                                   return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                               return Reply::ack(SimFixtureModels::interfaceId()
                                                 + s.device(0).values.value(P::IPV4_STATIC_ADDRESS));
                           },
                           [](SimRdmResponder &s, const SimRdm::Request &q) {
                               // Nine bytes are the interface number (4), the address (4) and the
                               // prefix length (1). A wrong length is a format error, while
                               // another interface or a prefix above 32 is out of range.
                               if (q.data.size() != 9)
                                   return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                               if (!isInterfaceOne(q) || uint8_t(q.data[8]) > 32)
                                   return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                               // Keeps address and prefix as five bytes, the same form as the
                               // current address, so that the apply can copy them unchanged. The
                               // current address does not change yet.
                               s.device(0).values.insert(P::IPV4_STATIC_ADDRESS, q.data.mid(4, 5));
                               return Reply::ack();
                           }});
    r.setHandlers(P::INTERFACE_APPLY_CONFIGURATION, Handlers{nullptr, [](SimRdmResponder &s, const SimRdm::Request &q) {
                                                                 if (q.data.size() != 4)
                                                                     return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                                                 if (!isInterfaceOne(q))
                                                                     return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                                                 // Before any SET this copies the static address that
                                                                 // fullFeatured() stored.
                                                                 SimFixtureModels::setCurrentAddress(
                                                                     s, s.device(0).values.value(P::IPV4_STATIC_ADDRESS));
                                                                 return Reply::ack();
                                                             }});
    // ENDPOINT_TO_UNIVERSE: endpoint, then its universe.
    r.setHandlers(P::ENDPOINT_TO_UNIVERSE,
                  Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                               if (q.data.size() != 2)
                                   return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                               // The endpoint number is echoed but not checked. A device holds a
                               // single universe, so every endpoint gives the same one.
                               return Reply::ack(q.data + s.device(q.subDevice).values.value(P::ENDPOINT_TO_UNIVERSE));
                           },
                           [](SimRdmResponder &s, const SimRdm::Request &q) {
                               // Two bytes of endpoint, then two of universe. Only the universe is
                               // stored, and its value is not limited here; makeClamping()
                               // replaces this SET with one that does so.
                               if (q.data.size() != 4)
                                   return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                               s.device(q.subDevice).values.insert(P::ENDPOINT_TO_UNIVERSE, q.data.mid(2, 2));
                               return Reply::ack();
                           }});
}

// Registers the parameters that need more than a stored value. The CURVE handlers read the second
// byte of the stored value without testing its length, so the two bytes must have been stored
// before a request arrives.
void installListed(SimRdmResponder &r)
{
    // Slot descriptions of the current personality.
    r.setHandlers(P::SLOT_DESCRIPTION, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                                    const SimSubDevice &d = s.device(q.subDevice);
                                                    if (q.data.size() != 2)
                                                        return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                                    const int slot = readBe16(q.data, 0);
                                                    // Personalities count from 1 and slots from 0. The
                                                    // root's personality 2 has 16 slots, so slots 0 to
                                                    // 15 are described and 16 is refused. A personality
                                                    // of 0 gives index -1 and is refused too.
                                                    const int index = int(d.personality) - 1;
                                                    if (index < 0 || index >= d.personalities.size()
                                                        || slot >= d.personalities[index].footprint)
                                                        return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                                    // Latin-1 gives one byte per character, so the cut
                                                    // limits the text to 32 bytes, the longest
                                                    // description that RDM allows.
                                                    return Reply::ack(q.data
                                                                      + SimFixtureModels::slotDescription(slot)
                                                                            .toLatin1()
                                                                            .left(32));
                                                },
                                                nullptr});
    // DC outputs 1 to 4: the output number, then its state.
    r.setHandlers(P::DC_OUTPUT, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                             const QByteArray states = s.device(q.subDevice).values.value(P::DC_OUTPUT);
                                             if (q.data.size() != 1)
                                                 return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                             const int n = uint8_t(q.data[0]);
                                             // Outputs count from 1 while the bytes count from 0.
                                             // With the states 1, 0, 1, 1 a request for output 2
                                             // returns 02 00, and outputs 0 and 5 are refused.
                                             if (n < 1 || n > states.size())
                                                 return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                             return Reply::ack(q.data + states.mid(n - 1, 1));
                                         },
                                         [](SimRdmResponder &s, const SimRdm::Request &q) {
                                             // Taken by reference so that the one byte changes in
                                             // the stored value; the other outputs keep their
                                             // state.
                                             QByteArray &states = s.device(q.subDevice).values[P::DC_OUTPUT];
                                             if (q.data.size() != 2)
                                                 return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                             const int n = uint8_t(q.data[0]);
                                             if (n < 1 || n > states.size())
                                                 return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                             states[n - 1] = q.data[1];
                                             return Reply::ack();
                                         }});
    r.setHandlers(P::SELF_TEST_DESCRIPTION, Handlers{[](SimRdmResponder &, const SimRdm::Request &q) {
                                                         if (q.data.size() != 1)
                                                             return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                                         const int n = uint8_t(q.data[0]);
                                                         // Numbers start at 0 here, so with three names 3 is
                                                         // the first one refused.
                                                         if (n >= int(std::size(kSelfTests)))
                                                             return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                                         return Reply::ack(q.data + QByteArray(kSelfTests[n]));
                                                     },
                                                     nullptr});
    // CURVE: current curve and count; SET picks one.
    r.setHandlers(P::CURVE, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                         return Reply::ack(s.device(q.subDevice).values.value(P::CURVE));
                                     },
                                     [](SimRdmResponder &s, const SimRdm::Request &q) {
                                         // The stored value is the current curve followed by the
                                         // number of curves. A SET changes only the first byte,
                                         // through this reference, so the count stays as the limit
                                         // for later requests.
                                         QByteArray &curve = s.device(q.subDevice).values[P::CURVE];
                                         if (q.data.size() != 1)
                                             return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                         const int n = uint8_t(q.data[0]);
                                         if (n < 1 || n > uint8_t(curve[1]))
                                             return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                         curve[0] = char(n);
                                         return Reply::ack();
                                     }});
    r.setHandlers(P::CURVE_DESCRIPTION, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                                     const QByteArray curve = s.device(q.subDevice).values.value(P::CURVE);
                                                     if (q.data.size() != 1)
                                                         return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                                     const int n = uint8_t(q.data[0]);
                                                     // Checks against the stored count, like the SET of
                                                     // CURVE, so the curves that can be chosen and those
                                                     // that can be described are the same.
                                                     if (n < 1 || n > uint8_t(curve[1]))
                                                         return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                                     return Reply::ack(q.data + QByteArray(kCurves[n - 1]));
                                                 },
                                                 nullptr});
    // FACTORY_DEFAULTS: GET tells whether the fixture is at its defaults; SET (no data) restores them.
    r.setHandlers(P::FACTORY_DEFAULTS, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                                    return Reply::ack(s.device(q.subDevice).values.value(P::FACTORY_DEFAULTS));
                                                },
                                                [](SimRdmResponder &s, const SimRdm::Request &q) {
                                                    if (!q.data.isEmpty())
                                                        return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                                    // Only this flag changes. The other stored values
                                                    // are not touched here.
                                                    s.device(q.subDevice).values.insert(P::FACTORY_DEFAULTS, bytes({1}));
                                                    return Reply::ack();
                                                }});
    // Commands without a readable value.
    r.setHandlers(P::PAN_TILT_RESET, Handlers{nullptr, [](SimRdmResponder &, const SimRdm::Request &) {
                                                  return Reply::ack();
                                              }});
    // A warm (0x01) or cold (0xFF) reset, acknowledged before the fixture restarts.
    r.setHandlers(P::RESET_DEVICE, Handlers{nullptr, [](SimRdmResponder &, const SimRdm::Request &q) {
                                                if (q.data.size() != 1)
                                                    return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                                const uint8_t kind = uint8_t(q.data[0]);
                                                // Only the reply is simulated: the stored values
                                                // stay, and the responder is not told to restart.
                                                return kind == 0x01 || kind == 0xFF
                                                           ? Reply::ack()
                                                           : Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                            }});
    r.setHandlers(P::CAPTURE_PRESET, Handlers{nullptr, [](SimRdmResponder &, const SimRdm::Request &q) {
                                                  // Eight bytes are the scene number and three times
                                                  // of two bytes each. They are checked for length
                                                  // only and not stored.
                                                  return q.data.size() == 8 ? Reply::ack()
                                                                            : Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                              }});
    // Sensors that move while the fixture runs: every read of a value advances it by
    // one step, wrapping inside the sensor's range.
    r.setHandlers(SimRdm::SENSOR_VALUE, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                                     SimSubDevice &d = s.device(q.subDevice);
                                                     if (q.data.size() != 1)
                                                         return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                                     const int n = uint8_t(q.data[0]);
                                                     // A request for all sensors (0xFF) is refused as
                                                     // well, unless the device really has that many.
                                                     if (n >= d.sensors.size())
                                                         return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                                     SimSensor &sensor = d.sensors[n];
                                                     // Built before the step below, so the first read
                                                     // still reports the starting value: the root's
                                                     // temperature reads 40, then 41.
                                                     const Reply reply = Reply::ack(
                                                         q.data + SimRdm::be16(uint16_t(sensor.value))
                                                         + SimRdm::be16(uint16_t(sensor.lowest))
                                                         + SimRdm::be16(uint16_t(sensor.highest))
                                                         + SimRdm::be16(uint16_t(sensor.recorded)));
                                                     // After the top of the range the value starts again
                                                     // at the bottom. The mains sensor goes from 230 up
                                                     // to 300 and then to 0, which also pulls its lowest
                                                     // value down to 0. Testing before adding keeps the
                                                     // value from passing rangeMax.
                                                     sensor.value = sensor.value >= sensor.rangeMax
                                                                        ? sensor.rangeMin
                                                                        : int16_t(sensor.value + 1);
                                                     sensor.lowest = qMin(sensor.lowest, sensor.value);
                                                     sensor.highest = qMax(sensor.highest, sensor.value);
                                                     return reply;
                                                 },
                                                 nullptr});
    // Each device lists its own parameters.
    r.setHandlers(SimRdm::SUPPORTED_PARAMETERS, Handlers{[](SimRdmResponder &s, const SimRdm::Request &q) {
                                                             QByteArray out;
                                                             const QList<uint16_t> pids =
                                                                 q.subDevice == 0 ? s.supportedParameters()
                                                                                  : SimFixtureModels::subDevicePids();
                                                             for (uint16_t pid : pids)
                                                                 out += SimRdm::be16(pid);
                                                             return Reply::ack(out);
                                                         },
                                                         nullptr});
}

// The footprints decide which slots have a description and, with makeClamping(), the highest start
// address.
QList<SimPersonality> rootPersonalities()
{
    return {{8, QStringLiteral("Basic")}, {16, QStringLiteral("Standard")}, {24, QStringLiteral("Extended")}};
}
QList<SimPersonality> modulePersonalities()
{
    return {{4, QStringLiteral("Pixel")}, {8, QStringLiteral("Pixel fine")}};
}
} // namespace SimFixtureModelsDetail

const QList<SimFixtureModels::StoredPid> &SimFixtureModels::storedPids()
{
    // Every parameter the program's catalog knows as one plain value, except those the
    // responder itself or one of the model's handlers serves.
    static const QList<StoredPid> list = [] {
        using C = RDM_ParameterCatalog;
        // These four have their own fields or handlers. Leaving them out also keeps them from
        // being listed twice, since rootPids() names them itself before it appends this list.
        const QList<uint16_t> servedElsewhere = {RDM_Pid::DEVICE_LABEL, RDM_Pid::DMX_START_ADDRESS,
                                                 RDM_Pid::FACTORY_DEFAULTS, RDM_Pid::CURVE};
        QList<StoredPid> out;
        for (const C::Entry &e : C::entries()) {
            if (e.pid == 0 || servedElsewhere.contains(e.pid))
                continue;
            Layout layout;
            switch (e.layout) {
            case C::Layout::Byte:
            case C::Layout::SelfTest:
                layout = Layout::Byte;
                break;
            case C::Layout::Word:
                // The distinction matters only for initialValue(): a limit starts close to the
                // 0x7FFF offset, a plain word at a small number.
                layout = e.conversion == C::Conversion::LimitOffset ? Layout::Limit : Layout::Word;
                break;
            case C::Layout::DWord:
            case C::Layout::PresetLimit:
                layout = Layout::DWord;
                break;
            case C::Layout::Text:
                layout = Layout::Text;
                break;
            default:
                // Leaves the switch and goes on with the next catalog entry, so `layout` has a
                // value whenever the code below is reached.
                continue;
            }
            // The catalog may name a parameter more than once. The first entry with a usable
            // layout decides, and each parameter is kept once.
            const bool seen = std::any_of(out.begin(), out.end(), [&e](const StoredPid &s) { return s.pid == e.pid; });
            if (!seen)
                out.append(StoredPid{e.pid, layout});
        }
        return out;
    }();
    return list;
}

// The parameters that the root device reports: those served by special handlers or by the
// responder, followed by the stored ones. A handler added for the root must also appear in one of
// these two groups to show up in SUPPORTED_PARAMETERS.
QList<uint16_t> SimFixtureModels::rootPids()
{
    using P = RDM_Pid;
    QList<uint16_t> pids = {P::DEVICE_MODEL_DESCRIPTION,
                            P::DEVICE_INFO,
                            P::SOFTWARE_VERSION_LABEL,
                            P::MANUFACTURER_LABEL,
                            P::DEVICE_LABEL,
                            P::DMX_PERSONALITY,
                            P::DMX_PERSONALITY_DESCRIPTION,
                            P::SLOT_DESCRIPTION,
                            P::DMX_START_ADDRESS,
                            P::STATUS_MESSAGES,
                            P::IPV4_CURRENT_ADDRESS,
                            P::IPV4_STATIC_ADDRESS,
                            P::INTERFACE_APPLY_CONFIGURATION,
                            P::INTERFACE_HARDWARE_ADDRESS_TYPE1,
                            P::ENDPOINT_TO_UNIVERSE,
                            P::DC_OUTPUT,
                            P::SELF_TEST_DESCRIPTION,
                            P::FACTORY_DEFAULTS,
                            P::CURVE,
                            P::CURVE_DESCRIPTION,
                            P::PAN_TILT_RESET,
                            P::CAPTURE_PRESET,
                            P::PRESET_PLAYBACK,
                            SimRdm::SENSOR_DEFINITION,
                            SimRdm::SENSOR_VALUE,
                            SimRdm::IDENTIFY_DEVICE,
                            SimRdm::QUEUED_MESSAGE};
    for (const StoredPid &s : storedPids())
        pids.append(s.pid);
    return pids;
}

QList<uint16_t> SimFixtureModels::subDevicePids()
{
    using P = RDM_Pid;
    // A short selection that the SUPPORTED_PARAMETERS handler returns for every sub-device.
    // fullFeatured() stores values for more parameters than this on each of them, so the list
    // governs what is announced, not what is stored.
    return {P::DEVICE_MODEL_DESCRIPTION, P::DEVICE_INFO,   P::SOFTWARE_VERSION_LABEL,
            P::MANUFACTURER_LABEL,       P::DEVICE_LABEL,  P::FIXTURE_ID,
            P::DMX_PERSONALITY,          P::DMX_PERSONALITY_DESCRIPTION, P::SLOT_DESCRIPTION,
            P::DMX_START_ADDRESS,        P::STATUS_MESSAGES, P::DEVICE_HOURS,
            P::LAMP_STATE,               P::PAN_INVERT,    P::EFFECTS_SPEED,
            P::SERIAL_NUMBER,            P::CURVE,         P::CURVE_DESCRIPTION,
            SimRdm::IDENTIFY_DEVICE};
}

// Interface 1 as four bytes, 00 00 00 01. The handlers compare requests with it and put it in
// front of their answers.
QByteArray SimFixtureModels::interfaceId()
{
    return SimRdm::be32(1);
}

// Derives a repeatable starting value from parameter, fixture and sub-device, so that a test can
// compute what it should read and notice a value taken from the wrong device.
QByteArray SimFixtureModels::initialValue(uint16_t pid, Layout layout, int subDevice, int serial)
{
    // For low parameter bits of 0x405, serial 1 and the root, the seed is 1029 + 7 + 0 = 1036.
    // Different devices can still meet: serial 1 with sub-device 7 and serial 4 with the root both
    // add 28.
    const int seed = (pid & 0x0FFF) + 7 * serial + 3 * subDevice;
    switch (layout) {
    case Layout::Byte:
        // Gives 1 to 200 for a seed that is not negative, so a byte never starts at 0. Seed 1036
        // gives 37.
        return QByteArray(1, char(1 + seed % 200));
    case Layout::Word:
        return SimRdm::be16(uint16_t(seed * 3 + 100));
    case Layout::DWord:
        // Seed 1036 with serial 1 gives 1036001. Adding the serial keeps fixtures apart even where
        // their seeds are equal.
        return SimRdm::be32(uint32_t(seed) * 1000u + uint32_t(serial));
    // Seed 1036 leaves 46, so the value is 1 degree, stored as 0x8000.
    case Layout::Limit:
        // Stored with the maker's offset of 0x7FFF: the degrees are seed % 90 - 45.
        return SimRdm::be16(uint16_t(0x7FFF + seed % 90 - 45));
    case Layout::Text:
        // Serial 1 on the root gives "SN0001-0".
        if (pid == RDM_Pid::SERIAL_NUMBER)
            return QStringLiteral("SN%1-%2").arg(serial, 4, 10, QLatin1Char('0')).arg(subDevice).toLatin1();
        // Shows the low byte of the parameter in hexadecimal: 0x405 with serial 1 on the root
        // gives "Part 5 F1 D0".
        return QStringLiteral("Part %1 F%2 D%3").arg(pid & 0xFF, 0, 16).arg(serial).arg(subDevice).toLatin1();
    }
    return {};
}

// The slot must not be negative, as it is used as an index. The first 16 slots get the plain
// names; after that the names repeat with a round number, so slot 16 is "Dimmer 2" and slot 35 is
// "Pan fine 3".
QString SimFixtureModels::slotDescription(int slot)
{
    using namespace SimFixtureModelsDetail;
    const int names = int(std::size(kSlotNames));
    const QString base = QString::fromLatin1(kSlotNames[slot % names]);
    return slot < names ? base : QStringLiteral("%1 %2").arg(base).arg(slot / names + 1);
}

// Fills a responder with the complete model. Two fixtures with different serials get different
// labels, addresses and starting values. The serial is meant to count from 1, because the DMX
// address is worked out from serial - 1.
void SimFixtureModels::fullFeatured(SimRdmResponder &r, int subDevices, int serial)
{
    using namespace SimFixtureModelsDetail;
    // Comes first because the loops below address each device from 0 to subDevices.
    r.setSubDeviceCount(subDevices);
    for (int sub = 0; sub <= subDevices; ++sub) {
        SimSubDevice &d = r.device(uint16_t(sub));
        d.manufacturerLabel = QStringLiteral("Tovrek");
        // The last byte of the version follows the sub-device, as does the last number of the
        // label below, so the two agree for small numbers.
        d.softwareVersion = 0x00020100u + uint32_t(sub);
        d.softwareLabel = QStringLiteral("Firmware 2.1.%1").arg(sub);
        d.label = sub == 0 ? QStringLiteral("Spot %1").arg(serial) : QStringLiteral("Spot %1 module %2").arg(serial).arg(sub);
        // Fixtures are 40 addresses apart and devices within one 24 apart, the largest root
        // footprint. Serial 2 with sub-device 1 starts at 1 + 40 + 24 = 65.
        d.dmxAddress = uint16_t(1 + (serial - 1) * 40 + sub * 24);
        if (sub == 0) {
            d.deviceModel = 0x0150;
            d.modelDescription = QStringLiteral("Spot 700 Profile");
            d.personalities = rootPersonalities();
            d.personality = 2;
            // Type, unit and range are left at the defaults of SimSensor. The sensor handler steps
            // through that range.
            SimSensor temperature;
            temperature.description = QStringLiteral("Head");
            temperature.value = 40;
            SimSensor voltage;
            voltage.type = 0x01;
            voltage.unit = 0x05; // volts DC
            voltage.rangeMin = 0;
            voltage.rangeMax = 300;
            voltage.normalMin = 200;
            voltage.normalMax = 250;
            voltage.value = 230;
            voltage.description = QStringLiteral("Mains");
            d.sensors = {temperature, voltage};
        } else {
            d.deviceModel = 0x0151;
            d.modelDescription = QStringLiteral("Pixel Module");
            d.personalities = modulePersonalities();
            d.personality = 1;
        }
    }
    for (const StoredPid &s : storedPids()) {
        // Registered once for the responder with an empty value; the loop below then gives each
        // device, the root included, a value of its own.
        r.addStoredPid(s.pid, QByteArray());
        for (int sub = 0; sub <= subDevices; ++sub)
            r.device(uint16_t(sub)).values.insert(s.pid, initialValue(s.pid, s.layout, sub, serial));
    }
    // Two bytes of playback number, here 0, and one byte of level at its maximum.
    r.addStoredPid(RDM_Pid::PRESET_PLAYBACK, SimRdm::be16(0) + QByteArray(1, char(0xFF)));
    // Status messages: one advisory message per device.
    r.addStoredPid(RDM_Pid::STATUS_MESSAGES, QByteArray(), false);
    for (int sub = 0; sub <= subDevices; ++sub) {
        setStatusMessages(r, uint16_t(sub), {StatusMessage{uint16_t(sub), 0x02, 0x0030, 40, 80}});
        SimSubDevice &d = r.device(uint16_t(sub));
        // These values have layouts that the special handlers rely on: one byte per DC output,
        // then curve 2 of 4, the defaults flag and a two-byte universe. The universe starts out
        // equal to the serial.
        d.values.insert(RDM_Pid::DC_OUTPUT, bytes({1, 0, 1, 1}));
        d.values.insert(RDM_Pid::CURVE, bytes({2, 4}));
        d.values.insert(RDM_Pid::FACTORY_DEFAULTS, bytes({0}));
        d.values.insert(RDM_Pid::ENDPOINT_TO_UNIVERSE, SimRdm::be16(uint16_t(serial)));
    }
    // The root's network identity.
    setMac(r, 0x0002A1000000LL + serial);
    // The last address byte is the low byte of the serial and the prefix length is 8. The static
    // address below starts out the same, so an apply before any SET changes nothing.
    setCurrentAddress(r, bytes({10, 0, 0, serial & 0xFF, 8}));
    r.device(0).values.insert(RDM_Pid::IPV4_STATIC_ADDRESS, bytes({10, 0, 0, serial & 0xFF, 8}));
    // The special handlers come after the plain registrations, so that they are the ones in force
    // for a parameter that both cover.
    installNetwork(r);
    installListed(r);
    // Sets the list that the SUPPORTED_PARAMETERS handler returns for the root.
    r.setSupportedParameters(rootPids());
    // Template runs: out-of-range SETs
    installRangeChecks(r);
}

// Replaces the device's whole status list; an empty list leaves no messages. Nothing is queued or
// sent here, the bytes wait for the next GET.
void SimFixtureModels::setStatusMessages(SimRdmResponder &r, uint16_t subDevice, const QList<StatusMessage> &messages)
{
    QByteArray data;
    // Each message takes nine bytes: sub-device, type, message number and two data words. The one
    // that fullFeatured() stores for sub-device 1 is 00 01 02 00 30 00 28 00 50.
    for (const StatusMessage &m : messages)
        data += SimRdm::be16(m.subDevice) + QByteArray(1, char(m.type)) + SimRdm::be16(m.messageId)
                + SimRdm::be16(uint16_t(m.data1)) + SimRdm::be16(uint16_t(m.data2));
    r.device(subDevice).values.insert(RDM_Pid::STATUS_MESSAGES, data);
}

void SimFixtureModels::setMac(SimRdmResponder &r, qint64 mac)
{
    // Stored in the byte order in which the hardware address handler sends it, so a GET needs no
    // conversion.
    r.device(0).values.insert(RDM_Pid::INTERFACE_HARDWARE_ADDRESS_TYPE1, SimRdm::uidBytes(mac));
}

// Joins the stored bytes, highest first, and so reverses setMac(). A fixture without a stored
// address gives 0.
qint64 SimFixtureModels::mac(SimRdmResponder &r)
{
    const QByteArray b = r.device(0).values.value(RDM_Pid::INTERFACE_HARDWARE_ADDRESS_TYPE1);
    qint64 out = 0;
    for (char c : b)
        out = (out << 8) | uint8_t(c);
    return out;
}

// Returns the four address bytes and the prefix length, without the interface number and DHCP
// status that a GET adds around them.
QByteArray SimFixtureModels::currentAddress(SimRdmResponder &r)
{
    return r.device(0).values.value(RDM_Pid::IPV4_CURRENT_ADDRESS);
}

// The bytes are stored unchecked and go into the GET answer as they are, so the caller must pass
// exactly four address bytes and one prefix byte.
void SimFixtureModels::setCurrentAddress(SimRdmResponder &r, const QByteArray &addressAndPrefix)
{
    r.device(0).values.insert(RDM_Pid::IPV4_CURRENT_ADDRESS, addressAndPrefix);
}

// Reads a value the way a controller would and returns its data. Silence, a NACK and an ACK
// without data all give an empty array, so the caller cannot tell them apart. The GET handler
// really runs: reading SENSOR_VALUE through here moves the sensor on by one step.
QByteArray SimFixtureModels::getData(SimRdmResponder &r, uint16_t subDevice, uint16_t pid, const QByteArray &request)
{
    using namespace SimFixtureModelsDetail;
    const Exchange e = exchange(r, subDevice, SimRdm::GET_COMMAND, pid, request);
    return e.answered && e.responseType == SimRdm::ACK ? e.data : QByteArray();
}

// Acts as if someone had changed a value at the fixture itself. The change goes through the normal
// SET handler, so its checks apply, and a message about it is then queued for the controller to
// collect. If the SET is refused or not answered, nothing is queued and the result is false.
bool SimFixtureModels::changeOnFixture(SimRdmResponder &r, uint16_t subDevice, uint16_t pid, const QByteArray &data)
{
    using namespace SimFixtureModelsDetail;
    const Exchange set = exchange(r, subDevice, SimRdm::SET_COMMAND, pid, data);
    if (!set.answered || set.responseType != SimRdm::ACK)
        return false;
    // The message carries what a GET answers now (for a request that needs data, the
    // SET's own leading bytes select the item, as for DC outputs).
    QByteArray request;
    if (pid == RDM_Pid::DC_OUTPUT)
        request = data.left(1);
    else if (pid == RDM_Pid::IPV4_STATIC_ADDRESS)
        request = interfaceId();
    // Read back after the SET rather than copied from `data`, so a value that the handler
    // adjusted, for example after makeClamping(), is reported as it was stored.
    r.queueMessage(SimQueuedMessage{pid, subDevice, SimRdm::GET_COMMAND_RESPONSE, getData(r, subDevice, pid, request),
                                    SimRdm::ACK});
    return true;
}

// Template runs: out-of-range SETs

const QList<SimFixtureModels::Range> &SimFixtureModels::ranges()
{
    using P = RDM_Pid;
    // Each row holds the parameter, its length in bytes and the lowest and highest value. The
    // fifth number in the MANUAL_CTC row is a single value allowed outside the range, so 0 is
    // accepted although the range starts at 1000.
    static const QList<Range> list = {
        {P::FIXTURE_ID, 2, 0, 9999},         {P::COLOR_MODE, 1, 0, 3},       {P::PAN_INVERT, 1, 0, 1},
        {P::TILT_INVERT, 1, 0, 1},           {P::PAN_TILT_SWAP, 1, 0, 1},    {P::DISPLAY_INVERT, 1, 0, 2},
        {P::MANUAL_CTC, 2, 1000, 12850, 0},  {P::SHOW_ID, 2, 1, 9999},
    };
    return list;
}

// Replaces the handlers of the listed parameters with ones that refuse a value outside its range.
// The GET still returns the stored bytes, and after a refusal these are the old ones.
void SimFixtureModels::installRangeChecks(SimRdmResponder &r)
{
    using Reply = SimRdmResponder::Reply;
    for (const Range &range : ranges()) {
        // Copied so that the GET handler captures the number and not a reference into the loop.
        // The SET handler copies the whole row for the same reason.
        const uint16_t pid = range.pid;
        r.setHandlers(pid, SimRdmResponder::PidHandlers{
                               [pid](SimRdmResponder &s, const SimRdm::Request &q) {
                                   return Reply::ack(s.device(q.subDevice).values.value(pid));
                               },
                               [range](SimRdmResponder &s, const SimRdm::Request &q) {
                                   if (q.data.size() != range.length)
                                       return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                   // A row has a length of 1 or 2; anything but 1 is read as two
                                   // bytes, which the size test above has made sure of.
                                   const int v = range.length == 1 ? int(uint8_t(q.data[0]))
                                                                   : int(SimFixtureModelsDetail::readBe16(q.data, 0));
                                   // For MANUAL_CTC 999 is refused, 1000 and 12850 pass, and 0
                                   // passes through alsoAllowed.
                                   if ((v < range.min || v > range.max) && v != range.alsoAllowed)
                                       return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                                   s.device(q.subDevice).values.insert(range.pid, q.data);
                                   return Reply::ack();
                               }});
    }
}

// Makes a pan/tilt reset also clear the movement limits of the addressed device: limits off,
// minimum 0x0000 and maximum 0xFFFF for both axes. It must come after fullFeatured(), which would
// otherwise put back the handler that only acknowledges.
void SimFixtureModels::makeLimitsReset(SimRdmResponder &r)
{
    using P = RDM_Pid;
    r.setHandlers(P::PAN_TILT_RESET,
                  SimRdmResponder::PidHandlers{nullptr, [](SimRdmResponder &s, const SimRdm::Request &q) {
                                                   SimSubDevice &d = s.device(q.subDevice);
                                                   d.values.insert(P::PAN_TILT_LIMITS_ENABLED, QByteArray(1, '\0'));
                                                   for (uint16_t pid : {P::PAN_LIMIT_MIN, P::TILT_LIMIT_MIN})
                                                       d.values.insert(pid, SimRdm::be16(0x0000));
                                                   for (uint16_t pid : {P::PAN_LIMIT_MAX, P::TILT_LIMIT_MAX})
                                                       d.values.insert(pid, SimRdm::be16(0xFFFF));
                                                   return SimRdmResponder::Reply::ack();
                                               }});
}

// Makes the fixture adjust unsuitable values instead of refusing them. The ACK carries no hint of
// the change, so a controller learns the real value only by reading it back. Data of the wrong
// length is still refused. Call it after fullFeatured(): the GET handlers are taken over as they
// are at this moment, and the range checks for two parameters are replaced.
void SimFixtureModels::makeClamping(SimRdmResponder &r)
{
    using Reply = SimRdmResponder::Reply;
    using Handlers = SimRdmResponder::PidHandlers;
    using P = RDM_Pid;
    using SimFixtureModelsDetail::readBe16;
    // setHandlers() takes GET and SET together, so the present GET has to be passed along or it
    // would be lost. A parameter that the responder does not know gets an empty one.
    auto keepGet = [&r](uint16_t pid) { return r.hasPid(pid) ? r.handlersOf(pid).get : SimRdmResponder::Handler(); };

    r.setHandlers(P::DMX_START_ADDRESS,
                  Handlers{keepGet(P::DMX_START_ADDRESS), [](SimRdmResponder &s, const SimRdm::Request &q) {
                               if (q.data.size() != 2)
                                   return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                               SimSubDevice &d = s.device(q.subDevice);
                               // Brings the personality into the list before it is used as an
                               // index. The inner qMax keeps the upper bound at 1 or more, as
                               // qBound needs ordered limits; an empty list is handled on the next
                               // line.
                               const int index = qBound(1, int(d.personality), qMax(1, int(d.personalities.size()))) - 1;
                               const int footprint = d.personalities.isEmpty() ? 1 : qMax(1, int(d.personalities[index].footprint));
                               // The highest start address is the one where the last slot still
                               // falls on 512. With 16 slots it is 497, so a request for 500
                               // stores 497 and one for 0 stores 1.
                               d.dmxAddress = uint16_t(qBound(1, int(readBe16(q.data, 0)), qMax(1, 513 - footprint)));
                               return Reply::ack();
                           }});
    r.setHandlers(P::DMX_PERSONALITY,
                  Handlers{keepGet(P::DMX_PERSONALITY), [](SimRdmResponder &s, const SimRdm::Request &q) {
                               if (q.data.size() != 1)
                                   return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                               SimSubDevice &d = s.device(q.subDevice);
                               // With three personalities a request for 7 selects 3, and 0 selects
                               // 1.
                               d.personality = uint8_t(qBound(1, int(uint8_t(q.data[0])), qMax(1, int(d.personalities.size()))));
                               return Reply::ack();
                           }});
    r.setHandlers(P::ENDPOINT_TO_UNIVERSE,
                  Handlers{keepGet(P::ENDPOINT_TO_UNIVERSE), [](SimRdmResponder &s, const SimRdm::Request &q) {
                               if (q.data.size() != 4)
                                   return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                               // Bytes 0 and 1 are the endpoint, which is not looked at. Universe
                               // 0 becomes 1, and anything above kMaxUniverse becomes that
                               // maximum.
                               const int universe = qBound(1, int(readBe16(q.data, 2)), kMaxUniverse);
                               s.device(q.subDevice).values.insert(P::ENDPOINT_TO_UNIVERSE, SimRdm::be16(uint16_t(universe)));
                               return Reply::ack();
                           }});
    r.setHandlers(P::DEVICE_LABEL,
                  Handlers{keepGet(P::DEVICE_LABEL), [](SimRdmResponder &s, const SimRdm::Request &q) {
                               if (q.data.size() > 32)
                                   return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                               // A label that passes the length test but is longer than
                               // kLabelBytes is cut without notice, so a read returns less than
                               // was sent.
                               s.device(q.subDevice).label = QString::fromLatin1(q.data.left(kLabelBytes));
                               return Reply::ack();
                           }});
    for (const Range &range : ranges()) {
        // Both remaining rows are two bytes long, which the readBe16() call below relies on. The
        // other ranges keep refusing.
        if (range.pid != P::FIXTURE_ID && range.pid != P::MANUAL_CTC)
            continue;
        r.setHandlers(range.pid,
                      Handlers{keepGet(range.pid), [range](SimRdmResponder &s, const SimRdm::Request &q) {
                                   if (q.data.size() != range.length)
                                       return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                                   int v = readBe16(q.data, 0);
                                   // The extra allowed value is stored as it is. Without this test
                                   // a MANUAL_CTC of 0 would be raised to 1000.
                                   if (v != range.alsoAllowed) {
                                       // Adding half a step before the division rounds to the
                                       // nearest step: if the step were 100, 3249 would give 3200
                                       // and 3250 would give 3300. The bound comes after the
                                       // rounding, because rounding can carry a value past either
                                       // end of the range.
                                       if (range.pid == P::MANUAL_CTC)
                                           v = (v + kKelvinStep / 2) / kKelvinStep * kKelvinStep;
                                       v = qBound(range.min, v, range.max);
                                   }
                                   s.device(q.subDevice).values.insert(range.pid, SimRdm::be16(uint16_t(v)));
                                   return Reply::ack();
                               }});
    }
}

// Makes the fixture fall back to the address `own` when an apply finds an empty static address. It
// wraps the SET handler in place at the time of the call, so that must already be installed. `own`
// needs the stored form of four address bytes and a prefix length.
void SimFixtureModels::makeOwnAddressWithoutStatic(SimRdmResponder &r, const QByteArray &own)
{
    SimRdmResponder::PidHandlers handlers = r.handlersOf(RDM_Pid::INTERFACE_APPLY_CONFIGURATION);
    const SimRdmResponder::Handler apply = handlers.set;
    handlers.set = [apply, own](SimRdmResponder &s, const SimRdm::Request &q) {
        // The earlier handler runs first and copies the zero address into place; only then can the
        // fallback overwrite it. In the other order the copy would win.
        const SimRdmResponder::Reply reply = apply(s, q);
        // Only the four address bytes are compared, so the prefix length does not matter. A
        // refused apply changes nothing.
        if (reply.responseType == SimRdm::ACK
            && s.device(0).values.value(RDM_Pid::IPV4_STATIC_ADDRESS).left(4) == QByteArray(4, '\0'))
            setCurrentAddress(s, own);
        return reply;
    };
    r.setHandlers(RDM_Pid::INTERFACE_APPLY_CONFIGURATION, handlers);
}

// Makes a self-test look finished as soon as it was started. It wraps the SET handler present at
// the call, so makeNumberedSelfTests() has to come before it; called later, that function would
// replace the wrapper.
void SimFixtureModels::makeSelfTestOverAtOnce(SimRdmResponder &r)
{
    SimRdmResponder::PidHandlers handlers = r.handlersOf(RDM_Pid::PERFORM_SELFTEST);
    const SimRdmResponder::Handler set = handlers.set;
    handlers.set = [set](SimRdmResponder &s, const SimRdm::Request &q) {
        const SimRdmResponder::Reply reply = set(s, q);
        // Written after the wrapped SET has stored its number, so the next GET finds 0. The reply
        // is passed on unchanged, including a refusal.
        s.device(q.subDevice).values.insert(RDM_Pid::PERFORM_SELFTEST, QByteArray(1, '\0'));
        return reply;
    };
    r.setHandlers(RDM_Pid::PERFORM_SELFTEST, handlers);
}

// Gives the fixture its own self-test numbers, which may have gaps, in place of the fixed list
// from 0. Both handlers that need the map hold a copy, so later changes to the caller's map have
// no effect on the fixture.
void SimFixtureModels::makeNumberedSelfTests(SimRdmResponder &r, const QMap<int, QString> &tests)
{
    using Reply = SimRdmResponder::Reply;
    r.setHandlers(RDM_Pid::SELF_TEST_DESCRIPTION,
                  {[tests](SimRdmResponder &, const SimRdm::Request &q) {
                       if (q.data.size() != 1)
                           return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                       const auto it = tests.constFind(uint8_t(q.data[0]));
                       if (it == tests.constEnd())
                           return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                       // The answer repeats the number and adds the name. The name is not
                       // shortened here, so its length is up to the caller.
                       return Reply::ack(q.data + it->toLatin1());
                   },
                   nullptr});
    r.setHandlers(RDM_Pid::PERFORM_SELFTEST,
                  {[](SimRdmResponder &s, const SimRdm::Request &q) {
                       if (!q.data.isEmpty())
                           return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                       const QByteArray running = s.device(q.subDevice).values.value(RDM_Pid::PERFORM_SELFTEST);
                       // Reports only whether a test is running, not which one: after a SET of 5
                       // the stored byte is 5 but the GET returns 1. A device without a stored
                       // value counts as idle.
                       return Reply::ack(QByteArray(1, char(!running.isEmpty() && running[0] != 0 ? 1 : 0)));
                   },
                   [tests](SimRdmResponder &s, const SimRdm::Request &q) {
                       if (q.data.size() != 1)
                           return Reply::nack(SimRdm::NR_FORMAT_ERROR);
                       const int n = uint8_t(q.data[0]);
                       // Besides the listed numbers, 0 (off) and 0xFF (all tests) are accepted,
                       // the two values that RDM reserves for this parameter. Since 0 is what the
                       // GET takes as idle, storing it ends the test.
                       if (n != 0 && n != 0xFF && !tests.contains(n))
                           return Reply::nack(SimRdm::NR_DATA_OUT_OF_RANGE);
                       s.device(q.subDevice).values.insert(RDM_Pid::PERFORM_SELFTEST, q.data);
                       return Reply::ack();
                   }});
}

// Makes the fixture acknowledge a SET without storing it, so a controller sees the difference only
// when it reads the value back. The GET handler is kept. For a parameter not known before, only
// this SET is registered.
void SimFixtureModels::makeIgnoring(SimRdmResponder &r, uint16_t pid)
{
    SimRdmResponder::PidHandlers handlers = r.hasPid(pid) ? r.handlersOf(pid) : SimRdmResponder::PidHandlers();
    handlers.set = [](SimRdmResponder &, const SimRdm::Request &) { return SimRdmResponder::Reply::ack(); };
    r.setHandlers(pid, handlers);
}
