#pragma once

#include <array>
#include <span>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "rdm/records/RDM_ConfigParameters.h"
#include "rdm/records/RDM_Pid.h"

// What the program knows about each parameter and each column of the RDM parameter
// table, in one place: the column's number, name, header, tab and default width, the
// wire PID behind it, how its reply is laid out, the record cell it fills, the labels
// its values are shown with and how a raw value becomes the shown one. The reader's
// plain collection steps, the change records, the simulated fixtures and (later) the
// table model, the CSV export and the templates all read it from here.
//
// The first 99 entries are the table's columns in column order; parameters without a
// column of their own follow.
class RDM_ParameterCatalog
{
public:
    using Record = RDM_ConfigParameters;

    static constexpr int kColumnCount = 99;

    enum class Tab : quint8 {
        None,  // the end-of-group columns and parameters without a column
        Every, // the lead columns every tab shows
        Patch,
        Ucm,
        LightColor,
        Control,
        Display,
        Power,
        Outdoor,
        PanTiltLimits,
        Details,
        Service
    };

    // How the reply's parameter data is laid out.
    enum class Layout : quint8 {
        None,             // no parameter behind it
        Byte,             // one byte
        Word,             // a 16-bit big-endian number
        DWord,            // a 32-bit big-endian number
        Text,             // one byte per character, no terminator
        FixedText,        // a label the record keeps in 32 zero-filled bytes
        TwoBytes,         // the item number the request names, then its byte (DC outputs)
        Personality,      // current personality and count; its footprint from the descriptions
        EndpointUniverse, // endpoint then universe, 16 bits each
        PresetLimit,      // two 16-bit numbers
        SelfTest,         // one byte; the descriptions come one by one
        StaticAddress,    // interface, address, prefix length
        Action,           // SET only, nothing to read
        Composite         // several fields or several requests
    };

    // From the raw value on the wire to the value the record holds and the table shows.
    enum class Conversion : quint8 {
        None,
        NonZero,         // any non-zero byte is 1
        MinusOne,        // the fixture counts from 1
        DisplayLevel,    // raw byte scaled to 10..100
        DisplayContrast, // raw byte scaled, never below 0
        LimitOffset      // 16-bit raw minus 0x7FFF, signed
    };

    // Which change records report the parameter: the setter (accepted SETs) and the
    // poller (the fixture's queued messages).
    enum class Reports : quint8 { None = 0, Setter = 1, Poller = 2, Both = 3 };

    // How the parameter table shows a valid cell of the column (an invalid one is "N/A").
    enum class Shown : quint8 {
        None,            // no cell: always "N/A"
        Text,            // the plain text cell unchanged
        Number,          // the plain number cell as a number value
        Decimal,         // the plain number cell in decimal, as text
        Labels,          // the column's labels by stored value; a value outside them is ""
        LabelsOrLast,    // as Labels, a value outside them shows the last label
        LabelsOrHex,     // as Labels, a value outside them shows "0x" and lower-case hex
        ZeroOrOther,     // 0 the first label, any other value the second
        OffOn,           // 0 "Off", any other value "On"
        Kelvin,          // 0 "DMX Controlled", else the number and "K"
        Hex4,            // "0x" and four lower-case hex digits
        ProductCategory, // the category's name, a line break and its Hex4 text
        Connection,      // the link's text
        Manufacturer,    // the 32-byte UTF-8 labels
        Model,
        ModeText,        // the personality's mode text
        Universe,        // the universe in decimal
        LastUsed,        // the last channel the fixture occupies, from mode, universe and address
        IpAddress,       // four bytes dotted
        SubnetMask,
        DimmerCurve,     // the curve's name (valid or not: a curve list of its own is shown)
        Uid,             // "0x" and twelve lower-case hex digits
        Mac,             // six upper-case hex pairs joined by ":"
        ProtocolVersion, // major, the separator character, minor
        LatestFirmware,  // the library's newest version text
        SubDeviceCount,
        Status           // "OK" or "NOK"
    };
    // The type of the table's text role: a text or a number the page shows as it is.
    enum class ShownType : quint8 { Text, Int, UInt };

    // The record cell a plain value goes to; at most one member is set.
    struct Cell
    {
        RDM_Cell<quint8> Record::*byte = nullptr;
        RDM_Cell<quint16> Record::*word = nullptr;
        RDM_Cell<quint32> Record::*dword = nullptr;
        RDM_Cell<qint32> Record::*limit = nullptr;
        RDM_Cell<QString> Record::*text = nullptr;

        constexpr bool isSet() const { return byte || word || dword || limit || text; }
        // The cell's flag byte in `record` (nullptr when no cell is set).
        CellFlags *flagsIn(Record &record) const;
        const CellFlags *flagsIn(const Record &record) const;
        // The cell's value as a number (texts give 0).
        qint64 numberIn(const Record &record) const;
        // Stores the big-endian number at the start of `bytes` (as many bytes as the
        // cell is wide; a 32-bit limit read as signed) into the cell in `record`. False,
        // and nothing stored, for a text or no cell, or when `bytes` is too short.
        bool storeBigEndian(Record &record, std::span<const quint8> bytes) const;
    };

    // The editors' value labels, under the name the pages' list has (no name: the pages
    // build that list themselves). Label i belongs to the stored value keys[i], or to
    // the value i when there are no keys.
    struct Labels
    {
        const char *listName = nullptr;
        std::span<const char *const> texts;
        std::span<const quint16> keys;

        QStringList toList() const;
        // The label of a stored value; `found` (when given) says whether there is one.
        QString textFor(qint64 value, bool *found = nullptr) const;
    };
    // The flag byte of a cell that is no plain value (a group, a record of its own).
    using FlagsOf = const CellFlags *(*)(const Record &);

