/*
 * Gives tests their data folder, writes files for them and makes deletes or writes fail on
 * purpose. setFolderWritable() builds on setImmutable() when the tests run as root.
 */
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtGlobal>

#include <unistd.h>

QString TestEnvironment::programData()
{
    return qEnvironmentVariable("ProgramData");
}

QString TestEnvironment::writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

bool TestEnvironment::setImmutable(const QString &path, bool immutable)
{
    QProcess process;
    process.start(QStringLiteral("chattr"), {immutable ? QStringLiteral("+i") : QStringLiteral("-i"), path});
    // waitForFinished() also gives false if chattr could not be started or takes over ten seconds.
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool TestEnvironment::setFolderWritable(const QString &path, bool writable)
{
    const bool root = ::geteuid() == 0;
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (writable)
        return root ? setImmutable(path, false) : QFile::setPermissions(path, open);
    const bool marked = root ? setImmutable(path, true)
                             : QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The kernel is asked whether writing is really barred, since a successful change of rights
    // does not prove it.
    if (marked && ::access(qPrintable(path), W_OK) != 0)
        return true;
    // Takes back a change that had no full effect. The call goes one level deep, as the writable
    // branch returns at once.
    setFolderWritable(path, true);
    return false;
}
