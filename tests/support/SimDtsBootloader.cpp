/*
 * Plays the receiving end of a firmware upload: it decodes the transfers and records where they
 * differ from the expected exchange. bulkOut() opens a File for each start command and passes
 * other transfers on pipe 2 to dataPacket(), which appends to the last File. Breaks wait as
 * pending until the next start command or data packet takes them, except the first one after an
 * accepted packet, which is filed as following it. Mismatches are collected as text and don't stop
 * the recording. State is shared under m_lock between the callbacks and the reading methods.
 */
#include "SimDtsBootloader.h"

const QByteArray SimDtsBootloader::kLineSettings = QByteArray::fromHex("0003D09002000800" "00");

namespace SimDts {
const QByteArray kBreakBefore = QByteArray::fromHex("000180");
const QByteArray kBreakPacket = QByteArray::fromHex("0003E8");
const QByteArray kBreakAfter = QByteArray::fromHex("007530");

// The sum includes the byte at `last` and wraps at 256: F0 and 20 add up to 10.
uint8_t sumFrom7(const QByteArray &frame, int last)
{
    uint8_t s = 0;
    for (int i = 7; i <= last; ++i)
        s = uint8_t(s + uint8_t(frame[i]));
    return s;
}

bool special(uint8_t b)
{
    return b == 0x02 || b == 0x03 || b == 0x05 || b == 0x10;
}

// Reads one escaped byte at `at`; false when the frame ends or the escaping is wrong.
bool unescape(const QByteArray &frame, int &at, uint8_t &value)
{
    if (at >= frame.size())
        return false;
    uint8_t b = uint8_t(frame[at++]);
    // The bytes 10 03 give 0x03 and move `at` by two, while 41 gives 0x41 and moves it by one. A
    // bare 03 fails, and so does 10 41, because only special bytes may be escaped.
    if (b == 0x10) {
        if (at >= frame.size())
            return false;
        b = uint8_t(frame[at++]);
        if (!special(b))
            return false;
    } else if (special(b)) {
        return false; // should have been escaped
    }
    value = b;
    return true;
}
} // namespace SimDts

void SimDtsBootloader::controlWord(uint16_t value, uint16_t index, qint64)
{
    std::lock_guard lock(m_lock);
    m_words.append({value, index});
}

void SimDtsBootloader::lineSettings(const LineSettings &settings, qint64)
{
    std::lock_guard lock(m_lock);
    m_lineSettings = settings.raw;
}

void SimDtsBootloader::breakWithData(uint16_t index, const QByteArray &data, qint64)
{
    std::lock_guard lock(m_lock);
    // Only one break is filed after a packet. If three follow it, the first goes to breaksAfter
    // and the other two wait as breaks before the next packet.
    if (m_afterPacket && !m_files.isEmpty()) {
        m_files.last().breaksAfter.last().append({index, data});
        m_afterPacket = false;
        return;
    }
    m_pendingBreaks.append({index, data});
}

void SimDtsBootloader::bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    // Cleared before any check, so even a stray transfer ends the wait for the break after the
    // previous packet.
    m_afterPacket = false;
    if (pipe != 2) {
        m_stray << QStringLiteral("transfer on pipe %1").arg(pipe);
        return;
    }
    // The length and first four bytes alone make this a start command. One with a wrong body or
    // sum still opens a File, with its faults noted there.
    if (data.size() == 16 && data.startsWith(QByteArray::fromHex("335445C2"))) {
        File f;
        f.id1 = uint8_t(data[4]);
        f.id2 = uint8_t(data[5]);
        f.lineSettingsOk = m_lineSettings == kLineSettings;
        f.words = m_words;
        f.breaksBeforeStart = m_pendingBreaks;
        f.startAt = atNs;
        if (!f.lineSettingsOk)
            f.faults << QStringLiteral("line settings %1").arg(QString::fromLatin1(m_lineSettings.toHex(' ')));
        if (data.mid(6, 9) != QByteArray::fromHex("020000325500AAFF03"))
            f.faults << QStringLiteral("start command %1").arg(QString::fromLatin1(data.toHex(' ')));
        if (uint8_t(data[15]) != SimDts::sumFrom7(data, 14))
            f.faults << QStringLiteral("start command sum");
        if (f.breaksBeforeStart != QList<Break>{{0, SimDts::kBreakBefore}})
            f.faults << QStringLiteral("breaks before the start command");
        m_files.append(f);
        // Words and breaks are counted per file, so they start empty for the next one. The line
        // settings stay: a second file sent without new ones is checked against the last received.
        m_words.clear();
        m_pendingBreaks.clear();
        return;
    }
    dataPacket(data, atNs);
}

