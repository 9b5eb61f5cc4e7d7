#pragma once

#include <functional>

#include <QMap>
#include <QObject>
#include <QReadWriteLock>

#include "LatestVersion.h"

// The process-wide owner of the firmware library. Holds, per RDM device model ID, the
// newest firmware the library has; the RDM reader and poller look it up from their own
// threads while the library changes it, so the map is only touched under its lock.
class FwFilehandler : public QObject
{
    Q_OBJECT
public:
    static FwFilehandler *getInstance();

    // A copy of the record for the model, or the default record (empty version,
    // numbers 0, only `enabled` set) when the library has none.
    LatestVersion getLatestVersion(ushort modelId) const;

    // Stores the record under its own deviceModelID, replacing what was there.
    void setLatestVersion(const LatestVersion &latest);
    void removeLatestVersion(ushort modelId);
    void clearLatestVersions();
    // Runs `change` on the map under the write lock, for changes that must read and
    // write in one step (renumbering positions after the tree changed).
    void updateLatestVersions(const std::function<void(QMap<ushort, LatestVersion> &)> &change);

    explicit FwFilehandler(QObject *parent = nullptr);
    ~FwFilehandler() override;

private:
    mutable QReadWriteLock m_latestVersionsLock;
    QMap<ushort, LatestVersion> m_latestVersions;
};
