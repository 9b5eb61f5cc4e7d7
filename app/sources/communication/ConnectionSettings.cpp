#include "communication/ConnectionSettings.h"

#include "LogMacros.h"
#include "communication/NetworkConfigManager.h"
#include "utility/StoreIfChanged.h"

#include <QHostAddress>
#include <QSettings>

namespace ConnectionSettingsDetail {
ConnectionSettings *instance = nullptr;

QSettings store()
{
    return QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis"));
}

const QString none = QString::fromLatin1(ConnectionSettings::noneKey);
const QString unknownAddress = QStringLiteral("x.x.x.x");
const QString artNetMask = QStringLiteral("255.0.0.0");

bool fourParts(const QString &text)
{
    return text.split(QLatin1Char('.')).size() == 4;
}
}

ConnectionSettings *ConnectionSettings::getInstance()
{
    if (!ConnectionSettingsDetail::instance)
        ConnectionSettingsDetail::instance = new ConnectionSettings(ConnectionSettingsEnvironment::platform());
    return ConnectionSettingsDetail::instance;
}

ConnectionSettings::ConnectionSettings(ConnectionSettingsEnvironment environment, QObject *parent)
    : QObject(parent), m_env(ConnectionSettingsEnvironment::platform(std::move(environment)))
{
    using namespace ConnectionSettingsDetail;
    LOG_FUNCTION();
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ConnectionSettings::read_Interfaces);
    m_table.insert(none, InterfaceEntry());
    {
        QSettings s = store();
        s.beginGroup(QStringLiteral("connection"));
        if (s.contains(QStringLiteral("interface_key"))) {
            m_currentKey = s.value(QStringLiteral("interface_key")).toString();
            if (m_currentKey.contains(QStringLiteral("None")))
                m_currentKey = none;
        }
        s.sync();
        s.endGroup();
    }
    LOG_INFO("Interface type ", m_currentKey);
    read_Interfaces();
}

ConnectionSettings::~ConnectionSettings()
{
    if (ConnectionSettingsDetail::instance == this)
        ConnectionSettingsDetail::instance = nullptr;
}

QString ConnectionSettings::artNetDefaultAddress(const QString &macAddress)
{
    const QStringList groups = macAddress.split(QLatin1Char(':'));
    if (macAddress.isEmpty() || groups.size() < 6)
        return {};
    QStringList parts{QStringLiteral("2")};
    for (int i = 3; i < 6; ++i) {
        bool ok = false;
        const int v = groups.at(i).toInt(&ok, 16);
        if (!ok || v < 0 || v > 255)
            return {};
        parts.append(QString::number(v));
    }
    return parts.join(QLatin1Char('.'));
}

bool ConnectionSettings::isArtNetDefaultAddress(const QString &ip, const QString &macAddress)
{
    const QString expected = artNetDefaultAddress(macAddress);
    if (ip.isEmpty() || expected.isEmpty())
        return false;
    const QStringList a = ip.split(QLatin1Char('.'));
    const QStringList e = expected.split(QLatin1Char('.'));
    if (a.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = a.at(i).toInt(&ok, 10);
        if (!ok || v != e.at(i).toInt())
            return false;
    }
    return true;
}

QString ConnectionSettings::cutAtParenthesis(const QString &text)
{
    const int at = text.indexOf(QLatin1Char('('));
    return (at > 0 ? text.left(at) : text).trimmed();
}

QStringList ConnectionSettings::getInterfacesList() const
{
    return m_table.keys();
}

int ConnectionSettings::getCurrentInterface() const
{
    return m_table.keys().indexOf(m_currentKey);
}

QString ConnectionSettings::currentInterfaceName() const
{
    const auto it = m_table.constFind(m_currentKey);
    if (it == m_table.constEnd()) {
        LOG_WARN("Current interface not found in list:", m_currentKey);
        return QStringLiteral("None");
    }
    return it->name;
}

void ConnectionSettings::setUserUpdatedIP(const QString &ip)
{
    if (m_userUpdatedIP != ip)
        m_userUpdatedIP = ip;
}

