#include "rdm/transport/ArtNetPackets.h"

#include <algorithm>

#include <cstring>

#include "rdm/transport/RDM_Packet.h"

namespace ArtNetPacketsDetail {
const QByteArray artNetId("Art-Net\0", 8);

QByteArray header(quint16 opCode, int size)
{
    QByteArray p(size, '\0');
    std::memcpy(p.data(), artNetId.constData(), 8);
    p[8] = char(opCode & 0xFF);
    p[9] = char(opCode >> 8);
    p[10] = 0x00;
    p[11] = 0x0E;
    return p;
}

quint64 bigEndianAt(const QByteArray &data, int first, int count)
{
    quint64 value = 0;
    for (int b = 0; b < count; ++b)
        value = value << 8 | ArtNetPackets::byteAt(data, first + b);
    return value;
}
} // namespace ArtNetPacketsDetail

uint8_t ArtNetPackets::byteAt(const QByteArray &data, int index)
{
    return (index >= 0 && index < data.size()) ? uint8_t(data[index]) : 0;
}

QByteArray ArtNetPackets::artPoll()
{
    QByteArray p = ArtNetPacketsDetail::header(kOpPoll, 14);
    // Flags zero: no targeted mode. With flag bit 5 a node answers only for ports in the
    // poll's port-address range, and the fields this short poll leaves out count as
    // zero, so a node on any universe but 0 would never answer.
    p[12] = 0x00;
    p[13] = 0x00;
    return p;
}

QByteArray ArtNetPackets::artTodRequest(const ArtNetPortInfo &port)
{
    return artTodRequest(port.net, {port.addressByte()});
}

QByteArray ArtNetPackets::artTodRequest(uint8_t net, const QList<uint8_t> &addresses)
{
    const int count = int(qMin<qsizetype>(addresses.size(), 32));
    QByteArray p = ArtNetPacketsDetail::header(kOpTodRequest, 24 + count);
    p[21] = char(net);
    p[22] = 0x00; // TodFull
    p[23] = char(count);
    for (int i = 0; i < count; ++i)
        p[24 + i] = char(addresses.at(i));
    return p;
}

QByteArray ArtNetPackets::artTodControl(const ArtNetPortInfo &port)
{
    QByteArray p = ArtNetPacketsDetail::header(kOpTodControl, 24);
    p[21] = char(port.net);
    p[22] = 0x01;
    p[23] = char(port.addressByte());
    return p;
}

QByteArray ArtNetPackets::artAddress(uint16_t portAddress, uint8_t bindIndex, uint8_t portIndex)
{
    QByteArray p = ArtNetPacketsDetail::header(kOpAddress, 107);
    p[12] = char(((portAddress >> 8) | 0x80) & 0xFF);
    p[13] = char(bindIndex);
    // The names stay zero (a node ignores empty names). A switch byte of zero would put
    // that port back to the node's physical switch setting, so every input and every
    // other output says "no change" (0x7F): only the fixture's own port moves.
    for (int i = 96; i < 104; ++i)
        p[i] = char(0x7F);
    p[100 + (portIndex & 3)] = char((portAddress & 0x0F) | 0x80);
    p[104] = char(((portAddress >> 4) & 0x0F) | 0x80);
    p[106] = 0x06;
    return p;
}

QByteArray ArtNetPackets::artRdm(const ArtNetPortInfo &port, const RDM_Packet &packet)
{
    const int carried = packet.messageLength() + 1; // sub-start code .. low checksum byte
    QByteArray p = ArtNetPacketsDetail::header(kOpRdm, kArtRdmHeader);
    p[12] = 0x01;
    p[21] = char(port.net);
    p[22] = 0x00;
    p[23] = char(port.addressByte());
    p.append(reinterpret_cast<const char *>(packet.data()) + 1, carried);
    return p;
}

std::optional<quint16> ArtNetPackets::opCode(const QByteArray &datagram)
{
    if (datagram.size() < 10)
        return std::nullopt;
    return quint16(byteAt(datagram, 8) | byteAt(datagram, 9) << 8);
}

