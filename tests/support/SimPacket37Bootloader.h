#pragma once

#include <QList>
#include <QStringList>

#include <mutex>

#include "SimBootloader.h"

// A bootloader of the 37-byte packet scheme behind the simulated cable, in GoldenSea
// or ZID mode. Each line-settings request (which must be 00 03 D0 90 00 00 09 00 00,
// after the control words (0, 0x2100) and (0, 0x2101)) begins a file. Every
// transfer on pipe 2 must be one packet of 74 line bytes: the markers (00 after
// byte 0, 01 after every other) are removed and checked, then the start byte and
// the sum. A file is: identification packets (A9 A8 and the pattern), one product
// information packet, data packets numbered 1, 2, ... in order, one end packet;
// the finish packet follows the last file. The data are rebuilt as sent (still
// scrambled: the test knows the key's form, not its derivation).
//
// ZID mode: after the line settings the breaks (1, 00 01 5E) and (0, 00 00 B1), then
// the start-data-transfer packet (99 AE, the pattern, 01 after every byte) before
// the identification packets; the end and finish packets carry the file's last
// data block number; between two files the continue-transfer packet (A9 AD) with
// the number of the file just sent.
//
// REZ mode: the first file begins with the same breaks and then the reset packets
// (99 AE, the pattern, 01 after every byte), later files with neither; every file
// has its product information twice, identical and back to back; end and finish
// carry 0 as in GoldenSea mode. Thread-safe to read.
class SimPacket37Bootloader : public SimBootloader
{
public:
    static const QByteArray kLineSettings;
    enum class Mode { GoldenSea, ZID, REZ };
    using Break = QPair<uint16_t, QByteArray>;

    explicit SimPacket37Bootloader(Mode mode = Mode::GoldenSea) : m_mode(mode) {}

    struct File
    {
        QList<QPair<uint16_t, uint16_t>> words;
        bool lineSettingsOk = false;
        qint64 lineSettingsAt = -1;
        QList<Break> breaks;
        int startPackets = 0; // ZID's start-data-transfer or REZ's reset packets
        QList<qint64> startAt;
        QList<qint64> identificationAt;
        QByteArray productInfo; // payload of the product-information packet
        int productInfoPackets = 0;
        qint64 productInfoAt = -1; // the last copy
        QByteArray data; // payloads of the data packets in order
        QList<qint64> dataAt;
        int endPackets = 0;
        qint64 endAt = -1;
        int finishPackets = 0;
        int continuePackets = 0;
        QStringList faults;

        bool complete() const { return endPackets == 1 && faults.isEmpty(); }
    };

    void controlWord(uint16_t value, uint16_t index, qint64 atNs) override;
    void lineSettings(const LineSettings &settings, qint64 atNs) override;
    void breakWithData(uint16_t index, const QByteArray &data, qint64 atNs) override;
    void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override;

    QList<File> files() const;
    int packetsReceived() const;
    int dataPacketsReceived() const;

private:
    File &current();

    const Mode m_mode;
    mutable std::mutex m_lock;
    QList<File> m_files;
    QList<QPair<uint16_t, uint16_t>> m_words;
    int m_packets = 0;
    int m_dataPackets = 0;
};
