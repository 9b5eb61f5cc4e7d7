import QtQuick
import QtQuick.Window
import QtQml.Models
import QtTest
import StandInLog 1.0
import "stubs"
import "../../qml/Views/StandAlone" as SA
import "../../other/QuarvoConst.js" as PR

// The scene editor view over stand-ins for the scene editor, the timing table and the
// hub: scene controls, fader strip, value boxes, preview / run / save, leaving, the
// status dialog and the DMX information icon.
TestCase {
    id: testCase
    name: "CreateEditShowView"
    when: windowShown

    Window { id: host; width: 1400; height: 900; visible: true }

    Component { id: editorComponent; StubSceneEditor {} }
    Component { id: proxyComponent; StubParameterProxy {} }
    // Here the timing table is also the proxy the timing view shows.
    Component {
        id: timingComponent
        StubTimingTable {
            function getSourceModelRow(row) { return row }
            function getSourceModelColumn(column) { return StandInLog.answer("Timing.column", 1) }
        }
    }
    Component {
        id: selectionComponent
        ItemSelectionModel {}
    }
    Component {
        id: selectTableComponent
        QtObject {
            property string getSelectedShow: ""
            property string selectedShowFile: ""
            property int dicoveredFixtureCount: 1
            function getColumnWidth(column) { return 110 }
            function getDes(isSelectTable, row, devmodel, mode) { return "Desc" }
        }
    }
    Component { id: controllerComponent; StubRdmController {} }
    Component {
        id: configureComponent
        QtObject {
            property var createTableModel: null
            property var stShowModelSortFilter: null
            property var stShowViewTableSelectionModel: null
            property var selectTableModel: null
            property var setTimingTableModel: null
            property var stShowTimingModelSortFilter: null
            property var stShowTimingTableSelectionModel: null
        }
    }
    Component {
        id: configComponent
        QtObject {
            property var ctxRdmConfigure: null
            property var ctxRdmController: null
            property bool dmxInfoVisible: false
            property real screenScaleX: 1.0
            property real screenScaleY: 1.0
            function storedText(key, fallback) { return StandInLog.answer("Config." + key, fallback) }
            function popupDmxInfoOpen(head, description, text) {
                dmxInfoVisible = true
                StandInLog.record("Config.popupDmxInfoOpen", [head, description, text])
            }
            function popupDmxInfoUpdate(head, description, text) {
                StandInLog.record("Config.popupDmxInfoUpdate", [head, description, text])
            }
        }
    }
    Component { id: viewComponent; SA.CreateEditShowView { width: 1400; height: 900 } }
    Component { id: showCellComponent; SA.ShowViewTableDelegate { width: 200 } }
    Component { id: timingCellComponent; SA.SceneTimingDelegate { width: 100 } }
    Component { id: queueComponent; SA.FaderLoadQueue {} }
    Component {
        id: fakeFaderComponent
        QtObject {
            property string name: ""
            property bool shown: false
            property bool loadGranted: false
            function grant() { loadGranted = true; StandInLog.record("Queue.granted", name) }
            function inSight() { return shown }
        }
    }

    property var editor: null
    property var timing: null
    property var proxy: null
    property var selectTable: null
    property var cfg: null
    property var view: null

    function setUpView(stored) {
        StandInLog.reset()
        if (stored !== undefined)
            for (var key in stored)
                StandInLog.setAnswer("Config." + key, stored[key])
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 0)
        editor = createTemporaryObject(editorComponent, testCase)
        timing = createTemporaryObject(timingComponent, testCase)
        proxy = createTemporaryObject(proxyComponent, testCase)
        selectTable = createTemporaryObject(selectTableComponent, testCase)
        var configure = createTemporaryObject(configureComponent, testCase, {
            createTableModel: editor, stShowModelSortFilter: proxy,
            stShowViewTableSelectionModel: createTemporaryObject(selectionComponent, testCase, { model: proxy }),
            selectTableModel: selectTable, setTimingTableModel: timing, stShowTimingModelSortFilter: timing,
            stShowTimingTableSelectionModel: createTemporaryObject(selectionComponent, testCase, { model: timing })
        })
        cfg = createTemporaryObject(configComponent, testCase, {
            ctxRdmConfigure: configure, ctxRdmController: createTemporaryObject(controllerComponent, testCase)
        })
        view = createTemporaryObject(viewComponent, host.contentItem, { globalConfig: cfg, visible: false })
        verify(view !== null)
        view.visible = true
        return view
    }
    function item(name) { return findChild(view, name) }
    function addTimingRows(n) {
        for (var i = 0; i < n; ++i)
            timing.append({ parameterValue: "Scene " + (i + 1), loader: false })
    }
    function calls() { return StandInLog.of("Timing") }

    // ------------------------------------------------------------ scene controls
    function test_sceneControls_data() {
        return [
            { tag: "no rows", last: -1, cur: 0, avail: 0, max: 0, line: "Scene 0 of 0",
              prev: false, next: false, add: false, del: false },
            { tag: "row clicked, no scene held", last: 0, cur: 0, avail: 0, max: 4, line: "Scene 0 of 0",
              prev: false, next: false, add: false, del: false },
            { tag: "one scene", last: 0, cur: 0, avail: 1, max: 4, line: "Scene 1 of 1",
              prev: false, next: false, add: true, del: false },
            { tag: "two scenes", last: 1, cur: 1, avail: 2, max: 4, line: "Scene 2 of 2",
              prev: true, next: true, add: true, del: true },
            { tag: "maximum reached", last: 0, cur: 3, avail: 4, max: 4, line: "Scene 4 of 4",
              prev: true, next: true, add: false, del: true }
        ]
    }
    function test_sceneControls(d) {
        setUpView()
        editor.getLastRowIndex = d.last
        editor.currentScene = d.cur
        editor.availableScene = d.avail
        editor.maxScene = d.max
        compare(item("sceneLine").text, d.line)
        compare(item("scenePrevious").enabled, d.prev)
        compare(item("sceneNext").enabled, d.next)
        compare(item("sceneAdd").enabled, d.add)
        compare(item("sceneDelete").enabled, d.del)
        compare(item("sceneAdd").opacity, d.add ? 1.0 : 0.5)
    }

    // A row clicked before (the last row index stays) while the editor holds no scene, as
    // after a show job was left: no scene is current, none can be stepped to.
    function test_noSceneCurrentWithoutScenes_data() {
        return [
            { tag: "first row clicked", last: 0 },
            { tag: "third row clicked", last: 2 }
        ]
    }
    function test_noSceneCurrentWithoutScenes(d) {
        setUpView()
        editor.getLastRowIndex = d.last
        editor.currentScene = 0
        editor.availableScene = 0
        editor.maxScene = 4
        compare(item("sceneLine").text, "Scene 0 of 0")
        compare(item("scenePrevious").enabled, false)
        compare(item("sceneNext").enabled, false)
    }

    // A scene operation that has nothing to work on (no scene held after a row was
    // clicked, or the show's last scene) asks the timing table for nothing and leaves the
    // show unedited: it is not stored again before the next preview.
    function test_sceneChangeWithNothingToChange_data() {
        return [
            { tag: "delete, no scene held", avail: 0, op: "delete", call: "Timing.delScene" },
            { tag: "delete, last scene", avail: 1, op: "delete", call: "Timing.delScene" },
            { tag: "add, no scene held", avail: 0, op: "add", call: "Timing.addScene" }
        ]
    }
    function test_sceneChangeWithNothingToChange(d) {
        setUpView()
        editor.getLastRowIndex = 0
        editor.currentScene = 0
        editor.availableScene = d.avail
        editor.maxScene = 4
        addTimingRows(d.avail)
        view.isEdited = false
        if (d.op === "delete")
            view.deleteSceneClicked()
        else
            view.addSceneClicked()
        compare(StandInLog.count(d.call), 0)
        verify(!view.isEdited)
    }

    // Adding and deleting go through the timing table, which stops a running preview.
    function test_sceneOperations() {
        setUpView()
        editor.getLastRowIndex = 0
        editor.availableScene = 2
        editor.maxScene = 4
        addTimingRows(2)
        view.isEdited = false
        mouseClick(item("sceneAdd"))
        compare(StandInLog.of("Timing.addScene"), [false])
        verify(view.isEdited)
        view.previewClicked()
        mouseClick(item("sceneDelete"))
        compare(StandInLog.of("Timing.delScene"), [true])
        // scene navigation stops the preview before moving
        mouseClick(item("sceneNext"))
        compare(calls().slice(-1)[0], "stopAll")
        compare(StandInLog.count("SceneEditor.nextScene"), 1)
    }

    // ------------------------------------------------------------ fader strip
    function test_faderStrip() {
        setUpView()
        StandInLog.setAnswer("SceneEditor.channels", [
            { name: "Dimmer", value: 513, fine: true },
            { name: "Dimmer fine", value: 1 },
            { name: "No Function", value: 0 },
            { name: "<b>Zoom</b>", value: 30 }
        ])
        editor.getLastRowIndex = 0
        tryVerify(function () { return item("faderCaption_0") !== null })
        compare(item("faderCaption_0").text, "Channel : 1 - 2")
        compare(item("fader_1").width, 0)
        verify(!item("fader_1").visible)
        tryVerify(function () { return item("faderValue_0") !== null && item("faderValue_3") !== null })
        compare(item("faderValue_0").to, 65535)
        compare(item("faderValue_0").value, 513)
        compare(item("faderValue_3").to, 255)
        compare(item("faderCaption_3").text, "Channel : 4")
        // a channel name from the fixture is shown as it is, tags and all
        compare(item("faderName_3").textFormat, Text.PlainText)
        compare(item("faderName_3").text, "<b>Zoom</b>")
        // "No Function": no controls at all, and nothing waits for them
        verify(item("faderValue_2") === null)
        verify(item("faderSlider_2") === null)
        verify(!item("fader_2").needsControls)
        compare(view.faderQueue.pending, 0)
    }

    // The set wheel shows the value on its centre line; a double click on a set
    // centres it and sets the value the centre line then points at.
    function test_setWheel() {
        setUpView()
        StandInLog.setAnswer("SceneEditor.channels", [
            { name: "Gobo", value: 150, sets: ["0", "0", "0", "100", "200", "0", "0"], rangeEnd: 255,
              functions: ["Gobo"] }
        ])
        editor.isGDTFAvailable = true
        editor.getLastRowIndex = 0
        tryVerify(function () { return item("faderWheel_0") !== null })
        var wheel = item("faderWheel_0")
        verify(item("faderSlider_0") === null || !item("faderSlider_0").visible)
        tryVerify(function () { return Math.abs(wheel.contentY - wheel.originY - 150) < 0.5 })
        wheel.centreEntry(4)
        tryVerify(function () { return StandInLog.count("SceneEditor.set_channelList") === 1 })
        compare(StandInLog.of("SceneEditor.set_channelList")[0], [0, 228])
        verify(view.isEdited)
    }

    // ------------------------------------------------------------ value boxes
    function test_valueBoxes_data() {
        return [
            { tag: "raw 300 on 8 bit", stored: {}, gdtf: false, max: 255, typed: 300,
              key: "SceneEditor.setChannelValue", value: [0, 255] },
            { tag: "raw percent", stored: { "StandAlone/Type": "Percentage" }, gdtf: false, max: 255, typed: 100,
              key: "SceneEditor.setChannelValue", value: [0, 255] },
            { tag: "described percent", stored: { "StandAlone/Type": "Percentage" }, gdtf: true, max: 200, typed: 50,
              key: "SceneEditor.set_channelList", value: [0, 100] },
            { tag: "described raw capped", stored: {}, gdtf: true, max: 200, typed: 300,
              key: "SceneEditor.set_channelList", value: [0, 255] }
        ]
    }
    function test_valueBoxes(d) {
        setUpView(d.stored)
        StandInLog.setAnswer("SceneEditor.channels", [
            { name: "Dimmer", value: 0, max: d.max, sets: ["0", "0", "0", "0", "0"], functions: ["Dim"] }
        ])
        editor.isGDTFAvailable = d.gdtf
        editor.getLastRowIndex = 0
        tryVerify(function () { return item("faderValue_0") !== null })
        view.isEdited = false
        view.valueBoxEdited(item("fader_0"), d.typed)
        compare(StandInLog.of(d.key)[0], d.value)
        verify(view.isEdited)
    }

    // A described channel without sets has a maximum of 0: its percentage box shows
    // 0 % and takes no edit (no division by zero, nothing written).
    function test_percentBoxWithoutSets() {
        setUpView({ "StandAlone/Type": "Percentage" })
        StandInLog.setAnswer("SceneEditor.channels", [{ name: "Dimmer", value: 77, max: 0, functions: ["Dim"] }])
        editor.isGDTFAvailable = true
        editor.getLastRowIndex = 0
        tryVerify(function () { return item("faderValue_0") !== null })
        var box = item("faderValue_0")
        compare(box.value, 0)
        compare(box.displayText, "0 %")
        verify(!box.enabled)
        view.valueBoxEdited(item("fader_0"), 50)
        compare(StandInLog.count("SceneEditor.set_channelList"), 0)
    }

    // ------------------------------------------------------------ preview, run, save
    function test_preview() {
        setUpView()
        verify(!item("previewScenes").enabled)
        addTimingRows(3)
        tryCompare(item("previewScenes"), "enabled", true)
        verify(!item("previewNext").enabled)
        mouseClick(item("previewScenes"))
        compare(StandInLog.of("Timing.playAll"), [true])
        compare(item("previewScenes").lbl_text, "STOP")
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureDiscoveryModeChange").slice(-1)[0], false)
        verify(item("previewNext").enabled)
        verify(item("previewPrevious").enabled)
        mouseClick(item("previewNext"))
        mouseClick(item("previewPrevious"))
        compare(StandInLog.count("Timing.goToNextPreview"), 1)
        compare(StandInLog.count("Timing.goToPreviousPreview"), 1)
        // an edit holds the stepping until the next preview start
        view.editStarted()
        verify(!item("previewNext").enabled)
        mouseClick(item("previewScenes"))
        compare(StandInLog.count("Timing.stopAll"), 1)
        compare(item("previewScenes").lbl_text, "PREVIEW SCENES")
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureDiscoveryModeChange").slice(-1)[0], true)
        mouseClick(item("previewScenes"))
        compare(StandInLog.of("Timing.playAll"), [true, true])
        mouseClick(item("previewScenes"))
        mouseClick(item("previewScenes"))
        compare(StandInLog.of("Timing.playAll"), [true, true, false])
    }

    // The Duration bar of the playing scene runs out: the next step is queued on the
    // timing table (a job), not played here.
    function test_timingBarSteps() {
        setUpView()
        addTimingRows(1)
        view.previewClicked()
        StandInLog.setAnswer("Timing.column", 1)
        var cell = createTemporaryObject(timingCellComponent, host.contentItem,
                                         { view: view, row: 0, column: 1, parameterValue: "0.3", loader: true })
        var bar = findChild(cell, "timingBar_0_1")
        verify(bar.visible)
        tryVerify(function () { return StandInLog.count("Timing.previewScenes") >= 1 })
        compare(view.previewSteps, StandInLog.count("Timing.previewScenes"))
        // stopping hides the bar
        view.previewClicked()
        verify(!bar.visible)
        // a Fade cell's bar only shows the time, it steps nothing
        StandInLog.setAnswer("Timing.column", 2)
        view.previewClicked()
        var steps = StandInLog.count("Timing.previewScenes")
        var fade = createTemporaryObject(timingCellComponent, host.contentItem,
                                         { view: view, row: 0, column: 2, parameterValue: "0.1", loader: true })
        tryCompare(fade, "share", 1)
        compare(findChild(fade, "timingBar_0_2").color, Qt.color("red"))
        compare(StandInLog.count("Timing.previewScenes"), steps)
    }

    function test_timingEdit_data() {
        return [
            { tag: "plain", text: "2.5", sent: "2.5" },
            { tag: "above 16 bits of tenths", text: "9999", sent: "6553.5" }
        ]
    }
    function test_timingEdit(d) {
        setUpView()
        addTimingRows(2)
        view.previewClicked()
        view.isEdited = false
        view.timingEdited(1, 2, d.text)
        compare(calls().slice(-2), ["stopAll", "valueChanged"])
        compare(StandInLog.of("Timing.valueChanged")[0], [1, 2, d.sent])
        verify(view.isEdited)
    }

    function test_run() {
        setUpView()
        addTimingRows(2)
        view.previewClicked()
        mouseClick(item("runShow"))
        compare(calls().slice(-2), ["stopAll", "startShow"])
        compare(item("runShow").lbl_text, "STOP SHOW")
        mouseClick(item("runShow"))
        compare(calls().slice(-1), ["stopShow"])
        compare(item("runShow").lbl_text, "RUN SHOW")
    }

    // A show that started in no fixture runs nowhere: RUN SHOW is offered again, the
    // failure stays on screen, and a second click starts it again. Only the answer to
    // the last start asked for decides: Stop then Run again while a start that failed
    // is still going out keeps STOP SHOW for the new start.
    function test_runAnswered_data() {
        return [
            { tag: "started nowhere", answers: [false], label: "RUN SHOW", nextCall: "startShow" },
            { tag: "started somewhere", answers: [true], label: "STOP SHOW", nextCall: "stopShow" },
            { tag: "stopped and run again, first start failed", restart: true, answers: [false],
              label: "STOP SHOW", nextCall: "stopShow" },
            { tag: "stopped and run again, both failed", restart: true, answers: [false, false],
              label: "RUN SHOW", nextCall: "startShow" },
            { tag: "stopped and run again, second started", restart: true, answers: [false, true],
              label: "STOP SHOW", nextCall: "stopShow" }
        ]
    }
    function test_runAnswered(d) {
        setUpView()
        addTimingRows(2)
        var failure = "The show could not be started in fixture(s) Spot 33 (7ff400000021)."
        mouseClick(item("runShow"))
        if (d.restart) {
            mouseClick(item("runShow"))
            mouseClick(item("runShow"))
            compare(calls(), ["startShow", "stopShow", "startShow"])
        }
        editor.emitFailedMessage(failure)
        for (var i = 0; i < d.answers.length; ++i)
            timing.showStartAnswered(d.answers[i])
        compare(item("runShow").lbl_text, d.label)
        compare(view.showRunning, d.label === "STOP SHOW")
        tryCompare(view.dialog, "visible", true)
        compare(view.dialog.messageText, failure)
        view.dialog.okButtonPressed()
        tryCompare(view.dialog, "visible", false)
        mouseClick(item("runShow"))
        compare(calls().slice(-1), [d.nextCall])
    }

    // The name may come from an imported show: SAVE checks all of it.
    function test_saveChecksWholeName_data() {
        return [
            { tag: "good", name: "Show 12", saved: true },
            { tag: "dot from an imported file", name: "Show.v2", saved: false },
            { tag: "path", name: "../Show", saved: false }
        ]
    }
    function test_saveChecksWholeName(d) {
        setUpView()
        addTimingRows(1)
        view.showNameField.text = d.name
        verify(item("saveShow").enabled)
        mouseClick(item("saveShow"))
        compare(StandInLog.of("Timing.saveShowToFile"), d.saved ? [d.name] : [])
        if (!d.saved) {
            tryCompare(view.dialog, "visible", true)
            compare(view.dialog.messageText, PR.const_SA_SHOW_NAME_RULE)
        }
    }

    function test_saveStopsPreviewAndShowFirst() {
        setUpView()
        addTimingRows(1)
        view.showNameField.text = "Show"
        view.previewClicked()
        view.runClicked()
        view.previewClicked()
        mouseClick(item("saveShow"))
        compare(calls().slice(-3), ["stopAll", "stopShow", "saveShowToFile"])
        view.showNameField.text = ""
        verify(!item("saveShow").enabled)
    }

    function test_showNameStartsAsSelectedShow() {
        setUpView()
        view.visible = false
        selectTable.getSelectedShow = "Stored Show"
        selectTable.selectedShowFile = "Stored Show.StandAloneShow"
        view.visible = true
        compare(view.showNameField.text, "Stored Show")
    }

    // An imported "Club 1.5" is listed as "Club 1": edited, it keeps its whole name, so
    // SAVE asks for another name instead of replacing a show called "Club 1".
    function test_editedShowKeepsItsWholeName() {
        setUpView()
        addTimingRows(1)
        view.visible = false
        selectTable.getSelectedShow = "Club 1"
        selectTable.selectedShowFile = "Club 1.5.StandAloneShow"
        view.visible = true
        compare(view.showNameField.text, "Club 1.5")
        mouseClick(item("saveShow"))
        compare(StandInLog.of("Timing.saveShowToFile"), [])
        tryCompare(view.dialog, "visible", true)
        compare(view.dialog.messageText, PR.const_SA_SHOW_NAME_RULE)
    }

    // Save answers in the status dialog; an existing file asks before it is replaced.
    function test_saveAnswers_data() {
        return [
            { tag: "written", code: 1, text: "Successfully Created Show File" },
            { tag: "not written", code: -1, text: "Show File Creation Error" },
            { tag: "exists", code: 0, text: PR.const_SA_REPLACE_SHOW }
        ]
    }
    function test_saveAnswers(d) {
        setUpView()
        timing.saveShowResponse(d.code)
        tryCompare(view.dialog, "visible", true)
        compare(view.dialog.messageText, d.text)
        compare(view.dialog.showCancel, d.code === 0)
        if (d.code === 0) {
            view.dialog.okButtonPressed()
            compare(StandInLog.of("Timing.writeShowDataToFile"), [true])
            compare(view.dialog.messageText, "Successfully Created Show File")
        }
        view.dialog.okButtonPressed()
        tryCompare(view.dialog, "visible", false)
    }

    // A save that had to leave a fixture out says which and why under the success line,
    // on its first answer and after Replace.
    function test_saveNamesAFixtureLeftOut_data() {
        return [
            { tag: "new file", code: 1 },
            { tag: "replacing", code: 0 }
        ]
    }
    function test_saveNamesAFixtureLeftOut(d) {
        setUpView()
        var notice = "Not stored: Spot 33 (7ff400000021): its channels are not known"
        StandInLog.setAnswer("Timing.saveNotice", notice)
        timing.saveShowResponse(d.code)
        tryCompare(view.dialog, "visible", true)
        if (d.code === 0)
            view.dialog.okButtonPressed()
        compare(view.dialog.messageText, PR.const_SA_SHOW_SAVED + "\n" + notice)
        view.dialog.okButtonPressed()
        tryCompare(view.dialog, "visible", false)
    }

    // A save that failed names why, on its first answer and after Replace.
    function test_saveFailureSaysWhy_data() {
        return [
            { tag: "new file", code: -1 },
            { tag: "replacing", code: 0 }
        ]
    }
    function test_saveFailureSaysWhy(d) {
        setUpView()
        var why = "The show could not be written to /shows: No space left on device"
        StandInLog.setAnswer("Timing.saveFailure", why)
        StandInLog.setAnswer("Timing.writeShowDataToFile", false)
        timing.saveShowResponse(d.code)
        tryCompare(view.dialog, "visible", true)
        if (d.code === 0)
            view.dialog.okButtonPressed()
        compare(view.dialog.messageText, "Show File Creation Error\n" + why)
        view.dialog.okButtonPressed()
        tryCompare(view.dialog, "visible", false)
    }

    function test_statusDialog_data() {
        return [
            { tag: "fixture ID timeout", send: function () { timing.autoAssignResponse(-1) },
              head: "STATUS", text: "TimeOut Occured.\n Unable to receive acknowledgement for Fixture ID command" },
            { tag: "fixture ID failed", send: function () { timing.autoAssignResponse(0) },
              head: "STATUS", text: "Unable to set Fixture-ID" },
            { tag: "limit reached", send: function () { editor.emitLimitMessage("Limit Reached", "You've reached Maximum scene Limit") },
              head: "Limit Reached", text: "You've reached Maximum scene Limit" },
            { tag: "disconnect", send: function () { editor.emitDisconnectMessage("Open") },
              head: "Information", text: "Disconnect DMX cable from fixtures to start show" },
            { tag: "saving with a label in markup", send: function () {
                  editor.emitSceneSavingMessage("Open", 0); editor.emitSceneSavingMessage("<b>x</b>", 50) },
              head: "Saving Scene(s)", text: "Saving Scene(s) In fixture - <b>x</b>" }
        ]
    }
    function test_statusDialog(d) {
        setUpView()
        d.send()
        tryCompare(view.dialog, "visible", true)
        compare(view.dialog.headingText, d.head)
        compare(view.dialog.messageText, d.text)
        compare(view.dialog.messageTextFormat, Text.PlainText)
    }

    // A save that stores scenes into several fixtures: each fixture's failure stays on
    // screen through the later progress, the save's end and the show's start, until
    // the user closes it; the next save without failures closes as before.
    function test_failuresOutliveTheSave_data() {
        return [
            { tag: "store", start: false },
            { tag: "store and start the show", start: true }
        ]
    }
    function test_failuresOutliveTheSave(d) {
        setUpView()
        var first = "Scene(s) 2 could not be stored in fixture Spot (7ff400000011). It plays 1 scene(s)."
        var second = "Scene(s) 1, 2 could not be stored in fixture Wash (7ff400000012). It plays 0 scene(s)."
        editor.emitSceneSavingMessage("Open", 0)
        editor.emitSceneSavingMessage(" ( 0 / 4 )", 0)
        editor.emitFailedMessage(first)
        editor.emitSceneSavingMessage(" ( 2 / 4 )", 50)
        editor.emitFailedMessage(second)
        editor.emitSceneSavingMessage(" ( 3 / 4 )", 75)
        editor.emitSceneSavingMessage(" Completed ", 0)
        if (d.start)
            editor.emitDisconnectMessage("Open")
        wait(50)
        verify(view.dialog.visible)
        compare(view.dialog.nickname, "Failed")
        compare(view.dialog.messageText, first + "\n\n" + second
                + (d.start ? "\n\n" + PR.const_SA_DISCONNECT_TEXT : ""))
        view.dialog.okButtonPressed()
        tryCompare(view.dialog, "visible", false)

        editor.emitSceneSavingMessage("Open", 0)
        editor.emitSceneSavingMessage(" ( 0 / 4 )", 0)
        editor.emitSceneSavingMessage(" Completed ", 0)
        tryCompare(view.dialog, "visible", false)
    }

    // An action that first stops what runs (SAVE stops the show, RUN SHOW the preview)
    // gets the stop's failure just before its own answer: the failure stays above that
    // answer, the answer's buttons still do what they did, and it all goes when the
    // user closes the dialog.
    function test_failureStaysAboveTheNextAnswer_data() {
        return [
            { tag: "show saved", send: function () { timing.saveShowResponse(1) },
              nick: "Saved", head: "STATUS", text: PR.const_SA_SHOW_SAVED },
            { tag: "show not saved", send: function () { timing.saveShowResponse(-1) },
              nick: "Saved", head: "STATUS", text: PR.const_SA_SHOW_SAVE_ERROR },
            { tag: "replace question, then saved", send: function () { timing.saveShowResponse(0) },
              nick: "Overwrite", head: "STATUS", text: PR.const_SA_REPLACE_SHOW, replace: true },
            { tag: "fixture ID not set", send: function () { timing.autoAssignResponse(0) },
              nick: "FixtureId", head: "STATUS", text: PR.const_SA_ID_FAILED },
            { tag: "limit reached", send: function () { editor.emitLimitMessage("Limit Reached", "Maximum") },
              nick: "LimitReached", head: "Limit Reached", text: "Maximum" },
            // the show's start stores the scenes first: the saving notice neither
            // replaces nor drops the failure, nor does its end close it
            { tag: "scenes stored for the show", send: function () {
                  editor.emitSceneSavingMessage("Open", 0)
                  editor.emitSceneSavingMessage(" ( 1 / 2 )", 50)
                  editor.emitSceneSavingMessage(" Completed ", 0) },
              nick: "Failed", head: "STATUS", text: "" }
        ]
    }
    function test_failureStaysAboveTheNextAnswer(d) {
        setUpView()
        var failure = "The show could not be stopped in fixture(s) Spot 33 (7ff400000021)."
        editor.emitFailedMessage(failure)
        d.send()
        wait(50)
        verify(view.dialog.visible)
        compare(view.dialog.nickname, d.nick)
        compare(view.dialog.headingText, d.head)
        compare(view.dialog.messageText, d.text === "" ? failure : failure + "\n\n" + d.text)
        if (d.replace) {
            verify(view.dialog.showCancel)
            view.dialog.okButtonPressed()
            compare(StandInLog.of("Timing.writeShowDataToFile"), [true])
            compare(view.dialog.messageText, failure + "\n\n" + PR.const_SA_SHOW_SAVED)
        }
        view.dialog.okButtonPressed()
        tryCompare(view.dialog, "visible", false)
        // read and closed: the next answer stands alone
        timing.saveShowResponse(1)
        tryCompare(view.dialog, "visible", true)
        compare(view.dialog.messageText, PR.const_SA_SHOW_SAVED)
    }

    // A failure that arrives while the replace question waits for the user's answer:
    // the question stays asked with its buttons, the failure shows above it, and the
    // answer given does what it did (Replace writes and names the failure again with
    // the outcome; Cancel writes nothing). Neither is lost.
    function test_failureWhileTheReplaceQuestionWaits_data() {
        return [
            { tag: "replaced", replace: true, failures: 1 },
            { tag: "cancelled", replace: false, failures: 1 },
            { tag: "two failures, replaced", replace: true, failures: 2 }
        ]
    }
    function test_failureWhileTheReplaceQuestionWaits(d) {
        setUpView()
        var texts = ["The show could not be stopped in fixture(s) Spot 33 (7ff400000021).",
                     "Scene(s) 2 could not be stored in fixture Wash (7ff400000012). It plays 1 scene(s)."]
        timing.saveShowResponse(0)
        tryCompare(view.dialog, "visible", true)
        compare(view.dialog.nickname, "Overwrite")
        var failed = []
        for (var i = 0; i < d.failures; ++i) {
            failed.push(texts[i])
            editor.emitFailedMessage(texts[i])
        }
        wait(50)
        verify(view.dialog.visible)
        compare(view.dialog.nickname, "Overwrite")
        verify(view.dialog.showOK)
        verify(view.dialog.showCancel)
        var failure = failed.join("\n\n")
        compare(view.dialog.messageText, failure + "\n\n" + PR.const_SA_REPLACE_SHOW)
        if (d.replace) {
            view.dialog.okButtonPressed()
            compare(StandInLog.of("Timing.writeShowDataToFile"), [true])
            compare(view.dialog.messageText, failure + "\n\n" + PR.const_SA_SHOW_SAVED)
            view.dialog.okButtonPressed()
        } else {
            view.dialog.cancelButtonPressed()
            compare(StandInLog.of("Timing.writeShowDataToFile"), [])
        }
        tryCompare(view.dialog, "visible", false)
    }

    // The saving bar shows how far the save has come: the editor counts in percent,
    // as the bar does.
    function test_savingProgressShowsThePercent() {
        setUpView()
        editor.emitSceneSavingMessage("Open", 0)
        editor.emitSceneSavingMessage(" ( 2 / 4 )", 50)
        var bar = findChild(view.dialog, "dialogProgress")
        verify(bar)
        verify(bar.visible)
        tryCompare(bar, "position", 0.5)
        editor.emitSceneSavingMessage(" ( 3 / 4 )", 75)
        tryCompare(bar, "position", 0.75)
        editor.emitSceneSavingMessage(" Completed ", 0)
        tryCompare(view.dialog, "visible", false)
    }

    function test_autoAssignSuccessIsSilent() {
        setUpView()
        timing.autoAssignResponse(1)
        wait(0)
        verify(!view.dialog.visible)
    }

    // ------------------------------------------------------------ leaving
    function test_leave_data() {
        return [
            { tag: "create, nothing played", mode: "CREATE MODE", play: false, run: false,
              calls: ["backClicked"], clear: true },
            { tag: "create after a preview", mode: "CREATE MODE", play: true, run: false,
              calls: ["stopAll", "backClicked"], clear: false },
            { tag: "edit while the show runs", mode: "EDIT MODE", play: false, run: true,
              calls: ["stopShow", "backClicked"], clear: false },
            { tag: "preview and show running", mode: "CREATE MODE", play: true, run: true,
              calls: ["stopAll", "stopShow", "backClicked"], clear: false }
        ]
    }
    function test_leave(d) {
        setUpView()
        view.modeText = d.mode
        addTimingRows(1)
        if (d.run)
            view.runClicked()
        if (d.play)
            view.previewClicked()
        var before = calls().length
        view.leaveConfirmed()
        compare(calls().slice(before), d.calls)
        compare(StandInLog.of("Timing.backClicked"), [d.clear])
    }

    function test_backAsks() {
        setUpView()
        var spy = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "leaveAsked" })
        mouseClick(item("backToSelection"))
        compare(spy.count, 1)
        compare(StandInLog.count("Timing.backClicked"), 0)
    }
    Component { id: spyComponent; SignalSpy {} }

    function test_hidingStopsPreviewAndShow() {
        setUpView()
        addTimingRows(1)
        view.runClicked()
        view.previewClicked()
        view.visible = false
        compare(calls().slice(-2), ["stopAll", "stopShow"])
        compare(StandInLog.of("RDM_ControllerObj.notifyFixtureDiscoveryModeChange").slice(-1)[0], true)
    }

    // ------------------------------------------------------------ short pages
    // The view's area on a laptop's and a full-HD screen, the main window maximised (the
    // frame's title and menu bars and the page's title and footer take the rest, as the
    // program measured them): the
    // STATUS heading stands whole in the view, below the controls, which scroll where
    // the area is short, so that the last of them (SAVE SHOW TO DISK) is reached too.
    readonly property var fontFiles: ["TitilliumWeb-Regular.woff", "TitilliumWeb-SemiBold.woff"]
    function test_statusHeadingInView_data() {
        return [
            { tag: "1280 x 720", width: 1274, height: 572 },
            { tag: "1366 x 768", width: 1360, height: 620 },
            { tag: "1920 x 1080", width: 1914, height: 932 }
        ]
    }
    // the program's own font, which sets the height of every text and button
    Component { id: fontComponent; FontLoader {} }
    function test_statusHeadingInView(d) {
        for (var f = 0; f < fontFiles.length; ++f) {
            var font = createTemporaryObject(fontComponent, testCase, { source: "../../Fonts/Titillium_Web/" + fontFiles[f] })
            tryCompare(font, "status", FontLoader.Ready)
        }
        setUpView()
        view.width = d.width
        view.height = d.height
        var heading = item("statusArea")
        verify(heading !== null)
        // where an item stands inside a box: whole, or how it is cut
        function within(it, box) {
            var at = it.mapToItem(box, 0, 0)
            return at.y >= -0.5 && at.y + it.height <= box.height + 0.5 && it.height > 0
        }
        function where(it) {
            var at = it.mapToItem(view, 0, 0)
            return it.objectName + " at " + Math.round(at.y) + ".." + Math.round(at.y + it.height) + " in a view of " + view.height
        }
        tryVerify(function () { return within(heading, view) }, 5000, where(heading))
        for (var box = heading.parent; box && box !== view; box = box.parent)
            if (box.clip)
                verify(within(heading, box), where(heading) + ", cut by its box")
        var scroll = item("sceneControlsScroll")
        var save = item("saveShow")
        verify(scroll !== null && save !== null)
        // the heading is not drawn over the controls
        verify(heading.mapToItem(view, 0, 0).y >= scroll.mapToItem(view, 0, 0).y + scroll.height, where(heading))
        // the last control is in sight, scrolled to where the area is short
        if (!within(save, scroll)) {
            verify(scroll.contentHeight > scroll.height, where(save))
            scroll.contentY = scroll.contentHeight - scroll.height
        }
        tryVerify(function () { return within(save, scroll) }, 5000, where(save))
    }

    // ------------------------------------------------------------ ticks
    function test_tickOrder() {
        setUpView()
        addTimingRows(1)
        proxy.append({ parameterValue: false, selection: false, modified: false, viewEnabled: true })
        view.previewClicked()
        view.tickPressed(0, 0, 0, true)
        compare(calls().slice(-3), ["stopAll", "refreshScene", "storeTiming"])
        compare(StandInLog.of("SceneEditor.valueChanged"), [[0, 0, true]])
    }

    // ------------------------------------------------------------ DMX information icon
    function test_dmxInfoIcon_data() {
        return [
            { tag: "list there", text: "Mode 1", available: true, shown: true },
            { tag: "list not there", text: "Mode 1", available: false, shown: false },
            { tag: "not read", text: "N/A", available: true, shown: false }
        ]
    }
    function test_dmxInfoIcon(d) {
        setUpView()
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 6)
        StandInLog.setAnswer("SceneEditor.getListAvailability", d.available)
        var cell = createTemporaryObject(showCellComponent, host.contentItem, {
            view: view, row: 0, column: 6, parameterValue: d.text, selection: false, modified: false, viewEnabled: true
        })
        compare(findChild(cell, "sceneInfoIcon_0").visible, d.shown)
    }

    function test_dmxInfoPopup() {
        setUpView()
        StandInLog.setAnswer("SceneEditor.getHead", "Head")
        StandInLog.setAnswer("SceneEditor.getList", "")
        view.showDmxInfo(0, 6, 0)
        compare(StandInLog.of("Config.popupDmxInfoOpen")[0], ["Head", "Desc", PR.const_RDM_DMX_WAIT])
        StandInLog.setAnswer("SceneEditor.getList", "1 Dimmer\n**End**")
        tryVerify(function () {
            var updates = StandInLog.of("Config.popupDmxInfoUpdate")
            return updates.length > 0 && updates[updates.length - 1][2] === "1 Dimmer\n"
        })
        var count = StandInLog.count("Config.popupDmxInfoUpdate")
        wait(300)
        compare(StandInLog.count("Config.popupDmxInfoUpdate"), count)
    }

    // A label in markup shows its tags.
    function test_labelsArePlain() {
        setUpView()
        StandInLog.setAnswer("ParameterProxy.sourceColumn", 3)
        var cell = createTemporaryObject(showCellComponent, host.contentItem, {
            view: view, row: 0, column: 3, parameterValue: "<img src=x>", selection: false, modified: false,
            viewEnabled: true
        })
        var texts = []
        for (var i = 0; i < cell.children.length; ++i) {
            var c = cell.children[i]
            if (c.textFormat !== undefined && c.text !== undefined)
                texts.push(c)
        }
        verify(texts.length > 0)
        compare(texts[0].textFormat, Text.PlainText)
        compare(texts[0].text, "<img src=x>")
    }

    // ------------------------------------------------------------ loading queue
    function fakes(list) {
        var made = {}
        for (var i = 0; i < list.length; ++i)
            made[list[i].name] = createTemporaryObject(fakeFaderComponent, testCase, list[i])
        return made
    }
    function test_loadQueueOrder() {
        StandInLog.reset()
        var queue = createTemporaryObject(queueComponent, testCase)
        var f = fakes([{ name: "a" }, { name: "b", shown: true }, { name: "c" }, { name: "d", shown: true }])
        queue.register(f.a, false)   // nothing loads: a is next
        queue.register(f.b, true)
        queue.register(f.c, false)
        queue.register(f.d, true)
        compare(queue.loading, f.a)
        // a scroll holds the turn back; a goes on when it ends
        queue.paused = true
        wait(20)
        verify(!f.a.loadGranted)
        queue.paused = false
        // the turn is granted in an event-loop turn of its own
        tryCompare(f.a, "loadGranted", true)
        compare(StandInLog.of("Queue.granted"), ["a"])
        var order = ["a", "b", "d", "c"]
        for (var i = 0; i < order.length; ++i) {
            tryCompare(f[order[i]], "loadGranted", true)
            queue.finished(f[order[i]])
        }
        compare(StandInLog.of("Queue.granted"), order)
        compare(queue.pending, 0)
        compare(queue.loading, null)
    }
    function test_loadQueuePausesAndResorts() {
        StandInLog.reset()
        var queue = createTemporaryObject(queueComponent, testCase)
        var f = fakes([{ name: "a", shown: true }, { name: "b" }, { name: "c" }])
        queue.paused = true
        queue.register(f.a, true)
        queue.register(f.b, false)
        queue.register(f.c, false)
        compare(StandInLog.of("Queue.granted"), [])
        // scrolled: c came into sight, a went out
        f.a.shown = false
        f.c.shown = true
        queue.paused = false
        tryCompare(f.c, "loadGranted", true)
        compare(StandInLog.of("Queue.granted"), ["c"])
        queue.finished(f.c)
        tryCompare(f.a, "loadGranted", true)
        compare(StandInLog.of("Queue.granted"), ["c", "a"])
        // a delegate that goes away while loading passes its turn on
        queue.remove(f.a)
        tryCompare(f.b, "loadGranted", true)
        compare(StandInLog.of("Queue.granted"), ["c", "a", "b"])
        queue.clear()
        compare(queue.pending, 0)
    }

    // A long strip: every fader's controls get built, the ones in sight first.
    function test_stripLoadsEveryFader() {
        setUpView()
        var channels = []
        for (var i = 0; i < 30; ++i)
            channels.push({ name: "Ch " + i, value: i })
        StandInLog.setAnswer("SceneEditor.channels", channels)
        editor.getLastRowIndex = 0
        tryVerify(function () { return item("faderValue_29") !== null }, 20000)
        compare(view.faderQueue.pending, 0)
        compare(item("faderValue_29").value, 29)
    }
}
