#include "library/LibraryIndexFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "LogMacros.h"

namespace LibraryIndexFileDetail {
const QString LastModifiedKey = QStringLiteral("Last-Modified");
} // namespace LibraryIndexFileDetail

QMutex &LibraryIndexFile::lock() const
{
    return FileLoader::indexLock(m_path);
}

QJsonObject LibraryIndexFile::read() const
{
    QJsonObject index;
    QMutexLocker fileLock(&lock());
    if (!QFile::exists(m_path) || !FileLoader::loadJsonObject(m_path, index))
        return QJsonObject();
    return index;
}

bool LibraryIndexFile::readSound(QJsonObject &index) const
{
    index = QJsonObject();
    QMutexLocker fileLock(&lock());
    if (!QFileInfo::exists(m_path))
        return true;
    if (FileLoader::loadJsonObject(m_path, index))
        return true;
    index = QJsonObject();
    LOG_ERROR("The library index cannot be read:", m_path);
    return false;
}

bool LibraryIndexFile::loadForChange(QJsonObject &index, const QString &seedList, bool &created) const
{
    created = false;
    if (!seedList.isEmpty() && !QFile::exists(m_path)) {
        index = QJsonObject{{seedList, QJsonObject()}};
        created = true;
        return true;
    }
    if (FileLoader::loadJsonObject(m_path, index))
        return true;
    // An index that is there but cannot be read is kept, never replaced.
    LOG_INFO("unable to load json doc ", m_path);
    return false;
}

void LibraryIndexFile::stamp(QJsonObject &index, const std::optional<QString> &time)
{
    using LibraryIndexFileDetail::LastModifiedKey;
    if (!time) {
        const QJsonValue stored = index.value(LastModifiedKey);
        index.insert(LastModifiedKey, stored.isString() ? stored.toString() : QString());
    } else {
        index.insert(LastModifiedKey,
                     time->isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::TextDate) : *time);
    }
}

bool LibraryIndexFile::write(const QJsonObject &index) const
{
    return FileLoader::writeJsonObject(m_path, index);
}

QString LibraryIndexFile::absence() const
{
    for (const QString &folder : {LibraryPaths::dataFolder(), QFileInfo(m_path).absolutePath()}) {
        const QFileInfo info(folder);
        if (!info.exists())
            return QStringLiteral("the library folder %1 is gone").arg(folder);
        if (!info.isDir())
            return QStringLiteral("the library folder %1 is a file, not a folder").arg(folder);
    }
    if (!QFileInfo::exists(m_path))
        return QStringLiteral("the library index %1 is gone").arg(m_path);
    return QString();
}
