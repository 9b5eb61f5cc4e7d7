/*
 * Runs address changes through NetworkConfigManager while a recording tool takes the place of the
 * system's network commands, then compares the recorded calls, the signals and the error texts
 * with what is expected. Requests pass the privilege check, then the validation, then start
 * commands whose outcome arrives later through configurationChanged or operationFailed. The
 * privilege provider and the tool override are process-wide, so they are set around each test and
 * must be in place before a request is made. Later tests hold a tool call to examine replacements
 * on their own thread, including when the manager is destroyed or the program closes.
 */
#include <QtTest>

#include "StandInTool.h"
#include "TestLog.h"
#include "main/ProgramClose.h"
#include "platform/AdminRights.h"
#include "platform/NetworkTool.h"
#include "communication/NetworkConfigManager.h"
#include "logger.h"

#include <QNetworkInterface>

// Validation, command lines and run outcomes against a stand-in tool, on the
// loopback adapter (the stand-in never changes it).
class TestNetworkConfigManager : public QObject
{
    Q_OBJECT

    quint32 loIndex() const
    {
        // The adapter is found by its flag because the loopback interface's name differs between
        // systems.
        const auto all = QNetworkInterface::allInterfaces();
        for (const auto &i : all) {
            if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
                return quint32(i.index());
        }
        // Qt uses index 0 for an interface whose index is unknown, so 0 stands for no loopback
        // adapter found.
        return 0;
    }
    QString loName() const { return QNetworkInterface::interfaceNameFromIndex(int(loIndex())); }

    static NetworkConfigTimings shortTimings()
    {
        // The limits are in milliseconds. Tests that depend on a limit change their own copy: 300
        // for a run that has to time out, 120000 for a step that has to stay held.
        NetworkConfigTimings t;
        t.startMs = 5000;
        t.runMs = 5000;
        t.syncStepMs = 5000;
        return t;
    }

private slots:
    // QtTest calls this before every test function and every data row. Reporting administrator
    // rights lets the tests get past the privilege check under an ordinary account; the refusal
    // test replaces the provider again.
    void init()
    {
        AdminRights::setProvider([] { return true; });
    }
    // This runs after each row, even a failed one. Without it a provider or tool set by one test
    // would still be in force for the next.
    void cleanup()
    {
        AdminRights::setProvider({});
        NetworkTool::setOverride(std::nullopt);
    }

