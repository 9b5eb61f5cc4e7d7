/*
 * Drives ConnectionSettings over adapter lists that the tests make up, and checks which entry is
 * chosen, what is stored, which signals fire and which commands reach the network tool. A test
 * fills the fake lists, may store a key in QSettings, and then builds the object, which scans once
 * on construction; later scans come from explicit read_Interfaces() calls. Changes run in
 * NetworkConfigManager children of the object, so a test waits until none is left before it
 * compares the recorded calls. The tool override, the admin provider and the settings are shared
 * by the whole process, which is why they are set up afresh around each test.
 */
#include <QtTest>

#include "StandInTool.h"
#include "TestLog.h"
#include "communication/ConnectionSettings.h"
#include "platform/AdminRights.h"
#include "platform/NetworkTool.h"
#include "communication/NetworkConfigManager.h"
#include "logger.h"

#include <QNetworkInterface>
#include <QSettings>

using Addr = QPair<QString, QString>;

// Adapter scans over fake adapter lists; changes go to a stand-in tool.
class TestConnectionSettings : public QObject
{
    Q_OBJECT

    QList<NetworkAdapterInfo> m_adapters;
    // Names of the adapters that count as DHCP. Like the adapter list it is read through a
    // callback, so an edit made after make() shows at the next scan.
    QSet<QString> m_dhcp;
    // Records the argument list of each command instead of changing the machine. A new one is made
    // for each test, so calls() starts empty.
    std::unique_ptr<StandInTool> m_tool;
    // Gives the DHCP client's pid file a place of its own; QTemporaryDir deletes the folder when
    // the next init() replaces it.
    std::unique_ptr<QTemporaryDir> m_pidFolder;

