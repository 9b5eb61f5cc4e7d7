#pragma once

#include <QByteArray>

#include <functional>

// Whether this process may change the network configuration: effective uid 0,
// or CAP_NET_ADMIN in the effective capability set. Tests replace the probe.
class AdminRights
{
public:
    using Provider = std::function<bool()>;

    // Asks the provider (or the system) anew on every call.
    static bool check();
    // An empty provider restores the system probe.
    static void setProvider(Provider provider);
    // The system probe itself.
    static bool systemHasNetAdmin();
    // Reads the effective capability mask from a /proc status text ("CapEff:\t...").
    static bool capEffHasNetAdmin(const QByteArray &statusText);
};
