#include "firmware/filehandler/DTSFileHandler.h"

#include "LogMacros.h"
#include "firmware/filehandler/DTSPacket.h"

DTSFileHandler::DTSFileHandler() : WholeFileHandler(kMaxFileSize, check), m_header(kHeaderSize, '\0') {}

QString DTSFileHandler::check(const QByteArray &bytes)
{
    const QString why =
        sizeRefusal(bytes.size(), kHeaderSize, QStringLiteral("file of %1 bytes is shorter than its %2-byte header"),
                    kMaxFileSize,
                    QStringLiteral("file of %1 bytes is larger than the %2 bytes the upload's offsets can address"),
                    kMaxFileSize);
    // The header only names the fixture; the firmware follows it.
    return why.isEmpty() ? headerOnlyRefusal(bytes.size(), kHeaderSize) : why;
}

bool DTSFileHandler::parseFirmwareFile(const QString &path)
{
    LOG_INFO(QStringLiteral("bool __cdecl DTSFileHandler::parseFirmwareFile(const QString &)"), path);
    m_header.fill('\0');
    m_lastError.clear();
    if (!loadFile(path, QStringLiteral("Length of the file: ")))
        return false;
    m_header = m_file.left(kHeaderSize);
    return true;
}

QByteArray DTSFileHandler::getFileData()
{
    return m_file;
}

uint8_t DTSFileHandler::getIdentifierByte1()
{
    return uint8_t(m_header.at(kIdentifier1Offset));
}

uint8_t DTSFileHandler::getIdentifierByte2()
{
    return uint8_t(m_header.at(kIdentifier2Offset));
}

const uint8_t *DTSFileHandler::getStartCommand()
{
    m_startCommand = DTSPacket::startCommand(getIdentifierByte1(), getIdentifierByte2());
    return reinterpret_cast<const uint8_t *>(m_startCommand.constData());
}

bool DTSFileHandler::computeTotalSize(QStringList &files)
{
    return countFiles(files, [](qint64 size) { return size; },
                      QStringLiteral("the files hold more bytes than an upload may count"));
}
