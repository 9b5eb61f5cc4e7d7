/*
 * Reads a fixture's parameters into its record by walking one fixed table of numbered steps. A
 * typical step looks up its PID in the support list, asks through the reader, fills a cell and
 * returns an Outcome: Continue moves on, Stop ends the reading, and Asked has collect pass the
 * step's reason to answerTest. The record as last settled is the state a failed request is rolled
 * back to. The order matters: the link step compares the MAC address read just before it, and the
 * last used address depends on how the start address step went.
 */
#include "rdm/workers/RDM_CollectionOrder.h"

#include <QScopeGuard>

#include "rdm/transport/RDM_Hex.h"
#include "LogMacros.h"
#include "rdm/workers/RDM_Parameters_Get.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"

namespace RDM_CollectionOrderDetail {

using Outcome = RDM_CollectionOrder::Outcome;
using Context = RDM_CollectionOrder::Context;
using Step = RDM_CollectionOrder::Step;
using Record = RDM_ConfigParameters;

using RDM_Hex::hex;

// The reason is the PID text answerTest files a failure under, and collect tests the answer after
// Asked only when it is not empty. Steps that test their own requests, or whose silence must not
// end the reading, therefore pass an empty one.
Step make(int number, bool refresh, const QString &reason, std::function<Outcome(Context &)> run)
{
    Step step;
    step.number = number;
    step.refreshTest = refresh;
    step.reason = reason;
    step.run = std::move(run);
    return step;
}

// A refused request leaves the cell "N/A".
template <typename T>
void markRefused(Context &c, RDM_Cell<T> &cell)
{
    if (c.reader.nackReceived())
        cell.flags.setValid(false);
}

// One request into one cell: the cell counts as read while it is asked, and a refusal
// leaves it "N/A". ask gets the fixture's UID and the cell's value.
template <typename T, typename Ask>
void askInto(Context &c, RDM_Cell<T> &cell, Ask ask)
{
    // Set before asking, because markRefused only ever clears it. The UID goes out as a local
    // copy, so nothing ask does through its reference reaches c.devUID.
    cell.flags.setValid(true);
    qint64 uid = c.devUID;
    ask(uid, cell.value);
    markRefused(c, cell);
}

Step charStep(int number, bool refresh, quint16 pid, RDM_Cell<quint8> Record::*field,
              RDM_ParameterCatalog::Conversion conversion = RDM_ParameterCatalog::Conversion::None)
{
    return make(number, refresh, RDM_Pid::listText(pid), [pid, field, conversion](Context &c) {
        if (!c.listed(pid))
            return Outcome::Continue;
        askInto(c, c.record.*field, [&](qint64 &uid, quint8 &value) {
            value = quint8(RDM_ParameterCatalog::shownFromRaw(conversion, c.reader.getDataChar(uid, pid, c.sub)));
        });
        return Outcome::Asked;
    });
}

// A plain step: one GET of a listed parameter into the record cell the catalog names,
// read as the cell's width asks and converted as the catalog says.
Step plainStep(int number, bool refresh, quint16 pid)
{
    const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(pid);
    Q_ASSERT(entry && entry->cell.isSet());
    const RDM_ParameterCatalog::Cell target = entry->cell;
    if (target.byte)
        return charStep(number, refresh, pid, target.byte, entry->conversion);
    return make(number, refresh, RDM_Pid::listText(pid), [pid, target](Context &c) {
        if (!c.listed(pid))
            return Outcome::Continue;
        CellFlags &flags = *target.flagsIn(c.record);
        flags.setValid(true);
        qint64 uid = c.devUID;
        // The member that is set picks the width: 16 bits for word, 32 for dword and limit,
        // otherwise text. A limit is signed, so raw 0xFFFFFF9C is kept as -100.
        if (target.word)
            (c.record.*target.word).value = c.reader.getDataShort(uid, pid, c.sub);
        else if (target.dword)
            (c.record.*target.dword).value = c.reader.getDataInt(uid, pid, c.sub);
        else if (target.limit)
            (c.record.*target.limit).value = qint32(c.reader.getDataInt(uid, pid, c.sub));
        else
            (c.record.*target.text).value = c.reader.getDataString(uid, pid, c.sub);
        if (c.reader.nackReceived())
            flags.setValid(false);
        return Outcome::Asked;
    });
}

// A support marker: the flag says the fixture lists the parameter; nothing is asked.
Step markerStep(int number, bool refresh, quint16 pid, CellFlags Record::*field)
{
    return make(number, refresh, QString(), [pid, field](Context &c) {
        if (c.listed(pid))
            (c.record.*field).setValid(true);
        return Outcome::Continue;
    });
}

// Needs all three PIDs listed, then makes two requests. Each is tested here under its own PID,
// which one step reason could not do, and the step returns Continue so that collect does not test
// again. An answered address is settled by the first test, so a mask that stays unanswered does
// not take the address away with it.
Outcome ipStep(Context &c)
{
    if (!c.listed(RDM_Pid::IPV4_CURRENT_ADDRESS) || !c.listed(RDM_Pid::IPV4_STATIC_ADDRESS)
        || !c.listed(RDM_Pid::INTERFACE_APPLY_CONFIGURATION))
        return Outcome::Continue;
    c.record.ipConfigSupported.setValid(true);
    askInto(c, c.record.ipAddress, [&](qint64 &uid, auto &address) { c.reader.getIP(uid, address.data(), 0); });
    if (!RDM_CollectionOrder::answerTest(c, RDM_Pid::listText(RDM_Pid::IPV4_CURRENT_ADDRESS)))
        return Outcome::Stop;
    askInto(c, c.record.subnetMask, [&](qint64 &uid, auto &mask) { c.reader.getSubMask(uid, mask.data(), 0); });
    if (!RDM_CollectionOrder::answerTest(c, RDM_Pid::listText(RDM_Pid::IPV4_STATIC_ADDRESS)))
        return Outcome::Stop;
    return Outcome::Continue;
}

Outcome macStep(Context &c)
{
    if (!c.listed(RDM_Pid::INTERFACE_HARDWARE_ADDRESS_TYPE1)) {
        LOG_INFO("\n========MAC PID not Supported ", hex(c.devUID));
        LOG_INFO("Support List = ", hex(c.devUID), c.list);
        return Outcome::Continue;
    }
    LOG_INFO("\n========MAC PID Supported ", hex(c.devUID));
    askInto(c, c.record.macAddress, [&](qint64 &uid, auto &mac) { c.reader.getMacAddress(uid, mac.data(), 0); });
    return Outcome::Asked;
}

// Decides how the fixture is reached and overwrites the record's connection type with the result.
// On Art-Net the MAC addresses decide: equal ones mean the fixture is the node itself, otherwise
// the node's name and IP are shown as the connection. Every other type becomes USB_CABLE.
Outcome linkStep(Context &c)
{
    Record &r = c.record;
    if (r.connectionType == ETHERNET || r.connectionType == ETHERNET_ARTNET) {
        qint64 mac = 0;
        // Folds the bytes most significant first: 0x12, 0x34, 0x56 become 0x12, then 0x1234, then
        // 0x123456, the form in which the entry's MAC is compared.
        for (quint8 byte : r.macAddress.value)
            mac = (mac << 8) | byte;
        LOG_INFO("Dev Addr = ", hex(c.devUID), " ARTPoll MAC Addr ", hex(c.entry.eth.MAC), " PID MAC Addr ", hex(mac));
        if (mac == c.entry.eth.MAC) {
            r.connectionType = ETHERNET;
            r.connection.value = QStringLiteral("Art-Net");
        } else {
            r.connectionType = ETHERNET_ARTNET;
            r.connection.value = c.entry.eth.longName + QStringLiteral(" (") + c.entry.eth.IP + QStringLiteral(")");
        }
        r.universe = c.entry.eth.universe;
        r.universeFlags.setValid(true);
        r.artNetOem.setRead(quint16(c.entry.eth.OEM));
    } else {
        r.connectionType = USB_CABLE;
        r.connection.value = QStringLiteral("Orbanis Cable");
        r.artNetOem.flags.setValid(false);
        if (c.listed(RDM_Pid::ENDPOINT_TO_UNIVERSE)) {
            RDM_CollectionOrder::settle(c);  // the link is known whatever the endpoint answers
            r.universeFlags.setValid(true);
            qint64 uid = c.devUID;
            c.reader.getEndPointUniverse(uid, RDM_Pid::ENDPOINT_TO_UNIVERSE, &r.endpoint, &r.universe, c.sub);
            if (c.reader.nackReceived())
                r.universeFlags.setValid(false);
            if (!RDM_CollectionOrder::answerTest(c, RDM_Pid::listText(RDM_Pid::ENDPOINT_TO_UNIVERSE)))
                return Outcome::Stop;
        }
    }
    LOG_INFO("Connection type ", int(r.connectionType), " , ", r.connection.value, " for dev = ", hex(c.devUID),
             " subDev = ", c.sub);
    emit c.reader.emitUpdateFixtureType(c.devUID, r.connectionType);
    return Outcome::Continue;
}

Outcome manufacturerStep(Context &c)
{
    if (!c.listed(RDM_Pid::MANUFACTURER_LABEL))
        return Outcome::Continue;
    askInto(c, c.record.manufacturer, [&](qint64 &uid, auto &) {
        c.record.setManufacturerText(c.reader.getDataString(uid, RDM_Pid::MANUFACTURER_LABEL, c.sub));
    });
    return Outcome::Asked;
}

// E1.20 lets a fixture hold no label: it answers DEVICE_LABEL with no data, which the
// text request gives as the placeholder "N/A". The label was read all the same, so the
// cell holds an empty label the page shows and lets the user set, never the
// placeholder that means "not read" there.
Outcome labelStep(Context &c)
{
    if (!c.listed(RDM_Pid::DEVICE_LABEL))
        return Outcome::Continue;
    askInto(c, c.record.label, [&](qint64 &uid, QString &label) {
        label = c.reader.getDataString(uid, RDM_Pid::DEVICE_LABEL, c.sub);
        if (label == QLatin1String("N/A"))
            label.clear();
    });
    return Outcome::Asked;
}

// Both PIDs must be listed, as one call brings the current mode, the count, the descriptions and
// the footprints together. The mode text is composed from them afterwards, so the order of the two
// statements counts.
Outcome personalityStep(Context &c)
{
    if (!c.listed(RDM_Pid::DMX_PERSONALITY) || !c.listed(RDM_Pid::DMX_PERSONALITY_DESCRIPTION))
        return Outcome::Continue;
    askInto(c, c.record.personality, [&](qint64 &uid, PersonalityInfo &p) {
        c.reader.getDeviceMode(uid, p.current, p.count, p.descriptions, p.footprint, p.footprints, c.sub);
        p.modeText = p.composeModeText();
    });
    if (c.reader.slotsBrokenOff()) {
        // The mode was read whole; only the channel names of its slots are missing (its
        // channel list went out unfinished).
        RDM_CollectionOrder::settle(c);
        // answerTest names this in its warning and in the unread list instead of the personality;
        // the step is still filed under DMX_PERSONALITY, and the settle above keeps the mode if
        // the record is rolled back.
        c.unreadWhat = QStringLiteral("SLOT_DESCRIPTION");
    }
    return Outcome::Asked;
}

// Sends no request. unreadSteps holds the steps given up in this reading, so the start address
// step must come earlier in the table; if it was given up, this cell becomes N/A.
Outcome lastUsedAddressStep(Context &c)
{
    // Worked out from the address: an address not read would give a wrong one.
    c.record.lastUsedAddress.setValid(!c.unreadSteps.contains(RDM_Pid::listText(RDM_Pid::DMX_START_ADDRESS)));
    return Outcome::Asked;  // only a transport abort since the address can end it
}

Outcome statusStep(Context &c)
{
    askInto(c, c.record.status, [&](qint64 &uid, auto &status) { c.reader.getStatusOfDevice(uid, status, c.sub); });
    return Outcome::Continue;  // a fixture without status messages is still read
}

// Tests its own request and so returns Continue at the end. The UID key is settled first, which
// keeps it if the version request is rolled back. The version cell is judged by its text, not by a
// refusal: an empty text means N/A.
Outcome firmwareStep(Context &c)
{
    Record &r = c.record;
    r.uidKey.value = c.devUID;
    r.uidKey.flags.setValid(false);
    RDM_CollectionOrder::settle(c);
    qint64 uid = c.devUID;
    r.firmwareVersion.value = c.reader.getDataString(uid, RDM_Pid::DEVICE_INFO, c.sub);
    r.firmwareVersion.flags.setValid(!r.firmwareVersion.value.isEmpty());
    // Comes before answerTest, so a pending discovery refresh ends the reading without saving the
    // fixture for a retry.
    if (RDM_CollectionOrder::refreshRequested(c))
        return Outcome::Stop;
    if (!RDM_CollectionOrder::answerTest(c, RDM_Pid::listText(RDM_Pid::DEVICE_INFO)))
        return Outcome::Stop;
    // The library's newest firmware follows the model read with DEVICE_INFO before the
    // collection, whatever the version request brought.
    LatestVersion latest = c.reader.latestFirmware(r.deviceModelId.value);
    latest.deviceModelID = r.deviceModelId.value;
    latest.flags.setValid(!latest.version.isEmpty());
    r.latestFirmware = latest;
    return Outcome::Continue;
}

Outcome dcOutputStep(Context &c)
{
    if (!c.listed(RDM_Pid::DC_OUTPUT))
        return Outcome::Continue;
    Record &r = c.record;
    RDM_Cell<quint8> *cells[4] = {&r.dcOutput1, &r.dcOutput2, &r.dcOutput3, &r.dcOutput4};
    qint64 uid = c.devUID;
    for (int k = 0; k < 4; ++k) {
        // Outputs are counted from 1 while the array starts at 0: k = 2 asks for output 3 and
        // fills dcOutput3. The refusal is read before the next request, so each output gets its
        // own flag.
        cells[k]->value = c.reader.getDataChar(uid, RDM_Pid::DC_OUTPUT, c.sub, quint8(k + 1));
        cells[k]->flags.setValid(!c.reader.nackReceived());
    }
    LOG_INFO("DC_OUTPUT atr Support? : [", cells[0]->valid(), cells[1]->valid(), cells[2]->valid(), cells[3]->valid(),
             "]");
    LOG_INFO("DC_OUTPUT Values : [", cells[0]->value, cells[1]->value, cells[2]->value, cells[3]->value, "]");
    // Adds an entry for each output whose cell is valid: with output 2 refused and the others
    // read, the list gains DC_OUTPUT_1, DC_OUTPUT_3 and DC_OUTPUT_4 beside the PID's own text.
    for (int k = 0; k < 4; ++k) {
        if (cells[k]->valid())
            c.list.append(QStringLiteral("DC_OUTPUT_%1").arg(k + 1));
    }
    // Each output's cell already says whether it was read.
    RDM_CollectionOrder::settle(c);
    return Outcome::Asked;
}

Outcome selfTestStep(Context &c)
{
    if (!c.listed(RDM_Pid::PERFORM_SELFTEST) || !c.listed(RDM_Pid::SELF_TEST_DESCRIPTION))
        return Outcome::Continue;
    askInto(c, c.record.selfTest,
            [&](qint64 &uid, auto &selfTest) {
                selfTest.descriptions = c.reader.getSelfTestDescriptions(uid, c.sub, &selfTest.numbers);
            });
    return Outcome::Asked;
}

Outcome factoryDefaultsStep(Context &c)
{
    if (!c.listed(RDM_Pid::FACTORY_DEFAULTS))
        return Outcome::Continue;
    askInto(c, c.record.factoryDefaults, [&](qint64 &uid, auto &value) {
        value = c.reader.getDataBool(uid, RDM_Pid::FACTORY_DEFAULTS, c.sub) ? 1 : 0;
    });
    return Outcome::Asked;
}

// DIMMER_CURVE wins when both PIDs are listed; CURVE is asked only in its absence. Each branch
// tests its request under the PID it used, so the step needs no reason and returns Continue. With
// neither listed, nothing is asked and the cell stays as it was.
Outcome dimmerCurveStep(Context &c)
{
    qint64 uid = c.devUID;
    DimmerCurveInfo &curve = c.record.dimmerCurve.value;
    if (c.listed(RDM_Pid::DIMMER_CURVE)) {
        askInto(c, c.record.dimmerCurve, [&](qint64 &asked, DimmerCurveInfo &value) {
            value.current = c.reader.getDataChar(asked, RDM_Pid::DIMMER_CURVE, c.sub);
        });
        if (!RDM_CollectionOrder::answerTest(c, RDM_Pid::listText(RDM_Pid::DIMMER_CURVE)))
            return Outcome::Stop;
    } else if (c.listed(RDM_Pid::CURVE)) {
        curve.hasCurveList = 1;
        c.reader.getAlternateCurve(uid, curve.current, curve.count, curve.descriptions, c.sub);
        if (!RDM_CollectionOrder::answerTest(c, RDM_Pid::listText(RDM_Pid::CURVE)))
            return Outcome::Stop;
    }
    return Outcome::Continue;
}

Outcome presetLimitStep(Context &c)
{
    if (!c.listed(RDM_Pid::PRESET_PLAYBACK_LIMIT))
        return Outcome::Continue;
    qint64 uid = c.devUID;
    c.record.presetFlags.setValid(true);
    c.reader.getPresetPlaybackLimit(uid, c.record.presetCount, c.record.presetLimit, c.sub);
    if (c.reader.nackReceived())
        c.record.presetFlags.setValid(false);
    return Outcome::Asked;
}

// The table is the reading order, and each number follows its place in it. The second argument
// says whether collect looks for a discovery refresh before the step; the reason is the PID text a
// failure is filed under. A new plain step needs a catalog entry that names a cell, or plainStep
// has nowhere to put the value.
QList<Step> buildSteps()
{
    using P = RDM_Pid;
    const auto reason = [](quint16 pid) {
        return RDM_Pid::listText(pid);
    };
    QList<Step> s;
    s << make(1, false, QString(), ipStep) << make(2, true, reason(P::INTERFACE_HARDWARE_ADDRESS_TYPE1), macStep)
      << make(3, true, QString(), linkStep) << make(4, false, reason(P::MANUFACTURER_LABEL), manufacturerStep)
      << make(5, true, reason(P::DEVICE_LABEL), labelStep) << plainStep(6, true, P::FIXTURE_ID)
      << make(7, true, reason(P::DMX_PERSONALITY), personalityStep)
      << plainStep(8, true, P::PAN_INVERT)
      << plainStep(9, true, P::TILT_INVERT)
      << plainStep(10, true, P::PAN_TILT_SWAP)
      << make(11, true, reason(P::DMX_START_ADDRESS),
              [](Context &c) {
                  // Asks without consulting the support list, unlike the plain steps, so a fixture
                  // that does not list this PID is asked too.
                  qint64 uid = c.devUID;
                  c.record.dmxAddress.flags.setValid(true);
                  c.record.dmxAddress.value = c.reader.getDataShort(uid, RDM_Pid::DMX_START_ADDRESS, c.sub);
                  markRefused(c, c.record.dmxAddress);
                  return Outcome::Asked;
              })
      << make(12, true, reason(P::DEVICE_INFO), lastUsedAddressStep) << plainStep(13, true, P::SHOW_ID)
      << plainStep(14, true, P::SHOW_KEY)
      << plainStep(15, true, P::RF_OUTPUT_POWER)
      << plainStep(16, true, P::ANTENNA_TYPE)
      << plainStep(17, true, P::UCM_CONNECTION_STATE)
      << plainStep(18, true, P::MODULE_MANUFACTURER)
      << plainStep(19, true, P::MODULE_MODEL)
      << plainStep(20, true, P::MODULE_FIRMWARE) << make(21, true, QString(), statusStep)
      << plainStep(22, true, P::DEVICE_HOURS)
      << plainStep(23, true, P::DEVICE_HOURS_TOTAL)
      << plainStep(24, true, P::LAMP_STATE) << plainStep(25, true, P::LAMP_HOURS)
      << plainStep(26, true, P::LAMP_HOURS_TOTAL)
      << plainStep(27, true, P::LAMP_STRIKES)
      << plainStep(28, true, P::DEVICE_POWER_CYCLES)
      << plainStep(29, true, P::POWER_CYCLES_TOTAL)
      << plainStep(30, true, P::SERIAL_NUMBER) << make(31, true, QString(), firmwareStep)
      << plainStep(32, false, P::DISPLAY_AUTO_OFF)
      << plainStep(33, true, P::DISPLAY_SHOW_ERRORS)
      << plainStep(34, true, P::DISPLAY_INVERT)
      << plainStep(35, true, P::DISPLAY_LEVEL)
      << plainStep(36, true, P::DISPLAY_CONTRAST)
      << plainStep(37, true, P::HIBERNATION)
      << plainStep(38, true, P::POWER_STATE) << make(39, false, reason(P::DC_OUTPUT), dcOutputStep)
      << plainStep(40, true, P::AUTO_EMPTY_WATER)
      << plainStep(41, true, P::OUTDOOR_ACTION)
      << plainStep(42, true, P::FAN_CLEAN)
      << make(43, true, reason(P::PERFORM_SELFTEST), selfTestStep)
      << make(44, true, reason(P::FACTORY_DEFAULTS), factoryDefaultsStep)
      << plainStep(45, true, P::POWER_LIMIT)
      << plainStep(46, true, P::DMX_LOST_MODE);
    // The step still returns Asked, but collect skips answerTest when the reason is empty, so no
    // test follows it and what it wrote to the record stays.
    Step standAlone = plainStep(47, true, P::STAND_ALONE_MODE);
    standAlone.reason.clear();  // a fixture without stand-alone mode is still read
    s << standAlone << plainStep(48, false, P::RESET_VIA_DMX)
      << plainStep(49, true, P::FOLLOW_SPOT_MODE)
      << plainStep(50, true, P::PAN_TILT_SPEED)
      << plainStep(51, true, P::EFFECTS_SPEED) << make(52, true, QString(), dimmerCurveStep)
      << plainStep(53, true, P::FOCUS_TRACKING)
      << plainStep(54, true, P::FRAMING_MODE)
      << plainStep(55, true, P::TUNGSTEN_MODE)
      << plainStep(56, true, P::HYPER_ZOOM)
      << plainStep(57, true, P::COOLING_MODE)
      << plainStep(58, true, P::BEAM_SHAPER)
      << plainStep(59, true, P::PIXEL_FLIP_MODE)
      << plainStep(60, true, P::STUDIO_MODE)
      << plainStep(61, true, P::LAMP_OFF_VIA_DMX)
      << plainStep(62, true, P::LAMP_ON_MODE)
      << plainStep(63, true, P::EXTRA_BLACKOUT)
      << plainStep(64, true, P::EFFECTS_SHORTCUTS)
      << plainStep(65, true, P::VIDEO_TRACKING)
      << plainStep(66, true, P::STROBE_BEHAVIOR)
      << plainStep(67, true, P::COLOR_MODE)
      << plainStep(68, true, P::COLOR_OUTPUT_MODE)
      << plainStep(69, true, P::MANUAL_CTC)
      << plainStep(70, true, P::MANUAL_TINT)
      << plainStep(71, true, P::COMPACT_MODE_ZINT)
      << plainStep(72, true, P::KEYLIGHT_CALIBRATION)
      << plainStep(73, false, P::GOBO_CT_CORRECTION)
      << plainStep(74, false, P::END_COMPENSATION)
      << markerStep(75, true, P::PAN_TILT_RESET, &Record::panTiltResetSupported)
      << plainStep(76, false, P::PAN_TILT_LIMITS_ENABLED)
      << plainStep(77, true, P::PAN_LIMIT_MIN)
      << plainStep(78, true, P::PAN_LIMIT_MAX)
      << plainStep(79, true, P::TILT_LIMIT_MIN)
      << plainStep(80, true, P::TILT_LIMIT_MAX)
      << markerStep(81, true, P::MANUAL_MODE, &Record::manualModeSupported)
      << markerStep(82, false, P::CAPTURE_PRESET, &Record::capturePresetSupported)
      << markerStep(83, false, P::PRESET_PLAYBACK, &Record::presetPlaybackSupported)
      << make(84, false, reason(P::PRESET_PLAYBACK_LIMIT), presetLimitStep)
      << charStep(85, true, P::DMX_LOST_MODE, &Record::dmxLostModeAgain)
      << plainStep(86, false, P::FIXTURE_LENGTH);
    return s;
}

}  // namespace RDM_CollectionOrderDetail

