/*
 * Tests the table of DMX modes that a view struct fills: its cells, headers, row selection,
 * channel lists and stored column widths. A fixed view of three modes goes in through addModes,
 * and the results are read back through the model's roles and getters, with signal spies counting
 * notifications. The width tests also go around the model and use the same QSettings store
 * directly. That store outlives a test function, so it is cleared before each one.
 */
#include <QtTest>

#include <QAbstractItemModelTester>
#include <QSettings>

#include "gdtf/GDTF_TableModel.h"

namespace {
// The lists run in parallel: index 1 is Extended in names, descriptions and counts alike. Channel
// names and numbers are keyed by mode name instead, and their lengths match the counts, 3 for
// Extended.
gdtfModelViewStruct threeModes()
{
    gdtfModelViewStruct view;
    view.name = "Maker@Spot@1";
    view.modeNames = {"Standard", "Extended", "Basic"};
    view.modeDescriptions = {"Standard description", "Extended description", "Basic description"};
    view.channelCounts = {2, 3, 1};
    view.channelNames = {{"Standard", {"Dimmer", "Pan"}}, {"Extended", {"Dimmer", "Pan", "Tilt"}}, {"Basic", {"Dimmer"}}};
    view.channelNumbers = {{"Standard", {"001", "002"}}, {"Extended", {"001", "002", "003"}}, {"Basic", {"001"}}};
    return view;
}

// Gives 0 for a key that is absent or not a number, so a test has to expect a nonzero width to
// prove that something was stored.
int storedWidth(int column)
{
    QSettings store("pellam", "orbanis");
    return store.value(QString("column_width/SELECT_Width-%1").arg(column)).toInt();
}

void storeWidth(int column, int width)
{
    QSettings store("pellam", "orbanis");
    store.setValue(QString("column_width/SELECT_Width-%1").arg(column), width);
}

// Asks each column for the role, so a row whose cells disagree counts as not selected.
bool selected(const GDTF_TableModel &model, int row)
{
    for (int column = 0; column < model.columnCount(); ++column) {
        if (!model.data(model.index(row, column), GDTF_TableModel::SelectionRole).toBool())
            return false;
    }
    return true;
}
} // namespace

class TestGDTF_TableModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function. Without it, widths left by an earlier run
    // would replace the defaults that columnWidths expects, such as 165 for column 0.
    void init()
    {
        QSettings("pellam", "orbanis").clear();
    }

    void modesAndSelection()
    {
        GDTF_TableModel model;
        // In Fatal mode the tester aborts on a broken model contract. It is attached while the
        // model is still empty, so that the row changes below are checked too.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("DMX MODE"));
        QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::EditRole).toString(), QString("CHANNELS"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("DESCRIPTION"));
        QVERIFY(!model.headerData(3, Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

        QSignalSpy channels(&model, &GDTF_TableModel::channelListChanged);
        model.addModes(threeModes());
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.data(model.index(1, 0), GDTF_TableModel::ParameterValueRole).toString(), QString("Extended"));
        QCOMPARE(model.data(model.index(1, 1), GDTF_TableModel::ParameterValueRole).toInt(), 3);
        QCOMPARE(model.data(model.index(2, 2), GDTF_TableModel::ParameterValueRole).toString(),
                 QString("Basic description"));
        QVERIFY(!model.data(model.index(0, 0), Qt::DisplayRole).isValid());
        QVERIFY(selected(model, 0) && !selected(model, 1) && !selected(model, 2));
        QCOMPARE(model.selectedRow(), 0);
        QCOMPARE(model.channelList(), QStringList({"Dimmer", "Pan"}));
        QCOMPARE(model.channelNumList(), QStringList({"001", "002"}));
        QVERIFY(channels.size() >= 1);

        // Another row selects that row alone.
        model.clickedOnCell(1, 2);
        QVERIFY(!selected(model, 0) && selected(model, 1));
        QCOMPARE(model.channelList(), QStringList({"Dimmer", "Pan", "Tilt"}));
        QCOMPARE(model.channelNumList(), QStringList({"001", "002", "003"}));

        // The selected row again deselects it and empties the lists.
        model.clickedOnCell(1, 0);
        QVERIFY(!selected(model, 1));
        QCOMPARE(model.selectedRow(), -1);
        QVERIFY(model.channelList().isEmpty() && model.channelNumList().isEmpty());

        // Outside the table nothing happens.
        model.clickedOnCell(3, 0);
        model.clickedOnCell(-1, 0);
        QCOMPARE(model.selectedRow(), -1);

        // Per-mode lists that fall short show no value.
        gdtfModelViewStruct shortLists = threeModes();
        // Leaves two counts for three names. The table keeps its three rows, but row 2 then shows
        // no value even in the name column, although its name is there.
        shortLists.channelCounts.removeLast();
        model.addModes(shortLists);
        QCOMPARE(model.rowCount(), 3);
        QVERIFY(!model.data(model.index(2, 0), GDTF_TableModel::ParameterValueRole).isValid());

        // An empty file empties the table and the channel lists.
        model.addModes(gdtfModelViewStruct());
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(model.channelList().isEmpty() && model.channelNumList().isEmpty());

        model.addModes(threeModes());
        // Unlike addModes with an empty struct, removeModes drops the rows but keeps the lists
        // that the selection of row 0 had filled.
        model.removeModes();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.channelList(), QStringList({"Dimmer", "Pan"}));  // the lists stay
    }

    // The page passes the dragged column's new width: it is taken as it is, and shared
    // with the selection table's keys.
    void columnWidths()
    {
        GDTF_TableModel model;
        QCOMPARE(model.getColumnWidth(0), 165);
        QCOMPARE(model.getColumnWidth(2), 400);
        QCOMPARE(model.getColumnWidth(3), 0);
        QCOMPARE(model.getTotalWidth(), 665);

        QSignalSpy total(&model, &GDTF_TableModel::TotalWidthChanged);
        model.setColumnWidth(2, 420);
        // The same width again still notifies: the spy counts 2 below, one for each accepted call
        // and not one for each change.
        model.setColumnWidth(2, 420);
        QCOMPARE(model.getColumnWidth(2), 420);
        QCOMPARE(storedWidth(2), 420);
        QCOMPARE(model.getTotalWidth(), 685);
        QCOMPARE(total.size(), 2);
        // -1 and 3 lie just outside the columns 0 to 2. The count staying at 2 shows that ignored
        // calls send no signal.
        model.setColumnWidth(-1, 100);
        model.setColumnWidth(3, 100);
        QCOMPARE(total.size(), 2);

        // Stored widths read back, with the floor of 50 and 0 meaning the default.
        storeWidth(0, 30);
        storeWidth(1, 0);
        GDTF_TableModel other;
        // The total has to be read first. It adds the stored values as they are, 450 here, whereas
        // getColumnWidth(0) below raises 30 to 50 and writes that back.
        QCOMPARE(other.getTotalWidth(), 30 + 0 + 420);
        QCOMPARE(other.getColumnWidth(0), 50);
        QCOMPARE(storedWidth(0), 50);
        QCOMPARE(other.getColumnWidth(1), 100);
        QCOMPARE(other.getColumnWidth(2), 420);

        QCOMPARE(model.getCurrentPosWidth(2, 1), 2);
        QCOMPARE(model.getCurrentPosWidth(1, 1), 2);
        QCOMPARE(model.getCurrentPosWidth(0, 0), 0);
        QCOMPARE(model.getCurrentPosWidth(9, 1), 0);
    }
};

QTEST_MAIN(TestGDTF_TableModel)
#include "tst_GDTF_TableModel.moc"
