#pragma once

#include <QString>
#include <QStringList>

// The file operations of the lists of user files the configuration pages keep (settings
// templates, stand-alone shows): files of the list's folder copied out, files copied in
// and one file deleted. Copies replace a target only through a temporary file renamed
// over it (SafeFileCopy); a target that exists is left alone unless `overwrite`.
//
// Results as the pages show them: 0 a failure, 1 all done, 2 some targets existed and
// were left alone.
class FolderFileCopy
{
public:
    // What an export logs besides its outcomes: the template list also logs, for each
    // file, whether its target exists and whether the user allowed overwriting, before
    // the file is copied or left alone.
    enum class ExportTrace { Outcomes, TargetChecks };

    // Copies `fileNames` of `folder` into `targetFolder` (made when missing); 0 as
    // well when no file is named or the target is not an absolute path. The names
    // left alone because their target existed are added to `skipped`, and each file
    // not exported to `failures` as "<file name>: <why>".
    static int exportFiles(const QString &folder, const QStringList &fileNames, const QString &targetFolder,
                           bool overwrite, ExportTrace trace = ExportTrace::Outcomes, QStringList *skipped = nullptr,
                           QStringList *failures = nullptr);
    // Copies the files (paths or file URLs) into `folder`; the entries left alone are
    // added to `skipped` as they were given, and each file not imported to `failures`
    // as "<file name>: <why>". A relative path is not imported: it would be read from
    // wherever the program happens to run. No files: 2.
    static int importFiles(const QString &folder, const QStringList &files, bool overwrite, QStringList *skipped,
                           QStringList *failures = nullptr);
    // Deletes `fileName` of `folder`: true once it is gone, also when someone else
    // removed it first; false when it stays (or the folder is not there to tell).
    static bool remove(const QString &folder, const QString &fileName);
};
