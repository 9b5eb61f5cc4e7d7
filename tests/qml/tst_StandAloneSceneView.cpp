#include <QtTest>

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>
#include <thread>
#include <vector>

#include "QmlPageHost.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "hub/RDM_MetaTypes.h"
#include "SimLinkRig.h"
#include "SimStandAloneModel.h"
#include "StandAloneEditorFixtures.h"
#include "main/AppInitializer.h"
#include "utility/WindowsLogger.h"

namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kSceneViewA = 0x7FF400000011LL;
constexpr qint64 kSceneViewB = 0x7FF400000012LL;
constexpr qint64 kSceneViewG = 0x7FF400000021LL;

QList<QQuickItem *> sceneViewItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem *child : root->childItems())
        found << sceneViewItems(child, name);
    return found;
}
} // namespace

// The real scene editor view from the program's resources, offscreen, over the real
// configuration hub with two raw fixtures in the editor: ticks, scene navigation and
// faders work through clicks and reach the editor's scene store. Every fixture the
// editor is given answers on the simulated cable and takes the live values, as a
// working rig does; a fixture that did not would be named in the view's dialog.
class TestStandAloneSceneView : public QObject
{
    Q_OBJECT

    SimLinkRig m_rig{SimLinkRig::Link::Both};
    std::vector<std::unique_ptr<SimStandAloneModel>> m_models;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<RDM_Configuration> m_hub;
    std::unique_ptr<QObject> m_host;
    QObject *m_view = nullptr;

