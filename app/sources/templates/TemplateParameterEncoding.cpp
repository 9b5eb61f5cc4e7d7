/*
 * Turns one stored template parameter into a request that is sent to a fixture, skipped, or
 * refused with a readable reason. encode() looks the name up in the parameter table, handles text
 * and addresses first, then parses the remaining values as whole numbers, checks their range and
 * lays out the bytes its encoder calls for. The State passed in carries what one parameter means
 * for later ones: a limits reset makes the limit entries encoded after it drop out, and the
 * address entries record which kind of address was asked for. The result therefore depends on the
 * order in which parameters sharing a State are encoded.
 */
#include "templates/TemplateParameterEncoding.h"

#include <cmath>

#include "templates/Ipv4Sequence.h"
#include "templates/TemplateParameterTable.h"
#include "templates/TemplateValueTable.h"
#include "rdm/table/RDM_ParameterEditRules.h"
#include "rdm/records/RDM_ParameterCatalog.h"
#include "rdm/records/RDM_Pid.h"

// Each int keeps only its low eight bits, so callers may pass values already narrowed to a signed
// char: 200 narrowed to -56 still comes out as the byte C8.
QByteArray TemplateParameterEncoding::bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

namespace TemplateParameterEncodingDetail {
using E = TemplateParameterTable::Encoder;

// Most significant byte first, the order RDM uses for multi-byte fields: be(300, 2) gives 01 2C.
// Bits above the asked width are dropped, so callers check the range beforehand.
QByteArray be(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

using Request = TemplateParameterEncoding::Request;

// All three texts go into one arg() call, which fills the places in a single pass; a stored value
// that itself contains "%3" is shown as it is instead of being replaced.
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

// Nothing to send, yet no failure: the entry is covered by another one or asks for nothing.
Request skip()
{
    Request r;
    r.kind = Request::Kind::Skip;
    return r;
}
} // namespace TemplateParameterEncodingDetail


// The place in this list is what the ManualCtc encoder converts: place 0 is DMX control, place n
// is 1000 + 50 * (n - 1) kelvin, up to place 238 for 12850. A change of start or step here has to
// be made in that encoder too.
QStringList TemplateParameterEncoding::manualCtcList()
{
    QStringList out{QStringLiteral("DMX Controlled")};
    for (int kelvin = 1000; kelvin <= 12850; kelvin += 50)
        out.append(QString::number(kelvin));
    return out;
}

// Keeps the order of the key table, because encode() uses the stored number as an index into this
// list.
QList<quint8> TemplateParameterEncoding::tintCodes()
{
    QList<quint8> out;
    for (quint16 code : RDM_ParameterCatalogDetail::k_tintKeys)
        out.append(quint8(code));
    return out;
}

// Shifts the universe counted from 1 to one counted from 0: "1" gives 0 and "32768" gives 32767,
// the largest 15-bit value. Blank or non-numeric text and numbers outside that range give no
// value.
std::optional<quint16> TemplateParameterEncoding::universeForArtNet(const QString &value)
{
    bool ok = false;
    const qint64 v = value.trimmed().toLongLong(&ok);
    if (!ok || v < 1 || v > 32768)
        return std::nullopt;
    return quint16(v - 1);
}

QString TemplateParameterEncoding::unreadableValueText(const QString &name)
{
    return QStringLiteral("%1: the template's value cannot be read (not a text; written by a later version?)")
        .arg(name);
}

QString TemplateParameterEncoding::unreadableText(const ApplyParameter &parameter)
{
    if (parameter.unreadableFlag.isEmpty())
        return unreadableValueText(parameter.name);
    return QStringLiteral("%1: the template's %2 flag cannot be read (not true or false; written by a later version?)")
        .arg(parameter.name, parameter.unreadableFlag);
}

TemplateParameterEncoding::Request TemplateParameterEncoding::encode(const ApplyParameter &parameter, State &state,
                                                                     bool cableUniverse)
{
    // Read as text, a value of another type would go out as an empty label or be
    // refused as "" with no word of what the template really holds.
    if (!parameter.readable) {
        // Filled in by hand because refused() would quote the value, which could not be read as
        // text here.
        Request r;
        r.kind = Request::Kind::Refused;
        r.reason = unreadableText(parameter);
        return r;
    }
    // The encoder and range come from the parameter's own row, so a name the table
    // does not hold is refused rather than guessed.
    const TemplateParameterTable::Accepts *accepts = TemplateParameterTable::accepts(parameter.name);
    if (!accepts)
        return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("no such parameter"));
    // Used only by the DcOutput and Position encoders, and both allow for a null row.
    const TemplateParameterTable::Row *tableRow = TemplateParameterTable::row(parameter.name);
    const quint16 pid = parameter.pid;

