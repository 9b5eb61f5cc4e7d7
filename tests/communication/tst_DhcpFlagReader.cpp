#include <QtTest>

#include <QNetworkInterface>

#include <atomic>
#include <csignal>

#include "StandInTool.h"
#include "communication/DhcpFlagReader.h"
#include "communication/NetworkConfigManager.h"
#include "platform/NetworkTool.h"

// The DHCP flags the connection settings read on the GUI thread every second: a
// NetworkManager that does not answer holds no caller, each adapter is asked once at a
// time, and the manager's answer (else the adapter's lease) is what the caller gets.
class TestDhcpFlagReader : public QObject
{
    Q_OBJECT

    static QString loName()
    {
        const auto all = QNetworkInterface::allInterfaces();
        for (const auto &i : all) {
            if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
                return i.name();
        }
        return QString();
    }

private slots:
    void cleanup()
    {
        NetworkTool::setOverride(std::nullopt);
    }

    // nmcli stalled (NetworkManager hung on its bus): the caller is answered at once
    // from the adapter's addresses, nmcli is asked once however often the caller asks,
    // and its answer is taken when it comes.
    void stalledManagerHoldsNoCaller()
    {
        QTemporaryDir dir;
        const QString go = dir.filePath("go");
        const QString pidFile = dir.filePath("pid");
        const QString calls = dir.filePath("calls");
        const QString program = dir.filePath("nmcli");
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\necho \"$*\" >> '%2'\n"
                                        "while [ ! -e '%3' ]; do sleep 0.05; done\n"
                                        "echo 'DHCP4.OPTION[1]:dhcp_lease_time = 3600'\n")
                             .arg(pidFile, calls, go)
                             .toLocal8Bit());
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const NetworkTool manager(NetworkTool::Kind::NetworkManager, program);
        DhcpFlagReader reader([manager](const QString &a) { return manager.managerDhcpState(a, 120000); },
                              &NetworkTool::holdsLease);
        const QString lo = loName();
        QVERIFY(!lo.isEmpty());
        // The loopback's address is permanent: no lease.
        QVERIFY(!reader.isDhcpEnabled(lo));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 60000);
        QFile pidText(pidFile);
        QVERIFY(pidText.open(QIODevice::ReadOnly));
        const qint64 pid = pidText.readAll().trimmed().toLongLong();
        QVERIFY(pid > 1);
        // The call came back while nmcli still waits: nothing waited for it.
        QCOMPARE(::kill(pid_t(pid), 0), 0);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!reader.isDhcpEnabled(lo));
        QFile flag(go);
        QVERIFY(flag.open(QIODevice::WriteOnly));
        flag.close();
        QTRY_VERIFY_WITH_TIMEOUT(reader.isDhcpEnabled(lo), 60000);
        QFile asked(calls);
        QVERIFY(asked.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(asked.readAll()).split('\n', Qt::SkipEmptyParts);
        // Once while it stalled; at most once more, for the last ask.
        QVERIFY2(!lines.isEmpty() && lines.size() <= 2, qPrintable(lines.join(" | ")));
        QCOMPARE(lines.first(), QStringLiteral("-g DHCP4 device show %1").arg(lo));
    }

    // What the caller gets once the manager's question has ended.
    void answerTaken_data()
    {
        QTest::addColumn<int>("manager"); // -1: no answer (no NetworkManager, or none in time)
        QTest::addColumn<bool>("lease");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no manager, lease") << -1 << true << true;
        QTest::newRow("no manager, no lease") << -1 << false << false;
        QTest::newRow("manager says DHCP, no lease yet") << 1 << false << true;
        QTest::newRow("manager says static, address with a lifetime") << 0 << true << false;
    }
    void answerTaken()
    {
        QFETCH(int, manager);
        QFETCH(bool, lease);
        QFETCH(bool, expected);
        std::atomic<int> asked{0};
        DhcpFlagReader reader(
            [manager, &asked](const QString &) {
                const std::optional<bool> answer = manager < 0 ? std::nullopt : std::optional<bool>(manager == 1);
                ++asked;
                return answer;
            },
            [lease](const QString &) { return lease; });
        QCOMPARE(reader.isDhcpEnabled("eth0"), lease); // nothing heard from the manager yet
        QTRY_VERIFY_WITH_TIMEOUT(asked.load() >= 1, 60000);
        // Its answer is in once a later question has been put (the first one ended).
        const auto secondAsked = [&reader, &asked] {
            reader.isDhcpEnabled("eth0");
            return asked.load() >= 2;
        };
        QTRY_VERIFY_WITH_TIMEOUT(secondAsked(), 60000);
        QCOMPARE(reader.isDhcpEnabled("eth0"), expected);
    }

    // The connection settings' own road: the process-wide reader over the tool in use.
    void platformAsksTheManager()
    {
        StandInTool tool(QStringLiteral("nmcli"));
        QVERIFY(tool.isValid());
        tool.setOutput(QStringLiteral("DHCP4.OPTION[1]:dhcp_lease_time = 3600"));
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::NetworkManager, tool.program()));
        const QString lo = loName();
        // The loopback holds no lease: true comes from the manager alone.
        QTRY_VERIFY_WITH_TIMEOUT(NetworkConfigManager::isDhcpEnabled(lo), 60000);
        QVERIFY(tool.calls().contains(QStringLiteral("[-g][DHCP4][device][show][%1]").arg(lo)));
    }
};

QTEST_GUILESS_MAIN(TestDhcpFlagReader)
#include "tst_DhcpFlagReader.moc"
