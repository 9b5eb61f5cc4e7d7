#pragma once

#include "platform/NetworkAdapterInfo.h"

#include <QList>
#include <QString>

#include <functional>

class NetworkConfigManager;
class QObject;

// What the connection settings take from the outside world; the defaults are the
// real platform, tests give fake adapter lists and their own managers.
struct ConnectionSettingsEnvironment
{
    std::function<QList<NetworkAdapterInfo>()> listAdapters;
    std::function<bool(const QString &adapterName)> isDhcpEnabled;
    // A configuration service for one change, created as a child of parent.
    std::function<NetworkConfigManager *(QObject *parent)> makeManager;
    int refreshMs = 1000;

    // Fills the empty members with the real platform's.
    static ConnectionSettingsEnvironment platform(ConnectionSettingsEnvironment partial);
    static ConnectionSettingsEnvironment platform() { return platform(ConnectionSettingsEnvironment()); }
};
