/*
 * Holds one reachability value in memory; change() stores it before emitting, so a slot that calls
 * reachability() again reads the new value, and emits even when nothing changed.
 */
#pragma once

#include "platform/ReachabilitySource.h"

// A reachability the test sets.
class FakeReachability : public ReachabilitySource
{
    Q_OBJECT
public:
    explicit FakeReachability(QNetworkInformation::Reachability initial) : m_value(initial) {}
    QNetworkInformation::Reachability reachability() const override { return m_value; }
    int transportMedium() const override { return 0; }
    void change(QNetworkInformation::Reachability r)
    {
        m_value = r;
        emit reachabilityChanged(r);
    }

private:
    QNetworkInformation::Reachability m_value;
};