bool RDM_CollectionOrder::Context::listed(quint16 wirePid) const
{
    return list.contains(RDM_Pid::listText(wirePid));
}

const QList<RDM_CollectionOrder::Step> &RDM_CollectionOrder::steps()
{
    // Built on first use and then shared by every reading, so a step must not keep anything of a
    // single fixture; that belongs in the Context.
    static const QList<Step> table = RDM_CollectionOrderDetail::buildSteps();
    return table;
}

bool RDM_CollectionOrder::refreshRequested(const Context &context)
{
    return context.reader.discoveryRefresh();
}

// Turns the PID text of a reason into a name for the log and the unread list. For wire PID 0x00f0
// the PID part reads "PID 0x00f0", and a catalog entry puts its name in front, with the PID part
// in brackets. Text that is not hexadecimal leaves ok false, so the catalog is not asked and only
// the PID part comes back.
QString RDM_CollectionOrder::parameterName(const QString &reason)
{
    bool ok = false;
    const quint16 wirePid = RDM_Pid::wire(reason.toUShort(&ok, 16));
    const QString pidText = QStringLiteral("PID 0x%1").arg(wirePid, 4, 16, QLatin1Char('0'));
    const RDM_ParameterCatalog::Entry *entry = ok ? RDM_ParameterCatalog::forPid(wirePid) : nullptr;
    // The column's header, as the user sees it, else the parameter's name.
    const QString name = entry ? QString::fromLatin1(*entry->header ? entry->header : entry->name).simplified()
                               : QString();
    return name.isEmpty() ? pidText : name + QStringLiteral(" (") + pidText + QLatin1Char(')');
}

