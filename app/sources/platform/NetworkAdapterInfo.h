#pragma once

#include <QList>
#include <QString>

// One network adapter as the platform lists it. Addresses and masks are the
// texts the platform prints (dotted decimal for IPv4; other families as printed).
struct NetworkAdapterInfo
{
    struct Address
    {
        QString ip;
        QString mask;
        int prefixLength = -1;
        bool permanent = true; // false: the address has a finite lifetime (a lease)
    };
    QString name;
    int index = -1;
    QString hardwareAddress;
    bool isRunning = false; // the link is up
    QList<Address> addresses;
};
