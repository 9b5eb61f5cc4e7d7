/*
 * Judges a firmware upload packet by packet and keeps a record of it for each file. lineSettings
 * opens a new File, bulkOut checks the framing of each transfer, and command and dataPacket check
 * its place and content. A breach becomes a text in the file's faults rather than an error to the
 * sender, so a test can read the whole list afterwards. The sync time, the last data packet and
 * the pending repeat carry over between transfers; m_lock guards them, and the private helpers
 * expect it to be held already.
 */
#include "SimAbleLightBootloader.h"

namespace SimAbleLight {
const QByteArray kLineSettings = QByteArray::fromHex("0003D09000000900" "00");

// The total wraps at 16 bits: 259 bytes of 0xFF plus 0x55 make 66130, which is returned as 594.
uint16_t sum(const QByteArray &p, int count)
{
    uint32_t s = 0x55;
    for (int i = 0; i < count; ++i)
        s += uint8_t(p[i]);
    return uint16_t(s);
}

// The packet without its markers, or empty when a marker is not 01.
QByteArray unpad(const QByteArray &line)
{
    // Bytes at odd places are markers, so 74 line bytes give 37. An odd last byte has no marker
    // and is left out, which bulkOut notices because the doubled size no longer matches.
    QByteArray p;
    for (int k = 0; 2 * k + 1 < line.size(); ++k) {
        if (uint8_t(line[2 * k + 1]) != 0x01)
            return {};
        p.append(line[2 * k]);
    }
    return p;
}
} // namespace SimAbleLight

// Counting 0 counts sends, so a data packet with its repeat adds two.
int SimAbleLightBootloader::File::commands(int command) const
{
    int n = 0;
    for (const Packet &p : packets)
        n += p.command == command ? 1 : 0;
    return n;
}

QList<qint64> SimAbleLightBootloader::File::dataAt() const
{
    QList<qint64> at;
    for (const Packet &p : packets)
        if (p.command == 0)
            at << p.at;
    return at;
}

// Gives packets that come before any line settings a file to be recorded in, already marked with a
// fault.
SimAbleLightBootloader::File &SimAbleLightBootloader::current()
{
    if (m_files.isEmpty()) {
        m_files.append(File{});
        m_files.last().faults << QStringLiteral("packet before the line settings");
    }
    return m_files.last();
}

// The words pile up until the next lineSettings compares the exact list and clears it, so a stray
// word in the middle of an upload counts against the following file.
void SimAbleLightBootloader::controlWord(uint16_t value, uint16_t index, qint64)
{
    std::lock_guard lock(m_lock);
    m_words.append({value, index});
}

void SimAbleLightBootloader::lineSettings(const LineSettings &settings, qint64)
{
    std::lock_guard lock(m_lock);
    File f;
    f.lineSettingsOk = settings.raw == SimAbleLight::kLineSettings;
    if (!f.lineSettingsOk)
        f.faults << QStringLiteral("line settings %1").arg(QString::fromLatin1(settings.raw.toHex(' ')));
    if (m_words != QList<QPair<uint16_t, uint16_t>>{{0, 0x2100}, {0, 0x2101}})
        f.faults << QStringLiteral("control words before the line settings");
    m_words.clear();
    // A sync or half-sent pair left over from the previous file must not be held against this one.
    m_syncAt = -1;
    m_lastData.clear();
    m_repeatDue = false;
    m_files.append(f);
}

void SimAbleLightBootloader::bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs)
{
    std::lock_guard lock(m_lock);
    ++m_packets;
    File &f = current();
    if (pipe != 2) {
        f.faults << QStringLiteral("transfer on pipe %1").arg(pipe);
        return;
    }
    // Two bytes count as a sync whatever they hold; wrong ones add a fault but still open the way
    // for the next packet.
    if (data.size() == 2) {
        if (data != QByteArray::fromHex("5500"))
            f.faults << QStringLiteral("sync %1").arg(QString::fromLatin1(data.toHex(' ')));
        if (m_syncAt >= 0)
            f.faults << QStringLiteral("two syncs in a row");
        m_syncAt = atNs;
        return;
    }
    if (m_syncAt < 0)
        f.faults << QStringLiteral("packet without a sync");
    const QByteArray p = SimAbleLight::unpad(data);
    // unpad returns nothing for a bad marker, so the size comparison catches that too. Past this
    // check n is 37 or 261, which keeps the indexes below in range.
    if ((data.size() != 74 && data.size() != 522) || p.size() * 2 != data.size()) {
        f.faults << QStringLiteral("transfer of %1 bytes").arg(data.size());
        // A rejected packet uses up its sync as well.
        m_syncAt = -1;
        return;
    }
    const int n = int(p.size());
    if ((uint8_t(p[n - 2]) << 8 | uint8_t(p[n - 1])) != SimAbleLight::sum(p, n - 2) || p[0] != '\0') {
        f.faults << QStringLiteral("packet %1").arg(QString::fromLatin1(p.left(8).toHex(' ')));
        m_syncAt = -1;
        return;
    }
    if (f.commands(6) > 0)
        f.faults << QStringLiteral("packet after the finish packet");
    if (n == 37)
        command(f, p, atNs);
    else
        dataPacket(f, p, atNs);
    m_syncAt = -1;
}

