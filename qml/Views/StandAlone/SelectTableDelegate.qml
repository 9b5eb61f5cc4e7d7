import QtQuick
import QtQuick.Controls
import QtQml.Models
import Quarvo.theme 1.0
import "../../../other/QuarvoConst.js" as PR

// One cell of the stand-alone fixture selection table: fixture texts as plain text,
// column 0 the Select tick that takes a fixture into the scene editor's list, and
// the editors of the label, the fixture ID (0 to 9999) and the mode (the cell's
// mode list), opened by a double click. A change the fixture did not take is marked
// as on the RDM page: a bar along the cell, the reason on hover.
Rectangle {
    id: cell
    required property int row
    required property int column
    required property var parameterValue
    required property var selection
    required property var modified
    required property var deviceModeTypeList
    // why the fixture did not take the cell's last change ("" when it did)
    required property var refusal

    property var selectView: null
    property var proxy: null
    property var tableModel: null
    readonly property int sourceRow: proxy ? proxy.getSourceModelRow(row) : row
    readonly property int sourceColumn: proxy ? proxy.getSourceModelColumn(column) : column
    readonly property string shownText: (parameterValue === undefined || parameterValue === null) ? "" : String(parameterValue)
    readonly property bool isSelect: sourceColumn === 0
    readonly property bool isLabel: sourceColumn === 4
    readonly property bool isFixtureId: sourceColumn === 5
    readonly property bool isMode: sourceColumn === 6
    property bool editing: false
    readonly property string refusalText: (refusal === undefined || refusal === null) ? "" : String(refusal)
    // the mode list of role 4 (a string list from the table, not a script array)
    readonly property bool hasModeList: deviceModeTypeList !== undefined && deviceModeTypeList !== null
                                        && deviceModeTypeList.length > 0

    implicitWidth: 110
    implicitHeight: PR.const_SA_CELL_HEIGHT
    color: modified === true ? ThemeHandler.tableCellModified_color
           : selection === true ? ThemeHandler.spreadsheetSelected_color2 : ThemeHandler.spreadsheetUnselected_color
    border.width: 1
    border.color: ThemeHandler.tableHeaderBorder_color

    // A tick takes the fixture (and those of the other selected Select cells) into the
    // scene editor's list or out of it; the table does both, for every row it ticks.
    function tick(checked) {
        // the delegate is built before the view hands it the table
        if (!tableModel)
            return
        tableModel.valueChanged(sourceRow, 0, checked)
    }
    function selectCell(modifiers) {
        var selectionModel = selectView ? selectView.selectSelection : null
        if (!selectionModel || !proxy)
            return
        var index = proxy.index(row, column)
        var ctrl = (modifiers & Qt.ControlModifier) !== 0
        selectionModel.select(index, ctrl ? ItemSelectionModel.Toggle : ItemSelectionModel.ClearAndSelect)
        selectionModel.setCurrentIndex(index, ItemSelectionModel.NoUpdate)
    }
    // the text an editor's input item holds now
    function textOf(input) { return input && input.text !== undefined ? String(input.text) : "" }
    function commit(value) {
        editing = false
        if (!tableModel)
            return
        tableModel.valueChanged(sourceRow, sourceColumn, value)
        tableModel.setData(tableModel.index(sourceRow, sourceColumn), true, 3)
    }

    Text {
        objectName: "selectCellText_" + cell.sourceRow + "_" + cell.sourceColumn
        visible: !cell.isSelect && !cell.editing
        anchors.fill: parent
        anchors.leftMargin: 6
        text: cell.shownText
        // labels, makers, models and modes come from the fixtures
        textFormat: Text.PlainText
        color: cell.modified === true ? ThemeHandler.tableCellModifiedText_color
               : cell.selection === true ? ThemeHandler.spreadsheetSelectedText_color : ThemeHandler.text_color
        font.family: PR.const_FONT_FAMILY
        font.pixelSize: Number(PR.const_FONT_SIZE_12)
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    Rectangle {
        id: refusalMark
        objectName: "selectRefusalMark_" + cell.sourceRow + "_" + cell.sourceColumn
        readonly property string text: cell.refusalText
        visible: text !== "" && !cell.editing
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        color: ThemeHandler.tableCellRefused_color
    }
    MouseArea {
        anchors.fill: parent
        visible: !cell.isSelect && !cell.editing
        hoverEnabled: refusalMark.visible
        ToolTip.visible: refusalMark.visible && containsMouse
        ToolTip.text: refusalMark.text
        ToolTip.delay: 300
        onClicked: function (mouse) { cell.selectCell(mouse.modifiers) }
        onDoubleClicked: {
            if (cell.isLabel || cell.isFixtureId || (cell.isMode && cell.hasModeList))
                cell.editing = true
        }
    }
    CheckBox {
        objectName: "selectTick_" + cell.sourceRow
        // the style rims its box in a shade of the window colour: in the tables' shade, an
        // unticked box stays seen on the cells of both themes
        palette.window: ThemeHandler.tableChkRimShade_color
        visible: cell.isSelect
        anchors.centerIn: parent
        checked: cell.parameterValue === true
        onToggled: {
            cell.tick(checked)
            // the box shows the table's tick, not the click: bound again to it
            checked = Qt.binding(function () { return cell.parameterValue === true })
        }
    }
    Loader {
        anchors.fill: parent
        active: cell.editing
        sourceComponent: cell.isLabel ? labelEditor : cell.isFixtureId ? fixtureIdEditor : modeEditor
    }
    Component {
        id: labelEditor
        TextField {
            objectName: "labelEditor_" + cell.sourceRow
            text: cell.shownText
            Component.onCompleted: { forceActiveFocus(); selectAll() }
            onAccepted: { if (text === cell.shownText) cell.editing = false; else cell.commit(text) }
            onActiveFocusChanged: { if (!activeFocus) cell.editing = false }
            Keys.onEscapePressed: cell.editing = false
        }
    }
    Component {
        id: fixtureIdEditor
        SpinBox {
            id: idBox
            objectName: "fixtureIdEditor_" + cell.sourceRow
            from: 0
            to: PR.const_SA_MAX_FIXTURE_ID
            editable: true
            value: Number(cell.parameterValue) || 0
            // the typed text, which the box turns into its value only after this key
            function accept() {
                var digits = cell.textOf(idBox.contentItem).replace(/[^0-9]/g, "")
                var id = digits === "" ? idBox.value : Math.max(idBox.from, Math.min(idBox.to, parseInt(digits, 10)))
                if (id === Number(cell.parameterValue))
                    cell.editing = false
                else
                    cell.commit(id)
            }
            Component.onCompleted: forceActiveFocus()
            Keys.onReturnPressed: accept()
            Keys.onEnterPressed: accept()
            Keys.onEscapePressed: cell.editing = false
            onActiveFocusChanged: { if (!activeFocus) cell.editing = false }
        }
    }
    Component {
        id: modeEditor
        ComboBox {
            id: modeBox
            objectName: "modeEditor_" + cell.sourceRow
            model: cell.hasModeList ? cell.deviceModeTypeList : []
            currentIndex: cell.tableModel ? cell.tableModel.getCurrentModeTypeIndex(cell.sourceRow) : -1
            Component.onCompleted: popup.open()
            onActivated: function (index) { cell.commit(index) }
            popup.onClosed: cell.editing = false
            delegate: ItemDelegate {
                id: modeEntry
                required property int index
                required property var modelData
                width: ListView.view ? ListView.view.width : 0
                contentItem: Text {
                    text: String(modeEntry.modelData)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
            contentItem: Text {
                leftPadding: 6
                text: modeBox.displayText
                textFormat: Text.PlainText
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
    }
}
