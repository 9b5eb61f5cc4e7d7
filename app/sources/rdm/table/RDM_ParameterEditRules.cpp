#include "rdm/table/RDM_ParameterEditRules.h"

#include <algorithm>
#include <cmath>

#include <QStringList>

#include "rdm/records/RDM_ChangeConversion.h"
#include "rdm/records/RDM_LabelFilter.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"
#include "rdm/table/RDM_Table_Parameters.h"

namespace {
using A = RDM_Table_Parameters;
using Catalog = RDM_ParameterCatalog;

enum class Kind {
    Label,
    WordClamped,   // 2 bytes, the number brought into lo..hi compared as unsigned 32-bit numbers
    WordLow,       // 2 bytes, the number's low 16 bits
    ByteLow,       // 1 byte, the low byte
    BytePlusOne,   // 1 byte, the low byte plus 1 (the fixture counts from 1)
    ByteClamped,   // 1 byte, the number brought into lo..hi as unsigned
    ByteAtMost,    // 1 byte, refused above hi
    Flag,          // 1 when the number is 1, else 0
    Mode,
    Universe,
    Address,       // IPv4 address or mask: address and prefix length
    Curve,
    Kelvin,
    Tint,
    Level,
    Contrast,
    Keyed,         // 1 byte: the code the column's label list keys to the list index;
                   // an index past the list is refused
    DcOutput,
    Limit,
    DWord
};

struct Rule
{
    int column;
    Kind kind;
    qint64 lo = 0;
    qint64 hi = 0;
};

// clang-format off
constexpr Rule kRules[] = {
    {A::LABEL_ID, Kind::Label},
    {A::FIXTURE_ID_ID, Kind::WordClamped, 0, 65535},
    {A::MODE_ID, Kind::Mode},
    {A::UNIVERSE_ID, Kind::Universe, 1, 32768},
    {A::ADDRESS_ID, Kind::WordClamped, 1, 512},
    {A::COMPACT_MODE_VOSK_ID, Kind::ByteLow},
    {A::PAN_INVERT_ID, Kind::Flag},
    {A::TILT_INVERT_ID, Kind::Flag},
    {A::PAN_TILT_SWAP_ID, Kind::Flag},
    {A::PIXEL_FLIP_MODE_ID, Kind::ByteLow},
    {A::IP_ADDRESS_ID, Kind::Address},
    {A::SUBNET_MASK_ID, Kind::Address},
    {A::DMX_UCM_SHOW_ID_ID, Kind::WordLow},
    {A::DMX_UCM_SHOW_KEY_ID, Kind::WordClamped, 0, 500},
    {A::DMX_UCM_RF_OUTPUT_POWER_ID, Kind::ByteLow},
    {A::DMX_UCM_ANTENNA_TYPE_ID, Kind::BytePlusOne},
    {A::DIMMER_CURVE_ID, Kind::Curve},
    {A::COLOR_MODE_ID, Kind::ByteLow},
    {A::COLOR_OUTPUT_MODE_ID, Kind::ByteLow},
    {A::MANUAL_CTC_ID, Kind::Kelvin},
    {A::MANUAL_TINT_ID, Kind::Tint},
    {A::KEYLIGHT_CALIBRATION_ID, Kind::ByteLow},
    {A::GOBO_CT_CORRECTION_ID, Kind::ByteLow},
    {A::END_COMPENSATION_ID, Kind::ByteLow},
    {A::VIDEO_TRACKING_ID, Kind::ByteLow},
    {A::STROBE_BEHAVIOR_ID, Kind::ByteLow},
    {A::TUNGSTEN_MODE_ID, Kind::ByteLow},
    {A::FOLLOW_SPOT_MODE_ID, Kind::ByteLow},
    {A::PAN_TILT_SPEED_ID, Kind::ByteLow},
    {A::EFFECTS_SPEED_ID, Kind::ByteLow},
    {A::EFFECTS_SHORTCUTS_ID, Kind::ByteLow},
    {A::FOCUS_TRACKING_ID, Kind::ByteLow},
    {A::FRAMING_MODE_ID, Kind::ByteLow},
    {A::HYPER_ZOOM_ID, Kind::ByteLow},
    {A::COOLING_MODE_ID, Kind::ByteLow},
    {A::STUDIO_MODE_ID, Kind::ByteLow},
    {A::EXTRA_BLACKOUT_ID, Kind::ByteLow},
    {A::DISPLAY_AUTO_OFF_ID, Kind::ByteAtMost, 0, 4},
    {A::DISPLAY_SHOW_ERRORS_ID, Kind::ByteAtMost, 0, 2},
    {A::DISPLAY_INVERT_ID, Kind::ByteAtMost, 0, 2},
    {A::DISPLAY_LEVEL_ID, Kind::Level, 10, 100},
    {A::DISPLAY_CONTRAST_ID, Kind::Contrast, 3, 100},
    {A::Power_Limit_ID, Kind::ByteLow},
    {A::HIBERNATION_ID, Kind::ByteLow},
    {A::DMX_Lost_Mode_ID, Kind::ByteLow},
    {A::STANDALONE_MODE_ID, Kind::ByteLow},
    {A::RESET_VIA_DMX_ID, Kind::ByteLow},
    {A::LAMP_OFF_VIA_DMX_ID, Kind::ByteLow},
    {A::LAMP_ON_MODE_ID, Kind::ByteLow},
    {A::LAMP_STATE_ID, Kind::Keyed},
    {A::POWER_STATE_ID, Kind::Keyed},
    {A::DC_OUTPUT_1_ID, Kind::DcOutput},
    {A::DC_OUTPUT_2_ID, Kind::DcOutput},
    {A::DC_OUTPUT_3_ID, Kind::DcOutput},
    {A::DC_OUTPUT_4_ID, Kind::DcOutput},
    {A::AUTO_EMPTY_WATER_ID, Kind::ByteLow},
    {A::ENABLE_PAN_TILT_LIMITS_ID, Kind::ByteLow},
    {A::PAN_LIMIT_MIN_ID, Kind::Limit, -32767, 32768},
    {A::PAN_LIMIT_MAX_ID, Kind::Limit, -32767, 32768},
    {A::TILT_LIMIT_MIN_ID, Kind::Limit, -32767, 32768},
    {A::TILT_LIMIT_MAX_ID, Kind::Limit, -32767, 32768},
    {A::DEVICE_HOURS_ID, Kind::DWord},
    {A::LAMP_HOURS_ID, Kind::DWord},
    {A::POWER_CYCLES_ID, Kind::DWord},
    {A::FIXTURE_LENGTH_ID, Kind::ByteClamped, 1, 104},
};
// clang-format on

constexpr int kLimitOffset = 32767;

const Rule *ruleOf(int column)
{
    for (const Rule &r : kRules) {
        if (r.column == column)
            return &r;
    }
    return nullptr;
}

// The codes a keyed column's list positions stand for; empty for any other column.
std::span<const quint16> keyedList(int column)
{
    const Rule *rule = ruleOf(column);
    if (!rule || rule->kind != Kind::Keyed)
        return {};
    return Catalog::column(column)->labels.keys;
}

// A value as the page passes it, as a number: a text that is not a decimal number is 0.
qint64 wide(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? n : 0;
    }
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    return ok ? n : 0;
}

