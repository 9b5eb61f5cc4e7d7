/*
 * Polls the network adapters on a timer and signals only when the answer differs from the last
 * one. reachability() probes afresh without touching m_last, so a query between two ticks does not
 * swallow the next change signal.
 */
#include "platform/InterfaceReachabilitySource.h"

#include <QNetworkInterface>

// m_last is filled before the timer starts, so the first tick signals only a real change.
InterfaceReachabilitySource::InterfaceReachabilitySource(QObject *parent, int pollMs)
    : ReachabilitySource(parent), m_last(probe())
{
    connect(&m_timer, &QTimer::timeout, this, &InterfaceReachabilitySource::poll);
    m_timer.start(pollMs);
}

QNetworkInformation::Reachability InterfaceReachabilitySource::reachability() const
{
    return probe();
}

int InterfaceReachabilitySource::transportMedium() const
{
    return int(QNetworkInformation::TransportMedium::Unknown);
}

QNetworkInformation::Reachability InterfaceReachabilitySource::probe()
{
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const auto f = iface.flags();
        if (f.testFlag(QNetworkInterface::IsLoopBack) || !f.testFlag(QNetworkInterface::IsRunning))
            continue;
        const auto entries = iface.addressEntries();
        for (const QNetworkAddressEntry &e : entries) {
            // Link-local addresses such as 169.254.x.x or fe80:: do not count, because an adapter
            // can assign one to itself without reaching any network.
            if (!e.ip().isLoopback() && !e.ip().isLinkLocal())
                return QNetworkInformation::Reachability::Local;
        }
    }
    return QNetworkInformation::Reachability::Disconnected;
}

void InterfaceReachabilitySource::poll()
{
    const auto now = probe();
    if (now != m_last) {
        m_last = now;
        emit reachabilityChanged(now);
    }
}
