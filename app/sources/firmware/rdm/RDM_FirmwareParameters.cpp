/*
 * Turns the steps of a fixture's firmware update into RDM request frames and reads the fields back
 * out of the replies. The request builders lay out their parameter data by hand, high byte first,
 * and pass it through one helper that fills the frame. The parsers check the parameter and its
 * data length before they touch a byte, and report an unusable reply by an empty result or false.
 * Nothing is kept between calls, so the caller carries the area, block size and block count from
 * the area information into the later requests. The version rules at the end decide both which
 * fixture needs the package and whether it took it.
 */
#include "firmware/rdm/RDM_FirmwareParameters.h"

#include <cstring>

namespace RDM_FirmwareParametersDetail {
void fwpPutBe32(uint8_t *out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

uint16_t fwpBe16(const uint8_t *in)
{
    return uint16_t(in[0] << 8 | in[1]);
}

// Takes the pid in host order and swaps it here, so callers must not swap it themselves. The
// length is narrowed to one byte: anything above 255 would wrap.
void fwpRequest(RDM_Packet &frame, int64_t uid, uint8_t commandClass, uint16_t pid, const uint8_t *data, int length)
{
    frame.prepare(uid, commandClass, RDM_Packet::swapPid(pid), uint8_t(length), data, 0);
}
} // namespace RDM_FirmwareParametersDetail

using namespace RDM_FirmwareParametersDetail;

void RDM_FirmwareParameters::areaInfoRequest(RDM_Packet &frame, int64_t uid)
{
    const uint8_t data[1] = {0x00};
    fwpRequest(frame, uid, RDM_Packet::GET_COMMAND, MANUF_TRANSFER_AREA_INFO, data, 1);
}

// The 15 data bytes are the model (0-1), area (2), version (3-6), file size (7-10) and block count
// (11-14). With force, 0xFE replaces all four version bytes.
void RDM_FirmwareParameters::startSessionRequest(RDM_Packet &frame, int64_t uid, uint16_t model, uint8_t area,
                                                 const Version &version, bool force, uint32_t fileSize,
                                                 uint32_t blockCount)
{
    uint8_t data[15];
    data[0] = uint8_t(model >> 8);
    data[1] = uint8_t(model);
    data[2] = area;
    for (int i = 0; i < 4; ++i)
        data[3 + i] = force ? 0xFE : version[std::size_t(i)];
    fwpPutBe32(data + 7, fileSize);
    fwpPutBe32(data + 11, blockCount);
    fwpRequest(frame, uid, RDM_Packet::SET_COMMAND, MANUF_TRANSFER_START_SESSION, data, 15);
}

void RDM_FirmwareParameters::readyCheckRequest(RDM_Packet &frame, int64_t uid, uint8_t area)
{
    fwpRequest(frame, uid, RDM_Packet::GET_COMMAND, MANUF_TRANSFER_READY_CHECK, &area, 1);
}

// Block indexes start at 0 and the last block may be short: a 450-byte image in blocks of 200
// gives offsets 0, 200 and 400, the last with 50 bytes. On false the frame is left untouched.
bool RDM_FirmwareParameters::dataRequest(RDM_Packet &frame, int64_t uid, uint8_t area, uint32_t blockIndex,
                                         uint32_t blockCount, const QByteArray &image, int blockSize)
{
    if (blockSize <= 0 || blockSize > RDM_Packet::kMaxPdl - kDataHeaderSize || blockIndex >= blockCount)
        return false;
    const qint64 offset = qint64(blockIndex) * blockSize;
    // The block count comes from the caller and may not match the image; without this test the
    // copy length could be zero or negative.
    if (offset >= image.size())
        return false;
    const int length = int(qMin<qint64>(blockSize, image.size() - offset));
    uint8_t data[RDM_Packet::kMaxPdl];
    data[0] = area;
    fwpPutBe32(data + 1, blockIndex);
    fwpPutBe32(data + 5, blockCount);
    std::memcpy(data + kDataHeaderSize, image.constData() + offset, std::size_t(length));
    fwpRequest(frame, uid, RDM_Packet::SET_COMMAND, MANUF_TRANSFER_DATA, data, kDataHeaderSize + length);
    return true;
}

void RDM_FirmwareParameters::stopSessionRequest(RDM_Packet &frame, int64_t uid, uint8_t area)
{
    fwpRequest(frame, uid, RDM_Packet::SET_COMMAND, MANUF_TRANSFER_STOP_SESSION, &area, 1);
}

void RDM_FirmwareParameters::deviceInfoRequest(RDM_Packet &frame, int64_t uid)
{
    fwpRequest(frame, uid, RDM_Packet::GET_COMMAND, DEVICE_INFO, nullptr, 0);
}

void RDM_FirmwareParameters::hardwareAddressRequest(RDM_Packet &frame, int64_t uid)
{
    const uint8_t data[4] = {0, 0, 0, 1};
    fwpRequest(frame, uid, RDM_Packet::GET_COMMAND, INTERFACE_HARDWARE_ADDRESS_TYPE1, data, 4);
}

// Up to four extra bytes may sit between the block size and the three times, and only the data
// length reveals them: 14 bytes give n = 2, so the times start at bytes 8, 10 and 12. With more
// than four extra, n is 0 and the times are read from byte 6.
std::optional<RDM_FirmwareParameters::AreaInfo> RDM_FirmwareParameters::parseAreaInfo(const RDM_Packet &reply)
{
    if (!replyIs(reply, MANUF_TRANSFER_AREA_INFO) || reply.pdl() < 12)
        return std::nullopt;
    const uint8_t *d = reply.parameterData();
    const int extra = reply.pdl() - 12;
    const int n = extra >= 1 && extra <= 4 ? extra : 0;
    AreaInfo info;
    info.area = d[0];
    info.value = uint32_t(d[1]) << 24 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 8 | d[4];
    info.blockSize = d[5];
    info.extra = QByteArray(reinterpret_cast<const char *>(d + 6), n);
    info.eraseTimeMs = fwpBe16(d + 6 + n);
    info.fractionTimeMs = fwpBe16(d + 8 + n);
    info.installationTimeMs = fwpBe16(d + 10 + n);
    // A zero here means the default is used; a zero erase time is passed on as it is.
    if (info.fractionTimeMs == 0)
        info.fractionTimeMs = kDefaultFractionTimeMs;
    if (info.installationTimeMs == 0)
        info.installationTimeMs = kDefaultInstallationTimeMs;
    return info;
}

bool RDM_FirmwareParameters::isReady(const RDM_Packet &reply, uint8_t area)
{
    // Only an acknowledgement carries the area and its state: the two data bytes of an
    // ACK_TIMER are the time still needed, those of a NACK its reason.
    return replyIs(reply, MANUF_TRANSFER_READY_CHECK) && reply.responseType() == RDM_Packet::RESPONSE_TYPE_ACK
           && reply.pdl() >= 2 && reply.parameterData()[0] == area && reply.parameterData()[1] == 0;
}

// On false, model and version keep their former values.
bool RDM_FirmwareParameters::parseDeviceInfo(const RDM_Packet &reply, uint16_t &model, Version &version)
{
    if (!replyIs(reply, DEVICE_INFO) || reply.pdl() < 10)
        return false;
    const uint8_t *d = reply.parameterData();
    model = fwpBe16(d + 2);
    for (int i = 0; i < 4; ++i)
        version[std::size_t(i)] = d[6 + i];
    return true;
}

// The six address bytes follow four others and end up in the low 48 bits, first byte highest.
std::optional<int64_t> RDM_FirmwareParameters::parseHardwareAddress(const RDM_Packet &reply)
{
    if (!replyIs(reply, INTERFACE_HARDWARE_ADDRESS_TYPE1) || reply.pdl() < 10)
        return std::nullopt;
    int64_t mac = 0;
    for (int i = 0; i < 6; ++i)
        mac = mac << 8 | reply.parameterData()[4 + i];
    return mac;
}

// Rounds up without adding to fileSize first, which could overflow: 1000 bytes in blocks of 200
// make 5, 1001 make 6.
uint32_t RDM_FirmwareParameters::blockCount(uint32_t fileSize, int blockSize)
{
    if (blockSize <= 0)
        return 0;
    return fileSize / uint32_t(blockSize) + (fileSize % uint32_t(blockSize) ? 1 : 0);
}

bool RDM_FirmwareParameters::blockSizeFits(int blockSize, bool artNet)
{
    return blockSize > 0 && blockSize <= (artNet ? kMaxArtNetBlockSize : kMaxCableBlockSize);
}

// Any difference in the first three bytes counts, an older package included. The fourth counts
// only if either side is at least 0x40: 0x10 against 0x20 is no update, 0x41 against 0x20 is one.
bool RDM_FirmwareParameters::needsUpdate(const Version &fixture, const Version &package)
{
    for (int i = 0; i < 3; ++i)
        if (fixture[std::size_t(i)] != package[std::size_t(i)])
            return true;
    return (fixture[3] >= 0x40 || package[3] >= 0x40) && fixture[3] != package[3];
}

bool RDM_FirmwareParameters::isVerified(const Version &fixture, const Version &package)
{
    // The rule the discovery chose the fixture by: a fixture that would still be
    // chosen did not take the package. One back on the release it ran before, after
    // a candidate of the same number, tells byte 3 below 0x40 against the package's.
    return !needsUpdate(fixture, package);
}
