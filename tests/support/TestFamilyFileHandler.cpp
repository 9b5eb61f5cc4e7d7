/*
 * Holds one firmware file in memory and serves it in units of fixed size. parseFirmwareFile() must
 * fill m_bytes before the block methods give anything; computeTotalBlocks() works apart from it on
 * a list of files.
 */
#include "TestFamilyFileHandler.h"

bool TestFamilyFileHandler::parseFirmwareFile(const QString &path)
{
    return readFirmwareFile(path, kMaxFileSize, m_bytes);
}

int TestFamilyFileHandler::getBlockCount()
{
    return unitsOf(m_bytes.size());
}

int TestFamilyFileHandler::getBufferLength(int block)
{
    if (block < 0 || block >= getBlockCount())
        return 0;
    // A file of 40 bytes has three units, of 16, 16 and 8 bytes.
    return int(qMin<qint64>(kUnitSize, m_bytes.size() - qint64(block) * kUnitSize));
}

void TestFamilyFileHandler::getBufferData(int block, int offset, int length, uint8_t *out, int outSize)
{
    if (block < 0 || block >= getBlockCount() || offset < 0)
        return;
    const qint64 start = qint64(block) * kUnitSize;
    const qint64 blockSize = getBufferLength(block);
    copyBounded(reinterpret_cast<const uint8_t *>(m_bytes.constData()) + start, blockSize, offset, length, out,
                outSize);
}

bool TestFamilyFileHandler::computeTotalBlocks(QStringList &files)
{
    setTotalBlocks(0);
    qint64 total = 0;
    for (const QString &file : files) {
        // A local buffer leaves the parsed file in m_bytes untouched. If a file cannot be read,
        // the total stays at the 0 set above.
        QByteArray bytes;
        if (!readFirmwareFile(file, kMaxFileSize, bytes))
            return false;
        total += unitsOf(bytes.size());
    }
    setTotalBlocks(int(total));
    return true;
}
