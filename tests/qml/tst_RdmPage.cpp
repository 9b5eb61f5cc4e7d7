#include <QtTest>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <memory>

#include "main/AppInitializer.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "rdm/records/RDM_Pid.h"
#include "hub/RDM_MetaTypes.h"
#include "QmlPageHost.h"
#include "RdmRecordBuilder.h"
#include "ScriptedRdmTransport.h"
#include "utility/WindowsLogger.h"

namespace {
QStringList g_qmlProblems;
QtMessageHandler g_previousHandler = nullptr;

// Every warning a QML or script file reports is a failure of the page.
void recordQmlProblems(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool fromQml = QByteArray(context.category ? context.category : "").startsWith("qml")
                         || message.contains(QLatin1String(".qml:")) || message.contains(QLatin1String(".js:"))
                         || message.contains(QLatin1String("TypeError")) || message.contains(QLatin1String("ReferenceError"));
    if (type != QtDebugMsg && type != QtInfoMsg && fromQml)
        g_qmlProblems << message;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

using A = RDM_Table_Parameters;
constexpr int kRecords = 200;
using QmlPageHost::itemsWhere;
} // namespace

// The real RDM page from the program's resources, offscreen, over the real
// configuration hub, its view model, table model and proxy, fed with fixture records
// as the RDM workers deliver them.
class TestRdmPage : public QObject
{
    Q_OBJECT

    ScriptedRdmTransport m_usb;
    ScriptedRdmTransport m_artnet;
    std::unique_ptr<RDM_Configuration> m_hub;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_host;
    QQuickItem *m_page = nullptr;
    QObject *m_cfg = nullptr;
    QTemporaryDir m_out;

