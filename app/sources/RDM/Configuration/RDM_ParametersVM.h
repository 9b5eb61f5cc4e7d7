#pragma once

#include <QObject>
#include <QString>

#include "RDM/discovery/ETH_Packet.h"
#include "RDM/records/Fixture_ConnectionType.h"
#include "RDM/records/ModifiedFixture.h"
#include "RDM/records/RDM_ConfigParameters.h"
#include "RDM/records/SetRDMParameter.h"
#include "RDM/records/Sensors.h"
#include "RDM_ParameterTableModel.h"
#include "utility/LatestVersion.h"

// The RDM page's view model: it owns the page's parameter table and relays between
// the RDM workers (through the configuration hub) and the table. Worker results
// reach the table one event-loop turn after they reach the view model; everything
// the table sends (edits, identify, universe changes) leaves through this object.
// It also keeps the counts of fixtures found per link, counted from the table's rows.
class RDM_ParametersVM : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RDM_ParameterTableModel *parametersTableModel READ parametersTableModel
                   NOTIFY parametersTableModelChanged)
    Q_PROPERTY(int discoveredFixtureCount READ discoveredFixtureCount NOTIFY discoveredFixtureCountChanged)
    Q_PROPERTY(int artNetDeviceDiscoveredCount READ artNetDeviceDiscoveredCount
                   WRITE setArtNetDeviceDiscoveredCount NOTIFY artNetDeviceDiscoveredChanged)
    Q_PROPERTY(int orbanisCableDeviceDiscoveredCount READ orbanisCableDeviceDiscoveredCount
                   WRITE setOrbanisCableDeviceDiscoveredCount NOTIFY orbanisCableDeviceDiscoveredChanged)
public:
    explicit RDM_ParametersVM(QObject *parent = nullptr);

    RDM_ParameterTableModel *parametersTableModel() const { return m_tableModel; }
    int discoveredFixtureCount() const;
    int artNetDeviceDiscoveredCount() const { return m_artNetDeviceDiscoveredCount; }
    void setArtNetDeviceDiscoveredCount(int count);
    int orbanisCableDeviceDiscoveredCount() const { return m_orbanisCableDeviceDiscoveredCount; }
    void setOrbanisCableDeviceDiscoveredCount(int count);

public slots:
    void onNewFixtureParametersReceived(RDM_ConfigParameters parameters);
    void onExistingFixtureRemoved(qlonglong devUID, ushort subDev);
    void onExistingFixtureRemoved(qlonglong devUID);
    void onReceivedModifiedParameters(ModifiedFixture modifiedFixture);
    void onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw, ushort subDev);
    void onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw);
    void onReceivedModifiedList(QString UID, QString slotsDescriptionList);
    void onSetRDMParameter(SetRDMParameter setParameter);
    void onUpdatedFixtureSensorDataReceived(Sensors data);
    void onLatestVersionUpdated(qlonglong devUID, ushort subDev, LatestVersion ver);
    void onAbortOperations(bool isUSB);
    void onFixtureSensorDataFetchTriggered(qlonglong devUID);
    void onFixtureSensorDataFetchStop();

signals:
    void artNetDeviceDiscoveredChanged();
    void orbanisCableDeviceDiscoveredChanged();
    void discoveredFixtureCountChanged();
    void parametersTableModelChanged();
    void sendUniversePacket(Fixture_ConnectionType connectionType, qlonglong devUID, ushort val);
    void emitUpdateEthPacket(qlonglong devUID, ETH_Packet eth);
    void emitNewFixtureParameters(RDM_ConfigParameters parameters);
    void emitRemoveAllFixture();
    void setRDMParameter(SetRDMParameter setParameter);
    void sendModifiedFixtureList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw,
                                 ushort subDev);
    void sendModifiedFixtureParameters(ModifiedFixture modifiedFixture);
    void triggerFixtureSensorDataFetch(qlonglong devUID);
    void stopFixtureSensorDataFecth();
    void sendUpdatedFixtureSensorData(Sensors data);

private:
    // The per-link counts from the table's rows: each row (fixture or sub-device)
    // counts once, on the link it was found on.
    void recountLinks();

    RDM_ParameterTableModel *m_tableModel = nullptr;
    int m_artNetDeviceDiscoveredCount = 0;
    int m_orbanisCableDeviceDiscoveredCount = 0;
};
