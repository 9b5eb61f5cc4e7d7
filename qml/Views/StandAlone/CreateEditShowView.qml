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
    readonly property var editor: configure ? (configure.createTableModel || null) : null
    readonly property var showProxy: configure ? (configure.stShowModelSortFilter || null) : null
    readonly property var showSelection: configure ? (configure.stShowViewTableSelectionModel || null) : null
    readonly property var selectTable: configure ? (configure.selectTableModel || null) : null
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
    readonly property string sceneLine: PR.const_SA_SCENE + (selectCnt >= 1 ? currentScene + 1 : currentScene)
                                        + PR.const_SA_OF + availableScene
    readonly property alias dialog: statusDialog
    readonly property real scaleX: globalConfig ? globalConfig.screenScaleX : 1.0
    readonly property real scaleY: globalConfig ? globalConfig.screenScaleY : 1.0

    // A user edit: the scenes differ from the last preview.
    function editStarted() { isEdited = true }

    function selectCell(row, column) {
        if (!editor || !showSelection)
            return
        // the editor reads selected cells in the numbers of the proxy the table shows
        var index = editor.index(row, column)
        showSelection.select(index, cntlKey_Pressed ? ItemSelectionModel.Toggle : ItemSelectionModel.ClearAndSelect)
        showSelection.setCurrentIndex(index, ItemSelectionModel.NoUpdate)
    }
    function tickPressed(row, column, sourceRow, checked) {
        if (!editor)
            return
        selectCell(row, column)
        editor.valueChanged(sourceRow, 0, checked)
    }
    // A value typed, stepped or wheeled into a fader's box.
    function valueBoxEdited(fader, boxValue) {
        if (!editor)
            return
        editStarted()
        var index = fader.index
        if (fader.described) {
            var value = boxValue
            if (percentMode) {
                value = Values.rawOfChannelPercent(boxValue, editor.getChannelMax(index))
                if (value < 0)
                    return
            } else {
                value = Values.capRaw(boxValue, fader.range)
            }
            editor.set_channelList(index, value)
            // a value of another function of the channel switches to that function
            var entry = editor.check_Range(index, value)
            if (entry !== -1) {
                editor.set_functionsList(index, entry, true, editor.channel_functionsList(index)[entry])
                fader.listRevision++
                // the switch starts the function at its first value: keep the typed one
                editor.set_channelList(index, value)
            } else if (value > editor.current_DmxToList(index)) {
                editor.set_channelList(index, editor.current_DmxToList(index))
            }
        } else {
            var raw = percentMode ? Values.rawOfRangePercent(boxValue, fader.range) : Values.capRaw(boxValue, fader.range)
            editor.setChannelValue(index, raw)
            editor.valueEmit()
        }
    }
    function showLimit(title, text) {
        statusDialog.dialogBoxContentChange("LimitReached", title, text, true)
        statusDialog.show()
    }

    onVisibleChanged: {
        if (visible) {
            isEdited = true
        } else {
            statusDialog.close()
            if (showSelection)
                showSelection.clear()
        }
    }
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Control && editor) { cntlKey_Pressed = true; editor.ctrlPressed(true) }
    }
    Keys.onReleased: function (event) {
        if (event.key === Qt.Key_Control && editor) { cntlKey_Pressed = false; editor.ctrlPressed(false) }
    }

    Connections {
        target: sceneView.editor
        function onEmitLimitMessage(title, text) { sceneView.showLimit(title, text) }
        function onEmitFailedMessage(text) {
            statusDialog.dialogBoxContentChange("Failed", PR.const_SA_STATUS, text, true)
            statusDialog.showProgress = false
            statusDialog.show()
        }
        function onEmitSceneSavingMessage(text, perc) {
            if (text === PR.const_SA_MSG_OPEN) {
                statusDialog.dialogBoxContentChange("Saving", PR.const_SA_SAVING_HEAD, PR.const_SA_SAVING_TEXT, false)
                statusDialog.showProgress = true
                statusDialog.progressValue = 0
                statusDialog.show()
            } else if (text === PR.const_SA_MSG_COMPLETED) {
                statusDialog.showProgress = false
                statusDialog.close()
            } else {
                statusDialog.messageText = PR.const_SA_SAVING_TEXT + text
                statusDialog.progressValue = perc / 100
            }
        }
        function onEmitDisconnectMessage(text) {
            if (text !== PR.const_SA_MSG_OPEN)
                return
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
        model: sceneView.editor && sceneView.selectCnt >= 1 ? sceneView.editor.getFaderList : []
        delegate: SceneFaderDelegate { view: sceneView }
        ScrollBar.horizontal: TovrekScrollbar {}
    }

    // ------------------------------------------------------------ right column
    Column {
        id: rightColumn
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: 320 * sceneView.scaleX
        spacing: 8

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
        Grid {
            columns: 2
            spacing: 8
            TovrekButton {
                objectName: "scenePrevious"
                lbl_text: PR.const_SA_PREVIOUS
                enabled: sceneView.selectCnt >= 1 && sceneView.availableScene > 1
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.editor.prevScene()
            }
            TovrekButton {
                objectName: "sceneNext"
                lbl_text: PR.const_SA_NEXT
                enabled: sceneView.selectCnt >= 1 && sceneView.availableScene > 1
                opacity: enabled ? 1.0 : 0.5
                onClickedList: sceneView.editor.nextScene()
            }
            TovrekButton {
                objectName: "sceneAdd"
                lbl_text: PR.const_SA_ADD_SCENE
                enabled: sceneView.selectCnt >= 1 && sceneView.maxScene !== sceneView.availableScene
                opacity: enabled ? 1.0 : 0.5
                onClickedList: { sceneView.editor.addScene(); sceneView.isEdited = true }
            }
            TovrekButton {
                objectName: "sceneDelete"
                lbl_text: PR.const_SA_DELETE_SCENE
                enabled: sceneView.selectCnt >= 1 && sceneView.availableScene !== 1
                opacity: enabled ? 1.0 : 0.5
                onClickedList: { sceneView.editor.deleteScene(); sceneView.isEdited = true }
            }
        }
        // The scene timings, preview, run and save controls belong here; their
        // model is not part of this view yet, so the area stays empty.
        Rectangle {
            objectName: "sceneTimingArea"
            width: parent.width
            height: 200 * sceneView.scaleY
            color: "transparent"
            border.width: 1
            border.color: ThemeHandler.tableHeaderBorder_color
            Text {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 6
                text: PR.const_SA_TIMING_AREA
                color: ThemeHandler.text_color
                font.family: PR.const_FONT_FAMILY
                font.pixelSize: Number(PR.const_FONT_SIZE_12)
            }
        }
    }

    TovrekDialog {
        id: statusDialog
        objectName: "sceneStatusDialog"
        parent: Overlay.overlay
    }
}
