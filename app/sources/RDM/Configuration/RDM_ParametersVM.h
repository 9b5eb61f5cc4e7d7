#pragma once

#include <QObject>

// The RDM page's view model. For now only the two counts of discovered fixtures
// per link that the connection settings popup shows.
class RDM_ParametersVM : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int artNetDeviceDiscoveredCount READ artNetDeviceDiscoveredCount
                   WRITE setArtNetDeviceDiscoveredCount NOTIFY artNetDeviceDiscoveredChanged)
    Q_PROPERTY(int orbanisCableDeviceDiscoveredCount READ orbanisCableDeviceDiscoveredCount
                   WRITE setOrbanisCableDeviceDiscoveredCount NOTIFY orbanisCableDeviceDiscoveredChanged)
public:
    explicit RDM_ParametersVM(QObject *parent = nullptr);

    int artNetDeviceDiscoveredCount() const { return m_artNetDeviceDiscoveredCount; }
    void setArtNetDeviceDiscoveredCount(int count);
    int orbanisCableDeviceDiscoveredCount() const { return m_orbanisCableDeviceDiscoveredCount; }
    void setOrbanisCableDeviceDiscoveredCount(int count);

signals:
    void artNetDeviceDiscoveredChanged();
    void orbanisCableDeviceDiscoveredChanged();

private:
    int m_artNetDeviceDiscoveredCount = 0;
    int m_orbanisCableDeviceDiscoveredCount = 0;
};
