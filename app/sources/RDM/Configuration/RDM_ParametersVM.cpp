/*
 * Passes fixture data from the RDM workers on to the parameter table, and the table's requests
 * back out, by turning slot calls into signals that the constructor has wired up. New fixtures,
 * modified values and lists, and sensor data take this queued path, while removals and version
 * updates are direct calls into the table. When the table reports a change in its rows,
 * recountLinks() walks them and refreshes the counts per link, so those counts follow the table
 * and not the incoming signals.
 */
#include "RDM_ParametersVM.h"

#include "LogMacros.h"
#include "RDM_ParameterTableModel.h"

RDM_ParametersVM::RDM_ParametersVM(QObject *parent)
    : QObject(parent), m_tableModel(new RDM_ParameterTableModel(QStringLiteral("Patch"), this))
{
    using T = RDM_ParameterTableModel;
    // Queued even on one thread: the table applies an update one turn after the view
    // model has seen it.
    const auto queued = Qt::QueuedConnection;
    connect(this, &RDM_ParametersVM::emitUpdateEthPacket, m_tableModel, &T::onUpdateEthPacket, queued);
    connect(this, &RDM_ParametersVM::emitNewFixtureParameters, m_tableModel, &T::onNewFixtureParametersReceived,
            queued);
    connect(this, &RDM_ParametersVM::emitRemoveAllFixture, m_tableModel, &T::onRemoveAllFixture, queued);
    connect(m_tableModel, &T::setRDMParameter, this, &RDM_ParametersVM::onSetRDMParameter, queued);
    connect(this, &RDM_ParametersVM::sendModifiedFixtureParameters, m_tableModel, &T::onModifiedParametersReceived,
            queued);
    // The table's slot is overloaded, so its parameter types have to pick the form. The shorter
    // onReceivedModifiedList() forms also end in this four-parameter signal.
    connect(this, &RDM_ParametersVM::sendModifiedFixtureList, m_tableModel,
            qOverload<const QString &, const QString &, const QString &, ushort>(&T::onModifiedListsReceived), queued);
    connect(m_tableModel, &T::stopFixtureSensorDataFecth, this, &RDM_ParametersVM::onFixtureSensorDataFetchStop,
            queued);
    connect(this, &RDM_ParametersVM::sendUpdatedFixtureSensorData, m_tableModel, &T::onUpdatedFixtureDataReceived,
            queued);
    connect(m_tableModel, &T::sendUniversePacket, this, &RDM_ParametersVM::sendUniversePacket, queued);
    // The table tells when its rows change; the counts follow.
    connect(m_tableModel, &T::dicoveredFixtureCountChanged, this, &RDM_ParametersVM::recountLinks);
}

int RDM_ParametersVM::discoveredFixtureCount() const
{
    // Read from the table on demand and not stored, so the total cannot drift from the rows.
    return m_tableModel->rowCount();
}

void RDM_ParametersVM::setArtNetDeviceDiscoveredCount(int count)
{
    if (m_artNetDeviceDiscoveredCount == count)
        return;
    m_artNetDeviceDiscoveredCount = count;
    emit artNetDeviceDiscoveredChanged();
}

void RDM_ParametersVM::setOrbanisCableDeviceDiscoveredCount(int count)
{
    if (m_orbanisCableDeviceDiscoveredCount == count)
        return;
    m_orbanisCableDeviceDiscoveredCount = count;
    emit orbanisCableDeviceDiscoveredChanged();
}

// Rows of type USB_CABLE, USB_CABLE, ETHERNET and ETHERNET_ARTNET give cable 2 and artNet 2. A row
// of another type adds to neither, so the two counts can sum to less than
// discoveredFixtureCount().
void RDM_ParametersVM::recountLinks()
{
    int cable = 0;
    int artNet = 0;
    for (int row = 0; row < m_tableModel->rowCount(); ++row) {
        const Fixture_ConnectionType type = m_tableModel->record(row).connectionType;
        if (type == USB_CABLE)
            ++cable;
        else if (type == ETHERNET || type == ETHERNET_ARTNET)
            ++artNet;
    }
    // Both link counts are stored before the total is announced, so a handler of
    // discoveredFixtureCountChanged reads counts that match the rows. The setters stay silent when
    // a count is unchanged; the total is announced on each call.
    setOrbanisCableDeviceDiscoveredCount(cable);
    setArtNetDeviceDiscoveredCount(artNet);
    emit discoveredFixtureCountChanged();
}

void RDM_ParametersVM::onNewFixtureParametersReceived(RDM_ConfigParameters parameters)
{
    emit emitNewFixtureParameters(parameters);
}

void RDM_ParametersVM::onExistingFixtureRemoved(qlonglong devUID, ushort subDev)
{
    // A direct call, unlike the queued updates: it runs in the caller's thread, which therefore
    // has to be the table's thread.
    m_tableModel->onExistingFixtureRemoved(devUID, subDev);
}

void RDM_ParametersVM::onExistingFixtureRemoved(qlonglong devUID)
{
    // Sub-device 0 is the root device in RDM, so this form addresses the fixture itself and not
    // one of its sub-devices.
    onExistingFixtureRemoved(devUID, 0);
}

void RDM_ParametersVM::onReceivedModifiedParameters(ModifiedFixture modifiedFixture)
{
    emit sendModifiedFixtureParameters(modifiedFixture);
}

void RDM_ParametersVM::onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw,
                                              ushort subDev)
{
    emit sendModifiedFixtureList(UID, slotsDescriptionList, slotsDescriptionRaw, subDev);
}

void RDM_ParametersVM::onReceivedModifiedList(QString UID, QString slotsDescriptionList, QString slotsDescriptionRaw)
{
    onReceivedModifiedList(UID, slotsDescriptionList, slotsDescriptionRaw, 0);
}

void RDM_ParametersVM::onReceivedModifiedList(QString UID, QString slotsDescriptionList)
{
    // With no raw form at hand the table receives a null string, and 0 for the root device.
    onReceivedModifiedList(UID, slotsDescriptionList, QString(), 0);
}

void RDM_ParametersVM::onSetRDMParameter(SetRDMParameter setParameter)
{
    emit setRDMParameter(setParameter);
}

void RDM_ParametersVM::onUpdatedFixtureSensorDataReceived(Sensors data)
{
    emit sendUpdatedFixtureSensorData(data);
}

void RDM_ParametersVM::onLatestVersionUpdated(qlonglong devUID, ushort subDev, LatestVersion ver)
{
    m_tableModel->onLatestVersionUpdated(devUID, subDev, ver);
}

// An aborted link ends the page's selection: its fixtures stop identifying.
void RDM_ParametersVM::onAbortOperations(bool isUSB)
{
    LOG_INFO(Q_FUNC_INFO, isUSB);
    m_tableModel->clickedOnCell({});
}

void RDM_ParametersVM::onFixtureSensorDataFetchTriggered(qlonglong devUID)
{
    emit triggerFixtureSensorDataFetch(devUID);
}

void RDM_ParametersVM::onFixtureSensorDataFetchStop()
{
    emit stopFixtureSensorDataFecth();
}
