// The real RDM page over the real configuration hub, its workers reading simulated
// fixtures behind a simulated Art-Net node whose name carries markup: the fixtures
// fill the drawn table, the node name shows as plain text, a Mode cell edited with the
// mouse changes the fixture through exactly one parameter change, and the status
// messages a fixture reports show in its status table. Run
// offscreen and, under a virtual X server, drawn through xcb.
#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <memory>

#include "main/AppInitializer.h"
#include "QmlPageHost.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "SimFixtureModels.h"
#include "SimLinkRig.h"
#include "library/FwFilehandler.h"
#include "utility/WindowsLogger.h"

namespace TstRdmPageRig {
using A = RDM_Table_Parameters;
using P = RDM_Pid;
constexpr qint64 kFirst = 0x7FF440000001LL;
constexpr qint64 kSecond = 0x7FF440000002LL;
constexpr int kWait = 30000;
const QString kMarkupName = QStringLiteral("<b>Stage</b> left<img src=\"http://x/y.png\">");
using QmlPageHost::itemsWhere;
} // namespace TstRdmPageRig
using namespace TstRdmPageRig;

class TestRdmPageRig : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimLinkRig> m_rig;
    std::unique_ptr<RDM_Configuration> m_hub;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_host;
    QQuickItem *m_page = nullptr;

    RDM_ParameterTableModel *table() { return m_hub->getParameterVM()->parametersTableModel(); }
    QList<QQuickItem *> cellsOfColumn(int column)
    {
        return itemsWhere(m_page, [column](QQuickItem *i) {
            return i->isVisible() && i->property("shownText").isValid() && i->property("sourceColumn").toInt() == column;
        });
    }
    QQuickItem *cellOf(int column, const QString &text)
    {
        for (QQuickItem *c : cellsOfColumn(column))
            if (text.isEmpty() || c->property("shownText").toString() == text)
                return c;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        QmlPageHost::startRecording();
        m_rig = std::make_unique<SimLinkRig>(SimLinkRig::Link::ArtNet);
        m_rig->node->longName = kMarkupName;
        SimRdmResponder &first = m_rig->addFullFixture(kFirst, 0, 1);
        m_rig->makeNodeFixture(first);
        // the first fixture reports a warning and an error, the second nothing
        SimFixtureModels::setStatusMessages(first, 0, {{0, 0x03, 0x0021, 72, 65}, {0, 0x04, 0x0001, 0, 0}});
        SimFixtureModels::setStatusMessages(m_rig->addFullFixture(kSecond, 0, 2), 0, {});
        QVERIFY(m_rig->start());
        RDM_ConfigurationTimings quiet;
        quiet.reader.retryIntervalMs = 50;
        quiet.poller.pollIntervalMs = 600000;
        quiet.poller.newFixtureWindowMs = 600000;
        m_hub = std::make_unique<RDM_Configuration>(m_rig->usb(), m_rig->artNet(), nullptr, quiet);

        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        m_engine->rootContext()->setContextProperty("RDM_ParameterVM", m_hub->getParameterVM());
        m_engine->rootContext()->setContextProperty("RDM_ConfigureObj", m_hub.get());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);
        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("RDM_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(m_host->property("page").value<QObject *>(), kWait);
        m_page = qobject_cast<QQuickItem *>(m_host->property("page").value<QObject *>());
        QVERIFY(m_page);
        auto *window = qobject_cast<QWindow *>(m_host.get());
        QVERIFY(QTest::qWaitForWindowExposed(window, kWait));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window, kWait));

        for (qint64 uid : m_rig->uids())
            m_hub->onNewFixtureDetected(uid, m_rig->announcedType(), m_rig->ethPacket());
    }

    void cleanupTestCase()
    {
        m_host.reset();
        delete m_engine;
        m_engine = nullptr;
        m_hub.reset();
        m_rig.reset();
        FwFilehandler::getInstance()->clearLatestVersions();
        QmlPageHost::stopRecording();
        QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n')));
    }

    void cleanup() { QVERIFY2(QmlPageHost::problems().isEmpty(), qPrintable(QmlPageHost::problems().join('\n'))); }

    // The simulated fixtures fill the drawn table; the node's name shows as plain text.
    void fixturesOfTheRigAreDrawn()
    {
        QTRY_COMPARE_WITH_TIMEOUT(table()->rowCount(), 2, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->property("discoveredFixtureCount").toInt(), 2, kWait);
        // (the view may keep a spare cell drawn; the texts count)
        auto labels = [this] {
            QSet<QString> texts;
            for (QQuickItem *c : cellsOfColumn(A::LABEL_ID))
                texts << c->property("shownText").toString();
            return texts;
        };
        QTRY_COMPARE_WITH_TIMEOUT(labels(), (QSet<QString>{"Spot 1", "Spot 2"}), kWait);

        QQuickItem *node = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((node = [this]() -> QQuickItem * {
                                     for (QQuickItem *c : cellsOfColumn(A::Connection_ID))
                                         if (c->property("shownText").toString().startsWith(kMarkupName))
                                             return c;
                                     return nullptr;
                                 }()),
                                 kWait);
        const QString shown = node->property("shownText").toString();
        const auto texts = itemsWhere(node, [](QQuickItem *i) { return i->objectName() == "rdmCellText"; });
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.at(0)->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(texts.at(0)->property("text").toString(), shown);
    }

    // A double click on a Mode cell opens its list; the picked mode reaches the
    // fixture through one parameter change, and the table shows it.
    void modePickedWithTheMouse()
    {
        QQuickItem *mode = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((mode = cellOf(A::MODE_ID, QString())), kWait);
        const int row = mode->property("sourceRow").toInt();
        const qint64 uid = table()->record(row).devUID.value;
        const quint8 before = table()->record(row).personality.value.current;
        const int count = table()->record(row).personality.value.descriptions.size();
        QVERIFY(count >= 2);
        const int wanted = before == 1 ? 1 : 0; // a list index: another mode

        QSignalSpy sent(m_hub.get(), &RDM_Configuration::setRDMParameter);
        auto *window = qobject_cast<QQuickWindow *>(m_host.get());
        // The row's Mode cell where it is drawn now (the view lays out again while
        // the page settles after its start); a plain click and a double click do
        // the same again when repeated, so each is repeated until it shows.
        auto modeCell = [&]() -> QQuickItem * {
            for (QQuickItem *c : cellsOfColumn(A::MODE_ID))
                if (c->property("sourceRow").toInt() == row)
                    return c;
            return nullptr;
        };
        auto centreOf = [](QQuickItem *c) { return c->mapToScene(QPointF(c->width() / 2, c->height() / 2)).toPoint(); };
        auto shows = [&](const char *property, bool dclick) {
            mode = modeCell();
            if (!mode)
                return false;
            if (mode->property(property).toBool())
                return true;
            if (dclick)
                QTest::mouseDClick(window, Qt::LeftButton, {}, centreOf(mode));
            else
                QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(mode));
            return false;
        };
        // a click selects the cell (the edit's target), a double click opens its list
        QTRY_VERIFY_WITH_TIMEOUT(shows("selection", false), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(shows("editing", true), kWait);
        QQuickItem *combo = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((combo = itemsWhere(mode, [](QQuickItem *i) { return i->objectName() == "rdmListEditor"; }).value(0)), kWait);
        QCOMPARE(combo->property("count").toInt(), count);
        QCOMPARE(combo->property("currentIndex").toInt(), int(before) - 1);
        QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, wanted)));

        QTRY_COMPARE_WITH_TIMEOUT(int(table()->record(table()->getRowValueFromList(uid)).personality.value.current),
                                  wanted + 1, kWait);
        int modeChanges = 0;
        for (const QList<QVariant> &args : std::as_const(sent)) {
            const SetRDMParameter request = args.first().value<SetRDMParameter>();
            if (request.pid == P::held(P::DMX_PERSONALITY)) {
                ++modeChanges;
                QCOMPARE(request.deviceList.keys(), QList<qint64>{uid});
            }
        }
        QCOMPARE(modeChanges, 1);
        std::lock_guard<std::recursive_mutex> lock(m_rig->mutex());
        QCOMPARE(int(m_rig->find(uid)->device(0).personality), wanted + 1);
    }

    // The Service tab: the fixture that reports status messages reads "NOK", and the
    // pointer on its Status cell shows them in the status table, in the fixture's order;
    // the one that reports none reads "OK" and shows no table.
    void statusMessagesOfTheFixtureAreShown()
    {
        QQuickItem *tabs = itemsWhere(m_page, [](QQuickItem *i) { return i->objectName() == "rdmTabBar"; }).value(0);
        QVERIFY(tabs);
        tabs->setProperty("currentIndex", 9);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->property("tabName").toString(), QStringLiteral("Service"), kWait);
        auto statusCell = [&](qint64 uid) -> QQuickItem * {
            const int row = table()->getRowValueFromList(uid);
            for (QQuickItem *c : cellsOfColumn(A::STATUS_ID))
                if (c->property("sourceRow").toInt() == row)
                    return c;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(statusCell(kFirst) && statusCell(kFirst)->property("shownText").toString() == "NOK",
                                 kWait);
        QTRY_VERIFY_WITH_TIMEOUT(statusCell(kSecond) && statusCell(kSecond)->property("shownText").toString() == "OK",
                                 kWait);

        auto *popup = m_page->property("statusTable").value<QObject *>();
        QVERIFY(popup);
        auto shownRows = [&] { return QmlPageHost::statusTableRows(popup); };
        auto *window = qobject_cast<QQuickWindow *>(m_host.get());
        auto centreOf = [](QQuickItem *c) { return c->mapToScene(QPointF(c->width() / 2, c->height() / 2)).toPoint(); };
        // (the view may lay the cells out again while the page settles: the pointer is
        // moved onto the cell again until the table shows)
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     if (popup->property("opened").toBool())
                                         return true;
                                     QQuickItem *other = statusCell(kSecond);
                                     QQuickItem *reporting = statusCell(kFirst);
                                     if (other && reporting) {
                                         QTest::mouseMove(window, centreOf(other));
                                         QTest::mouseMove(window, centreOf(reporting));
                                     }
                                     return false;
                                 }()),
                                 kWait);
        QCOMPARE(shownRows(), (QStringList{"WARNING|STS_OVERTEMP", "ERROR|STS_CAL_FAIL"}));

        QTest::mouseMove(window, centreOf(statusCell(kSecond)));
        QTRY_VERIFY_WITH_TIMEOUT(!popup->property("opened").toBool(), kWait);
        QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(statusCell(kSecond)));
        QCoreApplication::processEvents();
        QVERIFY(!popup->property("opened").toBool());
        QCOMPARE(table()->statusMsgList(), QStringList());
        tabs->setProperty("currentIndex", 0);
    }
};

QTEST_MAIN(TestRdmPageRig)
#include "tst_RdmPageRig.moc"
