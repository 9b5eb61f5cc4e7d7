#pragma once

#include "rdm/transport/RDM_LinkSettings.h"

class ConnectionSettings;

// The link settings the RDM transports read, taken from the connection settings the
// pages edit. One per ConnectionSettings, living as its child: of() finds or makes it.
class ConnectionLinkSettings : public RDM_LinkSettings
{
    Q_OBJECT
public:
    static ConnectionLinkSettings *of(ConnectionSettings *settings);

    QString address() const override;
    QString mask() const override;
    bool ethernetUp() const override;

private:
    explicit ConnectionLinkSettings(ConnectionSettings *settings);

    ConnectionSettings *const m_settings;
};
