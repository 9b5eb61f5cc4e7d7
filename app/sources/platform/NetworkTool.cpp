/*
 * Chooses between nmcli and ip, builds the command lines that change an adapter's IPv4 settings,
 * and tells whether an adapter is on DHCP. The builders only return commands, which the caller
 * must run in the order given; the queries for NetworkManager's state are run here, through
 * ProcessRun. With iproute2, the pid file ties a DHCP client to its adapter: dhcpCommands() passes
 * its path to the client, startedDhcpClient() recognises the client by it, and
 * stopStartedDhcpClient() kills the client and removes the file.
 */
#include "platform/NetworkTool.h"

#include "platform/NetworkAdapters.h"
#include "platform/ProcessRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <signal.h>

namespace NetworkToolDetail {
// Guards the two optionals below; current() and setOverride() hold it while they touch them.
QMutex mutex;
std::optional<NetworkTool> overrideTool;
std::optional<NetworkTool> detected;

// The first match wins, so the order of the candidates is the order of preference. With no match
// the result is empty, which as a program name makes isValid() false.
QString firstExecutable(const QStringList &candidates)
{
    for (const QString &c : candidates) {
        // isFile() keeps out directories, whose execute bit only means that they may be entered.
        const QFileInfo fi(c);
        if (fi.isFile() && fi.isExecutable())
            return fi.absoluteFilePath();
    }
    return {};
}

QString defaultPidFolder()
{
    const QFileInfo run(QStringLiteral("/run"));
    return run.isDir() && run.isWritable() ? run.absoluteFilePath() : QDir::tempPath();
}

// The process's arguments, from its NUL-separated command line; empty when it is gone.
QStringList commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The limit bounds the memory used, and a longer command line is cut there. As each argument
    // ends in a NUL, the split also yields an empty last entry.
    const QByteArray bytes = file.read(64 * 1024);
    QStringList args;
    for (const QByteArray &a : bytes.split('\0'))
        args.append(QFile::decodeName(a));
    return args;
}

// Alive and not merely waiting to be reaped.
bool running(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.read(4096);
    // The line reads "pid (name) state ...", and the name may itself hold spaces or parentheses,
    // so only the last ')' surely ends it. In "812 (dhclient) S 1" it is at 13 and the state at
    // 15. Z is a zombie, X a dead process.
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z' && stat.at(close + 2) != 'X';
}
}

NetworkTool::NetworkTool(Kind kind, QString program, QString dhcpClient, QString pidFolder)
    : m_kind(kind), m_program(std::move(program)), m_dhcpClient(std::move(dhcpClient)),
      m_pidFolder(pidFolder.isEmpty() ? NetworkToolDetail::defaultPidFolder() : std::move(pidFolder))
{
}

NetworkTool NetworkTool::current()
{
    // Held during detection too, so a second thread waits for the result instead of starting nmcli
    // again. The result is kept: a NetworkManager that starts later does not change it.
    QMutexLocker lock(&NetworkToolDetail::mutex);
    if (NetworkToolDetail::overrideTool)
        return *NetworkToolDetail::overrideTool;
    if (!NetworkToolDetail::detected)
        NetworkToolDetail::detected = detect();
    return *NetworkToolDetail::detected;
}

void NetworkTool::setOverride(std::optional<NetworkTool> tool)
{
    // An empty optional brings back the detected tool, which an override leaves untouched.
    QMutexLocker lock(&NetworkToolDetail::mutex);
    NetworkToolDetail::overrideTool = std::move(tool);
}

NetworkTool NetworkTool::detect(int timeoutMs)
{
    using namespace NetworkToolDetail;
    const QString dhclient = firstExecutable({QStringLiteral("/usr/sbin/dhclient"), QStringLiteral("/sbin/dhclient")});
    const QString nmcli = firstExecutable({QStringLiteral("/usr/bin/nmcli"), QStringLiteral("/bin/nmcli")});
    // An installed nmcli is not enough, as its service may be stopped. A failure, a time-out or
    // another answer than "running" leads on to ip.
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
        // The empty values clear the static address and gateway, which NetworkManager would
        // otherwise keep beside the lease.
        return {{m_program, {QStringLiteral("device"), QStringLiteral("modify"), ifname,
                             QStringLiteral("ipv4.method"), QStringLiteral("auto"),
                             QStringLiteral("ipv4.addresses"), QString(),
                             QStringLiteral("ipv4.gateway"), QString()}}};
    }
    // iproute2 has no DHCP client of its own: drop the static addresses and start one.
    if (m_dhcpClient.isEmpty()) {
        // Refused before a flush is built, so the adapter keeps its addresses when no client could
        // bring new ones.
        if (error)
            *error = QStringLiteral("No DHCP client available to enable DHCP on %1").arg(ifname);
        return {};
    }
    // "permanent" limits the flush to addresses without a lifetime. With -nw the client goes to
    // the background at once instead of holding up the caller until a lease arrives; the -pf
    // argument is what startedDhcpClient() later looks for.
    return {{m_program, {QStringLiteral("-4"), QStringLiteral("address"), QStringLiteral("flush"),
                         QStringLiteral("dev"), ifname, QStringLiteral("scope"), QStringLiteral("global"),
                         QStringLiteral("permanent")}},
            {m_dhcpClient, {QStringLiteral("-nw"), QStringLiteral("-pf"), dhcpPidFile(ifname), ifname}}};
}

