/*
 * Drives the fixture configuration page through one hub, one QML engine and one window, which
 * initTestCase builds and the test functions share. Qt Test runs the functions in the order of
 * their declaration, and they build on each other: the three fixtures reported in
 * fixturesTicksAndTemplates are the rows that later functions wait for. Input goes in through the
 * hub's models, through QML functions called by name and, for the column drag, through mouse
 * events. Results are read back from item properties, models, files and stored settings. A
 * function has to leave the page on the select view with no row ticked, because later ones start
 * from there.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>

#include <memory>

#include "main/AppInitializer.h"
#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "hub/RDM_MetaTypes.h"
#include "QmlPageHost.h"
#include "RdmRecordBuilder.h"
#include "ScriptedRdmTransport.h"
#include "utility/DocumentsFolder.h"
#include "utility/WindowsLogger.h"

namespace {
using QmlPageHost::itemsWhere;
using FcA = RDM_Table_Parameters;
// These numbers are passed to the page's navigateFcSubPage and compared with its currentPage
// property, so they have to match the numbering used in the QML.
constexpr int kFcSelect = 0;
constexpr int kFcCreateEdit = 1;
constexpr int kFcAuto = 2;

// QML problems, but the missing template window of a build that has none yet.
QStringList fcPageProblems()
{
    QStringList problems;
    for (const QString &p : QmlPageHost::problems())
        if (!p.contains(QLatin1String("TemplateView.qml: No such file")))
            problems << p;
    return problems;
}
} // namespace

// The real fixture configuration page from the program's resources, offscreen, over
// the real configuration hub and its template table, fed with fixture records as the
// RDM workers deliver them: the select view's table, list and actions, and the walk
// from the select view to the auto-increment view and back.
class TestFixtureConfigPage : public QObject
{
    Q_OBJECT

    ScriptedRdmTransport m_usb;
    ScriptedRdmTransport m_artnet;
    // Holds plain pointers to the two transports. Members are destroyed in reverse order, so
    // declaring the hub after them means it goes first even if cleanupTestCase never reset it.
    std::unique_ptr<RDM_Configuration> m_hub;
    QQmlApplicationEngine *m_engine = nullptr;
    std::unique_ptr<QObject> m_host;
    // Taken from properties of m_host, like m_cfg, and not deleted by the test. Neither pointer
    // may be used once m_host has been reset.
    QQuickItem *m_page = nullptr;
    QObject *m_cfg = nullptr;

    RDM_ParametersVM *vm() { return m_hub->getParameterVM(); }
    RDM_FixtureTemplateModel *table() { return m_hub->templateTableModel(); }
    // Gives the first item with this object name, or null if there is none, since value(0) on an
    // empty list yields a default pointer. That lets callers poll for an item that is still to be
    // created; a caller that dereferences the result directly relies on the item being there
    // already.
    QQuickItem *child(const QString &name)
    {
        return itemsWhere(m_page, [&](QQuickItem *i) { return i->objectName() == name; }).value(0);
    }
    QQuickItem *selectView() { return qobject_cast<QQuickItem *>(m_page->property("selectView").value<QObject *>()); }
    QQuickItem *autoView() { return qobject_cast<QQuickItem *>(m_page->property("autoIncrView").value<QObject *>()); }
    QQuickItem *pane() { return qobject_cast<QQuickItem *>(m_page->property("filterPane").value<QObject *>()); }
    int currentPage() { return m_page->property("currentPage").toInt(); }
    // QML functions take their arguments as QVariant, hence the wrapped int. A failed QVERIFY
    // returns from this helper alone: the failure is recorded, but the calling test carries on.
    void navigate(int view) { QVERIFY(QMetaObject::invokeMethod(m_page, "navigateFcSubPage", Q_ARG(QVariant, view))); }
    // Invokes clickedList by name instead of sending a mouse event, so a disabled button would
    // react as well. Tests that care about the enabled state check it separately.
    void click(QQuickItem *button) { QVERIFY(button && QMetaObject::invokeMethod(button, "clickedList")); }
    // Hands a finished record straight to the view model, bypassing the transports. The address
    // follows from the uid and stays within 1 to 400: 0x1001 is 4097, 4097 % 400 is 97, so the
    // address is 98. The same arguments therefore give the same address again, which is how a
    // repeated reading of one fixture is played.
    void addFixture(qint64 uid, const QString &model, const QString &label)
    {
        RdmRecordBuilder b(uid);
        b.connection("Orbanis Cable", USB_CABLE).manufacturer("Tovrek").model(model).text(FcA::LABEL_ID, label)
            .modes(1, {"Basic", "Extended"}, {16, 24}).universe(1).address(quint16(1 + uid % 400));
        vm()->onNewFixtureParametersReceived(b.build());
    }

private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        // Recording starts before the engine exists, so problems met while the page loads count
        // too.
        QmlPageHost::startRecording();
        RDM_ConfigurationTimings quiet;
        // Ten minutes, far longer than the run should take, so that polling does not interfere
        // with the records the tests feed in.
        quiet.poller.pollIntervalMs = 600000;
        quiet.poller.newFixtureWindowMs = 600000;
        m_hub = std::make_unique<RDM_Configuration>(&m_usb, &m_artnet, nullptr, quiet);

        // The parent is only a fallback: cleanupTestCase deletes the engine itself, which also
        // takes it off the parent's list, so it is not deleted twice.
        m_engine = new QQmlApplicationEngine(this);
        WindowsLogger::instance()->initializeLogging(m_engine);
        AppInitializer initializer(qobject_cast<QGuiApplication *>(QCoreApplication::instance()), m_engine,
                                   [] { return false; });
        // QML resolves its imports and types while loading, so the types, the import path and the
        // context properties below all have to be in place before the page is created.
        initializer.registerQmlTypes();
        m_engine->addImportPath(QStringLiteral("qrc:/qml"));
        m_engine->rootContext()->setContextProperty("RDM_ParameterVM", vm());
        m_engine->rootContext()->setContextProperty("RDM_ConfigureObj", m_hub.get());
        m_engine->rootContext()->setContextProperty("screenDpiX", 1.0);
        m_engine->rootContext()->setContextProperty("screenDpiY", 1.0);

        QString error;
        m_host = QmlPageHost::create(m_engine, QStringLiteral("FixtureConfig_Page.qml"), &error);
        QVERIFY2(m_host, qPrintable(error));
        // The host may fill in its page property after it has been created, so this polls. If
        // anything in initTestCase fails, Qt Test runs none of the test functions.
        QTRY_VERIFY(m_host->property("page").value<QObject *>());
        m_page = qobject_cast<QQuickItem *>(m_host->property("page").value<QObject *>());
        m_cfg = m_host->property("cfg").value<QObject *>();
        QVERIFY(m_page);
        // The visibility checks and the mouse drag later on need a window that is really exposed.
        QVERIFY(QTest::qWaitForWindowExposed(qobject_cast<QWindow *>(m_host.get())));
    }

    void cleanupTestCase()
    {
        // The order matters: the page's bindings use the engine and the hub, and the engine's
        // context holds plain pointers to the hub and its view model. So the page goes first, then
        // the engine, then the hub. Recording stops only afterwards, so problems during teardown
        // still reach the last check.
        m_host.reset();
        delete m_engine;
        m_engine = nullptr;
        m_hub.reset();
        QmlPageHost::stopRecording();
        // Deletes the program's documents folder with everything in it, so for this test path()
        // has to lead to a folder that holds nothing worth keeping.
        QDir(DocumentsFolder::path()).removeRecursively();
        QVERIFY2(fcPageProblems().isEmpty(), qPrintable(fcPageProblems().join('\n')));
    }

    // Qt Test calls this after each test function, so a QML problem is reported against the
    // function that caused it.
    void cleanup() { QVERIFY2(fcPageProblems().isEmpty(), qPrintable(fcPageProblems().join('\n'))); }

    // The select view is shown once the views have loaded, with the filter pane.
    void startsOnTheSelectView()
    {
        // Has to run before any fixture is reported, because the empty-table text is checked
        // below.
        QTRY_COMPARE(currentPage(), kFcSelect);
        QVERIFY(selectView() && selectView()->isVisible());
        QVERIFY(autoView() && !autoView()->isVisible());
        // The width is polled because the pane may still be opening; 299 is its open width, and
        // the auto-increment view brings it to 0.
        QTRY_COMPARE(pane()->width(), 299.0);
        QCOMPARE(selectView()->property("tableStateText").toString(), QStringLiteral("No Fixtures Discovered"));
    }

    // Fixtures arrive: template rows are drawn, their labels as plain text; ticking a
    // row enables the actions that need one; a listed template, once selected, allows
    // editing and applying.
    void fixturesTicksAndTemplates()
    {
        // The first two share a model but differ in label, so they make two rows; with the third
        // that gives three. The markup in the second label is there for the plain text check.
        addFixture(0x1001, "Beam 1", "Spot 1");
        addFixture(0x1002, "Beam 1", "<b>Spot 2</b>");
        addFixture(0x1003, "Wash 2", "Wash");
        QTRY_COMPARE(table()->rowCount(), 3);
        QQuickItem *label = nullptr;
        // The table creates its cells in its own time, so each attempt searches again and assigns
        // label afresh.
        QTRY_VERIFY((label = [&]() -> QQuickItem * {
            for (QQuickItem *t : itemsWhere(selectView(), [](QQuickItem *i) { return i->objectName() == "fcCellText"; }))
                if (t->property("text").toString() == QLatin1String("<b>Spot 2</b>"))
                    return t;
            return nullptr;
        }()));
        // The text property returns the source string whichever way it is drawn, so the match
        // above cannot show whether the tags are interpreted. Only the format tells.
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));

        // A row's tick is found by its name: the name belongs to the box drawn in the
        // Select column alone, not to the hidden boxes of the row's other cells, which
        // the table may have made or reused before it.
        for (int row = 0; row < 3; ++row) {
            const QString name = QStringLiteral("fcSelectTick_%1").arg(row);
            QList<QQuickItem *> ticks;
            QTRY_VERIFY((ticks = itemsWhere(selectView(), [&](QQuickItem *i) { return i->objectName() == name; }))
                            .size()
                        == 1);
            QVERIFY2(ticks.first()->isVisible(), qPrintable(name));
            QCOMPARE(ticks.first()->parentItem()->property("sourceColumn").toInt(), 0);
        }

        QVERIFY(!child("fcConfigure")->isEnabled());
        // Sets the tick in the model, column 0 being the Select column, and not through the box.
        // The buttons must follow from the model's change. Create needs just a ticked row, while
        // Edit also needs a selected template.
        table()->valueChanged(0, 0, true);
        QTRY_VERIFY(child("fcConfigure")->isEnabled());
        QVERIFY(child("fcCreate")->isEnabled());
        QVERIFY(!child("fcEdit")->isEnabled());

        // a stored template of the checked model, listed and selected from the list
        const QString file = DocumentsFolder::path() + QStringLiteral("/Tovrek_Beam 1_Night.json");
        // The file name carries manufacturer, model and template name, joined by underscores. The
        // content is an empty object, so the entry expected in the list has to come from the name.
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write("{}");
        // Closing writes out the buffered bytes before the table scans the folder.
        stored.close();
        table()->checkForTemplatesListAndUpdate();
        QTRY_VERIFY(child("fcTemplate_0"));
        // The first argument is the index in the template list. Only one template is stored so
        // far, so it is 0.
        QVERIFY(QMetaObject::invokeMethod(selectView(), "templateClicked", Q_ARG(QVariant, 0), Q_ARG(QVariant, 0)));
        QCOMPARE(table()->selectionCount(), 1);
        QTRY_VERIFY(child("fcEdit")->isEnabled());
        QVERIFY(child("fcApply")->isEnabled());
        QVERIFY(child("fcDelete")->isEnabled());
        // Clears the selection and the ticks for the tests that follow. The stored file stays, so
        // the list is not empty when the import test runs.
        QVERIFY(QMetaObject::invokeMethod(selectView(), "deselectTemplates"));
        table()->uncheckAllFixtures();
        QTRY_VERIFY(!child("fcConfigure")->isEnabled());
    }

    // The filter pane shows the view model's values and filters the template table.
    void filterPaneFiltersTheTemplateTable()
    {
        QTRY_COMPARE(table()->rowCount(), 3);
        // The entries for the models are only looked for once their section is open, and polled
        // since they may be created late. The section is closed again at the end.
        m_cfg->setProperty("isModelVisible", true);
        QQuickItem *wash = nullptr;
        QTRY_VERIFY((wash = child(QStringLiteral("filterValue2_Wash 2"))));
        QVERIFY(QMetaObject::invokeMethod(wash, "clicked"));
        QVERIFY(wash->property("shownSelected").toBool());
        // Only the proxy shrinks, to the one Wash 2 fixture out of three; the source table keeps
        // its rows.
        QTRY_COMPARE(m_hub->templateTableModelSortFilter()->rowCount(), 1);
        QVERIFY(QMetaObject::invokeMethod(child("filterClearFilters"), "clicked"));
        QVERIFY(!wash->property("shownSelected").toBool());
        QTRY_COMPARE(m_hub->templateTableModelSortFilter()->rowCount(), 3);
        m_cfg->setProperty("isModelVisible", false);
    }

    // Select view -> auto-increment view (the hub's hand-over) -> back with Cancel, and
    // from the template window's side -> auto increment -> Cancel back to the window.
    void walkToAutoIncrementAndBack()
    {
        QCOMPARE(currentPage(), kFcSelect);
        // The page is compared directly after the call, without polling, so the switch has to
        // happen within the call itself.
        QVERIFY(QMetaObject::invokeMethod(m_hub.get(), "openAICPage"));
        QCOMPARE(currentPage(), kFcAuto);
        QVERIFY(autoView()->isVisible());
        QVERIFY(!selectView()->isVisible());
        QTRY_COMPARE(pane()->width(), 0.0);
        // no run: nothing to step through, nothing done
        QVERIFY(!child("fcAutoIgnore")->isEnabled());
        QVERIFY(!child("fcAutoDone")->isEnabled());
        click(child("fcAutoCancel"));
        QCOMPARE(currentPage(), kFcSelect);
        QTRY_COMPARE(pane()->width(), 299.0);

        // Only page numbers are checked for this view, not a visible item, because its QML file
        // may be absent from the build. Cancel must return to the view the auto-increment page was
        // opened from: the select view in the first walk, this one here.
        navigate(kFcCreateEdit);
        QCOMPARE(m_page->property("configType").toInt(), 2);
        QVERIFY(QMetaObject::invokeMethod(m_hub.get(), "openAICPage"));
        QCOMPARE(currentPage(), kFcAuto);
        click(child("fcAutoCancel"));
        QCOMPARE(currentPage(), kFcCreateEdit);
        navigate(kFcSelect);
        QCOMPARE(currentPage(), kFcSelect);
        QVERIFY(selectView()->isVisible());
    }

    // Template files exchanged from the page: an import lists the file, an export
    // copies the selected one (asking before it replaces), a delete removes it.
    void importExportDeleteFromThePage()
    {
        // Lies apart from the documents folder, so finding the file there later proves that the
        // import copied it. The directory and its contents go when the function ends.
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString source = outside.filePath(QStringLiteral("Tovrek_Beam 1_Tour.json"));
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"Model Name\": \"Beam 1\"}");
        file.close();
        QObject *dialog = selectView()->property("messageDialog").value<QObject *>();
        QVERIFY(dialog);
        // One dialog serves all messages, so heading, text and visibility are compared together;
        // otherwise a message left over from the step before could pass.
        auto shown = [&](const char *heading, const char *text) {
            return dialog->property("visible").toBool() && dialog->property("headingText").toString() == QLatin1String(heading)
                   && dialog->property("messageText").toString() == QLatin1String(text);
        };

        QVERIFY(QMetaObject::invokeMethod(selectView(), "importFiles",
                                          Q_ARG(QVariant, QVariantList{QUrl::fromLocalFile(source)})));
        QTRY_VERIFY(shown("Import Template", "Successfully Imported Selected Template"));
        // Each message has to be dismissed before the next step. For a question, the same call is
        // the confirmation: further down it lets the export replace the file and the delete go
        // ahead.
        QVERIFY(QMetaObject::invokeMethod(selectView(), "dialogOk"));
        // The list shows model and template name without the manufacturer: "Tovrek_Beam
        // 1_Tour.json" appears as "Beam 1 - Tour".
        const QString name = QStringLiteral("Beam 1 - Tour");
        QTRY_VERIFY(table()->getLists().contains(name));
        QVERIFY(QFile::exists(DocumentsFolder::path() + QStringLiteral("/Tovrek_Beam 1_Tour.json")));

        // The index is looked up because the template stored by the earlier test is in the list as
        // well.
        QVERIFY(QMetaObject::invokeMethod(selectView(), "templateClicked", Q_ARG(QVariant, table()->getLists().indexOf(name)),
                                          Q_ARG(QVariant, 0)));
        QCOMPARE(table()->getSelectedTemplate(), name);
        const QString target = outside.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QMetaObject::invokeMethod(selectView(), "exportTo", Q_ARG(QVariant, QUrl::fromLocalFile(target))));
        QTRY_VERIFY(shown("Export Template", "Successfully Exported Selected Template"));
        QVERIFY(QFile::exists(target + QStringLiteral("/Tovrek_Beam 1_Tour.json")));
        QVERIFY(QMetaObject::invokeMethod(selectView(), "dialogOk"));
        // The same target again: the file is there now, so a question must come before the success
        // message.
        QVERIFY(QMetaObject::invokeMethod(selectView(), "exportTo", Q_ARG(QVariant, QUrl::fromLocalFile(target))));
        QTRY_VERIFY(dialog->property("headingText").toString() == QLatin1String("Export File already exist"));
        QVERIFY(QMetaObject::invokeMethod(selectView(), "dialogOk"));
        QTRY_VERIFY(shown("Export Template", "Successfully Exported Selected Template"));
        QVERIFY(QMetaObject::invokeMethod(selectView(), "dialogOk"));

        QVERIFY(child("fcDelete")->isEnabled());
        click(child("fcDelete"));
        QTRY_VERIFY(shown("Delete Template", "Are you sure to delete the Template(s)?"));
        QVERIFY(QMetaObject::invokeMethod(selectView(), "dialogOk"));
        QTRY_VERIFY(shown("Delete Templates", "Successfully Deleted Selected Template"));
        QVERIFY(QMetaObject::invokeMethod(selectView(), "dialogOk"));
        QVERIFY(!table()->getLists().contains(name));
        QVERIFY(!QFile::exists(DocumentsFolder::path() + QStringLiteral("/Tovrek_Beam 1_Tour.json")));
        // Deleting has to drop the selection too, or it would refer to a template that is gone.
        QCOMPARE(table()->selectionCount(), 0);
    }

    // A dragged header border of the template table: the table keeps the source
    // column's new width for the user, the column's cells take it at once; a second
    // resize brings the width back.
    void templateTableColumnsResize()
    {
        // A column number of the source model, not a position in the view. The settings key and
        // the cell names are both built from it.
        constexpr int kLabel = 4;
        const QString key = QStringLiteral("column_width/FIXTURECONFIG_CA_Width-%1").arg(kLabel);
        QTRY_COMPARE(table()->rowCount(), 3);
        const QString cellName = QStringLiteral("fcCell_0_%1").arg(kLabel);
        auto labelCellWidth = [&]() {
            QQuickItem *cell = child(cellName);
            // A missing or hidden cell gives -1, which matches no real width, so the polling
            // comparisons keep waiting until the cell is drawn.
            return cell && cell->isVisible() ? qRound(cell->width()) : -1;
        };
        const int before = table()->getColumnWidth(kLabel);
        QTRY_COMPARE(labelCellWidth(), before);

        RDM_ParameterSortFilter *proxy = m_hub->templateTableModelSortFilter();
        QQuickItem *handle = nullptr;
        int section = -1;
        for (QQuickItem *h : itemsWhere(selectView(), [](QQuickItem *i) {
                 return i->objectName() == QLatin1String("columnResizeHandle") && i->isVisible();
             })) {
            // The header counts the sections on view, which need not match the source columns, so
            // the proxy translates each one until the label column's handle is found. The section
            // is kept for the resizeColumn call below.
            const int s = h->parentItem()->property("section").toInt();
            if (proxy->getSourceModelColumn(s) == kLabel) {
                handle = h;
                section = s;
            }
        }
        QVERIFY(handle);
        QQuickWindow *window = handle->window();
        // Mouse events take window positions, so the middle of the handle is mapped to the scene
        // first. Dragging 40 to the right must widen the column by exactly 40, for example from
        // 120 to 160.
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(40, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(40, 0));
        QTRY_COMPARE(table()->getColumnWidth(kLabel), before + 40);
        QTRY_COMPARE(labelCellWidth(), before + 40);
        // QSettings objects for the same organisation and application share their data within a
        // process, so a new one sees the width at once.
        QCOMPARE(QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis")).value(key).toInt(), before + 40);

        // Takes the header section, not the source column. It also puts the earlier width back
        // into the settings, so the drag leaves no lasting change of width.
        QVERIFY(QMetaObject::invokeMethod(selectView(), "resizeColumn", Q_ARG(QVariant, section), Q_ARG(QVariant, before)));
        QCOMPARE(table()->getColumnWidth(kLabel), before);
        QTRY_COMPARE(labelCellWidth(), before);
        QCOMPARE(QSettings(QStringLiteral("pellam"), QStringLiteral("orbanis")).value(key).toInt(), before);
    }

    // The import and export dialogs start in the documents folder.
    void dialogsStartInTheDocumentsFolder()
    {
        QObject *importDialog = selectView()->property("importDialog").value<QObject *>();
        QObject *exportDialog = selectView()->property("exportDialog").value<QObject *>();
        QVERIFY(importDialog && exportDialog);
        const QUrl folder = importDialog->property("currentFolder").toUrl();
        // The expected folder is the system's documents location as Qt reports it, not
        // DocumentsFolder::path().
        QCOMPARE(folder, QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        QCOMPARE(exportDialog->property("currentFolder").toUrl(), folder);
    }

    // A ticked row whose fixtures are reported again (read again, one joining, one
    // leaving) stays ticked on the page and Configure stays on; a row whose only
    // fixture left takes its tick, and Configure with it, away.
    void reportedAgainKeepsTheTick()
    {
        QTRY_COMPARE(table()->rowCount(), 3);
        // Finds rows by label, as their positions may shift when rows come and go; -1 means no
        // such row.
        auto rowOf = [&](const QString &label) {
            for (int r = 0; r < table()->rowCount(); ++r)
                if (table()->getFixtureLabelName(r) == label)
                    return r;
            return -1;
        };
        // Reads the box drawn on the page, not the model, so a tick lost while the row is redrawn
        // would show up here.
        auto tickShown = [&](int row) {
            QQuickItem *tick = child(QStringLiteral("fcSelectTick_%1").arg(row));
            return tick && tick->property("checked").toBool();
        };
        const int row = rowOf(QStringLiteral("Spot 1"));
        QVERIFY(row >= 0);
        QVERIFY(!child("fcConfigure")->isEnabled());
        table()->valueChanged(row, 0, true);
        QTRY_VERIFY(tickShown(row));
        QTRY_VERIFY(child("fcConfigure")->isEnabled());

        // Uid 0x1001 is known already, so this must not count as another fixture: the quantity
        // stays 1, becomes 2 with 0x1004, and falls back to 1 when that one is removed.
        addFixture(0x1001, "Beam 1", "Spot 1");  // read again
        addFixture(0x1004, "Beam 1", "Spot 1");  // joins the row
        QTRY_COMPARE(table()->getDeductedQty(row), 2);
        vm()->onExistingFixtureRemoved(0x1004);  // leaves it again
        QTRY_COMPARE(table()->getDeductedQty(row), 1);
        QCOMPARE(table()->rowCount(), 3);
        QCOMPARE(table()->fixture_selectionCount(), 1);
        QVERIFY(tickShown(row));
        QVERIFY(child("fcConfigure")->isEnabled());
        QCOMPARE(selectView()->property("checkedRows").toInt(), 1);

        // A row of its own whose fixture leaves: only the remaining tick counts.
        addFixture(0x1005, "Beam 1", "Spot 5");
        QTRY_COMPARE(table()->rowCount(), 4);
        // The row is looked up again since the new one may have moved the others. Spot 1 is still
        // ticked, so the page counts two; removing 0x1005 must bring that down to one without an
        // untick.
        table()->valueChanged(rowOf(QStringLiteral("Spot 5")), 0, true);
        QTRY_COMPARE(selectView()->property("checkedRows").toInt(), 2);
        vm()->onExistingFixtureRemoved(0x1005);
        QTRY_COMPARE(table()->rowCount(), 3);
        QTRY_COMPARE(selectView()->property("checkedRows").toInt(), 1);
        QVERIFY(child("fcConfigure")->isEnabled());
        table()->valueChanged(rowOf(QStringLiteral("Spot 1")), 0, false);
        QTRY_VERIFY(!child("fcConfigure")->isEnabled());
        QCOMPARE(selectView()->property("checkedRows").toInt(), 0);
    }
};

// The main function it generates creates the application object that initTestCase casts to
// QGuiApplication. The moc file is included below because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestFixtureConfigPage)
#include "tst_FixtureConfigPage.moc"
