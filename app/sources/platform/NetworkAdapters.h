#pragma once

#include "platform/NetworkAdapterInfo.h"

#include <functional>

// The computer's network adapters from QNetworkInterface, in the platform's order.
class NetworkAdapters
{
public:
    using Lister = std::function<QList<NetworkAdapterInfo>()>;

    static QList<NetworkAdapterInfo> list();
    // The adapter with that interface index, when the platform lists one.
    static bool find(int index, NetworkAdapterInfo *out);
    static bool findByName(const QString &name, NetworkAdapterInfo *out);
};
