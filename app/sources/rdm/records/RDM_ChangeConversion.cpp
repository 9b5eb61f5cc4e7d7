/*
 * Turns poll replies, accepted set requests and failed changes into SetRDMParameter cells. Both
 * fromReply and fromAcceptedRequest first ask ruleFor how the parameter is reported and whether
 * their side reports it, then copy or rescale the bytes by the rule's kind. IPv4 settings and
 * personalities have builders of their own, and failed changes become cells that carry a nack
 * code. PIDs stay in the held byte order throughout and are swapped only for the catalog lookup.
 * No state is kept between calls.
 */
#include "rdm/records/RDM_ChangeConversion.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rdm/transport/RDM_Packet.h"
#include "rdm/records/RDM_ParameterCatalog.h"

namespace RDM_ChangeConversionDetail {

// Reads high byte first, so 01 2C gives 300; the caller must have checked that two bytes are
// there.
quint16 uint16At(const quint8 *data) { return quint16(data[0] << 8 | data[1]); }

// Float to a 16-bit cell value without wrapping a negative into a huge number.
quint16 toCellValue(float scaled)
{
    const float up = std::ceil(scaled);
    // The negated test sends NaN to 0 along with zero and negatives.
    if (!(up > 0.0f))
        return 0;
    // Converting a float beyond the range of quint16 is undefined, so large values stop here.
    if (up >= 65535.0f)
        return 65535;
    return quint16(up);
}

using Kind = RDM_ChangeConversion::Kind;
using Layout = RDM_ParameterCatalog::Layout;

// How a value of each layout is reported, in the order of the layouts; ruleFor refines
// Byte and Word by the entry's conversion, and None and Composite report nothing.
constexpr std::array<Kind, size_t(Layout::Composite) + 1> kKindOfLayout = {
    Kind::Ignored,     Kind::OneByte,          Kind::UInt16,      Kind::UInt32,   Kind::Text,
    Kind::Text,        Kind::TwoBytes,         Kind::Personality, Kind::EndpointUniverse,
    Kind::PresetLimit, Kind::SelfTest,         Kind::StaticAddress, Kind::SetOnly, Kind::Ignored};
// The table is positional: these spot checks stop the build when a layout is inserted or moved
// without its kind.
static_assert(kKindOfLayout[size_t(Layout::FixedText)] == Kind::Text
              && kKindOfLayout[size_t(Layout::Personality)] == Kind::Personality
              && kKindOfLayout[size_t(Layout::StaticAddress)] == Kind::StaticAddress
              && kKindOfLayout[size_t(Layout::Action)] == Kind::SetOnly);

// Kinds whose cell holds the reply's first bytes as they came: how many; 0 for the others.
int rawLength(Kind kind)
{
    // A result of 0 also tells fromReply to go on to its switch, where the kinds that need
    // converting are handled.
    if (kind == Kind::OneByte || kind == Kind::SelfTest)
        return 1;
    if (kind == Kind::UInt16 || kind == Kind::TwoBytes)
        return 2;
    const bool fourBytes = kind == Kind::UInt32 || kind == Kind::EndpointUniverse || kind == Kind::PresetLimit;
    return fourBytes ? 4 : 0;
}

} // namespace RDM_ChangeConversionDetail

RDM_ChangeConversion::Rule RDM_ChangeConversion::ruleFor(quint16 heldPid)
{
    using Layout = RDM_ParameterCatalog::Layout;
    using Conversion = RDM_ParameterCatalog::Conversion;
    // The two pseudo PIDs are compared in held form, before the swap and the catalog lookup.
    if (heldPid == SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS || heldPid == SetRDMParameter::PSEUDO_PID_SUBNET_MASK)
        return {Kind::Ipv4Pseudo, true, true};

    const RDM_ParameterCatalog::Entry *entry = RDM_ParameterCatalog::forPid(RDM_Packet::swapPid(heldPid));
    if (!entry || entry->reports == RDM_ParameterCatalog::Reports::None)
        return {};
    if (entry->layout == Layout::None || entry->layout == Layout::Composite)
        return {};
    Kind kind = RDM_ChangeConversionDetail::kKindOfLayout[size_t(entry->layout)];
    if (entry->layout == Layout::Byte && entry->conversion == Conversion::DisplayLevel)
        kind = Kind::DisplayLevel;
    else if (entry->layout == Layout::Byte && entry->conversion == Conversion::DisplayContrast)
        kind = Kind::DisplayContrast;
    else if (entry->layout == Layout::Word && entry->conversion == Conversion::LimitOffset)
        kind = Kind::PanTiltLimit;
    return {kind, entry->reportedBySetter(), entry->reportedByPoller()};
}

