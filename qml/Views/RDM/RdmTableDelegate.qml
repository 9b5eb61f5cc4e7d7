import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../../other/QuarvoConst.js" as PR
import "RdmEditors.js" as Editors

// One cell of the RDM table: the value as plain text (fixture-supplied texts never
// render as rich text), selection and pending-change colours, and on a double
// click the column's editor from the editors table. An accepted edit goes to the
// table model as (source row, source column, value).
Rectangle {
    id: cell
    required property int row
    required property int column
    required property var parameterValue
    required property var deviceModeTypeList
    required property var dimmerTypeList
    required property var selection
    required property var modified

    property var proxy: null
    property var tableModel: null
    property var rdmPage: null
    property var selectionModel: null

    readonly property int sourceRow: proxy ? proxy.getSourceModelRow(row) : row
    readonly property int sourceColumn: proxy ? proxy.getSourceModelColumn(column) : column
    readonly property var editor: Editors.editorOf(sourceColumn)
    readonly property bool editing: rdmPage !== null && rdmPage.editRowIndex === row && rdmPage.editColumnIndex === column
    readonly property string shownText: (parameterValue === undefined || parameterValue === null) ? "" : String(parameterValue)

    implicitWidth: 110
    implicitHeight: 24
    color: selection === true ? ThemeHandler.spreadsheetSelected_color
           : modified === true ? ThemeHandler.tableCellModified_color : ThemeHandler.spreadsheetUnselected_color
    border.width: 1
    border.color: ThemeHandler.tableHeaderBorder_color

    function listEntries() {
        if (!editor || editor.kind !== "list")
            return []
        if (editor.entries !== undefined)
            return editor.entries
        var list = editor.list === "deviceModeTypeList" ? deviceModeTypeList : dimmerTypeList
        return list ? list : []
    }
    function currentListIndex() {
        if (!tableModel)
            return -1
        if (sourceColumn === Editors.MODE_ID)
            return tableModel.getCurrentModeTypeIndex(sourceRow)
        if (editor.list === "dimmerTypeList")
            return tableModel.getCurrentDimmerTypeIndex(sourceRow)
        return listEntries().indexOf(shownText)
    }
    function finishEdit() { if (rdmPage) { rdmPage.editRowIndex = -1; rdmPage.editColumnIndex = -1 } }
    function commit(value) {
        if (tableModel)
            tableModel.valueChanged(sourceRow, sourceColumn, value)
        finishEdit()
    }

    Text {
        objectName: "rdmCellText"
        visible: !cell.editing
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 4
        text: cell.shownText
        textFormat: Text.PlainText
        color: cell.selection === true ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.italic: cell.modified === true
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    MouseArea {
        anchors.fill: parent
        enabled: !cell.editing
        onClicked: function(mouse) {
            if (!cell.selectionModel || !cell.proxy)
                return
            var index = cell.proxy.index(cell.row, cell.column)
            var flags = (mouse.modifiers & Qt.ControlModifier) ? ItemSelectionModel.Toggle
                                                               : ItemSelectionModel.ClearAndSelect
            cell.selectionModel.setCurrentIndex(index, flags)
        }
        onDoubleClicked: {
            if (!cell.editor || !cell.rdmPage)
                return
            cell.rdmPage.editRowIndex = cell.row
            cell.rdmPage.editColumnIndex = cell.column
        }
    }

    Loader {
        id: editorLoader
        anchors.fill: parent
        active: cell.editing && cell.editor !== null
        sourceComponent: !cell.editor ? null
                         : cell.editor.kind === "list" ? listEditor
                         : cell.editor.kind === "number" ? numberEditor : textEditor
    }

    Component {
        id: listEditor
        ComboBox {
            objectName: "rdmListEditor"
            model: cell.listEntries()
            currentIndex: cell.currentListIndex()
            onActivated: function(index) { cell.commit(index) }
            Component.onCompleted: popup.open()
            popup.onClosed: if (cell.editing) cell.finishEdit()
        }
    }
    Component {
        id: numberEditor
        TextField {
            objectName: "rdmNumberEditor"
            text: cell.shownText
            validator: IntValidator { bottom: cell.editor.min; top: cell.editor.max }
            selectByMouse: true
            Component.onCompleted: { forceActiveFocus(); selectAll() }
            onAccepted: cell.commit(parseInt(text, 10))
            Keys.onEscapePressed: cell.finishEdit()
            onActiveFocusChanged: if (!activeFocus && cell.editing) cell.finishEdit()
        }
    }
    Component {
        id: textEditor
        TextField {
            objectName: "rdmTextEditor"
            text: cell.shownText
            maximumLength: cell.editor.max !== undefined ? cell.editor.max : 32767
            selectByMouse: true
            Component.onCompleted: { forceActiveFocus(); selectAll() }
            onAccepted: cell.commit(text)
            Keys.onEscapePressed: cell.finishEdit()
            onActiveFocusChanged: if (!activeFocus && cell.editing) cell.finishEdit()
        }
    }
}
