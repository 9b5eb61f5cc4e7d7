/*
 * Removes a package file from a library folder, tells afterwards what is still on disk, and words
 * that for the user. The delete returns no result, so a caller learns of a failure by asking
 * leftBehind with the same root, entry path, name count and key, since both work out the file anew
 * through LibraryPaths. Rights are widened only after a plain removal has failed, and folder
 * rights only strictly below the root.
 */
#include "library/PackageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "utility/FileLoader.h"
#include "utility/LibraryPaths.h"
#include "utility/LineText.h"
#include "LogMacros.h"

namespace PackageFilesDetail {
constexpr QFileDevice::Permissions OwnerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;

// Adds the owner's bits to those already set, so group and others keep theirs. The result is not
// checked: the removal that follows shows whether it helped.
void grantOwner(const QString &path)
{
    QFile::setPermissions(path, QFile::permissions(path) | OwnerAll);
}
} // namespace PackageFilesDetail

void PackageFiles::deletePackage(const QString &root, const QString &entryPath, int nameCount, const QString &key,
                                 bool removeFolder)
{
    using PackageFilesDetail::grantOwner;
    if (key.isEmpty()) {
        LOG_WARN("Refused package removal without a file name:", LineText::escaped(entryPath));
        return;
    }
    const QString filePath = LibraryPaths::resolve(root, entryPath, nameCount, key);
    if (filePath.isEmpty())
        return;  // refused and logged; nothing is deleted
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString fileFolder = QFileInfo(filePath).path();

    // A file that is already gone is no reason to stop, so a delete cut short earlier can still
    // take the folder below.
    if (QFileInfo::exists(filePath) && !QFile::remove(filePath)) {
        // On Linux the folder's rights decide whether a file can be removed.
        if (LibraryPaths::isStrictlyInside(canonicalRoot, fileFolder))
            grantOwner(fileFolder);
        // With nameCount 0 the file's folder is the root itself, which the test above leaves with
        // its rights as they are; only the file's own rights change then.
        grantOwner(filePath);
        QFile::remove(filePath);
    }
    // With nameCount 0 the folder is the library root, and going on would remove the whole
    // library.
    if (!removeFolder || nameCount == 0)
        return;

    const QString folder = fileFolder;
    if (!QDir(folder).removeRecursively()) {
        LOG_INFO("Deletion failed, clearing permissions and retrying:", LineText::escaped(folder));
        FileLoader::clearPermissionsRecursively(folder);
        // Taking the folder itself away needs write access to its parent, which clearing the
        // rights inside the folder does not give.
        const QString parent = QFileInfo(folder).path();
        if (LibraryPaths::isStrictlyInside(canonicalRoot, parent))
            grantOwner(parent);
        if (!QDir(folder).removeRecursively()) {
            LOG_ERROR("Unable to delete folder:", LineText::escaped(folder));
            return;
        }
    }

    QString dir = QFileInfo(folder).path();
    // Climbs until a folder has content or the root is reached. For root /lib and entry /A/B/1.0
    // it tries /lib/A/B, then /lib/A, and stops at /lib.
    while (LibraryPaths::isStrictlyInside(canonicalRoot, dir)) {
        const QStringList entries =
            QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!entries.isEmpty())
            break;
        const QString parent = QFileInfo(dir).path();
        // Unlike removeRecursively, rmdir refuses a folder with content, so an entry that appears
        // after the listing above keeps its folder.
        if (!QDir().rmdir(dir)) {
            grantOwner(dir);
            if (LibraryPaths::isStrictlyInside(canonicalRoot, parent))
                grantOwner(parent);
            if (!QDir().rmdir(dir)) {
                LOG_ERROR("Unable to remove empty parent:", LineText::escaped(dir), QFileInfo::exists(dir));
                break;
            }
        }
        dir = parent;
    }
}

namespace {
// Whether, the names being sound, a symbolic link stands at one of the package's path
// names below the root or at its file.
bool linkInTheWay(const QString &root, const QString &entryPath, int nameCount, const QString &key)
{
    QStringList parts = nameCount == 0 ? QStringList() : LibraryPaths::entryNames(entryPath, nameCount);
    if ((nameCount != 0 && parts.isEmpty()) || !LibraryPaths::isPlainName(key))
        return false;
    QString path = QFileInfo(root).canonicalFilePath();
    if (path.isEmpty())
        return false;
    parts.append(key);
    for (const QString &part : std::as_const(parts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        // Asked before exists(), which follows the link and would report a dangling one as absent.
        if (info.isSymLink())
            return true;
        if (!info.exists())
            return false;
    }
    return false;
}
} // namespace

PackageFiles::Left PackageFiles::leftBehind(const QString &root, const QString &entryPath, int nameCount,
                                            const QString &key)
{
    if (key.isEmpty() || !QFileInfo::exists(root))
        return Left::Nothing;
    const QString filePath = LibraryPaths::resolve(root, entryPath, nameCount, key);
    if (filePath.isEmpty())
        // Refused: deletePackage touched nothing there either. Refused for a link in the
        // way, the package is still there, behind it.
        return linkInTheWay(root, entryPath, nameCount, key) ? Left::PackageFile : Left::Nothing;
    const QFileInfo file(filePath);
    if (file.exists() || file.isSymLink())
        return Left::PackageFile;
    // The folder counts even when it is empty, since the delete was asked to take it too. With
    // nameCount 0 it would be the root, which always stays.
    if (nameCount > 0 && QFileInfo(file.path()).isDir())
        return Left::OtherFiles;
    return Left::Nothing;
}

QString PackageFiles::notFullyDeletedText(Left left, const QString &key)
{
    // Without a default case the compiler can warn when a value is added to Left and has no text
    // here.
    switch (left) {
    case Left::Nothing:
        break;
    case Left::PackageFile:
        return QStringLiteral("%1 was not fully deleted: its file could not be removed from the library folder.")
            .arg(LineText::escaped(key));
    case Left::OtherFiles:
        return QStringLiteral("%1 was not fully deleted: some of its files could not be removed from the library folder.")
            .arg(LineText::escaped(key));
    }
    return QString();
}
