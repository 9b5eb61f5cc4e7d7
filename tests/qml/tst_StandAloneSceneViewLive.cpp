#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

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
constexpr qint64 kSceneViewLive = 0x7FF400000031LL;

QQuickItem *sceneViewLiveItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = sceneViewLiveItem(child, name))
            return found;
    }
    return nullptr;
}
} // namespace

// The scene editor view over the real hub and a simulated fixture on the cable: a
// fader moved in the view changes what the fixture shows.
class TestStandAloneSceneViewLive : public QObject
{
    Q_OBJECT

    SimLinkRig m_rig{SimLinkRig::Link::Both};
    std::unique_ptr<SimStandAloneModel> m_model;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<RDM_Configuration> m_hub;
    std::unique_ptr<QObject> m_host;

    QQuickWindow *window() { return qobject_cast<QQuickWindow *>(m_host.get()); }
    QQuickItem *item(const QString &name) { return sceneViewLiveItem(window()->contentItem(), name); }
    bool click(const QString &name, qreal fy = 0.5)
    {
        QQuickItem *target = item(name);
        if (!target)
            return false;
        const QPointF at = target->mapToScene(QPointF(target->width() / 2, target->height() * fy));
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at.toPoint());
        return true;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        for (const QString &folder : AppInitializer::appDataFolders())
            QVERIFY(QDir().mkpath(folder));
        m_model = std::make_unique<SimStandAloneModel>(
            m_rig.addFullFixtureOn(SimLinkRig::Link::Cable, kSceneViewLive, 0, 3), 3, 3);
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

        RDM_SelectTableModel *table = m_hub->selectTableModel();
        table->onNewFixtureParametersReceived(F::fixture(kSceneViewLive, 0, USB_CABLE, 3));
        for (const char *slot : {"Dimmer", "Dimmer fine", "Zoom"})
            table->onModifiedListsReceived(QString::number(kSceneViewLive), QStringLiteral("list"),
                                           QString::fromLatin1(slot), 0);
        table->onModifiedListsReceived(QString::number(kSceneViewLive), QStringLiteral("list\n**End**"), QString(), 0);
        QList<RDM_ConfigParameters> fixtures{table->record(0)};
        F::ready(fixtures[0], 0, 2, 3);
        StandAlone_SceneStore store;
        store[QString::number(kSceneViewLive)][0].scenes = F::scenes(F::rawChannels({1, 2, 3}), 2);
        table->setEditorContent(fixtures, store);
        m_hub->createTableModel()->onModifiedListsReceived();

        QString error;
        m_host = QmlPageHost::createView(m_engine, QStringLiteral("Views/StandAlone/CreateEditShowView.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY(m_host->property("view").value<QObject *>());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        if (m_hub)
            m_hub->selectTableModel()->waitForJobs();
        m_hub.reset();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    void faderReachesTheFixture()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_hub->stShowModelSortFilter()->rowCount(), 1, 10000);
        QTRY_VERIFY(item(QStringLiteral("sceneTick_0")));
        QVERIFY(click(QStringLiteral("sceneTick_0")));
        QTRY_VERIFY(item(QStringLiteral("faderSlider_2")));
        QVERIFY(click(QStringLiteral("faderSlider_2"), 0.02));
        // The zoom (third byte of the shown output) goes near full on the fixture.
        QTRY_VERIFY_WITH_TIMEOUT(m_model->shownOutput().size() >= 3 && quint8(m_model->shownOutput().at(2)) > 200,
                                 20000);
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }
};

QTEST_MAIN(TestStandAloneSceneViewLive)
#include "tst_StandAloneSceneViewLive.moc"
