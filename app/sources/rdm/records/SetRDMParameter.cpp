/*
 * Collects a change's targets; adding the same one again only replaces its connection type.
 */
#include "rdm/records/SetRDMParameter.h"

void SetRDMParameter::addTarget(qint64 uid, int subDevice, Fixture_ConnectionType connectionType)
{
    QList<int> &subDevices = deviceList[uid];
    if (!subDevices.contains(subDevice))
        subDevices.append(subDevice);
    connectionTypes[uid][subDevice] = connectionType;
}
