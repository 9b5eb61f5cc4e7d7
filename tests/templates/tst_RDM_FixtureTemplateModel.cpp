// The settings-template table: rows from the view model's signals (under the model
// tester), the check and enable rules of the Select column, identify by cell
// selection, the fixture snapshot, row accessors; the factory-default template each
// new model gets, and the editor's save with its refusals.
#include <QAbstractItemModelTester>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "templates/RDM_FixtureTemplateModel.h"
#include "templates/RDM_TemplateApply.h"
#include "templates/RDM_TemplateCreateEdit.h"
#include "templates/SettingsTemplateFile.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "RdmRecordBuilder.h"
#include "TemplateTableWiring.h"
#include "utility/DocumentsFolder.h"

namespace {
// A row for `fixtures` (UID, sub-device, link) of one manufacturer, model and label.
DetectedFixturesData makeRow(const QString &maker, const QString &model, const QString &label,
                             const QList<std::tuple<qint64, int, int>> &fixtures)
{
    RDM_ConfigParameters record = RdmRecordBuilder(std::get<0>(fixtures.first()))
                                      .connection(QStringLiteral("Orbanis Cable"))
                                      .manufacturer(maker)
                                      .model(model)
                                      .modes(2, {QStringLiteral("Basic"), QStringLiteral("Standard")}, {8, 16});
    record.label.setRead(label);
    DetectedFixturesData row = DetectedFixturesData::fromFirstFixture(record);
    for (const auto &[uid, sub, link] : fixtures) {
        row.subDeviceMap[uid].append(sub);
        row.connectionTypeMap[uid][sub] = quint32(link);
    }
    row.quantity.value = qint32(fixtures.size());
    return row;
}

QString documents()
{
    return DocumentsFolder::path();
}

void clearDocuments()
{
    QDir(documents()).removeRecursively();
}

QList<std::pair<qint64, bool>> identifyRecords(const QSignalSpy &spy)
{
    QList<std::pair<qint64, bool>> out;
    for (const QList<QVariant> &args : spy) {
        const auto r = args[0].value<SetRDMParameter>();
        if (r.pid == RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
            out.append({r.deviceList.firstKey(), r.data[0] != 0});
    }
    return out;
}
} // namespace

class TestRDM_FixtureTemplateModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        RDM_MetaTypes::registerAll();
        // The documents folder of a home of its own, however the test is started.
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + QStringLiteral("/config")).toUtf8());
        QVERIFY(documents().startsWith(m_home.path()));
    }
    void init() { clearDocuments(); }

    void checkAndEnableRules()
    {
        RDM_FixtureTemplateModel table(nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{2, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Wash", "C", {{3, 0, 0}}));
        auto enabled = [&table](int row) { return table.data(table.index(row, 0), 259).toBool(); };
        auto checked = [&table](int row) { return table.data(table.index(row, 0), 257).toBool(); };

        table.valueChanged(0, 0, true);
        QVERIFY(checked(0) && enabled(0) && enabled(1) && !enabled(2));
        table.valueChanged(1, 0, true);
        QCOMPARE(table.fixture_selectionCount(), 2);
        QVERIFY(!enabled(2));
        // Unchecking one of two enables every row while the other stays checked.
        table.valueChanged(0, 0, false);
        QVERIFY(!checked(0) && checked(1) && enabled(2));
        QCOMPARE(table.getSelectedRow(), 1);
        // The next row added narrows again.
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Wash", "D", {{4, 0, 0}}));
        QVERIFY(!enabled(2) && !enabled(3) && enabled(0));
        table.uncheckAllFixtures();
        QCOMPARE(table.fixture_selectionCount(), 0);
        for (int r = 0; r < 4; ++r)
            QVERIFY(enabled(r));
    }

    void multiRowSelectionChecksTogether()
    {
        RDM_FixtureTemplateModel table(nullptr);
        for (int i = 0; i < 3; ++i)
            table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", QString::number(i), {{10 + i, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Wash", "W", {{20, 0, 0}}));
        table.clickedOnCell({table.index(0, 4), table.index(1, 4), table.index(3, 4)});
        table.valueChanged(0, 0, true);
        // The other Spot row of the selection follows; the Wash row may not take it.
        QVERIFY(table.data(table.index(1, 0), 257).toBool());
        QVERIFY(!table.data(table.index(2, 0), 257).toBool());
        QVERIFY(!table.data(table.index(3, 0), 257).toBool());
    }

    void cellSelectionIdentifiesEveryFixtureOfTheRow()
    {
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {1, 1, 0}, {2, 0, 2}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{3, 0, 0}}));
        QSignalSpy records(&table, &RDM_FixtureTemplateModel::setRDMParameter);
        table.clickedOnCell({table.index(0, 3)});
        QCOMPARE(identifyRecords(records), (QList<std::pair<qint64, bool>>{{1, true}, {1, true}, {2, true}}));
        const auto last = records.last()[0].value<SetRDMParameter>();
        QCOMPARE(int(last.connectionTypes.value(2).value(0)), 2);
        QVERIFY(table.data(table.index(0, 3), 260).toBool());
        records.clear();
        table.clickedOnCell({table.index(1, 3)});
        QCOMPARE(identifyRecords(records),
                 (QList<std::pair<qint64, bool>>{{1, false}, {1, false}, {2, false}, {3, true}}));
        QCOMPARE(table.selectedCellRows(), QList<int>{1});
    }

    void removedRowSwitchesIdentifyOff()
    {
        RDM_FixtureTemplateModel table(nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const DetectedFixturesData row = makeRow("Tovrek", "Spot", "A", {{1, 0, 0}});
        table.onNewFixtureParametersReceived(row);
        table.clickedOnCell({table.index(0, 2)});
        QSignalSpy records(&table, &RDM_FixtureTemplateModel::setRDMParameter);
        // Found by its key while filters are in use: the index passed is ignored.
        table.onExistingFixtureDisconnected(7, row, true);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(identifyRecords(records).size(), 6);
        QCOMPARE(table.getSelectedColumn(), -1);
        QVERIFY(table.selectedCellRows().isEmpty());
    }

    void allRowsRemoved()
    {
        RDM_FixtureTemplateModel table(nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.onRemoveAllFixture();  // nothing to do
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{2, 0, 0}}));
        table.valueChanged(0, 0, true);
        table.storeFixtureUID();
        QSignalSpy records(&table, &RDM_FixtureTemplateModel::setRDMParameter);
        table.onRemoveAllFixture();
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(identifyRecords(records).size(), 12);
        QCOMPARE(table.fixture_selectionCount(), 0);
        // The operation's fixtures stay stored: they come back checked when found again.
        QCOMPARE(table.getSelectedFixtures({}).size(), 1);
    }

    // A row whose fixtures are reported again (read again, one joining or leaving, found
    // by its key while filters are in use) takes the new data and keeps the user's tick
    // and the Select rules; the count a view was last told stays the rows' count.
    void reReportedRowKeepsItsTick_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("lookUp");
        QTest::addColumn<DetectedFixturesData>("report");
        QTest::addColumn<int>("target");
        QTest::addColumn<uint>("quantity");
        QTest::newRow("read again") << 0 << false << makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {4, 0, 0}}) << 0 << 2u;
        QTest::newRow("a fixture joins")
            << 0 << false << makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {4, 0, 0}, {5, 0, 0}}) << 0 << 3u;
        QTest::newRow("a fixture leaves") << 0 << false << makeRow("Tovrek", "Spot", "A", {{4, 0, 0}}) << 0 << 1u;
        QTest::newRow("found by key") << 7 << true << makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {4, 0, 0}, {6, 0, 0}})
                                      << 0 << 3u;
        QTest::newRow("row of another model") << 2 << false << makeRow("Tovrek", "Wash", "C", {{3, 0, 0}, {7, 0, 0}})
                                              << 2 << 2u;
    }
    void reReportedRowKeepsItsTick()
    {
        QFETCH(int, index);
        QFETCH(bool, lookUp);
        QFETCH(DetectedFixturesData, report);
        QFETCH(int, target);
        QFETCH(uint, quantity);
        RDM_FixtureTemplateModel table(nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {4, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{2, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Wash", "C", {{3, 0, 0}}));
        // The count as the select view holds it: read again on each notification.
        int shown = table.fixture_selectionCount();
        connect(&table, &RDM_FixtureTemplateModel::fixture_selectionCountChanged, &table,
                [&] { shown = table.fixture_selectionCount(); });
        auto enabled = [&table](int row) { return table.data(table.index(row, 0), 259).toBool(); };
        auto checked = [&table](int row) { return table.data(table.index(row, 0), 257).toBool(); };
        table.valueChanged(0, 0, true);
        QCOMPARE(shown, 1);

        table.onModifyParametersReceived(index, report, lookUp);
        QCOMPARE(table.data(table.index(target, 5), 257).toUInt(), quantity);
        QVERIFY(checked(0) && !checked(1) && !checked(2));
        // Only rows of the checked model may still be ticked.
        QVERIFY(enabled(0) && enabled(1) && !enabled(2));
        QCOMPARE(table.fixture_selectionCount(), 1);
        QCOMPARE(shown, 1);  // the Configure button's condition
        QCOMPARE(table.getSelectedRow(), 0);
        // The operation takes the row's fixtures as they are now.
        table.storeFixtureUID();
        QCOMPARE(table.getSelectedFixtures({}).size(), table.getDeductedQty(0));

        // A report that names no row changes nothing.
        table.onModifyParametersReceived(5, makeRow("Tovrek", "Spot", "Z", {{9, 0, 0}}), true);
        QCOMPARE(table.getFixtureLabelName(0), QStringLiteral("A"));
        QVERIFY(checked(0));
        QCOMPARE(shown, 1);
    }

    // A row reported again keeps the cell selection the user made: the selection (and
    // the fixtures' identify) goes on, so the cells still show it as selected.
    void reReportedRowKeepsTheCellSelection()
    {
        RDM_FixtureTemplateModel table(nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{2, 0, 0}}));
        table.clickedOnCell({table.index(0, 3), table.index(1, 3)});
        QSignalSpy records(&table, &RDM_FixtureTemplateModel::setRDMParameter);
        table.onModifyParametersReceived(0, makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {4, 0, 0}}), false);
        QVERIFY(table.data(table.index(0, 3), 260).toBool());
        QVERIFY(table.data(table.index(1, 3), 260).toBool());
        QVERIFY(!table.data(table.index(0, 2), 260).toBool());
        QList<int> selected = table.selectedCellRows();
        std::sort(selected.begin(), selected.end());
        QCOMPARE(selected, (QList<int>{0, 1}));
        // The fixture that joined the selected row identifies with the others; those
        // already lit are not asked again.
        QCOMPARE(identifyRecords(records), (QList<std::pair<qint64, bool>>{{4, true}}));
        // A later click elsewhere still takes the marks away from both rows.
        table.clickedOnCell({table.index(1, 2)});
        QVERIFY(!table.data(table.index(0, 3), 260).toBool());
        QVERIFY(!table.data(table.index(1, 3), 260).toBool());
        QVERIFY(table.data(table.index(1, 2), 260).toBool());
    }

    // A row reported again with other fixtures while its cells are selected: a fixture
    // that joined starts to identify, one that left stops unless another selected row
    // holds it (it moved there); an unselected row changes no fixture's identify.
    void reReportedRowFollowsIdentify_data()
    {
        using Ident = QList<std::pair<qint64, bool>>;
        QTest::addColumn<int>("row");
        QTest::addColumn<DetectedFixturesData>("report");
        QTest::addColumn<Ident>("identify");
        QTest::newRow("one joins") << 0 << makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {4, 0, 0}, {5, 0, 2}})
                                   << Ident{{5, true}};
        QTest::newRow("one leaves") << 0 << makeRow("Tovrek", "Spot", "A", {{4, 0, 0}}) << Ident{{1, false}};
        QTest::newRow("one moves into a selected row")
            << 1 << makeRow("Tovrek", "Spot", "B", {{2, 0, 0}, {4, 0, 0}}) << Ident{{4, true}};
        QTest::newRow("unselected row") << 2 << makeRow("Tovrek", "Spot", "C", {{3, 0, 0}, {6, 0, 0}}) << Ident{};
    }
    void reReportedRowFollowsIdentify()
    {
        using Ident = QList<std::pair<qint64, bool>>;
        QFETCH(int, row);
        QFETCH(DetectedFixturesData, report);
        QFETCH(Ident, identify);
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {4, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{2, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "C", {{3, 0, 0}}));
        table.clickedOnCell({table.index(0, 3), table.index(1, 3)});
        QSignalSpy records(&table, &RDM_FixtureTemplateModel::setRDMParameter);
        table.onModifyParametersReceived(row, report, false);
        QCOMPARE(identifyRecords(records), identify);
        // The request names the link the fixture is reached by.
        for (const QList<QVariant> &args : records) {
            const auto r = args[0].value<SetRDMParameter>();
            const qint64 uid = r.deviceList.firstKey();
            QCOMPARE(int(r.connectionTypes.value(uid).value(0)), uid == 5 ? 2 : 0);
        }
        // Moving out of a selected row into another one keeps it lit.
        records.clear();
        if (row == 1) {
            table.onModifyParametersReceived(0, makeRow("Tovrek", "Spot", "A", {{1, 0, 0}}), false);
            QVERIFY(identifyRecords(records).isEmpty());
        }
    }

    // A row whose last fixture left takes its tick out of the count the view was told;
    // the tick of a row that stays is kept.
    void leftRowLeavesTheCount()
    {
        RDM_FixtureTemplateModel table(nullptr);
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const DetectedFixturesData a = makeRow("Tovrek", "Spot", "A", {{1, 0, 0}});
        const DetectedFixturesData b = makeRow("Tovrek", "Spot", "B", {{2, 0, 0}});
        table.onNewFixtureParametersReceived(a);
        table.onNewFixtureParametersReceived(b);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Wash", "C", {{3, 0, 0}}));
        int shown = table.fixture_selectionCount();
        connect(&table, &RDM_FixtureTemplateModel::fixture_selectionCountChanged, &table,
                [&] { shown = table.fixture_selectionCount(); });
        table.valueChanged(0, 0, true);
        table.valueChanged(1, 0, true);
        QCOMPARE(shown, 2);
        table.onExistingFixtureDisconnected(0, a, false);
        QCOMPARE(table.rowCount(), 2);
        QCOMPARE(shown, 1);
        QCOMPARE(table.getSelectedRow(), 0);
        QCOMPARE(table.getFixtureLabelName(0), QStringLiteral("B"));
        // The remaining Spot row is still the checked one: the Wash row may not join it.
        QVERIFY(!table.data(table.index(1, 0), 259).toBool());
        table.onExistingFixtureDisconnected(4, b, true);
        QCOMPARE(shown, 0);
        QCOMPARE(table.getSelectedRow(), -1);
        QVERIFY(table.data(table.index(0, 0), 259).toBool());
    }

    void snapshotStartsAfreshAndComesBackChecked()
    {
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 0}, {1, 2, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{5, 0, 2}}));
        table.valueChanged(0, 0, true);
        table.storeFixtureUID();
        table.valueChanged(0, 0, false);
        table.valueChanged(1, 0, true);
        // A second operation holds only its own fixtures.
        table.storeFixtureUID();
        QList<ApplyFixture> fixtures = table.getSelectedFixtures(QStringLiteral("Spot"));
        QCOMPARE(fixtures.size(), 1);
        QCOMPARE(fixtures[0].uid, 5);
        QCOMPARE(int(fixtures[0].connectionType), 2);
        QCOMPARE(fixtures[0].row, -1);
        table.uncheckAllFixtures();
        // A stored fixture re-detected as a new row comes back checked.
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B2", {{5, 0, 2}}));
        QVERIFY(table.data(table.index(2, 0), 257).toBool());
        table.clearFixtureUID();
        QVERIFY(table.getSelectedFixtures({}).isEmpty());
    }

    void accessors()
    {
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{9, 0, 0}, {3, 1, 2}, {3, 0, 2}}));
        QCOMPARE(table.getConnectionType(0), 2);  // UID 3, sub-device 0
        QCOMPARE(table.getConnectionType(9, 0), 0);
        QCOMPARE(table.getConnectionType(8, 0), 0);
        QCOMPARE(table.getDeductedQty(0), 3);
        QCOMPARE(table.getDeductedQty(1), -1);
        QCOMPARE(table.getAvaialbeDMXModesList(0).size(), 2);
        QCOMPARE(table.getAvaialbeDMXMaxList(0), (QStringList{"8", "16"}));
        QCOMPARE(table.getAvaialbeDimmerList(0), DimmerCurveInfo::builtInCurveNames());
        QCOMPARE(table.headerData(5, Qt::Horizontal, 0).toString(), QStringLiteral("Quantity\nDetected"));
        QVERIFY(!table.headerData(0, Qt::Vertical, 0).isValid());
        QCOMPARE(table.getColumnWidth(6), 0);
        QCOMPARE(table.property("selectionCount").toInt(), 0);
        QVERIFY(table.property("getSelectedTemplate").toString().isEmpty());
    }

    void factoryDefaultWrittenOncePerModel()
    {
        RDM_FixtureTemplateModel table(nullptr);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 2}}));
        const QString file = documents() + QStringLiteral("/Tovrek_Spot_Factory Default.json");
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFile::exists(documents() + QStringLiteral("/Factory Default.json")));
        QJsonObject doc = SettingsTemplateFile::read(file);
        QCOMPARE(doc.value("Patch").toObject().value("Fixture ID").toObject().value("Apply").toBool(), true);
        QCOMPARE(doc.value("Patch").toObject().value("DMX Universe").toObject().value("PID").toString(),
                 QStringLiteral("2"));
        // An existing factory default is never rewritten.
        doc.insert(QStringLiteral("Marker"), 1);
        QVERIFY(SettingsTemplateFile::write(file, doc));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "B", {{2, 0, 2}}));
        QVERIFY(SettingsTemplateFile::read(file).contains(QStringLiteral("Marker")));
        // A model name a fixture reports that would leave the folder writes nothing.
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "..", "C", {{3, 0, 0}}));
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "a/b", "D", {{4, 0, 0}}));
        QCOMPARE(QDir(documents()).entryList(QDir::Files).size(), 1);
    }

    // The factory default cannot be written (its working copy's name is taken by a
    // folder; the disk fills up while an earlier working copy lies there): the table
    // says so, and no file claims to be that model's factory default.
    void factoryDefaultNotWritten_data()
    {
        QTest::addColumn<bool>("staleCopy");
        QTest::newRow("working copy is a folder") << false;
        QTest::newRow("disk full, earlier working copy") << true;
    }
    void factoryDefaultNotWritten()
    {
        QFETCH(bool, staleCopy);
        clearDocuments();
        QVERIFY(QDir().mkpath(documents()));
        const QString working = documents() + QStringLiteral("/Factory Default.json");
        if (staleCopy) {
            QFile stale(working);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("{}");
        } else {
            QVERIFY(QDir().mkpath(working));
        }
        RDM_FixtureTemplateModel table(nullptr);
        QSignalSpy notSaved(&table, &RDM_FixtureTemplateModel::factoryDefaultNotSaved);
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 64;  // the default template is far larger; the earlier copy is not
        if (staleCopy)
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        table.onNewFixtureParametersReceived(makeRow("Tovrek", "Spot", "A", {{1, 0, 2}}));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QVERIFY(!QFile::exists(documents() + QStringLiteral("/Tovrek_Spot_Factory Default.json")));
        QCOMPARE(notSaved.size(), 1);
        QCOMPARE(notSaved.first().first().toString(), QStringLiteral("Tovrek_Spot_Factory Default.json"));
        clearDocuments();
    }

    void editorSave()
    {
        RDM_TemplateCreateEdit editor;
        editor.setFixtureTemplateName(QStringLiteral("TempFile.json"));
        editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
        editor.setFixtureModelName(QStringLiteral("Spot"));
        editor.setUserTemplateFileName(QStringLiteral("Show"));
        QCOMPARE(editor.createSettingsTemplate(false), -1);  // no working copy
        editor.createDefaultTemplateJsonFile({QStringLiteral("8200")}, USB_CABLE);
        QVERIFY(QFile::exists(editor.workingCopyPath()));
        QCOMPARE(editor.createSettingsTemplate(false), 0);
        QVERIFY(!QFile::exists(editor.workingCopyPath()));
        const QString stored = documents() + QStringLiteral("/Tovrek_Spot_Show.json");
        QVERIFY(QFile::exists(stored));
        editor.createDefaultTemplateJsonFile({}, USB_CABLE);
        QCOMPARE(editor.createSettingsTemplate(false), 1);
        QVERIFY(QFile::exists(editor.workingCopyPath()));
        QCOMPARE(editor.createSettingsTemplate(true), 0);
        QCOMPARE(SettingsTemplateFile::read(stored).value("Patch").toObject().value("Fixture Label").toObject()
                     .value("Support").toBool(),
                 false);
        // Unsafe names are refused before anything is touched.
        editor.createDefaultTemplateJsonFile({}, USB_CABLE);
        editor.setUserTemplateFileName(QStringLiteral("../evil"));
        QCOMPARE(editor.createSettingsTemplate(true), -1);
        editor.setFixtureTemplateName(QStringLiteral("../TempFile.json"));
        QVERIFY(editor.workingCopyPath().isEmpty());
    }

    void failedSaveKeepsTheOldTemplate()
    {
        RDM_TemplateCreateEdit editor;
        editor.setFixtureTemplateName(QStringLiteral("TempFile.json"));
        editor.setFixtureManufacturerName(QStringLiteral("Tovrek"));
        editor.setFixtureModelName(QStringLiteral("Spot"));
        editor.setUserTemplateFileName(QStringLiteral("Show"));
        editor.createDefaultTemplateJsonFile({}, USB_CABLE);
        QCOMPARE(editor.createSettingsTemplate(false), 0);
        const QString stored = documents() + QStringLiteral("/Tovrek_Spot_Show.json");
        const QByteArray before = [&] {
            QFile f(stored);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        editor.createDefaultTemplateJsonFile({QStringLiteral("8200")}, USB_CABLE);
        // The copy fails midway (the file size limit): the save fails, nothing is lost.
        struct rlimit saved {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = editor.createSettingsTemplate(true);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(result, -1);
        QFile f(stored);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(QFile::exists(editor.workingCopyPath()));
    }

    // A row groups fixtures by link, model and label, not by mode. With no mode in the
    // template each fixture keeps its own, and the user picks which row a fixture takes:
    // every row's block must hold the largest footprint among the run's fixtures, as
    // they are now (a mode changed after discovery counts), so that no fixture overlaps
    // the next one nor runs past channel 512.
    void autoIncrementBlockHoldsEveryFixture_data()
    {
        QTest::addColumn<QList<int>>("personalities");  // of the two fixtures when found
        QTest::addColumn<int>("changed");               // the fixture whose mode changes after; -1 none
        QTest::addColumn<int>("changedTo");
        QTest::addColumn<bool>("footprintReported");    // the change record carries the footprint
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<QList<int>>>("rows");    // start address, universe, last used
        QTest::newRow("second fixture in a larger mode")
            << QList<int>{2, 3} << -1 << 0 << false << 1 << QList<QList<int>>{{1, 1, 24}, {25, 1, 48}};
        QTest::newRow("larger mode would run past 512")
            << QList<int>{2, 3} << -1 << 0 << false << 495 << QList<QList<int>>{{1, 2, 24}, {25, 2, 48}};
        QTest::newRow("first fixture's mode grows later")
            << QList<int>{2, 2} << 0 << 3 << true << 1 << QList<QList<int>>{{1, 1, 24}, {25, 1, 48}};
        QTest::newRow("second fixture's mode grows later, mode alone reported")
            << QList<int>{2, 2} << 1 << 3 << false << 1 << QList<QList<int>>{{1, 1, 24}, {25, 1, 48}};
        QTest::newRow("same mode: blocks of its footprint")
            << QList<int>{1, 1} << -1 << 0 << false << 1 << QList<QList<int>>{{1, 1, 8}, {9, 1, 16}};
    }
    void autoIncrementBlockHoldsEveryFixture()
    {
        QFETCH(QList<int>, personalities);
        QFETCH(int, changed);
        QFETCH(int, changedTo);
        QFETCH(bool, footprintReported);
        QFETCH(int, start);
        QFETCH(QList<QList<int>>, rows);
        const qint64 uids[] = {0x00A100000011LL, 0x00A100000012LL};
        const QList<quint16> footprints = {8, 16, 24};
        RDM_ParametersVM vm;
        RDM_FixtureTemplateModel table(nullptr);
        wireTemplateTable(vm, table);
        for (int i = 0; i < 2; ++i)
            vm.onNewFixtureParametersReceived(
                RdmRecordBuilder(uids[i])
                    .connection(QStringLiteral("Orbanis Cable"))
                    .manufacturer(QStringLiteral("Tovrek"))
                    .model(QStringLiteral("Spot"))
                    .text(RDM_Table_Parameters::LABEL_ID, QStringLiteral("Truss"))
                    .modes(quint8(personalities[i]),
                           {QStringLiteral("Basic"), QStringLiteral("Standard"), QStringLiteral("Extended")},
                           footprints));
        QCOMPARE(table.rowCount(), 1);
        if (changed >= 0) {
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::DMX_PERSONALITY);
            cell.data[0] = quint8(changedTo);
            cell.length = 1;
            if (footprintReported) {
                cell.data[1] = quint8(footprints[changedTo - 1] >> 8);
                cell.data[2] = quint8(footprints[changedTo - 1] & 0xFF);
                cell.length = 3;
            }
            ModifiedFixture record;
            record.devUID = uids[changed];
            record.modifiedParameters[0] = {cell};
            vm.onReceivedModifiedParameters(record);
        }
        table.valueChanged(0, 0, true);
        table.storeFixtureUID();

        QJsonObject doc = SettingsTemplateFile::defaultTemplate(QStringLiteral("Tovrek"), QStringLiteral("Spot"), {}, 0,
                                                                false);
        QJsonObject patch = doc.value(QStringLiteral("Patch")).toObject();
        const auto entry = [&patch](const QString &name, const QString &value, bool increment) {
            QJsonObject p = patch.value(name).toObject();
            p.insert(QStringLiteral("Apply"), true);
            p.insert(QStringLiteral("Support"), true);
            p.insert(QStringLiteral("Value"), value);
            p.insert(QStringLiteral("Auto Increment Enable"), increment);
            patch.insert(name, p);
        };
        entry(QStringLiteral("DMX Start Address"), QString::number(start), true);
        entry(QStringLiteral("DMX Universe"), QStringLiteral("1"), false);
        doc.insert(QStringLiteral("Patch"), patch);
        const QString file = QStringLiteral("Tovrek_Spot_Patch.json");
        QVERIFY(SettingsTemplateFile::write(documents() + QLatin1Char('/') + file, doc));

        RDM_TemplateApply run(nullptr, nullptr, &table, QStringLiteral("Spot"), file);
        QCOMPARE(run.fixtures().size(), 2);
        QVERIFY(run.collectApplyAndSupportedParametersByFixtureModel());
        run.generateAutoTable();
        const QList<AutoIncrementRow> &got = run.autoIncrementRows();
        QCOMPARE(got.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            QVERIFY2(got[i].refusal.isEmpty(), qPrintable(got[i].refusal));
            QCOMPARE((QList<int>{got[i].dmxStartAddress, got[i].dmxUniverse, got[i].lastUsed}), rows[i]);
        }
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestRDM_FixtureTemplateModel)
#include "tst_RDM_FixtureTemplateModel.moc"
