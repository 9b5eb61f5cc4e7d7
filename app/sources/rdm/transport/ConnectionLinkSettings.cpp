/*
 * Reads pass straight through to the connection settings with nothing cached, while their change
 * signals are relayed as the base class's own.
 */
#include "rdm/transport/ConnectionLinkSettings.h"

#include "communication/ConnectionSettings.h"

ConnectionLinkSettings *ConnectionLinkSettings::of(ConnectionSettings *settings)
{
    if (!settings)
        return nullptr;
    if (auto *existing = settings->findChild<ConnectionLinkSettings *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    // Being a child of settings lets the next call find this object and ends its life with theirs.
    return new ConnectionLinkSettings(settings);
}

ConnectionLinkSettings::ConnectionLinkSettings(ConnectionSettings *settings)
    : RDM_LinkSettings(settings), m_settings(settings)
{
    // Address and mask share one signal, so changing both announces twice.
    connect(m_settings, &ConnectionSettings::currentIPChanged, this, &RDM_LinkSettings::addressChanged);
    connect(m_settings, &ConnectionSettings::currentSUBChanged, this, &RDM_LinkSettings::addressChanged);
    connect(m_settings, &ConnectionSettings::currentEthSTSChanged, this, &RDM_LinkSettings::ethernetStateChanged);
}

QString ConnectionLinkSettings::address() const
{
    return m_settings->current_IP();
}

QString ConnectionLinkSettings::mask() const
{
    return m_settings->current_SUB();
}

bool ConnectionLinkSettings::ethernetUp() const
{
    return m_settings->isEth();
}
