/*
 * Builds connection settings from an environment whose adapter and DHCP queries are replaced by
 * fixed answers.
 */
#include "QuietConnectionSettings.h"

#include "communication/ConnectionSettings.h"
#include "communication/ConnectionSettingsEnvironment.h"

std::unique_ptr<ConnectionSettings> QuietConnectionSettings::make()
{
    ConnectionSettingsEnvironment env;
    env.listAdapters = [] { return QList<NetworkAdapterInfo>(); };
    env.isDhcpEnabled = [](const QString &) { return false; };
    // One hour in milliseconds, longer than a test should run.
    env.refreshMs = 3600000;
    return std::make_unique<ConnectionSettings>(env);
}
