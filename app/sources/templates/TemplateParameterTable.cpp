/*
 * Holds the settings-template parameters as two constexpr arrays and answers lookups over them by
 * name or by DC output number. Each row joins a template name and its default texts to a wire PID,
 * an encoder with its accepted range and a record cell, so encoding a value, showing it and
 * judging whether it was read can all start from the same row. The lookups scan from the top and
 * return pointers into the static arrays, which stay valid for the whole run and must not be
 * freed. Nothing is changed at run time, so the calls need no order.
 */
#include "templates/TemplateParameterTable.h"

#include "rdm/records/SetRDMParameter.h"

namespace TemplateParameterTableDetail {
using Row = TemplateParameterTable::Row;
using V = TemplateParameterTable::Value;
using S = TemplateParameterTable::Support;
using F = TemplateParameterTable::Factory;
using E = TemplateParameterTable::Encoder;
// The catalog's cell makers (byte, word, dword, limit) and its P and R.
using namespace RDM_ParameterCatalogDetail;

// The range stays at its default of 0..0 here and in kAddress. That does not mean that only 0 is
// accepted: these two encoders take no number.
constexpr TemplateParameterTable::Accepts kText{E::Text};
constexpr TemplateParameterTable::Accepts kAddress{E::Address};
constexpr TemplateParameterTable::Accepts kByte{E::Byte, 0, 255};
// The upper end is 254 because the encoder sends the value plus 1 in one byte: 254 goes out as
// 255, while 255 would become 256 and no longer fit.
constexpr TemplateParameterTable::Accepts kPlusOne{E::BytePlusOne, 0, 254};
constexpr TemplateParameterTable::Accepts kOnOff{E::OnOff, 0, 1};
// The number is a position in the parameter's list, not the code that is sent, so 0..255 is only
// an outer bound and the list itself may be shorter.
constexpr TemplateParameterTable::Accepts kPosition{E::Position, 0, 255};
constexpr TemplateParameterTable::Accepts kU16{E::UInt16, 0, 65535};
// The bounds are qint64, so the largest 32-bit unsigned number is held as a positive value and
// compares correctly with a negative input.
constexpr TemplateParameterTable::Accepts kU32{E::UInt32, 0, 4294967295LL};
// The encoder adds 32767, so this range fills 16 bits exactly: -32767 becomes 0, 0 becomes 32767
// and 32768 becomes 65535. One step further at either end would wrap.
constexpr TemplateParameterTable::Accepts kLimit{E::Limit, -32767, 32768};

// Builds the row of one DC output. The four rows share a single PID, so only the output number
// tells them apart, and each gets its own record cell through the member pointer. It is constexpr
// because kRows, which calls it, is built at compile time.
constexpr Row dcOutput(const char *name, int output, RDM_Cell<quint8> R::*cell)
{
    // The braces fill Row by position, so a field added in the middle of Row must be added here
    // and in kRows as well. The range 0..255 covers the value byte alone; the output number comes
    // from the row's last field here.
    return {"Power", name, P::DC_OUTPUT, "0", "0", F::Applies, {E::DcOutput, 0, 255}, byte(cell), V::DcOutput, S::DcOutput, output};
}

// clang-format off
constexpr Row kRows[] = {
    {"Patch", "Fixture Label", P::DEVICE_LABEL, "", "", F::Applies, kText, {}, V::Label},
    {"Patch", "Fixture ID", P::FIXTURE_ID, "0", "0", F::Applies, kU16, word(&R::fixtureId)},
    {"Patch", "DMX Mode", P::DMX_PERSONALITY, "0", "0", F::Applies, kPlusOne, {}, V::Personality},
    {"Patch", "DMX Universe", P::ENDPOINT_TO_UNIVERSE, "1", "1", F::Applies, {E::Universe, 1, 63999}, {}, V::Universe, S::Universe},
    {"Patch", "DMX Start Address", P::DMX_START_ADDRESS, "1", "1", F::Applies, {E::StartAddress, 1, 512}, word(&R::dmxAddress), V::Number, S::Always},
    {"Patch", "Compact Mode", P::COMPACT_MODE_ZINT, "0", "0", F::Applies, kByte, byte(&R::compactModeZint)},
    {"Patch", "Pan Invert", P::PAN_INVERT, "0", "0", F::Applies, kOnOff, byte(&R::panInvert), V::OnOff},
    {"Patch", "Tilt Invert", P::TILT_INVERT, "0", "0", F::Applies, kOnOff, byte(&R::tiltInvert), V::OnOff},
    {"Patch", "Pan/Tilt Swap", P::PAN_TILT_SWAP, "0", "0", F::Applies, kOnOff, byte(&R::panTiltSwap), V::OnOff},
    {"Patch", "Pixel Flip Mode", P::PIXEL_FLIP_MODE, "0", "0", F::Applies, kByte, byte(&R::pixelFlipMode)},
    {"Patch", "IP Address Mode", TemplateParameterTable::kAddressModePid, "0", "0", F::Applies, {E::AddressMode, 0, 2}, {}, V::None, S::Network},
    {"Patch", "IP Address", SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS, "2.128.10.254.32", "0", F::Applies, kAddress, {}, V::Ipv4, S::Network},
    {"UCM", "UCM SHOW ID", P::SHOW_ID, "101", "101", F::Applies, kU16, word(&R::showId)},
    {"UCM", "UCM SHOW KEY", P::SHOW_KEY, "0", "0", F::Applies, kU16, word(&R::showKey)},
    {"UCM", "UCM RF OUTPUT POWER", P::RF_OUTPUT_POWER, "0", "0", F::Applies, kByte, byte(&R::rfOutputPower)},
    {"UCM", "UCM ANTENNA TYPE", P::ANTENNA_TYPE, "0", "0", F::Applies, kPlusOne, byte(&R::antennaType), V::MinusOne},
    {"Light", "Dimmer Curve", P::DIMMER_CURVE, "1", "1", F::Applies, {E::DimmerCurve, 0, 255}, {}, V::Curve, S::DimmerCurve, 0, P::CURVE},
    {"Light", "Color Mode", P::COLOR_MODE, "2", "2", F::Applies, kByte, byte(&R::colorMode)},
    {"Light", "Output Mode", P::COLOR_OUTPUT_MODE, "0", "0", F::Applies, kByte, byte(&R::colorOutputMode)},
    {"Light", "Manual CTC", P::MANUAL_CTC, "0", "0", F::Applies, {E::ManualCtc, 0, 238}, word(&R::manualCtc)},
    {"Light", "Manual TINT", P::MANUAL_TINT, "0", "0", F::Applies, {E::ManualTint, 0, 21}, byte(&R::manualTint)},
    {"Light", "Keylight Calibration", P::KEYLIGHT_CALIBRATION, "1", "1", F::Applies, kByte, byte(&R::keylightCalibration)},
    {"Light", "Gobo Ct", P::GOBO_CT_CORRECTION, "1", "1", F::Applies, kByte, byte(&R::goboCtCorrection)},
    {"Light", "End Compensation", P::END_COMPENSATION, "1", "1", F::Applies, kByte, byte(&R::endCompensation)},
    {"Light", "Video Tracking", P::VIDEO_TRACKING, "0", "0", F::Applies, kByte, byte(&R::videoTracking)},
    {"Light", "Strobe Behavior", P::STROBE_BEHAVIOR, "0", "0", F::Applies, kByte, byte(&R::strobeBehavior)},
    {"Light", "Tungsten Emulator", P::TUNGSTEN_MODE, "0", "0", F::Applies, kByte, byte(&R::tungstenMode)},
    {"Power", "Power Limit", P::POWER_LIMIT, "0", "0", F::Never, kByte, byte(&R::powerLimit)},
    {"Power", "Hibernation", P::HIBERNATION, "0", "0", F::Never, kByte, byte(&R::hibernation)},
    {"Power", "DMX Lost Mode", P::DMX_LOST_MODE, "0", "0", F::Never, kByte, byte(&R::dmxLostModeAgain)},
    {"Power", "Stand-Alone Mode", P::STAND_ALONE_MODE, "0", "0", F::Never, kByte, byte(&R::standAloneMode)},
    {"Power", "Reset Via DMX", P::RESET_VIA_DMX, "1", "1", F::Applies, kByte, byte(&R::resetViaDmx)},
    {"Power", "Lamp Off via DMX", P::LAMP_OFF_VIA_DMX, "1", "1", F::Applies, kByte, byte(&R::lampOffViaDmx)},
    {"Power", "Lamp On Mode", P::LAMP_ON_MODE, "0", "0", F::Applies, kByte, byte(&R::lampOnMode)},
    {"Power", "Lamp State", P::LAMP_STATE, "0", "0", F::Applies, kPosition, byte(&R::lampState), V::Position},
    {"Power", "Power State", P::POWER_STATE, "3", "3", F::Applies, kPosition, byte(&R::powerState), V::Position},
    dcOutput("DC Output-1", 1, &R::dcOutput1),
    dcOutput("DC Output-2", 2, &R::dcOutput2),
    dcOutput("DC Output-3", 3, &R::dcOutput3),
    dcOutput("DC Output-4", 4, &R::dcOutput4),
    {"Display", "Display", P::DISPLAY_AUTO_OFF, "1", "1", F::Applies, kByte, byte(&R::displayAutoOff)},
    {"Display", "Display Show Errors", P::DISPLAY_SHOW_ERRORS, "0", "0", F::Applies, kByte, byte(&R::displayShowErrors)},
    {"Display", "Display Rotation", P::DISPLAY_INVERT, "0", "0", F::Applies, kByte, byte(&R::displayInvert)},
    {"Display", "Display Level", P::DISPLAY_LEVEL, "255", "255", F::Applies, {E::DisplayLevel, 10, 100}, word(&R::displayLevel)},
    {"Display", "Display Contrast", P::DISPLAY_CONTRAST, "32", "32", F::Applies, {E::DisplayContrast, 1, 100}, word(&R::displayContrast)},
    {"Control", "FollowSpot Mode", P::FOLLOW_SPOT_MODE, "1", "1", F::Applies, kByte, byte(&R::followSpotMode)},
    {"Control", "Pan/Tilt Speed", P::PAN_TILT_SPEED, "2", "2", F::Applies, kByte, byte(&R::panTiltSpeed)},
    {"Control", "Effects Speed", P::EFFECTS_SPEED, "3", "3", F::Applies, kByte, byte(&R::effectsSpeed)},
    {"Control", "Effects Shortcuts", P::EFFECTS_SHORTCUTS, "0", "0", F::Applies, kByte, byte(&R::effectsShortcuts)},
    {"Control", "Focus Tracking", P::FOCUS_TRACKING, "0", "0", F::Applies, kByte, byte(&R::focusTracking)},
    {"Control", "Framing Mode", P::FRAMING_MODE, "0", "0", F::Applies, kByte, byte(&R::framingMode)},
    {"Control", "Hyper Zoom", P::HYPER_ZOOM, "0", "0", F::Applies, kByte, byte(&R::hyperZoom)},
    {"Control", "Cooling Mode", P::COOLING_MODE, "0", "0", F::Applies, kByte, byte(&R::coolingMode)},
    {"Control", "Studio Mode", P::STUDIO_MODE, "0", "0", F::Applies, kByte, byte(&R::studioMode)},
    {"Control", "Extra Blackout", P::EXTRA_BLACKOUT, "0", "0", F::Applies, kByte, byte(&R::extraBlackout)},
    {"Pan/Tilt Limits", "Reset Pan/Tilt Limits", P::PAN_TILT_RESET, "0", "0", F::Applies, {E::ResetLimits, 0, 1}, {}, V::None},
    {"Pan/Tilt Limits", "Enable Pan/Tilt Limits", P::PAN_TILT_LIMITS_ENABLED, "1", "1", F::Applies, {E::EnableLimits, 0, 1}, byte(&R::panTiltLimitsEnabled)},
    {"Pan/Tilt Limits", "Pan Limit Min", P::PAN_LIMIT_MIN, "-32767", "-32767", F::Applies, kLimit, limit(&R::panLimitMin)},
    {"Pan/Tilt Limits", "Pan Limit Max", P::PAN_LIMIT_MAX, "32768", "32768", F::Applies, kLimit, limit(&R::panLimitMax)},
    {"Pan/Tilt Limits", "Tilt Limit Min", P::TILT_LIMIT_MIN, "-32767", "-32767", F::Applies, kLimit, limit(&R::tiltLimitMin)},
    {"Pan/Tilt Limits", "Tilt Limit Max", P::TILT_LIMIT_MAX, "32768", "32768", F::Applies, kLimit, limit(&R::tiltLimitMax)},
    {"Outdoor", "Auto Empty Water", P::AUTO_EMPTY_WATER, "0", "0", F::Applies, kByte, byte(&R::autoEmptyWater)},
    {"Outdoor", "Outdoor Action", P::OUTDOOR_ACTION, "0", "0", F::Applies, kByte, byte(&R::outdoorAction)},
    {"Service", "Lamp Hours", P::LAMP_HOURS, "0", "0", F::Never, kU32, dword(&R::lampHours)},
    {"Service", "Lamp Strikes", P::LAMP_STRIKES, "0", "0", F::Never, kU32, dword(&R::lampStrikes)},
    {"Service", "Fan Clean", P::FAN_CLEAN, "0", "0", F::Never, kByte, byte(&R::fanClean)},
    {"Service", "Self Test", P::PERFORM_SELFTEST, "0", "0", F::Never, kByte, {}, V::SelfTest},
    {"Service", "Fixture Length", P::FIXTURE_LENGTH, "0", "0", F::Never, kByte, byte(&R::fixtureLength)},
    {"Service", "Device Hours", P::DEVICE_HOURS, "0", "0", F::Never, kU32, dword(&R::deviceHours)},
    {"Service", "Power Cycles", P::DEVICE_POWER_CYCLES, "0", "0", F::Never, kU32, dword(&R::powerCycles)},
};

// These names are found by accepts() but not by row(), so they have no PID, default text or record
// cell. A name that also stands in kRows would have no effect here, since accepts() searches the
// rows first.
constexpr TemplateParameterTable::ApplyOnly kApplyOnly[] = {
    {"UCM MODULE MANUF", kText},
    {"UCM MODULE MODEL", kText},
    {"UCM MODULE FW", kText},
    {"UCM CONN STATE", kByte},
    {"Subnet Mask", kAddress},
};
// clang-format on
} // namespace TemplateParameterTableDetail