// Expects m_lock to be held already by bulkOut() and doesn't take it again.
void SimDtsBootloader::dataPacket(const QByteArray &frame, qint64 atNs)
{
    using namespace SimDts;
    ++m_packets;
    // Taken before the checks, so a rejected packet uses up its breaks and they aren't counted
    // towards the next one.
    const QList<Break> before = m_pendingBreaks;
    m_pendingBreaks.clear();
    if (m_files.isEmpty()) {
        m_stray << QStringLiteral("data packet before a start command");
        return;
    }
    File &f = m_files.last();
    const int n = f.packets();
    auto bad = [&f, n](const QString &why) { f.faults << QStringLiteral("packet %1: %2").arg(n).arg(why); };
    if (frame.size() < 12 || !frame.startsWith(QByteArray::fromHex("335445C0")) || uint8_t(frame[4]) != f.id1
        || uint8_t(frame[5]) != f.id2 || frame.mid(6, 4) != QByteArray::fromHex("02000030"))
        return bad(QStringLiteral("head %1").arg(QString::fromLatin1(frame.left(12).toHex(' '))));
    // Escaping makes the frame length vary, so `at` walks the fields from here: two low offset
    // bytes, the length byte 0x60 (96, the count of the loop below), the high offset byte, then
    // the data.
    int at = 10;
    uint8_t o0 = 0, o1 = 0, o2 = 0;
    if (!unescape(frame, at, o0) || !unescape(frame, at, o1))
        return bad(QStringLiteral("offset escaping"));
    if (at >= frame.size() || uint8_t(frame[at++]) != 0x60)
        return bad(QStringLiteral("length byte"));
    if (!unescape(frame, at, o2))
        return bad(QStringLiteral("offset escaping"));
    QByteArray slice;
    for (int i = 0; i < 96; ++i) {
        uint8_t b = 0;
        if (!unescape(frame, at, b))
            return bad(QStringLiteral("data escaping at byte %1").arg(i));
        slice.append(char(b));
    }
    if (at + 2 != frame.size() || uint8_t(frame[at]) != 0x03)
        return bad(QStringLiteral("end of frame"));
    // The sum runs over the bytes as sent, escapes included, up to and including the closing 0x03.
    if (uint8_t(frame[at + 1]) != sumFrom7(frame, at))
        return bad(QStringLiteral("checksum"));
    const quint32 offset = quint32(o0) | quint32(o1) << 8 | quint32(o2) << 16;
    // A wrong offset is noted but the slice is still appended, unlike the faults above, which drop
    // the packet. The fourth packet should carry 288, sent as 20 01 and, after the length byte,
    // 00.
    if (offset != quint32(f.data.size()))
        bad(QStringLiteral("offset %1 after %2 bytes").arg(offset).arg(f.data.size()));
    f.data += slice;
    f.packetAt.append(atNs);
    f.breaksBefore.append(before);
    // The empty list is the slot breakWithData() fills through last(), so it must exist before
    // m_afterPacket is set.
    f.breaksAfter.append(QList<Break>());
    m_afterPacket = true;
}

QList<SimDtsBootloader::File> SimDtsBootloader::files() const
{
    std::lock_guard lock(m_lock);
    // The break checks wait until here because a packet's following break arrives after
    // dataPacket() has returned. Adding them to a copy keeps repeated calls from piling up the
    // same faults.
    QList<File> out = m_files;
    const QList<Break> before{{0, SimDts::kBreakBefore}, {0x100, SimDts::kBreakPacket}};
    const QList<Break> after{{0x100, SimDts::kBreakAfter}};
    for (File &f : out) {
        for (int i = 0; i < f.packets(); ++i) {
            if (f.breaksBefore[i] != before)
                f.faults << QStringLiteral("packet %1: breaks before").arg(i);
            if (f.breaksAfter[i] != after)
                f.faults << QStringLiteral("packet %1: breaks after").arg(i);
        }
    }
    return out;
}

QStringList SimDtsBootloader::strayFaults() const
{
    std::lock_guard lock(m_lock);
    return m_stray;
}

int SimDtsBootloader::packetsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_packets;
}
