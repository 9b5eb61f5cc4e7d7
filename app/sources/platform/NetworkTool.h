#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The outside program that changes an adapter's IPv4 configuration: NetworkManager's
// nmcli when NetworkManager runs (it would undo changes made behind its back),
// otherwise iproute2's ip. Every program is named by absolute path. Addresses given
// to the command builders must already be canonical dotted decimal.
//
// iproute2 has no DHCP client: the one started for an adapter records its process id
// in a file of its own (dhcpPidFile), so that a later switch to a static address can
// stop it; left running, it would put its lease back over the static address when it
// renews. A client that someone else started is never stopped here.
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
    // pidFolder: where started DHCP clients record their process ids; empty: the
    // system's run-time folder ("/run") when writable, else the temporary folder.
    NetworkTool(Kind kind, QString program, QString dhcpClient = {}, QString pidFolder = {});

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
    // NetworkManager's DHCP state alone; none with iproute2, or when nmcli gave no
    // answer within timeoutMs.
    std::optional<bool> managerDhcpState(const QString &ifname, int timeoutMs = 2000) const;
    // Whether the adapter holds an IPv4 address with a finite lifetime (a lease), as
    // the system's address list tells (no outside program).
    static bool holdsLease(const QString &ifname);

    // The file in which the DHCP client started for ifname records its process id.
    QString dhcpPidFile(const QString &ifname) const;
    // The process id of the DHCP client started here for ifname while it runs; 0 when
    // none does (a file whose process ended or is another program is stale).
    qint64 startedDhcpClient(const QString &ifname) const;
    // Ends that client, if one runs, and removes its file; false with *error when it
    // cannot be ended. It is killed outright: asked to stop, the client runs its
    // script, which flushes the adapter's addresses, the static one among them.
    bool stopStartedDhcpClient(const QString &ifname, QString *error) const;

private:
    // The address added (add) or deleted, in the tool's own words.
    Command addressCommand(const QString &ifname, const QString &addrWithPrefix, bool add) const;

    Kind m_kind = Kind::Iproute2;
    QString m_program;
    QString m_dhcpClient;
    QString m_pidFolder;
};
