#include "firmware/filehandler/Packet37File.h"

QString Packet37File::check(const QByteArray &bytes)
{
    if (bytes.size() < kDataOffset)
        return QStringLiteral("file of %1 bytes is shorter than its %2 bytes of header and product information")
            .arg(bytes.size())
            .arg(kDataOffset);
    if (bytes.size() > kMaxSize)
        return QStringLiteral("file of %1 bytes holds more than the %2 data blocks a block number can count")
            .arg(bytes.size())
            .arg(kMaxDataBlocks);
    return {};
}

int Packet37File::blockCount(qint64 size)
{
    if (size <= kDataOffset)
        return 1;
    return int(1 + (size - kDataOffset + kBlock - 1) / kBlock);
}

uint8_t Packet37File::deriveKey(const QByteArray &bytes)
{
    uint8_t key = 0;
    for (int offset : kKeyOffsets)
        key ^= offset < bytes.size() ? uint8_t(bytes.at(offset)) : 0;
    return key;
}

void Packet37File::descramble(const QByteArray &bytes, qint64 offset, uint8_t key, uint8_t *out32)
{
    for (int j = 0; j < kBlock; ++j) {
        const qint64 at = offset + j;
        out32[j] = at >= 0 && at < bytes.size() ? uint8_t(uint8_t(bytes.at(at)) ^ key) : 0;
    }
}
