#include <QtTest>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "StandInProgrammer.h"
#include "communication/DfuModel.h"

// Stands in for the main controller: the popup only uses its DFU status signal and
// the poll hold.
class ControllerStandIn : public QObject
{
    Q_OBJECT
public:
    QList<int> holds;
signals:
    void dfuStatus(int status);
public slots:
    void holdDFUThread(int status) { holds << status; }
};

class TestOrbanisCablePopup : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_appFolder;
    std::unique_ptr<StandInProgrammer> m_tool;
    std::unique_ptr<DfuModel> m_model;
    std::unique_ptr<ControllerStandIn> m_controller;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_window;
    QObject *m_popup = nullptr;

    QQuickItem *item(const char *name) const { return m_popup->findChild<QQuickItem *>(name); }
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }

    bool click(QQuickItem *target)
    {
        if (!target)
            return false;
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

private slots:
    void init()
    {
        QVERIFY(QFile::exists(":/qml/Views/Popups/OrbanisCablePopup.qml"));
        QDir(m_appFolder.path()).mkpath("DFU");
        for (const char *name : {"Cable_200.hex", "Cable_105.hex"}) {
            QFile file(m_appFolder.filePath(QString("DFU/") + name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(":0400000001020304F2\n:00000001FF\n") > 0);
        }
        m_tool = std::make_unique<StandInProgrammer>();
        DfuModel::Environment environment;
        environment.applicationFolder = m_appFolder.path();
        environment.programmerPath = m_tool->path();
        environment.timings.probeMs = environment.timings.eraseMs = environment.timings.writeMs = 20000;
        environment.timings.finishPauseMs = 10;
        environment.presenceCheck = [] { return false; };
        m_model = std::make_unique<DfuModel>(environment);
        m_controller = std::make_unique<ControllerStandIn>();

        // the theme the popup's colours come from, registered as the program does
        static const int theme = qmlRegisterSingletonType(QUrl(QStringLiteral("qrc:/qml/Views/Common/ThemeHandler.qml")),
                                                          "Quarvo.theme", 1, 0, "ThemeHandler");
        QVERIFY(theme >= 0);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->rootContext()->setContextProperty("DfuModel", m_model.get());
        m_engine->rootContext()->setContextProperty("Controller", m_controller.get());
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nimport QtQuick.Window\nimport \"qrc:/qml/Views/Popups\"\n"
                          "Window { width: 800; height: 600; visible: true\n"
                          "  property alias popup: popup\n  OrbanisCablePopup { id: popup } }",
                          QUrl("qrc:/tst_OrbanisCablePopup.qml"));
        m_window.reset(component.create());
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_popup = m_window->property("popup").value<QObject *>();
        QVERIFY(m_popup);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QMetaObject::invokeMethod(m_popup, "open");
        QTRY_VERIFY(m_popup->property("opened").toBool());
    }

    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        m_model.reset();
        m_controller.reset();
        m_tool.reset();
    }

    void listsImagesAndFollowsTheSelection()
    {
        QQuickItem *list = item("dfuImageList");
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        QCOMPARE(m_model->getCurrentVersion(), QStringLiteral("1.05"));

        QQuickItem *second = nullptr;
        // Delegates appear once the popup is laid out.
        QTRY_VERIFY2((QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, second), Q_ARG(int, 1)),
                      second),
                     qPrintable(QString("list height %1").arg(list->height())));
        QCOMPARE(second->property("text").toString(), QStringLiteral("Version 2.00"));
        QVERIFY(click(second));
        QTRY_COMPARE(m_model->dfuIndex(), 1);
        QCOMPARE(list->property("currentIndex").toInt(), 1);
        QCOMPARE(m_model->dfuFileName(), QStringLiteral("Cable_200.hex"));
    }

    // With no image in the program's folder the popup says so, instead of an empty
    // list beside a disabled button.
    void saysWhenNoImageShips()
    {
        QQuickItem *empty = item("noImagesText");
        QVERIFY(empty);
        QVERIFY(!empty->isVisible());

        QTemporaryDir bareFolder;
        QVERIFY(QDir(bareFolder.path()).mkpath("DFU"));
        DfuModel::Environment environment;
        environment.applicationFolder = bareFolder.path();
        environment.programmerPath = m_tool->path();
        environment.presenceCheck = [] { return false; };
        DfuModel bare(environment);
        QCOMPARE(bare.rowCount(), 0);
        m_popup->setProperty("dfuModel", QVariant::fromValue(static_cast<QObject *>(&bare)));
        emit m_controller->dfuStatus(10);

        QTRY_COMPARE(item("dfuImageList")->property("count").toInt(), 0);
        QTRY_VERIFY(empty->isVisible());
        QVERIFY(empty->property("text").toString().startsWith(QStringLiteral("No Orbanis Cable firmware")));
        QVERIFY(!item("updateButton")->isEnabled());
        m_popup->setProperty("dfuModel", QVariant::fromValue(static_cast<QObject *>(m_model.get())));
    }

    void updateOnlyInDfuMode()
    {
        QQuickItem *update = item("updateButton");
        QVERIFY(update);
        QVERIFY(!update->isEnabled());
        emit m_controller->dfuStatus(10);
        QVERIFY(update->isEnabled());
        emit m_controller->dfuStatus(9);
        QVERIFY(!update->isEnabled());
        QVERIFY(click(update));
        QCOMPARE(m_controller->holds, QList<int>());
        QCOMPARE(m_tool->calls().size(), 0);
    }

    void updateHoldsThePollAndReportsCompletion()
    {
        m_tool->setStep("erase", 0, 0.5);
        emit m_controller->dfuStatus(10);
        QVERIFY(click(item("updateButton")));
        QCOMPARE(m_controller->holds, QList<int>{1});
        QVERIFY(!item("updateButton")->isEnabled());
        QVERIFY(!item("closeButton")->isEnabled());
        QTRY_VERIFY(item("updateProgress")->isVisible());
        QTRY_COMPARE(item("statusText")->property("text").toString().left(35),
                     QStringLiteral("Updating Firmware to Version 1.05  "));

        QTRY_COMPARE_WITH_TIMEOUT(m_controller->holds, (QList<int>{1, 0}), 30000);
        QCOMPARE(item("resultText")->property("text").toString(), m_popup->property("completedText").toString());
        QCOMPARE(m_tool->calls().last().at(3), m_appFolder.path() + "/DFU/Cable_105.hex");
        QVERIFY(item("updateButton")->isEnabled());
        QVERIFY(!item("updateProgress")->isVisible());
    }

    void failedUpdateReleasesThePollAndShowsTheError()
    {
        m_tool->setStep("erase", 1);
        emit m_controller->dfuStatus(10);
        QVERIFY(click(item("updateButton")));
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->holds, (QList<int>{1, 0}), 30000);
        QCOMPARE(item("resultText")->property("text").toString(),
                 QStringLiteral("Full Chip Erase Failed... Please retry after disconnect and reconnecting the cable"));
        QCOMPARE(m_tool->calls().size(), 2);
    }

    void followsTheFrameStateWhenGiven()
    {
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nQtObject { property bool dfuConnectionStatus: true\n"
                          "  property bool mcc_ProgressVisible: false; property real mcc_MinProgress: 0\n"
                          "  property real mcc_MaxProgress: 0; property real mcc_ValProgress: 0\n"
                          "  property string mcc_PerProgress: \"\" }",
                          QUrl("qrc:/tst_GlobalConfigStandIn.qml"));
        std::unique_ptr<QObject> frame(component.create());
        QVERIFY2(frame, qPrintable(component.errorString()));
        m_popup->setProperty("globalConfig", QVariant::fromValue(frame.get()));
        // The frame knows the cable is in DFU mode although no status arrived here.
        QVERIFY(item("updateButton")->isEnabled());

        QVERIFY(click(item("updateButton")));
        QVERIFY(frame->property("mcc_ProgressVisible").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(m_controller->holds, (QList<int>{1, 0}), 30000);
        QCOMPARE(frame->property("mcc_ValProgress").toInt(), 100);
        QCOMPARE(frame->property("mcc_MaxProgress").toInt(), 100);
        QVERIFY(!frame->property("mcc_ProgressVisible").toBool());
        m_popup->setProperty("globalConfig", QVariant());
    }
};

QTEST_MAIN(TestOrbanisCablePopup)
#include "tst_OrbanisCablePopup.moc"
