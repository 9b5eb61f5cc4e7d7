#pragma once

#include "communication/ConnectionSettingsEnvironment.h"
#include "communication/InterfaceEntry.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// The user's choice of network adapter for Art-Net, with that adapter's IPv4
// address, mask and assignment, and the three link flags. Rescans the adapters
// about once a second and keeps the choice in the settings store across runs.
class ConnectionSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList getInterfacesList READ getInterfacesList NOTIFY interfaceListChanged)
    Q_PROPERTY(int currentInterface READ getCurrentInterface NOTIFY currentInterfaceChanged)
    Q_PROPERTY(int currentIpAssignment READ currentIpAssignment WRITE setCurrentIpAssignment NOTIFY currentIpAssignmentChanged)
    Q_PROPERTY(QString currentInterfaceName READ currentInterfaceName NOTIFY currentInterfaceChanged)
    Q_PROPERTY(QString currentIP READ current_IP WRITE set_IP NOTIFY currentIPChanged)
    Q_PROPERTY(QString currentSUB READ current_SUB WRITE set_SUB NOTIFY currentSUBChanged)
    Q_PROPERTY(QString userUpdatedIP READ userUpdatedIP WRITE setUserUpdatedIP)
    Q_PROPERTY(QString userUpdatedSub READ userUpdatedSub WRITE setUserUpdatedSub)
    Q_PROPERTY(bool isManualIpAssignmentSelectedByUser READ isManualIpAssignmentSelectedByUser
                   WRITE setIsManualIpAssignmentSelectedByUser NOTIFY isManualIpAssignmentSelectedByUserChanged)
    Q_PROPERTY(bool isEth READ isEth NOTIFY currentEthSTSChanged)
    Q_PROPERTY(bool isUSB READ isUSB NOTIFY currentUSBSTSChanged)
    Q_PROPERTY(bool isDFU READ isDFU NOTIFY currentDFUSTSChanged)
public:
    static constexpr const char *noneKey = "(None)";

    static ConnectionSettings *getInstance();

    // Tests build their own instance over fake adapters.
    explicit ConnectionSettings(ConnectionSettingsEnvironment environment, QObject *parent = nullptr);
    ~ConnectionSettings() override;

    QString currentInterfaceName() const;
    QString userUpdatedIP() const { return m_userUpdatedIP; }
    void setUserUpdatedIP(const QString &ip);
    QString userUpdatedSub() const { return m_userUpdatedSub; }
    void setUserUpdatedSub(const QString &sub);
    bool isManualIpAssignmentSelectedByUser() const { return m_isManualIpAssignmentSelectedByUser; }
    void setIsManualIpAssignmentSelectedByUser(bool selected);

    // The adapter table, for inspection.
    QMap<QString, InterfaceEntry> interfaceTable() const { return m_table; }
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }

    static QString artNetDefaultAddress(const QString &macAddress);
    static bool isArtNetDefaultAddress(const QString &ip, const QString &macAddress);

    Q_INVOKABLE void set_EthSTS(bool sts);
    Q_INVOKABLE void set_USBSTS(bool sts);
    Q_INVOKABLE void set_DFUSTS(bool sts);

public slots:
    QStringList getInterfacesList() const;
    void read_Interfaces();
    int getCurrentInterface() const;
    QString getCurrentInterfaceStr() const { return m_currentKey; }
    void set_CurrentInterface(int interface_type);
    int currentIpAssignment() const { return m_currentIpAssignment; }
    void setCurrentIpAssignment(int ipAssignment);
    void set_IP(QString ip);
    QString current_IP() const { return m_currentIP; }
    void set_SUB(QString sub);
    QString current_SUB() const { return m_currentSUB; }
    bool isEth() const { return m_isEth; }
    bool isUSB() const { return m_isUSB; }
    bool isDFU() const { return m_isDFU; }
    void handleIpAssignmentChange(int IpAssignmentIndex);
    void updateIpAndSubnet();

signals:
    void interfaceListChanged();
    void currentInterfaceChanged();
    void currentIPChanged();
    void currentSUBChanged();
    void currentEthSTSChanged();
    void currentUSBSTSChanged();
    void currentDFUSTSChanged();
    void currentIpAssignmentChanged();
    void isManualIpAssignmentSelectedByUserChanged();
    // A change the user asked for was not made: refused at once, or turned down by the
    // system when its run ended. The text says why.
    void configurationFailed(QString error);
    // A change was made, but the page should say what may still undo it.
    void configurationNotice(QString text);

private:
    struct Removed
    {
        QString key;
        int interfaceIndex;
        int ipAssignment;
    };
    void collect(QStringList &present);
    void upsert(QStringList &present, const QString &key, const NetworkAdapterInfo &adapter,
                const QString &ip, const QString &mask, bool dhcp);
    void reselect(const QList<Removed> &removed);
    void refreshCurrent();
    void selectKey(const QString &key, bool persist);
    int indexOfAddress(const QString &address) const;
    void restartRefresh();
    NetworkConfigManager *newManager();
    // Lets the manager go once its change has ended. requested: the change was asked
    // for and is under way or done (appliedText is logged when it is done); otherwise it
    // was not asked for, or refused with error, which the page is told.
    void releaseManager(NetworkConfigManager *manager, bool requested, const QString &error,
                        const char *appliedText);
    static QString cutAtParenthesis(const QString &text);
    // True (and the page told) while a change asked for earlier is still being made:
    // one adapter takes one change at a time.
    bool refuseWhileChanging();

    ConnectionSettingsEnvironment m_env;
    QMap<QString, InterfaceEntry> m_table;
    QString m_currentIP = QStringLiteral("0.0.0.0");
    QString m_currentSUB = QStringLiteral("0.0.0.0");
    int m_currentIpAssignment = 0;
    QString m_currentKey = QString::fromLatin1(noneKey);
    // A chosen adapter that is missing from the list; chosen again when it returns,
    // unless the user picks another one meanwhile.
    QString m_awaitedKey;
    QString m_userUpdatedIP;
    QString m_userUpdatedSub;
    QString m_pendingArtNetAddress;
    // The manager of the change still being made; null when none runs.
    QPointer<NetworkConfigManager> m_runningChange;
    QTimer m_refreshTimer;
    bool m_isUSB = true;
    bool m_isDFU = false;
    bool m_isEth = false;
    bool m_isManualIpAssignmentSelectedByUser = false;
};
