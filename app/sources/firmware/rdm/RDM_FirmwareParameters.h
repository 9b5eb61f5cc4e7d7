#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

#include "rdm/transport/RDM_Packet.h"

// The maker's five firmware-upload parameters (area information, session start,
// ready check, data block, session stop) and the two standard requests the upload
// reads fixtures with (DEVICE_INFO, hardware address), as pure functions: each
// request is built into a fresh frame, each reply is read from the frame a
// transport filled. No link, no waits; the session decides when to send what.
class RDM_FirmwareParameters
{
public:
    using Version = std::array<uint8_t, 4>;

    enum Pid : uint16_t {
        MANUF_TRANSFER_AREA_INFO = 0xA200,
        MANUF_TRANSFER_START_SESSION = 0xA201,
        MANUF_TRANSFER_READY_CHECK = 0xA202,
        MANUF_TRANSFER_DATA = 0xA203,
        MANUF_TRANSFER_STOP_SESSION = 0xA204,
        DEVICE_INFO = 0x0060,
        INTERFACE_HARDWARE_ADDRESS_TYPE1 = 0x0702
    };

    // Bytes in front of the firmware in a data block's parameter data.
    static constexpr int kDataHeaderSize = 9;
    // The largest block that fits one request: the cable's data stage takes 230
    // bytes of parameter data, an RDM frame 231.
    static constexpr int kMaxCableBlockSize = 221;
    static constexpr int kMaxArtNetBlockSize = 222;
    static constexpr uint16_t kDefaultFractionTimeMs = 40;
    static constexpr uint16_t kDefaultInstallationTimeMs = 50000;

    struct AreaInfo
    {
        uint8_t area = 0;
        uint32_t value = 0; // kept, not used
        uint8_t blockSize = 0;
        QByteArray extra;   // 0 to 4 bytes, kept, not used
        uint16_t eraseTimeMs = 0;
        uint16_t fractionTimeMs = 0;
        uint16_t installationTimeMs = 0;
    };

    static bool isBroadcastUid(int64_t uid) { return (uid & 0xFFFFFFFFLL) == 0xFFFFFFFFLL; }
    static int64_t manufacturerBroadcast(int64_t uid) { return uid | 0xFFFFFFFFLL; }
    // Whether the reply in the frame carries this PID (wire value).
    static bool replyIs(const RDM_Packet &reply, uint16_t pid) { return reply.heldPid() == RDM_Packet::swapPid(pid); }

    // --- requests
    static void areaInfoRequest(RDM_Packet &frame, int64_t uid);
    static void startSessionRequest(RDM_Packet &frame, int64_t uid, uint16_t model, uint8_t area,
                                    const Version &version, bool force, uint32_t fileSize, uint32_t blockCount);
    static void readyCheckRequest(RDM_Packet &frame, int64_t uid, uint8_t area);
    // False (frame untouched) when the block does not exist or does not fit a frame.
    static bool dataRequest(RDM_Packet &frame, int64_t uid, uint8_t area, uint32_t blockIndex, uint32_t blockCount,
                            const QByteArray &image, int blockSize);
    static void stopSessionRequest(RDM_Packet &frame, int64_t uid, uint8_t area);
    static void deviceInfoRequest(RDM_Packet &frame, int64_t uid);
    static void hardwareAddressRequest(RDM_Packet &frame, int64_t uid);

    // --- replies (the frame as the transport left it, exchange result 0)
    // Area information; none when the reply is of another PID or shorter than 12
    // bytes. Fraction time 0 reads as 40 ms, installation time 0 as 50000 ms.
    static std::optional<AreaInfo> parseAreaInfo(const RDM_Packet &reply);
    static bool isReady(const RDM_Packet &reply, uint8_t area);
    static bool parseDeviceInfo(const RDM_Packet &reply, uint16_t &model, Version &version);
    // The 48-bit hardware address behind the 4-byte interface identifier.
    static std::optional<int64_t> parseHardwareAddress(const RDM_Packet &reply);

    // --- arithmetic
    // File size / block size, a remainder adding one block; 0 for block size 0.
    static uint32_t blockCount(uint32_t fileSize, int blockSize);
    // Whether a reported block size can be used on this link.
    static bool blockSizeFits(int blockSize, bool artNet);
    // A fixture at `fixture` needs the package at `package`: bytes 0-2 differ, or
    // byte 3 differs while either side is 0x40 or more.
    static bool needsUpdate(const Version &fixture, const Version &package);
    // After an upload: the fixture no longer needs the package (bytes 0-2 equal, and
    // byte 3 equal when either side is 0x40 or more).
    static bool isVerified(const Version &fixture, const Version &package);
};