QList<NetworkTool::Command> NetworkTool::staticCommands(const QString &ifname, const QString &addrWithPrefix,
                                                        const QString &gateway,
                                                        const QStringList &otherAddrs) const
{
    if (m_kind == Kind::NetworkManager) {
        // Setting ipv4.addresses replaces the whole list, so otherAddrs is not needed here.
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
        // If otherAddrs holds the new address itself, this deletes it, but the equal subnet then
        // makes the repeated first command put it back.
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
    // The route comes last because the kernel accepts a gateway only when an address on the
    // adapter reaches it. Without a gateway the routes get no command.
    if (!gateway.isEmpty()) {
        cmds.append({m_program, {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("replace"),
                                 QStringLiteral("default"), QStringLiteral("via"), gateway,
                                 QStringLiteral("dev"), ifname}});
    }
    return cmds;
}

NetworkTool::Command NetworkTool::addressCommand(const QString &ifname, const QString &addrWithPrefix, bool add) const
{
    // The leading "+" or "-" makes nmcli change one entry of the list; the bare property name
    // would replace them all.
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
    // Tests whether there is an answer, not what it says: a "no" from NetworkManager is returned
    // as it is and does not fall through to the lease check.
    if (const std::optional<bool> managed = managerDhcpState(ifname, timeoutMs))
        return *managed;
    return holdsLease(ifname);
}

std::optional<bool> NetworkTool::managerDhcpState(const QString &ifname, int timeoutMs) const
{
    if (m_kind != Kind::NetworkManager)
        return std::nullopt;
    const Command q = dhcpQuery(ifname);
    const auto r = ProcessRun::run(q.program, q.arguments, timeoutMs);
    // A failed query is "unknown" rather than "off", so that dhcpEnabled() can still ask the
    // address list.
    if (!r.ok())
        return std::nullopt;
    return !r.output.trimmed().isEmpty();
}

bool NetworkTool::holdsLease(const QString &ifname)
{
    NetworkAdapterInfo info;
    if (!NetworkAdapters::findByName(ifname, &info))
        return false;
    for (const auto &a : std::as_const(info.addresses)) {
        // IPv6 is passed over because router advertisements give its addresses finite lifetimes
        // without any DHCP.
        if (QHostAddress(a.ip).protocol() == QAbstractSocket::IPv4Protocol && !a.permanent)
            return true;
    }
    return false;
}

QString NetworkTool::dhcpPidFile(const QString &ifname) const
{
    // startedDhcpClient() compares this path as text with the client's argument, so a tool with
    // another pid folder does not recognise the client.
    return QDir(m_pidFolder).filePath(QStringLiteral("orbanis-dhcp-client.%1.pid").arg(ifname));
}

qint64 NetworkTool::startedDhcpClient(const QString &ifname) const
{
    const QString path = dhcpPidFile(ifname);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = QString::fromLatin1(file.read(32)).trimmed().toLongLong(&ok);
    // To kill(), 0 and negative numbers mean process groups, and 1 is the init process, so none of
    // them may get through from a damaged file.
    if (!ok || pid <= 1 || !NetworkToolDetail::running(pid))
        return 0;
    // The process id may have gone to another program since: only a process started
    // with this very file is the client started here.
    const QStringList args = NetworkToolDetail::commandLine(pid);
    const qsizetype at = args.indexOf(QStringLiteral("-pf"));
    // value() gives an empty string past the end, so a closing "-pf" without a path does not
    // match.
    return at >= 0 && args.value(at + 1) == path ? pid : 0;
}

bool NetworkTool::stopStartedDhcpClient(const QString &ifname, QString *error) const
{
    const qint64 pid = startedDhcpClient(ifname);
    // errno is read right after the failed call, before anything else can change it. ESRCH means
    // that the client ended between the look-up and the signal, which is as good as stopped.
    const int failure = pid > 0 && ::kill(pid_t(pid), SIGKILL) != 0 ? errno : 0;
    if (failure != 0 && failure != ESRCH) {
        if (error)
            *error = QStringLiteral("the DHCP client (process %1) could not be stopped: %2")
                         .arg(pid)
                         .arg(QString::fromLocal8Bit(std::strerror(failure)));
        return false;
    }
    // Also reached when no client was found, which clears a stale file. After a failed kill the
    // file stays, so a later call can still find the client.
    QFile::remove(dhcpPidFile(ifname));
    return true;
}
