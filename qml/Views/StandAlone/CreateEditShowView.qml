import QtQuick
import QtQuick.Controls
import QtQml.Models
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR
import "SceneValues.js" as Values

// The scene editor of the stand-alone page: the editor's fixtures in a table, one
// fader per channel of the edited fixture below it, and on the right the scene
// controls and the status dialog. Everything shown comes from the scene editor model.
Item {
    id: sceneView
    objectName: "createEditShowView"
    property var globalConfig: null
    // "CREATE MODE" or "EDIT MODE"
    property string modeText: PR.const_SA_CREATE_MODE
    readonly property var configure: globalConfig ? globalConfig.ctxRdmConfigure : null
    // the stand-ins of the smoke walk may lack any of these
    readonly property var editor: configure ? configure.createTableModel : null
    readonly property var showProxy: configure ? configure.stShowModelSortFilter : null
    readonly property var showSelection: configure ? configure.stShowViewTableSelectionModel : null
    readonly property var selectTable: configure ? configure.selectTableModel : null
    readonly property var timing: configure ? configure.setTimingTableModel : null
    readonly property var timingProxy: configure ? configure.stShowTimingModelSortFilter : null
    readonly property var timingSelection: configure ? configure.stShowTimingTableSelectionModel : null
    readonly property var rdmController: globalConfig ? globalConfig.ctxRdmController : null
    // the channel readout: percentages when the stored type says so, else raw values
    property bool percentMode: globalConfig !== null
                               && globalConfig.storedText(PR.const_SA_TYPE_KEY, "") === PR.const_SA_PERCENTAGE

    property bool isEdited: true
    property bool cntlKey_Pressed: false
    property bool sceneModifiedInCreatePg: false
    readonly property int selectCnt: editor && editor.getLastRowIndex >= 0 ? editor.getLastRowIndex + 1 : 0
    readonly property int currentScene: editor ? editor.currentScene : 0
    readonly property int availableScene: editor ? editor.availableScene : 0
    readonly property int maxScene: editor ? editor.maxScene : 0
    // the scene shown was not read from a fixture: it is kept there until values are set
    readonly property bool sceneUnread: editor !== null && editor.currentSceneUnread === true
    // no scene is current while the editor holds none, whatever row was clicked last
    readonly property string sceneLine: PR.const_SA_SCENE + (selectCnt >= 1 && availableScene > 0 ? currentScene + 1 : currentScene)
                                        + PR.const_SA_OF + availableScene
    readonly property alias dialog: statusDialog
    readonly property alias faderQueue: faderLoadQueue
    readonly property alias showNameField: showName
    // the preview plays the scenes in the fixtures (the timing table's flag)
    readonly property bool previewRunning: timing !== null && timing.timerStatus === true
    property bool showRunning: false
    // Starts asked for whose answer has not come: only the last one's answer tells
    // whether the show runs.
    property int showStartsPending: 0
    // rows of the timing table (one per scene of the show)
    property int timingRows: 0
    // automatic preview steps taken; the timing bars start again on each
    property int previewSteps: 0
    property int timingSelectionRevision: 0
    readonly property string previewLabel: previewRunning ? PR.const_SA_STOP : PR.const_SA_PREVIEW
    readonly property real scaleX: globalConfig ? globalConfig.screenScaleX : 1.0
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    // Add copies the shown scene and Delete removes it: neither has anything to work on
    // while the editor holds no scene, whatever row was clicked last, and Delete keeps
    // the last scene of a show.
    readonly property bool canAddScene: selectCnt >= 1 && availableScene >= 1 && maxScene !== availableScene
    readonly property bool canDeleteScene: selectCnt >= 1 && availableScene > 1

    // A user edit: the scenes differ from the last preview.
    function editStarted() { isEdited = true }

    function selectCell(row, column) {
        if (!showProxy || !showSelection)
            return
        // the selection is kept over the proxy the table shows
        var index = showProxy.index(row, column)
        showSelection.select(index, cntlKey_Pressed ? ItemSelectionModel.Toggle : ItemSelectionModel.ClearAndSelect)
        showSelection.setCurrentIndex(index, ItemSelectionModel.NoUpdate)
    }
    function tickPressed(row, column, sourceRow, checked) {
        if (!editor)
            return
        stopPreviewIfRunning()
        restartFaderLoading()
        selectCell(row, column)
        if (timing)
            timing.refreshScene()
        editor.valueChanged(sourceRow, 0, checked)
        if (timing)
            timing.storeTiming()
    }
    // Two fixtures with equal fader lists leave the strip's model unchanged, so the
    // delegates still waiting are asked again once the tick has landed.
    function restartFaderLoading() {
        faderLoadQueue.clear()
        reRegisterTimer.restart()
    }
    function reRegisterFaders() {
        var items = faderStrip.contentItem.children
        for (var i = 0; i < items.length; ++i) {
            var d = items[i]
            if (d.askForTurn !== undefined && !d.loadGranted)
                d.askForTurn()
        }
    }
    // The last fader is built: the timings and the shown scene are brought in line.
    function lastFaderSettled() { lastFaderTimer.restart() }
    // A value typed, stepped or wheeled into a fader's box.
    function valueBoxEdited(fader, boxValue) {
        if (!editor)
            return
        var index = fader.index
        if (fader.described) {
            var value = boxValue
            if (percentMode) {
                // a channel without sets (maximum 0) takes no percentage
                value = Values.rawOfChannelPercent(boxValue, editor.getChannelMax(index))
                if (value < 0)
                    return
            } else {
                value = Values.capRaw(boxValue, fader.range)
            }
            stopPreviewIfRunning()
            editStarted()
            editor.set_channelList(index, value)
            // a value of another function of the channel switches to that function
            var sets = editor.channel_valList(index)
            var last = Values.lastWheelEntry(sets)
            var outside = last < 2 || value < Number(sets[2]) || value > Number(sets[last])
            var entry = percentMode || outside ? editor.check_Range(index, value) : -1
            if (entry !== -1) {
                editor.set_functionsList(index, entry, false, editor.channel_functionsList(index)[entry])
                fader.listRevision++
            } else if (value > editor.current_DmxToList(index)) {
                editor.set_channelList(index, editor.current_DmxToList(index))
            }
        } else {
            stopPreviewIfRunning()
            editStarted()
            var raw = percentMode ? Values.rawOfRangePercent(boxValue, fader.range) : Values.capRaw(boxValue, fader.range)
            editor.setChannelValue(index, raw)
            editor.valueEmit()
        }
    }
    // ------------------------------------------------------------ preview, run, save
    function stopPreviewIfRunning() {
        if (previewRunning && timing)
            timing.stopAll()
    }
    function previewClicked() {
        if (!timing)
            return
        if (previewRunning) {
            timing.stopAll()
        } else {
            sceneModifiedInCreatePg = true
            timing.playAll(isEdited)
            isEdited = false
        }
    }
    // The Duration bar of the playing scene ran out: the next scene plays. The step
    // talks to the fixtures, so it runs as a job, never on the window's thread.
    function previewStep() {
        if (!timing || !previewRunning)
            return
        previewSteps++
        timing.previewScenes()
    }
    function runClicked() {
        if (!timing)
            return
        stopPreviewIfRunning()
        sceneModifiedInCreatePg = true
        showRunning = !showRunning
        if (showRunning) {
            showStartsPending++
            timing.startShow()
        } else {
            timing.stopShow()
        }
    }
    // A show that started in no fixture runs nowhere: RUN SHOW is offered again.
    function showStartAnswered(started) {
        if (showStartsPending > 0)
            showStartsPending--
        if (!started && showStartsPending === 0)
            showRunning = false
    }
    // A save that failed says why (the folder cannot be written, the disk is full).
    function saveFailedText() {
        var why = timing.saveFailure()
        return why === "" ? PR.const_SA_SHOW_SAVE_ERROR : PR.const_SA_SHOW_SAVE_ERROR + "\n" + why
    }
    // A save that worked names the fixtures the file could not hold, with why.
    function savedText() {
        var notice = timing.saveNotice()
        return notice === "" ? PR.const_SA_SHOW_SAVED : PR.const_SA_SHOW_SAVED + "\n" + notice
    }
    // The name may come from an imported file: all of it is checked, not only what
    // was typed, since it becomes the file's name.
    function saveClicked() {
        if (!timing)
            return
        var name = showName.text
        if (!Values.showNameAccepted(name)) {
            showMessage("ShowName", PR.const_SA_STATUS, PR.const_SA_SHOW_NAME_RULE, false)
            return
        }
        stopPreviewIfRunning()
        if (showRunning) {
            showRunning = false
            timing.stopShow()
        }
        timing.saveShowToFile(name)
    }
    // The timing table adds and deletes as a job, after stopping a running preview.
    // Only a change that can happen marks the show edited: a show that did not change
    // is not stored again before the next preview.
    function addSceneClicked() {
        if (!timing || !canAddScene)
            return
        timing.addScene(previewRunning)
        isEdited = true
    }
    function deleteSceneClicked() {
        if (!timing || !canDeleteScene)
            return
        timing.delScene(previewRunning)
        isEdited = true
    }
    function scenePrevious() {
        stopPreviewIfRunning()
        editor.prevScene()
    }
    function sceneNext() {
        stopPreviewIfRunning()
        editor.nextScene()
    }
    // The leave confirmation's Yes: preview and show stop first, so that the way back
    // finds the fixtures idle and restores their saved modes; then the timing table
    // leads back to the fixture selection.
    function leaveConfirmed() {
        var clearPlayback = modeText === PR.const_SA_CREATE_MODE && !sceneModifiedInCreatePg
        if (timing) {
            if (previewRunning)
                timing.stopAll()
            if (showRunning) {
                showRunning = false
                timing.stopShow()
            }
        }
        if (showSelection)
            showSelection.clear()
        if (timing)
            timing.backClicked(clearPlayback)
    }
    // A timing cell edited: a time over 16 bits of tenths is held to the largest.
    function timingEdited(sourceRow, sourceColumn, text) {
        if (!timing)
            return
        var shown = String(text).trim()
        if (Number(shown) > PR.const_SA_MAX_SECONDS)
            shown = String(PR.const_SA_MAX_SECONDS)
        stopPreviewIfRunning()
        isEdited = true
        timing.valueChanged(sourceRow, sourceColumn, shown)
    }
    function selectTimingCell(row, column) {
        if (!timingSelection || !timingProxy)
            return
        var index = timingProxy.index(row, column)
        timingSelection.select(index, cntlKey_Pressed ? ItemSelectionModel.Toggle : ItemSelectionModel.ClearAndSelect)
        timingSelection.setCurrentIndex(index, ItemSelectionModel.NoUpdate)
    }
    function timingCellSelected(row, column) {
        return timingSelection !== null && timingProxy !== null && timingSelection.isSelected(timingProxy.index(row, column))
    }
    function refreshTimingRows() { timingRows = timing ? timing.rowCount() : 0 }
    function showMessage(nick, title, text, progress) {
        statusDialog.dialogBoxContentChange(nick, title, withFailures(text), true)
        statusDialog.showProgress = !!progress
        statusDialog.show()
    }
    // ------------------------------------------------------------ DMX information
    property int dmxInfoRow: -1
    function dmxInfoOf(row) {
        var description = selectTable
                ? selectTable.getDes(0, row, editor.getModel(row), editor.getMode(row)) : ""
        var text = editor.getList(row)
        var ended = text.indexOf(PR.const_RDM_DMX_END) >= 0
        if (ended)
            text = text.replace(PR.const_RDM_DMX_END, "")
        if (text === "")
            text = PR.const_RDM_DMX_WAIT
        return { head: editor.getHead(row), description: description, text: text, ended: ended }
    }
    function showDmxInfo(row, column, sourceRow) {
        if (!editor || !globalConfig)
            return
        selectCell(row, column)
        dmxInfoRow = sourceRow
        var info = dmxInfoOf(sourceRow)
        globalConfig.popupDmxInfoOpen(info.head, info.description, info.text)
        if (!info.ended)
            dmxInfoTimer.start()
    }
    function dmxInfoTick() {
        if (!editor || !globalConfig || !globalConfig.dmxInfoVisible) {
            dmxInfoTimer.stop()
            return
        }
        var info = dmxInfoOf(dmxInfoRow)
        if (info.ended)
            dmxInfoTimer.stop()
        globalConfig.popupDmxInfoUpdate(info.head, info.description, info.text)
    }

    // Failures reported since the status dialog was last closed. The dialog is modal:
    // while they show, nothing new is asked, and what comes is the rest of the action
    // that failed (SAVE stops a running show first, RUN SHOW stops the preview and
    // stores the scenes), which must not replace them before they were read.
    property var failureTexts: []
    function withFailures(text) {
        return failureTexts.length === 0 ? text : failureTexts.join("\n\n") + "\n\n" + text
    }
    function showFailures(tail) {
        var text = failureTexts.join("\n\n")
        if (tail !== "")
            text += "\n\n" + tail
        statusDialog.dialogBoxContentChange("Failed", PR.const_SA_STATUS, text, true)
        statusDialog.showProgress = false
        statusDialog.show()
    }
    function showLimit(title, text) {
        statusDialog.dialogBoxContentChange("LimitReached", title, withFailures(text), true)
        statusDialog.show()
    }

    onVisibleChanged: {
        if (visible) {
            isEdited = true
            sceneModifiedInCreatePg = false
            // The name the show was saved under, every "." kept: saving under it
            // replaces that show's own file.
            showName.text = selectTable ? selectTable.selectedShowFile.replace(/\.StandAloneShow$/i, "") : ""
            refreshTimingRows()
        } else {
            if (timing) {
                if (previewRunning)
                    timing.stopAll()
                if (showRunning) {
                    showRunning = false
                    timing.stopShow()
                }
            }
            if (rdmController)
                rdmController.notifyFixtureDiscoveryModeChange(true)
            statusDialog.close()
            dmxInfoTimer.stop()
            if (showSelection)
                showSelection.clear()
        }
    }
    // discovery may run only while nothing previews in the fixtures
    onPreviewLabelChanged: {
        if (rdmController)
            rdmController.notifyFixtureDiscoveryModeChange(previewLabel === PR.const_SA_PREVIEW)
    }
    // the way back, asked by the back button; the page confirms and calls leaveConfirmed
    signal leaveAsked()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Control && editor) { cntlKey_Pressed = true; editor.ctrlPressed(true) }
    }
    Keys.onReleased: function (event) {
        if (event.key === Qt.Key_Control && editor) { cntlKey_Pressed = false; editor.ctrlPressed(false) }
    }

    FaderLoadQueue {
        id: faderLoadQueue
        paused: faderStrip.moving
    }
    Timer { id: reRegisterTimer; interval: 16; onTriggered: sceneView.reRegisterFaders() }
    Timer {
        id: lastFaderTimer
        interval: 100
        onTriggered: {
            if (sceneView.timing)
                sceneView.timing.storeTiming()
            if (sceneView.editor)
                sceneView.editor.refreshScene()
        }
    }
    Timer { id: dmxInfoTimer; interval: 100; repeat: true; onTriggered: sceneView.dmxInfoTick() }

    Connections {
        target: sceneView.timing
        function onRowsInserted() { sceneView.refreshTimingRows() }
        function onRowsRemoved() { sceneView.refreshTimingRows() }
        function onModelReset() { sceneView.refreshTimingRows() }
        function onSaveShowResponse(respCode) {
            if (respCode === 0)
                statusDialog.dialogBoxContentChange("Overwrite", PR.const_SA_STATUS,
                                                    sceneView.withFailures(PR.const_SA_REPLACE_SHOW), true, false, true)
            else
                statusDialog.dialogBoxContentChange("Saved", PR.const_SA_STATUS,
                                                    sceneView.withFailures(respCode === 1 ? sceneView.savedText()
                                                                                          : sceneView.saveFailedText()),
                                                    true)
            statusDialog.showProgress = false
            statusDialog.show()
        }
        function onShowStartAnswered(started) { sceneView.showStartAnswered(started) }
        function onAutoAssignResponse(respCode) {
            if (respCode === 1)
                return
            sceneView.showMessage("FixtureId", PR.const_SA_STATUS,
                                  respCode === -1 ? PR.const_SA_ID_TIMEOUT : PR.const_SA_ID_FAILED, false)
        }
    }
    Connections {
        target: sceneView.timingSelection
        function onSelectionChanged() { sceneView.timingSelectionRevision++ }
    }
    Connections {
        target: statusDialog
        function onOkButtonPressed() {
            if (statusDialog.nickname === "Overwrite" && sceneView.timing) {
                var written = sceneView.timing.writeShowDataToFile(true)
                sceneView.showMessage("Saved", PR.const_SA_STATUS,
                                      written ? sceneView.savedText() : sceneView.saveFailedText(), false)
                return
            }
            statusDialog.close()
        }
        function onCancelButtonPressed() { statusDialog.close() }
        function onClosed() { sceneView.failureTexts = [] }
    }

    Connections {
        target: sceneView.editor
        function onEmitLimitMessage(title, text) { sceneView.showLimit(title, text) }
        // Each fixture's failure stays on screen until the user closes it: the saving
        // progress, its end and the show's start never replace it.
        function onEmitFailedMessage(text) {
            sceneView.failureTexts = sceneView.failureTexts.concat([text])
            // The replace question waits for the user's answer: it stays asked, with
            // its buttons, and the failure joins it above the question.
            if (statusDialog.visible && statusDialog.nickname === "Overwrite") {
                statusDialog.messageText = sceneView.withFailures(PR.const_SA_REPLACE_SHOW)
                return
            }
            sceneView.showFailures("")
        }
        function onEmitSceneSavingMessage(text, perc) {
            // a failure still shown stays, through the saving and its end
            if (sceneView.failureTexts.length > 0) {
                return
            } else if (text === PR.const_SA_MSG_OPEN) {
                statusDialog.dialogBoxContentChange("Saving", PR.const_SA_SAVING_HEAD, PR.const_SA_SAVING_TEXT, false)
                statusDialog.showProgress = true
                statusDialog.progressValue = 0
                statusDialog.show()
            } else if (text === PR.const_SA_MSG_COMPLETED) {
                statusDialog.showProgress = false
                statusDialog.close()
            } else {
                statusDialog.messageText = PR.const_SA_SAVING_TEXT + text
                // the editor counts in percent, as the dialog's bar does
                statusDialog.progressValue = perc
            }
        }
        function onEmitDisconnectMessage(text) {
            if (text !== PR.const_SA_MSG_OPEN)
                return
            if (sceneView.failureTexts.length > 0) {
                sceneView.showFailures(PR.const_SA_DISCONNECT_TEXT)
                return
            }
            statusDialog.dialogBoxContentChange("Disconnect", PR.const_SA_INFORMATION, PR.const_SA_DISCONNECT_TEXT, true)
            statusDialog.show()
        }
    }

    // ------------------------------------------------------------ fixture table
    TovrekTableView {
        id: fixtureTable
        objectName: "sceneFixtureTable"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.right: rightColumn.left
        anchors.margins: 8
        height: parent.height * 0.38
        tableModel: sceneView.showProxy
        tableDelegate: ShowViewTableDelegate { view: sceneView }
        tableStateText: sceneView.selectTable && sceneView.selectTable.dicoveredFixtureCount === 0
                        ? PR.const_SA_NO_FIXTURES : PR.const_SA_NO_MATCH
        columnWidthProvider: function (column) {
            return sceneView.selectTable && sceneView.showProxy
                    ? sceneView.selectTable.getColumnWidth(sceneView.showProxy.getSourceModelColumn(column)) : 110
        }
        // a dragged border stores the column's width for the user, as on the other tables
        resizableColumns: true
        onColumnResized: function (column, width) {
            if (!sceneView.selectTable || !sceneView.showProxy)
                return
            var source = sceneView.showProxy.getSourceModelColumn(column)
            if (source < 0)
                return
            sceneView.selectTable.setColumnWidth(source, Math.round(width))
            tableView.forceLayout()
        }
    }

    // ------------------------------------------------------------ fader strip
    ListView {
        id: faderStrip
        objectName: "faderStrip"
        anchors.left: parent.left
        anchors.right: rightColumn.left
        anchors.top: fixtureTable.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 8
        orientation: ListView.Horizontal
        clip: true
        // every delegate exists (a light frame); their controls are built in turn
        cacheBuffer: Math.max(0, count * PR.const_SA_FADER_WIDTH)
        model: sceneView.editor && sceneView.selectCnt >= 1 ? sceneView.editor.getFaderList : []
        delegate: SceneFaderDelegate { view: sceneView }
        ScrollBar.horizontal: TovrekScrollbar {}
    }

    // ------------------------------------------------------------ right column
    // The controls scroll where the page is short (a laptop's screen), with a scroll bar
    // that says so; the STATUS heading below them stays in view.
    Item {
        id: rightColumn
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: 320 * sceneView.scaleX

    Flickable {
        id: rightScroll
        objectName: "sceneControlsScroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.min(contentHeight, parent.height - statusArea.height - rightContent.spacing)
        contentHeight: rightContent.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: TovrekScrollbar { id: rightBar }

    Column {
        id: rightContent
        // beside the scroll bar while it shows
        width: rightScroll.width - (rightBar.size < 1.0 ? rightBar.width : 0)
        spacing: 8

        Text {
            text: PR.const_SA_SHOW_NAME
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_12)
        }
        TovrekTextField {
            id: showName
            objectName: "showNameField"
            width: parent.width
            placeholderText: PR.const_SA_SHOW_NAME_HINT
            validator: RegularExpressionValidator { regularExpression: /[a-z0-9A-Z ]+/ }
        }
        TovrekButton {
            objectName: "backToSelection"
            lbl_text: PR.const_SA_BACK
            onClickedList: sceneView.leaveAsked()
        }

        Text {
            objectName: "sceneSetupHeader"
            text: PR.const_SA_SCENE_SETUP + sceneView.modeText
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_14)
        }
        Text {
            objectName: "sceneLine"
            text: sceneView.sceneLine
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_12)
        }
        Text {
            objectName: "sceneUnreadNote"
            visible: sceneView.sceneUnread
            text: PR.const_SA_SCENE_UNREAD
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_12)
        }
        Grid {
            columns: 2
            spacing: 8
            TovrekButton {
                objectName: "scenePrevious"
                lbl_text: PR.const_SA_PREVIOUS
                enabled: sceneView.selectCnt >= 1 && sceneView.availableScene > 1
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.scenePrevious()
            }
            TovrekButton {
                objectName: "sceneNext"
                lbl_text: PR.const_SA_NEXT
                enabled: sceneView.selectCnt >= 1 && sceneView.availableScene > 1
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.sceneNext()
            }
            TovrekButton {
                objectName: "sceneAdd"
                lbl_text: PR.const_SA_ADD_SCENE
                enabled: sceneView.canAddScene
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.addSceneClicked()
            }
            TovrekButton {
                objectName: "sceneDelete"
                lbl_text: PR.const_SA_DELETE_SCENE
                enabled: sceneView.canDeleteScene
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.deleteSceneClicked()
            }
        }

        Text {
            objectName: "sceneTimingArea"
            text: PR.const_SA_TIMING_AREA
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_12)
        }
        TovrekTableView {
            id: timingTable
            objectName: "sceneTimingTable"
            width: parent.width
            height: 200 * sceneView.scaleY
            tableModel: sceneView.timingProxy
            tableSelectionModel: sceneView.timingSelection
            tableDelegate: SceneTimingDelegate { view: sceneView }
            columnWidthProvider: function (column) {
                return sceneView.timing && sceneView.timingProxy
                        ? sceneView.timing.getColumnWidth(sceneView.timingProxy.getSourceModelColumn(column))
                          * timingTable.width / Math.max(1, sceneView.timing.getTotalWidth) : 100
            }
        }
        Grid {
            columns: 2
            spacing: 8
            TovrekButton {
                objectName: "previewScenes"
                lbl_text: sceneView.previewLabel
                enabled: sceneView.timingRows > 0
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.previewClicked()
            }
            TovrekButton {
                objectName: "runShow"
                lbl_text: sceneView.showRunning ? PR.const_SA_STOP_SHOW : PR.const_SA_RUN_SHOW
                enabled: sceneView.timing !== null
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.runClicked()
            }
            TovrekButton {
                objectName: "previewPrevious"
                lbl_text: PR.const_SA_PREVIOUS
                enabled: sceneView.timingRows >= 2 && sceneView.previewRunning && !sceneView.isEdited
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.timing.goToPreviousPreview()
            }
            TovrekButton {
                objectName: "previewNext"
                lbl_text: PR.const_SA_NEXT
                enabled: sceneView.timingRows >= 2 && sceneView.previewRunning && !sceneView.isEdited
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.timing.goToNextPreview()
            }
        }
        TovrekButton {
            objectName: "saveShow"
            lbl_text: PR.const_SA_SAVE_SHOW
            enabled: sceneView.timing !== null && showName.text !== ""
            opacity: enabled ? 1.0 : 0.5
            onClickedList: sceneView.saveClicked()
        }
    }
    }
        Text {
            id: statusArea
            objectName: "statusArea"
            anchors.top: rightScroll.bottom
            anchors.topMargin: rightContent.spacing
            text: PR.const_SA_STATUS
            color: ThemeHandler.text_color
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_12)
        }
    }

    TovrekDialog {
        id: statusDialog
        objectName: "sceneStatusDialog"
        parent: Overlay.overlay
        // messages carry fixture labels and file names: never markup
        messageTextFormat: Text.PlainText
    }
}