    struct Entry
    {
        int column = -1; // the column number, -1 for a parameter without a column
        const char *name = "";
        const char *header = "";
        Tab tab = Tab::None;
        int width = 0;
        quint16 pid = 0; // wire PID, 0 for none
        Layout layout = Layout::None;
        Cell cell;
        Labels labels;
        Conversion conversion = Conversion::None;
        Reports reports = Reports::None;
        Shown shown = Shown::None;
        ShownType shownType = ShownType::Text;
        FlagsOf groupFlags = nullptr;

        // The flag byte of the column's cell in `record`, nullptr for none.
        const CellFlags *flagsIn(const Record &record) const
        {
            return cell.isSet() ? cell.flagsIn(record) : groupFlags ? groupFlags(record) : nullptr;
        }

        constexpr bool reportedBySetter() const { return quint8(reports) & quint8(Reports::Setter); }
        constexpr bool reportedByPoller() const { return quint8(reports) & quint8(Reports::Poller); }
    };

    static std::span<const Entry> entries();
    // The entry of a column, nullptr outside 0..98.
    static const Entry *column(int column);
    // The first entry of a wire PID (the column's, for a PID behind a column), or nullptr.
    static const Entry *forPid(quint16 wirePid);

    // The shown value for a raw value read from the wire.
    static qint64 shownFromRaw(Conversion conversion, quint32 raw);
    // The tab's title ("Patch", "Light & Color", ...); empty for None and Every.
    static QString tabTitle(Tab tab);
    // The tab of a title; Tab::None for an unknown title.
    static Tab tabOfTitle(const QString &title);
    // The tabs the page shows, in page order.
    static QList<Tab> pageTabs();
    // The columns a tab shows, in order: Patch 0 to 15; every other tab the lead
    // columns and then its own.
    static QList<int> tabColumns(Tab tab);

    // E1.20 status types and status messages (by the message ID's low byte, the part of
    // the ID the reader keeps; every standard ID has a zero high byte).
    static Labels statusTypeLabels();
    static Labels statusMessageLabels();
};

