#include "firmware/filehandler/GoldenSeaFileHandler.h"

#include "LogMacros.h"
#include "firmware/filehandler/Packet37File.h"

GoldenSeaFileHandler::GoldenSeaFileHandler()
    : WholeFileHandler(Packet37File::kMaxSize, Packet37File::check),
      m_identification(Packet37::withPattern(Packet37::kStart, Packet37::Identification))
{
}

bool GoldenSeaFileHandler::parseFirmwareFile(const QString &path)
{
    LOG_INFO(QStringLiteral("bool __cdecl GoldenSeaFileHandler::parseFirmwareFile(const QString &)"), path);
    m_key = 0;
    m_productInfo = {};
    m_shared = {};
    if (!loadFile(path, QStringLiteral("Length of the file: ")))
        return false;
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
    return countFiles(files, [](qint64 size) -> qint64 { return Packet37File::blockCount(size) - 1; });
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