qint32 number(const QVariant &value) { return qint32(wide(value)); }
quint32 unsignedOf(const QVariant &value) { return quint32(wide(value)); }

// Compared as unsigned numbers: a negative number counts as above the range.
quint32 clampUnsigned(quint32 n, qint64 lo, qint64 hi)
{
    return n < quint32(lo) ? quint32(lo) : n > quint32(hi) ? quint32(hi) : n;
}

qint64 textNumber(QString text, const QString &drop)
{
    text.remove(drop);
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok, 10);
    return ok ? n : 0;
}

void put16(SetRDMParameter &r, int at, quint16 v)
{
    RDM_ChangeConversion::putUInt16(r, at, v);
}

quint16 be16(const SetRDMParameter &r, int at)
{
    return quint16(r.data[std::size_t(at)] << 8 | r.data[std::size_t(at + 1)]);
}

// The row's value of a plain column in the form the fixture takes it.
QByteArray rowWire(const Rule &rule, const RDM_ConfigParameters &row)
{
    const Catalog::Entry &entry = *Catalog::column(rule.column);
    const qint64 v = entry.cell.numberIn(row);
    auto bytes = [](std::initializer_list<quint8> b) { return QByteArray(reinterpret_cast<const char *>(b.begin()), int(b.size())); };
    switch (rule.kind) {
    case Kind::WordClamped:
    case Kind::WordLow:
    case Kind::Kelvin:
        return bytes({quint8(v >> 8), quint8(v)});
    case Kind::ByteLow:
    case Kind::ByteClamped:
    case Kind::ByteAtMost:
    case Kind::Flag:
    case Kind::Tint:
    case Kind::Keyed:
        return bytes({quint8(v)});
    case Kind::BytePlusOne:
        return bytes({quint8(v + 1)});
    case Kind::Level:
        return bytes({RDM_ParameterEditRules::levelByte(v)});
    case Kind::Contrast:
        return bytes({RDM_ParameterEditRules::contrastByte(v)});
    case Kind::Limit: {
        const quint16 raw = quint16(v + kLimitOffset);
        return bytes({quint8(raw >> 8), quint8(raw)});
    }
    case Kind::DWord:
        return bytes({quint8(v >> 24), quint8(v >> 16), quint8(v >> 8), quint8(v)});
    default:
        return {};
    }
}