// Maps raw 0..255 linearly onto 10..100 and rounds up: raw 0 gives 10, raw 128 scales to 55.18 and
// gives 56.
quint16 RDM_ChangeConversion::displayLevelFromRaw(quint8 raw)
{
    // Worked out in double, then rounded to single precision before the ceiling, so
    // that raw 255 lands on exactly 100.
    const float scaled = float(raw * 0.3529411764705882 + 10.0);
    return RDM_ChangeConversionDetail::toCellValue(scaled);
}

// Raw values up to 19 scale below zero and give 0; raw 20 gives 3 and raw 50 gives 100. Rounding
// to single precision first keeps a tiny excess in the double result from lifting the ceiling by
// one.
quint16 RDM_ChangeConversion::displayContrastFromRaw(quint8 raw)
{
    const float scaled = float(raw * 3.233333333333333 - 61.66666666666666);
    return RDM_ChangeConversionDetail::toCellValue(scaled);
}

RDM_ChangeConversion::Ipv4Bytes RDM_ChangeConversion::maskFromPrefixLength(int prefixLength)
{
    const int n = std::clamp(prefixLength, 0, 32);
    // A shift by 32 is undefined for a 32-bit value, hence the separate case for 0. A length of 24
    // shifts by 8 and gives 255.255.255.0.
    const quint32 mask = n == 0 ? 0u : quint32(0xFFFFFFFFu << (32 - n));
    return {quint8(mask >> 24), quint8(mask >> 16), quint8(mask >> 8), quint8(mask)};
}

int RDM_ChangeConversion::prefixLengthFromMask(const Ipv4Bytes &mask)
{
    const quint32 value = quint32(mask[0]) << 24 | quint32(mask[1]) << 16 | quint32(mask[2]) << 8 | mask[3];
    int n = 0;
    while (n < 32 && (value & (0x80000000u >> n)))
        ++n;
    const quint32 expected = n == 0 ? 0u : quint32(0xFFFFFFFFu << (32 - n));
    return value == expected ? n : -1;
}

// Stores the high byte first, the order uint16At reads; offset + 1 must still lie inside the
// cell's data.
void RDM_ChangeConversion::putUInt16(SetRDMParameter &cell, int offset, quint16 value)
{
    cell.data[std::size_t(offset)] = quint8(value >> 8);
    cell.data[std::size_t(offset + 1)] = quint8(value);
}

void RDM_ChangeConversion::putUInt32(SetRDMParameter &cell, int offset, quint32 value)
{
    putUInt16(cell, offset, quint16(value >> 16));
    putUInt16(cell, offset + 2, quint16(value));
}

SetRDMParameter RDM_ChangeConversion::personalityCell(quint8 current, quint16 footprint)
{
    SetRDMParameter cell;
    // The PID is swapped into held form like that of the other cells. Personality 2 with footprint
    // 300 is stored as 02 01 2C.
    cell.pid = RDM_Packet::swapPid(0x00E0);
    cell.data[0] = current;
    putUInt16(cell, 1, footprint);
    cell.length = 3;
    return cell;
}

std::optional<SetRDMParameter> RDM_ChangeConversion::fromReply(quint16 heldPid, const quint8 *data, int pdl)
{
    const Rule rule = ruleFor(heldPid);
    if (!rule.poller || !data || pdl < 0)
        return std::nullopt;

    SetRDMParameter cell;
    cell.pid = heldPid;
    // A reply shorter than the value is rejected whole, while bytes beyond it are ignored: for a
    // two-byte kind, one byte yields no cell and three bytes yield the first two.
    auto copy = [&](int count) {
        if (pdl < count)
            return false;
        std::copy_n(data, count, cell.data.begin());
        cell.length = quint8(count);
        return true;
    };

    if (const int length = RDM_ChangeConversionDetail::rawLength(rule.kind)) {
        if (!copy(length))
            return std::nullopt;
        return cell;
    }
    switch (rule.kind) {
    case Kind::DisplayLevel:
    case Kind::DisplayContrast:
        if (pdl < 1)
            return std::nullopt;
        // One raw byte becomes a 16-bit value: level 255 is stored as 00 64, so the length is 2
        // although the reply held one byte.
        putUInt16(cell, 0, rule.kind == Kind::DisplayLevel ? displayLevelFromRaw(data[0])
                                                           : displayContrastFromRaw(data[0]));
        cell.length = 2;
        break;
    case Kind::PanTiltLimit:
        if (pdl < 2)
            return std::nullopt;
        putUInt32(cell, 0, quint32(limitFromRaw(RDM_ChangeConversionDetail::uint16At(data))));
        cell.length = 4;
        break;
    case Kind::Text: {
        const int usable = std::min(pdl, SetRDMParameter::kDataSize);
        // Text ends at the first zero byte or at the cell's capacity: 41 42 00 43 gives length 2.
        // An empty text still makes a cell, of length 0, and copy cannot fail because textLength
        // never exceeds pdl.
        const int textLength = int(std::find(data, data + usable, quint8(0)) - data);
        copy(textLength);
        break;
    }
    // Personality, StaticAddress, SetOnly and Ipv4Pseudo end here, even when their rule reports
    // them to the poller.
    default:
        return std::nullopt;
    }
    return cell;
}

