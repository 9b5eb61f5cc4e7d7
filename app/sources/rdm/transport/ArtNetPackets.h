#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "rdm/transport/ArtNetPortInfo.h"

class RDM_Packet;

// The Art-Net packets this program sends and the ones it reads, as plain bytes in and
// named fields out. Builders give complete UDP payloads; parsers read only within the
// datagram and give nothing for one too short for its fixed part.
class ArtNetPackets
{
public:
    static constexpr quint16 kOpPoll = 0x2000;
    static constexpr quint16 kOpPollReply = 0x2100;
    static constexpr quint16 kOpAddress = 0x6000;
    static constexpr quint16 kOpTodRequest = 0x8000;
    static constexpr quint16 kOpTodData = 0x8100;
    static constexpr quint16 kOpTodControl = 0x8200;
    static constexpr quint16 kOpRdm = 0x8300;
    static constexpr int kArtRdmHeader = 24;

    // An ArtPollReply: its BindIndex, the output ports it describes (up to four, also
    // when its NumPorts states the node's total; each with the reply's Net and Sub-Net;
    // Net 0 from a node that states 8-bit port-addresses only or ends its reply before
    // Status2), the node's long name (up to its first NUL), its MAC address and its OEM
    // code. Output ports the node marks with RDM disabled
    // (GoodOutputB bit 7) are in `rdmOff`, not in `ports`. `fault` names the first field
    // out of its range (empty: the reply is sane); an insane reply describes no port.
    struct PollReply
    {
        uint8_t bindIndex = 0;
        QList<ArtNetPortInfo> ports;
        QList<ArtNetPortInfo> rdmOff;
        QString longName;
        quint64 mac = 0;
        quint16 oem = 0;
        QString fault;
    };
    // An ArtTodData: the port it is for (Port, BindIndex, Net, Address), whether it is a
    // table or the node's TodNak (no table available yet), its block fields and the UIDs
    // it lists. `uidsComplete` is false when the datagram ends before the UID count says.
    struct TodData
    {
        uint8_t portField = 0; // Art-Net 3's physical port 1-4 (0: not given)
        uint8_t bindIndex = 0;
        uint8_t net = 0;
        uint8_t address = 0;
        bool nak = false; // CommandResponse TodNak
        int total = 0;
        int block = 0;
        int count = 0;
        QList<qint64> uids;
        bool uidsComplete = true;
        bool zerosBehindUids = true; // every byte behind the block's own UIDs is zero
        // The 15-bit port-address the table is for.
        uint16_t portAddress() const { return uint16_t((net & 0x7F) << 8 | address); }
        // Whether a datagram of `size` bytes is this block whole: the fixed part and the
        // block's own UIDs, with zeros behind them up to the size of a full block of 200
        // UIDs, or, as a real node sends the last block of a long table, a length that
        // counts every UID of the table (the bytes behind the block's own UIDs are left
        // over from its earlier blocks and are not read).
        bool lengthFits(qsizetype size) const;
    };
    // UIDs in every block of a table of devices but its last.
    static constexpr int kUidsPerTodBlock = 200;
    // An ArtRdm carrying a reply: its PID in held form (the key replies are stored
    // under), the responder's UID, the port-address it came from (Net and Address), and
    // the reply's command class and sub-device (as on the wire).
    struct RdmReply
    {
        uint16_t heldPid = 0;
        qint64 sourceUid = 0;
        uint16_t portAddress = 0;
        uint8_t commandClass = 0;
        uint16_t subDevice = 0;
        uint8_t transactionNumber = 0;
        qint64 destinationUid = 0;
    };

    static QByteArray artPoll();
    static QByteArray artTodRequest(const ArtNetPortInfo &port);
    // One ArtTodRequest for several Address bytes of one Net (at most 32).
    static QByteArray artTodRequest(uint8_t net, const QList<uint8_t> &addresses);
    static QByteArray artTodControl(const ArtNetPortInfo &port);
    static QByteArray artAddress(uint16_t portAddress, uint8_t bindIndex, uint8_t portIndex = 0);
    // ArtRdm for the target's port record, carrying frame bytes 1 .. message length + 1.
    static QByteArray artRdm(const ArtNetPortInfo &port, const RDM_Packet &packet);

    // The OpCode (little-endian at bytes 8-9); nothing below 10 bytes.
    static std::optional<quint16> opCode(const QByteArray &datagram);
    // The shortest ArtPollReply taken: through the MAC address (bytes 201-206).
    static constexpr int kMinPollReply = 207;
    // Status2's byte: bit 3 says whether the node has 15-bit port-addresses.
    static constexpr int kStatus2 = 212;
    // A reply this long carries GoodOutputB (bytes 213-216); a shorter one says nothing
    // about RDM per port.
    static constexpr int kPollReplyWithGoodOutputB = 217;
    // Nothing below kMinPollReply bytes or without the Art-Net ID.
    static std::optional<PollReply> pollReply(const QByteArray &datagram);
    // Nothing below 28 bytes or without the Art-Net ID.
    static std::optional<TodData> todData(const QByteArray &datagram);
    // Nothing below 46 bytes (header, the RDM frame up to its PID) or without the Art-Net ID.
    static std::optional<RdmReply> rdmReply(const QByteArray &datagram);

    // The byte at `index`, 0 outside the datagram.
    static uint8_t byteAt(const QByteArray &data, int index);
};
