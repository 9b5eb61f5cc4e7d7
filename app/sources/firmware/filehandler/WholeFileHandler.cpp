#include "firmware/filehandler/WholeFileHandler.h"

#include "LogMacros.h"

WholeFileHandler::WholeFileHandler(qint64 maxSize, Check check) : m_maxSize(maxSize), m_check(check) {}

bool WholeFileHandler::readChecked(const QString &path, QByteArray &bytes)
{
    return readCheckedFile(path, m_maxSize + 1, m_check, bytes, m_lastError);
}

bool WholeFileHandler::loadFile(const QString &path, const QString &sizeText)
{
    m_file.clear();
    QByteArray bytes;
    if (!readChecked(path, bytes))
        return false;
    m_file = bytes;
    LOG_INFO(sizeText, m_file.size());
    return true;
}

bool WholeFileHandler::countFiles(const QStringList &files, UnitsOfSize unitsOfSize, const QString &overflowError)
{
    return countUnits(
        files,
        [this, unitsOfSize](const QString &path, qint64 &units) {
            QByteArray bytes;
            if (!readChecked(path, bytes))
                return false;
            units = unitsOfSize(bytes.size());
            return true;
        },
        overflowError);
}
