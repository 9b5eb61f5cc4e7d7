#pragma once

#include <QList>
#include <QPair>

#include <mutex>

#include "SimBootloader.h"

// The maker's bootloader behind the simulated cable. Per file (each begins with the
// control word (0, 0x2000)) it keeps the control words in order, counts the DMX
// frames on pipes 2 and 4 (empty ones and those carrying the boot header, whose
// chunk headers and closing byte it checks), checks the bootloader line settings
// 00 01 E8 48 00 00 08 00 1E, and records every block transfer after them until
// the closing 512 zero bytes. Thread-safe to read.
class SimTovrekBootloader : public SimBootloader
{
public:
    static const QByteArray kLineSettings;

    struct File
    {
        QList<QPair<uint16_t, uint16_t>> words;
        int zeroFrames[2] = {0, 0};   // pipe 2, pipe 4
        int headerFrames[2] = {0, 0}; // pipe 2, pipe 4
        QByteArray bootHeader;
        qint64 lastFrameAt = -1;
        bool lineSettingsOk = false;
        qint64 lineSettingsAt = -1;
        QList<QByteArray> transfers;
        QList<qint64> transferAt;
        bool closed = false;
        qint64 closedAt = -1;

        int frames() const { return zeroFrames[0] + zeroFrames[1] + headerFrames[0] + headerFrames[1]; }
        QByteArray data() const;
    };

    void controlWord(uint16_t value, uint16_t index, qint64 atNs) override;
    void lineSettings(const LineSettings &settings, qint64 atNs) override;
    void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override;

    QList<File> files() const;
    // Malformed frames, data on the wrong pipe or before the line settings, slices
    // over 512 bytes.
    int errors() const;
    // The block transfers of a file grouped into blocks of the given lengths; empty
    // when they do not add up.
    static QList<QList<QByteArray>> blocks(const File &file, const QList<int> &lengths);

private:
    File &current();
    bool frameIsWellFormed(const QByteArray &frame) const;

    mutable std::mutex m_lock;
    QList<File> m_files;
    int m_errors = 0;
};
