/*
 * Follows an upload packet by packet, rebuilds its files and notes each departure from the
 * expected sequence as text in that file's faults, without stopping. Control words wait in m_words
 * until a line-settings request opens a File and takes them; breaks and bulk transfers then go to
 * the newest File. bulkOut checks a packet's framing first and then judges its place by the
 * counters that earlier packets left. files() adds the checks that need to know which file is the
 * last.
 */
#include "SimPacket37Bootloader.h"

const QByteArray SimPacket37Bootloader::kLineSettings = QByteArray::fromHex("0003D09000000900" "00");

namespace SimPacket37 {
// Gives 34 bytes, 17 pairs whose first byte runs from AA to BA and whose second is A8. They fill a
// packet from byte 2 to byte 35, just before the sum.
QByteArray pattern()
{
    QByteArray p;
    for (int k = 0; k < 17; ++k) {
        p.append(char(0xAA + k));
        p.append(char(0xA8));
    }
    return p;
}
} // namespace SimPacket37

// Traffic that comes before any line settings gets a File of its own, so it is kept with a fault
// instead of being lost. The caller must hold m_lock, which is not recursive, and must not keep
// the reference past a change to m_files.
SimPacket37Bootloader::File &SimPacket37Bootloader::current()
{
    if (m_files.isEmpty()) {
        m_files.append(File{});
        m_files.last().faults << QStringLiteral("packet before the line settings");
    }
    return m_files.last();
}

void SimPacket37Bootloader::controlWord(uint16_t value, uint16_t index, qint64)
{
    std::lock_guard lock(m_lock);
    m_words.append({value, index});
}

void SimPacket37Bootloader::lineSettings(const LineSettings &settings, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    File f;
    f.lineSettingsAt = atNs;
    f.words = m_words;
    // Emptied so that the next file is judged only by the control words sent after this request.
    m_words.clear();
    f.lineSettingsOk = settings.raw == kLineSettings;
    if (!f.lineSettingsOk)
        f.faults << QStringLiteral("line settings %1").arg(QString::fromLatin1(settings.raw.toHex(' ')));
    // The whole list is compared, so a missing, extra or swapped word is a fault.
    if (f.words != QList<QPair<uint16_t, uint16_t>>{{0, 0x2100}, {0, 0x2101}})
        f.faults << QStringLiteral("control words before the line settings");
    m_files.append(f);
}

void SimPacket37Bootloader::breakWithData(uint16_t index, const QByteArray &data, qint64)
{
    std::lock_guard lock(m_lock);
    current().breaks.append({index, data});
}

