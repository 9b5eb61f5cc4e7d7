// Fuzz target for the AbleLight file layout: a file the reader accepts is cut into
// exactly its block count of data packets, numbered 16 upwards without repeats,
// each with the right sum and, read back with the header packet's key, the file's
// bytes (then the key byte once, then zeros); the end packet repeats the last data
// packet; a refused file has a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "firmware/filehandler/Ablelightfilehandler.h"

namespace AbleLightFileFuzz {
void require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace AbleLightFileFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using AbleLightFileFuzz::require;
    using H = Ablelightfilehandler;
    if (size > (1u << 16))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString error = H::check(bytes);
    require(error.isEmpty() == (size > size_t(H::kDataOffset)));
    if (!error.isEmpty())
        return 0;
    const uint8_t key = H::getFileKey(bytes);
    const int count = H::blockCount(bytes.size());
    const qint64 covered = qint64(count - 1) * H::kBlock;
    const qint64 dataBytes = bytes.size() - H::kDataOffset;
    require(covered >= dataBytes && covered < dataBytes + H::kBlock);
    uint32_t lastSequence = H::kFirstSequence;
    H::DataPacket last{};
    for (int packet = 1; packet < count; ++packet) {
        const uint16_t sequence = uint16_t(H::kFirstSequence + packet);
        require(sequence > lastSequence);
        lastSequence = sequence;
        const H::DataPacket p = H::dataPacket(bytes, key, sequence, packet);
        require(p[0] == 0 && (p[1] | p[2] << 8) == sequence);
        require((p[259] << 8 | p[260]) == H::checksum(p.data(), 259));
        for (int j = 0; j < H::kBlock; ++j) {
            const qint64 at = H::kDataOffset + qint64(H::kBlock) * (packet - 1) + j;
            const uint8_t want = at < bytes.size() ? uint8_t(uint8_t(bytes[at]) ^ key) : at == bytes.size() ? key : 0;
            require(p[size_t(3 + j)] == want);
        }
        last = p;
    }
    const H::Command end = H::command(H::End, last.data() + 3);
    require((end[35] << 8 | end[36]) == H::checksum(end.data(), 35));
    for (int j = 0; j < 32; ++j)
        require(end[size_t(3 + j)] == last[size_t(3 + j)]);
    return 0;
}
