#include "firmware/filehandler/DTSFileHandler.h"

#include "LogMacros.h"
#include "firmware/filehandler/DTSPacket.h"

DTSFileHandler::DTSFileHandler() : m_header(kHeaderSize, '\0') {}

QString DTSFileHandler::check(const QByteArray &bytes)
{
    return sizeRefusal(bytes.size(), kHeaderSize, QStringLiteral("file of %1 bytes is shorter than its %2-byte header"),
                       kMaxFileSize,
                       QStringLiteral("file of %1 bytes is larger than the %2 bytes the upload's offsets can address"),
                       kMaxFileSize);
}

bool DTSFileHandler::readChecked(const QString &path, QByteArray &bytes)
{
    return readCheckedFile(path, kMaxFileSize + 1, check, bytes, m_lastError);
}

bool DTSFileHandler::parseFirmwareFile(const QString &path)
{
    LOG_INFO(QStringLiteral("bool __cdecl DTSFileHandler::parseFirmwareFile(const QString &)"), path);
    m_file.clear();
    m_header.fill('\0');
    m_lastError.clear();
    QByteArray bytes;
    if (!readChecked(path, bytes))
        return false;
    m_file = bytes;
    m_header = m_file.left(kHeaderSize);
    LOG_INFO(QStringLiteral("Length of the file: "), m_file.size());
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
    return countUnits(
        files,
        [this](const QString &path, qint64 &units) {
            QByteArray bytes;
            if (!readChecked(path, bytes))
                return false;
            units = bytes.size();
            return true;
        },
        QStringLiteral("the files hold more bytes than an upload may count"));
}
