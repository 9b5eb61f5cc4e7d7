/*
 * Copies named files out of a folder, copies given files into one and deletes a single file,
 * telling the outcome through the log, the result and the lists the caller passes in. Both copy
 * loops go on after a file fails or is left alone; flags gathered on the way decide the result at
 * the end. Nothing is kept between calls, so the disk is looked at afresh for each file.
 */
#include "utility/FolderFileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "LogMacros.h"
#include "utility/FileUrl.h"
#include "utility/SafeFileCopy.h"

// The tests run left to right, so mkpath makes a folder only once the source folder is named and
// the target is known to be absolute.
int FolderFileCopy::exportFiles(const QString &folder, const QStringList &fileNames, const QString &targetFolder,
                                bool overwrite, ExportTrace trace, QStringList *skipped, QStringList *failures)
{
    // A relative target would land wherever the program happens to run.
    if (folder.isEmpty() || targetFolder.isEmpty() || QDir::isRelativePath(targetFolder)
        || !QDir().mkpath(targetFolder)) {
        LOG_WARN("failed Exported 2", targetFolder);
        // No copy has been tried yet, so each requested name is reported with the same reason.
        if (failures) {
            for (const QString &fileName : fileNames)
                failures->append(fileName + QStringLiteral(": the folder to export into cannot be made"));
        }
        return 0;
    }
    bool failed = false;
    bool existed = false;
    for (const QString &fileName : fileNames) {
        const QString source = folder + QLatin1Char('/') + fileName;
        const QString target = targetFolder + QLatin1Char('/') + fileName;
        // Read before the copy, which would itself make the target exist.
        const bool exists = QFileInfo::exists(target);
        if (trace == ExportTrace::TargetChecks) {
            LOG_INFO("exists ", exists);
            LOG_INFO("is_prevYes ", overwrite);
        }
        if (exists && !overwrite) {
            existed = true;
            if (skipped)
                skipped->append(fileName);
            continue;
        }
        QString error;
        if (!SafeFileCopy::copy(source, target, &error)) {
            LOG_WARN("failed Exported 1 ", source, target, error);
            failed = true;
            if (failures)
                failures->append(fileName + QStringLiteral(": the copy failed (%1)").arg(error));
            continue;
        }
        LOG_INFO("Succesufully Exported ", source, target);
    }
    // A failure outranks a skip: with one file copied, one left alone and one failed the result is
    // 0, though skipped still names the second.
    if (fileNames.isEmpty() || failed) {
        LOG_WARN("failed Exported 2");
        return 0;
    }
    return existed ? 2 : 1;
}

int FolderFileCopy::importFiles(const QString &folder, const QStringList &files, bool overwrite, QStringList *skipped,
                                QStringList *failures)
{
    // Tested before the folder, so an empty list gives 2 even when there is no folder to import
    // into.
    if (files.isEmpty())
        return 2;
    bool failed = false;
    bool existed = false;
    const auto refuse = [&](const QString &path, const QString &why) {
        failed = true;
        if (failures)
            failures->append(QFileInfo(path).fileName() + QStringLiteral(": ") + why);
    };
    for (const QString &file : files) {
        const QString path = FileUrl::toLocalPath(file);
        const QFileInfo source(path);
        if (path.isEmpty() || QDir::isRelativePath(path)) {
            LOG_WARN("Failed to Imported : file", file);
            // An empty entry has no name to put before the colon, so it is shown as a pair of
            // quotes.
            refuse(file.isEmpty() ? QStringLiteral("\"\"") : file, QStringLiteral("not a full file path"));
            continue;
        }
        if (!source.isFile()) {
            LOG_WARN("Failed to Imported : file", path);
            refuse(path, QStringLiteral("the file does not exist"));
            continue;
        }
        // Tested inside the loop so that each file gets its own line in failures, and a bad source
        // is still reported for its own reason.
        if (folder.isEmpty()) {
            refuse(path, QStringLiteral("the folder to import into cannot be made"));
            continue;
        }
        // Only the last part of the path is kept: /a/x.bin and /b/x.bin both aim at x.bin, so
        // without overwrite the second finds the first one's copy and is left alone.
        const QString target = folder + QLatin1Char('/') + source.fileName();
        if (QFileInfo::exists(target) && !overwrite) {
            skipped->append(file);
            existed = true;
            continue;
        }
        QString error;
        if (!SafeFileCopy::copy(source.absoluteFilePath(), target, &error)) {
            LOG_WARN("Failed to Imported : file", target, error);
            refuse(path, QStringLiteral("the copy failed (%1)").arg(error));
            continue;
        }
        LOG_INFO("Succesufully Imported : file", target);
    }
    if (failed)
        return 0;
    return existed ? 2 : 1;
}

bool FolderFileCopy::remove(const QString &folder, const QString &fileName)
{
    // A folder that is not there must fail here; further down its files would look already deleted
    // and give true.
    if (folder.isEmpty() || fileName.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const QString path = folder + QLatin1Char('/') + fileName;
    const QFileInfo file(path);
    // Removed by someone else since the list was read: gone, as the user asked. (A
    // dangling link is still an entry of the folder, and is removed like a file.)
    if (!file.exists() && !file.isSymLink()) {
        LOG_INFO(" already gone ", path);
        return true;
    }
    if (!QFile::remove(path)) {
        LOG_WARN(" not deleted ", path);
        return false;
    }
    LOG_INFO(" deleted ", path);
    return true;
}
