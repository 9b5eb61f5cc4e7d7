#pragma once

#include <QNetworkInformation>
#include <QObject>

// Where the network checker gets reachability from: the platform's network
// information, our own watcher of the adapters, or a test's fake.
class ReachabilitySource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QNetworkInformation::Reachability reachability() const = 0;
    virtual int transportMedium() const = 0;

signals:
    void reachabilityChanged(QNetworkInformation::Reachability newReachability);
};
