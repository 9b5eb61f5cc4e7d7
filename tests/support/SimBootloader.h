#pragma once

#include <QByteArray>

#include <cstdint>

// A fixture's bootloader as seen behind the simulated cable: it is told, in the
// order the cable took them and with the cable's time stamps, every control word,
// line setting, break and bulk OUT transfer. One per device family; it decodes,
// checks and records what the family's worker sent.
//
// Called with the cable's lock held: it must not call back into the cable.
class SimBootloader
{
public:
    struct LineSettings
    {
        quint32 baud = 0;
        uint8_t dataBits = 0;
        QByteArray raw; // the 9 bytes as sent
    };

    virtual ~SimBootloader() = default;

    virtual void controlWord(uint16_t value, uint16_t index, qint64 atNs)
    {
        Q_UNUSED(value);
        Q_UNUSED(index);
        Q_UNUSED(atNs);
    }
    virtual void lineSettings(const LineSettings &settings, qint64 atNs)
    {
        Q_UNUSED(settings);
        Q_UNUSED(atNs);
    }
    virtual void breakSent(uint16_t index, qint64 atNs)
    {
        Q_UNUSED(index);
        Q_UNUSED(atNs);
    }
    // A break with its 3 data bytes; by default told as breakSent.
    virtual void breakWithData(uint16_t index, const QByteArray &data, qint64 atNs)
    {
        Q_UNUSED(data);
        breakSent(index, atNs);
    }
    virtual void bulkOut(uint8_t pipe, const QByteArray &data, qint64 atNs) = 0;
};
