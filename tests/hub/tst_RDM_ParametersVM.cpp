// The RDM page's view model: filter lists and counts as fixtures come and go, the
// order of the table's updates, identify for all, tabs, and the view's selection
// reaching the table through the selection model over the page's proxy.
#include <QtTest>

#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/records/RDM_Pid.h"
#include "RdmRecordBuilder.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_ParametersVM {

using VM = RDM_ParametersVM;
using C = RDM_Table_Parameters;
using B = RdmRecordBuilder;

namespace {
constexpr qint64 kA = 0x00A100000001LL;
constexpr qint64 kB = 0x00A100000002LL;
constexpr qint64 kC = 0x00A100000003LL;

RDM_ConfigParameters fixture(qint64 uid, quint16 sub, Fixture_ConnectionType type, const QString &model,
                             const QString &label)
{
    B b(uid, sub);
    b.connection(type == USB_CABLE ? QStringLiteral("Orbanis Cable") : QStringLiteral("Art-Net"), type)
        .manufacturer(QStringLiteral("Tovrek"))
        .text(C::LABEL_ID, label);
    if (!model.isEmpty())
        b.model(model);
    return b;
}

QList<QPair<qint64, int>> identifies(QSignalSpy &spy)
{
    QList<QPair<qint64, int>> out;
    for (const QList<QVariant> &args : std::as_const(spy)) {
        const auto r = args.first().value<SetRDMParameter>();
        if (r.pid != RDM_Pid::held(RDM_Pid::IDENTIFY_DEVICE))
            continue;
        for (auto it = r.deviceList.constBegin(); it != r.deviceList.constEnd(); ++it)
            for (int i = 0; i < it.value().size(); ++i)
                out.append({it.key(), r.data[0]});
    }
    spy.clear();
    return out;
}
} // namespace