void SimAbleLightBootloader::command(File &f, const QByteArray &p, qint64 atNs)
{
    const int code = uint8_t(p[1]);
    const QByteArray payload = p.mid(3, 32);
    if (p[2] != '\0' || code < 1 || code > 6) {
        f.faults << QStringLiteral("command packet %1").arg(QString::fromLatin1(p.left(4).toHex(' ')));
        return;
    }
    if (m_repeatDue)
        f.faults << QStringLiteral("data packet sent once");
    m_repeatDue = false;
    // The commands come in this order, data packets between the second header and the end.
    static const QList<int> order{1, 2, 3, 4, 4, 5, 6};
    // The number of commands recorded so far is the position in the order: after 1, 2, 3, 4 it is
    // 4, where the second header is due.
    int before = 0;
    for (const Packet &q : std::as_const(f.packets))
        before += q.command != 0 ? 1 : 0;
    if (before >= order.size() || order[before] != code)
        f.faults << QStringLiteral("command %1 after %2 commands").arg(code).arg(before);
    const QByteArray last = m_lastData.isEmpty() ? QByteArray(32, '\0') : m_lastData.mid(3, 32);
    switch (code) {
    case 1:
        if (payload.left(30) != QByteArray("ABLELITE INTERNATIONAL CO.,LTD"))
            f.faults << QStringLiteral("first packet text");
        f.firstPayload = payload;
        break;
    case 2:
        if (payload != QByteArray("Ablelite International Co., Ltd."))
            f.faults << QStringLiteral("company packet text");
        break;
    case 3:
        if (payload != QByteArray("Software Updata Online Ver=1.0  "))
            f.faults << QStringLiteral("version packet text");
        break;
    case 4:
        if (!f.headerPayload.isEmpty() && f.headerPayload != payload)
            f.faults << QStringLiteral("header packets differ");
        f.headerPayload = payload;
        break;
    case 5:
    case 6:
        if (payload != last)
            f.faults << QStringLiteral("%1 packet does not repeat the last data").arg(code == 5 ? "end" : "finish");
        (code == 5 ? f.endPayload : f.finishPayload) = payload;
        break;
    }
    // The sync time is stored here, before bulkOut resets it.
    f.packets.append({code, m_syncAt, atNs});
}

void SimAbleLightBootloader::dataPacket(File &f, const QByteArray &p, qint64 atNs)
{
    if (f.commands(4) != 2 || f.commands(5) > 0)
        f.faults << QStringLiteral("data packet out of place");
    const int sequence = uint8_t(p[1]) | uint8_t(p[2]) << 8;
    if (m_repeatDue) {
        if (p != m_lastData)
            f.faults << QStringLiteral("repeat of sequence %1 differs").arg(sequence);
        m_repeatDue = false;
    } else {
        // Only first sends grow the data, so after two pairs 512 bytes are held and 18 is
        // expected.
        const int expected = 16 + int(f.data.size() / 256);
        if (sequence != expected)
            f.faults << QStringLiteral("sequence %1, %2 expected").arg(sequence).arg(expected);
        f.data += p.mid(3, 256);
        m_lastData = p;
        m_repeatDue = true;
    }
    f.packets.append({0, m_syncAt, atNs});
}

QList<SimAbleLightBootloader::File> SimAbleLightBootloader::files() const
{
    std::lock_guard lock(m_lock);
    return m_files;
}

int SimAbleLightBootloader::packetsReceived() const
{
    std::lock_guard lock(m_lock);
    return m_packets;
}
