#pragma once

#include <array>
#include <optional>

#include <QList>

#include "rdm/records/SetRDMParameter.h"

// How a parameter's value is laid out in a change record, and the conversions the
// setter (from an accepted request) and the poller (from a fixture's reply) apply.
// PIDs passed in are in held form (bytes exchanged), as in SetRDMParameter.
class RDM_ChangeConversion
{
public:
    using Ipv4Bytes = std::array<quint8, 4>;

    enum class Kind {
        Ignored,
        Personality,       // byte 0 current personality, bytes 1-2 its footprint
        UInt16,            // a 16-bit big-endian number
        TwoBytes,          // two bytes as reported (DC outputs)
        DisplayLevel,      // raw byte scaled to 10..100
        DisplayContrast,   // raw byte scaled
        UInt32,            // a 32-bit big-endian number
        PanTiltLimit,      // 16-bit raw minus 0x7FFF as signed 32-bit
        Text,              // one byte per character, no terminator
        EndpointUniverse,  // endpoint then universe, 16 bits each
        PresetLimit,       // two 16-bit numbers as reported
        SelfTest,
        OneByte,
        SetOnly,           // actions: no value to report
        StaticAddress,     // read back as an address cell and a mask cell
        Ipv4Pseudo         // pseudo-PIDs 2 and 3
    };

    struct Rule
    {
        Kind kind = Kind::Ignored;
        bool setter = false;  // the setter reports accepted SETs of it
        bool poller = false;  // the poller reports it from queued messages
    };

    static Rule ruleFor(quint16 heldPid);

    // ceil of the single-precision value, 10 for raw 0 and 100 for raw 255.
    static quint16 displayLevelFromRaw(quint8 raw);
    // ceil of the single-precision value; 3 for raw 20, 100 for raw 50. Raw values
    // below the device's range would come out negative: they give 0.
    static quint16 displayContrastFromRaw(quint8 raw);
    static qint32 limitFromRaw(quint16 raw) { return qint32(raw) - 0x7FFF; }

    // n leading one-bits; 0 or less gives 0.0.0.0, 32 or more 255.255.255.255.
    static Ipv4Bytes maskFromPrefixLength(int prefixLength);
    // The number of leading one-bits, or -1 when the mask has a one behind a zero.
    static int prefixLengthFromMask(const Ipv4Bytes &mask);

    // The poller's cell for a reply of `heldPid` with `pdl` data bytes. Nothing for a
    // PID the poller does not report, for the kinds that need more than one reply
    // (personality, static address) and for a reply too short for its layout.
    static std::optional<SetRDMParameter> fromReply(quint16 heldPid, const quint8 *data, int pdl);
    // The poller's personality cell: the current personality and its footprint.
    static SetRDMParameter personalityCell(quint8 current, quint16 footprint);

    // The setter's cell for an accepted request: the request's length and data,
    // converted where the layout asks (a converted value carries its own length). Nothing for PIDs the setter does not report and
    // for the pseudo-PIDs, which give the two cells of ipv4Cells.
    static std::optional<SetRDMParameter> fromAcceptedRequest(const SetRDMParameter &request);
    // An accepted IPv4 change: the address cell (pseudo-PID 2), then the mask cell (3).
    static QList<SetRDMParameter> ipv4Cells(const Ipv4Bytes &address, int prefixLength);
    // The same two cells from a mask as read back from the fixture.
    static QList<SetRDMParameter> ipv4CellsWithMask(const Ipv4Bytes &address, const Ipv4Bytes &mask);
    // A refused SET: nack 1 with the fixture's reason code, data byte 0 zero, length 0
    // (1 for the IPv4 address cell).
    static SetRDMParameter refused(quint16 heldPid, quint16 nackReason);
    // A SET that got no answer, or could not be sent: as a refusal, with nack 2.
    static SetRDMParameter unanswered(quint16 heldPid);
    // An action nothing confirms (nack 3), data byte 0 zero, length 0.
    static SetRDMParameter notConfirmed(quint16 heldPid);
    // The nack of a SET that was never sent: no link is open for the fixture's
    // connection type.
    static constexpr qint32 kNotSent = 4;
    static SetRDMParameter notSent(quint16 heldPid);
    // The nack of an action the fixture took and did not report over while the program
    // followed it (a self test still running at the end of the following).
    static constexpr qint32 kStillRunning = 5;
    static SetRDMParameter stillRunning(quint16 heldPid);
    // The nack of a SET not sent because the fixture's Art-Net node is known not to
    // answer (RDM_Packet::ResultNodeSilent).
    static constexpr qint32 kNodeSilent = 6;
    static SetRDMParameter nodeSilent(quint16 heldPid);
    // The nack of a SET whose every try the network refused on the spot (no route to the
    // fixture's node: RDM_Communication::lastExchangeNotSent): it never left.
    static constexpr qint32 kSendRefused = 7;
    static SetRDMParameter sendRefused(quint16 heldPid);
    // The nack of a SET the fixture answered with ACK_TIMER whose every ask for the
    // queued answer the network refused on the spot: the SET left, nothing confirms it.
    static constexpr qint32 kFollowUpNotSent = 8;
    static SetRDMParameter followUpNotSent(quint16 heldPid);

    static void putUInt16(SetRDMParameter &cell, int offset, quint16 value);
    static void putUInt32(SetRDMParameter &cell, int offset, quint32 value);
};
