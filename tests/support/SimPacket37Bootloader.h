#pragma once

#include <QList>
#include <QStringList>

#include <mutex>

#include "SimBootloader.h"

// A bootloader of the 37-byte packet scheme behind the simulated cable (GoldenSea
// mode). Each line-settings request (which must be 00 03 D0 90 00 00 09 00 00,
// after the control words (0, 0x2100) and (0, 0x2101)) begins a file. Every
// transfer on pipe 2 must be one packet of 74 line bytes: the markers (00 after
// byte 0, 01 after every other) are removed and checked, then the start byte and
// the sum. A file is: identification packets (A9 A8 and the pattern), one product
// information packet, data packets numbered 1, 2, ... in order, one end packet;
// the finish packet follows the last file. The data are rebuilt as sent (still
// scrambled: the test knows the key's form, not its derivation). Thread-safe to read.
class SimPacket37Bootloader : public SimBootloader
{
public:
    static const QByteArray kLineSettings;

    struct File
    {
        QList<QPair<uint16_t, uint16_t>> words;
        bool lineSettingsOk = false;
        QList<qint64> identificationAt;
        QByteArray productInfo; // payload of the product-information packet
        int productInfoPackets = 0;
        qint64 productInfoAt = -1;
        QByteArray data; // payloads of the data packets in order
        QList<qint64> dataAt;
        int endPackets = 0;
        qint64 endAt = -1;
        int finishPackets = 0;
        QStringList faults;

        bool complete() const { return endPackets == 1 && faults.isEmpty(); }
    };

    void controlWord(uint16_t value, uint16_t index, qint64 atNs) override;
    void lineSettings(const LineSettings &settings, qint64 atNs) override;
    void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override;

    QList<File> files() const;
    int packetsReceived() const;
    int dataPacketsReceived() const;

private:
    File &current();

    mutable std::mutex m_lock;
    QList<File> m_files;
    QList<QPair<uint16_t, uint16_t>> m_words;
    int m_packets = 0;
    int m_dataPackets = 0;
};
