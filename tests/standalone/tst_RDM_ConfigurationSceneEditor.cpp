#include <QtTest>

#include <thread>

#include "hub/RDM_Configuration.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "standalone/RDM_SelectTableModel.h"
#include "standalone/RDM_CreateTableModel.h"
#include "standalone/RDM_SetTiming.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "ScriptedRdmTransport.h"
#include "StandAloneEditorFixtures.h"

// The hub's scene-editor rows: the editor, its proxy and selection model; a job that
// fills the editor list has the editor reset on the GUI thread; removals and mode
// changes reach the editor; its identify requests reach the hub; a filter click
// empties the editor.
namespace {
namespace F = StandAloneEditorFixtures;
constexpr qint64 kA = 0x7FF400000001LL;

RDM_ConfigurationTimings sceneEditorQuiet()
{
    RDM_ConfigurationTimings t;
    t.poller.pollIntervalMs = 60000;
    t.poller.newFixtureWindowMs = 60000;
    return t;
}
} // namespace

class TestRDM_ConfigurationSceneEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void rows()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, sceneEditorQuiet());
        RDM_CreateTableModel *editor = hub.createTableModel();
        RDM_SelectTableModel *table = hub.selectTableModel();
        QVERIFY(editor);
        QCOMPARE(hub.stShowModelSortFilter()->sourceModel(), editor);
        QCOMPARE(hub.stShowViewTableSelectionModel()->model(), hub.stShowModelSortFilter());
        QCOMPARE(hub.stShowModelSortFilter()->sortRole(), int(RDM_CreateTableModel::ParameterValueRole));
        // The timing table plays and stores this editor's scenes.
        QCOMPARE(hub.setTimingTableModel()->sceneEditor(), editor);

        // A job fills the editor list; the editor resets on the GUI thread.
        QThread *resetOn = nullptr;
        connect(editor, &QAbstractItemModel::modelReset, this, [&resetOn] { resetOn = QThread::currentThread(); });
        RDM_ConfigParameters r = F::fixture(kA);
        F::ready(r, 0, 2, 5);
        StandAlone_SceneStore store;
        store[QString::number(kA)][0].scenes = F::scenes(F::rawChannels({1, 2}), 2);
        std::thread job([&] { table->setEditorContent({r}, store); });
        job.join();
        QTRY_COMPARE_WITH_TIMEOUT(editor->rowCount(), 1, 10000);
        QCOMPARE(resetOn, QThread::currentThread());
        QCOMPARE(int(editor->availableScene()), 2);

        // Selecting a cell through the view's selection model sends identify to the hub.
        QSignalSpy toSetter(&hub, &RDM_Configuration::setRDMParameter);
        hub.stShowViewTableSelectionModel()->select(hub.stShowModelSortFilter()->mapFromSource(editor->index(0, 4)),
                                                     QItemSelectionModel::Select);
        QTRY_VERIFY_WITH_TIMEOUT(!toSetter.isEmpty(), 10000);
        QCOMPARE(toSetter.first().first().value<SetRDMParameter>().pid, RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE));

        // A label change of the editor's fixture reaches its Label cell (row 67).
        table->onNewFixtureParametersReceived(r);
        QSignalSpy changed(editor, &QAbstractItemModel::dataChanged);
        SetRDMParameter label;
        label.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        label.length = 3;
        label.data[0] = 'N';
        label.data[1] = 'e';
        label.data[2] = 'w';
        ModifiedFixture change;
        change.devUID = kA;
        change.modifiedParameters[0].append(label);
        table->onModifiedParametersReceived(change);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 10000);
        QCOMPARE(changed.first().at(0).toModelIndex(), editor->index(0, 4));
        QCOMPARE(editor->data(editor->index(0, 4), RDM_CreateTableModel::ParameterValueRole).toString(),
                 QStringLiteral("New"));

        // A filter click empties the editor (rows leave through the editor).
        QSignalSpy removed(editor, &QAbstractItemModel::rowsRemoved);
        hub.filterRow(0, QStringLiteral("Tovrek Orbanis Cable"), true);
        QTRY_COMPARE_WITH_TIMEOUT(table->selectionCount(), 0, 10000);
        QCOMPARE(editor->rowCount(), 0);
        QCOMPARE(removed.size(), 1);
        table->waitForJobs();
    }

    // The scene editor's selection follows the rows the view shows. One fixture is
    // selected, the table is sorted the other way by its Label header, and the user
    // Ctrl-clicks a second fixture: the two fixtures the user sees selected are the
    // selection, and the tick that follows reaches those two only. Before, the
    // selection held the row numbers the view had shown before the sort: the first
    // fixture left the selection and the one now shown in its old place took its
    // turn, and the tick reached that fixture instead.
    void theSelectionFollowsTheRowsTheViewShows()
    {
        ScriptedRdmTransport usb;
        ScriptedRdmTransport artnet;
        RDM_Configuration hub(&usb, &artnet, nullptr, sceneEditorQuiet());
        RDM_CreateTableModel *editor = hub.createTableModel();
        RDM_SelectTableModel *table = hub.selectTableModel();
        RDM_ParameterSortFilter *proxy = hub.stShowModelSortFilter();
        QItemSelectionModel *selection = hub.stShowViewTableSelectionModel();
        // Labels "Spot 1", "Spot 2", "Spot 3", one channel layout.
        QList<RDM_ConfigParameters> rows;
        StandAlone_SceneStore store;
        for (qint64 uid : {kA, kA + 1, kA + 2}) {
            RDM_ConfigParameters r = F::fixture(uid);
            F::ready(r, 0, 2, 5);
            rows.append(r);
            store[QString::number(uid)][0].scenes = F::scenes(F::rawChannels({1, 2}), 2);
        }
        std::thread job([&] { table->setEditorContent(rows, store); });
        job.join();
        QTRY_COMPARE_WITH_TIMEOUT(editor->rowCount(), 3, 10000);

        constexpr int kLabel = 4;
        // A click on the tick cell of the row the view shows at `shownRow`, as the
        // view makes it: the cell of the view's row and column, in the model the
        // selection is kept over.
        const int tickColumn = proxy->getProxyModelColumn(0);
        auto click = [&](int shownRow, QItemSelectionModel::SelectionFlags how) {
            const QModelIndex cell = selection->model()->index(shownRow, tickColumn);
            selection->select(cell, how);
            selection->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        };
        auto shownLabel = [&](int shownRow) {
            return proxy->index(shownRow, proxy->getProxyModelColumn(kLabel)).data(RDM_CreateTableModel::ParameterValueRole).toString();
        };
        auto selected = [&] {
            QStringList labels;
            for (int row = 0; row < editor->rowCount(); ++row) {
                if (editor->data(editor->index(row, 0), RDM_CreateTableModel::SelectionRole).toBool())
                    labels << editor->data(editor->index(row, kLabel), RDM_CreateTableModel::ParameterValueRole).toString();
            }
            return labels;
        };
        auto ticked = [&] {
            QStringList labels;
            for (int row = 0; row < editor->rowCount(); ++row) {
                if (editor->data(editor->index(row, 0), RDM_CreateTableModel::ParameterValueRole).toBool())
                    labels << editor->data(editor->index(row, kLabel), RDM_CreateTableModel::ParameterValueRole).toString();
            }
            return labels;
        };

        proxy->sort(kLabel, Qt::AscendingOrder);
        QCOMPARE(shownLabel(0), QStringLiteral("Spot 1"));
        click(0, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(selected(), QStringList{QStringLiteral("Spot 1")});

        proxy->sort(kLabel, Qt::DescendingOrder);
        QCOMPARE(shownLabel(0), QStringLiteral("Spot 3"));
        QCOMPARE(shownLabel(1), QStringLiteral("Spot 2"));
        click(1, QItemSelectionModel::Toggle);  // Ctrl held
        QCOMPARE(selected(), (QStringList{QStringLiteral("Spot 1"), QStringLiteral("Spot 2")}));

        const int spot2 = proxy->getSourceModelRow(1);
        editor->valueChanged(spot2, 0, true);
        QCOMPARE(ticked(), (QStringList{QStringLiteral("Spot 1"), QStringLiteral("Spot 2")}));
        table->waitForJobs();
    }
};

QTEST_MAIN(TestRDM_ConfigurationSceneEditor)
#include "tst_RDM_ConfigurationSceneEditor.moc"
