import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../../other/QuarvoConst.js" as PR
import "SceneValues.js" as Values

// One cell of the scene timing table: "Scene n", its duration or its fade in seconds.
// While the preview plays this row's scene, a bar under the Duration and Fade cells
// shows how much of the time has passed: green while it runs, red when it is used up.
// The Duration bar running out plays the next scene.
Rectangle {
    id: cell
    required property int row
    required property int column
    required property var parameterValue
    required property var loader

    property var view: null
    readonly property var proxy: view ? view.timingProxy : null
    readonly property int sourceColumn: proxy ? proxy.getSourceModelColumn(column) : column
    readonly property int sourceRow: proxy ? proxy.getSourceModelRow(row) : row
    readonly property string shownText: parameterValue === undefined || parameterValue === null
                                        ? "" : String(parameterValue)
    readonly property bool timeCell: sourceColumn === 1 || sourceColumn === 2
    readonly property bool playing: loader === true
    readonly property bool barShown: timeCell && playing && view !== null && view.previewRunning
    readonly property bool selected: view !== null && view.timingSelectionRevision >= 0
                                     && view.timingCellSelected(row, column)
    property int ticks: 0
    readonly property real share: Values.barFraction(ticks, shownText)

    implicitWidth: 100
    implicitHeight: PR.const_SA_CELL_HEIGHT
    color: selected ? ThemeHandler.spreadsheetSelected_color2 : ThemeHandler.spreadsheetUnselected_color
    border.width: 1
    border.color: ThemeHandler.tableHeaderBorder_color

    onBarShownChanged: ticks = 0
    Connections {
        target: cell.view
        function onPreviewStepsChanged() { cell.ticks = 0 }
    }
    Timer {
        interval: PR.const_SA_TIMING_BAR_TICK
        repeat: true
        running: cell.barShown && cell.share < 1
        onTriggered: {
            cell.ticks++
            if (cell.sourceColumn === 1 && cell.share >= 1)
                cell.view.previewStep()
        }
    }

    Text {
        anchors.fill: parent
        anchors.leftMargin: 6
        text: cell.shownText
        textFormat: Text.PlainText
        color: cell.selected ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Rectangle {
        objectName: "timingBar_" + cell.sourceRow + "_" + cell.sourceColumn
        visible: cell.barShown
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 1
        height: 4
        width: (parent.width - 2) * cell.share
        color: cell.share >= 1 ? "red" : "green"
    }
    MouseArea {
        anchors.fill: parent
        onClicked: { if (cell.view) cell.view.selectTimingCell(cell.row, cell.column) }
        onDoubleClicked: {
            if (cell.timeCell && !cell.barShown) {
                editField.text = cell.shownText
                editField.visible = true
                editField.forceActiveFocus()
                editField.selectAll()
            }
        }
    }
    TextField {
        id: editField
        objectName: "timingEditor_" + cell.sourceRow + "_" + cell.sourceColumn
        visible: false
        anchors.fill: parent
        maximumLength: PR.const_SA_TIMING_EDIT_LENGTH
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        function finish() {
            if (!visible)
                return
            visible = false
            if (text !== cell.shownText && cell.view)
                cell.view.timingEdited(cell.sourceRow, cell.sourceColumn, text)
        }
        onAccepted: finish()
        onActiveFocusChanged: { if (!activeFocus) finish() }
        Keys.onEscapePressed: visible = false
    }
}
