#pragma once

#include "platform/ReachabilitySource.h"

#include <QTimer>

// Used when no network-information backend loads: "Local" while some
// non-loopback adapter has its link up and an address, else "Disconnected".
// It cannot tell Site or Online apart.
class InterfaceReachabilitySource : public ReachabilitySource
{
    Q_OBJECT
public:
    explicit InterfaceReachabilitySource(QObject *parent = nullptr, int pollMs = 2000);

    QNetworkInformation::Reachability reachability() const override;
    int transportMedium() const override;

private:
    static QNetworkInformation::Reachability probe();
    void poll();

    QTimer m_timer;
    QNetworkInformation::Reachability m_last;
};
