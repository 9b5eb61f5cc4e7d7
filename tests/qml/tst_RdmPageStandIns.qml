import QtQuick
import QtQuick.Window
import QtQml.Models
import QtTest
import Qt.labs.platform as Platform
import QVSettings 1.0
import Logging 1.0
import StandInLog 1.0
import Quarvo.screenid 1.0
import Quarvo.theme 1.0
import "stubs"
import "../../qml/Pages" as Pages
import "../../qml/Views/Common" as Common
import "../../other/QuarvoConst.js" as PR

// The RDM page over stand-ins of the view model, the hub, the table, its proxy and
// a selection model: what the page calls and shows for each user action.
TestCase {
    id: testCase
    name: "RdmPageStandIns"
    when: windowShown

    Window { id: host; width: 1400; height: 900; visible: true }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: vmComponent; StubParameterVM {} }
    Component { id: hubComponent; StubRdmConfigure {} }
    Component { id: rdmComponent; StubRdmController {} }
    Component { id: tableComponent; StubParameterTable {} }
    Component { id: proxyComponent; StubParameterProxy {} }
    Component { id: selectionComponent; ItemSelectionModel {} }
    Component { id: pageComponent; Pages.RDM_Page { width: 1400; height: 900 } }
    Component {
        id: frameComponent
        QtObject {
            property var shown: []
            property var opened: []
            property var navigated: []
            function popupDmxInfoUpdate(head, description, text) { shown = shown.concat([[head, description, text]]) }
            function popupDmxInfoOpen(head, description, text) {
                opened = opened.concat([[head, description, text]])
                testCase.cfg.dmxInfoVisible = true
            }
            function navigatePage(screenId) {
                navigated = navigated.concat([screenId])
                testCase.cfg.currentPage = screenId
            }
        }
    }
    Component {
        id: selectTableComponent
        QtObject {
            property int gdtfFilesCount: 0
            function getDes(type, row, model, mode) { return "des " + [type, row, model, mode].join(",") }
        }
    }

    property var vm: null
    property var hub: null
    property var table: null
    property var proxy: null
    property var cfg: null
    property var page: null

    function init() {
        SettingsBackend.reset({})
        host.requestActivate()
        StandInLog.reset()
        table = createTemporaryObject(tableComponent, testCase)
        proxy = createTemporaryObject(proxyComponent, testCase)
        var selection = createTemporaryObject(selectionComponent, testCase, { model: proxy })
        vm = createTemporaryObject(vmComponent, testCase, {
            parametersTableModel: table, parameterTableSortFilterProxyModel: proxy,
            parametersTableSelectionModel: selection })
        hub = createTemporaryObject(hubComponent, testCase)
        cfg = createTemporaryObject(configComponent, host.contentItem, {
            ctxRdmParameterVM: vm, ctxRdmConfigure: hub, ctxRdmController: createTemporaryObject(rdmComponent, testCase) })
        page = createTemporaryObject(pageComponent, host.contentItem, { globalConfig: cfg })
        verify(page !== null)
        tryVerify(function() { return page.table !== null })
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
    function addRow(text) {
        proxy.append({ parameterValue: text, deviceModeTypeList: "", dimmerTypeList: "", selection: false, modified: false, refusal: "" })
        table.append({ parameterValue: text })
        vm.discoveredFixtureCount = table.count
    }

    function test_start_sorts_by_model_on_the_patch_tab() {
        compare(StandInLog.of("ParameterProxy.sort")[0], [2, Qt.AscendingOrder])
        verify(StandInLog.of("RDM_ParameterVM.tabModified").indexOf("Patch") >= 0)
        compare(page.tabBar.currentIndex, 0)
    }

    function test_state_texts() {
        compare(page.tableStateText, "No Fixtures Discovered")
        addRow("Spot 1")
        compare(page.tableStateText, "No fixtures matching current fixture filter")
    }

    // The footer stands beside the left column, as wide as the table above it: under
    // the column it would cover the column's last row.
    function test_footer_beside_the_left_column() {
        var column = find(page, "rdmLeftColumn")
        var footer = find(page, "rdmPageFooter")
        verify(column && footer)
        compare(footer.x, column.x + column.width)
        compare(footer.x + footer.width, page.width)
        compare(footer.y + footer.height, page.height)
    }

    function test_filter_clicks_call_filterRow() {
        vm.connectionList = ["Tovrek Orbanis Cable", "Ethernet"]
        vm.labelList = ["Spot 1"]
        cfg.isConnectionVisible = true
        var row = null
        tryVerify(function() { row = find(page, "rdmFilterValue0_Ethernet"); return row !== null })
        // the group's column places its new rows when it is next polished
        tryVerify(function() { return row.y > 0 })
        mouseClick(row)
        compare(StandInLog.of("RDM_ConfigureObj.filterRow"), [[0, "Ethernet", true]])
        verify(row.shownSelected)
        mouseClick(row)
        compare(StandInLog.of("RDM_ConfigureObj.filterRow")[1], [0, "Ethernet", false])
        // a closed group builds no rows
        verify(find(page, "rdmFilterValue3_Spot 1") === null)
        // the view model's selected-all signal makes the rows ask again
        StandInLog.setAnswer("RDM_ParameterVM.checkSelection", ["0:Ethernet"])
        vm.isConnectionSelectedAll = true
        verify(row.shownSelected)
        mouseClick(find(page, "rdmClearFilters"))
        compare(StandInLog.count("RDM_ConfigureObj.clearFilter"), 1)
        verify(!row.shownSelected)
    }

    // Keyboard focus that reaches the filter panel's header, a group header, a menu
    // icon or a filter value goes back to the table.
    function test_focus_on_the_filter_panel_goes_back_to_the_table_data() {
        return [ { tag: "panel header", name: "rdmFilterHeader" }, { tag: "group header", name: "rdmFilterGroup2" },
                 { tag: "menu icon", name: "rdmExpandFilters" }, { tag: "filter value", name: "rdmFilterValue2_Beam" } ]
    }
    function test_focus_on_the_filter_panel_goes_back_to_the_table(data) {
        vm.modelList = ["Beam"]
        cfg.isModelVisible = true
        var spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"setTableFocus\" }", testCase)
        spy.target = page
        var item = null
        tryVerify(function() { item = find(page, data.name); return item !== null })
        verify(item.activeFocusOnTab)
        item.forceActiveFocus()
        tryVerify(function() { return page.table.tableView.activeFocus })
        compare(spy.count, 1)
        verify(!item.activeFocus)
    }

    function test_action_rows_follow_supportedActions_data() {
        return [
            { tag: "warm reset", action: 1, expected: [1, 0] },
            { tag: "reset pan/tilt", action: 4, expected: [4, 0] },
            { tag: "fan clean", action: 6, expected: [6, true] },
        ]
    }
    function test_action_rows_follow_supportedActions(data) {
        table.supportedActions = [0, data.action]
        var control = null
        tryVerify(function() {
            var row = find(page, "rdmAction" + data.action)
            control = row ? find(row, "rdmActionControl") : null
            return control !== null
        })
        mouseClick(control)
        compare(StandInLog.of("ParameterTable.actionChanged"), [data.expected])
    }

    function test_factory_defaults_blocked_while_running() {
        table.supportedActions = [0]
        table.actionsFactoryDefaultSTS = true
        var control = null
        tryVerify(function() { control = find(find(page, "rdmAction0"), "rdmActionControl"); return control !== null })
        verify(!control.enabled)
        compare(control.opacity, 0.5)
        mouseClick(control)
        compare(StandInLog.count("ParameterTable.actionChanged"), 0)
    }

    function test_outdoor_pick_sends_its_index() {
        table.supportedActions = [5]
        table.outdoorActions = "Dry Off"
        var box = null
        tryVerify(function() { box = find(find(page, "rdmAction5"), "rdmActionControl"); return box !== null })
        compare(box.currentIndex, 2)
        box.activated(3)
        compare(StandInLog.of("ParameterTable.actionChanged"), [[5, 3]])
    }

    // An action control shows the fixtures' state as the table model holds it, not the
    // user's wish: a fixture that refuses leaves the control where it was, and the
    // control moves only when the fixtures report the new state.
    function test_action_controls_show_what_the_fixtures_took() {
        table.supportedActions = [6]
        var fan = null
        tryVerify(function() { fan = find(find(page, "rdmAction6"), "rdmActionControl"); return fan !== null })
        verify(!fan.checked)
        mouseClick(fan)
        compare(StandInLog.of("ParameterTable.actionChanged"), [[6, true]])
        verify(!fan.checked, "the switch shows fan clean on before any fixture took it")
        table.fanCleanSTS = true
        verify(fan.checked)
        mouseClick(fan)
        compare(StandInLog.of("ParameterTable.actionChanged"), [[6, true], [6, false]])
        verify(fan.checked, "the switch shows fan clean off before any fixture took it")
        table.fanCleanSTS = false
        verify(!fan.checked)
    }
    function test_list_actions_show_what_the_fixtures_took_data() {
        return [
            { tag: "outdoor", action: 5, before: 2, picked: 3 },
            { tag: "self test", action: 7, before: 1, picked: 2 },
        ]
    }
    function test_list_actions_show_what_the_fixtures_took(data) {
        table.selfTestList = ["Off", "Pan", "Tilt"]
        table.selfTestActions = 1
        table.outdoorActions = "Dry Off"
        table.supportedActions = [data.action]
        var box = null
        tryVerify(function() { box = find(find(page, "rdmAction" + data.action), "rdmActionControl"); return box !== null })
        compare(box.currentIndex, data.before)
        // the user's pick, through the opened list
        box.popup.open()
        tryVerify(function() { return box.popup.opened })
        var entry = null
        tryVerify(function() { entry = box.popup.contentItem.itemAtIndex(data.picked); return entry !== null })
        mouseClick(entry)
        tryVerify(function() { return !box.popup.visible })
        compare(StandInLog.of("ParameterTable.actionChanged"), [[data.action, data.picked]])
        compare(box.currentIndex, data.before, "the list shows the pick before any fixture took it")
        // the fixtures report the new state
        if (data.action === 5)
            table.outdoorActions = cfg.outdoorList[data.picked]
        else
            table.selfTestActions = data.picked
        compare(box.currentIndex, data.picked)
    }

    function test_sensor_icons_data() {
        return [
            { tag: "time orange", type: "TIME", state: "orange", icon: "second_orange.svg" },
            { tag: "voltage red", type: "VOLTAGE", state: "red", icon: "volt_red.svg" },
            { tag: "unknown state", type: "TEMPERATURE", state: "blue", icon: "" },
            { tag: "unknown type", type: "PRESSURE", state: "green", icon: "" },
        ]
    }
    function test_sensor_icons(data) {
        table.sensorTypeList = [data.type]
        table.sensorNormalStsList = [data.state]
        table.sensorValueList = ["40 (deg)C"]
        table.sensorNameList = ["Head"]
        var icon = null
        tryVerify(function() { icon = find(page, "rdmSensorIcon0"); return icon !== null })
        compare(icon.visible, data.icon !== "")
        if (data.icon !== "")
            verify(String(icon.source).endsWith(data.icon))
    }

    // Sensor names and values come from the fixture: plain text, "(deg)" as the sign.
    function test_sensor_texts_are_plain() {
        table.sensorTypeList = ["TEMPERATURE"]
        table.sensorNormalStsList = ["green"]
        table.sensorValueList = ["<b>40</b> (deg)C"]
        table.sensorNameList = ["<img src=\"http://x/y.png\">Head"]
        var icon = null
        tryVerify(function() { icon = find(page, "rdmSensorIcon0"); return icon !== null })
        var texts = []
        var kids = icon.parent.children
        for (var i = 0; i < kids.length; ++i)
            if (kids[i].textFormat !== undefined)
                texts.push(kids[i])
        compare(texts.length, 2)
        compare(texts[0].text, "<b>40</b> \u00B0C")
        compare(texts[1].text, "<img src=\"http://x/y.png\">Head")
        compare(texts[0].textFormat, Text.PlainText)
        compare(texts[1].textFormat, Text.PlainText)
    }

    function test_tab_change_stops_sensors_and_clears_selection() {
        addRow("Spot 1")
        table.sensorState = true
        page.sensorSwitchClicked()
        verify(page.sensorsOn)
        compare(StandInLog.count("ParameterTable.fetchFixtureSensorData"), 1)
        vm.parametersTableSelectionModel.select(proxy.index(0, 0), ItemSelectionModel.Select)
        verify(vm.parametersTableSelectionModel.hasSelection)
        page.tabBar.currentIndex = 5
        verify(!page.sensorsOn)
        compare(StandInLog.count("ParameterTable.clearSensorsData"), 1)
        compare(StandInLog.count("ParameterTable.stopFixtureSensorData"), 1)
        verify(!vm.parametersTableSelectionModel.hasSelection)
        compare(page.tabName, "Power")
        tryVerify(function() { return StandInLog.of("RDM_ParameterVM.tabModified").indexOf("Power") >= 0 })
    }

    function test_sensor_switch_needs_one_fixture() {
        compare(page.sensorToolTip, "Select any fixture in spread sheet to enable switch")
        page.sensorSwitchClicked()
        verify(!page.sensorsOn)
        table.sensorState = true
        compare(page.sensorToolTip, "Click to start reading sensor data")
        page.sensorSwitchClicked()
        compare(page.sensorToolTip, "Click to stop reading sensor data")
        // the selection changes: the reading ends
        table.sensorState = false
        verify(!page.sensorsOn)
        compare(StandInLog.count("ParameterTable.stopFixtureSensorData"), 1)
    }

    // The sensor and action panels never stand empty without a word: each says what
    // fills it, and goes quiet once it holds rows.
    function test_side_panels_say_why_they_are_empty() {
        var sensors = find(page, "rdmSensorsEmpty")
        var actions = find(page, "rdmActionsEmpty")
        verify(sensors !== null && actions !== null)
        verify(sensors.visible)
        compare(sensors.text, "Select one fixture in the table to read its sensors")
        verify(actions.visible)
        compare(actions.text, "Select fixtures in the table: the actions they all support appear here")

        table.sensorState = true
        verify(sensors.visible)
        compare(sensors.text, "Switch the sensors on to read the selected fixture's sensors")
        page.sensorSwitchClicked()
        // reading: the panel says so until the values come
        verify(sensors.visible)
        compare(sensors.text, "Reading the fixture's sensors\u2026")
        table.sensorNameList = ["Sensor 1"]
        table.sensorValueList = ["20 (deg)C"]
        table.sensorTypeList = ["TEMPERATURE"]
        table.sensorNormalStsList = ["green"]
        tryVerify(function() { return !sensors.visible })

        table.supportedActions = [1]
        tryVerify(function() { return !actions.visible })
        table.supportedActions = []
        tryVerify(function() { return actions.visible })
    }

    function test_highlight_buttons() {
        mouseClick(find(page, "rdmHighlight"))
        verify(cfg.isHighlight)
        mouseClick(find(page, "rdmHighlightAll"))
        verify(!cfg.isHighlight)
        verify(cfg.isHighlightAll)
        verify(cfg.qRDM_FixtureIdentify)
        mouseClick(find(page, "rdmHighlightAll"))
        verify(!cfg.isHighlightAll)
        verify(!cfg.qRDM_FixtureIdentify)
        compare(StandInLog.of("RDM_ParameterVM.highlightFixture"), [[true, true], [true, false]])
    }

    // The table's chosen rows leave identify while the page is hidden, and rejoin it
    // when the page is shown.
    function test_visibility_reaches_the_view_model() {
        page.visible = false
        page.visible = true
        compare(StandInLog.of("RDM_ParameterVM.pageShown"), [false, true])
    }

    // A switch-on that no fixture took switches the highlight that claimed it off; one
    // that some took, or a switch-off, leaves the controls as they are.
    function test_identify_not_taken_data() {
        var miss = { label: "Spot 1", uid: "0x545200000a01", subDevice: 0, reason: 1, nackReason: 0 }
        return [
            { tag: "highlight, nobody took it", button: "rdmHighlight", on: true, targets: 2, missed: [miss, miss],
              highlight: false, highlightAll: false, identify: false, vmCalls: [] },
            { tag: "highlight all, nobody took it", button: "rdmHighlightAll", on: true, targets: 1, missed: [miss],
              highlight: false, highlightAll: false, identify: false, vmCalls: [[true, true], [true, false]] },
            { tag: "highlight, one of two took it", button: "rdmHighlight", on: true, targets: 2, missed: [miss],
              highlight: true, highlightAll: false, identify: true, vmCalls: [] },
            { tag: "switch-off not taken", button: "rdmHighlightAll", on: false, targets: 1, missed: [miss],
              highlight: false, highlightAll: true, identify: true, vmCalls: [[true, true]] },
            // the report of an earlier switch-on, arriving after the user switched on again
            { tag: "stale, nobody took it", button: "rdmHighlight", on: true, targets: 2, missed: [miss, miss],
              stale: true, highlight: true, highlightAll: false, identify: true, vmCalls: [] }
        ]
    }
    function test_identify_not_taken(data) {
        mouseClick(find(page, data.button))
        verify(cfg.qRDM_FixtureIdentify)
        hub.identifyNotTaken(data.on, data.targets, data.missed, data.stale === true)
        compare(cfg.isHighlight, data.highlight)
        compare(cfg.isHighlightAll, data.highlightAll)
        compare(cfg.qRDM_FixtureIdentify, data.identify)
        compare(StandInLog.of("RDM_ParameterVM.highlightFixture"), data.vmCalls)
    }

    function test_dmx_popup_ticks_until_the_end_marker() {
        addRow("Spot 1")
        var frame = createTemporaryObject(frameComponent, testCase)
        cfg.pageArea = frame
        vm.parametersTableSelectionModel.setCurrentIndex(proxy.index(0, 0), ItemSelectionModel.ClearAndSelect)
        StandInLog.setAnswer("ParameterTable.getHead", "Spot 700")
        cfg.dmxInfoVisible = true
        verify(page.dmxTimer.running)
        tryVerify(function() { return frame.shown.length >= 2 })
        compare(frame.shown[0][0], "Spot 700")
        compare(frame.shown[0][2], "\n          Please wait ......")
        StandInLog.setAnswer("ParameterTable.getList", "1 Dimmer\n**End**")
        tryVerify(function() { return !page.dmxTimer.running })
        compare(frame.shown[frame.shown.length - 1][2], "1 Dimmer\n")
    }

    // The Mode cell's icon waits for the slot list; a click makes the cell current and
    // opens the popup, which then follows the list until its end marker, and opens
    // again with the refresh running.
    function test_mode_info_icon_opens_the_dmx_popup() {
        // any warning but the images the test runner has no resources for
        failOnWarning(/^(?![\s\S]*Cannot open: qrc:)/)
        var frame = createTemporaryObject(frameComponent, testCase)
        cfg.pageArea = frame
        hub.selectTableModel = createTemporaryObject(selectTableComponent, testCase)
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 5)
        StandInLog.setAnswer("ParameterTable.getHead", " Standard 24ch")
        StandInLog.setAnswer("ParameterTable.getModel", 700)
        StandInLog.setAnswer("ParameterTable.getMode", "Standard")
        addRow("1: Standard 24ch")
        var icon = null
        tryVerify(function() { icon = find(page.table, "rdmInfoIcon"); return icon !== null })
        verify(!icon.visible)
        StandInLog.setAnswer("ParameterTable.getListAvailability", true)
        table.modeListAvailabilityChanged()
        verify(icon.visible)
        mouseClick(icon)
        compare(frame.opened, [[" Standard 24ch", "des 0,0,700,Standard", "\n          Please wait ......"]])
        compare(vm.parametersTableSelectionModel.currentIndex.row, 0)
        verify(page.dmxTimer.running)
        StandInLog.setAnswer("ParameterTable.getList", "1 Dimmer\n**End**")
        tryVerify(function() { return !page.dmxTimer.running })
        compare(frame.shown[frame.shown.length - 1], [" Standard 24ch", "des 0,0,700,Standard", "1 Dimmer\n"])
        cfg.dmxInfoVisible = false
        StandInLog.setAnswer("ParameterTable.getList", "2 Pan\n")
        mouseClick(icon)
        compare(frame.opened[1][2], "2 Pan\n")
        verify(page.dmxTimer.running)
        // a mode never read has no icon
        table.setProperty(0, "parameterValue", "N/A")
        proxy.setProperty(0, "parameterValue", "N/A")
        tryVerify(function() { return !icon.visible })
    }

    // The Latest Firmware cell's icon leads to the firmware page at the row's place in
    // the library.
    function test_firmware_info_icon_opens_the_firmware_page() {
        // any warning but the images the test runner has no resources for
        failOnWarning(/^(?![\s\S]*Cannot open: qrc:)/)
        var frame = createTemporaryObject(frameComponent, testCase)
        cfg.pageArea = frame
        var spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"triggerFWIndex\" }", testCase)
        spy.target = cfg
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 86)
        StandInLog.setAnswer("ParameterTable.latestFirmware", [3, 1, 2])
        addRow("V2.4.0")
        var icon = null
        tryVerify(function() { icon = find(page.table, "rdmInfoIcon"); return icon !== null })
        verify(icon.visible)
        mouseClick(icon)
        compare(frame.navigated, [ScreenIds.fixtureUpdate])
        compare(spy.count, 1)
        compare(Array.prototype.slice.call(spy.signalArguments[0]), [3, 1, 2])
        compare(frame.opened, [])
        // no newer firmware known: no icon
        proxy.setProperty(0, "parameterValue", "N/A")
        tryVerify(function() { return !icon.visible })
    }

    function test_export_gets_a_local_csv_name() {
        page.exportAccepted("file:///tmp/patch")
        page.exportAccepted("file:///tmp/patch.txt")
        compare(StandInLog.of("ParameterTable.exportCSV"), ["file:///tmp/patch.csv", "file:///tmp/patch.txt"])
        verify(String(page.exportDialog.currentFolder).indexOf("file:////") !== 0)
    }

    // Each export starts in the documents folder with a new name, whatever the last
    // one left in the dialog, and its button saves.
    function test_csv_dialog_starts_fresh_in_documents() {
        var dialog = page.exportDialog
        var names = []
        for (var round = 0; round < 2; ++round) {
            page.openCsvDialog()
            tryVerify(function() { return dialog.visible })
            compare(String(dialog.currentFolder), String(Platform.StandardPaths.writableLocation(Platform.StandardPaths.DocumentsLocation)))
            var name = String(dialog.selectedFile)
            verify(name.indexOf(String(dialog.currentFolder) + "/RDM_Patch_List_") === 0, name)
            verify(/\.csv$/.test(name), name)
            compare(dialog.acceptLabel, "Save")
            names.push(name)
            // what the user leaves behind: another folder, a typed name
            dialog.currentFolder = "file:///tmp"
            dialog.selectedFile = "file:///tmp/typed.csv"
            dialog.reject()
            tryVerify(function() { return !dialog.visible })
        }
        verify(names[1] !== "file:///tmp/typed.csv")
    }

    // The Color Mode cell opens its list; a pick sends the entry's index.
    function test_list_editor_of_an_enumerated_column() {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 27)
        addRow("Extended Gamut")
        var cell = null
        tryVerify(function() { cell = find(page.table, "rdmCellText"); return cell !== null })
        mouseDoubleClickSequence(cell.parent)
        var box = null
        tryVerify(function() { box = find(cell.parent, "rdmListEditor"); return box !== null })
        compare(box.count, 4)
        compare(box.currentIndex, 2)
        box.activated(3)
        compare(StandInLog.of("ParameterTable.valueChanged"), [[0, 27, 3]])
        compare(page.editRowIndex, -1)
    }

    // A modified cell (cyan in both themes) keeps its text readable, 4.5:1 at least: the
    // dark theme's white text read at 2.3:1 there. A selected cell keeps its own colours.
    function luminance(c) {
        function channel(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }
    function contrast(a, b) {
        var la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    function test_modified_cell_text_readable_data() {
        return [
            { tag: "dark, modified", dark: true, modified: true, selection: false },
            { tag: "light, modified", dark: false, modified: true, selection: false },
            { tag: "dark, modified and selected", dark: true, modified: true, selection: true },
            { tag: "dark, unmodified", dark: true, modified: false, selection: false }
        ]
    }
    function test_modified_cell_text_readable(data) {
        var wasDark = ThemeHandler.isDarkMode
        ThemeHandler.isDarkMode = data.dark
        proxy.append({ parameterValue: "Spot 1", deviceModeTypeList: "", dimmerTypeList: "", selection: data.selection,
                       modified: data.modified, refusal: "" })
        table.append({ parameterValue: "Spot 1" })
        vm.discoveredFixtureCount = table.count
        var text = null
        tryVerify(function() { text = find(page.table, "rdmCellText"); return text !== null })
        var cell = text.parent
        var ratio = contrast(text.color, cell.color)
        var drawnModified = Qt.colorEqual(cell.color, PR.const_YELLOW)
        ThemeHandler.isDarkMode = wasDark
        compare(drawnModified, data.modified && !data.selection)
        verify(ratio >= 4.5, "text at " + ratio.toFixed(2) + ":1 on its cell")
    }

    function openEditor(column, shown, editorName) {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", column)
        addRow(shown)
        var cell = null
        tryVerify(function() { cell = find(page.table, "rdmCellText"); return cell !== null })
        mouseDoubleClickSequence(cell.parent)
        var editor = null
        tryVerify(function() { editor = find(cell.parent, editorName); return editor !== null })
        return editor
    }

    // A number loses one comma and is brought into the column's range; the text the
    // cell shows already is no edit.
    function test_number_editor_data() {
        return [
            { tag: "address above 512", column: 7, shown: "10", typed: "600", sent: ["512"] },
            { tag: "fixture ID below 0", column: 4, shown: "3", typed: "-5", sent: ["0"] },
            { tag: "limit with a comma", column: 74, shown: "0", typed: "1,000", sent: ["1000"] },
            { tag: "limit range given reversed", column: 76, shown: "0", typed: "-40000", sent: ["-32767"] },
            { tag: "display level", column: 53, shown: "50%", typed: "50", sent: [] },
        ]
    }
    function test_number_editor(data) {
        var field = openEditor(data.column, data.shown, "rdmNumberEditor")
        field.text = data.typed
        field.accepted()
        var sent = StandInLog.of("ParameterTable.valueChanged").map(function(c) { return c[2] })
        compare(sent, data.sent)
        compare(page.editRowIndex, -1)
    }

    // Show IDs and contrast steps go through their lists and send the entry.
    function test_steps_editor_data() {
        return [
            { tag: "show ID past a gap", column: 17, shown: "166", sent: "201" },
            { tag: "contrast", column: 54, shown: "35", sent: "38" },
        ]
    }
    function test_steps_editor(data) {
        var box = openEditor(data.column, data.shown, "rdmStepsEditor")
        box.increase()
        keyClick(Qt.Key_Return)
        compare(StandInLog.of("ParameterTable.valueChanged"), [[0, data.column, data.sent]])
    }

    // A fixture reports show IDs and contrasts off the editor's list (a 51 % contrast
    // comes back as 52): the editor opens at the nearest entry, and Enter there sends
    // nothing, not the list's first entry.
    function test_steps_editor_opens_near_the_shown_value_data() {
        return [
            { tag: "contrast 52", column: 54, shown: "52", opened: "51", next: "54" },
            { tag: "contrast 13", column: 54, shown: "13", opened: "12", next: "16" },
            { tag: "unlisted show ID", column: 17, shown: "168", opened: "166", next: "201" },
            { tag: "show ID in a gap", column: 17, shown: "9118", opened: "9120", next: "9121" },
        ]
    }
    function test_steps_editor_opens_near_the_shown_value(data) {
        var box = openEditor(data.column, data.shown, "rdmStepsEditor")
        compare(box.displayText, data.opened)
        keyClick(Qt.Key_Return)
        compare(StandInLog.of("ParameterTable.valueChanged"), [])
        compare(page.editRowIndex, -1)
    }
    function test_steps_editor_steps_from_the_near_entry_data() {
        return test_steps_editor_opens_near_the_shown_value_data()
    }
    function test_steps_editor_steps_from_the_near_entry(data) {
        var box = openEditor(data.column, data.shown, "rdmStepsEditor")
        box.increase()
        keyClick(Qt.Key_Return)
        compare(StandInLog.of("ParameterTable.valueChanged"), [[0, data.column, data.next]])
    }

    // Colour temperature and tint send the entry's text.
    function test_text_list_editor() {
        var box = openEditor(29, "5600K", "rdmListEditor")
        compare(box.currentText, "5600K")
        box.activated(box.currentIndex + 1)
        compare(StandInLog.of("ParameterTable.valueChanged"), [[0, 29, "5650K"]])
    }

    // An address edit stores the address and sends it with the prefix length of the
    // fixture's mask; a mask edit sends the address with the new prefix length.
    function test_address_editors() {
        StandInLog.record("ParameterTable.setSUBnet", "255.255.255.0")
        var octets = openEditor(14, "10.0.0.5", "rdmIpEditor")
        var last = find(octets, "rdmIpOctet3")
        last.text = "300"
        last.accepted()
        // the cell's own text was handed over first, then the typed address
        var handed = StandInLog.of("ParameterTable.setIP")
        compare(handed[0], "10.0.0.5")
        compare(handed[handed.length - 1], "10.0.0.255")
        compare(StandInLog.of("ParameterTable.valueChanged"), [[0, 14, "10.0.0.255.24"]])
    }
    function test_mask_editor() {
        StandInLog.record("ParameterTable.setIP", "10.0.0.5")
        var box = openEditor(15, "255.255.255.0", "rdmMaskEditor")
        compare(box.value, 24)
        compare(box.displayText, "255.255.255.0")
        keyClick(Qt.Key_Up)
        compare(box.displayText, "255.255.255.128")
        keyClick(Qt.Key_Return)
        compare(StandInLog.of("ParameterTable.valueChanged"), [[0, 15, "10.0.0.5.25"]])
    }

    // The table laid out again under an open editor (a dragged column border, a changed
    // tab, a burst of fixture replies) keeps the editor and what the user did in it: the
    // mask stepped to, the text typed.
    function test_editor_kept_through_a_layout_data() {
        return [
            { tag: "mask", column: 15, shown: "255.255.255.0", editor: "rdmMaskEditor" },
            { tag: "label", column: 3, shown: "Spot 1", editor: "rdmTextEditor" },
        ]
    }
    function test_editor_kept_through_a_layout(data) {
        StandInLog.record("ParameterTable.setIP", "10.0.0.5")
        var editor = openEditor(data.column, data.shown, data.editor)
        if (data.tag === "mask") {
            keyClick(Qt.Key_Up)
            compare(editor.displayText, "255.255.255.128")
        } else {
            editor.text = "Spot 2"
        }
        var cell = editor.parent
        while (cell && cell.editing === undefined)
            cell = cell.parent
        verify(cell)
        page.resizeColumn(0, 180)
        tryCompare(cell, "width", 180)
        wait(0)
        verify(find(page.table, data.editor) === editor, "the same editor is open")
        verify(editor.activeFocus)
        if (data.tag === "mask") {
            compare(editor.displayText, "255.255.255.128")
            keyClick(Qt.Key_Return)
            compare(StandInLog.of("ParameterTable.valueChanged"), [[0, 15, "10.0.0.5.25"]])
        } else {
            compare(editor.text, "Spot 2")
            editor.accepted()
            compare(StandInLog.of("ParameterTable.valueChanged"), [[0, 3, "Spot 2"]])
        }
    }

    // No editor on a value never read.
    function test_no_editor_on_na() {
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 27)
        addRow("N/A")
        var cell = null
        tryVerify(function() { cell = find(page.table, "rdmCellText"); return cell !== null })
        mouseDoubleClickSequence(cell.parent)
        compare(page.editRowIndex, -1)
    }
}
