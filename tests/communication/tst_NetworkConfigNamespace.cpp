#include <QtTest>

#include "NetNamespace.h"
#include "StandInTool.h"
#include "communication/ConnectionSettings.h"
#include "platform/AdminRights.h"
#include "platform/NetworkAdapters.h"
#include "platform/NetworkTool.h"
#include "communication/NetworkConfigManager.h"

// Real address changes with iproute2 on a veth pair inside a private network
// namespace that the test makes and removes. Needs root (CI runs as root).
class TestNetworkConfigNamespace : public QObject
{
    Q_OBJECT

    NetNamespace m_ns;
    int m_va = -1;

    QStringList ipv4Of(const QString &name)
    {
        NetworkAdapterInfo info;
        if (!NetworkAdapters::findByName(name, &info))
            return {};
        QStringList out;
        for (const auto &a : std::as_const(info.addresses)) {
            if (a.ip.count('.') == 3)
                out.append(QStringLiteral("%1/%2").arg(a.ip).arg(a.prefixLength));
        }
        out.sort();
        return out;
    }
    void resetVa(const QStringList &addresses)
    {
        QVERIFY(m_ns.ip({"-4", "address", "flush", "dev", "va"}));
        for (const QString &a : addresses)
            QVERIFY(m_ns.ip({"address", "add", a, "dev", "va"}));
    }

private slots:
    void initTestCase()
    {
        if (!m_ns.create())
            QSKIP(qPrintable(QStringLiteral("Skipped: network namespaces cannot be made here (%1). "
                                            "These tests need root or CAP_SYS_ADMIN.").arg(m_ns.error())));
        QVERIFY(m_ns.ip({"link", "add", "va", "type", "veth", "peer", "name", "vb"}));
        QVERIFY(m_ns.ip({"link", "set", "va", "address", "00:1a:2b:3c:4d:5e"}));
        QVERIFY(m_ns.ip({"link", "set", "va", "up"}));
        QVERIFY(m_ns.ip({"link", "set", "vb", "up"}));
        QVERIFY2(m_ns.enter(), qPrintable(m_ns.error()));
        // Guard: from here on only the namespace's own adapters may be seen.
        QStringList names;
        for (const auto &a : NetworkAdapters::list())
            names.append(a.name);
        names.sort();
        QCOMPARE(names, (QStringList{"lo", "va", "vb"}));
        NetworkAdapterInfo va;
        QVERIFY(NetworkAdapters::findByName("va", &va));
        m_va = va.index;
        AdminRights::setProvider([] { return true; });
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, NetNamespace::ipProgram()));
    }
    void cleanupTestCase()
    {
        NetworkTool::setOverride(std::nullopt);
        AdminRights::setProvider({});
        QVERIFY(m_ns.leave());
    }

    void adapterListAndArtNetDefault()
    {
        NetworkAdapterInfo va;
        QVERIFY(NetworkAdapters::findByName("va", &va));
        QCOMPARE(va.hardwareAddress, QStringLiteral("00:1A:2B:3C:4D:5E"));
        QTRY_VERIFY_WITH_TIMEOUT(NetworkAdapters::findByName("va", &va) && va.isRunning, 5000);
        QCOMPARE(ConnectionSettings::artNetDefaultAddress(va.hardwareAddress), QStringLiteral("2.60.77.94"));
    }

    void staticAddressSet()
    {
        resetVa({"10.5.5.5/24"});
        NetworkConfigManager m;
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QString err;
        QVERIFY2(m.setStaticIP(quint32(m_va), "2.60.77.94", "255.0.0.0", "", &err), qPrintable(err));
        QVERIFY(changed.wait(10000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(ipv4Of("va"), QStringList{"2.60.77.94/8"});

        // The adapter scan sees it as the Art-Net default address.
        ConnectionSettingsEnvironment env;
        env.refreshMs = 3600000;
        env.isDhcpEnabled = [](const QString &name) { return NetworkTool::current().dhcpEnabled(name); };
        ConnectionSettings settings(env);
        QVERIFY(settings.interfaceTable().contains("va"));
        QCOMPARE(settings.interfaceTable().value("va").ipAssignment, int(InterfacesTypes::ART_NET_DEFAULT));
        QCOMPARE(settings.interfaceTable().value("va").subnetMask, QStringLiteral("255.0.0.0"));
    }

    // A new static address in the subnet of the old one enters as its secondary;
    // removing the old (primary) one must not take the new one with it.
    void staticAddressInSameSubnet()
    {
        resetVa({"10.5.5.5/24", "192.168.9.1/24"});
        NetworkConfigManager m;
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QString err;
        QVERIFY2(m.setStaticIP(quint32(m_va), "10.5.5.9", "255.255.255.0", "", &err), qPrintable(err));
        QVERIFY(changed.wait(10000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(ipv4Of("va"), QStringList{"10.5.5.9/24"});
    }

    void inPlaceReplacementSameSubnet()
    {
        resetVa({"10.1.1.5/24", "10.1.1.7/24", "192.168.7.1/24"});
        NetworkConfigManager m;
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QString err;
        QVERIFY2(m.updateIPAddress(quint32(m_va), "10.1.1.5", "10.1.1.6", "255.255.255.0", &err), qPrintable(err));
        QTRY_COMPARE_WITH_TIMEOUT(changed.count() + failed.count(), 1, 60000);
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        QCOMPARE(changed.count(), 1);
        // The sibling in the same subnet survives the removal of the primary address.
        QCOMPARE(ipv4Of("va"), (QStringList{"10.1.1.6/24", "10.1.1.7/24", "192.168.7.1/24"}));
    }

    void restoreWhenAddFails()
    {
        resetVa({"10.1.1.5/24", "10.1.1.7/24"});
        StandInTool failingIp(QStringLiteral("ip"), NetNamespace::ipProgram());
        failingIp.setFailPattern("*add 10.1.1.9/24*");
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, failingIp.program()));
        NetworkConfigManager m;
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QVERIFY(m.updateIPAddress(quint32(m_va), "10.1.1.5", "10.1.1.9", "255.255.255.0"));
        // The replacement runs with the tool it was given.
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, NetNamespace::ipProgram()));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        const QString err = failed.first().first().toString();
        QVERIFY2(err.endsWith("The old address 10.1.1.5 was restored."), qPrintable(err));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(ipv4Of("va"), (QStringList{"10.1.1.5/24", "10.1.1.7/24"}));
    }

    // Removing a subnet's primary address takes its secondary addresses with it (the
    // system's default): they are put back once the new address is in place, and one
    // that cannot be is named in the failure, the new address staying.
    void putBackOfADroppedAddressFails()
    {
        QFile promote(QStringLiteral("/proc/sys/net/ipv4/conf/va/promote_secondaries"));
        if (!promote.open(QIODevice::WriteOnly) || promote.write("0\n") != 2 || !promote.flush())
            QSKIP("Skipped: the namespace's promote_secondaries cannot be set here.");
        promote.close();
        resetVa({"10.1.1.5/24", "10.1.1.7/24", "192.168.7.1/24"});
        StandInTool failingIp(QStringLiteral("ip"), NetNamespace::ipProgram());
        failingIp.setFailPattern("*add 10.1.1.7/24*");
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, failingIp.program()));
        NetworkConfigManager m;
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QVERIFY(m.updateIPAddress(quint32(m_va), "10.1.1.5", "10.1.1.6", "255.255.255.0"));
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, NetNamespace::ipProgram()));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 60000);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("IP address 10.1.1.5 replaced by 10.1.1.6, but other addresses could not be restored: "
                                "10.1.1.7/24 (exit code 2, output: refused: -4 address add 10.1.1.7/24 dev va\n"
                                "stand-in error)"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(ipv4Of("va"), (QStringList{"10.1.1.6/24", "192.168.7.1/24"}));
    }

    // A DHCP client left running renews its lease over a static address. The one this
    // program started is known by its pid file and stopped once the static address is
    // in place; a lease from a client started elsewhere is left alone, and the page is
    // told that it may come back.
    void staticAfterDhcp_data()
    {
        QTest::addColumn<bool>("ourClient"); // the lease came from the client started here
        QTest::addColumn<QString>("address"); // the static address asked for
        QTest::addColumn<QStringList>("after");
        QTest::newRow("our client, lease address kept") << true << "10.7.7.7" << QStringList{"10.7.7.7/24"};
        QTest::newRow("our client, art-net default") << true << "2.60.77.94" << QStringList{"2.60.77.94/8"};
        QTest::newRow("other client, art-net default") << false << "2.60.77.94" << QStringList{"2.60.77.94/8"};
    }
    void staticAfterDhcp()
    {
        QFETCH(bool, ourClient);
        QFETCH(QString, address);
        QFETCH(QStringList, after);
        resetVa({});
        // A stand-in client that, like the real one, goes on in the background and, once
        // there, records its own process id in the file it was given. (Recorded by the
        // starting shell instead, the id would name a process still starting the
        // background one, whose command line reads empty for a moment while it does.)
        QTemporaryDir dir;
        const QString client = dir.filePath("dhclient");
        {
            QFile script(client);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n"
                         "pf=''; prev=''\n"
                         "for a in \"$@\"; do [ \"$prev\" = -pf ] && pf=\"$a\"; prev=\"$a\"; done\n"
                         "if [ \"$1\" = --hold ]; then\n"
                         "  [ -n \"$pf\" ] && echo $$ > \"$pf\"\n"
                         "  while :; do sleep 1; done\n"
                         "fi\n"
                         "\"$0\" --hold \"$@\" </dev/null >/dev/null 2>&1 &\n"
                         "exit 0\n");
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        const NetworkTool tool(NetworkTool::Kind::Iproute2, NetNamespace::ipProgram(), client, dir.path());
        NetworkTool::setOverride(tool);
        const auto restore = qScopeGuard([&tool] {
            QString ignored;
            tool.stopStartedDhcpClient("va", &ignored);
            NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, NetNamespace::ipProgram()));
        });
        qint64 pid = 0;
        if (ourClient) {
            NetworkConfigManager dhcp;
            QSignalSpy changed(&dhcp, &NetworkConfigManager::configurationChanged);
            QString err;
            QVERIFY2(dhcp.enableDHCP(quint32(m_va), &err), qPrintable(err));
            QVERIFY(changed.wait(10000));
            // the client writes its pid file as it goes into the background, which may
            // come after the change is reported
            QTRY_VERIFY2_WITH_TIMEOUT((pid = tool.startedDhcpClient("va")) > 0,
                                      "the started DHCP client is not known by its pid file", 120000);
        }
        // The lease the client took.
        QVERIFY(m_ns.ip({"address", "add", "10.7.7.7/24", "dev", "va", "valid_lft", "600", "preferred_lft", "600"}));
        QVERIFY(tool.dhcpEnabled("va"));

        NetworkConfigManager m;
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QSignalSpy notice(&m, &NetworkConfigManager::notice);
        QString err;
        QVERIFY2(m.setStaticIP(quint32(m_va), address, address.startsWith("2.") ? "255.0.0.0" : "255.255.255.0", "",
                               &err),
                 qPrintable(err));
        QVERIFY(changed.wait(10000));
        QCOMPARE(failed.count(), 0);
        QCOMPARE(ipv4Of("va"), after);
        QVERIFY(!tool.dhcpEnabled("va"));
        if (ourClient) {
            QCOMPARE(notice.count(), 0);
            QCOMPARE(tool.startedDhcpClient("va"), 0);
            QVERIFY(!QFile::exists(tool.dhcpPidFile("va")));
            // Ended: gone, or only waiting to be reaped by whoever adopted it.
            const auto ended = [pid] {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                if (!stat.open(QIODevice::ReadOnly))
                    return true;
                const QByteArray text = stat.readAll();
                const int close = text.lastIndexOf(')');
                return close > 0 && text.size() > close + 2 && text.at(close + 2) == 'Z';
            };
            QTRY_VERIFY_WITH_TIMEOUT(ended(), 30000);
        } else {
            QCOMPARE(notice.count(), 1);
            const QString told = notice.first().first().toString();
            QVERIFY2(told.contains("DHCP client that Orbanis did not start"), qPrintable(told));
        }
    }

    void dhcpFromAddressLifetime()
    {
        resetVa({"10.3.3.3/24"});
        const NetworkTool tool(NetworkTool::Kind::Iproute2, NetNamespace::ipProgram());
        QVERIFY(!tool.dhcpEnabled("va"));
        QVERIFY(m_ns.ip({"address", "add", "10.4.4.4/24", "dev", "va", "valid_lft", "600", "preferred_lft", "600"}));
        QVERIFY(tool.dhcpEnabled("va"));
        QVERIFY(!tool.dhcpEnabled("no-such-adapter"));
    }
};

QTEST_GUILESS_MAIN(TestNetworkConfigNamespace)
#include "tst_NetworkConfigNamespace.moc"