// Decides whether the reading continues after a request. With an answer and no abort, the record
// is settled and the result is true. Without an answer, a step the history allows to be skipped is
// rolled back and noted as unread, and the result is true as well. Otherwise the fixture is saved
// for another try, and false tells the caller to stop.
bool RDM_CollectionOrder::answerTest(Context &context, const QString &reason)
{
    RDM_Parameters_Get &reader = context.reader;
    const bool aborted = reader.isInterfaceAbort(context.devUID, context.sub);
    if (!reader.m_noAnswer && !aborted) {
        settle(context);
        return true;
    }
    // deviceAnswers comes last and is called only when the history allows skipping, so a device
    // that has gone quiet altogether still ends the reading.
    if (!aborted && (context.goOnPastAny || context.goOnPast.contains(reason))
        && reader.deviceAnswers(context.devUID, context.sub)) {
        // Asked in an earlier reading too and still without a usable answer, while the
        // device answers: what this request left in the record (a half answer, another
        // parameter's value) goes, its cells stay "N/A" and the reading goes on.
        const QString what = context.unreadWhat.isEmpty() ? parameterName(reason) : context.unreadWhat;
        LOG_WARN(" no usable answer for ", what, " from ", RDM_CollectionOrderDetail::hex(context.devUID),
                 " subDev ", context.sub, ": not read, the reading goes on");
        context.record = context.settled;
        context.unreadSteps.insert(reason);
        context.unread.append(what);
        // Cleared because the next step may send nothing: lastUsedAddressStep would otherwise be
        // failed by the start address's missing answer.
        reader.m_noAnswer = false;
        return true;
    }
    // Stays empty on an abort, so the result blames no parameter for it; the retry below is saved
    // either way.
    if (!aborted)
        context.stoppedAt = reason;
    reader.saveFixtureForRetryReCollectingParameters(context.devUID, reason, context.sub);
    return false;
}