void ConnectionSettings::setUserUpdatedSub(const QString &sub)
{
    if (m_userUpdatedSub != sub)
        m_userUpdatedSub = sub;
}

void ConnectionSettings::setIsManualIpAssignmentSelectedByUser(bool selected)
{
    storeIfChanged(this, m_isManualIpAssignmentSelectedByUser, selected,
                   &ConnectionSettings::isManualIpAssignmentSelectedByUserChanged);
}

void ConnectionSettings::setCurrentIpAssignment(int ipAssignment)
{
    storeIfChanged(this, m_currentIpAssignment, ipAssignment, &ConnectionSettings::currentIpAssignmentChanged);
}

void ConnectionSettings::set_IP(QString ip)
{
    LOG_INFO(Q_FUNC_INFO, ip);
    storeIfChanged(this, m_currentIP, ip, &ConnectionSettings::currentIPChanged);
}

void ConnectionSettings::set_SUB(QString sub)
{
    LOG_INFO(Q_FUNC_INFO, sub);
    storeIfChanged(this, m_currentSUB, sub, &ConnectionSettings::currentSUBChanged);
}

void ConnectionSettings::set_EthSTS(bool sts)
{
    LOG_INFO(Q_FUNC_INFO, sts);
    storeIfChanged(this, m_isEth, sts, &ConnectionSettings::currentEthSTSChanged);
}

void ConnectionSettings::set_USBSTS(bool sts)
{
    LOG_INFO(Q_FUNC_INFO, sts);
    storeIfChanged(this, m_isUSB, sts, &ConnectionSettings::currentUSBSTSChanged);
}

void ConnectionSettings::set_DFUSTS(bool sts)
{
    LOG_INFO(Q_FUNC_INFO, sts);
    storeIfChanged(this, m_isDFU, sts, &ConnectionSettings::currentDFUSTSChanged);
}

void ConnectionSettings::read_Interfaces()
{
    LOG_FUNCTION();
    m_refreshTimer.stop();
    const QStringList oldKeys = m_table.keys();
    QStringList present{ConnectionSettingsDetail::none};
    collect(present);

    QList<Removed> removed;
    for (auto it = m_table.begin(); it != m_table.end();) {
        if (!present.contains(it.key())) {
            removed.append({it.key(), it->interfaceIndex, it->ipAssignment});
            it = m_table.erase(it);
        } else {
            ++it;
        }
    }
    bool added = false;
    for (auto it = m_table.cbegin(); it != m_table.cend() && !added; ++it)
        added = !oldKeys.contains(it.key());

    bool currentRemoved = false;
    for (const Removed &r : std::as_const(removed))
        currentRemoved = currentRemoved || r.key == m_currentKey;

    if (currentRemoved) {
        reselect(removed);
    } else {
        // Another adapter went away: the choice stays as it is.
        refreshCurrent();
        if (added || !removed.isEmpty())
            emit interfaceListChanged();
    }
    m_refreshTimer.start(m_env.refreshMs);
}

void ConnectionSettings::collect(QStringList &present)
{
    const QList<NetworkAdapterInfo> adapters = m_env.listAdapters();
    for (const NetworkAdapterInfo &adapter : adapters) {
        const bool dhcp = m_env.isDhcpEnabled(adapter.name);
        QStringList ips;
        QStringList masks;
        for (const auto &a : adapter.addresses) {
            if (ConnectionSettingsDetail::fourParts(a.ip) && ConnectionSettingsDetail::fourParts(a.mask)) {
                ips.append(a.ip);
                masks.append(a.mask);
            }
        }
        if (ips.isEmpty()) {
            ips.append(ConnectionSettingsDetail::unknownAddress);
            masks.append(ConnectionSettingsDetail::unknownAddress);
        }
        if (dhcp || ips.size() == 1) {
            upsert(present, adapter.name, adapter, ips.first(), masks.first(), dhcp);
        } else {
            for (int i = 0; i < ips.size(); ++i)
                upsert(present, QStringLiteral("%1 (%2)").arg(adapter.name, ips.at(i)), adapter, ips.at(i),
                       masks.at(i), dhcp);
        }
    }
}

