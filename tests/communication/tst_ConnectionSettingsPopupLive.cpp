#include <QtTest>

#include "rdm/table/RDM_ParametersVM.h"
#include "StandInTool.h"
#include "communication/ConnectionSettings.h"
#include "platform/AdminRights.h"
#include "platform/NetworkTool.h"

#include <QGuiApplication>
#include <QNetworkInterface>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

// The popup from the program's resources, bound to the real connection settings
// (over a fake adapter list) through the context properties the program sets.
class TestConnectionSettingsPopupLive : public QObject
{
    Q_OBJECT

    QList<NetworkAdapterInfo> m_adapters;

    // Gives the fake adapter an index that exists on this machine, so that it can be turned back
    // into an interface name for the expected command. Falls back to 1 if no loopback interface is
    // listed.
    static int loIndex()
    {
        for (const auto &i : QNetworkInterface::allInterfaces()) {
            if (i.flags().testFlag(QNetworkInterface::IsLoopBack))
                return i.index();
        }
        return 1;
    }

private slots:
    void bindsToTheRealObject()
    {
        AdminRights::setProvider([] { return true; });
        StandInTool tool(QStringLiteral("ip"));
        NetworkTool::setOverride(NetworkTool(NetworkTool::Kind::Iproute2, tool.program(), tool.program()));

        NetworkAdapterInfo eth0;
        eth0.name = "eth0";
        eth0.index = loIndex();
        eth0.hardwareAddress = "00:1A:2B:3C:4D:5E";
        eth0.isRunning = true;
        eth0.addresses = {{"10.0.0.5", "255.255.255.0", 24, true}};
        m_adapters = {eth0};
        ConnectionSettingsEnvironment env;
        // Reads the member at call time, so an adapter appended later shows up on the next
        // read_Interfaces().
        env.listAdapters = [this] { return m_adapters; };
        env.isDhcpEnabled = [](const QString &) { return false; };
        // One hour in milliseconds, far longer than the test should take, so the list changes when
        // the test asks for it.
        env.refreshMs = 3600000;
        ConnectionSettings settings(env);
        RDM_ParametersVM vm;
        vm.setArtNetDeviceDiscoveredCount(4);

        // the theme the popup's colours come from, registered as the program does
        static const int theme = qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/qml/Views/Common/ThemeHandler.qml")),
                                                          "Quarvo.theme", 1, 0, "ThemeHandler");
        QVERIFY(theme >= 0);
        // Declared after settings and vm, so it is destroyed before them: context properties hold
        // plain pointers and do not own the objects.
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("Settings", &settings);
        engine.rootContext()->setContextProperty("IsAdminMode", true);
        engine.rootContext()->setContextProperty("RDM_ParameterVM", &vm);
        QQmlComponent component(&engine, QUrl("qrc:/qml/Views/Popups/TovrekConnectionSettingsPopup.qml"));
        std::unique_ptr<QObject> popup(component.create());
        QVERIFY2(popup, qPrintable(component.errorString()));
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        auto *adapterBox = content->findChild<QObject *>("adapterBox");
        auto *assignmentBox = content->findChild<QObject *>("assignmentBox");
        QVERIFY(adapterBox && assignmentBox);

        // No adapter chosen yet.
        QCOMPARE(assignmentBox->property("count").toInt(), 1);
        QCOMPARE(popup->property("currentIP").toString(), QStringLiteral("0.0.0.0"));

        // Entry 0 stands for no adapter, so the first adapter, eth0, is at 1.
        settings.set_CurrentInterface(1);
        QTRY_COMPARE(adapterBox->property("currentIndex").toInt(), 1);
        QCOMPARE(assignmentBox->property("count").toInt(), 3);
        // MANUAL follows from isDhcpEnabled answering false.
        QTRY_COMPARE(assignmentBox->property("currentIndex").toInt(), int(InterfacesTypes::MANUAL));
        QCOMPARE(popup->property("currentIP").toString(), QStringLiteral("10.0.0.5"));
        QCOMPARE(content->findChild<QObject *>("artNetCount")->property("text").toString(), QStringLiteral("4"));
        QVERIFY(content->findChild<QObject *>("saveButton")->property("enabled").toBool());

        // A new adapter appears: the box follows the real object's list.
        NetworkAdapterInfo eth1 = eth0;
        eth1.name = "eth1";
        m_adapters.append(eth1);
        settings.read_Interfaces();
        // Two adapters plus the entry for none make 3, and the selection must survive the reload.
        QCOMPARE(adapterBox->property("count").toInt(), 3);
        QTRY_COMPARE(adapterBox->property("currentIndex").toInt(), 1);

        // SAVE hands the address to the real object, which runs the (stand-in) tool.
        QVERIFY(QMetaObject::invokeMethod(popup.get(), "save"));
        QCOMPARE(settings.userUpdatedIP(), QStringLiteral("10.0.0.5"));
        QTRY_VERIFY_WITH_TIMEOUT(!tool.calls().isEmpty(), 10000);
        // The /24 is eth0's prefix length, while the device name comes from the index and not from
        // the name "eth0".
        QCOMPARE(tool.calls().first(),
                 QStringLiteral("[-4][address][replace][10.0.0.5/24][dev][%1]")
                     .arg(QNetworkInterface::interfaceNameFromIndex(loIndex())));

        NetworkTool::setOverride(std::nullopt);
        AdminRights::setProvider({});
    }
};

QTEST_MAIN(TestConnectionSettingsPopupLive)
#include "tst_ConnectionSettingsPopupLive.moc"
