#pragma once

#include "platform/ReachabilitySource.h"

// Reachability from QNetworkInformation: the default backend, else the "glib" one.
class QtReachabilitySource : public ReachabilitySource
{
    Q_OBJECT
public:
    // Null when no backend can be loaded.
    static QtReachabilitySource *create(QObject *parent = nullptr);

    QNetworkInformation::Reachability reachability() const override;
    int transportMedium() const override;

private:
    explicit QtReachabilitySource(QNetworkInformation *info, QObject *parent);
    QNetworkInformation *m_info; // not owned
};
