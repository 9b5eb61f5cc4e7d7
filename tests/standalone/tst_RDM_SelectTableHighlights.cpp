// The stand-alone page's highlights on the whole road, on the cable and over Art-Net:
// the fixture selection table's chosen cells and "Highlight All Fixture", clicked as
// the page's filter menu clicks them, make the right simulated fixtures identify; and
// once the page is left, none of its fixtures is left identifying, nor joins what
// another page makes identify. Going between it and the RDM page, each page ends only
// its own highlights.
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

#include "hub/RDM_Configuration.h"
#include "hub/RDM_MetaTypes.h"
#include "rdm/table/RDM_ParameterSortFilter.h"
#include "rdm/table/RDM_ParameterTableModel.h"
#include "rdm/table/RDM_ParametersVM.h"
#include "rdm/table/RDM_Table_Parameters.h"
#include "standalone/RDM_LoadShow.h"
#include "standalone/RDM_SelectTableModel.h"
#include "StandAloneEditorFixtures.h"
#include "IdentifyWatch.h"
#include "SimLinkRig.h"
#include "library/FwFilehandler.h"

// One namespace per test file: the area's test files are compiled together.
namespace tst_RDM_SelectTableHighlights {

using Link = SimLinkRig::Link;
using C = RDM_Table_Parameters;

namespace {
// Three fixtures of the maker (on Art-Net the first is the node itself) and one of
// another maker, which the selection table does not list; a fourth of the maker is
// found later, when a test says so.
constexpr qint64 kMaker[] = {0x7FF440000021LL, 0x7FF440000022LL, 0x7FF440000023LL};
constexpr qint64 kOther = 0x545200000004LL;
constexpr qint64 kLate = 0x7FF440000024LL;
constexpr int kWait = 30000;

RDM_ConfigurationTimings quietPoller()
{
    RDM_ConfigurationTimings t;
    t.reader.retryIntervalMs = 50;
    t.poller.pollIntervalMs = 600000;
    t.poller.newFixtureWindowMs = 600000;
    return t;
}
} // namespace

// The fixtures found through the hub, the window's identify state and the filter menu's
// two clicks (each switches the other off first), as the page makes them.
struct Road
{
    explicit Road(Link link) : rig(link)
    {
        int serial = 1;
        for (qint64 uid : kMaker) {
            SimRdmResponder &fixture = rig.addFullFixture(uid, 0, serial++);
            if (uid == kMaker[0])
                rig.makeNodeFixture(fixture);
        }
        rig.addFullFixture(kOther, 0, serial++);
        rig.addFullFixture(kLate, 0, serial++);
    }
    bool start()
    {
        if (!rig.start())
            return false;
        hub = std::make_unique<RDM_Configuration>(rig.usb(), rig.artNet(), nullptr, quietPoller());
        table = hub->selectTableModel();
        for (qint64 uid : rig.uids()) {
            if (uid != kLate)
                hub->onNewFixtureDetected(uid, rig.announcedType(), rig.ethPacket());
        }
        return QTest::qWaitFor([this] { return table->rowCount() == 3; }, kWait);
    }
    void toggleIdentify()
    {
        identify = !identify;
        hub->onFixtureIdentifyModeChanged(identify);
    }
    void clickHighlight()
    {
        if (highlightAll)
            clickHighlightAll();
        toggleIdentify();
        highlight = !highlight;
    }
    void clickHighlightAll()
    {
        if (highlight)
            clickHighlight();
        toggleIdentify();
        highlightAll = !highlightAll;
        table->highlightFixture(true, highlightAll);
    }
    // Another page is shown: this page hides first; the RDM page then switches the
    // window's highlights off through its own menu, which reaches its own table.
    void leave()
    {
        table->pageShown(false);
        const bool allWasOn = highlightAll;
        highlight = false;
        highlightAll = false;
        if (identify)
            toggleIdentify();
        if (allWasOn)
            hub->getParameterVM()->highlightFixture(true, false);
    }
    void choose(qint64 uid)
    {
        const int row = table->getRowValueFromList(uid);
        hub->stSelectViewTableSelectionModel()->setCurrentIndex(
            hub->stSelectModelSortFilter()->mapFromSource(table->index(row, C::SELECT_LABEL_ID)),
            QItemSelectionModel::ClearAndSelect);
    }
    // Everything sent, and who flashes.
    IdentifyWatch watch() { return {*hub, rig}; }

