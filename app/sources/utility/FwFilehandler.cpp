/*
 * Keeps one map of firmware records by model ID behind a read-write lock: lookups share it,
 * changes hold it alone, and each locker lets go when its method returns.
 */
#include "FwFilehandler.h"

#include "LogMacros.h"

FwFilehandler *FwFilehandler::getInstance()
{
    static FwFilehandler instance;
    return &instance;
}

FwFilehandler::FwFilehandler(QObject *parent) : QObject(parent) {}

FwFilehandler::~FwFilehandler() = default;

LatestVersion FwFilehandler::getLatestVersion(ushort modelId) const
{
    // The record is copied out while the lock is held, so the caller keeps no reference into the
    // map.
    QReadLocker locker(&m_latestVersionsLock);
    return m_latestVersions.value(modelId, LatestVersion());
}

void FwFilehandler::setLatestVersion(const LatestVersion &latest)
{
    LOG_DEBUG(Q_FUNC_INFO, latest.deviceModelID, latest.version);
    QWriteLocker locker(&m_latestVersionsLock);
    m_latestVersions.insert(latest.deviceModelID, latest);
}

void FwFilehandler::removeLatestVersion(ushort modelId)
{
    QWriteLocker locker(&m_latestVersionsLock);
    m_latestVersions.remove(modelId);
}

void FwFilehandler::clearLatestVersions()
{
    QWriteLocker locker(&m_latestVersionsLock);
    m_latestVersions.clear();
}

void FwFilehandler::updateLatestVersions(const std::function<void(QMap<ushort, LatestVersion> &)> &change)
{
    // The lock is not recursive: a change that calls another method of this object would wait for
    // itself forever.
    QWriteLocker locker(&m_latestVersionsLock);
    change(m_latestVersions);
}
