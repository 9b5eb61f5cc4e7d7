#pragma once

#include "platform/NetworkTool.h"

#include <QString>

// The in-place replacement of one of an adapter's IPv4 addresses: the old address is
// deleted, the new one added, and the addresses Linux dropped with the old one are put
// back; should the add fail, the old address is put back as well, so that the adapter
// is never left without it. Each step runs the network tool to its end, so the whole
// may take several of the tool's time limits: it is meant for a thread of its own.
// It holds copies of everything it uses (the tool, the adapter's name, the addresses)
// and shares nothing with the thread that made it.
class AddressReplacement
{
public:
    // Addresses are canonical dotted decimal; the "WithPrefix" forms are "a.b.c.d/n".
    AddressReplacement(NetworkTool tool, int interfaceIndex, QString adapter, QString oldIp,
                       QString oldWithPrefix, QString newIp, QString newWithPrefix, int stepMs);

    QString oldIp() const { return m_oldIp; }
    QString newIp() const { return m_newIp; }

    // Runs every step on the calling thread; empty when the new address is in place
    // with the others the adapter held, else the failure as the user is told it.
    QString run() const;

private:
    // Adds each address; a failure is appended to failures as "address (why)".
    void addAll(const QStringList &addresses, QStringList *failures) const;

    NetworkTool m_tool;
    int m_interfaceIndex;
    QString m_adapter;
    QString m_oldIp;
    QString m_oldWithPrefix;
    QString m_newIp;
    QString m_newWithPrefix;
    int m_stepMs;
};
