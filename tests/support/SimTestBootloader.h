#pragma once

#include <QList>

#include <mutex>

#include "SimBootloader.h"

// The bootloader of the test family: rebuilds each file from the units between
// the start and end markers on pipe 4, and counts what breaks the protocol (data
// before the line settings, data outside a file). Thread-safe to read.
class SimTestBootloader : public SimBootloader
{
public:
    struct File
    {
        QByteArray bytes;
        qint64 startAtNs = 0;
        QList<qint64> unitAtNs;
        bool complete = false;
    };

    void lineSettings(const LineSettings &settings, qint64 atNs) override;
    void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) override;

    QList<File> files() const;
    // The bytes of the completed files, in order.
    QList<QByteArray> completeFiles() const;
    int unitsReceived() const;
    int protocolErrors() const;
    QList<LineSettings> settings() const;

private:
    mutable std::mutex m_lock;
    QList<File> m_files;
    bool m_inFile = false;
    int m_units = 0;
    int m_errors = 0;
    QList<LineSettings> m_settings;
};
