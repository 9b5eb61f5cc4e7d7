#pragma once

#include <QNetworkInformation>
#include <QObject>

class ReachabilitySource;

// Whether the computer has a usable network connection. One process-wide
// instance; it always has a source (the platform's network information, else
// its own adapter watcher), so callers never see a null checker.
class NetworkChecker : public QObject
{
    Q_OBJECT
public:
    static NetworkChecker *instance();

    // For tests: a checker over the given source (taken over as a child).
    explicit NetworkChecker(ReachabilitySource *source, QObject *parent = nullptr);

    bool lastState() const { return m_lastState; }
    static bool isReachable(QNetworkInformation::Reachability r);

signals:
    void nwReachabilityChanged(bool flag);

public slots:
    bool reachability();
    void setLastState(bool state);
    void onNetworkReachabilityChanged(QNetworkInformation::Reachability newReachability);

private:
    ReachabilitySource *m_source;
    bool m_lastState = false;
};