// The span takes its length from the array, so a new row needs no count to be updated. Callers see
// the rows in array order, which makes the order of kRows part of what they rely on.
std::span<const TemplateParameterTable::Row> TemplateParameterTable::rows()
{
    return TemplateParameterTableDetail::kRows;
}

// Kept apart from rows() so that loops over the window's parameters, such as
// TemplateValueTable::names(), do not meet these entries.
std::span<const TemplateParameterTable::ApplyOnly> TemplateParameterTable::applyOnlyRows()
{
    return TemplateParameterTableDetail::kApplyOnly;
}

// Needed because a PID match alone stops at the first of the four output rows.
// TemplateValueTable::apply passes the first data byte of the change record: 3 leads to "DC
// Output-3" and its cell.
const TemplateParameterTable::Row *TemplateParameterTable::dcOutputRow(int output)
{
    // Both tests are needed: rows that are no DC output keep dcOutput at 0, so without the test on
    // shown, output 0 would match the first row, "Fixture Label".
    for (const Row &row : rows())
        if (row.shown == Value::DcOutput && row.dcOutput == output)
            return &row;
    // Numbers such as 0 or 5 end here, so a caller that passes a byte from a fixture must check
    // for nullptr.
    return nullptr;
}

// The column is not stored in the row but looked up in the parameter catalog by PID, so it follows
// the catalog when columns move.
int TemplateParameterTable::listColumn(const Row &row)
{
    // Only "Lamp State" and "Power State" get past this test. Other rows may have a list in the
    // catalog too, but their cells are not translated through positions.
    if (row.shown != Value::Position)
        return -1;
    // The catalog is asked with the wire form of the PID, not with the byte-swapped form that
    // heldPid() gives.
    const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(row.wirePid);
    // A PID without a catalog entry gives -1 as well, so a caller cannot tell it from a row that
    // is no Position row.
    return entry ? entry->column : -1;
}

