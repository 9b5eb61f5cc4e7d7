/*
 * Builds outgoing Art-Net datagrams byte by byte and picks fields out of received ones. Each
 * builder starts from a shared header that zero-fills the whole packet, so it sets only what
 * follows the first twelve bytes. The parsers check the datagram's size but not its kind, so the
 * opcode has to be read first to choose the right one.
 */
#include "ArtNetPackets.h"

#include <cstring>

#include "RDM_Packet.h"

namespace ArtNetPacketsDetail {
// The explicit length keeps the closing zero, which is part of the eight-byte id.
const QByteArray artNetId("Art-Net\0", 8);

// The size must be at least 12, as bytes 0 to 11 are written unchecked. The opcode goes low byte
// first, the protocol version (14) high byte first.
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
    p[12] = 0x20;
    p[13] = 0x00;
    return p;
}

QByteArray ArtNetPackets::artTodRequest(const ArtNetPortInfo &port)
{
    QByteArray p = ArtNetPacketsDetail::header(kOpTodRequest, 25);
    p[21] = char(port.net);
    p[22] = 0x00;
    p[23] = 0x01;
    p[24] = char(port.addressByte());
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

QByteArray ArtNetPackets::artAddress(uint16_t portAddress, uint8_t bindIndex)
{
    // The address is split into net, universe and sub-net, each with bit 7 set to mark it as a
    // value to apply: 0x0123 gives 0x81, 0x83 and 0x82.
    QByteArray p = ArtNetPacketsDetail::header(kOpAddress, 107);
    p[12] = char(((portAddress >> 8) | 0x80) & 0xFF);
    p[13] = char(bindIndex);
    p[100] = char((portAddress & 0x0F) | 0x80);
    p[104] = char(((portAddress >> 4) & 0x0F) | 0x80);
    p[106] = 0x06;
    return p;
}

QByteArray ArtNetPackets::artRdm(const ArtNetPortInfo &port, const RDM_Packet &packet)
{
    // An RDM length counts the start code but not the two checksum bytes. Art-Net leaves the start
    // code out, so a length of 24 carries 25 bytes.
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
    // Byte 211 is the highest one read, hence 212.
    if (datagram.size() < 212)
        return std::nullopt;
    PollReply reply;
    reply.port = ArtNetPortInfo{byteAt(datagram, 211), byteAt(datagram, 18), byteAt(datagram, 19), byteAt(datagram, 190)};
    reply.longName.reserve(64);
    for (int i = 44; i <= 107; ++i)
        reply.longName.append(QChar(char16_t(byteAt(datagram, i))));
    reply.mac = ArtNetPacketsDetail::bigEndianAt(datagram, 201, 6);
    reply.oem = quint16(ArtNetPacketsDetail::bigEndianAt(datagram, 20, 2));
    return reply;
}

std::optional<ArtNetPackets::TodData> ArtNetPackets::todData(const QByteArray &datagram)
{
    if (datagram.size() < 28)
        return std::nullopt;
    TodData tod;
    tod.portKey = byteAt(datagram, 13);
    tod.address = byteAt(datagram, 23);
    const int count = byteAt(datagram, 27);
    // A count of 3 needs 28 + 18 = 46 bytes. A shorter datagram yields no UIDs at all, not a
    // partial list, and is flagged.
    if (datagram.size() < 28 + 6 * count) {
        tod.uidsComplete = false;
        return tod;
    }
    tod.uids.reserve(count);
    for (int i = 0; i < count; ++i)
        tod.uids.append(qint64(ArtNetPacketsDetail::bigEndianAt(datagram, 28 + 6 * i, 6)));
    return tod;
}

std::optional<ArtNetPackets::RdmReply> ArtNetPackets::rdmReply(const QByteArray &datagram)
{
    if (datagram.size() < 46)
        return std::nullopt;
    RdmReply reply;
    reply.heldPid = uint16_t(byteAt(datagram, 45) << 8 | byteAt(datagram, 44));
    reply.sourceUid = qint64(ArtNetPacketsDetail::bigEndianAt(datagram, kArtRdmHeader + 8, 6));
    return reply;
}