    RDM_ParametersVM *vm() { return m_hub->getParameterVM(); }
    RDM_ParameterTableModel *table() { return vm()->parametersTableModel(); }
    // By object name in the drawn item tree (delegates of repeaters and lists too).
    QQuickItem *child(const char *name)
    {
        const QString wanted = QString::fromUtf8(name);
        return itemsWhere(m_page, [&](QQuickItem *i) { return i->objectName() == wanted; }).value(0);
    }
    QVariant call(const char *function, QVariantList args = {})
    {
        QVariant result;
        bool ok = false;
        switch (args.size()) {
        case 0: ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result)); break;
        case 1: ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0])); break;
        case 2:
            ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                           Q_ARG(QVariant, args[1]));
            break;
        case 3:
            ok = QMetaObject::invokeMethod(m_page, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, args[0]),
                                           Q_ARG(QVariant, args[1]), Q_ARG(QVariant, args[2]));
            break;
        default: break;
        }
        if (!ok)
            qWarning("page function %s not called", function);
        return result;
    }
    // The table's cells as drawn. The view keeps the cells it no longer draws for
    // reuse, still visible items with the row and column they were drawn at (it only
    // leaves them out of the picture and of the pointer's reach), so a drawn cell is the
    // one the view itself holds at its place.
    QList<QQuickItem *> cells()
    {
        QQuickItem *view = child("rdmTableView")->property("tableView").value<QQuickItem *>();
        return itemsWhere(m_page, [view](QQuickItem *i) {
            if (!i->isVisible() || !i->property("sourceColumn").isValid() || !i->property("shownText").isValid())
                return false;
            QQuickItem *atPlace = nullptr;
            const QPoint place(i->property("column").toInt(), i->property("row").toInt());
            return QMetaObject::invokeMethod(view, "itemAtCell", Q_RETURN_ARG(QQuickItem *, atPlace), Q_ARG(QPoint, place))
                   && atPlace == i;
        });
    }
    QList<QQuickItem *> cellsOfColumn(int column)
    {
        QList<QQuickItem *> found;
        for (QQuickItem *c : cells())
            if (c->property("sourceColumn").toInt() == column)
                found << c;
        return found;
    }
    // The drawn rows of the label filter group.
    int labelRows()
    {
        return int(itemsWhere(m_page, [](QQuickItem *i) {
                       return i->objectName().startsWith(QLatin1String("rdmFilterValue3_"));
                   }).size());
    }
    void addFixture(qint64 uid, const QString &label, const QString &connection, Fixture_ConnectionType type)
    {
        RdmRecordBuilder b(uid);
        b.connection(connection, type).manufacturer("Tovrek").model("Beam 1").text(A::LABEL_ID, label)
            .modes(1, {"Basic", "Extended"}, {16, 24}).universe(1).address(quint16(1 + uid % 400));
        vm()->onNewFixtureParametersReceived(b.build());
    }

    // Drags the right border of the label column's header by `dx` with the mouse;
    // `section` is the header's column.
    void dragLabelBorder(int dx, int *section)
    {
        RDM_ParameterSortFilter *proxy = vm()->parameterTableSortFilterProxyModel();
        QQuickItem *handle = nullptr;
        // (a user's press comes after the view has laid out a change, with the header's
        // border where the column's cells end)
        auto rightEdge = [](QQuickItem *i) { return qRound(i->mapToScene(QPointF(i->width(), 0)).x()); };
        QTRY_VERIFY(([&] {
            handle = nullptr;
            for (QQuickItem *h : itemsWhere(m_page, [](QQuickItem *i) {
                     return i->objectName() == QLatin1String("columnResizeHandle") && i->isVisible();
                 })) {
                if (proxy->getSourceModelColumn(h->parentItem()->property("section").toInt()) == A::LABEL_ID) {
                    handle = h;
                    *section = h->parentItem()->property("section").toInt();
                }
            }
            QQuickItem *label = cellsOfColumn(A::LABEL_ID).value(0);
            return handle && label && rightEdge(handle) == rightEdge(label);
        }()));
        QQuickWindow *window = m_page->window();
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(dx, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(dx, 0));
    }
    // The drawn cells that hold an open editor.
    QList<QQuickItem *> editingCells()
    {
        QList<QQuickItem *> found;
        for (QQuickItem *c : cells())
            if (c->property("editing").toBool())
                found << c;
        return found;
    }
    // The cell an item is drawn in, if any.
    static QQuickItem *cellOf(QQuickItem *item)
    {
        for (; item; item = item->parentItem())
            if (item->property("sourceColumn").isValid() && item->property("shownText").isValid())
                return item;
        return nullptr;
    }

    // Waits of the page cases: generous, for sanitized runs on a loaded two-core machine.
    static constexpr int kWait = 30000;
    // The middle of an item in the window; off the window for none, so that a cell the
    // view does not draw at the moment fails the check that follows instead of the program.
    static QPoint centreOf(QQuickItem *item)
    {
        return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint() : QPoint(-1, -1);
    }
    // A click (or the pointer moved) on the middle of the cell `find` gives, once the view
    // draws it: it may be laying its cells out anew. False when it draws none in time.
    bool pointAtWhenDrawn(const std::function<QQuickItem *()> &find, bool click = true)
    {
        QQuickItem *item = nullptr;
        if (!QTest::qWaitFor([&] { return (item = find()) != nullptr; }, kWait))
            return false;
        if (click)
            QTest::mouseClick(m_page->window(), Qt::LeftButton, {}, centreOf(item));
        else
            QTest::mouseMove(m_page->window(), centreOf(item));
        return true;
    }
    static QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
    // A frame drawn: when the pointer rests on a cell the view has just laid out, the cell
    // hears of it at a frame.
    void frameDrawn()
    {
        QQuickWindow *window = m_page->window();
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() > 0, kWait);
    }
    // Six fixtures labelled "<prefix> 0" to "<prefix> 5" from `first` on, the first ones
    // with the status messages given and the others with none (added once: the rows of a
    // data-driven case share them), shown alone, sorted by label, on the Service tab (the
    // tab with the Status column).
    void showStatusFixtures(qint64 first, const QString &prefix, int address, const QList<QList<StatusEntry>> &messages)
    {
        constexpr int count = 6;
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        const auto label = [&](int i) { return QStringLiteral("%1 %2").arg(prefix).arg(i); };
        // no label chosen before (a filter that shows every fixture there is stays set)
        call("clearFilters");
        if (table()->getRowValueFromList(first) < 0)
            for (int i = 0; i < count; ++i) {
                const QList<StatusEntry> own = messages.value(i);
                RdmRecordBuilder b(first + i);
                b.connection("Orbanis Cable", USB_CABLE).manufacturer("Tovrek").model("Beam 1").text(A::LABEL_ID, label(i))
                    .modes(1, {"Basic"}, {16}).universe(1).address(quint16(address + i))
                    .status(own.isEmpty() ? 0 : 1, own);
                vm()->onNewFixtureParametersReceived(b.build());
            }
        QTRY_VERIFY_WITH_TIMEOUT(table()->getRowValueFromList(first + count - 1) >= 0, kWait);
        for (int i = 0; i < count; ++i)
            call("filterValueClicked", {3, label(i), true});
        QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), count, kWait);
        proxy->sort(A::LABEL_ID, Qt::AscendingOrder);
        child("rdmTabBar")->setProperty("currentIndex", 9);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->property("tabName").toString(), QStringLiteral("Service"), kWait);
    }
    // The Status cell the view draws for a fixture at the moment, if any.
    QQuickItem *statusCellOf(qint64 uid)
    {
        for (QQuickItem *c : cellsOfColumn(A::STATUS_ID))
            if (c->property("sourceRow").toInt() == table()->getRowValueFromList(uid))
                return c;
        return nullptr;
    }
    // Where the pointer rests between cases and a press lands that hits no cell.
    QPoint awayFromTheTable() { return child("rdmFilterHeader")->mapToScene(QPointF(10, 10)).toPoint(); }
    void resetPage()
    {
        QQuickWindow *window = m_page->window();
        QTest::mouseMove(window, awayFromTheTable());
        auto *popup = m_page->property("statusTable").value<QObject *>();
        QVERIFY(popup);
        call("closeStatusTable");
        QTRY_VERIFY_WITH_TIMEOUT(!popup->property("opened").toBool(), kWait);
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        if (proxy->rowCount() != table()->rowCount()) {
            QVERIFY(QMetaObject::invokeMethod(child("rdmClearFilters"), "clicked"));
            QTRY_COMPARE_WITH_TIMEOUT(proxy->rowCount(), table()->rowCount(), kWait);
        }
        child("rdmTabBar")->setProperty("currentIndex", 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_page->property("tabName").toString(), QStringLiteral("Patch"), kWait);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_out.isValid());
        RDM_MetaTypes::registerAll();
        g_previousHandler = qInstallMessageHandler(recordQmlProblems);
        RDM_ConfigurationTimings quiet;
        quiet.poller.pollIntervalMs = 600000;
        quiet.poller.newFixtureWindowMs = 600000;
        m_hub = std::make_unique<RDM_Configuration>(&m_usb, &m_artnet, nullptr, quiet);

        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        m_engine->rootContext()->setContextProperty("RDM_ParameterVM", vm());
        m_engine->rootContext()->setContextProperty("RDM_ConfigureObj", m_hub.get());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);

        QQmlComponent host(m_engine);
        host.setData("import QtQuick\nimport QtQuick.Window\nimport \"qrc:/qml/Views/Common\" as Common\n"
                     "Window {\n"
                     "  width: 1400; height: 900; visible: true\n"
                     "  property alias cfg: config\n"
                     "  property alias page: pageLoader.item\n"
                     "  Common.GlobalConfig { id: config }\n"
                     "  Loader { id: pageLoader; anchors.fill: parent\n"
                     "    Component.onCompleted: setSource(\"qrc:/qml/Pages/RDM_Page.qml\", { globalConfig: config }) }\n"
                     "}\n",
                     QUrl(QStringLiteral("qrc:/rdm_page_host.qml")));
        m_host.reset(host.create());
        QVERIFY2(m_host, qPrintable(host.errorString()));
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = qobject_cast<QQuickItem *>(m_host->property("page").value<QObject *>());
        m_cfg = m_host->property("cfg").value<QObject *>();
        QVERIFY(m_page);
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
    }

    void cleanupTestCase()
    {
        m_host.reset();
        delete m_engine;
        m_engine = nullptr;
        m_hub.reset();
        qInstallMessageHandler(g_previousHandler);
        QVERIFY2(g_qmlProblems.isEmpty(), qPrintable(g_qmlProblems.join('\n')));
    }

    // Every case starts from the page as the user finds it: no status table open, every
    // fixture shown (no filter left from a case before), the first tab, the pointer resting
    // where no cell lies.
    void init() { resetPage(); }
    void cleanup()
    {
        resetPage();
        QVERIFY2(g_qmlProblems.isEmpty(), qPrintable(g_qmlProblems.join('\n')));
    }

    // No fixture: the "no fixtures" text, sorted by model, the first tab.
    void startsEmptyOnThePatchTab()
    {
        QCOMPARE(m_page->property("tableStateText").toString(), QStringLiteral("No Fixtures Discovered"));
        QCOMPARE(m_page->property("tabName").toString(), QStringLiteral("Patch"));
        QCOMPARE(child("rdmTabBar")->property("currentIndex").toInt(), 0);
        QCOMPARE(vm()->parameterTableSortFilterProxyModel()->property("sortColumn").toInt(), int(A::MODEL_ID));
    }

    // 200 records over both links: rows drawn, filter lists and counts follow; a
    // label and a connection text with markup show as plain text.
    void fixturesFillTheTableAndFilters()
    {
        // the label group open while they arrive: its rows follow the list
        m_cfg->setProperty("isLabelVisible", true);
        // (the reader's records come a few per event-loop turn)
        for (int i = 1; i < kRecords; ++i) {
            addFixture(0x1000 + i, QStringLiteral("Spot %1").arg(i), "Orbanis Cable", USB_CABLE);
            if (i % 10 == 0)
                QCoreApplication::processEvents();
        }
        addFixture(0x2000, QStringLiteral("<b>bold</b><img src=\"http://x/y.png\">"), "<i>Node</i>", ETHERNET_ARTNET);
        QTRY_COMPARE(table()->rowCount(), kRecords);
        QTRY_COMPARE(m_page->property("discoveredFixtureCount").toInt(), kRecords);
        QTRY_VERIFY(child("rdmFilterValue3_Spot 150"));
        QCOMPARE(labelRows(), kRecords);
        m_cfg->setProperty("isLabelVisible", false);
        QTRY_COMPARE(labelRows(), 0);
        QCOMPARE(m_page->property("tableStateText").toString(),
                 QStringLiteral("No fixtures matching current fixture filter"));
        QTRY_VERIFY(!cells().isEmpty());
        QCOMPARE(vm()->connectionList().size(), 2);

        // sorted by label: the marked-up label comes first
        vm()->parameterTableSortFilterProxyModel()->sort(A::LABEL_ID, Qt::AscendingOrder);
        QTRY_VERIFY(!cellsOfColumn(A::LABEL_ID).isEmpty());
        QQuickItem *markup = nullptr;
        QTRY_VERIFY((markup = [&]() -> QQuickItem * {
            for (QQuickItem *c : cellsOfColumn(A::LABEL_ID))
                if (c->property("shownText").toString().startsWith("<b>"))
                    return c;
            return nullptr;
        }()));
        const auto texts = itemsWhere(markup, [](QQuickItem *i) { return i->objectName() == "rdmCellText"; });
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.at(0)->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(texts.at(0)->property("text").toString(), markup->property("shownText").toString());

        // the filter value with markup: plain text too
        m_cfg->setProperty("isLabelVisible", true);
        QQuickItem *nodeRow = nullptr;
        QTRY_VERIFY((nodeRow = child("rdmFilterValue3_<b>bold</b><img src=\"http://x/y.png\">")));
        const auto rowTexts = itemsWhere(nodeRow, [](QQuickItem *i) { return i->property("textFormat").isValid(); });
        QCOMPARE(rowTexts.size(), 1);
        QCOMPARE(rowTexts.at(0)->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // A click on a filter value ("Ethernet") filters through the hub; another click undoes it;
    // "Clear Filters" shows every row as not selected.
    void filterValueClicksReachTheHub()
    {
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        QTRY_COMPARE(proxy->rowCount(), kRecords);
        m_cfg->setProperty("isConnectionVisible", true);
        QQuickItem *nodeRow = nullptr;
        QTRY_VERIFY((nodeRow = child("rdmFilterValue0_Ethernet")));
        QVERIFY(QMetaObject::invokeMethod(nodeRow, "clicked"));
        QVERIFY(nodeRow->property("shownSelected").toBool());
        QVERIFY(vm()->checkSelection(RDM_ParametersVM::CONNECTION, "Ethernet"));
        QTRY_COMPARE(proxy->rowCount(), 1);
        QVERIFY(QMetaObject::invokeMethod(child("rdmClearFilters"), "clicked"));
        QVERIFY(!nodeRow->property("shownSelected").toBool());
        QTRY_COMPARE(proxy->rowCount(), kRecords);
        QVERIFY(!vm()->checkSelection(RDM_ParametersVM::CONNECTION, "Ethernet"));
    }

    // A Mode cell in editing, an entry picked: one parameter change.
    void modeEditSendsOneChange()
    {
        QSignalSpy sent(vm(), &RDM_ParametersVM::setRDMParameter);
        QQuickItem *mode = nullptr;
        QTRY_VERIFY((mode = cellsOfColumn(A::MODE_ID).value(0)));
        // what a double click on the cell does: the page's edited cell
        m_page->setProperty("editRowIndex", mode->property("row"));
        m_page->setProperty("editColumnIndex", mode->property("column"));
        QTRY_VERIFY((mode = [&]() -> QQuickItem * {
            for (QQuickItem *c : cellsOfColumn(A::MODE_ID))
                if (c->property("editing").toBool())
                    return c;
            return nullptr;
        }()));
        QQuickItem *combo = nullptr;
        QTRY_VERIFY((combo = itemsWhere(mode, [](QQuickItem *i) { return i->objectName() == "rdmListEditor"; }).value(0)));
        QCOMPARE(combo->property("count").toInt(), 2);
        QVERIFY(QMetaObject::invokeMethod(combo, "activated", Q_ARG(int, 1)));
        QTRY_COMPARE(sent.size(), 1);
        QVERIFY(!mode->property("editing").toBool());
        QCOMPARE(m_page->property("editRowIndex").toInt(), -1);
    }

    // A change the fixture refused: the cell shows the value the fixture keeps, no
    // longer as pending, and carries a mark whose tip says why; a change it takes later
    // takes the mark away.
    void refusedCellSaysWhy()
    {
        // a fixture's plain label (the marked-up one is longer than a label may be)
        QQuickItem *label = nullptr;
        QTRY_VERIFY((label = [&]() -> QQuickItem * {
            for (QQuickItem *c : cellsOfColumn(A::LABEL_ID))
                if (c->property("shownText").toString().startsWith(QLatin1String("Spot")))
                    return c;
            return nullptr;
        }()));
        const int row = label->property("sourceRow").toInt();
        // The row as drawn (the view may draw it with another cell after a change).
        auto findLabel = [&] {
            for (QQuickItem *c : cellsOfColumn(A::LABEL_ID))
                if (c->property("sourceRow").toInt() == row)
                    return c;
            return static_cast<QQuickItem *>(nullptr);
        };
        const qint64 uid = table()->record(row).devUID.value;
        const int subDevice = table()->record(row).subDevice;
        const QString before = label->property("shownText").toString();
        auto mark = [&] {
            return itemsWhere(label, [](QQuickItem *i) { return i->objectName() == "rdmRefusalMark"; }).value(0);
        };
        auto answer = [&](qint32 nack, quint16 reason, const QByteArray &value) {
            QVERIFY(table()->setData(table()->index(row, A::LABEL_ID), true, RDM_ParameterTableModel::ModifiedRole));
            QTRY_VERIFY(label->property("modified").toBool());
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
            cell.nack = nack;
            cell.nackReason = reason;
            std::copy(value.begin(), value.end(), cell.data.begin());
            cell.length = quint8(value.size());
            ModifiedFixture f;
            f.devUID = uid;
            f.modifiedParameters[subDevice] = {cell};
            table()->onModifiedParametersReceived(f);
        };

        QVERIFY(!mark() || !mark()->isVisible());
        answer(1, 0x0004, {});
        QTRY_VERIFY(mark() && mark()->isVisible());
        QCOMPARE(mark()->property("text").toString(), QStringLiteral("Refused: write protect, NACK reason 0x0004"));
        QCOMPARE(label->property("shownText").toString(), before);
        QVERIFY(!label->property("modified").toBool());

        answer(2, 0, {});
        QTRY_COMPARE(mark()->property("text").toString(), QStringLiteral("No answer"));
        QVERIFY(mark()->isVisible());

        // taken with the label it had: the row keeps its place in the sorted view
        answer(0, 0, before.toUtf8());
        QTRY_VERIFY((label = findLabel()) && !label->property("modified").toBool());
        QTRY_VERIFY(!mark() || !mark()->isVisible());
        QCOMPARE(label->property("shownText").toString(), before);
    }

    // An action a fixture refused: the action's row says so, with the fixture and the
    // reason on its tip, until the fixture takes it.
    void refusedActionSaysWhy()
    {
        const int row = 0;
        const qint64 uid = table()->record(row).devUID.value;
        table()->setSupportedActions(row);
        QQuickItem *warmReset = nullptr;
        QTRY_VERIFY((warmReset = child("rdmAction1")));
        auto tip = [&] {
            return itemsWhere(warmReset, [](QQuickItem *i) { return i->objectName() == "rdmActionRefusal"; }).value(0);
        };
        QVERIFY(tip());
        QCOMPARE(tip()->property("text").toString(), QString());
        auto answer = [&](qint32 nack, quint16 reason) {
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::RESET_DEVICE);
            cell.nack = nack;
            cell.nackReason = reason;
            cell.length = nack == 0 ? 1 : 0;
            cell.data[0] = nack == 0 ? 1 : 0;
            ModifiedFixture f;
            f.devUID = uid;
            f.modifiedParameters[0] = {cell};
            table()->onModifiedParametersReceived(f);
        };
        answer(1, 0x0002);
        QTRY_VERIFY(tip()->property("text").toString().endsWith(QStringLiteral(": Refused: hardware fault, NACK reason 0x0002")));
        QVERIFY(tip()->property("enabled").toBool());
        answer(0, 0);
        QTRY_COMPARE(tip()->property("text").toString(), QString());
        QVERIFY(!tip()->property("enabled").toBool()); // the tip's own switch, not the item's
        table()->clearSupportedAction(row);
    }

    // Columns take the table model's width of their source column; dragging a header
    // border stores the new width for the user (one width in every tab) and lays out.
    void columnWidthsFollowTheTableModel()
    {
        QQuickItem *label = nullptr;
        QTRY_VERIFY((label = cellsOfColumn(A::LABEL_ID).value(0)));
        const int before = table()->getColumnWidth(QStringLiteral("Patch"), A::LABEL_ID);
        QCOMPARE(qRound(label->width()), before);

        int section = -1;
        dragLabelBorder(40, &section);
        QTRY_COMPARE(table()->getColumnWidth(QStringLiteral("Patch"), A::LABEL_ID), before + 40);
        QTRY_COMPARE(qRound(cellsOfColumn(A::LABEL_ID).value(0)->width()), before + 40);
        QSettings store(QStringLiteral("pellam"), QStringLiteral("orbanis"));
        QCOMPARE(store.value(QStringLiteral("column_width/RDM_Width-%1").arg(int(A::LABEL_ID))).toInt(), before + 40);
        call("resizeColumn", {QVariant(section), QVariant(before)});
        QTRY_COMPARE(qRound(cellsOfColumn(A::LABEL_ID).value(0)->width()), before);
    }

    // An editor open on a fixture's cell stays with that fixture when the sorted view
    // moves its row (another fixture's label changes under it), and closes when the
    // fixture leaves the view: an accepted text never reaches a fixture the user did not
    // open it on.
    void openEditorStaysWithItsFixture()
    {
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        proxy->sort(A::LABEL_ID, Qt::AscendingOrder);
        // two plain labels, the second drawn below the first
        QList<QQuickItem *> spots;
        QTRY_VERIFY(([&] {
            spots.clear();
            for (QQuickItem *c : cellsOfColumn(A::LABEL_ID))
                if (c->property("shownText").toString().startsWith(QLatin1String("Spot")))
                    spots << c;
            std::sort(spots.begin(), spots.end(),
                      [](QQuickItem *a, QQuickItem *b) { return a->property("row").toInt() < b->property("row").toInt(); });
            return spots.size() >= 4;
        }()));
        QQuickItem *opened = spots.at(1);
        const int editedRow = opened->property("sourceRow").toInt();
        const int movedRow = spots.at(3)->property("sourceRow").toInt();
        QVERIFY(QMetaObject::invokeMethod(opened, "openEditor"));
        QTRY_VERIFY(opened->property("editing").toBool());
        const int viewRowBefore = m_page->property("editRowIndex").toInt();

        // the fixture drawn below it is renamed to sort first: the edited row moves down
        auto rename = [&](int row, const QByteArray &label) {
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
            std::copy(label.begin(), label.end(), cell.data.begin());
            cell.length = quint8(label.size());
            ModifiedFixture f;
            f.devUID = table()->record(row).devUID.value;
            f.modifiedParameters[table()->record(row).subDevice] = {cell};
            vm()->onReceivedModifiedParameters(f);
        };
        const QString movedLabel = table()->cellText(movedRow, A::LABEL_ID);
        rename(movedRow, "A first");
        QTRY_COMPARE(m_page->property("editRowIndex").toInt(), viewRowBefore + 1);
        QTRY_COMPARE(editingCells().size(), 1);
        QCOMPARE(editingCells().at(0)->property("sourceRow").toInt(), editedRow);
        QCOMPARE(editingCells().at(0)->property("sourceColumn").toInt(), int(A::LABEL_ID));

        // filtered out of the view: no editor is left on whatever row takes its place
        const QString editedLabel = table()->cellText(editedRow, A::LABEL_ID);
        call("filterValueClicked", {3, QStringLiteral("A first"), true});
        QTRY_COMPARE(proxy->rowCount(), 1);
        QTRY_COMPARE(m_page->property("editRowIndex").toInt(), -1);
        QVERIFY(editingCells().isEmpty());
        // the keyboard is not left in the closed editor (inside a cell the view reuses):
        // the table has it
        QQuickWindow *window = m_page->window();
        QTRY_VERIFY2(window->activeFocusItem() && !cellOf(window->activeFocusItem()),
                     qPrintable(QDebug::toString(window->activeFocusItem())));
        QVERIFY(QMetaObject::invokeMethod(child("rdmClearFilters"), "clicked"));
        QTRY_COMPARE(proxy->rowCount(), kRecords);
        QVERIFY(editingCells().isEmpty());
        rename(movedRow, movedLabel.toUtf8());
        QCOMPARE(table()->cellText(editedRow, A::LABEL_ID), editedLabel);
        QCOMPARE(cellOf(window->activeFocusItem()), nullptr);
    }

    // An editor open while the view lays all of its cells out again (the rows sorted
    // again under it) stays open on its fixture with the keyboard: the view hands its
    // cells new places one by one, so another cell may take over the edited row before
    // the one that held the editor has moved on, and the focus its new editor takes
    // must not end the edit.
    void openEditorSurvivesARelayout()
    {
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        // "Spot 1" is the first fixture read and the second label in order: it stays
        // drawn in either order while every other row moves
        proxy->sort(A::LABEL_ID, Qt::AscendingOrder);
        QQuickItem *opened = nullptr;
        QTRY_VERIFY(([&] {
            opened = nullptr;
            for (QQuickItem *c : cellsOfColumn(A::LABEL_ID))
                if (c->property("row").toInt() == 1 && c->property("shownText").toString() == QLatin1String("Spot 1"))
                    opened = c;
            return opened != nullptr;
        }()));
        const int editedRow = opened->property("sourceRow").toInt();
        QCOMPARE(editedRow, 0);
        QVERIFY(QMetaObject::invokeMethod(opened, "openEditor"));
        // The cell is found among those the view drew last. When rows went and came back
        // since then (the filter the test before cleared) without the window drawing in
        // between, the view lays the rows out anew at its next polish: it puts every
        // cell into its reuse pool and hands them out again in the pool's order, so the
        // cell found may then draw another row or wait in the pool. (A sort alone does
        // not: the cells keep their places and show the rows' new values.) The editor
        // belongs to the place, so it is looked for in whichever drawn cell holds it.
        QTRY_COMPARE(editingCells().size(), 1);
        QCOMPARE(editingCells().at(0)->property("sourceRow").toInt(), editedRow);
        QCOMPARE(editingCells().at(0)->property("row").toInt(), 1);
        QQuickWindow *window = m_page->window();
        for (int round = 0; round < 6; ++round) {
            const bool byLabel = round % 2 == 1;
            proxy->sort(byLabel ? int(A::LABEL_ID) : -1, Qt::AscendingOrder);
            QTRY_COMPARE(m_page->property("editRowIndex").toInt(), byLabel ? 1 : 0);
            QTRY_COMPARE(editingCells().size(), 1);
            QQuickItem *cell = editingCells().at(0);
            QCOMPARE(cell->property("sourceRow").toInt(), editedRow);
            QCOMPARE(cell->property("row").toInt(), byLabel ? 1 : 0);
            QTRY_VERIFY(window->activeFocusItem());
            QVERIFY2(cellOf(window->activeFocusItem()) == cell, qPrintable(QDebug::toString(window->activeFocusItem())));
        }
        call("closeCellEditor");
        QTRY_VERIFY(editingCells().isEmpty());
    }

    // The view keeps the cells it no longer draws for reuse, hidden, with the place they
    // were drawn at; after the rows change (a filter) such a hidden cell may still carry
    // the place of a cell the user now opens. Only the drawn cell edits: the editor opens,
    // keeps the keyboard and stays open.
    void editorOpensOnlyInTheDrawnCell()
    {
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        proxy->sort(A::LABEL_ID, Qt::AscendingOrder);
        QTRY_VERIFY(cellsOfColumn(A::LABEL_ID).size() > 4);
        QQuickWindow *window = m_page->window();
        auto allEditing = [&] {
            return itemsWhere(m_page, [](QQuickItem *i) {
                return i->property("sourceColumn").isValid() && i->property("shownText").isValid()
                       && i->property("editing").toBool();
            });
        };
        for (const QString &label : {QStringLiteral("Spot 1"), QStringLiteral("Spot 150")}) {
            call("filterValueClicked", {3, label, true});
            QTRY_COMPARE(proxy->rowCount(), 1);
            QQuickItem *opened = nullptr;
            QTRY_VERIFY(([&] {
                opened = nullptr;
                for (QQuickItem *c : cellsOfColumn(A::LABEL_ID))
                    if (c->property("row").toInt() == 0 && c->property("shownText").toString() == label)
                        opened = c;
                return opened != nullptr;
            }()));
            QVERIFY(QMetaObject::invokeMethod(opened, "openEditor"));
            QTRY_VERIFY(opened->property("editing").toBool());
            QTest::qWait(100);
            QVERIFY(opened->property("editing").toBool());
            QCOMPARE(allEditing(), QList<QQuickItem *>{opened});
            QVERIFY2(cellOf(window->activeFocusItem()) == opened, qPrintable(QDebug::toString(window->activeFocusItem())));
            // closed where it stays drawn (as Enter or Escape closes it): the keyboard
            // goes back to the table, not into the cell's empty editor
            call("closeCellEditor");
            QTRY_VERIFY2(window->activeFocusItem() && !cellOf(window->activeFocusItem()),
                         qPrintable(QDebug::toString(window->activeFocusItem())));
            QVERIFY(QMetaObject::invokeMethod(child("rdmClearFilters"), "clicked"));
            QTRY_COMPARE(proxy->rowCount(), kRecords);
            QTRY_VERIFY(cellsOfColumn(A::LABEL_ID).size() > 4);
        }
    }

    // Highlight all while highlight is on leaves only highlight-all; again switches
    // the identify of every fixture off.
    void highlightModes()
    {
        call("clickHighlight");
        QVERIFY(m_cfg->property("isHighlight").toBool());
        QVERIFY(m_cfg->property("qRDM_FixtureIdentify").toBool());
        call("clickHighlightAll");
        QVERIFY(!m_cfg->property("isHighlight").toBool());
        QVERIFY(m_cfg->property("isHighlightAll").toBool());
        QVERIFY(m_cfg->property("qRDM_FixtureIdentify").toBool());
        QVERIFY(vm()->highlight());
        call("clickHighlightAll");
        QVERIFY(!m_cfg->property("isHighlightAll").toBool());
        QVERIFY(!m_cfg->property("qRDM_FixtureIdentify").toBool());
        QVERIFY(!vm()->highlight());
    }

    // The icon comes from the type and status texts; another status shows none.
    void sensorIcons()
    {
        table()->setSensorTypeList({"TIME", "TEMPERATURE", "PRESSURE"});
        table()->setSensorNormalStsList({"orange", "blue", "red"});
        table()->setSensorNameList({"Run (deg)", "Head", "Air"});
        QQuickItem *first = nullptr;
        QTRY_VERIFY((first = child("rdmSensorIcon0")));
        QCOMPARE(first->property("source").toUrl(), QUrl("qrc:/images/second_orange.svg"));
        QVERIFY(first->isVisible());
        QTRY_VERIFY(child("rdmSensorIcon2"));
        for (const char *name : {"rdmSensorIcon1", "rdmSensorIcon2"})
            QVERIFY(!child(name)->isVisible());
        table()->clearSensorsData();
    }

    // A tab change stops the sensor reading and clears the selection.
    void tabChangeStopsSensorsAndClearsSelection()
    {
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        vm()->parametersTableSelectionModel()->setCurrentIndex(proxy->index(0, 0), QItemSelectionModel::ClearAndSelect);
        QTRY_VERIFY(table()->sensorState());
        QCOMPARE(m_page->property("sensorToolTip").toString(), QStringLiteral("Click to start reading sensor data"));
        call("sensorSwitchClicked");
        QVERIFY(m_page->property("sensorsOn").toBool());
        QVERIFY(table()->sensorFetchOn());
        child("rdmTabBar")->setProperty("currentIndex", 4);
        QVERIFY(!m_page->property("sensorsOn").toBool());
        QVERIFY(!table()->sensorFetchOn());
        QVERIFY(!vm()->parametersTableSelectionModel()->hasSelection());
        QCOMPARE(m_page->property("tabName").toString(), QStringLiteral("Display"));
        child("rdmTabBar")->setProperty("currentIndex", 0);
        QTRY_COMPARE(m_page->property("tabName").toString(), QStringLiteral("Patch"));
    }

    // With the sensors on, the panel tells how the reading goes while it has no rows:
    // still reading, none, or ended and why. It shows rows only for sensors read.
    void sensorPanelTellsTheReading()
    {
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        vm()->parametersTableSelectionModel()->setCurrentIndex(proxy->index(0, 0), QItemSelectionModel::ClearAndSelect);
        QTRY_VERIFY(table()->sensorState());
        call("sensorSwitchClicked");
        QVERIFY(m_page->property("sensorsOn").toBool());
        QQuickItem *empty = child("rdmSensorsEmpty");
        QVERIFY(empty);
        // The page's fixtures came without the poller: no link leads to them for it.
        QTRY_COMPARE(empty->property("text").toString(),
                     QStringLiteral("The fixture can no longer be reached: its sensors are not read"));
        QVERIFY(empty->isVisible());

        const qint64 uid = table()->sensorUid();
        struct Case
        {
            SensorReadState state;
            QString text;
        };
        const QList<Case> cases = {
            {SensorReadState::Reading, QStringLiteral("Reading the fixture's sensors\u2026")},
            {SensorReadState::NoSensors, QStringLiteral("This fixture has no sensors")},
            {SensorReadState::Read, QStringLiteral("The fixture gave no sensor readings")},
            {SensorReadState::Stopped,
             QStringLiteral("Sensor reading stopped: the fixture does not answer, or polling paused. "
                            "Switch the sensors off and on to read again")},
            {SensorReadState::NodeSilent,
             QStringLiteral("The Art-Net node of this fixture does not answer: its sensors are not read. "
                            "Switch the sensors off and on to read again")},
        };
        for (const Case &c : cases) {
            Sensors told;
            told.devUID = uid;
            told.readState = c.state;
            table()->onUpdatedFixtureDataReceived(told);
            QTRY_COMPARE(empty->property("text").toString(), c.text);
            QVERIFY(empty->isVisible());
        }

        // A sensor the fixture counts but did not define is no row.
        Sensors read;
        read.devUID = uid;
        read.sensorCount = 3;
        read.readState = SensorReadState::Read;
        read.names = QStringList{"Sensor 1: TEMPERATURE - Head", "", "Sensor 2: TEMPERATURE - Base"};
        read.values = QStringList{"30(deg)C", "", "40(deg)C"};
        read.types = QStringList{"TEMPERATURE", "", "TEMPERATURE"};
        read.normalStates = QStringList{"green", "", "green"};
        read.minValues = read.maxValues = read.percentages = QStringList{"0", "", "0"};
        table()->onUpdatedFixtureDataReceived(read);
        QCOMPARE(table()->sensorNameList(), (QStringList{read.names.at(0), read.names.at(2)}));
        QCOMPARE(table()->sensorValueList(), (QStringList{"30(deg)C", "40(deg)C"}));
        QTRY_VERIFY(!empty->isVisible());

        call("sensorSwitchClicked");
        QVERIFY(!m_page->property("sensorsOn").toBool());
        QCOMPARE(empty->property("text").toString(),
                 QStringLiteral("Switch the sensors on to read the selected fixture's sensors"));
        vm()->parametersTableSelectionModel()->clearSelection();
    }

    // The Status cell of a fixture that reports status messages ("NOK") shows them in the
    // status table, one row per message with its type and its text: while the pointer is
    // on the cell, and after a click until a press elsewhere. A fixture without messages
    // shows none. The table stays with its fixture: a sort that draws another fixture
    // in the cell closes it, a row going before it leaves it on its fixture (also one the
    // filter hides), and its own row going closes it.
    void statusTableShowsTheFixtureMessages()
    {
        auto *proxy = vm()->parameterTableSortFilterProxyModel();
        const qint64 noisy = 0x3000;
        const qint64 quiet = 0x3001;
        const qint64 hidden = 0x1007;  // "Spot 7", read before both
        QTRY_COMPARE(table()->rowCount(), kRecords);
        auto add = [&](qint64 uid, const QString &label, quint8 hasMessages, const QList<StatusEntry> &messages) {
            RdmRecordBuilder b(uid);
            b.connection("Orbanis Cable", USB_CABLE).manufacturer("Tovrek").model("Beam 1").text(A::LABEL_ID, label)
                .modes(1, {"Basic"}, {16}).universe(1).address(100).status(hasMessages, messages);
            vm()->onNewFixtureParametersReceived(b.build());
        };
        add(noisy, QStringLiteral("Status noisy"), 1,
            {StatusEntry{3, 0x0021, 0}, StatusEntry{4, 0x0001, 0}, StatusEntry{2, 0x0050, 2}});
        add(quiet, QStringLiteral("Status quiet"), 0, {});
        QTRY_COMPARE(table()->rowCount(), kRecords + 2);
        auto rowOf = [&](qint64 uid) { return table()->getRowValueFromList(uid); };
        call("filterValueClicked", {3, QStringLiteral("Status noisy"), true});
        call("filterValueClicked", {3, QStringLiteral("Status quiet"), true});
        QTRY_COMPARE(proxy->rowCount(), 2);
        proxy->sort(A::LABEL_ID, Qt::AscendingOrder);
        child("rdmTabBar")->setProperty("currentIndex", 9);
        QTRY_COMPARE(m_page->property("tabName").toString(), QStringLiteral("Service"));

        auto statusCell = [&](qint64 uid) -> QQuickItem * {
            for (QQuickItem *c : cellsOfColumn(A::STATUS_ID))
                if (c->property("sourceRow").toInt() == rowOf(uid))
                    return c;
            return nullptr;
        };
        QTRY_VERIFY(statusCell(noisy) && statusCell(quiet));
        QTRY_VERIFY(statusCell(noisy) && statusCell(noisy)->property("shownText").toString() == QLatin1String("NOK")
                    && statusCell(quiet));
        QCOMPARE(statusCell(quiet)->property("shownText").toString(), QStringLiteral("OK"));
        auto noisyCell = [&] { return statusCell(noisy); };
        auto quietCell = [&] { return statusCell(quiet); };

        auto *popup = m_page->property("statusTable").value<QObject *>();
        QVERIFY(popup);
        auto opened = [&] { return popup->property("opened").toBool(); };
        auto shownRows = [&] { return QmlPageHost::statusTableRows(popup); };
        const QStringList noisyRows{"WARNING|STS_OVERTEMP", "ERROR|STS_CAL_FAIL", "ADVISORY|STS_READY (sub-device 2)"};
        QQuickWindow *window = m_page->window();
        const QPoint away = child("rdmFilterHeader")->mapToScene(QPointF(10, 10)).toPoint();
        // A change of the rows, drawn: when rows move twice before a frame, the view lays
        // every cell out anew at its next one (and a cell it takes back closes the table
        // shown beside it).
        auto drawnAfter = [&](const std::function<void()> &change) {
            QSignalSpy frames(window, &QQuickWindow::frameSwapped);
            change();
            QTRY_VERIFY(frames.size() > 0);
        };

        // on hover, while the pointer is on the cell (the view may lay its cells out again
        // while the new tab settles: the pointer comes onto the cell again until it shows)
        QTRY_VERIFY(([&] {
            if (opened())
                return true;
            QTest::mouseMove(window, away);
            if (QQuickItem *c = statusCell(noisy))
                QTest::mouseMove(window, centreOf(c));
            return false;
        }()));
        QCOMPARE(shownRows(), noisyRows);
        auto *title = itemsWhere(popup->property("contentItem").value<QQuickItem *>(),
                                 [](QQuickItem *i) { return i->objectName() == "rdmStatusTitle"; }).value(0);
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Status Messages"));
        // once laid out (the table opens before its rows are placed): every text drawn whole
        // inside the table, the table inside the window and beside the cell, not over it
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        // read anew each time: the table makes its rows again when it is filled again
        auto texts = [&] { return itemsWhere(content, [](QQuickItem *i) { return i->objectName().startsWith("rdmStatus"); }); };
        QCOMPARE(texts().size(), 1 + 2 * noisyRows.size());
        auto sceneRect = [](QQuickItem *i) { return i ? i->mapRectToScene(QRectF(0, 0, i->width(), i->height())) : QRectF(); };
        auto misplaced = [&]() -> QString {
            const QRectF box = sceneRect(content);
            if (!QRectF(0, 0, window->width(), window->height()).contains(box))
                return QStringLiteral("table outside the window");
            if (!statusCell(noisy) || box.intersects(sceneRect(statusCell(noisy))))
                return QStringLiteral("table over its cell");
            for (QQuickItem *text : texts())
                if (text->width() < text->property("contentWidth").toReal() || !box.contains(sceneRect(text)))
                    return text->objectName() + QStringLiteral(" not drawn whole in the table");
            return {};
        };
        QTRY_COMPARE(misplaced(), QString());
        QVERIFY(pointAtWhenDrawn(quietCell, false));
        QTRY_VERIFY(!opened());
        // a fixture without messages: nothing on hover or on a click
        QVERIFY(pointAtWhenDrawn(quietCell));
        QCoreApplication::processEvents();
        QVERIFY(!opened());

        // after a click, until a press elsewhere (the pointer moving on keeps it)
        QVERIFY(pointAtWhenDrawn(noisyCell));
        QTRY_VERIFY(opened());
        QVERIFY(QTest::qWaitFor(quietCell, kWait));
        QTest::mouseMove(window, centreOf(statusCell(quiet)) + QPoint(0, 40));
        QCoreApplication::processEvents();
        QVERIFY(opened());
        QCOMPARE(shownRows(), noisyRows);
        QTest::mouseClick(window, Qt::LeftButton, {}, away);
        QTRY_VERIFY(!opened());

        // the other fixture sorted into the cell: closed
        QVERIFY(pointAtWhenDrawn(noisyCell));
        QTRY_VERIFY(opened());
        drawnAfter([&] { proxy->sort(A::LABEL_ID, Qt::DescendingOrder); });
        QTRY_VERIFY(!opened());
        QCOMPARE(m_page->property("statusSourceRow").toInt(), -1);
        drawnAfter([&] { proxy->sort(A::LABEL_ID, Qt::AscendingOrder); });

        // a row before it goes, one the filter hides: the table and the cell stay with
        // the fixture, and the cell opens its table again
        QVERIFY(pointAtWhenDrawn(noisyCell));
        QTRY_VERIFY(opened());
        QQuickItem *cell = statusCell(noisy);
        QVERIFY(cell);
        QVERIFY(rowOf(hidden) < rowOf(noisy));
        vm()->onExistingFixtureRemoved(hidden);
        QTRY_COMPARE(table()->rowCount(), kRecords + 1);
        QTRY_COMPARE(cell->property("sourceRow").toInt(), rowOf(noisy));
        QVERIFY(opened());
        QCOMPARE(m_page->property("statusSourceRow").toInt(), rowOf(noisy));
        QCOMPARE(shownRows(), noisyRows);
        QTest::mouseClick(window, Qt::LeftButton, {}, away);
        QTRY_VERIFY(!opened());
        QVERIFY(pointAtWhenDrawn(noisyCell));
        QTRY_VERIFY(opened());
        QCOMPARE(shownRows(), noisyRows);

        // Escape closes one opened by a click
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!opened());
        QCOMPARE(m_page->property("statusSourceRow").toInt(), -1);

        // new fixtures arriving, sorted after the fixture (their label passes the filter,
        // equal labels keep the order they came in): the view lays every cell out anew,
        // and the table stays beside the cell that still shows its fixture
        QVERIFY(pointAtWhenDrawn(noisyCell));
        QTRY_VERIFY(opened());
        QVERIFY(QTest::qWaitFor(noisyCell, kWait));
        const QPoint place(statusCell(noisy)->property("column").toInt(), statusCell(noisy)->property("row").toInt());
        const qint64 later[] = {0x3002, 0x3003};
        drawnAfter([&] {
            for (qint64 uid : later)
                add(uid, QStringLiteral("Status noisy"), 0, {});
        });
        QTRY_COMPARE(proxy->rowCount(), 4);
        drawnAfter([] {});
        QTRY_VERIFY(statusCell(noisy));
        QCOMPARE(QPoint(statusCell(noisy)->property("column").toInt(), statusCell(noisy)->property("row").toInt()), place);
        QVERIFY(opened());
        QCOMPARE(m_page->property("statusSourceRow").toInt(), rowOf(noisy));
        QCOMPARE(popup->property("parent").value<QQuickItem *>(), statusCell(noisy));
        QCOMPARE(shownRows(), noisyRows);
        QTRY_COMPARE(misplaced(), QString());
        // and Escape still closes it
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!opened());
        for (qint64 uid : later)
            vm()->onExistingFixtureRemoved(uid);
        QTRY_COMPARE(proxy->rowCount(), 2);
        QVERIFY(pointAtWhenDrawn(noisyCell));
        QTRY_VERIFY(opened());

        // its own row goes: closed
        vm()->onExistingFixtureRemoved(noisy);
        QTRY_VERIFY(!opened());
        QCOMPARE(m_page->property("statusSourceRow").toInt(), -1);

        QTest::mouseMove(window, away);
        QVERIFY(QMetaObject::invokeMethod(child("rdmClearFilters"), "clicked"));
        QTRY_COMPARE(proxy->rowCount(), kRecords);
        child("rdmTabBar")->setProperty("currentIndex", 0);
        QTRY_COMPARE(m_page->property("tabName").toString(), QStringLiteral("Patch"));
    }

    // A status table opened by a click lies over the cells below its cell. It gives them
    // back on another click on its cell, a press elsewhere, a click on the table itself
    // (that click goes on to the cell beneath) and Escape, and stays closed: a cell it
    // covered then takes a click. Hover shows and hides it as before.
    void clickedStatusTableCloses_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"its cell again", "press elsewhere", "the table", "Escape"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void clickedStatusTableCloses()
    {
        QFETCH(QString, way);
        auto *selection = vm()->parametersTableSelectionModel();
        QQuickWindow *window = m_page->window();
        // one fixture with messages, sorted first, and five without below it
        const qint64 first = 0x3100;
        showStatusFixtures(first, QStringLiteral("Cover"), 200, {{{3, 0x0021, 0}, {4, 0x0001, 0}, {2, 0x0050, 0}}});
        if (QTest::currentTestFailed())
            return;

        auto *popup = m_page->property("statusTable").value<QObject *>();
        auto opened = [&] { return popup->property("opened").toBool(); };
        auto pinned = [&] { return m_page->property("statusPinned").toBool(); };
        // the drawn cells, read anew each time: the view lays them out again as it likes
        auto drawnAt = [&](int row, int column) -> QQuickItem * {
            for (QQuickItem *c : cells())
                if (c->property("row").toInt() == row && c->property("column").toInt() == column)
                    return c;
            return nullptr;
        };
        auto statusCell = [&] { return statusCellOf(first); };
        const QPoint away = awayFromTheTable();
        QTRY_VERIFY_WITH_TIMEOUT(statusCell() && statusCell()->property("shownText").toString() == QLatin1String("NOK"), kWait);
        QVERIFY(pointAtWhenDrawn(statusCell));
        QTRY_VERIFY_WITH_TIMEOUT(opened() && pinned(), kWait);
        // a cell of the rows below whose middle the table covers, once it is laid out (one
        // beside the Status column where the table reaches that far)
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        int coveredRow = -1;
        int coveredColumn = -1;
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
            const QRectF box = sceneRect(content).adjusted(4, 4, -4, -4);
            QQuickItem *own = statusCell();
            if (!own)
                return false;
            for (QQuickItem *c : cells()) {
                const int row = c->property("row").toInt();
                const bool status = c->property("sourceColumn").toInt() == A::STATUS_ID;
                if (row > own->property("row").toInt() && box.contains(sceneRect(c).center())
                    && (coveredRow < 0 || !status)) {
                    coveredRow = row;
                    coveredColumn = c->property("column").toInt();
                }
            }
            return coveredRow >= 0;
        }()), kWait);
        // the current cell, and selected, as a click on it makes it
        auto coveredSelected = [&] {
            const QModelIndex current = selection->currentIndex();
            return current.row() == coveredRow && current.column() == coveredColumn && selection->isSelected(current);
        };
        auto covered = [&] { return drawnAt(coveredRow, coveredColumn); };
        QVERIFY(!coveredSelected());

        if (way == QLatin1String("its cell again"))
            QVERIFY(pointAtWhenDrawn(statusCell));
        else if (way == QLatin1String("press elsewhere"))
            QTest::mouseClick(window, Qt::LeftButton, {}, away);
        else if (way == QLatin1String("the table"))
            QVERIFY(pointAtWhenDrawn(covered));
        else
            QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!opened(), kWait);
        QCOMPARE(m_page->property("statusSourceRow").toInt(), -1);
        // the click that closed the table went on to the cell beneath
        if (way == QLatin1String("the table"))
            QTRY_VERIFY_WITH_TIMEOUT(coveredSelected(), kWait);
        // and it stays closed, also where the pointer still rests on its cell
        frameDrawn();
        QVERIFY(!opened());

        // the cell it covered takes a click
        QVERIFY(pointAtWhenDrawn(covered));
        QTRY_VERIFY_WITH_TIMEOUT(coveredSelected(), kWait);
        frameDrawn();
        QVERIFY(!opened());

        // hover still shows the table while the pointer is on the cell, and hides it after
        QTest::mouseMove(window, away);
        QVERIFY(pointAtWhenDrawn(statusCell, false));
        QTRY_VERIFY_WITH_TIMEOUT(opened(), kWait);
        QVERIFY(!pinned());
        QTest::mouseMove(window, away);
        QTRY_VERIFY_WITH_TIMEOUT(!opened(), kWait);
        selection->clear();
    }

    // A click on a table opened by a click lands on the cell beneath it, as if the table
    // were not there. Over another fixture's "NOK" Status cell, that fixture's table opens
    // in place of the first: one table, beside that cell, with that fixture's messages,
    // kept as one opened by a click. Over an "OK" Status cell the table closes and none
    // opens. The table's own handling of the click and the cell's come in no set order;
    // the outcome is the same either way and still holds frames later.
    void clickOnStatusTableOverAStatusCell_data()
    {
        QTest::addColumn<int>("beneath");      // the fixture whose Status cell the click lands on
        QTest::addColumn<QStringList>("shown"); // the table's rows after it (none: closed)
        QTest::newRow("a fixture with messages") << 1 << QStringList{"ERROR|STS_LAMP_DOUSED", "ADVISORY|STS_LOW_FLUID"};
        QTest::newRow("a fixture without") << 2 << QStringList{};
    }
    void clickOnStatusTableOverAStatusCell()
    {
        QFETCH(int, beneath);
        QFETCH(QStringList, shown);
        auto *selection = vm()->parametersTableSelectionModel();
        QQuickWindow *window = m_page->window();
        // two fixtures with messages, sorted first, and four without below them
        const qint64 first = 0x3200;
        showStatusFixtures(first, QStringLiteral("Pair"), 300,
                           {{{3, 0x0021, 0}, {4, 0x0001, 0}, {2, 0x0050, 0}}, {{4, 0x0011, 0}, {2, 0x0052, 0}}});
        if (QTest::currentTestFailed())
            return;
        const QStringList firstRows{"WARNING|STS_OVERTEMP", "ERROR|STS_CAL_FAIL", "ADVISORY|STS_READY"};

        auto *popup = m_page->property("statusTable").value<QObject *>();
        auto *content = popup->property("contentItem").value<QQuickItem *>();
        auto opened = [&] { return popup->property("opened").toBool(); };
        auto firstCell = [&] { return statusCellOf(first); };
        auto beneathCell = [&] { return statusCellOf(first + beneath); };
        // The tables open at the moment (each of the window's pop-ups drawn), and what the
        // status table shows: whose, beside which cell, how it was opened, its rows.
        auto outcome = [&]() -> QString {
            const QList<QQuickItem *> shownPopups = itemsWhere(window->contentItem(), [](QQuickItem *i) {
                return i->inherits("QQuickPopupItem") && i->isVisible();
            });
            if (!opened())
                return shownPopups.isEmpty() ? QStringLiteral("none open") : QStringLiteral("a pop-up drawn, none open");
            const int row = m_page->property("statusSourceRow").toInt();
            QQuickItem *beside = popup->property("parent").value<QQuickItem *>();
            return QStringLiteral("%1 open: fixture %2 beside %3, %4, %5")
                .arg(shownPopups.size())
                .arg(row == table()->getRowValueFromList(first) ? QStringLiteral("first")
                     : row == table()->getRowValueFromList(first + beneath) ? QStringLiteral("beneath")
                                                                            : QString::number(row))
                .arg(beside && beside == beneathCell() ? QStringLiteral("the cell beneath")
                     : beside && beside == firstCell() ? QStringLiteral("the first cell")
                                                       : QStringLiteral("another item"))
                .arg(m_page->property("statusPinned").toBool() ? QStringLiteral("by a click") : QStringLiteral("on hover"))
                .arg(QmlPageHost::statusTableRows(popup).join(QLatin1String("; ")));
        };
        auto expected = [&](const char *whose, const QString &beside, const QStringList &rows) {
            return QStringLiteral("1 open: fixture %1 beside %2, by a click, %3").arg(QLatin1String(whose), beside, rows.join(QLatin1String("; ")));
        };

        QTRY_VERIFY_WITH_TIMEOUT(firstCell() && firstCell()->property("shownText").toString() == QLatin1String("NOK")
                                     && beneathCell()
                                     && beneathCell()->property("shownText").toString()
                                            == QLatin1String(shown.isEmpty() ? "OK" : "NOK"),
                                 kWait);
        QVERIFY(pointAtWhenDrawn(firstCell));
        QTRY_COMPARE_WITH_TIMEOUT(outcome(), expected("first", QStringLiteral("the first cell"), firstRows), kWait);
        // the table covers the middle of the Status cell beneath, once it is laid out
        QTRY_VERIFY_WITH_TIMEOUT(beneathCell() && sceneRect(content).adjusted(4, 4, -4, -4).contains(sceneRect(beneathCell()).center()),
                                 kWait);
        const QPoint place(beneathCell()->property("column").toInt(), beneathCell()->property("row").toInt());
        // the current cell, and selected, as a click on it makes it
        auto beneathSelected = [&] {
            const QModelIndex current = selection->currentIndex();
            return current.isValid() && QPoint(current.column(), current.row()) == place && selection->isSelected(current);
        };
        QVERIFY(!beneathSelected());

        QVERIFY(pointAtWhenDrawn(beneathCell));
        // the click landed on the cell beneath
        QTRY_VERIFY_WITH_TIMEOUT(beneathSelected(), kWait);
        const QString after = shown.isEmpty() ? QStringLiteral("none open") : expected("beneath", QStringLiteral("the cell beneath"), shown);
        QTRY_COMPARE_WITH_TIMEOUT(outcome(), after, kWait);
        // and so it stays, with the pointer resting on that cell
        frameDrawn();
        frameDrawn();
        QCOMPARE(outcome(), after);
        selection->clear();
    }

    // The export dialog starts in the documents folder (a proper file URL); a name
    // without suffix gets ".csv".
    void exportWritesTheCsv()
    {
        QObject *dialog = m_page->property("exportDialog").value<QObject *>();
        QVERIFY(dialog);
        // the dialog starts in the documents folder each time it opens
        call("openCsvDialog", {});
        QTRY_VERIFY(dialog->property("visible").toBool());
        const QUrl folder = dialog->property("currentFolder").toUrl();
        QCOMPARE(folder, QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        QVERIFY(!folder.toString().startsWith("file:////"));
        QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        const QUrl chosen = QUrl::fromLocalFile(m_out.filePath("patch list"));
        call("exportAccepted", {chosen});
        QTRY_VERIFY(QFile::exists(m_out.filePath("patch list.csv")));
        QFile csv(m_out.filePath("patch list.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(csv.readAll().count('\n') >= kRecords);
    }

    // The user is told how the export ended: a patch list that could not be written
    // (here: its folder is gone) is never left to look saved.
    void exportOutcomeIsShown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("written") << QStringLiteral("outcome.csv") << RDM_ParameterTableModel::ExportSucceeded;
        QTest::newRow("folder gone") << QStringLiteral("gone/outcome.csv") << RDM_ParameterTableModel::ExportFailed;
    }
    void exportOutcomeIsShown()
    {
        QFETCH(QString, file);
        QFETCH(QString, shown);
        auto *status = m_page->property("exportStatusDialog").value<QObject *>();
        QVERIFY(status);
        if (status->property("visible").toBool())
            QVERIFY(QMetaObject::invokeMethod(status, "close"));
        QTRY_VERIFY(!status->property("visible").toBool());
        call("exportAccepted", {QUrl::fromLocalFile(m_out.filePath(file))});
        QTRY_VERIFY(status->property("visible").toBool());
        QCOMPARE(status->property("messageText").toString(), shown);
        QCOMPARE(QFile::exists(m_out.filePath(file)), shown == RDM_ParameterTableModel::ExportSucceeded);
    }
};

QTEST_MAIN(TestRdmPage)
#include "tst_RdmPage.moc"
