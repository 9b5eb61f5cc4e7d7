#pragma once

#include <QObject>
#include <QString>

// What the Art-Net transport and discovery need to know of the network link: the
// adapter's IPv4 address and mask as texts ("x.x.x.x" while unknown), whether the
// Ethernet link is up, and when those change. The composition root hands them one
// built on the connection settings; tests may hand their own.
class RDM_LinkSettings : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QString address() const = 0;
    virtual QString mask() const = 0;
    virtual bool ethernetUp() const = 0;

signals:
    void addressChanged();
    void ethernetStateChanged();
};
