/*
 * Builds RDM requests byte by byte and checks the replies that come back. prepare fills a whole
 * request and ends in finalize, which derives the message length from the PDL and then the
 * checksum from the bytes that length covers; a field setter called afterwards leaves the checksum
 * stale until finalize or writeChecksum runs. A reply enters through storeReply, which keeps it
 * only when its framing and checksum agree. isAnswered and repeatsRequest then judge whether it
 * fits the request.
 */
#include "rdm/transport/RDM_Packet.h"

#include <cstring>

void RDM_Packet::reset()
{
    bytes.fill(0);
    bytes[StartCode] = 0xCC;
    bytes[SubStartCode] = 0x01;
    for (int i = 0; i < 6; ++i)
        bytes[size_t(DestinationUid + i)] = 0xFF;
    bytes[SourceUid] = uint8_t(kSourceManufacturer >> 8);
    bytes[SourceUid + 1] = uint8_t(kSourceManufacturer & 0xFF);
    bytes[PortIdResponseType] = 1;
}

void RDM_Packet::setDestination(int64_t uid)
{
    // Highest byte first: 0x7FF400000001 becomes 7F F4 00 00 00 01, and the top 16 bits of the
    // argument are dropped.
    for (int i = 0; i < 6; ++i)
        bytes[size_t(DestinationUid + i)] = uint8_t(uint64_t(uid) >> (8 * (5 - i)));
}

namespace RDM_PacketDetail {
int64_t readUid(const uint8_t *p)
{
    uint64_t uid = 0;
    for (int i = 0; i < 6; ++i)
        uid = (uid << 8) | p[i];
    return int64_t(uid);
}
} // namespace RDM_PacketDetail

int64_t RDM_Packet::destination() const { return RDM_PacketDetail::readUid(bytes.data() + DestinationUid); }
int64_t RDM_Packet::source() const { return RDM_PacketDetail::readUid(bytes.data() + SourceUid); }

void RDM_Packet::setSubDevice(uint16_t subDevice)
{
    bytes[SubDevice] = uint8_t(subDevice >> 8);
    bytes[SubDevice + 1] = uint8_t(subDevice & 0xFF);
}

uint16_t RDM_Packet::subDevice() const { return uint16_t(bytes[SubDevice] << 8 | bytes[SubDevice + 1]); }

void RDM_Packet::setHeldPid(uint16_t heldPid)
{
    std::memcpy(bytes.data() + Pid, &heldPid, 2); // memory order = wire order
}

uint16_t RDM_Packet::heldPid() const
{
    uint16_t pid;
    std::memcpy(&pid, bytes.data() + Pid, 2);
    return pid;
}

bool RDM_Packet::repeatsRequest(uint8_t requestClass, uint16_t asked, uint16_t heldPid) const
{
    if (heldPid == kHeldQueuedMessage)
        return true;
    // A response class is the request's plus one, so GET 0x20 expects 0x21 and SET 0x30 expects
    // 0x31.
    return commandClass() == uint8_t(requestClass + 1) && (asked == kAllSubDevices || subDevice() == asked);
}

void RDM_Packet::stampTransactionNumber(uint8_t number)
{
    bytes[TransactionNumber] = number;
    writeChecksum();
}

bool RDM_Packet::setParameterData(const uint8_t *parameterData, int length)
{
    if (length < 0 || length > kMaxPdl)
        return false;
    // Clearing the whole area removes the tail of a longer earlier value together with its
    // checksum.
    std::memset(bytes.data() + ParameterData, 0, kDataAreaSize);
    if (length > 0)
        std::memcpy(bytes.data() + ParameterData, parameterData, size_t(length));
    bytes[Pdl] = uint8_t(length);
    finalize();
    return true;
}

void RDM_Packet::finalize()
{
    // At most 24 + 231 = 255, the largest length the one-byte field can hold.
    bytes[MessageLength] = uint8_t(kHeaderSize + bytes[Pdl]);
    writeChecksum();
}

uint16_t RDM_Packet::checksumOf(const uint8_t *data, int count)
{
    uint16_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum = uint16_t(sum + data[i]);
    return sum;
}

void RDM_Packet::writeChecksum()
{
    // The length is also the offset of the checksum: a request without data has length 24 and its
    // sum at bytes 24 and 25.
    const int length = bytes[MessageLength];
    const uint16_t sum = checksumOf(bytes.data(), length);
    bytes[size_t(length)] = uint8_t(sum >> 8);
    bytes[size_t(length + 1)] = uint8_t(sum & 0xFF);
}

int RDM_Packet::storeReply(const uint8_t *reply, int length)
{
    bytes.fill(0);
    if (!reply || length < 4)
        return ResultBadReply;
    if (reply[0] == 0xFF && reply[1] == 0xFF && reply[2] == 0xFF) {
        if (reply[3] == 0x10)
            return ResultBusy;
        if (reply[3] == 0x20)
            return ResultTimeout;
    }
    // Reply byte 22 is the PDL (frame byte 23); the checksum follows the data.
    if (length < kHeaderSize - 1)
        return ResultBadReply;
    const int pdl = reply[22];
    // With a PDL of 2, 25 bytes are covered and 27 must have arrived, the checksum being bytes 25
    // and 26.
    const int covered = pdl + 23;       // reply bytes 0..PDL+22
    if (length < covered + 2 || !replyFramingAgrees(reply))
        return ResultBadReply;          // never read past what arrived
    // The sum covers the start code as well, which the reply lacks, so 0xCC is added here.
    const uint16_t sum = uint16_t(0xCC + checksumOf(reply, covered));
    const uint16_t stated = uint16_t(reply[covered] << 8 | reply[covered + 1]);
    if (sum != stated)
        return ResultBadReply;
    bytes[StartCode] = 0xCC;
    std::memcpy(bytes.data() + 1, reply, size_t(covered));
    return ResultSuccess;
}

bool RDM_Packet::replyFramingAgrees(const uint8_t *reply)
{
    // Offsets without the start code: frame offset k is reply byte k - 1.
    const int pdl = reply[Pdl - 1];
    return reply[SubStartCode - 1] == 0x01 && pdl <= kMaxPdl && reply[MessageLength - 1] == kHeaderSize + pdl
           && reply[PortIdResponseType - 1] <= RESPONSE_TYPE_ACK_OVERFLOW;
}

bool RDM_Packet::isAnswered(int result, const RDM_Packet &reply, uint16_t sentHeldPid)
{
    // ACK_TIMER and ACK_OVERFLOW pass here just as ACK does, as long as the PID matches.
    return result == ResultSuccess && reply.responseType() != RESPONSE_TYPE_NACK_REASON
           && reply.heldPid() == sentHeldPid;
}

void RDM_Packet::prepare(int64_t destinationUid, uint8_t commandClass, uint16_t heldPid, uint8_t pdl,
                         const uint8_t *data, uint16_t subDevice)
{
    reset();
    setDestination(destinationUid);
    setSubDevice(subDevice);
    setCommandClass(commandClass);
    setHeldPid(heldPid);
    if (pdl > kMaxPdl)
        pdl = 0;
    bytes[Pdl] = pdl;
    // With a PDL but no data the PDL stands, and the data bytes stay zero from reset.
    if (pdl != 0 && data)
        std::memcpy(bytes.data() + ParameterData, data, pdl);
    finalize();
}