void ConnectionSettings::upsert(QStringList &present, const QString &key, const NetworkAdapterInfo &adapter,
                                const QString &ip, const QString &mask, bool dhcp)
{
    int assignment = InterfacesTypes::MANUAL;
    if (dhcp)
        assignment = InterfacesTypes::DHCP;
    else if (isArtNetDefaultAddress(ip, adapter.hardwareAddress) && mask == ConnectionSettingsDetail::artNetMask)
        assignment = InterfacesTypes::ART_NET_DEFAULT;

    if (!present.contains(key))
        present.append(key);
    auto it = m_table.find(key);
    if (it == m_table.end()) {
        InterfaceEntry e;
        e.name = key;
        e.ipAddress = ip;
        e.subnetMask = mask;
        e.isUp = adapter.isRunning;
        e.ipAssignment = assignment;
        e.interfaceIndex = adapter.index;
        e.macAddress = adapter.hardwareAddress;
        m_table.insert(key, e);
        return;
    }
    it->ipAddress = ip;
    it->subnetMask = mask;
    it->ipAssignment = assignment;
    it->isUp = adapter.isRunning;
}

int ConnectionSettings::indexOfAddress(const QString &address) const
{
    // The whole address, never a part of a key: "2.1.1.1" must not find "eth0 (2.1.1.10)".
    // Compared in canonical form: the typed "010.0.0.9" was applied as 10.0.0.9.
    const QString canonical = NetworkConfigManager::canonicalIPv4(address);
    const QString wanted = canonical.isEmpty() ? address : canonical;
    int i = 0;
    for (auto it = m_table.cbegin(); it != m_table.cend(); ++it, ++i) {
        if (it.key() != ConnectionSettingsDetail::none && it->ipAddress == wanted)
            return i;
    }
    return -1;
}

void ConnectionSettings::reselect(const QList<Removed> &removed)
{
    int result = -1;
    const QStringList keys = m_table.keys();
    if (removed.size() == 1) {
        const Removed &r = removed.first();
        if (!m_userUpdatedIP.isEmpty()) {
            result = indexOfAddress(m_userUpdatedIP);
            m_userUpdatedIP.clear();
        } else if (!m_pendingArtNetAddress.isEmpty()) {
            result = indexOfAddress(m_pendingArtNetAddress);
            m_pendingArtNetAddress.clear();
        } else {
            const QString cut = cutAtParenthesis(r.key);
            for (int i = 0; i < keys.size() && result < 0; ++i) {
                if (keys.at(i) != ConnectionSettingsDetail::none && cutAtParenthesis(m_table.value(keys.at(i)).name) == cut)
                    result = i;
            }
        }
        if (result < 0 && r.ipAssignment == InterfacesTypes::DHCP) {
            QList<int> same;
            for (int i = 0; i < keys.size(); ++i) {
                if (m_table.value(keys.at(i)).interfaceIndex == r.interfaceIndex)
                    same.append(i);
            }
            if (same.size() >= 2)
                result = same.first();
        }
    } else {
        const QString cut = cutAtParenthesis(removed.first().key);
        for (int i = 0; i < keys.size() && result < 0; ++i) {
            if (m_table.value(keys.at(i)).name == cut)
                result = i;
        }
    }
    emit interfaceListChanged();
    if (result != -1)
        set_CurrentInterface(result);
}

