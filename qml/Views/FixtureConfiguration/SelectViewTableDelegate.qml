import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../../other/QuarvoConst.js" as PR

// One cell of the template table: column 0 the Select tick (enabled for the rows of
// the checked rows' model only), the Label column editable by a double click, every
// other cell a fixture text shown as plain text. Rows and columns handed to the
// table are source rows and columns.
Rectangle {
    id: cell
    objectName: "fcCell_" + sourceRow + "_" + sourceColumn
    required property int row
    required property int column
    required property var fixtureData
    required property var selection
    required property var modified
    required property var model

    property var proxy: null
    property var tableModel: null
    property var selectionModel: null
    // proxy rows and columns moved: map again
    property int proxyRevision: 0
    readonly property int sourceRow: { proxyRevision; return proxy ? proxy.getSourceModelRow(row) : row }
    readonly property int sourceColumn: { proxyRevision; return proxy ? proxy.getSourceModelColumn(column) : column }
    readonly property bool isSelect: sourceColumn === 0
    readonly property bool isLabel: sourceColumn === 4
    readonly property string shownText: (fixtureData === undefined || fixtureData === null) ? "" : String(fixtureData)
    readonly property bool selectEnabled: model.EnableButton !== false
    property bool editing: false

    implicitWidth: 110
    implicitHeight: PR.const_SA_CELL_HEIGHT
    enabled: isSelect || shownText !== PR.const_RDM_NOT_AVAILABLE
    color: modified === true ? ThemeHandler.tableCellModified_color
           : selection === true ? ThemeHandler.spreadsheetSelected_color2 : ThemeHandler.spreadsheetUnselected_color
    border.width: 1
    border.color: ThemeHandler.tableHeaderBorder_color

    function toggleSelect() {
        if (tableModel && selectEnabled)
            tableModel.valueChanged(sourceRow, 0, !(fixtureData === true))
    }
    function finishLabelEdit(text) {
        editing = false
        if (tableModel && text !== shownText)
            tableModel.valueChanged(sourceRow, 4, text)
    }

    Text {
        objectName: "fcCellText"
        visible: !cell.isSelect && !cell.editing
        anchors.fill: parent
        anchors.leftMargin: 6
        text: cell.shownText
        textFormat: Text.PlainText
        color: !cell.enabled ? ThemeHandler.unselectedText_color
               : cell.modified === true ? ThemeHandler.tableCellModifiedText_color
               : cell.selection === true ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    // A click selects the cell (its fixtures identify), Ctrl adds or removes it.
    MouseArea {
        anchors.fill: parent
        enabled: !cell.editing
        onClicked: function(mouse) {
            if (!cell.selectionModel || !cell.proxy)
                return
            var flags = (mouse.modifiers & Qt.ControlModifier) ? ItemSelectionModel.Toggle
                                                               : ItemSelectionModel.ClearAndSelect
            cell.selectionModel.setCurrentIndex(cell.proxy.index(cell.row, cell.column), flags)
        }
        onDoubleClicked: {
            if (cell.isSelect)
                cell.toggleSelect()
            else if (cell.isLabel)
                cell.editing = true
        }
    }
    // Every cell holds the box, shown in the Select column only; the row's tick is
    // found by its name, so only the shown box carries it (a cell the table reuses
    // for another column takes or drops the name with it).
    CheckBox {
        objectName: cell.isSelect ? "fcSelectTick_" + cell.sourceRow : ""
        // the style rims its box in a shade of the window colour: in the tables' shade, an
        // unticked box stays seen on the cells of both themes
        palette.window: ThemeHandler.tableChkRimShade_color
        visible: cell.isSelect
        enabled: cell.selectEnabled
        anchors.centerIn: parent
        checked: cell.fixtureData === true
        onToggled: { if (cell.tableModel) cell.tableModel.valueChanged(cell.sourceRow, 0, checked) }
    }
    Loader {
        anchors.fill: parent
        active: cell.editing
        sourceComponent: TextField {
            objectName: "fcLabelEditor"
            text: cell.shownText
            font.family: PR.const_FONT_FAMILY
            font.pixelSize: Number(PR.const_FONT_SIZE_12)
            Component.onCompleted: { forceActiveFocus(); selectAll() }
            onAccepted: cell.finishLabelEdit(text)
            onActiveFocusChanged: if (!activeFocus && cell.editing) cell.editing = false
            Keys.onEscapePressed: cell.editing = false
        }
    }
}
