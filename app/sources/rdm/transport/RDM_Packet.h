#pragma once

#include <array>
#include <cstddef>
#include <cstdint>



// One RDM message from the start code 0xCC through the checksum, in a fixed
// 279-byte buffer: a 24-byte header and a 255-byte data area. The caller fills it,
// hands it to a transport by reference and finds the reply in it afterwards.
//
// PIDs are held as 16-bit values whose in-memory (little-endian) bytes are the wire
// bytes, i.e. the protocol value with its two bytes exchanged (DEVICE_INFO 0x0060 is
// held as 0x6000). Sub-device numbers are plain numbers.
class RDM_Packet
{
public:
    static constexpr int kSize = 279;
    static constexpr int kHeaderSize = 24;
    static constexpr int kDataAreaSize = 255;
    static constexpr int kMaxPdl = 231;

    // Offsets of the header fields.
    enum Offset {
        StartCode = 0,
        SubStartCode = 1,
        MessageLength = 2,
        DestinationUid = 3,
        SourceUid = 9,
        TransactionNumber = 15,
        PortIdResponseType = 16,
        MessageCount = 17,
        SubDevice = 18,
        CommandClass = 20,
        Pid = 21,
        Pdl = 23,
        ParameterData = 24
    };

    enum CommandClassValue : uint8_t {
        DISCOVERY_COMMAND = 0x10,
        DISCOVERY_COMMAND_RESPONSE = 0x11,
        GET_COMMAND = 0x20,
        GET_COMMAND_RESPONSE = 0x21,
        SET_COMMAND = 0x30,
        SET_COMMAND_RESPONSE = 0x31
    };

    enum ResponseType : uint8_t {
        RESPONSE_TYPE_ACK = 0,
        RESPONSE_TYPE_ACK_TIMER = 1,
        RESPONSE_TYPE_NACK_REASON = 2,
        RESPONSE_TYPE_ACK_OVERFLOW = 3
    };

    // Result codes of a transport's send-and-receive.
    enum Result {
        ResultSuccess = 0,
        ResultBusy = 1,
        ResultBadReply = 2,
        ResultTimeout = 3,
        // Nothing sent: the fixture's Art-Net node is known not to answer (it has let
        // its polls go unanswered and the user was told so).
        ResultNodeSilent = 4,
        ResultFailed = -1
    };

    // The system's own source UID: manufacturer 0x7FF4, device 0.
    static constexpr uint16_t kSourceManufacturer = 0x7FF4;

    RDM_Packet() { reset(); }

    // A new frame: broadcast destination, our source UID, port 1, everything else zero.
    void reset();
    void clear() { bytes.fill(0); }

    uint8_t *data() { return bytes.data(); }
    const uint8_t *data() const { return bytes.data(); }
    uint8_t &operator[](int i) { return bytes[std::size_t(i)]; }
    uint8_t operator[](int i) const { return bytes[std::size_t(i)]; }

    // Field access (multi-byte fields are big-endian on the wire).
    void setDestination(int64_t uid);
    int64_t destination() const;
    int64_t source() const;
    void setSubDevice(uint16_t subDevice);
    uint16_t subDevice() const;
    void setCommandClass(uint8_t commandClass) { bytes[CommandClass] = commandClass; }
    uint8_t commandClass() const { return bytes[CommandClass]; }
    // PID in its held form (wire bytes in memory order).
    void setHeldPid(uint16_t heldPid);
    uint16_t heldPid() const;
    uint8_t transactionNumber() const { return bytes[TransactionNumber]; }
    // Numbers the request for sending and writes the checksum again. A responder copies
    // the number into its answer, so an answer to an earlier request (late, or sent
    // again) can be told from the answer to this one.
    void stampTransactionNumber(uint8_t number);
    uint8_t responseType() const { return bytes[PortIdResponseType]; }
    uint8_t messageCount() const { return bytes[MessageCount]; }
    int pdl() const { return bytes[Pdl]; }
    int messageLength() const { return bytes[MessageLength]; }
    const uint8_t *parameterData() const { return bytes.data() + ParameterData; }
    uint16_t nackReason() const { return uint16_t(bytes[24] << 8 | bytes[25]); }

    // Fills an ordinary request on a fresh frame: header of a new frame, destination,
    // sub-device, command class, PID (held form), PDL and data (may be null), message
    // length and checksum. A PDL above kMaxPdl is clamped to an empty request.
    void prepare(int64_t destinationUid, uint8_t commandClass, uint16_t heldPid, uint8_t pdl,
                 const uint8_t *data, uint16_t subDevice);

    // Sets PDL and the parameter data (at most kMaxPdl bytes; false when longer),
    // then the message length (24 + PDL) and the checksum.
    bool setParameterData(const uint8_t *parameterData, int length);
    // Message length = 24 + PDL, then the checksum behind the data.
    void finalize();
    // Adds bytes 0..messageLength-1 into a wrapping 16-bit sum and stores it,
    // high byte first, at offset messageLength.
    void writeChecksum();
    static uint16_t checksumOf(const uint8_t *bytes, int count);

    // Checks reply data as read from a link (starting with the sub-start code, the
    // start code not included) and, when good, stores them in this frame: 0xCC, the
    // reply through its last parameter-data byte, zero behind. Returns a Result code.
    // The frame is cleared first in every case but success. Never reads past length.
    int storeReply(const uint8_t *replyData, int length);
    // The E1.20 framing of a reply given from its sub-start code on (at least its 23
    // header bytes): sub-start code 0x01, a message length of 24 + PDL (the checksum sits
    // at the message length, so right behind the data), a PDL within 231 and a response
    // type E1.20 names. A reply whose fields disagree is corrupt whatever its checksum
    // adds up to: which length to believe is anybody's guess.
    static bool replyFramingAgrees(const uint8_t *fromSubStartCode);
    // The same rule for a reply held in this frame.
    bool holdsWellFramedReply() const { return replyFramingAgrees(bytes.data() + SubStartCode); }

    // The reply rule: result 0, not a NACK, and the PID sent.
    static bool isAnswered(int result, const RDM_Packet &reply, uint16_t sentHeldPid);

    static constexpr uint16_t swapPid(uint16_t pid) { return uint16_t((pid >> 8) | (pid << 8)); }

    // QUEUED_MESSAGE in the held (byte-swapped) form.
    static constexpr uint16_t kHeldQueuedMessage = 0x2000;
    // The sub-device of a request to every sub-device, which no answer repeats.
    static constexpr uint16_t kAllSubDevices = 0xFFFF;
    // Whether a reply held in this frame names the sub-device asked and answers the
    // command class of the request (`requestClass`, `subDevice`, `heldPid` as sent). A
    // queued message answers with its own command class and sub-device, and a request to
    // every sub-device is answered by none in particular.
    bool repeatsRequest(uint8_t requestClass, uint16_t subDevice, uint16_t heldPid) const;

    std::array<uint8_t, kSize> bytes{};
};