// Upper and lower case count: "Dmx Mode" does not find "DMX Mode". The first match wins, so names
// in kRows must be unique.
const TemplateParameterTable::Row *TemplateParameterTable::row(const QString &name)
{
    // The loop variable must stay a reference: its address is returned, and the address of a copy
    // would dangle once the loop ends.
    for (const Row &r : rows())
        if (name == QLatin1String(r.name))
            return &r;
    return nullptr;
}

const TemplateParameterTable::Accepts *TemplateParameterTable::accepts(const QString &name)
{
    if (const Row *r = row(name))
        return &r->accepts;
    for (const ApplyOnly &other : applyOnlyRows())
        if (name == QLatin1String(other.name))
            return &other.accepts;
    return nullptr;
}

// The names are spelled out here and not tied to the rows, so renaming one of these parameters in
// kRows without changing it here would silently take its box away.
TemplateParameterTable::IncrementBox TemplateParameterTable::incrementBox(const QString &name)
{
    if (name == QLatin1String("DMX Start Address"))
        return IncrementBox::Address;
    if (name == QLatin1String("Fixture Label") || name == QLatin1String("Fixture ID")
        || name == QLatin1String("IP Address"))
        return IncrementBox::Plain;
    // A name that is in neither array also ends here, so this result does not prove that the
    // parameter exists.
    return IncrementBox::None;
}
