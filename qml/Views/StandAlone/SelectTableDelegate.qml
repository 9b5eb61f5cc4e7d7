import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../../other/QuarvoConst.js" as PR

// One cell of the stand-alone fixture selection table: fixture texts as plain text,
// column 0 the Select tick that takes a fixture into the scene editor's list.
Rectangle {
    id: cell
    required property int row
    required property int column
    required property var parameterValue
    required property var selection
    required property var modified

    property var proxy: null
    property var tableModel: null
    readonly property int sourceRow: proxy ? proxy.getSourceModelRow(row) : row
    readonly property int sourceColumn: proxy ? proxy.getSourceModelColumn(column) : column

    implicitWidth: 110
    implicitHeight: PR.const_SA_CELL_HEIGHT
    color: modified === true ? ThemeHandler.tableCellModified_color
           : selection === true ? ThemeHandler.spreadsheetSelected_color : ThemeHandler.spreadsheetUnselected_color
    border.width: 1
    border.color: ThemeHandler.tableHeaderBorder_color

    Text {
        visible: cell.sourceColumn !== 0
        anchors.fill: parent
        anchors.leftMargin: 6
        text: (cell.parameterValue === undefined || cell.parameterValue === null) ? "" : String(cell.parameterValue)
        textFormat: Text.PlainText
        color: cell.selection === true ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    CheckBox {
        objectName: "selectTick_" + cell.sourceRow
        visible: cell.sourceColumn === 0
        anchors.centerIn: parent
        checked: cell.parameterValue === true
        onToggled: { if (cell.tableModel) cell.tableModel.valueChanged(cell.sourceRow, 0, checked) }
    }
}