class TestRDM_ParametersVM : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }

    void listsAndCounts()
    {
        VM vm;
        QSignalSpy artNet(&vm, &VM::artNetDeviceDiscoveredChanged);
        QSignalSpy started(&vm, &VM::emitDiscoveryStarted);
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kA, 1, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kB, 0, ETHERNET_ARTNET, "", "Two"));
        vm.onNewFixtureParametersReceived(fixture(kC, 0, ETHERNET, "Wash", "Two"));
        QCOMPARE(vm.parametersTableModel()->rowCount(), 4); // at once, not a turn later
        QCOMPARE(vm.connectionList(), (QStringList{"Tovrek Orbanis Cable", "Ethernet"}));
        // A name never read is filtered as the table shows it.
        QCOMPARE(vm.modelList(), (QStringList{"Spot", "N/A", "Wash"}));
        QCOMPARE(vm.labelList(), (QStringList{"One", "Two"}));
        QCOMPARE(vm.orbanisCableDeviceDiscoveredCount(), 2);
        QCOMPARE(vm.artNetDeviceDiscoveredCount(), 2);
        QCOMPARE(vm.discoveredFixtureCount(), 4);
        QCOMPARE(started.first().first().toBool(), true);
        QCOMPARE(started.last().first().toBool(), false);

        // A sub-device leaving lowers its own link's count only.
        vm.onExistingFixtureRemoved(kA, 1);
        QCOMPARE(vm.orbanisCableDeviceDiscoveredCount(), 1);
        QCOMPARE(vm.artNetDeviceDiscoveredCount(), 2);
        vm.onExistingFixtureRemoved(kB);
        QCOMPARE(vm.artNetDeviceDiscoveredCount(), 1);
        QCOMPARE(vm.modelList(), (QStringList{"Spot", "Wash"}));
        QCOMPARE(vm.discoveredFixtureCount(), 2);
    }

    // The hub hands records on in order; an insertion and a removal posted back to
    // back leave no row behind.
    void insertionThenRemovalLeavesNoRow()
    {
        VM vm;
        QMetaObject::invokeMethod(&vm, "onNewFixtureParametersReceived", Qt::QueuedConnection,
                                  Q_ARG(RDM_ConfigParameters, fixture(kA, 0, USB_CABLE, "Spot", "One")));
        QMetaObject::invokeMethod(&vm, [&vm] { vm.onExistingFixtureRemoved(kA, 0); }, Qt::QueuedConnection);
        QTRY_COMPARE(vm.discoveredFixtureCount(), 0);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(vm.parametersTableModel()->rowCount(), 0);
        QCOMPARE(vm.orbanisCableDeviceDiscoveredCount(), 0);
    }

    void filtersFollowTheFixtures()
    {
        VM vm;
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kB, 0, USB_CABLE, "Wash", "Two"));
        vm.filterGroup(VM::MODEL).selectedValues = {"Wash"};
        vm.refreshFilter();
        QCOMPARE(vm.parameterTableSortFilterProxyModel()->rowCount(), 1);
        QVERIFY(vm.checkSelection(VM::MODEL, "Wash"));
        QVERIFY(!vm.checkSelection(4, "Wash"));
        QVERIFY(!vm.isModelSelectedAll());
        vm.filterGroup(VM::MODEL).selectedValues = {"Wash", "Spot"};
        vm.refreshFilter();
        QVERIFY(vm.isModelSelectedAll());
        // The last "Wash" goes: the value leaves the selection, the other fixture shows.
        vm.onExistingFixtureRemoved(kB);
        QCOMPARE(vm.filterMap().value("Model").selectedValues, QStringList{"Spot"});
        QCOMPARE(vm.parameterTableSortFilterProxyModel()->rowCount(), 1);
        QVERIFY(vm.isModelSelectedAll());
    }

    void tabs()
    {
        VM vm;
        RDM_ParameterSortFilter *proxy = vm.parameterTableSortFilterProxyModel();
        vm.tabModified("Patch");
        const int patch = proxy->columnCount();
        QCOMPARE(patch, int(vm.parametersTableModel()->tabColumns("Patch").size()));
        auto shown = [proxy] {
            QList<int> columns;
            for (int c = 0; c < proxy->columnCount(); ++c)
                columns.append(proxy->getSourceModelColumn(c));
            return columns;
        };
        QCOMPARE(shown(), vm.parametersTableModel()->tabColumns("Patch"));
        vm.tabModified("Service");
        QCOMPARE(shown(), vm.parametersTableModel()->tabColumns("Service"));
        vm.tabModified("patch");
        QCOMPARE(shown(), vm.parametersTableModel()->tabColumns("Service"));
    }

    // Highlight all: identify for every fixture; while on, a new fixture identifies
    // alone; once off, new fixtures send nothing.
    void highlightAll()
    {
        VM vm;
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kB, 0, ETHERNET_ARTNET, "Spot", "Two"));
        QSignalSpy sent(&vm, &VM::setRDMParameter);
        vm.highlightFixture(true, true);
        QCOMPARE(sent.size(), 1);  // one request, so the fixtures that miss it are reported together
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kA, 1}, {kB, 1}}));
        vm.onNewFixtureParametersReceived(fixture(kC, 0, USB_CABLE, "Spot", "Three"));
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kC, 1}}));
        vm.highlightFixture(true, false);
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kA, 0}, {kB, 0}, {kC, 0}}));
        QVERIFY(!vm.highlight());
        vm.onNewFixtureParametersReceived(fixture(kC, 1, USB_CABLE, "Spot", "Four"));
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{}));
    }

    // The view's selection (over the proxy) reaches the table once the change ends;
    // a current index moved by a removal selects nothing.
    void selectionThroughTheSelectionModel()
    {
        VM vm;
        for (int i = 0; i < 4; ++i)
            vm.onNewFixtureParametersReceived(fixture(kA + 16 * i, 0, USB_CABLE, "Spot", QString::number(i)));
        RDM_ParameterSortFilter *proxy = vm.parameterTableSortFilterProxyModel();
        vm.tabModified("Patch");
        proxy->sort(C::LABEL_ID, Qt::DescendingOrder);
        QItemSelectionModel *selection = vm.parametersTableSelectionModel();
        QCOMPARE(selection->model(), proxy);
        const int labelColumn = int(vm.parametersTableModel()->tabColumns("Patch").indexOf(C::LABEL_ID));
        QSignalSpy sent(&vm, &VM::setRDMParameter);
        const QModelIndex top = proxy->index(0, labelColumn);
        selection->setCurrentIndex(top, QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(vm.parametersTableModel()->selectedRows(), QList<int>{3}); // label "3" sorts first
        QTRY_VERIFY(!sent.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{{kA + 48, 1}}));
        // The selected fixture goes: the current index moves to a neighbour, which is
        // not selected for it.
        vm.onExistingFixtureRemoved(kA + 48);
        QTest::qWait(20);
        QVERIFY(vm.parametersTableModel()->selectedRows().isEmpty());
        QCOMPARE(identifies(sent), (QList<QPair<qint64, int>>{}));
        // An abort clears the view's selection.
        selection->select(proxy->index(1, labelColumn), QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(vm.parametersTableModel()->selectedRows().size(), 1);
        vm.onAbortOperations(true);
        QTRY_VERIFY(vm.parametersTableModel()->selectedRows().isEmpty());
    }

    // ------------------------------------------------------------------ template rows

    void templateRowsFromFixtures()
    {
        VM vm;
        QSignalSpy added(&vm, &VM::emitNewFixtureTemplateTableParameters);
        QSignalSpy modified(&vm, &VM::emitModifyTemplateTableParameters);
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kB, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kC, 0, ETHERNET_ARTNET, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kC, 1, ETHERNET_ARTNET, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kC, 2, ETHERNET_ARTNET, "Spot", "One"));
        const QList<DetectedFixturesData> rows = vm.detectedRows();
        QCOMPARE(rows.size(), 2); // the links' texts differ
        QCOMPARE(added.size(), 2);
        QCOMPARE(rows.at(0).quantity.value, 2);
        QCOMPARE(rows.at(0).parameters.devUID.value, kA); // the second does not replace the first
        QCOMPARE(rows.at(1).quantity.value, 3);
        QCOMPARE(rows.at(1).subDeviceMap.value(kC), (QList<int>{0, 1, 2}));
        QCOMPARE(modified.size(), 3);
        QCOMPARE(modified.last().at(0).toInt(), 1);

        QSignalSpy removed(&vm, &VM::emitExistingFixtureTemplateTableRemoved);
        vm.onExistingFixtureRemoved(kC, 2);
        QCOMPARE(vm.detectedRows().at(1).quantity.value, 2);
        vm.onExistingFixtureRemoved(kC);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(0).toInt(), 1);
        QCOMPARE(vm.detectedRows().size(), 1);
        vm.onExistingFixtureRemoved(kA);
        QCOMPARE(vm.detectedRows().at(0).quantity.value, 1);
    }

    // A second record of a fixture already shown (read again with another label, or
    // sub-device) is not taken by the table: the template rows go on agreeing with it,
    // each fixture counted once, in the row of the label the page shows; a rename and
    // the fixture's leaving then leave no row behind.
    void templateRowsCountAFixtureReadAgainOnce()
    {
        VM vm;
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kA, 1, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kB, 0, USB_CABLE, "Spot", "One"));
        QCoreApplication::processEvents();
        QSignalSpy added(&vm, &VM::emitNewFixtureTemplateTableParameters);
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "Two"));
        vm.onNewFixtureParametersReceived(fixture(kA, 1, USB_CABLE, "Spot", "One"));
        QCoreApplication::processEvents();
        QCOMPARE(vm.parametersTableModel()->rowCount(), 3);
        QCOMPARE(vm.parametersTableModel()->cellText(0, C::LABEL_ID), QStringLiteral("One"));
        QCOMPARE(added.size(), 0);
        QCOMPARE(vm.detectedRows().size(), 1);
        QCOMPARE(vm.detectedRows().at(0).quantity.value, 3);
        QCOMPARE(vm.detectedRows().at(0).subDeviceMap.value(kA), (QList<int>{0, 1}));

        SetRDMParameter label;
        label.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        const QByteArray three("Three");
        std::copy(three.begin(), three.end(), label.data.begin());
        label.length = quint8(three.size());
        ModifiedFixture change;
        change.devUID = kA;
        change.modifiedParameters[0] = {label};
        vm.onReceivedModifiedParameters(change);
        QCOMPARE(vm.detectedRows().size(), 2);
        QCOMPARE(vm.detectedRows().at(0).label.value, QStringLiteral("One"));
        QCOMPARE(vm.detectedRows().at(0).quantity.value, 2);
        QCOMPARE(vm.detectedRows().at(1).label.value, QStringLiteral("Three"));
        QCOMPARE(vm.detectedRows().at(1).quantity.value, 1);

        vm.onExistingFixtureRemoved(kA);
        QCOMPARE(vm.detectedRows().size(), 1);
        QCOMPARE(vm.detectedRows().at(0).quantity.value, 1);
        QCOMPARE(vm.detectedRows().at(0).subDeviceMap.keys(), (QList<qint64>{kB}));
    }

    // Like fixtures of one row may number their self tests differently: the row keeps
    // each member's own tests (none for a fixture whose tests were not read), so that a
    // template run sends each its own number; a fixture that leaves takes its tests along.
    void templateRowsKeepEachMembersSelfTests()
    {
        VM vm;
        const auto withTests = [](qint64 uid, const QList<quint8> &numbers) {
            RDM_ConfigParameters r = fixture(uid, 0, USB_CABLE, "Spot", "One");
            SelfTestInfo tests;
            tests.descriptions = {QStringLiteral("Lamp"), QStringLiteral("Pan motor")};
            tests.numbers = numbers;
            if (!numbers.isEmpty())
                r.selfTest.setRead(tests);
            return r;
        };
        vm.onNewFixtureParametersReceived(withTests(kA, {1, 2}));
        vm.onNewFixtureParametersReceived(withTests(kB, {1, 3}));
        vm.onNewFixtureParametersReceived(withTests(kC, {}));
        DetectedFixturesData row = vm.detectedRows().at(0);
        QCOMPARE(row.quantity.value, 3);
        QCOMPARE(row.selfTestMap.keys(), (QList<qint64>{kA, kB}));
        QCOMPARE(row.selfTestMap.value(kA).value(0).numbers, (QList<quint8>{1, 2}));
        QCOMPARE(row.selfTestMap.value(kB).value(0).numbers, (QList<quint8>{1, 3}));
        vm.onExistingFixtureRemoved(kB);
        row = vm.detectedRows().at(0);
        QCOMPARE(row.selfTestMap.keys(), (QList<qint64>{kA}));
    }

    // A row shows its first fixture's record (its modes, their footprints, whether it
    // has factory defaults). Once that fixture leaves the row (it leaves the rig, or is
    // renamed into another row), the row shows a member still in it, never the one gone;
    // a row whose last member left goes.
    void templateRowShowsAMemberStillInIt_data()
    {
        QTest::addColumn<bool>("renamed");  // renamed away, else gone from the rig
        QTest::newRow("first fixture leaves the rig") << false;
        QTest::newRow("first fixture renamed away") << true;
    }
    void templateRowShowsAMemberStillInIt()
    {
        QFETCH(bool, renamed);
        VM vm;
        const auto member = [](qint64 uid, const QStringList &modes, const QList<quint16> &footprints) {
            return RDM_ConfigParameters(B(uid, 0)
                                            .connection(QStringLiteral("Orbanis Cable"), USB_CABLE)
                                            .manufacturer(QStringLiteral("Tovrek"))
                                            .model(QStringLiteral("Spot"))
                                            .text(C::LABEL_ID, QStringLiteral("One"))
                                            .modes(1, modes, footprints));
        };
        // Like fixtures of other firmware: the same model with other modes.
        const RDM_ConfigParameters first = member(kA, {"Basic", "Standard"}, {8, 16});
        const RDM_ConfigParameters second = member(kB, {"Compact", "Full", "Extended"}, {10, 20, 30});
        vm.onNewFixtureParametersReceived(first);
        vm.onNewFixtureParametersReceived(second);
        vm.onNewFixtureParametersReceived(member(kC, {"Compact", "Full", "Extended"}, {10, 20, 30}));
        QCOMPARE(vm.detectedRows().size(), 1);
        QCOMPARE(vm.detectedRows().at(0).parameters.devUID.value, kA);
        QSignalSpy modified(&vm, &VM::emitModifyTemplateTableParameters);
        if (renamed) {
            SetRDMParameter label;
            label.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
            const QByteArray two("Two");
            std::copy(two.begin(), two.end(), label.data.begin());
            label.length = quint8(two.size());
            ModifiedFixture change;
            change.devUID = kA;
            change.modifiedParameters[0] = {label};
            vm.onReceivedModifiedParameters(change);
        } else {
            vm.onExistingFixtureRemoved(kA);
        }
        const auto row = [&vm]() -> DetectedFixturesData {
            for (const DetectedFixturesData &r : vm.detectedRows())
                if (r.label.value == QLatin1String("One"))
                    return r;
            return {};
        };
        QCOMPARE(row().quantity.value, 2);
        QCOMPARE(row().parameters.devUID.value, kB);
        QCOMPARE(row().dmxModeList, DetectedFixturesData::fromFirstFixture(second).dmxModeList);
        QCOMPARE(row().dmxFootprintList, (QStringList{"10", "20", "30"}));
        // The template table is told the row as it now reads.
        QVERIFY(!modified.isEmpty());
        const auto told = modified.last().at(1).value<DetectedFixturesData>();
        QCOMPARE(told.label.value, QStringLiteral("One"));
        QCOMPARE(told.parameters.devUID.value, kB);
        QCOMPARE(told.dmxFootprintList, (QStringList{"10", "20", "30"}));

        // The member shown leaves in turn: the last one is shown; then the row goes.
        vm.onExistingFixtureRemoved(kB);
        QCOMPARE(row().parameters.devUID.value, kC);
        QSignalSpy removed(&vm, &VM::emitExistingFixtureTemplateTableRemoved);
        vm.onExistingFixtureRemoved(kC);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(row().quantity.value, 0);
    }

    // Two makers' fixtures of one model name and label are two models: a row, and so a
    // template run of its checked fixtures, holds one maker's fixtures only, and the
    // template offered for it is that maker's.
    void templateRowsKeepMakersApart()
    {
        VM vm;
        const auto made = [](qint64 uid, const char *maker) {
            return RDM_ConfigParameters(B(uid, 0)
                                            .connection(QStringLiteral("Orbanis Cable"), USB_CABLE)
                                            .manufacturer(QString::fromLatin1(maker))
                                            .model(QStringLiteral("Spot"))
                                            .text(C::LABEL_ID, QStringLiteral("One")));
        };
        vm.onNewFixtureParametersReceived(made(kA, "Tovrek"));
        vm.onNewFixtureParametersReceived(made(kB, "Maker"));
        vm.onNewFixtureParametersReceived(made(kC, "Tovrek"));
        const QList<DetectedFixturesData> rows = vm.detectedRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).manufacturerText(), QStringLiteral("Tovrek"));
        QCOMPARE(rows.at(0).subDeviceMap.keys(), (QList<qint64>{kA, kC}));
        QCOMPARE(rows.at(1).manufacturerText(), QStringLiteral("Maker"));
        QCOMPARE(rows.at(1).subDeviceMap.keys(), (QList<qint64>{kB}));
    }

    // Renaming the only fixture of a row moves it to a row of its new label; a
    // refused rename moves nothing and keeps the label.
    void renameMovesTheFixture()
    {
        VM vm;
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kB, 0, USB_CABLE, "Spot", "Two"));
        vm.filterGroup(VM::MODEL).selectedValues = {"Spot"};
        vm.refreshFilter();
        QSignalSpy added(&vm, &VM::emitNewFixtureTemplateTableParameters);
        QSignalSpy removed(&vm, &VM::emitExistingFixtureTemplateTableRemoved);
        QSignalSpy unchanged(&vm, &VM::modifyConfigParameters);
        SetRDMParameter refusedCell;
        refusedCell.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        refusedCell.nack = 1;
        ModifiedFixture refused;
        refused.devUID = kA;
        refused.modifiedParameters[0] = {refusedCell};
        vm.onReceivedModifiedParameters(refused);
        QCOMPARE(vm.parametersTableModel()->cellText(0, C::LABEL_ID), QStringLiteral("One"));
        QCOMPARE(removed.size() + added.size(), 0);
        QCOMPARE(unchanged.size(), 1);

        SetRDMParameter renamed;
        renamed.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
        const QByteArray two("Two");
        std::copy(two.begin(), two.end(), renamed.data.begin());
        renamed.length = quint8(two.size());
        ModifiedFixture accepted;
        accepted.devUID = kA;
        accepted.modifiedParameters[0] = {renamed};
        vm.onReceivedModifiedParameters(accepted);
        QCOMPARE(vm.parametersTableModel()->cellText(0, C::LABEL_ID), QStringLiteral("Two"));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(vm.detectedRows().size(), 1);
        QCOMPARE(vm.detectedRows().at(0).quantity.value, 2);
        QCOMPARE(unchanged.size(), 1); // a fixture moved
        // "Two" was offered but not selected in the label group: every filter is cleared.
        QVERIFY(vm.filterMap().value("Model").selectedValues.isEmpty());
        QCOMPARE(vm.labelList(), QStringList{"Two"});
    }

    // The page reads a filter list again, and asks each of its values again, on every
    // announcement. An answer that renames a fixture and a fixture that leaves announce
    // only the lists that changed and no selected-all flag that stayed; a renamed row
    // still leaves the view when a selected label no longer matches it.
    void answersAndRemovalsAnnounceWhatChanged()
    {
        VM vm;
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        vm.onNewFixtureParametersReceived(fixture(kB, 0, USB_CABLE, "Spot", "Two"));
        vm.onNewFixtureParametersReceived(fixture(kC, 0, USB_CABLE, "Spot", "Three"));
        QList<std::shared_ptr<QSignalSpy>> lists{
            std::make_shared<QSignalSpy>(&vm, &VM::connectionListChanged),
            std::make_shared<QSignalSpy>(&vm, &VM::manufacturerListChanged),
            std::make_shared<QSignalSpy>(&vm, &VM::modelListChanged),
            std::make_shared<QSignalSpy>(&vm, &VM::labelListChanged)};
        QList<std::shared_ptr<QSignalSpy>> flags{
            std::make_shared<QSignalSpy>(&vm, &VM::isConnectionSelectedAllChanged),
            std::make_shared<QSignalSpy>(&vm, &VM::isManufacturerSelectedAllChanged),
            std::make_shared<QSignalSpy>(&vm, &VM::isModelSelectedAllChanged),
            std::make_shared<QSignalSpy>(&vm, &VM::isLabelSelectedAllChanged)};
        auto counts = [](const QList<std::shared_ptr<QSignalSpy>> &spies) {
            QList<int> out;
            for (const auto &spy : spies) {
                out.append(int(spy->size()));
                spy->clear();
            }
            return out;
        };
        auto rename = [&vm](qint64 uid, const QByteArray &label) {
            SetRDMParameter cell;
            cell.pid = RDM_Pid::held(RDM_Pid::DEVICE_LABEL);
            std::copy(label.begin(), label.end(), cell.data.begin());
            cell.length = quint8(label.size());
            ModifiedFixture answer;
            answer.devUID = uid;
            answer.modifiedParameters[0] = {cell};
            vm.onReceivedModifiedParameters(answer);
        };

        // The new name joins the end of the list; the old one, shown by no row, leaves it.
        rename(kA, "Uno");
        QCOMPARE(vm.labelList(), (QStringList{"Two", "Three", "Uno"}));
        QCOMPARE(counts(lists), (QList<int>{0, 0, 0, 1}));
        QCOMPARE(counts(flags), (QList<int>{0, 0, 0, 0}));

        vm.onExistingFixtureRemoved(kC);
        QCOMPARE(vm.labelList(), (QStringList{"Two", "Uno"}));
        QCOMPARE(counts(lists), (QList<int>{0, 0, 0, 1}));
        QCOMPARE(counts(flags), (QList<int>{0, 0, 0, 0}));

        vm.applyFilterChoice(VM::LABEL, QStringLiteral("Two"), true);
        QCOMPARE(vm.parameterTableSortFilterProxyModel()->rowCount(), 1);
        rename(kA, "Two");
        QCOMPARE(vm.parameterTableSortFilterProxyModel()->rowCount(), 2);
    }

    // Edits of the table leave through the view model.
    void editsLeaveThroughTheViewModel()
    {
        VM vm;
        vm.onNewFixtureParametersReceived(fixture(kA, 0, USB_CABLE, "Spot", "One"));
        QSignalSpy sent(&vm, &VM::setRDMParameter);
        RDM_ParameterTableModel *table = vm.parametersTableModel();
        table->clickedOnCell({table->index(0, C::LABEL_ID)});
        table->valueChanged(0, C::LABEL_ID, QStringLiteral("Two"));
        QTRY_COMPARE(sent.size(), 2); // identify on, then the label
        QCOMPARE(sent.last().first().value<SetRDMParameter>().pid, RDM_Pid::held(RDM_Pid::DEVICE_LABEL));
    }
};

} // namespace tst_RDM_ParametersVM

using tst_RDM_ParametersVM::TestRDM_ParametersVM;
QTEST_MAIN(TestRDM_ParametersVM)
#include "tst_RDM_ParametersVM.moc"
