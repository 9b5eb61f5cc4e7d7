#include "communication/NetworkConfigManager.h"

#include "LogMacros.h"
#include "communication/AddressReplacement.h"
#include "communication/DhcpFlagReader.h"
#include "platform/AdminRights.h"
#include "platform/NetworkAdapters.h"

#include <QDebug>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <limits>
#include <memory>
#include <utility>

namespace NetworkConfigManagerDetail {
std::atomic<bool> adminFlag{false};

// One dotted part: one to three ASCII digits, read as decimal, 0..255; -1 otherwise.
int octet(const QString &part)
{
    if (part.isEmpty() || part.size() > 3)
        return -1;
    int v = 0;
    for (QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v <= 255 ? v : -1;
}

// Parses four parts; false when any is not a number.
bool parse(const QStringList &parts, quint32 *value)
{
    quint32 v = 0;
    for (const QString &p : parts) {
        const int o = octet(p);
        if (o < 0)
            return false;
        v = (v << 8) | quint32(o);
    }
    *value = v;
    return true;
}

QString toText(quint32 v)
{
    return QHostAddress(v).toString();
}

// In-place replacements whose outcome has not yet been sent; changed on the
// managers' thread only.
std::atomic<int> replacementsRunning{0};

int prefixOf(quint32 mask)
{
    int n = 0;
    while (n < 32 && (mask & (0x80000000u >> n)))
        ++n;
    return n;
}
}

NetworkConfigManager::NetworkConfigManager(QObject *parent, NetworkConfigTimings timings)
    : QObject(parent), m_timings(timings)
{
    m_runTimer.setSingleShot(true);
    connect(&m_runTimer, &QTimer::timeout, this, &NetworkConfigManager::onRunTimeout);
}

NetworkConfigManager::~NetworkConfigManager()
{
    // A replacement still running is let end on its own thread: cut off between its
    // steps, it would leave the adapter without its old address or without the ones
    // put back. It holds copies of all it uses and reports only to a manager still
    // there (see startReplacement).
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(m_timings.startMs);
    }
}

QString NetworkConfigManager::canonicalIPv4(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    quint32 v = 0;
    if (parts.size() != 4 || !NetworkConfigManagerDetail::parse(parts, &v))
        return {};
    return NetworkConfigManagerDetail::toText(v);
}

int NetworkConfigManager::replacementsRunning()
{
    return NetworkConfigManagerDetail::replacementsRunning;
}

bool NetworkConfigManager::isRunningAsAdmin()
{
    const bool admin = AdminRights::check();
    NetworkConfigManagerDetail::adminFlag = admin;
    return admin;
}

bool NetworkConfigManager::adminFlag()
{
    return NetworkConfigManagerDetail::adminFlag;
}

bool NetworkConfigManager::isDhcpEnabled(const QString &adapterFriendlyName)
{
    return DhcpFlagReader::platform().isDhcpEnabled(adapterFriendlyName);
}

void NetworkConfigManager::fail(const QString &message, QString *error)
{
    if (error)
        *error = message;
    emit operationFailed(message);
}

bool NetworkConfigManager::refuseWithoutAdmin(QString *error)
{
    if (isRunningAsAdmin())
        return false;
    const QString msg = QStringLiteral("Administrator privileges required to change network configuration");
    qWarning().noquote() << msg;
    fail(msg, error);
    return true;
}

bool NetworkConfigManager::admitChange(const QString &ip, const QString &subnetMask, const QString &gateway,
                                       QString *error, CanonicalConfig *canonical)
{
    return !refuseWithoutAdmin(error) && validateIPConfiguration(ip, subnetMask, gateway, error, canonical);
}

bool NetworkConfigManager::readDotted(const QString &text, const char *formatError, const char *valueError,
                                      quint32 *value, QString *error)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    const char *why = parts.size() != 4                                   ? formatError
                      : !NetworkConfigManagerDetail::parse(parts, value) ? valueError
                                                                          : nullptr;
    if (why)
        fail(QStringLiteral("%1: %2").arg(QLatin1String(why), text), error);
    return !why;
}

