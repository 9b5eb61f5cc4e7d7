import QtQuick
import QtQuick.Window
import QtQml.Models
import QtTest
import QVSettings 1.0
import StandInLog 1.0
import Quarvo.screenid 1.0
import "stubs"
import "../../qml/Pages" as Pages
import "../../qml/Views/Common" as Common

// The fixture configuration page over stand-ins of the hub, the RDM page's view model
// and the tables: its views load one after the other, navigation between them, and
// the filter pane that is shown with the select view only.
TestCase {
    id: testCase
    name: "FixtureConfigPageStandIns"
    when: windowShown

    Window { id: host; width: 1400; height: 900; visible: true }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: hubComponent; StubTemplateHub {} }
    Component { id: vmComponent; StubParameterVM {} }
    Component { id: rdmComponent; StubRdmController {} }
    Component { id: tableComponent; StubFixtureTemplateModel {} }
    Component { id: autoComponent; StubAutoIncrement {} }
    Component { id: proxyComponent; StubParameterProxy {} }
    Component { id: pageComponent; Pages.FixtureConfig_Page { width: 1400; height: 900 } }

    property var cfg: null
    property var hub: null
    property var vm: null
    property var page: null

    function init() {
        SettingsBackend.reset({})
        StandInLog.reset()
        host.requestActivate()
        var table = createTemporaryObject(tableComponent, testCase)
        hub = createTemporaryObject(hubComponent, testCase, {
            templateTableModel: table, templateTableModelSortFilter: createTemporaryObject(proxyComponent, testCase),
            autoIncrTableModel: createTemporaryObject(autoComponent, testCase),
            autoIncrModelSortFilter: createTemporaryObject(proxyComponent, testCase) })
        vm = createTemporaryObject(vmComponent, testCase)
        cfg = createTemporaryObject(configComponent, host.contentItem, {
            ctxRdmConfigure: hub, ctxRdmParameterVM: vm, ctxRdmController: createTemporaryObject(rdmComponent, testCase) })
        page = createTemporaryObject(pageComponent, host.contentItem, { globalConfig: cfg })
        verify(page !== null)
        tryCompare(page, "currentPage", ScreenIds.fcSelect)
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var hit = find(kids[i], name)
            if (hit)
                return hit
        }
        return null
    }

    // The select view comes first and is shown once all views were tried, the
    // auto-increment view too; the filter pane is full width.
    function test_views_load_in_turn() {
        verify(page.selectView !== null)
        verify(page.autoIncrView !== null)
        verify(page.selectView.visible)
        verify(!page.autoIncrView.visible)
        compare(page.configType, 1)
        tryCompare(page.filterPane, "width", 299)
        verify(page.pageTitle !== "")
    }

    // Navigation: the view shown, the kind of the last opener, the pane's width.
    function test_navigation_data() {
        return [
            { tag: "same view", steps: [ScreenIds.fcSelect], shown: ScreenIds.fcSelect, configType: 1, pane: 299 },
            { tag: "auto from select", steps: [ScreenIds.fcAuto], shown: ScreenIds.fcAuto, configType: 1, pane: 0 },
            { tag: "window", steps: [ScreenIds.fcCreateEdit], shown: ScreenIds.fcCreateEdit, configType: 2, pane: 0 },
            { tag: "auto from window", steps: [ScreenIds.fcCreateEdit, ScreenIds.fcAuto], shown: ScreenIds.fcAuto,
              configType: 2, pane: 0 },
            { tag: "back to select", steps: [ScreenIds.fcCreateEdit, ScreenIds.fcAuto, ScreenIds.fcSelect],
              shown: ScreenIds.fcSelect, configType: 1, pane: 299 },
            { tag: "unknown view", steps: [7], shown: ScreenIds.fcSelect, configType: 1, pane: 299 },
        ]
    }
    function test_navigation(data) {
        for (var i = 0; i < data.steps.length; ++i)
            page.navigateFcSubPage(data.steps[i])
        compare(page.currentPage, data.shown)
        compare(page.configType, data.configType)
        compare(page.selectView.visible, data.shown === ScreenIds.fcSelect)
        compare(page.autoIncrView.visible, data.shown === ScreenIds.fcAuto)
        tryCompare(page.filterPane, "width", data.pane)
    }

    // The hub's hand-over to auto increment shows its view, which lights the run's
    // first fixture; Cancel goes back to where the run came from, DONE to the select view.
    function test_auto_increment_round_trip() {
        page.navigateFcSubPage(ScreenIds.fcCreateEdit)
        hub.openAICPage()
        compare(page.currentPage, ScreenIds.fcAuto)
        compare(StandInLog.of("autoIncr"), ["visibilityChange true"])
        mouseClick(find(page.autoIncrView, "fcAutoCancel"))
        compare(page.currentPage, ScreenIds.fcCreateEdit)
        compare(StandInLog.of("autoIncr"), ["visibilityChange true", "visibilityChange false", "deselectAllCellsInTable"])
        page.navigateFcSubPage(ScreenIds.fcSelect)
        hub.openAICPage()
        hub.autoIncrTableModel.doneStatus = true
        mouseClick(find(page.autoIncrView, "fcAutoDone"))
        compare(page.currentPage, ScreenIds.fcSelect)
        compare(StandInLog.of("templateTable.snapshot"), ["clear"])
        tryCompare(page.filterPane, "width", 299)
    }

    // The pane on this page: the RDM page's view model's values, the hub's filter, and
    // "Highlight All Fixture" through the view model.
    function test_filter_pane_on_the_page() {
        tryCompare(page.filterPane, "width", 299)
        vm.modelList = ["Beam 1", "Spot 2"]
        cfg.isModelVisible = true
        var row = null
        tryVerify(function() { row = find(page.filterPane, "filterValue2_Spot 2"); return row !== null && row.height > 0 })
        tryVerify(function() { return row.mapToItem(page, 0, 0).y > 40 })
        mouseClick(row)
        compare(StandInLog.of("RDM_ConfigureObj.filterRow"), [[2, "Spot 2", true]])
        StandInLog.setAnswer("RDM_ParameterVM.checkSelection", [])
        vm.isModelSelectedAll = true
        verify(!row.shownSelected)
        mouseClick(row)
        mouseClick(find(page.filterPane, "filterClearFilters"))
        compare(StandInLog.count("RDM_ConfigureObj.clearFilter"), 1)
        verify(!row.shownSelected)
        mouseClick(find(page.filterPane, "filterHighlightAll"))
        mouseClick(find(page.filterPane, "filterHighlightAll"))
        compare(StandInLog.of("RDM_ParameterVM.highlightFixture"), [[true, true], [true, false]])
    }

    // The select view opens the window through the page, which then shows it.
    function test_select_view_opens_the_window() {
        page.openTemplateWindow("create", 0, "Tovrek", "Beam 1", "TempFile.json", false)
        compare(page.currentPage, ScreenIds.fcCreateEdit)
        compare(page.configType, 2)
        tryCompare(page.filterPane, "width", 0)
    }
}
