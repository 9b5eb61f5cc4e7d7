/*
 * Decodes doubled-up transfers into packets, checks their sums and rebuilds blocks from them. Line
 * settings start a file; after that, packets are told apart by content as empty ones forming the
 * bursts, closing ones ending a block, or data slices, where a copy of the packet before counts as
 * a repeat. Deviations are noted as text in the file's fault list and reception goes on. Burst
 * sizes and repeat counts can only be judged at the end, so files() checks them on the copy it
 * returns.
 */
#include "SimVrennBootloader.h"

const QByteArray SimVrennBootloader::kLineSettings = QByteArray::fromHex("0003D09000000900" "00");

namespace SimVrenn {
constexpr int kPacket = 561;
constexpr int kPayloadAt = 14;
constexpr int kPayload = 512;

// Low byte first: 00 02 00 00 gives 512. The caller makes sure four bytes are there.
quint32 u32(const QByteArray &b, int at)
{
    return quint32(uint8_t(b[at])) | quint32(uint8_t(b[at + 1])) << 8 | quint32(uint8_t(b[at + 2])) << 16
           | quint32(uint8_t(b[at + 3])) << 24;
}

// Adds the bytes from one index to the other, both included, and keeps the low 8 bits.
uint8_t sum8(const QByteArray &b, int from, int to)
{
    uint8_t s = 0;
    for (int i = from; i <= to; ++i)
        s = uint8_t(s + uint8_t(b[i]));
    return s;
}
} // namespace SimVrenn

SimVrennBootloader::SimVrennBootloader(int burstPackets, int firstRepeats, int laterRepeats)
    : m_burstPackets(burstPackets), m_firstRepeats(firstRepeats), m_laterRepeats(laterRepeats)
{
}

// Counts accepted packets with their repeats. Two bursts of 2, and one closed block whose slices
// came 3 times and once, give 4 + 4 + 1 = 9.
int SimVrennBootloader::File::packets() const
{
    int n = int(openingBurstAt.size() + closingBurstAt.size());
    for (const Block &b : blocks) {
        for (int r : b.repeats)
            n += r;
        n += b.closed ? 1 : 0;
    }
    return n;
}

// The caller must hold the lock. A packet that comes before any line settings opens a file that
// carries this fault from the start.
SimVrennBootloader::File &SimVrennBootloader::current()
{
    if (m_files.isEmpty()) {
        m_files.append(File{});
        m_files.last().faults << QStringLiteral("packet before the line settings");
    }
    return m_files.last();
}

void SimVrennBootloader::fault(const QString &why)
{
    current().faults << why;
}

void SimVrennBootloader::lineSettings(const LineSettings &settings, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    m_files.append(File{});
    File &f = m_files.last();
    f.lineSettingsAt = atNs;
    f.lineSettingsOk = settings.raw == kLineSettings;
    if (!f.lineSettingsOk)
        f.faults << QStringLiteral("line settings %1").arg(QString::fromLatin1(settings.raw.toHex(' ')));
    // A new file starts without a previous packet, so nothing is compared across files.
    m_lastPacket.clear();
}

