// Fuzz target for the reply check: whatever a cable or an Art-Net node hands
// over, storeReply must not read past it, must return a known code, and must
// leave the frame either cleared or holding exactly the checked reply.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rdm/transport/RDM_Packet.h"

namespace RDM_PacketReplyFuzz {
void require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace RDM_PacketReplyFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using RDM_PacketReplyFuzz::require;
    if (size > 4096)
        return 0;
    // A copy of exactly `size` bytes, so that the sanitizers see any read beyond it.
    uint8_t *reply = size ? static_cast<uint8_t *>(std::malloc(size)) : nullptr;
    if (size)
        std::memcpy(reply, data, size);

    RDM_Packet packet;
    packet.bytes.fill(0xA5);
    const int result = packet.storeReply(reply, int(size));
    require(result == 0 || result == 1 || result == 2 || result == 3);

    if (result == RDM_Packet::ResultSuccess) {
        const int pdl = reply[22];
        const size_t end = size_t(pdl) + 24; // frame bytes 0 .. 23 + PDL
        require(size >= size_t(pdl) + 25);
        // Only a frame whose header fields agree: the checksum sits at the message length.
        require(reply[0] == 0x01 && reply[1] == pdl + 24 && pdl <= RDM_Packet::kMaxPdl && reply[15] <= 3);
        require(packet[0] == 0xCC);
        require(std::memcmp(packet.data() + 1, reply, end - 1) == 0);
        uint16_t sum = 0;
        for (size_t i = 0; i < end; ++i)
            sum = uint16_t(sum + packet[int(i)]);
        require(sum == uint16_t(reply[end - 1] << 8 | reply[end]));
        for (size_t i = end; i < size_t(RDM_Packet::kSize); ++i)
            require(packet[int(i)] == 0);
    } else {
        for (int i = 0; i < RDM_Packet::kSize; ++i)
            require(packet[i] == 0);
        if (result == RDM_Packet::ResultBusy || result == RDM_Packet::ResultTimeout)
            require(size >= 4 && reply[0] == 0xFF && reply[1] == 0xFF && reply[2] == 0xFF);
    }
    std::free(reply);
    return 0;
}
