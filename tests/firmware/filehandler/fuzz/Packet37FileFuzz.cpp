// Fuzz target for the file layout of the 37-byte packet families: a file the
// reader accepts is cut into exactly its block count of packets, each with its
// block number, the right sum and, read back with the product information's key,
// the file's bytes (zeros past its end); a refused file has a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "firmware/filehandler/Packet37.h"
#include "firmware/filehandler/Packet37File.h"

namespace Packet37FileFuzz {
void require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace Packet37FileFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Packet37FileFuzz::require;
    if (size > (1u << 16))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString error = Packet37File::check(bytes);
    require(error.isEmpty() == (size > size_t(Packet37File::kDataOffset)));
    if (!error.isEmpty())
        return 0;
    const uint8_t key = Packet37File::deriveKey(bytes);
    const int count = Packet37File::blockCount(bytes.size());
    // The data blocks cover the data exactly, the last one perhaps in part.
    const qint64 covered = qint64(count - 1) * Packet37File::kBlock;
    const qint64 dataBytes = bytes.size() - Packet37File::kDataOffset;
    require(covered >= dataBytes && covered < dataBytes + Packet37File::kBlock);
    uint8_t payload[Packet37::kPayload];
    for (int block = 0; block < count; ++block) {
        const qint64 offset = Packet37File::kProductInfoOffset + qint64(Packet37File::kBlock) * block;
        Packet37File::descramble(bytes, offset, key, payload);
        const Packet37::Bytes p = Packet37::build(Packet37::kStart, block ? Packet37::Data : Packet37::ProductInformation,
                                                  uint16_t(block), payload);
        require((p[2] << 8 | p[3]) == block);
        require(p[36] == Packet37::sum(p.data()));
        for (int j = 0; j < Packet37::kPayload; ++j) {
            const qint64 at = offset + j;
            require(p[size_t(4 + j)] == (at < bytes.size() ? uint8_t(uint8_t(bytes[at]) ^ key) : 0));
        }
        const Packet37::Line line = Packet37::bytePadding(p.data());
        require(line[0] == p[0] && line[1] == 0 && line[73] == 1);
    }
    return 0;
}
