#pragma once

#include <QString>

// One cable firmware image found in the "DFU" folder.
struct DfuFileRecord
{
    // Position in the folder listing at scan time.
    int index = 0;
    // The version digits of the file name ("Cable_105.hex" gives "105"), empty when
    // the name carries none.
    QString version;
    // The file name with extension, without folder.
    QString fileName;
    // The application folder + "/DFU" + "//" + fileName.
    QString path;

    // Reads the version part of a file name: the text between the first "_" and the
    // next "_" of the name's part before its first ".".
    static QString versionFromFileName(const QString &fileName);
    // The version as the list shows it: the number divided by 100 with two places.
    static QString displayVersion(const QString &version);
};