    static NetworkAdapterInfo adapter(const QString &name, const QList<Addr> &addrs, bool running = true,
                                      const QString &mac = QStringLiteral("00:1A:2B:3C:4D:5E"), int index = -1)
    {
        NetworkAdapterInfo a;
        a.name = name;
        a.index = index >= 0 ? index : loIndex();
        a.hardwareAddress = mac;
        a.isRunning = running;
        for (const auto &p : addrs)
            a.addresses.append({p.first, p.second, -1, true});
        return a;
    }
    // Asks the system for the first interface flagged as loopback, since the index and the name
    // differ between platforms; 1 is the fallback when none is flagged.
    static int loIndex()
    {
        for (const auto &i : QNetworkInterface::allInterfaces()) {
            if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
                return i.index();
        }
        return 1;
    }
    // Builds the object under test. The callbacks capture this and read the members at each call,
    // so a test imitates a change in the system by assigning m_adapters and calling
    // read_Interfaces(). DHCP names and a stored key that matter at startup must be in place
    // before this call.
    std::unique_ptr<ConnectionSettings> make()
    {
        ConnectionSettingsEnvironment env;
        env.listAdapters = [this] { return m_adapters; };
        env.isDhcpEnabled = [this](const QString &n) { return m_dhcp.contains(n); };
        env.refreshMs = 3600000; // scans are driven by the test
        return std::make_unique<ConnectionSettings>(env);
    }
    // Gives an empty string when no key is stored, so a test that must tell "absent" from "empty"
    // asks contains() first.
    static QString storedKey()
    {
        return QSettings("pellam", "orbanis").value("connection/interface_key").toString();
    }
    // Puts a choice in the settings as an earlier session would have left it. Call it before
    // make() to have it taken as the startup choice.
    static void store(const QString &key)
    {
        QSettings s("pellam", "orbanis");
        s.setValue("connection/interface_key", key);
    }
    // A change as the page asks for it: an assignment, or (request -1) SAVE with the
    // typed address and the mask 255.0.0.0.
    static void ask(ConnectionSettings &s, int request, const QString &typedIP = QStringLiteral("10.0.0.9"))
    {
        if (request >= 0) {
            s.handleIpAssignmentChange(request);
        } else {
            // Both typed values go in first, because updateIpAndSubnet() takes no arguments and
            // works from what was typed.
            s.setUserUpdatedIP(typedIP);
            s.setUserUpdatedSub(QStringLiteral("255.0.0.0"));
            s.updateIpAndSubnet();
        }
    }
    // The loopback adapter listed with a second address: its entries are named by
    // address, and a change of the one chosen replaces that address in place.
    static NetworkAdapterInfo twoAddresses()
    {
        return adapter("eth0", {{"127.0.0.1", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}});
    }
    // Turns the placeholders in expected calls into this machine's values: where loopback is
    // called "lo0", "[dev][lo]" becomes "[dev][lo0]", and "[pid]" becomes the path of the pid
    // file. It asks the current tool for that path, so it needs the override set by init(). Qt
    // runs a data function before init(), so the rows keep the placeholders and the test bodies
    // call this.
    static QStringList lo(const QStringList &calls)
    {
        QStringList out;
        const QString name = QNetworkInterface::interfaceNameFromIndex(loIndex());
        const NetworkTool tool = NetworkTool::current();
        for (const QString &c : calls)
            out.append(QString(c).replace("[lo]", "[" + name + "]").replace("[pid]", "[" + tool.dhcpPidFile(name) + "]"));
        return out;
    }

private slots:
    // Runs before every data row as well as every plain test, so no stored key, adapter or
    // recorded call carries over from one row to the next.
    void init()
    {
        m_adapters.clear();
        m_dhcp.clear();
        QSettings("pellam", "orbanis").clear();
        AdminRights::setProvider([] { return true; });
        m_tool = std::make_unique<StandInTool>(QStringLiteral("ip"));
        m_pidFolder = std::make_unique<QTemporaryDir>();
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, m_tool->program(), m_tool->program(),
                                             m_pidFolder->path()));
    }
    // Qt calls this after a failed test too, so the process-wide override and admin provider do
    // not leak into the next one.
    void cleanup()
    {
        NetworkTool::setOverride(std::nullopt);
        AdminRights::setProvider({});
    }

    void keys_data()
    {
        QTest::addColumn<QList<NetworkAdapterInfo>>("adapters");
        QTest::addColumn<QStringList>("dhcp");
        // The number at the end is the assignment: 0 is DHCP, 1 a manual address, 2 the Art-Net
        // default and 3 belongs to the "(None)" entry. The entries are listed in key order, and
        // "(" sorts before letters, so "(None)" comes first.
        QTest::addColumn<QStringList>("entries"); // key=ip/mask/assignment
        QTest::newRow("no adapters") << QList<NetworkAdapterInfo>{} << QStringList{}
                                     << QStringList{"(None)=0.0.0.0/0.0.0.0/3"};
        // Upper case sorts before lower case by code unit ("E" is 0x45, "e" is 0x65), so
        // "Ethernet" precedes "eth0" although the scan delivers them the other way round.
        QTest::newRow("one address, ordered by code unit")
            << QList<NetworkAdapterInfo>{adapter("eth0", {{"10.0.0.5", "255.255.255.0"}}),
                                         adapter("Ethernet", {{"192.168.1.2", "255.255.255.0"}})}
            << QStringList{}
            << QStringList{"(None)=0.0.0.0/0.0.0.0/3", "Ethernet=192.168.1.2/255.255.255.0/1",
                           "eth0=10.0.0.5/255.255.255.0/1"};
        // The IPv6 address gets no entry. Two IPv4 addresses remain, and as the bare name would be
        // ambiguous, each key carries its address in parentheses.
        QTest::newRow("two static addresses")
            << QList<NetworkAdapterInfo>{adapter("Ethernet", {{"10.0.0.5", "255.0.0.0"}, {"fe80::1", "ffff:ffff:ffff:ffff::"},
                                                              {"192.168.1.7", "255.255.255.0"}})}
            << QStringList{}
            << QStringList{"(None)=0.0.0.0/0.0.0.0/3", "Ethernet (10.0.0.5)=10.0.0.5/255.0.0.0/1",
                           "Ethernet (192.168.1.7)=192.168.1.7/255.255.255.0/1"};
        // Under DHCP the adapter stays a single entry with its bare name, and the first address is
        // the one shown.
        QTest::newRow("two addresses with DHCP")
            << QList<NetworkAdapterInfo>{adapter("Ethernet", {{"10.0.0.5", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}})}
            << QStringList{"Ethernet"}
            << QStringList{"(None)=0.0.0.0/0.0.0.0/3", "Ethernet=10.0.0.5/255.0.0.0/0"};
        // An adapter without an IPv4 address is still listed, with x in place of the numbers, so
        // that it can be chosen and configured.
        QTest::newRow("no IPv4")
            << QList<NetworkAdapterInfo>{adapter("wlan0", {{"fe80::1", "ffff:ffff:ffff:ffff::"}}, false)}
            << QStringList{} << QStringList{"(None)=0.0.0.0/0.0.0.0/3", "wlan0=x.x.x.x/x.x.x.x/1"};
        // Only "a" meets all conditions. "b" has the right address with the wrong mask, "c" is one
        // off in the last octet (95 instead of 94), and the hardware address of "d" has three
        // octets, too few to derive a default from. These three count as manual.
        QTest::newRow("art-net default needs its mask")
            << QList<NetworkAdapterInfo>{adapter("a", {{"2.60.77.94", "255.0.0.0"}}),
                                         adapter("b", {{"2.60.77.94", "255.255.0.0"}}),
                                         adapter("c", {{"2.60.77.95", "255.0.0.0"}}),
                                         adapter("d", {{"2.60.77.94", "255.0.0.0"}}, true, "00:1A:2B")}
            << QStringList{}
            << QStringList{"(None)=0.0.0.0/0.0.0.0/3", "a=2.60.77.94/255.0.0.0/2", "b=2.60.77.94/255.255.0.0/1",
                           "c=2.60.77.95/255.0.0.0/1", "d=2.60.77.94/255.0.0.0/1"};
    }
    void keys()
    {
        QFETCH(QList<NetworkAdapterInfo>, adapters);
        QFETCH(QStringList, dhcp);
        QFETCH(QStringList, entries);
        m_adapters = adapters;
        m_dhcp = QSet<QString>(dhcp.begin(), dhcp.end());
        auto s = make();
        QStringList got;
        // Held in one variable, so that cbegin() and cend() below belong to the same container.
        const auto table = s->interfaceTable();
        // The three strings go through one arg() call, which accepts only strings; the number for
        // %4 needs a call of its own.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            got.append(QStringLiteral("%1=%2/%3/%4").arg(it.key(), it->ipAddress, it->subnetMask).arg(it->ipAssignment));
        QCOMPARE(got, entries);
        // The list offered to the user has the same order as the table, so an index into it names
        // the matching key.
        QCOMPARE(s->getInterfacesList(), table.keys());
    }

    void artNetDefaultAddress_data()
    {
        QTest::addColumn<QString>("mac");
        QTest::addColumn<QString>("address");
        // A leading 2 is followed by the last three octets in decimal: 3C is 60, 4D is 77, 5E is
        // 94. The first three octets play no part in the result.
        QTest::newRow("example") << "00:1A:2B:3C:4D:5E" << "2.60.77.94";
        // Hex digits are read in either case: ff, 00, 01 give 255, 0, 1, the ends of the octet
        // range among them.
        QTest::newRow("lower case") << "00:1a:2b:ff:00:01" << "2.255.0.1";
        // A hardware address without all six octets yields an empty string instead of a partial
        // address.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("short") << "00:1A:2B:3C:4D" << "";
    }
    void artNetDefaultAddress()
    {
        QFETCH(QString, mac);
        QFETCH(QString, address);
        QCOMPARE(ConnectionSettings::artNetDefaultAddress(mac), address);
        // Deriving and recognising must agree. Rows without a derived address skip this, as there
        // is nothing to recognise.
        if (!address.isEmpty())
            QVERIFY(ConnectionSettings::isArtNetDefaultAddress(address, mac));
        // The right last three octets after a 3 instead of the 2 are no default, and neither is
        // this address for an empty or short hardware address.
        QVERIFY(!ConnectionSettings::isArtNetDefaultAddress("3.60.77.94", mac));
    }

    void startupChoice_data()
    {
        QTest::addColumn<QString>("stored"); // "-" none stored
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("storedAfter");
        // Starting with nothing stored shows "(None)" but does not write it: only a choice by the
        // user creates the key.
        QTest::newRow("nothing stored") << "-" << "(None)" << "0.0.0.0" << "-";
        QTest::newRow("present") << "eth0" << "eth0" << "10.0.0.5" << "eth0";
        // The stored text contains "(None)" without being that entry or any listed one, so it is
        // handled as an absent adapter and kept as it was.
        QTest::newRow("contains None") << "Ethernet (None)" << "(None)" << "0.0.0.0" << "Ethernet (None)";
        // An adapter missing at start keeps its stored choice until the user picks another.
        QTest::newRow("absent") << "eth9" << "(None)" << "0.0.0.0" << "eth9";
    }
    void startupChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, current);
        QFETCH(QString, ip);
        QFETCH(QString, storedAfter);
        if (stored != "-")
            store(stored);
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.255.255.0"}})};
        auto s = make();
        QCOMPARE(s->getCurrentInterfaceStr(), current);
        QCOMPARE(s->current_IP(), ip);
        // The display name drops the parentheses of the "(None)" key; for an adapter, name and key
        // are the same here.
        QCOMPARE(s->currentInterfaceName(), current == "(None)" ? QStringLiteral("None") : current);
        QCOMPARE(s->getCurrentInterface(), s->getInterfacesList().indexOf(current));
        // contains() separates "nothing stored" from a stored value, so a "(None)" written at
        // startup would show up as a difference from "-".
        QCOMPARE(QSettings("pellam", "orbanis").contains("connection/interface_key") ? storedKey() : "-", storedAfter);
        QVERIFY(s->isRefreshTimerActive());
    }

    // The stored key is remembered while its adapter is missing. As soon as a scan lists it, it is
    // chosen without the user's help and announced once; the spy is created after make(), so
    // signals from construction are not counted.
    void storedAdapterAppearsLater()
    {
        store("eth9");
        auto s = make();
        QSignalSpy chosen(s.get(), &ConnectionSettings::currentInterfaceChanged);
        m_adapters = {adapter("eth9", {{"10.0.0.9", "255.0.0.0"}})};
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth9"));
        QCOMPARE(s->current_IP(), QStringLiteral("10.0.0.9"));
        QCOMPARE(chosen.count(), 1);
    }

    // The list is "(None)", "eth0", "eth1" at 0, 1 and 2. Index 3 is therefore the first one past
    // the end, and both it and the negative index fall back to "(None)".
    void chooseByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::newRow("first adapter") << 1 << "eth0";
        QTest::newRow("none entry") << 0 << "(None)";
        QTest::newRow("count") << 3 << "(None)";
        QTest::newRow("minus two") << -2 << "(None)";
    }
    void chooseByIndex()
    {
        QFETCH(int, index);
        QFETCH(QString, key);
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.255.255.0"}}), adapter("eth1", {{"10.0.1.5", "255.255.255.0"}})};
        // The start is "eth1", which no row selects, so each row is a real change and must emit
        // exactly one signal.
        store("eth1");
        auto s = make();
        // Set before the spies exist, so the one signal counted below is the reset that comes with
        // choosing an interface: half-made manual input must not carry over to another adapter.
        s->setIsManualIpAssignmentSelectedByUser(true);
        QSignalSpy chosen(s.get(), &ConnectionSettings::currentInterfaceChanged);
        QSignalSpy manual(s.get(), &ConnectionSettings::isManualIpAssignmentSelectedByUserChanged);
        s->set_CurrentInterface(index);
        QCOMPARE(s->getCurrentInterfaceStr(), key);
        // An index out of range is stored as "(None)" as well, replacing the earlier "eth1".
        QCOMPARE(storedKey(), key);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(manual.count(), 1);
        QVERIFY(!s->isManualIpAssignmentSelectedByUser());
        QCOMPARE(s->isEth(), key != "(None)");
        QCOMPARE(s->current_IP(), key == "eth0" ? QStringLiteral("10.0.0.5") : QStringLiteral("0.0.0.0"));
    }

    // A periodic scan that finds nothing new must stay silent, or the page would be redrawn at
    // each refresh. The list has an adapter with two addresses, so keys with and without an
    // address are both covered.
    void unchangedRescanEmitsNothing()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}, {"10.0.0.6", "255.0.0.0"}}),
                      adapter("eth1", {{"10.0.1.5", "255.255.255.0"}})};
        auto s = make();
        s->set_CurrentInterface(1);
        // QSignalSpy cannot be copied, so the list holds shared pointers to the spies.
        QList<std::shared_ptr<QSignalSpy>> spies;
        const QMetaObject *mo = s->metaObject();
        // Starting at methodOffset() leaves out the signals inherited from QObject and takes those
        // the class declares itself, so a new signal is watched without being named here.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            if (mo->method(i).methodType() == QMetaMethod::Signal)
                spies.append(std::make_shared<QSignalSpy>(s.get(), mo->method(i)));
        }
        // Guards the loop above against finding too few signals and passing for nothing. The
        // number has to follow when a signal is added to or removed from ConnectionSettings.
        QCOMPARE(spies.size(), 11); // every signal of the class, the change notice among them
        s->read_Interfaces();
        s->read_Interfaces();
        for (const auto &spy : spies)
            QCOMPARE(spy->count(), 0);
    }

    void addressChangeOfChosenAdapter()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}})};
        store("eth0");
        auto s = make();
        QSignalSpy ip(s.get(), &ConnectionSettings::currentIPChanged);
        QSignalSpy list(s.get(), &ConnectionSettings::interfaceListChanged);
        m_adapters = {adapter("eth0", {{"2.60.77.94", "255.0.0.0"}})};
        s->read_Interfaces();
        QCOMPARE(ip.count(), 1);
        QCOMPARE(list.count(), 0);
        QCOMPARE(s->current_IP(), QStringLiteral("2.60.77.94"));
        QCOMPARE(s->currentIpAssignment(), int(InterfacesTypes::ART_NET_DEFAULT));
    }

    // DHCP is switched on but no address has arrived: the adapter stays chosen, shows x for the
    // address and stops counting as a usable Ethernet link, which is signalled once.
    void dhcpWithoutAddressIsNotUsable()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}})};
        m_dhcp = {"eth0"};
        store("eth0");
        auto s = make();
        QVERIFY(s->isEth());
        QSignalSpy eth(s.get(), &ConnectionSettings::currentEthSTSChanged);
        m_adapters = {adapter("eth0", {})};
        s->read_Interfaces();
        QVERIFY(!s->isEth());
        QCOMPARE(eth.count(), 1);
        QCOMPARE(s->current_IP(), QStringLiteral("x.x.x.x"));
    }

    void substringTrap()
    {
        m_adapters = {adapter("eth0", {{"2.1.1.10", "255.0.0.0"}, {"10.9.9.9", "255.0.0.0"}}),
                      adapter("eth1", {{"10.0.0.5", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}}, true,
                              "00:1A:2B:3C:4D:5F", loIndex() + 1000)};
        store("eth1 (10.0.0.5)");
        auto s = make();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth1 (10.0.0.5)"));
        s->setUserUpdatedIP("2.1.1.1");
        m_adapters[1] = adapter("eth1", {{"2.1.1.1", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}}, true,
                                "00:1A:2B:3C:4D:5F", loIndex() + 1000);
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth1 (2.1.1.1)"));
        // The typed address is dropped once its entry is found, so a later scan does not look for
        // it again.
        QVERIFY(s->userUpdatedIP().isEmpty());
    }

    // The typed address reaches the tool in canonical form; the entry it makes is
    // found again by that form, not lost for the typed text.
    void typedAddressFindsItsNewEntry()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}})};
        store("eth0 (10.0.0.5)");
        auto s = make();
        // The leading zero is read as decimal: 010 is 10, not octal 8, so the entry to look for is
        // 10.0.0.9.
        s->setUserUpdatedIP("010.0.0.9");
        m_adapters = {adapter("eth0", {{"10.0.0.9", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}})};
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth0 (10.0.0.9)"));
        QVERIFY(s->userUpdatedIP().isEmpty());
    }

    void otherAdapterRemovedKeepsChoice()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}, {"10.0.0.6", "255.0.0.0"}}),
                      adapter("eth1", {{"10.0.1.5", "255.255.255.0"}})};
        store("eth0 (10.0.0.5)");
        auto s = make();
        QSignalSpy list(s.get(), &ConnectionSettings::interfaceListChanged);
        QSignalSpy chosen(s.get(), &ConnectionSettings::currentInterfaceChanged);
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}})}; // eth0 (10.0.0.6) and eth1 gone
        m_adapters.append(adapter("eth2", {{"10.0.2.5", "255.0.0.0"}}));
        s->read_Interfaces();
        // The chosen key itself became "eth0" (one address left): found again by name.
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth0"));
        QCOMPARE(chosen.count(), 1);
        QVERIFY(list.count() >= 1);

        s->set_CurrentInterface(s->getInterfacesList().indexOf("eth2"));
        chosen.clear();
        // Removing eth0 moves "eth2" from index 2 to index 1. The choice must follow the key, not
        // the position, and without a signal.
        m_adapters.removeFirst(); // eth0 goes: not the chosen one
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth2"));
        QCOMPARE(chosen.count(), 0);
    }

    void transientDisappearance()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}})};
        store("eth0");
        auto s = make();
        QSignalSpy chosen(s.get(), &ConnectionSettings::currentInterfaceChanged);
        // Gone for one scan: nothing visible changes for good.
        const auto eth0 = m_adapters;
        m_adapters.clear();
        s->read_Interfaces();
        m_adapters = eth0;
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth0"));
        QCOMPARE(storedKey(), QStringLiteral("eth0"));

        // Gone longer: "(None)" is shown, the stored choice stays and comes back with the adapter.
        m_adapters.clear();
        // One scan without the adapter is tolerated; the second in a row makes the choice fall
        // back to "(None)".
        s->read_Interfaces();
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("(None)"));
        QCOMPARE(s->current_IP(), QStringLiteral("0.0.0.0"));
        QVERIFY(!s->isEth());
        QCOMPARE(storedKey(), QStringLiteral("eth0"));
        m_adapters = eth0;
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth0"));
        QCOMPARE(s->current_IP(), QStringLiteral("10.0.0.5"));
        QVERIFY(s->isEth());
        // Counted over the whole test so far: one change to "(None)" and one back. The single
        // missed scan at the start adds none.
        QCOMPARE(chosen.count(), 2);

        // The user's own choice meanwhile wins.
        m_adapters.clear();
        s->read_Interfaces();
        s->read_Interfaces();
        // "(None)" is already shown at this point, but picking it is still a choice by the user:
        // it overwrites the stored "eth0", so the returning adapter is not selected again.
        s->set_CurrentInterface(0);
        m_adapters = eth0;
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("(None)"));
        QCOMPARE(storedKey(), QStringLiteral("(None)"));
    }

    void assignmentChange_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("dhcp");
        QTest::addColumn<int>("request");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("manualOpened");
        QTest::newRow("art-net default") << "10.0.0.5" << "255.0.0.0" << false << 2
                                         << QStringList{"[-4][address][replace][2.60.77.94/8][dev][lo]",
                                                        "[-4][address][del][127.0.0.1/8][dev][lo]"}
                                         << false;
        // Permanent addresses are flushed before the DHCP client starts, and the client gets a pid
        // file for this adapter.
        QTest::newRow("dhcp") << "10.0.0.5" << "255.0.0.0" << false << 0
                              << QStringList{"[-4][address][flush][dev][lo][scope][global][permanent]", "[-nw][-pf][pid][lo]"}
                              << false;
        QTest::newRow("dhcp to manual keeps the lease's address") << "10.0.0.5" << "255.255.0.0" << true << 1
                              << QStringList{"[-4][address][replace][10.0.0.5/16][dev][lo]",
                                             "[-4][address][del][127.0.0.1/8][dev][lo]"}
                              << false;
        // Asking for manual here only opens the input fields. No command runs, since there is no
        // new address before the user saves one.
        QTest::newRow("manual at art-net default opens fields") << "2.60.77.94" << "255.0.0.0" << false << 1
                                                               << QStringList{} << true;
        QTest::newRow("manual on manual does nothing") << "10.0.0.5" << "255.0.0.0" << false << 1 << QStringList{}
                                                       << false;
        QTest::newRow("none is unknown") << "10.0.0.5" << "255.0.0.0" << false << 3 << QStringList{} << false;
    }
    void assignmentChange()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(bool, dhcp);
        QFETCH(int, request);
        QFETCH(QStringList, calls);
        QFETCH(bool, manualOpened);
        m_adapters = {adapter("eth0", {{ip, mask}})};
        if (dhcp)
            m_dhcp = {"eth0"};
        store("eth0");
        auto s = make();
        s->handleIpAssignmentChange(request);
        QCOMPARE(s->isManualIpAssignmentSelectedByUser(), manualOpened);
        // Checked before waiting for the run, so a change that was just asked for must leave the
        // periodic scan switched on.
        QVERIFY(s->isRefreshTimerActive());
        // Each change's manager is gone once its run is over.
        QTRY_VERIFY_WITH_TIMEOUT(s->findChildren<NetworkConfigManager *>().isEmpty(), 10000);
        QCOMPARE(m_tool->calls(), lo(calls));
    }

    void artNetDefaultOnOneOfSeveralIsFoundAgain()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}})};
        store("eth0 (10.0.0.5)");
        auto s = make();
        s->handleIpAssignmentChange(2); // in place; the stand-in lo lacks 10.0.0.5, so it fails
        QVERIFY(m_tool->calls().isEmpty());
        m_adapters = {adapter("eth0", {{"2.60.77.94", "255.0.0.0"}, {"192.168.1.7", "255.255.255.0"}})};
        s->read_Interfaces();
        QCOMPARE(s->getCurrentInterfaceStr(), QStringLiteral("eth0 (2.60.77.94)"));
        QCOMPARE(s->currentIpAssignment(), int(InterfacesTypes::ART_NET_DEFAULT));
    }

    void saveSendsCanonicalAddress()
    {
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}})};
        store("eth0");
        auto s = make();
        s->setUserUpdatedIP("010.0.0.9");
        s->setUserUpdatedSub("255.255.255.000");
        s->updateIpAndSubnet();
        QTRY_VERIFY_WITH_TIMEOUT(s->findChildren<NetworkConfigManager *>().isEmpty(), 10000);
        QCOMPARE(m_tool->calls().value(0), lo({"[-4][address][replace][10.0.0.9/24][dev][lo]"}).first());
        // The field keeps the user's own spelling, as no scan has listed the new address yet.
        QCOMPARE(s->userUpdatedIP(), QStringLiteral("010.0.0.9"));
    }

    // Every change the user asks for comes back to the page as it ended: a refusal at
    // once, a run that the tool turned down once it has ended. Success is logged only
    // for a change that was made, never for one merely started.
    void changeOutcomeIsTold_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("toolExit");
        QTest::addColumn<int>("adapterIndex"); // -1: the loopback adapter
        QTest::addColumn<bool>("inPlace");     // the adapter holds two addresses: one is replaced
        QTest::addColumn<int>("request");      // an assignment, or -1 for SAVE with typed values
        QTest::addColumn<QString>("typedIP");
        QTest::addColumn<QString>("failure"); // start of the told failure; empty: applied
        QTest::newRow("art-net default applied") << true << 0 << -1 << false << 2 << "" << "";
        QTest::newRow("art-net default, tool refuses") << true << 2 << -1 << false << 2 << ""
                                                       << "ip command failed. Exit code: 2";
        QTest::newRow("dhcp, tool refuses") << true << 2 << -1 << false << 0 << "" << "ip command failed. Exit code: 2";
        QTest::newRow("no rights") << false << 0 << -1 << false << 2 << ""
                                   << "Administrator privileges required to change network configuration";
        // No interface is expected to have this index, so the change fails at the lookup, before
        // any command.
        QTest::newRow("adapter gone") << true << 0 << 999999 << false << 0 << ""
                                      << "Adapter with interface index 999999 not found";
        QTest::newRow("save applied") << true << 0 << -1 << false << -1 << "10.0.0.9" << "";
        QTest::newRow("save, typed address invalid") << true << 0 << -1 << false << -1 << "10..0.9"
                                                     << "Invalid IP address: 10..0.9";
        QTest::newRow("save, tool refuses") << true << 2 << -1 << false << -1 << "10.0.0.9"
                                            << "ip command failed. Exit code: 2";
        QTest::newRow("in place: art-net default applied") << true << 0 << -1 << true << 2 << "" << "";
        // A replacement in place deletes the old address first, so a refusing tool shows up as a
        // failed delete, unlike the plain "ip command failed" of an adapter with one address.
        QTest::newRow("in place: art-net default, tool refuses")
            << true << 2 << -1 << true << 2 << "" << "Failed to delete old IP address 127.0.0.1. Error: exit code 2";
        QTest::newRow("in place: save applied") << true << 0 << -1 << true << -1 << "10.0.0.9" << "";
        QTest::newRow("in place: save, tool refuses")
            << true << 2 << -1 << true << -1 << "10.0.0.9"
            << "Failed to delete old IP address 127.0.0.1. Error: exit code 2";
        QTest::newRow("in place: save, typed address invalid") << true << 0 << -1 << true << -1 << "10..0.9"
                                                               << "Invalid IP address: 10..0.9";
    }
    void changeOutcomeIsTold()
    {
        QFETCH(bool, admin);
        QFETCH(int, toolExit);
        QFETCH(int, adapterIndex);
        QFETCH(bool, inPlace);
        QFETCH(int, request);
        QFETCH(QString, typedIP);
        QFETCH(QString, failure);
        // The log is part of what is checked, so the test stops here if no log could be started.
        QVERIFY(!TestLog::start().isEmpty());
        // Success is logged at Info level; with a higher threshold the check for the applied text
        // could not succeed.
        Logger::instance()->setLevel(LoggerLevel::Info);
        AdminRights::setProvider([admin] { return admin; });
        m_tool->setExitCode(toolExit);
        if (inPlace) {
            m_adapters = {twoAddresses()};
            store("eth0 (127.0.0.1)");
        } else {
            m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}}, true, "00:1A:2B:3C:4D:5E", adapterIndex)};
            store("eth0");
        }
        auto s = make();
        QSignalSpy failed(s.get(), &ConnectionSettings::configurationFailed);
        // Taken just before the request, so text from construction or earlier rows cannot satisfy
        // the checks on the log.
        const qint64 mark = TestLog::mark();
        // Announces the expected warning. Qt also fails the test if the message never comes, so
        // this checks that it is written.
        if (!admin)
            QTest::ignoreMessage(QtWarningMsg, "Administrator privileges required to change network configuration");
        ask(*s, request, typedIP);
        QTRY_VERIFY_WITH_TIMEOUT(s->findChildren<NetworkConfigManager *>().isEmpty(), 60000);
        const QByteArray log = TestLog::since(mark);
        // An assignment and a SAVE report success in different words, so the text searched for
        // depends on the request.
        const QByteArray applied = request >= 0 ? "Successfully applied IP assignment change" : "] success ";
        if (failure.isEmpty()) {
            QCOMPARE(failed.count(), 0);
            QVERIFY2(log.contains(applied), log.constData());
        } else {
            // Exactly one: a failure must neither be lost nor be told twice.
            QCOMPARE(failed.count(), 1);
            const QString told = failed.first().first().toString();
            QVERIFY2(told.startsWith(failure), qPrintable(told));
            QVERIFY2(!log.contains(applied), log.constData());
            // The log says why as well (its first line: the tool's output may span more).
            QVERIFY2(log.contains(told.section(QLatin1Char('\n'), 0, 0).toUtf8()), log.constData());
        }
        if (inPlace)
            QCOMPARE(m_tool->calls().value(0),
                     failure.startsWith("Invalid") ? QString() : lo({"[-4][address][del][127.0.0.1/8][dev][lo]"}).first());
    }

    // A change asked for while the one before still runs is refused and the page told
    // why; two runs at once would interleave their commands on one adapter. Once the
    // first has ended (here: stopped by its time limit), the next is taken.
    void secondChangeWhileOneRuns_data()
    {
        QTest::addColumn<int>("first");  // an assignment, or -1 for SAVE
        QTest::addColumn<int>("second");
        QTest::newRow("save, save") << -1 << -1;
        QTest::newRow("save, dhcp") << -1 << int(InterfacesTypes::DHCP);
        QTest::newRow("dhcp, art-net default") << int(InterfacesTypes::DHCP) << int(InterfacesTypes::ART_NET_DEFAULT);
        QTest::newRow("art-net default, save") << int(InterfacesTypes::ART_NET_DEFAULT) << -1;
    }
    void secondChangeWhileOneRuns()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}})};
        store("eth0");
        // Built by hand because make() offers no way to shorten the time limit of a run.
        ConnectionSettingsEnvironment env;
        env.listAdapters = [this] { return m_adapters; };
        env.isDhcpEnabled = [](const QString &) { return false; };
        env.refreshMs = 3600000;
        NetworkConfigTimings timings;
        // Short enough that the stuck run ends soon, yet it must outlast the step from the first
        // recorded call to the second request; otherwise the second would find nothing running.
        timings.runMs = 3000;
        // The timings are captured by value, and the manager gets the given parent, which is what
        // lets findChildren() see it.
        env.makeManager = [timings](QObject *parent) { return new NetworkConfigManager(parent, timings); };
        ConnectionSettings s(env);
        QSignalSpy failed(&s, &ConnectionSettings::configurationFailed);
        m_tool->setSleepSeconds(600); // the first run's command never ends by itself
        ask(s, first);
        // Waits for the first command to be recorded, which proves that the first change is
        // running when the second is asked for.
        QTRY_COMPARE_WITH_TIMEOUT(m_tool->calls().size(), 1, 30000);
        ask(s, second);
        // The refusal arrives within the call itself, without a turn of the event loop.
        QCOMPARE(failed.count(), 1);
        const QString told = failed.first().first().toString();
        QVERIFY2(told.startsWith(QStringLiteral("Another network change is still being made")), qPrintable(told));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 60000); // the first run stopped at its limit
        QVERIFY2(failed.last().first().toString().contains(QStringLiteral("timed out")),
                 qPrintable(failed.last().first().toString()));
        // Still the one command of the first run: the refused change was dropped, not queued for
        // later.
        QCOMPARE(m_tool->calls().size(), 1);
        m_tool->setSleepSeconds(0);
        ask(s, second);
        QTRY_VERIFY_WITH_TIMEOUT(s.findChildren<NetworkConfigManager *>().isEmpty(), 30000);
        // The repeated request went through: the count still holds only the refusal and the
        // timeout.
        QCOMPARE(failed.count(), 2);
        QVERIFY(m_tool->calls().size() > 1);
    }

    // The same while one of the adapter's addresses is being replaced, its first step
    // held by the tool: the replacement ends as it would have, and nothing of the
    // refused change has run meanwhile.
    void secondChangeWhileAReplacementRuns_data()
    {
        QTest::addColumn<int>("first"); // an assignment, or -1 for SAVE
        QTest::addColumn<int>("second");
        QTest::newRow("art-net default, save") << int(InterfacesTypes::ART_NET_DEFAULT) << -1;
        QTest::newRow("save, dhcp") << -1 << int(InterfacesTypes::DHCP);
        QTest::newRow("save, art-net default") << -1 << int(InterfacesTypes::ART_NET_DEFAULT);
    }
    void secondChangeWhileAReplacementRuns()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        m_adapters = {twoAddresses()};
        store("eth0 (127.0.0.1)");
        auto s = make();
        QSignalSpy failed(s.get(), &ConnectionSettings::configurationFailed);
        // The tool keeps its first command waiting until release(), so the replacement stays half
        // done for as long as the test needs, with no time limit to race against.
        m_tool->hold();
        ask(*s, first);
        QTRY_COMPARE_WITH_TIMEOUT(m_tool->calls().size(), 1, 60000);
        ask(*s, second);
        QCOMPARE(failed.count(), 1);
        const QString told = failed.first().first().toString();
        QVERIFY2(told.startsWith(QStringLiteral("Another network change is still being made")), qPrintable(told));
        m_tool->release();
        QTRY_VERIFY_WITH_TIMEOUT(s->findChildren<NetworkConfigManager *>().isEmpty(), 60000);
        // Only the refusal was told; the held replacement itself ended without a failure.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(m_tool->calls().size(), 2); // the delete and the add of the replacement
        // The same request is accepted once the manager of the first is gone, so a refusal leaves
        // nothing locked.
        ask(*s, second);
        QTRY_VERIFY_WITH_TIMEOUT(s->findChildren<NetworkConfigManager *>().isEmpty(), 60000);
        QCOMPARE(failed.count(), 1);
        QVERIFY(m_tool->calls().size() > 2);
    }

    // Without rights the change is refused before the tool is called, and the periodic scan goes
    // on.
    void changesRefusedWithoutAdmin()
    {
        AdminRights::setProvider([] { return false; });
        m_adapters = {adapter("eth0", {{"10.0.0.5", "255.0.0.0"}})};
        store("eth0");
        auto s = make();
        QTest::ignoreMessage(QtWarningMsg, "Administrator privileges required to change network configuration");
        s->handleIpAssignmentChange(2);
        QTRY_VERIFY_WITH_TIMEOUT(s->findChildren<NetworkConfigManager *>().isEmpty(), 10000);
        QVERIFY(m_tool->calls().isEmpty());
        QVERIFY(s->isRefreshTimerActive());
    }

    // The setters signal only a real change. USB starts as true, so set_USBSTS(true) is silent and
    // false counts once; DFU starts as false, so the first true counts and the repeated one does
    // not.
    void flagSetters()
    {
        auto s = make();
        QVERIFY(s->isUSB());
        QVERIFY(!s->isDFU());
        QSignalSpy usb(s.get(), &ConnectionSettings::currentUSBSTSChanged);
        QSignalSpy dfu(s.get(), &ConnectionSettings::currentDFUSTSChanged);
        s->set_USBSTS(true);
        s->set_USBSTS(false);
        s->set_DFUSTS(true);
        s->set_DFUSTS(true);
        QCOMPARE(usb.count(), 1);
        QCOMPARE(dfu.count(), 1);
    }
};

// Provides a main() with an event loop but no GUI, which the timers, processes and waits here
// need. The moc file is included after it because the Q_OBJECT class is declared in a source file,
// not a header.
QTEST_GUILESS_MAIN(TestConnectionSettings)
#include "tst_ConnectionSettings.moc"