namespace RDM_ParameterCatalogDetail {
using Record = RDM_ConfigParameters;
using Entry = RDM_ParameterCatalog::Entry;
using Cell = RDM_ParameterCatalog::Cell;
using Labels = RDM_ParameterCatalog::Labels;
using Tab = RDM_ParameterCatalog::Tab;
using Layout = RDM_ParameterCatalog::Layout;
using Conversion = RDM_ParameterCatalog::Conversion;
using Reports = RDM_ParameterCatalog::Reports;
using Shown = RDM_ParameterCatalog::Shown;
using ShownType = RDM_ParameterCatalog::ShownType;
using P = RDM_Pid;
using R = RDM_ConfigParameters;

constexpr Cell byte(RDM_Cell<quint8> Record::*m) { Cell c; c.byte = m; return c; }
constexpr Cell word(RDM_Cell<quint16> Record::*m) { Cell c; c.word = m; return c; }
constexpr Cell dword(RDM_Cell<quint32> Record::*m) { Cell c; c.dword = m; return c; }
constexpr Cell limit(RDM_Cell<qint32> Record::*m) { Cell c; c.limit = m; return c; }
constexpr Cell text(RDM_Cell<QString> Record::*m) { Cell c; c.text = m; return c; }
template <std::size_t N>
constexpr Labels labels(const char *name, const char *const (&texts)[N])
{
    return Labels{name, std::span<const char *const>(texts, N), {}};
}
template <std::size_t N>
constexpr Labels keyedLabels(const char *name, const quint16 (&keys)[N], const char *const (&texts)[N])
{
    return Labels{name, std::span<const char *const>(texts, N), std::span<const quint16>(keys, N)};
}

constexpr const CellFlags *connectionFlags(const R &r) { return &r.connection.flags; }
constexpr const CellFlags *manufacturerFlags(const R &r) { return &r.manufacturer.flags; }
constexpr const CellFlags *modelFlags(const R &r) { return &r.model.flags; }
constexpr const CellFlags *personalityFlags(const R &r) { return &r.personality.flags; }
constexpr const CellFlags *universeFlags(const R &r) { return &r.universeFlags; }
constexpr const CellFlags *lastUsedFlags(const R &r) { return &r.lastUsedAddress; }
constexpr const CellFlags *ipAddressFlags(const R &r) { return &r.ipAddress.flags; }
constexpr const CellFlags *subnetMaskFlags(const R &r) { return &r.subnetMask.flags; }
constexpr const CellFlags *dimmerCurveFlags(const R &r) { return &r.dimmerCurve.flags; }
constexpr const CellFlags *uidFlags(const R &r) { return &r.devUID.flags; }
constexpr const CellFlags *macFlags(const R &r) { return &r.macAddress.flags; }
constexpr const CellFlags *protocolVersionFlags(const R &r) { return &r.protocolVersion.flags; }
constexpr const CellFlags *latestFirmwareFlags(const R &r) { return &r.latestFirmware.flags; }
constexpr const CellFlags *subDeviceFlags(const R &r) { return &r.subDeviceFlags; }
constexpr const CellFlags *statusFlags(const R &r) { return &r.status.flags; }

// clang-format off
inline constexpr const char *k_antennaTypeList[] = {"Omni", "Panel", "Yagi"};
inline constexpr const char *k_autoEmptyList[] = {"Off", "On"};
inline constexpr const char *k_beamShaperList[] = {"Not Attached", "Attached"};
inline constexpr const char *k_boolList[] = {"No", "Yes"};
inline constexpr const char *k_colorModeList[] = {"Direct Color", "Calibrated Color", "Extended Gamut", "Linear Video"};
inline constexpr const char *k_colorOutputModeList[] = {"High Output", "High Quality"};
inline constexpr const char *k_compactModeZintList[] = {"Disabled", "Enabled"};
inline constexpr const char *k_compensationList[] = {"None", "Flat Diffuser", "Round Diffuser", "Square Diffuser", "Tube Diffuser", "Tube Smoked Diffuser"};
inline constexpr const char *k_connStateList[] = {"Search", "Locked", "Bound", "Locked & Bound"};
inline constexpr const char *k_coolingModeList[] = {"Regulated", "Constant Ultra Low", "Constant Low", "Constant Mid", "Constant Full", "Regulated High", "Regulated Medium", "Regulated Low", "Regulated Ultra Low"};
inline constexpr const char *k_dcOutputList[] = {"Disabled", "Enabled"};
inline constexpr const char *k_displayAutoOffList[] = {"Always On", "Auto-Off 2 min", "Auto-Off 5 min", "Auto-Off 10 min", "Always Off"};
inline constexpr const char *k_displayInvertList[] = {"Normal", "Rotate 180"};
inline constexpr const char *k_displayShowErrorsList[] = {"Normal", "Silent"};
inline constexpr const char *k_dmxLostList[] = {"Stand-Alone", "Hold Last State", "Blackout", "Full Output"};
inline constexpr const char *k_effectsShortcutsList[] = {"Off", "On"};
inline constexpr const char *k_effectsSpeedList[] = {"Follow P/T", "Fast", "Smooth", "Standard"};
inline constexpr const char *k_enablePanTiltLimitList[] = {"No", "Yes"};
inline constexpr const char *k_extraBlackoutList[] = {"Off", "On"};
inline constexpr const char *k_fanCleanList[] = {"Off", "On"};
inline constexpr const char *k_focusTrackingList[] = {"Off", "Near", "Medium", "Far"};
inline constexpr const char *k_followSpotList[] = {"Disabled", "Enabled"};
inline constexpr const char *k_frammingModeList[] = {"Standard Mode", "Legacy Mode"};
inline constexpr const char *k_goboList[] = {"Off", "On"};
inline constexpr const char *k_hibernationModeList[] = {"Off", "On"};
inline constexpr const char *k_hyperZoomList[] = {"Off", "On"};
inline constexpr const char *k_keyLightList[] = {"Automatic", "Manual", "Disable"};
inline constexpr const char *k_lampList[] = {"LAMP_OFF", "LAMP_ON", "LAMP_STRIKE", "LAMP_STANDBY", "LAMP_NOT_PRESENT", "LAMP_ERROR"};
inline constexpr quint16 k_lampKeys[] = {0, 1, 2, 3, 4, 127};
inline constexpr const char *k_lampOffDmxList[] = {"Off", "On"};
inline constexpr const char *k_lampOnModeList[] = {"Wait Command", "Receive DMX", "Auto On", "Auto On After Init"};
inline constexpr const char *k_outdoorList[] = {"Stop", "Empty Head", "Dry Off", "Safe Parking"};
inline constexpr const char *k_outputPowerList[] = {"Low", "Mid", "High", "Max"};
inline constexpr const char *k_panTiltSpeedList[] = {"Fast", "Smooth", "Standard"};
inline constexpr const char *k_pixelFlipList[] = {"Disable", "Enable"};
inline constexpr const char *k_powerLimitList[] = {"Half", "Reduced", "Full"};
inline constexpr const char *k_powerStatesList[] = {"POWER_STATE_FULL_OFF", "POWER_STATE_SHUTDOWN", "POWER_STATE_STANDBY", "POWER_STATE_NORMAL"};
inline constexpr quint16 k_powerStateKeys[] = {0, 1, 2, 255};
inline constexpr const char *k_resetViaDmxList[] = {"Off", "On"};
inline constexpr const char *k_standAloneList[] = {"Individual", "Sync Host", "Sync Client"};
inline constexpr const char *k_strobeBehaviorList[] = {"LED", "Xenon"};
inline constexpr const char *k_studioModeList[] = {"Disabled", "Studio Mode 1", "Studio Mode 2"};
inline constexpr const char *k_tungstenList[] = {"Off", "On"};
inline constexpr const char *k_videoTrackingList[] = {"Disabled", "Enabled"};

// The manual tint's stored steps and their texts.
inline constexpr quint16 k_tintKeys[] = {0, 1, 14, 26, 39, 52, 64, 77, 90, 103, 115, 128, 141, 153, 166, 179, 192, 204, 217, 230, 242, 255};
inline constexpr const char *k_tintList[] = {"DMX Controlled", "-0.050", "-0.045", "-0.040", "-0.035", "-0.030", "-0.025", "-0.020", "-0.015", "-0.010", "-0.005", "-0.000", "0.005", "0.010", "0.015", "0.020", "0.025", "0.030", "0.035", "0.040", "0.045", "0.050"};
// E1.20 product categories, in the program's wording.
inline constexpr quint16 k_productCategoryKeys[] = {
    0x0000, 0x0100, 0x0101, 0x0102, 0x0103, 0x01FF, 0x0200, 0x0201, 0x0202, 0x0203, 0x0204, 0x0205, 0x02FF,
    0x0300, 0x0301, 0x0302, 0x0303, 0x03FF, 0x0400, 0x0401, 0x0402, 0x04FF, 0x0500, 0x0501, 0x0502, 0x0503,
    0x0504, 0x0505, 0x0506, 0x0507, 0x0508, 0x0509, 0x05FF, 0x0600, 0x0601, 0x0602, 0x06FF, 0x0700, 0x0701,
    0x07FF, 0x0800, 0x0801, 0x0802, 0x08FF, 0x0900, 0x0901, 0x0902, 0x09FF, 0x0A00, 0x0A01, 0x0A02, 0x0A03,
    0x0AFF, 0x7000, 0x7001, 0x7002, 0x70FF, 0x7100, 0x7101, 0x71FF, 0x7FFF};
inline constexpr const char *k_productCategoryList[] = {
    "Not Declared", "Fixture", "Fixture Fixed", "Fixture Moving Yoke", "Fixture Moving Mirror", "Fixture Other",
    "Accessory", "Accessory Color", "Accessory Yoke", "Accessory Mirror", "Accessory Effect", "Accessory Beam",
    "Accessory Other", "Projector", "Projector Fixed", "Projector Moving Yoke", "Projector Moving Mirror",
    "Projector Other", "Atmospheric", "Atmospheric Effect", "Atmospheric Pyro", "Atmospheric Other", "Dimmer",
    "Dimmer AC Incandescent", "Dimmer AC Fluorescent", "Dimmer AC Coldcathode", "Dimmer AC Nonidm",
    "Dimmer AC ELV", "Dimmer AC Other", "Dimmer DC Level", "Dimmer DC PWM", "Dimmer CS LED", "Dimmer Other",
    "Power", "Power Control", "Power Source", "Power Other", "Scenic", "Scenic Drive", "Scenic Other", "Data",
    "Data Distribution", "Data Convertion", "Data Other", "AV", "AV Audio", "AV Video", "AV Other", "Monitor",
    "Monitor Aclinepower", "Monitor DC Power", "Monitor Environmental", "Monitor Other", "CONTROL",
    "Control Controller", "Control BackUp Device", "Control Other", "Test", "Test Equipment",
    "Test Equipment Other", "Other"};
// The E1.20 status types, with the forms a fixture reports a condition that ended in.
inline constexpr quint16 k_statusTypeKeys[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x12, 0x13, 0x14};
inline constexpr const char *k_statusTypeList[] = {"NONE",  "GET_LAST_MESSAGE", "ADVISORY",        "WARNING",
                                                   "ERROR", "ADVISORY_CLEARED", "WARNING_CLEARED", "ERROR_CLEARED"};
inline constexpr quint16 k_statusMessageKeys[] = {
    0x0001, 0x0002, 0x0003, 0x0011, 0x0012, 0x0021, 0x0022, 0x0023, 0x0031, 0x0032, 0x0033, 0x0034,
    0x0035, 0x0036, 0x0037, 0x0038, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0050, 0x0051, 0x0052};
inline constexpr const char *k_statusMessageList[] = {
    "STS_CAL_FAIL", "STS_SENS_NOT_FOUND", "STS_SENS_ALWAYS_ON", "STS_LAMP_DOUSED", "STS_LAMP_STRIKE",
    "STS_OVERTEMP", "STS_UNDERTEMP", "STS_SENS_OUT_RANGE", "STS_OVERVOLTAGE_PHASE", "STS_UNDERVOLTAGE_PHASE",
    "STS_OVERCURRENT", "STS_UNDERCURRENT", "STS_PHASE", "STS_PHASE_ERROR", "STS_AMPS", "STS_VOLTS",
    "STS_DIMSLOT_OCCUPIED", "STS_BREAKER_TRIP", "STS_WATTS", "STS_DIM_FAILURE", "STS_DIM_PANIC", "STS_READY",
    "STS_NOT_READY", "STS_LOW_FLUID"};

inline constexpr Entry kEntries[] = {
    {0, "Connection_ID", "Connection", Tab::Every, 157, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::Connection, ShownType::Text, connectionFlags},
    {1, "MANUFACTURER_ID", "Manufacturer", Tab::Every, 157, P::MANUFACTURER_LABEL, Layout::FixedText, {}, {}, Conversion::None, Reports::Poller, Shown::Manufacturer, ShownType::Text, manufacturerFlags},
    {2, "MODEL_ID", "Model", Tab::Every, 164, P::DEVICE_MODEL_DESCRIPTION, Layout::FixedText, {}, {}, Conversion::None, Reports::Poller, Shown::Model, ShownType::Text, modelFlags},
    {3, "LABEL_ID", "Label", Tab::Every, 92, P::DEVICE_LABEL, Layout::Text, text(&R::label), {}, Conversion::None, Reports::Both, Shown::Text, ShownType::Text},
    {4, "FIXTURE_ID_ID", "Fixture ID", Tab::Every, 148, P::FIXTURE_ID, Layout::Word, word(&R::fixtureId), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::Int},
    {5, "MODE_ID", "Mode", Tab::Patch, 148, P::DMX_PERSONALITY, Layout::Personality, {}, {}, Conversion::None, Reports::Both, Shown::ModeText, ShownType::Text, personalityFlags},
    {6, "UNIVERSE_ID", "Universe", Tab::Every, 148, P::ENDPOINT_TO_UNIVERSE, Layout::EndpointUniverse, {}, {}, Conversion::None, Reports::Both, Shown::Universe, ShownType::Text, universeFlags},
    {7, "ADDRESS_ID", "Address", Tab::Every, 150, P::DMX_START_ADDRESS, Layout::Word, word(&R::dmxAddress), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::Int},
    {8, "LAST_USED_ADDRESS_ID", "Last Used", Tab::Patch, 84, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::LastUsed, ShownType::Text, lastUsedFlags},
    {9, "COMPACT_MODE_VOSK_ID", "Compact Mode\n Vosk", Tab::Patch, 149, P::COMPACT_MODE_ZINT, Layout::Byte, byte(&R::compactModeZint), labels("compactModeZintList", k_compactModeZintList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {10, "PAN_INVERT_ID", "Pan Invert", Tab::Patch, 88, P::PAN_INVERT, Layout::Byte, byte(&R::panInvert), labels("boolList", k_boolList), Conversion::NonZero, Reports::Both, Shown::OffOn, ShownType::Text},
    {11, "TILT_INVERT_ID", "Tilt Invert", Tab::Patch, 88, P::TILT_INVERT, Layout::Byte, byte(&R::tiltInvert), labels("boolList", k_boolList), Conversion::NonZero, Reports::Both, Shown::OffOn, ShownType::Text},
    {12, "PAN_TILT_SWAP_ID", "Pan/Tilt\nSwap", Tab::Patch, 88, P::PAN_TILT_SWAP, Layout::Byte, byte(&R::panTiltSwap), labels("boolList", k_boolList), Conversion::NonZero, Reports::Both, Shown::OffOn, ShownType::Text},
    {13, "PIXEL_FLIP_MODE_ID", "Pixel Flip\n Mode", Tab::Patch, 110, P::PIXEL_FLIP_MODE, Layout::Byte, byte(&R::pixelFlipMode), labels("pixelFlipList", k_pixelFlipList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {14, "IP_ADDRESS_ID", "IP Address", Tab::Patch, 161, P::IPV4_CURRENT_ADDRESS, Layout::Composite, {}, {}, Conversion::None, Reports::None, Shown::IpAddress, ShownType::Text, ipAddressFlags},
    {15, "SUBNET_MASK_ID", "Subnet mask", Tab::Patch, 223, P::IPV4_STATIC_ADDRESS, Layout::StaticAddress, {}, {}, Conversion::None, Reports::Poller, Shown::SubnetMask, ShownType::Text, subnetMaskFlags},
    {16, "EOD_PATCH_ID", "EOD Patch", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {17, "DMX_UCM_SHOW_ID_ID", "SHoW ID", Tab::Ucm, 130, P::SHOW_ID, Layout::Word, word(&R::showId), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::Int},
    {18, "DMX_UCM_SHOW_KEY_ID", "SHoW Key", Tab::Ucm, 130, P::SHOW_KEY, Layout::Word, word(&R::showKey), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::Int},
    {19, "DMX_UCM_RF_OUTPUT_POWER_ID", "Output Power", Tab::Ucm, 160, P::RF_OUTPUT_POWER, Layout::Byte, byte(&R::rfOutputPower), labels("outputPowerList", k_outputPowerList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {20, "DMX_UCM_ANTENNA_TYPE_ID", "Antenna Type", Tab::Ucm, 160, P::ANTENNA_TYPE, Layout::Byte, byte(&R::antennaType), labels("antennaTypeList", k_antennaTypeList), Conversion::MinusOne, Reports::Both, Shown::Labels, ShownType::Text},
    {21, "DMX_UCM_CONNECTION_STATE_ID", "Connection State", Tab::Ucm, 160, P::UCM_CONNECTION_STATE, Layout::Byte, byte(&R::ucmConnectionState), labels("connStateList", k_connStateList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {22, "DMX_UCM_MODULE_MANUFACTURER_ID", "Module Manufacturer", Tab::Ucm, 160, P::MODULE_MANUFACTURER, Layout::Text, text(&R::moduleManufacturer), {}, Conversion::None, Reports::Both, Shown::Text, ShownType::Text},
    {23, "DMX_UCM_MODULE_MODEL_ID", "Module Model", Tab::Ucm, 160, P::MODULE_MODEL, Layout::Text, text(&R::moduleModel), {}, Conversion::None, Reports::Both, Shown::Text, ShownType::Text},
    {24, "DMX_UCM_MODULE_FIRMWARE_ID", "Module Firmware", Tab::Ucm, 160, P::MODULE_FIRMWARE, Layout::Text, text(&R::moduleFirmware), {}, Conversion::None, Reports::Both, Shown::Text, ShownType::Text},
    {25, "EOD_UCM_ID", "EOD UCM", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {26, "DIMMER_CURVE_ID", "Dimmer Curve", Tab::LightColor, 130, P::DIMMER_CURVE, Layout::Byte, {}, {}, Conversion::None, Reports::Both, Shown::DimmerCurve, ShownType::Text, dimmerCurveFlags},
    {27, "COLOR_MODE_ID", "Color Mode", Tab::LightColor, 130, P::COLOR_MODE, Layout::Byte, byte(&R::colorMode), labels("colorModeList", k_colorModeList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {28, "COLOR_OUTPUT_MODE_ID", "Output Mode", Tab::LightColor, 130, P::COLOR_OUTPUT_MODE, Layout::Byte, byte(&R::colorOutputMode), labels("colorOutputModeList", k_colorOutputModeList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {29, "MANUAL_CTC_ID", "Manual CTC", Tab::LightColor, 130, P::MANUAL_CTC, Layout::Word, word(&R::manualCtc), {}, Conversion::None, Reports::Both, Shown::Kelvin, ShownType::Text},
    {30, "MANUAL_TINT_ID", "Manual TINT", Tab::LightColor, 130, P::MANUAL_TINT, Layout::Byte, byte(&R::manualTint), keyedLabels(nullptr, k_tintKeys, k_tintList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {31, "KEYLIGHT_CALIBRATION_ID", "Keylight Calibration", Tab::LightColor, 155, P::KEYLIGHT_CALIBRATION, Layout::Byte, byte(&R::keylightCalibration), labels("keyLightList", k_keyLightList), Conversion::None, Reports::Both, Shown::LabelsOrLast, ShownType::Text},
    {32, "GOBO_CT_CORRECTION_ID", "Gobo CT Correction", Tab::LightColor, 155, P::GOBO_CT_CORRECTION, Layout::Byte, byte(&R::goboCtCorrection), labels("goboList", k_goboList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {33, "END_COMPENSATION_ID", "End Compensation", Tab::LightColor, 155, P::END_COMPENSATION, Layout::Byte, byte(&R::endCompensation), labels("compensationList", k_compensationList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {34, "VIDEO_TRACKING_ID", "Video Tracking", Tab::LightColor, 140, P::VIDEO_TRACKING, Layout::Byte, byte(&R::videoTracking), labels("videoTrackingList", k_videoTrackingList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {35, "STROBE_BEHAVIOR_ID", "Strobe Behavior", Tab::LightColor, 140, P::STROBE_BEHAVIOR, Layout::Byte, byte(&R::strobeBehavior), labels("strobeBehaviorList", k_strobeBehaviorList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {36, "TUNGSTEN_MODE_ID", "Tungsten Emulator", Tab::LightColor, 146, P::TUNGSTEN_MODE, Layout::Byte, byte(&R::tungstenMode), labels("tungstenList", k_tungstenList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {37, "EOD_LIGHTCOLOR_ID", "EOD LightColor", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {38, "FOLLOW_SPOT_MODE_ID", "FollowSpot\n Mode", Tab::Control, 113, P::FOLLOW_SPOT_MODE, Layout::Byte, byte(&R::followSpotMode), labels("followSpotList", k_followSpotList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {39, "PAN_TILT_SPEED_ID", "Pan/Tilt\n Speed", Tab::Control, 113, P::PAN_TILT_SPEED, Layout::Byte, byte(&R::panTiltSpeed), labels("panTiltSpeedList", k_panTiltSpeedList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {40, "EFFECTS_SPEED_ID", "Effects Speed", Tab::Control, 121, P::EFFECTS_SPEED, Layout::Byte, byte(&R::effectsSpeed), labels("effectsSpeedList", k_effectsSpeedList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {41, "EFFECTS_SHORTCUTS_ID", "Effects Shortcuts", Tab::Control, 129, P::EFFECTS_SHORTCUTS, Layout::Byte, byte(&R::effectsShortcuts), labels("effectsShortcutsList", k_effectsShortcutsList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {42, "FOCUS_TRACKING_ID", "Focus Tracking", Tab::Control, 128, P::FOCUS_TRACKING, Layout::Byte, byte(&R::focusTracking), labels("focusTrackingList", k_focusTrackingList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {43, "FRAMING_MODE_ID", "Framing Mode", Tab::Control, 128, P::FRAMING_MODE, Layout::Byte, byte(&R::framingMode), labels("frammingModeList", k_frammingModeList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {44, "HYPER_ZOOM_ID", "Hyper Zoom", Tab::Control, 133, P::HYPER_ZOOM, Layout::Byte, byte(&R::hyperZoom), labels("hyperZoomList", k_hyperZoomList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {45, "COOLING_MODE_ID", "Cooling Mode", Tab::Control, 125, P::COOLING_MODE, Layout::Byte, byte(&R::coolingMode), labels("coolingModeList", k_coolingModeList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {46, "STUDIO_MODE_ID", "Studio Mode", Tab::Control, 133, P::STUDIO_MODE, Layout::Byte, byte(&R::studioMode), labels("studioModeList", k_studioModeList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {47, "BEAM_SHAPER_ID", "BeamShaper", Tab::Control, 133, P::BEAM_SHAPER, Layout::Byte, byte(&R::beamShaper), labels("beamShaperList", k_beamShaperList), Conversion::None, Reports::None, Shown::Labels, ShownType::Text},
    {48, "EXTRA_BLACKOUT_ID", "Extra Blackout", Tab::Control, 125, P::EXTRA_BLACKOUT, Layout::Byte, byte(&R::extraBlackout), labels("extraBlackoutList", k_extraBlackoutList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {49, "EOD_CONTROL_ID", "EOD Control", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {50, "DISPLAY_AUTO_OFF_ID", "Display", Tab::Display, 137, P::DISPLAY_AUTO_OFF, Layout::Byte, byte(&R::displayAutoOff), labels("displayAutoOffList", k_displayAutoOffList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {51, "DISPLAY_SHOW_ERRORS_ID", "Display\nShow Error", Tab::Display, 148, P::DISPLAY_SHOW_ERRORS, Layout::Byte, byte(&R::displayShowErrors), labels("displayShowErrorsList", k_displayShowErrorsList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {52, "DISPLAY_INVERT_ID", "Display\nRotation", Tab::Display, 136, P::DISPLAY_INVERT, Layout::Byte, byte(&R::displayInvert), labels("displayInvertList", k_displayInvertList), Conversion::None, Reports::Both, Shown::ZeroOrOther, ShownType::Text},
    {53, "DISPLAY_LEVEL_ID", "Display\nIntensity", Tab::Display, 150, P::DISPLAY_LEVEL, Layout::Byte, word(&R::displayLevel), {}, Conversion::DisplayLevel, Reports::Both, Shown::Decimal, ShownType::Text},
    {54, "DISPLAY_CONTRAST_ID", "Display\nContrast", Tab::Display, 150, P::DISPLAY_CONTRAST, Layout::Byte, word(&R::displayContrast), {}, Conversion::DisplayContrast, Reports::Both, Shown::Decimal, ShownType::Text},
    {55, "EOD_DISPLAY_ID", "EOD Display", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {56, "Power_Limit_ID", "Power Limit", Tab::Power, 180, P::POWER_LIMIT, Layout::Byte, byte(&R::powerLimit), labels("powerLimitList", k_powerLimitList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {57, "HIBERNATION_ID", "Hibernation", Tab::Power, 120, P::HIBERNATION, Layout::Byte, byte(&R::hibernation), labels("hibernationModeList", k_hibernationModeList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {58, "DMX_Lost_Mode_ID", " DMX\nLost Mode", Tab::Power, 180, P::DMX_LOST_MODE, Layout::Byte, byte(&R::dmxLostMode), labels("dmxLostList", k_dmxLostList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {59, "STANDALONE_MODE_ID", "Stand-Alone\nMode", Tab::Power, 180, P::STAND_ALONE_MODE, Layout::Byte, byte(&R::standAloneMode), labels("standAloneList", k_standAloneList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {60, "RESET_VIA_DMX_ID", "Reset Via\n DMX", Tab::Power, 130, P::RESET_VIA_DMX, Layout::Byte, byte(&R::resetViaDmx), labels("resetViaDmxList", k_resetViaDmxList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {61, "LAMP_OFF_VIA_DMX_ID", "Lamp Off\nvia DMX", Tab::Power, 141, P::LAMP_OFF_VIA_DMX, Layout::Byte, byte(&R::lampOffViaDmx), labels("lampOffDmxList", k_lampOffDmxList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {62, "LAMP_ON_MODE_ID", "Lamp On\nMode", Tab::Power, 150, P::LAMP_ON_MODE, Layout::Byte, byte(&R::lampOnMode), labels("lampOnModeList", k_lampOnModeList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {63, "LAMP_STATE_ID", "Lamp\nState", Tab::Power, 140, P::LAMP_STATE, Layout::Byte, byte(&R::lampState), keyedLabels("lampList", k_lampKeys, k_lampList), Conversion::None, Reports::Both, Shown::LabelsOrHex, ShownType::Text},
    {64, "POWER_STATE_ID", "Power\nState", Tab::Power, 162, P::POWER_STATE, Layout::Byte, byte(&R::powerState), keyedLabels("powerStatesList", k_powerStateKeys, k_powerStatesList), Conversion::None, Reports::Both, Shown::LabelsOrHex, ShownType::Text},
    {65, "DC_OUTPUT_1_ID", "DC \nOutput 1", Tab::Power, 162, P::DC_OUTPUT, Layout::TwoBytes, byte(&R::dcOutput1), labels("dcOutputList", k_dcOutputList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {66, "DC_OUTPUT_2_ID", "DC \nOutput 2", Tab::Power, 162, P::DC_OUTPUT, Layout::TwoBytes, byte(&R::dcOutput2), labels("dcOutputList", k_dcOutputList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {67, "DC_OUTPUT_3_ID", "DC \nOutput 3", Tab::Power, 162, P::DC_OUTPUT, Layout::TwoBytes, byte(&R::dcOutput3), labels("dcOutputList", k_dcOutputList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {68, "DC_OUTPUT_4_ID", "DC \nOutput 4", Tab::Power, 162, P::DC_OUTPUT, Layout::TwoBytes, byte(&R::dcOutput4), labels("dcOutputList", k_dcOutputList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {69, "EOD_POWER_ID", "EOD Power", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {70, "AUTO_EMPTY_WATER_ID", "Auto Empty\nWater", Tab::Outdoor, 152, P::AUTO_EMPTY_WATER, Layout::Byte, byte(&R::autoEmptyWater), labels("autoEmptyList", k_autoEmptyList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {71, "EOD_OUTDOOR_ID", "EOD Outdoor", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {72, "ENABLE_PAN_TILT_LIMITS_ID", "Enable\nPan/Tilt Limits", Tab::PanTiltLimits, 160, P::PAN_TILT_LIMITS_ENABLED, Layout::Byte, byte(&R::panTiltLimitsEnabled), labels("enablePanTiltLimitList", k_enablePanTiltLimitList), Conversion::None, Reports::Both, Shown::Labels, ShownType::Text},
    {73, "PAN_LIMIT_MIN_ID", "Pan Limit Min", Tab::PanTiltLimits, 151, P::PAN_LIMIT_MIN, Layout::Word, limit(&R::panLimitMin), {}, Conversion::LimitOffset, Reports::Both, Shown::Decimal, ShownType::Text},
    {74, "PAN_LIMIT_MAX_ID", "Pan Limit Max", Tab::PanTiltLimits, 151, P::PAN_LIMIT_MAX, Layout::Word, limit(&R::panLimitMax), {}, Conversion::LimitOffset, Reports::Both, Shown::Decimal, ShownType::Text},
    {75, "TILT_LIMIT_MIN_ID", "Tilt Limit Min", Tab::PanTiltLimits, 151, P::TILT_LIMIT_MIN, Layout::Word, limit(&R::tiltLimitMin), {}, Conversion::LimitOffset, Reports::Both, Shown::Decimal, ShownType::Text},
    {76, "TILT_LIMIT_MAX_ID", "Tilt Limit Max", Tab::PanTiltLimits, 151, P::TILT_LIMIT_MAX, Layout::Word, limit(&R::tiltLimitMax), {}, Conversion::LimitOffset, Reports::Both, Shown::Decimal, ShownType::Text},
    {77, "EOD_PAN_TILT_ID", "EOD PanTilt", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {78, "SERIAL_NUMBER_ID", "Serial Number", Tab::Details, 129, P::SERIAL_NUMBER, Layout::Text, text(&R::serialNumber), {}, Conversion::None, Reports::None, Shown::Text, ShownType::Text},
    {79, "UID_ID", "UID", Tab::Details, 134, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::Uid, ShownType::Text, uidFlags},
    {80, "MAC_ADDRESS_ID", "MAC Address", Tab::Details, 153, P::INTERFACE_HARDWARE_ADDRESS_TYPE1, Layout::Composite, {}, {}, Conversion::None, Reports::None, Shown::Mac, ShownType::Text, macFlags},
    {81, "PROTOCOL_VERSION_ID", "Protocol\nVersion", Tab::Details, 116, P::DEVICE_INFO, Layout::Composite, {}, {}, Conversion::None, Reports::None, Shown::ProtocolVersion, ShownType::Text, protocolVersionFlags},
    {82, "DEVICE_MODEL_ID", "Device Model\nID", Tab::Details, 134, P::DEVICE_INFO, Layout::Composite, word(&R::deviceModelId), {}, Conversion::None, Reports::None, Shown::Hex4, ShownType::Text},
    {83, "ARTNET_OEM_ID", " Art-Net \nOEM Code", Tab::Details, 134, 0, Layout::None, word(&R::artNetOem), {}, Conversion::None, Reports::None, Shown::Hex4, ShownType::Text},
    {84, "PRODUCT_CATEGORY_ID", "Product\nCategory", Tab::Details, 164, P::DEVICE_INFO, Layout::Composite, word(&R::productCategory), keyedLabels(nullptr, k_productCategoryKeys, k_productCategoryList), Conversion::None, Reports::None, Shown::ProductCategory, ShownType::Text},
    {85, "FIRMWARE_VERSION_ID", "Firmware\nVersion", Tab::Details, 148, P::SOFTWARE_VERSION_LABEL, Layout::Composite, text(&R::firmwareVersion), {}, Conversion::None, Reports::None, Shown::Text, ShownType::Text},
    {86, "LATEST_FIRMWARE_ID", "Latest\nFirmware", Tab::Details, 148, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::LatestFirmware, ShownType::Text, latestFirmwareFlags},
    {87, "SUB_DEVICE_COUNT_ID", "Sub-Device\nCount", Tab::Details, 138, P::DEVICE_INFO, Layout::Composite, {}, {}, Conversion::None, Reports::None, Shown::SubDeviceCount, ShownType::Int, subDeviceFlags},
    {88, "EOD_DETAILS_ID", "EOD Details", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    {89, "STATUS_ID", "Status", Tab::Service, 85, P::STATUS_MESSAGES, Layout::Composite, {}, {}, Conversion::None, Reports::None, Shown::Status, ShownType::Text, statusFlags},
    {90, "DEVICE_HOURS_ID", "Device\nHours", Tab::Service, 95, P::DEVICE_HOURS, Layout::DWord, dword(&R::deviceHours), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::UInt},
    {91, "DEVICE_HOURS_TOTAL_ID", "Device Hours\nTotal", Tab::Service, 95, P::DEVICE_HOURS_TOTAL, Layout::DWord, dword(&R::deviceHoursTotal), {}, Conversion::None, Reports::None, Shown::Number, ShownType::UInt},
    {92, "LAMP_HOURS_ID", "Lamp\nHours", Tab::Service, 98, P::LAMP_HOURS, Layout::DWord, dword(&R::lampHours), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::UInt},
    {93, "LAMP_HOURS_TOTAL_ID", "Lamp Hours\nTotal", Tab::Service, 98, P::LAMP_HOURS_TOTAL, Layout::DWord, dword(&R::lampHoursTotal), {}, Conversion::None, Reports::None, Shown::Number, ShownType::UInt},
    {94, "LAMP_STRIKES_ID", "Lamp\nStrikes", Tab::Service, 94, P::LAMP_STRIKES, Layout::DWord, dword(&R::lampStrikes), {}, Conversion::None, Reports::Poller, Shown::Number, ShownType::UInt},
    {95, "POWER_CYCLES_ID", "Power\nCycles", Tab::Service, 89, P::DEVICE_POWER_CYCLES, Layout::DWord, dword(&R::powerCycles), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::UInt},
    {96, "POWER_CYCLES_TOTAL_ID", "Power Cycles\nTotal", Tab::Service, 89, P::POWER_CYCLES_TOTAL, Layout::DWord, dword(&R::powerCyclesTotal), {}, Conversion::None, Reports::None, Shown::Number, ShownType::UInt},
    {97, "FIXTURE_LENGTH_ID", "Pixel Qty", Tab::Service, 150, P::FIXTURE_LENGTH, Layout::Byte, byte(&R::fixtureLength), {}, Conversion::None, Reports::Both, Shown::Number, ShownType::Int},
    {98, "EOD_SERVICE_ID", "EOD Service", Tab::None, 0, 0, Layout::None, {}, {}, Conversion::None, Reports::None, Shown::None, ShownType::Text},
    // Parameters without a column of their own.
    {-1, "", "", Tab::None, 0, P::OUTDOOR_ACTION, Layout::Byte, byte(&R::outdoorAction), labels("outdoorList", k_outdoorList), Conversion::None, Reports::Both},
    {-1, "", "", Tab::None, 0, P::FAN_CLEAN, Layout::Byte, byte(&R::fanClean), labels("fanCleanList", k_fanCleanList), Conversion::None, Reports::Both},
    {-1, "", "", Tab::None, 0, P::PERFORM_SELFTEST, Layout::SelfTest, {}, {}, Conversion::None, Reports::Both},
    {-1, "", "", Tab::None, 0, P::FACTORY_DEFAULTS, Layout::Byte, word(&R::factoryDefaults), {}, Conversion::None, Reports::Both},
    {-1, "", "", Tab::None, 0, P::CURVE, Layout::Byte, {}, {}, Conversion::None, Reports::Both},
    {-1, "", "", Tab::None, 0, P::PRESET_PLAYBACK_LIMIT, Layout::PresetLimit, {}, {}, Conversion::None, Reports::Poller},
    {-1, "", "", Tab::None, 0, P::MANUAL_MODE, Layout::Byte, {}, {}, Conversion::None, Reports::None},
    {-1, "", "", Tab::None, 0, P::PAN_TILT_RESET, Layout::Action, {}, {}, Conversion::None, Reports::Setter},
    {-1, "", "", Tab::None, 0, P::RESET_DEVICE, Layout::Action, {}, {}, Conversion::None, Reports::Setter},
    {-1, "", "", Tab::None, 0, P::CAPTURE_PRESET, Layout::Action, {}, {}, Conversion::None, Reports::None},
    {-1, "", "", Tab::None, 0, P::PRESET_PLAYBACK, Layout::Composite, {}, {}, Conversion::None, Reports::None},

};
// clang-format on

constexpr bool columnsInOrder()
{
    for (int i = 0; i < RDM_ParameterCatalog::kColumnCount; ++i) {
        if (kEntries[i].column != i)
            return false;
    }
    for (std::size_t i = RDM_ParameterCatalog::kColumnCount; i < std::size(kEntries); ++i) {
        if (kEntries[i].column != -1)
            return false;
    }
    return true;
}
static_assert(columnsInOrder(), "the columns come first, in column order");
} // namespace RDM_ParameterCatalogDetail
