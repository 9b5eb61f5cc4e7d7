#include "firmware/filehandler/Packet37File.h"

#include "firmware/filehandler/BaseFileHandler.h"

QString Packet37File::check(const QByteArray &bytes)
{
    const QString why = BaseFileHandler::sizeRefusal(
        bytes.size(), kDataOffset,
        QStringLiteral("file of %1 bytes is shorter than its %2 bytes of header and product information"), kMaxSize,
        QStringLiteral("file of %1 bytes holds more than the %2 data blocks a block number can count"), kMaxDataBlocks);
    return why.isEmpty() ? BaseFileHandler::headerOnlyRefusal(bytes.size(), kDataOffset) : why;
}

int Packet37File::blockCount(qint64 size)
{
    return BaseFileHandler::headerAndBlocks(size, kDataOffset, kBlock);
}

uint8_t Packet37File::deriveKey(const QByteArray &bytes)
{
    return BaseFileHandler::xorOfBytes(bytes, kKeyOffsets);
}

void Packet37File::descramble(const QByteArray &bytes, qint64 offset, uint8_t key, uint8_t *out32)
{
    for (int j = 0; j < kBlock; ++j) {
        const qint64 at = offset + j;
        out32[j] = at >= 0 && at < bytes.size() ? uint8_t(uint8_t(bytes.at(at)) ^ key) : 0;
    }
}