// Returns true only when the whole table was walked and no discovery refresh is pending at the
// end. The record can then still have cells marked N/A, since refused requests and skipped steps
// do not make the reading fail. On false it may be partly filled.
bool RDM_CollectionOrder::collect(RDM_Parameters_Get &reader, qint64 devUID, RDM_ConfigParameters &record,
                                  const QString &model, const FixtureConnection &entry, QStringList &list)
{
    LOG_FUNCTION();
    Q_UNUSED(model);
    reader.m_noAnswer = false;
    // Emptied ahead of the early returns below, which leave before the guard is set up and would
    // otherwise keep the previous reading's result in place.
    reader.m_lastCollection = Result();
    LOG_INFO("\n========collectRequiredFixtureParameters in ==> ", RDM_CollectionOrderDetail::hex(devUID),
             record.subDevice, reader.m_discoveryRefresh.load());
    if (reader.m_discoveryRefresh)
        return false;
    if (list.isEmpty()) {
        LOG_INFO("SupportList Empty ", RDM_CollectionOrderDetail::hex(devUID), record.subDevice);
        return false;
    }
    record.connection.flags.setValid(true);
    record.devUID.setRead(devUID);
    const QString uidText = RDM_CollectionOrderDetail::hex(devUID);
    record.isMakerFixture =
        (uidText.startsWith(QLatin1String("7ff4")) || uidText.startsWith(QLatin1String("0x7ff4"))) ? 1 : 0;
    LOG_INFO(record.isMakerFixture ? "Fixture Type :  Tovrek " : "Fixture Type :  Non-Tovrek ");

    Context context{reader, devUID, record, entry, list, record.subDevice};
    {
        // Earlier readings decide what may be skipped now: the steps that went unread before or,
        // once failedReadings reaches kWholeReadings, any step. Until then, a step failing for the
        // first time ends the reading.
        const RDM_Parameters_Get::UnreadHistory history = reader.unreadHistory(devUID, record.subDevice);
        context.goOnPast = history.unreadSteps;
        context.goOnPastAny = history.failedReadings >= RDM_Parameters_Get::kWholeReadings;
    }
    // Runs on every return from here on, so m_lastCollection also tells where a reading that
    // returned false stopped.
    const auto report = qScopeGuard([&] {
        reader.m_lastCollection = Result{context.unreadSteps, context.unread, context.stoppedAt};
    });
    for (const Step &step : steps()) {
        if (step.refreshTest && refreshRequested(context))
            return false;
        // Makes the record before this step the state answerTest goes back to, so a failed step
        // cannot undo the cells of earlier ones.
        settle(context);
        context.unreadWhat.clear();
        const Outcome outcome = step.run(context);
        if (outcome == Outcome::Stop)
            return false;
        if (outcome == Outcome::Asked && !step.reason.isEmpty() && !answerTest(context, step.reason))
            return false;
    }
    // Step 86 is not flagged for the refresh test, so a refresh requested during the last steps is
    // noticed only here.
    return !refreshRequested(context);
}
