#include "library/UnpackedPackages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

namespace UnpackedPackagesDetail {
// One entry a package path of the libraries: as many as there are packages.
struct Unpacked
{
    UnpackedPackages::Stamp stamp;
    QByteArray digest;
};
QMutex lock;
QHash<QString, Unpacked> unpacked;

// Streamed: a package of any size is never held in memory whole.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result();
}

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
    const QByteArray digest = digestOf(package);
    // Changed while it was unpacked: what the unpacking wrote may be of either file.
    if (digest.isEmpty() || !(stampOf(package) == before))
        return;
    const QString key = keyOf(package);
    QMutexLocker locker(&lock);
    unpacked.insert(key, Unpacked{before, digest});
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
    QByteArray digest;
    {
        QMutexLocker locker(&lock);
        const auto it = unpacked.constFind(key);
        if (it == unpacked.cend() || it->stamp.size != now.size)
            return false;
        if (it->stamp == now)
            return true;
        digest = it->digest;
    }
    // Written again with the same bytes (an export onto itself, a download of the same
    // package): still the file the descriptor came from.
    if (digestOf(package) != digest || !(stampOf(package) == now))
        return false;
    QMutexLocker locker(&lock);
    const auto it = unpacked.find(key);
    if (it != unpacked.end() && it->digest == digest)
        it->stamp = now;
    return true;
}

QString UnpackedPackages::descriptorOf(const QString &package)
{
    const qsizetype dot = package.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = package.lastIndexOf(QLatin1Char('/'));
    return (dot > slash ? package.left(dot) : package) + QStringLiteral(".xml");
}
