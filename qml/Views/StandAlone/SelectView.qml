import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// The fixture selection view of the stand-alone page: the selection table, whose
// Select ticks take fixtures into the scene editor's list, the stored shows, and the
// buttons that start the scene jobs. The jobs' progress shows in its dialog; a job
// that completes opens the scene editor or the show loading through the page.
Item {
    id: view
    objectName: "standAloneSelectView"
    property var globalConfig: null
    property var page: null
    readonly property var configure: globalConfig ? globalConfig.ctxRdmConfigure : null
    readonly property var selectTable: configure ? configure.selectTableModel : null
    readonly property var selectProxy: configure ? configure.stSelectModelSortFilter : null
    readonly property var selectSelection: configure ? configure.stSelectViewTableSelectionModel : null
    readonly property var loadShowTable: configure ? configure.loadShowTableModel : null
    readonly property real scaleX: globalConfig ? globalConfig.screenScaleX : 1.0
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    // show list
    readonly property var shows: selectTable && selectTable.getLists ? selectTable.getLists : []
    readonly property var showMarks: selectTable && selectTable.selectedShow ? selectTable.selectedShow : []
    readonly property int showSelectionCount: selectTable ? selectTable.selectionShowCount : 0
    readonly property int editorCount: selectTable ? selectTable.selectionCount : 0
    property int lastClickedShow: -1

    // buttons
    readonly property bool createEnabled: selectTable !== null && selectTable.isCreateAvailable === true
                                          && showSelectionCount === 0 && editorCount > 0
    readonly property bool editEnabled: selectTable !== null && selectTable.isEditAvailable === true
                                        && showSelectionCount === 0 && editorCount > 0
    readonly property bool clearEnabled: editEnabled
    readonly property bool loadShowEnabled: editorCount > 0 && showSelectionCount === 1
    readonly property bool deleteShowEnabled: showSelectionCount > 0

    // the job whose " Completed " the progress dialog waits for: "create", "edit", "load"
    property string pendingJob: ""
    readonly property alias progressDialog: progressBox
    readonly property alias messageDialog: messageBox
    readonly property bool dialogsOpen: progressBox.visible || messageBox.visible

    // ------------------------------------------------------------ show list
    function markOf(row) { return row >= 0 && row < showMarks.length && showMarks[row] === true }
    // A click, or a key that moves the current row. With Shift every row from the one
    // after the previously clicked one up to this one is added (or from this one up to
    // the one before it).
    function clickShow(row, modifiers) {
        if (!selectTable || row < 0 || row >= shows.length)
            return
        var ctrl = (modifiers & Qt.ControlModifier) !== 0
        var shift = (modifiers & Qt.ShiftModifier) !== 0
        if (shift && lastClickedShow >= 0 && lastClickedShow !== row && lastClickedShow < shows.length) {
            var r
            if (row > lastClickedShow) {
                for (r = lastClickedShow + 1; r <= row; ++r)
                    selectTable.selectShow(ctrl, true, r)
            } else {
                for (r = row; r < lastClickedShow; ++r)
                    selectTable.selectShow(ctrl, true, r)
            }
        } else {
            selectTable.selectShow(ctrl, shift, row)
        }
        lastClickedShow = row
        showList.currentIndex = row
    }
    function showKey(event) {
        if (event.key === Qt.Key_Escape) {
            if (selectTable)
                selectTable.deselectAllShow()
            lastClickedShow = -1
            event.accepted = true
        } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            var next = showList.currentIndex + (event.key === Qt.Key_Up ? -1 : 1)
            if (next >= 0 && next < shows.length)
                clickShow(next, event.modifiers)
            event.accepted = true
        }
    }

    // ------------------------------------------------------------ buttons
    // The jobs answer through their messages; a table without them starts nothing.
    function startCreate() {
        pendingJob = "create"
        if (selectTable)
            selectTable.createLookClicked()
    }
    function startEdit() {
        pendingJob = "edit"
        if (selectTable)
            selectTable.editLookClicked()
    }
    function startLoadShow() { pendingJob = "load"; selectTable.loadShowClicked() }
    function startClear() {
        // the ticked fixtures, or the current row when nothing is ticked
        var current = -1
        if (selectSelection && selectProxy && selectSelection.currentIndex && selectSelection.currentIndex.row >= 0)
            current = selectProxy.getSourceModelRow(selectSelection.currentIndex.row)
        selectTable.eraseFixture(current)
    }
    function askDeleteShows() {
        messageBox.dialogBoxContentChange("DeleteShows", PR.const_SA_DELETE_SHOW, PR.const_SA_DELETE_SHOW_QUESTION,
                                          true, false, true)
        messageBox.show()
    }
    // Every selected show in one call; the ones not deleted are named and stay marked
    // for a retry.
    function deleteShows() {
        var failed = selectTable.deleteSelectedShows()
        lastClickedShow = -1
        if (failed.length > 0)
            messageBox.dialogBoxContentChange("DeleteShowsRetry", PR.const_SA_DELETE_SHOW,
                                              PR.const_SA_DELETE_SHOW_NOT_DELETED + failed.join(", ") + "\n\n"
                                              + PR.const_SA_DELETE_SHOW_RETRY, true, false, true)
        else
            messageBox.dialogBoxContentChange("DeleteShowsDone", PR.const_SA_DELETE_SHOW, PR.const_SA_DELETE_SHOW_DONE, true)
        messageBox.show()
    }
    function messageOk() {
        var question = messageBox.nickname
        messageBox.close()
        if (question === "DeleteShows" || question === "DeleteShowsRetry")
            deleteShows()
        tellNextFailure()
    }
    function messageCancel() {
        messageBox.close()
        tellNextFailure()
    }

    // ------------------------------------------------------------ job messages
    function openProgress(heading) {
        progressBox.dialogBoxContentChange("Progress", heading, "", false)
        progressBox.showProgress = true
        progressBox.progressValue = 0
        progressBox.show()
    }
    function sceneFetchMessage(text, percent) {
        if (text === PR.const_SA_MSG_OPEN) {
            openProgress("")
        } else if (text === PR.const_SA_MSG_COMPLETED) {
            progressBox.close()
            var job = pendingJob
            pendingJob = ""
            // while the show loading is shown, it opens the editor itself
            if (!page || !visible)
                return
            if (job === "create")
                page.createLookClicked()
            else
                page.editLookClicked()
        } else if (text === PR.const_SA_MSG_MANUAL_LINK) {
            progressBox.close()
            // the show-loading view, once shown, links by hand itself
            if (page && visible)
                page.loadShowClicked()
        } else {
            progressBox.messageText = text
            progressBox.progressValue = percent
        }
    }
    function sceneDeleteMessage(text, percent) {
        if (text === PR.const_SA_MSG_OPEN) {
            openProgress(PR.const_SA_PLEASE_WAIT)
            progressBox.messageText = PR.const_SA_DELETING_SCENES
        } else if (text === PR.const_SA_MSG_COMPLETED) {
            progressBox.close()
        } else {
            progressBox.messageText = PR.const_SA_DELETING_SCENES + text
            progressBox.progressValue = percent
        }
    }
    // Failures waiting for the message box: one that comes while the box is open
    // (another failure, or a question) waits its turn instead of replacing what the
    // user has not read yet.
    property var waitingFailures: []
    function createEditFailed(text) {
        pendingJob = ""
        progressBox.close()
        waitingFailures = waitingFailures.concat([text])
        tellNextFailure()
    }
    function tellNextFailure() {
        if (messageBox.visible || waitingFailures.length === 0)
            return
        var text = waitingFailures[0]
        waitingFailures = waitingFailures.slice(1)
        messageBox.dialogBoxContentChange("CreateEditFailed", PR.const_SA_STATUS, text, true)
        messageBox.show()
    }
    // The selection table's notices about the scene editor's fixtures (a channel readout
    // under way, a mode too large) stand only while they hold: once the table says they
    // no longer do, a "Please wait" left on screen would tell of a readout that ended.
    // A job's failure stays until it is read.
    function isStandingNotice(text) { return text === PR.const_SA_MSG_READOUT || text === PR.const_SA_MSG_UNSUPPORTED }
    function noticesCleared() {
        waitingFailures = waitingFailures.filter(function (text) { return !isStandingNotice(text) })
        if (messageBox.visible && messageBox.nickname === "CreateEditFailed" && isStandingNotice(messageBox.messageText)) {
            messageBox.close()
            tellNextFailure()
        }
    }

    Component.onCompleted: {
        showList.keyNavigationEnabled = false
        if (page)
            page.selectChanged()
    }
    onVisibleChanged: {
        if (visible)
            showList.forceActiveFocus()
    }
    onDialogsOpenChanged: { if (page) page.popupInfoStateChanged(dialogsOpen) }

    Connections {
        target: view.selectTable
        function onSelectionRemoved() { if (view.page) view.page.selectionLost() }
        function onEmitSceneFetchMessage(str, perc) { view.sceneFetchMessage(str, perc) }
        function onEmitSceneFetchHeadMessage(str) { view.progressDialog.headingText = str }
        function onEmitSceneDeleteMessage(str, perc) { view.sceneDeleteMessage(str, perc) }
        function onEmitSceneDeleted(row) { view.selectTable.uncheckCombo(row, 0, false) }
        function onEmitCreateEditFailedMessage(str) { view.createEditFailed(str) }
        function onEmitClearFailedMessage() { view.noticesCleared() }
        function onGetListsChanged() {
            if (view.lastClickedShow >= view.shows.length)
                view.lastClickedShow = -1
        }
    }
    // Automatic show loading reports through the show-loading table while this view stays.
    Connections {
        target: view.loadShowTable
        function onEmitSceneFetchMessage(str, perc) { if (view.visible) view.sceneFetchMessage(str, perc) }
        function onEmitSceneFetchHeadMessage(str) { if (view.visible) view.progressDialog.headingText = str }
    }

    // ------------------------------------------------------------ selection table
    TovrekTableView {
        id: fixtureTable
        objectName: "standAloneSelectTable"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: rightColumn.left
        anchors.margins: 8
        tableModel: view.selectProxy
        tableSelectionModel: view.selectSelection
        tableDelegate: SelectTableDelegate { selectView: view; proxy: view.selectProxy; tableModel: view.selectTable }
        tableStateText: view.selectTable && view.selectTable.dicoveredFixtureCount === 0
                        ? PR.const_SA_NO_FIXTURES : PR.const_SA_NO_MATCH
        columnWidthProvider: function (column) {
            return view.selectTable && view.selectProxy
                    ? view.selectTable.getColumnWidth(view.selectProxy.getSourceModelColumn(column)) : 110
        }
        // a dragged border stores the column's width for the user, as on the other tables
        resizableColumns: true
        onColumnResized: function (column, width) {
            if (!view.selectTable || !view.selectProxy)
                return
            var source = view.selectProxy.getSourceModelColumn(column)
            if (source < 0)
                return
            view.selectTable.setColumnWidth(source, Math.round(width))
            tableView.forceLayout()
        }
    }

    // ------------------------------------------------------------ shows and buttons
    Column {
        id: rightColumn
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: 300 * view.scaleX
        spacing: 8 * view.scaleY

        TovrekListPanel {
            id: showPanel
            objectName: "showFilesPanel"
            emptyText: PR.const_SA_NO_SHOWS
            width: parent.width
            height: parent.height - buttonGrid.height - parent.spacing
            headerText: PR.const_SA_SHOWFILES
            model: view.shows
            delegate: Rectangle {
                id: showRow
                required property int index
                required property var modelData
                objectName: "showRow_" + index
                width: ListView.view ? ListView.view.width : 0
                height: 26 * view.scaleY
                color: view.markOf(index) ? ThemeHandler.spreadsheetSelected_color2 : "transparent"
                Text {
                    objectName: "showName_" + showRow.index
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    text: String(showRow.modelData)
                    // names come from files
                    textFormat: Text.PlainText
                    color: view.markOf(showRow.index) ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
                    font.family: PR.const_FONT_FAMILY
                    font.pixelSize: Number(PR.const_FONT_SIZE_12) * view.scaleY
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: function (mouse) {
                        view.showList.forceActiveFocus()
                        view.clickShow(showRow.index, mouse.modifiers)
                    }
                }
            }
        }
        Grid {
            id: buttonGrid
            columns: 2
            spacing: 8 * view.scaleX
            TovrekButton {
                objectName: "createButton"
                lbl_text: PR.const_SA_CREATE
                enabled: view.createEnabled
                opacity: enabled ? 1.0 : 0.5
                onClickedList: view.startCreate()
            }
            TovrekButton {
                objectName: "editButton"
                lbl_text: PR.const_SA_EDIT
                enabled: view.editEnabled
                opacity: enabled ? 1.0 : 0.5
                onClickedList: view.startEdit()
            }
            TovrekButton {
                objectName: "clearFixturesButton"
                lbl_text: PR.const_SA_CLEAR_FIXTURES
                enabled: view.clearEnabled
                opacity: enabled ? 1.0 : 0.5
                onClickedList: view.startClear()
            }
            TovrekButton {
                objectName: "loadShowButton"
                lbl_text: PR.const_SA_LOAD_SHOW
                enabled: view.loadShowEnabled
                opacity: enabled ? 1.0 : 0.5
                onClickedList: view.startLoadShow()
            }
            TovrekButton {
                objectName: "deleteShowButton"
                lbl_text: PR.const_SA_DELETE_SHOW
                enabled: view.deleteShowEnabled
                opacity: enabled ? 1.0 : 0.5
                onClickedList: view.askDeleteShows()
            }
        }
    }
    readonly property alias showList: showPanel.listView
    // Up, Down and Esc of the focused show list come here (the list's own key
    // navigation is off, so they travel up unaccepted).
    Keys.onPressed: function (event) { view.showKey(event) }

    TovrekDialog {
        id: progressBox
        objectName: "standAloneProgressDialog"
        parent: Overlay.overlay
        showOK: false
    }
    TovrekDialog {
        id: messageBox
        objectName: "standAloneMessageDialog"
        parent: Overlay.overlay
        onOkButtonPressed: view.messageOk()
        onCancelButtonPressed: view.messageCancel()
    }
}
