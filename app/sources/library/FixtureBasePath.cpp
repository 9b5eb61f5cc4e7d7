#include "library/FixtureBasePath.h"

#include <QMutex>

namespace FixtureBasePathDetail {
QMutex lock;
QString value;
} // namespace FixtureBasePathDetail

QString FixtureBasePath::get()
{
    QMutexLocker locker(&FixtureBasePathDetail::lock);
    return FixtureBasePathDetail::value;
}

void FixtureBasePath::set(const QString &value)
{
    QMutexLocker locker(&FixtureBasePathDetail::lock);
    FixtureBasePathDetail::value = value;
}
