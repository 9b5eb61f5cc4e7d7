#include "utility/DocumentsFolder.h"

#include <QDir>
#include <QStandardPaths>

#include "LogMacros.h"

namespace DocumentsFolderDetail {
QString made(const QString &folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        LOG_WARN("Documents folder cannot be made: ", folder);
        return {};
    }
    return folder;
}
} // namespace DocumentsFolderDetail

QString DocumentsFolder::userDocuments()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString DocumentsFolder::path()
{
    const QString documents = userDocuments();
    if (documents.isEmpty())
        return DocumentsFolderDetail::made({});
    return DocumentsFolderDetail::made(documents + QStringLiteral("/Orbanis"));
}

QString DocumentsFolder::showsFolder()
{
    const QString root = path();
    return root.isEmpty() ? QString() : DocumentsFolderDetail::made(root + QStringLiteral("/Stand Alone Shows"));
}

QString DocumentsFolder::showsFolderPath()
{
    const QString documents = userDocuments();
    return documents.isEmpty() ? QString() : documents + QStringLiteral("/Orbanis/Stand Alone Shows");
}
