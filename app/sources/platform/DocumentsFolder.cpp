/*
 * Asks Qt for the writable documents location, without creating the folder.
 */
#include "DocumentsFolder.h"

#include <QStandardPaths>

QString DocumentsFolder::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