void ConnectionSettings::refreshCurrent()
{
    using namespace ConnectionSettingsDetail;
    if (m_currentKey == none && !m_awaitedKey.isEmpty() && m_table.contains(m_awaitedKey)) {
        const QString key = m_awaitedKey;
        LOG_INFO("Chosen interface is back:", key);
        m_awaitedKey.clear();
        selectKey(key, true);
        return;
    }
    if (m_currentKey == none)
        return;
    const auto it = m_table.constFind(m_currentKey);
    if (it == m_table.constEnd()) {
        // Missing for now (unplugged, restarting): show "(None)" but keep the stored
        // choice, and take it up again when the adapter returns.
        LOG_INFO("Chosen interface is missing:", m_currentKey);
        m_awaitedKey = m_currentKey;
        selectKey(none, false);
        return;
    }
    const InterfaceEntry e = *it;
    if (m_currentIP != e.ipAddress)
        set_IP(e.ipAddress);
    if (m_currentSUB != e.subnetMask)
        set_SUB(e.subnetMask);
    setCurrentIpAssignment(e.ipAssignment);
    bool eth = e.isUp;
    if (m_currentIP == unknownAddress && m_currentSUB == unknownAddress && m_currentIpAssignment == InterfacesTypes::DHCP)
        eth = false; // a DHCP adapter without a lease is not usable yet
    if (eth != m_isEth)
        set_EthSTS(eth);
}

void ConnectionSettings::set_CurrentInterface(int interface_type)
{
    LOG_FUNCTION();
    const QStringList keys = m_table.keys();
    const QString key = (interface_type >= 0 && interface_type < keys.size()) ? keys.at(interface_type)
                                                                             : ConnectionSettingsDetail::none;
    LOG_INFO(" List ", keys, " index ", interface_type, key);
    m_awaitedKey.clear();
    selectKey(key, true);
}

void ConnectionSettings::selectKey(const QString &key, bool persist)
{
    m_currentKey = key;
    if (persist) {
        QSettings s = ConnectionSettingsDetail::store();
        s.beginGroup(QStringLiteral("connection"));
        s.setValue(QStringLiteral("interface_key"), m_currentKey);
        s.endGroup();
        s.sync();
    }
    setIsManualIpAssignmentSelectedByUser(false);
    const InterfaceEntry e = m_table.value(m_currentKey);
    set_IP(e.ipAddress);
    set_SUB(e.subnetMask);
    setCurrentIpAssignment(e.ipAssignment);
    set_EthSTS(e.isUp);
    LOG_INFO("set_CurrentInterface -->", m_currentKey);
    emit currentInterfaceChanged();
}

void ConnectionSettings::restartRefresh()
{
    m_refreshTimer.start(m_env.refreshMs);
}

NetworkConfigManager *ConnectionSettings::newManager()
{
    return m_env.makeManager(this);
}

void ConnectionSettings::releaseManager(NetworkConfigManager *manager, bool requested, const QString &error,
                                        const char *appliedText)
{
    if (!requested) {
        manager->deleteLater();
        if (!error.isEmpty())
            emit configurationFailed(error);
        return;
    }
    // A run still going reports its end through the manager's signals: the change is
    // made (and logged as such) or refused only then, and the manager goes with it.
    // Otherwise the change is done already.
    if (!manager->isBusy()) {
        manager->deleteLater();
        LOG_INFO(appliedText);
        return;
    }
    m_runningChange = manager;
    connect(manager, &NetworkConfigManager::notice, this, &ConnectionSettings::configurationNotice);
    const QString applied = QString::fromLatin1(appliedText);
    connect(manager, &NetworkConfigManager::configurationChanged, this, [manager, applied] {
        LOG_INFO(applied);
        manager->deleteLater();
    });
    connect(manager, &NetworkConfigManager::operationFailed, this, [this, manager](const QString &failure) {
        LOG_WARN("Network configuration failed:", failure);
        manager->deleteLater();
        emit configurationFailed(failure);
    });
}

bool ConnectionSettings::refuseWhileChanging()
{
    if (!m_runningChange || !m_runningChange->isBusy())
        return false;
    const QString why = QStringLiteral("Another network change is still being made; "
                                       "try again once it has ended");
    LOG_WARN("Network change refused:", why);
    emit configurationFailed(why);
    return true;
}