    void validation_data()
    {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("error");     // empty: accepted
        QTest::addColumn<QString>("canonical"); // canonical ip/mask/gateway when accepted

        // The number in a row's name groups the rows by the check they meet. A wrong count of
        // parts gives the "format" text, while four parts with a bad one among them give the
        // "address" text: 10.0.5 is the first case, 10..0.5 the second.
        QTest::newRow("1 three parts") << "10.0.5" << "255.0.0.0" << "" << "Invalid IP address format: 10.0.5" << "";
        QTest::newRow("1 five parts") << "1.2.3.4.5" << "255.0.0.0" << "" << "Invalid IP address format: 1.2.3.4.5" << "";
        QTest::newRow("2 empty part") << "10..0.5" << "255.0.0.0" << "" << "Invalid IP address: 10..0.5" << "";
        QTest::newRow("2 above 255") << "10.0.0.256" << "255.0.0.0" << "" << "Invalid IP address: 10.0.0.256" << "";
        QTest::newRow("2 plus sign") << "+1.2.3.4" << "255.0.0.0" << "" << "Invalid IP address: +1.2.3.4" << "";
        QTest::newRow("2 blank") << " 1.2.3.4" << "255.0.0.0" << "" << "Invalid IP address:  1.2.3.4" << "";
        // A part may have at most three digits, whatever its value: 0010 is refused although it
        // would be 10, whereas 010 is accepted in the last row.
        QTest::newRow("2 four digits") << "0010.1.1.1" << "255.0.0.0" << "" << "Invalid IP address: 0010.1.1.1" << "";
        QTest::newRow("3 loopback") << "127.0.0.2" << "255.0.0.0" << ""
                                    << "Loopback addresses (127.x.x.x) cannot be assigned to network adapters" << "";
        QTest::newRow("4 multicast") << "239.1.1.1" << "255.0.0.0" << ""
                                     << "Multicast addresses (224-239.x.x.x) cannot be assigned to network adapters" << "";
        QTest::newRow("5 reserved") << "240.0.0.1" << "255.0.0.0" << ""
                                    << "Reserved addresses (240-255.x.x.x) cannot be assigned to network adapters" << "";
        QTest::newRow("6 all zero") << "0.0.0.0" << "255.0.0.0" << "" << "Invalid IP address: 0.0.0.0" << "";
        QTest::newRow("7 mask parts") << "10.0.0.5" << "255.0.0" << "" << "Invalid subnet mask format: 255.0.0" << "";
        QTest::newRow("8 mask number") << "10.0.0.5" << "255.x.0.0" << "" << "Invalid subnet mask: 255.x.0.0" << "";
        // The one bits of a mask must all come before its zero bits; here the third part sets ones
        // again after the zeros of the second.
        QTest::newRow("9 not contiguous") << "10.0.0.5" << "255.0.255.0" << ""
                                          << "Invalid subnet mask (must be contiguous): 255.0.255.0" << "";
        QTest::newRow("10 all zeros") << "10.0.0.5" << "0.0.0.0" << "" << "Invalid subnet mask: 0.0.0.0" << "";
        QTest::newRow("10 all ones") << "10.0.0.5" << "255.255.255.255" << "" << "Invalid subnet mask: 255.255.255.255" << "";
        // An adapter holding its subnet's broadcast address answers and sends as the whole
        // subnet (Art-Net broadcasts go nowhere); the network address names no host.
        QTest::newRow("subnet broadcast") << "2.255.255.255" << "255.0.0.0" << ""
                                          << "IP address 2.255.255.255 is the broadcast address of its subnet 255.0.0.0"
                                          << "";
        // The comparison uses the numbers, so 001 counts as 1 and the last part 255 sets all eight
        // host bits. The message still quotes the address as it was typed.
        QTest::newRow("subnet broadcast, leading zeros") << "192.168.001.255" << "255.255.255.0" << ""
                                          << "IP address 192.168.001.255 is the broadcast address of its subnet 255.255.255.0"
                                          << "";
        QTest::newRow("network address") << "192.168.1.0" << "255.255.255.0" << ""
                                         << "IP address 192.168.1.0 is the network address of its subnet 255.255.255.0"
                                         << "";
        // The mask part 252 leaves two host bits. The last part 4 is binary 100, so both are zero
        // and the address is the network's own; a check for a final .0 would miss it.
        QTest::newRow("network address, /30") << "10.0.0.4" << "255.255.255.252" << ""
                                              << "IP address 10.0.0.4 is the network address of its subnet 255.255.255.252"
                                              << "";
        // A point-to-point subnet of two has neither: both addresses are hosts.
        QTest::newRow("accept /31 low") << "10.0.0.4" << "255.255.255.254" << "" << "" << "10.0.0.4/255.255.255.254/";
        QTest::newRow("accept /31 high") << "10.0.0.5" << "255.255.255.254" << "" << "" << "10.0.0.5/255.255.255.254/";
        QTest::newRow("11 gateway parts") << "10.0.0.5" << "255.0.0.0" << "10.0.1" << "Invalid gateway format: 10.0.1" << "";
        QTest::newRow("12 gateway number") << "10.0.0.5" << "255.0.0.0" << "10.0.0.x" << "Invalid gateway address: 10.0.0.x" << "";
        // First failing check decides.
        QTest::newRow("order ip before mask") << "127.0.0.1" << "1.2.3" << "" 
                                              << "Loopback addresses (127.x.x.x) cannot be assigned to network adapters" << "";
        // Only the address with all four parts zero is refused; a zero in the first part alone is
        // accepted.
        QTest::newRow("accept first part zero") << "0.1.2.3" << "255.0.0.0" << "" << "" << "0.1.2.3/255.0.0.0/";
        QTest::newRow("accept art-net") << "2.60.77.94" << "255.0.0.0" << "" << "" << "2.60.77.94/255.0.0.0/";
        QTest::newRow("warn gateway other subnet") << "10.0.0.5" << "255.255.255.0" << "10.0.1.1" << ""
                                                   << "10.0.0.5/255.255.255.0/10.0.1.1";
        // Leading zeros are dropped and the parts are read as decimal: 010 becomes 10, not the
        // octal 8. The canonical form matters because some programs read such parts as octal.
        QTest::newRow("canonical leading zeros") << "010.001.000.009" << "255.000.0.0" << "010.0.0.1" << ""
                                                 << "10.1.0.9/255.0.0.0/10.0.0.1";
    }
    void validation()
    {
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QString, error);
        QFETCH(QString, canonical);
        NetworkConfigManager m;
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        // The marker text shows that an accepted configuration leaves the caller's error string as
        // it was, rather than clearing it.
        QString err = QStringLiteral("untouched");
        NetworkConfigManager::CanonicalConfig c;
        const bool ok = m.validateIPConfiguration(ip, mask, gateway, &err, &c);
        QCOMPARE(ok, error.isEmpty());
        if (ok) {
            QCOMPARE(err, QStringLiteral("untouched"));
            QCOMPARE(failed.count(), 0);
            QCOMPARE(QStringLiteral("%1/%2/%3").arg(c.ip, c.mask, c.gateway), canonical);
        } else {
            QCOMPARE(err, error);
            QCOMPARE(failed.count(), 1);
            // A refusal is reported twice over, through the error string and through one signal,
            // and both must carry the same text.
            QCOMPARE(failed.first().first().toString(), error);
        }
    }

    void apipaWarns()
    {
        NetworkConfigManager m;
        // The expected warning has to be registered before the call that prints it. QtTest fails
        // the test if the message never arrives, so this line is the actual check for the warning.
        QTest::ignoreMessage(QtWarningMsg, "Warning: APIPA address range (169.254.x.x) is typically auto-assigned. "
                                           "Manual configuration may cause conflicts.");
        // The error and canonical outputs are left out here, so validation also has to work for a
        // caller that wants neither.
        QVERIFY(m.validateIPConfiguration("169.254.10.20", "255.255.0.0", ""));
    }

    void withoutAdminEverythingIsRefusedFirst_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("dhcp") << 0;
        // This request and the next have faults of their own, a malformed address and an adapter
        // that does not exist. Getting the privilege text for them shows that the privilege check
        // comes before the others.
        QTest::newRow("static, invalid address") << 1;
        QTest::newRow("in place, unknown adapter") << 2;
    }
    void withoutAdminEverythingIsRefusedFirst()
    {
        QFETCH(int, op);
        StandInTool tool;
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, tool.program(), tool.program()));
        AdminRights::setProvider([] { return false; });
        NetworkConfigManager m;
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QString err;
        const QString refusal = QStringLiteral("Administrator privileges required to change network configuration");
        // The refusal is also logged as a warning, and the test fails if it is not.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal));
        bool ok = true;
        if (op == 0)
            ok = m.enableDHCP(loIndex(), &err);
        else if (op == 1)
            ok = m.setStaticIP(loIndex(), "10..0.5", "255.0.0.0", "", &err);
        else
            ok = m.updateIPAddress(quint32(-1), "1.2.3.4", "5.6.7.8", "255.0.0.0", &err);
        QVERIFY(!ok);
        QCOMPARE(err, refusal);
        QCOMPARE(failed.count(), 1);
        // The refusal has to come before any command is started, so the tool must have recorded
        // nothing.
        QVERIFY(tool.calls().isEmpty());
        QVERIFY(!NetworkConfigManager::adminFlag());
    }

    void unknownAdapterIsNamedUnsigned()
    {
        NetworkConfigManager m;
        QString err;
        // Converting -1 to quint32 gives 4294967295. The text must show that number; formatting
        // the index as a signed int would print -1.
        QVERIFY(!m.enableDHCP(quint32(-1), &err));
        QCOMPARE(err, QStringLiteral("Adapter with interface index 4294967295 not found"));
        // The in-place replacement looks the address up on the adapter: none there.
        QVERIFY(!m.updateIPAddress(quint32(-1), "10.0.0.5", "10.1.1.1", "255.0.0.0", &err));
        QCOMPARE(err, QStringLiteral("IP address 10.0.0.5 not found on interface 4294967295"));
    }

    void commandLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("op"); // 0 dhcp, 1 static
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QStringList>("expected"); // %1 = adapter name, %2 = the program, %3 = the DHCP client's pid file
        const int ip = int(NetworkTool::Kind::Iproute2);
        const int nm = int(NetworkTool::Kind::NetworkManager);
        // Each recorded call is one string with every argument in its own brackets, which makes
        // the split between arguments and any empty argument visible. The second call here is the
        // one made to the DHCP client.
        QTest::newRow("ip dhcp") << ip << 0 << "" << "" << ""
                                 << QStringList{"[-4][address][flush][dev][%1][scope][global][permanent]", "[-nw][-pf][%3][%1]"};
        QTest::newRow("ip static, old address removed after") << ip << 1 << "10.1.1.1" << "255.0.0.0" << ""
                                     << QStringList{"[-4][address][replace][10.1.1.1/8][dev][%1]",
                                                    "[-4][address][del][127.0.0.1/8][dev][%1]"};
        QTest::newRow("ip static canonical, gateway") << ip << 1 << "010.1.1.001" << "255.255.000.0" << "10.1.1.254"
                                     << QStringList{"[-4][address][replace][10.1.1.1/16][dev][%1]",
                                                    "[-4][address][del][127.0.0.1/8][dev][%1]",
                                                    "[-4][route][replace][default][via][10.1.1.254][dev][%1]"};
        // The two empty brackets are empty arguments that clear a static address and gateway left
        // from before. Dropping them would shift the property and value pairs.
        QTest::newRow("nmcli dhcp") << nm << 0 << "" << "" << ""
                                    << QStringList{"[device][modify][%1][ipv4.method][auto][ipv4.addresses][][ipv4.gateway][]"};
        QTest::newRow("nmcli static") << nm << 1 << "2.60.77.94" << "255.0.0.0" << ""
                                      << QStringList{"[device][modify][%1][ipv4.method][manual][ipv4.addresses][2.60.77.94/8][ipv4.gateway][]"};
    }
    void commandLines()
    {
        QFETCH(int, kind);
        QFETCH(int, op);
        QFETCH(QString, ip);
        QFETCH(QString, mask);
        QFETCH(QString, gateway);
        QFETCH(QStringList, expected);
        StandInTool tool;
        QVERIFY(tool.isValid());
        QTemporaryDir pids;
        // The same program is given twice so that the calls to the network tool and to the DHCP
        // client land in one record, in order. The temporary directory keeps the pid file out of
        // the system's own place.
        const NetworkTool networkTool(NetworkTool::Kind(kind), tool.program(), tool.program(), pids.path());
        NetworkTool::setOverride(networkTool);
        NetworkConfigManager m(nullptr, shortTimings());
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QString err;
        const bool started = op == 0 ? m.enableDHCP(loIndex(), &err) : m.setStaticIP(loIndex(), ip, mask, gateway, &err);
        QVERIFY2(started, qPrintable(err));
        // A true return only means that the run has started; success is known when the signal
        // arrives, which needs the event loop that wait() runs.
        QVERIFY(changed.wait(10000));
        QCOMPARE(failed.count(), 0);
        // arg() fills in %1. The pid file path goes in through replace() because most rows have no
        // %3, and a second arg() would print a warning for those.
        for (QString &e : expected)
            e = e.arg(loName()).replace(QStringLiteral("%3"), networkTool.dhcpPidFile(loName()));
        QCOMPARE(tool.calls(), expected);
        QVERIFY(!m.isBusy());
    }

    void failingRunReportsExitCodeAndOutput()
    {
        StandInTool tool;
        tool.setExitCode(2);
        tool.setOutput("RTNETLINK answers: Operation not permitted");
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, tool.program(), tool.program()));
        NetworkConfigManager m(nullptr, shortTimings());
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        // The call itself succeeds, since the tool does start; its exit code 2 can only show up
        // later through the signal.
        QVERIFY(m.setStaticIP(loIndex(), "10.1.1.1", "255.0.0.0", ""));
        QVERIFY(failed.wait(10000));
        const QString msg = failed.first().first().toString();
        // Only the start is compared because the tool's error output follows the normal output in
        // the same message. The check below looks for that second part.
        QVERIFY2(msg.startsWith("standin command failed. Exit code: 2, Output: RTNETLINK answers: Operation not permitted"),
                 qPrintable(msg));
        QVERIFY(msg.contains("stand-in error"));
        QCOMPARE(changed.count(), 0);
        // The first failing step ends the run: the old address is not removed.
        QCOMPARE(tool.calls().size(), 1);
    }

    void runTimesOutAndIsKilled()
    {
        StandInTool tool;
        // The tool would sleep for 60 s, the run limit below is 300 ms and the test waits up to 10
        // s, so a failure signal within that time cannot come from the tool ending by itself.
        tool.setSleepSeconds(60);
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::NetworkManager, tool.program()));
        NetworkConfigTimings t = shortTimings();
        t.runMs = 300;
        NetworkConfigManager m(nullptr, t);
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QVERIFY(m.enableDHCP(loIndex()));
        QVERIFY(m.isBusy());
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(), QStringLiteral("standin command timed out after 300 ms and was stopped"));
        QVERIFY(!m.isBusy());
        // The killed process still ends afterwards. The extra wait catches a late success or a
        // second failure reported for a run that is already settled.
        QVERIFY(!changed.wait(300));
        QCOMPARE(failed.count(), 1);
    }

    void startFailureReportedOnce()
    {
        QTemporaryDir dir;
        // The path lies in a fresh empty directory, so the start is sure to fail. The message
        // names the file without its directory.
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::NetworkManager, dir.filePath("missing-nmcli")));
        NetworkConfigManager m(nullptr, shortTimings());
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QString err;
        QVERIFY(!m.enableDHCP(loIndex(), &err));
        QCOMPARE(err, QStringLiteral("Failed to start missing-nmcli process"));
        QCOMPARE(failed.count(), 1);
        // A failed start can be noticed both by the call and by the process's own error event;
        // waiting on shows that only one report gets out.
        QVERIFY(!failed.wait(300));
        QCOMPARE(failed.count(), 1);
        QVERIFY(!m.isBusy());
    }

    // The replacement of one of an adapter's addresses runs on a thread of its own: a
    // request that passes the checks is taken at once, and its outcome (with the texts
    // the user is told) comes afterwards through the signals. One that fails the
    // checks runs nothing and is answered at once.
    void inPlaceReplacement_data()
    {
        // The pattern is matched against the tool's arguments joined by spaces, and a matching
        // call is refused with exit code 2. An empty pattern refuses nothing.
        QTest::addColumn<QString>("failPattern");
        QTest::addColumn<QString>("oldIp");
        // This is the return value of the request, not its outcome: rows that fail in a later step
        // are still taken.
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("error"); // empty: replaced
        QTest::addColumn<QStringList>("calls");
        // Unlike setStaticIP(), the replacement deletes first and adds second. The adapter is
        // without the old address in between, which is why a failed add has to be followed by an
        // attempt to restore it.
        QTest::newRow("replaced") << "" << "127.0.0.1" << true << ""
                                  << QStringList{"[-4][address][del][127.0.0.1/8][dev][%1]",
                                                 "[-4][address][add][10.1.1.1/8][dev][%1]"};
        QTest::newRow("add fails, old restored") << "*add 10.1.1.1/8*" << "127.0.0.1" << true
                                  << "Failed to add new IP address 10.1.1.1. Error: exit code 2, output: refused: "
                                     "-4 address add 10.1.1.1/8 dev %1\nstand-in error. The old address 127.0.0.1 was restored."
                                  << QStringList{"[-4][address][del][127.0.0.1/8][dev][%1]",
                                                 "[-4][address][add][10.1.1.1/8][dev][%1]",
                                                 "[-4][address][add][127.0.0.1/8][dev][%1]"};
        // This wider pattern matches both adds. The message must then carry two errors, the one
        // for the new address and the one for the restore, so that the user learns the adapter has
        // lost its address.
        QTest::newRow("add fails, old not restored") << "*address add*" << "127.0.0.1" << true
                                  << "Failed to add new IP address 10.1.1.1. Error: exit code 2, output: refused: "
                                     "-4 address add 10.1.1.1/8 dev %1\nstand-in error. The old address 127.0.0.1 could "
                                     "not be restored: 127.0.0.1/8 (exit code 2, output: refused: -4 address add "
                                     "127.0.0.1/8 dev %1\nstand-in error)"
                                  << QStringList{"[-4][address][del][127.0.0.1/8][dev][%1]",
                                                 "[-4][address][add][10.1.1.1/8][dev][%1]",
                                                 "[-4][address][add][127.0.0.1/8][dev][%1]"};
        QTest::newRow("delete fails, nothing added") << "*del*" << "127.0.0.1" << true
                                  << "Failed to delete old IP address 127.0.0.1. Error: exit code 2, output: refused: "
                                     "-4 address del 127.0.0.1/8 dev %1\nstand-in error"
                                  << QStringList{"[-4][address][del][127.0.0.1/8][dev][%1]"};
        // The address is well formed but not on the adapter. The request is refused during the
        // call and the tool is never run.
        QTest::newRow("old not held") << "" << "10.9.9.9" << false << "IP address 10.9.9.9 not found on interface %2"
                                      << QStringList{};
        QTest::newRow("old not an address") << "" << "10.9.9" << false << "Invalid old IP address format: 10.9.9"
                                            << QStringList{};
    }
    void inPlaceReplacement()
    {
        QFETCH(QString, failPattern);
        QFETCH(QString, oldIp);
        QFETCH(bool, taken);
        QFETCH(QString, error);
        QFETCH(QStringList, calls);
        error.replace("%1", loName()).replace("%2", QString::number(loIndex()));
        StandInTool tool;
        tool.setFailPattern(failPattern);
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, tool.program()));
        NetworkConfigManager m(nullptr, shortTimings());
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QString err;
        QCOMPARE(m.updateIPAddress(loIndex(), oldIp, "10.1.1.1", "255.0.0.0", &err), taken);
        if (taken) {
            QVERIFY(m.isBusy());
            QVERIFY2(err.isEmpty(), qPrintable(err));
            // This is checked before the event loop runs again: a request that was taken must not
            // report its outcome from within the call.
            QCOMPARE(changed.count() + failed.count(), 0);
            // Waiting for the sum lets either outcome end the wait at once; the checks below then
            // tell which of the two it was.
            QTRY_COMPARE_WITH_TIMEOUT(changed.count() + failed.count(), 1, 60000);
        } else {
            QCOMPARE(err, error);
        }
        QVERIFY(!m.isBusy());
        // The count covers the whole process, so zero also shows that no thread of an earlier row
        // is still at work.
        QCOMPARE(NetworkConfigManager::replacementsRunning(), 0);
        QCOMPARE(changed.count(), error.isEmpty() ? 1 : 0);
        QCOMPARE(failed.count(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(failed.first().first().toString(), error);
        for (QString &c : calls)
            c = c.arg(loName());
        QCOMPARE(tool.calls(), calls);
    }

    // A tool that does not answer holds only the replacement's own thread: the window's
    // thread goes on handling events while a step is held, and the outcome arrives once
    // the step has ended.
    void heldStepLeavesTheEventLoopRunning()
    {
        StandInTool tool;
        // The hold is set before the request so that the first command is already caught by it;
        // the call is recorded but does not end until release().
        tool.hold();
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, tool.program()));
        NetworkConfigTimings t = shortTimings();
        t.syncStepMs = 120000; // the held step is never cut short here
        NetworkConfigManager m(nullptr, t);
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QSignalSpy failed(&m, &NetworkConfigManager::operationFailed);
        QVERIFY(m.updateIPAddress(loIndex(), "127.0.0.1", "10.1.1.1", "255.0.0.0"));
        QVERIFY(m.isBusy());
        QCOMPARE(NetworkConfigManager::replacementsRunning(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(tool.calls().size(), 1, 60000); // the delete is held
        bool ticked = false;
        // A zero timer fires only when the event loop gets to run, so the flag turning true while
        // the delete is held shows that this thread is not blocked by it.
        QTimer::singleShot(0, &m, [&ticked] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 60000);
        QVERIFY(m.isBusy());
        QCOMPARE(changed.count() + failed.count(), 0);
        tool.release();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 60000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!m.isBusy());
        QCOMPARE(NetworkConfigManager::replacementsRunning(), 0);
        QCOMPARE(tool.calls(), (QStringList{QStringLiteral("[-4][address][del][127.0.0.1/8][dev][%1]").arg(loName()),
                                            QStringLiteral("[-4][address][add][10.1.1.1/8][dev][%1]").arg(loName())}));
    }

    // A manager that goes while its replacement runs does not cut it off between its
    // steps (that would leave the adapter without its old address): the replacement
    // ends on its own thread, and nothing of it reaches the manager that is gone.
    void managerGoneWhileReplacing()
    {
        StandInTool tool;
        tool.hold();
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, tool.program()));
        NetworkConfigTimings t = shortTimings();
        t.syncStepMs = 120000;
        // The manager is on the heap so that the test can destroy it in the middle of a run.
        auto m = std::make_unique<NetworkConfigManager>(nullptr, t);
        QVERIFY(m->updateIPAddress(loIndex(), "127.0.0.1", "10.1.1.1", "255.0.0.0"));
        // Waiting for the recorded delete makes sure that the manager goes during the first step,
        // when the old address may be gone and the new one is not yet added.
        QTRY_COMPARE_WITH_TIMEOUT(tool.calls().size(), 1, 60000);
        m.reset();
        // The count is static, so it can still be asked after the manager is gone. It is the only
        // way left to see the thread end, as no signal can arrive any more.
        QCOMPARE(NetworkConfigManager::replacementsRunning(), 1);
        tool.release();
        QTRY_COMPARE_WITH_TIMEOUT(NetworkConfigManager::replacementsRunning(), 0, 60000);
        // The add has to follow although the manager was destroyed before the delete had ended.
        QCOMPARE(tool.calls(), (QStringList{QStringLiteral("[-4][address][del][127.0.0.1/8][dev][%1]").arg(loName()),
                                            QStringLiteral("[-4][address][add][10.1.1.1/8][dev][%1]").arg(loName())}));
    }

    // A confirmed close lets a running replacement finish within its one wait, so
    // that its outcome is the real one; a replacement still running when the wait is
    // over is logged as such.
    void closeWaitsForTheReplacement_data()
    {
        QTest::addColumn<bool>("room");
        QTest::addColumn<QString>("logged");
        QTest::newRow("ends within the wait") << true << "Closing: the replacement of an adapter's address is let finish";
        QTest::newRow("wait over first")
            << false << "Closing: the replacement of an adapter's address was still running when the wait ended";
    }
    void closeWaitsForTheReplacement()
    {
        QFETCH(bool, room);
        QFETCH(QString, logged);
        StandInTool tool;
        tool.hold();
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, tool.program()));
        NetworkConfigTimings t = shortTimings();
        t.syncStepMs = 120000;
        NetworkConfigManager m(nullptr, t);
        QSignalSpy changed(&m, &NetworkConfigManager::configurationChanged);
        QVERIFY(!TestLog::start().isEmpty());
        // The level is set to Info so that the messages looked for below are written at all; the
        // mark then limits the search to what is logged after this point.
        Logger::instance()->setLevel(LoggerLevel::Info);
        const qint64 mark = TestLog::mark();
        QVERIFY(m.updateIPAddress(loIndex(), "127.0.0.1", "10.1.1.1", "255.0.0.0"));
        QTRY_COMPARE_WITH_TIMEOUT(tool.calls().size(), 1, 60000);
        // With room, the tool answers once the close has begun waiting.
        if (room)
            QTimer::singleShot(0, &m, [&tool] { tool.release(); });
        // finish() has to handle events while it waits, or the timer above could not release the
        // tool. Without room the tool stays held, so the 100 ms always run out first.
        ProgramClose(nullptr, nullptr, room ? 120000 : 100).finish();
        const QByteArray log = TestLog::since(mark);
        QVERIFY2(log.contains(logged.toUtf8()), log.constData());
        // No waiting comes before this check: with room, the outcome must have been delivered by
        // the time finish() returns.
        QCOMPARE(changed.count(), room ? 1 : 0);
        QCOMPARE(m.isBusy(), !room);
        if (room) {
            QVERIFY2(log.contains("Successfully updated IP address from 127.0.0.1 to 10.1.1.1"), log.constData());
            QVERIFY2(!log.contains("still running"), log.constData());
        }
        // Without room the replacement is still held here. It is released and awaited so that its
        // thread does not outlive the tool and the manager; with room the wait below is already
        // satisfied.
        tool.release();
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 60000);
        QCOMPARE(NetworkConfigManager::replacementsRunning(), 0);
    }

    void nmcliDhcpTest()
    {
        StandInTool tool;
        const NetworkTool nm(NetworkTool::Kind::NetworkManager, tool.program());
        // A lease option in the output counts as DHCP being enabled, and empty output counts as
        // disabled.
        tool.setOutput("DHCP4.OPTION[1]:dhcp_lease_time = 3600");
        QVERIFY(nm.dhcpEnabled(loName()));
        QCOMPARE(tool.calls().last(), QStringLiteral("[-g][DHCP4][device][show][%1]").arg(loName()));
        tool.setOutput("");
        QVERIFY(!nm.dhcpEnabled(loName()));
    }

    void capabilityMask_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("admin");
        // The mask is hexadecimal, and CAP_NET_ADMIN is capability 12: 1 shifted left by 12 is
        // 0x1000, the one bit set here.
        QTest::newRow("net admin") << QByteArray("Name:\tx\nCapEff:\t0000000000001000\n") << true;
        QTest::newRow("full set") << QByteArray("CapEff:\t000001ffffffffff\n") << true;
        // The bit is set in the inheritable set only. A search that took the first matching mask
        // instead of the CapEff line would wrongly report rights.
        QTest::newRow("no caps") << QByteArray("CapInh:\t0000000000001000\nCapEff:\t0000000000000000\n") << false;
        // 0x2400 is 0x2000 plus 0x400, bits 13 and 10. A mask that is not zero, or a neighbouring
        // bit, must not be taken for bit 12.
        QTest::newRow("other caps") << QByteArray("CapEff:\t0000000000002400\n") << false;
        // A status text without a CapEff line counts as having no rights.
        QTest::newRow("missing") << QByteArray("Name:\tx\n") << false;
    }
    void capabilityMask()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, admin);
        QCOMPARE(AdminRights::capEffHasNetAdmin(status), admin);
    }
};

QTEST_GUILESS_MAIN(TestNetworkConfigManager)
#include "tst_NetworkConfigManager.moc"
