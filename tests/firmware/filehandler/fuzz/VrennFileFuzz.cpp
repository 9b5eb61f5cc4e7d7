// Fuzz target for the Vrenn file walk: whatever a file holds, parse must not read
// past it and must end; a file it accepts is tiled exactly by its header and at most
// kMaxBlocks blocks, every block small enough for the closing packet; and every packet
// the upload would build from it is 561 bytes (1122 padded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "firmware/device/VrennDevicePrivate.h"
#include "firmware/filehandler/VrennFileHandler.h"

namespace VrennFileFuzz {
void require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace VrennFileFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using VrennFileFuzz::require;
    if (size > (1u << 20))
        return 0;
    // An exact copy: any read past its end is caught by the sanitizers.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const VrennFileHandler::Parsed parsed = VrennFileHandler::parse(bytes);
    require(parsed.ok == parsed.error.isEmpty());
    if (!parsed.ok)
        return 0;
    require(parsed.blocks.size() <= VrennFileHandler::kMaxBlocks);
    qint64 end = VrennFileHandler::kFileHeaderSize;
    qint64 total = 0;
    for (const VrennFileHandler::Block &b : parsed.blocks) {
        require(b.headerOffset == end);
        require(b.dataOffset == end + VrennFileHandler::kBlockHeaderSize);
        require(qint64(b.size) <= VrennFileHandler::kMaxBlockSize);
        end = b.dataOffset + b.size;
        require(end <= bytes.size());
        total += b.size;
        const QByteArray blockData = bytes.mid(b.dataOffset, b.size);
        for (qsizetype offset = 0; offset < blockData.size(); offset += VrennDevicePrivate::kSlice) {
            QByteArray packet = VrennDevicePrivate::buildPacket(VrennDevicePrivate::dataContent(
                parsed.productId, b.tag, b.subtag, quint32(offset), blockData.mid(offset, VrennDevicePrivate::kSlice)));
            require(packet.size() == VrennDevicePrivate::kPacketSize);
        }
        QByteArray closing = VrennDevicePrivate::buildPacket(
            VrennDevicePrivate::closingContent(parsed.productId, b.tag, b.subtag, b.size, b.code));
        QByteArray padded;
        VrennDevicePrivate::padBytes(&closing, &padded);
        require(padded.size() == VrennDevicePrivate::kPaddedSize);
    }
    require(end == bytes.size());
    require(total == parsed.totalSize);
    return 0;
}