bool NetworkConfigManager::validateIPConfiguration(const QString &ip, const QString &subnetMask,
                                                   const QString &gateway, QString *error,
                                                   CanonicalConfig *canonical)
{
    using namespace NetworkConfigManagerDetail;
    quint32 addr = 0;
    if (!readDotted(ip, "Invalid IP address format", "Invalid IP address", &addr, error))
        return false;
    const quint32 first = addr >> 24;
    if (first == 127) {
        fail(QStringLiteral("Loopback addresses (127.x.x.x) cannot be assigned to network adapters"), error);
        return false;
    }
    if (first >= 224 && first <= 239) {
        fail(QStringLiteral("Multicast addresses (224-239.x.x.x) cannot be assigned to network adapters"), error);
        return false;
    }
    if (first >= 240) {
        fail(QStringLiteral("Reserved addresses (240-255.x.x.x) cannot be assigned to network adapters"), error);
        return false;
    }
    if (addr == 0) {
        fail(QStringLiteral("Invalid IP address: %1").arg(ip), error);
        return false;
    }
    if ((addr >> 16) == ((169u << 8) | 254u)) {
        qWarning().noquote() << "Warning: APIPA address range (169.254.x.x) is typically auto-assigned. "
                                "Manual configuration may cause conflicts.";
    }
    quint32 mask = 0;
    if (!readDotted(subnetMask, "Invalid subnet mask format", "Invalid subnet mask", &mask, error))
        return false;
    // Contiguous: the inverted mask plus one is a power of two (or zero).
    const quint32 inv = ~mask;
    if ((inv & (inv + 1)) != 0) {
        fail(QStringLiteral("Invalid subnet mask (must be contiguous): %1").arg(subnetMask), error);
        return false;
    }
    if (mask == 0 || mask == 0xFFFFFFFFu) {
        fail(QStringLiteral("Invalid subnet mask: %1").arg(subnetMask), error);
        return false;
    }
    // Subnets of four or more addresses keep their first and last for the network and
    // its broadcast: an adapter given either would send as, or answer for, the whole
    // subnet. A subnet of two (point to point) has hosts only.
    if (inv > 1) {
        const quint32 host = addr & inv;
        const char *role = host == 0 ? "network" : host == inv ? "broadcast" : nullptr;
        if (role) {
            fail(QStringLiteral("IP address %1 is the %2 address of its subnet %3")
                     .arg(ip, QLatin1String(role), subnetMask),
                 error);
            return false;
        }
    }
    quint32 gw = 0;
    if (!gateway.isEmpty()) {
        if (!readDotted(gateway, "Invalid gateway format", "Invalid gateway address", &gw, error))
            return false;
        if ((gw & mask) != (addr & mask))
            LOG_WARN("Warning: Gateway", gateway, "is not in the same subnet as IP", ip, "with mask", subnetMask);
    }
    if (canonical) {
        canonical->ip = toText(addr);
        canonical->mask = toText(mask);
        canonical->gateway = gateway.isEmpty() ? QString() : toText(gw);
        canonical->prefixLength = prefixOf(mask);
    }
    return true;
}

QString NetworkConfigManager::adapterFriendlyName(quint32 interfaceIndex, QString *error)
{
    NetworkAdapterInfo info;
    if (interfaceIndex > quint32(std::numeric_limits<int>::max())
        || !NetworkAdapters::find(int(interfaceIndex), &info)) {
        fail(QStringLiteral("Adapter with interface index %1 not found").arg(interfaceIndex), error);
        return {};
    }
    return info.name;
}

bool NetworkConfigManager::enableDHCP(quint32 interfaceIndex, QString *error)
{
    LOG_FUNCTION();
    if (refuseWithoutAdmin(error))
        return false;
    const QString name = adapterFriendlyName(interfaceIndex, error);
    if (name.isEmpty())
        return false;
    LOG_INFO("Enabling DHCP on adapter:", name);
    m_tool = NetworkTool::current();
    QString why;
    const auto cmds = m_tool.dhcpCommands(name, &why);
    if (cmds.isEmpty()) {
        fail(why, error);
        return false;
    }
    // A client started here before would run beside the new one, which takes over its
    // file: it would go on unseen and unstoppable.
    if (m_tool.kind() == NetworkTool::Kind::Iproute2 && !m_tool.stopStartedDhcpClient(name, &why)) {
        fail(QStringLiteral("DHCP not enabled on %1: %2").arg(name, why), error);
        return false;
    }
    return executeNetshAsync(cmds, error, AfterRun());
}

