// Fuzz target for DTS files and their frames: a file the handler accepts is cut
// into the upload's data packets, and each packet read back by an independent
// unescaper gives its offset and its 96 bytes (zeros past the end of the file),
// with a checksum that holds; a refused file has a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QByteArray>

#include "firmware/filehandler/DTSPacket.h"
#include "firmware/filehandler/DTSFileHandler.h"

namespace DTSFileFuzz {
void require(bool condition)
{
    if (!condition)
        std::abort();
}

uint8_t next(const QByteArray &frame, int &at)
{
    require(at < frame.size());
    uint8_t b = uint8_t(frame[at++]);
    if (b == 0x10) {
        require(at < frame.size());
        b = uint8_t(frame[at++]);
        require(b == 0x02 || b == 0x03 || b == 0x05 || b == 0x10);
    } else {
        require(!(b == 0x02 || b == 0x03 || b == 0x05));
    }
    return b;
}
} // namespace DTSFileFuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace DTSFileFuzz;
    if (size > (1u << 16))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString error = DTSFileHandler::check(bytes);
    require(error.isEmpty() == (size > size_t(DTSFileHandler::kHeaderSize)));
    if (!error.isEmpty())
        return 0;
    const uint8_t id1 = uint8_t(bytes[DTSFileHandler::kIdentifier1Offset]);
    const uint8_t id2 = uint8_t(bytes[DTSFileHandler::kIdentifier2Offset]);
    const QByteArray start = DTSPacket::startCommand(id1, id2);
    require(start.size() == DTSPacket::kStartCommandSize);
    uint8_t slice[DTSPacket::kSlice];
    for (qsizetype offset = 0; offset < bytes.size(); offset += DTSPacket::kSlice) {
        const qsizetype n = qMin<qsizetype>(DTSPacket::kSlice, bytes.size() - offset);
        std::memset(slice, 0, sizeof slice);
        std::memcpy(slice, bytes.constData() + offset, size_t(n));
        const QByteArray frame = DTSPacket::dataPacket(id1, id2, quint32(offset), slice);
        require(uint8_t(frame[4]) == id1 && uint8_t(frame[5]) == id2);
        int at = 10;
        quint32 o = next(frame, at);
        o |= quint32(next(frame, at)) << 8;
        require(at < frame.size() && uint8_t(frame[at++]) == 0x60);
        o |= quint32(next(frame, at)) << 16;
        require(o == quint32(offset));
        for (int i = 0; i < DTSPacket::kSlice; ++i)
            require(next(frame, at) == (i < n ? uint8_t(bytes[offset + i]) : 0));
        require(at + 2 == frame.size() && uint8_t(frame[at]) == 0x03);
        uint8_t sum = 0;
        for (int i = 7; i <= at; ++i)
            sum = uint8_t(sum + uint8_t(frame[i]));
        require(uint8_t(frame[at + 1]) == sum);
    }
    return 0;
}
