/*
 * Translates between RDM line bytes and their fields, and computes what the line carries when
 * several fixtures talk at once. A UID is a 48-bit number in a qint64 with the manufacturer in its
 * top 16 bits, and values go out high byte first. Both decoders check length and checksum before
 * they return a value, so a caller gets a complete result or nullopt.
 */
#include "SimRdmFrame.h"

#include <QList>

namespace SimRdm {

bool isBroadcast(qint64 uid)
{
    return (uid & 0xFFFFFFFFLL) == 0xFFFFFFFFLL;
}

bool addresses(qint64 destination, qint64 uid)
{
    if (destination == kBroadcastUid || destination == uid)
        return true;
    // A manufacturer broadcast needs equal top 16 bits: 5452FFFFFFFF reaches 545200000001 but not
    // 545300000001.
    return isBroadcast(destination) && (destination >> 32) == (uid >> 32);
}

QByteArray be16(uint16_t value)
{
    QByteArray out(2, 0);
    out[0] = char(value >> 8);
    out[1] = char(value);
    return out;
}

QByteArray be32(uint32_t value)
{
    return be16(uint16_t(value >> 16)) + be16(uint16_t(value));
}

QByteArray uidBytes(qint64 uid)
{
    QByteArray out(6, 0);
    for (int i = 0; i < 6; ++i)
        out[i] = char(uint64_t(uid) >> (8 * (5 - i)));
    return out;
}


static_assert(sizeof(qint64) == 8);

std::optional<Request> Request::parse(const QByteArray &wire)
{
    const auto *b = reinterpret_cast<const uint8_t *>(wire.constData());
    // The shortest frame has 24 bytes up to the data length and 2 of checksum. Testing the size
    // first keeps the reads up to b[23] inside the buffer.
    if (wire.size() < 26 || b[0] != 0xCC || b[1] != 0x01)
        return std::nullopt;
    const int length = b[2];
    const int pdl = b[23];
    // The length leaves out the checksum: 2 data bytes give 26, and the wire must hold at least
    // 28. Bytes after the checksum are ignored.
    if (length != 24 + pdl || wire.size() < length + 2)
        return std::nullopt;
    uint16_t sum = 0;
    for (int i = 0; i < length; ++i)
        sum = uint16_t(sum + b[i]);
    if (sum != uint16_t(b[length] << 8 | b[length + 1]))
        return std::nullopt;
    Request r;
    for (int i = 0; i < 6; ++i) {
        r.destination = (r.destination << 8) | b[3 + i];
        r.source = (r.source << 8) | b[9 + i];
    }
    r.transaction = b[15];
    r.portId = b[16];
    r.subDevice = uint16_t(b[18] << 8 | b[19]);
    r.commandClass = b[20];
    r.pid = uint16_t(b[21] << 8 | b[22]);
    r.data = wire.mid(24, pdl);
    return r;
}

QByteArray frame(qint64 destination, qint64 source, uint8_t transaction, uint8_t responseTypeOrPort,
                 uint8_t messageCount, uint16_t subDevice, uint8_t commandClass, uint16_t pid, const QByteArray &data)
{
    QByteArray out;
    out.append(char(0xCC));
    out.append(char(0x01));
    // The length must fit one byte, so data may have at most 231 bytes (24 + 231 = 255).
    out.append(char(24 + data.size()));
    out += uidBytes(destination);
    out += uidBytes(source);
    out.append(char(transaction));
    out.append(char(responseTypeOrPort));
    out.append(char(messageCount));
    out += be16(subDevice);
    out.append(char(commandClass));
    out += be16(pid);
    out.append(char(data.size()));
    out += data;
    uint16_t sum = 0;
    for (char c : std::as_const(out))
        sum = uint16_t(sum + uint8_t(c));
    out += be16(sum);
    return out;
}

QByteArray encodeDiscoveryResponse(qint64 uid, int preamble)
{
    QByteArray out(preamble, char(0xFE));
    out.append(char(0xAA));
    const QByteArray id = uidBytes(uid);
    uint16_t sum = 0;
    QByteArray encoded;
    // Each byte goes out twice, with the bits of AA set and then with those of 55. The masks share
    // no bit, so ANDing the pair restores it: 12 becomes BA 57, and BA & 57 is 12.
    for (char c : id) {
        encoded.append(char(uint8_t(c) | 0xAA));
        encoded.append(char(uint8_t(c) | 0x55));
    }
    // The checksum covers the 12 encoded bytes, not the 6 of the UID; the decoder adds up the same
    // ones.
    for (char c : std::as_const(encoded))
        sum = uint16_t(sum + uint8_t(c));
    out += encoded;
    out.append(char((sum >> 8) | 0xAA));
    out.append(char((sum >> 8) | 0x55));
    out.append(char((sum & 0xFF) | 0xAA));
    out.append(char((sum & 0xFF) | 0x55));
    return out;
}

std::optional<qint64> decodeDiscoveryResponse(const QByteArray &raw)
{
    int i = 0;
    // The preamble may be missing or up to 7 bytes long; an eighth FE stands where AA must be and
    // fails the next check.
    while (i < raw.size() && i < 7 && uint8_t(raw[i]) == 0xFE)
        ++i;
    if (i >= raw.size() || uint8_t(raw[i]) != 0xAA || raw.size() < i + 1 + 16)
        return std::nullopt;
    const auto *e = reinterpret_cast<const uint8_t *>(raw.constData()) + i + 1;
    uint16_t sum = 0;
    qint64 uid = 0;
    for (int k = 0; k < 12; ++k)
        sum = uint16_t(sum + e[k]);
    for (int k = 0; k < 6; ++k)
        uid = (uid << 8) | (e[2 * k] & e[2 * k + 1]);
    const uint16_t stated = uint16_t((e[12] & e[13]) << 8 | (e[14] & e[15]));
    if (stated != sum)
        return std::nullopt;
    return uid;
}

// Merges the answers position by position. A byte on which all agree is kept; otherwise WiredOr
// gives the OR and the other models FF, so 12 and 21 become 33 or FF. Past the end of a shorter
// answer the result is FF.
QByteArray collide(const QList<QByteArray> &answers, CollisionModel model)
{
    QByteArray out;
    qsizetype longest = 0;
    for (const QByteArray &answer : answers)
        longest = qMax(longest, answer.size());
    out.reserve(longest);
    for (qsizetype i = 0; i < longest; ++i) {
        uint8_t ored = 0;
        bool first = true;
        bool agree = true;
        uint8_t seen = 0;
        for (const QByteArray &answer : answers) {
            // A talker that has finished leaves the line idle (high).
            const uint8_t b = i < answer.size() ? uint8_t(answer[i]) : 0xFF;
            ored |= b;
            if (first)
                seen = b;
            else if (b != seen)
                agree = false;
            first = false;
        }
        out.append(char(agree || model == CollisionModel::WiredOr ? ored : 0xFF));
    }
    // The marker makes the result four bytes longer than the longest answer; a lone answer does
    // not get it.
    if (model == CollisionModel::CableMarker && answers.size() > 1)
        out.prepend(QByteArray("\xFF\xFF\xFF\x80", 4));
    return out;
}
} // namespace SimRdm
