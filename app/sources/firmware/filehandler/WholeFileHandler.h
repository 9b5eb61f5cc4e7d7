#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "firmware/filehandler/BaseFileHandler.h"

// The base of the families whose firmware file is read whole, checked by one
// layout rule and kept in memory for the upload (AbleLight, DTS and the 37-byte
// packet families): the file's size cap and rule, the checked read, the current
// file and the counting of an upload's units from the sizes of its files.
//
// Used on the worker's thread, as every handler.
class WholeFileHandler : public BaseFileHandler
{
    Q_OBJECT
public:
    // Empty when the bytes are a file of the family, else why not.
    using Check = QString (*)(const QByteArray &);
    // The units a file of that size adds to the upload.
    using UnitsOfSize = qint64 (*)(qint64 size);

protected:
    // maxSize: the largest file of the family; check: its layout rule.
    WholeFileHandler(qint64 maxSize, Check check);

    // Reads the whole file (one byte more than maxSize, so that the rule names a file
    // that is too large) and checks it; false with the reason in the last error.
    bool readChecked(const QString &path, QByteArray &bytes);
    // Forgets the current file, then reads and checks this one into m_file and logs
    // sizeText with its size; false (m_file empty) when it is refused.
    bool loadFile(const QString &path, const QString &sizeText);
    // Counts the units of every file of the list, each read and checked.
    bool countFiles(const QStringList &files, UnitsOfSize unitsOfSize, const QString &overflowError = QString());

    QByteArray m_file;

private:
    const qint64 m_maxSize;
    const Check m_check;
};
