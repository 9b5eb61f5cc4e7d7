/*
 * Completes a partly filled environment, keeping the functions the caller set and taking the rest
 * from the platform.
 */
#include "communication/ConnectionSettingsEnvironment.h"

#include "platform/NetworkAdapters.h"
#include "communication/NetworkConfigManager.h"

ConnectionSettingsEnvironment ConnectionSettingsEnvironment::platform(ConnectionSettingsEnvironment partial)
{
    if (!partial.listAdapters)
        partial.listAdapters = &NetworkAdapters::list;
    if (!partial.isDhcpEnabled)
        partial.isDhcpEnabled = &NetworkConfigManager::isDhcpEnabled;
    if (!partial.makeManager)
        partial.makeManager = [](QObject *parent) { return new NetworkConfigManager(parent); };
    // refreshMs passes through as given, even 0 or negative.
    return partial;
}
