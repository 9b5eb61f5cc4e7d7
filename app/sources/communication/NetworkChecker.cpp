#include "communication/NetworkChecker.h"

#include "LogMacros.h"
#include "platform/InterfaceReachabilitySource.h"
#include "platform/QtReachabilitySource.h"
#include "utility/StoreIfChanged.h"

namespace NetworkCheckerDetail {
ReachabilitySource *platformSource()
{
    if (ReachabilitySource *s = QtReachabilitySource::create())
        return s;
    return new InterfaceReachabilitySource();
}
}

NetworkChecker *NetworkChecker::instance()
{
    static NetworkChecker checker(NetworkCheckerDetail::platformSource());
    return &checker;
}

NetworkChecker::NetworkChecker(ReachabilitySource *source, QObject *parent)
    : QObject(parent), m_source(source)
{
    m_source->setParent(this);
    setLastState(isReachable(m_source->reachability()));
    connect(m_source, &ReachabilitySource::reachabilityChanged, this, &NetworkChecker::onNetworkReachabilityChanged);
    LOG_INFO("Current reachability:", m_lastState, "Current transport medium:", m_source->transportMedium());
}

bool NetworkChecker::isReachable(QNetworkInformation::Reachability r)
{
    return r != QNetworkInformation::Reachability::Unknown && r != QNetworkInformation::Reachability::Disconnected;
}

bool NetworkChecker::reachability()
{
    return isReachable(m_source->reachability());
}

void NetworkChecker::setLastState(bool state)
{
    storeIfChanged(this, m_lastState, state, &NetworkChecker::nwReachabilityChanged);
}

void NetworkChecker::onNetworkReachabilityChanged(QNetworkInformation::Reachability newReachability)
{
    LOG_INFO(Q_FUNC_INFO, int(newReachability));
    setLastState(isReachable(newReachability));
}
