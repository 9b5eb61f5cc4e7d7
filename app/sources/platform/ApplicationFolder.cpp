/*
 * Resolves the program's folder, with an override taking precedence. The override is a
 * function-local static, built on first use, so static initialisation order cannot matter.
 */
#include "platform/ApplicationFolder.h"

#include <QCoreApplication>

namespace ApplicationFolderDetail {
QString &overrideFolder()
{
    static QString folder;
    return folder;
}
}

QString ApplicationFolder::path()
{
    const QString &folder = ApplicationFolderDetail::overrideFolder();
    if (!folder.isEmpty())
        return folder;
    return QCoreApplication::applicationDirPath();
}

void ApplicationFolder::setOverride(const QString &folder)
{
    ApplicationFolderDetail::overrideFolder() = folder;
}
