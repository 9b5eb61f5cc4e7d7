#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// RDM frames as they travel on the DMX wire, from the start code 0xCC through the
// checksum, for the simulated fixtures. PIDs here are plain protocol values
// (DEVICE_INFO is 0x0060), not the byte-swapped form the program holds.
namespace SimRdm {

enum Pid : uint16_t {
    DISC_UNIQUE_BRANCH = 0x0001,
    DISC_MUTE = 0x0002,
    DISC_UN_MUTE = 0x0003,
    QUEUED_MESSAGE = 0x0020,
    STATUS_MESSAGES = 0x0030,
    SUPPORTED_PARAMETERS = 0x0050,
    PARAMETER_DESCRIPTION = 0x0051,
    DEVICE_INFO = 0x0060,
    DEVICE_MODEL_DESCRIPTION = 0x0080,
    MANUFACTURER_LABEL = 0x0081,
    DEVICE_LABEL = 0x0082,
    SOFTWARE_VERSION_LABEL = 0x00C0,
    DMX_PERSONALITY = 0x00E0,
    DMX_PERSONALITY_DESCRIPTION = 0x00E1,
    DMX_START_ADDRESS = 0x00F0,
    SENSOR_DEFINITION = 0x0200,
    SENSOR_VALUE = 0x0201,
    IDENTIFY_DEVICE = 0x1000
};

enum CommandClass : uint8_t {
    DISCOVERY_COMMAND = 0x10,
    DISCOVERY_COMMAND_RESPONSE = 0x11,
    GET_COMMAND = 0x20,
    GET_COMMAND_RESPONSE = 0x21,
    SET_COMMAND = 0x30,
    SET_COMMAND_RESPONSE = 0x31
};

enum ResponseType : uint8_t { ACK = 0, ACK_TIMER = 1, NACK_REASON = 2, ACK_OVERFLOW = 3 };

enum NackReason : uint16_t {
    NR_UNKNOWN_PID = 0x0000,
    NR_FORMAT_ERROR = 0x0001,
    NR_HARDWARE_FAULT = 0x0002,
    NR_PROXY_REJECT = 0x0003,
    NR_WRITE_PROTECT = 0x0004,
    NR_UNSUPPORTED_COMMAND_CLASS = 0x0005,
    NR_DATA_OUT_OF_RANGE = 0x0006,
    NR_BUFFER_FULL = 0x0007,
    NR_PACKET_SIZE_UNSUPPORTED = 0x0008,
    NR_SUB_DEVICE_OUT_OF_RANGE = 0x0009
};

// What a QUEUED_MESSAGE request asks for.
enum StatusType : uint8_t { STATUS_GET_LAST_MESSAGE = 0x01, STATUS_ADVISORY = 0x02 };

constexpr qint64 kBroadcastUid = 0xFFFFFFFFFFFFLL;
constexpr int kMaxPdl = 231;

// True for the all-devices broadcast and for a manufacturer's broadcast (device FFFFFFFF).
bool isBroadcast(qint64 uid);
// True when a frame addressed to `destination` concerns the responder `uid`.
bool addresses(qint64 destination, qint64 uid);

struct Request
{
    qint64 destination = 0;
    qint64 source = 0;
    uint8_t transaction = 0;
    uint8_t portId = 0;
    uint16_t subDevice = 0;
    uint8_t commandClass = 0;
    uint16_t pid = 0;
    QByteArray data;

    // Parses a wire frame; nothing when it is no valid RDM request (start codes,
    // lengths or checksum wrong).
    static std::optional<Request> parse(const QByteArray &wire);
};

// Builds a wire frame with its checksum.
QByteArray frame(qint64 destination, qint64 source, uint8_t transaction, uint8_t responseTypeOrPort,
                 uint8_t messageCount, uint16_t subDevice, uint8_t commandClass, uint16_t pid, const QByteArray &data);

// The DISC_UNIQUE_BRANCH answer of one responder: `preamble` bytes 0xFE, the
// separator 0xAA, the UID with each byte sent twice (OR 0xAA, OR 0x55) and the
// encoded checksum.
QByteArray encodeDiscoveryResponse(qint64 uid, int preamble = 7);
// Decodes such an answer (any preamble length); nothing when it does not check.
std::optional<qint64> decodeDiscoveryResponse(const QByteArray &raw);

// Several answers on the wire at once. Where the talkers send the same byte it
// comes through; where they differ the receiver sees either the OR of them
// (WiredOr, a dominant-high line) or a garbled byte, 0xFF (Garble, the usual
// outcome of two drivers fighting: a framing error). Identical answers
// (a duplicated UID) overlay cleanly in both models.
// Garble: bytes the talkers disagree on read 0xFF. WiredOr: the bytes ORed.
// CableMarker: the interface cable's own marker FF FF FF 80 in front of the garbled bytes.
enum class CollisionModel { Garble, WiredOr, CableMarker };
QByteArray collide(const QList<QByteArray> &answers, CollisionModel model = CollisionModel::Garble);

QByteArray be16(uint16_t value);
QByteArray be32(uint32_t value);
QByteArray uidBytes(qint64 uid);
} // namespace SimRdm
