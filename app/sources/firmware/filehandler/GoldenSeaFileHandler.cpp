#include "firmware/filehandler/GoldenSeaFileHandler.h"

#include "LogMacros.h"
#include "firmware/filehandler/Packet37File.h"

GoldenSeaFileHandler::GoldenSeaFileHandler()
    : m_identification(Packet37::withPattern(Packet37::kStart, Packet37::Identification))
{
}

bool GoldenSeaFileHandler::readChecked(const QString &path, QByteArray &bytes)
{
    return readCheckedFile(path, Packet37File::kMaxSize + 1, Packet37File::check, bytes, m_lastError);
}

bool GoldenSeaFileHandler::parseFirmwareFile(const QString &path)
{
    LOG_INFO(QStringLiteral("bool __cdecl GoldenSeaFileHandler::parseFirmwareFile(const QString &)"), path);
    m_file.clear();
    m_key = 0;
    m_productInfo = {};
    m_shared = {};
    QByteArray bytes;
    if (!readChecked(path, bytes))
        return false;
    m_file = bytes;
    LOG_INFO(QStringLiteral("Length of the file: "), m_file.size());
    m_identification = Packet37::withPattern(Packet37::kStart, Packet37::Identification);
    m_key = Packet37File::deriveKey(m_file);
    LOG_INFO(QStringLiteral("Decryption key: "), m_key);
    uint8_t payload[Packet37::kPayload];
    Packet37File::descramble(m_file, Packet37File::kProductInfoOffset, m_key, payload);
    m_productInfo = Packet37::build(Packet37::kStart, Packet37::ProductInformation, 0, payload);
    return true;
}

int GoldenSeaFileHandler::getBlockCount()
{
    return getBlockCountConst();
}

int GoldenSeaFileHandler::getBlockCountConst() const
{
    return m_file.isEmpty() ? 0 : Packet37File::blockCount(m_file.size());
}

bool GoldenSeaFileHandler::computeTotalBlocks(QStringList &files)
{
    return countUnits(files, [this](const QString &path, qint64 &units) {
        QByteArray bytes;
        if (!readChecked(path, bytes))
            return false;
        units = Packet37File::blockCount(bytes.size()) - 1;
        return true;
    });
}

const uint8_t *GoldenSeaFileHandler::getIdentificationPacket()
{
    return m_identification.data();
}

const uint8_t *GoldenSeaFileHandler::getProductInfoPacket()
{
    return m_productInfo.data();
}

const uint8_t *GoldenSeaFileHandler::getDataPacket(int block)
{
    m_blockNumber = uint16_t(block);
    uint8_t payload[Packet37::kPayload];
    Packet37File::descramble(m_file, Packet37File::kProductInfoOffset + qint64(Packet37File::kBlock) * block, m_key,
                             payload);
    m_shared = Packet37::build(Packet37::kStart, Packet37::Data, m_blockNumber, payload);
    return m_shared.data();
}

const uint8_t *GoldenSeaFileHandler::getEndPacket()
{
    m_shared = Packet37::build(Packet37::kStart, Packet37::EndOfData, 0, nullptr);
    return m_shared.data();
}

const uint8_t *GoldenSeaFileHandler::getFinishPacket()
{
    m_shared = Packet37::build(Packet37::kStart, Packet37::Finish, 0, nullptr);
    return m_shared.data();
}