bool NetworkConfigManager::setStaticIP(quint32 interfaceIndex, const QString &ip, const QString &subnetMask,
                                       const QString &gateway, QString *error)
{
    LOG_FUNCTION();
    CanonicalConfig c;
    if (!admitChange(ip, subnetMask, gateway, error, &c))
        return false;
    const QString name = adapterFriendlyName(interfaceIndex, error);
    if (name.isEmpty())
        return false;
    LOG_INFO("Setting static IP on adapter:", name, "IP:", c.ip, "Subnet:", c.mask, "Gateway:", c.gateway);
    // The adapter's other IPv4 addresses go only after the new one is in place.
    QStringList others;
    bool leased = false;
    NetworkAdapterInfo info;
    if (NetworkAdapters::find(int(interfaceIndex), &info)) {
        for (const auto &a : std::as_const(info.addresses)) {
            const QHostAddress h(a.ip);
            if (h.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            leased = leased || !a.permanent;
            if (h.toString() != c.ip)
                others.append(QStringLiteral("%1/%2").arg(h.toString()).arg(a.prefixLength));
        }
    }
    m_tool = NetworkTool::current();
    const auto cmds = m_tool.staticCommands(name, QStringLiteral("%1/%2").arg(c.ip).arg(c.prefixLength),
                                            c.gateway, others);
    // NetworkManager stops its own DHCP client; without it, a client left running
    // renews its lease over the static address.
    AfterRun after;
    after.adapter = name;
    if (m_tool.kind() == NetworkTool::Kind::Iproute2) {
        after.stopStartedDhcpClient = m_tool.startedDhcpClient(name) > 0;
        after.otherDhcpClient = leased && !after.stopStartedDhcpClient;
    }
    return executeNetshAsync(cmds, error, after);
}

bool NetworkConfigManager::updateIPAddress(quint32 interfaceIndex, const QString &oldIp, const QString &newIp,
                                           const QString &subnetMask, QString *error)
{
    LOG_FUNCTION();
    CanonicalConfig c;
    if (!admitChange(newIp, subnetMask, QString(), error, &c))
        return false;
    return updateIPAddressLinux(interfaceIndex, oldIp, c, error);
}

bool NetworkConfigManager::updateIPAddressLinux(quint32 interfaceIndex, const QString &oldIp,
                                                const CanonicalConfig &next, QString *error)
{
    qDebug().noquote() << "Updating IP address:" << oldIp << "->" << next.ip << "on interface" << interfaceIndex;
    const QString oldCanon = canonicalIPv4(oldIp);
    if (oldCanon.isEmpty()) {
        fail(QStringLiteral("Invalid old IP address format: %1").arg(oldIp), error);
        return false;
    }
    // An adapter the system does not list holds no address either: the same failure
    // as an address it does not hold.
    NetworkAdapterInfo info;
    if (interfaceIndex > quint32(std::numeric_limits<int>::max())
        || !NetworkAdapters::find(int(interfaceIndex), &info))
        info = NetworkAdapterInfo();
    const QString name = info.name;
    int oldPrefix = -1;
    for (const auto &a : std::as_const(info.addresses)) {
        if (QHostAddress(a.ip) == QHostAddress(oldCanon)) {
            oldPrefix = a.prefixLength;
            break;
        }
    }
    if (oldPrefix < 0 || name.isEmpty()) {
        fail(QStringLiteral("IP address %1 not found on interface %2").arg(oldIp).arg(interfaceIndex), error);
        return false;
    }
    m_tool = NetworkTool::current();
    startReplacement(AddressReplacement(m_tool, int(interfaceIndex), name, oldCanon,
                                        QStringLiteral("%1/%2").arg(oldCanon).arg(oldPrefix), next.ip,
                                        QStringLiteral("%1/%2").arg(next.ip).arg(next.prefixLength),
                                        m_timings.syncStepMs));
    return true;
}

void NetworkConfigManager::startReplacement(AddressReplacement replacement)
{
    // Each step waits for the tool (NetworkManager may not answer for the whole of its
    // time limit): never on this thread, which runs the window.
    const QString oldIp = replacement.oldIp();
    const QString newIp = replacement.newIp();
    const auto failure = std::make_shared<QString>();
    QThread *worker = QThread::create([replacement = std::move(replacement), failure] { *failure = replacement.run(); });
    worker->setObjectName(QStringLiteral("Address replacement"));
    // Queued to this thread (the worker object lives here) once the run has ended; the
    // manager may be gone by then.
    const QPointer<NetworkConfigManager> manager(this);
    connect(worker, &QThread::finished, worker, [worker, manager, oldIp, newIp, failure] {
        if (manager)
            manager->endReplacement(oldIp, newIp, *failure);
        --NetworkConfigManagerDetail::replacementsRunning;
        worker->deleteLater();
    });
    m_replacing = true;
    ++NetworkConfigManagerDetail::replacementsRunning;
    worker->start();
}

void NetworkConfigManager::endReplacement(const QString &oldIp, const QString &newIp, const QString &failure)
{
    m_replacing = false;
    if (!failure.isEmpty()) {
        emit operationFailed(failure);
        return;
    }
    LOG_INFO("Successfully updated IP address from", oldIp, "to", newIp);
    emit configurationChanged();
}

bool NetworkConfigManager::executeNetshAsync(const QList<NetworkTool::Command> &commands, QString *error,
                                             AfterRun afterRun)
{
    discardProcess();
    m_pending = commands;
    m_afterRun = std::move(afterRun);
    return startNextCommand(error);
}

void NetworkConfigManager::finishRun()
{
    const AfterRun after = std::exchange(m_afterRun, AfterRun());
    // Stopped only now: should the change fail, DHCP keeps the adapter reachable.
    QString why;
    if (after.stopStartedDhcpClient && !m_tool.stopStartedDhcpClient(after.adapter, &why)) {
        const QString msg = QStringLiteral("The static address is set on %1, but %2; it may put its own "
                                           "address back when it renews its lease")
                                .arg(after.adapter, why);
        qDebug().noquote() << msg;
        emit operationFailed(msg);
        return;
    }
    if (after.stopStartedDhcpClient)
        LOG_INFO("Stopped the DHCP client started on", after.adapter);
    if (after.otherDhcpClient) {
        const QString text = QStringLiteral("The static address is set on %1, but the adapter also held an address "
                                            "from a DHCP client that Orbanis did not start. That client may put its "
                                            "own address back when it renews its lease: turn DHCP off for %1 in the "
                                            "system's network settings.")
                                 .arg(after.adapter);
        LOG_WARN(text);
        emit notice(text);
    }
    emit configurationChanged();
}

bool NetworkConfigManager::startNextCommand(QString *error)
{
    const NetworkTool::Command cmd = m_pending.takeFirst();
    m_runningTool = QFileInfo(cmd.program).fileName();
    auto *proc = new QProcess(this);
    proc->setStandardInputFile(QProcess::nullDevice());
    proc->start(cmd.program, cmd.arguments, QIODevice::ReadOnly);
    if (!proc->waitForStarted(m_timings.startMs)) {
        proc->kill();
        proc->waitForFinished(m_timings.startMs);
        delete proc;
        m_pending.clear();
        fail(QStringLiteral("Failed to start %1 process").arg(m_runningTool), error);
        return false;
    }
    // Connected only now, so that a failed start is reported once, above.
    connect(proc, &QProcess::finished, this,
            [this](int code, QProcess::ExitStatus status) { onProcessFinished(code, int(status)); });
    connect(proc, &QProcess::errorOccurred, this,
            [this](QProcess::ProcessError e) { onProcessError(int(e)); });
    m_process = proc;
    m_runTimer.start(m_timings.runMs);
    LOG_INFO(QStringLiteral("%1 command started:").arg(m_runningTool), cmd.arguments.join(QLatin1Char(' ')));
    return true;
}

void NetworkConfigManager::discardProcess()
{
    m_runTimer.stop();
    if (!m_process)
        return;
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(m_timings.startMs);
    }
    m_process->deleteLater();
    m_process = nullptr;
}

