#include "firmware/filehandler/BaseFileHandler.h"

#include <QFile>

#include <algorithm>
#include <climits>
#include <cstring>

#include "LogMacros.h"

namespace BaseFileHandlerDetail {
const uint8_t kZeros[BaseFileHandler::kEmptyDataSize] = {};
} // namespace BaseFileHandlerDetail

const uint8_t *BaseFileHandler::emptyData()
{
    return BaseFileHandlerDetail::kZeros;
}

BaseFileHandler::BaseFileHandler() : QObject(nullptr) {}

BaseFileHandler::~BaseFileHandler() = default;

bool BaseFileHandler::parseFirmwareFile(const QString &) { return true; }
void BaseFileHandler::getBootModeHeader(uint8_t *, int) {}
int BaseFileHandler::getBlockCount() { return 0; }
int BaseFileHandler::getBufferLength(int) { return 0; }
void BaseFileHandler::getBufferData(int, int, int, uint8_t *, int) {}
int BaseFileHandler::getBlockDelay(int) { return 0; }
bool BaseFileHandler::isNewFormat() { return true; }
int BaseFileHandler::getPacketDelay() { return 0; }
const uint8_t *BaseFileHandler::getIdentificationPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getResetPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getProductInfoPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getStartDataTransferPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getContinueTransferPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getDataPacket(int) { return emptyData(); }
const uint8_t *BaseFileHandler::getEndPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getFinishPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getStartCommand() { return emptyData(); }
QByteArray BaseFileHandler::getBlockData(int) { return {}; }
QByteArray BaseFileHandler::getFileData() { return {}; }
uint8_t BaseFileHandler::getIdentifierByte1() { return 0; }
uint8_t BaseFileHandler::getIdentifierByte2() { return 0; }
const uint8_t *BaseFileHandler::getProductId(int) { return emptyData(); }
uint8_t BaseFileHandler::getBlockTag(int) { return 0; }
uint8_t BaseFileHandler::getBlockSubTag(int) { return 0; }
qint32 BaseFileHandler::getBlockCode(int) { return 0; }
void BaseFileHandler::getBlockHeader(int, const uint8_t **, const uint8_t **) {}
const uint8_t *BaseFileHandler::getFirstPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getCompanyPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getVersionPacket() { return emptyData(); }
const uint8_t *BaseFileHandler::getHeaderPacket() { return emptyData(); }
bool BaseFileHandler::isDelayRequired() { return true; }
int BaseFileHandler::isNextICPresent() { return 0; }
bool BaseFileHandler::computeTotalBlocks(QStringList &) { return true; }
bool BaseFileHandler::computeTotalSize(QStringList &) { return true; }
int BaseFileHandler::getTotalBlocks() { return m_totalBlocks; }

bool BaseFileHandler::readFirmwareFile(const QString &path, qint64 maxBytes, QByteArray &bytes, QString *error)
{
    bytes.clear();
    auto refuse = [&](const QString &reason) {
        LOG_ERROR(QStringLiteral("File error"), path, reason);
        if (error)
            *error = reason;
        bytes.clear();
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("cannot be opened: ") + file.errorString());
    const qint64 size = file.size();
    if (size > maxBytes)
        return refuse(QStringLiteral("too large: %1 bytes, more than the %2 a firmware file may have").arg(size).arg(maxBytes));
    // What the file holds, and one byte more to see that it holds no more than it
    // said: reading up to the cap would take the whole cap for every small file.
    bytes = file.read(std::max<qint64>(size, 0) + 1);
    if (file.error() != QFileDevice::NoError)
        return refuse(QStringLiteral("cannot be read: ") + file.errorString());
    if (bytes.size() != size)
        return refuse(QStringLiteral("truncated: %1 of %2 bytes could be read").arg(bytes.size()).arg(size));
    return true;
}

bool BaseFileHandler::readCheckedFile(const QString &path, qint64 maxBytes, QString (*check)(const QByteArray &),
                                      QByteArray &bytes, QString &error)
{
    if (!readFirmwareFile(path, maxBytes, bytes, &error))
        return false;
    error = check(bytes);
    if (!error.isEmpty()) {
        LOG_ERROR(QStringLiteral("File error"), path, error);
        bytes.clear();
        return false;
    }
    return true;
}

int BaseFileHandler::copyBounded(const uint8_t *data, qint64 size, qint64 offset, qint64 length, uint8_t *out,
                                 qint64 room)
{
    if (!data || !out || offset < 0 || length <= 0 || room <= 0 || offset >= size)
        return 0;
    const qint64 count = std::min({length, room, size - offset});
    std::memcpy(out, data + offset, size_t(count));
    return int(count);
}

QString BaseFileHandler::sizeRefusal(qint64 size, qint64 minSize, const QString &shortText, qint64 maxSize,
                                     const QString &largeText, qint64 largeLimit)
{
    if (size < minSize)
        return shortText.arg(size).arg(minSize);
    if (size > maxSize)
        return largeText.arg(size).arg(largeLimit);
    return {};
}

QString BaseFileHandler::headerOnlyRefusal(qint64 size, qint64 headerSize)
{
    if (size != headerSize)
        return {};
    return QStringLiteral("file of %1 bytes holds only its header and no firmware data").arg(size);
}

int BaseFileHandler::headerAndBlocks(qint64 size, int dataOffset, int block)
{
    if (size <= dataOffset)
        return 1;
    return int(1 + (size - dataOffset + block - 1) / block);
}

bool BaseFileHandler::countUnits(const QStringList &files,
                                 const std::function<bool(const QString &, qint64 &)> &unitsOf,
                                 const QString &overflowError)
{
    setTotalBlocks(0);
    m_lastError.clear();
    qint64 total = 0;
    for (const QString &path : files) {
        qint64 units = 0;
        if (!unitsOf(path, units))
            return false;
        total += units;
    }
    if (!setCountedTotal(total)) {
        if (!overflowError.isEmpty())
            m_lastError = overflowError;
        return false;
    }
    return true;
}

bool BaseFileHandler::setCountedTotal(qint64 total)
{
    setTotalBlocks(0);
    if (total < 0 || total > INT_MAX) {
        LOG_ERROR(QStringLiteral("File error"), QStringLiteral("an upload of %1 units is more than can be counted").arg(total));
        return false;
    }
    setTotalBlocks(int(total));
    return true;
}