std::optional<SetRDMParameter> RDM_ChangeConversion::fromAcceptedRequest(const SetRDMParameter &request)
{
    const Rule rule = ruleFor(request.pid);
    // The IPv4 pseudo PIDs make no cell here; ipv4Cells and ipv4CellsWithMask build theirs,
    // address and mask together.
    if (!rule.setter || rule.kind == Kind::Ipv4Pseudo)
        return std::nullopt;

    SetRDMParameter cell;
    cell.pid = request.pid;
    // The cell starts as a copy of the request, so kinds without a case below report exactly the
    // bytes that were sent.
    cell.data = request.data;
    cell.length = request.length;
    switch (rule.kind) {
    // The fixture takes one raw byte; the cell holds the 16-bit percentage, so its
    // length is that of the percentage (the tables drop a cell shorter than its value).
    case Kind::DisplayLevel:
        putUInt16(cell, 0, displayLevelFromRaw(request.data[0]));
        cell.length = 2;
        break;
    case Kind::DisplayContrast:
        putUInt16(cell, 0, displayContrastFromRaw(request.data[0]));
        cell.length = 2;
        break;
    case Kind::SelfTest:
        // Length 0 marks the request's byte as no value to show, whereas a polled self-test keeps
        // its one byte.
        cell.length = 0;
        break;
    case Kind::PanTiltLimit:
        putUInt32(cell, 0, quint32(limitFromRaw(RDM_ChangeConversionDetail::uint16At(request.data.data()))));
        cell.length = 4;
        break;
    default:
        break;
    }
    return cell;
}

QList<SetRDMParameter> RDM_ChangeConversion::ipv4Cells(const Ipv4Bytes &address, int prefixLength)
{
    return ipv4CellsWithMask(address, maskFromPrefixLength(prefixLength));
}

QList<SetRDMParameter> RDM_ChangeConversion::ipv4CellsWithMask(const Ipv4Bytes &address, const Ipv4Bytes &mask)
{
    SetRDMParameter addressCell;
    addressCell.pid = SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS;
    std::copy(address.begin(), address.end(), addressCell.data.begin());
    addressCell.length = 4;

    SetRDMParameter maskCell;
    maskCell.pid = SetRDMParameter::PSEUDO_PID_SUBNET_MASK;
    std::copy(mask.begin(), mask.end(), maskCell.data.begin());
    maskCell.length = 4;
    return {addressCell, maskCell};
}

namespace RDM_ChangeConversionDetail {
// Shared base of the failure cells: the nack code tells the outcomes apart, and no value is filled
// in.
SetRDMParameter notApplied(quint16 heldPid, qint32 nack)
{
    SetRDMParameter cell;
    cell.pid = heldPid;
    cell.nack = nack;
    // A failed address change has length 1; other PIDs, the subnet mask included, have 0.
    cell.length = heldPid == SetRDMParameter::PSEUDO_PID_IPV4_ADDRESS ? 1 : 0;
    return cell;
}
} // namespace RDM_ChangeConversionDetail

SetRDMParameter RDM_ChangeConversion::refused(quint16 heldPid, quint16 nackReason)
{
    SetRDMParameter cell = RDM_ChangeConversionDetail::notApplied(heldPid, 1);
    // Of the failure cells, this is the one that also carries a reason code, next to nack 1.
    cell.nackReason = nackReason;
    return cell;
}

SetRDMParameter RDM_ChangeConversion::unanswered(quint16 heldPid)
{
    return RDM_ChangeConversionDetail::notApplied(heldPid, 2);
}

SetRDMParameter RDM_ChangeConversion::notConfirmed(quint16 heldPid)
{
    return RDM_ChangeConversionDetail::notApplied(heldPid, 3);
}

// From here on the nack codes are named constants; they must differ from the 1, 2 and 3 used
// above, or outcomes could not be told apart.
SetRDMParameter RDM_ChangeConversion::notSent(quint16 heldPid)
{
    return RDM_ChangeConversionDetail::notApplied(heldPid, kNotSent);
}

SetRDMParameter RDM_ChangeConversion::stillRunning(quint16 heldPid)
{
    return RDM_ChangeConversionDetail::notApplied(heldPid, kStillRunning);
}

SetRDMParameter RDM_ChangeConversion::nodeSilent(quint16 heldPid)
{
    return RDM_ChangeConversionDetail::notApplied(heldPid, kNodeSilent);
}

SetRDMParameter RDM_ChangeConversion::sendRefused(quint16 heldPid)
{
    return RDM_ChangeConversionDetail::notApplied(heldPid, kSendRefused);
}

SetRDMParameter RDM_ChangeConversion::followUpNotSent(quint16 heldPid)
{
    return RDM_ChangeConversionDetail::notApplied(heldPid, kFollowUpNotSent);
}
