#include "firmware/filehandler/Ablelightfilehandler.h"

#include <QDebug>

#include <cstring>

#include "LogMacros.h"

namespace AblelightfilehandlerDetail {
constexpr char kFirstText[] = "ABLELITE INTERNATIONAL CO.,LTD"; // 30 characters
constexpr char kCompanyText[] = "Ablelite International Co., Ltd.";
constexpr char kVersionText[] = "Software Updata Online Ver=1.0  ";
static_assert(sizeof(kFirstText) == 31 && sizeof(kCompanyText) == 33 && sizeof(kVersionText) == 33);
} // namespace AblelightfilehandlerDetail

Ablelightfilehandler::Ablelightfilehandler() : WholeFileHandler(kMaxSize, check)
{
    using namespace AblelightfilehandlerDetail;
    m_company = command(Company, reinterpret_cast<const uint8_t *>(kCompanyText));
    m_version = command(Version, reinterpret_cast<const uint8_t *>(kVersionText));
}

QString Ablelightfilehandler::check(const QByteArray &bytes)
{
    const QString why = sizeRefusal(
        bytes.size(), kDataOffset, QStringLiteral("file of %1 bytes is shorter than its %2 bytes of header"), kMaxSize,
        QStringLiteral("file of %1 bytes holds more than the %2 data packets a sequence number can count"),
        kMaxDataPackets);
    return why.isEmpty() ? headerOnlyRefusal(bytes.size(), kDataOffset) : why;
}

int Ablelightfilehandler::blockCount(qint64 size)
{
    return headerAndBlocks(size, kDataOffset, kBlock);
}

uint8_t Ablelightfilehandler::getFileKey(const QByteArray &bytes)
{
    return xorOfBytes(bytes, kKeyOffsets);
}

uint16_t Ablelightfilehandler::checksum(const uint8_t *bytes, int count)
{
    uint32_t sum = 0x55;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    return uint16_t(sum);
}

Ablelightfilehandler::Command Ablelightfilehandler::command(uint8_t code, const uint8_t *payload32)
{
    Command c{};
    c[1] = code;
    if (payload32)
        std::memcpy(c.data() + 3, payload32, 32);
    const uint16_t sum = checksum(c.data(), kCommandSize - 2);
    c[35] = uint8_t(sum >> 8);
    c[36] = uint8_t(sum);
    return c;
}

Ablelightfilehandler::DataPacket Ablelightfilehandler::dataPacket(const QByteArray &bytes, uint8_t key,
                                                                  uint16_t sequence, int packet)
{
    DataPacket p{};
    p[1] = uint8_t(sequence);
    p[2] = uint8_t(sequence >> 8);
    const qint64 start = kDataOffset + qint64(kBlock) * (packet - 1);
    for (int j = 0; j < kBlock; ++j) {
        const qint64 at = start + j;
        if (at >= 0 && at < bytes.size())
            p[size_t(3 + j)] = uint8_t(bytes.at(at)) ^ key;
        else if (at == bytes.size())
            p[size_t(3 + j)] = key;
    }
    const uint16_t sum = checksum(p.data(), kDataPacketSize - 2);
    p[259] = uint8_t(sum >> 8);
    p[260] = uint8_t(sum);
    return p;
}

uint8_t Ablelightfilehandler::descrambled(int offset) const
{
    return uint8_t(m_file.at(offset)) ^ m_key;
}

bool Ablelightfilehandler::parseFirmwareFile(const QString &path)
{
    LOG_INFO(QStringLiteral("bool __cdecl Ablelightfilehandler::parseFirmwareFile(const QString &)"), path);
    // Nothing of an earlier file survives: not its key, not the data buffer the end
    // packet copies from.
    m_key = 0;
    m_first = {};
    m_header = {};
    m_endFinish = {};
    m_data = {};
    m_sequence = kFirstSequence;
    if (!loadFile(path, QStringLiteral("size of file :- ")))
        return false;
    m_key = getFileKey(m_file);
    createfirstPacket();
    uint8_t header[32];
    for (int j = 0; j < 32; ++j)
        header[j] = descrambled(kHeaderBlockOffset + j);
    m_header = command(Header, header);
    return true;
}

void Ablelightfilehandler::createfirstPacket()
{
    using namespace AblelightfilehandlerDetail;
    uint8_t payload[32];
    std::memcpy(payload, kFirstText, 30);
    payload[30] = descrambled(128);
    payload[31] = descrambled(129);
    m_first = command(First, payload);
    qDebug() << "first packet header bytes" << payload[30] << payload[31];
}

int Ablelightfilehandler::getBlockCount()
{
    return m_file.isEmpty() ? 0 : blockCount(m_file.size());
}

bool Ablelightfilehandler::computeTotalBlocks(QStringList &files)
{
    return countFiles(files, [](qint64 size) -> qint64 { return blockCount(size) - 1; });
}

const uint8_t *Ablelightfilehandler::getFirstPacket()
{
    return m_first.data();
}

const uint8_t *Ablelightfilehandler::getCompanyPacket()
{
    return m_company.data();
}

const uint8_t *Ablelightfilehandler::getVersionPacket()
{
    return m_version.data();
}

const uint8_t *Ablelightfilehandler::getHeaderPacket()
{
    return m_header.data();
}

const uint8_t *Ablelightfilehandler::getDataPacket(int packet)
{
    LOG_INFO(QStringLiteral(" packet no :- "), packet, qint64(kBlock) * packet - 112);
    ++m_sequence;
    m_data = dataPacket(m_file, m_key, m_sequence, packet);
    return m_data.data();
}

const uint8_t *Ablelightfilehandler::getEndPacket()
{
    m_endFinish = command(End, m_data.data() + 3);
    return m_endFinish.data();
}

const uint8_t *Ablelightfilehandler::getFinishPacket()
{
    m_endFinish = command(Finish, m_data.data() + 3);
    return m_endFinish.data();
}

bool Ablelightfilehandler::isDelayRequired()
{
    if (m_file.size() < kDataOffset)
        return false;
    const int8_t b130 = int8_t(descrambled(130));
    const int8_t b131 = int8_t(descrambled(131));
    qDebug() << "delay header bytes" << b130 << b131 << "key" << m_key;
    return b130 == 1 && b131 > 10;
}

int Ablelightfilehandler::isNextICPresent()
{
    if (m_file.size() < kDataOffset)
        return 0;
    qDebug() << "next IC header bytes" << uint8_t(m_file.at(130)) << uint8_t(m_file.at(131));
    return (uint8_t(m_file.at(131)) & 0x80) ? -1 : 0;
}
