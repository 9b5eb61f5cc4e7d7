#include "utility/FileLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonParseError>
#include <QSaveFile>

#include <memory>

#include "utility/LibraryPaths.h"
#include "LogMacros.h"
#include "utility/SaveFileCommit.h"

namespace FileLoaderDetail {
constexpr QFileDevice::Permissions OwnerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

void grantOwnerRights(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | OwnerAll);
}

void grantTree(const QString &folder)
{
    grantOwnerRights(folder);
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;  // changing rights would change the link's target
        if (entry.isDir())
            grantTree(entry.filePath());
        else
            grantOwnerRights(entry.filePath());
    }
}
} // namespace FileLoaderDetail

QByteArray FileLoader::readAtMost(QIODevice &device, qint64 maxBytes)
{
    QByteArray bytes;
    while (bytes.size() < maxBytes) {
        // What the device says it holds, and a little more for a device that grows or
        // does not know its size; the loop ends at its end or at maxBytes.
        const qint64 want = qMin(maxBytes - bytes.size(), qMax<qint64>(device.bytesAvailable(), 0) + 4096);
        const QByteArray chunk = device.read(want);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    return bytes;
}

bool FileLoader::loadJsonDocument(const QString &path, QJsonDocument &doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LOG_ERROR("Cannot open file:", path, "Error:", file.errorString());
        return false;
    }
    // Read one byte beyond the cap so that a file growing or lying about its size is
    // still caught.
    if (file.size() > MaxJsonBytes) {
        LOG_ERROR("File too large:", path, "size:", file.size(), "limit:", MaxJsonBytes);
        return false;
    }
    const QByteArray bytes = readAtMost(file, MaxJsonBytes + 1);
    file.close();
    if (bytes.size() > MaxJsonBytes) {
        LOG_ERROR("File too large:", path, "limit:", MaxJsonBytes);
        return false;
    }
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    if (parsed.isNull() || error.error != QJsonParseError::NoError) {
        LOG_ERROR("Invalid JSON in file:", path, "Parse error:", error.errorString(), "at offset:", error.offset);
        doc = QJsonDocument();
        return false;
    }
    if (!parsed.isObject()) {
        LOG_ERROR("Invalid JSON in file:", path, "Parse error:", "the top level is not an object");
        return false;
    }
    doc = parsed;
    return true;
}

bool FileLoader::writeBufToFile(const QString &path, const QByteArray &bytes)
{
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (!folder.isEmpty() && !QDir(folder).exists() && !QDir().mkpath(folder))
        LOG_INFO(" Failed to create path:", folder);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        LOG_CRITICAL(" ", path, " File open error : ", file.errorString());
        return false;
    }
    const qint64 written = file.write(bytes);
    if (written != bytes.size()) {
        LOG_CRITICAL(" ", path, " File write error : ", file.errorString(), "written:", written, "of", bytes.size());
        file.cancelWriting();
        return false;
    }
    // Synced and renamed over the old file only when the flush succeeded; on a
    // failure the old file is untouched.
    QString why;
    if (!SaveFileCommit::commit(file, &why)) {
        LOG_CRITICAL(" ", path, " File commit error : ", why);
        return false;
    }
    return true;
}

bool FileLoader::loadJsonObject(const QString &path, QJsonObject &root)
{
    QJsonDocument doc;
    if (!loadJsonDocument(path, doc))
        return false;
    root = doc.object();
    return true;
}

bool FileLoader::writeJsonObject(const QString &path, const QJsonObject &root)
{
    return writeBufToFile(path, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

bool FileLoader::clearPermissionsRecursively(const QString &folderPath)
{
    const QFileInfo info(folderPath);
    if (!info.exists() || !info.isDir())
        return false;
    if (info.isSymLink() || !LibraryPaths::isStrictlyInside(LibraryPaths::dataFolder(), folderPath)) {
        LOG_WARN("Refusing to change rights outside the data folder:", folderPath);
        return false;
    }
    FileLoaderDetail::grantTree(folderPath);
    return true;
}

QMutex &FileLoader::indexLock(const QString &path)
{
    static QMutex registryLock;
    // Never destroyed: a lock may still be taken by a thread that outlives main.
    static auto *locks = new QHash<QString, std::shared_ptr<QMutex>>();
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QMutexLocker locker(&registryLock);
    std::shared_ptr<QMutex> &slot = (*locks)[key];
    if (!slot)
        slot = std::make_shared<QMutex>();
    return *slot;
}