    RDM_CreateTableModel *editor() { return m_hub->createTableModel(); }
    RDM_SelectTableModel *table() { return m_hub->selectTableModel(); }
    QQuickWindow *window() { return qobject_cast<QQuickWindow *>(m_host.get()); }
    QQuickItem *item(const QString &name)
    {
        const QList<QQuickItem *> found = sceneViewItems(window()->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }
    QString text(const QString &name)
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    bool click(const QString &name, qreal fx = 0.5, qreal fy = 0.5)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        const QPointF at = target->mapToScene(QPointF(target->width() * fx, target->height() * fy));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
        return true;
    }
    // Every live value sent so far has been taken: no fixture was named.
    void verifyNothingRefused(const QSignalSpy &failed)
    {
        table()->waitForJobs();
        QCoreApplication::processEvents();
        QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().first().toString()));
    }
    QString sceneValue(qint64 uid, int scene, int channel)
    {
        const StandAlone_SceneStore store = table()->sceneStore();
        const QList<StandAlone_Scenes> scenes = store.value(QString::number(uid)).value(0).scenes;
        if (scene >= scenes.size() || channel >= scenes.at(scene).channels.size())
            return QString();
        return scenes.at(scene).channels.at(channel).value;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        const std::pair<qint64, int> fixtures[] = {
            {kSceneViewA, 3}, {kSceneViewB, 2}, {kSceneViewG, 7}, {kSceneViewB + 1, 6}};
        int serial = 1;
        for (const auto &[uid, channels] : fixtures)
            m_models.push_back(std::make_unique<SimStandAloneModel>(
                m_rig.addFullFixtureOn(SimLinkRig::Link::Cable, uid, 0, serial++), 4, channels));
        QVERIFY(m_rig.start());
        QmlPageHost::startRecording();
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        RDM_ConfigurationTimings quiet;
        quiet.poller.pollIntervalMs = 60000;
        quiet.poller.newFixtureWindowMs = 60000;
        m_hub = std::make_unique<RDM_Configuration>(m_rig.usb(), m_rig.artNet(), nullptr, quiet);
        m_engine->rootContext()->setContextProperty("RDM_ConfigureObj", m_hub.get());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);
        // The fixtures the editor is given below were found on the cable first, as on
        // the page: the editor's commands reach a fixture through its selection row.
        for (qint64 uid : {kSceneViewA, kSceneViewB, kSceneViewG})
            table()->onNewFixtureParametersReceived(F::fixture(uid));

        QString error;
        m_host = QmlPageHost::createView(m_engine, QStringLiteral("Views/StandAlone/CreateEditShowView.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(m_host->property("view").value<QObject *>());
        m_view = m_host->property("view").value<QObject *>();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        if (m_hub)
            table()->waitForJobs();
        m_hub.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    // Nobody in the editor: scene 0 of 0, every scene control disabled.
    void emptyEditor()
    {
        QCOMPARE(text("sceneLine"), QString("Scene 0 of 0"));
        QCOMPARE(text("sceneSetupHeader"), QString("SCENE SETUP - CREATE MODE"));
        for (const char *name : {"scenePrevious", "sceneNext", "sceneAdd", "sceneDelete"})
            QVERIFY2(!item(name)->isEnabled(), name);
        QVERIFY(item("sceneTimingArea"));
    }

    // Two raw fixtures; ticking the first shows its scene and faders, Next and Add
    // work through clicks, a slider click reaches the scene store.
    void tickNavigateAndFade()
    {
        RDM_ConfigParameters a = F::fixture(kSceneViewA);
        RDM_ConfigParameters b = F::fixture(kSceneViewB);
        F::ready(a, 0, 2, 4);
        F::ready(b, 0, 2, 4);
        StandAlone_SceneStore store;
        store[QString::number(kSceneViewA)][0].scenes = F::scenes(F::rawChannels({10, 20, 30}), 2);
        store[QString::number(kSceneViewB)][0].scenes = F::scenes(F::rawChannels({10, 20}), 2);
        QSignalSpy failed(editor(), &RDM_CreateTableModel::emitFailedMessage);
        table()->setEditorContent({a, b}, store);
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->stShowModelSortFilter()->rowCount(), 2, 10000);
        table()->onModifiedListsReceived(QString::number(kSceneViewA), "l", "Dimmer", 0);
        table()->onModifiedListsReceived(QString::number(kSceneViewA), "l", "Dimmer fine", 0);
        table()->onModifiedListsReceived(QString::number(kSceneViewA), "l **End**", "Zoom", 0);
        table()->onModifiedListsReceived(QString::number(kSceneViewB), "l", "Dimmer", 0);
        table()->onModifiedListsReceived(QString::number(kSceneViewB), "l **End**", "Pan", 0);
        editor()->onModifiedListsReceived();
        // Nothing ticked yet: no faders.
        QTRY_COMPARE(text("sceneLine"), QString("Scene 1 of 2"));
        QVERIFY(!item("faderCaption_0"));

        // Tick A: it is edited, its first scene and its faders are shown.
        const int rowOfA = editor()->getRowValueFromList(kSceneViewA);
        QVERIFY(rowOfA >= 0);
        QTRY_VERIFY(item(QStringLiteral("sceneTick_%1").arg(rowOfA)));
        QVERIFY(click(QStringLiteral("sceneTick_%1").arg(rowOfA)));
        QTRY_COMPARE(editor()->getLastRowIndex(), rowOfA);
        QTRY_COMPARE(text("sceneLine"), QString("Scene 1 of 2"));
        QVERIFY(item("sceneNext")->isEnabled());
        QVERIFY(item("sceneAdd")->isEnabled());
        // The 16-bit pair has one fader over both channels; the fine one is hidden.
        QTRY_COMPARE(text("faderCaption_0"), QString("Channel : 1 - 2"));
        QVERIFY(!item("faderCaption_1"));
        QCOMPARE(text("faderCaption_2"), QString("Channel : 3"));
        QCOMPARE(text("faderName_2"), QString("Zoom"));
        QTRY_VERIFY(item("faderValue_2"));
        QCOMPARE(item("faderValue_2")->property("value").toInt(), 30);
        QCOMPARE(item("faderValue_0")->property("to").toInt(), 65535);

        // Next shows the second scene (its values are 10 higher).
        QVERIFY(click("sceneNext"));
        QTRY_COMPARE(text("sceneLine"), QString("Scene 2 of 2"));
        QCOMPARE(int(editor()->currentScene()), 1);
        QTRY_COMPARE(item("faderValue_2")->property("value").toInt(), 40);

        // Add makes a third scene, a copy of the shown one.
        QVERIFY(click("sceneAdd"));
        QTRY_COMPARE(text("sceneLine"), QString("Scene 3 of 3"));
        QCOMPARE(sceneValue(kSceneViewA, 2, 2), QString("40"));

        // A click at the top of the Zoom slider sets the channel near full in the shown scene.
        QTRY_VERIFY(item("faderSlider_2"));
        QVERIFY(click("faderSlider_2", 0.5, 0.02));
        QTRY_VERIFY_WITH_TIMEOUT(sceneValue(kSceneViewA, 2, 2).toInt() > 200, 10000);
        QCOMPARE(sceneValue(kSceneViewA, 1, 2), QString("40"));
        QTRY_VERIFY(item("faderValue_2")->property("value").toInt() > 200);

        // A typed value above the channel's range is stored capped.
        QVERIFY(QMetaObject::invokeMethod(m_view, "valueBoxEdited",
                                          Q_ARG(QVariant, QVariant::fromValue<QObject *>(item("fader_2"))),
                                          Q_ARG(QVariant, 300)));
        QCOMPARE(sceneValue(kSceneViewA, 2, 2), QString("255"));

        // At the limit (4) Add is disabled; Delete is enabled.
        QVERIFY(click("sceneAdd"));
        QTRY_COMPARE(text("sceneLine"), QString("Scene 4 of 4"));
        QVERIFY(!item("sceneAdd")->isEnabled());
        QVERIFY(click("sceneDelete"));
        QTRY_COMPARE(text("sceneLine"), QString("Scene 3 of 3"));
        verifyNothingRefused(failed);
    }

    // A fixture with a GDTF description: function lists instead of sliders; a typed
    // value that belongs to another function of the channel switches to it.
    void describedFixture()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const GdtfLinkInfo area = F::readGdtfArea(dir.filePath(QStringLiteral("spot")));
        QCOMPARE(area.gdtfAvailable, quint8(1));
        RDM_ConfigParameters g = F::fixture(kSceneViewG);
        F::ready(g, 0, 1, 5);
        g.gdtfLink.value = area;
        StandAlone_SceneStore store;
        store[QString::number(kSceneViewG)][0].scenes = F::scenes(area.channels, 1);
        QSignalSpy failed(editor(), &RDM_CreateTableModel::emitFailedMessage);
        table()->setEditorContent({g}, store);
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->stShowModelSortFilter()->rowCount(), 1, 10000);
        // The table lays out after a burst of changes: until it has, the ticked row of
        // the fixture edited before may still be drawn. Click once the new row is shown.
        QTRY_COMPARE(text("sceneLine"), QString("Scene 1 of 1"));
        QTRY_VERIFY(item(QStringLiteral("sceneTick_0"))
                    && !item(QStringLiteral("sceneTick_0"))->property("checked").toBool());
        QVERIFY(click(QStringLiteral("sceneTick_0")));
        QTRY_VERIFY(editor()->isGDTFAvailable());
        QTRY_VERIFY(item("faderFunctions_3"));
        QVERIFY(!item("faderSlider_3"));
        QCOMPARE(item("faderFunctions_3")->property("currentText").toString(), QString("Wheel"));

        QVERIFY(QMetaObject::invokeMethod(m_view, "valueBoxEdited",
                                          Q_ARG(QVariant, QVariant::fromValue<QObject *>(item("fader_3"))),
                                          Q_ARG(QVariant, 150)));
        QTRY_COMPARE(item("faderFunctions_3")->property("currentText").toString(), QString("Spin"));
        QCOMPARE(editor()->current_setList().value(3), QString("150"));
        QTRY_COMPARE(item("faderValue_3")->property("value").toInt(), 150);
        verifyNothingRefused(failed);
    }

    // The editor's scene-limit message, sent from a job's thread, opens the dialog.
    void limitMessage()
    {
        std::thread job([this] { emit editor()->emitLimitMessage("Limit Reached", "You've reached Maximum scene Limit"); });
        job.join();
        QObject *dialog = m_view->property("dialog").value<QObject *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("headingText").toString(), QString("Limit Reached"));
        QCOMPARE(dialog->property("messageText").toString(), QString("You've reached Maximum scene Limit"));
    }

    // The stand-alone page: the selection view first, then the scene editor loaded
    // beside it; switching is idempotent and the way back clears the Select ticks.
    void pageSwitchesViews()
    {
        RDM_ConfigParameters c = F::fixture(kSceneViewB + 1);
        table()->onNewFixtureParametersReceived(c);
        QTRY_VERIFY_WITH_TIMEOUT(table()->getRowValueFromList(kSceneViewB + 1) >= 0, 10000);
        const int row = table()->getRowValueFromList(kSceneViewB + 1);

        QString error;
        std::unique_ptr<QObject> host = QmlPageHost::create(m_engine, QStringLiteral("StandAlone_Page.qml"), &error);
        QVERIFY2(host, qPrintable(error));
        QTRY_VERIFY(host->property("page").value<QObject *>());
        QObject *page = host->property("page").value<QObject *>();
        QObject *cfg = host->property("cfg").value<QObject *>();
        QTRY_COMPARE(page->property("loadedSts").toInt(), 2);
        auto *selectView = page->property("selectView").value<QObject *>();
        auto *editView = page->property("createEditView").value<QObject *>();
        QVERIFY(selectView && editView);
        QVERIFY(selectView->property("visible").toBool());
        QVERIFY(!editView->property("visible").toBool());
        QCOMPARE(page->property("lookType").toString(), QString());

        // Create: the scene editor in create mode; a second create changes nothing.
        QVERIFY(QMetaObject::invokeMethod(page, "createLookClicked"));
        QVERIFY(editView->property("visible").toBool());
        QVERIFY(!selectView->property("visible").toBool());
        QCOMPARE(page->property("lookType").toString(), QString("CREATE MODE"));
        QCOMPARE(editView->property("modeText").toString(), QString("CREATE MODE"));
        QVERIFY(cfg->property("standAloneCreateEditWindowVisible").toBool());
        QVERIFY(QMetaObject::invokeMethod(page, "editLookClicked"));
        QCOMPARE(page->property("lookType").toString(), QString("CREATE MODE"));

        // Back to the selection: Select ticks cleared, the editor's window flag off.
        table()->uncheckCombo(row, 0, true);
        QVERIFY(table()->data(table()->index(row, 0), 1).toBool());
        QVERIFY(QMetaObject::invokeMethod(page, "selectChanged"));
        QVERIFY(selectView->property("visible").toBool());
        QVERIFY(!editView->property("visible").toBool());
        QCOMPARE(page->property("lookType").toString(), QString());
        QVERIFY(!cfg->property("standAloneCreateEditWindowVisible").toBool());
        QVERIFY(!table()->data(table()->index(row, 0), 1).toBool());

        // Edit: the scene editor in edit mode.
        QVERIFY(QMetaObject::invokeMethod(page, "editLookClicked"));
        QCOMPARE(editView->property("modeText").toString(), QString("EDIT MODE"));
        QVERIFY(QMetaObject::invokeMethod(page, "selectChanged"));
        table()->waitForJobs();
    }
};

QTEST_MAIN(TestStandAloneSceneView)
#include "tst_StandAloneSceneView.moc"
