#include "firmware/filehandler/DTSPacket.h"

bool DTSPacket::needsEscape(uint8_t byte)
{
    return byte == 0x02 || byte == 0x03 || byte == 0x05 || byte == 0x10;
}

void DTSPacket::appendEscaped(QByteArray &frame, uint8_t byte)
{
    if (needsEscape(byte))
        frame.append(char(0x10));
    frame.append(char(byte));
}

uint8_t DTSPacket::checksum(const QByteArray &frame)
{
    uint8_t sum = 0;
    for (qsizetype i = 7; i < frame.size(); ++i)
        sum = uint8_t(sum + uint8_t(frame.at(i)));
    return sum;
}

QByteArray DTSPacket::startCommand(uint8_t id1, uint8_t id2)
{
    QByteArray frame = QByteArray::fromHex("335445C2");
    frame.append(char(id1));
    frame.append(char(id2));
    frame.append(QByteArray::fromHex("020000325500AAFF03"));
    frame.append(char(checksum(frame)));
    return frame;
}

QByteArray DTSPacket::dataPacket(uint8_t id1, uint8_t id2, quint32 offset, const uint8_t *slice)
{
    QByteArray frame;
    frame.reserve(16 + 2 * kSlice);
    frame.append(QByteArray::fromHex("335445C0"));
    frame.append(char(id1));
    frame.append(char(id2));
    frame.append(QByteArray::fromHex("02000030"));
    appendEscaped(frame, uint8_t(offset));
    appendEscaped(frame, uint8_t(offset >> 8));
    frame.append(char(kSlice));
    appendEscaped(frame, uint8_t(offset >> 16));
    for (int i = 0; i < kSlice; ++i)
        appendEscaped(frame, slice[i]);
    frame.append(char(0x03));
    frame.append(char(checksum(frame)));
    return frame;
}