void NetworkConfigManager::onProcessFinished(int exitCode, int exitStatus)
{
    if (exitCode != 0 || exitStatus != QProcess::NormalExit) {
        const QString output = QString::fromLocal8Bit(m_process->readAllStandardOutput()
                                                      + m_process->readAllStandardError());
        const QString msg = QStringLiteral("%1 command failed. Exit code: %2, Output: %3")
                                .arg(m_runningTool).arg(exitCode).arg(output);
        qDebug().noquote() << msg;
        discardProcess();
        m_pending.clear();
        emit operationFailed(msg);
        return;
    }
    discardProcess();
    if (!m_pending.isEmpty()) {
        startNextCommand(nullptr);
        return;
    }
    qDebug().noquote() << QStringLiteral("%1 command completed successfully").arg(m_runningTool);
    finishRun();
}

void NetworkConfigManager::onProcessError(int processError)
{
    const QString msg = QStringLiteral("Failed to execute %1. Error: %2").arg(m_runningTool).arg(processError);
    qDebug().noquote() << msg;
    discardProcess();
    m_pending.clear();
    emit operationFailed(msg);
}

void NetworkConfigManager::onRunTimeout()
{
    if (!m_process)
        return;
    const QString msg = QStringLiteral("%1 command timed out after %2 ms and was stopped")
                            .arg(m_runningTool).arg(m_timings.runMs);
    qDebug().noquote() << msg;
    discardProcess();
    m_pending.clear();
    emit operationFailed(msg);
}