void ConnectionSettings::handleIpAssignmentChange(int IpAssignmentIndex)
{
    LOG_FUNCTION();
    if (refuseWhileChanging())
        return;
    const auto it = m_table.constFind(m_currentKey);
    if (it == m_table.constEnd()) {
        LOG_WARN("Current interface not found:", m_currentKey);
        return;
    }
    const InterfaceEntry entry = *it;
    setIsManualIpAssignmentSelectedByUser(false);
    const quint32 index = quint32(entry.interfaceIndex);
    m_refreshTimer.stop();
    NetworkConfigManager *manager = newManager();
    const char *const applied = "Successfully applied IP assignment change";
    QString error;
    switch (IpAssignmentIndex) {
    case InterfacesTypes::DHCP:
        if (!manager->enableDHCP(index, &error)) {
            LOG_WARN("Failed to enable DHCP:", error);
            releaseManager(manager, false, error, applied);
            restartRefresh();
            return;
        }
        break;
    case InterfacesTypes::MANUAL:
        if (entry.ipAssignment == InterfacesTypes::DHCP) {
            LOG_INFO("Switching from DHCP to Manual IP:", m_currentIP, "/", m_currentSUB);
            if (!manager->setStaticIP(index, m_currentIP, m_currentSUB, QString(), &error)) {
                LOG_WARN("Failed to set static IP:", error);
                releaseManager(manager, false, error, applied);
                restartRefresh();
                return;
            }
        } else if (entry.ipAssignment == InterfacesTypes::ART_NET_DEFAULT) {
            setIsManualIpAssignmentSelectedByUser(true);
            LOG_INFO("Already using static IP, no configuration change needed");
        } else {
            // Already manual: nothing to change, and nothing to report as applied.
            releaseManager(manager, false, QString(), applied);
            restartRefresh();
            return;
        }
        break;
    case InterfacesTypes::ART_NET_DEFAULT: {
        const QString address = artNetDefaultAddress(entry.macAddress);
        const QString mask = ConnectionSettingsDetail::artNetMask;
        const bool multiple = entry.name.contains(QLatin1Char('(')) && entry.name.contains(QLatin1Char(')'));
        LOG_INFO("Switching to Art-Net Default IP:", address, "/", mask, "Interface has multiple IPs:", multiple);
        m_pendingArtNetAddress = address;
        const bool requested = multiple ? manager->updateIPAddress(index, entry.ipAddress, address, mask, &error)
                                        : manager->setStaticIP(index, address, mask, QString(), &error);
        if (!requested) {
            LOG_WARN("Failed to set Art-Net default IP:", error);
            releaseManager(manager, false, error, applied);
            restartRefresh();
            return;
        }
        break;
    }
    default:
        LOG_WARN("Unknown IP assignment type:", IpAssignmentIndex);
        releaseManager(manager, false, QString(), applied);
        restartRefresh();
        return;
    }
    releaseManager(manager, true, QString(), applied);
    restartRefresh();
}

void ConnectionSettings::updateIpAndSubnet()
{
    LOG_FUNCTION();
    if (refuseWhileChanging())
        return;
    m_refreshTimer.stop();
    const auto it = m_table.constFind(m_currentKey);
    if (it == m_table.constEnd()) {
        restartRefresh();
        return;
    }
    const InterfaceEntry entry = *it;
    NetworkConfigManager *manager = newManager();
    QString error;
    const bool multiple = entry.name.contains(QLatin1Char('(')) && entry.name.contains(QLatin1Char(')'));
    bool ok;
    if (multiple)
        ok = manager->updateIPAddress(quint32(entry.interfaceIndex), entry.ipAddress, m_userUpdatedIP,
                                      m_userUpdatedSub, &error);
    else
        ok = manager->setStaticIP(quint32(entry.interfaceIndex), m_userUpdatedIP, m_userUpdatedSub, QString(), &error);
    // "success" once the address is in place; a run still going tells its end later.
    if (!ok)
        LOG_INFO("fail", error);
    releaseManager(manager, ok, error, "success");
    restartRefresh();
}
