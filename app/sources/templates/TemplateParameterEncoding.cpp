#include "templates/TemplateParameterEncoding.h"

#include <cmath>

#include "templates/Ipv4Sequence.h"
#include "templates/TemplateParameterTable.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"

QByteArray TemplateParameterEncoding::bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

namespace TemplateParameterEncodingDetail {
enum class Enc {
    Text,
    UInt16,
    ManualCtc,
    ManualTint,
    Byte,
    BytePlusOne,
    Universe,
    StartAddress,
    OnOff,
    DisplayLevel,
    DisplayContrast,
    AddressMode,
    Address,
    DimmerCurve,
    DcOutput,
    Position,
    UInt32,
    ResetLimits,
    EnableLimits,
    Limit
};

struct Row
{
    const char *name;
    Enc enc;
    qint64 min;
    qint64 max;
    int dcOutput = 0;
};

constexpr qint64 kU16 = 65535;
constexpr qint64 kU32 = 4294967295LL;

// The encoding table: a parameter's name, its encoder and the values it accepts.
const Row kRows[] = {
    {"Fixture Label", Enc::Text, 0, 0},
    {"UCM MODULE MANUF", Enc::Text, 0, 0},
    {"UCM MODULE MODEL", Enc::Text, 0, 0},
    {"UCM MODULE FW", Enc::Text, 0, 0},
    {"Fixture ID", Enc::UInt16, 0, kU16},
    {"UCM SHOW ID", Enc::UInt16, 0, kU16},
    {"UCM SHOW KEY", Enc::UInt16, 0, kU16},
    {"Manual CTC", Enc::ManualCtc, 0, 238},
    {"Manual TINT", Enc::ManualTint, 0, 21},
    {"Color Mode", Enc::Byte, 0, 255},
    {"Output Mode", Enc::Byte, 0, 255},
    {"UCM RF OUTPUT POWER", Enc::Byte, 0, 255},
    {"UCM CONN STATE", Enc::Byte, 0, 255},
    {"DMX Mode", Enc::BytePlusOne, 0, 254},
    {"UCM ANTENNA TYPE", Enc::BytePlusOne, 0, 254},
    {"DMX Universe", Enc::Universe, 1, 63999},
    {"DMX Start Address", Enc::StartAddress, 1, 512},
    {"Pan Invert", Enc::OnOff, 0, 1},
    {"Pan/Tilt Swap", Enc::OnOff, 0, 1},
    {"Tilt Invert", Enc::OnOff, 0, 1},
    {"Display", Enc::Byte, 0, 255},
    {"Display Rotation", Enc::Byte, 0, 255},
    {"Display Show Errors", Enc::Byte, 0, 255},
    {"Self Test", Enc::Byte, 0, 255},
    {"Fixture Length", Enc::Byte, 0, 255},
    {"Display Level", Enc::DisplayLevel, 10, 100},
    {"Display Contrast", Enc::DisplayContrast, 1, 100},
    {"IP Address Mode", Enc::AddressMode, 0, 2},
    {"IP Address", Enc::Address, 0, 0},
    {"Subnet Mask", Enc::Address, 0, 0},
    {"Dimmer Curve", Enc::DimmerCurve, 0, 255},
    {"Effects Shortcuts", Enc::Byte, 0, 255},
    {"Effects Speed", Enc::Byte, 0, 255},
    {"Extra Blackout", Enc::Byte, 0, 255},
    {"Hyper Zoom", Enc::Byte, 0, 255},
    {"Cooling Mode", Enc::Byte, 0, 255},
    {"Pixel Flip Mode", Enc::Byte, 0, 255},
    {"Studio Mode", Enc::Byte, 0, 255},
    {"Focus Tracking", Enc::Byte, 0, 255},
    {"Framing Mode", Enc::Byte, 0, 255},
    {"Lamp Off via DMX", Enc::Byte, 0, 255},
    {"Lamp On Mode", Enc::Byte, 0, 255},
    {"Pan/Tilt Speed", Enc::Byte, 0, 255},
    {"FollowSpot Mode", Enc::Byte, 0, 255},
    {"Reset Via DMX", Enc::Byte, 0, 255},
    {"Strobe Behavior", Enc::Byte, 0, 255},
    {"Tungsten Emulator", Enc::Byte, 0, 255},
    {"End Compensation", Enc::Byte, 0, 255},
    {"Video Tracking", Enc::Byte, 0, 255},
    {"Hibernation", Enc::Byte, 0, 255},
    {"DMX Lost Mode", Enc::Byte, 0, 255},
    {"Stand-Alone Mode", Enc::Byte, 0, 255},
    {"Power Limit", Enc::Byte, 0, 255},
    {"Lamp State", Enc::Position, 0, 255},
    {"Power State", Enc::Position, 0, 255},
    {"Fan Clean", Enc::Byte, 0, 255},
    {"Compact Mode", Enc::Byte, 0, 255},
    {"Keylight Calibration", Enc::Byte, 0, 255},
    {"Auto Empty Water", Enc::Byte, 0, 255},
    {"Outdoor Action", Enc::Byte, 0, 255},
    {"Gobo Ct", Enc::Byte, 0, 255},
    {"DC Output-1", Enc::DcOutput, 0, 255, 1},
    {"DC Output-2", Enc::DcOutput, 0, 255, 2},
    {"DC Output-3", Enc::DcOutput, 0, 255, 3},
    {"DC Output-4", Enc::DcOutput, 0, 255, 4},
    {"Device Hours", Enc::UInt32, 0, kU32},
    {"Lamp Hours", Enc::UInt32, 0, kU32},
    {"Lamp Strikes", Enc::UInt32, 0, kU32},
    {"Power Cycles", Enc::UInt32, 0, kU32},
    {"Reset Pan/Tilt Limits", Enc::ResetLimits, 0, 1},
    {"Enable Pan/Tilt Limits", Enc::EnableLimits, 0, 1},
    {"Pan Limit Min", Enc::Limit, -32767, 32768},
    {"Pan Limit Max", Enc::Limit, -32767, 32768},
    {"Tilt Limit Min", Enc::Limit, -32767, 32768},
    {"Tilt Limit Max", Enc::Limit, -32767, 32768},
};

const Row *rowOf(const QString &name)
{
    for (const Row &row : kRows)
        if (name == QLatin1String(row.name))
            return &row;
    return nullptr;
}

QByteArray be(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

using Request = TemplateParameterEncoding::Request;

Request refused(const QString &name, const QString &value, const QString &why)
{
    Request r;
    r.kind = Request::Kind::Refused;
    r.reason = QStringLiteral("%1 \"%2\" refused: %3").arg(name, value, why);
    return r;
}

Request send(quint16 pid, const QByteArray &data)
{
    Request r;
    r.kind = Request::Kind::Send;
    r.pid = pid;
    r.data = data;
    return r;
}

Request skip()
{
    Request r;
    r.kind = Request::Kind::Skip;
    return r;
}
} // namespace TemplateParameterEncodingDetail


QStringList TemplateParameterEncoding::manualCtcList()
{
    QStringList out{QStringLiteral("DMX Controlled")};
    for (int kelvin = 1000; kelvin <= 12850; kelvin += 50)
        out.append(QString::number(kelvin));
    return out;
}

QList<quint8> TemplateParameterEncoding::tintCodes()
{
    QList<quint8> out;
    for (quint16 code : RDM_ParameterCatalogDetail::k_tintKeys)
        out.append(quint8(code));
    return out;
}

std::optional<quint16> TemplateParameterEncoding::universeForArtNet(const QString &value)
{
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok || v < 1 || v > 32768)
        return std::nullopt;
    return quint16(v - 1);
}

