#pragma once

#include <QList>
#include <QStringList>

#include <mutex>

#include "SimBootloader.h"

// The Vrenn family's bootloader behind the simulated cable. It takes every bulk
// transfer on pipe 2 as one padded packet: it removes and checks the marker bytes
// (00 after the first byte, 01 after every other), the prefix F9 06 01, the header
// sum, the 32 chunk sums and the 16-bit sum, tells empty, data and closing packets
// apart, and rebuilds each block from its slices (offsets in order, lengths of 512
// but the last, zero padding), checking the product ID, tag and subtag of every
// packet and the closing packet's 24-bit size, code and subtag. Each line-settings
// request (which must be 00 03 D0 90 00 00 09 00 00) begins a file.
//
// files() adds the counts the design asks: bursts of burstPackets empty packets
// before and after the blocks, a block's first slice firstRepeats times and every
// later one laterRepeats times, one closing packet per block. Thread-safe to read.
class SimVrennBootloader : public SimBootloader
{
public:
    static const QByteArray kLineSettings;

    struct Block
    {
        QByteArray productId;
        uint8_t tag = 0;
        uint8_t subtag = 0;
        QByteArray data;
        QList<int> repeats;          // sends of each slice
        QList<QList<qint64>> sendAt; // per slice, each send's time
        bool closed = false;
        quint32 closingSize = 0;
        quint32 code = 0;
        qint64 closingAt = -1;
    };

    struct File
    {
        bool lineSettingsOk = false;
        qint64 lineSettingsAt = -1;
        QByteArray productId;
        QList<qint64> openingBurstAt; // each empty packet before the first block
        QList<Block> blocks;
        QList<qint64> closingBurstAt; // each empty packet after the blocks
        QStringList faults;

        // Received in full, in the design's order and counts, without a fault.
        bool complete() const { return faults.isEmpty(); }
        int packets() const;
    };

    SimVrennBootloader(int burstPackets = 150, int firstRepeats = 81, int laterRepeats = 3);

    void lineSettings(const LineSettings &settings, qint64 atNs) override;
    void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override;

    QList<File> files() const;
    // Every packet taken, well-formed or not.
    int packetsReceived() const;
    int dataPacketsReceived() const;

private:
    File &current();
    void fault(const QString &why);

    const int m_burstPackets;
    const int m_firstRepeats;
    const int m_laterRepeats;
    mutable std::mutex m_lock;
    QList<File> m_files;
    QByteArray m_lastPacket;
    int m_packets = 0;
    int m_dataPackets = 0;
};
