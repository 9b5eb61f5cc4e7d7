#include "platform/NetworkAdapters.h"

#include <QNetworkInterface>

QList<NetworkAdapterInfo> NetworkAdapters::list()
{
    QList<NetworkAdapterInfo> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        NetworkAdapterInfo info;
        info.name = iface.humanReadableName();
        info.index = iface.index();
        info.hardwareAddress = iface.hardwareAddress();
        // Link up is "running" (carrier), not merely administratively up.
        info.isRunning = iface.flags().testFlag(QNetworkInterface::IsRunning);
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            NetworkAdapterInfo::Address a;
            a.ip = entry.ip().toString();
            a.mask = entry.netmask().toString();
            a.prefixLength = entry.prefixLength();
            a.permanent = entry.isPermanent();
            info.addresses.append(a);
        }
        result.append(info);
    }
    return result;
}

bool NetworkAdapters::find(int index, NetworkAdapterInfo *out)
{
    const auto all = list();
    for (const NetworkAdapterInfo &info : all) {
        if (info.index == index) {
            if (out)
                *out = info;
            return true;
        }
    }
    return false;
}

bool NetworkAdapters::findByName(const QString &name, NetworkAdapterInfo *out)
{
    const auto all = list();
    for (const NetworkAdapterInfo &info : all) {
        if (info.name == name) {
            if (out)
                *out = info;
            return true;
        }
    }
    return false;
}
