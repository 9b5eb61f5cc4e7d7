#pragma once

#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "NetNamespace.h"
#include "communication/ConnectionSettings.h"
#include "platform/ProcessRun.h"

// A real Art-Net node for the tests: Debian's ola daemon (olad) with its Art-Net
// plugin and the RDM responders of its dummy plugin, in a network namespace of its
// own. A veth pair joins it to a second namespace, the program's side: a test enters
// programSide() from its thread before it makes any socket, and its Art-Net traffic
// then reaches only this node.
//
// olad refuses to run as root: it runs as the system user "olad" (the package makes
// it; made here when missing) with a private config folder written here: the Art-Net
// plugin bound to nodeAddress(), every other plugin off, the dummy responders, and
// the dummy port and the Art-Net plugin's first input port (the node's first output
// port, port-address Net:Sub-Net:1) patched to one universe, so that the node answers
// ArtTodRequest and ArtRdm for the responders; its further ports, when the setup asks
// for them, each on a universe of its own without responders.
//
// Needs root (namespaces, a change of user) and the `ola` package (scripts/setup).
// Every wait is bounded; stop() (and the destructor) ends olad and removes both
// namespaces and the folder. olad also dies with the test program.
class OlaArtNetNode
{
public:
    // The device models (DEVICE_INFO) of the dummy plugin's kinds, by which a test picks
    // a responder.
    static constexpr int kDummyModel = 1;
    static constexpr int kDimmerModel = 4;
    static constexpr int kMovingLightModel = 5;

    // How many responders of each kind of the dummy plugin.
    struct Responders
    {
        int dummy = 1;
        int dimmers = 1;
        int dimmerSubDevices = 2;
        int movingLights = 1;
        int advancedDimmers = 1;
        int sensors = 1;
        int networkDevices = 1;
        int total() const { return dummy + dimmers + movingLights + advancedDimmers + sensors + networkDevices; }
    };

    // The node's universe inside olad; on the wire the port-address is the setup's Net
    // and Sub-Net, Universe 1.
    static constexpr int kUniverse = 1;

    // The responders, the Net and Sub-Net of the node's port-address, and the network
    // between the two sides: each side's address and the subnet's prefix length.
    struct Setup
    {
        Responders responders;
        int net = 0;
        int subNet = 0;
        // The node's further output ports (olad's Art-Net input ports 1-3), each patched
        // to a universe of its own (kUniverse + 1, ...) with no responders on it.
        int furtherPorts = 0;
        QString programAddress = QStringLiteral("2.0.0.1");
        QString nodeAddress = QStringLiteral("2.0.0.2");
        int prefixLength = 8;
    };

    OlaArtNetNode();
    explicit OlaArtNetNode(const Setup &setup);
    ~OlaArtNetNode();
    OlaArtNetNode(const OlaArtNetNode &) = delete;
    OlaArtNetNode &operator=(const OlaArtNetNode &) = delete;

    enum class Start {
        Running,
        Unavailable, // this machine cannot run it (not root, no ola, no namespaces): skip
        Failed
    };
    // Makes the namespaces, writes the config, starts olad and waits (at most 60 s)
    // until the node lists every responder on its universe. Otherwise the reason (and
    // olad's output) is in *whyNot.
    Start start(QString *whyNot);
    void stop();
    bool isRunning() const;
    // olad ended and started again at the same address, with other responders (a node
    // restarted with a new table of devices); waits as start() does.
    bool restart(const Responders &responders, QString *whyNot);
    // olad ended (when it runs) and started again at the same address as the node
    // `setup` describes (its responders, Net, Sub-Net and ports; the addresses and the
    // mask stay): a node its user set up anew; waits as start() does.
    bool restartAs(const Setup &setup, QString *whyNot);
    // olad stopped where it is (SIGSTOP), or let go on (SIGCONT): a node that answers
    // nothing for a while (busy, booting), then what reached it meanwhile all at once.
    bool freeze(bool frozen, QString *whyNot);
    // olad ended; the namespaces, the address and the config stay (a node switched
    // off). resume() starts olad again there and waits as start() does.
    void halt();
    bool resume(QString *whyNot);
    // The node's end of the link taken down or up (its cable pulled or plugged in): the
    // program's adapter loses or regains its carrier. olad is left as it is.
    bool setLinkUp(bool up, QString *whyNot);
    // olad ended, the node's side given `address` in place of its own (same interface,
    // so the same MAC address: a DHCP lease that changed while the node restarted), and
    // olad started again there with its responders; waits as start() does.
    bool moveTo(const QString &address, QString *whyNot);
    // The responders' port patched to the node's universe, or unpatched (the node's
    // table empties as if every fixture left); waits until the node lists them, or none.
    bool patchResponders(bool patched, QString *whyNot);

    // The program's side (valid between start() and stop()).
    NetNamespace &programSide() { return *m_programSide; }
    QString programAddress() const { return m_setup.programAddress; }
    QString nodeAddress() const { return m_setup.nodeAddress; }
    // The node's long name, as its ArtPollReply gives it.
    static QString longName();
    // The subnet mask of both sides, in dotted form.
    QString netmask() const;
    // Connection settings for the program's side: its address and mask, Ethernet up.
    std::unique_ptr<ConnectionSettings> programSettings() const;
    const Responders &responders() const { return m_setup.responders; }
    // The 15-bit port-address of the node's output port.
    quint16 portAddress() const { return quint16(m_setup.net << 8 | m_setup.subNet << 4 | kUniverse); }
    // The port-addresses of every patched output port of the node, the responders' first.
    QList<quint16> portAddresses() const;

    // One of the node's own command-line clients (ola_rdm_get, ...), run in the node's
    // namespace, at most 30 s.
    ProcessRun::Result client(const QString &tool, const QStringList &arguments) const;
    // The UIDs the node itself lists on its universe (ola_rdm_discover), sorted.
    QList<qint64> listedUids() const;
    // ola_rdm_get of one PID by its name in the client ("device_label"): the client's
    // output, trimmed. *ok false when the client failed (then what became of it).
    QString rdmGet(qint64 uid, int subDevice, const QString &pid, bool *ok = nullptr) const;
    // One "Name: value" line of an ola_rdm_get output ("Sub Device Count"); empty if absent.
    static QString field(const QString &output, const QString &name);
    static QString uidText(qint64 uid);

    // What olad printed so far (its log), for failure messages.
    QString log() const;

private:
    // fresh: a new config folder; otherwise the files of the one there are rewritten.
    bool writeConfig(QString *whyNot, bool fresh = true);
    static bool available(QString *whyNot);
    Start makeNetwork(QString *whyNot);
    // olad started in the node's namespace, waited for until it lists its responders.
    bool launch(QString *whyNot);
    void endOlad();
    bool waitUntilListed(int count, QString *whyNot);
    // The file olad's output goes to, in its config folder.
    QString logPath() const;

    Setup m_setup;
    std::unique_ptr<NetNamespace> m_programSide;
    std::unique_ptr<NetNamespace> m_nodeSide;
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QProcess> m_olad;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
    int m_nodeNsFd = -1;
};
