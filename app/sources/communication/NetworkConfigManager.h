#pragma once

#include "platform/NetworkTool.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class AddressReplacement;
class QProcess;

// Waits of a configuration run. Tests pass shorter ones.
struct NetworkConfigTimings
{
    int startMs = 1000;   // the tool must have started within this
    int runMs = 30000;    // a run (one command) is killed after this
    int syncStepMs = 10000; // one step of the in-place replacement
};

// Changes the IPv4 configuration of one adapter, named by its interface index:
// DHCP or one static address through an outside tool run asynchronously, or the
// in-place replacement of one address on a thread of its own. Refuses every change
// without administrator rights and validates every address before it reaches a
// command line; a refusal is answered at once, the outcome of a change that went
// ahead later, on this object's thread, through its signals.
class NetworkConfigManager : public QObject
{
    Q_OBJECT
public:
    // Canonical forms of validated input: what command lines receive.
    struct CanonicalConfig
    {
        QString ip;
        QString mask;
        QString gateway;
        int prefixLength = 0;
    };

    explicit NetworkConfigManager(QObject *parent = nullptr, NetworkConfigTimings timings = {});
    ~NetworkConfigManager() override;

    bool enableDHCP(quint32 interfaceIndex, QString *error = nullptr);
    bool setStaticIP(quint32 interfaceIndex, const QString &ip, const QString &subnetMask,
                     const QString &gateway, QString *error = nullptr);
    bool updateIPAddress(quint32 interfaceIndex, const QString &oldIp, const QString &newIp,
                         const QString &subnetMask, QString *error = nullptr);
    bool validateIPConfiguration(const QString &ip, const QString &subnetMask, const QString &gateway,
                                 QString *error = nullptr, CanonicalConfig *canonical = nullptr);

    // True while a run of this manager is in progress, until its outcome has been sent.
    bool isBusy() const { return m_process != nullptr || m_replacing; }
    // In-place replacements of this process, of any manager, whose outcome has not yet
    // been sent (one whose manager is gone counts until its thread has ended). Asked on
    // the thread the managers live on.
    static int replacementsRunning();

    // Answers at once, without waiting for NetworkManager (see DhcpFlagReader).
    static bool isDhcpEnabled(const QString &adapterFriendlyName);
    // Checks anew and stores the answer in the process-wide administrator flag.
    static bool isRunningAsAdmin();
    // The answer of the latest check; false before the first.
    static bool adminFlag();

    // "a.b.c.d" with four decimal parts of one to three digits, 0 to 255, as QHostAddress
    // prints it ("010.1.1.1" gives "10.1.1.1"); empty for anything else.
    static QString canonicalIPv4(const QString &text);

signals:
    void configurationChanged();
    void operationFailed(QString error);
    // The change was made, but something the user should know about remains (sent
    // before configurationChanged).
    void notice(QString text);

private:
    // What a run does once all its commands succeeded.
    struct AfterRun
    {
        QString adapter;
        bool stopStartedDhcpClient = false; // ours runs on the adapter: its lease would come back
        bool otherDhcpClient = false;       // a lease from a client started elsewhere remains
    };
    bool executeNetshAsync(const QList<NetworkTool::Command> &commands, QString *error, AfterRun afterRun);
    // Ends a successful run: the after-run steps, then configurationChanged (or
    // operationFailed when a step failed).
    void finishRun();
    bool startNextCommand(QString *error);
    void onProcessFinished(int exitCode, int exitStatus);
    void onProcessError(int processError);
    void onRunTimeout();
    void discardProcess();
    QString adapterFriendlyName(quint32 interfaceIndex, QString *error);
    bool updateIPAddressLinux(quint32 interfaceIndex, const QString &oldIp, const CanonicalConfig &next,
                              QString *error);
    // Runs the replacement on a thread of its own; its outcome comes back through
    // endReplacement on this object's thread.
    void startReplacement(AddressReplacement replacement);
    // failure: empty when the replacement was made.
    void endReplacement(const QString &oldIp, const QString &newIp, const QString &failure);
    bool refuseWithoutAdmin(QString *error);
    // A dotted quad into value; fails with "formatError: text" when it has not four
    // parts and "valueError: text" when a part is not a number from 0 to 255.
    bool readDotted(const QString &text, const char *formatError, const char *valueError, quint32 *value,
                    QString *error);
    // A change of address goes ahead only as administrator and with values that hold;
    // false (reported through fail) otherwise.
    bool admitChange(const QString &ip, const QString &subnetMask, const QString &gateway, QString *error,
                     CanonicalConfig *canonical);
    void fail(const QString &message, QString *error);

    NetworkConfigTimings m_timings;
    NetworkTool m_tool;
    QProcess *m_process = nullptr;
    QString m_runningTool;
    QList<NetworkTool::Command> m_pending;
    AfterRun m_afterRun;
    QTimer m_runTimer;
    bool m_replacing = false;
};
