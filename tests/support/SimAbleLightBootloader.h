#pragma once

#include <QList>
#include <QStringList>

#include <mutex>

#include "SimBootloader.h"

// The AbleLight bootloader behind the simulated cable. The line-settings request
// (00 03 D0 90 00 00 09 00 00, after the control words (0, 0x2100) and (0, 0x2101))
// begins a file. Every packet on pipe 2 must follow a sync (55 00): command packets
// as 74 line bytes, data packets as 522, 01 after every byte. Command packets:
// 00, command, 00, 32 bytes, the 16-bit big-endian sum plus 0x55; in the order
// first, company, version, header, header (the same), the data packets, end,
// finish. Data packets: 00, sequence number (little-endian, 16 for the first and
// one more for each), 256 bytes, the sum; each sent twice in a row. The end and
// finish packets must repeat the first 32 bytes of the last data packet (zeros
// without one). The data are rebuilt as sent (still scrambled). Thread-safe to read.
class SimAbleLightBootloader : public SimBootloader
{
public:
    struct Packet
    {
        int command = 0; // 1 to 6, or 0 for a data packet
        qint64 syncAt = -1;
        qint64 at = -1;
    };
    struct File
    {
        bool lineSettingsOk = false;
        QList<Packet> packets; // in order, data packets once per send
        QByteArray firstPayload;
        QByteArray headerPayload;
        QByteArray data; // the 256 bytes of each data packet, once per pair
        QByteArray endPayload;
        QByteArray finishPayload;
        QStringList faults;

        int commands(int command) const;
        int dataSends() const { return commands(0); }
        // Times of the data sends.
        QList<qint64> dataAt() const;
        bool complete() const { return commands(6) == 1 && faults.isEmpty(); }
    };

    void controlWord(uint16_t value, uint16_t index, qint64 atNs) override;
    void lineSettings(const LineSettings &settings, qint64 atNs) override;
    void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override;

    QList<File> files() const;
    int packetsReceived() const;

private:
    File &current();
    void command(File &f, const QByteArray &p, qint64 atNs);
    void dataPacket(File &f, const QByteArray &p, qint64 atNs);

    mutable std::mutex m_lock;
    QList<File> m_files;
    QList<QPair<uint16_t, uint16_t>> m_words;
    qint64 m_syncAt = -1;
    int m_packets = 0;
    QByteArray m_lastData; // the last data packet, for its repeat
    bool m_repeatDue = false;
};
