import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
import QtTest
import QVSettings 1.0
import Logging 1.0
import StandInLog 1.0
import Quarvo.screenid 1.0
import "stubs"
import "../../qml/Pages" as Pages
import "../../qml/Views/Common" as Common
import "../../qml/Views/Popups" as Popups
import "../../other/QuarvoConst.js" as PR

// The stand-alone page over stand-ins of the hub, the selection table, the show-loading
// table, the timing table and the frame: which view is shown after each request, the
// way back out of programming, the show list and its buttons, the job dialogs, the
// show import and export and the two popups of the page.
TestCase {
    id: testCase
    name: "StandAlonePage"
    when: windowShown

    Window { id: host; width: 1400; height: 900; visible: true }

    Component { id: configComponent; Common.GlobalConfig {} }
    Component { id: hubComponent; StubRdmConfigure {} }
    Component { id: rdmComponent; StubRdmController {} }
    Component { id: selectComponent; StubSelectTable {} }
    Component { id: loadShowComponent; StubLoadShowTable {} }
    Component { id: proxyComponent; StubParameterProxy {} }
    Component { id: pageComponent; Pages.StandAlone_Page { width: 1400; height: 900 } }
    Component { id: switchPopupComponent; Popups.TovrekStandAloneSwitchPagePopup { width: 1400; height: 900 } }
    Component { id: criticalPopupComponent; Popups.TovrekSoftwareOverloadPopup { width: 1400; height: 900 } }
    Component { id: timingComponent; StubTimingTable {} }
    // The frame's dialogs as far as the page uses them.
    Component {
        id: frameComponent
        QtObject {
            property QtObject fileDialog: QtObject {
                property string title: ""
                property var selectedFiles: []
                signal accepted()
            }
            property QtObject folderDialog: QtObject {
                property string title: ""
                property string selectedFolder: ""
                signal accepted()
            }
            function showFileDialog(title, nameFilter, fileMode) {
                StandInLog.record("frame.showFileDialog", [title, nameFilter, fileMode])
                fileDialog.title = title
            }
            function showFolderDialog(title, startFolder) {
                StandInLog.record("frame.showFolderDialog", [title, startFolder])
                folderDialog.title = title
            }
        }
    }
    SignalSpy { id: ackSpy; signalName: "backToStandAloneSelectACK" }
    SignalSpy { id: backReqSpy; signalName: "backToStandAloneSelectReq" }

    property var cfg: null
    property var hub: null
    property var table: null
    property var timing: null
    property var loadTable: null
    property var rdm: null
    property var frame: null
    property var page: null
    property var startupCalls: []

    function setUpPage(withTiming) {
        SettingsBackend.reset({})
        StandInLog.reset()
        table = createTemporaryObject(selectComponent, testCase)
        loadTable = createTemporaryObject(loadShowComponent, testCase)
        timing = withTiming === false ? null : createTemporaryObject(timingComponent, testCase)
        hub = createTemporaryObject(hubComponent, testCase, { selectTableModel: table, loadShowTableModel: loadTable,
                                                             setTimingTableModel: timing })
        rdm = createTemporaryObject(rdmComponent, testCase)
        frame = createTemporaryObject(frameComponent, testCase)
        cfg = createTemporaryObject(configComponent, host.contentItem, { ctxRdmConfigure: hub, ctxRdmController: rdm,
                                                                         ctxSettings: null, ctxController: null })
        cfg.pageArea = frame
        ackSpy.target = cfg
        ackSpy.clear()
        backReqSpy.target = cfg
        backReqSpy.clear()
        page = createTemporaryObject(pageComponent, host.contentItem, { globalConfig: cfg })
        verify(page !== null)
        tryVerify(function () { return page.loadShowView !== null }, 10000, "the three views load one after the other")
        startupCalls = timingCalls().concat(StandInLog.of("selectTableModel.clearSelectedCells"))
        StandInLog.reset()
    }
    // The timing table's calls in order, the way back with its argument.
    function timingCalls() {
        var names = StandInLog.of("Timing")
        var backs = StandInLog.of("Timing.backClicked")
        var calls = []
        for (var i = 0, b = 0; i < names.length; ++i)
            calls.push(names[i] === "backClicked" ? "backClicked " + backs[b++] : names[i])
        return calls
    }
    function shownView() {
        var shown = []
        if (page.selectView.visible) shown.push("select")
        if (page.createEditView.visible) shown.push("create")
        if (page.loadShowView.visible) shown.push("load")
        return shown.join(",")
    }
    function find(root, name) {
        if (!root)
            return null
        if (root.objectName === name)
            return root
        var children = root.children
        for (var i = 0; i < children.length; ++i) {
            var found = find(children[i], name)
            if (found)
                return found
        }
        return null
    }
    function item(name) { return find(page, name) }
    function click(target, modifiers) {
        verify(target !== null)
        mouseClick(target, target.width / 2, target.height / 2, Qt.LeftButton, modifiers === undefined ? Qt.NoModifier : modifiers)
    }
    function enterView(which) {
        if (which === "create")
            page.createLookClicked()
        else if (which === "edit")
            page.editLookClicked()
        else if (which === "load")
            page.loadShowClicked()
        StandInLog.reset()
    }

    // ---------------------------------------------------------------- loading
    function test_views_load_in_order() {
        setUpPage()
        compare(page.loadedSts, 2, "the scene editor loaded last of the two numbered views")
        compare(shownView(), "select")
        compare(page.lookType, "")
        verify(!cfg.standAloneCreateEditWindowVisible)
        compare(page.filterPane.width, PR.const_SA_FILTER_WIDTH, "the filter pane stands beside the selection view")
        compare(page.loadShowView.page, page)
        compare(startupCalls, [], "the selection view's first word changes nothing")
    }

    // ---------------------------------------------------------------- switching
    function test_view_switching_data() {
        return [
            { tag: "selection again while shown", from: "", request: "select", shown: "select", look: "", width: 299, calls: [] },
            { tag: "create", from: "", request: "create", shown: "create", look: "CREATE MODE", width: 0, calls: [] },
            { tag: "edit", from: "", request: "edit", shown: "create", look: "EDIT MODE", width: 0, calls: ["refreshScene"] },
            { tag: "load show", from: "", request: "load", shown: "load", look: "EDIT MODE", width: 0, calls: [] },
            { tag: "create while shown", from: "create", request: "create", shown: "create", look: "CREATE MODE", width: 0, calls: [] },
            { tag: "edit while the editor is shown", from: "create", request: "edit", shown: "create", look: "CREATE MODE", width: 0, calls: [] },
            { tag: "back from the editor", from: "create", request: "select", shown: "select", look: "", width: 299,
              calls: ["storeTiming", "refreshScene"] },
            { tag: "load show again while shown", from: "load", request: "load", shown: "load", look: "EDIT MODE", width: 0, calls: [] },
            { tag: "editor after loading", from: "load", request: "edit", shown: "create", look: "EDIT MODE", width: 0, calls: ["refreshScene"] },
            { tag: "back from loading", from: "load", request: "select", shown: "select", look: "", width: 299,
              calls: ["storeTiming", "refreshScene"] }
        ]
    }
    function test_view_switching(data) {
        setUpPage()
        if (data.from !== "")
            enterView(data.from)
        cfg.isHighlightAll = true
        cfg.isHighlight = true
        if (data.request === "select")
            page.selectChanged()
        else
            enterView(data.request)
        compare(shownView(), data.shown)
        compare(page.lookType, data.look)
        compare(cfg.standAloneCreateEditWindowVisible, data.shown !== "select")
        tryCompare(page.filterPane, "width", data.width, 5000)
        if (data.request !== "select" || data.from !== "") {
            // a request that changed nothing leaves the highlights as they were
            var changed = data.from !== data.shown || data.request === "select"
            if (data.tag.indexOf("while") >= 0)
                changed = false
            compare(cfg.isHighlightAll, !changed)
            compare(cfg.isHighlight, !changed)
        }
        if (data.request === "select") {
            compare(timingCalls(), data.calls)
            compare(StandInLog.count("selectTableModel.clearSelectedCells"), data.from === "" ? 0 : 1)
        } else if (data.tag.indexOf("while") < 0) {
            compare(timingCalls(), [])
        }
    }
    function test_view_switch_turns_highlight_all_off() {
        setUpPage()
        cfg.isHighlightAll = true
        page.createLookClicked()
        verify(!cfg.isHighlightAll)
        compare(StandInLog.of("selectTableModel.highlightFixture"), [[true, false]])
    }

    // ---------------------------------------------------------------- leaving programming
    function test_leave_confirmation_data() {
        return [
            { tag: "create, untouched", mode: "create", preview: false, modified: false, show: false,
              calls: ["backClicked true"] },
            { tag: "create while previewing", mode: "create", preview: true, modified: false, show: false,
              calls: ["stopAll", "backClicked true"] },
            { tag: "create after a preview", mode: "create", preview: false, modified: true, show: false,
              calls: ["backClicked false"] },
            { tag: "edit while previewing", mode: "edit", preview: true, modified: false, show: false,
              calls: ["stopAll", "backClicked false"] },
            { tag: "edit with the show running", mode: "edit", preview: false, modified: false, show: true,
              calls: ["stopShow", "backClicked false"] },
            { tag: "show loading", mode: "load", preview: false, modified: false, show: false,
              calls: ["backClicked false"] }
        ]
    }
    function test_leave_confirmation(data) {
        setUpPage()
        enterView(data.mode)
        timing.timerStatus = data.preview
        page.createEditView.sceneModifiedInCreatePg = data.modified
        page.createEditView.showRunning = data.show
        var popup = createTemporaryObject(switchPopupComponent, host.contentItem, { globalConfig: cfg })
        var closeSpy = createTemporaryObject(spyComponent, testCase, { target: popup, signalName: "closePage" })
        compare(find(popup, "switchText").text, PR.const_SA_SWITCH_TEXT)

        // No keeps everything, the preview included
        click(find(popup, "switchNo"))
        compare(closeSpy.count, 1)
        compare(timingCalls(), [])
        verify(shownView() !== "select")

        // Yes stops the preview and the show before the back job, and once only
        click(find(popup, "switchYes"))
        click(find(popup, "switchYes"))
        compare(timingCalls(), data.calls)
        verify(!page.createEditView.showRunning, "the editor knows its show was stopped")
        compare(ackSpy.count, 0, "the way back waits for the back job")
        verify(shownView() !== "select")

        timing.gotoSelectPG()
        compare(shownView(), "select")
        compare(page.lookType, "")
        compare(ackSpy.count, 1)
        verify(!cfg.standAloneCreateEditWindowVisible)
    }
    Component { id: spyComponent; SignalSpy {} }
    function test_back_button_asks_the_frame() {
        setUpPage()
        enterView("edit")
        backReqSpy.clear()
        page.createEditView.leaveAsked()
        compare(backReqSpy.count, 1)
        compare(timingCalls(), [], "nothing stops before the user confirms")
    }
    function test_leave_without_back_job_returns_at_once() {
        setUpPage(false)
        enterView("create")
        cfg.backToStandAloneSelect()
        compare(shownView(), "select")
        compare(ackSpy.count, 1)
    }
    function test_leave_request_on_selection_view_is_ignored() {
        setUpPage()
        cfg.backToStandAloneSelect()
        compare(timingCalls(), [])
        compare(ackSpy.count, 0)
    }

    // ---------------------------------------------------------------- page state
    function test_popups_make_the_page_busy() {
        setUpPage()
        page.popupInfoStateChanged(true)
        verify(cfg.isFwUploading)
        verify(!page.filterPane.enabled)
        page.popupInfoStateChanged(false)
        verify(!cfg.isFwUploading)
        verify(page.filterPane.enabled)
    }
    function test_rdm_page_entered_turns_highlights_off() {
        setUpPage()
        cfg.isHighlightAll = true
        cfg.isHighlight = true
        page.visible = false
        rdm.rdmPageEntered()
        verify(cfg.isHighlightAll, "only while the page is visible")
        page.visible = true
        rdm.rdmPageEntered()
        verify(!cfg.isHighlightAll)
        verify(!cfg.isHighlight)
        compare(StandInLog.of("selectTableModel.highlightFixture"), [[true, false]])
    }
    // A highlight the user switched on through the filter menu goes off with a view
    // switch (or the RDM page's entry) the way the menu switches it off: the identify
    // mode the controller was told ends with it, so the next click switches both on
    // together again.
    function test_switched_off_highlights_end_the_identify_mode_data() {
        return [
            { tag: "highlight, view switch", menu: "clickHighlight", off: function () { page.createLookClicked() } },
            { tag: "highlight all, view switch", menu: "clickHighlightAll", off: function () { page.editLookClicked() } },
            { tag: "highlight, rdm page entered", menu: "clickHighlight", off: function () { rdm.rdmPageEntered() } },
            { tag: "highlight all, rdm page entered", menu: "clickHighlightAll",
              off: function () { rdm.rdmPageEntered() } }
        ]
    }
    function test_switched_off_highlights_end_the_identify_mode(data) {
        setUpPage()
        var pane = page.filterPane.item
        verify(pane !== null)
        pane[data.menu]()
        verify(cfg.isHighlight || cfg.isHighlightAll)
        verify(cfg.qRDM_FixtureIdentify)
        data.off()
        verify(!cfg.isHighlight && !cfg.isHighlightAll)
        verify(!cfg.qRDM_FixtureIdentify, "the identify mode stays on with both highlights shown off")
        var told = StandInLog.of("RDM_ControllerObj.notifyFixtureIdentifyModeChange")
        compare(told[told.length - 1], false)
        // the next click switches the highlight and the identify mode on together
        pane.clickHighlight()
        verify(cfg.isHighlight)
        verify(cfg.qRDM_FixtureIdentify)
    }
    function test_becoming_visible_refreshes_live_values() {
        setUpPage()
        page.visible = false
        compare(timingCalls(), [])
        page.visible = true
        compare(timingCalls(), ["refreshFixture"])
    }
    // The selection table withdraws its chosen cells from identify while the page is
    // hidden, and puts them back when it is shown.
    function test_visibility_reaches_the_selection_table() {
        setUpPage()
        page.visible = false
        page.visible = true
        compare(StandInLog.of("selectTableModel.pageShown"), [false, true])
    }

    // ---------------------------------------------------------------- show import and export
    readonly property var kChosen: ["file:///tmp/A,1.StandAloneShow", "file:///tmp/B.StandAloneShow"]
    function test_show_import_data() {
        return [
            // the chosen files reach the table as a list: a name holding "," stays whole
            { tag: "copied", answers: [1], ok: false, calls: [[kChosen, false]], text: PR.const_SA_IMPORT_DONE, rescans: 1 },
            { tag: "exists, replaced", answers: [2, 1], ok: true, calls: [[kChosen, false], [["/tmp/A,1.StandAloneShow"], true]],
              text: PR.const_SA_IMPORT_DONE, rescans: 1 },
            // A files were copied (all but B): the list shows them at once; the one that
            // exists is named with the failures, never silently left out.
            { tag: "failed", answers: [0], ok: false, calls: [[kChosen, false]],
              text: PR.const_SA_IMPORT_FAILED + "\nB.StandAloneShow: the file does not exist"
                    + "\nA,1.StandAloneShow: " + PR.const_SA_IMPORT_KEPT, rescans: 1 },
            // the others were copied before the question: the list shows them also
            // when the one that exists is not replaced
            { tag: "exists, not replaced", answers: [2], ok: false, cancel: true, calls: [[kChosen, false]],
              text: PR.const_SA_REPLACE_QUESTION, rescans: 1 }
        ]
    }
    function test_show_import(data) {
        setUpPage()
        cfg.importShow()
        compare(StandInLog.of("frame.showFileDialog"), [[PR.const_DLG_IMPORT_SHOW, PR.const_FILTER_SHOW, FileDialog.OpenFiles]])
        StandInLog.setAnswer("selectTableModel.importSelectedShow", data.answers)
        StandInLog.setAnswer("selectTableModel.getPrevIgnoreList", ["/tmp/A,1.StandAloneShow"])
        StandInLog.setAnswer("selectTableModel.getFailedImports", ["B.StandAloneShow: the file does not exist"])
        frame.fileDialog.selectedFiles = ["file:///tmp/A,1.StandAloneShow", "file:///tmp/B.StandAloneShow"]
        frame.fileDialog.accepted()
        var dialog = page.fileMessageDialog
        tryCompare(dialog, "visible", true)
        if (data.ok) {
            compare(dialog.messageText, PR.const_SA_REPLACE_QUESTION)
            verify(dialog.showCancel)
            dialog.okButtonPressed()
        }
        if (data.cancel === true) {
            verify(dialog.showCancel)
            dialog.cancelButtonPressed()
            verify(!dialog.visible)
        }
        compare(StandInLog.of("selectTableModel.importSelectedShow"), data.calls)
        compare(dialog.messageText, data.text)
        compare(StandInLog.count("selectTableModel.checkForShowListAndUpdate"), data.rescans)
    }
    function test_show_export_data() {
        return [
            { tag: "copied", answers: [1], ok: false, calls: [["file:///tmp/out", false]], text: PR.const_SA_EXPORT_DONE },
            { tag: "exists, replaced", answers: [2, 1], ok: true, calls: [["file:///tmp/out", false], ["file:///tmp/out", true]],
              text: PR.const_SA_EXPORT_DONE },
            { tag: "failed", answers: [0], ok: false, calls: [["file:///tmp/out", false]], text: PR.const_SA_EXPORT_FAILED },
            // each show not exported is named with why, and one left alone for its name
            // too: the others were copied
            { tag: "failed, named", answers: [0], ok: false, calls: [["file:///tmp/out", false]],
              failed: ["B.StandAloneShow: the copy failed (No space left on device)"], kept: ["A.StandAloneShow"],
              text: PR.const_SA_EXPORT_FAILED + "\nB.StandAloneShow: the copy failed (No space left on device)\n"
                    + "A.StandAloneShow: a file of this name is in the folder; it was left as it was" }
        ]
    }
    function test_show_export(data) {
        setUpPage()
        cfg.exportShow()
        compare(StandInLog.of("frame.showFolderDialog"), [[PR.const_DLG_EXPORT_SHOW, ""]], "starts in the documents folder")
        StandInLog.setAnswer("selectTableModel.exportSelectedShow", data.answers)
        StandInLog.setAnswer("selectTableModel.getFailedExports", data.failed === undefined ? [] : data.failed)
        StandInLog.setAnswer("selectTableModel.getKeptExports", data.kept === undefined ? [] : data.kept)
        frame.folderDialog.selectedFolder = "file:///tmp/out"
        frame.folderDialog.accepted()
        var dialog = page.fileMessageDialog
        tryCompare(dialog, "visible", true)
        if (data.ok) {
            compare(dialog.messageText, PR.const_SA_REPLACE_QUESTION)
            dialog.okButtonPressed()
        }
        compare(StandInLog.of("selectTableModel.exportSelectedShow"), data.calls)
        compare(dialog.messageText, data.text)
    }
    function test_other_dialogs_are_not_shows() {
        setUpPage()
        frame.fileDialog.title = PR.const_DLG_IMPORT_FIRMWARE
        frame.fileDialog.accepted()
        frame.folderDialog.title = PR.const_DLG_EXPORT_GDTF
        frame.folderDialog.accepted()
        compare(StandInLog.count("selectTableModel.importSelectedShow"), 0)
        compare(StandInLog.count("selectTableModel.exportSelectedShow"), 0)
    }

    // ---------------------------------------------------------------- show list
    function test_show_list_clicks_and_keys() {
        setUpPage()
        table.getLists = ["A", "B", "C", "D", "E"]
        table.selectedShow = [false, false, false, false, false]
        var view = page.selectView
        host.requestActivate()
        tryVerify(function () { return item("showRow_4") !== null })
        click(item("showRow_0"))
        click(item("showRow_2"), Qt.ShiftModifier)
        click(item("showRow_4"), Qt.ControlModifier)
        compare(StandInLog.of("selectTableModel.selectShow"),
                [[false, false, 0], [false, true, 1], [false, true, 2], [true, false, 4]])
        compare(table.selectionShowCount, 4)
        // Shift upwards: from the clicked row up to the one before the last clicked
        StandInLog.reset()
        click(item("showRow_1"), Qt.ShiftModifier)
        compare(StandInLog.of("selectTableModel.selectShow"), [[false, true, 1], [false, true, 2], [false, true, 3]])

        StandInLog.reset()
        tryVerify(function () { return view.showList.activeFocus }, 5000, "a click gives the list the keys")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Up, Qt.ShiftModifier)
        compare(StandInLog.of("selectTableModel.selectShow"), [[false, false, 2], [false, true, 1]])
        keyClick(Qt.Key_Escape)
        compare(StandInLog.count("selectTableModel.deselectAllShow"), 1)
        compare(table.selectionShowCount, 0)
        compare(view.lastClickedShow, -1)
    }
    // With no show saved the list says where shows are looked for; a show hides it.
    function test_show_list_says_when_empty() {
        setUpPage()
        table.getLists = []
        var said = findChild(page.selectView, "showFilesPanel")
        tryVerify(function() { return said.listView.count === 0 })
        var text = findChild(said, "listEmptyText")
        verify(text !== null)
        verify(text.visible)
        compare(text.text, PR.const_SA_NO_SHOWS)
        table.getLists = ["A"]
        table.selectedShow = [false]
        tryVerify(function() { return said.listView.count === 1 })
        verify(!text.visible)
    }
    function test_texts_from_files_are_plain() {
        setUpPage()
        table.getLists = ["<b>x</b>"]
        table.selectedShow = [false]
        tryVerify(function () { return item("showName_0") !== null })
        compare(item("showName_0").text, "<b>x</b>")
        compare(item("showName_0").textFormat, Text.PlainText)

        // a label of the selection table
        var proxy = createTemporaryObject(proxyComponent, testCase)
        proxy.append({ parameterValue: "<b>x</b>", selection: false, modified: false, deviceModeTypeList: "", refusal: "" })
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 4)
        hub.stSelectModelSortFilter = proxy
        tryVerify(function () { return item("selectCellText_0_4") !== null })
        compare(item("selectCellText_0_4").text, "<b>x</b>")
        compare(item("selectCellText_0_4").textFormat, Text.PlainText)
    }
    // A change the fixture did not take is told in its cell as on the RDM page: the
    // refusal bar, the reason on hover; a cell whose change was taken has none.
    function test_cell_tells_a_change_not_taken_data() {
        return [
            { tag: "refused label", column: 4, refusal: "Refused: write protect, NACK reason 0x0004" },
            { tag: "fixture id not answered", column: 5, refusal: "No answer" },
            { tag: "mode not sent", column: 6, refusal: "Not sent: the fixture's link is not open" },
            { tag: "taken", column: 4, refusal: "" }
        ]
    }
    function test_cell_tells_a_change_not_taken(data) {
        setUpPage()
        var proxy = createTemporaryObject(proxyComponent, testCase)
        proxy.append({ parameterValue: "Spot 1", selection: false, modified: false, deviceModeTypeList: "",
                       refusal: data.refusal })
        StandInLog.setAnswer("ParameterProxy.sourceColumn", data.column)
        hub.stSelectModelSortFilter = proxy
        var name = "selectRefusalMark_0_" + data.column
        tryVerify(function () { return item(name) !== null })
        compare(item(name).visible, data.refusal !== "")
        compare(item(name).text, data.refusal)
        // the value itself stays shown beside the mark
        compare(item("selectCellText_0_" + data.column).text, "Spot 1")
    }
    // The selection table's cells: the tick and the three editors hand their value to
    // the table and mark the edited cell modified (role 3).
    function test_cell_editors_data() {
        return [
            { tag: "tick", column: 0, value: false, editor: "", typed: "", expected: [[0, 0, true]], modified: false },
            { tag: "untick", column: 0, value: true, editor: "", typed: "", expected: [[0, 0, false]], modified: false },
            { tag: "label", column: 4, value: "Spot 1", editor: "labelEditor_0", typed: "Wash 2",
              expected: [[0, 4, "Wash 2"]], modified: true },
            { tag: "fixture id", column: 5, value: 7, editor: "fixtureIdEditor_0", typed: "12", expected: [[0, 5, 12]],
              modified: true },
            { tag: "a fifth digit is not taken", column: 5, value: 7, editor: "fixtureIdEditor_0", typed: "12345",
              expected: [[0, 5, 1234]], modified: true },
            { tag: "unchanged label", column: 4, value: "Spot 1", editor: "labelEditor_0", typed: "Spot 1",
              expected: [], modified: false },
            { tag: "unchanged fixture id", column: 5, value: 7, editor: "fixtureIdEditor_0", typed: "7",
              expected: [], modified: false }
        ]
    }
    function test_cell_editors(data) {
        setUpPage()
        host.requestActivate()
        var proxy = createTemporaryObject(proxyComponent, testCase)
        proxy.append({ parameterValue: data.value, selection: false, modified: false, deviceModeTypeList: "", refusal: "" })
        StandInLog.setAnswer("ParameterProxy.sourceColumn", data.column)
        hub.stSelectModelSortFilter = proxy
        if (data.column === 0) {
            tryVerify(function () { return item("selectTick_0") !== null })
            click(item("selectTick_0"))
            // the box shows the table's tick (the stand-in keeps it), not the click
            compare(item("selectTick_0").checked, data.value)
        } else {
            var name = "selectCellText_0_" + data.column
            tryVerify(function () { return item(name) !== null })
            mouseDoubleClickSequence(item(name), 10, 5)
            tryVerify(function () { return item(data.editor) !== null })
            var editor = item(data.editor)
            tryVerify(function () { return editor.activeFocus || (editor.contentItem && editor.contentItem.activeFocus) })
            keyClick(Qt.Key_A, Qt.ControlModifier)
            keyClick(Qt.Key_Backspace)
            for (var i = 0; i < data.typed.length; ++i)
                keyClick(data.typed[i])
            keyClick(Qt.Key_Return)
        }
        compare(StandInLog.of("selectTableModel.valueChanged"), data.expected)
        compare(StandInLog.of("selectTableModel.setData"), data.modified ? [[[0, data.column], true, 3]] : [])
        // the table takes the ticked rows into the scene editor's set and the unticked
        // ones out of it: the box adds no row of its own
        compare(StandInLog.of("selectTableModel.appendCreateTableFixture"), [])
        compare(StandInLog.of("selectTableModel.removeCreateTableFixture"), [])
    }
    function test_buttons_data() {
        // editors: fixtures in the scene editor; create, edit: the table's availability
        return [
            { tag: "nothing ticked", editors: 0, create: true, edit: true, shows: 0,
              enabled: { create: false, edit: false, clear: false, load: false, del: false } },
            { tag: "ticked, create only", editors: 2, create: true, edit: false, shows: 0,
              enabled: { create: true, edit: false, clear: false, load: false, del: false } },
            { tag: "ticked, scenes stored", editors: 1, create: true, edit: true, shows: 0,
              enabled: { create: true, edit: true, clear: true, load: false, del: false } },
            { tag: "append job running", editors: 1, create: false, edit: false, shows: 0,
              enabled: { create: false, edit: false, clear: false, load: false, del: false } },
            { tag: "one show", editors: 1, create: true, edit: true, shows: 1,
              enabled: { create: false, edit: false, clear: false, load: true, del: true } },
            { tag: "two shows", editors: 1, create: true, edit: true, shows: 2,
              enabled: { create: false, edit: false, clear: false, load: false, del: true } },
            { tag: "one show, nobody ticked", editors: 0, create: true, edit: true, shows: 1,
              enabled: { create: false, edit: false, clear: false, load: false, del: true } }
        ]
    }
    function test_buttons(data) {
        setUpPage()
        table.selectionCount = data.editors
        table.isCreateAvailable = data.create
        table.isEditAvailable = data.edit
        table.selectionShowCount = data.shows
        compare(item("createButton").enabled, data.enabled.create, "CREATE")
        compare(item("editButton").enabled, data.enabled.edit, "EDIT")
        compare(item("clearFixturesButton").enabled, data.enabled.clear, "CLEAR FIXTURE(S)")
        compare(item("loadShowButton").enabled, data.enabled.load, "LOAD SHOW")
        compare(item("deleteShowButton").enabled, data.enabled.del, "DELETE SHOW")
    }
    function test_clear_and_load_buttons_start_their_jobs() {
        setUpPage()
        table.selectionCount = 1
        table.isEditAvailable = true
        table.isCreateAvailable = true
        click(item("clearFixturesButton"))
        compare(StandInLog.of("selectTableModel.eraseFixture"), [-1])
        table.getLists = ["A"]
        table.selectionShowCount = 1
        click(item("loadShowButton"))
        compare(StandInLog.count("selectTableModel.loadShowClicked"), 1)
        compare(page.selectView.pendingJob, "load")
    }
    function test_delete_shows_data() {
        return [
            // marks on A and C of A B C D: one call deletes both; one not deleted is named
            { tag: "all deleted", script: null, text: PR.const_SA_DELETE_SHOW_DONE, left: ["B", "D"] },
            { tag: "one fails", script: ["A"],
              text: PR.const_SA_DELETE_SHOW_NOT_DELETED + "A\n\n" + PR.const_SA_DELETE_SHOW_RETRY, left: ["A", "B", "D"] }
        ]
    }
    function test_delete_shows(data) {
        setUpPage()
        table.getLists = ["A", "B", "C", "D"]
        table.selectedShow = [true, false, true, false]
        table.selectionShowCount = 2
        if (data.script)
            StandInLog.setAnswer("selectTableModel.deleteSelectedShows", data.script)
        click(item("deleteShowButton"))
        var dialog = page.selectView.messageDialog
        tryCompare(dialog, "visible", true)
        compare(dialog.messageText, PR.const_SA_DELETE_SHOW_QUESTION)
        verify(cfg.isFwUploading, "a dialog makes the page busy")
        dialog.okButtonPressed()
        compare(StandInLog.count("selectTableModel.deleteSelectedShows"), 1)
        compare(StandInLog.count("selectTableModel.deleteSelectedShow"), 0, "no row-by-row delete")
        tryCompare(dialog, "visible", true)
        compare(dialog.messageText, data.text)
        compare(table.getLists, data.left)
        dialog.cancelButtonPressed()
        tryCompare(cfg, "isFwUploading", false)
    }

    // ---------------------------------------------------------------- job dialogs
    function test_job_messages_data() {
        return [
            { tag: "create", job: "createButton", end: PR.const_SA_MSG_COMPLETED, shown: "create", look: "CREATE MODE" },
            { tag: "edit", job: "editButton", end: PR.const_SA_MSG_COMPLETED, shown: "create", look: "EDIT MODE" },
            { tag: "automatic show load", job: "loadShowButton", end: PR.const_SA_MSG_COMPLETED, shown: "create", look: "EDIT MODE" },
            { tag: "manual show load", job: "loadShowButton", end: PR.const_SA_MSG_MANUAL_LINK, shown: "load", look: "EDIT MODE" }
        ]
    }
    function test_job_messages(data) {
        setUpPage()
        table.selectionCount = 1
        table.isCreateAvailable = true
        table.isEditAvailable = true
        if (data.job === "loadShowButton") {
            table.getLists = ["A"]
            table.selectionShowCount = 1
        }
        click(item(data.job))
        var asked = { createButton: "createLookClicked", editButton: "editLookClicked", loadShowButton: "loadShowClicked" }
        compare(StandInLog.count("selectTableModel." + asked[data.job]), 1, "the table is asked for the job")
        var dialog = page.selectView.progressDialog
        table.emitSceneFetchMessage(PR.const_SA_MSG_OPEN, 0)
        tryCompare(dialog, "visible", true)
        verify(dialog.showProgress)
        verify(cfg.isFwUploading)
        if (data.job === "loadShowButton") {
            loadTable.emitSceneFetchHeadMessage("Fixture(s) - 1/3")
            loadTable.emitSceneFetchMessage("Show(s) Loading - ( 1 / 3)", 20)
            compare(dialog.headingText, "Fixture(s) - 1/3")
        } else {
            table.emitSceneFetchMessage("Scene(s) Creating - 1 / 2", 50)
        }
        verify(dialog.messageText.indexOf(" - ") > 0)
        verify(dialog.progressValue > 0)
        compare(shownView(), "select")
        table.emitSceneFetchMessage(data.end, 0)
        tryCompare(dialog, "visible", false)
        compare(shownView(), data.shown)
        compare(page.lookType, data.look)
        tryCompare(cfg, "isFwUploading", false)
    }
    function test_show_loading_view_ignores_manual_link_and_opens_editor() {
        setUpPage()
        page.loadShowClicked()
        table.emitSceneFetchMessage(PR.const_SA_MSG_MANUAL_LINK, 0)
        compare(shownView(), "load")
        table.emitSceneFetchMessage(PR.const_SA_MSG_OPEN, 0)
        table.emitSceneFetchMessage(PR.const_SA_MSG_COMPLETED, 0)
        compare(shownView(), "create")
        compare(page.lookType, "EDIT MODE")
    }
    function test_erase_messages() {
        setUpPage()
        var dialog = page.selectView.progressDialog
        table.emitSceneDeleteMessage(PR.const_SA_MSG_OPEN, 0)
        tryCompare(dialog, "visible", true)
        compare(dialog.headingText, PR.const_SA_PLEASE_WAIT)
        table.emitSceneDeleteMessage("( 1 / 4)", 25)
        compare(dialog.messageText, "Deleting Scene(s) - ( 1 / 4)")
        compare(dialog.progressValue, 25)
        table.emitSceneDeleted(3)
        compare(StandInLog.of("selectTableModel.uncheckCombo"), [[3, 0, false]])
        table.emitSceneDeleteMessage(PR.const_SA_MSG_COMPLETED, 0)
        tryCompare(dialog, "visible", false)
        compare(shownView(), "select", "an erase opens no view")
    }
    function test_refused_create_is_told() {
        setUpPage()
        var text = "Channel Readout is in progress.\n  Please wait ......"
        table.emitCreateEditFailedMessage(text)
        var dialog = page.selectView.messageDialog
        tryCompare(dialog, "visible", true)
        compare(dialog.messageText, text)
        verify(dialog.showOK)
        dialog.okButtonPressed()
        tryCompare(dialog, "visible", false)
    }
    // The selection table retracts its own standing notices about the scene editor's
    // fixtures (a channel readout under way, a mode too large) once they no longer hold:
    // the notice goes, and the page is free again. A job's failure is not retracted,
    // shown or waiting behind another.
    function test_retracted_notice_goes_data() {
        return [
            { tag: "readout under way", failures: [PR.const_SA_MSG_READOUT], told: [] },
            { tag: "mode too large", failures: [PR.const_SA_MSG_UNSUPPORTED], told: [] },
            { tag: "job failure stays", failures: ["Capture failed"], told: ["Capture failed"] },
            { tag: "readout waiting behind a job failure", failures: ["Capture failed", PR.const_SA_MSG_READOUT],
              told: ["Capture failed"] },
            { tag: "job failure waiting behind a readout", failures: [PR.const_SA_MSG_READOUT, "Capture failed"],
              told: ["Capture failed"] }
        ]
    }
    function test_retracted_notice_goes(data) {
        setUpPage()
        var dialog = page.selectView.messageDialog
        for (var f = 0; f < data.failures.length; ++f)
            table.emitCreateEditFailedMessage(data.failures[f])
        tryCompare(dialog, "visible", true)
        table.emitClearFailedMessage()
        for (var i = 0; i < data.told.length; ++i) {
            tryCompare(dialog, "visible", true)
            compare(dialog.messageText, data.told[i], "message " + i + " is still told")
            dialog.okButtonPressed()
        }
        tryCompare(dialog, "visible", false)
        tryCompare(cfg, "isFwUploading", false)
    }
    // Failures can come one right after another (a preview that did not stop, then a
    // refused load); each stays readable until the user dismisses it, in the order
    // they came, and a question already asked is not replaced by them.
    function test_messages_in_quick_succession_are_each_told_data() {
        return [
            { tag: "two failures", askDelete: false, failures: ["Preview not stopped on: A", "Load refused"],
              told: ["Preview not stopped on: A", "Load refused"] },
            { tag: "three failures", askDelete: false, failures: ["first", "second", "third"],
              told: ["first", "second", "third"] },
            { tag: "failure while the delete question is open", askDelete: true, failures: ["Capture failed"],
              told: [PR.const_SA_DELETE_SHOW_QUESTION, "Capture failed"] }
        ]
    }
    function test_messages_in_quick_succession_are_each_told(data) {
        setUpPage()
        var dialog = page.selectView.messageDialog
        if (data.askDelete) {
            table.getLists = ["A"]
            table.selectedShow = [true]
            table.selectionShowCount = 1
            click(item("deleteShowButton"))
            tryCompare(dialog, "visible", true)
        }
        for (var f = 0; f < data.failures.length; ++f)
            table.emitCreateEditFailedMessage(data.failures[f])
        for (var i = 0; i < data.told.length; ++i) {
            tryCompare(dialog, "visible", true)
            compare(dialog.messageText, data.told[i], "message " + i + " is shown in its turn")
            // the question is declined; a told failure is acknowledged
            if (dialog.nickname === "DeleteShows")
                dialog.cancelButtonPressed()
            else
                dialog.okButtonPressed()
        }
        tryCompare(dialog, "visible", false)
        compare(StandInLog.count("selectTableModel.deleteSelectedShows"), 0, "a declined question deletes nothing")
        tryCompare(cfg, "isFwUploading", false)
    }
    function test_lost_selection_returns_to_the_selection_view_data() {
        return [
            { tag: "create", view: "create", calls: ["backClicked true"] },
            { tag: "edit", view: "edit", calls: ["backClicked false"] },
            { tag: "show loading", view: "load", calls: ["backClicked false"] }
        ]
    }
    // A lost editor fixture while a show is programmed takes the way back, so that the
    // other fixtures take back their saved modes; the page stays where it is.
    function test_lost_selection_returns_to_the_selection_view(data) {
        setUpPage()
        cfg.currentPage = ScreenIds.standAlone
        enterView(data.view)
        table.selectionRemoved()
        compare(timingCalls(), data.calls)
        table.selectionRemoved()
        compare(timingCalls(), data.calls, "one way back while it runs")
        timing.gotoSelectPG()
        compare(shownView(), "select")
        compare(ackSpy.count, 1)
        compare(cfg.currentPage, ScreenIds.standAlone)
        verify(!cfg.standAloneCreateEditWindowVisible)
    }
    function test_lost_selection_on_the_selection_view_only_refreshes() {
        setUpPage()
        table.selectionRemoved()
        compare(shownView(), "select")
        compare(timingCalls(), [])
        compare(ackSpy.count, 0)
    }

    // ---------------------------------------------------------------- show-loading view
    function test_show_loading_view() {
        setUpPage()
        page.loadShowClicked()
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureIdentifyModeChange"), [true])
        compare(StandInLog.of("loadShowTableModel"), ["onVisibleChanged true"])
        StandInLog.reset()
        click(item("loadShowPrevious"))
        click(item("loadShowNext"))
        click(item("loadShowIgnore"))
        compare(StandInLog.of("loadShowTableModel"), ["prevFixture", "nextFixture", "ignoreFixture"])
        verify(!item("loadShowDone").enabled)
        loadTable.doneStatus = true
        click(item("loadShowDone"))
        compare(StandInLog.count("selectTableModel.loadShowTableRefresh"), 1)
        click(item("loadShowCancel"))
        compare(backReqSpy.count, 1)

        StandInLog.reset()
        page.selectChanged()
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureIdentifyModeChange"), [false])
        compare(StandInLog.of("loadShowTableModel"), ["onVisibleChanged false", "deselectAllCellsInTable"])
    }

    // ---------------------------------------------------------------- the "Critical" popup
    function test_critical_popup_data() {
        return [
            { tag: "re-send", column: "Fixture ID", message: "TimeOut Occured.\n Unable to receive acknowledgement for Fixture ID command",
              button: "criticalResend", hidden: "criticalYes", calls: ["resendColumn Fixture ID"], reset: 0 },
            { tag: "overwrite", column: PR.const_CMD_OVERWRITE, message: PR.const_OVERWRITE_MSG,
              button: "criticalYes", hidden: "criticalResend", calls: ["setCurrentPhyFixture 2", "updateShowDataToFixture 5"], reset: 0 },
            { tag: "cancel", column: "Label", message: "", button: "criticalCancel", hidden: "", calls: ["cancelResend"], reset: 1 },
            { tag: "cancel overwrite", column: PR.const_CMD_OVERWRITE, message: PR.const_OVERWRITE_MSG,
              button: "criticalCancel", hidden: "criticalResend", calls: [], reset: 1 },
            { tag: "limit reached", column: PR.const_CMD_LIMIT_REACHED, message: PR.const_LIMIT_REACHED_MSG,
              button: "criticalCancel", hidden: "criticalResend", calls: [], reset: 1 }
        ]
    }
    function test_critical_popup(data) {
        setUpPage()
        var popup = createTemporaryObject(criticalPopupComponent, host.contentItem,
                                          { globalConfig: cfg, appliedRow: 2, fixtureRow: 5, columnText: data.column,
                                            popupMessage: data.message })
        var closeSpy = createTemporaryObject(spyComponent, testCase, { target: popup, signalName: "closePage" })
        compare(find(popup, "criticalHeading").text, PR.const_CRITICAL_HEADING)
        compare(find(popup, "criticalMessage").text, data.message)
        if (data.hidden !== "")
            verify(!find(popup, data.hidden).visible)
        click(find(popup, data.button))
        compare(StandInLog.of("loadShowTableModel"), data.calls)
        compare(StandInLog.count("selectTableModel.resetPPLResend"), data.reset)
        compare(closeSpy.count, 1)
    }
}
