#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The outside program that changes an adapter's IPv4 configuration: NetworkManager's
// nmcli when NetworkManager runs (it would undo changes made behind its back),
// otherwise iproute2's ip. Every program is named by absolute path. Addresses given
// to the command builders must already be canonical dotted decimal.
class NetworkTool
{
public:
    enum class Kind { Iproute2, NetworkManager };
    struct Command
    {
        QString program;
        QStringList arguments;
    };

    NetworkTool() = default;
    NetworkTool(Kind kind, QString program, QString dhcpClient = {});

    Kind kind() const { return m_kind; }
    QString program() const { return m_program; }
    bool isValid() const { return !m_program.isEmpty(); }

    // The process-wide tool: the override when one is set, else detected once.
    static NetworkTool current();
    static void setOverride(std::optional<NetworkTool> tool);
    static NetworkTool detect(int timeoutMs = 2000);

    // Switch to DHCP. Empty with *error set when it cannot be done here.
    QList<Command> dhcpCommands(const QString &ifname, QString *error) const;
    // One static address (addrWithPrefix "a.b.c.d/n"); the adapter's other IPv4
    // addresses (otherAddrs, "a.b.c.d/n") are removed only after the new one is in place.
    QList<Command> staticCommands(const QString &ifname, const QString &addrWithPrefix,
                                  const QString &gateway, const QStringList &otherAddrs) const;
    Command addAddress(const QString &ifname, const QString &addrWithPrefix) const;
    Command deleteAddress(const QString &ifname, const QString &addrWithPrefix) const;
    // Query that answers whether the adapter takes its address from DHCP (nmcli only).
    Command dhcpQuery(const QString &ifname) const;

    // Whether the adapter has DHCP enabled: NetworkManager's DHCP state, else an
    // IPv4 address with a finite lifetime (a lease).
    bool dhcpEnabled(const QString &ifname, int timeoutMs = 2000) const;

private:
    // The address added (add) or deleted, in the tool's own words.
    Command addressCommand(const QString &ifname, const QString &addrWithPrefix, bool add) const;

    Kind m_kind = Kind::Iproute2;
    QString m_program;
    QString m_dhcpClient;
};
