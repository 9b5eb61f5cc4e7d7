#pragma once

#include <QString>

class QSaveFile;

// Puts a QSaveFile's contents in place only when every byte reached the disk.
// Qt 6.4's QSaveFile::commit() does not look at the flush of its buffered tail
// (a small write is all tail): a write that failed there would be renamed into
// place cut short and reported as success. This flushes first and checks it; on a
// failure the temporary file is dropped and an earlier file keeps its contents.
class SaveFileCommit
{
public:
    // Returns false (with the reason in *error) when the file could not be
    // written in full; the file is closed either way.
    static bool commit(QSaveFile &file, QString *error = nullptr);
};