std::optional<ArtNetPackets::PollReply> ArtNetPackets::pollReply(const QByteArray &datagram)
{
    // A reply ends after the MAC address at the least (207 bytes): nodes of the protocol's
    // early versions send no more. The fields added later (BindIndex among them) then
    // read as zero, as they would in a longer reply that leaves them unset.
    if (datagram.size() < kMinPollReply || !datagram.startsWith(ArtNetPacketsDetail::artNetId))
        return std::nullopt;
    PollReply reply;
    reply.bindIndex = byteAt(datagram, 211);
    // The name is a NUL-terminated string in a 64-byte field: what follows the first
    // NUL is padding, never part of the name.
    reply.longName.reserve(64);
    for (int i = 44; i <= 107 && byteAt(datagram, i) != 0; ++i)
        reply.longName.append(QChar(char16_t(byteAt(datagram, i))));
    reply.mac = ArtNetPacketsDetail::bigEndianAt(datagram, 201, 6);
    reply.oem = quint16(ArtNetPacketsDetail::bigEndianAt(datagram, 20, 2));

    // A node that states 8-bit port-addresses only (Status2 bit 3 clear) has the
    // port-addresses 0-255: it takes and sends Net as 0, and its byte 18 is no Net. A
    // reply that ends before Status2 comes from a node older than 15-bit port-addresses:
    // its missing Status2 counts as zero like every missing field, and whatever its byte
    // 18 holds (early nodes leave anything there) is no Net either.
    const bool fifteenBit = (byteAt(datagram, kStatus2) & 0x08) != 0;
    const uint8_t net = fifteenBit ? byteAt(datagram, 18) : 0;
    const uint8_t subNet = byteAt(datagram, 19);
    // NumPorts is 16 bits wide, but only its low byte counts: the high byte is kept for
    // later use, zero today, and says nothing of the ports this reply describes. A node
    // with more ports than one reply holds may state its total in the low byte (8, 16)
    // while each reply, one per bind index, still describes at most the four its arrays
    // hold: those four are read, never what lies behind the arrays.
    const int ports = qMin(int(byteAt(datagram, 173)), 4);
    if (net > 0x7F)
        reply.fault = QStringLiteral("NetSwitch above 127");
    else if (subNet > 0x0F)
        reply.fault = QStringLiteral("SubSwitch above 15");
    if (!reply.fault.isEmpty())
        return reply;
    // SwOut's low nibble is the port's universe; a port is an output when PortTypes
    // says so. A node that marks no port's direction (output or input) has its one port
    // in SwOut[0]; one that marks its ports as inputs only has no output port.
    bool typed = false;
    for (int i = 0; i < ports; ++i)
        typed = typed || (byteAt(datagram, 174 + i) & 0xC0) != 0;
    // A port with RDM disabled may still answer a table request with the table it held
    // before: its fixtures would be listed yet never answer.
    const bool saysRdmPerPort = datagram.size() >= kPollReplyWithGoodOutputB;
    for (int i = 0; i < ports; ++i) {
        if (typed && (byteAt(datagram, 174 + i) & 0x80) == 0)
            continue;
        if (!typed && i > 0)
            break;
        const bool rdmOff = saysRdmPerPort && (byteAt(datagram, 213 + i) & 0x80) != 0;
        (rdmOff ? reply.rdmOff : reply.ports)
            .append(ArtNetPortInfo{reply.bindIndex, net, subNet, uint8_t(byteAt(datagram, 190 + i) & 0x0F), uint8_t(i)});
    }
    // A sane reply may describe no output port (NumPorts 0): the node has
    // none at that bind index, which its receiver must learn, not drop.
    return reply;
}

std::optional<ArtNetPackets::TodData> ArtNetPackets::todData(const QByteArray &datagram)
{
    if (datagram.size() < 28 || !datagram.startsWith(ArtNetPacketsDetail::artNetId))
        return std::nullopt;
    TodData tod;
    tod.portField = byteAt(datagram, 13);
    tod.bindIndex = byteAt(datagram, 20);
    tod.net = byteAt(datagram, 21);
    tod.address = byteAt(datagram, 23);
    tod.nak = byteAt(datagram, 22) == 0xFF;
    tod.total = int(ArtNetPacketsDetail::bigEndianAt(datagram, 24, 2));
    tod.block = byteAt(datagram, 26);
    tod.count = byteAt(datagram, 27);
    if (datagram.size() < 28 + 6 * tod.count) {
        tod.uidsComplete = false;
        return tod;
    }
    tod.zerosBehindUids = std::all_of(datagram.cbegin() + 28 + 6 * tod.count, datagram.cend(),
                                      [](char c) { return c == 0; });
    tod.uids.reserve(tod.count);
    for (int i = 0; i < tod.count; ++i)
        tod.uids.append(qint64(ArtNetPacketsDetail::bigEndianAt(datagram, 28 + 6 * i, 6)));
    return tod;
}

bool ArtNetPackets::TodData::lengthFits(qsizetype size) const
{
    // Behind its own UIDs a block may carry zeros up to the size of a full block: a node
    // that keeps its table block in a cleared fixed-size buffer sends the buffer whole.
    // A UID behind the count, or anything longer than any block, is no such padding.
    const qsizetype own = 28 + 6 * qsizetype(count);
    if (size == own)
        return true;
    if (size > own && size <= 28 + 6 * qsizetype(kUidsPerTodBlock) && zerosBehindUids)
        return true;
    const qsizetype throughThisBlock = qsizetype(block) * kUidsPerTodBlock + count;
    return block > 0 && count < kUidsPerTodBlock && throughThisBlock == total && size == 28 + 6 * throughThisBlock;
}

std::optional<ArtNetPackets::RdmReply> ArtNetPackets::rdmReply(const QByteArray &datagram)
{
    if (datagram.size() < 46 || !datagram.startsWith(ArtNetPacketsDetail::artNetId))
        return std::nullopt;
    RdmReply reply;
    reply.heldPid = uint16_t(byteAt(datagram, 45) << 8 | byteAt(datagram, 44));
    reply.sourceUid = qint64(ArtNetPacketsDetail::bigEndianAt(datagram, kArtRdmHeader + 8, 6));
    reply.portAddress = uint16_t((byteAt(datagram, 21) & 0x7F) << 8 | byteAt(datagram, 23));
    // The carried frame lacks its start code: frame offset k is at kArtRdmHeader + k - 1.
    reply.commandClass = byteAt(datagram, kArtRdmHeader + 19);
    reply.subDevice = uint16_t(ArtNetPacketsDetail::bigEndianAt(datagram, kArtRdmHeader + 17, 2));
    reply.transactionNumber = byteAt(datagram, kArtRdmHeader + 14);
    reply.destinationUid = qint64(ArtNetPacketsDetail::bigEndianAt(datagram, kArtRdmHeader + 2, 6));
    return reply;
}