void SimVrennBootloader::bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs)
{
    using namespace SimVrenn;
    std::lock_guard lock(m_lock);
    ++m_packets;
    // Every packet byte is followed by a marker byte, so 561 bytes arrive as 1122.
    if (pipe != 2 || data.size() != 2 * kPacket) {
        fault(QStringLiteral("transfer of %1 bytes on pipe %2").arg(data.size()).arg(pipe));
        m_lastPacket.clear();
        return;
    }
    QByteArray p(kPacket, '\0');
    for (int i = 0; i < kPacket; ++i) {
        p[i] = data[2 * i];
        // The marker is 00 after the first byte and 01 after the other 560. Packet bytes are at
        // even positions, markers at odd ones.
        if (uint8_t(data[2 * i + 1]) != (i == 0 ? 0x00 : 0x01)) {
            fault(QStringLiteral("marker after byte %1").arg(i));
            m_lastPacket.clear();
            return;
        }
    }
    if (p.left(3) != QByteArray::fromHex("F90601"))
        return fault(QStringLiteral("prefix %1").arg(QString::fromLatin1(p.left(3).toHex(' '))));
    // Covers bytes 0 to 13, everything in front of the payload.
    if (uint8_t(p[526]) != sum8(p, 0, 13))
        return fault(QStringLiteral("header sum"));
    // One sum for each 16 payload bytes: sum 0 covers bytes 14 to 29 and sum 31 covers 510 to 525,
    // the end of the payload.
    for (int k = 0; k < 32; ++k) {
        if (uint8_t(p[527 + k]) != sum8(p, kPayloadAt + 16 * k, kPayloadAt + 16 * k + 15))
            return fault(QStringLiteral("chunk sum %1").arg(k));
    }
    // Runs over the header and payload but not the sums, wraps at 16 bits and is stored low byte
    // first.
    quint16 sum = 0;
    for (int i = 0; i <= 525; ++i)
        sum = quint16(sum + uint8_t(p[i]));
    if ((uint8_t(p[559]) | uint8_t(p[560]) << 8) != sum)
        return fault(QStringLiteral("16-bit sum"));

    File &f = current();
    // The whole packet is compared, offset included, so two slices with equal payload at different
    // places are not taken for repeats.
    const bool repeat = p == m_lastPacket;
    m_lastPacket = p;
    const QByteArray productId = p.mid(3, 3);
    const uint8_t tag = uint8_t(p[6]);
    const uint8_t subtag = uint8_t(p[7]);
    const quint32 offset = u32(p, 8);
    const int length = uint8_t(p[12]) | uint8_t(p[13]) << 8;
    const QByteArray payload = p.mid(kPayloadAt, kPayload);

    // Bytes 3 to 525 include the length field, so a slice made of zeros does not look empty: its
    // length is nonzero.
    if (p.mid(3, 523).count('\0') == 523) { // empty packet
        // A file without blocks: the closing burst follows the opening one at once.
        if (f.blocks.isEmpty() && f.openingBurstAt.size() < m_burstPackets) {
            f.openingBurstAt.append(atNs);
        } else {
            if (!f.blocks.isEmpty() && !f.blocks.last().closed)
                f.faults << QStringLiteral("empty packet inside block %1").arg(f.blocks.size());
            f.closingBurstAt.append(atNs);
        }
        return;
    }
    if (f.productId.isEmpty())
        f.productId = productId;
    else if (productId != f.productId)
        f.faults << QStringLiteral("product ID %1").arg(QString::fromLatin1(productId.toHex(' ')));

    if (offset == 0xFFFFFFFF) { // closing packet
        // No block is open, so this closing packet stands for a block of its own with zero bytes.
        if (f.blocks.isEmpty() || f.blocks.last().closed) { // a block without data
            f.blocks.append(Block{});
            f.blocks.last().productId = productId;
            f.blocks.last().tag = tag;
            f.blocks.last().subtag = subtag;
        }
        Block &b = f.blocks.last();
        b.closed = true;
        b.closingAt = atNs;
        // The payload's last 8 bytes hold a 24-bit size, a 32-bit code and the subtag. The size is
        // checked against the bytes received; the code is only recorded.
        b.closingSize = quint32(uint8_t(payload[504])) | quint32(uint8_t(payload[505])) << 8
                        | quint32(uint8_t(payload[506])) << 16;
        b.code = u32(payload, 507);
        if (length != 0 || payload.left(504).count('\0') != 504)
            f.faults << QStringLiteral("closing packet of block %1 carries data").arg(f.blocks.size());
        if (tag != b.tag || subtag != b.subtag || uint8_t(payload[511]) != b.subtag)
            f.faults << QStringLiteral("closing packet of block %1: tag or subtag").arg(f.blocks.size());
        if (b.closingSize != quint32(b.data.size()))
            f.faults << QStringLiteral("block %1: closing size %2, %3 bytes received")
                            .arg(f.blocks.size())
                            .arg(b.closingSize)
                            .arg(b.data.size());
        return;
    }

    // Repeats are counted here too; empty and closing packets have returned before this point.
    ++m_dataPackets;
    if (!f.closingBurstAt.isEmpty())
        f.faults << QStringLiteral("data after the closing burst");
    // Repeats must be handled before the offset check below, which would report a second copy as
    // misplaced. They add a send time but no data.
    if (repeat && !f.blocks.isEmpty() && !f.blocks.last().closed) {
        Block &b = f.blocks.last();
        ++b.repeats.last();
        b.sendAt.last().append(atNs);
        return;
    }
    if (f.blocks.isEmpty() || f.blocks.last().closed) {
        f.blocks.append(Block{});
        f.blocks.last().productId = productId;
        f.blocks.last().tag = tag;
        f.blocks.last().subtag = subtag;
    }
    Block &b = f.blocks.last();
    const int n = int(f.blocks.size());
    if (tag != b.tag || subtag != b.subtag)
        f.faults << QStringLiteral("block %1: tag or subtag changes").arg(n);
    // A slice must start where the data so far ends, and only the last slice may be short. For
    // 1000 bytes the slices are 512 at 0 and 488 at 512; another one at 1000 is reported, because
    // 1000 is no multiple of 512.
    if (offset != quint32(b.data.size()) || (!b.repeats.isEmpty() && b.data.size() % kPayload != 0))
        f.faults << QStringLiteral("block %1: slice at %2 after %3 bytes").arg(n).arg(offset).arg(b.data.size());
    // The unused rest of the payload must be zero.
    if (length == 0 || length > kPayload || payload.mid(length).count('\0') != kPayload - length)
        f.faults << QStringLiteral("block %1: slice length %2 or its padding").arg(n).arg(length);
    // Data is taken even from a slice with a fault, limited to the payload size.
    b.data += payload.left(qMin(length, kPayload));
    b.repeats.append(1);
    b.sendAt.append(QList<qint64>{atNs});
}

// The final checks add their faults to the copy, so calling this repeatedly does not pile them up.
// A file still being received is listed with faults, such as a missing closing burst.
QList<SimVrennBootloader::File> SimVrennBootloader::files() const
{
    std::lock_guard lock(m_lock);
    QList<File> out = m_files;
    for (File &f : out) {
        if (f.openingBurstAt.size() != m_burstPackets)
            f.faults << QStringLiteral("opening burst of %1").arg(f.openingBurstAt.size());
        if (f.closingBurstAt.size() != m_burstPackets)
            f.faults << QStringLiteral("closing burst of %1").arg(f.closingBurstAt.size());
        for (int i = 0; i < f.blocks.size(); ++i) {
            const Block &b = f.blocks[i];
            if (!b.closed)
                f.faults << QStringLiteral("block %1 not closed").arg(i + 1);
            for (int s = 0; s < b.repeats.size(); ++s) {
                // The first slice of each block has its own expected count, and the later ones
                // share another. The count includes the first sending, so 1 means no repeat.
                const int expected = s == 0 ? m_firstRepeats : m_laterRepeats;
                if (b.repeats[s] != expected)
                    f.faults << QStringLiteral("block %1 slice %2 sent %3 times").arg(i + 1).arg(s).arg(b.repeats[s]);
            }
        }
    }
    return out;
}

// Counts every bulk transfer, including those rejected for their size, markers or sums.
int SimVrennBootloader::packetsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_packets;
}

int SimVrennBootloader::dataPacketsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_dataPackets;
}