void SimPacket37Bootloader::bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    // Counted before any check, so malformed transfers are included; m_dataPackets counts only
    // data packets that passed the framing checks.
    ++m_packets;
    File &f = current();
    if (pipe != 2 || data.size() != 74) {
        f.faults << QStringLiteral("transfer of %1 bytes on pipe %2").arg(data.size()).arg(pipe);
        return;
    }
    // The start-data-transfer packet (start byte 99) has 01 after its first byte too.
    const bool alternate = m_mode != Mode::GoldenSea && uint8_t(data[0]) == 0x99;
    QByteArray p;
    for (int k = 0; k < 37; ++k) {
        p.append(data[2 * k]);
        // Byte k lies at 2k and its marker at 2k + 1, so byte 3 is at 6 and its marker at 7.
        // Outside the alternate form, byte 0 is the one byte followed by 00.
        if (uint8_t(data[2 * k + 1]) != (k == 0 && !alternate ? 0x00 : 0x01)) {
            f.faults << QStringLiteral("marker after byte %1").arg(k);
            return;
        }
    }
    // The sum keeps the low eight bits of bytes 0 to 35. An end packet A9 AB followed by 34 zeros
    // adds up to 154 hex, so byte 36 must be 54.
    uint8_t sum = 0;
    for (int k = 0; k < 36; ++k)
        sum = uint8_t(sum + uint8_t(p[k]));
    if (uint8_t(p[36]) != sum || uint8_t(p[0]) != (alternate ? 0x99 : 0xA9)) {
        f.faults << QStringLiteral("packet %1").arg(QString::fromLatin1(p.toHex(' ')));
        return;
    }
    const uint8_t command = uint8_t(p[1]);
    const int block = uint8_t(p[2]) << 8 | uint8_t(p[3]);
    const QByteArray payload = p.mid(4, 32);
    const bool finished = f.finishPackets > 0;
    // The packet is still handled below, so the counters also show what came after the finish.
    if (finished)
        f.faults << QStringLiteral("packet after the finish packet");
    const bool zid = m_mode == Mode::ZID;
    const bool rez = m_mode == Mode::REZ;
    const int infoCopies = rez ? 2 : 1;
    // Blocks are numbered from 1, so the count of data packets so far is also the number of the
    // last block.
    const int lastBlock = int(f.dataAt.size());
    if (alternate) {
        if (command != 0xAE || p.mid(2, 34) != SimPacket37::pattern())
            f.faults << QStringLiteral("start-data-transfer packet");
        if (!f.identificationAt.isEmpty() || (zid && f.startPackets > 0))
            f.faults << QStringLiteral("start-data-transfer packet out of place");
        // Breaks are compared as a complete list, so both must have arrived, in this order and
        // with nothing else, before the packet is accepted without a fault.
        if (f.breaks != QList<Break>{{1, QByteArray::fromHex("00015E")}, {0, QByteArray::fromHex("0000B1")}})
            f.faults << QStringLiteral("breaks before the start-data-transfer packet");
        ++f.startPackets;
        f.startAt.append(atNs);
        return;
    }
    switch (command) {
    case 0xA8:
        if (zid && f.startPackets != 1)
            f.faults << QStringLiteral("identification without a start-data-transfer packet");
        if (p.mid(2, 34) != SimPacket37::pattern())
            f.faults << QStringLiteral("identification pattern");
        if (f.productInfoPackets > 0)
            f.faults << QStringLiteral("identification after the product information");
        f.identificationAt.append(atNs);
        return;
    case 0xA9:
        // The count is tested before it is raised: REZ allows a second copy if its payload equals
        // the first, the other modes allow one.
        if (block != 0 || f.identificationAt.isEmpty() || f.productInfoPackets >= infoCopies
            || (f.productInfoPackets > 0 && f.productInfo != payload))
            f.faults << QStringLiteral("product information out of place");
        ++f.productInfoPackets;
        f.productInfo = payload;
        f.productInfoAt = atNs;
        return;
    case 0xAA:
        ++m_dataPackets;
        if (f.productInfoPackets != infoCopies || f.endPackets > 0)
            f.faults << QStringLiteral("data packet out of place");
        // The packet itself is not in dataAt yet, hence the + 1: after three data packets the next
        // must be block 4. A wrongly numbered payload is still appended, in order of arrival.
        if (block != f.dataAt.size() + 1)
            f.faults << QStringLiteral("data block %1 after %2").arg(block).arg(f.dataAt.size());
        f.data += payload;
        f.dataAt.append(atNs);
        return;
    case 0xAB:
        // After five data packets ZID expects block 5 here, while the other modes expect 0.
        if (payload.count('\0') != 32 || block != (zid ? lastBlock : 0))
            f.faults << QStringLiteral("end packet carries %1").arg(QString::fromLatin1(p.mid(2, 34).toHex(' ')));
        if (f.productInfoPackets != infoCopies)
            f.faults << QStringLiteral("end packet without product information");
        ++f.endPackets;
        f.endAt = atNs;
        return;
    case 0xAC:
        if (payload.count('\0') != 32 || block != (zid ? lastBlock : 0))
            f.faults << QStringLiteral("finish packet carries %1").arg(QString::fromLatin1(p.mid(2, 34).toHex(' ')));
        if (f.endPackets != 1)
            f.faults << QStringLiteral("finish packet before the end packet");
        ++f.finishPackets;
        return;
    case 0xAD:
        // This packet is booked on the file just sent, because the next File begins only with the
        // next line settings.
        if (!zid || payload.count('\0') != 32 || block != lastBlock || f.endPackets != 1)
            f.faults << QStringLiteral("continue-transfer packet %1").arg(QString::fromLatin1(p.toHex(' ')));
        ++f.continuePackets;
        return;
    default:
        f.faults << QStringLiteral("command %1").arg(command, 2, 16);
    }
}

QList<SimPacket37Bootloader::File> SimPacket37Bootloader::files() const
{
    std::lock_guard lock(m_lock);
    // Faults are added to a copy, so asking during an upload leaves no trace in the stored files.
    // Until the finish packet arrives, the last file is returned with a fault and is not
    // complete().
    QList<File> out = m_files;
    for (int i = 0; i < out.size(); ++i) {
        const int finishes = out[i].finishPackets;
        if (finishes != (i == out.size() - 1 ? 1 : 0))
            out[i].faults << QStringLiteral("%1 finish packets").arg(finishes);
        if (m_mode == Mode::ZID && (out[i].startPackets != 1 || out[i].continuePackets != (i == out.size() - 1 ? 0 : 1)))
            out[i].faults << QStringLiteral("%1 start, %2 continue packets")
                                 .arg(out[i].startPackets)
                                 .arg(out[i].continuePackets);
        if (m_mode == Mode::REZ) {
            // Breaks and resets open the upload, not each file.
            if (out[i].startPackets != (i == 0 ? 5 : 0) || (i > 0 && !out[i].breaks.isEmpty()))
                out[i].faults << QStringLiteral("%1 reset packets, %2 breaks")
                                     .arg(out[i].startPackets)
                                     .arg(out[i].breaks.size());
        }
    }
    return out;
}

int SimPacket37Bootloader::packetsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_packets;
}

int SimPacket37Bootloader::dataPacketsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_dataPackets;
}
