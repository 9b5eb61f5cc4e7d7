/*
 * Copies Qt's interface list into plain values. list() takes a new snapshot on each call, and both
 * lookups search such a snapshot through findFirst, so their answer holds for the moment of the
 * call.
 */
#include "platform/NetworkAdapters.h"

#include <QNetworkInterface>

QList<NetworkAdapterInfo> NetworkAdapters::list()
{
    QList<NetworkAdapterInfo> result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        NetworkAdapterInfo info;
        // findByName compares against this human-readable name, so callers have to pass the same
        // form.
        info.name = iface.humanReadableName();
        info.index = iface.index();
        info.hardwareAddress = iface.hardwareAddress();
        // Link up is "running" (carrier), not merely administratively up.
        info.isRunning = iface.flags().testFlag(QNetworkInterface::IsRunning);
        // An adapter without addresses is still listed, with an empty address list.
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

namespace {
// The first adapter that matches, copied into out when given.
template <class Matches>
bool findFirst(Matches matches, NetworkAdapterInfo *out)
{
    const auto all = NetworkAdapters::list();
    for (const NetworkAdapterInfo &info : all) {
        if (matches(info)) {
            // A null out asks only whether a match exists. Without a match out keeps its old
            // content.
            if (out)
                *out = info;
            return true;
        }
    }
    return false;
}
} // namespace

bool NetworkAdapters::find(int index, NetworkAdapterInfo *out)
{
    return findFirst([index](const NetworkAdapterInfo &info) { return info.index == index; }, out);
}

bool NetworkAdapters::findByName(const QString &name, NetworkAdapterInfo *out)
{
    // Capturing the name by reference is enough because findFirst runs the lambda before this call
    // returns.
    return findFirst([&name](const NetworkAdapterInfo &info) { return info.name == name; }, out);
}
