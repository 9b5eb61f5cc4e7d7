/*
 * Passes on the values and the change signal of Qt's process-wide network information object.
 * Objects come only from create(), which gives null without a backend, so the other methods can
 * use m_info unchecked.
 */
#include "platform/QtReachabilitySource.h"

QtReachabilitySource *QtReachabilitySource::create(QObject *parent)
{
    // A backend loaded earlier in the process is used as it is.
    bool loaded = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    if (!loaded)
        loaded = QNetworkInformation::loadBackendByName(u"glib");
    QNetworkInformation *info = loaded ? QNetworkInformation::instance() : nullptr;
    return info ? new QtReachabilitySource(info, parent) : nullptr;
}

QtReachabilitySource::QtReachabilitySource(QNetworkInformation *info, QObject *parent)
    : ReachabilitySource(parent), m_info(info)
{
    connect(m_info, &QNetworkInformation::reachabilityChanged, this, &ReachabilitySource::reachabilityChanged);
}

QNetworkInformation::Reachability QtReachabilitySource::reachability() const
{
    return m_info->reachability();
}

int QtReachabilitySource::transportMedium() const
{
    return int(m_info->transportMedium());
}