    // Text and addresses leave before the number parsing below, which would refuse them.
    if (accepts->encoder == TemplateParameterEncodingDetail::E::Text) {
        // At most a label's 32 bytes, never cut inside a character.
        return TemplateParameterEncodingDetail::send(pid, RDM_ParameterEditRules::cutUtf8(parameter.value.toUtf8(), RDM_ParameterEditRules::kLabelBytes));
    }
    if (accepts->encoder == TemplateParameterEncodingDetail::E::Address) {
        const auto sequence = Ipv4Sequence::parse(parameter.value);
        if (!sequence)
            return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("not an address and prefix length"));
        // Set only once the address has parsed, so a refused entry leaves the state as it was.
        state.staticAddress = true;
        const Ipv4Sequence::Address a = sequence->start();
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncoding::bytesOf({char(a[0]), char(a[1]), char(a[2]), char(a[3]), char(sequence->prefixLength())}));
    }

    bool ok = false;
    // Whole decimal numbers only, spaces around them allowed; an empty text or "3.5" is refused.
    qint64 v = parameter.value.trimmed().toLongLong(&ok);
    if (!ok)
        return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("not a number"));
    // The factory-default template stores the display level as the full byte, 255,
    // where every other template holds 10..100; the window shows it as 100, and the
    // fixture gets the full level either way.
    if (accepts->encoder == TemplateParameterEncodingDetail::E::DisplayLevel && v == 255)
        v = accepts->max;
    // Without a cable universe the fixed range 1..32768 replaces the table row's own, the same
    // bounds universeForArtNet() keeps.
    if (accepts->encoder == TemplateParameterEncodingDetail::E::Universe && !cableUniverse) {
        if (v < 1 || v > 32768)
            return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("outside 1..32768"));
    } else if (v < accepts->min || v > accepts->max) {
        return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("outside %1..%2").arg(accepts->min).arg(accepts->max));
    }

    switch (accepts->encoder) {
    case TemplateParameterEncodingDetail::E::UInt16:
    case TemplateParameterEncodingDetail::E::StartAddress:
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(quint64(v), 2));
    case TemplateParameterEncodingDetail::E::ManualCtc:
        // Converts the place in manualCtcList() to kelvin: 3 becomes 1100, sent as 04 4C, while 0
        // stays 0 for DMX control.
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(v == 0 ? 0 : quint64(1000 + 50 * (v - 1)), 2));
    case TemplateParameterEncodingDetail::E::ManualTint:
        // The stored number is a place in the tint list, not the code; value() gives 0 for a place
        // past the end.
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(tintCodes().value(int(v)))));
    case TemplateParameterEncodingDetail::E::Byte:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v)));
    case TemplateParameterEncodingDetail::E::BytePlusOne:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v + 1)));
    case TemplateParameterEncodingDetail::E::Universe:
        // Goes out under the endpoint PID instead of the parameter's own: endpoint 0 in two bytes,
        // then the universe, so 5 becomes 00 00 00 05.
        return TemplateParameterEncodingDetail::send(RDM_Pid::held(RDM_Pid::ENDPOINT_TO_UNIVERSE), TemplateParameterEncodingDetail::be(0, 2) + TemplateParameterEncodingDetail::be(quint64(v), 2));
    case TemplateParameterEncodingDetail::E::OnOff:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v == 1 ? 1 : 0)));
    case TemplateParameterEncodingDetail::E::DisplayLevel:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(RDM_ParameterEditRules::levelByte(v))));
    case TemplateParameterEncodingDetail::E::DisplayContrast:
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(RDM_ParameterEditRules::contrastByte(v))));
    case TemplateParameterEncodingDetail::E::AddressMode:
        // Both flags are written for every mode, so a later mode entry replaces what an earlier
        // one set. Modes 0 and 1 send the same five zero bytes; only tenRange tells them apart
        // afterwards.
        state.staticAddress = v == 2;
        state.tenRange = v == 1;
        // "Sequential" leaves the address to the "IP Address" entry: nothing of its own.
        if (v == 2)
            return TemplateParameterEncodingDetail::skip();
        return TemplateParameterEncodingDetail::send(pid, QByteArray(5, char(0)));
    case TemplateParameterEncodingDetail::E::DimmerCurve: {
        // The template keeps the place in the window's list of curves; the fixture takes
        // the curve number behind it (the standard curve PID goes with the fixture's own
        // list).
        const int first = TemplateValueTable::firstCurveNumber(pid == RDM_Pid::held(RDM_Pid::CURVE));
        const qint64 number = v + first;
        // The range check covered the stored place, not the shifted number, which still has to fit
        // in one byte: with a first number of 1, place 254 is the last accepted.
        if (number > 255)
            return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value,
                                                            QStringLiteral("outside 0..%1").arg(255 - first));
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(number)));
    }
    case TemplateParameterEncodingDetail::E::DcOutput:
        // Two bytes: the output number from the table row, then the value.
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncoding::bytesOf({char(tableRow ? tableRow->dcOutput : 0), char(v)}));
    case TemplateParameterEncodingDetail::E::Position: {
        // The template keeps the position in the page's list; the fixture takes the
        // code behind it, converted as the parameter table's edit does.
        const std::optional<quint8> code = tableRow ? RDM_ParameterEditRules::keyedCode(
                                                          TemplateParameterTable::listColumn(*tableRow), v)
                                                    : std::nullopt;
        if (!code)
            return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("past the list"));
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(*code)));
    }
    case TemplateParameterEncodingDetail::E::UInt32:
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(quint64(v), 4));
    case TemplateParameterEncodingDetail::E::ResetLimits:
        // Zero asks for no reset, so the limit entries that follow are still sent.
        if (v == 0)
            return TemplateParameterEncodingDetail::skip();
        // From here on, EnableLimits and Limit entries encoded with this state are skipped, so
        // they do not undo the reset. Entries encoded earlier are unaffected, so the reset has to
        // come before them.
        state.resetLimits = true;
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(1)));
    case TemplateParameterEncodingDetail::E::EnableLimits:
        if (state.resetLimits)
            return TemplateParameterEncodingDetail::skip();
        return TemplateParameterEncodingDetail::send(pid, QByteArray(1, char(v == 1 ? 1 : 0)));
    case TemplateParameterEncodingDetail::E::Limit:
        if (state.resetLimits)
            return TemplateParameterEncodingDetail::skip();
        // Signed limits travel as unsigned with 32767 added: 0 becomes 7F FF, 100 becomes 80 63
        // and -45 becomes 7F D2.
        return TemplateParameterEncodingDetail::send(pid, TemplateParameterEncodingDetail::be(quint64(v + 32767), 2));
    default:
        break;
    }
    // Reached by an encoder without a case above, so a newly added one is refused with a reason
    // until it gets its own.
    return TemplateParameterEncodingDetail::refused(parameter.name, parameter.value, QStringLiteral("no encoder"));
}