const RDM_Cell<quint8> &dcOutput(const RDM_ConfigParameters &row, int output)
{
    switch (output) {
    case 1:
        return row.dcOutput1;
    case 2:
        return row.dcOutput2;
    case 3:
        return row.dcOutput3;
    default:
        return row.dcOutput4;
    }
}
} // namespace

QByteArray RDM_ParameterEditRules::cutUtf8(QByteArray bytes, int limit)
{
    if (bytes.size() <= limit)
        return bytes;
    int cut = limit;
    // Back to the first byte of the character the cut would split.
    while (cut > 0 && (quint8(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QByteArray RDM_ParameterEditRules::labelBytes(const QString &text)
{
    return cutUtf8(RDM_LabelFilter::filtered(text).toUtf8(), kLabelBytes);
}

int RDM_ParameterEditRules::prefixLength(const QString &dottedMask)
{
    static const QStringList steps{QStringLiteral("0"),   QStringLiteral("128"), QStringLiteral("192"),
                                   QStringLiteral("224"), QStringLiteral("240"), QStringLiteral("248"),
                                   QStringLiteral("252"), QStringLiteral("254"), QStringLiteral("255")};
    const QStringList octets = dottedMask.split(QLatin1Char('.'));
    if (octets.size() != 4)
        return -1;
    int prefix = 0;
    for (const QString &octet : octets) {
        const qsizetype at = steps.indexOf(octet.trimmed());
        if (at < 0)
            return -1;
        prefix += int(at);
    }
    return prefix;
}

quint8 RDM_ParameterEditRules::levelByte(qint64 percent)
{
    const float s = float(double(quint32(percent)) * 2.833333333333333 - 28.33333333333333);
    return quint8(qint64(std::floor(s)));
}

quint8 RDM_ParameterEditRules::contrastByte(qint64 percent)
{
    const float s = float((double(quint32(percent)) - 1) * 0.3092783505154639 + 19.07216494845361);
    return quint8(qint64(std::ceil(s)));
}

RDM_ParameterEditRules::Outcome RDM_ParameterEditRules::encode(int column, const QVariant &value,
                                                               const RDM_ConfigParameters &edited,
                                                               SetRDMParameter &record)
{
    const Rule *rule = ruleOf(column);
    if (!rule)
        return Outcome::NoRule;
    const Catalog::Entry &entry = *Catalog::column(column);
    record.pid = RDM_Pid::held(entry.pid);
    record.data.fill(0);
    record.length = 0;
    auto one = [&](quint8 b) {
        record.data[0] = b;
        record.length = 1;
    };
    auto two = [&](quint16 w) {
        put16(record, 0, w);
        record.length = 2;
    };

    switch (rule->kind) {
    case Kind::Label: {
        const QByteArray bytes = labelBytes(value.toString());
        std::copy(bytes.begin(), bytes.end(), record.data.begin());
        record.length = quint8(bytes.size());
        break;
    }
    case Kind::WordClamped:
        two(quint16(clampUnsigned(unsignedOf(value), rule->lo, rule->hi)));
        break;
    case Kind::WordLow:
        two(quint16(number(value)));
        break;
    case Kind::ByteLow:
        one(quint8(unsignedOf(value)));
        break;
    case Kind::BytePlusOne:
        one(quint8(quint8(unsignedOf(value)) + 1));
        break;
    case Kind::ByteClamped:
        one(quint8(clampUnsigned(unsignedOf(value), rule->lo, rule->hi)));
        break;
    case Kind::ByteAtMost:
        if (unsignedOf(value) > quint32(rule->hi))
            return Outcome::Refused;
        one(quint8(unsignedOf(value)));
        break;
    case Kind::Flag:
        one(number(value) == 1 ? 1 : 0);
        break;
    case Kind::Mode: {
        const quint8 index = quint8(unsignedOf(value));
        if (index >= edited.personality.value.count)
            return Outcome::Refused;
        one(quint8(index + 1));
        break;
    }
    case Kind::Universe: {
        // Brought into the editor's range: universe 0 would go out as 65535.
        const qint64 universe = std::clamp<qint64>(number(value), rule->lo, rule->hi);
        put16(record, 0, edited.endpoint);
        put16(record, 2, quint16(universe));
        record.length = 4;
        break;
    }
    case Kind::Address: {
        // Address fields and the prefix length; anything else is refused rather than
        // sent as some other address.
        const QStringList fields = value.toString().split(QLatin1Char('.'));
        if (fields.size() != 5)
            return Outcome::Refused;
        for (int i = 0; i < 5; ++i) {
            bool ok = false;
            const int n = fields.at(i).trimmed().toInt(&ok, 10);
            if (!ok || n < 0 || n > (i < 4 ? 255 : 32))
                return Outcome::Refused;
            record.data[std::size_t(i)] = quint8(n);
        }
        record.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
        record.length = 5;
        break;
    }
    case Kind::Curve: {
        const bool ownList = edited.dimmerCurve.value.hasCurveList != 0;
        record.pid = RDM_Pid::held(ownList ? RDM_Pid::CURVE : RDM_Pid::DIMMER_CURVE);
        one(quint8(quint8(unsignedOf(value)) + (ownList ? 1 : 0)));
        break;
    }
    case Kind::Kelvin:
        two(quint16(textNumber(value.toString(), QStringLiteral("K"))));
        break;
    case Kind::Tint: {
        const Catalog::Labels &labels = entry.labels;
        const QString text = value.toString();
        quint8 code = 0;
        for (std::size_t i = 0; i < labels.texts.size(); ++i) {
            if (text == QString::fromUtf8(labels.texts[i])) {
                code = quint8(labels.keys.empty() ? i : labels.keys[i]);
                break;
            }
        }
        one(code);
        break;
    }
    case Kind::Level:
        one(levelByte(std::clamp<qint64>(number(value), rule->lo, rule->hi)));
        break;
    case Kind::Contrast:
        one(contrastByte(std::clamp<qint64>(number(value), rule->lo, rule->hi)));
        break;
    case Kind::Keyed: {
        // The editor offers the column's labels in order and sends the position of the
        // one picked; the fixture takes the code behind it (E1.20 LAMP_ERROR is 0x7F,
        // POWER_STATE_NORMAL 0xFF), never the position itself.
        const std::optional<quint8> code = keyedCode(column, wide(value));
        if (!code)
            return Outcome::Refused;
        one(*code);
        break;
    }
    case Kind::DcOutput:
        record.data[0] = quint8(column - A::DC_OUTPUT_1_ID + 1);
        record.data[1] = quint8(unsignedOf(value));
        record.length = 2;
        break;
    case Kind::Limit: {
        const qint64 v = std::clamp<qint64>(textNumber(value.toString(), QStringLiteral(",")), rule->lo, rule->hi);
        two(quint16(v + kLimitOffset));
        break;
    }
    case Kind::DWord:
        RDM_ChangeConversion::putUInt32(record, 0, unsignedOf(value));
        record.length = 4;
        break;
    }
    return Outcome::Encoded;
}

std::optional<quint8> RDM_ParameterEditRules::keyedCode(int column, qint64 position)
{
    const std::span<const quint16> keys = keyedList(column);
    if (position < 0 || position >= qint64(keys.size()))
        return std::nullopt;
    return quint8(keys[std::size_t(position)]);
}

std::optional<int> RDM_ParameterEditRules::keyedPosition(int column, qint64 code)
{
    const std::span<const quint16> keys = keyedList(column);
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == code)
            return int(i);
    return std::nullopt;
}

QString RDM_ParameterEditRules::beyondRange(int column, const RDM_ConfigParameters &row,
                                           const SetRDMParameter &record)
{
    const Rule *rule = ruleOf(column);
    if (!rule)
        return {};
    auto count = [](int n, const char *one, const char *many) {
        return QStringLiteral("Not sent: this fixture has %1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    switch (rule->kind) {
    case Kind::Mode: {
        const PersonalityInfo &modes = row.personality.value;
        if (!row.personality.valid() || modes.count == 0)
            return QStringLiteral("Not sent: this fixture's modes are not known");
        return record.data[0] > modes.count ? count(modes.count, "mode", "modes") : QString();
    }
    case Kind::Curve: {
        // Only a number of the fixture's own list can be past that list's end.
        const DimmerCurveInfo &curves = row.dimmerCurve.value;
        if (record.pid != RDM_Pid::held(RDM_Pid::CURVE) || curves.hasCurveList == 0)
            return {};
        return record.data[0] > curves.count ? count(curves.count, "curve", "curves") : QString();
    }
    default:
        return {};
    }
}

bool RDM_ParameterEditRules::holds(int column, const RDM_ConfigParameters &row, const SetRDMParameter &record)
{
    const Rule *rule = ruleOf(column);
    if (!rule)
        return false;
    const Catalog::Entry &entry = *Catalog::column(column);
    const CellFlags *flags = entry.flagsIn(row);
    if (!flags || !flags->valid())
        return false;
    switch (rule->kind) {
    case Kind::Label:
        return row.label.value
               == QString::fromUtf8(reinterpret_cast<const char *>(record.data.data()), record.length);
    case Kind::Mode:
        return row.personality.value.current == record.data[0];
    case Kind::Universe:
        // The endpoint bytes are the edited row's; only the universe counts.
        return row.universe == be16(record, 2);
    case Kind::Curve:
        return row.dimmerCurve.value.current == record.data[0];
    case Kind::DcOutput: {
        const int output = record.data[0];
        if (output < 1 || output > 4)
            return false;
        const RDM_Cell<quint8> &cell = dcOutput(row, output);
        return cell.valid() && cell.value == record.data[1];
    }
    case Kind::Address: {
        const RDM_ConfigParameters::Ipv4Bytes &address = row.ipAddress.value;
        return row.ipAddress.valid() && row.subnetMask.valid()
               && std::equal(address.begin(), address.end(), record.data.begin())
               && RDM_ChangeConversion::prefixLengthFromMask(row.subnetMask.value) == record.data[4];
    }
    default: {
        const QByteArray wire = rowWire(*rule, row);
        return !wire.isEmpty() && wire.size() == record.length
               && std::equal(wire.begin(), wire.end(), record.data.begin(),
                             [](char a, quint8 b) { return quint8(a) == b; });
    }
    }
}
