#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

#include <mutex>

#include "SimBootloader.h"

// The DTS bootloader behind the simulated cable. A file begins with the 16-byte
// start command (33 54 45 C2, identifier bytes, 02 00 00 32 55 00 AA FF 03 and its
// sum), which must follow the line settings 00 03 D0 90 02 00 08 00 00 and the
// break (0, 00 01 80). Every further transfer on pipe 2 must be a data packet: it
// is unescaped (0x10 before 02, 03, 05, 10), its identifier bytes, 0x60 length,
// closing 03 and checksum are checked, its offset must follow the one before by
// 96, and its 96 bytes are appended to the rebuilt file. Each packet must be
// preceded by the breaks (0, 00 01 80) and (0x100, 00 03 E8) and followed by the
// break (0x100, 00 75 30). Thread-safe to read.
class SimDtsBootloader : public SimBootloader
{
public:
    static const QByteArray kLineSettings;
    using Break = QPair<uint16_t, QByteArray>; // index, 3 data bytes

    struct File
    {
        uint8_t id1 = 0;
        uint8_t id2 = 0;
        bool lineSettingsOk = false;
        QList<QPair<uint16_t, uint16_t>> words; // control words since the file before
        QList<Break> breaksBeforeStart;
        qint64 startAt = -1;
        QByteArray data; // 96 bytes per packet, as sent
        QList<qint64> packetAt;
        QList<QList<Break>> breaksBefore;
        QList<QList<Break>> breaksAfter;
        QStringList faults;

        int packets() const { return int(packetAt.size()); }
    };

    void controlWord(uint16_t value, uint16_t index, qint64 atNs) override;
    void lineSettings(const LineSettings &settings, qint64 atNs) override;
    void breakWithData(uint16_t index, const QByteArray &data, qint64 atNs) override;
    void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override;

    // The files, with a fault for every packet whose breaks were not as asked.
    QList<File> files() const;
    // Transfers that belong to no file or could not be read.
    QStringList strayFaults() const;
    int packetsReceived() const;

private:
    void dataPacket(const QByteArray &frame, qint64 atNs);

    mutable std::mutex m_lock;
    QList<File> m_files;
    QList<QPair<uint16_t, uint16_t>> m_words;
    QByteArray m_lineSettings;
    QList<Break> m_pendingBreaks;
    bool m_afterPacket = false;
    QStringList m_stray;
    int m_packets = 0;
};
