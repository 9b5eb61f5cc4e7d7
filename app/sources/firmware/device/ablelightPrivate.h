#pragma once

#include "firmware/device/AbleLightTimings.h"
#include "firmware/device/CableFamilyPrivate.h"
#include "firmware/device/Packet37DevicePrivate.h"

// The AbleLight worker. An upload carries one file: a list of more is refused
// before anything is sent, since reporting the upload complete would hide the
// files that never went. Before every packet a sync (55 00) goes out on pipe 2.
//   command phase: the first, company and version packets, a long wait more
//   unless the file asks for its extra wait, the header packet twice, beforeData;
//   data phase: every data packet twice, each send after a sync and a wait (long
//   for the first slowPackets packets, else short) and followed by a short wait, or
//   a long one for every pauseEvery-th packet;
//   the end and finish packets.
// Command packets carry 01 after every byte (74 line bytes), data packets too (522).
//
// Every write, syncs, command packets and the finish packet included, must succeed
// for the upload to succeed.
//
// Progress: one unit per data packet (both sends).
class ablelightPrivate
    : public CableFamilyPrivate<ablelightPrivate, Packet37DevicePrivate, AbleLightTimings, "AbleLight", 522>
{
    Q_OBJECT
public:
    static constexpr uint8_t kSyncByte = 0x55;

    using CableFamilyPrivate::CableFamilyPrivate;

    // A byte and its marker 00: the 2 line bytes of a sync.
    static std::array<uint8_t, 2> paddingFirstByte(uint8_t byte);
    // A 261-byte data packet to 522 line bytes, 01 after every byte.
    static std::array<uint8_t, 522> paddingLastByte(const uint8_t *packet);

protected:
    Step uploadCurrentFile() override;
    bool countUpload(QStringList &files) override;

private:
    bool sync();
    bool sendCommand(const uint8_t *packet) { return sendPacket(packet, Encoding::Zid); }
    bool sendData(const uint8_t *packet);
    Step commandPhase();
    Step dataPhase(int count);

    const uint8_t m_syncByte = kSyncByte;
};
