#include "platform/NetworkTool.h"

#include "platform/NetworkAdapters.h"
#include "platform/ProcessRun.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>

namespace NetworkToolDetail {
QMutex mutex;
std::optional<NetworkTool> overrideTool;
std::optional<NetworkTool> detected;

QString firstExecutable(const QStringList &candidates)
{
    for (const QString &c : candidates) {
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return {};
}
}

NetworkTool::NetworkTool(Kind kind, QString program, QString dhcpClient)
    : m_kind(kind), m_program(std::move(program)), m_dhcpClient(std::move(dhcpClient))
{
}

NetworkTool NetworkTool::current()
{
    QMutexLocker lock(&NetworkToolDetail::mutex);
    if (NetworkToolDetail::overrideTool)
        return *NetworkToolDetail::overrideTool;
    if (!NetworkToolDetail::detected)
        NetworkToolDetail::detected = detect();
    return *NetworkToolDetail::detected;
}

void NetworkTool::setOverride(std::optional<NetworkTool> tool)
{
    QMutexLocker lock(&NetworkToolDetail::mutex);
    NetworkToolDetail::overrideTool = std::move(tool);
}

NetworkTool NetworkTool::detect(int timeoutMs)
{
    using namespace NetworkToolDetail;
    const QString dhclient = firstExecutable({QStringLiteral("/usr/sbin/dhclient"), QStringLiteral("/sbin/dhclient")});
    const QString nmcli = firstExecutable({QStringLiteral("/usr/bin/nmcli"), QStringLiteral("/bin/nmcli")});
    if (!nmcli.isEmpty()) {
        const auto r = ProcessRun::run(nmcli, {QStringLiteral("-t"), QStringLiteral("-f"), QStringLiteral("RUNNING"),
                                               QStringLiteral("general")}, timeoutMs);
        if (r.ok() && r.output.trimmed() == QLatin1String("running"))
            return NetworkTool(Kind::NetworkManager, nmcli, dhclient);
    }
    const QString ip = firstExecutable({QStringLiteral("/usr/sbin/ip"), QStringLiteral("/sbin/ip"),
                                        QStringLiteral("/usr/bin/ip"), QStringLiteral("/bin/ip")});
    return NetworkTool(Kind::Iproute2, ip, dhclient);
}

QList<NetworkTool::Command> NetworkTool::dhcpCommands(const QString &ifname, QString *error) const
{
    if (m_kind == Kind::NetworkManager) {
        return {{m_program, {QStringLiteral("device"), QStringLiteral("modify"), ifname,
                             QStringLiteral("ipv4.method"), QStringLiteral("auto"),
                             QStringLiteral("ipv4.addresses"), QString(),
                             QStringLiteral("ipv4.gateway"), QString()}}};
    }
    // iproute2 has no DHCP client of its own: drop the static addresses and start one.
    if (m_dhcpClient.isEmpty()) {
        if (error)
            *error = QStringLiteral("No DHCP client available to enable DHCP on %1").arg(ifname);
        return {};
    }
    return {{m_program, {QStringLiteral("-4"), QStringLiteral("address"), QStringLiteral("flush"),
                         QStringLiteral("dev"), ifname, QStringLiteral("scope"), QStringLiteral("global"),
                         QStringLiteral("permanent")}},
            {m_dhcpClient, {QStringLiteral("-nw"), ifname}}};
}

QList<NetworkTool::Command> NetworkTool::staticCommands(const QString &ifname, const QString &addrWithPrefix,
                                                        const QString &gateway,
                                                        const QStringList &otherAddrs) const
{
    if (m_kind == Kind::NetworkManager) {
        return {{m_program, {QStringLiteral("device"), QStringLiteral("modify"), ifname,
                             QStringLiteral("ipv4.method"), QStringLiteral("manual"),
                             QStringLiteral("ipv4.addresses"), addrWithPrefix,
                             QStringLiteral("ipv4.gateway"), gateway}}};
    }
    QList<Command> cmds;
    // "replace" adds the address, or updates it when the adapter already holds it.
    cmds.append({m_program, {QStringLiteral("-4"), QStringLiteral("address"), QStringLiteral("replace"),
                             addrWithPrefix, QStringLiteral("dev"), ifname}});
    bool sharesSubnet = false;
    const auto wanted = QHostAddress::parseSubnet(addrWithPrefix);
    for (const QString &old : otherAddrs) {
        cmds.append(deleteAddress(ifname, old));
        const auto other = QHostAddress::parseSubnet(old);
        sharesSubnet = sharesSubnet
                       || (wanted.second >= 0 && other.second == wanted.second && other.first == wanted.first);
    }
    // The new address entered as a secondary of an old one in its subnet, and the
    // kernel drops secondaries with their primary (unless promote_secondaries is
    // set): put it back, so the adapter is not left without an address.
    if (sharesSubnet)
        cmds.append(cmds.first());
    if (!gateway.isEmpty()) {
        cmds.append({m_program, {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("replace"),
                                 QStringLiteral("default"), QStringLiteral("via"), gateway,
                                 QStringLiteral("dev"), ifname}});
    }
    return cmds;
}

NetworkTool::Command NetworkTool::addressCommand(const QString &ifname, const QString &addrWithPrefix, bool add) const
{
    if (m_kind == Kind::NetworkManager)
        return {m_program, {QStringLiteral("device"), QStringLiteral("modify"), ifname,
                            add ? QStringLiteral("+ipv4.addresses") : QStringLiteral("-ipv4.addresses"),
                            addrWithPrefix}};
    return {m_program, {QStringLiteral("-4"), QStringLiteral("address"),
                        add ? QStringLiteral("add") : QStringLiteral("del"), addrWithPrefix, QStringLiteral("dev"),
                        ifname}};
}

NetworkTool::Command NetworkTool::addAddress(const QString &ifname, const QString &addrWithPrefix) const
{
    return addressCommand(ifname, addrWithPrefix, true);
}

NetworkTool::Command NetworkTool::deleteAddress(const QString &ifname, const QString &addrWithPrefix) const
{
    return addressCommand(ifname, addrWithPrefix, false);
}

NetworkTool::Command NetworkTool::dhcpQuery(const QString &ifname) const
{
    return {m_program, {QStringLiteral("-g"), QStringLiteral("DHCP4"), QStringLiteral("device"),
                        QStringLiteral("show"), ifname}};
}

bool NetworkTool::dhcpEnabled(const QString &ifname, int timeoutMs) const
{
    if (m_kind == Kind::NetworkManager) {
        const Command q = dhcpQuery(ifname);
        const auto r = ProcessRun::run(q.program, q.arguments, timeoutMs);
        if (r.ok())
            return !r.output.trimmed().isEmpty();
    }
    NetworkAdapterInfo info;
    if (!NetworkAdapters::findByName(ifname, &info))
        return false;
    for (const auto &a : std::as_const(info.addresses)) {
        if (QHostAddress(a.ip).protocol() == QAbstractSocket::IPv4Protocol && !a.permanent)
            return true;
    }
    return false;
}