    SimLinkRig rig;
    std::unique_ptr<RDM_Configuration> hub;
    RDM_SelectTableModel *table = nullptr;
    bool identify = false;
    bool highlight = false;
    bool highlightAll = false;
};

const QList<qint64> kAll{kMaker[0], kMaker[1], kMaker[2]};
const QList<qint64> kNone;
// Every fixture of the road, whether the selection table lists it or not.
const QList<qint64> kWatched{kMaker[0], kMaker[1], kMaker[2], kOther, kLate};

class TestRDM_SelectTableHighlights : public QObject
{
    Q_OBJECT

    static void links()
    {
        QTest::addColumn<int>("link");
        QTest::newRow("cable") << int(Link::Cable);
        QTest::newRow("Art-Net") << int(Link::ArtNet);
    }

private slots:
    void initTestCase() { RDM_MetaTypes::registerAll(); }
    void cleanup() { FwFilehandler::getInstance()->clearLatestVersions(); }

    // "Highlight All Fixture" keeps every fixture flashing while the user goes on
    // choosing cells: the fixture whose cell is left keeps flashing.
    void highlightAllOutlastsTheChosenCells_data() { links(); }
    void highlightAllOutlastsTheChosenCells()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        road.choose(kMaker[1]);
        road.clickHighlightAll();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kAll, kWait);
        road.choose(kMaker[2]);
        QVERIFY(road.watch().settled());
        QCOMPARE(road.watch().flashing(kWatched), kAll);
        road.clickHighlightAll();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);
    }

    // Once "Highlight All Fixture" is off, "Highlight Fixture" makes the fixture of the
    // cell still chosen flash, and then the fixture of each cell chosen next alone.
    void chosenCellsFlashAfterHighlightAll_data() { links(); }
    void chosenCellsFlashAfterHighlightAll()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        road.choose(kMaker[2]);
        road.clickHighlightAll();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kAll, kWait);
        road.clickHighlightAll();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);
        road.clickHighlight();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), QList<qint64>{kMaker[2]}, kWait);
        road.choose(kMaker[1]);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), QList<qint64>{kMaker[1]}, kWait);
        road.clickHighlight();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);
    }

    // Leaving the page with a highlight on and a cell chosen: nothing is left flashing;
    // when the next page switches identify on for what it has chosen (nothing here), no
    // fixture of this page joins, nor after a fixture is found meanwhile. Back on the
    // page, the cell still chosen flashes again with "Highlight Fixture".
    void leavingThePageLeavesNothingFlashing_data() { IdentifyWatch::addLeavingRows(); }
    void leavingThePageLeavesNothingFlashing()
    {
        QFETCH(int, link);
        QFETCH(bool, all);
        Road road{Link(link)};
        QVERIFY(road.start());
        road.choose(kMaker[1]);
        if (all)
            road.clickHighlightAll();
        else
            road.clickHighlight();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), all ? kAll : QList<qint64>{kMaker[1]}, kWait);
        road.leave();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);

        road.hub->onFixtureIdentifyModeChanged(true);
        QVERIFY(road.watch().settled());
        QCOMPARE(road.watch().flashing(kWatched), kNone);
        road.hub->onNewFixtureDetected(kLate, road.rig.announcedType(), road.rig.ethPacket());
        QTRY_COMPARE_WITH_TIMEOUT(road.table->rowCount(), 4, kWait);
        QVERIFY(road.watch().settled());
        QCOMPARE(road.watch().flashing(kWatched), kNone);
        road.hub->onFixtureIdentifyModeChanged(false);
        QVERIFY(road.watch().settled());

        road.table->pageShown(true);
        road.clickHighlight();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), QList<qint64>{kMaker[1]}, kWait);
        road.clickHighlight();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);
    }

    // The page stack hides one of the two pages and shows the other; which of the two
    // visibility changes comes first, and whether events are handled between them, is
    // the stack's. Both pages have chosen fixtures, one of them the same. Going from the
    // RDM page to the stand-alone page and back, whatever the order, and with "Highlight
    // All Fixture" on or off on the page left, each page ends only its own highlights:
    // the setter's identify selection then holds exactly the shown page's chosen
    // fixtures, and "Highlight Fixture" makes those alone flash.
    void switchingPagesKeepsTheShownPagesChoice_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("all");          // "Highlight All Fixture" on on the page left
        QTest::addColumn<bool>("shownFirst");   // the page shown before the page left hides
        QTest::addColumn<bool>("turnBetween");  // events handled between the two changes
        for (const auto &[linkName, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}})
            for (bool all : {false, true})
                for (bool shownFirst : {false, true})
                    for (bool turnBetween : {false, true})
                        QTest::addRow("%s, %s, %s%s", linkName, all ? "highlight all" : "chosen only",
                                      shownFirst ? "shown, then hidden" : "hidden, then shown",
                                      turnBetween ? ", a turn between" : "")
                            << int(link) << all << shownFirst << turnBetween;
    }
    void switchingPagesKeepsTheShownPagesChoice()
    {
        QFETCH(int, link);
        QFETCH(bool, all);
        QFETCH(bool, shownFirst);
        QFETCH(bool, turnBetween);
        Road road{Link(link)};
        QVERIFY(road.start());
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        RDM_ParameterTableModel *rdmTable = vm->parametersTableModel();
        QTRY_COMPARE_WITH_TIMEOUT(rdmTable->rowCount(), 4, kWait);
        vm->tabModified(QStringLiteral("Patch"));

        // The fixtures each page has chosen, the same one among them.
        const QList<qint64> chosenOnRdm{kMaker[1], kOther};
        const QList<qint64> chosenOnStandAlone{kMaker[1], kMaker[2]};
        struct Page
        {
            std::function<void(bool)> show;
            std::function<void(bool)> highlightAll;
            QList<qint64> chosen;
            QList<qint64> all;  // the fixtures of its table
        };
        const Page rdmPage{[vm](bool shown) { vm->pageShown(shown); },
                           [vm](bool on) { vm->highlightFixture(true, on); }, chosenOnRdm,
                           QList<qint64>{kMaker[0], kMaker[1], kMaker[2], kOther}};
        const Page standAlonePage{[&road](bool shown) { road.table->pageShown(shown); },
                                  [&road](bool on) { road.table->highlightFixture(true, on); }, chosenOnStandAlone,
                                  kAll};

        // The stand-alone page is hidden and has its fixtures chosen; the RDM page is
        // shown and has its own.
        standAlonePage.show(false);
        QItemSelection standAloneCells;
        for (qint64 uid : chosenOnStandAlone) {
            const QModelIndex cell = road.hub->stSelectModelSortFilter()->mapFromSource(
                road.table->index(road.table->getRowValueFromList(uid), C::SELECT_LABEL_ID));
            standAloneCells.select(cell, cell);
        }
        road.hub->stSelectViewTableSelectionModel()->select(standAloneCells, QItemSelectionModel::ClearAndSelect);
        QItemSelection rdmCells;
        QList<int> rdmRows;
        for (qint64 uid : chosenOnRdm) {
            rdmRows.append(rdmTable->getRowValueFromList(uid, 0));
            const QModelIndex cell =
                vm->parameterTableSortFilterProxyModel()->mapFromSource(rdmTable->index(rdmRows.last(), C::LABEL_ID));
            rdmCells.select(cell, cell);
        }
        vm->parametersTableSelectionModel()->select(rdmCells, QItemSelectionModel::ClearAndSelect);
        std::sort(rdmRows.begin(), rdmRows.end());
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     QList<int> selected = rdmTable->selectedRows();
                                     std::sort(selected.begin(), selected.end());
                                     return selected == rdmRows;
                                 }()),
                                 kWait);

        for (const auto &[left, shown] : {std::pair{&rdmPage, &standAlonePage}, std::pair{&standAlonePage, &rdmPage}}) {
            const QString step = left == &rdmPage ? QStringLiteral("to the stand-alone page")
                                                  : QStringLiteral("back to the RDM page");
            if (all) {
                road.hub->onFixtureIdentifyModeChanged(true);
                left->highlightAll(true);
                QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), left->all, kWait);
            }
            if (shownFirst) {
                shown->show(true);
                if (turnBetween)
                    QVERIFY(road.watch().settled());
                left->show(false);
            } else {
                left->show(false);
                if (turnBetween)
                    QVERIFY(road.watch().settled());
                shown->show(true);
            }
            // The shown page switches the window's highlights off.
            if (all)
                road.hub->onFixtureIdentifyModeChanged(false);
            QVERIFY(road.watch().settled());
            QMap<qint64, QList<int>> kept;
            for (qint64 uid : shown->chosen)
                kept.insert(uid, {0});
            const auto text = [&step](const QMap<qint64, QList<int>> &selection) {
                QStringList devices{step + QLatin1Char(':')};
                for (auto it = selection.cbegin(); it != selection.cend(); ++it)
                    for (int sub : it.value())
                        devices << QStringLiteral("%1/%2").arg(it.key(), 0, 16).arg(sub);
                return devices.join(QLatin1Char(' '));
            };
            QCOMPARE(text(road.watch().selection()), text(kept));

            road.hub->onFixtureIdentifyModeChanged(true);
            QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), shown->chosen, kWait);
            road.hub->onFixtureIdentifyModeChanged(false);
            QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);
        }
    }

    // The RDM page keeps fixtures flashing ("Highlight All Fixture", or its chosen rows)
    // while show loading lights one editor fixture after another and its window is then
    // closed: loading switches off only the fixtures it lit that the RDM page does not
    // keep. Those stay flashing and in the setter's identify selection; the others go
    // dark and leave it.
    void showLoadingSparesTheRdmPagesHighlights_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("all");  // "Highlight All Fixture" on the RDM page, else chosen rows
        for (const auto &[linkName, link] : {std::pair{"cable", Link::Cable}, std::pair{"Art-Net", Link::ArtNet}})
            for (bool all : {true, false})
                QTest::addRow("%s, %s", linkName, all ? "highlight all" : "chosen rows") << int(link) << all;
    }
    void showLoadingSparesTheRdmPagesHighlights()
    {
        QFETCH(int, link);
        QFETCH(bool, all);
        Road road{Link(link)};
        QVERIFY(road.start());
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        RDM_ParameterTableModel *rdmTable = vm->parametersTableModel();
        QTRY_COMPARE_WITH_TIMEOUT(rdmTable->rowCount(), 4, kWait);
        vm->tabModified(QStringLiteral("Patch"));
        const QList<qint64> every{kMaker[0], kMaker[1], kMaker[2], kOther};
        const QList<qint64> kept = all ? every : QList<qint64>{kMaker[0], kOther};
        road.hub->onFixtureIdentifyModeChanged(true);
        if (all) {
            vm->highlightFixture(true, true);
        } else {
            QItemSelection cells;
            for (qint64 uid : kept) {
                const QModelIndex cell = vm->parameterTableSortFilterProxyModel()->mapFromSource(
                    rdmTable->index(rdmTable->getRowValueFromList(uid, 0), C::LABEL_ID));
                cells.select(cell, cell);
            }
            vm->parametersTableSelectionModel()->select(cells, QItemSelectionModel::ClearAndSelect);
        }
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kept, kWait);

        // The maker's fixtures go to the editor; loading lights each in turn, then its
        // window is closed.
        for (qint64 uid : kAll)
            road.table->appendCreateTableFixture(road.table->getRowValueFromList(uid));
        QVERIFY(StandAloneEditorFixtures::settleLanes(*road.table, kWait));
        QCOMPARE(road.table->editorFixtures().size(), kAll.size());
        RDM_LoadShow *loading = road.hub->loadShowTableModel();
        loading->onVisibleChanged(true);
        for (int step = 0; step < int(kAll.size()); ++step) {
            const qint64 lit = road.table->editorFixtures().at(loading->getLastRowIndex()).devUID.value;
            QVERIFY(road.watch().settled());
            QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(QList<qint64>{lit}), QList<qint64>{lit}, kWait);
            loading->nextFixture();
        }
        loading->onVisibleChanged(false);
        QVERIFY(road.watch().settled());
        QMap<qint64, QList<int>> selection;
        for (qint64 uid : kept)
            selection.insert(uid, {0});
        QCOMPARE(road.watch().selection(), selection);
        // Over Art-Net the fixtures take the last switches a little later.
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kept, kWait);

        // The RDM page's own switch-off still reaches them all.
        if (all)
            vm->highlightFixture(true, false);
        else
            vm->parametersTableSelectionModel()->clearSelection();
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);
        QVERIFY(road.watch().selection().isEmpty());
    }

    // "Highlight All Fixture" on the RDM page keeps every fixture flashing while a cell
    // of the scene editor's table is chosen and then left: the editor's identify-off
    // spares them.
    void showEditorSparesTheRdmPagesHighlights_data() { links(); }
    void showEditorSparesTheRdmPagesHighlights()
    {
        QFETCH(int, link);
        Road road{Link(link)};
        QVERIFY(road.start());
        RDM_ParametersVM *vm = road.hub->getParameterVM();
        QTRY_COMPARE_WITH_TIMEOUT(vm->parametersTableModel()->rowCount(), 4, kWait);
        const QList<qint64> every{kMaker[0], kMaker[1], kMaker[2], kOther};
        road.hub->onFixtureIdentifyModeChanged(true);
        vm->highlightFixture(true, true);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), every, kWait);
        for (qint64 uid : kAll)
            road.table->appendCreateTableFixture(road.table->getRowValueFromList(uid));
        QVERIFY(StandAloneEditorFixtures::settleLanes(*road.table, kWait));
        QCOMPARE(road.table->editorFixtures().size(), kAll.size());
        // The editor shows them, as once a scene job has ended.
        emit road.table->emitNewFixtureParameters();
        QTRY_COMPARE_WITH_TIMEOUT(road.hub->stShowModelSortFilter()->rowCount(), int(kAll.size()), kWait);
        for (int row = 0; row < int(kAll.size()); ++row) {
            road.hub->stShowViewTableSelectionModel()->select(road.hub->stShowModelSortFilter()->index(row, 1),
                                                              QItemSelectionModel::ClearAndSelect);
            QVERIFY(road.watch().settled());
        }
        road.hub->stShowViewTableSelectionModel()->clearSelection();
        QVERIFY(road.watch().settled());
        QCOMPARE(road.watch().flashing(kWatched), every);
        vm->highlightFixture(true, false);
        QTRY_COMPARE_WITH_TIMEOUT(road.watch().flashing(kWatched), kNone, kWait);
        QVERIFY(road.watch().selection().isEmpty());
    }
};

} // namespace tst_RDM_SelectTableHighlights

using tst_RDM_SelectTableHighlights::TestRDM_SelectTableHighlights;
QTEST_MAIN(TestRDM_SelectTableHighlights)
#include "tst_RDM_SelectTableHighlights.moc"