TemplateParameterEncoding::Request TemplateParameterEncoding::encode(const ApplyParameter &parameter, State &state,
                                                                     bool cableUniverse)
{
    const TemplateParameterEncodingDetail::Row *row = TemplateParameterEncodingDetail::rowOf(parameter.name);
    if (!row)
        return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("no such parameter"));
    const quint16 pid = parameter.pid;

    if (row->enc == TemplateParameterEncodingDetail::Enc::Text) {
        // At most a label's 32 bytes, never cut inside a character.
        return TemplateParameterEncodingDetail::send(pid, RDM_ParameterEditRules::cutUtf8(parameter.value.toUtf8(), RDM_ParameterEditRules::kLabelBytes));
    }
    if (row->enc == TemplateParameterEncodingDetail::Enc::Address) {
        const auto sequence = Ipv4Sequence::parse(parameter.value);
        if (!sequence)
            return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("not an address and prefix length"));
        state.staticAddress = true;
        const Ipv4Sequence::Address a = sequence->start();
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncoding::bytesOf({char(a[0]), char(a[1]), char(a[2]), char(a[3]), char(sequence->prefixLength())}));
    }

    bool ok = false;
    const qint64 v = parameter.value.trimmed().toLongLong(&ok);
    if (!ok)
        return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("not a number"));
    if (row->enc == TemplateParameterEncodingDetail::Enc::Universe && !cableUniverse) {
        if (v < 1 || v > 32768)
            return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("outside 1..32768"));
    } else if (v < row->min || v > row->max) {
        return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("outside %1..%2").arg(row->min).arg(row->max));
    }

    switch (row->enc) {
    case TemplateParameterEncodingDetail::Enc::UInt16:
    case TemplateParameterEncodingDetail::Enc::StartAddress:
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(quint64(v), 2));
    case TemplateParameterEncodingDetail::Enc::ManualCtc:
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(v == 0 ? 0 : quint64(1000 + 50 * (v - 1)), 2));
    case TemplateParameterEncodingDetail::Enc::ManualTint:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(tintCodes().value(int(v)))));
    case TemplateParameterEncodingDetail::Enc::Byte:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v)));
    case TemplateParameterEncodingDetail::Enc::BytePlusOne:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v + 1)));
    case TemplateParameterEncodingDetail::Enc::Universe:
        return TemplateParameterEncodingDetail::send(RDM_Pid::held(RDM_Pid::ENDPOINT_TO_UNIVERSE), TemplateParameterEncodingDetail::be(0, 2) + TemplateParameterEncodingDetail::be(quint64(v), 2));
    case TemplateParameterEncodingDetail::Enc::OnOff:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v == 1 ? 1 : 0)));
    case TemplateParameterEncodingDetail::Enc::DisplayLevel:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(RDM_ParameterEditRules::levelByte(v))));
    case TemplateParameterEncodingDetail::Enc::DisplayContrast:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(RDM_ParameterEditRules::contrastByte(v))));
    case TemplateParameterEncodingDetail::Enc::AddressMode:
        state.staticAddress = v == 2;
        state.tenRange = v == 1;
        // "Sequential" leaves the address to the "IP Address" entry: nothing of its own.
        if (v == 2)
            return TemplateParameterEncodingDetail::skip();
        return TemplateParameterEncodingDetail::send(pid, QByteArray(5, char(0)));
    case TemplateParameterEncodingDetail::Enc::DimmerCurve:
        if (pid == RDM_Pid::held(RDM_Pid::CURVE)) {
            if (v > 254)
                return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("outside 0..254"));
            return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v + 1)));
        }
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v)));
    case TemplateParameterEncodingDetail::Enc::DcOutput:
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncoding::bytesOf({char(row->dcOutput), char(v)}));
    case TemplateParameterEncodingDetail::Enc::Position: {
        // The template keeps the position in the page's list; the fixture takes the
        // code behind it, converted as the parameter table's edit does.
        const TemplateParameterTable::Row *tableRow = TemplateParameterTable::row(parameter.name);
        const std::optional<quint8> code = tableRow ? RDM_ParameterEditRules::keyedCode(
                                                          TemplateParameterTable::listColumn(*tableRow), v)
                                                    : std::nullopt;
        if (!code)
            return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("past the list"));
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(*code)));
    }
    case TemplateParameterEncodingDetail::Enc::UInt32:
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(quint64(v), 4));
    case TemplateParameterEncodingDetail::Enc::ResetLimits:
        if (v == 0)
            return TemplateParameterEncodingDetail::skip();
        state.resetLimits = true;
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(1)));
    case TemplateParameterEncodingDetail::Enc::EnableLimits:
        if (state.resetLimits)
            return TemplateParameterEncodingDetail::skip();
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v == 1 ? 1 : 0)));
    case TemplateParameterEncodingDetail::Enc::Limit:
        if (state.resetLimits)
            return TemplateParameterEncodingDetail::skip();
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(quint64(v + 32767), 2));
    default:
        break;
    }
    return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("no encoder"));
}
