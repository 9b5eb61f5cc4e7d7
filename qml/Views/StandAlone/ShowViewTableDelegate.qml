import QtQuick
import QtQuick.Controls
import Quarvo.theme 1.0
import "../../Components"
import "../../../other/QuarvoConst.js" as PR

// One cell of the scene editor's fixture table. Texts are fixture-supplied and shown
// as plain text. Column 0 is the tick box that takes a fixture into editing.
Rectangle {
    id: cell
    required property int row
    required property int column
    required property var parameterValue
    required property var selection
    required property var modified
    required property var viewEnabled

    property var view: null
    readonly property var proxy: view ? view.showProxy : null
    readonly property var editor: view ? view.editor : null
    readonly property int sourceRow: proxy ? proxy.getSourceModelRow(row) : row
    readonly property int sourceColumn: proxy ? proxy.getSourceModelColumn(column) : column
    readonly property bool rowEnabled: viewEnabled === undefined || viewEnabled === null || viewEnabled === true
    readonly property string shownText: (parameterValue === undefined || parameterValue === null)
                                        ? "" : String(parameterValue)

    implicitWidth: 110
    implicitHeight: PR.const_SA_CELL_HEIGHT
    opacity: rowEnabled ? 1.0 : 0.5
    color: modified === true ? ThemeHandler.tableCellModified_color
           : selection === true ? ThemeHandler.spreadsheetSelected_color2 : ThemeHandler.spreadsheetUnselected_color
    border.width: 1
    border.color: ThemeHandler.tableHeaderBorder_color

    // The DMX column offers the fixture's DMX slot list once it is there.
    readonly property bool infoShown: sourceColumn === 6 && shownText !== PR.const_RDM_NOT_AVAILABLE
                                      && editor !== null && infoRevision >= 0
                                      && editor.getListAvailability(sourceRow) === true
    // the editor announces new lists, not whose
    property int infoRevision: 0
    Connections {
        target: cell.sourceColumn === 6 ? cell.editor : null
        function onFaderListChanged() { ++cell.infoRevision }
        function onDataChanged() { ++cell.infoRevision }
    }

    Text {
        visible: cell.sourceColumn !== 0
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: cell.infoShown ? 24 : 4
        text: cell.shownText
        textFormat: Text.PlainText
        color: cell.modified === true ? ThemeHandler.tableCellModifiedText_color
               : cell.selection === true ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    CheckBox {
        id: tick
        objectName: "sceneTick_" + cell.sourceRow
        // the style rims its box in a shade of the window colour: in the tables' shade, an
        // unticked box stays seen on the cells of both themes
        palette.window: ThemeHandler.tableChkRimShade_color
        visible: cell.sourceColumn === 0
        enabled: cell.rowEnabled
        anchors.centerIn: parent
        checked: cell.parameterValue === true
        onClicked: { if (cell.view) cell.view.tickPressed(cell.row, cell.column, cell.sourceRow, checked) }
    }

    MouseArea {
        anchors.fill: parent
        visible: cell.sourceColumn !== 0
        cursorShape: cell.rowEnabled ? Qt.ArrowCursor : Qt.ForbiddenCursor
        onClicked: { if (cell.view && cell.rowEnabled) cell.view.selectCell(cell.row, cell.column) }
    }
    MouseArea {
        anchors.fill: parent
        visible: cell.sourceColumn === 0
        acceptedButtons: Qt.LeftButton
        propagateComposedEvents: true
        onPressed: function (mouse) { mouse.accepted = false }
        onDoubleClicked: {
            if (cell.editor && cell.rowEnabled)
                cell.editor.valueChanged(cell.sourceRow, 0, !(cell.parameterValue === true))
        }
    }
    TovrekImage {
        id: infoIcon
        objectName: "sceneInfoIcon_" + cell.sourceRow
        visible: cell.infoShown
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        source: ThemeHandler.aboutInfoIcon
        MouseArea {
            anchors.fill: parent
            onClicked: { if (cell.view) cell.view.showDmxInfo(cell.row, cell.column, cell.sourceRow) }
        }
    }
}
