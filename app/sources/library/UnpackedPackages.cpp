#include "library/UnpackedPackages.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace UnpackedPackagesDetail {
// One entry a package path of the libraries: as many as there are packages.
QMutex lock;
QHash<QString, UnpackedPackages::Stamp> unpacked;

QString keyOf(const QString &package)
{
    return QDir::cleanPath(QFileInfo(package).absoluteFilePath());
}
} // namespace UnpackedPackagesDetail

UnpackedPackages::Stamp UnpackedPackages::stampOf(const QString &package)
{
    const QFileInfo info(package);
    if (!info.isFile())
        return Stamp();
    return Stamp{info.size(), info.lastModified().toMSecsSinceEpoch(), info.metadataChangeTime().toMSecsSinceEpoch()};
}

void UnpackedPackages::record(const QString &package, const Stamp &before)
{
    using namespace UnpackedPackagesDetail;
    if (before.size < 0)
        return;
    const QString key = keyOf(package);
    QMutexLocker locker(&lock);
    unpacked.insert(key, before);
}

void UnpackedPackages::forget(const QString &package)
{
    using namespace UnpackedPackagesDetail;
    const QString key = keyOf(package);
    QMutexLocker locker(&lock);
    unpacked.remove(key);
}

bool UnpackedPackages::current(const QString &package)
{
    using namespace UnpackedPackagesDetail;
    const Stamp now = stampOf(package);
    if (now.size < 0)
        return false;
    const QString key = keyOf(package);
    QMutexLocker locker(&lock);
    const auto it = unpacked.constFind(key);
    return it != unpacked.cend() && *it == now;
}

QString UnpackedPackages::descriptorOf(const QString &package)
{
    const qsizetype dot = package.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = package.lastIndexOf(QLatin1Char('/'));
    return (dot > slash ? package.left(dot) : package) + QStringLiteral(".xml");
}
