#include "RDM_ParametersVM.h"

RDM_ParametersVM::RDM_ParametersVM(QObject *parent) : QObject(parent) {}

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
